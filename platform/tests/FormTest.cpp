// Forms, the application's message loop and its input entry point:
// key preview, focus by tab order, closing, deferred frees, posted
// messages, modal loops inside handlers, termination and exceptions.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/MessageBox.h"
#include "platform/ui/Application.h"
#include "platform/component/ClassBuilder.h"
#include "platform/component/ComponentPtr.h"
#include "platform/ui/Form.h"
#include "platform/component/FormResource.h"

namespace platform::formtest {

// Exercises forms built from a resource together with the application's message loop, recording
// every handler call in one shared log that each test clears and then compares with an expected
// sequence. The fixture creates a fresh entry form per test and installs an idle handler that
// fails and terminates any loop left waiting. Dialogs are scripted by posting their answers before
// the modal loop starts, so the loop finds the answer already queued. Deferred frees, nested loops
// and termination are checked through the log and through whether the TComponentPtr holders turn
// empty.
std::vector<std::string>& Log() {
  // A function-local static, so handlers in every class and the tests all append to the same
  // vector; it lives for the whole run, which is why SetUp and ShowEntry clear it.
  static std::vector<std::string> log;
  return log;
}

// An edit box that records the keys it is given; with WantReturns it keeps
// Enter for itself, as a memo does.
class TFormTestEdit : public TWinControl {
  PLATFORM_CLASS(TFormTestEdit)

 public:
  explicit TFormTestEdit(TComponent* owner) : TWinControl(owner) {}
  bool WantReturns() const { return wantReturns_; }
  void SetWantReturns(bool v) { ChangeProperty(wantReturns_, v, "WantReturns"); }
  // Only Enter is claimed, and only while WantReturns is set, so edMemo keeps Enter while edName
  // lets it move the focus on.
  bool WantsKey(Word key, TShiftState) const override { return wantReturns_ && key == VK_RETURN; }
  void KeyDown(Word& key, TShiftState shift) override {
    // The key is logged before the base call, so the log shows the control received it whatever
    // the base then does.
    Log().push_back(Name().Bytes() + ".KeyDown " + std::to_string(key));
    TWinControl::KeyDown(key, shift);
  }
  void KeyPress(char& key) override {
    Log().push_back(Name().Bytes() + ".KeyPress " + std::to_string(static_cast<int>(key)));
    TWinControl::KeyPress(key);
  }

 private:
  bool wantReturns_ = false;
};

const TClassInfo& TFormTestEdit::StaticClass() {
  // Built once on first call; exposing WantReturns as a boolean property with getter and setter is
  // what lets the resource leave edMemo with WantReturns set, as the first test checks.
  static const TClassInfo info =
      TClassBuilder<TFormTestEdit>("TFormTestEdit", TWinControl::StaticClass())
          .Boolean("WantReturns", &TFormTestEdit::WantReturns, &TFormTestEdit::SetWantReturns)
          .Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TFormTestEdit);

// A plain container; edMemo sits inside pnlBody, which lets the tab-order tests show focus moving
// into a nested control.
class TFormTestPanel : public TWinControl {
  PLATFORM_CLASS(TFormTestPanel)

 public:
  explicit TFormTestPanel(TComponent* owner) : TWinControl(owner) {}
};

const TClassInfo& TFormTestPanel::StaticClass() {
  static const TClassInfo info = TClassBuilder<TFormTestPanel>("TFormTestPanel", TWinControl::StaticClass()).Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TFormTestPanel);

class TFormTestButton : public TWinControl {
  PLATFORM_CLASS(TFormTestButton)

 public:
  explicit TFormTestButton(TComponent* owner) : TWinControl(owner) {}
};

const TClassInfo& TFormTestButton::StaticClass() {
  static const TClassInfo info = TClassBuilder<TFormTestButton>("TFormTestButton", TWinControl::StaticClass()).Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TFormTestButton);

// The form read from TEntryForm.form: it previews keys (consuming F2 and
// '+'), answers close queries and chooses its close action as the test
// sets them; btnClose runs whatever the test puts in OnButton.
class TEntryForm : public TForm {
  PLATFORM_CLASS(TEntryForm)

