/*
 * Provides the shared behaviour of data-entry forms built on TfrmRadical: it fills the tool bar
 * pictures, enables the add, query, edit, delete, print and move commands from function rights and
 * the current record, and runs those commands against the data module's main client data set. Edit
 * state is changed through SetEditState, which sets typing, the status text and then ApplyRights,
 * so every state change re-enables the commands. An add remembers the user's list in ListWhere,
 * ListOrder and the place fields, and ShowListAgain restores it once the add ends. Field lists
 * such as required, protected and hidden columns use the spec text
 * "DataSet:field,field;DataSet:field", parsed by ParseFieldSpec.
 */
#include "forms/BaseCF.h"

#include <algorithm>

#include "datamodules/BaseCD.h"
#include "datamodules/GridView.h"
#include "forms/QueryDialog.h"
#include "kernel/KentraGeneratorU.h"
#include "kernel/KnlRadical.h"
#include "kernel/UserDefINI.h"
#include "lang/CodeConverter.h"
#include "platform/core/Automation.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FloatFormat.h"
#include "platform/core/Format.h"
#include "platform/core/StringList.h"
#include "platform/core/TextSplit.h"
#include "platform/core/VarArray.h"
#include "platform/core/XmlDocument.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/FieldTypes.h"
#include "platform/data/SocketConnection.h"
#include "platform/ui/Application.h"
#include "platform/component/ClassBuilder.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/component/FormResource.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Menus.h"
#include "platform/component/PropertyAccess.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBar.h"

namespace kv {

using platform::AnsiString;
using platform::TClientDataSet;
using platform::TComponent;
using platform::TControl;
using platform::TDataSet;
using platform::TDataSetState;
using platform::TDataSource;
using platform::TField;
using platform::TObject;
using platform::TWinControl;
using platform::Variant;
using platform::Word;

// --- field specifications ---

namespace {

// Separators go only between parts, so an empty vector gives empty text and {"a","b"} with ","
// gives "a,b".
AnsiString Join(const std::vector<AnsiString>& parts, const char* separator) {
  AnsiString text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) text += separator;
    text += parts[i];
  }
  return text;
}

// A published property's text, or empty when the component has none.
AnsiString StrPropOf(const TComponent& c, const char* name) {
  // A missing property and a property that is not of string kind both give empty text, so a
  // non-string DataField reads as unbound.
  const platform::TPropInfo* p = platform::GetPropInfo(c, name);
  if (!p || platform::PropType(c, name) != platform::TTypeKind::tkString) return AnsiString();
  return platform::GetStrProp(c, name);
}

// The out value is written only on success; a missing property or a read that throws returns false
// and leaves value as the caller set it.
bool BoolPropOf(const TComponent& c, const char* name, bool& value) {
  if (!platform::GetPropInfo(c, name)) return false;
  try {
    value = platform::GetOrdProp(c, name) != 0;
    return true;
  } catch (const platform::Exception&) {
    return false;
  }
}

// Null when the component has no DataSource property, when reading it throws, or when the object
// held is not a TDataSource.
TDataSource* DataSourceOf(const TComponent& c) {
  if (!platform::GetPropInfo(c, "DataSource")) return nullptr;
  try {
    return dynamic_cast<TDataSource*>(platform::GetObjectProp(c, "DataSource"));
  } catch (const platform::Exception&) {
    return nullptr;
  }
}

// The walk starts at the control itself, so a grid counts as in a grid; a null control gives
// false.
bool IsGridOrInGrid(const TControl* control) {
  for (const TControl* c = control; c; c = c->Parent())
    if (dynamic_cast<const platform::TDBGrid*>(c)) return true;
  return false;
}

// The nearest grid, starting with the control itself and then its parents; null when none encloses
// it.
platform::TDBGrid* GridOf(TControl* control) {
  for (TControl* c = control; c; c = c->Parent())
    if (auto* grid = dynamic_cast<platform::TDBGrid*>(c)) return grid;
  return nullptr;
}

// The tool bar's pictures, 18 x 18: the numbered button pictures where one
// fits, drawn here where none does.
platform::TBitmap Framed(const platform::TBitmap& picture) {
  // Fuchsia fills the 18 x 18 picture and is made its transparent colour, so only the drawn part
  // shows; the source is placed at (1, 1), and an empty source leaves a blank picture.
  platform::TBitmap b(18, 18, platform::clFuchsia);
  b.SetTransparentColor(platform::clFuchsia);
  if (!picture.Empty()) b.Draw(1, 1, picture);
  return b;
}

// Kinds other than 0, 1 and 2 give a blank transparent picture.
platform::TBitmap Drawn(int kind) {
  platform::TBitmap b(18, 18, platform::clFuchsia);
  b.SetTransparentColor(platform::clFuchsia);
  switch (kind) {
    case 0:  // print: a printer
      b.FillRect(5, 2, 13, 7, platform::clWhite);
      b.FillRect(2, 7, 16, 13, platform::clGray);
      b.FillRect(5, 11, 13, 16, platform::clWhite);
      break;
    case 1:  // first: a bar and a left arrow
    case 2: {  // last: a right arrow and a bar
      const bool first = kind == 1;
      // The bar spans x 3 to 5 for "first" and 13 to 15 for "last", from y 3 to 15.
      b.FillRect(first ? 3 : 13, 3, first ? 5 : 15, 15, platform::clNavy);
      // Six one-pixel columns from y 9-i to 9+i form the arrow: for "first" x runs 6 to 11 so the
      // widest column is at 11 and the tip points left; for "last" x runs 11 down to 6 so it
      // points right.
      for (int i = 0; i < 6; ++i) {
        const int x = first ? 6 + i : 11 - i;
        b.FillRect(x, 9 - i, x + 1, 9 + i, platform::clNavy);
      }
      break;
    }
    default:
      break;
  }
  return b;
}

}  // namespace

// Example: "cdsMain: NO , NAME;bad;cdsDet:" gives one entry, cdsMain with NO and NAME; "bad" has
// no colon and cdsDet has no fields, so both are skipped.
std::vector<TFieldSpecEntry> ParseFieldSpec(const AnsiString& spec) {
  std::vector<TFieldSpecEntry> entries;
  for (const AnsiString& part :
       platform::SplitDelimited(spec, ";", platform::TEmptyItems::Keep, platform::TItemTrim::None)) {
    // Pos is 1-based and returns 0 when the colon is missing, so the name is the characters before
    // it and Mid takes the rest after it.
    std::size_t colon = part.Pos(":");
    if (colon == 0) continue;
    TFieldSpecEntry e;
    e.DataSetName = platform::Trim(part.SubString(1, colon - 1));
    e.Fields =
        platform::SplitDelimited(part.Mid(colon + 1), ",", platform::TEmptyItems::Drop, platform::TItemTrim::Blanks);
    if (e.DataSetName.IsEmpty() || e.Fields.empty()) continue;
    entries.push_back(std::move(e));
  }
  return entries;
}

// Entries naming the same data set (compared without case) are merged into one, moved to the end
// and given the latest spelling of the name; each field is kept once. Example: "a:X;b:Y;A:X,Z"
// gives "b:Y;A:X,Z".
AnsiString MergeFieldSpec(const AnsiString& spec) {
  std::vector<TFieldSpecEntry> merged;
  for (TFieldSpecEntry& e : ParseFieldSpec(spec)) {
    std::vector<AnsiString> fields;
    auto same = std::find_if(merged.begin(), merged.end(),
                             [&](const TFieldSpecEntry& m) { return platform::SameText(m.DataSetName, e.DataSetName); });
    if (same != merged.end()) {
      fields = same->Fields;
      merged.erase(same);
    }
    fields.insert(fields.end(), e.Fields.begin(), e.Fields.end());
    TFieldSpecEntry out;
    out.DataSetName = e.DataSetName;
    // Fields differing only in case are both kept.
    for (const AnsiString& f : fields)  // duplicates compared as written
      if (std::find(out.Fields.begin(), out.Fields.end(), f) == out.Fields.end()) out.Fields.push_back(f);
    merged.push_back(std::move(out));
  }
  std::vector<AnsiString> parts;
  for (const TFieldSpecEntry& e : merged) parts.push_back(e.DataSetName + ":" + Join(e.Fields, ","));
  return Join(parts, ";");
}

// Every entry whose data set name matches without case adds its fields in spec order; fields are
// not deduplicated, and an empty spec or unknown name gives an empty vector.
std::vector<AnsiString> FieldsOfSpec(const AnsiString& spec, const AnsiString& dataSetName) {
  std::vector<AnsiString> fields;
  for (const TFieldSpecEntry& e : ParseFieldSpec(spec))
    if (platform::SameText(e.DataSetName, dataSetName)) fields.insert(fields.end(), e.Fields.begin(), e.Fields.end());
  return fields;
}

// --- the form ---

