/*
 * Implements the string grid declared in Grids.h, its registration with the type system and the
 * row objects the renderer reads. The counts, fixed counts, sizes, texts, current cell (col_,
 * row_) and topRow_ live in TStringGrid. Every setter clamps its value, reshapes or re-clamps as
 * needed, and marks "VisibleRows" changed. TGridRows rebuilds its TGridRow objects from
 * CellDisplay each time its count is asked for. While the form is loading, clamping of the current
 * cell, scrolling and the select and top-left events are held back, and Loaded does the clamping
 * once all properties are read.
 */
#include "platform/ui/Grids.h"

#include <algorithm>
#include <string>

#include "platform/component/ClassBuilder.h"
#include "platform/component/ComponentPtr.h"

namespace platform {

// The names are listed in the order of TGridOption's enumerators, and the function-local static
// builds the type info once, on the first call.
const TTypeInfo& EnumTypeInfo(TGridOption) {
  static const TTypeInfo t = TTypeInfo::Enumeration(
      "TGridOption", {"goFixedVertLine", "goFixedHorzLine", "goVertLine", "goHorzLine", "goRangeSelect",
                      "goDrawFocusSelected", "goRowSizing", "goColSizing", "goRowMoving", "goColMoving", "goEditing",
                      "goTabs", "goRowSelect", "goAlwaysShowEditor", "goThumbTracking"});
  return t;
}

const TTypeInfo& SetTypeInfo(TGridOptions) {
  // The set type is built on the enumeration's info, so both describe the same elements.
  static const TTypeInfo t = TTypeInfo::Set("TGridOptions", EnumTypeInfo(TGridOption{}));
  return t;
}

namespace {

// Counts never grow beyond this: a language file or a setting cannot make
// a grid exhaust memory.
constexpr int kMaxCount = 65536;

// Turns an integer, here a resolved colour, into its decimal text.
AnsiString Number(long long v) { return AnsiString(std::to_string(v).c_str()); }

}  // namespace

// --- TGridRow, TGridRows ---

const TClassInfo& TGridRow::StaticClass() {
  // Every row property has a null setter, so the renderer can read a row but not write it.
  static const TClassInfo info = TClassBuilder<TGridRow>("TGridRow", TPersistent::StaticClass())
                                     .Integer("Row", &TGridRow::Row, nullptr)
                                     .Integer("Height", &TGridRow::Height, nullptr)
                                     .Strings("Cells", &TGridRow::Cells)
                                     .Strings("Colors", &TGridRow::Colors)
                                     .Strings("FontColors", &TGridRow::FontColors)
                                     .Strings("Alignments", &TGridRow::Alignments)
                                     .Strings("Checks", &TGridRow::Checks)
                                     .Build();
  return info;
}

const TClassInfo& TGridRows::StaticClass() {
  static const TClassInfo info = TClassBuilder<TGridRows>("TGridRows", TPersistent::StaticClass()).Build();
  return info;
}

// Example: with FixedRows 1, TopRow 3, VisibleRowCount 4 and RowCount 5, last is min(5, 7) = 5,
// giving rows 0, 3 and 4. The old TGridRow objects are destroyed here, so pointers from an earlier
// ItemAt do not survive the next count.
int TGridRows::ItemCount() const {
  // Rebuilt on every count: the renderer asks for the count first, then
  // for each row.
  std::vector<int> rows;
  for (int r = 0; r < grid_->FixedRows(); ++r) rows.push_back(r);
  const int last = std::min(grid_->RowCount(), grid_->TopRow() + grid_->VisibleRowCount());
  for (int r = grid_->TopRow(); r < last; ++r) rows.push_back(r);
  rows_.clear();
  for (int r : rows) {
    auto row = std::make_unique<TGridRow>();
    row->row_ = r;
    row->height_ = grid_->RowHeights(r);
    for (int c = 0; c < grid_->ColCount(); ++c) {
      const TGridCellDisplay d = grid_->CellDisplay(c, r);
      row->cells_->Add(d.Text);
      // The colours go out as RGB numbers, so the system colours are already resolved for the
      // renderer.
      row->colors_->Add(Number(ColorToRGB(d.Color)));
      row->fontColors_->Add(Number(ColorToRGB(d.FontColor)));
      row->alignments_->Add(d.Alignment == taCenter ? "C" : d.Alignment == taRightJustify ? "R" : "L");
      row->checks_->Add(d.Check < 0 ? "" : d.Check ? "1" : "0");
    }
    rows_.push_back(std::move(row));
  }
  return static_cast<int>(rows_.size());
}

// Reads the rows built by the last ItemCount. Before any count, or for an index outside them, it
// returns null.
TPersistent* TGridRows::ItemAt(int index) const {
  if (index < 0 || index >= static_cast<int>(rows_.size())) return nullptr;
  return rows_[static_cast<std::size_t>(index)].get();
}

// --- TStringGrid ---

const TClassInfo& TStringGrid::StaticClass() {
  // The defaults given here match the member initializers in Grids.h. ColWidths and VisibleRows
  // are read-only, for the renderer.
  static const TClassInfo info =
      TClassBuilder<TStringGrid>("TStringGrid", TWinControl::StaticClass())
          .Enumeration("Align", &TStringGrid::Align, &TStringGrid::SetAlign).Default(alNone)
          .Integer("ColCount", &TStringGrid::ColCount, &TStringGrid::SetColCount).Default(5)
          .Integer("RowCount", &TStringGrid::RowCount, &TStringGrid::SetRowCount).Default(5)
          .Integer("FixedCols", &TStringGrid::FixedCols, &TStringGrid::SetFixedCols).Default(1)
          .Integer("FixedRows", &TStringGrid::FixedRows, &TStringGrid::SetFixedRows).Default(1)
          .Integer("DefaultColWidth", &TStringGrid::DefaultColWidth, &TStringGrid::SetDefaultColWidth).Default(64)
          .Integer("DefaultRowHeight", &TStringGrid::DefaultRowHeight, &TStringGrid::SetDefaultRowHeight).Default(24)
          .Integer("FixedColor", ColorTypeInfo(), &TStringGrid::FixedColor, &TStringGrid::SetFixedColor)
          .Default(clBtnFace)
          .Set("Options", &TStringGrid::Options, &TStringGrid::SetOptions)
          .Default(TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect})
          .Integer("Col", &TStringGrid::Col, &TStringGrid::SetCol)
          .Integer("Row", &TStringGrid::Row, &TStringGrid::SetRow)
          .Integer("TopRow", &TStringGrid::TopRow, &TStringGrid::SetTopRow)
          .String("ColWidths", &TStringGrid::ColWidthsText, nullptr)
          .Object("VisibleRows", &TStringGrid::VisibleRows)
          .Event("OnDblClick", &TStringGrid::OnDblClick)
          .Event("OnDrawCell", &TStringGrid::OnDrawCell)
          .Event("OnSelectCell", &TStringGrid::OnSelectCell)
          .Event("OnSetEditText", &TStringGrid::OnSetEditText)
          .Event("OnTopLeftChanged", &TStringGrid::OnTopLeftChanged)
          .Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TStringGrid);