 public:
  explicit TEntryForm(TComponent* owner) : TForm(owner) {}

  // Yields null when the name is missing or names another class, so callers that dereference it
  // rely on the resource holding that edit.
  TFormTestEdit* Edit(const char* name) const { return dynamic_cast<TFormTestEdit*>(FindComponent(name)); }

  void FormKeyDown(TObject*, Word& key, TShiftState) {
    Log().push_back("form.KeyDown " + std::to_string(key));
    // VK_F1 + 1 (logged as 113) is set to 0, which the dispatcher takes as consumed, so no control
    // receives it.
    if (key == VK_F1 + 1) key = 0;
  }
  void FormKeyPress(TObject*, char& key) {
    Log().push_back("form.KeyPress " + std::to_string(static_cast<int>(key)));
    // Consumed the same way, so in the preview test '+' reaches only the form while '1' goes on to
    // edName.
    if (key == '+') key = 0;
  }
  void FormCloseQuery(TObject*, bool& canClose) {
    Log().push_back("form.CloseQuery");
    canClose = AllowClose;
  }
  void FormClose(TObject*, TCloseAction& action) {
    Log().push_back("form.Close");
    action = Action;
  }
  void FormDestroy(TObject*) { Log().push_back("form.Destroy"); }
  void btnCloseClick(TObject*) {
    Log().push_back("click begin");
    // OnButton may be empty; the begin and end entries bracket whatever it does, so tests see that
    // a close, modal loop or exception happens inside the click.
    if (OnButton) OnButton();
    Log().push_back("click end");
  }

  // Defaults let a close succeed and hide the form; the close test overrides both per case before
  // clicking.
  bool AllowClose = true;
  TCloseAction Action = caHide;
  std::function<void()> OnButton;
};

const TClassInfo& TEntryForm::StaticClass() {
  static const TClassInfo info = TClassBuilder<TEntryForm>("TEntryForm", TForm::StaticClass())
                                     .PUBLISHED_HANDLER(TEntryForm, FormKeyDown)
                                     .PUBLISHED_HANDLER(TEntryForm, FormKeyPress)
                                     .PUBLISHED_HANDLER(TEntryForm, FormCloseQuery)
                                     .PUBLISHED_HANDLER(TEntryForm, FormClose)
                                     .PUBLISHED_HANDLER(TEntryForm, FormDestroy)
                                     .PUBLISHED_HANDLER(TEntryForm, btnCloseClick)
                                     .Build();
  return info;
}
PLATFORM_FORM_RESOURCE(TEntryForm);

// A dialog without a resource: a posted WM_USER message sets its modal
// result (the scripted answer), and its OnShow runs what the test sets.
constexpr unsigned kAnswer = WM_USER + 1;

class TAnswerDialog : public TForm {
  PLATFORM_CLASS(TAnswerDialog)