const platform::TClassInfo& TfrmBase::StaticClass() {
  // Built once, on the first call, from TfrmRadical's class info; it registers the form's event
  // handlers and components by name.
  static const platform::TClassInfo info = platform::TClassBuilder<TfrmBase>("TfrmBase", TfrmRadical::StaticClass())
                                               .PUBLISHED_HANDLER(TfrmBase, miAddClick)
                                               .PUBLISHED_HANDLER(TfrmBase, miQueryClick)
                                               .PUBLISHED_HANDLER(TfrmBase, miEditClick)
                                               .PUBLISHED_HANDLER(TfrmBase, miDeleteClick)
                                               .PUBLISHED_HANDLER(TfrmBase, miFirstClick)
                                               .PUBLISHED_HANDLER(TfrmBase, miPriorClick)
                                               .PUBLISHED_HANDLER(TfrmBase, miNextClick)
                                               .PUBLISHED_HANDLER(TfrmBase, miLastClick)
                                               .PUBLISHED_HANDLER(TfrmBase, miViewItemClick)
                                               .PUBLISHED_HANDLER(TfrmBase, miExitClick)
                                               .PUBLISHED_HANDLER(TfrmBase, miToolBarClick)
                                               .PUBLISHED_HANDLER(TfrmBase, miManagerClick)
                                               .PUBLISHED_HANDLER(TfrmBase, NGClick)
                                               .PUBLISHED_HANDLER(TfrmBase, mnSearchClick)
                                               .PUBLISHED_HANDLER(TfrmBase, MenuItem11Click)
                                               .PUBLISHED_HANDLER(TfrmBase, kvSearchDialog1InitDialog)
                                               .PUBLISHED_HANDLER(TfrmBase, kvSearchDialog1BeforeSearch)
                                               .PUBLISHED_HANDLER(TfrmBase, kvSearchDialog1AfterSearch)
                                               .PUBLISHED_HANDLER(TfrmBase, kvSearchDialog1SelectField)
                                               .PUBLISHED_HANDLER(TfrmBase, FormActivate)
                                               .PUBLISHED_HANDLER(TfrmBase, FormCloseQuery)
                                               .PUBLISHED_HANDLER(TfrmBase, DateFieldDBComboDlgExit)
                                               .PUBLISHED_COMPONENT(TfrmBase, pnlToolBar)
                                               .PUBLISHED_COMPONENT(TfrmBase, ToolBar1)
                                               .PUBLISHED_COMPONENT(TfrmBase, btnAdd)
                                               .PUBLISHED_COMPONENT(TfrmBase, btnQuery)
                                               .PUBLISHED_COMPONENT(TfrmBase, btnEdit)
                                               .PUBLISHED_COMPONENT(TfrmBase, btnDelete)
                                               .PUBLISHED_COMPONENT(TfrmBase, btnPrint)
                                               .PUBLISHED_COMPONENT(TfrmBase, btnFirst)
                                               .PUBLISHED_COMPONENT(TfrmBase, btnPrior)
                                               .PUBLISHED_COMPONENT(TfrmBase, btnNext)
                                               .PUBLISHED_COMPONENT(TfrmBase, btnLast)
                                               .PUBLISHED_COMPONENT(TfrmBase, btnReFresh)
                                               .PUBLISHED_COMPONENT(TfrmBase, StatusBar1)
                                               .PUBLISHED_COMPONENT(TfrmBase, imgBase)
                                               .PUBLISHED_COMPONENT(TfrmBase, MainMenu1)
                                               .PUBLISHED_COMPONENT(TfrmBase, miAdd)
                                               .PUBLISHED_COMPONENT(TfrmBase, miQuery)
                                               .PUBLISHED_COMPONENT(TfrmBase, miEdit)
                                               .PUBLISHED_COMPONENT(TfrmBase, miDelete)
                                               .PUBLISHED_COMPONENT(TfrmBase, miViewItem)
                                               .PUBLISHED_COMPONENT(TfrmBase, miFirst)
                                               .PUBLISHED_COMPONENT(TfrmBase, miPrior)
                                               .PUBLISHED_COMPONENT(TfrmBase, miNext)
                                               .PUBLISHED_COMPONENT(TfrmBase, miLast)
                                               .PUBLISHED_COMPONENT(TfrmBase, NG)
                                               .PUBLISHED_COMPONENT(TfrmBase, miToolBar)
                                               .PUBLISHED_COMPONENT(TfrmBase, miManager)
                                               .PUBLISHED_COMPONENT(TfrmBase, mnSearch)
                                               .PUBLISHED_COMPONENT(TfrmBase, kvSearchDialog1)
                                               .PUBLISHED_COMPONENT(TfrmBase, KvUserIntl1)
                                               .PUBLISHED_COMPONENT(TfrmBase, miExit)
                                               .Build();
  return info;
}
PLATFORM_FORM_RESOURCE(TfrmBase);

TfrmBase::TfrmBase(TComponent* owner) : TfrmRadical(owner) {}

TfrmBase::~TfrmBase() = default;

// Null when the form has no data module or its module is not a TdmBase; most methods below return
// early on that.
TdmBase* TfrmBase::BaseModule() const { return dynamic_cast<TdmBase*>(DataModule); }

TClientDataSet* TfrmBase::MainDataSet() const {
  TdmBase* dm = BaseModule();
  return dm ? dm->cdsMain : nullptr;
}

// True only while the main data set is in dsEdit or dsInsert; a missing data module or main data
// set counts as not editing.
bool TfrmBase::Editing() const {
  TClientDataSet* ds = MainDataSet();
  return ds && (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert);
}

// An open but empty data set is at Bof and Eof at once, which is what the second test excludes.
bool TfrmBase::HasRecords() const {
  TClientDataSet* ds = MainDataSet();
  return ds && ds->Active() && !(ds->Bof() && ds->Eof());
}

void TfrmBase::SetStatusText(int panel, const AnsiString& text) {
  // A panel index past the status bar's panel count is ignored, as is a form without a status bar.
  if (!StatusBar1 || panel >= StatusBar1->Panels()->Count()) return;
  StatusBar1->Panels()->Items(panel)->SetText(text);
}

void TfrmBase::FillImages() {
  // The list is filled once; a second call finds pictures already there and adds nothing.
  if (imgBase->Count() > 0) return;
  // add, query, edit, delete, print, first, prior, next, last, refresh,
  // save, cancel
  const platform::TBitmap pictures[] = {
      Framed(platform::ButtonPicture(3)),  Framed(platform::ButtonPicture(platform::kLookupPicture)),
      Framed(platform::ButtonPicture(11)), Framed(platform::ButtonPicture(4)),
      Drawn(0),                            Drawn(1),
      Framed(platform::ButtonPicture(5)),  Framed(platform::ButtonPicture(6)),
      Drawn(2),                            Framed(platform::ButtonPicture(12)),
      Framed(platform::ButtonPicture(7)),  Framed(platform::ButtonPicture(2)),
  };
  // Pictures are added in the order of the comment above, so their index is fixed: 0 add, 1 query,
  // through 11 cancel.
  for (const platform::TBitmap& p : pictures) imgBase->Add(p);
}

// --- create, show, close ---

void TfrmBase::FormCreate(TObject* sender) {
  // The pictures are in the list before TfrmRadical's create runs; the command rights are read and
  // applied after it.
  FillImages();
  TfrmRadical::FormCreate(sender);
  LoadCommandRights();
}

void TfrmBase::FormShow(TObject* sender) { TfrmRadical::FormShow(sender); }

void TfrmBase::LoadSettings() {
  // The flags are reset after the base settings load, so each load starts with the item document
  // key, no failed save and no preview print.
  TfrmRadical::LoadSettings();
  DocumentKeyIsItem = true;
  SaveFailed = false;
  PreviewPrint = false;
}

void TfrmBase::LoadRights() {
  TfrmRadical::LoadRights();
  TdmBase* dm = BaseModule();
  if (!dm) return;
  // The user's number display switches, before anything is shown with
  // them.
  dm->LoadNumberFieldSettings();
  dm->SetSystemColumnsVisible(false);
  // Every data source of the module is rebound, before the typing switch and the edit state below
  // act on the same sources.
  for (int i = 0; i < dm->ComponentCount(); ++i)
    if (auto* source = dynamic_cast<TDataSource*>(dm->Components(i))) RebindDataSource(source);
  AllowTypingToEdit(EditState != esBrowse);
  // The connection opened the main data set; a main data set that is still
  // closed (the connection failed) stays closed: its commands stay off.
  ShowEditState(1);
  RecordChanged(dm->cdsMain);
  // The last status panel shows the server connection as address, " - " and port.
  if (dm->MIDAS && StatusBar1 && StatusBar1->Panels()->Count() > 0)
    SetStatusText(StatusBar1->Panels()->Count() - 1,
                  dm->MIDAS->Address() + " - " + platform::IntToStr(dm->MIDAS->Port()));
}

