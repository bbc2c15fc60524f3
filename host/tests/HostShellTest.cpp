// The host's calling sequence against the test program modules, the bad
// starts the host must survive, the login form and the program menu.
#include <gtest/gtest.h>

#include <algorithm>

#include "HostTestSupport.h"
#include "host/shell/HostSession.h"
#include "host/shell/LoginForm.h"
#include "host/shell/ProgramMenuForm.h"
#include "host/shell/ProgramModule.h"
#include "platform/core/Automation.h"
#include "platform/core/ClassRegistry.h"
#include "platform/component/ProgramController.h"
#include "platform/core/UserTexts.h"
#include "platform/wire/SessionCredential.h"

namespace hosttest {

using platform::kNotifyClosing;
using platform::kNotifyCreated;
using platform::kNotifyDestroying;
using platform::kNotifyHidden;
using platform::kNotifyShown;

class CallingSequenceTest : public HostFixture {
 protected:
  CallingSequenceTest() {
    // Records only the notification number, ignoring the program code, so each test can compare
    // the whole sequence of notifications in order.
    center.OnProgramNotify = [this](const AnsiString& code, int n) { seen.push_back(n); };
  }
  // The base fixture's destructor still logs out and pumps messages after `seen` is gone, so the
  // handler is cleared first to keep late notifications from writing into a destroyed vector.
  ~CallingSequenceTest() override { center.OnProgramNotify = nullptr; }
  int Run(host::TRunRequest request, AnsiString& message, Variant& result) {
    return center.RunProgram(request, message, result);
  }
  std::vector<int> seen;
};

// Runs without Modal set: RunProgram returns as soon as the form is created and shown, and the run
// stays counted until the user's close has been processed.
TEST_F(CallingSequenceTest, ModelessRunOpensShowsAndReleasesAfterTheUserCloses) {
  host::TRunRequest request;
  // Mixed case is accepted; IsValidProgramCode takes "TestPrg", and the run still finds TESTPRG's
  // entry with its rights 0x1F.
  request.ProgramCode = "TestPrg";
  request.Action = 4;
  AnsiString message;
  Variant result;
  // The message is printed only on failure, to show why the start was refused.
  ASSERT_EQ(Run(request, message, result), host::kRunOk) << message.c_str();
  EXPECT_EQ(seen, (std::vector<int>{kNotifyCreated, kNotifyShown}));

  platform::TCustomForm* form = VisibleForm("TestProgramForm");
  ASSERT_NE(form, nullptr);
  // Open parameter array: user, company, database, host window, extra.
  EXPECT_EQ(Caption(form, "lblOpen"), AnsiString("KV|DEMO|demo_db|0|HaldenWorkCenter"));
  // The user's rights of the program, unnarrowed.
  EXPECT_EQ(Caption(form, "lblAction"), AnsiString("action=4 rights=0x1F param="));
  EXPECT_EQ(center.OpenCount(), 1);

  // Close only starts the teardown; the checks below come after two rounds of message processing,
  // because the final notifications follow from queued messages.
  form->Close();  // as the user does: the form frees itself (caFree)
  platform::Application().ProcessMessages();
  platform::Application().ProcessMessages();
  // Closing and hiding come before destroying, and all three follow the two notifications seen at
  // start.
  EXPECT_EQ(seen, (std::vector<int>{kNotifyCreated, kNotifyShown, kNotifyClosing, kNotifyHidden, kNotifyDestroying}));
  EXPECT_EQ(center.OpenCount(), 0);
  EXPECT_EQ(VisibleForm("TestProgramForm"), nullptr);
}

// Both kinds of condition, plain text and an array of text with its data, must arrive at the form
// unchanged; the form joins array elements with "|".
TEST_F(CallingSequenceTest, ConditionAndActionParameterReachTheForm) {
  struct Case {
    const char* name;
    Variant condition;
    const char* shown;
  } cases[] = {
      {"condition text", Variant("TE001='A'"), "TE001='A'"},
      {"condition with its data", platform::VarArrayOf({Variant("cond"), Variant(5)}), "cond|5"},
  };
  // Each case opens its own run and closes it with CloseAll, so the next case's VisibleForm cannot
  // find a leftover form.
  for (const Case& c : cases) {
    host::TRunRequest request;
    request.ProgramCode = "TESTPRG";
    request.Action = 10;
    // The action parameter "P" is shown after "param=" in lblAction next to action 10.
    request.ActionParam = Variant("P");
    request.Condition = c.condition;
    AnsiString message;
    Variant result;
    ASSERT_EQ(Run(request, message, result), host::kRunOk) << c.name;
    platform::TCustomForm* form = VisibleForm("TestProgramForm");
    ASSERT_NE(form, nullptr) << c.name;
    EXPECT_EQ(Caption(form, "lblCondition"), AnsiString(c.shown)) << c.name;
    EXPECT_EQ(Caption(form, "lblAction"), AnsiString("action=10 rights=0x1F param=P")) << c.name;
    // CloseAll must bring the open count back to zero before the next case starts.
    center.CloseAll();
    EXPECT_EQ(center.OpenCount(), 0) << c.name;
  }
}

// For a modal run, RunProgram returns only after the form has closed. The condition
// "return:saved-42" makes the test program hand "saved-42" back through `result`.
TEST_F(CallingSequenceTest, ModalRunHandsBackTheReturnValueAfterTwoCloseNotifications) {
  host::TRunRequest request;
  request.ProgramCode = "TESTPRG";
  request.Modal = true;
  request.Condition = Variant("return:saved-42");
  AnsiString message;
  Variant result;
  ASSERT_EQ(Run(request, message, result), host::kRunOk) << message.c_str();
  EXPECT_EQ(platform::VarToStr(result), AnsiString("saved-42"));
  // A modal close reports the closing notification twice; the sequence must still end with
  // destroying.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), kNotifyClosing), 2);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), kNotifyDestroying);
  EXPECT_EQ(center.OpenCount(), 0);
}

// Drives the run through the automation manager, as an external caller would, rather than through
// RunProgram.
TEST_F(CallingSequenceTest, ManagerExecWorkRunsAProgramWithNarrowedRights) {
  // This only works because the fixture registered `center` under the manager class name.
  Variant manager = platform::CreateOleObject(host::kManagerClassName);
  // Caller array: user, company, program code and a number; the user and company must match the
  // logged-in KV and DEMO.
  Variant caller = platform::VarArrayOf({Variant("KV"), Variant("DEMO"), Variant("TESTPRG"), Variant(0)});
  Variant parameter = Variant("");
  Variant action = platform::VarArrayOf({Variant(0), Variant(4), Variant()});
  Variant mode = Variant(2);
  Variant out;
  // Every argument goes by reference, as ExecWork is called through automation with in-out
  // parameters.
  Variant code = platform::OleCall(manager, "ExecWork",
                                   {platform::ByRef(caller), platform::ByRef(parameter), platform::ByRef(action),
                                    platform::ByRef(mode), platform::ByRef(out)});
  EXPECT_EQ(code.AsInteger(), host::kRunOk);
  platform::TCustomForm* form = VisibleForm("TestProgramForm");
  ASSERT_NE(form, nullptr);
  // The form shows rights 0x04, not TESTPRG's full 0x1F, and the action array's second element is
  // 4; so the caller's action narrows the rights given to the program.
  EXPECT_EQ(Caption(form, "lblAction"), AnsiString("action=0 rights=0x04 param="));
  // The manager reports 8000 as its dependency version; the test pins that exact value.
  EXPECT_EQ(platform::OleCall(manager, "DependencyVersion").AsInteger(), 8000);
  // Closes the first run so the refused call below can show that it opened nothing.
  center.CloseAll();

  // Another user's or company's identity is refused.
  Variant other = platform::VarArrayOf({Variant("SOMEONE"), Variant("DEMO"), Variant("TESTPRG"), Variant(0)});
  code = platform::OleCall(manager, "ExecWork",
                           {platform::ByRef(other), platform::ByRef(parameter), platform::ByRef(action),
                            platform::ByRef(mode), platform::ByRef(out)});
  // Only the user differs from the first call, yet the whole call is refused before any module is
  // loaded.
  EXPECT_EQ(code.AsInteger(), host::kRunNoRight);
  EXPECT_EQ(center.OpenCount(), 0);
}

// Each bad start must give its own result code and a message holding a known part, leave nothing
// open and no form visible. A good program must still open afterwards.
TEST_F(CallingSequenceTest, BadStartsGiveTheirCodeAndAClearTextAndTheHostGoesOn) {
  struct Case {
    const char* name;
    const char* program;
    const char* condition;
    int code;
    const char* textPart;
  } cases[] = {
      {"module file missing", "MISSING", "", host::kRunFileMissing, "MISSINGC.so"},
      {"library without GetController", "NOENTRY", "", host::kRunLoadFailed, "not a program module"},
      {"GetController raises", "FAILCTL", "", host::kRunNoComponent, "Not Assign"},
      {"program not in the user's rights", "OTHER", "", host::kRunNoRight, "no right"},
      {"code that names a path", "../TESTPRG", "", host::kRunNoRight, "no right"},
      {"form raises while shown", "TESTPRG", "raise-on-show", host::kRunUnexpected, "cannot be shown"},
  };
  for (const Case& c : cases) {
    // Notifications from the previous case are cleared so each case starts from an empty sequence.
    seen.clear();
    host::TRunRequest request;
    request.ProgramCode = c.program;
    // An empty condition leaves Condition unset rather than setting it to an empty string.
    if (*c.condition) request.Condition = Variant(c.condition);
    AnsiString message;
    Variant result;
    EXPECT_EQ(Run(request, message, result), c.code) << c.name;
    // Pos gives 0 when the part is absent, so a nonzero position means the message names the
    // cause, for example the module file "MISSINGC.so".
    EXPECT_NE(message.Pos(c.textPart), 0u) << c.name << ": " << message.c_str();
    EXPECT_EQ(center.OpenCount(), 0) << c.name;
    EXPECT_EQ(VisibleForm("TestProgramForm"), nullptr) << c.name;
  }
  // Still running: a good program opens.
  host::TRunRequest good;
  good.ProgramCode = "TESTPRG";
  AnsiString message;
  Variant result;
  // After all six failures the same center still runs TESTPRG and counts it as open.
  EXPECT_EQ(Run(good, message, result), host::kRunOk) << message.c_str();
  EXPECT_EQ(center.OpenCount(), 1);
}

TEST_F(CallingSequenceTest, FailedStartAndUnreadableRightsHaveTheirCodes) {
  AnsiString message;
  Variant result;
  host::TRunRequest request;
  request.ProgramCode = "TESTPRG";

  // The program's start refuses the company: Open answers -1.
  center.LogOut();
  // TFakeAccounts accepts NOSTART as a company, so the login succeeds and only the program's own
  // start refuses it.
  ASSERT_TRUE(center.LogIn("KV", "NOSTART", "secret").Ok);
  // The message is looked up from the fake's "E/000032" entry, "Start failed: %s"; the test checks
  // only for the part "could not be started".
  EXPECT_EQ(center.RunProgram(request, message, result), host::kRunInitError);
  EXPECT_NE(message.Pos("could not be started"), 0u) << message.c_str();
  EXPECT_EQ(center.OpenCount(), 0);

  // A second fake whose Programs() throws "rights table missing", so reading the rights fails only
  // after the login has worked.
  TFakeAccounts broken;
  broken.rightsFail = true;
  // A separate work center on the same program folder; it is never registered as the manager.
  host::TWorkCenter noRights(broken, {AnsiString(HOST_TEST_PROGRAMS)});
  ASSERT_TRUE(noRights.LogIn("KV", "DEMO", "secret").Ok);
  // The thrown text reaches the message, and the result is kRunRightsError, not kRunNoRight.
  EXPECT_EQ(noRights.RunProgram(request, message, result), host::kRunRightsError);
  EXPECT_NE(message.Pos("rights table missing"), 0u) << message.c_str();
  EXPECT_EQ(noRights.OpenCount(), 0);
  // The fixture's destructor logs out only `center`, so this local center is logged out here.
  noRights.LogOut();
}

TEST(ProgramModuleTest, FindsModulesByCodeInTheFoldersInOrder) {
  // The first folder does not exist; the search moves on to the next folder in order.
  std::vector<AnsiString> folders = {AnsiString("/nonexistent/"), AnsiString(HOST_TEST_PROGRAMS)};
  // The found path is the folder followed by the program code and "C.so", so TESTPRG becomes
  // "TESTPRGC.so".
  EXPECT_EQ(host::FindProgramModule("TESTPRG", folders), AnsiString(HOST_TEST_PROGRAMS) + "TESTPRGC.so");
  // When no folder holds the module, the result is an empty string rather than an error.
  EXPECT_TRUE(host::FindProgramModule("NOPE", folders).IsEmpty());
  struct Case {
    const char* code;
    bool valid;
  } cases[] = {{"VORN21", true}, {"TestPrg", true}, {"", false}, {"../x", false}, {"a/b", false}, {"a.b", false}};
  for (const Case& c : cases) EXPECT_EQ(host::IsValidProgramCode(c.code), c.valid) << c.code;
}

// --- login form ---

TEST(LoginFormTest, RefusedLoginTellsTheUserAndKeepsTheFormForAnotherTry) {
  // This center has no program folders; only its login is used.
  TFakeAccounts accounts;
  host::TWorkCenter center(accounts, {});
  std::vector<AnsiString> failures;
  // Any failure the script reports is collected here; the test ends expecting none. The queued
  // "OK" answers the one refusal dialog.
  platform::ScopedDialogScript script([&](const AnsiString& f) { failures.push_back(f); });
  script.Answer("OK");

  // The form has no owner; TComponentPtr holds it, and the test frees it explicitly at the end.
  platform::TComponentPtr<host::TLoginForm> form(platform::CreateForm<host::TLoginForm>(nullptr));
  form->SetWorkCenter(&center);
  form->Show();
  form->edUser->EnterText("KV");
  form->edCompany->EnterText("DEMO");
  form->edPassword->EnterText("wrong");
  platform::Application().DispatchClick(form->btnOK);

  // Exactly one dialog is shown, and it carries the refusal text from the account service
  // unchanged.
  ASSERT_EQ(script.Shown().size(), 1u);
  EXPECT_EQ(script.Shown()[0].Text, AnsiString("The user code or the password is not correct."));
  EXPECT_EQ(form->lblStatus->Caption(), AnsiString("The user code or the password is not correct."));
  // The password is cleared after a refusal, while user and company stay for the next try.
  EXPECT_TRUE(form->edPassword->Text().IsEmpty());
  EXPECT_FALSE(center.LoggedIn());
  // A refused login leaves no session credential behind.
  EXPECT_TRUE(platform::SessionCredential().empty());

  form->edPassword->EnterText("secret");
  platform::Application().DispatchClick(form->btnOK);
  // A successful login closes the form with mrOk, and the credential becomes the fake's "S1
  // token".
  EXPECT_EQ(form->ModalResult(), platform::mrOk);
  EXPECT_TRUE(center.LoggedIn());
  EXPECT_EQ(platform::SessionCredential(), "S1 token");
  EXPECT_TRUE(failures.empty());
  center.LogOut();
  // Logging out clears the session credential again.
  EXPECT_TRUE(platform::SessionCredential().empty());
  form->Free();
}

TEST(HostTextsTest, TheHostSpeaksChineseByDefaultAndEnglishWhereTheUserDoes) {
  // The other tests expect English host texts, so the language is set back to English when the
  // test leaves, even after a failed ASSERT.
  struct Restore {
    ~Restore() { host::SetHostLanguage(host::THostLanguage::English); }
  } restore;
  TFakeAccounts accounts;
  host::TWorkCenter center(accounts, {});
  const struct {
    host::THostLanguage language;
    const char8_t* caption;
    const char8_t* user;
    const char8_t* dialog;
    const char8_t* refusal;
    // Both languages use the same Chinese field name; only the surrounding sentence changes with
    // the language.
    const char8_t* platformRefusal;  // a field's refusal of a typed value
  } cases[] = {
      {host::THostLanguage::ChineseSimplified, u8"HaldenWorkCenter - 登录", u8"用户代号", u8"错误", u8"请输入用户代号和公司代号。",
       u8"字段 '备注' 的文字超过其可容纳的 20 个字节"},
      {host::THostLanguage::English, u8"HaldenWorkCenter - Log in", u8"User code", u8"Error",
       u8"Enter your user code and the company code.", u8"The text for field '备注' is longer than the 20 bytes it holds"},
  };
  for (const auto& c : cases) {
    host::SetHostLanguage(c.language);
    // Turns a UTF-8 literal into an AnsiString, so the expected texts compare with what the forms
    // hold.
    auto text = [](const char8_t* utf8) { return AnsiString::FromUtf8(reinterpret_cast<const char*>(utf8)); };
    // Every failure the script reports becomes a test failure at once.
    platform::ScopedDialogScript script([](const AnsiString& f) { ADD_FAILURE() << f.c_str(); });
    script.Answer("OK");
    platform::TComponentPtr<host::TLoginForm> form(platform::CreateForm<host::TLoginForm>(nullptr));
    form->SetWorkCenter(&center);
    form->Show();
    EXPECT_EQ(form->Caption(), text(c.caption));
    EXPECT_EQ(dynamic_cast<platform::TControl*>(form->FindComponent("lblUser"))->Caption(), text(c.user));
    // No user code: the host's own refusal.
    form->edCompany->EnterText("DEMO");
    platform::Application().DispatchClick(form->btnOK);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].Caption, text(c.dialog));
    EXPECT_EQ(script.Shown()[0].Text, text(c.refusal));
    form->Free();
    // The platform's own user texts follow the same language setting, with the field name and the
    // byte count 20 filled in.
    EXPECT_EQ(platform::UserText(platform::usertext::kTextTooLong, {text(u8"备注"), "20"}), text(c.platformRefusal));
  }
}