 public:
  // Handlers are bound in the constructor because this dialog has no resource to bind them by
  // name.
  explicit TAnswerDialog(TComponent* owner) : TForm(owner) {
    OnShow = TNotifyEvent::Bind<&TAnswerDialog::DialogShow>(this);
    OnHide = TNotifyEvent::Bind<&TAnswerDialog::DialogHide>(this);
  }
  void DialogHide(TObject*) {
    if (WhenHidden) WhenHidden();
  }
  void DialogShow(TObject*) {
    Log().push_back(Name().Bytes() + ".Show");
    if (WhenShown) WhenShown();
  }
  void WndProc(TMessage& message) override {
    // Handled before the base and returned early, so TForm::WndProc never sees kAnswer;
    // WhenAnswered runs while the dialog is still modal, which is when the modal test probes where
    // input goes.
    if (message.Msg == kAnswer) {
      Log().push_back(Name().Bytes() + ".Answer " + std::to_string(message.WParam));
      if (WhenAnswered) WhenAnswered();
      // The close test shows that setting a result asks OnCloseQuery first, and a refused query
      // keeps the modal loop running.
      SetModalResult(static_cast<TModalResult>(message.WParam));
      return;
    }
    TForm::WndProc(message);
  }
  // Each hook is checked before it is called, so an unscripted dialog behaves as a plain form.
  std::function<void()> WhenShown;
  std::function<void()> WhenAnswered;
  std::function<void()> WhenHidden;
};

const TClassInfo& TAnswerDialog::StaticClass() {
  static const TClassInfo info = TClassBuilder<TAnswerDialog>("TAnswerDialog", TForm::StaticClass()).Build();
  return info;
}

struct ErrorRecorder {
  // Records class name and message, the strings the exception test compares; a std::runtime_error
  // reaches here reported under the class name Exception.
  void OnError(TObject*, const Exception& e) { Errors.push_back(std::string(e.ClassName()) + ": " + e.Message().Bytes()); }
  std::vector<std::string> Errors;
};

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log().clear();
    // A modal loop that would wait for an answer nobody scripted fails at
    // once instead of hanging.
    Application().SetIdleHandler([] {
      ADD_FAILURE() << "a loop went idle without a scripted answer";
      Application().Terminate();
    });
    // form_ turns false once the form is destroyed, which tests check after deferred frees.
    form_ = CreateForm<TEntryForm>(&owner_);
  }
  void TearDown() override {
    Application().SetIdleHandler(nullptr);
    Application().OnException = nullptr;
    Application().Reset();
  }

  // Show activates the form and focuses its first control in tab order; the log is cleared
  // afterwards so expectations start with the input under test.
  TEntryForm* ShowEntry() {
    form_->Show();
    Log().clear();
    return form_.get();
  }

  // Declared before form_, so it is constructed first and destroyed after form_.
  TComponent owner_{nullptr};
  TComponentPtr<TEntryForm> form_;
};

TEST_F(FormTest, ResourceBuildsTheFormAndShowFocusesTheFirstControlInTabOrder) {
  ASSERT_TRUE(form_);
  EXPECT_TRUE(form_->KeyPreview());
  EXPECT_FALSE(form_->Visible());
  TFormTestEdit* memo = form_->Edit("edMemo");
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->Parent(), form_->FindComponent("pnlBody"));
  EXPECT_EQ(memo->ParentForm(), form_.get());
  EXPECT_TRUE(memo->WantReturns());

  ShowEntry();
  EXPECT_TRUE(form_->Visible());
  EXPECT_TRUE(form_->Active());
  EXPECT_EQ(form_->ActiveControl(), form_->Edit("edName"));
  EXPECT_TRUE(form_->Edit("edName")->Focused());
  // Focusing a hidden or disabled control throws rather than doing nothing.
  EXPECT_THROW(form_->Edit("edHidden")->SetFocus(), EInvalidOperation);
  EXPECT_THROW(form_->Edit("edDisabled")->SetFocus(), EInvalidOperation);

  struct Counter {
    int calls = 0;
    void Hit(TObject*) { ++calls; }
  } resized;
  form_->OnResize = TNotifyEvent::Bind<&Counter::Hit>(&resized);
  form_->SetWidth(400);
  form_->SetBounds(0, 0, 400, 240);
  form_->SetWidth(400);
  // Two notifications from three calls: a call that leaves the bounds as they are raises no
  // OnResize.
  EXPECT_EQ(resized.calls, 2);
  // Unbound before resized goes out of scope, so no later resize calls into a dead object.
  form_->OnResize = nullptr;
}

