// TKVConfirmDateForm: the approval-date dialog, in which the user confirms
// or changes the date of an approval (the master/detail form's confirm
// command asks it).
//
// Prepare(setting, date, field label) fills it before it is shown: the
// edit shows today when the setting (SYS025) is "1", else the given date
// ("YYYYMMDD"), in the dialog's display type and separator; the label is
// the translated "审核" followed by the field label, unless the field label
// holds that text already ("审核日期" then). F2 in the edit, and the button
// beside it, open the date picker. OK leaves ConfirmDate: the typed date
// as "YYYYMMDD"; a text that is no date is told (E/000003 with the label)
// and the dialog stays open.
//
// Typing follows the edit's own rules (the template-driven typing of the
// dialog base's other date boxes needs the edit's caret, which the
// platform's edit does not keep).
#pragma once

#include "forms/KVDialogCF.h"

namespace platform {
class TButton;
class TEdit;
class TLabel;
class TPanel;
class TSpeedButton;
}  // namespace platform

namespace kv {

class TKVConfirmDateForm : public TfrmKVDialog {
  PLATFORM_CLASS(TKVConfirmDateForm)

 public:
  explicit TKVConfirmDateForm(platform::TComponent* owner);

  platform::TPanel* Panel1 = nullptr;
  platform::TLabel* lbl01 = nullptr;
  platform::TEdit* edDate01 = nullptr;
  platform::TSpeedButton* btn01 = nullptr;
  platform::TPanel* Panel2 = nullptr;
  platform::TButton* btnOK = nullptr;
  platform::TButton* btnCancel = nullptr;

  // The chosen date after OK: "YYYYMMDD", or "0" for a text that is no date.
  platform::AnsiString ConfirmDate;

  void Prepare(const platform::AnsiString& setting, const platform::AnsiString& date,
               const platform::AnsiString& fieldLabel);
  void F2Key(platform::Word& key, platform::TWinControl* control) override;

  void btnOKClick(platform::TObject* sender);
  void FormCloseQuery(platform::TObject* sender, bool& canClose);
  void btn01Click(platform::TObject* sender);
};

}  // namespace kv
