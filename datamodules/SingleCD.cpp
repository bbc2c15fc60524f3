/*
 * Implements the single-table data module: key validation and server numbering, values carried
 * from one new record to the next, new-record setup, saving, column sorting, the MultiSelected
 * grid column, record colouring and user-defined field defaults. Form-specific behaviour goes
 * through SingleSite(), a dynamic_cast of the owner, and every caller treats a null site as
 * "feature off". InitNewRecord fills a new record in a fixed order (carried values, presets, the
 * user's stored defaults, user-defined defaults), so a later step overwrites an earlier one on the
 * same field. ApplyChanges feeds RememberCarryValues after a saved insert, and ApplyCarryValues
 * reads them back on the next InitNewRecord.
 */
#include "datamodules/SingleCD.h"

#include "export/OLEExcel.h"

#include "kernel/KentraGeneratorU.h"
#include "kernel/KnlRadical.h"
#include "lang/LanguageController.h"
#include "platform/core/Automation.h"
#include "platform/core/FloatFormat.h"
#include "platform/core/Format.h"
#include "platform/core/TextSplit.h"
#include "platform/data/BooleanField.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/DatabaseError.h"
#include "platform/data/Field.h"
#include "platform/data/IndexDefs.h"
#include "platform/data/StringField.h"
#include "platform/component/ClassBuilder.h"
#include "platform/ui/Dialogs.h"
#include "platform/component/FormResource.h"
#include "util/LibStrs.h"

PLATFORM_FORM_RESOURCE(TdmSingle);

