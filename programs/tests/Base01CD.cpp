/*
 * Registers the positions data module's class with its two published event handlers and loads its
 * form resource. After the main data set opens, the base module's open runs first, then MJ001 and
 * MJ002 get their display labels. A row the server refuses on apply is skipped, and its server
 * message is shown.
 */
#include "programs/tests/Base01CD.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/DatabaseError.h"
#include "platform/data/Field.h"
#include "platform/component/ClassBuilder.h"
#include "platform/component/FormResource.h"

namespace base01 {

const platform::TClassInfo& TdmBase01::StaticClass() {
  static const platform::TClassInfo info =
      platform::TClassBuilder<TdmBase01>("TdmBase01", kv::TdmBase::StaticClass())
          .PUBLISHED_HANDLER(TdmBase01, cdsMainAfterOpen)
          .PUBLISHED_HANDLER(TdmBase01, cdsMainReconcileError)
          .Build();
  return info;
}
PLATFORM_FORM_RESOURCE(TdmBase01);

void TdmBase01::cdsMainAfterOpen(platform::TDataSet* dataSet) {
  TdmBase::cdsMainAfterOpen(dataSet);
  if (platform::TField* f = dataSet->FindField("MJ001")) f->SetDisplayLabel("职务代号");
  if (platform::TField* f = dataSet->FindField("MJ002")) f->SetDisplayLabel("职务名称");
}

void TdmBase01::cdsMainReconcileError(platform::TClientDataSet*, platform::EReconcileError& error,
                                      platform::TUpdateKind, platform::TReconcileAction& action) {
  // The change stays pending, so the user can correct it and save again.
  action = platform::TReconcileAction::raSkip;
  // The message appears only when Brokers is set; raSkip is chosen either way.
  if (Brokers) Brokers->ShowMessageCode("E", "000032", {error.Message()});
}

}  // namespace base01
