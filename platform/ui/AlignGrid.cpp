/*
 * Adds per-cell and per-column formatting and in-place editors (text, pick list, check box) to a
 * string grid. Formats live in two sparse maps, one keyed by (row, col) and one by column. Lookups
 * fall back from the cell to the column to fixed defaults, and each setter creates its entry on
 * demand and marks "VisibleRows" changed. The editor's state (mode, kind, text, dropped-down flag,
 * pick items, pick index) is published through ChangeProperty: ShowEditor fills it, CommitEditor
 * validates through OnValidateEdit and stores through StoreCell, and HideEditor resets it. KeyDown
 * handles commands and navigation, and KeyPress handles typed characters, joining double-byte
 * pairs before they reach the edit text. MoveTo commits or closes an open editor before the base
 * grid moves.
 */
#include "platform/ui/AlignGrid.h"

#include <algorithm>

#include "platform/component/ClassBuilder.h"
#include "platform/component/ComponentPtr.h"
#include "platform/core/CodePage.h"

namespace platform {

// The names are listed in the same order as the enum declares its values, ekText first and ekNone
// last.
const TTypeInfo& EnumTypeInfo(TCellEditorKind) {
  static const TTypeInfo t =
      TTypeInfo::Enumeration("TCellEditorKind", {"ekText", "ekPickList", "ekCheckBox", "ekNone"});
  return t;
}

const TClassInfo& TStringAlignGrid::StaticClass() {
  // The editor properties are registered with a null setter. This class changes them only through
  // ChangeProperty, under the same names given here.
  static const TClassInfo info =
      TClassBuilder<TStringAlignGrid>("TStringAlignGrid", TStringGrid::StaticClass())
          .Boolean("EditorMode", &TStringAlignGrid::EditorMode, nullptr)
          .Enumeration("EditorKind", &TStringAlignGrid::EditorKind, nullptr)
          .String("EditText", &TStringAlignGrid::EditText, nullptr)
          .Boolean("DroppedDown", &TStringAlignGrid::DroppedDown, nullptr)
          .Strings("PickItems", &TStringAlignGrid::PickItems)
          .Integer("PickIndex", &TStringAlignGrid::PickIndex, nullptr)
          .Event("OnValidateEdit", &TStringAlignGrid::OnValidateEdit)
          .Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TStringAlignGrid);

TStringAlignGrid::TStringAlignGrid(TComponent* owner) : TStringGrid(owner) {}

TStringAlignGrid::~TStringAlignGrid() = default;

// --- formats ---

const TStringAlignGrid::CellFormat* TStringAlignGrid::FindCell(int col, int row) const {
  // The key is (row, col), the reverse of the parameter order, so entries sort row by row.
  auto it = cells_.find({row, col});
  return it == cells_.end() ? nullptr : &it->second;
}

// operator[] default-constructs a CellFormat when none exists, so this creates entries. Read-only
// paths use FindCell instead so the map does not grow.
TStringAlignGrid::CellFormat& TStringAlignGrid::Cell(int col, int row) { return cells_[{row, col}]; }

const TStringAlignGrid::ColFormat* TStringAlignGrid::FindCol(int col) const {
  auto it = cols_.find(col);
  return it == cols_.end() ? nullptr : &it->second;
}

// Like Cell: creates a default ColFormat on first use.
TStringAlignGrid::ColFormat& TStringAlignGrid::Column(int col) { return cols_[col]; }

TAlignment TStringAlignGrid::ColAlignment(int col) const {
  const ColFormat* c = FindCol(col);
  return c ? c->alignment : taLeftJustify;
}

void TStringAlignGrid::SetColAlignment(int col, TAlignment a) {
  // Columns out of range are ignored without notice; the same holds for every setter below.
  if (col < 0 || col >= ColCount()) return;
  Column(col).alignment = a;
  MarkChanged("VisibleRows");
}

TAlignment TStringAlignGrid::CellAlignment(int col, int row) const {
  const CellFormat* f = FindCell(col, row);
  // Only hasAlignment makes the cell's own value count. A cell entry created by SetCellColor keeps
  // taLeftJustify in its field but still falls back to the column.
  return f && f->hasAlignment ? f->alignment : ColAlignment(col);
}

void TStringAlignGrid::SetCellAlignment(int col, int row, TAlignment a) {
  if (col < 0 || col >= ColCount() || row < 0 || row >= RowCount()) return;
  CellFormat& f = Cell(col, row);
  f.hasAlignment = true;
  f.alignment = a;
  MarkChanged("VisibleRows");
}

void TStringAlignGrid::SetCellColor(int col, int row, TColor color) {
  if (col < 0 || col >= ColCount() || row < 0 || row >= RowCount()) return;
  // Storing clDefault leaves the entry in the map, but CellDisplay then treats the cell as having
  // no colour of its own.
  Cell(col, row).color = color;
  MarkChanged("VisibleRows");
}

void TStringAlignGrid::SetCellFontColor(int col, int row, TColor color) {
  if (col < 0 || col >= ColCount() || row < 0 || row >= RowCount()) return;
  Cell(col, row).fontColor = color;
  MarkChanged("VisibleRows");
}

void TStringAlignGrid::SetColColor(int col, TColor color) {
  if (col < 0 || col >= ColCount()) return;
  Column(col).color = color;
  MarkChanged("VisibleRows");
}

TCellEditorKind TStringAlignGrid::ColEditor(int col) const {
  const ColFormat* c = FindCol(col);
  return c ? c->editor : ekText;
}

void TStringAlignGrid::SetColEditor(int col, TCellEditorKind kind) {
  if (col < 0 || col >= ColCount()) return;
  Column(col).editor = kind;
  MarkChanged("VisibleRows");
}

TCellEditorKind TStringAlignGrid::CellEditor(int col, int row) const {
  const CellFormat* f = FindCell(col, row);
  return f && f->hasEditor ? f->editor : ColEditor(col);
}

void TStringAlignGrid::SetCellEditor(int col, int row, TCellEditorKind kind) {
  if (col < 0 || col >= ColCount() || row < 0 || row >= RowCount()) return;
  CellFormat& f = Cell(col, row);
  f.hasEditor = true;
  f.editor = kind;
  MarkChanged("VisibleRows");
}

// No range check is needed, since only an existing entry is touched. The editor and pick list are
// cleared together; alignment and colours stay.
void TStringAlignGrid::ClearCellEditor(int col, int row) {
  auto it = cells_.find({row, col});
  if (it == cells_.end()) return;
  it->second.hasEditor = false;
  it->second.hasPickList = false;
  it->second.pickList.clear();
  MarkChanged("VisibleRows");
}

// Columns have no hasPickList flag: an empty vector is a column with no list.
void TStringAlignGrid::SetColPickList(int col, std::vector<AnsiString> lines) {
  if (col < 0 || col >= ColCount()) return;
  Column(col).pickList = std::move(lines);
  MarkChanged("VisibleRows");
}

void TStringAlignGrid::SetCellPickList(int col, int row, std::vector<AnsiString> lines) {
  if (col < 0 || col >= ColCount() || row < 0 || row >= RowCount()) return;
  CellFormat& f = Cell(col, row);
  f.hasPickList = true;
  f.pickList = std::move(lines);
  MarkChanged("VisibleRows");
}

const std::vector<AnsiString>& TStringAlignGrid::PickListOf(int col, int row) const {
  // A static empty list, so the returned reference stays valid when neither the cell nor the
  // column has lines.
  static const std::vector<AnsiString> kNone;
  if (const CellFormat* f = FindCell(col, row); f && f->hasPickList) return f->pickList;
  const ColFormat* c = FindCol(col);
  return c ? c->pickList : kNone;
}

// Splits at the first tab: "a\tb" gives display "a"; "a\tb\tc" gives "a"; a line with no tab is
// returned whole.
AnsiString TStringAlignGrid::PickDisplay(const AnsiString& line) {
  const std::string& s = line.Bytes();
  const auto tab = s.find('\t');
  return tab == std::string::npos ? line : AnsiString(s.substr(0, tab).c_str());
}

// The counterpart of PickDisplay: "a\tb\tc" gives "b\tc", and a line with no tab is its own stored
// value.
AnsiString TStringAlignGrid::PickValue(const AnsiString& line) {
  const std::string& s = line.Bytes();
  const auto tab = s.find('\t');
  return tab == std::string::npos ? line : AnsiString(s.substr(tab + 1).c_str());
}

void TStringAlignGrid::ClearCellFormats() {
  // The editor is closed first, because the kind and lines it was opened with may come from the
  // entries being dropped.
  HideEditor();
  cells_.clear();
  MarkChanged("VisibleRows");
}

TGridCellDisplay TStringAlignGrid::CellDisplay(int col, int row) const {
  // Alignment is applied to every cell, fixed ones included. Editors and own colours apply only to
  // non-fixed cells.
  TGridCellDisplay d = TStringGrid::CellDisplay(col, row);
  d.Alignment = CellAlignment(col, row);
  const bool fixed = col < FixedCols() || row < FixedRows();
  if (fixed) return d;
  const TCellEditorKind kind = CellEditor(col, row);
  if (kind == ekCheckBox) {
    // Only text exactly equal to kChecked shows as checked; empty or any other text shows
    // unchecked.
    d.Check = Cells(col, row) == kChecked ? 1 : 0;
  } else if (kind == ekPickList) {
    // The display part of the line whose stored part the cell holds.
    for (const AnsiString& line : PickListOf(col, row)) {
      // The first line whose stored part matches wins. A value that matches no line is shown as
      // stored.
      if (PickValue(line) == d.Text) {
        d.Text = PickDisplay(line);
        break;
      }
    }
  }
  // The base display marks the highlighted current cell with clHighlight. Own colours never
  // replace it, so the selection stays visible.
  const bool highlighted = d.Color == clHighlight;
  if (!highlighted) {
    const CellFormat* f = FindCell(col, row);
    const ColFormat* c = FindCol(col);
    if (f && f->color != clDefault) d.Color = f->color;
    else if (c && c->color != clDefault) d.Color = c->color;
    // Font colour comes only from the cell; ColFormat has no font colour.
    if (f && f->fontColor != clDefault) d.FontColor = f->fontColor;
  }
  return d;
}

// --- editor ---

bool TStringAlignGrid::Editable(int col, int row) const {
  // Needs goEditing, a non-fixed in-range cell and an editor other than ekNone.
  return Options().Contains(goEditing) && col >= FixedCols() && col < ColCount() && row >= FixedRows() &&
         row < RowCount() && CellEditor(col, row) != ekNone;
}

void TStringAlignGrid::SetEditorState(bool mode, TCellEditorKind kind, const AnsiString& text, bool dropped) {
  // All four published fields are set in one call, each through ChangeProperty under its property
  // name.
  ChangeProperty(editorMode_, mode, "EditorMode");
  ChangeProperty(editorKind_, kind, "EditorKind");
  ChangeProperty(editText_, text, "EditText");
  ChangeProperty(droppedDown_, dropped, "DroppedDown");
}

void TStringAlignGrid::SetPickIndex(int index) { ChangeProperty(pickIndex_, index, "PickIndex"); }

bool TStringAlignGrid::ShowEditor() {
  // Always works on the current cell.
  const int col = Col(), row = Row();
  if (!Editable(col, row)) return false;
  const TCellEditorKind kind = CellEditor(col, row);
  if (kind == ekCheckBox) return false;  // toggled, never opened
  if (kind == ekPickList) {
    const std::vector<AnsiString>& lines = PickListOf(col, row);
    pickItems_->Clear();
    int index = -1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      pickItems_->Add(PickDisplay(lines[i]));
      // pickItems_ gets the display parts in line order, so an index into it is also an index into
      // lines. The index is the first line whose stored part equals the cell text, or -1 when none
      // does, leaving the list dropped with nothing chosen.
      if (index < 0 && PickValue(lines[i]) == Cells(col, row)) index = static_cast<int>(i);
    }
    MarkChanged("PickItems");
    SetPickIndex(index);
    SetEditorState(true, ekPickList, Cells(col, row), true);
    return true;
  }
  SetEditorState(true, ekText, Cells(col, row), false);
  return true;
}