// --- the host's screens in turn ---

class HostSessionTest : public ::testing::Test {
 protected:
  // Unlike HostFixture, this fixture does not log in; each test logs in through the session's
  // login form.
  HostSessionTest() : center(accounts, {AnsiString(HOST_TEST_PROGRAMS)}) { host::RegisterManagerClass(&center); }
  // Logs out, pumps the queued messages, then unregisters the manager so no later test reaches
  // this center.
  ~HostSessionTest() override {
    center.LogOut();
    platform::Application().ProcessMessages();
    host::RegisterManagerClass(nullptr);
  }
  // Fills in the login form, clicks OK and pumps messages; after that the menu must exist and the
  // center must be logged in. The ASSERTs return only from this helper, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE.
  void LogIn(host::THostSession& session) {
    ASSERT_NE(session.Login(), nullptr);
    session.Login()->edUser->EnterText("KV");
    session.Login()->edCompany->EnterText("DEMO");
    session.Login()->edPassword->EnterText("secret");
    ASSERT_TRUE(platform::Application().DispatchClick(session.Login()->btnOK));
    platform::Application().ProcessMessages();
    ASSERT_NE(session.Menu(), nullptr);
    ASSERT_TRUE(center.LoggedIn());
  }
  // TESTPRG open with a name typed: its close asks whether to save.
  platform::TCustomForm* OpenWithUnsavedWork(host::THostSession& session) {
    EXPECT_EQ(session.Menu()->OpenProgram("TESTPRG", 0), host::kRunOk);
    // This fixture does not derive from HostFixture, so it uses its own copy of the visible-form
    // search.
    auto* form = HostFixture_VisibleForm("TestProgramForm");
    // Typing a name into the test program's form is what makes its close ask about saving.
    if (form) dynamic_cast<platform::TEdit*>(form->FindComponent("edName"))->EnterText("Zhang");
    return form;
  }
  // Returns the first visible form with that name in Screen order, or nullptr when there is none.
  static platform::TCustomForm* HostFixture_VisibleForm(const char* name) {
    for (int i = 0; i < platform::Screen().FormCount(); ++i) {
      platform::TCustomForm* f = platform::Screen().Forms(i);
      if (f->Name() == name && f->Visible()) return f;
    }
    return nullptr;
  }
  TFakeAccounts accounts;
  host::TWorkCenter center;
};