namespace kv {

using platform::AnsiString;
using platform::TClientDataSet;
using platform::TDataSet;
using platform::TDataSetState;
using platform::TField;
using platform::Variant;

namespace {

// SaveKeyValues also caps its index at this bound, so KeyValues is never written past its tenth
// entry.
constexpr int kMaxKeyFields = 10;
// Name of the internal-calculated boolean column that cdsMainBeforeOpen adds and
// MultiSelectedGetText renders.
constexpr const char* kMultiSelected = "MultiSelected";

// The comma-separated names of a list, trimmed, empty ones dropped.
std::vector<AnsiString> Names(const AnsiString& list) {
  // Example: " A, ,B " gives {"A", "B"}: blanks are trimmed and the empty middle item is dropped.
  return platform::SplitDelimited(list, ",", platform::TEmptyItems::Drop, platform::TItemTrim::Blanks);
}

// False for a null data set and for any state other than browse, such as edit or insert.
bool Browsing(const TDataSet* dataSet) { return dataSet && dataSet->State() == TDataSetState::dsBrowse; }

// Doubles embedded quotes for an SQL literal: O'Neil becomes 'O''Neil'.
AnsiString Quoted(const AnsiString& value) { return "'" + platform::StringReplaceAll(value, "'", "''") + "'"; }

}  // namespace

const platform::TClassInfo& TdmSingle::StaticClass() {
  // A function-local static, so it is built once on first use; it adds the six published handlers
  // to TdmBase's class info.
  static const platform::TClassInfo info =
      platform::TClassBuilder<TdmSingle>("TdmSingle", TdmBase::StaticClass())
          .PUBLISHED_HANDLER(TdmSingle, DataModuleCreate)
          .PUBLISHED_HANDLER(TdmSingle, DataModuleDestroy)
          .PUBLISHED_HANDLER(TdmSingle, cdsMainReconcileError)
          .PUBLISHED_HANDLER(TdmSingle, cdsMainBeforeOpen)
          .PUBLISHED_HANDLER(TdmSingle, cdsMainAfterScroll)
          .PUBLISHED_HANDLER(TdmSingle, MultiSelectedGetText)
          .Build();
  return info;
}

// The writer is owned by this module (this is passed as its owner), so it is destroyed with the
// module.
TdmSingle::TdmSingle(platform::TComponent* owner) : TdmBase(owner) {
  OLEExcel1 = new TOLEExcel(this);
  OLEExcel1->SetName("OLEExcel1");
  OLEExcel1->ThousandSign = ",";
  OLEExcel1->UICodePage = "950";
}

TdmSingle::~TdmSingle() { BeforeDestruction(); }

TSingleModuleSite* TdmSingle::SingleSite() const { return dynamic_cast<TSingleModuleSite*>(Owner()); }

// --- life ---

void TdmSingle::DataModuleCreate(platform::TObject* sender) {
  TdmBase::DataModuleCreate(sender);
  CarryFields.Clear();
}

void TdmSingle::DataModuleDestroy(platform::TObject* sender) {
  TdmBase::DataModuleDestroy(sender);
  CarryFields.Clear();
}

// --- keys and numbering ---

void TdmSingle::SetMainKeyFields(const AnsiString& keyFields) {
  // Checked before the base call, so neither the base nor KeyFieldCount ever sees a key longer
  // than ten fields.
  const std::vector<AnsiString> names = Names(keyFields);
  if (names.size() > static_cast<std::size_t>(kMaxKeyFields))
    throw EKeyFieldLimit(platform::SafeFormat("The master key %s has %d fields; at most %d are supported.",
                                          {keyFields, static_cast<int>(names.size()), kMaxKeyFields}));
  TdmBase::SetMainKeyFields(keyFields);
  KeyFieldCount = static_cast<int>(names.size());
  // Example: "DOC_TYPE,DOC_NO" with AutoNumber on and no AutoNumberField chosen yet makes DOC_NO
  // the numbered field and not required, so a new record can be posted without it. An
  // AutoNumberField that is already set is kept.
  if (AutoNumber && AutoNumberField.IsEmpty() && !names.empty()) {
    AutoNumberField = names.back();
    if (cdsMain)
      if (TField* field = cdsMain->FindField(AutoNumberField)) field->SetRequired(false);
  }
}

void TdmSingle::SetAutoNumber(bool on) {
  // Returning early keeps the current AutoNumberField when the flag does not change.
  if (AutoNumber == on) return;
  AutoNumber = on;
  // Cleared first, so switching off, or having no key fields, leaves no numbered field.
  AutoNumberField = AnsiString();
  const std::vector<AnsiString> names = Names(MainKeyFields);
  if (!on || names.empty()) return;
  AutoNumberField = names.back();
  if (cdsMain) cdsMain->FieldByName(AutoNumberField).SetRequired(false);
}

AnsiString TdmSingle::GetAutoNumberField() { return AutoNumberField; }

void TdmSingle::ServerNumbering(bool on) {
  // -1 and 0 are the OLE Automation true and false values; nothing is sent unless AppServer holds
  // a dispatch interface.
  if (platform::VarIsDispatch(AppServer)) platform::OleCall(AppServer, "SetIsSeq", {Variant(on ? -1 : 0)});
}

AnsiString TdmSingle::ReadAssignedNumber() {
  // Cleared first, so without a server the old record's number cannot leak into KeyWhere.
  AssignedNumber = AnsiString();
  if (platform::VarIsDispatch(AppServer))
    AssignedNumber = platform::Trim(platform::OleCall(AppServer, "WhatIs", {Variant("SEQNO")}).AsString());
  return AssignedNumber;
}

void TdmSingle::SaveKeyValues() {
  const std::vector<AnsiString> names = Names(MainKeyFields);
  // Bounded three ways: for example, a KeyFieldCount of 3 with only two names stores two values.
  for (int i = 1; i <= KeyFieldCount && i <= kMaxKeyFields && i <= static_cast<int>(names.size()); ++i)
    KeyValues[static_cast<std::size_t>(i - 1)] = cdsMain->FieldByName(names[static_cast<std::size_t>(i - 1)]).AsString();
}

bool TdmSingle::KeyWhere(AnsiString& text) {
  text = AnsiString();
  if (!cdsMain || !Browsing(cdsMain)) return false;
  // For a just-saved insert with server numbering, the client's value of the numbered field is not
  // the saved one, so AssignedNumber is used instead.
  const bool numbered = SiteEditState() == esInsert && AutoNumber;
  for (const AnsiString& name : Names(MainKeyFields)) {
    TField* field = cdsMain->FindField(name);
    if (!field) continue;
    AnsiString value;
    // Text-like types are quoted and other types go in raw. Example: MainTable ORD, TYPE string
    // "A" and NO integer 5 give "ORD.TYPE = 'A' and ORD.NO = 5". Key names missing from cdsMain
    // are skipped.
    if (numbered && platform::SameText(name, AutoNumberField))
      value = Quoted(AssignedNumber);
    else if (field->DataType() == platform::ftString || field->DataType() == platform::ftFixedChar ||
             field->DataType() == platform::ftWideString || field->DataType() == platform::ftMemo)
      value = Quoted(field->AsString());
    else
      value = field->AsString();
    if (!text.IsEmpty()) text += " and ";
    text += (MainTable.IsEmpty() ? name : MainTable + "." + name) + " = " + value;
  }
  return !text.IsEmpty();
}

// --- new records ---

void TdmSingle::InitNewRecord() {
  TdmBase::InitNewRecord();
  // Set directly rather than through SetAutoNumber, so AutoNumberField and the field's Required
  // setting stay unchanged.
  AutoNumber = false;
  ApplyCarryValues();
  ApplyPresetValues();
  if (TSingleModuleSite* site = SingleSite()) {
    site->SiteApplyUserDefaults(cdsMain);
    FillUDFDefaults(cdsMain, site->SiteUserFieldDefaults("Z01", "N"));
  }
}

void TdmSingle::ApplyPresetValues() {
  // Anything but a two-dimensional variant array is ignored.
  if (!cdsMain || !platform::VarIsArray(PresetValues) || platform::VarArrayDimCount(PresetValues) != 2) return;
  const int low = platform::VarArrayLowBound(PresetValues, 2);
  const int high = platform::VarArrayHighBound(PresetValues, 2);
  // The first row of dimension 1 holds names and the next row holds values. Example: columns 0..2
  // give three name/value pairs; names not found in cdsMain are skipped.
  const int names = platform::VarArrayLowBound(PresetValues, 1);
  for (int i = low; i <= high; ++i) {
    TField* field = cdsMain->FindField(PresetValues.GetElement({names, i}).AsString());
    if (field) field->SetValue(PresetValues.GetElement({names + 1, i}));
  }
}

// --- carried values ---

void TdmSingle::SetCarryFields(const AnsiString& list) {
  // An empty list returns early and keeps the current carry fields rather than clearing them.
  // "A,B" becomes the lines "A= " and "B= ".
  if (list.IsEmpty()) return;
  CarryFields.Clear();
  for (const AnsiString& name : Names(list)) CarryFields.Add(name + "= ");
}

void TdmSingle::RememberCarryValues() {
  if (!cdsMain) return;
  // The index advances only for a kept line, because Delete shifts the following lines up.
  for (int i = 0; i < CarryFields.Count();) {
    TField* field = cdsMain->FindField(CarryFields.Names(i));
    if (!field) {
      ++i;
      continue;
    }
    bool keep = false;
    AnsiString text;
    try {
      keep = !field->IsNull();
      if (keep) text = field->AsString();
    } catch (const std::exception&) {
      keep = false;
    }
    // A null or unreadable value removes the field's line, so it is not carried again until
    // SetCarryFields is called anew.
    if (!keep) {
      CarryFields.Delete(i);  // the next line moves up to i
      continue;
    }
    // Example: QTY holding "5" is stored as "QTY=5 "; ApplyCarryValues trims it back to "5".
    CarryFields.SetString(i, CarryFields.Names(i) + "=" + text + " ");
    ++i;
  }
}

void TdmSingle::ApplyCarryValues() {
  if (!cdsMain) return;
  for (int i = 0; i < CarryFields.Count(); ++i) {
    TField* field = cdsMain->FindField(CarryFields.Names(i));
    if (!field) continue;
    try {
      ForceFieldText(field, platform::Trim(CarryFields.ValueFromIndex(i)));
    } catch (const std::exception&) {
      // A carried value the field no longer takes is not carried.
    }
  }
}

void TdmSingle::ResetCarryValues() {
  // Empties every value but keeps the names, so the same fields are still carried.
  for (int i = 0; i < CarryFields.Count(); ++i) CarryFields.SetString(i, CarryFields.Names(i) + "= ");
}

// --- saving ---

void TdmSingle::PrepareInsertSave() {}

bool TdmSingle::CanModifyRecord() {
  bool result = TdmBase::CanModifyRecord();
  // Rights are checked only when the H11_KEY program setting is not blank.
  if (platform::Trim(ProgramSetting("H11_KEY")).IsEmpty() || !cdsMain) return result;
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* nested = dynamic_cast<TClientDataSet*>(Components(i));
    // Only the first nested client data set mastered by cdsMain, other than cdsBody1, is checked;
    // the loop breaks after it.
    if (!nested || nested->Name() == "cdsBody1" || nested->MasterDataSet() != cdsMain) continue;
    AnsiString list;
    result = CheckBaseDataRights(nested, "H11", list);
    // The "ALL" answer selects one message code and any other list selects the other; a refusal
    // makes the result false.
    if (!result) ShowCode("E", list == "ALL" ? "200570" : "200571", {BaseRightsArgument(list)}, 0);
    break;
  }
  return result;
}

