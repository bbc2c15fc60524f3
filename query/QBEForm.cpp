/*
 * Implements the query-by-example dialog that a program form opens to build a condition and a sort
 * order, plus the factory that connects it to the program's data module. The form is a view over a
 * TQueryModel. InitQuery and InitDetailQuery hand the model field descriptions gathered from the
 * program form, and the grid, advanced and detail pages collect the user's input. BuildCondition
 * passes that input to the model, and Execute or ComputeCondition read back the model's answer.
 * Saved schemes travel through the data module's application server and its cdsSaveCondition data
 * set, and KvConverter converts their texts between UI and database encodings. InitQuery reads the
 * operators that FormCreate loaded into the model, so FormCreate comes first.
 */
#include "query/QBEForm.h"

#include <algorithm>
#include <string>

#include "controls/KvcEdit.h"
#include "datamodules/BaseCD.h"
#include "datamodules/DoubleCD.h"
#include "forms/BaseCF.h"
#include "forms/SingleCF.h"
#include "kernel/Brokers.h"
#include "lang/CodeConverter.h"
#include "lang/TranslatorU.h"
#include "platform/core/Automation.h"
#include "platform/core/CodePage.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/component/ClassBuilder.h"
#include "platform/component/ComponentPtr.h"
#include "platform/component/FormResource.h"
#include "platform/core/FloatFormat.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/DataSource.h"
#include "platform/ui/AlignGrid.h"
#include "platform/ui/Application.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ListView.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ToolBar.h"
#include "query/DocuCondition.h"

