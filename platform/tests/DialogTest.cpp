// Message dialogs, message boxes and the scripted dialog service; the
// standard controls they are built from (labels, buttons, edits, check
// boxes, panels): their keys, their behaviour and their property tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/MessageBox.h"
#include "testing/TestSupport.h"
#include "platform/ui/Application.h"
#include "platform/component/ClassBuilder.h"
#include "platform/ui/Dialogs.h"
#include "platform/component/FormResource.h"
#include "platform/component/PropertyAccess.h"
#include "platform/ui/StdCtrls.h"

namespace platform::dialogtest {

using testing::A;

// Gives the bytes of a UTF-8 literal as std::string, to compare with the ToUtf8 results of the
// script.
std::string U(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// Converts to UTF-8 std::string so gtest can compare and print the vectors.
std::vector<std::string> Strings(const std::vector<AnsiString>& texts) {
  std::vector<std::string> out;
  for (const AnsiString& t : texts) out.push_back(t.ToUtf8());
  return out;
}

// A form whose Save button asks before it saves, and goes on afterwards.
class TAskingForm : public TForm {
  PLATFORM_CLASS(TAskingForm)

 public:
  // The button is parented to the form so a dispatched click can reach it and run SaveClick.
  explicit TAskingForm(TComponent* owner) : TForm(owner) {
    save = new TButton(this);
    save->SetName("btnSave");
    save->SetParent(this);
    save->OnClick = TNotifyEvent::Bind<&TAskingForm::SaveClick>(this);
  }
  // The dialog runs inside the click handler; the handler goes on only after MessageDlg returns
  // with an answer.
  void SaveClick(TObject*) {
    Log.push_back("asking");
    const TModalResult answer = MessageDlg(A(u8"保存修改吗？"), mtConfirmation, mbYesNoCancel);
    Log.push_back("answer " + std::to_string(answer));
    Log.push_back(ModalLevelText());
  }
  // Reads the nesting depth of modal loops; after the dialog closes it must be back to 0.
  static std::string ModalLevelText() { return "modal level " + std::to_string(Application().ModalLevel()); }

  TButton* save;
  std::vector<std::string> Log;
};

const TClassInfo& TAskingForm::StaticClass() {
  static const TClassInfo info = TClassBuilder<TAskingForm>("TAskingForm", TForm::StaticClass()).Build();
  return info;
}

class DialogTest : public ::testing::Test {
 protected:
  // No test should leave a modal loop waiting. Going idle means no scripted answer came, so the
  // test fails and the loop ends instead of hanging.
  void SetUp() override {
    // A modal loop waiting for an answer nobody scripted fails at once.
    Application().SetIdleHandler([] {
      ADD_FAILURE() << "a modal loop went idle without an answer";
      Application().Terminate();
    });
  }
  // Clears the idle handler and resets the application, so the next test starts with no modal
  // state left over.
  void TearDown() override {
    Application().SetIdleHandler(nullptr);
    Application().Reset();
  }

  // Failures of a script are failures of the test.
  static ScopedDialogScript::FailureHandler FailTest() {
    // Used where every script failure is a test failure.
    return [](const AnsiString& failure) { ADD_FAILURE() << failure.ToUtf8(); };
  }
  // Failures a test expects are collected instead.
  ScopedDialogScript::FailureHandler Collect() {
    // Used where a test expects failures and checks their text afterwards.
    return [this](const AnsiString& failure) { collected_.push_back(failure.ToUtf8()); };
  }

  // Failure texts from Collect, in the order they arrived.
  std::vector<std::string> collected_;
};

TEST_F(DialogTest, ADialogIsAnsweredInsideAHandlerThatGoesOnAfterTheAnswer) {
  TComponent owner(nullptr);
  auto* form = CreateForm<TAskingForm>(&owner);
  form->Show();
  ScopedDialogScript script(FailTest());
  script.Answer("No");

  // The whole dialog, answer and rest of the handler run within this one dispatch.
  ASSERT_TRUE(Application().DispatchClick(form->save));

  // mrNo is the answer's modal result, and the level is back to 0 while the handler is still
  // running.
  EXPECT_EQ(form->Log, (std::vector<std::string>{"asking", "answer " + std::to_string(mrNo), "modal level 0"}));
  ASSERT_EQ(script.Shown().size(), 1u);
  const TShownDialog& shown = script.Shown()[0];
  // The caption comes from the dialog type mtConfirmation; MessageDlg was given none.
  EXPECT_EQ(shown.Caption, "Confirm");
  EXPECT_EQ(shown.Text, A(u8"保存修改吗？"));
  EXPECT_EQ(shown.Type, mtConfirmation);
  EXPECT_EQ(Strings(shown.Buttons), (std::vector<std::string>{"Yes", "No", "Cancel"}));
  // With no default asked for, the first button, Yes, is the default.
  EXPECT_EQ(shown.DefaultButton, "Yes");
  EXPECT_EQ(shown.Pressed, "No");
  EXPECT_EQ(script.PendingAnswers(), 0);
  // The form is active again once the dialog closes.
  EXPECT_TRUE(form->Active());
}

TEST_F(DialogTest, TheDialogIsBuiltFromNamedComponentsThatCanBeAdjustedBeforeShowing) {
  // mbCancel is asked for as the default, so Cancel is marked even though OK comes first.
  TComponentPtr<TMessageForm> dialog(CreateMessageDialog("Delete the row?", mtWarning, mbOKCancel, mbCancel));
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->Caption(), "Warning");
  EXPECT_EQ(dialog->MessageText(), "Delete the row?");
  auto* ok = dynamic_cast<TButton*>(dialog->FindComponent("OK"));
  auto* cancel = dynamic_cast<TButton*>(dialog->FindComponent("Cancel"));
  ASSERT_NE(ok, nullptr);
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(ok->Caption(), "OK");
  EXPECT_EQ(ok->ModalResult(), mrOk);
  // The default asked for is the only one marked and comes first in tab order.
  EXPECT_FALSE(ok->Default());
  EXPECT_TRUE(cancel->Default());
  EXPECT_TRUE(cancel->Cancel());
  EXPECT_EQ(cancel->TabOrder(), 0);
  EXPECT_EQ(dialog->ActiveControl(), cancel);
  EXPECT_EQ(dialog->FindComponent("Yes"), nullptr);

  // What programs do with it: their own caption, texts and results.
  dialog->SetCaption(A(u8"销售订单"));
  ok->SetCaption(A(u8"确定"));
  cancel->SetCaption(A(u8"取消"));
  // The returned result follows the button's ModalResult, not its name, so pressing Cancel now
  // gives mrAbort.
  cancel->SetModalResult(mrAbort);
  dialog->MessageLabel()->SetCaption(A(u8"删除这一行吗？"));

  ScopedDialogScript script(FailTest());
  std::vector<std::string> seenCaptions;
  // The callback runs on the dialog as shown, so it sees the captions changed above.
  script.Answer("Cancel", [&](TMessageForm& shown) {
    for (TButton* b : shown.Buttons()) seenCaptions.push_back(b->Caption().ToUtf8());
  });
  EXPECT_EQ(dialog->ShowModal(), mrAbort);
  EXPECT_EQ(seenCaptions, (std::vector<std::string>{U(u8"确定"), U(u8"取消")}));
  ASSERT_EQ(script.Shown().size(), 1u);
  EXPECT_EQ(script.Shown()[0].Caption, A(u8"销售订单"));
  // Shown records the adjusted caption and label text, not the ones passed to CreateMessageDialog.
  EXPECT_EQ(script.Shown()[0].Text, A(u8"删除这一行吗？"));
  EXPECT_FALSE(dialog->Visible());
  dialog->Free();
}

TEST_F(DialogTest, EnterPressesTheDefaultButtonAndEscTheCancelButton) {
  struct Case {
    const char* name;
    TMsgDlgButtons buttons;
    std::optional<TMsgDlgBtn> defaultButton;
    Word key;
    // mrNone means the key does nothing.
    TModalResult expected;  // mrNone: the key does nothing
  };
  // Enter takes the requested default when it is in the set, else OK, else Yes. Esc takes Cancel,
  // else No, else OK when it is alone, and Abort/Retry/Ignore has nothing for Esc.
  const Case cases[] = {
      {"Enter: OK before Yes", TMsgDlgButtons{mbYes, mbOK}, std::nullopt, VK_RETURN, mrOk},
      {"Enter: Yes without OK", mbYesNoCancel, std::nullopt, VK_RETURN, mrYes},
      {"Enter: the default asked for", mbYesNoCancel, mbNo, VK_RETURN, mrNo},
      {"Enter: a default not in the set is ignored", mbOKCancel, mbYes, VK_RETURN, mrOk},
      {"Esc: Cancel", mbYesNoCancel, std::nullopt, VK_ESCAPE, mrCancel},
      {"Esc: No without Cancel", mbYesNo, std::nullopt, VK_ESCAPE, mrNo},
      {"Esc: OK alone", TMsgDlgButtons{mbOK}, std::nullopt, VK_ESCAPE, mrOk},
      {"Esc: nothing to cancel with", mbAbortRetryIgnore, std::nullopt, VK_ESCAPE, mrNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TComponentPtr<TMessageForm> dialog(CreateMessageDialog("Go on?", mtConfirmation, c.buttons, c.defaultButton));
    // Starts at -1 so that a queued call that never ran shows up as a mismatch.
    TModalResult afterKey = -1;
    // The queued call runs inside the modal loop, when the dialog is the modal form.
    Application().QueueCall([&] {
      TCustomForm* modal = Application().ModalForm();
      ASSERT_EQ(modal, dialog.get());
      EXPECT_TRUE(Application().DispatchKey(modal, c.key, TShiftState()));
      afterKey = modal->ModalResult();
      // A key that did nothing leaves the loop open; mrIgnore ends it so the idle handler does not
      // fail the test.
      if (afterKey == mrNone) modal->SetModalResult(mrIgnore);
    });
    const TModalResult result = dialog->ShowModal();
    EXPECT_EQ(afterKey, c.expected);
    // When the key did nothing, the result is the mrIgnore set above.
    EXPECT_EQ(result, c.expected == mrNone ? mrIgnore : c.expected);
    dialog->Free();
  }
}

TEST_F(DialogTest, EnterInAnEditOfAFormPressesItsDefaultButton) {
  TComponent owner(nullptr);
  auto* form = CreateForm<TForm>(&owner);
  auto* edit = new TEdit(form);
  edit->SetParent(form);
  auto* ok = new TButton(form);
  ok->SetParent(form);
  // Enter presses the default button and Esc the cancel button, even with focus in the edit.
  ok->SetDefault(true);
  ok->SetModalResult(mrOk);
  auto* cancel = new TButton(form);
  cancel->SetParent(form);
  cancel->SetCancel(true);
  cancel->SetModalResult(mrCancel);
  struct Counter {
    int clicks = 0;
    void Click(TObject*) { ++clicks; }
  } okClicks;
  ok->OnClick = TNotifyEvent::Bind<&Counter::Click>(&okClicks);

  // Enter closes with the OK button's result and runs its OnClick. Esc closes with Cancel's result
  // and does not click OK.
  for (Word key : {VK_RETURN, VK_ESCAPE}) {
    SCOPED_TRACE(key);
    Application().QueueCall([&] {
      EXPECT_EQ(form->ActiveControl(), edit);
      Application().DispatchKey(form, key, TShiftState());
    });
    EXPECT_EQ(form->ShowModal(), key == VK_RETURN ? mrOk : mrCancel);
  }
  // Only the Enter pass clicked OK.
  EXPECT_EQ(okClicks.clicks, 1);

  // A disabled default button is not pressed.
  ok->SetEnabled(false);
  TModalResult afterKey = -1;
  // Enter is ignored here; mrIgnore is set only to leave the modal loop.
  Application().QueueCall([&] {
    Application().DispatchKey(form, VK_RETURN, TShiftState());
    afterKey = form->ModalResult();
    form->SetModalResult(mrIgnore);
  });
  form->ShowModal();
  EXPECT_EQ(afterKey, mrNone);
}

TEST_F(DialogTest, EachButtonAnswersWithItsModalResult) {
  struct Case {
    TMsgDlgBtn button;
    const char* name;
    const char* caption;
    TModalResult expected;
  };
  // Each button is found by its name; the caption holds an accelerator marked with & where the
  // button has one.
  const Case cases[] = {
      {mbYes, "Yes", "&Yes", mrYes},           {mbNo, "No", "&No", mrNo},
      {mbOK, "OK", "OK", mrOk},                {mbCancel, "Cancel", "Cancel", mrCancel},
      {mbAbort, "Abort", "&Abort", mrAbort},   {mbRetry, "Retry", "&Retry", mrRetry},
      {mbIgnore, "Ignore", "&Ignore", mrIgnore}, {mbAll, "All", "&All", mrAll},
      {mbNoToAll, "NoToAll", "N&o to All", mrNoToAll}, {mbYesToAll, "YesToAll", "Yes to &All", mrYesToAll},
  };
  // Every button including Help, so each case also checks that the shown order is fixed.
  const TMsgDlgButtons all{mbYes,   mbNo,  mbOK,      mbCancel,   mbAbort, mbRetry,
                           mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedDialogScript script(FailTest());
    std::string caption;
    script.Answer(c.name, [&](TMessageForm& d) {
      if (auto* b = dynamic_cast<TButton*>(d.FindComponent(c.name))) caption = b->Caption().Bytes();
    });
    // The fourth argument is the help context; 0 gives none.
    EXPECT_EQ(MessageDlg("Which?", mtInformation, all, 0), c.expected);
    EXPECT_EQ(caption, c.caption);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(Strings(script.Shown()[0].Buttons),
              (std::vector<std::string>{"Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore", "All", "NoToAll",
                                        "YesToAll", "Help"}));
  }

  // Help closes nothing: the next answer is for the same dialog.
  ScopedDialogScript script(FailTest());
  // Answers are used in order; Help keeps the dialog open, so OK is used on the same dialog.
  script.Answer("Help").Answer("OK");
  EXPECT_EQ(MessageDlg("Need help?", mtInformation, TMsgDlgButtons{mbOK, mbHelp}, 42), mrOk);
  ASSERT_EQ(script.Shown().size(), 1u);
  EXPECT_EQ(script.Shown()[0].Pressed, "OK");
  EXPECT_EQ(script.Shown()[0].Caption, "Information");
}

TEST_F(DialogTest, MessageBoxFlagsChooseButtonsIconAndDefault) {
  struct Case {
    const char* name;
    unsigned flags;
    const char* press;
    std::vector<std::string> buttons;
    const char* defaultButton;
    TMsgDlgType type;
    int expected;
  };
  // Low flag bits choose the buttons, the icon bits the dialog type (mtCustom when there is none),
  // and MB_DEFBUTTONn the nth button. The count follows the message-box order Retry, Cancel even
  // though Buttons lists Cancel first, so DEFBUTTON2 gives Cancel. A default beyond the buttons
  // falls back to the first, and an unrecognised button value gives a single OK.
  const Case cases[] = {
      {"plain", MB_OK, "OK", {"OK"}, "OK", mtCustom, IDOK},
      {"error icon", MB_OK | MB_ICONERROR, "OK", {"OK"}, "OK", mtError, IDOK},
      {"question, second default", MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2, "Cancel",
       {"Yes", "No", "Cancel"}, "No", mtConfirmation, IDCANCEL},
      {"retry counts before cancel", MB_RETRYCANCEL | MB_ICONWARNING | MB_DEFBUTTON2, "Retry",
       {"Cancel", "Retry"}, "Cancel", mtWarning, IDRETRY},
      {"third default", MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, "Abort", {"Abort", "Retry", "Ignore"}, "Ignore",
       mtCustom, IDABORT},
      {"default beyond the buttons", MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON3, "No", {"Yes", "No"}, "Yes",
       mtInformation, IDNO},
      {"unknown button bits", 0x000E, "OK", {"OK"}, "OK", mtCustom, IDOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedDialogScript script(FailTest());
    script.Answer(c.press);
    // The result is the ID constant of the pressed button, not a modal result.
    EXPECT_EQ(MessageBox(A(u8"文件已存在"), "Error!!", c.flags), c.expected);
    ASSERT_EQ(script.Shown().size(), 1u);
    const TShownDialog& shown = script.Shown()[0];
    EXPECT_EQ(shown.Caption, "Error!!");
    EXPECT_EQ(shown.Text, A(u8"文件已存在"));
    EXPECT_EQ(Strings(shown.Buttons), c.buttons);
    EXPECT_EQ(shown.DefaultButton, c.defaultButton);
    EXPECT_EQ(shown.Type, c.type);
  }
}

TEST_F(DialogTest, ADialogTheScriptCannotAnswerFailsWithItsCaptionAndText) {
  {
    ScopedDialogScript script(Collect());
    // With no answer scripted, the dialog is reported and ends as mrCancel, and the modal level is
    // back to 0.
    EXPECT_EQ(MessageDlg(A(u8"连接服务器失败"), mtError, TMsgDlgButtons{mbOK}), mrCancel);
    ASSERT_EQ(collected_.size(), 1u);
    EXPECT_NE(collected_[0].find("\"Error\""), std::string::npos) << collected_[0];
    EXPECT_NE(collected_[0].find(U(u8"连接服务器失败")), std::string::npos) << collected_[0];
    EXPECT_EQ(Application().ModalLevel(), 0);

    collected_.clear();
    script.Answer("Yes");
    // An answer naming a button the dialog lacks fails too; the report quotes the answer and lists
    // the buttons offered.
    EXPECT_EQ(MessageDlg("Overwrite?", mtWarning, mbOKCancel), mrCancel);
    ASSERT_EQ(collected_.size(), 1u);
    EXPECT_NE(collected_[0].find("\"Yes\""), std::string::npos) << collected_[0];
    EXPECT_NE(collected_[0].find("Overwrite?"), std::string::npos) << collected_[0];
    EXPECT_NE(collected_[0].find("OK, Cancel"), std::string::npos) << collected_[0];

    // A button the user cannot press is not pressed by the script either.
    collected_.clear();
    // The callback disables OK before the answer is tried, so the answer fails and the dialog ends
    // as mrCancel.
    script.Answer("OK", [](TMessageForm& d) { dynamic_cast<TButton*>(d.FindComponent("OK"))->SetEnabled(false); });
    EXPECT_EQ(MessageDlg("Print?", mtConfirmation, mbOKCancel), mrCancel);
    ASSERT_EQ(collected_.size(), 1u);
    EXPECT_NE(collected_[0].find("Print?"), std::string::npos) << collected_[0];

    collected_.clear();
    // This answer is never used before the script ends.
    script.Answer("Cancel");
  }
  // An answer never used is reported when the script ends.
  ASSERT_EQ(collected_.size(), 1u);
  EXPECT_NE(collected_[0].find("\"Cancel\""), std::string::npos) << collected_[0];
}

TEST_F(DialogTest, ShowMessageGoesThroughADialogWhileAScriptRuns) {
  const AnsiString savedTitle = Application().Title();
  Application().SetTitle(A(u8"采购管理"));
  std::vector<std::string> presented;
  // Catches ShowMessage text whenever no script is running.
  ScopedMessagePresenter outer([&](const AnsiString& text) { presented.push_back(text.ToUtf8()); });
  {
    ScopedDialogScript script(FailTest());
    script.Answer("OK");
    // While a script runs, ShowMessage shows a dialog captioned with the application title and
    // only an OK button.
    ShowMessage(A(u8"已保存"));
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].Caption, A(u8"采购管理"));
    EXPECT_EQ(script.Shown()[0].Text, A(u8"已保存"));
    EXPECT_EQ(Strings(script.Shown()[0].Buttons), std::vector<std::string>{"OK"});
  }
  // The presenter saw nothing while the script ran.
  EXPECT_TRUE(presented.empty());
  ShowMessage("after");
  EXPECT_EQ(presented, std::vector<std::string>{"after"});
  Application().SetTitle(savedTitle);
}

// --- the controls ---

struct ChangeCounter {
  // Counts each time the bound handler runs.
  int changes = 0;
  void Changed(TObject*) { ++changes; }
};

TEST_F(DialogTest, PropertyTablesAreSetByName) {
  TComponent owner(nullptr);
  auto* label = new TLabel(&owner);
  auto* button = new TButton(&owner);
  auto* edit = new TEdit(&owner);
  auto* check = new TCheckBox(&owner);
  auto* panel = new TPanel(&owner);
  edit->SetName("edCode");
  struct Case {
    TPersistent* instance;
    const char* property;
    const char* text;
  };
  // Each value is set by name as text and must read back as the same text. "6" on ModalResult
  // equals mrYes, as checked below.
  const Case cases[] = {
      {label, "Alignment", "taCenter"},    {label, "AutoSize", "False"},     {label, "Transparent", "True"},
      {button, "ModalResult", "6"},     {button, "Default", "True"},
      {button, "Cancel", "True"},          {edit, "MaxLength", "8"},         {edit, "ReadOnly", "True"},
      {edit, "CharCase", "ecLowerCase"},   {edit, "Text", "abc"},            {check, "State", "cbGrayed"},
      {check, "AllowGrayed", "True"},      {panel, "BevelOuter", "bvLowered"}, {panel, "Align", "alClient"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property);
    EXPECT_TRUE(SetPropValue(*c.instance, c.property, c.text));
    AnsiString text;
    EXPECT_TRUE(GetPropValue(*c.instance, c.property, text));
    EXPECT_EQ(text, c.text);
  }
  SetObjectProp(*label, "FocusControl", edit);
  EXPECT_EQ(label->FocusControl(), edit);
  EXPECT_EQ(button->ModalResult(), mrYes);
  EXPECT_EQ(edit->MaxLength(), 8);
  EXPECT_EQ(check->State(), cbGrayed);
  EXPECT_FALSE(check->Checked());
  EXPECT_EQ(panel->Align(), alClient);
  // An enumeration name the property does not know is refused and leaves the state as it was.
  EXPECT_FALSE(SetPropValue(*check, "State", "cbMaybe", true));
  EXPECT_EQ(check->State(), cbGrayed);

  // A label forgets a focus control that goes.
  delete edit;
  EXPECT_EQ(label->FocusControl(), nullptr);
}

struct TextResource {
  // `bytes` is declared before `resource`, so it is filled first; `resource` points into it and is
  // valid only while this object lives in place.
  TextResource(const char* name, std::string text) : bytes(std::move(text)) {
    resource = TFormResource{name, "test", reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
  }
  std::string bytes;
  TFormResource resource{};
};

TEST_F(DialogTest, AResourceCreatesTheControlsByClassName) {
  // Child objects are parented to the object around them. FocusControl names edCode, which comes
  // later in the text.
  TextResource r("TForm", U(u8R"(object PickForm: TForm
  Caption = '选择'
  object pnlTop: TPanel
    Align = alTop
    BevelOuter = bvNone
    Caption = ''
    object lblCode: TLabel
      Caption = '代码(&C)'
      FocusControl = edCode
      Alignment = taRightJustify
    end
    object edCode: TEdit
      Text = 'abc'
      MaxLength = 10
      CharCase = ecUpperCase
    end
    object chkAll: TCheckBox
      Caption = 'All'
      Checked = True
    end
  end
  object btnOK: TButton
    Caption = 'OK'
    Default = True
    ModalResult = 1
  end
end
)"));
  TComponent owner(nullptr);
  auto* form = new TForm(&owner);
  const TFormResource* chain[] = {&r.resource};
  ReadComponentResources(*form, chain, ThisModule());

  auto* panel = dynamic_cast<TPanel*>(form->FindComponent("pnlTop"));
  auto* label = dynamic_cast<TLabel*>(form->FindComponent("lblCode"));
  auto* edit = dynamic_cast<TEdit*>(form->FindComponent("edCode"));
  auto* check = dynamic_cast<TCheckBox*>(form->FindComponent("chkAll"));
  auto* button = dynamic_cast<TButton*>(form->FindComponent("btnOK"));
  ASSERT_TRUE(panel && label && edit && check && button);
  EXPECT_EQ(form->Caption(), A(u8"选择"));
  EXPECT_EQ(panel->Align(), alTop);
  EXPECT_EQ(panel->BevelOuter(), bvNone);
  EXPECT_EQ(label->Parent(), panel);
  EXPECT_EQ(label->Caption(), A(u8"代码(&C)"));
  EXPECT_EQ(label->FocusControl(), edit);  // named before it is read
  EXPECT_EQ(label->Alignment(), taRightJustify);
  // The upper-case setting changes the text read before it, so "abc" is stored as "ABC".
  EXPECT_EQ(edit->Text(), "ABC");
  EXPECT_EQ(edit->MaxLength(), 10);
  EXPECT_TRUE(check->Checked());
  EXPECT_EQ(button->Parent(), form);
  EXPECT_TRUE(button->Default());
  EXPECT_EQ(button->ModalResult(), mrOk);
}

TEST_F(DialogTest, AnEditLimitsWhatTheUserEntersInBytesAndCase) {
  TComponent owner(nullptr);
  auto* edit = new TEdit(&owner);
  ChangeCounter counter;
  edit->OnChange = TNotifyEvent::Bind<&ChangeCounter::Changed>(&counter);

  // MaxLength counts bytes. Each of these characters takes two bytes, so five bytes hold two of
  // them.
  edit->SetMaxLength(5);
  EXPECT_TRUE(edit->EnterText(A(u8"中文字")));
  EXPECT_EQ(edit->Text(), A(u8"中文"));  // the third character would be split
  EXPECT_EQ(counter.changes, 1);
  // Entering the same text raises no OnChange.
  EXPECT_TRUE(edit->EnterText(A(u8"中文")));
  EXPECT_EQ(counter.changes, 1);  // the same text is no change

  // Typed bytes: a double-byte character arrives in two key presses and is
  // refused whole when it does not fit.
  edit->SetText("");
  edit->SetCharCase(ecUpperCase);
  edit->SetMaxLength(4);
  std::string typed = std::string("ab") + A(u8"中文").Bytes();
  // Every key is consumed (set to 0), including the one refused. "ab" and the first character fill
  // the four bytes, so the second character is refused whole.
  for (char ch : typed) {
    char key = ch;
    edit->KeyPress(key);
    EXPECT_EQ(key, 0);
  }
  EXPECT_EQ(edit->Text(), "AB" + A(u8"中"));
  // Backspace removes the whole double-byte character, not one of its bytes.
  char back = '\b';
  edit->KeyPress(back);
  EXPECT_EQ(edit->Text(), "AB");

  // Code sets what it likes; the user cannot change a read-only edit.
  edit->SetText("longer than four");
  EXPECT_EQ(edit->Text(), "LONGER THAN FOUR");
  edit->SetReadOnly(true);
  const int before = counter.changes;
  // A read-only edit refuses both entered and typed text, with no change event.
  EXPECT_FALSE(edit->EnterText("x"));
  char key = 'x';
  edit->KeyPress(key);
  EXPECT_EQ(edit->Text(), "LONGER THAN FOUR");
  EXPECT_EQ(counter.changes, before);
}

TEST_F(DialogTest, ACheckBoxRunsOnClickOnceForEachChangeOfState) {
  TComponent owner(nullptr);
  auto* check = new TCheckBox(&owner);
  ChangeCounter clicks;
  check->OnClick = TNotifyEvent::Bind<&ChangeCounter::Changed>(&clicks);

  // A click toggles the state and runs OnClick once.
  check->Click();
  EXPECT_TRUE(check->Checked());
  EXPECT_EQ(clicks.changes, 1);
  // Setting the state it already has is no change, so OnClick does not run.
  check->SetChecked(true);
  EXPECT_EQ(clicks.changes, 1);
  check->Click();
  EXPECT_EQ(check->State(), cbUnchecked);
  EXPECT_EQ(clicks.changes, 2);

  // With AllowGrayed a click goes from unchecked to checked to grayed and back, one OnClick each,
  // so 2 + 3 = 5.
  check->SetAllowGrayed(true);
  std::vector<TCheckBoxState> cycle;
  for (int i = 0; i < 3; ++i) {
    check->Click();
    cycle.push_back(check->State());
  }
  EXPECT_EQ(cycle, (std::vector<TCheckBoxState>{cbChecked, cbGrayed, cbUnchecked}));
  EXPECT_EQ(clicks.changes, 5);
}

}  // namespace platform::dialogtest
