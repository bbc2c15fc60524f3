/*
 * Implements the header-and-detail data module: binds the detail client data set cdsBody1 to the
 * header's nested field, keeps the detail key list and the derived serial field, fills new detail
 * rows, puts a browsing header into edit after detail posts and deletes, and prepares rows before
 * an insert is saved. DataModuleCreate creates DetailCursor and records the design order before
 * the base creation runs. Loaded finds the components, AfterConnectHook sets keys, binds and opens
 * the detail, and opening clones DetailCursor. NextSerial and CarryDownDetail read DetailCursor,
 * so cdsBody1's current row stays put while they walk. Notices to the form go through the optional
 * TDoubleModuleSite.
 */
#include "datamodules/DoubleCD.h"

#include <algorithm>

#include "kernel/KentraGeneratorU.h"
#include "kernel/KnlRadical.h"
#include "lang/LanguageController.h"
#include "platform/core/FloatFormat.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetField.h"
#include "platform/data/DataSource.h"
#include "platform/data/DatabaseError.h"
#include "platform/data/Field.h"
#include "platform/component/ClassBuilder.h"
#include "platform/ui/Dialogs.h"
#include "platform/component/FormResource.h"
#include "util/LibStrs.h"

PLATFORM_FORM_RESOURCE(TdmDouble);

namespace kv {

using platform::AnsiString;
using platform::TClientDataSet;
using platform::TDataSet;
using platform::TDataSetState;
using platform::TField;
using platform::Variant;

namespace {

// Decides both whether a serial is zero-padded and whether a key field gets the header
// placeholder; numeric and other types answer false.
bool IsText(const TField* field) {
  return field->DataType() == platform::ftString || field->DataType() == platform::ftFixedChar ||
         field->DataType() == platform::ftWideString;
}

// Disables the controls of a data set for a scope.
class ControlsOff {
 public:
  // Pairs one DisableControls with one EnableControls, and the destructor runs on exceptions too;
  // copying is deleted so the pair cannot be doubled.
  explicit ControlsOff(TDataSet& dataSet) : dataSet_(dataSet) { dataSet_.DisableControls(); }
  ~ControlsOff() { dataSet_.EnableControls(); }
  ControlsOff(const ControlsOff&) = delete;
  ControlsOff& operator=(const ControlsOff&) = delete;

