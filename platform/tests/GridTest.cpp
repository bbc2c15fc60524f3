// The string grid: size and cells, the current cell and OnSelectCell,
// scrolling, keys, editing, and its visible rows as the renderer sees
// them (with the OnDrawCell hook).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/component/ComponentPtr.h"
#include "platform/ui/Form.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Render.h"

namespace platform::gridtest {

// Each handler appends one line of text, so a test can compare the whole sequence of events
// against an expected list; refuseRow is the one row whose selection is refused, and -1 refuses
// none.
struct TLog {
  std::vector<std::string> entries;
  int refuseRow = -1;

  // A refused move is still logged as "select c,r", so a veto shows in the log even though the
  // current cell does not change.
  void SelectCell(TObject*, int col, int row, bool& canSelect) {
    entries.push_back("select " + std::to_string(col) + "," + std::to_string(row));
    if (row == refuseRow) canSelect = false;
  }
  void TopLeft(TObject* sender) {
    // TopRow is read from the sender while the event runs, so the logged number is the new top
    // row.
    entries.push_back("top " + std::to_string(static_cast<TStringGrid*>(sender)->TopRow()));
  }
  // Negative amounts in red, as a grid of figures draws them.
  void DrawCell(TObject*, int col, int row, TGridDrawState state, TGridCellDisplay& d) {
    // Only the colour in the display record changes and the text is left as it is; fixed cells are
    // skipped even if their text starts with '-'.
    if (!state.Contains(gdFixed) && d.Text.Bytes().starts_with('-')) d.FontColor = clRed;
  }
};

class GridTest : public ::testing::Test {
 protected:
  // Nothing here sets fixed rows or columns, yet the tests treat row 0 and column 0 as fixed. That
  // leaves rows 1..10 to scroll through, 4 at a time.
  void SetUp() override {
    form_ = new TForm(nullptr);
    form_->SetBounds(0, 0, 400, 300);
    grid_ = new TStringGrid(form_.get());
    grid_->SetName("sgLines");
    grid_->SetParent(form_.get());
    // One fixed row of 20 and rows of 20 in 100 pixels: 4 rows show.
    grid_->SetDefaultRowHeight(20);
    grid_->SetBounds(0, 0, 300, 100);
    grid_->SetColCount(4);
    grid_->SetRowCount(11);
    // Each cell holds "c:r", so cell (2,4) reads "2:4" and any move or loss of text can be seen.
    for (int r = 0; r < grid_->RowCount(); ++r)
      for (int c = 0; c < grid_->ColCount(); ++c)
        grid_->SetCells(c, r, AnsiString((std::to_string(c) + ":" + std::to_string(r)).c_str()));
    grid_->OnSelectCell = TSelectCellEvent::Bind<&TLog::SelectCell>(&log_);
    grid_->OnTopLeftChanged = TNotifyEvent::Bind<&TLog::TopLeft>(&log_);
    form_->Show();
  }
  void TearDown() override {
    // The grid is owned by the form and goes with it, so it is not deleted on its own.
    delete form_.get();
    Application().Reset();
  }

  TComponentPtr<TForm> form_;
  TStringGrid* grid_;
  TLog log_;
};

TEST_F(GridTest, CountsKeepFixedCellsBelowThemAndCellsSurviveResizing) {
  EXPECT_EQ(grid_->VisibleRowCount(), 4);
  // With 4 columns the fixed count stops at 3, and the current cell moves onto column 3, the only
  // one left that is not fixed.
  grid_->SetFixedCols(9);  // at most one less than the count
  EXPECT_EQ(grid_->FixedCols(), 3);
  EXPECT_EQ(grid_->Col(), 3);  // the current cell left the fixed columns
  grid_->SetFixedCols(1);
  // Shrinking to 2 columns drops the text of columns 2 and 3, and growing back to 4 does not
  // restore it.
  grid_->SetColCount(2);
  EXPECT_EQ(grid_->Cells(1, 5), "1:5");
  EXPECT_EQ(grid_->Cells(3, 5), "");  // gone with its column
  grid_->SetColCount(4);
  EXPECT_EQ(grid_->Cells(3, 5), "");
  EXPECT_EQ(grid_->ColWidthsText(), "64,64,64,64");
  grid_->SetColWidths(2, 120);
  grid_->SetColWidths(9, 1);  // out of range: ignored
  EXPECT_EQ(grid_->ColWidthsText(), "64,64,120,64");
  grid_->SetCells(7, 7, "x");  // out of range: ignored
  EXPECT_EQ(grid_->Cells(7, 7), "");
  // Rows cannot drop below 1, and FixedRows follows down to 0 so that it stays below the row
  // count.
  grid_->SetRowCount(0);
  EXPECT_EQ(grid_->RowCount(), 1);
  EXPECT_EQ(grid_->FixedRows(), 0);
}

TEST_F(GridTest, MovesAskOnSelectCellAndKeepTheCurrentRowInView) {
  const struct {
    const char* name;
    Word key;
    TShiftState shift;
    int refuseRow;
    int col, row, top;
    std::vector<std::string> events;
  } steps[] = {
      {"down", VK_DOWN, {}, -1, 1, 2, 1, {"select 1,2"}},
      {"refused", VK_DOWN, {}, 3, 1, 2, 1, {"select 1,3"}},
      {"page down scrolls", VK_NEXT, {}, -1, 1, 6, 3, {"select 1,6", "top 3"}},
      {"Ctrl+End", VK_END, {ssCtrl}, -1, 3, 10, 7, {"select 3,10", "top 7"}},
      {"right at the edge stays", VK_RIGHT, {}, -1, 3, 10, 7, {}},
      {"Ctrl+Home", VK_HOME, {ssCtrl}, -1, 1, 1, 1, {"select 1,1", "top 1"}},
      {"up never reaches the fixed row", VK_UP, {}, -1, 1, 1, 1, {}},
  };
  form_->SetActiveControl(grid_);
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    log_.entries.clear();
    log_.refuseRow = s.refuseRow;
    // A key that is not handled ends the test here, because every later step depends on the
    // position this one reached.
    ASSERT_TRUE(Application().DispatchKey(form_.get(), s.key, s.shift));
    EXPECT_EQ(grid_->Col(), s.col);
    EXPECT_EQ(grid_->Row(), s.row);
    EXPECT_EQ(grid_->TopRow(), s.top);
    EXPECT_EQ(log_.entries, s.events);
  }
}

