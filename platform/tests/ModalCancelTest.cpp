// Cancelling the modal loops without terminating the application: nested
// loops return mrCancel one by one, innermost first, without close
// queries; a kept loop goes on; the application carries on afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/component/ClassBuilder.h"
#include "platform/component/ComponentPtr.h"
#include "platform/ui/Form.h"

namespace platform::modalcanceltest {

// A form that records its close queries and runs a step once shown.
class TCancelTestForm : public TForm {
  PLATFORM_CLASS(TCancelTestForm)

 public:
  explicit TCancelTestForm(TComponent* owner) : TForm(owner) {
    OnShow = TNotifyEvent::Bind<&TCancelTestForm::FormShow>(this);
    OnCloseQuery = TCloseQueryEvent::Bind<&TCancelTestForm::FormCloseQuery>(this);
  }
  std::function<void()> WhenShown;
  int CloseQueries = 0;

 private:
  void FormShow(TObject*) {
    if (WhenShown) Application().QueueCall(WhenShown);
  }
  void FormCloseQuery(TObject*, bool& canClose) {
    ++CloseQueries;
    canClose = false;  // a user's close would be refused
  }
};

const TClassInfo& TCancelTestForm::StaticClass() {
  static const TClassInfo info = TClassBuilder<TCancelTestForm>("TCancelTestForm", TForm::StaticClass()).Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TCancelTestForm);

class ModalCancelTest : public ::testing::Test {
 protected:
  ModalCancelTest() {
    for (auto* f : {&outer, &middle, &inner}) *f = CreateForm<TCancelTestForm>(nullptr);
    outer->SetName("dlgOuter");
    middle->SetName("dlgMiddle");
    inner->SetName("dlgInner");
  }
  ~ModalCancelTest() override {
    for (auto* f : {&outer, &middle, &inner})
      if (*f) (*f)->Free();
    Application().ProcessMessages();
  }
  // Three nested loops; the innermost runs step once shown.
  std::vector<std::string> RunNested(std::function<void()> step) {
    std::vector<std::string> log;
    outer->WhenShown = [&] {
      log.push_back("middle " + std::to_string(middle->ShowModal()));
      // Code after a cancelled loop may open another: it returns at once
      // while the loops unwind.
      log.push_back("late " + std::to_string(inner->ShowModal()));
      outer->SetModalResult(mrOk);
    };
    middle->WhenShown = [&] {
      log.push_back("inner " + std::to_string(inner->ShowModal()));
      log.push_back("level " + std::to_string(Application().ModalLevel()));
    };
    inner->WhenShown = [&, step] {
      inner->WhenShown = nullptr;
      step();
    };
    log.push_back("outer " + std::to_string(outer->ShowModal()));
    return log;
  }

  TComponentPtr<TCancelTestForm> outer, middle, inner;
};

TEST_F(ModalCancelTest, EveryLoopReturnsCancelInnermostFirstWithoutCloseQueries) {
  bool posted = false;
  std::vector<std::string> log = RunNested([&] {
    Application().QueueCall([&] { posted = true; });
    Application().CancelModalLoops();
  });
  const std::string cancel = std::to_string(mrCancel);
  EXPECT_EQ(log, (std::vector<std::string>{"inner " + cancel, "level 2", "middle " + cancel, "late " + cancel,
                                           "outer " + cancel}));
  for (auto* f : {&outer, &middle, &inner}) EXPECT_EQ((*f)->CloseQueries, 0) << (*f)->Name().c_str();
  // Not terminated: a message posted meanwhile is handled afterwards, and
  // a new loop runs until it is answered.
  EXPECT_FALSE(Application().Terminated());
  EXPECT_FALSE(Application().CancellingModalLoops());
  EXPECT_FALSE(posted);
  Application().ProcessMessages();
  EXPECT_TRUE(posted);
  outer->WhenShown = [&] { outer->SetModalResult(mrOk); };
  outer->OnCloseQuery = nullptr;
  EXPECT_EQ(outer->ShowModal(), mrOk);
}

TEST_F(ModalCancelTest, LoopsUpToTheKeptFormGoOn) {
  for (auto* f : {&outer, &inner}) (*f)->OnCloseQuery = nullptr;
  std::vector<std::string> log = RunNested([&] {
    Application().CancelModalLoops(outer.get());
    // A second cancel while unwinding keeps the lower level.
    Application().CancelModalLoops(middle.get());
    // The loop opened after the cancelled ones returned is answered.
    inner->WhenShown = [&] { inner->SetModalResult(mrOk); };
  });
  // The outer loop goes on after the two above it returned: its code opens
  // a loop that runs until answered, then ends with its own answer.
  const std::string cancel = std::to_string(mrCancel), ok = std::to_string(mrOk);
  EXPECT_EQ(log, (std::vector<std::string>{"inner " + cancel, "level 2", "middle " + cancel, "late " + ok,
                                           "outer " + ok}));
  EXPECT_EQ(middle->CloseQueries, 0);
}

TEST_F(ModalCancelTest, NothingHappensWithoutAModalLoop) {
  Application().CancelModalLoops();
  EXPECT_FALSE(Application().CancellingModalLoops());
  EXPECT_FALSE(Application().Terminated());
  outer->WhenShown = [&] { outer->SetModalResult(mrYes); };
  outer->OnCloseQuery = nullptr;
  EXPECT_EQ(outer->ShowModal(), mrYes);
}

}  // namespace platform::modalcanceltest