 private:
  TDataSet& dataSet_;
};

// (3, 10) gives "3/10"; any non-positive number or count, such as the RecNo of an empty set, gives
// "0/0".
AnsiString CounterText(int number, int count) {
  if (number <= 0 || count <= 0) return "0/0";
  return platform::IntToStr(number) + "/" + platform::IntToStr(count);
}

}  // namespace

// Built once as a function-local static, on top of TdmSingle's class info; each handler is
// registered under its own name, so the resource can bind its events to it.
const platform::TClassInfo& TdmDouble::StaticClass() {
  static const platform::TClassInfo info =
      platform::TClassBuilder<TdmDouble>("TdmDouble", TdmSingle::StaticClass())
          .PUBLISHED_HANDLER(TdmDouble, DataModuleCreate)
          .PUBLISHED_HANDLER(TdmDouble, DataModuleDestroy)
          .PUBLISHED_HANDLER(TdmDouble, cdsMainAfterScroll)
          .PUBLISHED_HANDLER(TdmDouble, cdsMainAfterPost)
          .PUBLISHED_HANDLER(TdmDouble, cdsBody1AfterOpen)
          .PUBLISHED_HANDLER(TdmDouble, cdsBody1AfterEdit)
          .PUBLISHED_HANDLER(TdmDouble, cdsBody1BeforePost)
          .PUBLISHED_HANDLER(TdmDouble, cdsBody1AfterPost)
          .PUBLISHED_HANDLER(TdmDouble, cdsBody1AfterDelete)
          .PUBLISHED_HANDLER(TdmDouble, cdsBody1AfterScroll)
          .PUBLISHED_HANDLER(TdmDouble, cdsBody1NewRecord)
          .PUBLISHED_HANDLER(TdmDouble, cdsBody1ReconcileError)
          .PUBLISHED_HANDLER(TdmDouble, dsBody1DataChange)
          .Build();
  return info;
}

TdmDouble::TdmDouble(platform::TComponent* owner) : TdmSingle(owner) {}

TdmDouble::~TdmDouble() { BeforeDestruction(); }

// Base loading runs first; a component missing from the resource, or of another class, leaves its
// pointer null, which is why nearly every method checks cdsBody1 and its peers.
void TdmDouble::Loaded() {
  TdmSingle::Loaded();
  cdsBody1 = dynamic_cast<TClientDataSet*>(FindComponent("cdsBody1"));
  dsBody1 = dynamic_cast<platform::TDataSource*>(FindComponent("dsBody1"));
  dsBodyColor = dynamic_cast<platform::TDataSource*>(FindComponent("dsBodyColor"));
  cdsBodyColor = dynamic_cast<TClientDataSet*>(FindComponent("cdsBodyColor"));
}

// Null when the owner does not implement TDoubleModuleSite; every caller then skips its notice.
TDoubleModuleSite* TdmDouble::DoubleSite() const { return dynamic_cast<TDoubleModuleSite*>(Owner()); }

// --- life ---

void TdmDouble::DataModuleCreate(platform::TObject* sender) {
  // Owned by this module, and deleted explicitly after the base destruction in DataModuleDestroy.
  DetailCursor = new TClientDataSet(this);
  DetailCursor->SetName("DetailCursor");
  DetailFollowsHeader = true;
  // AutoSerial starts false, so this call does take effect; it clears SerialField, which stays
  // empty until SetDetailKeyFields supplies keys.
  SetAutoSerial(true);
  if (cdsBody1) {
    // An index name wins over index field names; RestoreDetailIndex later takes back the text
    // after "=".
    if (!cdsBody1->IndexName().IsEmpty())
      DesignDetailOrder = "IndexName=" + cdsBody1->IndexName();
    else if (!cdsBody1->IndexFieldNames().IsEmpty())
      DesignDetailOrder = "IndexFieldNames=" + cdsBody1->IndexFieldNames();
  }
  TdmSingle::DataModuleCreate(sender);
}

void TdmDouble::DataModuleDestroy(platform::TObject* sender) {
  TdmSingle::DataModuleDestroy(sender);
  delete DetailCursor;
  // Nulled so later checks, such as CloneDetailCursor's, see no cursor.
  DetailCursor = nullptr;
}

// --- connection ---

void TdmDouble::BindDetailField() {
  if (!cdsBody1 || !cdsMain || cdsBody1->DataSetField()) return;
  AnsiString name = ProgramSetting("D11_NAME");
  if (name.IsEmpty()) name = "qryBody";
  // A field of that name that is not a nested data-set field leaves cdsBody1 unbound.
  if (auto* nested = dynamic_cast<platform::TDataSetField*>(cdsMain->FindField(name))) cdsBody1->SetDataSetField(nested);
}

bool TdmDouble::AfterConnectHook() {
  if (!TdmSingle::AfterConnectHook()) return false;
  // Keys go in before binding and opening, so SerialField is known before the first row is added.
  SetDetailKeyFields(ProgramSetting("D11_KEY"));
  BindDetailField();
  if (cdsBody1) cdsBody1->Open();
  // The colour detail is optional: without an active colour header it is never bound, and a
  // failure while binding is swallowed.
  if (cdsBodyColor && cdsMainColor && cdsMainColor->Active()) {
    try {
      if (auto* nested = dynamic_cast<platform::TDataSetField*>(cdsMainColor->FindField("qryBodyColor"))) {
        cdsBodyColor->SetDataSetField(nested);
        cdsBodyColor->Open();
      }
    } catch (const std::exception&) {
      // The detail then has no colours.
    }
  }
  if (cdsBody1) LabelSystemColumns(cdsBody1);
  // True only when both the header and the detail ended up open.
  return cdsMain->Active() && cdsBody1 && cdsBody1->Active();
}

void TdmDouble::SetSystemColumnsVisible(bool show) {
  TdmSingle::SetSystemColumnsVisible(show);
  if (cdsBody1) ShowSystemColumns(cdsBody1, show);
}

bool TdmDouble::CanModifyRecord() {
  if (!TdmSingle::CanModifyRecord()) return false;
  AnsiString list;
  // "ALL" in the returned list picks one message code; any other list picks the other and is
  // passed as the message argument.
  if (!CheckBaseDataRights(cdsBody1, "D11", list)) {
    ShowCode("E", list == "ALL" ? "200572" : "200573", {BaseRightsArgument(list)}, 0);
    return false;
  }
  if (platform::Trim(ProgramSetting("F11_KEY")).IsEmpty() || !cdsBody1 || !cdsBody1->Active()) return true;
  TClientDataSet* nested = nullptr;
  // The first component in component order whose master is cdsBody1 is the one checked.
  for (int i = 0; i < ComponentCount() && !nested; ++i) {
    auto* c = dynamic_cast<TClientDataSet*>(Components(i));
    if (c && c->MasterDataSet() == cdsBody1) nested = c;
  }
  if (!nested) return true;
  bool result = true;
  cdsBody1->DisableControls();
  const platform::TBookmark place = cdsBody1->Bookmark();
  try {
    // Every detail row is visited so that the nested set follows each one; the walk stops at the
    // first refusal.
    for (cdsBody1->First(); !cdsBody1->Eof(); cdsBody1->Next()) {
      if (CheckBaseDataRights(nested, "F11", list)) continue;
      ShowCode("E", list == "ALL" ? "200574" : "200575", {BaseRightsArgument(list)}, 0);
      result = false;
      break;
    }
    // Returns the user to the row they were on; controls are re-enabled on both the normal and the
    // exception path.
    cdsBody1->GotoBookmark(place);
  } catch (...) {
    cdsBody1->EnableControls();
    throw;
  }
  cdsBody1->EnableControls();
  return result;
}

// --- keys and serials ---

void TdmDouble::SetDetailKeyFields(const AnsiString& text) {
  // Repeating the current text changes nothing. SerialField is derived only while empty, so the
  // first key list fixes it: "DOC_NO,SEQ" gives "SEQ".
  if (text == DetailKeyFields) return;
  DetailKeyFields = text;
  if (AutoSerial && SerialField.IsEmpty()) {
    const auto entries = KeyEntries(text);
    if (!entries.empty()) SerialField = entries.back();
  }
}

void TdmDouble::SetAutoSerial(bool on) {
  if (on == AutoSerial) return;
  AutoSerial = on;
  // Any switch clears the serial field; switching on with keys known takes the last key entry
  // again.
  SerialField = AnsiString();
  if (!on || DetailKeyFields.IsEmpty()) return;
  const auto entries = KeyEntries(DetailKeyFields);
  if (!entries.empty()) SerialField = entries.back();
}

AnsiString TdmDouble::GetAutoNumberField() {
  const AnsiString header = AutoNumberField;
  if (header.IsEmpty()) return AnsiString();
  const auto mainKeys = KeyEntries(MainKeyFields);
  const auto detailKeys = KeyEntries(DetailKeyFields);
  // Names are compared without case; a header field not among the main keys gives a position equal
  // to the main key count.
  const auto at = std::find_if(mainKeys.begin(), mainKeys.end(),
                               [&](const AnsiString& name) { return platform::SameText(name, header); });
  const std::size_t position = static_cast<std::size_t>(at - mainKeys.begin());
  // MainKeyFields "DOC_NO", DetailKeyFields "DOC_NO2,SEQ" and AutoNumberField "doc_no" give
  // position 0 and "doc_no,DOC_NO2"; with no detail entry at that position the result ends in ",".
  return header + "," + (position < detailKeys.size() ? detailKeys[position] : AnsiString());
}

void TdmDouble::NextSerial(TClientDataSet* dataSet, const AnsiString& fieldName, AnsiString& text) {
  text = AnsiString();
  if (!dataSet || fieldName.IsEmpty() || !dataSet->Active()) return;
  TField* field = dataSet->FindField(fieldName);
  if (!field) return;
  int largest = 0;
  // Moves the given data set's cursor to its end, which is why callers pass DetailCursor rather
  // than cdsBody1.
  dataSet->First();
  while (!dataSet->Eof()) {
    // Text that is not a number counts as 0: "001", "007" and "abc" leave largest at 7.
    largest = std::max(largest, platform::StrToIntDef(platform::Trim(field->AsString()), 0));
    dataSet->Next();
  }
  text = platform::IntToStr(largest + 1);
  if (!IsText(field)) return;
  // A negative size is treated as zero, meaning no padding.
  const std::size_t width = static_cast<std::size_t>(std::max(field->Size(), 0));
  if (width == 0) return;
  // With a width of 3, 7 becomes "008"; with a width of 1 and a largest of 9, "10" does not fit
  // and the result is empty.
  if (text.Length() > width) {
    text = AnsiString();
    return;
  }
  while (text.Length() < width) text = "0" + text;
}

void TdmDouble::CopyHeaderKeys() {
  if (!cdsMain || !cdsBody1) return;
  const auto mainKeys = KeyEntries(MainKeyFields);
  const auto detailKeys = KeyEntries(DetailKeyFields);
  // Keys pair by position up to the shorter list: main "DOC_NO" against detail "DOC_NO,SEQ" copies
  // only DOC_NO.
  for (std::size_t i = 0; i < mainKeys.size() && i < detailKeys.size(); ++i) {
    TField* header = cdsMain->FindField(mainKeys[i]);
    TField* detail = cdsBody1->FindField(detailKeys[i]);
    if (!header || !detail) continue;
    if (cdsBody1->State() == TDataSetState::dsBrowse) cdsBody1->Edit();
    const bool readOnly = detail->ReadOnly();
    // Read-only is lifted just for the write and put back, including when the write throws.
    detail->SetReadOnly(false);
    try {
      detail->SetValue(header->Value());
    } catch (...) {
      detail->SetReadOnly(readOnly);
      throw;
    }
    detail->SetReadOnly(readOnly);
  }
}

void TdmDouble::FillKeyPlaceholders() {
  if (!cdsBody1) return;
  auto entries = KeyEntries(DetailKeyFields);
  if (entries.empty()) return;
  // The last entry is the serial and is not given the placeholder; key fields that are not text
  // are skipped.
  entries.pop_back();
  for (const AnsiString& name : entries)
    if (TField* field = cdsBody1->FindField(name); field && IsText(field))
      ForceFieldText(field, kHeaderKeyPlaceholder, false);
}

bool TdmDouble::ApplyHeaderToDetailMap() {
  if (!cdsMain || !cdsBody1) return false;
  bool wrote = false;
  const int n = PieceCount(HeaderToDetailMap, ",");
  // Pieces are numbered from 1. In "APPROVED->APPR", Pos gives 9, the header name is characters 1
  // to 8 and the detail name starts at 11; a pair without "->" is skipped.
  for (int i = 1; i <= n; ++i) {
    const AnsiString pair = GetToken(HeaderToDetailMap, ",", i);
    const std::size_t arrow = pair.Pos("->");
    if (arrow == 0) continue;
    TField* header = cdsMain->FindField(platform::Trim(pair.SubString(1, arrow - 1)));
    TField* detail = cdsBody1->FindField(platform::Trim(pair.Mid(arrow + 2)));
    // Equal values are skipped so that they neither put the row into edit nor count as written.
    if (!header || !detail || detail->AsString() == header->AsString()) continue;
    if (cdsBody1->State() == TDataSetState::dsBrowse) cdsBody1->Edit();
    ForceFieldText(detail, header->AsString());
    wrote = true;
  }
  return wrote;
}

void TdmDouble::CarryDownDetail() {
  TDoubleModuleSite* site = DoubleSite();
  if (!site || !DetailCursor || !DetailCursor->Active() || !cdsBody1) return;
  const AnsiString carried = site->SiteCarriedDetailFields();
  if (platform::Trim(carried).IsEmpty()) return;
  // Reads the last detail row through the clone, leaving cdsBody1 on the new row.
  DetailCursor->Last();
  if (DetailCursor->IsEmpty()) return;
  for (const AnsiString& name : KeyEntries(carried)) {
    TField* field = cdsBody1->FindField(name);
    TField* last = DetailCursor->FindField(name);
    // Only null fields are filled, so keys, serial and mapped header values written earlier in
    // InitNewDetail win.
    if (field && last && field->IsNull()) ForceFieldText(field, last->AsString());
  }
}

bool TdmDouble::CloneDetailCursor() {
  if (!DetailCursor || !cdsBody1 || !cdsBody1->Active()) return false;
  try {
    // A clone that fails or stays inactive answers false; NextSerial and CarryDownDetail then do
    // nothing, and new rows get no serial.
    DetailCursor->CloneCursor(cdsBody1, false);
    return DetailCursor->Active();
  } catch (const std::exception&) {
    return false;
  }
}

// --- new detail rows ---

void TdmDouble::InitNewDetail() {
  if (!cdsMain || !cdsBody1) return;
  // A header still being inserted has no final key yet, so its rows get the placeholder that
  // PrepareInsertSave replaces.
  if (cdsMain->State() == TDataSetState::dsInsert)
    FillKeyPlaceholders();
  else
    CopyHeaderKeys();
  if (!SerialField.IsEmpty()) {
    AnsiString serial;
    NextSerial(DetailCursor, SerialField, serial);
    TField* field = cdsBody1->FindField(SerialField);
    if (field && !serial.IsEmpty()) ForceFieldText(field, serial);
  }
  // Runs after the keys and serial and before the carry-down, then the form's own defaults are
  // applied last.
  ApplyHeaderToDetailMap();
  CarryDownDetail();
  if (TSingleModuleSite* site = SingleSite()) {
    site->SiteApplyUserDefaults(cdsBody1);
    FillUDFDefaults(cdsBody1, site->SiteUserFieldDefaults("Z01D", "ALL"));
  }
}

void TdmDouble::cdsBody1NewRecord(TDataSet* dataSet) {
  // A new detail row is cancelled at once unless the header is being edited, so rows only exist
  // under an editable header.
  if (!cdsMain || !cdsMain->Editing()) {
    dataSet->Cancel();
    return;
  }
  SetSystemColumns(dataSet);
  InitNewDetail();
  FillNullDefaults(dataSet);
  if (TDoubleModuleSite* site = DoubleSite()) site->SiteDetailRowAdded();
}

bool TdmDouble::DetailPostVeto(TDataSet*) { return false; }
void TdmDouble::DetailBeforePost(TDataSet*) {}
void TdmDouble::InitDetailSums() {}

void TdmDouble::cdsBody1BeforePost(TDataSet* dataSet) {
  TDataModuleSite* site = Site();
  // Order: the form's required-field check, the program's step, then its veto; Abort stops the
  // post at either refusal.
  if (site && !site->SiteCheckRequired(dataSet)) platform::Abort();
  DetailBeforePost(dataSet);
  if (DetailPostVeto(dataSet)) platform::Abort();
}

void TdmDouble::MarkHeaderModified() {
  // Only a browsing header is put into edit; a header already editing or inserting is left alone.
  if (cdsMain && cdsMain->State() == TDataSetState::dsBrowse) cdsMain->Edit();
}

void TdmDouble::cdsBody1AfterPost(TDataSet*) {
  if (DetailFollowsHeader) MarkHeaderModified();
}

void TdmDouble::cdsBody1AfterDelete(TDataSet*) {
  if (DetailFollowsHeader) MarkHeaderModified();
}

void TdmDouble::cdsBody1AfterEdit(TDataSet* dataSet) { SetSystemColumns(dataSet); }

void TdmDouble::cdsBody1AfterOpen(TDataSet*) { CloneDetailCursor(); }

void TdmDouble::dsBody1DataChange(platform::TObject*, TField*) {
  if (TDoubleModuleSite* site = DoubleSite()) site->SiteDetailDataChanged();
}

// --- saving ---

void TdmDouble::PrepareInsertSave() {
  // Nothing to prepare for an empty or closed detail.
  if (!cdsBody1 || !cdsBody1->Active() || cdsBody1->IsEmpty()) return;
  ControlsOff controls(*cdsBody1);
  TEventSuspension suspended(*cdsBody1, dsBody1);
  const AnsiString index = cdsBody1->IndexFieldNames();
  const AnsiString indexName = cdsBody1->IndexName();
  struct RestoreOrder {
    TClientDataSet* dataSet;
    AnsiString fields, name;
    // Locals are destroyed in reverse order, so the index is restored while events are still
    // suspended and controls still off; a failure while restoring is swallowed.
    ~RestoreOrder() {
      try {
        if (!name.IsEmpty())
          dataSet->SetIndexName(name);
        else
          dataSet->SetIndexFieldNames(fields);
      } catch (...) {
        // The order of the rows is only their display.
      }
    }
  } restore{cdsBody1, index, indexName};
  if (cdsBody1->FindField("FLAG")) cdsBody1->SetIndexFieldNames("FLAG");
  cdsBody1->First();
  while (!cdsBody1->Eof()) {
    try {
      // Every row is rewritten with the final header key; a row that fails is cancelled and the
      // walk goes on.
      cdsBody1->Edit();
      CopyHeaderKeys();
      cdsBody1->Post();
    } catch (const std::exception&) {
      // The server decides about this row.
      if (cdsBody1->Editing()) cdsBody1->Cancel();
    }
    cdsBody1->Next();
  }
}

void TdmDouble::cdsMainAfterPost(TDataSet*) {
  if (TDoubleModuleSite* site = DoubleSite()) site->SiteHeaderPosted();
}

void TdmDouble::cdsBody1ReconcileError(TClientDataSet*, platform::EReconcileError& error, platform::TUpdateKind,
                                       platform::TReconcileAction&) {
  // The user sees the error with a translated caption; the reconcile action is left as it was
  // given.
  const AnsiString caption = LangResourceString(dtClient, "TdmDouble", "sSaveError", "保存错误");
  platform::MessageBox(TextToUI(error.Message()), TextToUI(caption), platform::MB_OK | platform::MB_ICONERROR);
  try {
    WriteAlert("保存失败", "Context :" + error.Context(), "D");
    WriteAlert("保存失败", "PreviousError :" + platform::IntToStr(error.PreviousError()), "D");
  } catch (...) {
    // The user has seen the refusal; the log is best effort.
  }
}

// --- order ---

bool TdmDouble::RestoreDetailIndex() {
  if (!cdsBody1) return true;
  // Only a prefix at position 1 counts; anything else indexes on the detail key right after the
  // header keys: main "DOC_NO", detail "DOC_NO,SEQ" gives "SEQ".
  if (DesignDetailOrder.Pos("IndexName") == 1) {
    cdsBody1->SetIndexName(DesignDetailOrder.Mid(DesignDetailOrder.Pos("=") + 1));
  } else if (DesignDetailOrder.Pos("IndexFieldNames") == 1) {
    cdsBody1->SetIndexFieldNames(DesignDetailOrder.Mid(DesignDetailOrder.Pos("=") + 1));
  } else {
    cdsBody1->SetIndexName(AnsiString());
    const auto detailKeys = KeyEntries(DetailKeyFields);
    const std::size_t n = KeyEntries(MainKeyFields).size();
    cdsBody1->SetIndexFieldNames(n < detailKeys.size() ? detailKeys[n] : AnsiString());
  }
  // Clears the column sort, so the next click on any column starts as a new field.
  DetailSortField = nullptr;
  return true;
}

void TdmDouble::SortDetailByField(const AnsiString& fieldName) {
  TDoubleModuleSite* site = DoubleSite();
  // Sorting is refused unless the form allows it, the form is browsing and the detail is open.
  if (!site || !site->SiteDetailColumnSortAllowed() || SiteEditState() != esBrowse || !cdsBody1 ||
      !cdsBody1->Active())
    return;
  const int count = cdsBody1->RecordCount();
  TField* field = fieldName.IsEmpty() ? nullptr : cdsBody1->FindField(fieldName);
  // An empty or unknown name goes back to DefaultDetailIndexFieldNames, but only when a column
  // sort is active.
  if (!field) {
    if (DetailSortField) {
      DetailSortField = nullptr;
      cdsBody1->SetIndexName(AnsiString());
      cdsBody1->SetIndexFieldNames(DefaultDetailIndexFieldNames);
    }
  } else if (CanIndex(field)) {
    // A new field passes false to OrderBy; clicking the same field again passes what IsAscending
    // reports for the current order.
    if (field != DetailSortField.get()) {
      DetailSortField = field;
      OrderBy(cdsBody1, field, false);
    } else {
      OrderBy(cdsBody1, field, IsAscending(cdsBody1));
    }
  }
  // When the row count did not change, nothing more is done.
  if (cdsBody1->RecordCount() == count) return;
  try {
    ControlsOff mainControls(*cdsMain);
    ControlsOff detailControls(*cdsBody1);
    TEventSuspension mainEvents(*cdsMain, dsMain);
    TEventSuspension detailEvents(*cdsBody1, dsBody1);
    // The header steps one record away and back to re-read its detail, stepping backwards first
    // when it is on its last record; failures are logged, not raised.
    if (cdsMain->RecNo() < cdsMain->RecordCount()) {
      cdsMain->Next();
      cdsMain->Prior();
    } else {
      cdsMain->Prior();
      cdsMain->Next();
    }
    site->SiteRefreshDetailDisplay();
  } catch (const std::exception& e) {
    WriteAlert(Brokers ? Brokers->ProgramCode : AnsiString("Double"), "DoubleCD-1025:" + AnsiString(e.what()), "D");
  }
}

// --- record counters ---

void TdmDouble::ShowRecordCounters(bool detailScrolled) {
  TDoubleModuleSite* site = DoubleSite();
  if (!site || !cdsMain) return;
  const AnsiString header = LangResourceString(dtClient, "TdmDouble", "sHeadRecCount", "单头笔数");
  const AnsiString body = LangResourceString(dtClient, "TdmDouble", "sBodyRecCount", "单身笔数");
  const bool detailShown = site->SiteDetailPagesVisible() && cdsBody1 && cdsBody1->Active();
  // A header scroll on the browse page shows the header counter against TotalRecordCount in panels
  // 2 and 3; otherwise the detail counter is shown, but only when the detail pages are visible and
  // the detail is open.
  if (!detailScrolled && site->SiteBrowsePageShown()) {
    site->SiteStatusText(2, TextToUI(header));
    site->SiteStatusText(3, TextToUI(CounterText(cdsMain->RecNo(), TotalRecordCount)));
  } else if (detailShown) {
    site->SiteStatusText(2, TextToUI(body));
    site->SiteStatusText(3, TextToUI(CounterText(cdsBody1->RecNo(), cdsBody1->RecordCount())));
  }
}

void TdmDouble::cdsMainAfterScroll(TDataSet* dataSet) {
  // The base handling runs first, then the header counter.
  TdmSingle::cdsMainAfterScroll(dataSet);
  ShowRecordCounters(false);
}

// A detail scroll asks for the detail counter; when the detail pages are hidden or the detail is
// closed, the panels keep their text.
void TdmDouble::cdsBody1AfterScroll(TDataSet*) { ShowRecordCounters(true); }

}  // namespace kv
