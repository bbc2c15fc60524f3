// A small program module for the host's tests, built like the real one:
// hidden symbols, only GetController exported, no "lib" prefix.
//
// Its controller follows the module's calling sequence (version check,
// notifications, event hooks, open modes, rights). Its form shows what it
// was given: the open parameters, the action and rights, the condition.
// Conditions steer it: "raise-on-show" makes the form raise while shown,
// "return:<text>" makes it close itself at once with that return value,
// "hide-on-close" makes its form only hide when it closes.
// A company "NOSTART" makes its start fail. Built with
// TEST_CONTROLLER_FAILS, GetController raises; with TEST_NO_ENTRY the
// library exports nothing.
//
// Its form also works like a small data-entry window: typing a name puts
// its data set into edit (unsaved work); "Ask" asks a question in a
// message dialog and shows the answer; F2 on the department code field
// picks one department in the host's look-up window, F2 on the
// departments field several; closing with a name typed asks whether to
// save it (Cancel keeps the form open); "Open document" opens the file
// (or address) typed beside it through the shell; "Fail next show" makes the next opening of
// the program raise while its form is shown (once).
#include <cstdio>
#include <string>

#include "platform/core/Automation.h"
#include "platform/core/Exceptions.h"
#include "platform/component/ProgramController.h"
#include "platform/ui/Application.h"
#include "platform/component/ClassBuilder.h"
#include "platform/component/ComponentPtr.h"
#include "platform/ui/Form.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"

namespace testprogram {

using platform::AnsiString;
using platform::Variant;

// Set by "Fail next show"; the next form shown raises and clears it.
bool failNextShow = false;

// The form shows what the controller passed it and acts as a small data-entry window over a
// one-field data set.
class TTestProgramForm : public platform::TForm {
  PLATFORM_CLASS(TTestProgramForm)

 public:
  // Add places every control at left 8 and 380 wide at the given top. edDepts then overrides its
  // bounds to sit beside edDept on the same row.
  explicit TTestProgramForm(platform::TComponent* owner) : TForm(owner) {
    SetName("TestProgramForm");
    SetCaption("Test program");
    SetBounds(0, 0, 400, 200);
    lblOpen = Add<platform::TLabel>("lblOpen", 8);
    lblAction = Add<platform::TLabel>("lblAction", 32);
    lblCondition = Add<platform::TLabel>("lblCondition", 56);
    edName = Add<platform::TEdit>("edName", 80);
    edName->SetTabStop(true);
    edName->OnChange = platform::TNotifyEvent::Bind<&TTestProgramForm::edNameChange>(this);
    edDept = Add<platform::TEdit>("edDept", 108);
    edDept->SetWidth(120);
    edDept->SetTabStop(true);
    edDept->SetHint("F2: pick a department");
    edDept->SetShowHint(true);
    edDept->OnKeyDown = platform::TKeyEvent::Bind<&TTestProgramForm::LookupKeyDown>(this);
    edDepts = Add<platform::TEdit>("edDepts", 108);
    edDepts->SetBounds(136, 108, 252, 20);
    edDepts->SetTabStop(true);
    edDepts->SetHint("F2: pick several departments");
    edDepts->SetShowHint(true);
    edDepts->OnKeyDown = platform::TKeyEvent::Bind<&TTestProgramForm::LookupKeyDown>(this);
    lblAnswer = Add<platform::TLabel>("lblAnswer", 136);
    btnAsk = Add<platform::TButton>("btnAsk", 164);
    btnAsk->SetBounds(8, 164, 120, 28);
    btnAsk->SetCaption("Ask");
    btnAsk->OnClick = platform::TNotifyEvent::Bind<&TTestProgramForm::btnAskClick>(this);
    btnFailNext = Add<platform::TButton>("btnFailNext", 164);
    btnFailNext->SetBounds(136, 164, 120, 28);
    btnFailNext->SetCaption("Fail next show");
    btnFailNext->OnClick = platform::TNotifyEvent::Bind<&TTestProgramForm::btnFailNextClick>(this);
    edDocument = Add<platform::TEdit>("edDocument", 200);
    edDocument->SetWidth(248);
    edDocument->SetTabStop(true);
    btnOpenDocument = Add<platform::TButton>("btnOpenDocument", 198);
    btnOpenDocument->SetBounds(264, 198, 124, 26);
    btnOpenDocument->SetCaption("Open document");
    btnOpenDocument->OnClick = platform::TNotifyEvent::Bind<&TTestProgramForm::btnOpenDocumentClick>(this);
    SetHeight(236);
    cdsMain = new platform::TClientDataSet(this);
    cdsMain->SetName("cdsMain");
    cdsMain->FieldDefs()->AddFieldDef("NAME", platform::ftString, 40);
    // One record with an empty NAME is posted, so the data set starts in browse state and only
    // typing a name moves it into edit.
    cdsMain->CreateDataSet();
    cdsMain->Append();
    cdsMain->FieldByName("NAME").SetAsString("");
    cdsMain->Post();
    // The controller later saves these handlers and installs its own hooks, which call them first.
    OnShow = platform::TNotifyEvent::Bind<&TTestProgramForm::FormShow>(this);
    OnClose = platform::TCloseEvent::Bind<&TTestProgramForm::FormClose>(this);
  }

