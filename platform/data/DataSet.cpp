/*
 * Implements a data set as a cursor over a shared record store: rows_ is a filtered, sorted view
 * of the store's records, rebuilt lazily whenever viewDirty_ is set or the store's version moves,
 * and the cursor is kept by record id so it survives re-sorting. Fields read and write through
 * ActiveContext, which picks the record buffer for the current state (the stored record, an edit
 * copy, the pending insert, the key buffer) unless a TempState override points them at another
 * row. Open runs InternalOpen, which supplies metadata and store through OpenWith or OpenNested,
 * then BindFields, then the first view. Nested data sets register as cursors on a TDataSetField of
 * their master and rebind to the master's current record through SyncDetails and MasterChanged.
 * Every change reaches the links through NotifyLinks, which DisableControls can hold back.
 */
#include "platform/data/DataSet.h"

#include <algorithm>

#include "platform/core/FloatFormat.h"
#include "platform/core/TextSplit.h"
#include "platform/core/UserTexts.h"
#include "platform/data/DataLink.h"
#include "platform/data/DataSetField.h"
#include "platform/data/FieldTypes.h"
#include "platform/data/FilterExpression.h"
#include "platform/data/RecordStore.h"
#include "platform/component/ClassBuilder.h"

namespace platform {

using data_detail::RecordStore;
using data_detail::StoredRecord;

namespace {

// A function-local static, so ReadField can hand out a reference for a missing slot or a closed
// data set without it dangling.
const Variant& NullValue() {
  static const Variant null = Null();
  return null;
}

// Splits a ";"-joined name list with the empty-item and trim options shown; index definitions,
// field lists and key lists all go through it.
std::vector<AnsiString> SplitNames(const AnsiString& names) {
  return SplitDelimited(names, ";", TEmptyItems::Drop, TItemTrim::Blanks);
}

// Compares names with SameText, so case does not matter.
bool Contains(const std::vector<AnsiString>& names, const AnsiString& name) {
  for (const AnsiString& n : names)
    if (SameText(n, name)) return true;
  return false;
}

// Decides whether a persistent field may bind to a column of another type: types in the same group
// are interchangeable (an ftInteger field binds to an ftAutoInc column, an ftFloat field to an
// ftCurrency column), and every other type falls into a group of its own.
bool CompatibleTypes(TFieldType field, TFieldType column) {
  if (field == column) return true;
  auto group = [](TFieldType t) {
    switch (t) {
      case ftString:
      case ftFixedChar: return 1;
      case ftInteger:
      case ftAutoInc: return 2;
      case ftBlob:
      case ftBytes:
      case ftVarBytes: return 3;
      case ftFloat:
      case ftCurrency: return 4;
      default: return 100 + static_cast<int>(t);
    }
  };
  return group(field) == group(column);
}

// Orders two stored values: null first, then by value.
int CompareValues(const Variant& a, const Variant& b, bool text, bool caseInsensitive) {
  // An empty or null value sorts before any value, and two of them are equal, so null keys come
  // first in an ascending order.
  bool an = VarIsEmptyOrNull(a), bn = VarIsEmptyOrNull(b);
  if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
  // Text keys, and any pair where one side is a string, compare as strings; the comparer's result
  // is reduced to -1, 0 or 1.
  if (text || VarIsStr(a) || VarIsStr(b)) {
    AnsiString x = VarToStr(a), y = VarToStr(b);
    int c = caseInsensitive ? CompareText(x, y) : CompareStr(x, y);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  // Booleans order false before true.
  if (VarType(a) == varBoolean || VarType(b) == varBoolean) {
    bool x = a.AsBool(), y = b.AsBool();
    return x == y ? 0 : (x ? 1 : -1);
  }
  // Arrays (byte-array values) count as equal, so the stable sort leaves such rows in store order.
  if (VarIsArray(a) || VarIsArray(b)) return 0;
  // Two Int64 values compare exactly, since converting both to double would merge values beyond
  // 2^53.
  if ((VarType(a) & varTypeMask) == varInt64 && (VarType(b) & varTypeMask) == varInt64) {
    std::int64_t x = a.AsInt64(), y = b.AsInt64();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  // Every other kind (integers, dates, currency) compares through its double value.
  double x = a.AsDouble(), y = b.AsDouble();
  return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace

// Changes the state without telling anyone (calculating, filtering) and
// points the fields at a row; restores both when it goes.
class TDataSet::TempState {
 public:
  // Assigns state_ and override_ directly instead of calling SetState, so links hear nothing; the
  // destructor restores both even when the code in between raises, and nested uses unwind in
  // reverse order.
  TempState(TDataSet* ds, TDataSetState state, const Context* context)
      : ds_(ds), state_(ds->state_), override_(ds->override_) {
    ds->state_ = state;
    ds->override_ = context;
  }
  ~TempState() {
    ds_->state_ = state_;
    ds_->override_ = override_;
  }
  TempState(const TempState&) = delete;
  TempState& operator=(const TempState&) = delete;

 private:
  TDataSet* ds_;
  TDataSetState state_;
  const Context* override_;
};

// Registers the published properties and events for streaming and the property system; Active goes
// through SetActive, which only records the value while the component is loading.
const TClassInfo& TDataSet::StaticClass() {
  static const TClassInfo info = TClassBuilder<TDataSet>("TDataSet", TComponent::StaticClass())
                                     .Boolean("Active", &TDataSet::Active, &TDataSet::SetActive)
                                     .Default(false)
                                     .Boolean("AutoCalcFields", &TDataSet::AutoCalcFields, &TDataSet::SetAutoCalcFields)
                                     .Default(true)
                                     .String("Filter", &TDataSet::Filter, &TDataSet::SetFilter)
                                     .Boolean("Filtered", &TDataSet::Filtered, &TDataSet::SetFiltered)
                                     .Default(false)
                                     .Event("BeforeOpen", &TDataSet::BeforeOpen)
                                     .Event("AfterOpen", &TDataSet::AfterOpen)
                                     .Event("BeforeClose", &TDataSet::BeforeClose)
                                     .Event("AfterClose", &TDataSet::AfterClose)
                                     .Event("BeforeInsert", &TDataSet::BeforeInsert)
                                     .Event("AfterInsert", &TDataSet::AfterInsert)
                                     .Event("BeforeEdit", &TDataSet::BeforeEdit)
                                     .Event("AfterEdit", &TDataSet::AfterEdit)
                                     .Event("BeforePost", &TDataSet::BeforePost)
                                     .Event("AfterPost", &TDataSet::AfterPost)
                                     .Event("BeforeCancel", &TDataSet::BeforeCancel)
                                     .Event("AfterCancel", &TDataSet::AfterCancel)
                                     .Event("BeforeDelete", &TDataSet::BeforeDelete)
                                     .Event("AfterDelete", &TDataSet::AfterDelete)
                                     .Event("BeforeScroll", &TDataSet::BeforeScroll)
                                     .Event("AfterScroll", &TDataSet::AfterScroll)
                                     .Event("OnCalcFields", &TDataSet::OnCalcFields)
                                     .Event("OnDeleteError", &TDataSet::OnDeleteError)
                                     .Event("OnEditError", &TDataSet::OnEditError)
                                     .Event("OnFilterRecord", &TDataSet::OnFilterRecord)
                                     .Event("OnNewRecord", &TDataSet::OnNewRecord)
                                     .Event("OnPostError", &TDataSet::OnPostError)
                                     .Build();
  return info;
}

TDataSet::TDataSet(TComponent* owner) : TComponent(owner) {}

// BeginDestroy comes first so that DeactivateSilently sees Destroying() and stays quiet, and no
// Before/AfterClose events run.
TDataSet::~TDataSet() {
  BeginDestroy();
  DeactivateSilently();
  // The links are copied and the list cleared before any callback, so a link that reacts in
  // DataSetDestroyed cannot change the list being walked.
  std::vector<TDataLink*> links = links_;
  links_.clear();
  for (TDataLink* link : links) {
    // The link sees a null DataSet and inactive flags by the time DataSetDestroyed runs.
    link->dataSet_ = nullptr;
    link->active_ = link->editing_ = false;
    link->DataSetDestroyed();
  }
  // A nested data set leaves the cursor list of the master field it was bound to.
  if (masterField_) {
    auto& cursors = masterField_->cursors_;
    cursors.erase(std::remove(cursors.begin(), cursors.end(), this), cursors.end());
    masterField_ = nullptr;
  }
  // Fields of other owners stay, without a data set; the data set's own
  // (default) fields go with it.
  std::vector<TField*> fields = fields_;
  for (TField* f : fields) {
    // Detail cursors bound to one of this data set's nested fields are shut down and unbound
    // before their field can go.
    if (auto* nested = dynamic_cast<TDataSetField*>(f)) {
      std::vector<TDataSet*> cursors = nested->cursors_;
      for (TDataSet* c : cursors) c->DropMasterField();
      nested->cursors_.clear();
    }
    // A field owned by another component survives with no data set; fields owned by this data set
    // go with DestroyComponents.
    if (f->Owner() != this) {
      f->dataSet_ = nullptr;
      fields_.erase(std::remove(fields_.begin(), fields_.end(), f), fields_.end());
    }
  }
  DestroyComponents();
}

// --- state ---

void TDataSet::SetActive(bool active) {
  // While streaming only the wanted value is kept; Loaded opens once every property has been read,
  // so Open sees the whole setup.
  if (Loading()) {
    streamedActive_ = active;
    return;
  }
  if (active) Open();
  else Close();
}

void TDataSet::Loaded() {
  TComponent::Loaded();
  if (streamedActive_) {
    streamedActive_ = false;
    Open();
  }
}

void TDataSet::CheckActive() const {
  if (!Active()) DatabaseError("Cannot perform this operation on a closed dataset", Name());
}

void TDataSet::CheckInactive() const {
  if (Active()) DatabaseError("Cannot perform this operation on an open dataset", Name());
}

// Writable means open and not flagged read-only; the state does not matter here.
bool TDataSet::CanModify() const { return Active() && !readOnly_; }

void TDataSet::CheckCanModify() const {
  if (!CanModify()) DatabaseError("Cannot modify a read-only dataset", Name());
}

// A pending insert counts as a row even when the view is empty; otherwise emptiness is that of the
// filtered view.
bool TDataSet::IsEmpty() const {
  if (!Active()) return true;
  if (state_ == TDataSetState::dsInsert) return false;
  EnsureView();
  return rows_.empty();
}

// Setting the same state again does nothing, so links never hear a repeated deUpdateState; each
// real change clears modified_.
void TDataSet::SetState(TDataSetState state) {
  if (state_ == state) return;
  state_ = state;
  modified_ = false;
  NotifyLinks(TDataEvent::deUpdateState);
}

// Links are called from a copy, and each one is checked against the live list first, so a link
// detached by an earlier handler in the same round is skipped.
void TDataSet::NotifyLinks(TDataEvent event, TField* field, int distance) {
  if (disableCount_ == 0) {
    std::vector<TDataLink*> links = links_;
    for (TDataLink* link : links)
      if (std::find(links_.begin(), links_.end(), link) != links_.end()) link->DataEvent(event, field, distance);
  } else if ((event == TDataEvent::deUpdateState && state_ == TDataSetState::dsInactive) ||
             event == TDataEvent::deLayoutChange) {
    // While controls are disabled events are dropped, but closing or a layout change upgrades the
    // event EnableControls will send to deLayoutChange.
    enableEvent_ = TDataEvent::deLayoutChange;
  }
}

void TDataSet::DisableControls() {
  // Only the outermost DisableControls records the starting state and resets the pending event to
  // deDataSetChange.
  if (disableCount_ == 0) {
    disableState_ = state_;
    enableEvent_ = TDataEvent::deDataSetChange;
  }
  ++disableCount_;
}

void TDataSet::EnableControls() {
  // An unmatched EnableControls is ignored, and inner ones only count down. For example, disable
  // in browse, Edit, Post, enable: the state matches, so links hear only deDataSetChange.
  if (disableCount_ == 0) return;
  if (--disableCount_ > 0) return;
  if (disableState_ != state_) NotifyLinks(TDataEvent::deUpdateState);
  if (disableState_ != TDataSetState::dsInactive && state_ != TDataSetState::dsInactive) NotifyLinks(enableEvent_);
}

void TDataSet::AttachLink(TDataLink* link) {
  // A link sits in at most one list: it leaves its old data set first, and attaching it twice to
  // the same data set still leaves one entry.
  if (link->dataSet_) link->dataSet_->DetachLink(link);
  links_.push_back(link);
  link->dataSet_ = this;
}

void TDataSet::DetachLink(TDataLink* link) {
  links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
  // The link's pointer is cleared only when it still points here, so detaching from a data set it
  // has already left does no harm.
  if (link->dataSet_ == this) link->dataSet_ = nullptr;
}

// --- field list ---

TField* TDataSet::Fields(int index) const {
  // An out-of-range index gives nullptr rather than raising.
  return index >= 0 && index < FieldCount() ? fields_[static_cast<std::size_t>(index)] : nullptr;
}

TField* TDataSet::FindField(const AnsiString& name) const {
  // An empty name never matches, not even a field that has no name; other names compare without
  // regard to case.
  if (name.IsEmpty()) return nullptr;
  for (TField* f : fields_)
    if (SameText(f->FieldName(), name)) return f;
  return nullptr;
}

TField& TDataSet::FieldByName(const AnsiString& name) const {
  TField* f = FindField(name);
  if (!f) DatabaseError("Field '" + name + "' not found", Name());
  return *f;
}

TField* TDataSet::FieldByNumber(int fieldNo) const {
  // A field number of zero or below finds nothing.
  for (TField* f : fields_)
    if (f->FieldNo() == fieldNo && fieldNo > 0) return f;
  return nullptr;
}

std::vector<TField*> TDataSet::GetFieldList(const AnsiString& names) const {
  std::vector<TField*> out;
  // Raises for the first unknown name; an empty list gives an empty vector.
  for (const AnsiString& n : SplitNames(names)) out.push_back(&FieldByName(n));
  return out;
}

const std::vector<FieldMeta>& TDataSet::FieldMetas() const {
  static const std::vector<FieldMeta> none;
  // While closed there is no metadata, so a shared empty list stands in.
  return metas_ ? *metas_ : none;
}

bool TDataSet::DefaultFields() const {
  // True when no data field is persistent, which includes a data set whose fields are all
  // calculated or which has none.
  for (TField* f : fields_)
    if (f->fieldKind_ == TFieldKind::fkData && !f->isDefault_) return false;
  return true;
}

void TDataSet::AddField(TField* field) {
  // A field of the data set's own making gives way to one of the same name.
  if (TField* existing = FindField(field->FieldName()); existing && existing->isDefault_ && !field->isDefault_)
    delete existing;
  if (!field->FieldName().IsEmpty() && FindField(field->FieldName()))
    DatabaseError("Duplicate field name '" + field->FieldName() + "'", Name());
  fields_.push_back(field);
  field->dataSet_ = this;
}

void TDataSet::RemoveField(TField* field) {
  // Details bound to the removed nested field are shut down and unbound, and open data sets tell
  // links the field list changed.
  fields_.erase(std::remove(fields_.begin(), fields_.end(), field), fields_.end());
  field->dataSet_ = nullptr;
  if (auto* nested = dynamic_cast<TDataSetField*>(field)) {
    std::vector<TDataSet*> cursors = nested->cursors_;
    for (TDataSet* c : cursors) c->DropMasterField();
    nested->cursors_.clear();
  }
  if (Active()) NotifyLinks(TDataEvent::deLayoutChange);
}

void TDataSet::MoveField(TField* field, int index) {
  auto it = std::find(fields_.begin(), fields_.end(), field);
  if (it == fields_.end()) return;
  int from = static_cast<int>(it - fields_.begin());
  // The target index is clamped: with five fields, MoveField(f, 9) moves f to position 4; a field
  // not in the list is ignored.
  index = std::clamp(index, 0, FieldCount() - 1);
  if (index == from) return;
  fields_.erase(it);
  fields_.insert(fields_.begin() + index, field);
  field->MarkChanged("Index");
  if (Active()) NotifyLinks(TDataEvent::deLayoutChange);
}

std::vector<TDataSetField*> TDataSet::NestedFieldsOfList() const {
  std::vector<TDataSetField*> out;
  for (TField* f : fields_)
    if (auto* nested = dynamic_cast<TDataSetField*>(f)) out.push_back(nested);
  return out;
}

// Makes default fields for the metadata when the data set has no data
// fields of its own, keeping default fields of an earlier opening that
// still match, then points every field at its column.
void TDataSet::BindFields() {
  // A single persistent data field turns off default fields altogether: none are made, and default
  // ones left from an earlier opening are deleted.
  const std::vector<FieldMeta>& metas = *metas_;
  bool persistentData = false;
  for (TField* f : fields_)
    if (f->fieldKind_ == TFieldKind::fkData && !f->isDefault_) persistentData = true;
  // Default fields of an earlier opening go when persistent data fields
  // have come or their column has changed.
  std::vector<TField*> previous = fields_;
  for (TField* f : previous) {
    if (!f->isDefault_) continue;
    int at = FindFieldMeta(metas, f->FieldName());
    // A default field also goes when its column vanished or changed type, so it can be remade
    // below with the right class.
    if (persistentData || at < 0 || metas[static_cast<std::size_t>(at)].type != f->DataType()) delete f;
  }
  if (!persistentData) {
    for (const FieldMeta& meta : metas) {
      if (FindField(meta.name)) continue;
      TField* f = CreateFieldOfType(meta.type, this);
      // Column types with no field class get no default field.
      if (!f) continue;
      f->fieldName_ = meta.name;
      f->isDefault_ = true;
      AddField(f);
    }
  }
  // Data fields take their column's index as slot; internal-calculated fields continue after the
  // metadata columns inside the record values (with 3 columns, two of them get slots 3 and 4);
  // calculated and lookup fields index the separate calc_ vector from 0.
  int internalCalc = 0, calc = 0;
  for (TField* f : fields_) {
    switch (f->fieldKind_) {
      case TFieldKind::fkData: {
        int at = FindFieldMeta(metas, f->FieldName());
        // A persistent data field whose column is missing, or whose type is outside its group,
        // makes the opening fail.
        if (at < 0) DatabaseError("Field '" + f->FieldName() + "' not found", Name());
        const FieldMeta& meta = metas[static_cast<std::size_t>(at)];
        if (!CompatibleTypes(f->DataType(), meta.type))
          DatabaseError("Type mismatch for field '" + f->DisplayName() + "', expecting: " + FieldTypeName(f->DataType()) +
                            " actual: " + FieldTypeName(meta.type),
                        Name());
        f->slot_ = at;
        f->TakeMeta(meta, f->isDefault_);
        break;
      }
      case TFieldKind::fkInternalCalc: f->slot_ = static_cast<int>(metas.size()) + internalCalc++; break;
      case TFieldKind::fkCalculated:
      case TFieldKind::fkLookup: f->slot_ = calc++; break;
    }
  }
  internalCalcCount_ = internalCalc;
  calcCount_ = calc;
  calc_.assign(static_cast<std::size_t>(calc), Null());
}

// --- opening and closing ---

void TDataSet::OpenWith(std::vector<FieldMeta> metas, std::shared_ptr<RecordStore> store) {
  // The metadata is shared so that clones and nested cursors on the same store see the same list;
  // with no store given, a new empty one is built on it.
  metas_ = std::make_shared<const std::vector<FieldMeta>>(std::move(metas));
  store_ = store ? std::move(store) : std::make_shared<RecordStore>(metas_);
}

void TDataSet::OpenNested() {
  // A nested data set with no master field cannot get rows; an inactive master is opened first.
  TDataSet* master = masterField_ ? masterField_->DataSet() : nullptr;
  if (!master) DatabaseError("Missing data provider or data packet", Name());
  if (!master->Active()) master->Open();
  if (!master->metas_) DatabaseError("Cannot perform this operation on a closed dataset", master->Name());
  // The nested columns as the master's metadata declares them.
  std::vector<FieldMeta> nested;
  int at = FindFieldMeta(*master->metas_, masterField_->FieldName());
  // When the master's metadata has no entry for the field, the nested data set opens with no
  // columns.
  if (at >= 0) nested = (*master->metas_)[static_cast<std::size_t>(at)].nested;
  // A null store means the master has no current record: OpenWith then builds an empty store, and
  // boundStore_ stays null, which makes BeginInsertAppend refuse new rows.
  boundStore_ = master->CurrentNestedStore(*masterField_);
  std::shared_ptr<RecordStore> store = boundStore_;
  OpenWith(std::move(nested), store);
}

void TDataSet::Open() {
  if (Active()) return;
  // Opening by hand clears the mark that ReopenDetails looks for.
  closedByMaster_ = false;
  BeforeOpen(this);
  try {
    InternalOpen();
    BindFields();
  } catch (...) {
    store_.reset();
    boundStore_.reset();
    InternalClose();
    throw;
  }
  rows_.clear();
  viewDirty_ = true;
  currentId_ = 0;
  position_ = -1;
  // The view is built in browse state so that filters and calculated fields can read values while
  // the state is still not public.
  state_ = TDataSetState::dsBrowse;  // the view reads fields in browse state
  try {
    EnsureView();
  } catch (...) {
    state_ = TDataSetState::dsInactive;
    store_.reset();
    boundStore_.reset();
    InternalClose();
    throw;
  }
  // Back to inactive for a moment so that SetState below sees a real change and links hear
  // deUpdateState.
  state_ = TDataSetState::dsInactive;
  bof_ = true;
  eof_ = rows_.empty();
  SetState(TDataSetState::dsBrowse);
  RecordChanged();
  // Details that this data set closed when it last closed open again now.
  ReopenDetails();
  AfterOpen(this);
  if (!IsEmpty()) AfterScroll(this);
}

void TDataSet::Close() {
  if (!Active()) return;
  // While destroying, no Before/AfterClose events fire.
  bool events = !Destroying();
  if (events) BeforeClose(this);
  // Details close before the rows go, because they hold stores inside those rows.
  CloseDetails();
  calc_.clear();
  DropRows();
  SetState(TDataSetState::dsInactive);
  // A binding made for a clone does not outlive the closing; other nested bindings stay so that
  // the data set can open again under its master.
  if (cloneBinding_ && masterField_) {
    auto& cursors = masterField_->cursors_;
    cursors.erase(std::remove(cursors.begin(), cursors.end(), this), cursors.end());
    masterField_ = nullptr;
    cloneBinding_ = false;
  }
  if (events) AfterClose(this);
}

void TDataSet::DropRows() {
  // Clears every buffer, the view and both store references; InternalClose runs last, once nothing
  // refers to the rows.
  pending_.reset();
  editValues_.clear();
  keyBuffer_.clear();
  rows_.clear();
  store_.reset();
  boundStore_.reset();
  currentId_ = 0;
  position_ = -1;
  bof_ = eof_ = true;
  viewDirty_ = true;
  InternalClose();
}

void TDataSet::DeactivateSilently() {
  if (!Active()) return;
  // Details are deactivated first, each in turn, with no Before/After events at any level.
  for (TDataSetField* f : NestedFieldsOfList()) {
    std::vector<TDataSet*> cursors = f->cursors_;
    for (TDataSet* c : cursors) c->DeactivateSilently();
  }
  DropRows();
  state_ = TDataSetState::dsInactive;
  modified_ = false;
  if (!Destroying()) NotifyLinks(TDataEvent::deUpdateState);
}

void TDataSet::BindMasterField(TDataSetField* field, bool asClone) {
  // Binding again to the same field in the same way does nothing; otherwise the data set moves
  // from the old field's cursor list to the new one, and a clone binding needs a field.
  if (masterField_ == field && cloneBinding_ == asClone) return;
  if (masterField_) {
    auto& cursors = masterField_->cursors_;
    cursors.erase(std::remove(cursors.begin(), cursors.end(), this), cursors.end());
  }
  masterField_ = field;
  cloneBinding_ = field && asClone;
  if (field) field->cursors_.push_back(this);
}

void TDataSet::DropMasterField() {
  DeactivateSilently();
  if (masterField_) {
    auto& cursors = masterField_->cursors_;
    cursors.erase(std::remove(cursors.begin(), cursors.end(), this), cursors.end());
  }
  masterField_ = nullptr;
  cloneBinding_ = false;
  closedByMaster_ = false;
}

TDataSet* TDataSet::MasterDataSet() const { return masterField_ ? masterField_->DataSet() : nullptr; }

// --- the view ---

void TDataSet::InvalidateView() { viewDirty_ = true; }

void TDataSet::EnsureView() const {
  // Const because readers call it, but it rebuilds through a const_cast; rebuilding_ stops the
  // recursion when a filter or sort key reads a field, which calls back in here.
  if (!store_ || rebuilding_) return;
  // A version change in the store means another cursor sharing it added, changed or deleted rows.
  if (viewDirty_ || rowsVersion_ != store_->Version()) const_cast<TDataSet*>(this)->RebuildView();
}

void TDataSet::RebuildView() {
  // The flag resets even when a filter or index error escapes.
  struct Guard {
    bool& flag;
    explicit Guard(bool& f) : flag(f) { flag = true; }
    ~Guard() { flag = false; }
  } guard(rebuilding_);
  std::vector<StoredRecord*> rows;
  for (const auto& r : store_->Records())
    if (r->status != TUpdateStatus::usDeleted && Accepts(*r)) rows.push_back(r.get());
  std::vector<IndexKey> keys = ResolveIndex();
  if (!keys.empty())
    std::stable_sort(rows.begin(), rows.end(),
                     [&](StoredRecord* a, StoredRecord* b) { return CompareRecords(*a, *b, keys) < 0; });
  rows_ = std::move(rows);
  rowsVersion_ = store_->Version();
  viewDirty_ = false;
  // The cursor follows its record by id. When that record has left the view, it stays at the same
  // position, clamped: in A, B, C with B current and then deleted, position 1 now shows C.
  int at = currentId_ ? PositionOf(currentId_) : -1;
  if (at >= 0) {
    position_ = at;
  } else if (rows_.empty()) {
    position_ = -1;
    currentId_ = 0;
  } else {
    // The current record went: the row that took its place (or the last).
    position_ = std::clamp(position_, 0, static_cast<int>(rows_.size()) - 1);
    currentId_ = rows_[static_cast<std::size_t>(position_)]->id;
  }
}

bool TDataSet::Accepts(StoredRecord& record) {
  // With filtering off, or with neither an expression nor a handler, every record is accepted
  // without calculating anything.
  if (!filtered_ || (!filterExpression_ && !OnFilterRecord)) return true;
  // Calculated fields are worked out into a throwaway vector so that the filter can test them
  // without touching calc_ for the current record.
  std::vector<Variant> calc(static_cast<std::size_t>(calcCount_), Null());
  Context ctx{&record.values, &calc, record.id};
  if (calcCount_ > 0 && OnCalcFields) CalculateFields(ctx);
  TempState temp(this, TDataSetState::dsFilter, &ctx);
  bool accept = true;
  if (filterExpression_)
    accept = filterExpression_->Matches([this](const AnsiString& name) { return FieldByName(name).AsVariant(); },
                                        filterOptions_);
  // OnFilterRecord runs only for records the expression accepted and may still refuse them.
  if (accept && OnFilterRecord) OnFilterRecord(this, accept);
  return accept;
}

int TDataSet::PositionOf(std::uint64_t id) const {
  // A linear search of the view; -1 when the record is filtered out, deleted or unknown.
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i]->id == id) return static_cast<int>(i);
  return -1;
}

void TDataSet::SetCurrentPosition(int position) {
  EnsureView();
  if (rows_.empty()) {
    position_ = -1;
    currentId_ = 0;
    return;
  }
  // The position is clamped into the view, and the record id is taken from it so later rebuilds
  // can find it again.
  position_ = std::clamp(position, 0, static_cast<int>(rows_.size()) - 1);
  currentId_ = rows_[static_cast<std::size_t>(position_)]->id;
}

StoredRecord* TDataSet::CurrentRecord() const {
  EnsureView();
  // nullptr when the cursor stands on no row, as in an empty view.
  if (position_ < 0 || position_ >= static_cast<int>(rows_.size())) return nullptr;
  return rows_[static_cast<std::size_t>(position_)];
}

std::vector<TDataSet::IndexKey> TDataSet::ResolveIndex() const {
  std::vector<IndexKey> keys;
  std::vector<AnsiString> desc = SplitNames(index_.descFields);
  std::vector<AnsiString> caseIns = SplitNames(index_.caseInsFields);
  // ixDescending with no descFields makes every key descending; otherwise, with or without the
  // option, only fields listed in descFields are descending. Index "A;B" with descFields "B" sorts
  // A up and B down; case-insensitivity follows the same rule.
  bool allDesc = index_.options.Contains(ixDescending) && desc.empty();
  bool allCaseIns = index_.options.Contains(ixCaseInsensitive) && caseIns.empty();
  for (const AnsiString& name : SplitNames(index_.fields)) {
    TField& f = FieldByName(name);
    // Calculated and lookup fields, nested data set fields and blobs other than memos cannot be
    // keys.
    if (!f.IsStored() || f.DataType() == ftDataSet || (f.IsBlob() && f.DataType() != ftMemo))
      DatabaseError("Field '" + f.DisplayName() + "' cannot be used in an index", Name());
    bool d = allDesc || (index_.options.Contains(ixDescending) && Contains(desc, name)) ||
             (!index_.options.Contains(ixDescending) && Contains(desc, name));
    bool ci = allCaseIns || Contains(caseIns, name);
    keys.push_back({f.slot_, d, ci, kTextTypes.Contains(f.DataType())});
  }
  return keys;
}

int TDataSet::CompareRecords(const StoredRecord& a, const StoredRecord& b, const std::vector<IndexKey>& keys) const {
  for (const IndexKey& k : keys) {
    int c = CompareValues(a.Value(static_cast<std::size_t>(k.slot)), b.Value(static_cast<std::size_t>(k.slot)), k.text,
                          k.caseInsensitive);
    // The first key that differs decides, with its sign flipped for a descending key.
    if (c != 0) return k.descending ? -c : c;
  }
  return 0;
}

void TDataSet::SetIndexOrder(const IndexOrder& order) {
  if (order == index_) return;
  IndexOrder old = index_;
  index_ = order;
  // While open the new order is checked at once; when it is invalid the old one comes back and the
  // error goes on. While closed it is checked only by the view built at the next Open.
  if (Active()) {
    try {
      ResolveIndex();
    } catch (...) {
      index_ = old;
      throw;
    }
    // The rebuild keeps the cursor on its record through the id, so changing the order does not
    // move it.
    viewDirty_ = true;
    RecordChanged();
    NotifyLinks(TDataEvent::deDataSetChange);
  }
}

void TDataSet::CopyCursorSettings(const TDataSet& source) {
  filter_ = source.filter_;
  filtered_ = source.filtered_;
  filterOptions_ = source.filterOptions_;
  // The source's filter text is parsed again, so each cursor owns its own expression.
  filterExpression_ = filter_.IsEmpty() ? nullptr : data_detail::FilterExpression::Parse(filter_);
  OnFilterRecord = source.OnFilterRecord;
  index_ = source.index_;
  readOnly_ = source.readOnly_;
  viewDirty_ = true;
}

// --- reading and writing ---

TDataSet::Context TDataSet::ActiveContext() const {
  // An override (calculating, filtering, reading another row) takes precedence over the state.
  if (override_) return *override_;
  Context c;
  auto* self = const_cast<TDataSet*>(this);
  // Browse-like states read the current record in place; edit reads the copy taken by Edit, insert
  // reads the pending record, set-key reads the key buffer with no calc vector, and any other
  // state gives an empty context, so fields read null.
  switch (state_) {
    case TDataSetState::dsBrowse:
    case TDataSetState::dsCalcFields:
    case TDataSetState::dsFilter:
    case TDataSetState::dsOldValue:
    case TDataSetState::dsNewValue:
    case TDataSetState::dsCurValue:
      if (StoredRecord* r = CurrentRecord()) {
        c.data = &r->values;
        c.calc = &self->calc_;
        c.recordId = r->id;
      }
      break;
    case TDataSetState::dsEdit:
      c.data = &self->editValues_;
      c.calc = &self->calc_;
      c.recordId = editId_;
      break;
    case TDataSetState::dsInsert:
      if (pending_) c.data = &pending_->values;
      c.calc = &self->calc_;
      break;
    case TDataSetState::dsSetKey: c.data = &self->keyBuffer_; break;
    default: break;
  }
  return c;
}

const Variant& TDataSet::ReadField(const TField& field) const {
  if (!Active() || field.slot_ < 0) return NullValue();
  Context c = ActiveContext();
  auto slot = static_cast<std::size_t>(field.slot_);
  // Calculated and lookup fields read the calc vector; data and internal-calculated fields read
  // the record values; a slot outside either vector reads null.
  if (field.fieldKind_ == TFieldKind::fkCalculated || field.fieldKind_ == TFieldKind::fkLookup)
    return c.calc && slot < c.calc->size() ? (*c.calc)[slot] : NullValue();
  return c.data && slot < c.data->size() ? (*c.data)[slot] : NullValue();
}

Variant TDataSet::OldFieldValue(const TField& field) const {
  // Calculated fields, unbound fields and a closed data set return the current value.
  if (!Active() || field.slot_ < 0 || !field.IsStored()) return field.AsVariant();
  // A record being inserted, or inserted since the last merge, has none.
  if (state_ == TDataSetState::dsInsert && !override_) return Null();
  // The record whose original is wanted is the overridden row, the one being edited, or the
  // current one.
  std::uint64_t id = override_ ? override_->recordId : (state_ == TDataSetState::dsEdit ? editId_ : currentId_);
  StoredRecord* r = id ? store_->Find(id) : nullptr;
  // A record inserted since the last merge has no original values, so its old value is null.
  if (!r || r->status == TUpdateStatus::usInserted) return Null();
  const auto& original = r->OriginalValues();
  auto slot = static_cast<std::size_t>(field.slot_);
  return slot < original.size() ? original[slot] : Null();
}

void TDataSet::CheckFieldWritable(const TField& field) const {
  CheckActive();
  // Inside OnCalcFields only calculated and internal-calculated fields can be set.
  if (override_ && state_ == TDataSetState::dsCalcFields) {
    if (field.fieldKind_ == TFieldKind::fkData)
      DatabaseError("Dataset not in edit or insert mode", Name());
    return;
  }
  // Other overrides (filtering, reading another row) refuse any write.
  if (override_) DatabaseError("Cannot modify a row other than the current record", Name());
  // In set-key state any field can hold a search value.
  if (state_ == TDataSetState::dsSetKey) return;
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
    DatabaseError("Dataset not in edit or insert mode", Name());
  if (field.fieldKind_ == TFieldKind::fkCalculated || field.fieldKind_ == TFieldKind::fkLookup ||
      field.DataType() == ftDataSet || field.ReadOnly())
    DatabaseError("Field '" + field.DisplayName() + "' cannot be modified");
}

void TDataSet::WriteField(TField& field, const Variant& stored) {
  CheckFieldWritable(field);
  auto slot = static_cast<std::size_t>(field.slot_);
  // The target grows with nulls to take the slot, since a pending record or a short key buffer may
  // lack it.
  auto put = [&](std::vector<Variant>* target) {
    if (!target) return;
    if (slot >= target->size()) target->resize(slot + 1, Null());
    (*target)[slot] = stored;
  };
  if (override_) {  // calculating
    // During calculation, an internal-calculated value goes into the row's data and calculated or
    // lookup values into the calc vector; no events fire.
    put(field.fieldKind_ == TFieldKind::fkInternalCalc ? override_->data : override_->calc);
    return;
  }
  if (state_ == TDataSetState::dsSetKey) {
    put(&keyBuffer_);
    NotifyLinks(TDataEvent::deFieldChange, &field);
    return;
  }
  // OnValidate sees the new value through validating_ before it is stored, and raising there
  // leaves the record unchanged; the guard clears validating_ either way.
  if (field.OnValidate) {
    struct Reset {
      TField& f;
      ~Reset() { f.validating_ = nullptr; }
    } reset{field};
    field.validating_ = &stored;
    field.OnValidate(&field);
  }
  Context c = ActiveContext();
  put(c.data);
  modified_ = true;
  // Changing a data field recalculates the calculated fields before OnChange and the links see the
  // record.
  if (autoCalcFields_ && field.fieldKind_ == TFieldKind::fkData) CalculateFields(c);
  field.OnChange(&field);
  NotifyLinks(TDataEvent::deFieldChange, &field);
}

void TDataSet::CalculateFields(Context& context) {
  // Does nothing when the data set has no calculated fields of either kind.
  if (calcCount_ == 0 && internalCalcCount_ == 0) return;
  // The calc vector is reset to nulls first, so values from a previous record never show on this
  // one; internal-calculated values live in the data and are not reset.
  if (context.calc) context.calc->assign(static_cast<std::size_t>(calcCount_), Null());
  if (!OnCalcFields) return;
  TempState temp(this, TDataSetState::dsCalcFields, &context);
  OnCalcFields(this);
}

void TDataSet::RecordChanged(bool forceDetails) {
  EnsureView();
  // An empty view outside insert state stands at both BOF and EOF.
  if (state_ != TDataSetState::dsInsert && rows_.empty()) bof_ = eof_ = true;
  Context c = ActiveContext();
  // With no record to calculate for, the calc values are cleared instead; details then follow the
  // new current record.
  if (c.data) CalculateFields(c);
  else calc_.assign(static_cast<std::size_t>(calcCount_), Null());
  SyncDetails(forceDetails);
}

// --- nested data sets ---

std::shared_ptr<RecordStore> TDataSet::CurrentNestedStore(const TDataSetField& field) const {
  if (!metas_ || field.slot_ < 0) return nullptr;
  // The k-th nested field maps to nested[k] of the record; in insert state the pending record is
  // used, so details follow the new row.
  std::vector<int> positions = NestedFieldPositions(*metas_);
  auto it = std::find(positions.begin(), positions.end(), field.slot_);
  if (it == positions.end()) return nullptr;
  auto k = static_cast<std::size_t>(it - positions.begin());
  StoredRecord* r = state_ == TDataSetState::dsInsert ? pending_.get() : CurrentRecord();
  if (!r || k >= r->nested.size()) return nullptr;
  return r->nested[k];
}

void TDataSet::SyncDetails(bool force) {
  for (TDataSetField* f : NestedFieldsOfList()) {
    std::vector<TDataSet*> cursors = f->cursors_;
    // Only active cursors still bound to this very field follow it.
    for (TDataSet* c : cursors)
      if (c->Active() && c->masterField_ == f) c->MasterChanged(force);
  }
}

void TDataSet::MasterChanged(bool force) {
  TDataSet* master = MasterDataSet();
  if (!master) return;
  std::shared_ptr<RecordStore> store = master->CurrentNestedStore(*masterField_);
  // A different store means the master moved to another record; force with the same store only
  // rebuilds the view.
  bool changed = store != boundStore_;
  if (!changed && !force) return;
  if (changed) {
    // The master has brought its nested data sets to browse mode before
    // moving; whatever is still pending belongs to a record that is gone.
    pending_.reset();
    editValues_.clear();
    if (state_ != TDataSetState::dsBrowse) SetState(TDataSetState::dsBrowse);
    boundStore_ = store;
    // A master with no current record leaves the detail open on a new empty store while
    // boundStore_ stays null.
    store_ = store ? store : std::make_shared<RecordStore>(metas_);
    currentId_ = 0;
    position_ = -1;
    viewDirty_ = true;
    EnsureView();
    bof_ = true;
    eof_ = rows_.empty();
  } else {
    viewDirty_ = true;
  }
  RecordChanged(force);
  NotifyLinks(TDataEvent::deDataSetChange);
  // AfterScroll fires only when the detail really switched rows.
  if (changed) AfterScroll(this);
}

void TDataSet::DetailsCheckBrowseMode() {
  for (TDataSetField* f : NestedFieldsOfList()) {
    std::vector<TDataSet*> cursors = f->cursors_;
    // Details bring themselves to browse mode first, so their pending rows are posted or cancelled
    // before the master's record is.
    for (TDataSet* c : cursors)
      if (c->Active()) c->CheckBrowseMode();
  }
}

void TDataSet::DetailsCancel() {
  for (TDataSetField* f : NestedFieldsOfList()) {
    std::vector<TDataSet*> cursors = f->cursors_;
    for (TDataSet* c : cursors)
      if (c->Active() && (c->state_ == TDataSetState::dsEdit || c->state_ == TDataSetState::dsInsert)) c->Cancel();
  }
}

void TDataSet::CloseDetails() {
  for (TDataSetField* f : NestedFieldsOfList()) {
    std::vector<TDataSet*> cursors = f->cursors_;
    for (TDataSet* c : cursors) {
      if (!c->Active()) continue;
      bool clone = c->cloneBinding_;
      c->Close();
      // Only non-clone details get the mark; clones lose their binding on Close and are not
      // reopened.
      if (!clone) c->closedByMaster_ = true;
    }
  }
}

void TDataSet::ReopenDetails() {
  for (TDataSetField* f : NestedFieldsOfList()) {
    std::vector<TDataSet*> cursors = f->cursors_;
    for (TDataSet* c : cursors)
      if (!c->Active() && c->closedByMaster_ && c->masterField_ == f) c->Open();
  }
}

// --- commands ---

template <typename F>
void TDataSet::CheckOperation(F operation, const TDataSetErrorEvent& handler) {
  // The operation runs again for as long as the handler chooses neither fail nor abort; with no
  // handler, or with daFail, the error goes on, and daAbort ends it through Abort. Only
  // EDatabaseError reaches the handler.
  for (;;) {
    try {
      operation();
      return;
    } catch (EDatabaseError& e) {
      if (!handler) throw;
      TDataAction action = TDataAction::daFail;
      handler(this, e, action);
      if (action == TDataAction::daFail) throw;
      if (action == TDataAction::daAbort) Abort();
    }
  }
}

void TDataSet::CheckBrowseMode() {
  CheckActive();
  // Details first, then links get the chance to write pending control values before the state is
  // looked at.
  DetailsCheckBrowseMode();
  NotifyLinks(TDataEvent::deCheckBrowseMode);
  switch (state_) {
    case TDataSetState::dsEdit:
    case TDataSetState::dsInsert:
      UpdateRecord();
      // An edit or insert that changed nothing is cancelled instead of posted, so an untouched new
      // record never reaches the store.
      if (modified_) Post();
      else Cancel();
      break;
    // Post leaves set-key state for the state before it without searching.
    case TDataSetState::dsSetKey: Post(); break;
    default: break;
  }
}

void TDataSet::UpdateRecord() {
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert && state_ != TDataSetState::dsSetKey)
    DatabaseError("Dataset not in edit or insert mode", Name());
  // Links answer deUpdateRecord by writing their controls' pending values into the fields.
  NotifyLinks(TDataEvent::deUpdateRecord);
}

bool TDataSet::HasPendingEdits() const {
  for (const TDataLink* link : links_)
    if (link->HasPendingEdit()) return true;
  return false;
}

void TDataSet::First() {
  CheckBrowseMode();
  // BeforeScroll fires even when the cursor is already on the first row; EOF is set only for an
  // empty view.
  BeforeScroll(this);
  SetCurrentPosition(0);
  bof_ = true;
  eof_ = rows_.empty();
  RecordChanged();
  NotifyLinks(TDataEvent::deDataSetChange);
  AfterScroll(this);
}

void TDataSet::Last() {
  CheckBrowseMode();
  BeforeScroll(this);
  // Every further packet is fetched before the view is read, so Last really reaches the provider's
  // last row.
  FetchAllOnDemand();
  EnsureView();
  SetCurrentPosition(static_cast<int>(rows_.size()) - 1);
  eof_ = true;
  bof_ = rows_.empty();
  RecordChanged();
  NotifyLinks(TDataEvent::deDataSetChange);
  AfterScroll(this);
}

// FetchMore is supplied by the subclass; the loop stops at the first call that brings nothing.
void TDataSet::FetchAllOnDemand() {
  while (FetchMore()) {
  }
}

int TDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  BeforeScroll(this);
  // Distance 0, or moving further in a direction where the cursor already sits at the end, returns
  // 0 at once; BeforeScroll has fired by then, but nothing moves and no further events follow.
  if (!((distance > 0 && !eof_) || (distance < 0 && !bof_))) return 0;
  bof_ = eof_ = false;
  int moved = 0;
  EnsureView();
  int pos = position_;
  while (distance > 0) {
    if (pos + 1 < static_cast<int>(rows_.size())) {
      ++pos;
      ++moved;
      --distance;
    } else {
      // Fetch on demand; the new rows may sort anywhere, so find the row
      // the move stands on again.
      std::uint64_t standing = pos >= 0 ? rows_[static_cast<std::size_t>(pos)]->id : 0;
      if (FetchMore()) {
        EnsureView();
        pos = standing ? PositionOf(standing) : -1;
        continue;
      }
      eof_ = true;
      break;
    }
  }
  while (distance < 0) {
    if (pos > 0) {
      --pos;
      --moved;
      ++distance;
    } else {
      bof_ = true;
      break;
    }
  }
  SetCurrentPosition(pos);
  RecordChanged();
  // Links get the distance actually moved, which can fall short of the distance asked for.
  NotifyLinks(TDataEvent::deDataSetScroll, nullptr, moved);
  AfterScroll(this);
  return moved;
}

int TDataSet::RecNo() const {
  if (!Active()) return 0;
  // Record numbers count from 1; a pending insert has -1, and a row being read through an override
  // reports its own number, or 0 when it is not in the view.
  if (state_ == TDataSetState::dsInsert) return -1;
  if (override_) {
    int at = PositionOf(override_->recordId);
    return at < 0 ? 0 : at + 1;
  }
  EnsureView();
  return position_ >= 0 ? position_ + 1 : 0;
}

void TDataSet::SetRecNo(int recNo) {
  CheckBrowseMode();
  EnsureView();
  if (rows_.empty()) return;
  // The number is clamped into range: with 10 rows, SetRecNo(0) goes to record 1 and SetRecNo(50)
  // to record 10; staying in place fires no events.
  int target = std::clamp(recNo, 1, static_cast<int>(rows_.size())) - 1;
  if (target == position_) return;
  BeforeScroll(this);
  SetCurrentPosition(target);
  bof_ = eof_ = false;
  RecordChanged();
  NotifyLinks(TDataEvent::deDataSetChange);
  AfterScroll(this);
}

int TDataSet::RecordCount() const {
  if (!Active()) return 0;
  EnsureView();
  // Counts only rows the filter lets through, never the pending insert.
  return static_cast<int>(rows_.size());
}

TBookmark TDataSet::Bookmark() const {
  if (!Active()) return {};
  // A bookmark is the record id; a pending insert has none.
  if (override_) return {override_->recordId};
  if (state_ == TDataSetState::dsInsert) return {};
  EnsureView();
  return {currentId_};
}

bool TDataSet::BookmarkValid(const TBookmark& bookmark) const {
  if (!Active() || bookmark.IsEmpty()) return false;
  EnsureView();
  // A bookmark to a record that exists but is filtered out is not valid.
  return PositionOf(bookmark.id) >= 0;
}

int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const {
  // Empty bookmarks sort first; when one of the records is not in the view, ids decide, otherwise
  // the view order does.
  if (a.IsEmpty() || b.IsEmpty()) return a.IsEmpty() == b.IsEmpty() ? 0 : (a.IsEmpty() ? -1 : 1);
  EnsureView();
  int x = PositionOf(a.id), y = PositionOf(b.id);
  if (x < 0 || y < 0) return a.id < b.id ? -1 : (a.id > b.id ? 1 : 0);
  return x < y ? -1 : (x > y ? 1 : 0);
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
  CheckBrowseMode();
  BeforeScroll(this);
  EnsureView();
  int at = bookmark.IsEmpty() ? -1 : PositionOf(bookmark.id);
  // Raises after BeforeScroll, and the cursor stays where it was.
  if (at < 0) DatabaseError("Record not found", Name());
  SetCurrentPosition(at);
  bof_ = eof_ = false;
  RecordChanged();
  NotifyLinks(TDataEvent::deDataSetChange);
  AfterScroll(this);
}

// The first row (in the cursor's order) matching the values; -1 when none.
int TDataSet::FindMatch(const std::vector<TField*>& fields, const std::vector<Variant>& values, TLocateOptions options) {
  EnsureView();
  if (fields.size() != values.size()) DatabaseError("The number of key values differs from the number of key fields", Name());
  // The wanted values in the fields' own types; a value that does not
  // convert matches nothing.
  std::vector<Variant> wanted(values.size());
  std::vector<bool> asText(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    const Variant& v = values[i].Deref();
    asText[i] = kTextTypes.Contains(fields[i]->DataType());
    if (VarIsEmptyOrNull(v)) {
      wanted[i] = Null();
    } else if (asText[i]) {
      wanted[i] = Variant(v.AsString());
    } else {
      try {
        wanted[i] = fields[i]->ConvertValue(v);
      } catch (const Exception&) {
        return -1;
      }
    }
  }
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    StoredRecord* rec = rows_[r];
    std::vector<Variant> calc(static_cast<std::size_t>(calcCount_), Null());
    Context ctx{&rec->values, &calc, rec->id};
    bool needsCalc = false;
    // Calculated fields are worked out for each row only when some key field is not stored.
    for (TField* f : fields) needsCalc = needsCalc || !f->IsStored();
    if (needsCalc) CalculateFields(ctx);
    // Keeps the state but points the fields at the candidate row, so reading them does not move
    // the cursor.
    TempState temp(this, state_, &ctx);
    bool match = true;
    for (std::size_t i = 0; i < fields.size() && match; ++i) {
      TField* f = fields[i];
      // A null key matches only a null field, and a null field never matches a non-null key.
      if (VarIsNull(wanted[i])) {
        match = f->IsNull();
      } else if (f->IsNull()) {
        match = false;
      } else if (asText[i]) {
        AnsiString have = f->AsString(), want = wanted[i].AsString();
        // With partialKey the field's text is cut to the key's length, so "Sm" matches "Smith".
        if (options.partialKey) have = have.SubString(1, want.Length());
        match = options.caseInsensitive ? SameText(have, want) : have == want;
      } else {
        // Other types compare by Variant equality of the converted values.
        match = f->AsVariant() == wanted[i];
      }
    }
    if (match) return static_cast<int>(r);
  }
  return -1;
}

