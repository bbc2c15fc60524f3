// The controller of a program module against a test program form: the
// version check, the calling sequence and its notifications, rights masks,
// action codes, condition shapes, closing and the modal run.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kernel/DLLFunc.h"
#include "kernel/DLLMTCtrller.h"
#include "platform/core/DispatchTable.h"
#include "platform/core/MessageBox.h"
#include "platform/core/VarArray.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"

namespace kv::controllertest {
namespace {

using namespace platform;

// The host's manager, answering DependencyVersion with a fixed number.
class TVersionManager : public Dispatchable<TVersionManager> {
 public:
  // Stores the number that DependencyVersion hands back, so each case can put a manager on either
  // side of the version the controller requires.
  explicit TVersionManager(int version) : Version(version) {}
  // Builds the table once, in a function-local static, and exposes DependencyVersion by name so a
  // Variant that holds this object can answer a late-bound call.
  static const DispatchTable<TVersionManager>& AutomationMembers() {
    static const auto table =
        DispatchTable<TVersionManager>("Test.Manager").Method("DependencyVersion", &TVersionManager::DependencyVersion);
    return table;
  }
  int DependencyVersion() { return Version; }
  int Version;
};

// A manager without DependencyVersion.
class TOldManager : public Dispatchable<TOldManager> {
 public:
  // The table has no methods, so a call to DependencyVersion fails, and the version test expects
  // that failure's own text after the controller's message.
  static const DispatchTable<TOldManager>& AutomationMembers() {
    static const auto table = DispatchTable<TOldManager>("Test.OldManager");
    return table;
  }
};

// What the form and the controller did, in order.
std::vector<std::string> gLog;

// Logs each of its own form events to gLog and keeps every value the controller passes in, so
// tests can check both the order of calls and what arrived.
class TTestProgramForm : public TForm, public TControlledForm {
 public:
  explicit TTestProgramForm(TComponent* owner) : TForm(owner) {
    SetName("frmTest");
    OnShow = TNotifyEvent::Bind<&TTestProgramForm::OwnShow>(this);
    OnHide = TNotifyEvent::Bind<&TTestProgramForm::OwnHide>(this);
    OnClose = TCloseEvent::Bind<&TTestProgramForm::OwnClose>(this);
    OnDestroy = TNotifyEvent::Bind<&TTestProgramForm::OwnDestroy>(this);
  }
  void OwnShow(TObject*) { gLog.push_back("form show"); }
  void OwnHide(TObject*) { gLog.push_back("form hide"); }
  // Setting caFree makes a closed form free itself, which is what puts "form destroy" in the logs
  // and brings the screen's form count back to zero.
  void OwnClose(TObject*, TCloseAction& action) {
    gLog.push_back("form close");
    action = caFree;
  }
  void OwnDestroy(TObject*) { gLog.push_back("form destroy"); }

  TCustomForm& ProgramForm() override { return *this; }
  AnsiString ProgramVersionText() const override { return "20011205-2.3.1.0"; }
  void SetProgramModuleFileName(const AnsiString& fileName) override { ModuleFileName = fileName; }
  void SetProgramManager(const Variant& manager) override { Manager = manager; }
  // Logs element 1 of the open parameters (the company argument of OpenParams), then hides the
  // form, and fails only for the text "FAIL". For example, OpenParams("FAIL") returns false here,
  // and Open then answers -1.
  bool StartProgram(const Variant& params) override {
    gLog.push_back("start " + std::string(VarToStr(params[1]).c_str()));
    Hide();
    return VarToStr(params[1]) != "FAIL";
  }
  TProgramRights ProgramRights() const override { return Rights; }
  void SetProgramRights(TProgramRights rights) override { Rights = rights; }
  void ApplyProgramRights() override { ++ApplyCount; }
  void SetProgramOpenMode(int mode) override { OpenMode = mode; }
  void SetProgramOpenParam(const Variant& param) override { OpenParam = param; }
  void SetProgramOpenCondition(const AnsiString& condition) override { OpenCondition = condition; }
  void SetProgramOpenConditionData(const Variant& data) override { OpenConditionData = data; }
  std::int32_t ProgramResultCode() const override { return ResultCode; }
  Variant ProgramReturnValue() const override { return ReturnValue; }
  // GetInfo hands this array through, and the sequence test reads element 2, "TEST01".
  Variant ProgramInfo() override { return VarArrayOf({Variant("KV"), Variant("PRTest65"), Variant("TEST01"), Variant("Test")}); }

