// TfrmSingle: the form of a program that edits one main table.
//
// A page control (pgHead) whose first pages hold the record's edit
// controls and whose last page (tbsBrowse) is the browse grid gdHead of
// every record the last query found. On top of TfrmBase it saves (posting,
// numbering through TdmSingle, the refused record kept in its state),
// keeps entering new records with KeepOnAdd, runs the open modes the host
// asks for (1 add, 3 edit, 5 print, 7 add and 8 edit once, 11 import of
// an XML document), moves through the pages with the keyboard, marks
// records for batch commands in the grid's select column, orders the
// grid by a clicked title and runs the calculator on a numeric field.
//
// Decisions where the plain rule would lose data or hide a failure:
// - The calculator's result on a percent field (edit text ending in "%")
//   is written as text through the field's percent input, which divides
//   by 100 again: the field receives the value the user computed, never a
//   value a hundred times too large.
// - After a successful save in open mode 7 or 8 ReturnValue holds the
//   saved record (a two-row array: field names, values) before the form
//   closes, so that the host knows which record was written; a cancel
//   leaves it Unassigned.
// - An XML import reports every record that could not be saved and a
//   document that cannot be read (E/000032 with the reason); ImportFailures
//   counts them and ResultCode is 0 when any failed.
//
// Edit state: while browsing the edit pages, pnlHead and the bit-map and
// speed buttons on them take no input (the pages can still be chosen and
// looked at); while entering, page i (up to page 14) takes input when bit
// i of FunctionRights is set, and the browse page none. Pages beyond the
// fourteenth are left as the program set them. Enter on a control inside a
// radio group goes by the group: the next page when the group ends its
// page, else the next control. A save that raises says E/000008 like any
// failed save; the reason goes to the alert log.
//
// The options dialog (miOptions) is the one the program module installs
// (forms/OptionsDialog.h); without one the item stays disabled. After OK
// the form takes KeepOnAdd and FocusPageOne, the data module the four
// number display switches, and every data source of the data module is
// attached again so that the controls redraw.
//
// The query command runs the query form the program module installs
// (forms/QueryDialog.h): made once, given SYS151 as its top-row limit
// before each use; after OK the server gets the limit (SetTopRow, SQL type
// 0), the condition goes through AdjustCondition, becomes QueryWhere (the
// paging of Refresh keeps it) and opens the main data set with the order;
// the browse page follows. Without an installed query form the command
// says it is not available.
//
// Not available at this level (the commands say so, E/000032): saved
// query schemes, printing and the export to Excel.
#pragma once

#include "datamodules/SingleCD.h"
#include "forms/BaseCF.h"
#include "forms/QueryDialog.h"
#include "platform/component/ComponentPtr.h"
#include "platform/core/StringList.h"
#include "platform/ui/Graphics.h"

namespace platform {
class TFont;
class TPageControl;
class TTabSheet;
class TColumn;
class TDBGrid;
}  // namespace platform

namespace kv {

class TFDBGrid;

class TfrmSingle : public TfrmBase, public TSingleModuleSite {
  PLATFORM_CLASS(TfrmSingle)

 public:
  explicit TfrmSingle(platform::TComponent* owner);
  ~TfrmSingle() override;

  // --- fields ---
  // Names of the last control of each edit page.
  platform::TStringList PageLastControls;
  platform::TWinControl* FinalControl = nullptr;
  platform::TTabSheet* PreviousPage = nullptr;
  bool OpenedWithCondition = false;
  // The condition of the user's last query (the host's opening condition
  // until a query form runs); Refresh pages within it.
  platform::AnsiString QueryWhere;
  // The field whose value keeps this machine's default voucher format of
  // a document; empty: the first header key field. Set by the program.
  platform::AnsiString VoucherKeyField;
  bool ImportDone = false;
  int ImportFailures = 0;  // records of the last import that were not saved
  // Set by the concrete program: focused after DoAdd and after DoEdit.
  platform::TWinControl* FirstEditControl = nullptr;
  platform::TWinControl* SecondEditControl = nullptr;