namespace {
std::vector<Variant> KeyValueList(const Variant& keyValues, std::size_t count) {
  const Variant& v = keyValues.Deref();
  std::vector<Variant> values;
  // With several key fields an array (other than a byte array) gives one value per field; with a
  // single key field a one-element Variant array is unwrapped; any other value is the single key.
  // Locate("A;B", VarArrayOf({1, 2})) gives 1 and 2.
  if (VarIsArray(v) && (VarType(v) & varTypeMask) != varByte && count != 1) {
    for (const Variant& e : VarArrayElements(v)) values.push_back(e);
  } else if (VarIsArray(v) && (VarType(v) & varTypeMask) == varVariant && count == 1 && VarArrayDimCount(v) == 1 &&
             VarArrayHighBound(v, 1) == VarArrayLowBound(v, 1)) {
    values.push_back(VarArrayElements(v)[0]);
  } else {
    values.push_back(v);
  }
  return values;
}
}  // namespace

bool TDataSet::Locate(const AnsiString& keyFields, const Variant& keyValues, TLocateOptions options) {
  // Pending edits are posted or cancelled first, and every packet is fetched so that rows not yet
  // loaded can match; when nothing matches, BeforeScroll has already fired but the cursor stays.
  CheckBrowseMode();
  std::vector<TField*> fields = GetFieldList(keyFields);
  std::vector<Variant> values = KeyValueList(keyValues, fields.size());
  BeforeScroll(this);
  FetchAllOnDemand();
  return ScrollToMatch(FindMatch(fields, values, options));
}