  AnsiString ModuleFileName;
  Variant Manager;
  // Starts with every right, so the mask test sees only the rights a mask takes away.
  TProgramRights Rights = AllProgramRights();
  int ApplyCount = 0;
  int OpenMode = 0;
  Variant OpenParam;
  AnsiString OpenCondition;
  // -7 is a marker: where it survives, SetCondition did not pass any data.
  Variant OpenConditionData = Variant(-7);
  // Starts at 2 so a test that sets 1 can show the controller copied the value before the form
  // went away.
  std::int32_t ResultCode = 2;
  Variant ReturnValue;
};

// Not owned by the tests: each form frees itself on close.
TTestProgramForm* gLastForm = nullptr;

// Installed as frmRadicalClass, so every form the controller creates passes through here and is
// recorded.
TControlledForm* NewTestForm() {
  gLastForm = CreateForm<TTestProgramForm>(nullptr);
  return gLastForm;
}

// Element 1 is the company text that StartProgram logs and checks; the other elements are fixed.
Variant OpenParams(const char* company = "PRTest65") {
  return VarArrayOf({Variant("KV"), Variant(company), Variant("PRTest65"), Variant(0), Variant("extra")});
}

class Controller : public ::testing::Test {
 public:
  // Saves the global factory so TearDown can restore it. A manager that reports 8000 passes the
  // version check, and Notified adds each notification code to the same log as the form's events.
  void SetUp() override {
    gLog.clear();
    gLastForm = nullptr;
    savedFormClass_ = frmRadicalClass;
    frmRadicalClass = &NewTestForm;
    controller.reset(static_cast<TDLLMTCtrller*>(GetController()));
    controller->Manager = Variant(std::make_shared<TVersionManager>(8000));
    controller->OnNotify = TControllerNotifyEvent::Bind<&Controller::Notified>(this);
  }
  // Freeing the controller first closes any open form. Restoring the factory and resetting the
  // application afterwards keeps state from leaking from one test into the next.
  void TearDown() override {
    controller.reset();
    frmRadicalClass = savedFormClass_;
    Application().Reset();
  }
  // Writes the code in hex, so 256 is logged as "0x100", next to the form's entries.
  void Notified(int code, TDLLBaseController* sender) {
    EXPECT_NE(sender, nullptr);
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", code);
    gLog.push_back(text);
  }

  // Catches any text the controller would show in a message box, for as long as the fixture lives.
  ScopedMessagePresenter messages{[this](const AnsiString& text) { Shown.push_back(text.c_str()); }};
  std::vector<std::string> Shown;
  std::unique_ptr<TDLLMTCtrller> controller;