// Reshape sizes the vectors to the initial 5 x 5 before the bounds are set.
TStringGrid::TStringGrid(TComponent* owner)
    : TWinControl(owner), visibleRows_(std::make_unique<TGridRows>(this)) {
  Reshape();
  SetBounds(0, 0, 320, 120);
  SetColor(clWindow);
}

TStringGrid::~TStringGrid() = default;

// The resizes keep existing widths, heights and texts where they still fit. New columns and rows
// take the current default size, and new cells are empty.
void TStringGrid::Reshape() {
  colWidths_.resize(static_cast<std::size_t>(colCount_), defaultColWidth_);
  rowHeights_.resize(static_cast<std::size_t>(rowCount_), defaultRowHeight_);
  cells_.resize(static_cast<std::size_t>(rowCount_));
  for (auto& row : cells_) row.resize(static_cast<std::size_t>(colCount_));
  if (!Loading()) ClampCurrent();
  MarkChanged("ColWidths");
  RowsChanged();
}

// Example: with ColCount 3, FixedCols 1 and Col 7, the clamp gives 7 → 2. The min keeps the bounds
// ordered if the fixed count were not below the count. SetTopRow re-clamps the old top for the new
// sizes, and KeepRowInView then scrolls to the current row.
void TStringGrid::ClampCurrent() {
  // The current cell stays a non-fixed cell (the fixed one when the grid
  // has no other).
  ChangeProperty(col_, std::clamp(col_, std::min(fixedCols_, colCount_ - 1), colCount_ - 1), "Col");
  ChangeProperty(row_, std::clamp(row_, std::min(fixedRows_, rowCount_ - 1), rowCount_ - 1), "Row");
  SetTopRow(topRow_);
  KeepRowInView();
}