bool TDataSet::ScrollToMatch(int at) {
  if (at < 0) return false;
  SetCurrentPosition(at);
  bof_ = eof_ = false;
  RecordChanged();
  NotifyLinks(TDataEvent::deDataSetChange);
  // The match becomes current with the same scroll events as any other move, and BOF and EOF are
  // cleared.
  AfterScroll(this);
  return true;
}

Variant TDataSet::Lookup(const AnsiString& keyFields, const Variant& keyValues, const AnsiString& resultFields) {
  CheckActive();
  std::vector<TField*> fields = GetFieldList(keyFields);
  std::vector<TField*> results = GetFieldList(resultFields);
  std::vector<Variant> values = KeyValueList(keyValues, fields.size());
  // Lookup never moves the cursor or fires scroll events; it reads the matching row through a
  // temporary override, with its calculated values in a throwaway vector.
  FetchAllOnDemand();
  int at = FindMatch(fields, values, {});
  if (at < 0) return Null();
  StoredRecord* rec = rows_[static_cast<std::size_t>(at)];
  std::vector<Variant> calc(static_cast<std::size_t>(calcCount_), Null());
  Context ctx{&rec->values, &calc, rec->id};
  CalculateFields(ctx);
  TempState temp(this, state_, &ctx);
  // One result field gives its value, several give a Variant array in the order named, and no
  // match gives null.
  if (results.size() == 1) return results[0]->AsVariant();
  std::vector<Variant> out;
  for (TField* f : results) out.push_back(f->AsVariant());
  return VarArrayOf(std::move(out));
}

