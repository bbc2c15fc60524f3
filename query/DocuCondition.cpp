/*
 * Registers the scheme-name dialog's class table, so its form resource can create the label, name
 * box and two buttons, and answers OK and Enter. OK trims the name and refuses a blank one. When
 * the NameTaken callback reports that the name exists, it asks whether to replace that scheme.
 * Only an agreed replace sets Replace before the dialog closes with mrOk. Replace is cleared at
 * the start of every OK press, so a refused or cancelled attempt never keeps a value from an
 * earlier press.
 */
#include "query/DocuCondition.h"

#include "lang/CodeConverter.h"
#include "platform/component/ClassBuilder.h"
#include "platform/component/FormResource.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"

namespace kv {

using platform::AnsiString;

// The handler and component names listed here are the ones the form resource refers to. A name
// changed here or in the resource no longer links when the form is created.
const platform::TClassInfo& TfrmDocuCondition::StaticClass() {
  static const platform::TClassInfo info =
      platform::TClassBuilder<TfrmDocuCondition>("TfrmDocuCondition", TKvForm::StaticClass())
          .PUBLISHED_HANDLER(TfrmDocuCondition, btnOkClick)
          .PUBLISHED_HANDLER(TfrmDocuCondition, FormKeyDown)
          .PUBLISHED_COMPONENT(TfrmDocuCondition, lblCondition)
          .PUBLISHED_COMPONENT(TfrmDocuCondition, edConName)
          .PUBLISHED_COMPONENT(TfrmDocuCondition, btnOk)
          .PUBLISHED_COMPONENT(TfrmDocuCondition, btnCancel)
          .Build();
  return info;
}
PLATFORM_FORM_RESOURCE(TfrmDocuCondition);

namespace {
constexpr const char* kSection = "TfrmDocuCondition";
}

TfrmDocuCondition::TfrmDocuCondition(platform::TComponent* owner) : TKvForm(owner) {}

AnsiString TfrmDocuCondition::ConditionName() const { return platform::Trim(edConName->Text()); }

void TfrmDocuCondition::btnOkClick(platform::TObject*) {
  // Messages go through the language converter's dialog when one is installed, else through the
  // platform's. Both return the pressed button's modal result.
  auto ask = [&](const AnsiString& text, platform::TMsgDlgType type, platform::TMsgDlgButtons buttons) {
    return KvConverter ? KvConverter->ShowMessageDialog(text, type, buttons)
                       : platform::MessageDlg(text, type, buttons);
  };
  Replace = false;
  const AnsiString name = ConditionName();
  if (name.IsEmpty()) {
    ask(LangText(kSection, "sProjNameEmpty", "方案名不可空白!", true), platform::mtError, {platform::mbOK});
    SetActiveControl(edConName);
    return;
  }
  // With no NameTaken callback set, every name counts as free and no replace question is asked.
  if (NameTaken && NameTaken(name)) {
    if (ask(LangText(kSection, "sReplaceProj", "此方案名已存在！是否将原来的方案替换为此方案?", true),
            platform::mtConfirmation, {platform::mbOK, platform::mbCancel}) != platform::mrOk) {
      SetActiveControl(edConName);
      return;
    }
    Replace = true;
  }
  SetModalResult(platform::mrOk);
}

void TfrmDocuCondition::FormKeyDown(platform::TObject*, platform::Word& key, platform::TShiftState shift) {
  // Enter moves on from the name; on a button it presses the button.
  if (key == platform::VK_RETURN && shift.Empty() && ActiveControl() == edConName) {
    // Zeroing the key consumes it, so Enter is not also handled as a press of a default button.
    key = 0;
    SelectNext(edConName, true, true);
  }
}

}  // namespace kv