// Cancel and the close box must both leave the same login form visible with every field emptied,
// and must not end the application.
TEST_F(HostSessionTest, CancelAndTheCloseBoxOfTheLoginStartItAfreshAndEndNothing) {
  host::THostSession session(center);
  session.Start();
  host::TLoginForm* login = session.Login();
  ASSERT_NE(login, nullptr);
  ASSERT_TRUE(login->Visible());
  // Round 0 uses Cancel and round 1 uses the close box on the same form, so the second round also
  // shows the form can be used again.
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way == 0 ? "Cancel" : "close box");
    login->edUser->EnterText("KV");
    login->edCompany->EnterText("DEMO");
    login->edPassword->EnterText("typed");
    if (way == 0) ASSERT_TRUE(platform::Application().DispatchClick(login->btnCancel));
    else login->Close();
    platform::Application().ProcessMessages();
    EXPECT_EQ(session.Login(), login);
    EXPECT_TRUE(login->Visible());
    EXPECT_TRUE(login->edUser->Text().IsEmpty());
    EXPECT_TRUE(login->edCompany->Text().IsEmpty());
    EXPECT_TRUE(login->edPassword->Text().IsEmpty());
    EXPECT_FALSE(platform::Application().Terminated());
  }
}

TEST_F(HostSessionTest, ClosingTheMenuOrLogOutAsksTheProgramsAndBringsTheLoginBack) {
  host::THostSession session(center);
  session.Start();
  // Each way starts with a fresh login, since the previous round ended by logging out.
  for (const char* way : {"close box", "Log out"}) {
    SCOPED_TRACE(way);
    LogIn(session);
    host::TProgramMenuForm* menu = session.Menu();
    platform::TCustomForm* program = OpenWithUnsavedWork(session);
    ASSERT_NE(program, nullptr);
    ASSERT_EQ(center.OpenCount(), 1);
    // Logs out through the button or closes the menu with its close box, then pumps twice so the
    // program's close and the logout both finish.
    auto close = [&] {
      if (std::string(way) == "Log out") ASSERT_TRUE(platform::Application().DispatchClick(menu->btnLogOut));
      else menu->Close();
      platform::Application().ProcessMessages();
      platform::Application().ProcessMessages();
    };
    // Taken before closing, so the checks can tell whether the account service's LogOut was
    // called.
    const int logOuts = accounts.logOuts;
    {
      // The program asks; Cancel keeps it, and with it the menu and the login.
      platform::ScopedDialogScript script([](const AnsiString& f) { ADD_FAILURE() << f.c_str(); });
      script.Answer("Cancel");
      close();
      ASSERT_EQ(script.Shown().size(), 1u);
      EXPECT_EQ(script.Shown()[0].Text, AnsiString("Save the changes before closing?"));
    }
    // After Cancel the menu, the program and the login all stay, and the account service was not
    // told to log out.
    EXPECT_EQ(session.Menu(), menu);
    EXPECT_TRUE(menu->Visible());
    EXPECT_EQ(center.OpenCount(), 1);
    EXPECT_TRUE(center.LoggedIn());
    EXPECT_EQ(accounts.logOuts, logOuts);
    {
      platform::ScopedDialogScript script([](const AnsiString& f) { ADD_FAILURE() << f.c_str(); });
      script.Answer("No");
      // Answering "No" closes the program without saving; the close then goes on to log out.
      close();
      EXPECT_EQ(script.Shown().size(), 1u);
    }
    EXPECT_EQ(center.OpenCount(), 0);
    EXPECT_FALSE(center.LoggedIn());
    // The account service's LogOut is called exactly once per logout.
    EXPECT_EQ(accounts.logOuts, logOuts + 1);
    EXPECT_EQ(session.Menu(), nullptr);
    EXPECT_EQ(HostFixture_VisibleForm("ProgramMenu"), nullptr);
    EXPECT_EQ(HostFixture_VisibleForm("TestProgramForm"), nullptr);
    // The session shows its login form again, with the fields empty for the next user.
    ASSERT_NE(session.Login(), nullptr);
    EXPECT_TRUE(session.Login()->Visible());
    EXPECT_TRUE(session.Login()->edUser->Text().IsEmpty());
    EXPECT_FALSE(platform::Application().Terminated());
  }
}

