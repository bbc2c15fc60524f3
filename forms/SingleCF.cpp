/*
 * Implements the single-record entry form: a head panel with edit pages, a browse page with a grid
 * over the main data set, and commands to add, edit, save, cancel, query, import and export.
 * Control enters through the base form's lifecycle (FormCreate, FormShow, AfterStart, AfterShow),
 * which ends in a dispatch on OpenMode. Menu, key and grid events call the Do* commands, which
 * delegate to TfrmBase and then adjust pages, focus and the return value. Methods share state such
 * as EditState, OneShot, KeepOnAdd, FocusPageOne, PreviousPage, the last-control lists for Enter,
 * and the grid's selected rows. The data module from SingleModule holds the data sets, key fields
 * and numbering.
 */
#include "forms/SingleCF.h"

#include "forms/ShowStatusCF.h"

#include <algorithm>

#include "controls/FDBGrid.h"
#include "forms/OptionsDialog.h"
#include "kernel/KentraGeneratorU.h"
#include "platform/core/Automation.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FloatFormat.h"
#include "platform/core/Format.h"
#include "platform/core/TextSplit.h"
#include "platform/core/VarArray.h"
#include "platform/core/XmlDocument.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/FieldTypes.h"
#include "platform/ui/Application.h"
#include "platform/ui/Buttons.h"
#include "platform/component/ClassBuilder.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/component/FormResource.h"
#include "platform/ui/Menus.h"
#include "platform/component/PropertyAccess.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBar.h"
#include "util/LibStrs.h"

