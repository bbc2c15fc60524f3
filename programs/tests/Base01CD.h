// TdmBase01: the positions program's data module, on the provider of the
// program settings (M11_TABLE=CMSMJ, key MJ001).
//
// It labels the two fields of a position and shows a row the server
// refuses on a save with the server's reason (E/000032).
#pragma once

#include "datamodules/BaseCD.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DatabaseError.h"

namespace base01 {

class TdmBase01 : public kv::TdmBase {
  PLATFORM_CLASS(TdmBase01)

 public:
  explicit TdmBase01(platform::TComponent* owner) : TdmBase(owner) {}

  // The base module's open, then the labels of MJ001 and MJ002.
  void cdsMainAfterOpen(platform::TDataSet* dataSet);
  void cdsMainReconcileError(platform::TClientDataSet* dataSet, platform::EReconcileError& error,
                             platform::TUpdateKind kind, platform::TReconcileAction& action);
};

}  // namespace base01