bool TdmSingle::ApplyChanges(TClientDataSet* dataSet) {
  bool result = false;
  // The guard's destructor runs on every exit, even when TdmBase::ApplyChanges throws. It swallows
  // its own exceptions, because a destructor throwing during unwinding would terminate the
  // program.
  struct Colours {
    TdmSingle* self;
    ~Colours() {
      TSingleModuleSite* site = self->SingleSite();
      if (!site || !site->SiteColourManaged() || !self->cdsMainColor || !self->cdsMainColor->Active()) return;
      try {
        site->SiteOpenColourData(self->SiteEditState() == esInsert);
        self->ApplyColourRecord();
      } catch (const std::exception&) {
        // Colouring never reaches the user.
      }
    }
  } colours{this};
  result = TdmBase::ApplyChanges(dataSet);
  // Only a successful insert updates the carried values, so they always come from a saved record.
  if (SiteEditState() == esInsert && result) RememberCarryValues();
  return result;
}

void TdmSingle::cdsMainReconcileError(TClientDataSet*, platform::EReconcileError& error, platform::TUpdateKind,
                                      platform::TReconcileAction&) {
  platform::MessageDlg(TextToUI(error.Message()), platform::mtError, platform::TMsgDlgButtons{platform::mbOK});
  // Logging runs after the user has seen the message, and any failure in it is contained here.
  try {
    const AnsiString failed = LangResourceString(dtClient, "TdmSingle", "sFailedSave", "保存失败");
    const AnsiString log = Brokers ? Brokers->ProgramCode : AnsiString("Single");
    WriteAlert(log, "Single " + failed + " Context :" + error.Context(), "D");
    WriteAlert(log, "Single " + failed + " PreviousError :" + platform::IntToStr(error.PreviousError()), "D");
  } catch (...) {
    // The user has seen the refusal; the log is best effort.
  }
  // The action stays raSkip: the refused change remains pending.
}