namespace kv {

using platform::AnsiString;
using platform::TClientDataSet;
using platform::TDataSet;
using platform::TDataSetState;
using platform::TField;
using platform::TObject;
using platform::TTabSheet;
using platform::TWinControl;
using platform::Variant;
using platform::Word;

namespace {

constexpr platform::TColor kKeyTitleColor = 0x00C8C800;  // red 0, green 200, blue 200

// The field a data-aware control shows; null for other controls.
TField* FieldOf(TWinControl* control) {
  // Only TDBEdit is recognised, so other data-aware controls get no field here and the calculator
  // treats them as plain controls.
  if (auto* e = dynamic_cast<platform::TDBEdit*>(control)) return e->Field();
  return nullptr;
}

// The field names of an import document's list ("F1|F2"), trimmed, empty
// ones left out.
std::vector<AnsiString> SplitBars(const AnsiString& text) {
  // Example: " F1| |F2 " gives {"F1", "F2"}.
  return platform::SplitDelimited(text, "|", platform::TEmptyItems::Drop, platform::TItemTrim::Blanks);
}

}  // namespace

const platform::TClassInfo& TfrmSingle::StaticClass() {
  // Built once, on the first call, on top of TfrmBase's description. It lists the handlers and
  // components published by name.
  static const platform::TClassInfo info = platform::TClassBuilder<TfrmSingle>("TfrmSingle", TfrmBase::StaticClass())
                                               .PUBLISHED_HANDLER(TfrmSingle, pgHeadChanging)
                                               .PUBLISHED_HANDLER(TfrmSingle, pgHeadChange)
                                               .PUBLISHED_HANDLER(TfrmSingle, gdHeadDblClick)
                                               .PUBLISHED_HANDLER(TfrmSingle, gdHeadKeyDown)
                                               .PUBLISHED_HANDLER(TfrmSingle, gdHeadColEnter)
                                               .PUBLISHED_HANDLER(TfrmSingle, gdHeadTitleClick)
                                               .PUBLISHED_HANDLER(TfrmSingle, gdHeadCalcTitleImage)
                                               .PUBLISHED_HANDLER(TfrmSingle, gdHeadCalcTitleAttributes)
                                               .PUBLISHED_HANDLER(TfrmSingle, miOKClick)
                                               .PUBLISHED_HANDLER(TfrmSingle, miCancelClick)
                                               .PUBLISHED_HANDLER(TfrmSingle, miPrintClick)
                                               .PUBLISHED_HANDLER(TfrmSingle, miPreviewClick)
                                               .PUBLISHED_HANDLER(TfrmSingle, miBBPrintClick)
                                               .PUBLISHED_HANDLER(TfrmSingle, MenuItem1Click)
                                               .PUBLISHED_HANDLER(TfrmSingle, popPrintPopup)
                                               .PUBLISHED_HANDLER(TfrmSingle, MenuItemVoucherFormatClick)
                                               .PUBLISHED_HANDLER(TfrmSingle, miTable2ExcelClick)
                                               .PUBLISHED_HANDLER(TfrmSingle, miTable2Excel2Click)
                                               .PUBLISHED_HANDLER(TfrmSingle, P1Click)
                                               .PUBLISHED_HANDLER(TfrmSingle, miBBSelectAllClick)
                                               .PUBLISHED_HANDLER(TfrmSingle, miBBUnSelectAllClick)
                                               .PUBLISHED_HANDLER(TfrmSingle, btnCalcClick)
                                               .PUBLISHED_HANDLER(TfrmSingle, miOptionsClick)
                                               .PUBLISHED_HANDLER(TfrmSingle, SchemeClick)
                                               .PUBLISHED_COMPONENT(TfrmSingle, pnlHead)
                                               .PUBLISHED_COMPONENT(TfrmSingle, pgHead)
                                               .PUBLISHED_COMPONENT(TfrmSingle, tbsHead1)
                                               .PUBLISHED_COMPONENT(TfrmSingle, tbsUDF)
                                               .PUBLISHED_COMPONENT(TfrmSingle, tbsBrowse)
                                               .PUBLISHED_COMPONENT(TfrmSingle, gdHead)
                                               .PUBLISHED_COMPONENT(TfrmSingle, btnOK)
                                               .PUBLISHED_COMPONENT(TfrmSingle, btnCancel)
                                               .PUBLISHED_COMPONENT(TfrmSingle, btnCalc)
                                               .PUBLISHED_COMPONENT(TfrmSingle, miOK)
                                               .PUBLISHED_COMPONENT(TfrmSingle, miCancel)
                                               .PUBLISHED_COMPONENT(TfrmSingle, miPrint)
                                               .PUBLISHED_COMPONENT(TfrmSingle, miPreview)
                                               .PUBLISHED_COMPONENT(TfrmSingle, miVoucherFormats)
                                               .PUBLISHED_COMPONENT(TfrmSingle, popPrint)
                                               .PUBLISHED_COMPONENT(TfrmSingle, miDirectPrint)
                                               .PUBLISHED_COMPONENT(TfrmSingle, miPriewPrint)
                                               .PUBLISHED_COMPONENT(TfrmSingle, miVoucherFormatsPrint)
                                               .PUBLISHED_COMPONENT(TfrmSingle, miTable2Excel)
                                               .PUBLISHED_COMPONENT(TfrmSingle, miTable2Excel2)
                                               .PUBLISHED_COMPONENT(TfrmSingle, mnCondition)
                                               .PUBLISHED_COMPONENT(TfrmSingle, miBBPrint)
                                               .PUBLISHED_COMPONENT(TfrmSingle, miBBSelectAll)
                                               .PUBLISHED_COMPONENT(TfrmSingle, miBBUnSelectAll)
                                               .PUBLISHED_COMPONENT(TfrmSingle, miCacl)
                                               .PUBLISHED_COMPONENT(TfrmSingle, miOptions)
                                               .PUBLISHED_COMPONENT(TfrmSingle, SortMapList)
                                               .Build();
  return info;
}
PLATFORM_FORM_RESOURCE(TfrmSingle);

TfrmSingle::TfrmSingle(platform::TComponent* owner) : TfrmBase(owner) {}

TfrmSingle::~TfrmSingle() = default;

// Null when the data module is not a TdmSingle; every caller here checks for that.
TdmSingle* TfrmSingle::SingleModule() const { return dynamic_cast<TdmSingle*>(DataModule); }

// --- create, show, close ---

void TfrmSingle::FormCreate(TObject* sender) {
  // The arrows are drawn only into an empty list, so their indexes are 0 for up and 1 for down,
  // which gdHeadCalcTitleImage relies on.
  if (SortMapList->Count() == 0) {
    // A small dark triangle pointing up (ascending) and one pointing down.
    for (bool up : {true, false}) {
      platform::TBitmap arrow(10, 10, platform::clFuchsia);
      arrow.SetTransparentColor(platform::clFuchsia);
      for (int row = 0; row < 5; ++row) {
        // Row 0 is the tip and each row is 2 pixels wider, from 2 to 10. Going up, the rows run
        // down from y 2 to 6; going down, they are mirrored from y 7 to 3.
        const int y = up ? 2 + row : 7 - row;
        arrow.FillRect(4 - row, y, 6 + row, y + 1, platform::clGray);
      }
      SortMapList->Add(arrow);
    }
  }
  TfrmBase::FormCreate(sender);
  // Records are marked through the select column, never by the grid's own
  // multi-selection.
  platform::TDBGridOptions options = gdHead->Options();
  // The option is changed after the base form's creation, so nothing set up there can leave
  // multi-selection on.
  options.Exclude(platform::dgMultiSelect);
  gdHead->SetOptions(options);
  btnReFresh->SetEnabled(false);
}

void TfrmSingle::FormShow(TObject* sender) {
  // Reset before the base show, so that only AfterShow decides whether the form opened with a
  // condition.
  OpenedWithCondition = false;
  TfrmBase::FormShow(sender);
  if (btnCalc) btnCalc->SetHint(LangText("TfrmSingle", "sCalculator", "计算器", true));
  // Once an import has run, showing the form closes it again.
  if (ImportDone) Close();
}

void TfrmSingle::FormClose(TObject* sender, platform::TCloseAction& action) {
  TfrmBase::FormClose(sender, action);
  // The program's window is freed when it closes; the controller learns
  // it from the destroy notification.
  action = platform::caFree;
  // Example: open modes 7 and 8 give 1; mode 11 gives 0 when any imported record failed and 2
  // otherwise; every other mode gives 2.
  if (OpenMode == 7 || OpenMode == 8) ResultCode = 1;
  else if (OpenMode == 11) ResultCode = ImportFailures > 0 ? 0 : 2;
  else ResultCode = 2;
}

void TfrmSingle::LoadRights() {
  TfrmBase::LoadRights();
  if (pgHead && pgHead->PageCount() > 0) pgHead->SetActivePageIndex(0);
  // Runs after the rights were applied, so it sees which controls were left visible and enabled.
  FindLastControls();
}

// The calculator's picture for the tool bar: a keypad under a display.
static platform::TBitmap CalculatorPicture() {
  // An 18x18 picture with a fuchsia transparent background: a gray body, a lime display, and a 3x3
  // grid of 2x2 white keys at x 5, 8, 11 and y 8, 11, 14.
  platform::TBitmap b(18, 18, platform::clFuchsia);
  b.SetTransparentColor(platform::clFuchsia);
  b.FillRect(3, 1, 15, 17, platform::clGray);
  b.FillRect(5, 3, 13, 6, platform::clLime);
  for (int y = 8; y < 16; y += 3)
    for (int x = 5; x < 14; x += 3) b.FillRect(x, y, x + 2, y + 2, platform::clWhite);
  return b;
}

void TfrmSingle::AfterStart() {
  TfrmBase::AfterStart();
  // After every level added its pictures: the calculator's comes last.
  if (btnCalc && imgBase && !calculatorPictureAdded_) {
    // Add returns the index of the new picture, which the button then shows. The flag keeps
    // repeated AfterStart calls from adding the picture twice.
    btnCalc->SetImageIndex(imgBase->Add(CalculatorPicture()));
    calculatorPictureAdded_ = true;
  }
  AddRequiredCombos();
  if (tbsUDF) tbsUDF->SetTabVisible(false);
  if (TdmSingle* dm = SingleModule()) dm->ApplySystemCurrencyFormats();
  FastInput = ReadUserFlag("InputSettings004", "FastInputEnabled", true);
}

void TfrmSingle::AddRequiredCombos() {
  TClientDataSet* main = MainDataSet();
  // Nothing is added for UI code page 936 or when there is no main data set.
  if (!main || UICodePage() == "936") return;
  const std::vector<AnsiString> required = FieldsOfSpec(RequiredFields, main->Name());
  AnsiString fields;
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* combo = dynamic_cast<platform::TDBComboBox*>(Components(i));
    // Only visible, writable combos bound to a field are considered.
    if (!combo || !combo->Visible() || combo->ReadOnly() || combo->DataField().IsEmpty()) continue;
    // Pos == 1 means the upper-cased name starts with CBOUDF; such combos are left out.
    if (platform::UpperCase(combo->Name()).Pos("CBOUDF") == 1) continue;
    if (!combo->DataSource() || combo->DataSource()->DataSet() != main) continue;
    TField* field = main->FindField(combo->DataField());
    if (!field || field->ReadOnly()) continue;
    // Fields already in the required list for this data set are not added again
    // (case-insensitive).
    const bool listed = std::any_of(required.begin(), required.end(),
                                    [&](const AnsiString& name) { return platform::SameText(name, field->FieldName()); });
    if (listed) continue;
    // Example: combos on fields A and B of cdsMain build "A,B", which is passed on as
    // "cdsMain:A,B".
    fields += (fields.IsEmpty() ? "" : ",") + field->FieldName();
  }
  if (!fields.IsEmpty()) AddRequiredFields(main->Name() + ":" + fields);
}