// The early return skips the reshape when the count is unchanged. The fixed count is lowered
// before Reshape so that fixed < count holds; for example, ColCount 5 → 1 with FixedCols 1 makes
// FixedCols 0.
void TStringGrid::SetColCount(int v) {
  v = std::clamp(v, 1, kMaxCount);
  if (!ChangeProperty(colCount_, v, "ColCount")) return;
  if (fixedCols_ >= v) ChangeProperty(fixedCols_, v - 1, "FixedCols");
  Reshape();
}

void TStringGrid::SetRowCount(int v) {
  v = std::clamp(v, 1, kMaxCount);
  if (!ChangeProperty(rowCount_, v, "RowCount")) return;
  if (fixedRows_ >= v) ChangeProperty(fixedRows_, v - 1, "FixedRows");
  Reshape();
}

// Columns do not change what rows are visible, but they change each cell's fixed state and
// colours, hence RowsChanged.
void TStringGrid::SetFixedCols(int v) {
  v = std::clamp(v, 0, colCount_ - 1);
  if (!ChangeProperty(fixedCols_, v, "FixedCols")) return;
  if (!Loading()) ClampCurrent();
  RowsChanged();
}

void TStringGrid::SetFixedRows(int v) {
  v = std::clamp(v, 0, rowCount_ - 1);
  if (!ChangeProperty(fixedRows_, v, "FixedRows")) return;
  if (!Loading()) ClampCurrent();
  RowsChanged();
}

// This also overwrites widths set one by one through SetColWidths. Widths do not affect the rows,
// so only "ColWidths" is marked.
void TStringGrid::SetDefaultColWidth(int v) {
  v = std::max(0, v);
  if (!ChangeProperty(defaultColWidth_, v, "DefaultColWidth")) return;
  std::fill(colWidths_.begin(), colWidths_.end(), v);
  MarkChanged("ColWidths");
}

// Row heights decide how many rows fit and the largest top row, so the current cell and top row
// are clamped again.
void TStringGrid::SetDefaultRowHeight(int v) {
  v = std::max(0, v);
  if (!ChangeProperty(defaultRowHeight_, v, "DefaultRowHeight")) return;
  std::fill(rowHeights_.begin(), rowHeights_.end(), v);
  if (!Loading()) ClampCurrent();
  RowsChanged();
}

int TStringGrid::ColWidths(int col) const {
  return col >= 0 && col < colCount_ ? colWidths_[static_cast<std::size_t>(col)] : 0;
}

void TStringGrid::SetColWidths(int col, int width) {
  if (col < 0 || col >= colCount_) return;
  int& w = colWidths_[static_cast<std::size_t>(col)];
  // The comparison uses the clamped value, so a negative width on a column that is already 0 marks
  // nothing.
  if (w == std::max(0, width)) return;
  w = std::max(0, width);
  MarkChanged("ColWidths");
}

int TStringGrid::RowHeights(int row) const {
  return row >= 0 && row < rowCount_ ? rowHeights_[static_cast<std::size_t>(row)] : 0;
}

void TStringGrid::SetRowHeights(int row, int height) {
  if (row < 0 || row >= rowCount_) return;
  int& h = rowHeights_[static_cast<std::size_t>(row)];
  if (h == std::max(0, height)) return;
  h = std::max(0, height);
  RowsChanged();
}

// Example: widths 64, 64, 30 give "64,64,30"; a grid always has at least one column, so the text
// is never empty.
AnsiString TStringGrid::ColWidthsText() const {
  std::string out;
  for (int w : colWidths_) {
    if (!out.empty()) out += ',';
    out += std::to_string(w);
  }
  return AnsiString(out.c_str());
}

