// TQBEForm: the query form behind every program form's query command.
//
// The user composes a condition on one of three pages and confirms it with
// OK; the form hands the pages to its TQueryModel (QueryModel.h), which
// builds the condition and the order:
//   - the grid page (sg1, a TStringAlignGrid): one row per field with its
//     operator, value and connector. The value cell is edited as its field
//     asks: a check box (checked is "Y") for a check-box field, a pick list
//     of the program form's value list, otherwise text (dates in the
//     system's date format, checked when the edit ends: message slot 6,
//     year-months slot 7, the editor stays open).
//   - the advanced page: condition lines added one by one (field, operator,
//     value, AND/OR) into Memo1, and the sort list (ListBox1 -> ListBox2,
//     a checked line sorts descending);
//   - the detail page on master/detail programs: lines on the detail table,
//     shown while chkBody is checked.
// A value the model refuses (a number that is not one, a date that is no
// date, an empty IN list) is told to the user and the form stays open with
// every entry as it was; nothing is opened. cbTopRow is the top-row limit.
// The messages are the lines of moMsgLNG (slots 0-11), which come from the
// language file of TQBEForm only; a refusal with no slot text shows the
// model's own text.
//
// Departures from the letter of the rules, each for a reason:
//   - A value cell marked numeric is not emptied when its edit ends: an
//     emptied cell would drop the row and widen the query the user asked
//     for; the model refuses the value at OK instead, with a message.
//   - Typing is not limited to digits on numeric rows: an IN list needs
//     commas, and the model is the one guard of what becomes SQL.
//   - The advanced page's value boxes are plain controls (no in-memory
//     data set): a date is given in its stored form (YYYYMMDD).
//   - The saved-condition panel (pnlCondition) is present with its list
//     empty: the schemes come with their own piece.
#pragma once

#include <initializer_list>
#include <vector>

#include "forms/KvForm.h"
#include "forms/QueryDialog.h"
#include "platform/ui/Grids.h"
#include "query/QueryModel.h"
#include "query/QueryScheme.h"

namespace platform {
class TBitBtn;
class TCheckBox;
class TCheckListBox;
class TComboBox;
class TLabel;
class TListBox;
class TListView;
class TMemo;
class TPageControl;
class TPanel;
class TRadioGroup;
class TListItem;
class TMenuItem;
class TPopupMenu;
class TSpeedButton;
class TStringAlignGrid;
class TTabSheet;
class TToolBar;
class TToolButton;
}  // namespace platform

namespace kv {

class TKvComboBox;

class TQBEForm : public TKvForm, public TQueryDialog {
  PLATFORM_CLASS(TQBEForm)

 public:
  explicit TQBEForm(platform::TComponent* owner);
  ~TQBEForm() override;

  // --- components of the form's resource ---
  platform::TMemo* moMsgLNG = nullptr;
  platform::TPanel* Panel2 = nullptr;
  TKvComboBox* cbTopRow = nullptr;
  platform::TPanel* Panel1 = nullptr;
  platform::TBitBtn* BBOK = nullptr;
  platform::TBitBtn* BBCancel = nullptr;
  platform::TPanel* pnlCondition = nullptr;
  platform::TLabel* lblCondition = nullptr;
  platform::TToolBar* ToolBar1 = nullptr;
  platform::TToolButton* btnInsert = nullptr;
  platform::TToolButton* btnOpen = nullptr;
  platform::TToolButton* btnDelete = nullptr;
  platform::TToolButton* ToolButton1 = nullptr;
  platform::TListView* lstCondition = nullptr;
  platform::TPopupMenu* mnList = nullptr;
  platform::TMenuItem* miViewIcon = nullptr;
  platform::TMenuItem* miViewSmallIcon = nullptr;
  platform::TMenuItem* miViewList = nullptr;
  platform::TMenuItem* miViewReport = nullptr;
  platform::TPageControl* ExtPageControl1 = nullptr;
  platform::TTabSheet* TabSheet1 = nullptr;
  platform::TStringAlignGrid* sg1 = nullptr;
  platform::TTabSheet* TabSheet2 = nullptr;
  platform::TComboBox* cboField = nullptr;
  platform::TComboBox* CbOperator = nullptr;
  platform::TComboBox* cboValue = nullptr;
  platform::TCheckBox* ckbValue = nullptr;
  platform::TRadioGroup* rgLogic = nullptr;
  platform::TBitBtn* BBClear = nullptr;
  platform::TBitBtn* BbAssign = nullptr;
  platform::TMemo* Memo1 = nullptr;
  platform::TCheckBox* chkBody = nullptr;
  platform::TLabel* Label1 = nullptr;
  platform::TListBox* ListBox1 = nullptr;
  platform::TSpeedButton* SpeedButton1 = nullptr;
  platform::TSpeedButton* SpeedButton2 = nullptr;
  platform::TCheckListBox* ListBox2 = nullptr;
  platform::TTabSheet* TabSheet3 = nullptr;
  platform::TComboBox* cboField2 = nullptr;
  platform::TComboBox* CbOperator2 = nullptr;
  platform::TComboBox* cboValue2 = nullptr;
  platform::TCheckBox* ckbValue2 = nullptr;
  platform::TRadioGroup* rgLogic2 = nullptr;
  platform::TBitBtn* BBClear2 = nullptr;
  platform::TBitBtn* BbAssign2 = nullptr;
  platform::TMemo* Memo2 = nullptr;