void TfrmBase::AfterStart() {
  TfrmRadical::AfterStart();
  // For each protected group the read-only right wins; without it, lacking the full right hides
  // and unbinds the group's fields.
  if (HasFunctionRight(frFieldGroup1ReadOnly)) RestrictFields(ProtectedColumns1, "ReadOnly");
  else if (!HasFunctionRight(frFieldGroup1)) RestrictFields(ProtectedColumns1, "Disabled");
  if (HasFunctionRight(frFieldGroup2ReadOnly)) RestrictFields(ProtectedColumns2, "ReadOnly");
  else if (!HasFunctionRight(frFieldGroup2)) RestrictFields(ProtectedColumns2, "Disabled");
  const AnsiString hidden = Brokers ? platform::Trim(Brokers->GetSysParam("SYS024")) : AnsiString();
  // SYS024 "1" hides both hidden-column groups, "3" only group 1, "2" only group 2; any other
  // value, or no Brokers, hides neither.
  if (hidden == "1" || hidden == "3") RestrictFields(HiddenColumns1, "Disabled");
  if (hidden == "1" || hidden == "2") RestrictFields(HiddenColumns2, "Disabled");
  // A control whose hint has a blank short part gets a blank in front, so
  // that its long part is never shown as the short one.
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    const AnsiString& hint = c->Hint();
    // A hint "|Long text" has an empty short part and becomes " |Long text"; only the form's
    // direct child controls are checked.
    std::size_t bar = hint.Pos("|");
    AnsiString shortPart = bar ? hint.SubString(1, bar - 1) : hint;
    if (platform::Trim(shortPart).IsEmpty()) c->SetHint(" " + hint);
  }
  // Data rights run after the field restrictions above.
  if (TdmBase* dm = BaseModule()) dm->ApplyDataRights();
  // Both flags default to true when the user has no stored setting; see ReadUserFlag.
  FocusPageOne = ReadUserFlag("InputSettings001", "IsFocusPageOne", true);
  KeepOnAdd = ReadUserFlag("InputSettings002", "IsKeepOnAdd", true);
}

void TfrmBase::AfterShow() {
  TfrmRadical::AfterShow();
  // With OpenMode 10 the user's settings are not applied; grid views, key colours and number
  // formats are loaded in any mode.
  if (OpenMode != 10) ApplyUserSettings();
  LoadGridViews();
  ColourKeyFields();
  if (TdmBase* dm = BaseModule()) {
    // Each of the four settings that names a table loads that table's number formats; a blank
    // setting is skipped.
    for (const char* setting : {"M11_TABLE", "D11_TABLE", "H11_TABLE", "F11_TABLE"}) {
      AnsiString table = platform::Trim(dm->ProgramSetting(setting));
      if (!table.IsEmpty()) dm->LoadNumberFormats(table);
    }
  }
}

void TfrmBase::FormCloseQuery(TObject* sender, bool& canClose) {
  // The form closes without asking when there is no data module, when it is browsing, or when
  // there is no Brokers.
  canClose = true;
  if (!DataModule || EditState == esBrowse || !Brokers) return;
  // Insert and edit ask with different message codes; Yes saves and closes only if the save
  // succeeds, No cancels without asking again, and any other answer keeps the form open.
  const int answer = Brokers->ShowMessageCode("D", EditState == esInsert ? "000001" : "000002", {}, 1, 0);
  if (answer == platform::mrYes) canClose = DoSave();
  else if (answer == platform::mrNo) canClose = DoCancel(false);
  else canClose = false;
}

void TfrmBase::FormClose(TObject* sender, platform::TCloseAction& action) {
  TfrmRadical::FormClose(sender, action);
  // Only a QBE form this form owns is freed; the pointer is cleared before Free so the member
  // never holds a form being destroyed.
  if (QBEForm && QBEForm->Owner() == this) {
    platform::TCustomForm* qbe = QBEForm.get();
    QBEForm = nullptr;
    qbe->Free();
  }
}

void TfrmBase::FormKeyDown(TObject* sender, Word& key, platform::TShiftState shift) {
  TfrmRadical::FormKeyDown(sender, key, shift);
  // Only a plain Escape, with no shift, control or alt key held, is handled; the key is set to 0
  // so nothing else acts on it.
  if (key != platform::VK_ESCAPE || !shift.Empty()) return;
  key = 0;
  // Browsing closes the form; editing cancels, asking first when there are changes.
  if (EditState == esBrowse) DoExitForm();
  else DoCancel(true);
}

AnsiString TfrmBase::GetHelpTopic(const AnsiString& base) {
  // While browsing the topic is the base with "0000" appended, so "ABC" gives "ABC0000"; an empty
  // base gives an empty topic.
  if (EditState == esBrowse) return base.IsEmpty() ? AnsiString() : base + "0000";
  return TfrmRadical::GetHelpTopic(base);
}

// --- rights ---

void TfrmBase::LoadCommandRights() {
  // Rights that do not depend on the record are read every time.
  CanQuery = HasFunctionRight(frQuery);
  CanAdd = HasFunctionRight(frAdd);
  CanPrint = HasFunctionRight(frPrint);
  CanSendSignOff = HasFunctionRight(frSendSignOff);
  CanFieldGroup1 = HasFunctionRight(frFieldGroup1);
  CanFieldGroup2 = HasFunctionRight(frFieldGroup2);
  CanFieldGroup1ReadOnly = HasFunctionRight(frFieldGroup1ReadOnly);
  CanFieldGroup2ReadOnly = HasFunctionRight(frFieldGroup2ReadOnly);
  CanBit44 = HasFunctionRight(44);
  // With the record-level right, edit, delete, confirm, unconfirm and invalid are left as
  // RecordChanged set them for the current record.
  if (!HasFunctionRight(frRecordLevel)) {
    CanEdit = HasFunctionRight(frEdit);
    CanDelete = HasFunctionRight(frDelete);
    CanConfirm = HasFunctionRight(frConfirm);
    CanUnConfirm = HasFunctionRight(frUnConfirm);
    CanInvalid = HasFunctionRight(frInvalid);
  }
  // Every rights load ends by enabling the commands from the flags just set.
  ApplyRights();
}

void TfrmBase::ApplyRights() {
  // A command is enabled only when the form is not editing, its Can flag is set and Rights holds
  // its permission; edit, delete and print also need a current record.
  const bool editing = Editing();
  const bool records = HasRecords();
  auto enable = [](auto* control, bool on) {
    if (control) control->SetEnabled(on);
  };
  const bool add = !editing && CanAdd && Rights.Contains(prAdd);
  const bool query = !editing && CanQuery && Rights.Contains(prQuery);
  const bool edit = records && !editing && CanEdit && Rights.Contains(prEdit);
  const bool del = records && !editing && CanDelete && Rights.Contains(prDelete);
  const bool print = records && !editing && CanPrint && Rights.Contains(prPrint);
  // Moving needs only records and no edit in progress.
  const bool move = records && !editing;
  enable(btnAdd, add);
  enable(miAdd, add);
  enable(btnQuery, query);
  enable(miQuery, query);
  enable(btnEdit, edit);
  enable(miEdit, edit);
  enable(btnDelete, del);
  enable(miDelete, del);
  enable(btnPrint, print);
  // The navigation buttons and menu items share one state; the menu items also check Editing when
  // clicked.
  for (auto* b : {btnFirst, btnPrior, btnNext, btnLast}) enable(b, move);
  for (auto* m : {miFirst, miPrior, miNext, miLast}) enable(m, move);
  enable(miExit, !editing);
  if (miViewItem) {
    // View document shows only with records and a non-blank DocumentKeyField.
    const bool view = records && !platform::Trim(DocumentKeyField).IsEmpty();
    miViewItem->SetVisible(view);
    miViewItem->SetEnabled(view);
  }
  SaveFailed = false;
  // Extra powers run last, so they override the states computed above.
  ApplyExtraPowers();
}

void TfrmBase::ApplyExtraPowers() {
  // ExtraPowers is "name=Y;name=N": "btnEdit=Y;btnDelete=N" enables btnEdit and disables
  // btnDelete; any value but Y disables.
  for (const AnsiString& entry :
       platform::SplitDelimited(ExtraPowers, ";", platform::TEmptyItems::Keep, platform::TItemTrim::None)) {
    std::size_t eq = entry.Pos("=");
    if (eq == 0) continue;
    AnsiString name = platform::Trim(entry.SubString(1, eq - 1));
    if (name.IsEmpty()) continue;
    TComponent* c = FindComponent(name);
    // Entries with no "=", a blank name, an unknown component or no Enabled property are skipped.
    if (!c || !platform::GetPropInfo(*c, "Enabled")) continue;
    const bool on = platform::Trim(entry.Mid(eq + 1)) == "Y";
    try {
      platform::SetOrdProp(*c, "Enabled", on ? 1 : 0);
    } catch (const platform::Exception&) {
      // A component whose Enabled cannot be set keeps its state.
    }
  }
}