void TDataSet::BeginInsertAppend(bool append) {
  CheckBrowseMode();
  CheckCanModify();
  // A detail whose master has no current record has nowhere to keep a new row.
  if (masterField_ && !boundStore_)
    DatabaseError("Cannot perform this operation on an empty dataset", MasterDataSet() ? MasterDataSet()->Name() : Name());
  BeforeInsert(this);
  BeforeScroll(this);
  EnsureView();
  // The pending record is created by the store but only enters it at Post; the record that was
  // current is kept so that Cancel can return to it.
  pending_ = store_->NewRecord();
  idBeforeInsert_ = currentId_;
  appending_ = append;
  // Insert places the row before the current record; Append passes 0.
  insertBefore_ = append ? 0 : currentId_;
  if (append) {
    bof_ = false;
    eof_ = true;
  } else if (rows_.empty()) {
    bof_ = true;
    eof_ = false;
  }
  calc_.assign(static_cast<std::size_t>(calcCount_), Null());
  SetState(TDataSetState::dsInsert);
  // Details bind to the pending record's nested stores so rows can be entered under it.
  SyncDetails(false);
  try {
    Context c = ActiveContext();
    CalculateFields(c);
    OnNewRecord(this);
  } catch (...) {
    // When OnNewRecord raises while the record is still pending, the cursor goes back to the
    // record it came from before the error goes on.
    if (state_ == TDataSetState::dsInsert) {
      pending_.reset();
      SetCurrentPosition(PositionOf(idBeforeInsert_));
      SetState(TDataSetState::dsBrowse);
      RecordChanged();
      NotifyLinks(TDataEvent::deDataSetChange);
    }
    throw;
  }
  // OnNewRecord cancelled the record: Cancel has run its own events.
  if (state_ != TDataSetState::dsInsert) return;
  // Values set by OnNewRecord do not count as changes, so CheckBrowseMode cancels a new record the
  // user never touched.
  modified_ = false;
  NotifyLinks(TDataEvent::deDataSetChange);
  AfterInsert(this);
  AfterScroll(this);
}

