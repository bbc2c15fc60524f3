// Every kind of renderer input takes the application's one input path:
// refused for a form behind a modal dialog, run with the form busy, a
// failing handler reported and the input still counted as delivered.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "testing/DataTestSupport.h"
#include "platform/ui/Application.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Render.h"

namespace platform::renderinputtest {

using platform::testing::Action;
using NotifyAction = Action<TNotifyEvent, TObject*>;
using ChangingAction = Action<TTabChangingEvent, TObject*, bool&>;
using SelectCellAction = Action<TSelectCellEvent, TObject*, int, int, bool&>;
using ExceptionAction = Action<TExceptionEvent, TObject*, const Exception&>;

// Sets up a shown form holding a two-sheet page control on sheet 0, a main menu whose File, Open
// item counts clicks, a pop-up menu that counts openings, a three-item combo box, a 3 by 3 string
// grid, and a data grid with no data.
class RenderInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = new TForm(nullptr);
    form_->SetBounds(10, 10, 400, 300);
    pages_ = new TPageControl(form_.get());
    pages_->SetParent(form_.get());
    // Each sheet is owned by the form and attached to pages_.
    for (int i = 0; i < 2; ++i) (new TTabSheet(form_.get()))->SetPageControl(pages_);
    pages_->SetActivePageIndex(0);
    menu_ = new TMainMenu(form_.get());
    item_ = menu_->Items()->Add("&File")->Add("&Open");
    // Bind() routes the item's click to clicked_, which increments clicks_.
    item_->OnClick = clicked_.Bind();
    popup_ = new TPopupMenu(form_.get());
    popup_->OnPopup = popped_.Bind();
    combo_ = new TComboBox(form_.get());
    combo_->SetParent(form_.get());
    for (const char* text : {"one", "two", "three"}) combo_->Items()->Add(text);
    cells_ = new TStringGrid(form_.get());
    cells_->SetParent(form_.get());
    cells_->SetBounds(0, 100, 200, 100);
    cells_->SetColCount(3);
    cells_->SetRowCount(3);
    grid_ = new TDBGrid(form_.get());
    grid_->SetParent(form_.get());
    grid_->SetBounds(200, 100, 200, 100);
    // The form is shown so that input addressed to its controls can be delivered.
    form_->Show();
  }
  void TearDown() override {
    // Tests bind OnException to a local action, so the handler is cleared before that action's
    // test has ended and it goes away.
    Application().OnException = nullptr;
    // Deleting the form also frees the controls it owns, so those raw pointers are not freed
    // separately.
    delete form_.get();
    Application().Reset();
  }

  // Builds an input of the given kind aimed at the target's instance id, with every other field
  // left at its default.
  RenderInput Input(TRenderInputKind kind, TComponent* target) const {
    RenderInput input;
    input.Kind = kind;
    input.TargetId = target->InstanceId();
    return input;
  }

  struct Case {
    const char* name;
    RenderInput input;
    // Each check reads the state live, so Cases() must be called again after delivery to test it.
    std::function<bool()> applied;  // the input's effect is there; empty: it has none to see (no data)
  };
  // Every target state differs from what SetUp leaves: sheet 1 instead of 0, combo item 2 instead
  // of none, grid cell (2, 2), and bounds 50, 60, 300, 200 instead of 10, 10, 400, 300. So each
  // applied() is false before delivery and true only if the input took effect.
  std::vector<Case> Cases() {
    RenderInput page = Input(TRenderInputKind::Page, pages_);
    page.Index = 1;
    RenderInput select = Input(TRenderInputKind::Select, combo_);
    select.Index = 2;
    RenderInput cell = Input(TRenderInputKind::Cell, cells_);
    cell.X = cell.Y = 2;
    RenderInput scroll = Input(TRenderInputKind::Scroll, grid_);
    RenderInput bounds = Input(TRenderInputKind::Bounds, form_.get());
    bounds.X = 50;
    bounds.Y = 60;
    bounds.Width = 300;
    bounds.Height = 200;
    return {
        {"page", page, [this] { return pages_->ActivePageIndex() == 1; }},
        {"menu", Input(TRenderInputKind::Menu, item_), [this] { return clicks_ == 1; }},
        {"pop-up menu opened", Input(TRenderInputKind::Menu, popup_), [this] { return popups_ == 1; }},
        {"list choice", select, [this] { return combo_->ItemIndex() == 2; }},
        {"cell", cell, [this] { return cells_->Col() == 2 && cells_->Row() == 2; }},
        {"scroll", scroll, nullptr},
        {"bounds", bounds, [this] { return form_->Left() == 50 && form_->Width() == 300; }},
    };
  }

  TComponentPtr<TForm> form_;
  TPageControl* pages_ = nullptr;
  TMainMenu* menu_ = nullptr;
  TMenuItem* item_ = nullptr;
  TPopupMenu* popup_ = nullptr;
  TComboBox* combo_ = nullptr;
  TStringGrid* cells_ = nullptr;
  TDBGrid* grid_ = nullptr;
  int clicks_ = 0;
  // clicks_ is declared before this action, so it is initialised before the lambda can touch it.
  NotifyAction clicked_{[this](TObject*) { ++clicks_; }};
  int popups_ = 0;
  NotifyAction popped_{[this](TObject*) { ++popups_; }};
};