void TfrmBase::RecordChanged(TDataSet* dataSet) {
  TdmBase* dm = BaseModule();
  // The record-level rights are chosen per record only for an open data set with a current record.
  if (HasFunctionRight(frRecordLevel) && dataSet && dataSet->Active() && !dataSet->IsEmpty()) {
    TField* creatorField = dataSet->FindField("CREATOR");
    TField* groupField = dataSet->FindField("USR_GROUP");
    const AnsiString creator = creatorField ? platform::Trim(creatorField->AsString()) : AnsiString();
    const AnsiString group = groupField ? platform::Trim(groupField->AsString()) : AnsiString();
    const AnsiString user = Brokers ? platform::Trim(Brokers->UserID) : AnsiString();
    int edit = frEdit, del = frDelete, confirm = frConfirm, unconfirm = frUnConfirm, invalid = frInvalid;
    // A record with a blank creator, or created by the current user (compared without case), keeps
    // the plain rights.
    if (!creator.IsEmpty() && !platform::SameText(creator, user)) {
      // The group counts as the user's when GroupList holds it in single or double quotes;
      // GroupList "'G1','G2'" matches group G2.
      const bool ofGroup = !group.IsEmpty() && (GroupList.Pos("'" + group + "'") != 0 ||
                                                GroupList.Pos("\"" + group + "\"") != 0);
      // Each family is laid out from its base: edit at base, delete base+1, confirm base+2,
      // unconfirm base+3, invalid base+5.
      const int base = ofGroup ? frGroupEdit : frOtherEdit;
      edit = base;
      del = base + 1;
      confirm = base + 2;
      unconfirm = base + 3;
      invalid = base + 5;
    }
    CanEdit = HasFunctionRight(edit);
    CanDelete = HasFunctionRight(del);
    CanConfirm = HasFunctionRight(confirm);
    CanUnConfirm = HasFunctionRight(unconfirm);
    CanInvalid = HasFunctionRight(invalid);
  } else if (HasFunctionRight(frRecordLevel)) {
    // No current record: nothing of somebody else's to change.
    CanEdit = HasFunctionRight(frEdit);
    CanDelete = HasFunctionRight(frDelete);
    CanConfirm = HasFunctionRight(frConfirm);
    CanUnConfirm = HasFunctionRight(frUnConfirm);
    CanInvalid = HasFunctionRight(frInvalid);
  }
  // LoadCommandRights leaves the five record-level flags just set alone and applies all rights to
  // the controls.
  LoadCommandRights();
  // The record counter is updated only for the main data set.
  if (!dm || !dataSet || dataSet != dm->cdsMain) return;
  const AnsiString total = platform::IntToStr(dm->TotalRecordCount);
  const int recNo = dataSet->Active() ? dataSet->RecNo() : 0;
  // Panel 3 shows "5/120" for record 5 of 120 counted on the server, or only "120" when there is
  // no record number.
  SetStatusText(3, recNo > 0 ? platform::IntToStr(recNo) + "/" + total : total);
}

// --- edit state ---

void TfrmBase::SetEditState(TEditState state) {
  // Order matters: the state is stored first, so ShowEditState and its ApplyRights see the new
  // state.
  EditState = state;
  AllowTypingToEdit(state != esBrowse);
  // Status kinds are 1 browse, 2 edit and 3 insert.
  ShowEditState(state == esBrowse ? 1 : state == esEdit ? 2 : 3);
}

// A browsing record takes no typing: only the commands put it into edit,
// with their rights and record checks. While the form edits, typing into a
// posted header or a body row puts that record back into edit as before.
void TfrmBase::AllowTypingToEdit(bool allow) {
  TdmBase* dm = BaseModule();
  if (!dm) return;
  // AutoEdit is set on every data source of the module, details included.
  for (int i = 0; i < dm->ComponentCount(); ++i)
    if (auto* source = dynamic_cast<TDataSource*>(dm->Components(i))) source->SetAutoEdit(allow);
}

void TfrmBase::ShowEditState(int kind) {
  // Code pages 950 and 936 take the word from the language text with built-in defaults; every
  // other code page shows the English word.
  const AnsiString cp = UICodePage();
  AnsiString word;
  if (cp != "950" && cp != "936") {
    // In this branch any kind other than 1 or 2 shows Insert.
    word = kind == 1 ? "Browse" : kind == 2 ? "Edit" : "Insert";
  } else {
    static const char* const keys[] = {"sBrowse", "sEdit", "sInsert"};
    static const char* const words[] = {"浏览", "更改", "新增"};
    // A kind outside 1 to 3 shows the browse text.
    const int i = kind < 1 || kind > 3 ? 0 : kind - 1;
    word = LangText("TfrmBase", keys[i], words[i], true);
  }
  SetStatusText(0, word);
  // Every status change re-enables the commands.
  ApplyRights();
}

// --- commands ---

TQueryDialog* TfrmBase::QueryDialog() {
  // The dialog is made on the first call only when HasQueryDialog allows; if the result is not a
  // TComponent, queryForm_ stays null, null is returned and the next call tries again.
  if (!queryForm_ && HasQueryDialog()) {
    queryDialog_ = CreateQueryDialog(*this);
    queryForm_ = dynamic_cast<platform::TComponent*>(queryDialog_);
  }
  return queryForm_ ? queryDialog_ : nullptr;
}

bool TfrmBase::ShowQueryDialog(AnsiString& where, AnsiString& order) {
  TQueryDialog* dialog = QueryDialog();
  if (!dialog) return false;
  // SYS151 sets the top rows; a blank or non-numeric value gives 0.
  if (Brokers) dialog->SetTopRows(platform::StrToIntDef(platform::Trim(Brokers->GetSysParam("SYS151")), 0));
  return dialog->Execute(where, order);
}

bool TfrmBase::PrintAs(bool preview) {
  // The guard resets PreviewPrint to false when the function returns or throws, so a preview never
  // carries over to the next print.
  struct TReset {
    bool& flag;
    ~TReset() { flag = false; }
  } reset{PreviewPrint};
  PreviewPrint = preview;
  return DoPrint();
}

bool TfrmBase::PrintByKeys(const std::vector<AnsiString>& keyValues, const AnsiString& voucherKey) {
  if (!Brokers) return false;
  // The print program defaults to the running program's code when no print program code is set.
  const AnsiString print = PrintProgramCode.IsEmpty() ? Brokers->ProgramCode : PrintProgramCode;
  std::vector<Variant> keys;
  for (const AnsiString& value : keyValues) keys.push_back(Variant(value));
  AnsiString format;
  try {
    // A failure to read the default format is logged and printing goes on with no format.
    format = TUserDefIni().GetDefaultFormat(print, voucherKey);
  } catch (const std::exception& e) {
    WriteAlert("BaseCF-PrintByKeys", AnsiString(e.what()), "D");
  }
  // kNewFormat, compared without case, is passed on as no format.
  if (platform::SameText(format, kNewFormat)) format = AnsiString();
  // The print request carries user, company, print program and window handle, then preview flag,
  // key values and format.
  Variant caller = platform::VarArrayOf({Variant(Brokers->UserID), Variant(Brokers->CompanyID), Variant(print),
                                         Variant(static_cast<std::int64_t>(Handle()))});
  Variant work = platform::VarArrayOf({Variant(PreviewPrint), platform::VarArrayOf(keys), Variant(format)});
  try {
    return Brokers->PrintDocument(caller, work);
  } catch (const std::exception& e) {
    // A print error is shown to the user and reported as false.
    Brokers->ShowMessageCode("E", "000032", {AnsiString(e.what())});
    return false;
  }
}

bool TfrmBase::OpenMainData(TDataSet* dataSet, const AnsiString& where, const AnsiString& order) {
  TdmBase* dm = BaseModule();
  auto* cds = dynamic_cast<TClientDataSet*>(dataSet);
  if (!cds) return false;
  // Only the main data set stores its where and order for Refresh, and opens its colour data with
  // the same condition first.
  if (dm && cds == dm->cdsMain) {
    MainWhere = where;
    MainOrder = order;
    OpenColourData(where, order);
  }
  // "All", trimmed and without case, becomes an empty condition; anything else is passed on after
  // conversion.
  AnsiString condition = platform::SameText(platform::Trim(where), "All") ? AnsiString() : where;
  if (KvConverter) condition = KvConverter->ToDB(condition);
  platform::TScreenCursor wait;
  try {
    cds->Close();
    // The data set is closed first so the new parameters take effect; the result is whether it is
    // active afterwards.
    cds->OpenWithParams(platform::VarArrayOf({Variant(condition), Variant(order)}));
    return cds->Active();
  } catch (const platform::EAbort&) {
    // An abort goes on to the caller; any other error is logged, leaves the data set closed and
    // gives false.
    throw;
  } catch (const std::exception& e) {
    WriteAlert("knlBase-103", AnsiString(e.what()), "D");
    if (cds->Active()) cds->Close();
    return false;
  }
}

