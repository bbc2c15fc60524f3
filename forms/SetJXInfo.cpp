/*
 * Runs the sign-off hand-over dialog. Prepare fills the urgency list and presets the person before
 * showing. The F2 key and the button beside the edit run the same user look-up into ed02. OK
 * writes Urgency and RelatedPerson only after both checks pass.
 */
#include "forms/SetJXInfo.h"

#include "platform/component/ClassBuilder.h"
#include "platform/component/FormResource.h"
#include "platform/core/StringList.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBar.h"
#include "util/LibStrs.h"

namespace kv {

using platform::AnsiString;
using platform::TObject;

const platform::TClassInfo& TfrmSetJXINFO::StaticClass() {
  static const platform::TClassInfo info =
      platform::TClassBuilder<TfrmSetJXINFO>("TfrmSetJXINFO", TfrmKVDialog::StaticClass())
          .PUBLISHED_COMPONENT(TfrmSetJXINFO, Panel1)
          .PUBLISHED_COMPONENT(TfrmSetJXINFO, lbl01)
          .PUBLISHED_COMPONENT(TfrmSetJXINFO, cbo01)
          .PUBLISHED_COMPONENT(TfrmSetJXINFO, lbl02)
          .PUBLISHED_COMPONENT(TfrmSetJXINFO, ed02)
          .PUBLISHED_COMPONENT(TfrmSetJXINFO, F2Button1)
          .PUBLISHED_COMPONENT(TfrmSetJXINFO, Panel2)
          .PUBLISHED_COMPONENT(TfrmSetJXINFO, btnOK)
          .PUBLISHED_COMPONENT(TfrmSetJXINFO, btnCancel)
          .PUBLISHED_HANDLER(TfrmSetJXINFO, btnOKClick)
          .PUBLISHED_HANDLER(TfrmSetJXINFO, F2Button1Click)
          .Build();
  return info;
}
PLATFORM_FORM_RESOURCE(TfrmSetJXINFO);

TfrmSetJXINFO::TfrmSetJXINFO(platform::TComponent* owner) : TfrmKVDialog(owner) {}

void TfrmSetJXINFO::Prepare(const AnsiString& user) {
  platform::TStringList items;
  items.Add(LangText("TfrmSetJXINFO", "sNormal", "1.一般", true));
  items.Add(LangText("TfrmSetJXINFO", "sUrgent", "2.急件", true));
  // Third, blank item, so the index-plus-one mapping in btnOKClick can also yield 3.
  items.Add(AnsiString());
  cbo01->SetItems(items);
  cbo01->SetItemIndex(0);
  ed02->SetText(user);
  // Resets the result so a dialog closed without a passing OK reports normal urgency and no
  // related person.
  Urgency = 1;
  RelatedPerson = AnsiString();
}

void TfrmSetJXINFO::F2Key(platform::Word& key, platform::TWinControl* control) {
  // Only ed02 gets the look-up. F2 in any other control falls through to the dialog's own
  // handling.
  if (control == ed02) LookupIntoEdit(ed02, "KVTMA", platform::Variant(), "01");
  else TfrmKVDialog::F2Key(key, control);
}

void TfrmSetJXINFO::F2Button1Click(TObject*) { LookupIntoEdit(ed02, "KVTMA", platform::Variant(), "01"); }

void TfrmSetJXINFO::btnOKClick(TObject*) {
  const AnsiString person = platform::Trim(ed02->Text());
  // SetModalResult(mrNone) cancels the close that OK would cause. Focus returns to the edit only
  // when it can take it.
  if (person.IsEmpty()) {
    if (Brokers) Brokers->ShowMessageCode("E", "000003", {lbl02->Caption()}, 0);
    SetModalResult(platform::mrNone);
    if (ed02->CanFocus()) SetActiveControl(ed02);
    return;
  }
  platform::TControl* const controls[] = {ed02};
  // Runs the same table and code as the look-up, so a typed name must pass the check that a
  // looked-up one would.
  if (!ValidateEdit(controls, 0, "E", platform::Variant(), "KVTMA", "01")) {
    SetModalResult(platform::mrNone);
    return;
  }
  // The result fields are written only on this path. For example, the second item (index 1) stores
  // 2.
  Urgency = cbo01->ItemIndex() + 1;
  RelatedPerson = person;
}

}  // namespace kv