void TfrmSingle::FormResize(TObject* sender) {
  TfrmBase::FormResize(sender);
  // The second panel takes the width left after 290 pixels; a form 1000 wide gives it 710.
  if (StatusBar1 && StatusBar1->Panels()->Count() > 1) StatusBar1->Panels()->Items(1)->SetWidth(Width() - 290);
}

void TfrmSingle::AfterShow() {
  TfrmBase::AfterShow();
  LoadSchemeMenu();
  TClientDataSet* main = MainDataSet();
  // Open mode 11 never opens with the condition, because there OpenCondition carries the import
  // text, which is passed to ImportDocument below.
  if (!OpenCondition.IsEmpty() && OpenMode != 11 && main) {
    OpenedWithCondition = true;
    QueryWhere = OpenCondition;
    try {
      OpenMainData(main, OpenCondition, AnsiString());
    } catch (const std::exception& e) {
      WriteAlert("Class BaseCF-476", AnsiString(e.what()), "D");
      // Logged and rethrown, so AfterOpenHook and the open-mode action do not run and the caller
      // sees the failure.
      throw;
    }
  }
  AfterOpenHook();
  const AnsiString condition = OpenCondition;
  // Cleared before the action runs, so the condition is used only once; the local copy keeps it
  // for the import.
  OpenCondition = AnsiString();
  // Modes that are not listed, such as 0, only show the form.
  switch (OpenMode) {
    case 1:
      DoAdd(true);
      break;
    case 3:
      DoEdit();
      break;
    case 5:
      PrintAs(false);
      break;
    case 7:
      AddWithValues(OpenParam);
      break;
    case 8:
      EditWithValues(OpenParam);
      break;
    case 11:
      ImportDocument(condition);
      break;
    default:
      break;
  }
}

// --- pages ---

std::vector<TTabSheet*> TfrmSingle::EditPages() const {
  std::vector<TTabSheet*> pages;
  if (!pgHead) return pages;
  // At most the first 16 pages are examined.
  const int count = std::min(pgHead->PageCount(), 16);
  for (int i = 0; i < count; ++i) {
    TTabSheet* page = pgHead->Pages(i);
    if (page == tbsBrowse) continue;
    // The UDF page is left out only when it comes right before the browse page. Example: [P0, P1,
    // UDF, Browse] gives [P0, P1].
    if (page == tbsUDF && pgHead->Pages(i + 1) == tbsBrowse) continue;
    pages.push_back(page);
  }
  return pages;
}

void TfrmSingle::FindLastControls() {
  // Rebuilt from scratch on every call. FinalControl ends up as the last control of the last edit
  // page that has one.
  PageLastControls.Clear();
  FinalControl = nullptr;
  for (TTabSheet* page : EditPages()) {
    TWinControl* last = nullptr;
    for (int i = 0; i < page->ControlCount(); ++i) {
      auto* c = dynamic_cast<TWinControl*>(page->Controls(i));
      if (!c || !c->Visible() || !c->Enabled()) continue;
      // Picks the highest TabOrder among the visible, enabled windowed controls placed directly on
      // the page; on a tie the first one found is kept.
      if (!last || c->TabOrder() > last->TabOrder()) last = c;
    }
    if (last) {
      // Stored by name, because FormKeyPress looks up the focused control's name here to move to
      // the next page on Enter.
      PageLastControls.Add(last->Name());
      FinalControl = last;
    }
  }
}

void TfrmSingle::pgHeadChanging(TObject*, bool& allowChange) {
  allowChange = true;
  // Remembers the page being left, so that pgHeadChange can return to it.
  if (pgHead) PreviousPage = pgHead->ActivePage();
}

void TfrmSingle::ShowHeadPage(int index) {
  if (!pgHead || index < 0 || index >= pgHead->PageCount()) return;
  // As a choice of the user's: what the page's change does (the body shown
  // or hidden, the counters) follows the page.
  PreviousPage = pgHead->ActivePage();
  pgHead->SetActivePageIndex(index);
  // The handler is called directly because the page was set by code.
  pgHeadChange(pgHead);
}

void TfrmSingle::pgHeadChange(TObject*) {
  if (!pgHead) return;
  TTabSheet* page = pgHead->ActivePage();
  // While a record is entered with FocusPageOne set, the browse page cannot be reached: the tab
  // goes back to the page that was left.
  if (EditState != esBrowse && page == tbsBrowse && FocusPageOne && PreviousPage) {
    pgHead->SetActivePage(PreviousPage);
    return;
  }
  const int n = pgHead->ActivePageIndex();
  // For pages 1 to 14, holding function right 15 + n sends the tab back. Example: moving to page 2
  // checks right 17.
  if (n >= 1 && n <= 14 && HasFunctionRight(15 + n) && PreviousPage) pgHead->SetActivePage(PreviousPage);
}

// --- rights and state ---

void TfrmSingle::ApplyRights() {
  TfrmBase::ApplyRights();
  // OK and Cancel, as buttons and as menu items, are enabled only while editing or inserting.
  const bool entering = EditState == esEdit || EditState == esInsert;
  for (auto* b : {btnOK, btnCancel})
    if (b) b->SetEnabled(entering);
  for (auto* m : {miOK, miCancel})
    if (m) m->SetEnabled(entering);
  // Printing: the base form's rule for the button, and a print identifier
  // while browsing. The options need the dialog the program module installs.
  const bool print = btnPrint && btnPrint->Enabled() && !PrintProgramCode.IsEmpty() && EditState == esBrowse;
  for (auto* m : {miPrint, miPreview, miVoucherFormats, miDirectPrint, miPriewPrint, miVoucherFormatsPrint})
    if (m) m->SetEnabled(print);
  if (btnPrint) btnPrint->SetEnabled(print);
  for (auto* m : {miTable2Excel, miTable2Excel2})
    if (m) m->SetEnabled(HasRecords() && !Editing() && CanPrint);
  if (miOptions) miOptions->SetEnabled(HasOptionsDialog());
  // The browse tab is shown only while browsing.
  if (tbsBrowse) tbsBrowse->SetTabVisible(EditState == esBrowse);
  // Called last, because it reads the enabled states just set on miDirectPrint and btnPrint.
  UpdateBatchCommands();
}

void TfrmSingle::UpdateBatchCommands() {
  const bool print = miDirectPrint && miDirectPrint->Enabled() && btnPrint && btnPrint->Enabled() &&
                     !PrintProgramCode.IsEmpty();
  if (miBBPrint) miBBPrint->SetEnabled(print);
  const bool select = SelectionOffered(print);
  if (miBBSelectAll) miBBSelectAll->SetEnabled(select);
  if (miBBUnSelectAll) miBBUnSelectAll->SetEnabled(select);
  // The select column shows exactly while records can be selected.
  if (TdmSingle* dm = SingleModule()) dm->SetMultiSelectedVisible(select);
}