void TDataSet::Insert() { BeginInsertAppend(false); }
void TDataSet::Append() { BeginInsertAppend(true); }

void TDataSet::Edit() {
  CheckActive();
  // Already editing or inserting does nothing, and Edit on an empty view starts an insert instead.
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) return;
  EnsureView();
  if (rows_.empty()) {
    Insert();
    return;
  }
  CheckBrowseMode();
  CheckCanModify();
  BeforeEdit(this);
  CheckOperation(
      [this] {
        StoredRecord* r = CurrentRecord();
        if (!r) DatabaseError("Record not found", Name());
        // Edits go to a copy of the values; the stored record changes only at Post, and Cancel
        // simply drops the copy.
        editValues_ = r->values;
        editId_ = r->id;
      },
      OnEditError);
  SetState(TDataSetState::dsEdit);
  Context c = ActiveContext();
  CalculateFields(c);
  NotifyLinks(TDataEvent::deRecordChange);
  AfterEdit(this);
}

void TDataSet::InternalPostRecord() {
  // Required, writable, non-nested data fields must have a value unless constraints are disabled;
  // the first null one gets focus and raises.
  for (TField* f : ConstraintsDisabled() ? std::vector<TField*>() : fields_)
    if (f->fieldKind_ == TFieldKind::fkData && f->Required() && !f->ReadOnly() && f->DataType() != ftDataSet &&
        f->IsNull()) {
      f->FocusControl();
      DatabaseError(UserText(usertext::kValueRequired, {f->DisplayName()}));
    }
  if (state_ == TDataSetState::dsInsert) {
    // The pending record moves into the store in front of insertBefore_ and becomes current.
    StoredRecord* r = store_->Insert(std::move(pending_), insertBefore_);
    currentId_ = r->id;
  } else {
    StoredRecord* r = store_->Find(editId_);
    // The edited record may have been deleted meanwhile through another cursor on the same store.
    if (!r || r->status == TUpdateStatus::usDeleted) DatabaseError("Record not found or changed by another user", Name());
    store_->Modify(*r, editValues_);
    editValues_.clear();
    currentId_ = r->id;
  }
  // The view is rebuilt so the row sorts and filters anew; when the filter now refuses it, the
  // cursor falls on the row that took its place.
  viewDirty_ = true;
}