TEST_F(RenderInputTest, EveryKindIsRefusedForAFormBehindAModalDialogLikeAKey) {
  TComponentPtr<TForm> dialog(new TForm(nullptr));
  std::vector<std::string> delivered;
  // The queued call runs inside the dialog's modal loop, while the form is behind the dialog.
  Application().QueueCall([&] {
    // A Tab key aimed at the form is the reference case: every renderer input below should be
    // refused the same way.
    if (Application().DispatchKey(form_.get(), VK_TAB, {})) delivered.push_back("key");
    for (const Case& c : Cases())
      if (Application().DispatchInput(c.input)) delivered.push_back(c.name);
    // The mouse passes over every form: only the hint follows it.
    if (!Application().DispatchInput(Input(TRenderInputKind::Hover, combo_))) delivered.push_back("no hover");
    // Answering the dialog ends its modal loop and returns from ShowModal.
    dialog->SetModalResult(mrCancel);
  });
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  // Nothing was delivered, and the hover case above added nothing, which means hover input was
  // accepted.
  EXPECT_EQ(delivered, std::vector<std::string>{});
  for (const Case& c : Cases())
    if (c.applied) EXPECT_FALSE(c.applied()) << c.name;
  // Once the dialog is gone, the same inputs, rebuilt below, are delivered and take effect.
  delete dialog.get();

  // Once the dialog has gone, the same input is delivered.
  for (const Case& c : Cases()) {
    EXPECT_TRUE(Application().DispatchInput(c.input)) << c.name;
    if (c.applied) EXPECT_TRUE(c.applied()) << c.name;
  }
}

TEST_F(RenderInputTest, EachKindRunsItsHandlerWithTheFormBusyAndReportsWhatItThrows) {
  // -1 means the handler never ran; fail records the form's busy count from inside the handler and
  // then throws.
  int busy = -1;
  auto fail = [&] {
    busy = form_->BusyCount();
    throw Exception("refused");
  };
  // Every kind except scroll gets a throwing handler: changing the page, clicking the item,
  // opening the pop-up, changing the combo, resizing the form and selecting a cell.
  ChangingAction changing{[&](TObject*, bool&) { fail(); }};
  pages_->OnChanging = changing.Bind();
  NotifyAction failing{[&](TObject*) { fail(); }};
  item_->OnClick = failing.Bind();
  popup_->OnPopup = failing.Bind();
  combo_->OnChange = failing.Bind();
  form_->OnResize = failing.Bind();
  SelectCellAction selecting{[&](TObject*, int, int, bool&) { fail(); }};
  cells_->OnSelectCell = selecting.Bind();
  std::vector<std::string> reported;
  // Every exception that reaches Application().OnException is recorded by its message.
  ExceptionAction report{[&](TObject*, const Exception& e) { reported.push_back(e.Message().ToUtf8()); }};
  Application().OnException = report.Bind();

  for (const Case& c : Cases()) {
    if (!c.applied) continue;  // a grid without data runs no handler
    SCOPED_TRACE(c.name);
    busy = -1;
    reported.clear();
    // The input still counts as delivered although its handler threw.
    EXPECT_TRUE(Application().DispatchInput(c.input));
    // The handler ran with the form marked busy exactly once.
    EXPECT_EQ(busy, 1);
    // The exception went to OnException once, and was not thrown out of DispatchInput.
    EXPECT_EQ(reported, std::vector<std::string>{"refused"});
    // The busy count is back to 0 even though the handler ended by throwing.
    EXPECT_EQ(form_->BusyCount(), 0);
  }
}

TEST_F(RenderInputTest, InputForATargetOfAnotherKindIsDropped) {
  const struct {
    const char* name;
    TRenderInputKind kind;
    TComponent* target;
  } cases[] = {
      {"page on a combo box", TRenderInputKind::Page, combo_},
      {"menu on a control", TRenderInputKind::Menu, combo_},
      {"click on a menu item", TRenderInputKind::Click, item_},
      {"choice on a page control", TRenderInputKind::Select, pages_},
      {"cell on a data grid", TRenderInputKind::Cell, grid_},
      {"scroll on a string grid", TRenderInputKind::Scroll, cells_},
      {"bounds on a control", TRenderInputKind::Bounds, combo_},
  };
  // Each kind aimed at a component that cannot take it is refused.
  for (const auto& c : cases) EXPECT_FALSE(Application().DispatchInput(Input(c.kind, c.target))) << c.name;
  // Even a click aimed straight at a menu item does not fire its OnClick.
  EXPECT_EQ(clicks_, 0);
}

}  // namespace platform::renderinputtest