void TStringAlignGrid::StoreCell(int col, int row, const AnsiString& value) {
  // The cell text is set first, then OnSetEditText reports the new value.
  SetCells(col, row, value);
  OnSetEditText(this, col, row, value);
}

bool TStringAlignGrid::CommitEditor() {
  // With nothing open there is nothing to keep, so callers such as MoveTo go on.
  if (!editorMode_) return true;
  const AnsiString text = editText_;
  const int col = Col(), row = Row();
  // A pick-list editor, or unchanged text, closes without OnValidateEdit and without storing.
  if (editorKind_ != ekText || text == Cells(col, row)) {
    HideEditor();
    return true;
  }
  bool accept = true;
  TComponentPtr<TStringAlignGrid> self(this);
  OnValidateEdit(this, col, row, text, accept);
  // The handler may free the grid; self then reads empty, and false returns before any member is
  // touched.
  if (!self) return false;
  // On refusal the editor stays open with editText_ as typed.
  if (!accept) return false;
  // The editor is hidden before storing, so an OnSetEditText handler sees it closed.
  HideEditor();
  StoreCell(col, row, text);
  return true;
}

void TStringAlignGrid::HideEditor() {
  // Returns early when nothing is open, so PickItems and PickIndex are not announced again.
  if (!editorMode_ && !droppedDown_) return;
  SetEditorState(false, ekText, AnsiString(), false);
  pickItems_->Clear();
  MarkChanged("PickItems");
  SetPickIndex(-1);
}