bool TfrmBase::OpenColourData(const AnsiString& where, const AnsiString& order) {
  TdmBase* dm = BaseModule();
  if (!dm || !dm->cdsMainColor) return false;
  try {
    TClientDataSet* color = dm->cdsMainColor;
    // The same "All" rule as OpenMainData applies.
    AnsiString condition = platform::SameText(platform::Trim(where), "All") ? AnsiString() : where;
    if (KvConverter) condition = KvConverter->ToDB(condition);
    color->Close();
    // A colour data set with no provider gets "pvdColor".
    if (color->ProviderName().IsEmpty()) color->SetProviderName("pvdColor");
    color->OpenWithParams(platform::VarArrayOf({Variant(condition), Variant(order)}));
    // The hook runs only after a successful open; any error gives false.
    ColourDataOpened();
    return color->Active();
  } catch (const std::exception&) {
    return false;
  }
}

// Fields whose type is in kUnquotedKeyTypes get their values written without quotes; the field
// must not be null.
bool TfrmBase::IsNumericKey(const TField* field) { return platform::kUnquotedKeyTypes.Contains(field->DataType()); }

TDataSource* TfrmBase::BoundSource(const TComponent& component, AnsiString& field) {
  TDataSource* source = DataSourceOf(component);
  // Without a data source the field name is emptied, so callers can test either output.
  field = source ? StrPropOf(component, "DataField") : AnsiString();
  return source;
}

// Embedded quotes are doubled: O'Neil gives 'O''Neil'.
AnsiString TfrmBase::QuotedText(const AnsiString& text) { return "'" + platform::StringReplaceAll(text, "'", "''") + "'"; }

// Example: MainTable ORD with key fields NO (text) and SEQ (numeric) gives "ORD.NO='A1' and
// ORD.SEQ=3"; a non-empty number replaces the value of numberField.
AnsiString TfrmBase::MainKeyCondition(const AnsiString& numberField, const AnsiString& number) const {
  TdmBase* dm = BaseModule();
  if (!dm || !dm->cdsMain || !dm->cdsMain->Active()) return AnsiString();
  AnsiString condition;
  for (const AnsiString& name : TdmBase::KeyEntries(dm->MainKeyFields)) {
    TField* f = dm->cdsMain->FindField(name);
    // Key names with no field in the main data set are skipped; a closed main data set gives an
    // empty condition.
    if (!f) continue;
    const AnsiString value = !number.IsEmpty() && platform::SameText(name, numberField) ? number : f->AsString();
    if (!condition.IsEmpty()) condition += " and ";
    if (!dm->MainTable.IsEmpty()) condition += dm->MainTable + ".";
    condition += name + "=" + (IsNumericKey(f) ? value : QuotedText(value));
  }
  return condition;
}

bool TfrmBase::OpenColourDataForKey() {
  TdmBase* dm = BaseModule();
  if (!dm || !dm->cdsMain || !dm->cdsMain->Active()) return false;
  // MainWhere becomes the current record's key, so a later Refresh reopens just that record.
  MainWhere = MainKeyCondition();
  return OpenColourData(MainWhere, AnsiString());
}

bool TfrmBase::CurrentKey(AnsiString& names, Variant& values, const AnsiString& numberField,
                          const AnsiString& number) const {
  // Outputs are cleared first, so a false return always leaves them empty.
  names = AnsiString();
  values = Variant();
  TdmBase* dm = BaseModule();
  TClientDataSet* ds = dm ? dm->cdsMain : nullptr;
  // A key is read only in browse with a current record; a record in edit or insert gives none.
  if (!ds || !ds->Active() || ds->IsEmpty() || ds->State() != TDataSetState::dsBrowse) return false;
  std::vector<Variant> parts;
  for (const AnsiString& name : TdmBase::KeyEntries(dm->MainKeyFields)) {
    TField* f = ds->FindField(name);
    if (!f) continue;
    // Names are joined with ";", e.g. "NO;SEQ", and values become one variant for a single key or
    // an array for several, the form Locate takes.
    names += (names.IsEmpty() ? "" : ";") + name;
    const bool renumbered = !number.IsEmpty() && platform::SameText(name, numberField);
    parts.push_back(renumbered ? Variant(number) : f->Value());
  }
  if (parts.empty()) return false;
  values = parts.size() == 1 ? parts[0] : platform::VarArrayOf(parts);
  return true;
}

bool TfrmBase::LocateFetching(TClientDataSet& dataSet, const AnsiString& names, const Variant& values) {
  // The record may lie beyond the packets fetched so far: the packets up to
  // it are fetched, as scrolling to it would.
  for (;;) {
    // A false Locate is followed by fetching one more packet; a fetch of 0 records means the data
    // set is complete and the record is not in it.
    if (dataSet.Locate(names, values)) return true;
    if (dataSet.GetNextPacket() == 0) return false;
  }
}

bool TfrmBase::ReopenWithCurrent(const AnsiString& where, const AnsiString& order, const AnsiString& numberField,
                                 const AnsiString& number) {
  TClientDataSet* ds = MainDataSet();
  if (!ds) return false;
  AnsiString names;
  Variant values;
  // The key is taken before the reopen, while the current record is still there.
  const AnsiString key = CurrentKey(names, values, numberField, number) ? MainKeyCondition(numberField, number)
                                                                          : AnsiString();
  // A list of every record, or of none (an add's empty set), needs no
  // "or": the one holds the record already, the other becomes it.
  const AnsiString trimmed = platform::Trim(where);
  AnsiString condition = where;
  if (!key.IsEmpty()) {
    // With "1=2" the key alone is used; with "QTY>5" and key "ORD.NO='A1'" the condition is
    // "(QTY>5) or (ORD.NO='A1')".
    if (trimmed == "1=2") condition = key;
    else if (!trimmed.IsEmpty() && !platform::SameText(trimmed, "All") && trimmed != "1=1")
      condition = "(" + where + ") or (" + key + ")";
  }
  platform::TScreenCursor wait;
  const bool opened = OpenMainData(ds, condition, order);
  // MainWhere is set back to the plain list condition after OpenMainData stored the combined one.
  MainWhere = where;
  if (opened && !names.IsEmpty()) LocateFetching(*ds, names, values);
  return opened;
}

void TfrmBase::KeepSavedPlace(const AnsiString& numberField, const AnsiString& number) {
  // The place is taken only while an add has left the list.
  if (ListLeft) CurrentKey(ListPlaceFields, ListPlace, numberField, number);
}

void TfrmBase::ShowListAgain(const AnsiString& numberField, const AnsiString& number) {
  if (!ListLeft) return;
  // ListLeft is cleared first, so a second call does nothing.
  ListLeft = false;
  TClientDataSet* ds = MainDataSet();
  if (!ds) return;
  // A non-empty data set means records were saved during the add: the list comes back with the
  // last of them added and selected.
  if (ds->Active() && !ds->IsEmpty()) {
    ReopenWithCurrent(ListWhere, ListOrder, numberField, number);
  } else {
    // Nothing was saved since: back to the record the user was on, or to
    // the last one saved while adding on.
    platform::TScreenCursor wait;
    if (OpenMainData(ds, ListWhere, ListOrder) && !ListPlaceFields.IsEmpty())
      LocateFetching(*ds, ListPlaceFields, ListPlace);
  }
}

void TfrmBase::Refresh() {
  // The query form's condition once there is a query form; until then the
  // condition the main data set was last opened with.
  if (TClientDataSet* main = MainDataSet()) OpenMainData(main, MainWhere, MainOrder);
}

// The reset argument is not read here.
bool TfrmBase::DoAdd(bool reset) {
  TdmBase* dm = BaseModule();
  if (!dm || !dm->cdsMain) return false;
  // A record being edited or inserted is never dropped by a reopen.
  if (Editing()) return false;
  dm->LoadServerDate();
  // The list the user had comes back when the add ends; a further add
  // (saving with "keep adding") leaves the same list.
  if (!ListLeft) {
    ListWhere = MainWhere;
    ListOrder = MainOrder;
    CurrentKey(ListPlaceFields, ListPlace);
    ListLeft = true;
  }
  // The empty set "1=2", ordered by the key fields, holds only the new record; if it cannot open,
  // the form goes back to browse.
  if (!OpenMainData(dm->cdsMain, "1=2", dm->MainKeyFields)) {
    SetEditState(esBrowse);
    return false;
  }
  // The state is set before Append so typing is allowed, and again after it so ApplyRights sees
  // the data set in insert and turns the commands off.
  SetEditState(esInsert);
  dm->cdsMain->Append();
  SetEditState(esInsert);
  FocusFirstEditableField();
  return true;
}