// Selection is offered only while browsing and while batch printing is possible.
bool TfrmSingle::SelectionOffered(bool print) const { return EditState == esBrowse && print; }

void TfrmSingle::ShowEditState(int kind) {
  // Kind 1 is treated as browsing. Any other kind enables the buttons beside the fields, and kind
  // 2 also locks the key fields.
  const bool editing = kind != 1;
  TdmSingle* dm = SingleModule();
  // Key fields cannot change while an existing record is edited, through
  // whichever kind of data-aware control shows them.
  if (dm && dm->dsMain) {
    // A control is locked when BoundSource gives dsMain and a field that matches a key
    // case-insensitively. It is disabled for kind 2 and enabled for any other kind.
    const std::vector<AnsiString> keys = TdmBase::KeyEntries(dm->MainKeyFields);
    for (int i = 0; i < ComponentCount(); ++i) {
      auto* c = dynamic_cast<platform::TWinControl*>(Components(i));
      AnsiString field;
      if (!c || BoundSource(*c, field) != dm->dsMain || field.IsEmpty()) continue;
      for (const AnsiString& key : keys)
        if (platform::SameText(key, field)) c->SetEnabled(kind != 2);
    }
  }
  // The buttons beside the record's fields (look-ups, pickers) act on the
  // record being entered only.
  const int count = pgHead ? pgHead->PageCount() : 0;
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* button = dynamic_cast<platform::TControl*>(Components(i));
    if (!button || (!dynamic_cast<platform::TBitBtn*>(button) && !dynamic_cast<platform::TSpeedButton*>(button)))
      continue;
    bool onEditPage = pnlHead && pnlHead->ContainsControl(button);
    // The last page is left out of the search (p < count - 1), so buttons on it keep their state.
    for (int p = 0; p < count - 1 && !onEditPage; ++p) onEditPage = pgHead->Pages(p)->ContainsControl(button);
    if (onEditPage) button->SetEnabled(editing);
  }
  // Page rights: the edit pages take input only while entering and with
  // their right (bit i for page i); the browse page only while browsing.
  // A disabled page can still be looked at, its fields cannot be changed.
  for (int i = 0; i < count; ++i) {
    TTabSheet* page = pgHead->Pages(i);
    // The last page is treated as the browse page and takes input only while not editing. Example:
    // page 3 is enabled while editing only with function right 3. Pages above index 14, other than
    // the last, keep their state.
    if (i == count - 1) page->SetEnabled(!editing);
    else if (i <= 14) page->SetEnabled(editing && HasFunctionRight(i));
  }
  // The head panel follows function right 0.
  if (pnlHead) pnlHead->SetEnabled(editing && HasFunctionRight(0));
  // The base form shows its state only after the pages were set.
  TfrmBase::ShowEditState(kind);
}

// --- commands ---

bool TfrmSingle::OpenMainData(TDataSet* dataSet, const AnsiString& where, const AnsiString& order) {
  const bool opened = TfrmBase::OpenMainData(dataSet, where, order);
  TdmSingle* dm = SingleModule();
  // A successful open with index fields makes them the default order kept by the module; without
  // index fields the old default stays.
  if (opened && dm && dataSet == dm->cdsMain && !dm->cdsMain->IndexFieldNames().IsEmpty())
    dm->DefaultIndexFieldNames = dm->cdsMain->IndexFieldNames();
  // Every open of the main set clears the grid's selected rows, even a failed one.
  if (gdHead && dm && dataSet == dm->cdsMain) gdHead->SelectedRows().Clear();
  return opened;
}

bool TfrmSingle::DoAdd(bool reset) {
  TdmSingle* dm = SingleModule();
  // With reset, the module's carry values are reset first. ImportDocument and AddWithValues pass
  // true, and adding again after a save passes false.
  if (reset && dm) dm->ResetCarryValues();
  // Page 0 is shown before the base add, so that the first edit control is on the visible page.
  if (pgHead && pgHead->PageCount() > 0) pgHead->SetActivePageIndex(0);
  if (!TfrmBase::DoAdd(reset)) return false;
  FocusEditControl(FirstEditControl);
  return true;
}

bool TfrmSingle::DoEdit() {
  // Edit moves to page 0 when FocusPageOne is set or when the browse page is showing.
  if (pgHead && (FocusPageOne || pgHead->ActivePage() == tbsBrowse) && pgHead->PageCount() > 0)
    pgHead->SetActivePageIndex(0);
  if (!TfrmBase::DoEdit()) return false;
  // Edit focuses SecondEditControl, while add focuses FirstEditControl.
  FocusEditControl(SecondEditControl);
  return true;
}

void TfrmSingle::FocusEditControl(TWinControl* control) {
  if (!control) return;
  // While the form is being shown (open modes 1 and 3) the control takes
  // the focus as soon as the form is visible.
  if (!Visible() || control->CanFocus()) SetActiveControl(control);
}

bool TfrmSingle::DoDelete(bool ask) {
  const bool deleted = TfrmBase::DoDelete(ask);
  // RecordChanged runs only when a record was actually deleted.
  if (deleted) RecordChanged(MainDataSet());
  return deleted;
}

bool TfrmSingle::DoCancel(bool ask) {
  const bool cancelled = TfrmBase::DoCancel(ask);
  if (cancelled) {
    // After a cancel the main condition selects all records again.
    MainWhere = "1=1";
    // A one-shot form (AddWithValues, EditWithValues) closes on cancel and returns an empty value.
    if (OneShot) {
      ReturnValue = Variant();
      Close();
    }
  }
  return cancelled;
}

void TfrmSingle::NotAvailable(const AnsiString& command) {
  // Shows message E/000032 with the command's name converted for display; without Brokers nothing
  // is shown.
  if (Brokers)
    Brokers->ShowMessageCode("E", "000032", {Brokers->ConvertForDisplay(command + "在此程序中不可用")});
}

bool TfrmSingle::DoQuery() {
  bool ran = false;
  if (!HasQueryDialog()) {
    // No query form in this module: the records found stay.
    NotAvailable("查询窗口");
  } else {
    AnsiString where, order;
    if (ShowQueryDialog(where, order)) ran = RunQuery(where, order);
  }
  // Whether or not a query ran, the browse page is shown while browsing, the grid takes the focus,
  // and AfterQuery gets the outcome.
  if (tbsBrowse && EditState == esBrowse) ShowHeadPage(tbsBrowse->PageIndex());
  if (gdHead && gdHead->CanFocus()) SetActiveControl(gdHead);
  AfterQuery(ran);
  return ran;
}