bool TStringAlignGrid::MoveTo(int col, int row) {
  // Staying on the current cell needs no commit.
  if (col == Col() && row == Row()) return TStringGrid::MoveTo(col, row);
  // A move keeps what the text editor holds and closes a dropped list.
  if (editorMode_) {
    TComponentPtr<TStringAlignGrid> self(this);
    // Only a text editor is committed; a refused text refuses the move. A dropped list is just
    // closed, so its highlighted line is not taken.
    if (editorKind_ == ekText && !CommitEditor()) return false;
    if (!self) return false;
    HideEditor();
  }
  return TStringGrid::MoveTo(col, row);
}

// --- the user ---

bool TStringAlignGrid::UserEditText(int col, int row, const AnsiString& text) {
  // TakeInput needs the grid showing and enabled up its parent chain. The coordinates must name
  // the current cell.
  if (!TakeInput() || !editorMode_ || editorKind_ != ekText || col != Col() || row != Row()) return false;
  ChangeProperty(editText_, text, "EditText");
  return true;
}

bool TStringAlignGrid::UserPick(int index) {
  if (!TakeInput() || !droppedDown_) return false;
  const std::vector<AnsiString>& lines = PickListOf(Col(), Row());
  // The index is checked against the lines in force now, not the pickItems_ built when the list
  // dropped down.
  if (index < 0 || index >= static_cast<int>(lines.size())) return false;
  // The value, col and row are read before HideEditor resets the editor state.
  const AnsiString value = PickValue(lines[static_cast<std::size_t>(index)]);
  const int col = Col(), row = Row();
  HideEditor();
  // Choosing the line the cell already holds stores nothing and fires no OnSetEditText.
  if (value != Cells(col, row)) StoreCell(col, row, value);
  return true;
}