void TfrmBase::FocusFirstEditableField() {
  if (!Visible()) return;
  // Only DB edits that are not read-only and DB combo boxes that accept input can take the focus,
  // in tab order; if none qualifies the focus stays where it is.
  for (platform::TWinControl* control : TabOrderList()) {
    if (!control->TabStop() || !control->CanFocus()) continue;
    if (auto* edit = dynamic_cast<platform::TDBEdit*>(control)) {
      if (edit->ReadOnly()) continue;
    } else if (auto* box = dynamic_cast<platform::TDBComboBox*>(control)) {
      if (box->Refuses()) continue;
    } else {
      continue;
    }
    SetActiveControl(control);
    return;
  }
}

bool TfrmBase::DoEdit() {
  TdmBase* dm = BaseModule();
  if (!dm || !dm->cdsMain) return false;
  // The data module's base-data rights check (it shows its own refusal).
  if (!dm->CanModifyRecord()) return false;
  TClientDataSet* ds = dm->cdsMain;
  // Edit needs an open main data set in browse with a current record.
  if (!ds->Active() || ds->State() != TDataSetState::dsBrowse || !HasRecords()) return false;
  dm->LoadServerDate();
  SetEditState(esEdit);
  try {
    // If Edit throws, the form goes back to browse before the error reaches the caller; the second
    // SetEditState runs after Edit so ApplyRights sees dsEdit.
    ds->Edit();
  } catch (...) {
    SetEditState(esBrowse);
    throw;
  }
  SetEditState(esEdit);
  return ds->State() == TDataSetState::dsEdit;
}

void TfrmBase::DeleteWithDetails(TDataSet& dataSet) {
  // The nested data sets of the record first, each from its last row.
  if (TdmBase* dm = BaseModule()) {
    for (int i = 0; i < dm->ComponentCount(); ++i) {
      auto* nested = dynamic_cast<TClientDataSet*>(dm->Components(i));
      // Only open nested data sets whose master is this data set are emptied, each row through a
      // recursive call so nested levels below go first.
      if (!nested || nested->MasterDataSet() != &dataSet || !nested->Active()) continue;
      TEventSuspension quiet(*nested);
      while (!nested->IsEmpty()) {
        nested->Last();
        DeleteWithDetails(*nested);
      }
    }
  }
  // BeforeDelete, AfterDelete and the scroll events stay silent while the
  // record goes.
  platform::TDataSetNotifyEvent beforeDelete = dataSet.BeforeDelete, afterDelete = dataSet.AfterDelete;
  // The handlers are saved, cleared for the delete and put back on both the normal and the error
  // path.
  platform::TDataSetNotifyEvent beforeScroll = dataSet.BeforeScroll, afterScroll = dataSet.AfterScroll;
  dataSet.BeforeDelete = nullptr;
  dataSet.AfterDelete = nullptr;
  dataSet.BeforeScroll = nullptr;
  dataSet.AfterScroll = nullptr;
  try {
    dataSet.Delete();
  } catch (...) {
    dataSet.BeforeDelete = beforeDelete;
    dataSet.AfterDelete = afterDelete;
    dataSet.BeforeScroll = beforeScroll;
    dataSet.AfterScroll = afterScroll;
    throw;
  }
  dataSet.BeforeDelete = beforeDelete;
  dataSet.AfterDelete = afterDelete;
  dataSet.BeforeScroll = beforeScroll;
  dataSet.AfterScroll = afterScroll;
}

bool TfrmBase::DoDelete(bool ask) {
  TdmBase* dm = BaseModule();
  TClientDataSet* ds = dm ? dm->cdsMain : nullptr;
  // A record being edited or inserted stays so, and the form with it.
  if (Editing()) return false;
  // allowed implies ds, and so dm, is non-null, which makes the later dm uses safe.
  bool allowed = ds && ds->Active() && ds->State() == TDataSetState::dsBrowse && HasRecords();
  if (allowed) allowed = dm->CanModifyRecord();
  // Confirmation C000001 must answer OK; without Brokers no question is asked.
  if (ask && allowed && Brokers) allowed = Brokers->ShowMessageCode("C", "000001", {}, 1, 3) == platform::mrOk;
  bool deleted = false;
  if (allowed) {
    // The bookmark lets a failed delete return to the same record after the cached change is
    // undone.
    const platform::TBookmark place = ds->Bookmark();
    AnsiString failure;
    try {
      DeleteWithDetails(*ds);
      deleted = dm->ApplyChanges(ds);
      if (!deleted) failure = "the server refused the delete";
    } catch (const platform::EAbort&) {
      failure = "aborted";
    } catch (const std::exception& e) {
      failure = AnsiString(e.what());
    }
    // A refused apply, an abort and an error all end here with the reason logged.
    if (!deleted) {
      WriteAlert("BaseCF-484", failure, "D");
      // The record still exists on the server: bring it back on the screen
      // and leave no pending delete behind.
      try {
        if (ds->Active()) {
          ds->CancelUpdates();
          if (ds->BookmarkValid(place)) ds->GotoBookmark(place);
        }
      } catch (const std::exception&) {
        // The list stays where it is; the server kept the record, and the
        // message below says the delete failed.
      }
      if (Brokers) Brokers->ShowMessageCode("E", "000007");
    }
  }
  // The server counted the record when the list was opened.
  if (deleted && dm->TotalRecordCount > 0) --dm->TotalRecordCount;
  // Browse state and record rights are reset whether or not the delete happened.
  SetEditState(esBrowse);
  if (ds) RecordChanged(ds);
  return deleted;
}

bool TfrmBase::DoCancel(bool ask) {
  TClientDataSet* ds = MainDataSet();
  bool result = true;
  // What the controls hold but have not written yet counts as a change. It
  // is not written: a value the field refused is not checked (and refused)
  // a second time on its way out.
  const bool pending = ds && (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert) &&
                       ds->HasPendingEdits();
  // Browsing never asks; insert and edit ask with their own codes, and only when there is
  // something to lose.
  if (ds && ds->Active() && ask && (pending || ds->ChangeCount() > 0 || ds->Modified()) && Brokers) {
    if (EditState == esInsert) result = Brokers->ShowMessageCode("C", "000004", {}, 1, 2) == platform::mrOk;
    else if (EditState == esEdit) result = Brokers->ShowMessageCode("C", "000002", {}, 1, 2) == platform::mrOk;
  }
  // Declined: the user's changes stay, also after a failed save.
  if (!result) return false;
  const bool adding = EditState == esInsert;
  if (ds && ds->Active()) {
    // Cancel drops the record in edit and CancelUpdates the cached changes, so nothing is left to
    // apply.
    ds->Cancel();
    ds->CancelUpdates();
  }
  SetEditState(esBrowse);
  // With OneShot the return value is cleared and the data set closed; ListLeft is cleared, so
  // ShowListAgain below does nothing.
  if (OneShot) {
    ReturnValue = Variant();
    if (ds) ds->Close();
    ListLeft = false;
  }
  // A cancelled add leaves its empty set: the user's list comes back. (An
  // add that a program's own save ended without showing the list again
  // leaves nothing to show once another change is cancelled.)
  if (adding) ShowListAgain();
  ListLeft = false;
  if (ds) RecordChanged(ds);
  return true;
}

bool TfrmBase::DoExitForm() {
  // Closing goes through FormCloseQuery, which can still keep the form open; the result is true in
  // any case.
  Close();
  return true;
}

bool TfrmBase::ViewDocument() {
  TdmBase* dm = BaseModule();
  if (!dm) return false;
  // The first data set and first field of DocumentKeyField hold the document key; every outcome
  // but a missing data module returns true.
  std::vector<TFieldSpecEntry> spec = ParseFieldSpec(DocumentKeyField);
  if (spec.empty() || !Brokers) return true;
  auto* ds = dynamic_cast<TDataSet*>(dm->FindComponent(spec[0].DataSetName));
  TField* field = ds && ds->Active() ? ds->FindField(spec[0].Fields[0]) : nullptr;
  if (!field) return true;
  Variant result;
  const bool item = DocumentKeyIsItem;
  // Item keys are validated as INVMB type 12, other keys as CMSMV type 07; a failed validation or
  // an empty first result ends quietly.
  if (!Brokers->ValidateValue(item ? "INVMB" : "CMSMV", item ? "12" : "07", Variant(field->AsString()), result))
    return true;
  if (!platform::VarIsArray(result) || platform::VarToStr(result[0]).IsEmpty()) return true;
  try {
    Variant dms = platform::CreateOleObject("DmsC.DMSClass1");
    // The check-out request is user, "R", the two values from the validation and empty text.
    Variant request = platform::VarArrayOf(
        {Variant(Brokers->UserID), Variant("R"), result[0], result[1], Variant(AnsiString())});
    Variant answer;
    Variant code = platform::OleCall(dms, "CheckOut", {request, platform::ByRef(answer)});
    // A non-negative code with an array answer shows the answer's first element; any exception
    // shows that the document service is not available.
    if (code.AsInteger() >= 0 && platform::VarIsArray(answer))
      platform::MessageDlg(LangText("TfrmBase", "sDocumentOut", "文档已取出: ", true) + platform::VarToStr(answer[0]),
                           platform::mtInformation, {platform::mbOK});
  } catch (const std::exception&) {
    platform::MessageDlg(LangText("TfrmBase", "sNoDocumentService", "文档管理服务不可用。", true),
                         platform::mtInformation, {platform::mbOK});
  }
  return true;
}

