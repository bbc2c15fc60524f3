// The align grid: per-cell alignment and colours as the renderer sees
// them, and its in-place editors (text, pick list, check box) worked from
// the keyboard and through the renderer's input.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/component/ComponentPtr.h"
#include "platform/ui/AlignGrid.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
#include "platform/ui/Render.h"
#include "platform/ui/StdCtrls.h"

namespace platform::aligngridtest {

// Collects what the grid's events report so tests can compare it; each OnSetEditText becomes
// "col,row=text", for example "1,1=oldab".
struct TLog {
  std::vector<std::string> edits;
  void SetEditText(TObject*, int col, int row, const AnsiString& value) {
    edits.push_back(std::to_string(col) + "," + std::to_string(row) + "=" + value.Bytes());
  }
  int okClicks = 0;
  void Ok(TObject*) { ++okClicks; }
  // A text with "?" is not a value.
  void Validate(TObject*, int, int, const AnsiString& value, bool& accept) {
    // Pos is 1-based and 0 when absent, so any text containing "?" is refused; otherwise accept
    // keeps the value it came in with.
    if (value.Pos("?")) accept = false;
  }
};

// Columns: 0 fixed label, 1 text, 2 pick list (display<TAB>stored), 3 check box.
class AlignGridTest : public ::testing::Test {
 protected:
  // Builds a 4x4 grid with editing and Tab moves on a shown form, next to a default button whose
  // clicks are counted. Row 1 holds "old", the stored ">" and an unchecked box.
  void SetUp() override {
    form_ = new TForm(nullptr);
    form_->SetBounds(0, 0, 400, 300);
    grid_ = new TStringAlignGrid(form_.get());
    grid_->SetName("sgCondition");
    grid_->SetParent(form_.get());
    grid_->SetDefaultRowHeight(20);
    grid_->SetBounds(0, 0, 300, 120);
    grid_->SetColCount(4);
    grid_->SetRowCount(4);
    TGridOptions options = grid_->Options();
    options.Include(goEditing);
    options.Include(goTabs);
    grid_->SetOptions(options);
    grid_->SetColEditor(2, ekPickList);
    grid_->SetColPickList(2, {"Equal\t=", "Greater\t>", "Less\t<"});
    grid_->SetColEditor(3, ekCheckBox);
    grid_->SetCells(1, 1, "old");
    // The cell keeps the stored part ">"; the renderer shows its display text "Greater".
    grid_->SetCells(2, 1, ">");
    grid_->SetCells(3, 1, TStringAlignGrid::kUnchecked);
    grid_->OnSetEditText = TSetEditEvent::Bind<&TLog::SetEditText>(&log_);
    ok_ = new TButton(form_.get());
    ok_->SetParent(form_.get());
    ok_->SetBounds(0, 200, 80, 24);
    // Enter reaches this button only when the grid does not take the key; okClicks shows whether
    // Enter and Escape stayed in the grid.
    ok_->SetDefault(true);
    ok_->OnClick = TNotifyEvent::Bind<&TLog::Ok>(&log_);
    form_->Show();
    form_->SetActiveControl(grid_);
  }
  void TearDown() override {
    // The grid and the button have the form as owner and are not deleted separately.
    delete form_.get();
    Application().Reset();
  }
  // An ASSERT inside a helper ends only the helper, not the test; false means the application did
  // not handle the key.
  void Key(Word key, TShiftState shift = {}) { ASSERT_TRUE(Application().DispatchKey(form_.get(), key, shift)); }
  void Type(const std::string& text) {
    for (char c : text) ASSERT_TRUE(Application().DispatchChar(form_.get(), c));
  }
  // Sends one renderer event aimed at the grid by its instance id; the result tells whether the
  // grid accepted it.
  bool Input(TRenderInputKind kind, int x, int y, int index = 0, const std::string& text = {}) {
    RenderInput in;
    in.Kind = kind;
    in.TargetId = grid_->InstanceId();
    in.X = x;
    in.Y = y;
    in.Index = index;
    in.Utf8Text = text;
    return Application().DispatchInput(in);
  }