bool TfrmSingle::RunQuery(const AnsiString& where, const AnsiString& order, bool adjust) {
  try {
    platform::TScreenCursor wait;
    // With server SQL type 0, the query dialog's top-row limit is sent to the application server
    // before opening.
    if (ServerSQLType == 0 && DataModule && QueryDialog())
      platform::OleCall(DataModule->AppServer, "SetTopRow", {Variant(QueryDialog()->GetTopRows())});
    AnsiString adjusted = where;
    // adjusted starts as the user's condition and is changed only when adjust is true; saved
    // schemes pass false.
    if (adjust) AdjustCondition(where, adjusted);
    // Refresh and paging keep the user's condition.
    QueryWhere = adjusted;
    const bool opened = OpenMainData(MainDataSet(), adjusted, order);
    // The form goes to browse state even when the open failed.
    SetEditState(esBrowse);
    return opened;
  } catch (const std::exception& e) {
    // Any failure is logged and shown as E/000032 with the reason, followed by W/000001, and
    // counts as not run.
    WriteAlert("SingleCF-DoQuery", AnsiString(e.what()), "D");
    if (Brokers) {
      Brokers->ShowMessageCode("E", "000032", {Brokers->ConvertForDisplay(AnsiString(e.what()))});
      Brokers->ShowMessageCode("W", "000001");
    }
    return false;
  }
}

// --- saved query schemes ---

void TfrmSingle::LoadSchemeMenu() {
  if (!mnCondition || !btnQuery) return;
  while (mnCondition->Items()->Count() > 0) mnCondition->Items()->Delete(0);
  // The button is reset before loading, so it stays a plain button whenever no schemes load.
  btnQuery->SetStyle(platform::tbsButton);
  btnQuery->SetDropdownMenu(nullptr);
  TClientDataSet* list = DataModule ? DataModule->cdsSaveCondition : nullptr;
  if (!list || !Brokers) return;
  try {
    // Asks the server to load the list for the trimmed user ID and program code, then reopens the
    // list to read it.
    platform::OleCall(DataModule->AppServer, "LoadTable",
                      {platform::VarArrayOf({platform::Trim(Brokers->UserID), platform::Trim(Brokers->ProgramCode)})});
    list->Close();
    list->Open();
  } catch (const std::exception& e) {
    // Without its schemes the query button stays a plain button.
    WriteAlert("SingleCF-LoadSchemeMenu", AnsiString(e.what()), "D");
    return;
  }
  if (list->IsEmpty()) return;
  int n = 0;
  for (list->First(); !list->Eof(); list->Next()) {
    platform::TMenuItem* item =
        mnCondition->Items()->Add(ConvertForDisplay(Variant(list->FieldByName("NCONDITION").AsString())).AsString());
    item->SetName(AnsiString(("mnu" + std::to_string(n++)).c_str()));
    item->OnClick = platform::TNotifyEvent::Bind<&TfrmSingle::SchemeClick>(this);
  }
  // The drop-down is attached only when at least one scheme exists.
  btnQuery->SetStyle(platform::tbsDropDown);
  btnQuery->SetDropdownMenu(mnCondition);
}

void TfrmSingle::RenameSchemeMenuItem(const AnsiString& oldName, const AnsiString& newName) {
  if (!mnCondition) return;
  for (int i = 0; i < mnCondition->Items()->Count(); ++i) {
    platform::TMenuItem* item = mnCondition->Items()->Items(i);
    // Captions are compared exactly, and only the first match is renamed.
    if (item->Caption() == oldName) {
      item->SetCaption(newName);
      return;
    }
  }
}

void TfrmSingle::SchemeClick(TObject* sender) {
  auto* item = dynamic_cast<platform::TMenuItem*>(sender);
  TClientDataSet* list = DataModule ? DataModule->cdsSaveCondition : nullptr;
  TQueryDialog* dialog = item && list && list->Active() && Brokers ? QueryDialog() : nullptr;
  if (!dialog) return;
  // The caption is converted back for storage to find its row, and the fields below are read from
  // that current row.
  if (!LocateScheme(*this, ConvertForStorage(Variant(item->Caption())).AsString())) return;
  bool ran = false;
  AnsiString where, order;
  // The dialog is restored from the saved page and condition, then computes the where and order
  // clauses; if either step fails, no query runs.
  if (dialog->RestoreCondition(list->FieldByName("ActivePage").AsInteger(), list->FieldByName("VCONDITION").AsString()) &&
      dialog->ComputeCondition(where, order)) {
    ran = RunQuery(where, order, false);
  }
  if (tbsBrowse && EditState == esBrowse) ShowHeadPage(tbsBrowse->PageIndex());
  if (gdHead && gdHead->CanFocus()) SetActiveControl(gdHead);
  AfterQuery(ran);
}

bool TfrmSingle::DoPrint() {
  // Printing is not offered here; the call only shows that.
  NotAvailable("打印");
  return false;
}

bool TfrmSingle::CheckKeyFields(TDataSet* dataSet, const AnsiString& keyList, const AnsiString& numberedField,
                                bool focusField) {
  AnsiString keys;
  for (const AnsiString& name : TdmBase::KeyEntries(keyList))
    if (numberedField.IsEmpty() || !platform::SameText(name, numberedField)) keys += (keys.IsEmpty() ? "" : ",") + name;
  // With no key left to check, the check passes.
  if (keys.IsEmpty()) return true;
  TField* field = FindEmptyRequiredField(dataSet, dataSet->Name() + ":" + keys);
  if (!field) return true;
  // E/000003 names the first empty key by its display label, and the field takes the focus when
  // focusField is set.
  if (Brokers) Brokers->ShowMessageCode("E", "000003", {field->DisplayLabel()});
  if (focusField) FocusField(field);
  return false;
}

bool TfrmSingle::CheckRequired(TDataSet* dataSet) {
  TdmSingle* dm = SingleModule();
  // The key fields like required fields; a number the server draws is not
  // asked for.
  if (dm && dataSet && dataSet == dm->cdsMain && EditState != esBrowse && dataSet->Editing() &&
      !CheckKeyFields(dataSet, dm->MainKeyFields, dm->AutoNumber ? dm->AutoNumberField : AnsiString(), true))
    return false;
  return TfrmBase::CheckRequired(dataSet);
}