// --- order ---

bool TdmSingle::CanIndex(TField* field) {
  // Calculated and lookup fields, and blob-like or unknown types, cannot order a data set.
  if (!field || field->FieldKind() == platform::TFieldKind::fkCalculated ||
      field->FieldKind() == platform::TFieldKind::fkLookup)
    return false;
  switch (field->DataType()) {
    case platform::ftDataSet:
    case platform::ftBlob:
    case platform::ftMemo:
    case platform::ftBytes:
    case platform::ftVarBytes:
    case platform::ftUnknown: return false;
    default: return true;
  }
}

void TdmSingle::OrderBy(TClientDataSet* dataSet, TField* field, bool descending) {
  // IndexName and IndexFieldNames are alternatives, so the named index is cleared before the field
  // list is set.
  if (!descending) {
    dataSet->SetIndexName(AnsiString());
    dataSet->SetIndexFieldNames(field->FieldName());
    return;
  }
  platform::TIndexDefs* defs = dataSet->IndexDefs();
  platform::TIndexDef* def = defs->Find(field->FieldName());
  // An existing definition is reused as found. The descending option is set every time, and
  // IndexFieldNames is cleared before the named index is selected.
  if (!def) {
    def = defs->AddIndexDef(field->FieldName(), field->FieldName());
    def->SetDescFields(field->FieldName());
  }
  def->SetOptions(platform::TIndexOptions{platform::ixDescending});
  dataSet->SetIndexFieldNames(AnsiString());
  dataSet->SetIndexName(field->FieldName());
}

bool TdmSingle::IsAscending(TClientDataSet* dataSet) {
  if (!dataSet) return false;
  // A non-empty field list is how OrderBy orders ascending; with no index at all the answer is
  // false.
  if (!dataSet->IndexFieldNames().IsEmpty()) return true;
  if (dataSet->IndexName().IsEmpty()) return false;
  const platform::TIndexDef* def = dataSet->IndexDefs()->Find(dataSet->IndexName());
  return def && !def->Options().Contains(platform::ixDescending);
}

