/*
 * Runs a modal dialog that shows a date, lets the user pick or type another, and on OK checks it
 * and stores it in ConfirmDate. Prepare fills the controls and lays them out before the dialog is
 * shown. The button and F2 both go through the base's PickDateInto. FormCloseQuery runs btnOKClick
 * again whenever the dialog closes with mrOk, and keeps it open while the result is "0".
 */
#include "forms/KVConfirmDate.h"

#include "platform/component/ClassBuilder.h"
#include "platform/component/FormResource.h"
#include "platform/core/DateTime.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBar.h"
#include "util/LibStrs.h"

namespace kv {

using platform::AnsiString;
using platform::TObject;

const platform::TClassInfo& TKVConfirmDateForm::StaticClass() {
  // Built once, on the first call, as a function-local static, and chained to the dialog base's
  // class info as its parent.
  static const platform::TClassInfo info =
      platform::TClassBuilder<TKVConfirmDateForm>("TKVConfirmDateForm", TfrmKVDialog::StaticClass())
          .PUBLISHED_COMPONENT(TKVConfirmDateForm, Panel1)
          .PUBLISHED_COMPONENT(TKVConfirmDateForm, lbl01)
          .PUBLISHED_COMPONENT(TKVConfirmDateForm, edDate01)
          .PUBLISHED_COMPONENT(TKVConfirmDateForm, btn01)
          .PUBLISHED_COMPONENT(TKVConfirmDateForm, Panel2)
          .PUBLISHED_COMPONENT(TKVConfirmDateForm, btnOK)
          .PUBLISHED_COMPONENT(TKVConfirmDateForm, btnCancel)
          .PUBLISHED_HANDLER(TKVConfirmDateForm, btnOKClick)
          .PUBLISHED_HANDLER(TKVConfirmDateForm, btn01Click)
          .PUBLISHED_HANDLER(TKVConfirmDateForm, FormCloseQuery)
          .Build();
  return info;
}
PLATFORM_FORM_RESOURCE(TKVConfirmDateForm);

TKVConfirmDateForm::TKVConfirmDateForm(platform::TComponent* owner) : TfrmKVDialog(owner) {}

void TKVConfirmDateForm::Prepare(const AnsiString& setting, const AnsiString& date, const AnsiString& fieldLabel) {
  // The setting is trimmed first, so " 1 " also selects today. Any other value takes the given
  // date.
  const platform::TDateTime day = platform::Trim(setting) == "1" ? platform::Date() : YmdToDate(date);
  edDate01->SetText(DateToText(DateFormatType, DateSeparator, day));
  const AnsiString confirm = LangText("TKVConfirmDateForm", "sConfirm", "审核", true);
  // Pos returns 0 when the field label lacks the confirm text, and then that text is put in front
  // of it. A label that already holds the text gets a fixed translated caption instead, so the
  // text is not doubled.
  lbl01->SetCaption(fieldLabel.Pos(confirm) == 0 ? confirm + fieldLabel
                                                 : LangText("TKVConfirmDateForm", "sConfirmDate", "审核日期", true));
  // The layout has to follow the caption, since it uses the label's width. The edit sits 5 pixels
  // right of the label and 3 pixels higher, and the button sits 2 pixels right of the edit.
  edDate01->SetLeft(lbl01->Left() + lbl01->Width() + 5);
  edDate01->SetTop(lbl01->Top() - 3);
  btn01->SetLeft(edDate01->Left() + edDate01->Width() + 2);
  btn01->SetTop(edDate01->Top());
  btnOK->SetCaption(LangText("TKVConfirmDateForm", "btnOK", "确定", true));
  btnCancel->SetCaption(LangText("TKVConfirmDateForm", "btnCancel", "取消", true));
  // Cleared so that a cancelled run leaves it empty. Only btnOKClick sets it, to a date or to "0".
  ConfirmDate = AnsiString();
}

void TKVConfirmDateForm::F2Key(platform::Word& key, platform::TWinControl* control) {
  if (control == edDate01) PickDateInto(edDate01);
  else TfrmKVDialog::F2Key(key, control);
}

void TKVConfirmDateForm::btn01Click(TObject*) { PickDateInto(edDate01); }

void TKVConfirmDateForm::btnOKClick(TObject*) {
  const AnsiString ymd = TextToYmd(edDate01->Text(), DateFormatType, DateSeparator);
  // A text TextToYmd cannot read comes back as "0", and so does a date IsValidYmd rejects. Both
  // end up as "0".
  ConfirmDate = IsValidYmd(ymd) && ymd != "0" ? ymd : AnsiString("0");
}

void TKVConfirmDateForm::FormCloseQuery(TObject* sender, bool& canClose) {
  // Cancel and any other result close the dialog without a check.
  if (ModalResult() != platform::mrOk) return;
  // The result is computed again here, so every close with mrOk is checked, not only one made with
  // the OK button.
  btnOKClick(sender);
  if (ConfirmDate != "0") return;
  // A text that is no date: said, and the dialog stays for another.
  if (Brokers) Brokers->ShowMessageCode("E", "000003", {lbl01->Caption()});
  // Refusing the close keeps the dialog open with the bad text still in the edit.
  canClose = false;
  if (edDate01->CanFocus()) edDate01->SetFocus();
}

}  // namespace kv