  bool Start(const Variant& params) {
    // At least five elements are required (high bound 4). They are joined with "|", so {a,b,c,d,e}
    // shows "a|b|c|d|e". Element 1 is the company, and "NOSTART" there makes the start fail.
    if (!platform::VarIsArray(params) || platform::VarArrayHighBound(params, 1) < 4) return false;
    AnsiString text;
    for (int i = 0; i <= 4; ++i) text += (i ? "|" : "") + platform::VarToStr(params[i]);
    lblOpen->SetCaption(text);
    Hide();
    return platform::VarToStr(params[1]) != "NOSTART";
  }

  void FormShow(platform::TObject*) {
    AnsiString condition = lblCondition->Caption();
    // The flag is cleared before throwing, so only one show fails.
    if (failNextShow) {
      failNextShow = false;
      throw platform::Exception("The test form failed while it was shown.");
    }
    if (condition == "raise-on-show") throw platform::Exception("The test form cannot be shown.");
    // The prefix must start at the first character. Mid(8) takes the text after the
    // seven-character prefix, so "return:abc" returns "abc". ResultCode becomes 1 in place of the
    // default 2.
    if (condition.Pos("return:") == 1) {
      ReturnValue = Variant(condition.Mid(8));
      ResultCode = 1;
      // The close is queued rather than called from inside OnShow. The queued call checks self
      // before closing.
      platform::TComponentPtr<TTestProgramForm> self(this);
      platform::Application().QueueCall([self] {
        if (self) self->Close();
      });
    }
  }
  void FormClose(platform::TObject*, platform::TCloseAction& action) {
    // The action is chosen before asking. Only a data set in edit asks: Cancel keeps the form
    // open, Yes posts the name and No discards it.
    action = lblCondition->Caption() == "hide-on-close" ? platform::caHide : platform::caFree;
    // As a data-entry program does: a close with work in progress asks.
    if (cdsMain->State() != platform::TDataSetState::dsEdit) return;
    platform::TModalResult answer = platform::MessageDlg("Save the changes before closing?", platform::mtConfirmation,
                                                         {platform::mbYes, platform::mbNo, platform::mbCancel});
    if (answer == platform::mrCancel) action = platform::caNone;
    else if (answer == platform::mrYes) cdsMain->Post();
    else cdsMain->Cancel();
  }

  void edNameChange(platform::TObject*) {
    // The first change moves the data set into edit, and later changes only set the field.
    if (cdsMain->State() == platform::TDataSetState::dsBrowse) cdsMain->Edit();
    cdsMain->FieldByName("NAME").SetAsString(edName->Text());
  }
  void btnAskClick(platform::TObject*) {
    platform::TModalResult answer =
        platform::MessageDlg("Save the changes?", platform::mtConfirmation,
                             {platform::mbYes, platform::mbNo, platform::mbCancel});
    // The caption shows the numeric modal result, for example "answer=" followed by the value of
    // mrYes.
    lblAnswer->SetCaption("answer=" + AnsiString::FromBytes(std::to_string(answer)));
  }
  void btnFailNextClick(platform::TObject*) { failNextShow = true; }
  void btnOpenDocumentClick(platform::TObject*) {
    // The result is not used. What happens depends on the shell handler the host installed.
    platform::Application().ShellExecute(platform::TApplication::TShellVerb::Open, edDocument->Text());
  }
  void LookupKeyDown(platform::TObject* sender, platform::Word& key, platform::TShiftState shift) {
    // Only F2 with no modifier keys is handled. Setting key to 0 stops the edit from handling it
    // as well.
    if (key != platform::VK_F2 || !shift.Empty()) return;
    key = 0;
    const bool several = sender == edDepts;
    auto* edit = several ? edDepts : edDept;
    // A 19-element array (0 to 18) in which only slots 0, 1, 3, 4, 8 and 9 are filled. Slot 3 is
    // the several-rows flag, and slot 4 carries the current text only for the single pick.
    Variant params = platform::VarArrayCreate({0, 18}, platform::varVariant);
    params.PutElement({0}, Variant("CMSME"));
    params.PutElement({1}, Variant("01"));
    params.PutElement({3}, Variant(several));
    params.PutElement({4}, Variant(several ? AnsiString() : edit->Text()));
    params.PutElement({8}, Variant(1));
    params.PutElement({9}, Variant(false));
    Variant service = platform::OleCall(Manager, "Com_F2Window");
    Variant rows = platform::OleCall(service, "F2GetData", {platform::ByRef(params)});
    // An empty or non-array answer leaves the field as it was.
    if (platform::VarIsEmpty(rows) || !platform::VarIsArray(rows)) return;
    AnsiString codes;
    // The first column of each returned row is joined with commas, for example "01,03".
    for (const Variant& row : platform::VarArrayElements(rows))
      codes += (codes.IsEmpty() ? "" : ",") + platform::VarToStr(row[0]);
    edit->SetText(codes);
  }