void TfrmSingle::SetReturnRecord() {
  TdmSingle* dm = SingleModule();
  TClientDataSet* ds = MainDataSet();
  if (!dm || !ds || !ds->Active()) return;
  std::vector<TField*> fields;
  for (int i = 0; i < ds->FieldCount(); ++i) {
    TField* f = ds->Fields(i);
    // Only plain data fields go into the result, without nested data sets and without the select
    // column.
    if (f->FieldKind() == platform::TFieldKind::fkData && f->DataType() != platform::ftDataSet &&
        f != dm->MultiSelectedField.get())
      fields.push_back(f);
  }
  if (fields.empty()) return;
  // Two rows, names in row 0 and values in row 1, one column per field. With 3 fields the bounds
  // are 0..1 by 0..2.
  const int bounds[] = {0, 1, 0, static_cast<int>(fields.size()) - 1};
  Variant record = platform::VarArrayCreate(bounds, platform::varVariant);
  // For a new record that got a server number, that number is returned for the numbered field in
  // place of the field's value.
  const bool numbered = EditState == esInsert && dm->AutoNumber && !dm->AssignedNumber.IsEmpty();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const int col = static_cast<int>(i);
    record.PutElement({0, col}, Variant(fields[i]->FieldName()));
    if (numbered && platform::SameText(fields[i]->FieldName(), dm->AutoNumberField))
      record.PutElement({1, col}, Variant(dm->AssignedNumber));
    else
      record.PutElement({1, col}, fields[i]->Value());
  }
  ReturnValue = record;
}

bool TfrmSingle::DoSave() {
  TdmSingle* dm = SingleModule();
  TClientDataSet* ds = MainDataSet();
  bool result = false;
  if (dm && ds && ds->Active() && EditState != esBrowse) {
    const bool inserting = EditState == esInsert;
    const bool numbered = inserting && dm->AutoNumber;
    try {
      // Pending input is posted before the changes are applied.
      if (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert) ds->Post();
      if (inserting) dm->PrepareInsertSave();
      // Server numbering is on only around ApplyChanges and is switched off on failure before the
      // exception goes on. The assigned number is read only after a successful apply.
      if (numbered) dm->ServerNumbering(true);
      try {
        result = dm->ApplyChanges(ds);
      } catch (...) {
        if (numbered) dm->ServerNumbering(false);
        throw;
      }
      if (numbered) {
        dm->ServerNumbering(false);
        if (result) dm->ReadAssignedNumber();
      }
    } catch (const platform::EAbort&) {
      // A required field was empty: the message was shown, the field has
      // the focus.
      result = false;
    } catch (const std::exception& e) {
      // The user learns that the save failed (E/000008 below); the reason
      // goes to the log.
      WriteAlert("SingleCF-DoSave", AnsiString(e.what()), "D");
      result = false;
    }
    if (result) {
      // A one-shot form returns the record and closes.
      if (OneShot) {
        SetReturnRecord();
        SetEditState(esBrowse);
        Close();
      } else if (KeepOnAdd && inserting) {
        SetEditState(esBrowse);
        KeepSavedPlace(numbered ? dm->AutoNumberField : AnsiString(), numbered ? dm->AssignedNumber : AnsiString());
        DoAdd(false);
      } else {
        SetEditState(esBrowse);
        // The list the user had, with the saved record (by the number it
        // received) among it.
        if (inserting) ShowListAgain(numbered ? dm->AutoNumberField : AnsiString(), numbered ? dm->AssignedNumber : AnsiString());
        RecordChanged(ds);
      }
    } else {
      if (Brokers) Brokers->ShowMessageCode("E", "000008");
      // A record that was posted but not applied goes back into edit, so the user can correct it
      // and save again.
      if (ds->Active() && ds->State() == TDataSetState::dsBrowse && !ds->IsEmpty()) {
        try {
          ds->Edit();
        } catch (const std::exception&) {
          // The record could not go back into edit: it stays as posted, the
          // user's values with it, and E/000008 was shown.
        }
      }
    }
  }
  // SaveFailed is also set when the form was not entering a record and nothing was saved.
  SaveFailed = !result;
  return result;
}

bool TfrmSingle::AddWithValues(const Variant& values) {
  // OneShot makes a successful save return the record and close the form.
  OneShot = true;
  if (TdmSingle* dm = SingleModule()) dm->PresetValues = values;
  return DoAdd(true);
}

bool TfrmSingle::EditWithValues(const Variant& values) {
  OneShot = true;
  if (TdmSingle* dm = SingleModule()) dm->PresetValues = values;
  if (!DoEdit()) return false;
  // Presets are applied after the edit has started; for an add they are only handed to the module
  // before DoAdd.
  if (TdmSingle* dm = SingleModule()) dm->ApplyPresetValues();
  return true;
}

bool TfrmSingle::ImportDocument(const AnsiString& text) {
  // Counted from zero for each import; FormClose turns the count into the result code.
  ImportFailures = 0;
  if (text.IsEmpty()) return false;
  // KeepOnAdd is switched off so that each saved record leaves the form browsing instead of
  // starting an extra record.
  KeepOnAdd = false;
  TdmSingle* dm = SingleModule();
  TClientDataSet* ds = MainDataSet();
  bool imported = false;
  try {
    platform::XmlDocument doc;
    if (!doc.LoadXml(text))
      throw platform::Exception(LangText("TfrmSingle", "sImportUnreadable", "导入的资料无法读取：", true) +
                                doc.ParseErrorReason());
    platform::XmlNode root = doc.SelectSingleNode("//dataimport");
    if (!root) throw platform::Exception(LangText("TfrmSingle", "sImportNoRoot", "导入的资料没有 dataimport 元素", true));
    const std::vector<AnsiString> headFields = SplitBars(root.GetAttribute("headfields"));
    const std::vector<AnsiString> bodyFields = SplitBars(root.GetAttribute("bodyfields"));
    // Body rows go to the module's cdsBody1; when it does not exist they are skipped.
    TClientDataSet* body = dm ? dynamic_cast<TClientDataSet*>(dm->FindComponent("cdsBody1")) : nullptr;
    int number = 0;
    for (const platform::XmlNode& record : doc.SelectNodes("//dataimport/*")) {
      // Records are numbered from 1 in document order for the failure message.
      ++number;
      bool saved = false;
      try {
        // A record that cannot be started fails like one that cannot be saved.
        if (!DoAdd(true) || !ds) throw platform::Exception("a new record could not be started");
        platform::XmlNode head = record.SelectSingleNode("head/row");
        for (const AnsiString& name : headFields)
          if (TField* f = ds->FindField(name); f && head && head.HasAttribute(name)) f->SetText(head.GetAttribute(name));
        if (body) {
          for (const platform::XmlNode& row : record.SelectNodes("body/*")) {
            body->Append();
            for (const AnsiString& name : bodyFields)
              if (TField* f = body->FindField(name); f && row.HasAttribute(name)) f->SetText(row.GetAttribute(name));
            body->Post();
          }
        }
        // DoSave decides the outcome; on failure it has already shown E/000008.
        saved = DoSave();
      } catch (const std::exception& e) {
        if (Brokers) Brokers->ShowMessageCode("E", "000032", {AnsiString(e.what())});
      }
      if (!saved) {
        ++ImportFailures;
        // What could not be saved is dropped, so that the next record starts
        // clean; the user learns which record it was.
        DoCancel(false);
        if (Brokers)
          Brokers->ShowMessageCode(
              "E", "000032",
              {platform::SafeFormat(LangText("TfrmSingle", "sImportRecordFailed", "第 %d 笔资料未能导入", true), {number})});
      } else {
        imported = true;
      }
    }
  } catch (const std::exception& e) {
    // An unreadable document or a missing root counts as one failure. Records saved before the
    // failure stay saved.
    ++ImportFailures;
    WriteAlert("SingleCF-Import", AnsiString(e.what()), "D");
    if (Brokers) Brokers->ShowMessageCode("E", "000032", {AnsiString(e.what())});
  }
  // ImportDone makes the next FormShow close the form.
  ImportDone = true;
  // True only when at least one record was saved and none failed; a document without records gives
  // false.
  return imported && ImportFailures == 0;
}