void TdmSingle::SortByField(const AnsiString& fieldName) {
  TSingleModuleSite* site = SingleSite();
  if (!site || !site->SiteColumnSortAllowed() || !cdsMain || !cdsMain->Active()) return;
  const int count = cdsMain->RecordCount();
  TField* field = fieldName.IsEmpty() ? nullptr : cdsMain->FindField(fieldName);
  // An empty or unknown name returns to DefaultIndexFieldNames, but only when a column sort was
  // active.
  if (!field) {
    if (SortField) {
      SortField = nullptr;
      cdsMain->SetIndexName(AnsiString());
      cdsMain->SetIndexFieldNames(DefaultIndexFieldNames);
    }
  } else if (CanIndex(field) && SiteEditState() == esBrowse) {
    if (field != SortField.get()) {
      SortField = field;
      OrderBy(cdsMain, field, false);
    } else {
      OrderBy(cdsMain, field, IsAscending(cdsMain));
    }
  }
  // The cursor is refreshed only when reordering changed the record count.
  if (cdsMain->RecordCount() == count) return;
  try {
    cdsMain->DisableControls();
    struct Enable {
      TClientDataSet* dataSet;
      // Controls are re-enabled by this destructor before the catch body logs, even on failure.
      ~Enable() { dataSet->EnableControls(); }
    } enable{cdsMain};
    TEventSuspension suspended(*cdsMain, dsMain);
    // Stepping forward and back returns to the current record.
    cdsMain->Next();
    cdsMain->Prior();
  } catch (const std::exception& e) {
    WriteAlert(Brokers ? Brokers->ProgramCode : AnsiString("Single"), "Single-763:" + AnsiString(e.what()), "D");
  }
}

// --- the select column ---

void TdmSingle::cdsMainBeforeOpen(TDataSet* dataSet) {
  TdmBase::cdsMainBeforeOpen(dataSet);
  if (!cdsMain) return;
  TField* field = cdsMain->FindField(kMultiSelected);
  // The column is created once and owned by the module; a later open reuses it.
  if (!field) {
    // A check box in the grid: checked while the grid has the row selected
    // (the text comes from MultiSelectedGetText).
    auto* created = new platform::TBooleanField(this);
    created->SetFieldName(kMultiSelected);
    created->SetDisplayValues("Y;N");
    created->SetFieldKind(platform::TFieldKind::fkInternalCalc);
    created->SetDataSet(cdsMain);
    field = created;
  }
  // Placed first, read-only, with the visibility chosen by SetMultiSelectedVisible.
  field->SetIndex(0);
  field->SetReadOnly(true);
  field->SetVisible(MultiSelectedVisible);
  // Without a site, the label is chosen as for code page "936".
  const AnsiString codePage = Site() ? Site()->SiteUICodePage() : AnsiString("936");
  field->SetDisplayLabel(codePage == "950" || codePage == "936" ? AnsiString("选定") : AnsiString("Selected"));
  field->OnGetText = platform::TFieldGetTextEvent::Bind<&TdmSingle::MultiSelectedGetText>(this);
  MultiSelectedField = field;
  // Clears any selection left from a previous open of the data set.
  if (TSingleModuleSite* site = SingleSite()) site->SiteClearSelection();
}

void TdmSingle::MultiSelectedGetText(TField* sender, AnsiString& text, bool) {
  TSingleModuleSite* site = SingleSite();
  // "Y" and "N" match the display values "Y;N"; without a site every row shows "N".
  text = site && site->SiteRowSelected(sender->DataSet()) ? "Y" : "N";
}

void TdmSingle::SetMultiSelectedVisible(bool on) {
  MultiSelectedVisible = on;
  // Before the first open there is no field yet; the stored flag is applied by cdsMainBeforeOpen.
  if (MultiSelectedField) MultiSelectedField->SetVisible(on);
}

// --- scrolling and colours ---

void TdmSingle::cdsMainAfterScroll(TDataSet* dataSet) {
  TSingleModuleSite* site = SingleSite();
  // A form opened with an OpenCondition is not recoloured on scroll; the base handler always runs.
  if (!site || !site->SiteOpenedWithCondition()) ApplyColourRecord();
  TdmBase::cdsMainAfterScroll(dataSet);
}