// --- program menu ---

TEST_F(CallingSequenceTest, MenuListsTheProgramsAndRunsSeveralAtOnce) {
  // A menu on the fixture's logged-in center, without a session.
  platform::TComponentPtr<host::TProgramMenuForm> menu(platform::CreateForm<host::TProgramMenuForm>(nullptr));
  menu->SetWorkCenter(&center);
  menu->Show();
  // New only with the add right.
  EXPECT_NE(menu->FindComponent("btnOpenTESTPRG"), nullptr);
  EXPECT_NE(menu->FindComponent("btnNewTESTPRG"), nullptr);
  EXPECT_NE(menu->FindComponent("btnOpenTESTTWO"), nullptr);
  // TESTTWO's rights are 0x04 in the fake table, so it gets an Open button but no New button.
  EXPECT_EQ(menu->FindComponent("btnNewTESTTWO"), nullptr);

  auto click = [&](const char* name) {
    return platform::Application().DispatchClick(dynamic_cast<platform::TControl*>(menu->FindComponent(name)));
  };
  // Clicking New starts TESTPRG with action 1, as the form's lblAction shows below.
  ASSERT_TRUE(click("btnNewTESTPRG"));
  ASSERT_TRUE(click("btnOpenTESTTWO"));
  EXPECT_EQ(center.OpenCount(), 2);
  // The open list names the programs in the order they were started.
  EXPECT_EQ(menu->lblOpen->Caption(), AnsiString("Open now: TESTPRG, TESTTWO"));

  // VisibleForm returns the first visible form in Screen order; here it is TESTPRG's, as its
  // action 1 shows.
  platform::TCustomForm* first = VisibleForm("TestProgramForm");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Caption(first, "lblAction"), AnsiString("action=1 rights=0x1F param="));
  first->Close();
  platform::Application().ProcessMessages();
  platform::Application().ProcessMessages();
  EXPECT_EQ(center.OpenCount(), 1);
  // The menu hears of the close and reports it, with the count dropping to 1.
  EXPECT_EQ(menu->lblStatus->Caption(), AnsiString("TESTPRG was closed."));
  EXPECT_TRUE(menu->Visible());

  // A program that cannot start is reported; the menu stays.
  std::vector<AnsiString> failures;
  platform::ScopedDialogScript script([&](const AnsiString& f) { failures.push_back(f); });
  script.Answer("OK");
  // MISSING is in the rights table, so the menu has its button, but the module file does not
  // exist.
  ASSERT_TRUE(click("btnOpenMISSING"));
  ASSERT_EQ(script.Shown().size(), 1u);
  // The dialog names the missing module file, and the menu stays visible.
  EXPECT_NE(script.Shown()[0].Text.Pos("MISSINGC.so"), 0u);
  EXPECT_TRUE(menu->Visible());
  EXPECT_TRUE(failures.empty());
  center.CloseAll();
  menu->Free();
}

