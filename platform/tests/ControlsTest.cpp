// The second set of standard controls: page controls and their pages,
// status bars, progress bars, memos, combo boxes and radio groups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/TestSupport.h"
#include "platform/ui/Application.h"
#include "platform/component/ClassBuilder.h"
#include "platform/ui/ComCtrls.h"
#include "platform/component/ComponentPtr.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/GroupCtrls.h"
#include "platform/component/PropertyAccess.h"
#include "platform/ui/StdCtrls.h"

namespace platform::controlstest {

using testing::A;

// Records the events of the controls it is wired to, in order.
struct EventLog {
  std::vector<std::string> entries;
  bool allowChange = true;
  TPageControl* pages = nullptr;

  void Changing(TObject*, bool& allow) {
    // Logs -2 when no page control is linked, so it stays distinct from -1, which the page control
    // reports while no page is active.
    entries.push_back("changing from " + std::to_string(pages ? pages->ActivePageIndex() : -2));
    // Writing allowChange into the reference is how a handler vetoes the switch; UserSelectPage
    // then returns false.
    allow = allowChange;
  }
  void Change(TObject*) { entries.push_back("change"); }
  void Select(TObject*) { entries.push_back("select"); }
  void Click(TObject*) { entries.push_back("click"); }
};

class ControlsTest : public ::testing::Test {
 protected:
  // Every case gets a fresh, shown form named frmControls; controls created with form_ as owner
  // are never deleted by the tests themselves.
  void SetUp() override {
    form_ = new TForm(nullptr);
    form_->SetName("frmControls");
    // The user reaches the controls of a form on screen only.
    form_->Show();
  }
  void TearDown() override {
    // Deleting through get() ends the form along with the controls the tests created on it.
    delete form_.get();
    // The shared Application object is reset after each test; later tests check
    // Screen().ActiveForm and the application hint, so leftovers would leak between cases.
    Application().Reset();
  }

  // A page control with three pages on the form.
  TPageControl* MakePages() {
    // Both the page control and its sheets are owned by the form; SetPageControl, not SetParent,
    // is what makes a sheet a page.
    auto* pages = new TPageControl(form_.get());
    pages->SetParent(form_.get());
    for (const char* name : {"tsHead", "tsLines", "tsNotes"}) {
      auto* sheet = new TTabSheet(form_.get());
      sheet->SetName(name);
      sheet->SetPageControl(pages);
    }
    // Set before the events are bound, because Changing reads the active index through this
    // pointer when it runs.
    log_.pages = pages;
    // Bind takes the member function as a template argument and log_ as the receiver; log_ lives
    // as long as the fixture, so it outlives the control.
    pages->OnChanging = TTabChangingEvent::Bind<&EventLog::Changing>(&log_);
    pages->OnChange = TNotifyEvent::Bind<&EventLog::Change>(&log_);
    return pages;
  }