// --- keys ---

void TfrmSingle::FormKeyDown(TObject* sender, Word& key, platform::TShiftState shift) {
  const bool ctrl = shift.Contains(platform::ssCtrl);
  const bool editing = EditState != esBrowse;
  // Ctrl+Tab and Ctrl+PageDown go forward; Ctrl+Shift+Tab and Ctrl+PageUp go back.
  if (pgHead && ctrl && (key == platform::VK_TAB || key == platform::VK_PRIOR || key == platform::VK_NEXT)) {
    const bool back = (key == platform::VK_TAB && shift.Contains(platform::ssShift)) || key == platform::VK_PRIOR;
    const int active = pgHead->ActivePageIndex();
    // The browse page's index, or the page count when there is no browse page.
    const int browse = tbsBrowse ? tbsBrowse->PageIndex() : pgHead->PageCount();
    if (back) {
      if (!editing || active != 0) {
        pgHead->SelectNextPage(false);
      } else {
        // While entering, going back from page 0 wraps to the last visible page before the browse
        // page. Example: with browse at 3, it goes to page 2.
        for (int i = browse - 1; i > 0; --i)
          if (pgHead->Pages(i)->TabVisible()) {
            ShowHeadPage(i);
            break;
          }
      }
    } else if (!editing || active != browse - 1) {
      pgHead->SelectNextPage(true);
    } else {
      // While entering, going forward from the page just before the browse page wraps to page 0.
      ShowHeadPage(0);
    }
    // Clearing the key keeps the base form and the control from handling it as well.
    key = 0;
    return;
  }
  // Enter on the browse grid opens page 0 for the current record.
  if (key == platform::VK_RETURN && shift.Empty() && gdHead && ActiveControl() == gdHead && pgHead &&
      pgHead->ActivePage() == tbsBrowse) {
    ShowHeadPage(0);
    key = 0;
    return;
  }
  TfrmBase::FormKeyDown(sender, key, shift);
}

void TfrmSingle::FormKeyPress(TObject* sender, char& key) {
  TWinControl* control = ActiveControl();
  if ((key == '+' || key == '*' || key == '/') && control) {
    TField* field = control == gdHead ? gdHead->SelectedField() : FieldOf(control);
    // +, * and / in a numeric field of that type set open the calculator instead of being typed.
    if (field && platform::kNumericTypesButAutoIncBCD.Contains(field->DataType())) {
      key = 0;
      RunCalculator(control);
      return;
    }
  }
  TClientDataSet* ds = MainDataSet();
  // Enter while the main set is being edited moves on, unless the focused control wants Enter
  // itself.
  if (key == '\r' && ds && ds->State() != TDataSetState::dsBrowse && control &&
      !control->WantsKey(platform::VK_RETURN, {})) {
    // Enter on the last control of the last edit page saves the record.
    if (control == FinalControl) {
      key = 0;
      DoSave();
      return;
    }
    // Enter on a page's last control moves to the next page.
    if (PageLastControls.IndexOf(control->Name()) >= 0 && pgHead) {
      key = 0;
      pgHead->SelectNextPage(true);
      return;
    }
    // A control inside a radio group: the group stands for it.
    for (platform::TWinControl* c = control->Parent(); c && c != this; c = c->Parent()) {
      auto* group = dynamic_cast<platform::TRadioGroup*>(c);
      if (!group) continue;
      key = 0;
      if (PageLastControls.IndexOf(group->Name()) >= 0 && pgHead) pgHead->SelectNextPage(true);
      else SelectNext(control, true, true);
      return;
    }
  }
  // Any other key, or Enter in a case not handled above, goes to the base form.
  TfrmBase::FormKeyPress(sender, key);
}

// --- calculator ---

bool TfrmSingle::RunCalculator(TWinControl* control) {
  if (!control || !Brokers) return false;
  try {
    TField* field = control == gdHead ? gdHead->SelectedField() : FieldOf(control);
    // What was typed into the control counts, not the value before it.
    if (TDataSet* ds = field ? field->DataSet() : nullptr;
        ds && (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert))
      ds->UpdateRecord();
    AnsiString value;
    // A control without a field gives its text only when it is a TEdit; otherwise an empty value
    // goes to the calculator.
    if (field) value = field->DisplayText();
    else if (auto* e = dynamic_cast<platform::TEdit*>(control)) value = e->Text();
    const AnsiString result = Brokers->CalcValue(value);
    // A blank result changes nothing.
    if (platform::Trim(result).IsEmpty()) return false;
    if (field) {
      // The result is written only into a writable field whose set is in edit or insert state,
      // through an enabled control.
      if (field->ReadOnly() || !control->Enabled()) return false;
      TDataSet* ds = field->DataSet();
      if (!ds || (ds->State() != TDataSetState::dsEdit && ds->State() != TDataSetState::dsInsert)) return false;
      // A percent field takes the result through its percent input, which
      // stores the fraction: "12.5%" stores 0.125.
      const AnsiString edit = field->Text();
      if (edit != field->DisplayText() && edit.Length() > 0 && edit[edit.Length()] == '%')
        field->SetText(platform::Trim(result) + "%");
      else
        field->SetText(platform::Trim(result));
      return true;
    }
    // Combo boxes without a field are never written to.
    if (dynamic_cast<platform::TComboBox*>(control)) return false;
    if (auto* e = dynamic_cast<platform::TEdit*>(control); e && !e->ReadOnly() && e->Enabled()) {
      e->SetText(result);
      return true;
    }
  } catch (const std::exception&) {
    // The calculator's failures leave the value as it was.
  }
  return false;
}

void TfrmSingle::btnCalcClick(TObject*) { RunCalculator(ActiveControl()); }

// --- the browse grid ---

bool TfrmSingle::OnSelectColumn() const {
  TdmSingle* dm = SingleModule();
  // True when the grid's current column is the module's select column.
  return gdHead && dm && dm->MultiSelectedField && gdHead->SelectedField() == dm->MultiSelectedField.get();
}

bool TfrmSingle::SiteRowSelected(TDataSet* dataSet) const {
  // Only rows of the main set count as selected here.
  return gdHead && dataSet == MainDataSet() && gdHead->SelectedRows().CurrentRowSelected();
}