  // --- components ---
  platform::TPanel* pnlHead = nullptr;
  platform::TPageControl* pgHead = nullptr;
  platform::TTabSheet* tbsHead1 = nullptr;
  platform::TTabSheet* tbsUDF = nullptr;
  platform::TTabSheet* tbsBrowse = nullptr;
  TFDBGrid* gdHead = nullptr;
  platform::TToolButton* btnOK = nullptr;
  platform::TToolButton* btnCancel = nullptr;
  platform::TToolButton* btnCalc = nullptr;
  platform::TMenuItem* miOK = nullptr;
  platform::TMenuItem* miCancel = nullptr;
  platform::TMenuItem* miPrint = nullptr;
  platform::TMenuItem* miPreview = nullptr;
  platform::TMenuItem* miVoucherFormats = nullptr;
  platform::TPopupMenu* popPrint = nullptr;
  platform::TMenuItem* miDirectPrint = nullptr;
  platform::TMenuItem* miPriewPrint = nullptr;
  platform::TMenuItem* miVoucherFormatsPrint = nullptr;
  platform::TMenuItem* miTable2Excel = nullptr;
  platform::TMenuItem* miTable2Excel2 = nullptr;
  platform::TMenuItem* miBBPrint = nullptr;
  platform::TMenuItem* miBBSelectAll = nullptr;
  platform::TMenuItem* miBBUnSelectAll = nullptr;
  platform::TMenuItem* miCacl = nullptr;
  platform::TMenuItem* miOptions = nullptr;
  platform::TImageList* SortMapList = nullptr;
  platform::TPopupMenu* mnCondition = nullptr;

  TdmSingle* SingleModule() const;

  // --- virtual operations ---
  virtual void pgHeadChange(platform::TObject* sender);
  // Activates the header page index and runs pgHeadChange, as a page the
  // user chose does.
  void ShowHeadPage(int index);
  // The main data set's field when table is the master table; else null.
  virtual platform::TField* FindMasterField(const platform::AnsiString& table, const platform::AnsiString& field);
  virtual void UpdateBatchCommands();
  // Whether records can be selected for a batch command (select all, its
  // reverse and the select column), given whether batch printing is on.
  virtual bool SelectionOffered(bool print) const;
  // Outside a simplified Chinese display every data-aware combo box on a
  // writable field of the main data set (visible, not read-only, not a
  // user-defined field's) becomes a required field.
  virtual void AddRequiredCombos();
  virtual void AfterOpenHook() {}
  // Open modes 7 and 8: one record with the host's values, then close.
  virtual bool AddWithValues(const platform::Variant& values);
  virtual bool EditWithValues(const platform::Variant& values);
  // Open mode 11: creates and saves one record per element of the
  // document; false when nothing was imported or a record failed.
  virtual bool ImportDocument(const platform::AnsiString& text);
  // Reopens the main data with a saved query scheme (the item of
  // mnCondition), as DoQuery does without AdjustCondition; ends on the
  // browse page.
  virtual void SchemeClick(platform::TObject* sender);
  // After a query or a scheme opened the data (ran: it opened); the
  // master/detail form brings the body along.
  virtual void AfterQuery(bool ran) { (void)ran; }

  // The value of the voucher key field of the current record (VoucherKeyField
  // or the first header key field); empty when there is no such field.
  virtual platform::AnsiString GetVoucherKey();
  // Fills menu with the program's voucher formats (WARRANT) when force is
  // set or it has none yet ("<无格式>" when there are none), then ticks
  // this machine's default format of the current document.
  virtual void BuildVoucherMenu(platform::TMenuItem* menu, bool force);
  void SelectDefaultFormat(platform::TMenuItem* menu);

  // The saved query schemes of the user for this program (LoadTable), one
  // item of mnCondition each, btnQuery a drop-down button while there is
  // one. A server that fails leaves btnQuery a plain button.
  void LoadSchemeMenu();
  // The first item of mnCondition captioned oldName takes newName.
  void RenameSchemeMenuItem(const platform::AnsiString& oldName, const platform::AnsiString& newName);

  // --- overrides ---
  bool DoAdd(bool reset) override;
  bool DoEdit() override;
  bool DoDelete(bool ask) override;
  bool DoQuery() override;
  bool DoPrint() override;
  bool DoSave() override;
  bool DoCancel(bool ask) override;
  bool CheckRequired(platform::TDataSet* dataSet) override;
  void ShowEditState(int kind) override;
  void ApplyRights() override;
  void AfterShow() override;
  void LoadRights() override;
  void AfterStart() override;
  bool OpenMainData(platform::TDataSet* dataSet, const platform::AnsiString& where,
                    const platform::AnsiString& order) override;