AnsiString TStringGrid::Cells(int col, int row) const {
  if (col < 0 || col >= colCount_ || row < 0 || row >= rowCount_) return AnsiString();
  return cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

void TStringGrid::SetCells(int col, int row, const AnsiString& text) {
  if (col < 0 || col >= colCount_ || row < 0 || row >= rowCount_) return;
  AnsiString& cell = cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
  if (cell == text) return;
  cell = text;
  // Only what is shown is sent; a cell out of view changes nothing there.
  if (row < fixedRows_ || (row >= topRow_ && row < topRow_ + VisibleRowCount())) RowsChanged();
}

// out is cleared first, so a row out of range leaves it empty.
void TStringGrid::GetRow(int row, TStringList& out) const {
  out.Clear();
  if (row < 0 || row >= rowCount_) return;
  for (const AnsiString& cell : cells_[static_cast<std::size_t>(row)]) out.Add(cell);
}

void TStringGrid::SetFixedColor(TColor v) {
  if (ChangeProperty(fixedColor_, v, "FixedColor")) RowsChanged();
}

// Example: Height 120 with one fixed row of 24 leaves space 96. With RowCount 3 and TopRow 1, rows
// 1 and 2 fit and leave 48, then 48 / 24 adds 2 more, giving 4. The result is at least 1 even when
// no row fits.
int TStringGrid::VisibleRowCount() const {
  int space = Height();
  for (int r = 0; r < fixedRows_; ++r) space -= RowHeights(r);
  int n = 0;
  for (int r = topRow_; r < rowCount_ && space >= RowHeights(r); ++r) {
    space -= RowHeights(r);
    ++n;
  }
  // Past the last row, the space left counts in default rows.
  if (defaultRowHeight_ > 0 && space > 0 && topRow_ + n >= rowCount_) n += space / defaultRowHeight_;
  return std::max(1, n);
}

// Example: Height 120, one fixed row of 24 and ten rows of 24 leave space 96. Taking rows 9, 8, 7
// and 6 uses it all, so maxTop is 6 and the top is clamped to 1..6.
void TStringGrid::SetTopRow(int row) {
  // The last page stays full: the top row is at most the first of the last
  // rows that just fill the space below the fixed rows.
  int space = Height();
  for (int r = 0; r < fixedRows_; ++r) space -= RowHeights(r);
  int maxTop = rowCount_;
  while (maxTop > fixedRows_ && space >= RowHeights(maxTop - 1)) space -= RowHeights(--maxTop);
  const int minTop = std::min(fixedRows_, rowCount_ - 1);
  maxTop = std::clamp(maxTop, minTop, rowCount_ - 1);
  row = std::clamp(row, minTop, maxTop);
  // When the top is unchanged, nothing is marked and OnTopLeftChanged does not run.
  if (!ChangeProperty(topRow_, row, "TopRow")) return;
  RowsChanged();
  if (!Loading()) OnTopLeftChanged(this);
}

// Example: with TopRow 1, 4 visible rows and Row 7, the top becomes 7 - 4 + 1 = 4, making row 7
// the last one shown.
void TStringGrid::KeepRowInView() {
  if (row_ < topRow_) SetTopRow(row_);
  else if (row_ >= topRow_ + VisibleRowCount()) SetTopRow(row_ - VisibleRowCount() + 1);
}

// Moving to the current cell succeeds without asking OnSelectCell.
bool TStringGrid::MoveTo(int col, int row) {
  if (col < fixedCols_ || col >= colCount_ || row < fixedRows_ || row >= rowCount_) return false;
  if (col == col_ && row == row_) return true;
  if (!Loading()) {
    bool canSelect = true;
    TComponentPtr<TStringGrid> self(this);
    OnSelectCell(this, col, row, canSelect);
    // The move fails when the handler refused it or when self no longer holds the grid after the
    // handler ran.
    if (!canSelect || !self) return false;
  }
  const bool rowChanged = ChangeProperty(row_, row, "Row");
  const bool colChanged = ChangeProperty(col_, col, "Col");
  if (!Loading()) KeepRowInView();
  // The focused cell is drawn apart.
  if (rowChanged || colChanged) RowsChanged();
  return true;
}

// With goRowSelect, the whole current row is selected but only (Col, Row) is focused. The
// highlight colours apply only when the grid has focus or goRowSelect or goDrawFocusSelected is
// set.
TGridCellDisplay TStringGrid::CellDisplay(int col, int row) const {
  TGridCellDisplay d;
  d.Text = Cells(col, row);
  TGridDrawState state;
  if (col < fixedCols_ || row < fixedRows_) {
    state.Include(gdFixed);
    d.Color = fixedColor_;
  } else {
    d.Color = Color();
    if (row == row_ && (col == col_ || options_.Contains(goRowSelect))) {
      state.Include(gdSelected);
      if (col == col_) state.Include(gdFocused);
      if (Focused() || options_.Contains(goRowSelect) || options_.Contains(goDrawFocusSelected)) {
        d.Color = clHighlight;
        d.FontColor = clHighlightText;
      }
    }
  }
  // Fixed cells take the font's colour. Non-fixed cells still at the default clWindowText take it
  // too, while the highlight text colour is kept.
  d.FontColor = state.Contains(gdFixed) ? Font()->Color() : d.FontColor;
  if (!state.Contains(gdFixed) && d.FontColor == clWindowText) d.FontColor = Font()->Color();
  // The handler gets a non-const sender, hence the const_cast, and what it leaves in d is what the
  // renderer shows.
  OnDrawCell(const_cast<TStringGrid*>(this), col, row, state, d);
  return d;
}

bool TStringGrid::TakesUserInput() const { return Showing() && EnabledChain(); }

// Click also runs when the user picks the current cell, because MoveTo returns true there.
bool TStringGrid::UserSelectCell(int col, int row) {
  if (!TakesUserInput()) return false;
  if (!MoveTo(col, row)) return false;
  Click();
  return true;
}

bool TStringGrid::UserScroll(int topRow) {
  if (!TakesUserInput()) return false;
  SetTopRow(topRow);
  return true;
}

// The edit goes through SetCells without asking OnSelectCell, and OnSetEditText gets the text as
// stored.
bool TStringGrid::UserEditCell(int col, int row, const AnsiString& text) {
  if (!TakesUserInput() || !options_.Contains(goEditing)) return false;
  if (col < fixedCols_ || col >= colCount_ || row < fixedRows_ || row >= rowCount_) return false;
  SetCells(col, row, text);
  OnSetEditText(this, col, row, text);
  return true;
}

bool TStringGrid::WantsKey(Word key, TShiftState shift) const {
  return key == VK_TAB && options_.Contains(goTabs) && !shift.Contains(ssCtrl);
}

// If the base class handler cleared the key, the grid does nothing with it.
void TStringGrid::KeyDown(Word& key, TShiftState shift) {
  TWinControl::KeyDown(key, shift);
  if (key == 0) return;
  const bool ctrl = shift.Contains(ssCtrl);
  int col = col_, row = row_;
  switch (key) {
    case VK_UP: --row; break;
    case VK_DOWN: ++row; break;
    case VK_LEFT: --col; break;
    case VK_RIGHT: ++col; break;
    case VK_PRIOR: row -= VisibleRowCount(); break;
    case VK_NEXT: row += VisibleRowCount(); break;
    // Without Ctrl, Home and End move only the column; with Ctrl, they also move the row.
    case VK_HOME: if (ctrl) row = fixedRows_; col = fixedCols_; break;
    case VK_END: if (ctrl) row = rowCount_ - 1; col = colCount_ - 1; break;
    case VK_TAB:
      if (!WantsKey(key, shift)) return;
      // Tab walks the row, then goes on at the start of the next one.
      if (shift.Contains(ssShift)) {
        // Example: with ColCount 5 and FixedCols 1, Tab at column 4 goes to column 1 of the next
        // row, and Shift+Tab at column 1 goes to column 4 of the row above.
        if (--col < fixedCols_) col = colCount_ - 1, --row;
      } else if (++col >= colCount_) {
        col = fixedCols_, ++row;
      }
      break;
    default: return;
  }
  // The key is consumed even if MoveTo then refuses the move. On the last row, a Tab wrap is
  // clamped back onto that row, at its first non-fixed column.
  key = 0;
  col = std::clamp(col, std::min(fixedCols_, colCount_ - 1), colCount_ - 1);
  row = std::clamp(row, std::min(fixedRows_, rowCount_ - 1), rowCount_ - 1);
  MoveTo(col, row);
}

// The clamping held back during loading is done here, once every count and size is known.
void TStringGrid::Loaded() {
  TWinControl::Loaded();
  ClampCurrent();
}

// A new height changes how many rows fit and the largest top row, so the top is re-clamped and the
// current row kept in view.
void TStringGrid::Resize() {
  TWinControl::Resize();
  SetTopRow(topRow_);
  KeepRowInView();
  RowsChanged();
}

}  // namespace platform