void TfrmSingle::SiteClearSelection() {
  if (gdHead) gdHead->SelectedRows().Clear();
}

void TfrmSingle::ToggleSelection() {
  TClientDataSet* ds = MainDataSet();
  // Toggling needs an active, non-empty main set while browsing.
  if (!gdHead || !ds || !ds->Active() || ds->IsEmpty() || EditState != esBrowse) return;
  gdHead->SelectedRows().SetCurrentRowSelected(!gdHead->SelectedRows().CurrentRowSelected());
  gdHead->Invalidate();
}

int TfrmSingle::SelectedCount() const { return gdHead ? gdHead->SelectedRows().Count() : 0; }

void TfrmSingle::gdHeadDblClick(TObject*) {
  if (OnSelectColumn()) ToggleSelection();
  else ShowHeadPage(0);
}

void TfrmSingle::gdHeadKeyDown(TObject*, Word& key, platform::TShiftState) {
  // Only Space is handled; the rights and batch commands are applied again after it.
  if (key != ' ') return;
  if (OnSelectColumn()) ToggleSelection();
  ApplyRights();
}

void TfrmSingle::gdHeadColEnter(TObject*) {
  if (!gdHead) return;
  // Only the select column can be edited; every other column is read-only in the grid.
  gdHead->SetReadOnly(!OnSelectColumn());
}

void TfrmSingle::gdHeadTitleClick(platform::TColumn* column) {
  TdmSingle* dm = SingleModule();
  // A click on the select column's title does not sort.
  if (!dm || !column || !column->Field() || column->Field() == dm->MultiSelectedField.get()) return;
  dm->SortByField(column->Field()->FieldName());
  // The current record keeps its place in a new order: its number changes.
  RecordChanged(MainDataSet());
}

void TfrmSingle::gdHeadCalcTitleImage(TObject*, TField* field, int& image) {
  TdmSingle* dm = SingleModule();
  if (!dm || !field || field != dm->SortField.get()) return;
  // Arrow 0 (up) is shown for ascending order and arrow 1 (down) otherwise, and only on the sort
  // field's title.
  image = TdmSingle::IsAscending(dm->cdsMain) ? 0 : 1;
}

void TfrmSingle::gdHeadCalcTitleAttributes(TObject*, TField* field, platform::TFont*, platform::TColor& brush) {
  TdmSingle* dm = SingleModule();
  if (!dm || !field) return;
  // Example: "No, Name" becomes ",NO,NAME,", so field "name" matches ",NAME," as a whole and a
  // part such as "NA" does not.
  const AnsiString keys = "," + platform::UpperCase(platform::StringReplaceAll(dm->MainKeyFields, " ", "")) + ",";
  if (keys.Pos("," + platform::UpperCase(field->FieldName()) + ",")) brush = kKeyTitleColor;
}

void TfrmSingle::miBBSelectAllClick(TObject*) {
  TClientDataSet* ds = MainDataSet();
  if (!gdHead || !ds || !ds->Active()) return;
  if (tbsBrowse) ShowHeadPage(tbsBrowse->PageIndex());
  const bool fetch = ds->FetchOnDemand();
  // Fetch-on-demand is off while all rows are selected, and the earlier setting comes back whether
  // or not the selection fails.
  ds->SetFetchOnDemand(false);
  try {
    gdHead->SelectedRows().SelectAll();
  } catch (...) {
    ds->SetFetchOnDemand(fetch);
    throw;
  }
  ds->SetFetchOnDemand(fetch);
  gdHead->Invalidate();
}

void TfrmSingle::miBBUnSelectAllClick(TObject*) {
  if (!gdHead) return;
  gdHead->SelectedRows().Clear();
  gdHead->Invalidate();
}

// Opening the print pop-up re-evaluates the batch commands.
void TfrmSingle::P1Click(TObject*) { UpdateBatchCommands(); }

// --- other commands ---

void TfrmSingle::miOKClick(TObject*) { DoSave(); }
void TfrmSingle::miCancelClick(TObject*) { DoCancel(true); }
void TfrmSingle::miTable2ExcelClick(TObject*) {
  // Both exports take the main set and the form's owner.
  if (TdmSingle* dm = SingleModule()) dm->ExportToExcel(dm->cdsMain, Owner(), true);
}
void TfrmSingle::miTable2Excel2Click(TObject*) {
  if (TdmSingle* dm = SingleModule()) dm->ExportToXlsFile(dm->cdsMain, Owner());
}
// Each export gets a new progress window owned by this form, freed together with the returned
// object.
std::unique_ptr<TExportProgress> TfrmSingle::SiteCreateProgress() { return std::make_unique<TStatusProgress>(this); }
AnsiString TfrmSingle::SiteModuleText(const AnsiString& section, const AnsiString& key, const AnsiString& def) {
  // Module texts are looked up the same way as the form's own texts.
  return LangText(section, key, def, true);
}
void TfrmSingle::miOptionsClick(TObject*) {
  TOptionsChoice choice;
  // Nothing changes when the dialog is cancelled.
  if (!RunOptionsDialog(*this, choice)) return;
  KeepOnAdd = choice.KeepOnAdd;
  FocusPageOne = choice.FocusPageOne;
  // Colour management is never on at this level, and fast input takes
  // effect at the next start: the dialog has stored both.
  TdmSingle* dm = SingleModule();
  if (!dm) return;
  dm->QuantityAutoZero = choice.QuantityAutoZero;
  dm->QuantityThousand = choice.QuantityThousand;
  dm->MoneyAutoZero = choice.MoneyAutoZero;
  dm->MoneyThousand = choice.MoneyThousand;
  // Every control redraws with the new formats once its data source is
  // attached again; what a control holds is written to its record first,
  // so that nothing typed is lost.
  for (int i = 0; i < dm->ComponentCount(); ++i) {
    auto* source = dynamic_cast<platform::TDataSource*>(dm->Components(i));
    TDataSet* ds = source ? source->DataSet() : nullptr;
    if (!ds) continue;
    if (ds->Active() && (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert))
      ds->UpdateRecord();
    // Detaching and attaching the same set makes each bound control redraw with the new formats.
    source->SetDataSet(nullptr);
    source->SetDataSet(ds);
  }
}

TField* TfrmSingle::FindMasterField(const AnsiString& table, const AnsiString& field) {
  TdmSingle* dm = SingleModule();
  if (!dm || !dm->cdsMain) return nullptr;
  // Only the table named by the module's trimmed M11_TABLE setting (case-insensitive) has a
  // master; any other table gives null.
  if (!platform::SameText(table, platform::Trim(dm->ProgramSetting("M11_TABLE")))) return nullptr;
  return dm->cdsMain->FindField(field);
}

}  // namespace kv
