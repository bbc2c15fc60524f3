// The browser view going away: after the grace period the host cancels the
// waiting dialogs, logs and closes the programs without close queries and
// goes on; a reconnect inside the grace period changes nothing; over the
// login, only the dialogs above it end.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "HostTestSupport.h"
#include "host/shell/DisconnectGuard.h"
#include "host/shell/LoginForm.h"
#include "platform/ui/StdCtrls.h"

namespace hosttest {

using namespace std::chrono_literals;

// Ends every modal loop if the guard never does, so a broken guard fails
// the test instead of hanging it.
class Fuse {
 public:
  Fuse()
      : thread_([this] {
          std::unique_lock lock(mutex_);
          if (!done_.wait_for(lock, 20s, [this] { return over_; }))
            platform::Application().QueueCall([this] {
              blown_ = true;
              platform::Application().CancelModalLoops();
            });
        }) {}
  ~Fuse() {
    {
      std::lock_guard lock(mutex_);
      over_ = true;
    }
    done_.notify_all();
    thread_.join();
  }
  bool Blown() const { return blown_; }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool over_ = false;
  bool blown_ = false;
  std::thread thread_;
};

class DisconnectTest : public HostFixture {
 protected:
  DisconnectTest() {
    previousObserver = platform::SetDialogObserver([this](platform::TMessageForm& d) {
      auto* text = dynamic_cast<platform::TLabel*>(d.FindComponent("Message"));
      dialogs.push_back(text ? text->Caption() : AnsiString("?"));
    });
  }
  ~DisconnectTest() override { platform::SetDialogObserver(previousObserver); }

  platform::TCustomForm* Open(const char* code) {
    host::TRunRequest request;
    request.ProgramCode = code;
    AnsiString message;
    Variant result;
    EXPECT_EQ(center.RunProgram(request, message, result), host::kRunOk) << message.c_str();
    return platform::Screen().ActiveForm();
  }
  template <class T>
  static T* Find(platform::TCustomForm* form, const char* name) {
    return dynamic_cast<T*>(form->FindComponent(name));
  }

  platform::DialogObserver previousObserver;
  std::vector<AnsiString> dialogs;
  std::vector<AnsiString> lines;
};

TEST_F(DisconnectTest, AfterTheGracePeriodDialogsAreCancelledAndProgramsClosedWithTheirUnsavedWorkLogged) {
  host::TDisconnectGuard guard(center, 20ms);
  guard.OnLog = [this](const AnsiString& line) { lines.push_back(line); };
  platform::TCustomForm* edited = Open("TESTPRG");
  ASSERT_NE(edited, nullptr);
  ASSERT_TRUE(Find<platform::TEdit>(edited, "edName")->EnterText("changed"));
  platform::TComponentPtr<platform::TCustomForm> untouched(Open("TESTTWO"));
  ASSERT_EQ(center.OpenCount(), 2);

  guard.ConnectionChanged(true);
  guard.ConnectionChanged(false);
  Fuse fuse;
  // The question waits for an answer nobody gives: the grace period ends
  // it with Cancel.
  ASSERT_TRUE(platform::Application().DispatchClick(Find<platform::TControl>(edited, "btnAsk")));
  ASSERT_FALSE(fuse.Blown());
  EXPECT_EQ(Caption(edited, "lblAnswer"), AnsiString("answer=2"));  // mrCancel
  platform::Application().ProcessMessages();
  platform::Application().ProcessMessages();

  EXPECT_EQ(guard.Expiries(), 1);
  EXPECT_EQ(center.OpenCount(), 0);
  EXPECT_FALSE(untouched);
  EXPECT_EQ(VisibleForm("TestProgramForm"), nullptr);
  // No close query or other question was asked on the way.
  EXPECT_EQ(dialogs, std::vector<AnsiString>{AnsiString("Save the changes?")});
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].Pos("closing 2 program(s)"), 0u) << lines[0].c_str();
  // One line per program, naming it and what was dropped.
  EXPECT_EQ(lines[1], AnsiString("Closing TESTPRG (Test program): it had unsaved changes, which are dropped."));
  EXPECT_EQ(lines[2], AnsiString("Closing TESTTWO (Second test): no unsaved changes."));

  // The host goes on: not terminated, and a program opens again.
  EXPECT_FALSE(platform::Application().Terminated());
  EXPECT_NE(Open("TESTPRG"), nullptr);
  EXPECT_EQ(center.OpenCount(), 1);
}