  // --- supporting operations ---
  // The edit pages: every page but tbsBrowse and, when it is the page
  // before it, tbsUDF (at most 16 examined).
  std::vector<platform::TTabSheet*> EditPages() const;
  // Recomputes PageLastControls and FinalControl.
  void FindLastControls();
  // Runs the calculator on control; true when a result was written.
  bool RunCalculator(platform::TWinControl* control);
  // Gives control the focus (the focus it gets when the form is shown,
  // while the form is not visible yet).
  void FocusEditControl(platform::TWinControl* control);
  // Toggles the selection of the main data set's current record.
  void ToggleSelection();
  int SelectedCount() const;

  // --- published handlers ---
  void FormCreate(platform::TObject* sender) override;
  void FormShow(platform::TObject* sender) override;
  void FormClose(platform::TObject* sender, platform::TCloseAction& action) override;
  void FormKeyDown(platform::TObject* sender, platform::Word& key, platform::TShiftState shift) override;
  void FormKeyPress(platform::TObject* sender, char& key) override;
  // Status panel 1 takes the width the form has beyond 290 pixels.
  void FormResize(platform::TObject* sender) override;
  void pgHeadChanging(platform::TObject* sender, bool& allowChange);
  void gdHeadDblClick(platform::TObject* sender);
  void gdHeadKeyDown(platform::TObject* sender, platform::Word& key, platform::TShiftState shift);
  void gdHeadColEnter(platform::TObject* sender);
  void gdHeadTitleClick(platform::TColumn* column);
  // The sorted column shows SortMapList's picture 0 (ascending) or 1
  // (descending); the titles of key fields are coloured.
  void gdHeadCalcTitleImage(platform::TObject* sender, platform::TField* field, int& image);
  void gdHeadCalcTitleAttributes(platform::TObject* sender, platform::TField* field, platform::TFont* font,
                                 platform::TColor& brush);
  void miOKClick(platform::TObject* sender);
  void miCancelClick(platform::TObject* sender);
  // Print (PreviewPrint off) and preview (on for the one print).
  void miPrintClick(platform::TObject* sender);
  void miPreviewClick(platform::TObject* sender);
  // Prints every selected record of gdHead in selection order, then clears
  // the selection.
  void miBBPrintClick(platform::TObject* sender);
  // Opening "资料(&D)" and the print button's menu: their format lists.
  void MenuItem1Click(platform::TObject* sender);
  void popPrintPopup(platform::TObject* sender);
  // Asks, then makes the format this machine's default for the document's
  // voucher key, or takes the default away.
  void MenuItemVoucherFormatClick(platform::TObject* sender);
  // The main data set to a workbook with formats (2: without).
  void miTable2ExcelClick(platform::TObject* sender);
  void miTable2Excel2Click(platform::TObject* sender);
  void P1Click(platform::TObject* sender);
  void miBBSelectAllClick(platform::TObject* sender);
  void miBBUnSelectAllClick(platform::TObject* sender);
  void btnCalcClick(platform::TObject* sender);
  void miOptionsClick(platform::TObject* sender);

  // --- TSingleModuleSite ---
  bool SiteColumnSortAllowed() const override { return true; }
  bool SiteRowSelected(platform::TDataSet* dataSet) const override;
  void SiteClearSelection() override;
  bool SiteOpenedWithCondition() const override { return OpenedWithCondition; }
  platform::AnsiString SiteModuleText(const platform::AnsiString& section, const platform::AnsiString& key,
                                      const platform::AnsiString& def) override;
  // The status window, owned by this form.
  std::unique_ptr<TExportProgress> SiteCreateProgress() override;

 protected:
  // ReturnValue: the main record as a two-row array (field names, values),
  // a number the server assigned in place of the one sent.
  void SetReturnRecord();
  // The fields of keyList like required fields of the data set, except
  // numberedField (a number the server draws): false after E/000003, and
  // the field focused when focusField, when one is empty.
  bool CheckKeyFields(platform::TDataSet* dataSet, const platform::AnsiString& keyList,
                      const platform::AnsiString& numberedField, bool focusField);
  // E/000032 with a text saying the command is not available here.
  void NotAvailable(const platform::AnsiString& command);
  // Step 3 of the query: the top-row limit, AdjustCondition, the main data
  // set opened with where and order. False (said to the user) when it
  // raised or did not open.
  bool RunQuery(const platform::AnsiString& where, const platform::AnsiString& order, bool adjust = true);
  bool OnSelectColumn() const;

 private:
  bool calculatorPictureAdded_ = false;
};

}  // namespace kv