TEST_F(FormTest, KeyPreviewSeesKeysFirstAndMayConsumeThem) {
  struct Case {
    const char* name;
    bool preview;
    Word key;
    std::vector<std::string> expected;
  };
  // 113 is VK_F1 + 1, which FormKeyDown consumes, and 114 is passed on; with preview off the
  // form's handler is skipped even for the key it would consume.
  const Case cases[] = {
      {"consumed by the form", true, VK_F1 + 1, {"form.KeyDown 113"}},
      {"passed on to the control", true, VK_F1 + 2, {"form.KeyDown 114", "edName.KeyDown 114"}},
      {"no preview: the control alone", false, VK_F1 + 1, {"edName.KeyDown 113"}},
  };
  ShowEntry();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form_->SetKeyPreview(c.preview);
    Log().clear();
    // True in every case, including when the form consumed the key, so the result says the input
    // was accepted, not that a control handled it.
    EXPECT_TRUE(Application().DispatchKey(form_.get(), c.key, TShiftState()));
    EXPECT_EQ(Log(), c.expected);
  }
  form_->SetKeyPreview(true);
  Log().clear();
  Application().DispatchChar(form_.get(), '+');
  Application().DispatchChar(form_.get(), '1');
  // 43 is '+', consumed by the form, and 49 is '1', which edName receives after the form.
  EXPECT_EQ(Log(), (std::vector<std::string>{"form.KeyPress 43", "form.KeyPress 49", "edName.KeyPress 49"}));
}

TEST_F(FormTest, EnterAndTabMoveTheFocusByTabOrder) {
  struct Case {
    const char* name;
    const char* from;
    bool isChar;  // Enter as a character, Tab as a key
    TShiftState shift;
    const char* to;
  };
  // Focus is set before each case, so each stands alone: edName passes Enter on into pnlBody,
  // edMemo keeps Enter but still gives up Tab, and from edCode both Enter forward and Shift+Tab
  // backward from edName wrap around the ends of the tab order.
  const Case cases[] = {
      {"Enter to the next in tab order, into the panel", "edName", true, {}, "edMemo"},
      {"Enter kept by a control that wants it", "edMemo", true, {}, "edMemo"},
      {"Tab leaves it, skipping hidden and disabled", "edMemo", false, {}, "edCode"},
      {"Enter wraps past a control without tab stop", "edCode", true, {}, "edName"},
      {"Shift+Tab goes back, wrapping", "edName", false, {ssShift}, "edCode"},
  };
  ShowEntry();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form_->Edit(c.from)->SetFocus();
    if (c.isChar) Application().DispatchChar(form_.get(), '\r');
    else Application().DispatchKey(form_.get(), VK_TAB, c.shift);
    ASSERT_NE(form_->ActiveControl(), nullptr);
    EXPECT_EQ(form_->ActiveControl()->Name(), c.to);
  }
}