// --- required fields ---

void TfrmBase::SetRequiredFields(const AnsiString& spec) {
  // Text equal to the current value is not parsed again; anything else is merged, so repeated data
  // sets collapse into one entry.
  if (spec == RequiredFields) return;
  RequiredFields = MergeFieldSpec(spec);
}

// With no required fields yet the text is ";spec", and the empty first part is dropped when
// parsed.
void TfrmBase::AddRequiredFields(const AnsiString& spec) { SetRequiredFields(RequiredFields + ";" + spec); }

TField* TfrmBase::FindEmptyRequiredField(TDataSet* dataSet, const AnsiString& spec) {
  if (!dataSet) return nullptr;
  for (const AnsiString& name : FieldsOfSpec(spec, dataSet->Name())) {
    TField* f = dataSet->FindField(name);
    // Missing, read-only, hidden and non-data fields are never required, so a field hidden by
    // RestrictFields is not checked.
    if (!f || f->ReadOnly() || !f->Visible() || f->FieldKind() != platform::TFieldKind::fkData) continue;
    // The first field in spec order whose trimmed text is empty is returned.
    if (platform::Trim(f->AsString()).IsEmpty()) return f;
  }
  return nullptr;
}

bool TfrmBase::CheckRequired(TDataSet* dataSet) {
  // Browsing never blocks on required fields.
  if (EditState == esBrowse) return true;
  TField* field = FindEmptyRequiredField(dataSet, RequiredFields);
  if (!field) return true;
  if (Brokers) Brokers->ShowMessageCode("E", "000003", {field->DisplayLabel()});
  platform::TDBGrid* grid = GridOf(ActiveControl());
  // For a detail data set with the focus in a grid, the grid's column moves to the field;
  // otherwise the field's own control is found and focused.
  if (dataSet != MainDataSet() && grid) grid->SetSelectedField(field);
  else FocusField(field);
  return false;
}

void TfrmBase::FocusField(TField* field) {
  if (!field || !DataModule) return;
  TDataSet* ds = field->DataSet();
  TDataSource* source = nullptr;
  // The first data source of the module bound to the field's data set is used.
  for (int i = 0; i < DataModule->ComponentCount() && !source; ++i)
    if (auto* s = dynamic_cast<TDataSource*>(DataModule->Components(i)); s && s->DataSet() == ds) source = s;
  if (!source) return;
  TWinControl* target = nullptr;
  for (int i = 0; i < ComponentCount() && !target; ++i) {
    auto* c = dynamic_cast<TWinControl*>(Components(i));
    if (!c || !c->Visible() || DataSourceOf(*c) != source) continue;
    // The target is the first visible windowed control bound to that source whose DataField names
    // the field, compared without case.
    if (platform::SameText(StrPropOf(*c, "DataField"), field->FieldName())) target = c;
  }
  if (!target) return;
  // Every enclosing tab sheet is made its page control's active page, when that page control is
  // visible and enabled, so the target can take the focus.
  for (TControl* c = target; c; c = c->Parent()) {
    auto* sheet = dynamic_cast<platform::TTabSheet*>(c);
    if (!sheet || !sheet->PageControl()) continue;
    platform::TPageControl* pages = sheet->PageControl();
    if (pages->Visible() && pages->Enabled()) pages->SetActivePage(sheet);
  }
  try {
    if (target->CanFocus()) SetActiveControl(target);
  } catch (const platform::Exception&) {
    // A control that cannot take the focus now keeps it where it is.
  }
}

void TfrmBase::RestrictFields(const AnsiString& spec, const AnsiString& mode) {
  if (!DataModule) return;
  // Any mode other than "ReadOnly" (compared without case) hides and unbinds.
  const bool readOnly = platform::SameText(mode, "ReadOnly");
  for (const TFieldSpecEntry& e : ParseFieldSpec(spec)) {
    auto* ds = dynamic_cast<TDataSet*>(DataModule->FindComponent(e.DataSetName));
    if (!ds) continue;
    for (const AnsiString& name : e.Fields) {
      TField* f = ds->FindField(name);
      if (!f) continue;
      if (readOnly) f->SetReadOnly(true);
      else f->SetVisible(false);
      // Controls are matched on their DataField name alone.
      for (int i = 0; i < ComponentCount(); ++i) {
        TComponent* c = Components(i);
        if (!platform::GetPropInfo(*c, "DataField") || !platform::SameText(StrPropOf(*c, "DataField"), name)) continue;
        auto* control = dynamic_cast<TControl*>(c);
        if (readOnly) {
          // Read-only controls also leave the tab order and take the form's colour.
          if (platform::GetPropInfo(*c, "ReadOnly")) platform::SetOrdProp(*c, "ReadOnly", 1);
          if (control) {
            control->SetTabStop(false);
            control->SetColor(Color());
          }
        } else {
          // A hidden field's controls are unbound and disabled.
          platform::SetStrProp(*c, "DataField", AnsiString());
          if (control) {
            control->SetEnabled(false);
            control->SetColor(Color());
          }
        }
      }
    }
  }
}

bool TfrmBase::ReadUserFlag(const AnsiString& section, const AnsiString& name, bool def) {
  if (!Brokers) return def;
  try {
    Variant params = platform::VarArrayOf(
        {Variant(Brokers->CompanyID), Variant(Brokers->UserID), Variant(Brokers->ProgramCode), Variant(section)});
    // The user setting is read from the server by company, user, program and section, as XML text.
    Variant value = Brokers->CallCounter("GetUserDefine", params);
    if (platform::VarIsEmptyOrNull(value)) return def;
    AnsiString text = platform::VarToStr(value);
    if (platform::Trim(text).IsEmpty()) return def;
    platform::XmlDocument doc;
    if (!doc.LoadXml(text)) return def;
    platform::XmlNodeList nodes = doc.SelectNodes("//" + name);
    // Exactly one element with the name, at any depth, must exist; none or several give the
    // default.
    if (nodes.size() != 1) return def;
    // Only the exact text "True" gives true, so "<s><IsKeepOnAdd>False</IsKeepOnAdd></s>" gives
    // false; empty, unreadable or failed reads give the default.
    return nodes[0].Text() == "True";
  } catch (const std::exception&) {
    return def;
  }
}

// --- keys of the F-key operations ---

void TfrmBase::GuardReadOnly(Word& key, TWinControl* control) {
  bool readOnly = false;
  // The key is swallowed when the control has a ReadOnly property that reads true; a key already 0
  // or a control without the property is left alone.
  if (key != 0 && control && BoolPropOf(*control, "ReadOnly", readOnly) && readOnly) key = 0;
}

void TfrmBase::F2Key(Word& key, TWinControl* control) {
  // The base handler runs first, then the read-only guard can swallow the key.
  TfrmRadical::F2Key(key, control);
  GuardReadOnly(key, control);
}

void TfrmBase::F3Key(Word& key, TWinControl* control) {
  TfrmRadical::F3Key(key, control);
  GuardReadOnly(key, control);
}

void TfrmBase::F4Key(Word& key, TWinControl* control) {
  TfrmRadical::F4Key(key, control);
  GuardReadOnly(key, control);
}

void TfrmBase::F11Key(Word& key, TWinControl* control) {
  TfrmRadical::F11Key(key, control);
  // OpenMode 10, no control and no Brokers all end the handler.
  if (OpenMode == 10 || !control || !Brokers) return;
  bool readOnly = false;
  // A read-only data-bound control is left alone.
  if (BoolPropOf(*control, "ReadOnly", readOnly) && readOnly && platform::GetPropInfo(*control, "DataField")) return;
  TField* field = nullptr;
  TDataSet* ds = nullptr;
  // In a grid the selected column's field is used; elsewhere the field named by the control's
  // DataField.
  if (platform::TDBGrid* grid = GridOf(control)) {
    field = grid->SelectedField();
    ds = grid->DataSource() ? grid->DataSource()->DataSet() : nullptr;
  } else if (TDataSource* source = DataSourceOf(*control)) {
    ds = source->DataSet();
    AnsiString name = StrPropOf(*control, "DataField");
    field = ds && !name.IsEmpty() ? ds->FindField(name) : nullptr;
  }
  if (!ds || !field || !ds->Active() || !ds->CanModify() || field->ReadOnly()) return;
  // Only fields that DocumentKeyField lists for this data set take a pick.
  const std::vector<AnsiString> listed = FieldsOfSpec(DocumentKeyField, ds->Name());
  if (std::none_of(listed.begin(), listed.end(),
                   [&](const AnsiString& f) { return platform::SameText(f, field->FieldName()); }))
    return;
  Variant picked = Brokers->ShowCharacters("2", Variant(), 0, Brokers->CompanyID, Brokers->UserID);
  // The pick is written only while the form edits or inserts, and only when it returned an array.
  if (!platform::VarIsArray(picked) || (EditState != esEdit && EditState != esInsert)) return;
  if (ds->State() != TDataSetState::dsEdit && ds->State() != TDataSetState::dsInsert) ds->Edit();
  // The data set is put into edit if needed, and the first element at the array's low bound is
  // written as text.
  field->SetAsString(platform::VarToStr(picked[platform::VarArrayLowBound(picked, 1)]));
}