 private:
  TProgramFormFactory savedFormClass_ = nullptr;
};

// Only 8000 passes. 8001 yields the program-too-old text, while 7999 and a manager without the
// method yield the host-too-old text.
TEST_F(Controller, VersionCheckPassesOnlyTheExactInterfaceVersion) {
  struct Case {
    int version;  // 0: a manager without DependencyVersion
    const char* error;
  } cases[] = {
      {8000, ""},
      {8001, "This program's version is too old, please update."},
      {7999, "HaldenWorkCenter version too old,please update."},
      {0, "HaldenWorkCenter version too old,please update!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    gLog.clear();
    Shown.clear();
    auto ctl = std::make_unique<TDLLMTCtrller>();
    ctl->Manager = c.version ? Variant(std::make_shared<TVersionManager>(c.version))
                             : Variant(std::make_shared<TOldManager>());
    ctl->OnNotify = TControllerNotifyEvent::Bind<&Controller::Notified>(this);
    std::string error;
    try {
      EXPECT_EQ(ctl->Open(OpenParams()), 0);
    } catch (const Exception& e) {
      error = e.Message().c_str();
    }
    // An empty expected error marks the passing case.
    if (!*c.error) {
      EXPECT_EQ(error, "");
      EXPECT_TRUE(Shown.empty());
      EXPECT_EQ(gLog, (std::vector<std::string>{"0x100", "start PRTest65"}));
    } else {
      // The text starts with the message; a missing method adds its own text.
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
      // Only a reported number gives the bare text; a missing method makes the message longer.
      if (c.version) EXPECT_EQ(error, c.error);
      else EXPECT_GT(error.size(), std::string(c.error).size());
      EXPECT_EQ(Shown, (std::vector<std::string>{c.error}));
      // No notification, no start; the form stays attached to the controller.
      EXPECT_TRUE(gLog.empty());
      EXPECT_FALSE(ctl->IsClosed());
      // A second Open checks again: the program never runs without the
      // host's notifications.
      EXPECT_THROW(ctl->Open(OpenParams()), Exception);
      EXPECT_TRUE(gLog.empty());
    }
    ctl.reset();
    // Freeing the controller leaves no form behind, even after a failed check.
    EXPECT_TRUE(Screen().FormCount() == 0);
  }
}

// Expected order: 0x100 before the start, then each of the form's own show and hide handlers
// before the controller's 0x110 and 0x120.
TEST_F(Controller, CallingSequenceNotifiesAfterTheFormsOwnHandlers) {
  EXPECT_EQ(controller->Open(OpenParams()), 0);
  EXPECT_EQ(gLastForm->ModuleFileName, controller->ModulePath);
  EXPECT_FALSE(controller->ModulePath.IsEmpty());
  EXPECT_TRUE(VarIsDispatch(gLastForm->Manager));
  // 0 because StartProgram hid the form; a shown form reads -1.
  EXPECT_EQ(controller->GetVisible(), 0);
  controller->SetVisible(-1);
  EXPECT_EQ(controller->GetVisible(), -1);
  EXPECT_NE(controller->GetHandle(), 0u);
  controller->SetVisible(0);
  WideString version;
  controller->GetVersion(version);
  EXPECT_EQ(version, u"20011205-2.3.1.0");
  Variant info;
  EXPECT_EQ(controller->GetInfo(info), 0);
  EXPECT_EQ(VarToStr(info[2]), "TEST01");
  EXPECT_EQ(gLog, (std::vector<std::string>{"0x100", "start PRTest65", "form show", "0x110", "form hide", "0x120"}));
}

// A minimised form is set back to normal and made the active form when it is shown.
TEST_F(Controller, ShowingRestoresAMinimisedForm) {
  controller->Open(OpenParams());
  gLastForm->SetWindowState(wsMinimized);
  controller->SetVisible(1);  // any non-zero value shows
  EXPECT_EQ(gLastForm->WindowState(), wsNormal);
  EXPECT_EQ(controller->GetVisible(), -1);
  EXPECT_EQ(Screen().ActiveForm(), gLastForm);
}

// A failed start answers -1 but keeps the form, so the controller does not count as closed.
TEST_F(Controller, AFailedStartAnswersMinusOne) {
  EXPECT_EQ(controller->Open(OpenParams("FAIL")), -1);
  EXPECT_FALSE(controller->IsClosed());
}

// Opening a second time starts the program again; the log below shows each hook wrapping the
// form's handler only once.
TEST_F(Controller, SecondOpenStartsAgainWithoutHookingTwice) {
  controller->Open(OpenParams());
  controller->Open(OpenParams("AGAIN"));
  gLog.clear();
  controller->SetVisible(-1);
  controller->CloseForm(0);
  // Each hook runs the form's own handler exactly once.
  EXPECT_EQ(gLog, (std::vector<std::string>{"form show", "0x110", "form close", "0x140", "form destroy", "0x130"}));
  EXPECT_TRUE(controller->IsClosed());
}

// Actions 6, 9, 11, 14 and -1 give mode 0, and 10, 12 and 13 give 9, 10 and 11. Only 7, 8 and 10
// pass the parameter on.
TEST_F(Controller, ActionCodesGiveOpenModes) {
  struct Case {
    int action;
    int mode;
    bool keepsParam;
  } cases[] = {{0, 0, false},  {1, 1, false},  {2, 2, false},   {3, 3, false},  {4, 4, false},
               {5, 5, false},  {6, 0, false},  {7, 7, true},    {8, 8, true},   {9, 0, false},
               {10, 9, true},  {11, 0, false}, {12, 10, false}, {13, 11, false}, {14, 0, false},
               {-1, 0, false}};
  controller->Open(OpenParams());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    gLastForm->OpenParam = Variant();
    EXPECT_EQ(controller->SetAction(c.action, kAllRights, Variant("param")), 0);
    EXPECT_EQ(gLastForm->OpenMode, c.mode);
    EXPECT_EQ(VarIsEmpty(gLastForm->OpenParam), !c.keepsParam);
  }
  // Every SetAction applies the rights once, even when the action code maps to mode 0.
  EXPECT_EQ(gLastForm->ApplyCount, static_cast<int>(std::size(cases)));
}

// Each set mask bit keeps one right, and a clear bit removes it. For example, 0x1F keeps add,
// delete, query, edit and print, and 0xE0 keeps confirm, unconfirm and invalid.
TEST_F(Controller, RightsMaskRemovesTheRightsOfClearBits) {
  struct Case {
    int mask;
    TProgramRights left;
  } cases[] = {
      {0xFF, AllProgramRights()},
      {0x1F, TProgramRights{prAdd, prDelete, prQuery, prEdit, prPrint}},
      {0x00, TProgramRights{}},
      {0x02, TProgramRights{prDelete}},  // host bit 0x02 is delete, not the set's second element
      {0x08, TProgramRights{prEdit}},
      {0xE0, TProgramRights{prConfirm, prUnConfirm, prInvalid}},
  };
  controller->Open(OpenParams());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    gLastForm->Rights = AllProgramRights();
    controller->SetAction(4, c.mask, Variant());
    EXPECT_EQ(gLastForm->Rights, c.left);
  }
  // A set bit never grants a right the form does not have.
  gLastForm->Rights = TProgramRights{prAdd};
  // The mask is combined with the rights the form already has, so 0xFF over {prAdd} leaves just
  // prAdd.
  controller->SetAction(4, 0xFF, Variant());
  EXPECT_EQ(gLastForm->Rights, TProgramRights{prAdd});
}

// Element 1 of the argument may be an array of condition and data, or plain text; any other shape
// answers -1 and sets nothing.
TEST_F(Controller, ConditionShapes) {
  struct Case {
    const char* name;
    Variant argument;
    int result;
    const char* condition;
    Variant data;
  } cases[] = {
      {"array element", VarArrayOf({Variant(0), VarArrayOf({Variant("cond"), Variant(5)})}), 0, "cond", Variant(5)},
      {"text element", VarArrayOf({Variant(0), Variant("abc")}), 0, "abc", Variant(-7)},
      {"null", Null(), -1, "", Variant(-7)},
      {"not an array", Variant("abc"), -1, "", Variant(-7)},
      {"too short", VarArrayOf({Variant(0)}), -1, "", Variant(-7)},
  };
  Variant ignored;
  // Before Open there is no form, so the call answers -1.
  EXPECT_EQ(controller->SetCondition(VarArrayOf({Variant(0), Variant("x")})), -1);  // no form yet
  controller->Open(OpenParams());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gLastForm->OpenCondition = "";
    gLastForm->OpenConditionData = Variant(-7);
    EXPECT_EQ(controller->SetCondition(c.argument), c.result);
    EXPECT_EQ(gLastForm->OpenCondition, c.condition);
    EXPECT_EQ(gLastForm->OpenConditionData, c.data);
  }
}