void TDataSet::Post() {
  CheckActive();
  UpdateRecord();
  // In set-key state Post only returns to the earlier state.
  if (state_ == TDataSetState::dsSetKey) {
    SetState(stateBeforeKey_);
    return;
  }
  DetailsCheckBrowseMode();
  NotifyLinks(TDataEvent::deCheckBrowseMode);
  BeforePost(this);
  // When posting fails and OnPostError does not retry, the data set stays in edit or insert state
  // with the values kept.
  CheckOperation([this] { InternalPostRecord(); }, OnPostError);
  SetState(TDataSetState::dsBrowse);
  RecordChanged();
  NotifyLinks(TDataEvent::deDataSetChange);
  AfterPost(this);
}

void TDataSet::Cancel() {
  CheckActive();
  if (state_ == TDataSetState::dsSetKey) {
    SetState(stateBeforeKey_);
    return;
  }
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
  DetailsCancel();
  NotifyLinks(TDataEvent::deCheckBrowseMode);
  BeforeCancel(this);
  // Only cancelling an insert counts as a scroll, since the cursor leaves the pending row.
  bool scroll = state_ == TDataSetState::dsInsert;
  if (scroll) BeforeScroll(this);
  if (state_ == TDataSetState::dsInsert) {
    pending_.reset();
    EnsureView();
    // After an append the cursor goes to the last row; after an insert, to the record it came
    // from, or to its old position when that record is gone.
    if (appending_) SetCurrentPosition(static_cast<int>(rows_.size()) - 1);
    else SetCurrentPosition(PositionOf(idBeforeInsert_) >= 0 ? PositionOf(idBeforeInsert_) : position_);
  } else {
    editValues_.clear();
  }
  SetState(TDataSetState::dsBrowse);
  RecordChanged();
  NotifyLinks(TDataEvent::deDataSetChange);
  AfterCancel(this);
  if (scroll) AfterScroll(this);
}

