// TStringAlignGrid: a string grid whose cells carry their own alignment,
// colours and in-place editor (text, pick list or check box), worked from
// the keyboard first.
//
// Alignment and colours: a cell's own setting wins over its column's, the
// column's over the grid's (left-justified, the grid's colours). A
// coloured cell keeps its colours when it is current and the grid is not
// focused; the focused current cell is drawn highlighted as in
// TStringGrid.
//
// Editors: each column has an editor kind (ekText by default), a cell may
// have its own; ekNone cells are read-only. Pick-list cells take their
// lines from the cell's own pick list, else the column's. A line of a pick
// list is "display" or "display<TAB>stored": the cell holds the stored
// part, the list shows the display part; a cell whose text is the stored
// part of a line shows its display part.
//
// Keys (with goEditing; fixed cells are never edited):
//   - F2 or Enter opens the editor of the current cell: a text editor
//     starts with the cell's text, a pick list drops down on the line of
//     the cell's value; Enter on a check box toggles it, as Space does.
//   - Alt+Down or F4 drops the pick list down.
//   - In an open text editor Enter keeps the text (OnSetEditText), Escape
//     throws it away; Tab keeps it and moves on (with goTabs).
//   - In a dropped-down list Up/Down/Home/End move the choice, Enter
//     takes it, Escape closes the list and leaves the cell as it was.
//   - A printable character typed on a text cell opens its editor with
//     that character.
// The current cell cannot move while its editor is open: arrows belong to
// the editor, Tab and a click elsewhere keep the text first, and the move
// is refused when OnValidateEdit refuses the text.
//
// The renderer shows the editor from EditorMode, EditorKind, EditText,
// DroppedDown, PickItems (the display parts) and PickIndex, and reports
// what the user left in the editor as the text of the current cell
// (UserEditText) and a choice in the list by its index (UserPick).
#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/ui/Grids.h"

namespace platform {

enum TCellEditorKind { ekText, ekPickList, ekCheckBox, ekNone };
const TTypeInfo& EnumTypeInfo(TCellEditorKind);

// (Sender, ACol, ARow, Value, var Accept): the end of an edit; a refused
// value keeps the editor open with the text as typed.
using TValidateEditEvent = TEvent<"TValidateEditEvent", TObject*, int, int, const AnsiString&, bool&>;

class TStringAlignGrid : public TStringGrid {
  PLATFORM_CLASS(TStringAlignGrid)

 public:
  explicit TStringAlignGrid(TComponent* owner);
  ~TStringAlignGrid() override;

  // The stored and shown texts of a check box cell.
  static constexpr const char* kChecked = "1";
  static constexpr const char* kUnchecked = "0";

  // --- alignment and colours ---
  TAlignment ColAlignment(int col) const;
  void SetColAlignment(int col, TAlignment a);
  TAlignment CellAlignment(int col, int row) const;  // the cell's, else the column's
  void SetCellAlignment(int col, int row, TAlignment a);
  // clDefault clears the cell's own colour.
  void SetCellColor(int col, int row, TColor color);
  void SetCellFontColor(int col, int row, TColor color);
  void SetColColor(int col, TColor color);

  // --- editors ---
  TCellEditorKind ColEditor(int col) const;
  void SetColEditor(int col, TCellEditorKind kind);
  TCellEditorKind CellEditor(int col, int row) const;  // the cell's, else the column's
  void SetCellEditor(int col, int row, TCellEditorKind kind);
  void ClearCellEditor(int col, int row);
  void SetColPickList(int col, std::vector<AnsiString> lines);
  void SetCellPickList(int col, int row, std::vector<AnsiString> lines);
  // The lines in force for a cell (the cell's, else the column's).
  const std::vector<AnsiString>& PickListOf(int col, int row) const;
  // The display part of a pick-list line and its stored part.
  static AnsiString PickDisplay(const AnsiString& line);
  static AnsiString PickValue(const AnsiString& line);
  // Every cell's own alignment, colours, editor and pick list go (the
  // columns' stay); cells keep their texts.
  void ClearCellFormats();

  bool EditorMode() const { return editorMode_; }
  TCellEditorKind EditorKind() const { return editorKind_; }
  const AnsiString& EditText() const { return editText_; }
  bool DroppedDown() const { return droppedDown_; }
  TStringList* PickItems() const { return pickItems_.get(); }
  int PickIndex() const { return pickIndex_; }

  // Opens the editor of the current cell (a pick list dropped down); false
  // when the cell takes none.
  bool ShowEditor();
  // Keeps the editor's text in the cell (OnSetEditText) and closes it;
  // false (the editor left open) when OnValidateEdit refuses the text.
  bool CommitEditor();
  // Closes the editor, the cell as it was.
  void HideEditor();

  // --- the user (the renderer reports it) ---
  // The text the user left in the open text editor of (col, row); refused
  // when no text editor is open on that cell.
  bool UserEditText(int col, int row, const AnsiString& text);
  // Line index of the dropped-down list chosen; refused out of range or
  // with no list open.
  bool UserPick(int index);
  // Toggles a check box cell.
  bool UserToggle(int col, int row);

  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  bool WantsKey(Word key, TShiftState shift) const override;
  TGridCellDisplay CellDisplay(int col, int row) const override;
  bool MoveTo(int col, int row) override;

  TValidateEditEvent OnValidateEdit;

 private:
  struct CellFormat {
    bool hasAlignment = false;
    TAlignment alignment = taLeftJustify;
    TColor color = clDefault, fontColor = clDefault;
    bool hasEditor = false;
    TCellEditorKind editor = ekText;
    bool hasPickList = false;
    std::vector<AnsiString> pickList;
  };
  struct ColFormat {
    TAlignment alignment = taLeftJustify;
    TColor color = clDefault;
    TCellEditorKind editor = ekText;
    std::vector<AnsiString> pickList;
  };
  const CellFormat* FindCell(int col, int row) const;
  CellFormat& Cell(int col, int row);
  const ColFormat* FindCol(int col) const;
  ColFormat& Column(int col);
  bool Editable(int col, int row) const;
  void SetEditorState(bool mode, TCellEditorKind kind, const AnsiString& text, bool dropped);
  void SetPickIndex(int index);
  void StoreCell(int col, int row, const AnsiString& value);
  bool TakeInput() const { return Showing() && EnabledChain(); }
  void AppendTyped(char byte);

  std::map<std::pair<int, int>, CellFormat> cells_;  // (row, col)
  std::map<int, ColFormat> cols_;
  bool editorMode_ = false;
  TCellEditorKind editorKind_ = ekText;
  AnsiString editText_;
  bool droppedDown_ = false;
  int pickIndex_ = -1;
  char pendingLead_ = 0;
  std::unique_ptr<TStringList> pickItems_ = std::make_unique<TStringList>();
};

}  // namespace platform