// With 0, CloseForm runs the close path; with any other value it only destroys the form. In both
// cases it copies the result code and return value first.
TEST_F(Controller, CloseFormNotifiesTheCloseOnlyWithZero) {
  struct Case {
    int skip;
    std::vector<std::string> log;
  } cases[] = {
      {0, {"form close", "0x140", "form destroy", "0x130"}},
      {1, {"form destroy", "0x130"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skip);
    controller->Open(OpenParams());
    controller->SetVisible(-1);
    gLastForm->ResultCode = 1;
    gLastForm->ReturnValue = Variant("saved");
    gLog.clear();
    controller->CloseForm(c.skip);
    EXPECT_EQ(gLog, c.log);
    EXPECT_TRUE(controller->IsClosed());
    EXPECT_EQ(controller->ResultCode, 1);
    EXPECT_EQ(VarToStr(controller->ReturnValue), "saved");
    gLog.clear();
    // With no form left, the call logs nothing.
    controller->CloseForm(0);  // nothing left to close
    EXPECT_TRUE(gLog.empty());
  }
}

// Closing from the form frees it once messages are processed. After that the controller answers as
// closed: -1 and 0 results, out-arguments left as they were, and the last result code kept.
TEST_F(Controller, AFormTheUserClosedIsGone) {
  controller->Open(OpenParams());
  controller->SetVisible(-1);
  gLastForm->ResultCode = 1;
  gLastForm->Close();
  Application().ProcessMessages();
  EXPECT_EQ(controller->GetVisible(), 0);
  EXPECT_TRUE(controller->IsClosed());
  Variant info("untouched");
  EXPECT_EQ(controller->GetInfo(info), -1);
  EXPECT_EQ(VarToStr(info), "untouched");
  EXPECT_EQ(controller->ResultCode, 1);
  EXPECT_EQ(controller->SetAction(1, 0xFF, Variant()), -1);
  WideString version = u"old";
  controller->GetVersion(version);
  EXPECT_EQ(version, u"old");
  EXPECT_EQ(controller->GetHandle(), 0u);
}

// The queued call runs inside the modal loop, setting a value and then closing the form. 0x140
// appears twice in the log, and 0x130 comes last.
TEST_F(Controller, ModalRunClosedByTheFormStillHandsBackItsValue) {
  controller->Open(OpenParams());
  TTestProgramForm* form = gLastForm;
  Application().QueueCall([form] {
    form->ReturnValue = Variant("picked");
    form->Close();
  });
  gLog.clear();
  Variant returned;
  controller->ShowProgramModal(returned);
  EXPECT_EQ(VarToStr(returned), "picked");
  EXPECT_TRUE(controller->IsClosed());
  int closes = 0;
  for (const std::string& entry : gLog) closes += entry == "0x140";
  EXPECT_EQ(closes, 2);
  EXPECT_EQ(gLog.back(), "0x130");
  Application().ProcessMessages();  // the free the close action posted finds nothing left
  EXPECT_EQ(Screen().FormCount(), 0);
}

// Freeing the controller runs the same sequence as CloseForm(0).
TEST_F(Controller, FreeingTheControllerClosesTheProgram) {
  controller->Open(OpenParams());
  gLog.clear();
  controller.reset();
  EXPECT_EQ(gLog, (std::vector<std::string>{"form close", "0x140", "form destroy", "0x130"}));
  EXPECT_EQ(Screen().FormCount(), 0);
}

// A null factory global raises an internal error with a fixed text; the test restores
// DLLControllerClass afterwards.
TEST_F(Controller, UnsetClassVariablesRaise) {
  frmRadicalClass = nullptr;
  try {
    controller->Open(OpenParams());
    ADD_FAILURE() << "Open without a form class";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "KVT DLL Internal Error :\rNot Assign \"frmRadicalClass\" varible");
  }
  TControllerFactory saved = DLLControllerClass;
  DLLControllerClass = nullptr;
  try {
    delete GetController();
    ADD_FAILURE() << "GetController without a controller class";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "KVT DLL Internal Error :\rNot Assign \"DLLControllerClass\" varible");
  }
  DLLControllerClass = saved;
}

}  // namespace
}  // namespace kv::controllertest