TEST_F(CallingSequenceTest, AClosedProgramLeavesTheOpenListAlsoWhenItsFormOnlyHides) {
  platform::TComponentPtr<host::TProgramMenuForm> menu(platform::CreateForm<host::TProgramMenuForm>(nullptr));
  menu->SetWorkCenter(&center);
  menu->Show();
  // Counts every form with that name, visible or hidden, so a form that only hid is still counted.
  auto forms = [] {
    int count = 0;
    for (int i = 0; i < platform::Screen().FormCount(); ++i)
      if (platform::Screen().Forms(i)->Name() == "TestProgramForm") ++count;
    return count;
  };
  // Both ways a program's form may close: freed, or only hidden.
  for (const char* condition : {"", "hide-on-close"}) {
    SCOPED_TRACE(condition);
    host::TRunRequest request;
    // Run twice under "TestPrg", the open list shows it as "TESTPRG (2)".
    request.ProgramCode = "TestPrg";
    if (*condition) request.Condition = Variant(condition);
    AnsiString message;
    Variant result;
    ASSERT_EQ(Run(request, message, result), host::kRunOk) << message.c_str();
    ASSERT_EQ(Run(request, message, result), host::kRunOk) << message.c_str();
    ASSERT_EQ(menu->OpenProgram("TESTTWO", 0), host::kRunOk);
    EXPECT_EQ(menu->lblOpen->Caption(), AnsiString("Open now: TESTPRG (2), TESTTWO"));

    platform::TCustomForm* first = VisibleForm("TestProgramForm");
    ASSERT_NE(first, nullptr);
    first->Close();
    platform::Application().ProcessMessages();
    platform::Application().ProcessMessages();
    // Only the closed run leaves: one TESTPRG run and TESTTWO remain.
    EXPECT_EQ(center.OpenCount(), 2);
    EXPECT_EQ(menu->lblOpen->Caption(), AnsiString("Open now: TESTPRG, TESTTWO"));
    // The hidden form went with its run (TESTTWO has the same form).
    EXPECT_EQ(forms(), 2);
    center.CloseAll();
    platform::Application().ProcessMessages();
    EXPECT_EQ(center.OpenCount(), 0);
    // With nothing open, the open list caption is empty.
    EXPECT_EQ(menu->lblOpen->Caption(), AnsiString());
  }
  menu->Free();
}