TEST_F(DisconnectTest, AModalProgramEndsAndTheQuestionItsCloseAsksIsCancelledToo) {
  host::TDisconnectGuard guard(center, 20ms);
  guard.OnLog = [this](const AnsiString& line) { lines.push_back(line); };
  Fuse fuse;
  platform::Application().QueueCall([&] {
    platform::TCustomForm* form = VisibleForm("TestProgramForm");
    ASSERT_NE(form, nullptr);
    Find<platform::TEdit>(form, "edName")->EnterText("changed");
    guard.ConnectionChanged(false);
  });
  host::TRunRequest request;
  request.ProgramCode = "TESTPRG";
  request.Modal = true;
  AnsiString message;
  Variant result;
  // The modal run returns once its loop is cancelled; closing it asks
  // whether to save (the module's close hook), and that is cancelled too.
  EXPECT_EQ(center.RunProgram(request, message, result), host::kRunOk) << message.c_str();
  platform::Application().ProcessMessages();
  EXPECT_FALSE(fuse.Blown());
  EXPECT_EQ(guard.Expiries(), 1);
  EXPECT_EQ(dialogs, std::vector<AnsiString>{AnsiString("Save the changes before closing?")});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], AnsiString("Closing TESTPRG (Test program): it had unsaved changes, which are dropped."));
  EXPECT_EQ(center.OpenCount(), 0);
  EXPECT_FALSE(platform::Application().Terminated());
}

TEST_F(DisconnectTest, AReconnectInsideTheGracePeriodCancelsNothing) {
  host::TDisconnectGuard guard(center, 30ms);
  guard.OnLog = [this](const AnsiString& line) { lines.push_back(line); };
  platform::TCustomForm* form = Open("TESTPRG");
  ASSERT_NE(form, nullptr);
  guard.ConnectionChanged(false);
  guard.ConnectionChanged(true);
  // Well past the grace period.
  std::this_thread::sleep_for(150ms);
  platform::Application().ProcessMessages();
  EXPECT_EQ(guard.Expiries(), 0);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(center.OpenCount(), 1);
  EXPECT_EQ(VisibleForm("TestProgramForm"), form);
}

TEST_F(DisconnectTest, OverTheLoginOnlyTheDialogsEndAndTheLoginStays) {
  center.LogOut();
  host::TDisconnectGuard guard(center, 20ms);
  guard.OnLog = [this](const AnsiString& line) { lines.push_back(line); };
  platform::TComponentPtr<host::TLoginForm> login(platform::CreateForm<host::TLoginForm>(nullptr));
  login->SetWorkCenter(&center);
  guard.SetKeptForm(login.get());
  guard.ConnectionChanged(false);
  Fuse fuse;
  bool loginStillRuns = false;
  platform::Application().QueueCall([&] {
    login->edUser->EnterText("KV");
    login->edCompany->EnterText("DEMO");
    login->edPassword->EnterText("wrong");
    // The refusal's message box waits; the grace period ends it.
    platform::Application().DispatchClick(login->btnOK);
    loginStillRuns = platform::Application().ModalForm() == login.get() && !platform::Application().Terminated();
    // The next browser logs in.
    login->edPassword->EnterText("secret");
    platform::Application().DispatchClick(login->btnOK);
  });
  EXPECT_EQ(login->ShowModal(), platform::mrOk);
  EXPECT_FALSE(fuse.Blown());
  EXPECT_TRUE(loginStillRuns);
  EXPECT_EQ(guard.Expiries(), 1);
  EXPECT_EQ(dialogs, std::vector<AnsiString>{AnsiString("The user code or the password is not correct.")});
  EXPECT_TRUE(center.LoggedIn());
  login->Free();
}

}  // namespace hosttest