bool TStringAlignGrid::UserToggle(int col, int row) {
  if (!TakeInput() || !Editable(col, row) || CellEditor(col, row) != ekCheckBox) return false;
  if (col != Col() || row != Row()) {
    // Toggling another cell moves there first. A move refused because the open editor's text is
    // refused cancels the toggle.
    if (!MoveTo(col, row)) return false;
  }
  // Any text other than kChecked becomes kChecked: empty gives "1", and "1" gives "0".
  StoreCell(col, row, Cells(col, row) == kChecked ? kUnchecked : kChecked);
  return true;
}

bool TStringAlignGrid::WantsKey(Word key, TShiftState shift) const {
  // Claiming Return and Escape keeps the form from acting on them: DispatchKey tests WantsKey
  // before Tab moves focus, and DispatchChar before Enter moves to the next control.
  if (editorMode_ && (key == VK_RETURN || key == VK_ESCAPE)) return true;
  if (key == VK_RETURN && Editable(Col(), Row())) return true;
  return TStringGrid::WantsKey(key, shift);
}

void TStringAlignGrid::KeyDown(Word& key, TShiftState shift) {
  // TWinControl::KeyDown runs first, skipping TStringGrid's; a key it sets to 0 is consumed.
  TWinControl::KeyDown(key, shift);
  if (key == 0) return;
  // Watches whether the grid is freed while the key is handled, so the base grid is not called on
  // a freed object.
  TComponentPtr<TStringAlignGrid> self(this);
  const int col = Col(), row = Row();
  const bool alt = shift.Contains(ssAlt);
  if (droppedDown_) {
    const int count = PickItems()->Count();
    switch (key) {
      case VK_UP:
        if (alt) HideEditor();
        else SetPickIndex(std::max(0, pickIndex_ - 1));
        break;
      // With an empty list count - 1 is -1, so Down and End leave nothing chosen.
      case VK_DOWN: SetPickIndex(std::min(count - 1, pickIndex_ + 1)); break;
      case VK_HOME: SetPickIndex(count > 0 ? 0 : -1); break;
      case VK_END: SetPickIndex(count - 1); break;
      case VK_RETURN:
        // UserPick checks input and range again, then stores the stored part of the line.
        if (pickIndex_ >= 0) UserPick(pickIndex_);
        else HideEditor();
        break;
      case VK_ESCAPE:
      case VK_F4: HideEditor(); break;
      case VK_TAB:
        HideEditor();
        // Tab closes the list and goes on to the grid's own Tab handling. The key is left as the
        // grid leaves it, so the form may still move focus.
        if (self) TStringGrid::KeyDown(key, shift);
        return;
      // Other keys pass through unconsumed.
      default: return;
    }
    key = 0;
    return;
  }
  if (editorMode_) {
    switch (key) {
      // The key is consumed even when the text is refused and the editor stays open.
      case VK_RETURN: CommitEditor(); break;
      case VK_ESCAPE: HideEditor(); break;
      case VK_UP:
      case VK_DOWN:
      case VK_TAB:
        // Keeps the text, then moves as the grid does; a refused text
        // keeps the editor where it is.
        if (CommitEditor() && self) TStringGrid::KeyDown(key, shift);
        else key = 0;
        return;
      case VK_LEFT:
      case VK_RIGHT:
      case VK_HOME:
      case VK_END:
        break;  // the editor's own
      default: return;
    }
    key = 0;
    return;
  }
  // A cell that cannot be edited counts as ekNone, so F2 does nothing and Return goes to the form.
  const TCellEditorKind kind = Editable(col, row) ? CellEditor(col, row) : ekNone;
  if ((key == VK_DOWN && alt) || key == VK_F4) {
    if (kind == ekPickList) ShowEditor();
    key = 0;
    return;
  }
  if (key == VK_F2 || key == VK_RETURN) {
    if (kind == ekCheckBox) UserToggle(col, row);
    else if (kind != ekNone) ShowEditor();
    else if (key == VK_RETURN) {
      // Return on such a cell is handed to PressFormButtonForKey with the key left as is.
      PressFormButtonForKey(*this, key);
      return;
    }
    key = 0;
    return;
  }
  if (key == VK_SPACE && kind == ekCheckBox) {
    UserToggle(col, row);
    key = 0;
    return;
  }
  if (key == VK_ESCAPE) {
    // Escape with no editor open goes the same way, unconsumed.
    PressFormButtonForKey(*this, key);
    return;
  }
  TStringGrid::KeyDown(key, shift);
}