void TDataSet::Delete() {
  CheckActive();
  // Deleting a pending insert or in set-key state just cancels; nothing is removed from the store.
  if (state_ == TDataSetState::dsInsert || state_ == TDataSetState::dsSetKey) {
    Cancel();
    return;
  }
  EnsureView();
  if (rows_.empty()) DatabaseError("Cannot perform this operation on an empty dataset", Name());
  CheckCanModify();
  DetailsCancel();
  NotifyLinks(TDataEvent::deCheckBrowseMode);
  BeforeDelete(this);
  BeforeScroll(this);
  CheckOperation(
      [this] {
        // In edit state the record being edited is the one deleted, and its edit copy is dropped.
        std::uint64_t id = state_ == TDataSetState::dsEdit ? editId_ : currentId_;
        store_->Delete(id);
        editValues_.clear();
      },
      OnDeleteError);
  SetState(TDataSetState::dsBrowse);
  // The rebuilt view drops the row, and the cursor falls on the row that took its place, or the
  // last one.
  RecordChanged();
  NotifyLinks(TDataEvent::deDataSetChange);
  AfterDelete(this);
  AfterScroll(this);
}

void TDataSet::ClearFields() {
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
    DatabaseError("Dataset not in edit or insert mode", Name());
  Context c = ActiveContext();
  // Nested data set fields keep their rows; every other data field becomes null and the calculated
  // fields follow.
  if (c.data)
    for (TField* f : fields_)
      if (f->fieldKind_ == TFieldKind::fkData && f->DataType() != ftDataSet &&
          static_cast<std::size_t>(f->slot_) < c.data->size())
        (*c.data)[static_cast<std::size_t>(f->slot_)] = Null();
  modified_ = true;
  CalculateFields(c);
  NotifyLinks(TDataEvent::deRecordChange);
}