  TComponentPtr<TForm> form_;
  EventLog log_;
};

// --- page controls ---

TEST_F(ControlsTest, PagesFollowTheirPageControlAndOnlyTheActiveOneShows) {
  TPageControl* pages = MakePages();
  ASSERT_EQ(pages->PageCount(), 3);
  EXPECT_EQ(pages->Pages(1)->Name(), "tsLines");
  // An index past the last page or below zero yields nullptr rather than throwing.
  EXPECT_EQ(pages->Pages(3), nullptr);
  EXPECT_EQ(pages->Pages(-1), nullptr);
  // A new page control has no active page until one is chosen.
  EXPECT_EQ(pages->ActivePageIndex(), -1);

  pages->SetActivePageIndex(1);
  EXPECT_EQ(pages->ActivePage(), pages->Pages(1));
  EXPECT_TRUE(pages->Pages(1)->Visible());
  EXPECT_FALSE(pages->Pages(0)->Visible());
  // Only UserSelectPage runs OnChanging and OnChange; setting the page from code runs neither.
  EXPECT_TRUE(log_.entries.empty()) << "a change by code runs no events";

  // Moving a page keeps it active; taking it out leaves no active page.
  TTabSheet* lines = pages->Pages(1);
  // tsLines moves from index 1 to 0 and tsHead shifts to 1; the active index follows the sheet, so
  // it goes from 1 to 0.
  lines->SetPageIndex(0);
  EXPECT_EQ(pages->Pages(0), lines);
  EXPECT_EQ(pages->ActivePageIndex(), 0);
  // Detaching the active sheet leaves two pages and clears both the active page and the sheet's
  // own index.
  lines->SetPageControl(nullptr);
  EXPECT_EQ(pages->PageCount(), 2);
  EXPECT_EQ(pages->ActivePage(), nullptr);
  EXPECT_EQ(lines->PageIndex(), -1);

  // A sheet of another page control is not taken; a page that goes is
  // forgotten.
  pages->SetActivePage(lines);
  // lines now belongs to no page control, so SetActivePage ignores it and the active page stays
  // null.
  EXPECT_EQ(pages->ActivePage(), nullptr);
  // After the removal, index 1 is tsNotes; deleting the active sheet drops the count to 1 and
  // leaves no active page.
  pages->SetActivePageIndex(1);
  delete pages->Pages(1);
  EXPECT_EQ(pages->PageCount(), 1);
  EXPECT_EQ(pages->ActivePage(), nullptr);
}

TEST_F(ControlsTest, UserPageChangeAsksOnChangingWhichMayRefuse) {
  // Each case vetoes or allows the same step from page 0 to page 2 and lists the events expected
  // in order.
  struct Case {
    const char* name;
    bool allow;
    int expectedIndex;
    std::vector<std::string> expectedEvents;
  };
  const Case cases[] = {
      {"allowed", true, 2, {"changing from 0", "change"}},
      {"vetoed", false, 0, {"changing from 0"}},
  };
  TPageControl* pages = MakePages();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The index is reset before the log is cleared; a change made by code logs nothing, but the
    // order keeps the log clean either way.
    pages->SetActivePageIndex(0);
    log_.entries.clear();
    log_.allowChange = c.allow;
    // UserSelectPage returns whether the page actually changed; OnChanging sees the old index 0
    // because it runs before the switch.
    EXPECT_EQ(pages->UserSelectPage(2), c.allow);
    EXPECT_EQ(pages->ActivePageIndex(), c.expectedIndex);
    EXPECT_EQ(log_.entries, c.expectedEvents);
    EXPECT_EQ(pages->Pages(2)->Visible(), c.allow);
  }
}