TEST_F(CallingSequenceTest, AFormThatRaisesWhileShownIsReportedFromTheMenuWhichStaysUsable) {
  platform::TComponentPtr<host::TProgramMenuForm> menu(platform::CreateForm<host::TProgramMenuForm>(nullptr));
  menu->SetWorkCenter(&center);
  menu->Show();
  auto click = [](platform::TCustomForm* form, const char* name) {
    return platform::Application().DispatchClick(dynamic_cast<platform::TControl*>(form->FindComponent(name)));
  };
  // The test program's switch: its next opening raises while it is shown.
  ASSERT_EQ(menu->OpenProgram("TESTPRG", 0), host::kRunOk);
  platform::TCustomForm* form = VisibleForm("TestProgramForm");
  ASSERT_NE(form, nullptr);
  // Arms the test program so that its next opening raises while shown.
  ASSERT_TRUE(click(form, "btnFailNext"));
  form->Close();
  platform::Application().ProcessMessages();
  // One round of message processing is enough here for the run to leave the count.
  ASSERT_EQ(center.OpenCount(), 0);

  std::vector<AnsiString> failures;
  platform::ScopedDialogScript script([&](const AnsiString& f) { failures.push_back(f); });
  script.Answer("OK");
  // The click itself succeeds; the failure comes back as an error dialog, not as an exception to
  // the caller.
  ASSERT_TRUE(click(menu.get(), "btnOpenTESTPRG"));
  ASSERT_EQ(script.Shown().size(), 1u);
  EXPECT_EQ(script.Shown()[0].Caption, AnsiString("Error"));
  EXPECT_EQ(script.Shown()[0].Text,
            AnsiString("The program [TESTPRG] stopped with an error: The test form failed while it was shown."));
  // The status label repeats the dialog's text, so the error stays on the menu after the dialog is
  // gone.
  EXPECT_EQ(menu->lblStatus->Caption(), script.Shown()[0].Text);
  EXPECT_EQ(center.OpenCount(), 0);
  EXPECT_EQ(VisibleForm("TestProgramForm"), nullptr);
  EXPECT_TRUE(menu->Visible());

  // The menu goes on: the switch was spent, the program opens again.
  ASSERT_TRUE(click(menu.get(), "btnOpenTESTPRG"));
  EXPECT_EQ(center.OpenCount(), 1);
  EXPECT_NE(VisibleForm("TestProgramForm"), nullptr);
  EXPECT_TRUE(failures.empty());
  center.CloseAll();
  menu->Free();
}