// --- keys ---

void TDataSet::SetKey() {
  CheckBrowseMode();
  // The key buffer covers every stored slot, the metadata columns plus the internal-calculated
  // ones; SetKey clears it each time, while EditKey keeps the values from before.
  keyBuffer_.assign(metas_ ? metas_->size() + static_cast<std::size_t>(internalCalcCount_) : 0, Null());
  stateBeforeKey_ = TDataSetState::dsBrowse;
  SetState(TDataSetState::dsSetKey);
}

void TDataSet::EditKey() {
  CheckBrowseMode();
  if (keyBuffer_.empty()) keyBuffer_.assign(metas_ ? metas_->size() + static_cast<std::size_t>(internalCalcCount_) : 0, Null());
  stateBeforeKey_ = TDataSetState::dsBrowse;
  SetState(TDataSetState::dsSetKey);
}

bool TDataSet::GotoKey() {
  CheckActive();
  // Searching leaves set-key state first, and the key values are then taken by slot from the
  // buffer.
  if (state_ == TDataSetState::dsSetKey) SetState(stateBeforeKey_);
  std::vector<TField*> fields = GetFieldList(index_.fields);
  if (fields.empty()) DatabaseError("No index currently active", Name());
  std::vector<Variant> values;
  for (TField* f : fields) {
    auto slot = static_cast<std::size_t>(f->slot_);
    values.push_back(slot < keyBuffer_.size() ? keyBuffer_[slot] : Null());
  }
  CheckBrowseMode();
  BeforeScroll(this);
  // The match must cover every field of the active index.
  return ScrollToMatch(FindMatch(fields, values, {}));
}

bool TDataSet::FindKey(const std::vector<Variant>& keyValues) {
  CheckActive();
  std::vector<TField*> fields = GetFieldList(index_.fields);
  if (fields.empty()) DatabaseError("No index currently active", Name());
  if (keyValues.size() > fields.size()) DatabaseError("Too many key values", Name());
  // Fewer values search on the leading index fields: with index "A;B", FindKey({1}) finds the
  // first row whose A is 1.
  fields.resize(keyValues.size());
  CheckBrowseMode();
  BeforeScroll(this);
  return ScrollToMatch(FindMatch(fields, keyValues, {}));
}

// --- filter ---

void TDataSet::SetFilter(const AnsiString& filter) {
  if (filter == filter_) return;
  // The text is parsed before anything is assigned, so a parse error leaves the old filter in
  // place; blank text means no expression.
  std::unique_ptr<data_detail::FilterExpression> parsed;
  if (!Trim(filter).IsEmpty()) parsed = data_detail::FilterExpression::Parse(filter);
  filter_ = filter;
  filterExpression_ = std::move(parsed);
  MarkChanged("Filter");
  if (Active() && filtered_) Refilter();
}

void TDataSet::SetFiltered(bool on) {
  if (on == filtered_) return;
  // Pending edits are posted or cancelled before the view can change under them.
  if (Active()) CheckBrowseMode();
  filtered_ = on;
  MarkChanged("Filtered");
  if (Active()) Refilter();
}

void TDataSet::SetFilterOptions(TFilterOptions options) {
  filterOptions_ = options;
  if (Active() && filtered_) Refilter();
}

void TDataSet::Refilter() {
  viewDirty_ = true;
  // Refiltering moves the cursor to the first row and fires its scroll events.
  if (Active()) First();
}

// --- row window ---

int TDataSet::WindowRowCount() const {
  if (!Active()) return 0;
  EnsureView();
  // The window is the view as a grid shows it: while inserting, the pending row takes one extra
  // line.
  return static_cast<int>(rows_.size()) + (state_ == TDataSetState::dsInsert ? 1 : 0);
}

int TDataSet::WindowCurrentRow() const {
  if (!Active()) return -1;
  EnsureView();
  if (state_ == TDataSetState::dsInsert) {
    if (appending_) return static_cast<int>(rows_.size());
    int at = PositionOf(insertBefore_);
    return at >= 0 ? at : static_cast<int>(rows_.size());
  }
  return position_;
}

void TDataSet::ReadWindowRow(int row, const std::function<void()>& read) {
  int count = WindowRowCount();
  if (row < 0 || row >= count) DatabaseError("Row " + IntToStr(row) + " is out of range", Name());
  int current = WindowCurrentRow();
  // The current line reads the live buffers, recalculated first since calculated values may depend
  // on more than the record.
  if (row == current && !override_) {
    // Calculated values may depend on more than the record (a selection).
    Context c = ActiveContext();
    if (c.data) CalculateFields(c);
    read();
    return;
  }
  int index = row;
  if (state_ == TDataSetState::dsInsert && row > current) --index;
  StoredRecord* rec = rows_[static_cast<std::size_t>(index)];
  std::vector<Variant> calc(static_cast<std::size_t>(calcCount_), Null());
  Context ctx{&rec->values, &calc, rec->id};
  CalculateFields(ctx);
  TempState temp(this, state_, &ctx);
  read();
}

TBookmark TDataSet::WindowBookmark(int row) const {
  int count = WindowRowCount();
  if (row < 0 || row >= count) return {};
  int current = WindowCurrentRow();
  // The pending row has no bookmark; later lines map back to view rows as in ReadWindowRow.
  if (state_ == TDataSetState::dsInsert) {
    if (row == current) return {};
    if (row > current) --row;
  }
  return {rows_[static_cast<std::size_t>(row)]->id};
}

PLATFORM_REGISTER_CLASS(TDataSet);

}  // namespace platform