TEST_F(GridTest, ScrollingKeepsTheLastPageFullAndUserInputIsCheckedFirst) {
  // Both values run past the ends and are clamped: the top stays between 1, the first non-fixed
  // row, and 7, the last top row that still fills all 4 visible rows.
  EXPECT_TRUE(grid_->UserScroll(50));
  EXPECT_EQ(grid_->TopRow(), 7);  // rows 7..10 fill the grid
  EXPECT_TRUE(grid_->UserScroll(-3));
  EXPECT_EQ(grid_->TopRow(), 1);
  EXPECT_FALSE(grid_->UserSelectCell(0, 2));  // a fixed cell
  // Row 11 is past the last row, 10.
  EXPECT_FALSE(grid_->UserSelectCell(1, 11));
  grid_->SetEnabled(false);
  EXPECT_FALSE(grid_->UserScroll(3));
  // Enabling the grid again keeps the edit checks below from failing only because the grid is
  // disabled.
  grid_->SetEnabled(true);

  EXPECT_FALSE(grid_->UserEditCell(1, 1, "typed"));  // no goEditing
  // Options is a copy: it is changed and then set back to take effect.
  TGridOptions options = grid_->Options();
  options.Include(goEditing);
  grid_->SetOptions(options);
  EXPECT_FALSE(grid_->UserEditCell(0, 1, "typed"));  // fixed
  EXPECT_TRUE(grid_->UserEditCell(1, 1, "typed"));
  EXPECT_EQ(grid_->Cells(1, 1), "typed");
}

TEST_F(GridTest, TabWalksTheCellsOnlyWithGoTabs) {
  form_->SetActiveControl(grid_);
  // Column 3 is the last one, so the next Tab has to wrap to the next row.
  grid_->MoveTo(3, 1);
  // Without goTabs the grid does not ask for Tab.
  EXPECT_FALSE(grid_->WantsKey(VK_TAB, {}));
  TGridOptions options = grid_->Options();
  options.Include(goTabs);
  grid_->SetOptions(options);
  ASSERT_TRUE(Application().DispatchKey(form_.get(), VK_TAB, {}));
  EXPECT_EQ(grid_->Col(), 1);  // the next row's first non-fixed cell
  EXPECT_EQ(grid_->Row(), 2);
  EXPECT_EQ(form_->ActiveControl(), grid_);
  ASSERT_TRUE(Application().DispatchKey(form_.get(), VK_TAB, {ssShift}));
  // Shift+Tab from (1,2) goes back to the last cell of the row before.
  EXPECT_EQ(grid_->Col(), 3);
  EXPECT_EQ(grid_->Row(), 1);
}

TEST_F(GridTest, RendererSeesTheVisibleRowsAsDrawn) {
  grid_->SetCells(2, 4, "-12.50");
  grid_->OnDrawCell = TDrawCellEvent::Bind<&TLog::DrawCell>(&log_);
  // With the top at 3, the renderer gets the fixed row 0 followed by rows 3..6. Entry 2 is
  // therefore row 4, whose column 2 holds the negative amount.
  grid_->SetTopRow(3);
  RenderProperties p = RenderPropertiesOf(*grid_);
  EXPECT_EQ(p.at("VisibleRows.Count").Integer, 5);  // the fixed row and rows 3..6
  EXPECT_EQ(p.at("VisibleRows_0.Row").Integer, 0);
  EXPECT_EQ(p.at("VisibleRows_1.Row").Integer, 3);
  // Cells and FontColors hold one line per column, each ending in CRLF; only column 2 of row 4 is
  // red.
  EXPECT_EQ(p.at("VisibleRows_2.Cells").Text, AnsiString("0:4\r\n1:4\r\n-12.50\r\n3:4\r\n"));
  EXPECT_EQ(p.at("VisibleRows_2.FontColors").Text,
            AnsiString((std::to_string(ColorToRGB(grid_->Font()->Color())) + "\r\n" +
                        std::to_string(ColorToRGB(grid_->Font()->Color())) + "\r\n" + std::to_string(ColorToRGB(clRed)) +
                        "\r\n" + std::to_string(ColorToRGB(grid_->Font()->Color())) + "\r\n")
                           .c_str()));
  // Only the first colour is compared, the fixed row's first cell, whose background is clBtnFace
  // turned into RGB.
  EXPECT_EQ(p.at("VisibleRows_0.Colors").Text.Bytes().substr(0, std::to_string(ColorToRGB(clBtnFace)).size()),
            std::to_string(ColorToRGB(clBtnFace)));
  EXPECT_EQ(p.at("ColWidths").Text, "64,64,64,64");

  // A cell in view marks the rows; one out of view does not.
  grid_->TakeChanges();
  grid_->SetCells(1, 9, "hidden");
  EXPECT_TRUE(grid_->TakeChanges().empty());
  grid_->SetCells(1, 5, "shown");
  EXPECT_EQ(grid_->TakeChanges(), std::vector<AnsiString>{"VisibleRows"});
}

}  // namespace platform::gridtest