void TdmSingle::ApplyColourRecord() {
  TSingleModuleSite* site = SingleSite();
  if (!site || !site->SiteColourManaged() || !cdsMain) return;
  try {
    // At most one more packet of colour data is fetched per call, when it has fewer records than
    // cdsMain.
    if (cdsMainColor && cdsMainColor->Active() && cdsMainColor->RecordCount() < cdsMain->RecordCount())
      cdsMainColor->GetNextPacket();
    // Colours are reset before Locate, so a record without a colour row shows the reset colours.
    site->SiteResetColours();
    if (!cdsMainColor || !cdsMainColor->Active()) return;
    const std::vector<AnsiString> names = Names(MainKeyFields);
    if (names.empty()) return;
    std::vector<Variant> values;
    AnsiString keys;
    for (const AnsiString& name : names) {
      values.push_back(cdsMain->FieldByName(name).Value());
      keys += (keys.IsEmpty() ? "" : ";") + name;
    }
    // One key field is passed as a plain value; several become an array. Example: DOC_TYPE, DOC_NO
    // gives keys "DOC_TYPE;DOC_NO" and the values ['A', 5].
    const Variant key = values.size() == 1 ? values[0] : platform::VarArrayOf(std::move(values));
    if (cdsMainColor->Locate(keys, key)) site->SiteApplyColours(cdsMainColor);
  } catch (...) {
    // Colouring never reaches the user.
  }
}

// --- user-defined fields ---

void TdmSingle::FillUDFDefaults(TDataSet* dataSet, const std::vector<TUserFieldDefault>& fields) {
  // Nothing is filled without Brokers.
  if (!dataSet || !Brokers) return;
  bool reported = false;
  for (const TUserFieldDefault& item : fields) {
    std::vector<Variant> sources;
    for (const AnsiString& name : item.SourceFields) {
      TField* source = dataSet->FindField(name);
      // A missing source field sends an empty text rather than shifting later positions.
      sources.push_back(Variant(source ? source->AsString() : AnsiString()));
    }
    // Five parameters: the query, an empty text, the database, "N" and the source texts.
    Variant params = platform::VarArrayOf(
        {Variant(item.Query), Variant(AnsiString()), Variant(Brokers->Database), Variant("N"),
         platform::VarArrayOf(std::move(sources))});
    Variant answer;
    try {
      answer = Brokers->CallCounter("QueryUDFData", params);
    } catch (const std::exception&) {
      // A failing server call skips only this item.
      continue;
    }
    TField* target = dataSet->FindField(item.TargetField);
    if (!target || !platform::VarIsArray(answer)) continue;
    // Only the first element of the answer's first row is used.
    const Variant row = answer.GetElement({platform::VarArrayLowBound(answer, 1)});
    if (!platform::VarIsArray(row)) continue;
    try {
      ForceFieldText(target, row.GetElement({platform::VarArrayLowBound(row, 1)}).AsString());
    } catch (const std::exception&) {
      // Only the first mismatch in a call is shown; later failures are skipped silently.
      if (reported) continue;
      reported = true;
      const AnsiString label = item.TargetLabel.IsEmpty() ? target->DisplayLabel() : item.TargetLabel;
      const AnsiString text = platform::SafeFormat(
          LangResourceString(dtClient, "TfrmSingle", "sUDFError", "自定义栏位(%s)赋值错误，可能是类型不匹配！！"),
          {label});
      ShowCode("E", "000032", {text}, 0);
    }
  }
}

void TdmSingle::ApplySystemCurrencyFormats() {
  const AnsiString code = SysParam("SYS003");
  for (TCurrencyDigitType type : {cdtPrice, cdtMoney, cdtUnitCost, cdtCostsAmount}) {
    // The key is "SYS003||" followed by the digit type's name, and a blank field list leaves that
    // type's fields unformatted.
    const AnsiString fields = platform::Trim(CurrencyFieldSpecs.Values(AnsiString("SYS003||") + CurrencyDigitTypeName(type)));
    if (!fields.IsEmpty()) ApplyFormats(fields, CurrencyDecimals(code, type), true);
  }
}

}  // namespace kv