// A program that would cover the menu is moved below it only when the screen has room there;
// otherwise it keeps its designed position.
TEST_F(HostSessionTest, AProgramThatWouldHideTheMenuOpensBelowItWhenItFits) {
  const struct {
    const char* name;
    int screenHeight;
    bool moved;
  } cases[] = {{"room below the menu", 900, true}, {"no room below: as designed", 500, false}};
  host::THostSession session(center);
  session.Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The screen size is set before logging in, so the menu and the program are placed on a screen
    // of that height.
    platform::Screen().SetSize(1280, c.screenHeight);
    ASSERT_NO_FATAL_FAILURE(LogIn(session));
    host::TProgramMenuForm* menu = session.Menu();
    ASSERT_EQ(menu->OpenProgram("TESTPRG", 0), host::kRunOk);
    platform::TCustomForm* program = HostFixture_VisibleForm("TestProgramForm");
    ASSERT_NE(program, nullptr);
    // The program moved if its top lies below the menu's bottom edge; the top is printed on
    // failure.
    EXPECT_EQ(program->Top() > menu->Top() + menu->Height(), c.moved) << program->Top();
    // Logging out closes the program and brings the login back for the next case.
    ASSERT_TRUE(platform::Application().DispatchClick(menu->btnLogOut));
    platform::Application().ProcessMessages();
    ASSERT_EQ(HostFixture_VisibleForm("TestProgramForm"), nullptr);
  }
  // Sets the screen back to 1024 by 768 for the tests that follow.
  platform::Screen().SetSize(1024, 768);
}

}  // namespace hosttest