  // The grid's columns.
  static constexpr int kFieldCol = 0, kOperatorCol = 1, kValueCol = 2, kConnectorCol = 3;
  // The message slots.
  static constexpr int kSlotEmptyValue = 0, kSlotSaveFailed = 1, kSlotNameColumn = 2, kSlotDateColumn = 3,
                       kSlotOpenFailed = 4, kSlotConfirmDelete = 5, kSlotBadDate = 6, kSlotBadYearMonth = 7,
                       kSlotRenameBlank = 8, kSlotRenameTooLong = 9, kSlotRenameTaken = 10,
                       kSlotRenameRefused = 11;

  TQueryModel& Model() { return model_; }

  // Builds the pages from the program's fields: the grid's first rows are
  // the key fields, the cursor on the first value cell. The top-row panel
  // is hidden (the form 33 pixels lower) when context.hideTopRow is set.
  void InitQuery(TQueryContext context);
  // The detail page's fields; chkBody is shown while the top-row panel is.
  void InitDetailQuery(TDetailQueryContext detail);

  int GetTopRows() const override;
  void SetTopRows(int n) override;
  bool Execute(platform::AnsiString& condition, platform::AnsiString& order) override;
  bool RestoreCondition(int page, const platform::AnsiString& text) override;
  bool ComputeCondition(platform::AnsiString& condition, platform::AnsiString& order) override;

  // The program form whose schemes the panel shows (the factory sets it).
  void SetProgramForm(TfrmBase* form);
  // The active page as a scheme (texts as shown).
  TQueryScheme CurrentScheme() const;
  // Stores the active page under name; false when the server refused.
  bool SaveCondition(const platform::AnsiString& name, bool replace);
  // Asks the server for the user's schemes and lists them.
  void LoadConditions();

  // The grid's data rows as the model reads them (a check box cell as
  // "Y" or "N").
  std::vector<TGridRow> GridRows() const;
  // Line i of moMsgLNG; empty when there is none.
  platform::AnsiString MessageSlot(int slot) const;
  // Runs DoCondition on the pages as they are; a refusal is told to the
  // user. True when the condition was built.
  bool BuildCondition();
  // An error message through the converter's dialog.
  void ShowError(const platform::AnsiString& text);

  // --- published handlers ---
  void FormCreate(platform::TObject* sender) override;
  virtual void FormActivate(platform::TObject* sender);
  virtual void ExtPageControl1Change(platform::TObject* sender);
  virtual void BBOKClick(platform::TObject* sender);
  virtual void BBClearClick(platform::TObject* sender);
  virtual void BbAssignClick(platform::TObject* sender);
  virtual void BBClear2Click(platform::TObject* sender);
  virtual void BbAssign2Click(platform::TObject* sender);
  virtual void cboFieldChange(platform::TObject* sender);
  virtual void cboField2Change(platform::TObject* sender);
  virtual void chkBodyClick(platform::TObject* sender);
  virtual void SpeedButton1Click(platform::TObject* sender);
  virtual void SpeedButton2Click(platform::TObject* sender);
  virtual void btnInsertClick(platform::TObject* sender);
  virtual void btnOpenClick(platform::TObject* sender);
  virtual void btnDeleteClick(platform::TObject* sender);
  virtual void lstConditionEdited(platform::TObject* sender, platform::TListItem* item, platform::AnsiString& text);
  virtual void ToolButton1Click(platform::TObject* sender);
  virtual void ViewIconExecute(platform::TObject* sender);
  virtual void ViewSmallIconExecute(platform::TObject* sender);
  virtual void ViewListExecute(platform::TObject* sender);
  virtual void ViewReportExecute(platform::TObject* sender);

 private:
  void sg1SelectCell(platform::TObject* sender, int col, int row, bool& canSelect);
  void sg1SetEditText(platform::TObject* sender, int col, int row, const platform::AnsiString& value);
  void sg1ValidateEdit(platform::TObject* sender, int col, int row, const platform::AnsiString& value, bool& accept);
  void sg1DrawCell(platform::TObject* sender, int col, int row, platform::TGridDrawState state,
                   platform::TGridCellDisplay& display);
  void sg1KeyDown(platform::TObject* sender, platform::Word& key, platform::TShiftState shift);
  void PrepareValueCell(int row);
  void FillRowDefaults(int row);
  bool CanAddRow() const;
  void AddLine(bool detail);
  void FieldChanged(bool detail);
  void UpdateDefaultButton();
  void ShowRefusal(const TQueryRefusal& refusal, int slot = -1);
  void ShowView(int style);
  // A scheme call of the program's server object; its error text ("" on
  // success). Raises what the connection raises.
  platform::AnsiString CallSchemeServer(const char* name, std::initializer_list<platform::Variant> args);
  platform::Variant SchemeKey(const platform::AnsiString& name) const;
  platform::AnsiString SchemeUser() const;
  platform::AnsiString SchemeProgram() const;
  // The scheme record of name (as shown) in the data module's list; false
  // when there is none.
  bool LocateScheme(const platform::AnsiString& name);
  void SchemesChanged();

  TQueryModel model_;
  TfrmBase* program_ = nullptr;
  platform::AnsiString editedLabel_;  // the field label of the row being edited
  bool detailSet_ = false;
  bool firstActivation_ = true;
};

// Installs the query form as the program forms' query dialog
// (forms/QueryDialog.h); the program module's main calls it once.
void RegisterQueryForm();
// The context of a program form's main data set and of its detail rows, as
// the factory gives them to InitQuery and InitDetailQuery.
TQueryContext QueryContextOf(TfrmBase& form);
// The text in the other Chinese script (GB text: traditional characters
// for simplified ones, else simplified for traditional ones); "" when it
// reads the same or cannot be converted.
platform::AnsiString OtherChineseScript(const platform::AnsiString& text);
bool DetailQueryContextOf(TfrmBase& form, TDetailQueryContext& detail);

}  // namespace kv