  platform::TLabel* lblOpen;
  platform::TLabel* lblAction;
  platform::TLabel* lblCondition;
  platform::TEdit* edName;
  platform::TEdit* edDept;
  platform::TEdit* edDepts;
  platform::TLabel* lblAnswer;
  platform::TButton* btnAsk;
  platform::TButton* btnFailNext;
  platform::TEdit* edDocument;
  platform::TButton* btnOpenDocument;
  platform::TClientDataSet* cdsMain;
  // Stays 2 unless the "return:" condition sets it to 1. The controller copies it when the form is
  // destroyed.
  int ResultCode = 2;
  Variant ReturnValue;
  // Set by the controller right after the form is created, before the version check and any
  // look-up need it.
  Variant Manager;

 private:
  template <class T>
  T* Add(const char* name, int top) {
    auto* c = new T(this);
    c->SetName(name);
    c->SetParent(this);
    c->SetBounds(8, top, 380, 20);
    return c;
  }
};

// Builds the class information once, on first call, with TForm's as its parent.
const platform::TClassInfo& TTestProgramForm::StaticClass() {
  static const platform::TClassInfo info =
      platform::TClassBuilder<TTestProgramForm>("TTestProgramForm", platform::TForm::StaticClass()).Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TTestProgramForm);

class TTestController : public platform::TDLLBaseController {
 public:
  // A form still open at destruction is closed with the close hook run.
  ~TTestController() override {
    if (form_) CloseForm(0);
  }

  void GetVersion(platform::WideString& version) override {
    // The version is reported only while a form exists; otherwise the argument is left untouched.
    if (form_) version = u"20011205-2.3.1.0";
  }
  // Returns -1 for visible and 0 otherwise, the automation convention for true and false.
  std::int16_t GetVisible() override { return form_ && form_->Visible() ? -1 : 0; }
  void SetVisible(std::int16_t visible) override {
    if (!form_) return;
    if (visible) form_->Show();
    else form_->Hide();
  }
  std::uintptr_t GetHandle() override { return form_ ? form_->Handle() : 0; }

  // The first Open creates the form, checks the version, reports creation and swaps the four form
  // events for controller hooks. Later Opens reuse the form and only start it again. Returns 0, or
  // -1 when Start refuses.
  std::int32_t Open(const Variant& params) override {
    if (!form_) {
      form_ = platform::CreateForm<TTestProgramForm>(nullptr);
      form_->Manager = Manager;
      // A version mismatch throws here, before any hook is installed.
      CheckVersion();
      DoCreated();
      savedShow_ = form_->OnShow;
      form_->OnShow = platform::TNotifyEvent::Bind<&TDLLBaseController::FormShowHook>(this);
      savedHide_ = form_->OnHide;
      form_->OnHide = platform::TNotifyEvent::Bind<&TDLLBaseController::FormHideHook>(this);
      savedDestroy_ = form_->OnDestroy;
      form_->OnDestroy = platform::TNotifyEvent::Bind<&TDLLBaseController::FormDestroyHook>(this);
      savedClose_ = form_->OnClose;
      form_->OnClose = platform::TCloseEvent::Bind<&TDLLBaseController::FormCloseHook>(this);
    }
    return form_->Start(params) ? 0 : -1;
  }