TEST_F(FormTest, CloseQueryAndCloseActionDecideWhatCloseDoes) {
  struct Case {
    const char* name;
    bool allow;
    TCloseAction action;
    bool visibleAfter;
    TWindowState state;
    bool freedAfterEvent;
  };
  // Visibility and state are checked before messages are processed and the free after, so caFree
  // hides the form at once but destroys it only in ProcessMessages; a refused query logs no
  // form.Close.
  const Case cases[] = {
      {"query refuses", false, caHide, true, wsNormal, false},
      {"hide", true, caHide, false, wsNormal, false},
      {"none keeps it", true, caNone, true, wsNormal, false},
      {"minimise", true, caMinimize, true, wsMinimized, false},
      {"free after the event", true, caFree, false, wsNormal, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh form per case, so a freed or minimised form does not carry into the next case.
    TComponentPtr<TEntryForm> form(CreateForm<TEntryForm>(&owner_));
    form->Show();
    form->AllowClose = c.allow;
    form->Action = c.action;
    // Captured by reference, so the click closes the very form this case created.
    form->OnButton = [&] { form->Close(); };
    Log().clear();
    ASSERT_TRUE(Application().DispatchClick(dynamic_cast<TControl*>(form->FindComponent("btnClose"))));
    std::vector<std::string> expected{"click begin", "form.CloseQuery"};
    if (c.allow) expected.push_back("form.Close");
    expected.push_back("click end");
    EXPECT_EQ(Log(), expected);
    // Nothing is freed inside the event.
    ASSERT_TRUE(form);
    EXPECT_EQ(form->Visible(), c.visibleAfter);
    EXPECT_EQ(form->WindowState(), c.state);
    Application().ProcessMessages();
    EXPECT_EQ(!form, c.freedAfterEvent);
    if (c.freedAfterEvent) {
      EXPECT_EQ(Log().back(), "form.Destroy");
    }
    // A form that survived is freed here, so each case leaves owner_ with only the fixture's form.
    if (form) form->Free();
  }
}

TEST_F(FormTest, PostedCloseRequestIsHandledAfterTheCurrentEvent) {
  ShowEntry();
  form_->Action = caFree;
  // Posting rather than calling Close lets the click finish before any close entry is logged.
  form_->OnButton = [&] { Application().PostMessage(form_->Handle(), WM_CLOSE); };
  ASSERT_TRUE(Application().DispatchClick(dynamic_cast<TControl*>(form_->FindComponent("btnClose"))));
  EXPECT_EQ(Log(), (std::vector<std::string>{"click begin", "click end"}));
  ASSERT_TRUE(form_);
  // Read before the free, since form_ is empty afterwards and the dropped-message check needs the
  // old handle.
  const THandle handle = form_->Handle();
  Application().ProcessMessages();  // the close request posts the free
  Application().ProcessMessages();  // the free
  EXPECT_EQ(Log(), (std::vector<std::string>{"click begin", "click end", "form.CloseQuery", "form.Close", "form.Destroy"}));
  EXPECT_FALSE(form_);
  EXPECT_EQ(Application().FindControl(handle), nullptr);
  // A message for the window that has gone is dropped.
  Application().PostMessage(handle, WM_CLOSE);
  Application().ProcessMessages();
  // Still five entries: the stale WM_CLOSE added no CloseQuery.
  EXPECT_EQ(Log().size(), 5u);
}

TEST_F(FormTest, InputForGoneHiddenDisabledOrNonModalControlsIsDropped) {
  ShowEntry();
  int clicks = 0;
  form_->OnButton = [&] { ++clicks; };
  auto* button = dynamic_cast<TControl*>(form_->FindComponent("btnClose"));
  button->SetVisible(false);
  EXPECT_FALSE(Application().DispatchClick(button));
  button->SetVisible(true);
  form_->SetEnabled(false);
  EXPECT_FALSE(Application().DispatchClick(button));
  // Disabling the form refuses input to its children and to the form itself, keys included.
  EXPECT_FALSE(Application().DispatchKey(form_.get(), VK_TAB, {}));
  form_->SetEnabled(true);
  EXPECT_TRUE(Application().DispatchClick(button));
  delete button;
  EXPECT_FALSE(Application().DispatchClick(button));  // the pointer is only compared
  // Every refused dispatch returned false without running the handler, so only one click counted.
  EXPECT_EQ(clicks, 1);
}

TEST_F(FormTest, ModalFormInsideAHandlerReturnsTheScriptedAnswerAndTheHandlerGoesOn) {
  ShowEntry();
  TModalResult result = mrNone;
  bool mainTookInput = true;
  bool dialogTookInput = false;
  form_->OnButton = [&] {
    // Created inside the click handler, so its modal loop runs nested in the click and "click end"
    // is logged only after ShowModal returns.
    TComponentPtr<TAnswerDialog> dialog(CreateForm<TAnswerDialog>(form_.get()));
    dialog->SetName("dlgAsk");
    dialog->WhenAnswered = [&] {
      mainTookInput = Application().DispatchKey(form_.get(), VK_F1 + 2, {});
      dialogTookInput = Application().DispatchKey(dialog.get(), VK_F1 + 2, {});
    };
    // Posted before ShowModal so the answer is waiting when the loop starts; otherwise the idle
    // handler would fail the test.
    Application().PostMessage(dialog->Handle(), kAnswer, mrOk);
    result = dialog->ShowModal();
    Log().push_back("modal result " + std::to_string(result));
    EXPECT_FALSE(dialog->Visible());
    EXPECT_EQ(Application().ModalLevel(), 0);
    dialog->Release();
  };
  ASSERT_TRUE(Application().DispatchClick(dynamic_cast<TControl*>(form_->FindComponent("btnClose"))));
  EXPECT_EQ(result, mrOk);
  EXPECT_FALSE(mainTookInput);
  EXPECT_TRUE(dialogTookInput);
  // mrOk appears as 1 both in the answer and in the logged result.
  EXPECT_EQ(Log(), (std::vector<std::string>{"click begin", "dlgAsk.Show", "dlgAsk.Answer 1", "modal result 1", "click end"}));
  // The entry form is active again once the modal dialog has closed.
  EXPECT_TRUE(form_->Active());
}

TEST_F(FormTest, ModalCloseQueryRefusalKeepsTheLoopRunning) {
  TComponentPtr<TAnswerDialog> dialog(CreateForm<TAnswerDialog>(&owner_));
  dialog->SetName("dlgAsk");
  int queries = 0;
  struct Refuser {
    int* queries;
    // Refuses the first query and allows the second.
    void Query(TObject*, bool& canClose) { canClose = ++*queries > 1; }
  } refuser{&queries};
  dialog->OnCloseQuery = TCloseQueryEvent::Bind<&Refuser::Query>(&refuser);
  // mrCancel is taken first and its close query refused, so the loop keeps running and takes
  // mrYes, whose query is allowed: two queries and mrYes as the result.
  Application().PostMessage(dialog->Handle(), kAnswer, mrCancel);
  Application().PostMessage(dialog->Handle(), kAnswer, mrYes);
  EXPECT_EQ(dialog->ShowModal(), mrYes);
  EXPECT_EQ(queries, 2);
}

TEST_F(FormTest, TerminateEndsEveryNestedLoopWithCancelBeforeAnythingIsFreed) {
  TComponentPtr<TAnswerDialog> outer(CreateForm<TAnswerDialog>(&owner_));
  TComponentPtr<TAnswerDialog> inner(CreateForm<TAnswerDialog>(&owner_));
  outer->SetName("dlgOuter");
  inner->SetName("dlgInner");
  TModalResult innerResult = mrNone;
  outer->WhenShown = [&] {
    // Queued, so the inner ShowModal runs from within the outer dialog's loop after the outer Show
    // has finished.
    Application().QueueCall([&] {
      innerResult = inner->ShowModal();
      Log().push_back("inner returned, entry form alive " + std::to_string(bool(form_)));
    });
  };
  inner->WhenShown = [&] {
    Application().QueueCall([&] {
      // Release only queues the entry form's free and Terminate ends both loops; the log shows the
      // entry form alive when each loop returns, so the free waits until Run.
      form_->Release();
      Application().Terminate();
    });
  };
  // A handler that lets queued messages through while the loops unwind.
  inner->WhenHidden = [] { Application().ProcessMessages(); };
  const TModalResult outerResult = outer->ShowModal();
  Log().push_back("outer returned, entry form alive " + std::to_string(bool(form_)));
  EXPECT_EQ(innerResult, mrCancel);
  EXPECT_EQ(outerResult, mrCancel);
  // A loop started after Terminate returns at once.
  inner->WhenShown = nullptr;
  // The dialog is still shown, which is why dlgInner.Show appears a second time in the log.
  EXPECT_EQ(inner->ShowModal(), mrCancel);
  Application().Run();  // ends at once and carries out the pending free
  EXPECT_FALSE(form_);
  EXPECT_EQ(Log(), (std::vector<std::string>{"dlgOuter.Show", "dlgInner.Show", "inner returned, entry form alive 1",
                                             "outer returned, entry form alive 1", "dlgInner.Show", "form.Destroy"}));
}

TEST_F(FormTest, ExceptionsFromHandlersReachOnExceptionExceptTheSilentAbort) {
  struct Case {
    const char* name;
    std::function<void()> raise;
    std::vector<std::string> reported;
  };
  // Each case raises twice, once from the click and once from a queued call, so the expected list
  // is the reported one doubled; Abort reports nothing both times.
  const Case cases[] = {
      {"silent abort", [] { Abort(); }, {}},
      {"platform exception", [] { throw EConvertError("bad value"); }, {"EConvertError: bad value"}},
      {"standard exception", [] { throw std::runtime_error("broken"); }, {"Exception: broken"}},
  };
  ShowEntry();
  auto* button = dynamic_cast<TControl*>(form_->FindComponent("btnClose"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ErrorRecorder recorder;
    Application().OnException = TExceptionEvent::Bind<&ErrorRecorder::OnError>(&recorder);
    form_->OnButton = c.raise;
    // True even when the handler throws: the exception goes to OnException rather than out of
    // DispatchClick.
    EXPECT_TRUE(Application().DispatchClick(button));
    Application().QueueCall(c.raise);
    Application().ProcessMessages();
    std::vector<std::string> expected = c.reported;
    expected.insert(expected.end(), c.reported.begin(), c.reported.end());
    EXPECT_EQ(recorder.Errors, expected);
  }
  // Without a handler the message is shown.
  Application().OnException = nullptr;
  std::vector<std::string> shown;
  // Texts that would be shown are collected in shown for as long as the presenter is in scope.
  ScopedMessagePresenter presenter([&](const AnsiString& text) { shown.push_back(text.Bytes()); });
  Application().QueueCall([] { throw EConvertError("shown"); });
  Application().QueueCall([] { Abort(); });
  Application().ProcessMessages();
  // Only the EConvertError message is shown; Abort stays silent even without a handler.
  EXPECT_EQ(shown, std::vector<std::string>{"shown"});
}

TEST_F(FormTest, PostsFromOtherThreadsAreHandledInOrderOnTheUIThread) {
  std::vector<int> seen;
  bool onUIThread = true;
  // The thread posts 50 calls and then one that terminates; Run on the test thread handles them in
  // posting order.
  std::thread poster([&] {
    for (int i = 0; i < 50; ++i)
      Application().QueueCall([&, i] {
        seen.push_back(i);
        // Stays true only if every call ran on the UI thread.
        onUIThread = onUIThread && Application().IsUIThread();
      });
    Application().QueueCall([] { Application().Terminate(); });
  });
  // The loop may go idle before the thread has queued anything, and that idle must not count as a
  // failure.
  Application().SetIdleHandler(nullptr);
  Application().Run();
  // Joined after Run returns; the thread queues Terminate last, so by then it has finished
  // posting.
  poster.join();
  ASSERT_EQ(seen.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
  EXPECT_TRUE(onUIThread);
}

TEST(ScreenTest, WaitCursorIsRestoredAndBeepNotifies) {
  // TScreenCursor sets the cursor for its lifetime, the hourglass by default, and puts back the
  // previous one on destruction, so nested scopes unwind to crHourGlass and then crDefault.
  Screen().SetCursor(crDefault);
  {
    TScreenCursor wait;
    EXPECT_EQ(Screen().Cursor(), crHourGlass);
    {
      TScreenCursor hand(crHandPoint);
      EXPECT_EQ(Screen().Cursor(), crHandPoint);
    }
    EXPECT_EQ(Screen().Cursor(), crHourGlass);
  }
  EXPECT_EQ(Screen().Cursor(), crDefault);
  int notified = 0;
  // Compared relative to the count before, so beeps from earlier tests do not matter; the count
  // still rises while a handler is set.
  const int before = Application().BeepCount();
  Application().SetBeepHandler([&] { ++notified; });
  Application().Beep();
  Application().Beep();
  Application().SetBeepHandler(nullptr);
  EXPECT_EQ(notified, 2);
  EXPECT_EQ(Application().BeepCount(), before + 2);
}

}  // namespace platform::formtest