TEST_F(ControlsTest, UserCannotChooseHiddenTabsOrPagesOfAHiddenOrDisabledControl) {
  struct Case {
    const char* name;
    // Captureless lambdas convert to this plain function pointer, so the table needs no
    // std::function.
    void (*arrange)(TPageControl&);
  };
  const Case cases[] = {
      {"tab hidden", [](TPageControl& p) { p.Pages(1)->SetTabVisible(false); }},
      {"control disabled", [](TPageControl& p) { p.SetEnabled(false); }},
      {"control hidden", [](TPageControl& p) { p.SetVisible(false); }},
      {"form disabled", [](TPageControl& p) { p.ParentForm()->SetEnabled(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case rebuilds the form, because disabling or hiding the form or the control would
    // otherwise carry into the next case.
    TearDown();
    SetUp();
    log_.entries.clear();
    TPageControl* pages = MakePages();
    pages->SetActivePageIndex(0);
    c.arrange(*pages);
    // Every blocked attempt returns false and runs no event, not even OnChanging.
    EXPECT_FALSE(pages->UserSelectPage(1));
    EXPECT_EQ(pages->ActivePageIndex(), 0);
    EXPECT_TRUE(log_.entries.empty());
    // The other pages stay reachable while the control takes input.
    if (pages->EnabledChain() && pages->Showing()) EXPECT_TRUE(pages->UserSelectPage(2));
  }
  // A fresh form for the plain range checks; gtest calls TearDown once more after the test ends.
  TearDown();
  SetUp();
  TPageControl* pages = MakePages();
  pages->SetActivePageIndex(0);
  // Choosing the page that is already active is reported as no change.
  EXPECT_FALSE(pages->UserSelectPage(0)) << "the active page";
  EXPECT_FALSE(pages->UserSelectPage(3)) << "out of range";
  EXPECT_FALSE(pages->UserSelectPage(-1)) << "out of range";
  // A hidden tab can still be shown by code.
  pages->Pages(2)->SetTabVisible(false);
  // SetTabVisible hides the tab only from the user; code can still make that page active.
  pages->SetActivePageIndex(2);
  EXPECT_EQ(pages->ActivePageIndex(), 2);
}

TEST_F(ControlsTest, ADisabledPageIsChosenByItsTabButItsControlsTakeNoInput) {
  TPageControl* pages = MakePages();
  auto* onHead = new TEdit(form_.get());
  onHead->SetParent(pages->Pages(0));
  auto* onLines = new TEdit(form_.get());
  onLines->SetParent(pages->Pages(1));
  pages->SetActivePageIndex(0);
  form_->SetActiveControl(onHead);
  // Page 1 is disabled while the focus sits on an edit on page 0.
  pages->Pages(1)->SetEnabled(false);
  log_.entries.clear();

  // A disabled page is still chosen through its tab, with the full OnChanging/OnChange sequence.
  EXPECT_TRUE(pages->UserSelectPage(1));
  EXPECT_EQ(pages->ActivePageIndex(), 1);
  EXPECT_EQ(log_.entries, (std::vector<std::string>{"changing from 0", "change"}));
  EXPECT_TRUE(pages->Pages(1)->Visible());
  EXPECT_FALSE(onLines->CanFocus());
  // The edit on the disabled page cannot take the focus, and the one on the now hidden page 0
  // loses it, so the form's active control is neither.
  EXPECT_NE(form_->ActiveControl(), onLines) << "the focus does not enter the disabled page";
  EXPECT_NE(form_->ActiveControl(), onHead) << "the focus left the hidden page";

  // Stepping through the pages passes a disabled page like any other.
  pages->SetActivePageIndex(0);
  // SelectNextPage(true) steps forward and false steps back, returning true when a page was
  // reached.
  EXPECT_TRUE(pages->SelectNextPage(true));
  EXPECT_EQ(pages->ActivePageIndex(), 1);
  EXPECT_TRUE(pages->SelectNextPage(false));
  EXPECT_EQ(pages->ActivePageIndex(), 0);
}

TEST_F(ControlsTest, PageControlAndPagesPublishTheirProperties) {
  TPageControl* pages = MakePages();
  pages->SetName("pcMain");
  AnsiString text;
  // Published properties are read and written as text through the property access functions, with
  // booleans spelled True and False.
  ASSERT_TRUE(GetPropValue(*pages->Pages(1), "TabVisible", text));
  EXPECT_EQ(text, "True");
  SetPropValue(*pages->Pages(1), "TabVisible", "False");
  EXPECT_FALSE(pages->Pages(1)->TabVisible());
  EXPECT_NE(GetPropInfo(*pages, "OnChanging"), nullptr);
}

// --- status bars ---

TEST_F(ControlsTest, StatusPanelsAreReachedByCollectionAndTheirChangesMarkPanels) {
  auto* bar = new TStatusBar(form_.get());
  bar->SetParent(form_.get());
  // Panel widths come out as 80, 81 and 82.
  for (int i = 0; i < 3; ++i) bar->Panels()->Add()->SetWidth(80 + i);
  // TakeChanges returns the names of the properties changed since the last call and clears them;
  // this first call drops the marks left by adding the panels.
  bar->TakeChanges();

  bar->Panels()->Items(1)->SetText(A(u8"操作员"));
  EXPECT_EQ(bar->Panels()->Items(1)->Text(), A(u8"操作员"));
  const auto changes = bar->TakeChanges();
  // A change to a single panel's text is reported under the bar's Panels property.
  EXPECT_NE(std::find(changes.begin(), changes.end(), AnsiString("Panels")), changes.end());

  // Text by name on a panel, as language files and settings set it.
  ASSERT_TRUE(SetPropValue(*bar->Panels()->Items(2), "Text", "ready"));
  EXPECT_EQ(bar->Panels()->Items(2)->Text(), "ready");
  EXPECT_EQ(bar->Panels()->Items(0)->Width(), 80);
  bar->Panels()->Items(0)->SetWidth(-5);
  // A negative width is stored as 0.
  EXPECT_EQ(bar->Panels()->Items(0)->Width(), 0);

  bar->SetSimplePanel(true);
  bar->SetSimpleText("saving");
  EXPECT_TRUE(bar->SimplePanel());
  EXPECT_EQ(bar->SimpleText(), "saving");

  // A copy of the panels.
  TStatusBar other(nullptr);
  // SetPanels copies texts and widths from the other bar's collection; the copy's third panel
  // keeps width 82.
  other.SetPanels(*bar->Panels());
  ASSERT_EQ(other.Panels()->Count(), 3);
  EXPECT_EQ(other.Panels()->Items(1)->Text(), A(u8"操作员"));
  EXPECT_EQ(other.Panels()->Items(2)->Width(), 82);
}

// --- hints ---

TEST_F(ControlsTest, ShowHintFollowsTheParentWhileParentShowHintIsSet) {
  auto* panel = new TPanel(form_.get());
  panel->SetParent(form_.get());
  auto* inner = new TEdit(form_.get());
  inner->SetParent(panel);
  auto* own = new TEdit(form_.get());
  own->SetParent(panel);
  // Giving a control its own ShowHint turns ParentShowHint off, so later changes to the parent no
  // longer reach it.
  own->SetShowHint(false);  // its own setting: no longer the parent's
  EXPECT_FALSE(own->ParentShowHint());
  // Setting the form's ShowHint reaches the panel and, through it, inner, while own keeps false.
  form_->SetShowHint(true);
  EXPECT_TRUE(panel->ShowHint());
  EXPECT_TRUE(inner->ShowHint());
  EXPECT_FALSE(own->ShowHint());
  panel->SetShowHint(false);
  EXPECT_FALSE(inner->ShowHint());
  // Back to the parent's: the panel takes the form's again, and passes it on.
  panel->SetParentShowHint(true);
  EXPECT_TRUE(inner->ShowHint());
  // A control placed later takes its new parent's.
  auto* late = new TEdit(form_.get());
  late->SetParent(panel);
  EXPECT_TRUE(late->ShowHint());
  // Once late stops following its parent, the form's change to false reaches inner through the
  // panel but leaves late at true.
  ASSERT_TRUE(SetPropValue(*late, "ParentShowHint", "False"));
  form_->SetShowHint(false);
  EXPECT_TRUE(late->ShowHint());
  EXPECT_FALSE(inner->ShowHint());
}

TEST_F(ControlsTest, TheHintUnderTheMouseShowsInAnAutoHintStatusBar) {
  auto* panels = new TStatusBar(form_.get());
  panels->SetParent(form_.get());
  panels->Panels()->Add()->SetText("state");
  panels->Panels()->Add()->SetText("count");
  auto* simple = new TStatusBar(form_.get());
  simple->SetParent(form_.get());
  simple->SetSimplePanel(true);
  auto* plain = new TStatusBar(form_.get());
  plain->SetParent(form_.get());
  plain->SetSimplePanel(true);
  plain->SetAutoHint(false);
  // Of the three bars, panels and simple show hints; plain has AutoHint off and must stay empty.
  panels->SetAutoHint(true);
  simple->SetAutoHint(true);
  auto* box = new TPanel(form_.get());
  box->SetParent(form_.get());
  box->SetHint(A(u8"面板"));
  auto* edit = new TEdit(form_.get());
  edit->SetParent(box);
  auto* button = new TButton(form_.get());
  button->SetParent(form_.get());
  // The text after the bar is the long part, and that is what the status bars show.
  button->SetHint(A(u8"保存|保存员工资料"));
  // The cases depend on this form being the screen's active form.
  ASSERT_EQ(Screen().ActiveForm(), form_.get());

  struct Case {
    TControl* over;
    AnsiString shown;
  } cases[] = {
      {button, A(u8"保存员工资料")},  // the long part
      {edit, A(u8"面板")},            // no hint of its own: the parent's
      {nullptr, ""},
  };
  for (const Case& c : cases) {
    // A bar with panels shows the hint in its first panel only; a simple bar shows it as
    // SimpleText. nullptr, meaning nothing under the mouse, clears both.
    Application().HintMouseMove(c.over);
    EXPECT_EQ(Application().Hint(), c.shown);
    EXPECT_EQ(panels->Panels()->Items(0)->Text(), c.shown);
    EXPECT_EQ(simple->SimpleText(), c.shown);
    // With AutoHint off, plain stays empty in every case.
    EXPECT_EQ(plain->SimpleText(), "");
    EXPECT_EQ(panels->Panels()->Items(1)->Text(), "count");
  }
  // An OnHint handler takes the hint instead of the status bars.
  struct HintLog {
    std::vector<AnsiString> seen;
    void Hint(TObject*) { seen.push_back(Application().Hint()); }
  } log;
  Application().OnHint = TNotifyEvent::Bind<&HintLog::Hint>(&log);
  Application().HintMouseMove(button);
  // The handler is unbound before log goes out of scope; while bound, the hint went to the handler
  // and simple kept the empty text from the last case.
  Application().OnHint = TNotifyEvent();
  EXPECT_EQ(log.seen, (std::vector<AnsiString>{A(u8"保存员工资料")}));
  EXPECT_EQ(simple->SimpleText(), "");
  // Clears the button's hint so it does not outlast the test.
  Application().SetHint("");
}

// --- progress bars ---

TEST_F(ControlsTest, ProgressBarStaysInRangeAndStartsOverPastMax) {
  TProgressBar bar(nullptr);
  bar.SetMax(25);
  std::vector<int> seen;
  for (int i = 0; i < 4; ++i) {
    // With Max 25 and the steps seen here: 0 to 10 to 20, then a step to 30 passes Max, so the
    // position starts over at 0 and then goes to 10.
    bar.StepIt();
    seen.push_back(bar.Position());
  }
  EXPECT_EQ(seen, (std::vector<int>{10, 20, 0, 10}));

  struct Case {
    const char* name;
    int set;
    int expected;
  };
  // SetPosition clamps into Min..Max rather than wrapping; only stepping starts over.
  const Case cases[] = {{"inside", 7, 7}, {"below Min", -3, 0}, {"above Max", 99, 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bar.SetPosition(c.set);
    EXPECT_EQ(bar.Position(), c.expected);
  }
  // From 25, a step of -100 clamps at Min 0.
  bar.StepBy(-100);
  EXPECT_EQ(bar.Position(), 0);
  bar.SetPosition(20);
  bar.SetMax(15);
  EXPECT_EQ(bar.Position(), 15) << "a smaller range takes the position along";
  // Min 18 is above Max 15, and the position is held at Min.
  bar.SetMin(18);
  EXPECT_EQ(bar.Position(), 18) << "an unsound range holds the position at Min";
}

// --- memos ---

TEST_F(ControlsTest, MemoKeepsEnterAsALineBreakUnlessWantReturnsIsOff) {
  auto* memo = new TMemo(form_.get());
  memo->SetParent(form_.get());
  auto* ok = new TButton(form_.get());
  ok->SetParent(form_.get());
  ok->SetDefault(true);
  ok->OnClick = TNotifyEvent::Bind<&EventLog::Click>(&log_);
  // DispatchChar and DispatchKey deliver input to the form's focused control, which is the memo
  // here.
  memo->SetFocus();

  for (char ch : std::string("ab")) Application().DispatchChar(form_.get(), ch);
  // The key-down of Enter is where the Default button could take it; the following '\r' character
  // is what inserts the line break.
  Application().DispatchKey(form_.get(), VK_RETURN, TShiftState());
  Application().DispatchChar(form_.get(), '\r');
  Application().DispatchChar(form_.get(), 'c');
  EXPECT_EQ(memo->Lines()->Count(), 2);
  EXPECT_EQ(memo->Text(), "ab\r\nc");
  EXPECT_TRUE(memo->Focused()) << "Enter stays in the memo";
  EXPECT_TRUE(log_.entries.empty()) << "the Default button is not pressed";

  // Two backspaces remove the 'c' and then the whole "\r\n", leaving "ab".
  Application().DispatchChar(form_.get(), '\b');
  Application().DispatchChar(form_.get(), '\b');
  EXPECT_EQ(memo->Text(), "ab");

  memo->SetWantReturns(false);
  // With WantReturns off, Enter goes to the Default button; no character is dispatched, so the
  // text stays as it was.
  Application().DispatchKey(form_.get(), VK_RETURN, TShiftState());
  EXPECT_EQ(log_.entries, std::vector<std::string>{"click"});
  EXPECT_EQ(memo->Text(), "ab");
}

TEST_F(ControlsTest, MemoLinesTextAndUserEntryLimits) {
  TMemo memo(nullptr);
  memo.OnChange = TNotifyEvent::Bind<&EventLog::Change>(&log_);
  // A lone "\n" is read as a line break too, and Text gives every break back as "\r\n".
  memo.SetText("one\r\ntwo\nthree");
  ASSERT_EQ(memo.Lines()->Count(), 3);
  EXPECT_EQ((*memo.Lines())[2], "three");
  EXPECT_EQ(memo.Text(), "one\r\ntwo\r\nthree");
  memo.SetText("one\r\ntwo\r\nthree");
  // Only the first SetText ran OnChange, since the second sets the same text again.
  EXPECT_EQ(log_.entries.size(), 1u) << "the same text again is no change";

  // Set through the property path, as a language file does.
  ASSERT_TRUE(SetPropValueByPath(memo, "Lines_1", "TWO"));
  EXPECT_EQ((*memo.Lines())[1], "TWO");

  // The user's text is cut to MaxLength bytes, never inside a character.
  memo.SetMaxLength(5);
  // EnterText keeps only whole characters that fit in 5 bytes; the expectations that follow imply
  // the two kept characters plus 'x' fill exactly 5 bytes.
  EXPECT_TRUE(memo.EnterText(A(u8"甲乙丙")));
  EXPECT_EQ(memo.Text(), A(u8"甲乙"));
  char key = 'x';
  memo.KeyPress(key);
  EXPECT_EQ(memo.Text(), A(u8"甲乙x"));
  key = 'y';
  memo.KeyPress(key);
  EXPECT_EQ(memo.Text(), A(u8"甲乙x")) << "a character beyond MaxLength is refused";

  // A read-only memo refuses entered text and backspace but still wants Enter; Tab is never
  // wanted.
  memo.SetReadOnly(true);
  EXPECT_FALSE(memo.EnterText("changed"));
  key = '\b';
  memo.KeyPress(key);
  EXPECT_EQ(memo.Text(), A(u8"甲乙x"));
  EXPECT_TRUE(memo.WantsKey(VK_RETURN, TShiftState()));
  EXPECT_FALSE(memo.WantsKey(VK_TAB, TShiftState()));
}

// --- combo boxes ---

class ComboTest : public ControlsTest {
 protected:
  // Every combo test starts with three items and OnChange logged, on top of the base fixture's
  // form.
  void SetUp() override {
    ControlsTest::SetUp();
    combo_ = new TComboBox(form_.get());
    combo_->SetParent(form_.get());
    for (const char* item : {"north", "south", "east"}) combo_->Items()->Add(item);
    combo_->OnChange = TNotifyEvent::Bind<&EventLog::Change>(&log_);
  }
  TComboBox* combo_ = nullptr;
};

TEST_F(ComboTest, ItemIndexAndTextFollowEachOtherInBothStyles) {
  struct Case {
    const char* name;
    TComboBoxStyle style;
    const char* text;
    int expectedIndex;
    const char* expectedText;
  };
  const Case cases[] = {
      {"drop-down: an item", csDropDown, "south", 1, "south"},
      {"drop-down: free text", csDropDown, "west", -1, "west"},
      {"drop-down: case counts", csDropDown, "SOUTH", -1, "SOUTH"},
      {"list: an item", csDropDownList, "east", 2, "east"},
      {"list: no item", csDropDownList, "west", -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    combo_->SetStyle(c.style);
    // Index 0 is set before each text, so each result shows what the text alone does.
    combo_->SetItemIndex(0);
    // A drop-down box keeps any text and selects an item only on an exact, case-sensitive match; a
    // list box takes only an item's text and otherwise clears to index -1 and "".
    combo_->SetText(c.text);
    EXPECT_EQ(combo_->ItemIndex(), c.expectedIndex);
    EXPECT_EQ(combo_->Text(), c.expectedText);
  }
  combo_->SetItemIndex(1);
  EXPECT_EQ(combo_->Text(), "south");
  // An out-of-range index clears the selection and the text rather than being kept.
  combo_->SetItemIndex(7);
  EXPECT_EQ(combo_->ItemIndex(), -1);
  EXPECT_EQ(combo_->Text(), "");
  EXPECT_TRUE(log_.entries.empty()) << "changes by code run no events";
}

TEST_F(ComboTest, ItemIndexFollowsItsItemWhenItemsChange) {
  combo_->SetItemIndex(1);  // south
  // Inserting before the selection moves south from index 1 to 2; deleting it again moves south
  // back to 1, and appending changes nothing.
  combo_->Items()->Insert(0, "centre");
  EXPECT_EQ(combo_->ItemIndex(), 2);
  combo_->Items()->Delete(0);
  combo_->Items()->Add("west");
  EXPECT_EQ(combo_->ItemIndex(), 1);
  // Deleting the selected item itself leaves no selection.
  combo_->Items()->Delete(1);
  EXPECT_EQ(combo_->ItemIndex(), -1) << "the selected item is gone";
  EXPECT_EQ(combo_->ItemIndex(), -1);
  // With no items, any index reads as -1.
  combo_->Items()->Clear();
  combo_->SetItemIndex(0);
  EXPECT_EQ(combo_->ItemIndex(), -1);
}

TEST_F(ComboTest, UserChoiceAndTypingRunTheirEvents) {
  // With no OnSelect bound, a user choice reports itself through OnChange.
  EXPECT_TRUE(combo_->UserSelect(2));
  EXPECT_EQ(combo_->Text(), "east");
  EXPECT_EQ(log_.entries, std::vector<std::string>{"change"});

  log_.entries.clear();
  combo_->OnSelect = TNotifyEvent::Bind<&EventLog::Select>(&log_);
  // Once OnSelect is bound, the choice runs it instead of OnChange.
  EXPECT_TRUE(combo_->UserSelect(0));
  EXPECT_EQ(log_.entries, std::vector<std::string>{"select"});

  log_.entries.clear();
  // Each typed text runs OnChange; a partial match such as "sou" selects no item, while the exact
  // "south" selects index 1.
  EXPECT_TRUE(combo_->UserEnterText("sou"));
  EXPECT_EQ(combo_->ItemIndex(), -1);
  EXPECT_TRUE(combo_->UserEnterText("south"));
  EXPECT_EQ(combo_->ItemIndex(), 1);
  EXPECT_EQ(log_.entries, (std::vector<std::string>{"change", "change"}));

  log_.entries.clear();
  // Out-of-range choices, typing into a list box and input while disabled are all refused without
  // events, and ItemIndex stays 1.
  EXPECT_FALSE(combo_->UserSelect(3));
  combo_->SetStyle(csDropDownList);
  EXPECT_FALSE(combo_->UserEnterText("north"));
  combo_->SetEnabled(false);
  EXPECT_FALSE(combo_->UserSelect(0));
  EXPECT_EQ(combo_->ItemIndex(), 1);
  EXPECT_TRUE(log_.entries.empty());
  // A count below 1 is raised to 1.
  combo_->SetDropDownCount(0);
  EXPECT_EQ(combo_->DropDownCount(), 1);
}

// The state a resource leaves while it is read, and the reader's last call.
template <typename Control>
struct TReadControl : Control {
  using Control::Control;
  using Control::Loaded;
};

TEST(ControlsReading, ValuesReadBeforeTheirRangeApplyOnceTheResourceIsRead) {
  TStringList items;
  for (const char* item : {"north", "south", "east"}) items.Add(item);
  TReadControl<TComboBox> combo(nullptr);
  // While in the loading state, values are held unchecked until Loaded, not clamped or dropped
  // against a range that is not set yet.
  combo.SetLoadingState(true, true);
  // Outside loading this index would read -1, since there are no items yet.
  combo.SetItemIndex(1);  // resources write ItemIndex before Items
  combo.SetItems(items);
  combo.Loaded();
  EXPECT_EQ(combo.ItemIndex(), 1);
  EXPECT_EQ(combo.Text(), "south");

  TReadControl<TProgressBar> bar(nullptr);
  bar.SetLoadingState(true, true);
  // 150 survives because Max 200 arrives before Loaded checks the range.
  bar.SetPosition(150);
  bar.SetMax(200);
  bar.Loaded();
  EXPECT_EQ(bar.Position(), 150);
  bar.SetLoadingState(true, true);
  // Here 500 is past Max 200, so Loaded clamps it to 200.
  bar.SetPosition(500);
  bar.Loaded();
  EXPECT_EQ(bar.Position(), 200);
}

// --- radio groups ---

TEST_F(ControlsTest, RadioGroupSelectionRunsOnClickAndStaysWithinItems) {
  auto* group = new TRadioGroup(form_.get());
  group->SetParent(form_.get());
  group->OnClick = TNotifyEvent::Bind<&EventLog::Click>(&log_);
  // The index is stored although there are no items; it reads -1 and runs no click until items
  // exist.
  group->SetItemIndex(1);
  EXPECT_EQ(group->ItemIndex(), -1) << "no items yet";
  EXPECT_TRUE(log_.entries.empty());

  for (const char* item : {"AND", "OR", "NOT"}) group->Items()->Add(item);
  // Adding items lets the stored index 1 show.
  EXPECT_EQ(group->ItemIndex(), 1);
  // A change of the index from code runs OnClick; the same index again does not.
  group->SetItemIndex(2);
  EXPECT_EQ(log_.entries, std::vector<std::string>{"click"});
  group->SetItemIndex(2);
  EXPECT_EQ(log_.entries.size(), 1u) << "the same button again is no click";

  // UserSelect adds the second click; the out-of-range and disabled attempts add none.
  EXPECT_TRUE(group->UserSelect(0));
  EXPECT_EQ(group->ItemIndex(), 0);
  EXPECT_FALSE(group->UserSelect(3));
  group->SetEnabled(false);
  EXPECT_FALSE(group->UserSelect(1));
  EXPECT_EQ(group->ItemIndex(), 0);
  EXPECT_EQ(log_.entries.size(), 2u);

  group->Items()->Delete(2);
  group->Items()->Delete(1);
  // With one item left, an index past the end reads as the last item, 0, while a negative one
  // reads as -1.
  group->SetItemIndex(5);
  EXPECT_EQ(group->ItemIndex(), 0) << "beyond the items reads as the last";
  group->SetItemIndex(-7);
  EXPECT_EQ(group->ItemIndex(), -1);
  group->SetColumns(40);
  // Columns is capped at 16.
  EXPECT_EQ(group->Columns(), 16);
}

TEST_F(ControlsTest, ARadioButtonIsCheckedAloneAmongItsParentsRadioButtons) {
  // Two groups of two buttons each.
  std::vector<TRadioButton*> buttons;
  for (int g = 0; g < 2; ++g) {
    auto* group = new TGroupBox(form_.get());
    group->SetParent(form_.get());
    for (int i = 0; i < 2; ++i) {
      auto* button = new TRadioButton(form_.get());
      button->SetParent(group);
      buttons.push_back(button);
    }
  }
  // One button is checked in each group box.
  buttons[0]->SetChecked(true);
  buttons[2]->SetChecked(true);
  buttons[1]->OnClick = TNotifyEvent::Bind<&EventLog::Click>(&log_);
  // Click checks buttons[1] and unchecks buttons[0], its sibling in the same parent.
  buttons[1]->Click();
  EXPECT_EQ(log_.entries, std::vector<std::string>{"click"});
  const auto checked = [&] {
    std::vector<bool> out;
    for (TRadioButton* b : buttons) out.push_back(b->Checked());
    return out;
  };
  EXPECT_EQ(checked(), (std::vector<bool>{false, true, true, false})) << "the other group keeps its button";
  Word space = VK_SPACE;
  // Space checks buttons[0] and sets the key to 0 to show it was consumed.
  buttons[0]->KeyDown(space, {});
  EXPECT_EQ(space, 0);
  EXPECT_EQ(checked(), (std::vector<bool>{true, false, true, false}));
  // Unchecking leaves the group with no checked button, since nothing else is checked in its
  // place.
  buttons[2]->SetChecked(false);
  EXPECT_EQ(checked(), (std::vector<bool>{true, false, false, false})) << "unchecking checks no other";
}

// --- registration ---

TEST(ControlsRegistration, EveryControlIsCreatedByItsClassName) {
  for (const char* name :
       {"TPageControl", "TTabSheet", "TStatusBar", "TProgressBar", "TMemo", "TComboBox", "TRadioGroup", "TGroupBox",
        "TRadioButton"}) {
    SCOPED_TRACE(name);
    // Each class must be registered under its own name in this module's class list.
    const TClassInfo* info = FindClass(name, ThisModule());
    ASSERT_NE(info, nullptr);
    // Made with no owner, so the unique_ptr alone deletes it.
    std::unique_ptr<TComponent> made(info->CreateComponent(nullptr));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->ClassNameIs(name));
  }
}

}  // namespace platform::controlstest