namespace kv {

using platform::AnsiString;
using platform::TObject;
using platform::TStringAlignGrid;
using platform::TStringList;

// Each published component must exist in the form resource under this name and class. Each handler
// must be the one the resource names for its event.
const platform::TClassInfo& TQBEForm::StaticClass() {
  static const platform::TClassInfo info =
      platform::TClassBuilder<TQBEForm>("TQBEForm", TKvForm::StaticClass())
          .PUBLISHED_HANDLER(TQBEForm, FormActivate)
          .PUBLISHED_HANDLER(TQBEForm, ExtPageControl1Change)
          .PUBLISHED_HANDLER(TQBEForm, BBOKClick)
          .PUBLISHED_HANDLER(TQBEForm, BBClearClick)
          .PUBLISHED_HANDLER(TQBEForm, BbAssignClick)
          .PUBLISHED_HANDLER(TQBEForm, BBClear2Click)
          .PUBLISHED_HANDLER(TQBEForm, BbAssign2Click)
          .PUBLISHED_HANDLER(TQBEForm, cboFieldChange)
          .PUBLISHED_HANDLER(TQBEForm, cboField2Change)
          .PUBLISHED_HANDLER(TQBEForm, chkBodyClick)
          .PUBLISHED_HANDLER(TQBEForm, SpeedButton1Click)
          .PUBLISHED_HANDLER(TQBEForm, SpeedButton2Click)
          .PUBLISHED_HANDLER(TQBEForm, btnInsertClick)
          .PUBLISHED_HANDLER(TQBEForm, btnOpenClick)
          .PUBLISHED_HANDLER(TQBEForm, btnDeleteClick)
          .PUBLISHED_HANDLER(TQBEForm, lstConditionEdited)
          .PUBLISHED_HANDLER(TQBEForm, ToolButton1Click)
          .PUBLISHED_HANDLER(TQBEForm, ViewIconExecute)
          .PUBLISHED_HANDLER(TQBEForm, ViewSmallIconExecute)
          .PUBLISHED_HANDLER(TQBEForm, ViewListExecute)
          .PUBLISHED_HANDLER(TQBEForm, ViewReportExecute)
          .PUBLISHED_COMPONENT(TQBEForm, moMsgLNG)
          .PUBLISHED_COMPONENT(TQBEForm, Panel2)
          .PUBLISHED_COMPONENT(TQBEForm, cbTopRow)
          .PUBLISHED_COMPONENT(TQBEForm, Panel1)
          .PUBLISHED_COMPONENT(TQBEForm, BBOK)
          .PUBLISHED_COMPONENT(TQBEForm, BBCancel)
          .PUBLISHED_COMPONENT(TQBEForm, pnlCondition)
          .PUBLISHED_COMPONENT(TQBEForm, lblCondition)
          .PUBLISHED_COMPONENT(TQBEForm, ToolBar1)
          .PUBLISHED_COMPONENT(TQBEForm, btnInsert)
          .PUBLISHED_COMPONENT(TQBEForm, btnOpen)
          .PUBLISHED_COMPONENT(TQBEForm, btnDelete)
          .PUBLISHED_COMPONENT(TQBEForm, ToolButton1)
          .PUBLISHED_COMPONENT(TQBEForm, lstCondition)
          .PUBLISHED_COMPONENT(TQBEForm, mnList)
          .PUBLISHED_COMPONENT(TQBEForm, miViewIcon)
          .PUBLISHED_COMPONENT(TQBEForm, miViewSmallIcon)
          .PUBLISHED_COMPONENT(TQBEForm, miViewList)
          .PUBLISHED_COMPONENT(TQBEForm, miViewReport)
          .PUBLISHED_COMPONENT(TQBEForm, ExtPageControl1)
          .PUBLISHED_COMPONENT(TQBEForm, TabSheet1)
          .PUBLISHED_COMPONENT(TQBEForm, sg1)
          .PUBLISHED_COMPONENT(TQBEForm, TabSheet2)
          .PUBLISHED_COMPONENT(TQBEForm, cboField)
          .PUBLISHED_COMPONENT(TQBEForm, CbOperator)
          .PUBLISHED_COMPONENT(TQBEForm, cboValue)
          .PUBLISHED_COMPONENT(TQBEForm, ckbValue)
          .PUBLISHED_COMPONENT(TQBEForm, rgLogic)
          .PUBLISHED_COMPONENT(TQBEForm, BBClear)
          .PUBLISHED_COMPONENT(TQBEForm, BbAssign)
          .PUBLISHED_COMPONENT(TQBEForm, Memo1)
          .PUBLISHED_COMPONENT(TQBEForm, chkBody)
          .PUBLISHED_COMPONENT(TQBEForm, Label1)
          .PUBLISHED_COMPONENT(TQBEForm, ListBox1)
          .PUBLISHED_COMPONENT(TQBEForm, SpeedButton1)
          .PUBLISHED_COMPONENT(TQBEForm, SpeedButton2)
          .PUBLISHED_COMPONENT(TQBEForm, ListBox2)
          .PUBLISHED_COMPONENT(TQBEForm, TabSheet3)
          .PUBLISHED_COMPONENT(TQBEForm, cboField2)
          .PUBLISHED_COMPONENT(TQBEForm, CbOperator2)
          .PUBLISHED_COMPONENT(TQBEForm, cboValue2)
          .PUBLISHED_COMPONENT(TQBEForm, ckbValue2)
          .PUBLISHED_COMPONENT(TQBEForm, rgLogic2)
          .PUBLISHED_COMPONENT(TQBEForm, BBClear2)
          .PUBLISHED_COMPONENT(TQBEForm, BbAssign2)
          .PUBLISHED_COMPONENT(TQBEForm, Memo2)
          .Build();
  return info;
}
PLATFORM_FORM_RESOURCE(TQBEForm);

namespace {

constexpr const char* kSection = "TQBEForm";
// The data rows' colours: RGB(251, 255, 236) in odd rows, RGB(206, 249, 231)
// in even ones.
constexpr platform::TColor kOddRowColor = static_cast<platform::TColor>(0x00ECFFFB);
constexpr platform::TColor kEvenRowColor = static_cast<platform::TColor>(0x00E7F9CE);
// Widths of the grid's four columns, indexed by column 0 to 3 as FormCreate applies them.
constexpr int kColWidths[] = {131, 88, 187, 32};
// The row limit GetTopRows falls back to when the top-rows box does not hold a number.
constexpr int kDefaultTopRows = 500;
// A check-box value as the model reads it.
constexpr const char* kYes = "Y";
constexpr const char* kNo = "N";

// Copies a vector into a TStringList, because the combo-box setters take string lists.
TStringList ListOf(const std::vector<AnsiString>& lines) {
  TStringList list;
  for (const AnsiString& line : lines) list.Add(line);
  return list;
}

// The display parts of value-list lines ("display<TAB>stored").
std::vector<AnsiString> Displays(const std::vector<AnsiString>& valueList) {
  std::vector<AnsiString> out;
  for (const AnsiString& line : valueList) out.push_back(TStringAlignGrid::PickDisplay(line));
  return out;
}

}  // namespace

TQBEForm::TQBEForm(platform::TComponent* owner) : TKvForm(owner) {}

TQBEForm::~TQBEForm() = default;

// The base form's FormCreate runs first. Then the model is rebuilt from the language file's
// operator table, so every later read of model_.Operators() sees this language's texts.
void TQBEForm::FormCreate(TObject* sender) {
  TKvForm::FormCreate(sender);
  // The operator table and the header captions of the user's language.
  model_ = TQueryModel(LangText(kSection, "C_Operators", AnsiString(), false));
  // moMsgLNG holds the message lines that MessageSlot indexes. Without the component, every slot
  // reads empty.
  if (moMsgLNG) moMsgLNG->SetText(LangText(kSection, "moMsgLngLines", AnsiString(), true));
  // Four columns: field, operator, value and connector. With no fixed column, every column can be
  // edited.
  sg1->SetColCount(4);
  sg1->SetFixedCols(0);
  for (int c = 0; c < 4; ++c) sg1->SetColWidths(c, kColWidths[c]);
  sg1->SetCells(kFieldCol, 0, LangText(kSection, "Cells00", "查询字段", true));
  sg1->SetCells(kOperatorCol, 0, LangText(kSection, "Cells10", "操作符", true));
  sg1->SetCells(kValueCol, 0, LangText(kSection, "Cells20", "条件", true));
  sg1->SetColEditor(kFieldCol, platform::ekPickList);
  sg1->SetColEditor(kOperatorCol, platform::ekPickList);
  sg1->SetColEditor(kConnectorCol, platform::ekPickList);
  // The connector column offers only AND or OR, and FillRowDefaults puts AND into an empty
  // connector cell.
  sg1->SetColPickList(kConnectorCol, {"AND", "OR"});
  // The grid's events are bound here in code. They are not in the class table, so the form
  // resource does not name them.
  sg1->OnSelectCell = platform::TSelectCellEvent::Bind<&TQBEForm::sg1SelectCell>(this);
  sg1->OnSetEditText = platform::TSetEditEvent::Bind<&TQBEForm::sg1SetEditText>(this);
  sg1->OnValidateEdit = platform::TValidateEditEvent::Bind<&TQBEForm::sg1ValidateEdit>(this);
  sg1->OnDrawCell = platform::TDrawCellEvent::Bind<&TQBEForm::sg1DrawCell>(this);
  sg1->OnKeyDown = platform::TKeyEvent::Bind<&TQBEForm::sg1KeyDown>(this);
  // Both advanced operator boxes share one list. AddLine turns their index into a
  // TAdvancedOperator.
  TStringList operators;
  for (const AnsiString& text : AdvancedOperatorTexts(model_.Operators())) operators.Add(text);
  CbOperator->SetItems(operators);
  CbOperator->SetItemIndex(0);
  CbOperator2->SetItems(operators);
  CbOperator2->SetItemIndex(0);
  rgLogic->SetItemIndex(0);
  rgLogic2->SetItemIndex(0);
  // The AND/OR choice stays disabled until its memo holds a line; AddLine and the clear buttons
  // keep it that way.
  rgLogic->SetEnabled(false);
  rgLogic2->SetEnabled(false);
  ExtPageControl1->SetActivePage(TabSheet1);
  // The detail page's tab stays hidden until chkBody is ticked.
  TabSheet3->SetTabVisible(false);
  // The scheme list: name (right-aligned) and day of saving.
  lstCondition->Columns()->Clear();
  platform::TListColumn* nameColumn = lstCondition->Columns()->Add();
  nameColumn->SetCaption(MessageSlot(kSlotNameColumn));
  nameColumn->SetAlignment(platform::taRightJustify);
  nameColumn->SetWidth(80);
  platform::TListColumn* dayColumn = lstCondition->Columns()->Add();
  dayColumn->SetCaption(MessageSlot(kSlotDateColumn));
  dayColumn->SetWidth(76);
  // The grid page is active at this point, so OK starts out as not the default button.
  UpdateDefaultButton();
}

// Returns line number slot of moMsgLNG. It returns an empty string when the component is missing,
// has no lines, or has too few: slot 5 with 3 lines gives empty. Callers such as ShowRefusal treat
// empty as "no slot text".
AnsiString TQBEForm::MessageSlot(int slot) const {
  const TStringList* lines = moMsgLNG ? moMsgLNG->Lines() : nullptr;
  return lines && slot >= 0 && slot < lines->Count() ? lines->Strings(slot) : AnsiString();
}

// --- setting up ---

void TQBEForm::InitQuery(TQueryContext context) {
  // Read before the move, because the context is handed over to the model.
  const bool hide = context.hideTopRow;
  model_.InitQuery(std::move(context));
  // Hiding the top-row panel shrinks the form by the panel's height. The Visible check keeps a
  // second call from shrinking it again.
  if (hide && Panel2->Visible()) {
    Panel2->SetVisible(false);
    SetClientHeight(ClientHeight() - Panel2->Height());
  }
  // The grid's lists.
  std::vector<AnsiString> labels;
  const TRecordInfoList& fields = model_.GridFieldList();
  for (int i = 0; i < fields.Count(); ++i) labels.push_back(fields.Info(i).label);
  sg1->SetColPickList(kFieldCol, labels);
  std::vector<AnsiString> operators;
  for (const TQueryOperator& op : model_.Operators()) operators.push_back(op.display);
  sg1->SetColPickList(kOperatorCol, operators);
  // The advanced page's field and sort lists.
  TStringList lines;
  for (const TFieldLine& line : model_.AdvancedFields()) lines.Add(line.line);
  cboField->SetItems(lines);
  ListBox1->SetItems(lines);
  // One row per key field, the cursor on the first value cell.
  const std::vector<TGridRow> keys = model_.KeyRows();
  sg1->ClearCellFormats();
  // The header plus at least one data row. With no key fields the grid still has row 1; with three
  // key fields it has rows 1 to 3 and RowCount 4.
  sg1->SetRowCount(1 + std::max<int>(1, static_cast<int>(keys.size())));
  for (int r = 1; r < sg1->RowCount(); ++r) {
    // Every cell of the row is emptied first, so nothing remains from an earlier query.
    for (int c = 0; c < sg1->ColCount(); ++c) sg1->SetCells(c, r, AnsiString());
    if (r - 1 < static_cast<int>(keys.size())) sg1->SetCells(kFieldCol, r, keys[r - 1].label);
    FillRowDefaults(r);
    PrepareValueCell(r);
  }
  // Puts the cursor on the first value cell. editedLabel_ records that row's field, so
  // sg1SetEditText notices a later change of field.
  sg1->MoveTo(kValueCol, 1);
  editedLabel_ = sg1->Cells(kFieldCol, 1);
}

// Sets up the detail page's field list and sets detailSet_. chkBody, which opens the detail page,
// is shown only when the top-row panel is. A form whose InitQuery hid that panel therefore never
// offers the detail page.
void TQBEForm::InitDetailQuery(TDetailQueryContext detail) {
  model_.InitDetailQuery(std::move(detail));
  TStringList lines;
  for (const TFieldLine& line : model_.DetailFields()) lines.Add(line.line);
  cboField2->SetItems(lines);
  detailSet_ = true;
  chkBody->SetVisible(Panel2->Visible());
}

// A blank or non-numeric entry gives kDefaultTopRows: "abc" gives 500.
int TQBEForm::GetTopRows() const {
  return platform::StrToIntDef(platform::Trim(cbTopRow->Text()), kDefaultTopRows);
}

// A value missing from the list is inserted at the top and selected. For example, 750 with the
// list {100, 500} gives {750, 100, 500} with index 0.
void TQBEForm::SetTopRows(int n) {
  const AnsiString text(std::to_string(n).c_str());
  int index = cbTopRow->Items()->IndexOf(text);
  if (index < 0) {
    TStringList items = *cbTopRow->Items();
    items.Insert(0, text);
    cbTopRow->SetItems(items);
    index = 0;
  }
  cbTopRow->SetItemIndex(index);
}

// Shows the dialog modally. Only an OK close, which BBOKClick grants once BuildCondition succeeds,
// fills the outputs from the model. Any other close returns false and leaves both outputs
// untouched.
bool TQBEForm::Execute(AnsiString& condition, AnsiString& order) {
  if (ShowModal() != platform::mrOk) return false;
  const TConditionAndOrder answer = model_.ExecuteAnswer();
  condition = answer.condition;
  order = answer.order;
  return true;
}

// --- the grid page ---

std::vector<TGridRow> TQBEForm::GridRows() const {
  std::vector<TGridRow> rows;
  for (int r = 1; r < sg1->RowCount(); ++r) {
    TGridRow row{sg1->Cells(kFieldCol, r), sg1->Cells(kOperatorCol, r), sg1->Cells(kValueCol, r),
                 sg1->Cells(kConnectorCol, r)};
    if (sg1->CellEditor(kValueCol, r) == platform::ekCheckBox)
      row.value = row.value == TStringAlignGrid::kChecked ? kYes : kNo;
    rows.push_back(std::move(row));
  }
  return rows;
}

// Fills only empty cells, so an operator or connector the user picked is kept. With an empty
// operator table the operator cell stays blank.
void TQBEForm::FillRowDefaults(int row) {
  if (sg1->Cells(kOperatorCol, row).IsEmpty() && !model_.Operators().empty())
    sg1->SetCells(kOperatorCol, row, model_.Operators().front().display);
  if (sg1->Cells(kConnectorCol, row).IsEmpty()) sg1->SetCells(kConnectorCol, row, "AND");
}

// Resets the value cell to a plain left-aligned editor before choosing one, so a row that changed
// field loses the previous field's editor. A check-box field starts unchecked, a value-list field
// gets a pick list of display parts, and a numeric field aligns right. A label that matches no
// field leaves the plain cell.
void TQBEForm::PrepareValueCell(int row) {
  sg1->ClearCellEditor(kValueCol, row);
  sg1->SetCellAlignment(kValueCol, row, platform::taLeftJustify);
  const TRecordInfo* info = model_.GridFieldList().FindByLabel(platform::Trim(sg1->Cells(kFieldCol, row)));
  if (!info) return;
  if (info->isCheckBox) {
    sg1->SetCellEditor(kValueCol, row, platform::ekCheckBox);
    sg1->SetCells(kValueCol, row, TStringAlignGrid::kUnchecked);
  } else if (!info->valueList.empty()) {
    sg1->SetCellEditor(kValueCol, row, platform::ekPickList);
    sg1->SetCellPickList(kValueCol, row, Displays(info->valueList));
  } else if (GridTypeClass(info->dataType) == TQueryTypeClass::tcNumeric) {
    // Numbers stand right, as the user reads them.
    sg1->SetCellAlignment(kValueCol, row, platform::taRightJustify);
  }
}

// Entering a cell completes its row's defaults and remembers the row's field, against which
// sg1SetEditText compares.
void TQBEForm::sg1SelectCell(TObject*, int, int row, bool&) {
  FillRowDefaults(row);
  editedLabel_ = sg1->Cells(kFieldCol, row);
}

void TQBEForm::sg1SetEditText(TObject*, int col, int row, const AnsiString& value) {
  // Only a change of the field cell to a different label matters. Retyping the same label, or
  // editing any other column, leaves the row alone.
  if (col != kFieldCol || value == editedLabel_) return;
  // Another field: its value cell starts afresh.
  editedLabel_ = value;
  sg1->SetCells(kValueCol, row, AnsiString());
  FillRowDefaults(row);
  PrepareValueCell(row);
}

void TQBEForm::sg1ValidateEdit(TObject*, int col, int row, const AnsiString& value, bool& accept) {
  // Only non-blank values of date or year-month fields are checked here.
  if (col != kValueCol || platform::Trim(value).IsEmpty()) return;
  const TRecordInfo* info = model_.GridFieldList().FindByLabel(platform::Trim(sg1->Cells(kFieldCol, row)));
  if (!info || (!info->isDate && !info->isYearMonth) || model_.Operators().empty()) return;
  // The model's own reading of a date decides (the system's date format).
  const TGridRow probe{info->label, model_.Operators().front().display, value, AnsiString()};
  const TQuerySql sql = GridRowSql(probe, model_.GridFieldList(), model_.Operators(), model_.Context());
  if (sql.ok) return;
  accept = false;
  ShowRefusal(sql.refusal, info->isDate ? kSlotBadDate : kSlotBadYearMonth);
}

void TQBEForm::sg1DrawCell(TObject*, int col, int row, platform::TGridDrawState state,
                           platform::TGridCellDisplay& display) {
  // Fixed header cells and the highlighted selection keep their own colours.
  if (state.Contains(platform::gdFixed) || display.Color == platform::clHighlight) return;
  (void)col;
  // Row 1 is odd, so the data rows alternate, starting with the odd colour.
  display.Color = row % 2 ? kOddRowColor : kEvenRowColor;
  display.FontColor = platform::clBlack;
}

// A new row is allowed only when the field column has a pick list and every row names a field.
// When there is a single data row, that row must also have an operator and a connector.
bool TQBEForm::CanAddRow() const {
  if (sg1->PickListOf(kFieldCol, 1).empty()) return false;
  for (int r = 1; r < sg1->RowCount(); ++r)
    if (platform::Trim(sg1->Cells(kFieldCol, r)).IsEmpty()) return false;
  if (sg1->RowCount() == 2 &&
      (sg1->Cells(kOperatorCol, 1).IsEmpty() || sg1->Cells(kConnectorCol, 1).IsEmpty()))
    return false;
  return true;
}

void TQBEForm::sg1KeyDown(TObject*, platform::Word& key, platform::TShiftState shift) {
  // Keys are left to the grid while a cell is being edited, while a list is dropped down, or while
  // Alt is held.
  if (sg1->EditorMode() || sg1->DroppedDown() || shift.Contains(platform::ssAlt)) return;
  const bool lastRow = sg1->Row() == sg1->RowCount() - 1;
  // Down on the last row appends a row when CanAddRow allows it. The new row's operator and
  // connector are filled at once.
  if (key == platform::VK_DOWN && lastRow && CanAddRow()) {
    // A new row below, its operator and connector the lists' first.
    sg1->SetRowCount(sg1->RowCount() + 1);
    FillRowDefaults(sg1->RowCount() - 1);
  } else if (key == platform::VK_RETURN && lastRow && sg1->Col() == kConnectorCol) {
    key = 0;
    if (CanAddRow()) {
      sg1->SetRowCount(sg1->RowCount() + 1);
      FillRowDefaults(sg1->RowCount() - 1);
      sg1->MoveTo(kFieldCol, sg1->RowCount() - 1);
    } else {
      sg1->MoveTo(kFieldCol, 1);
    }
  } else if (key == platform::VK_DELETE && shift.Contains(platform::ssCtrl)) {
    key = 0;
    const int row = sg1->Row();
    if (sg1->RowCount() > 2) {
      for (int r = row; r + 1 < sg1->RowCount(); ++r)
        for (int c = 0; c < sg1->ColCount(); ++c) sg1->SetCells(c, r, sg1->Cells(c, r + 1));
      // Cell formats belong to rows, so they are cleared and every value cell is prepared again
      // from its shifted field.
      sg1->ClearCellFormats();
      sg1->SetRowCount(sg1->RowCount() - 1);
      for (int r = 1; r < sg1->RowCount(); ++r) PrepareValueCell(r);
    } else {
      for (int c = 0; c < sg1->ColCount(); ++c) sg1->SetCells(c, row, AnsiString());
      PrepareValueCell(row);
    }
  }
}

// --- the advanced and detail pages ---

void TQBEForm::FieldChanged(bool detail) {
  platform::TComboBox* field = detail ? cboField2 : cboField;
  platform::TComboBox* value = detail ? cboValue2 : cboValue;
  platform::TCheckBox* check = detail ? ckbValue2 : ckbValue;
  value->SetText(AnsiString());
  check->SetChecked(false);
  const std::vector<TFieldLine>& lines = detail ? model_.DetailFields() : model_.AdvancedFields();
  const int index = field->ItemIndex();
  const TQueryField* found = nullptr;
  // An index outside the line list, such as -1 when nothing is chosen, leaves found null, so the
  // plain text box shows.
  if (index >= 0 && index < static_cast<int>(lines.size())) {
    const auto& fields = detail ? model_.Detail().fields : model_.Context().fields;
    for (const TQueryField& f : fields)
      if (platform::SameText(f.name, lines[index].fieldName)) found = &f;
  }
  const bool isCheck = found && found->isCheckBox;
  check->SetVisible(isCheck);
  value->SetVisible(!isCheck);
  if (found && !found->valueList.empty()) {
    value->SetStyle(platform::csDropDownList);
    value->SetItems(ListOf(Displays(found->valueList)));
  } else {
    value->SetStyle(platform::csSimple);
    value->SetItems(TStringList());
  }
}

void TQBEForm::cboFieldChange(TObject*) { FieldChanged(false); }
void TQBEForm::cboField2Change(TObject*) { FieldChanged(true); }

// Builds one condition line from the page's field, operator and value, then appends it to that
// page's memo with the chosen connector.
void TQBEForm::AddLine(bool detail) {
  platform::TComboBox* field = detail ? cboField2 : cboField;
  platform::TComboBox* op = detail ? CbOperator2 : CbOperator;
  platform::TComboBox* valueBox = detail ? cboValue2 : cboValue;
  platform::TCheckBox* check = detail ? ckbValue2 : ckbValue;
  platform::TRadioGroup* logic = detail ? rgLogic2 : rgLogic;
  platform::TMemo* memo = detail ? Memo2 : Memo1;
  const int line = field->ItemIndex();
  const int count = static_cast<int>((detail ? model_.DetailFields() : model_.AdvancedFields()).size());
  // Nothing happens when no field line is chosen.
  if (line < 0 || line >= count) return;
  // A check-box field's value is always Y or N, so it is never blank. A typed value must not be
  // blank.
  AnsiString value = check->Visible() ? AnsiString(check->Checked() ? kYes : kNo) : valueBox->Text();
  if (platform::Trim(value).IsEmpty()) {
    ShowError(MessageSlot(kSlotEmptyValue));
    return;
  }
  // A value-list field's line holds its stored value.
  const auto& lines = detail ? model_.DetailFields() : model_.AdvancedFields();
  // A value-list field's display text is swapped for its stored value. For example, an entry
  // "Open<TAB>O" turns a chosen "Open" into "O".
  for (const TQueryField& f : detail ? model_.Detail().fields : model_.Context().fields) {
    if (!platform::SameText(f.name, lines[line].fieldName)) continue;
    for (const AnsiString& entry : f.valueList)
      if (TStringAlignGrid::PickDisplay(entry) == value) value = TStringAlignGrid::PickValue(entry);
  }
  // An index of -1, when no operator is chosen, becomes 0; any index above 8 becomes 8.
  const int opIndex = std::clamp(op->ItemIndex(), 0, 8);
  const TQuerySql sql = model_.LineSql(line, static_cast<TAdvancedOperator>(opIndex), value, detail);
  if (!sql.ok) {
    ShowRefusal(sql.refusal);
    return;
  }
  // rgLogic index 1 means OR; any other index, including none, means AND.
  const AnsiString connector = logic->ItemIndex() == 1 ? "OR" : "AND";
  memo->SetText(AppendConditionLine(memo->Text(), connector, sql.sql));
  // The connector choice is enabled once the memo holds at least one line.
  logic->SetEnabled(memo->Lines()->Count() > 0);
}

void TQBEForm::BbAssignClick(TObject*) { AddLine(false); }
void TQBEForm::BbAssign2Click(TObject*) { AddLine(true); }

// Emptying the memo disables the connector choice again until AddLine adds a line.
void TQBEForm::BBClearClick(TObject*) {
  Memo1->SetText(AnsiString());
  rgLogic->SetEnabled(false);
}

void TQBEForm::BBClear2Click(TObject*) {
  Memo2->SetText(AnsiString());
  rgLogic2->SetEnabled(false);
}

// The detail page's tab follows chkBody.
void TQBEForm::chkBodyClick(TObject*) { TabSheet3->SetTabVisible(chkBody->Checked()); }

// Setting ListBox2's items resets its check marks, so the existing marks are saved first and
// reapplied by index. An item counts as chosen when it is selected or is the current item. Lines
// already in the sort list are skipped, so none is added twice. Added lines start unchecked, which
// RestoreCondition reads as not descending.
void TQBEForm::SpeedButton1Click(TObject*) {
  // Every selected candidate not yet in the sort list.
  TStringList chosen = *ListBox2->Items();
  std::vector<bool> checks;
  for (int i = 0; i < chosen.Count(); ++i) checks.push_back(ListBox2->Checked(i));
  for (int i = 0; i < ListBox1->Items()->Count(); ++i) {
    const AnsiString& line = ListBox1->Items()->Strings(i);
    if ((ListBox1->Selected(i) || ListBox1->ItemIndex() == i) && chosen.IndexOf(line) < 0) {
      chosen.Add(line);
      checks.push_back(false);
    }
  }
  ListBox2->SetItems(chosen);
  for (int i = 0; i < static_cast<int>(checks.size()); ++i) ListBox2->SetChecked(i, checks[i]);
}

// Removes the current sort entry. The other entries' check marks are collected without the removed
// index, so each mark stays on its own line. Nothing happens when there is no current item.
void TQBEForm::SpeedButton2Click(TObject*) {
  const int index = ListBox2->ItemIndex();
  if (index < 0) return;
  TStringList chosen = *ListBox2->Items();
  std::vector<bool> checks;
  for (int i = 0; i < chosen.Count(); ++i)
    if (i != index) checks.push_back(ListBox2->Checked(i));
  chosen.Delete(index);
  ListBox2->SetItems(chosen);
  for (int i = 0; i < static_cast<int>(checks.size()); ++i) ListBox2->SetChecked(i, checks[i]);
}

// --- the form ---

void TQBEForm::UpdateDefaultButton() {
  // On the grid page Enter belongs to the cells.
  BBOK->SetDefault(ExtPageControl1->ActivePage() != TabSheet1);
}

void TQBEForm::ExtPageControl1Change(TObject*) { UpdateDefaultButton(); }

// The first activation opens the grid page. Whenever chkBody is shown, each activation also leaves
// the detail page, hides its tab and unticks chkBody, so each showing starts without the detail
// condition.
void TQBEForm::FormActivate(TObject*) {
  if (firstActivation_) {
    firstActivation_ = false;
    ExtPageControl1->SetActivePage(TabSheet1);
  }
  if (chkBody->Visible()) {
    if (ExtPageControl1->ActivePage() == TabSheet3) ExtPageControl1->SetActivePage(TabSheet2);
    TabSheet3->SetTabVisible(false);
    chkBody->SetChecked(false);
  }
  UpdateDefaultButton();
}

// Fails when the editor's pending text is refused. Otherwise the model receives the active page,
// all grid rows, both memos, whether the detail page is in use, and the sort lines with their
// check flags. A refusal is shown and false is returned.
bool TQBEForm::BuildCondition() {
  // The text still in the grid's editor counts, and must be a value.
  if (!sg1->CommitEditor()) return false;
  TQueryInput input;
  const platform::TTabSheet* page = ExtPageControl1->ActivePage();
  input.page = page == TabSheet3 ? TQueryPage::qpDetail : page == TabSheet2 ? TQueryPage::qpAdvanced : TQueryPage::qpGrid;
  input.gridRows = GridRows();
  input.advancedText = Memo1->Text();
  input.detailText = Memo2->Text();
  input.detailChecked = chkBody->Visible() && chkBody->Checked();
  for (int i = 0; i < ListBox2->Items()->Count(); ++i)
    input.sortEntries.push_back({ListBox2->Items()->Strings(i), ListBox2->Checked(i)});
  const TQuerySql sql = model_.DoCondition(input);
  if (!sql.ok) ShowRefusal(sql.refusal);
  return sql.ok;
}

// OK closes the dialog only when BuildCondition succeeds. Otherwise the dialog stays open with the
// message shown.
void TQBEForm::BBOKClick(TObject*) {
  if (BuildCondition()) SetModalResult(platform::mrOk);
}

void TQBEForm::ShowError(const AnsiString& text) {
  if (KvConverter) KvConverter->ShowMessageDialog(text, platform::mtError, {platform::mbOK});
  else platform::MessageDlg(text, platform::mtError, {platform::mbOK});
}

// A message slot wins when one is given (slot >= 0) and its text is non-empty. Otherwise the text
// is the language file's entry for the refusal key, defaulting to the model's own text, with every
// %s replaced by the refused field. For example, "%s is not a date" with field Start becomes
// "Start is not a date".
void TQBEForm::ShowRefusal(const TQueryRefusal& refusal, int slot) {
  AnsiString text = slot >= 0 ? MessageSlot(slot) : AnsiString();
  if (text.IsEmpty()) {
    // The language file's text of the refusal, else the model's own.
    text = LangText(kSection, refusal.key, refusal.text, true);
    text = platform::StringReplaceAll(text, "%s", refusal.field);
  }
  ShowError(text);
}

// --- saved schemes ---

namespace {

// The longest name an in-place rename accepts, compared with the name's Length.
constexpr int kMaxSchemeNameBytes = 20;

// A day of saving, YYYYMMDD, as a date; the zero date when it is not one.
platform::TDateTime SchemeDay(const AnsiString& text) {
  platform::TDateTime day = 0;
  const std::string t = platform::Trim(text).c_str();
  if (t.size() != 8 || t.find_first_not_of("0123456789") != std::string::npos) return 0;
  if (!platform::TryEncodeDate(std::stoi(t.substr(0, 4)), std::stoi(t.substr(4, 2)), std::stoi(t.substr(6, 2)), day))
    return 0;
  return day;
}

}  // namespace

// Every scheme call goes through this form's data module and brokers. Without a program form,
// those calls find no server.
void TQBEForm::SetProgramForm(TfrmBase* form) { program_ = form; }

AnsiString TQBEForm::SchemeUser() const { return program_ ? SchemeUserOf(*program_) : AnsiString(); }

AnsiString TQBEForm::SchemeProgram() const { return program_ ? SchemeProgramOf(*program_) : AnsiString(); }

// Calls the named method on the data module's application server through OLE automation and
// returns the answer as text. The save, delete and rename paths treat an empty answer as success.
// Throws when there is no program form or data module.
AnsiString TQBEForm::CallSchemeServer(const char* name, std::initializer_list<platform::Variant> args) {
  TdmBase* dm = program_ ? program_->BaseModule() : nullptr;
  if (!dm) throw platform::Exception("no data module for the saved conditions");
  const platform::Variant answer = platform::OleCall(dm->AppServer, name, args);
  return platform::VarToStr(answer);
}

namespace {

// The scheme calls' arguments: the texts widened from the database's code
// page (they are database text), numbers and flags as they are.
platform::Variant SchemeArgs(const TCodeConverter* converter, std::initializer_list<platform::Variant> values) {
  // Uses code page 950 when the converter reports the database code page as "950", and 936
  // otherwise, including when there is no converter.
  const unsigned codePage = converter && converter->DBCodePage() == "950" ? 950u : 936u;
  std::vector<platform::Variant> out;
  // Strings are widened through that code page and all other values pass through unchanged. The
  // whole list goes over as one variant array.
  for (const platform::Variant& v : values) {
    if (v.Type() == platform::varString)
      out.emplace_back(platform::ToWide(v.AsString().Bytes(), codePage));
    else
      out.push_back(v);
  }
  return platform::VarArrayOf(std::move(out));
}

}  // namespace

// A scheme is identified by its database-encoded name, the user and the program, in that order.
// The name check, delete and rename all use this key.
platform::Variant TQBEForm::SchemeKey(const AnsiString& name) const {
  const AnsiString stored = KvConverter ? KvConverter->ToDB(name) : name;
  return SchemeArgs(KvConverter, {stored, SchemeUser(), SchemeProgram()});
}

// The top-row text is always saved. The grid page saves only its rows. The advanced and detail
// pages both save the advanced memo, the sort list, chkBody's state and the detail memo.
TQueryScheme TQBEForm::CurrentScheme() const {
  TQueryScheme scheme;
  const platform::TTabSheet* page = ExtPageControl1->ActivePage();
  scheme.page = page == TabSheet3 ? TSchemePage::spDetail : page == TabSheet2 ? TSchemePage::spAdvanced : TSchemePage::spGrid;
  scheme.topRows = cbTopRow->Text();
  if (scheme.page == TSchemePage::spGrid) {
    scheme.rows = GridRows();
  } else {
    scheme.advancedText = Memo1->Text();
    for (int i = 0; i < ListBox2->Items()->Count(); ++i)
      scheme.sortEntries.push_back({ListBox2->Items()->Strings(i), ListBox2->Checked(i)});
    scheme.detailChecked = chkBody->Checked();
    scheme.detailText = Memo2->Text();
  }
  return scheme;
}

// The arguments go in the server's order: name, user, today as yyyymmdd (the form SchemeDay reads
// back), program, encoded scheme, page number, and the replace flag. The page number is 0 for the
// grid, 1 for advanced and 2 for detail. An empty answer means success. Any exception, including a
// missing data module, reports failure.
bool TQBEForm::SaveCondition(const AnsiString& name, bool replace) {
  try {
    const AnsiString text = EncodeScheme(CurrentScheme());
    auto toDB = [&](const AnsiString& t) { return KvConverter ? KvConverter->ToDB(t) : t; };
    const int page = ExtPageControl1->ActivePage() == TabSheet3 ? 2 : ExtPageControl1->ActivePage() == TabSheet2 ? 1 : 0;
    const platform::Variant args =
        SchemeArgs(KvConverter, {toDB(name), SchemeUser(), platform::FormatDateTime("yyyymmdd", platform::Date()),
                                 SchemeProgram(), toDB(text), page, replace});
    return CallSchemeServer("InsertConTable", {args}).IsEmpty();
  } catch (const std::exception&) {
    return false;
  }
}

// Does nothing without a data module or its saved-condition data set. The server is asked to load
// this user's and program's table, and the data set is then reopened and listed by name and day of
// saving. The list view is switched to list style while it is filled, and its style is restored
// afterwards, also on failure, where the error is thrown again as a platform exception.
void TQBEForm::LoadConditions() {
  TdmBase* dm = program_ ? program_->BaseModule() : nullptr;
  if (!dm || !dm->cdsSaveCondition) return;
  const platform::TViewStyle style = lstCondition->ViewStyle();
  lstCondition->SetViewStyle(platform::vsList);
  lstCondition->Items()->Clear();
  try {
    platform::TScreenCursor wait;
    CallSchemeServer("LoadTable", {SchemeArgs(KvConverter, {SchemeUser(), SchemeProgram()})});
    platform::TClientDataSet* list = dm->cdsSaveCondition;
    list->Close();
    list->Open();
    for (list->First(); !list->Eof(); list->Next()) {
      AnsiString caption = list->FieldByName("NCONDITION").AsString();
      // Names are stored in database encoding, so they are turned into UI text when the form is
      // translated.
      if (Translated && KvConverter) caption = KvConverter->ToUI(caption);
      platform::TListItem* item = lstCondition->Items()->Add(caption);
      item->SetImageIndex(0);
      item->AddSubItem(platform::DateToStr(SchemeDay(list->FieldByName("CREATE_DATE").AsString())));
    }
  } catch (const std::exception& e) {
    lstCondition->SetViewStyle(style);
    throw platform::Exception(AnsiString(e.what()));
  }
  lstCondition->SetViewStyle(style);
}

// Asks kv::LocateScheme for the scheme under its database-encoded name. btnOpenClick and
// lstConditionEdited rely on it leaving cdsSaveCondition on that scheme's record. Returns false
// without a program form.
bool TQBEForm::LocateScheme(const AnsiString& name) {
  return program_ && kv::LocateScheme(*program_, KvConverter ? KvConverter->ToDB(name) : name);
}

// Decodes the text for its stored page and rebuilds that page from it. Returns false when decoding
// fails or anything throws.
bool TQBEForm::RestoreCondition(int page, const AnsiString& text) {
  try {
    TQueryScheme scheme;
    if (!DecodeScheme(page, text, scheme)) return false;
    auto fromDB = [&](const AnsiString& t) { return KvConverter ? KvConverter->FromDB(t) : t; };
    cbTopRow->SetText(scheme.topRows);
    if (scheme.page == TSchemePage::spGrid) {
      ExtPageControl1->SetActivePage(TabSheet1);
      sg1->HideEditor();
      sg1->ClearCellFormats();
      // The grid is reduced to one empty data row before the stored rows are written.
      sg1->SetRowCount(2);
      for (int c = 0; c < sg1->ColCount(); ++c) sg1->SetCells(c, 1, AnsiString());
      int row = 1;
      for (const TGridRow& stored : scheme.rows) {
        // Row 1 already exists, and each later stored row adds one; three stored rows end with
        // RowCount 4.
        if (row > 1) sg1->SetRowCount(row + 1);
        const TGridRow r{fromDB(stored.label), fromDB(stored.op), fromDB(stored.value), fromDB(stored.connector)};
        // The value cell is made ready for the field as when the user picks it.
        sg1->SetCells(kFieldCol, row, r.label);
        // The value cell is prepared before its value is written, because the check-box choice
        // below reads the editor that this sets.
        PrepareValueCell(row);
        sg1->SetCells(kOperatorCol, row, r.op);
        sg1->SetCells(kConnectorCol, row, r.connector);
        // A stored Y becomes the checked marker; any other value becomes unchecked.
        if (sg1->CellEditor(kValueCol, row) == platform::ekCheckBox)
          sg1->SetCells(kValueCol, row, r.value == kYes ? TStringAlignGrid::kChecked : TStringAlignGrid::kUnchecked);
        else
          sg1->SetCells(kValueCol, row, platform::Trim(r.value).IsEmpty() ? AnsiString() : r.value);
        ++row;
      }
      // The current row's field is remembered, falling back to row 1 when the cursor lies past the
      // shrunk grid.
      editedLabel_ = sg1->Cells(kFieldCol, sg1->Row() < sg1->RowCount() ? sg1->Row() : 1);
    } else {
      Memo1->SetText(fromDB(scheme.advancedText));
      TStringList lines;
      for (const TSortEntry& entry : scheme.sortEntries) lines.Add(fromDB(entry.line));
      ListBox2->SetItems(lines);
      for (int i = 0; i < static_cast<int>(scheme.sortEntries.size()); ++i)
        ListBox2->SetChecked(i, scheme.sortEntries[i].descending);
      // The detail part comes back only when chkBody is offered on this form. A detail scheme
      // restored where it is not offered opens on the advanced page.
      const bool detail = scheme.detailChecked && chkBody->Visible();
      chkBody->SetChecked(detail);
      TabSheet3->SetTabVisible(detail);
      Memo2->SetText(fromDB(scheme.detailText));
      rgLogic->SetEnabled(Memo1->Lines()->Count() > 0);
      rgLogic2->SetEnabled(Memo2->Lines()->Count() > 0);
      ExtPageControl1->SetActivePage(scheme.page == TSchemePage::spDetail && detail ? TabSheet3 : TabSheet2);
    }
    UpdateDefaultButton();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Works like Execute without showing the dialog. It builds from the current controls and reads the
// model's compute answer.
bool TQBEForm::ComputeCondition(AnsiString& condition, AnsiString& order) {
  if (!BuildCondition()) return false;
  const TConditionAndOrder answer = model_.ComputeAnswer();
  condition = answer.condition;
  order = answer.order;
  return true;
}

// Only a program form that is a TfrmSingle has its scheme menu reloaded; any other form is left
// alone.
void TQBEForm::SchemesChanged() {
  if (auto* single = dynamic_cast<TfrmSingle*>(program_)) single->LoadSchemeMenu();
}

void TQBEForm::btnInsertClick(TObject*) {
  // Leaving the grid ends its edit; a refused value keeps the user there.
  if (!sg1->CommitEditor()) return;
  // The name dialog is owned by this form. Its answers are copied out before it is released.
  platform::TComponentPtr<TfrmDocuCondition> dialog(platform::CreateForm<TfrmDocuCondition>(this));
  if (program_) dialog->SetCaption(program_->Caption());
  // The name check asks the program's brokers to validate the scheme key. With no program form or
  // brokers, every name counts as free.
  dialog->NameTaken = [this](const AnsiString& name) {
    platform::Variant found;
    return program_ && program_->Brokers && program_->Brokers->ValidateValue("DOCUS", "01", SchemeKey(name), found);
  };
  const bool confirmed = dialog->ShowModal() == platform::mrOk;
  const AnsiString name = dialog ? dialog->ConditionName() : AnsiString();
  const bool replace = dialog && dialog->Replace;
  if (dialog) dialog->Release();
  if (!confirmed) return;
  // After a successful save, the scheme list and the program's menu are both reloaded.
  if (!SaveCondition(name, replace)) {
    ShowError(MessageSlot(kSlotSaveFailed));
    return;
  }
  LoadConditions();
  SchemesChanged();
}

// Locates the selected scheme's record, then restores from its ActivePage and VCONDITION fields.
// If either step fails, the open-failed message is shown.
void TQBEForm::btnOpenClick(TObject*) {
  platform::TListItem* item = lstCondition->Selected();
  if (!item) return;
  TdmBase* dm = program_ ? program_->BaseModule() : nullptr;
  if (!LocateScheme(item->Caption()) ||
      !RestoreCondition(dm->cdsSaveCondition->FieldByName("ActivePage").AsInteger(),
                        dm->cdsSaveCondition->FieldByName("VCONDITION").AsString()))
    ShowError(MessageSlot(kSlotOpenFailed));
}

// Deletes the selected scheme after a Yes answer. A non-empty server answer is thrown, so the list
// is not reloaded.
void TQBEForm::btnDeleteClick(TObject*) {
  platform::TListItem* item = lstCondition->Selected();
  if (!item) return;
  const AnsiString name = item->Caption();
  const AnsiString question = MessageSlot(kSlotConfirmDelete) + name;
  const platform::TModalResult answer =
      KvConverter ? KvConverter->ShowMessageDialog(question, platform::mtConfirmation, platform::mbYesNo)
                  : platform::MessageDlg(question, platform::mtConfirmation, platform::mbYesNo);
  if (answer != platform::mrYes) return;
  const AnsiString error = CallSchemeServer("DeleteConTable", {SchemeKey(name)});
  if (!error.IsEmpty()) throw platform::Exception(error);
  LoadConditions();
  SchemesChanged();
}

// Checks an in-place rename. A blank name, one longer than 20, or one equal to another item's
// caption is refused: the slot's message is shown and text is set back to the old caption.
void TQBEForm::lstConditionEdited(TObject*, platform::TListItem* item, AnsiString& text) {
  const AnsiString old = item->Caption();
  const AnsiString name = platform::Trim(text);
  auto refuse = [&](int slot) {
    ShowError(MessageSlot(slot));
    text = old;
  };
  if (name.IsEmpty()) return refuse(kSlotRenameBlank);
  if (static_cast<int>(name.Length()) > kMaxSchemeNameBytes) return refuse(kSlotRenameTooLong);
  for (int i = 0; i < lstCondition->Items()->Count(); ++i) {
    platform::TListItem* other = lstCondition->Items()->Items(i);
    if (other != item && other->Caption() == name) return refuse(kSlotRenameTaken);
  }
  // An unchanged name needs no server call.
  if (name == old) return;
  // The server renames the scheme by its old and new keys. On an error the caption goes back and
  // the error is thrown.
  const AnsiString error = CallSchemeServer("ChangeConName", {SchemeKey(old), SchemeKey(name)});
  if (!error.IsEmpty()) {
    refuse(kSlotRenameRefused);
    throw platform::Exception(error);
  }
  text = name;
  // The server has the new name; the list the menu reads follows locally.
  if (LocateScheme(old)) {
    TdmBase* dm = program_->BaseModule();
    dm->cdsSaveCondition->Edit();
    dm->cdsSaveCondition->FieldByName("NCONDITION").SetAsString(KvConverter ? KvConverter->ToDB(name) : name);
    dm->cdsSaveCondition->Post();
  }
  if (auto* single = dynamic_cast<TfrmSingle*>(program_)) single->RenameSchemeMenuItem(old, name);
}

// style indexes the four menu items, so the view-style values are taken as 0 to 3 in icon, small
// icon, list, report order.
void TQBEForm::ShowView(int style) {
  lstCondition->SetViewStyle(static_cast<platform::TViewStyle>(style));
  platform::TMenuItem* items[] = {miViewIcon, miViewSmallIcon, miViewList, miViewReport};
  items[style]->SetChecked(true);
}

void TQBEForm::ViewIconExecute(TObject*) { ShowView(platform::vsIcon); }
void TQBEForm::ViewSmallIconExecute(TObject*) { ShowView(platform::vsSmallIcon); }
void TQBEForm::ViewListExecute(TObject*) { ShowView(platform::vsList); }
void TQBEForm::ViewReportExecute(TObject*) { ShowView(platform::vsReport); }
// Moves to the next view style, wrapping from the fourth back to the first.
void TQBEForm::ToolButton1Click(TObject*) { ShowView((static_cast<int>(lstCondition->ViewStyle()) + 1) % 4); }

// --- the program forms' factory ---

AnsiString OtherChineseScript(const AnsiString& text) {
  // Both scripts are written in the GB code page only.
  if (platform::ProcessCodePage() != 936 || text.IsEmpty()) return {};
  // The translator is built once, on first use. If building it throws, every later call returns
  // empty.
  static std::unique_ptr<TTranslator> translator = []() -> std::unique_ptr<TTranslator> {
    try {
      return std::make_unique<TTranslator>();
    } catch (const std::exception&) {
      return nullptr;  // without the conversion library, no other spelling
    }
  }();
  if (!translator) return {};
  // Converts Big5 bytes to GB bytes through wide text. lost reports characters that GB cannot
  // hold.
  auto inGb = [](const AnsiString& big5, bool& lost) {
    return AnsiString::FromBytes(platform::FromWide(platform::ToWide(big5.Bytes(), 950), 936, &lost));
  };
  try {
    bool lost = false;
    // Simplified characters written traditionally ...
    const AnsiString traditional = inGb(translator->GBtoBIG5(text), lost);
    if (!lost && traditional != text) return traditional;
    // ... or traditional ones written simplified.
    const AnsiString big5 = AnsiString::FromBytes(platform::FromWide(platform::ToWide(text.Bytes(), 936), 950, &lost));
    if (lost) return {};
    const AnsiString simplified = translator->BIG5toGB(big5);
    if (simplified != text) return simplified;
  } catch (const std::exception&) {
  }
  // Empty means there is no other spelling; this is also the result when the translator throws.
  return {};
}

// Describes the main data set's fields for the query model. Returns an empty context without a
// data module or main data set.
TQueryContext QueryContextOf(TfrmBase& form) {
  TQueryContext c;
  TdmBase* dm = form.BaseModule();
  if (!dm || !dm->cdsMain) return c;
  platform::TDataSet* ds = dm->cdsMain;
  // The program form's data-aware check boxes and drop-down lists on the
  // main data set say how a field is edited.
  auto boundTo = [&](platform::TDataSource* source) { return source && source->DataSet() == ds; };
  // Date and year-month fields carry the data module's display handlers.
  auto* radical = static_cast<TdmRadical*>(dm);
  // Date and year-month fields are recognised by their OnGetText being exactly the module's
  // handler, compared as bound events.
  const auto dateText = platform::TFieldGetTextEvent::Bind<&TdmRadical::DateFieldGetText>(radical);
  const auto yearMonthText = platform::TFieldGetTextEvent::Bind<&TdmRadical::YMFieldGetText>(radical);
  for (int i = 0; i < ds->FieldCount(); ++i) {
    platform::TField* f = ds->Fields(i);
    TQueryField q;
    q.name = f->FieldName();
    q.label = f->DisplayLabel();
    q.dataType = f->DataType();
    q.kind = f->FieldKind();
    q.visible = f->Visible();
    q.isDate = f->OnGetText == dateText;
    q.isYearMonth = f->OnGetText == yearMonthText;
    // Every component of the form is checked. A data-aware check box or combo bound to the main
    // data set and to this field makes it a check-box or value-list field.
    for (int k = 0; k < form.ComponentCount(); ++k) {
      platform::TComponent* comp = form.Components(k);
      if (auto* check = dynamic_cast<platform::TDBCheckBox*>(comp);
          check && boundTo(check->DataSource()) && platform::SameText(check->DataField(), q.name))
        q.isCheckBox = true;
      if (auto* combo = dynamic_cast<platform::TDBComboBox*>(comp);
          combo && boundTo(combo->DataSource()) && platform::SameText(combo->DataField(), q.name)) {
        for (int n = 0; n < combo->Items()->Count(); ++n) {
          const AnsiString& item = combo->Items()->Strings(n);
          // Plain combo items become display<TAB>stored pairs with both parts equal, so "Open"
          // gives "Open<TAB>Open". Map lists and items that already hold a tab are kept as they
          // are.
          q.valueList.push_back(combo->MapList() || item.Pos("\t") ? item : item + "\t" + item);
        }
      }
    }
    c.fields.push_back(std::move(q));
  }
  c.table = dm->MainTable;
  c.sqlType = form.ServerSQLType;
  // Any non-zero server SQL type hides the top-row panel, and with it the detail check box.
  c.hideTopRow = form.ServerSQLType != 0;
  c.selectList = dm->MainSelectColumns;
  c.keyList = dm->MainKeyFields;
  c.dateType = dm->DateFormatType;
  // Only the first character of the separator is used; an empty separator gives "/".
  c.dateSeparator = dm->DateSeparator.IsEmpty() ? AnsiString("/") : dm->DateSeparator.SubString(1, 1);
  // Labels count as wide unless the UI code page is 936 or 950.
  c.wideLabels = form.UICodePage() != "936" && form.UICodePage() != "950";
  // A name typed in one script finds it stored in the other, unless the
  // user turned it off.
  if (form.ReadUserFlag("QuerySettings001", "CrossScriptMatch", true)) c.otherScript = &OtherChineseScript;
  return c;
}

// Only a TdmDouble module with a cdsBody1 data set has a detail part; otherwise this returns false
// and the detail page stays unused. Detail fields carry no date, check-box or value-list marks.
bool DetailQueryContextOf(TfrmBase& form, TDetailQueryContext& detail) {
  auto* dm = dynamic_cast<TdmDouble*>(form.BaseModule());
  if (!dm || !dm->cdsBody1) return false;
  platform::TDataSet* ds = dm->cdsBody1;
  for (int i = 0; i < ds->FieldCount(); ++i) {
    platform::TField* f = ds->Fields(i);
    TQueryField q;
    q.name = f->FieldName();
    q.label = f->DisplayLabel();
    q.dataType = f->DataType();
    q.kind = f->FieldKind();
    q.visible = f->Visible();
    detail.fields.push_back(std::move(q));
  }
  detail.table = dm->ProgramSetting("D11_TABLE");
  detail.joinClause = dm->DetailJoin;
  detail.selectList = dm->DetailSelectColumns;
  detail.keyList = dm->DetailKeyFields;
  return true;
}

namespace {

// The order matters. The program form comes first because scheme calls need it, then the main
// context, then the optional detail context, then the saved schemes. A failure to load schemes is
// shown, and a working form is still returned.
TQueryDialog* CreateQBEForm(TfrmBase& owner) {
  TQBEForm* form = platform::CreateForm<TQBEForm>(&owner);
  form->SetProgramForm(&owner);
  form->InitQuery(QueryContextOf(owner));
  TDetailQueryContext detail;
  if (DetailQueryContextOf(owner, detail)) form->InitDetailQuery(std::move(detail));
  // The user's schemes; without them the query itself still works.
  try {
    form->LoadConditions();
  } catch (const std::exception& e) {
    form->ShowError(AnsiString(e.what()));
  }
  return form;
}

}  // namespace

// Installs CreateQBEForm as the factory from which program forms get their query dialog.
void RegisterQueryForm() { InstallQueryDialog(&CreateQBEForm); }

}  // namespace kv