  TComponentPtr<TForm> form_;
  TStringAlignGrid* grid_;
  TButton* ok_;
  TLog log_;
};

// Pick list trace: Alt+Down drops the list on "Greater" (the cell's ">"), Down moves to "Less",
// and Enter writes its stored part "<" and logs "2,1=<".
TEST_F(AlignGridTest, KeysOpenKeepAndThrowAwayEachKindOfEditor) {
  const struct {
    const char* name;
    int col;
    std::vector<std::pair<Word, TShiftState>> keys;
    std::string typed;
    bool editorOpen, droppedDown;
    std::string cell;   // the cell's text afterwards
    std::vector<std::string> edits;
  } cases[] = {
      {"F2 and typing, Enter keeps", 1, {{VK_F2, {}}}, "ab", false, false, "oldab", {"1,1=oldab"}},
      {"typing opens the editor with the character", 1, {}, "x", true, false, "old", {}},
      {"Escape throws the text away", 1, {{VK_F2, {}}, {VK_ESCAPE, {}}}, "", false, false, "old", {}},
      {"Alt+Down drops the list on the cell's line", 2, {{VK_DOWN, {ssAlt}}}, "", true, true, ">", {}},
      {"a line down and Enter takes its stored part", 2, {{VK_DOWN, {ssAlt}}, {VK_DOWN, {}}, {VK_RETURN, {}}}, "", false,
       false, "<", {"2,1=<"}},
      {"F2 drops the list, Escape leaves the cell", 2, {{VK_F2, {}}, {VK_UP, {}}, {VK_ESCAPE, {}}}, "", false, false, ">",
       {}},
      {"Space toggles a check box", 3, {{VK_SPACE, {}}}, "", false, false, "1", {"3,1=1"}},
      {"Enter toggles it back", 3, {{VK_SPACE, {}}, {VK_RETURN, {}}}, "", false, false, "0", {"3,1=1", "3,1=0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case on a fresh grid.
    TearDown();
    // log_ keeps its address, so the events bound in SetUp point at the emptied log.
    log_ = TLog{};
    SetUp();
    ASSERT_TRUE(grid_->MoveTo(c.col, 1));
    std::vector<std::pair<Word, TShiftState>> keys = c.keys;
    // Typed text goes after the first key; Enter closes a typed editor.
    if (!keys.empty()) Key(keys.front().first, keys.front().second);
    Type(c.typed);
    for (std::size_t i = 1; i < keys.size(); ++i) Key(keys[i].first, keys[i].second);
    // "F2 and typing" has one key, so Enter is added and the cell becomes "old" followed by "ab".
    // "typing opens the editor" has no key, so no Enter is sent and the editor stays open with the
    // cell unchanged.
    if (c.col == 1 && c.keys.size() == 1) Key(VK_RETURN);
    EXPECT_EQ(grid_->EditorMode(), c.editorOpen);
    EXPECT_EQ(grid_->DroppedDown(), c.droppedDown);
    EXPECT_EQ(grid_->Cells(c.col, 1).Bytes(), c.cell);
    EXPECT_EQ(log_.edits, c.edits);
    EXPECT_EQ(log_.okClicks, 0);  // Enter and Escape stayed in the grid
  }
}

// Typing "x" opens an editor that holds only "x", replacing the old text. "y" followed by
// Backspace returns to "x", and Down stores it and moves to row 2.
TEST_F(AlignGridTest, TypedEditorStartsWithTheCharacterAndArrowsKeepItBeforeMoving) {
  grid_->MoveTo(1, 1);
  Type("x");
  EXPECT_TRUE(grid_->EditorMode());
  EXPECT_EQ(grid_->EditText(), "x");
  Type("y\b");
  EXPECT_EQ(grid_->EditText(), "x");
  Key(VK_DOWN);
  EXPECT_FALSE(grid_->EditorMode());
  EXPECT_EQ(grid_->Cells(1, 1), "x");
  EXPECT_EQ(grid_->Row(), 2);
  // Tab keeps the text of the next editor and walks on.
  Key(VK_F2);
  Type("z");
  Key(VK_TAB);
  EXPECT_EQ(grid_->Cells(1, 2), "z");
  EXPECT_EQ(grid_->Col(), 2);
  EXPECT_EQ(log_.edits, (std::vector<std::string>{"1,1=x", "1,2=z"}));
}

// A refused text blocks every way out: Enter, Tab, Down and a click on another cell. Once
// Backspace removes the "?", Enter stores "a".
TEST_F(AlignGridTest, ARefusedTextKeepsTheEditorOpenAndTheCurrentCell) {
  grid_->OnValidateEdit = TValidateEditEvent::Bind<&TLog::Validate>(&log_);
  grid_->MoveTo(1, 1);
  Type("a?");
  for (Word key : {VK_RETURN, VK_TAB, VK_DOWN}) {
    SCOPED_TRACE(key);
    Key(key);
    EXPECT_TRUE(grid_->EditorMode());
    EXPECT_EQ(grid_->EditText(), "a?");
    EXPECT_EQ(grid_->Col(), 1);
    EXPECT_EQ(grid_->Row(), 1);
  }
  EXPECT_FALSE(Input(TRenderInputKind::Cell, 2, 1));  // nor a click elsewhere
  EXPECT_EQ(grid_->Cells(1, 1), "old");
  EXPECT_TRUE(log_.edits.empty());
  Type("\b");
  Key(VK_RETURN);
  EXPECT_FALSE(grid_->EditorMode());
  EXPECT_EQ(grid_->Cells(1, 1), "a");
}

// With the cell's editor set to ekNone, typing opens nothing and Enter goes on to the default
// button.
TEST_F(AlignGridTest, EnterWithNoEditorPressesTheDefaultButton) {
  grid_->SetCellEditor(1, 1, ekNone);
  grid_->MoveTo(1, 1);
  Type("x");  // a read-only cell opens no editor
  EXPECT_FALSE(grid_->EditorMode());
  Key(VK_RETURN);
  EXPECT_EQ(log_.okClicks, 1);
  EXPECT_EQ(grid_->Cells(1, 1), "old");
}

// Renderer text goes only to the cell whose editor is open. Select needs a dropped list and an
// index inside it, 0..2 here.
TEST_F(AlignGridTest, RendererInputEditsOnlyTheCellWhoseEditorIsOpen) {
  grid_->MoveTo(1, 1);
  EXPECT_FALSE(Input(TRenderInputKind::CellText, 1, 1, 0, "typed"));  // no editor open
  Key(VK_F2);
  EXPECT_FALSE(Input(TRenderInputKind::CellText, 1, 2, 0, "elsewhere"));
  EXPECT_TRUE(Input(TRenderInputKind::CellText, 1, 1, 0, "typed"));
  // A click on another cell keeps the text first.
  EXPECT_TRUE(Input(TRenderInputKind::Cell, 2, 1));
  EXPECT_EQ(grid_->Cells(1, 1), "typed");
  EXPECT_FALSE(Input(TRenderInputKind::Select, 0, 0, 1));  // no list dropped down
  Key(VK_DOWN, {ssAlt});
  EXPECT_EQ(grid_->PickItems()->Text(), "Equal\r\nGreater\r\nLess\r\n");
  // Index 1 is "Greater", found from the stored ">".
  EXPECT_EQ(grid_->PickIndex(), 1);
  EXPECT_FALSE(Input(TRenderInputKind::Select, 0, 0, 3));  // out of range
  EXPECT_TRUE(grid_->DroppedDown());
  EXPECT_TRUE(Input(TRenderInputKind::Select, 0, 0, 0));
  EXPECT_EQ(grid_->Cells(2, 1), "=");
  // A click on the current check box cell toggles it; the first one only chooses it.
  EXPECT_TRUE(Input(TRenderInputKind::Cell, 3, 1));
  EXPECT_EQ(grid_->Cells(3, 1), "0");
  EXPECT_TRUE(Input(TRenderInputKind::Cell, 3, 1));
  EXPECT_EQ(grid_->Cells(3, 1), "1");
  // A disabled grid refuses renderer input and leaves the value as it was.
  grid_->SetEnabled(false);
  EXPECT_FALSE(Input(TRenderInputKind::Cell, 3, 1));
  EXPECT_EQ(grid_->Cells(3, 1), "1");
}

// Row lists are joined with CRLF, one entry per column. A cell alignment overrides its column's:
// row 2, column 1 is C although column 1 is R. Pick cells are sent as their display text.
TEST_F(AlignGridTest, RendererSeesAlignmentsColoursChecksAndPickDisplays) {
  grid_->SetColAlignment(1, taRightJustify);
  grid_->SetCellAlignment(1, 2, taCenter);
  grid_->SetCellColor(2, 2, clYellow);
  grid_->SetCellFontColor(2, 2, clRed);
  grid_->SetCells(3, 2, TStringAlignGrid::kChecked);
  grid_->MoveTo(1, 3);
  const RenderProperties p = RenderPropertiesOf(*grid_);
  // Rows: the fixed row, then rows 1..3.
  EXPECT_EQ(p.at("VisibleRows_1.Alignments").Text, "L\r\nR\r\nL\r\nL\r\n");
  EXPECT_EQ(p.at("VisibleRows_2.Alignments").Text, "L\r\nC\r\nL\r\nL\r\n");
  EXPECT_EQ(p.at("VisibleRows_1.Checks").Text, "\r\n\r\n\r\n0\r\n");
  EXPECT_EQ(p.at("VisibleRows_2.Checks").Text, "\r\n\r\n\r\n1\r\n");
  EXPECT_EQ(p.at("VisibleRows_1.Cells").Text, "\r\nold\r\nGreater\r\n0\r\n");
  // Colours are sent as RGB numbers inside the row's list, so only the presence of the number is
  // checked.
  const std::string colors = p.at("VisibleRows_2.Colors").Text.Bytes();
  EXPECT_NE(colors.find(std::to_string(ColorToRGB(clYellow))), std::string::npos);
  const std::string fonts = p.at("VisibleRows_2.FontColors").Text.Bytes();
  EXPECT_NE(fonts.find(std::to_string(ColorToRGB(clRed))), std::string::npos);
  EXPECT_FALSE(p.at("EditorMode").Integer);

  // Opening the editor is a change the renderer is sent.
  grid_->TakeChanges();
  Key(VK_F2);
  const auto changes = grid_->TakeChanges();
  EXPECT_NE(std::find(changes.begin(), changes.end(), AnsiString("EditorMode")), changes.end());
  EXPECT_EQ(RenderPropertiesOf(*grid_).at("EditText").Text, "");
}

}  // namespace platform::aligngridtest