  std::int32_t SetCondition(const Variant& condition) override {
    if (!form_) return -1;
    try {
      // Element 1 carries the condition. If it is an array, its first two items are joined with
      // "|". Any failure to read it returns -1.
      Variant c = condition[1];
      form_->lblCondition->SetCaption(platform::VarIsArray(c) ? platform::VarToStr(c[0]) + "|" + platform::VarToStr(c[1])
                                                              : platform::VarToStr(c));
      return 0;
    } catch (...) {
      return -1;
    }
  }

  std::int32_t SetAction(std::int32_t action, std::int32_t rights, const Variant& param) override {
    if (!form_) return -1;
    char text[64];
    // The text is cut to fit 64 bytes. An array parameter is shown as "array", and rights are
    // shown as two hex digits, so rights 5 shows as "0x05".
    std::snprintf(text, sizeof text, "action=%d rights=0x%02X param=%s", action, rights,
                  platform::VarToStr(platform::VarIsArray(param) ? Variant("array") : param).c_str());
    form_->lblAction->SetCaption(text);
    return 0;
  }

  void ShowProgramModal(Variant& returnValue) override {
    if (!form_) return;
    // The form can be destroyed while shown modally, so form_ is tested again before the return
    // value is read.
    form_->ShowModal();
    if (form_) returnValue = form_->ReturnValue;
    CloseForm(0);
  }

  void CloseForm(std::int32_t skipCloseHook) override {
    // Does nothing when there is no form or the form is already being destroyed.
    if (!form_ || form_->ComponentState().Contains(platform::csDestroying)) return;
    if (skipCloseHook == 0) {
      platform::TCloseAction ignored = platform::caFree;
      // The action the hook sets is not consulted afterwards, so the form is freed even if its
      // close handler answered Cancel.
      FormCloseHook(form_.get(), ignored);
    }
    if (form_) form_->Free();
  }

  std::int32_t GetInfo(Variant& info) override {
    if (!form_) return -1;
    // Always four strings, given only while a form exists.
    info = platform::VarArrayOf({Variant("KV"), Variant("PRTest65"), Variant("TESTPRG"), Variant("Test program")});
    return 0;
  }
  bool IsClosed() override { return !form_; }

  void FormShowHook(platform::TObject* sender) override {
    // Each hook calls the form's own handler before notifying. If the show handler throws, the
    // shown notification is never sent.
    savedShow_(sender);
    DoNotify(platform::kNotifyShown);
  }
  void FormHideHook(platform::TObject* sender) override {
    savedHide_(sender);
    DoNotify(platform::kNotifyHidden);
  }
  void FormDestroyHook(platform::TObject* sender) override {
    // Result code and return value are copied while the form still exists. Clearing form_
    // afterwards makes every other member treat the program as closed.
    if (form_) {
      ResultCode = form_->ResultCode;
      ReturnValue = form_->ReturnValue;
      savedDestroy_(sender);
      DoNotify(platform::kNotifyDestroying);
    }
    form_ = nullptr;
  }
  void FormCloseHook(platform::TObject* sender, platform::TCloseAction& action) override {
    savedClose_(sender, action);
    DoNotify(platform::kNotifyClosing);
  }

 private:
  void CheckVersion() {
    // DependencyVersion is asked twice. The first answer may not exceed
    // kControllerInterfaceVersion and the second may not fall below it, so a manager giving one
    // number both times must give exactly that version.
    int first = platform::OleCall(Manager, "DependencyVersion").AsInteger();
    if (platform::kControllerInterfaceVersion < first) throw platform::Exception("This program's version is too old, please update.");
    int second = platform::OleCall(Manager, "DependencyVersion").AsInteger();
    if (platform::kControllerInterfaceVersion > second) throw platform::Exception("HaldenWorkCenter version too old,please update.");
  }

  // FormDestroyHook resets this explicitly to null when the form goes.
  platform::TComponentPtr<TTestProgramForm> form_;
  platform::TNotifyEvent savedShow_, savedHide_, savedDestroy_;
  platform::TCloseEvent savedClose_;
};

}  // namespace testprogram

#if !defined(TEST_NO_ENTRY)
// Exported with default visibility under a C name. Each call returns a new controller.
extern "C" __attribute__((visibility("default"))) platform::TDLLBaseController* GetController() {
#if defined(TEST_CONTROLLER_FAILS)
  throw platform::Exception("KVT DLL Internal Error :\rNot Assign \"DLLControllerClass\" varible");
#else
  return new testprogram::TTestController();
#endif
}
#endif