void TStringAlignGrid::KeyPress(char& key) {
  // The char goes through TWinControl::KeyPress first, which may set it to 0.
  TWinControl::KeyPress(key);
  const auto byte = static_cast<unsigned char>(key);
  if (key == 0) return;
  if (key == '\r' || key == 27 || key == '\t') {
    // Handled as keys.
    if (editorMode_ || Editable(Col(), Row())) key = 0;
    return;
  }
  if (droppedDown_) {
    // A dropped list swallows every typed character.
    key = 0;
    return;
  }
  if (editorMode_ && editorKind_ == ekText) {
    key = 0;
    if (byte == '\b') {
      // The whole last character goes, a double-byte one included.
      pendingLead_ = 0;
      if (!editText_.IsEmpty()) ChangeProperty(editText_, editText_.Truncated(editText_.Length() - 1), "EditText");
      return;
    }
    // Other control characters are swallowed without effect.
    if (byte < 0x20) return;
    AppendTyped(static_cast<char>(byte));
    return;
  }
  // Space is left out, so it never opens a text editor. The editor starts empty, so the typed
  // character replaces the cell's text rather than adding to it.
  if (byte >= 0x20 && byte != ' ' && Editable(Col(), Row()) && CellEditor(Col(), Row()) == ekText) {
    // Typing on a text cell starts its editor with what was typed.
    key = 0;
    SetEditorState(true, ekText, AnsiString(), false);
    AppendTyped(static_cast<char>(byte));
  }
}

void TStringAlignGrid::AppendTyped(char byte) {
  // A double-byte character arrives as two bytes and is added whole.
  AnsiString typed;
  // This is the second byte of a pair: the lead held from the previous call and this byte are
  // appended in one change.
  if (pendingLead_) {
    typed += pendingLead_;
    typed += byte;
    pendingLead_ = 0;
  } else if (IsLeadByte(ProcessCodePage(), static_cast<unsigned char>(byte))) {
    // A lead byte is held back without changing editText_ until its trail byte arrives.
    pendingLead_ = byte;
    return;
  } else {
    typed += byte;
  }
  ChangeProperty(editText_, editText_ + typed, "EditText");
}

}  // namespace platform