// --- handlers ---

void TfrmBase::miAddClick(TObject*) { DoAdd(true); }
void TfrmBase::miQueryClick(TObject*) { DoQuery(); }
void TfrmBase::miEditClick(TObject*) { DoEdit(); }
void TfrmBase::miDeleteClick(TObject*) { DoDelete(true); }

// Moving would post the record being edited behind the form's back and
// leave the form editing a record that is no longer in edit: while the
// main data set edits, the navigation commands do nothing, whatever
// enabled them (an extra component right may).
void TfrmBase::miFirstClick(TObject*) {
  if (TClientDataSet* ds = MainDataSet(); ds && ds->Active() && !Editing()) ds->First();
}

void TfrmBase::miPriorClick(TObject*) {
  if (TClientDataSet* ds = MainDataSet(); ds && ds->Active() && !Editing() && !ds->Bof()) ds->Prior();
}

void TfrmBase::miNextClick(TObject*) {
  TClientDataSet* ds = MainDataSet();
  if (!ds || !ds->Active() || Editing()) return;
  ds->Next();
  // When the first Next leaves the data set at its end, Next is called once more.
  if (ds->Eof()) ds->Next();
}

void TfrmBase::miLastClick(TObject*) {
  TClientDataSet* ds = MainDataSet();
  if (!ds || !ds->Active() || Editing()) return;
  if (ds->Eof()) {
    // At the end already: the next packet from the server.
    if (ds->GetNextPacket() > 0 && BaseModule()) RecordChanged(ds);
  } else {
    ds->Last();
  }
}

void TfrmBase::miViewItemClick(TObject*) { ViewDocument(); }
void TfrmBase::miExitClick(TObject*) { Close(); }

void TfrmBase::miToolBarClick(TObject*) {
  if (!miToolBar) return;
  // The tool bar and its panel follow the menu check.
  miToolBar->SetChecked(!miToolBar->Checked());
  if (ToolBar1) ToolBar1->SetVisible(miToolBar->Checked());
  if (pnlToolBar) pnlToolBar->SetVisible(miToolBar->Checked());
}

void TfrmBase::miManagerClick(TObject*) {
  if (!miManager) return;
  miManager->SetChecked(!miManager->Checked());
  // The checked state shows or hides the data module's system columns.
  if (TdmBase* dm = BaseModule()) dm->SetSystemColumnsVisible(miManager->Checked());
}

void TfrmBase::NGClick(TObject*) { SaveGridViews(); }

void TfrmBase::SaveGridViews() {
  if (!DataModule || !Brokers) return;
  // Every data set of the module has its grid view stored under the user and the program code with
  // "C" appended; LoadGridViews reads them with the same key.
  for (int i = 0; i < DataModule->ComponentCount(); ++i)
    if (auto* ds = dynamic_cast<TDataSet*>(DataModule->Components(i)))
      SaveGridView(Brokers->UserID, Brokers->ProgramCode + "C", *ds, -1);
}

void TfrmBase::LoadGridViews() {
  if (!DataModule || !Brokers) return;
  for (int i = 0; i < DataModule->ComponentCount(); ++i)
    if (auto* ds = dynamic_cast<TDataSet*>(DataModule->Components(i)))
      LoadGridView(Brokers->UserID, Brokers->ProgramCode + "C", *ds, -1);
}

void TfrmBase::mnSearchClick(TObject*) {
  platform::TDBGrid* grid = GridOf(ActiveControl());
  if (!grid || !kvSearchDialog1) return;
  kvSearchDialog1->SetSearchGrid(grid);
  // The search runs over the records held: no packets are fetched meanwhile.
  TdmBase* dm = BaseModule();
  // The guard puts FetchOnScroll back when the search returns or throws; without a data module it
  // changes nothing.
  struct RestoreFetch {
    TdmBase* dm;
    bool fetch;
    ~RestoreFetch() {
      if (dm) dm->FetchOnScroll = fetch;
    }
  } restore{dm, dm ? dm->FetchOnScroll : true};
  if (dm) dm->FetchOnScroll = false;
  kvSearchDialog1->Execute();
}

void TfrmBase::kvSearchDialog1InitDialog(TfrmSearchDlg* dialog) {
  if (!dialog) return;
  if (ToolBar1) dialog->Font()->Assign(*ToolBar1->Font());
  // The dialog gets the tool bar's font and the form's language and conversion.
  LoadLanguage(dialog, false);
  if (KvConverter) KvConverter->ConvertForm(dialog, true);
  try {
    platform::TDBGrid* grid = kvSearchDialog1->SearchGrid();
    // The field list starts on the grid's selected column, matched by display label; no match or
    // an error keeps the first field.
    if (platform::TField* field = grid ? grid->SelectedField() : nullptr) {
      const int index = dialog->cbbFields->Items()->IndexOf(field->DisplayLabel());
      if (index >= 0) dialog->cbbFields->SetItemIndex(index);
    }
  } catch (const std::exception&) {
    // The list keeps its first field.
  }
}

void TfrmBase::kvSearchDialog1BeforeSearch(TfrmSearchDlg* dialog) {
  // An empty search text shows a message and aborts the search.
  if (!dialog || !dialog->cbbText->Text().IsEmpty()) return;
  const AnsiString text = LangText("TfrmBase", "sSearchBlank", "查找的值不可为空。", true);
  if (Brokers) Brokers->ShowMessageCode("E", "000032", {text});
  platform::Abort();
}

void TfrmBase::kvSearchDialog1AfterSearch(TfrmSearchDlg* dialog, bool& found) {
  if (found || !dialog) return;
  // The searched text is placed into the not-found message.
  const AnsiString text = platform::SafeFormat(LangText("TfrmBase", "sSearchNotFound", "\"%s\"没有找到", true),
                                               {dialog->cbbText->Text()});
  if (Brokers) Brokers->ShowMessageCode("E", "000032", {text});
}

void TfrmBase::kvSearchDialog1SelectField(TfrmSearchDlg*, AnsiString fieldName, AnsiString) {
  platform::TDBGrid* grid = kvSearchDialog1 ? kvSearchDialog1->SearchGrid() : nullptr;
  platform::TDataSet* ds = grid ? grid->DataSet() : nullptr;
  if (!ds) return;
  // A field name unknown to the grid's data set is ignored.
  if (platform::TField* field = ds->FindField(fieldName)) grid->SetSelectedField(field);
}

void TfrmBase::MenuItem11Click(TObject*) {
  // Search is enabled only when the focused control is a grid or lies inside one.
  if (mnSearch) mnSearch->SetEnabled(IsGridOrInGrid(ActiveControl()));
}

void TfrmBase::DateFieldDBComboDlgExit(TObject* sender) {
  auto* editor = dynamic_cast<TComponent*>(sender);
  if (!editor || !platform::GetPropInfo(*editor, "Text")) return;
  // An empty DateSeparator means "/"; otherwise only its first character is removed.
  const AnsiString separator = DateSeparator.IsEmpty() ? AnsiString("/") : DateSeparator.SubString(1, 1);
  const AnsiString stripped = platform::StringReplaceAll(platform::GetStrProp(*editor, "Text"), separator, "");
  TDataSource* source = DataSourceOf(*editor);
  const AnsiString fieldName = StrPropOf(*editor, "DataField");
  // Only a text that is blank once the separators are gone counts as cleared: "  /  /  " with "/"
  // is blank.
  if (!source || !source->DataSet() || fieldName.IsEmpty() || !platform::Trim(stripped).IsEmpty()) return;
  TField* field = source->DataSet()->FindField(fieldName);
  if (!field || !field->CanModify() || field->AsString().IsEmpty()) return;
  AnsiString mask;
  if (TdmRadical* dm = DataModule) dm->DateFieldEditMask(mask);
  // The field must hold a value, accept changes and carry the module's date edit mask.
  if (field->EditMask() != mask) return;
  TDataSet* ds = source->DataSet();
  // The data set is put into edit if needed, and the field is emptied.
  if (ds->State() != TDataSetState::dsEdit && ds->State() != TDataSetState::dsInsert) ds->Edit();
  field->SetAsString(AnsiString());
}

}  // namespace kv
