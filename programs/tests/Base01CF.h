// TfrmBase01: the positions program's window. The base program form's tool
// bar, menus and keys over an edit panel (code and name of the current
// position) and a grid of all positions found.
//
// It adds save and cancel (tool buttons and the items "确定" F12 and
// "取消" of the "功能(&F)" menu): save posts the record and applies it
// through the data module; a save the server refuses keeps the record in
// its state, with SaveFailed set. The edit panel takes input only while a
// record is being added or changed. The query command opens the query form
// (kept between queries) and reopens the positions with its condition and
// order. The print button previews the current position with the
// program's voucher format.
#pragma once

#include "forms/BaseCF.h"

namespace platform {
class TPanel;
}

namespace base01 {

class TfrmBase01 : public kv::TfrmBase {
  PLATFORM_CLASS(TfrmBase01)

 public:
  explicit TfrmBase01(platform::TComponent* owner);

  platform::TPanel* pnlEdit = nullptr;
  platform::TToolButton* btnOK = nullptr;
  platform::TToolButton* btnCancel = nullptr;
  platform::TMenuItem* miOK = nullptr;
  platform::TMenuItem* miCancel = nullptr;

  const platform::TClassInfo* DataModuleClass() const override;
  bool DoSave() override;
  bool DoQuery() override;
  // The current position to the host's print work (the print button
  // previews it).
  bool DoPrint() override;
  void ApplyRights() override;

  void FormCreate(platform::TObject* sender) override;
  void miOKClick(platform::TObject* sender);
  void miCancelClick(platform::TObject* sender);
  void btnPrintClick(platform::TObject* sender);
};

}  // namespace base01
