/*
 * TClientDataSet holds its rows in memory in a record store and chooses, at open, where they come
 * from: the master's nested field, another cursor's store, its own field definitions, a packet
 * given through SetData, or a provider reached through the remote server or else the connection.
 * Provider rows arrive in packets, and each request carries the count fetched so far and the key
 * of the last row. Edits build the store's change log. ApplyUpdates always works from the
 * top-level data set and sends the delta, and Reconcile merges accepted rows and hands refused
 * ones to an OnReconcileError handler.
 */
#include "platform/data/ClientDataSet.h"

#include <algorithm>
#include <map>

#include "platform/core/FloatFormat.h"
#include "platform/data/DataLink.h"
#include "platform/data/DataSetField.h"
#include "platform/data/RecordStore.h"
#include "platform/component/ClassBuilder.h"

namespace platform {

using data_detail::DeltaSource;
using data_detail::RecordStore;
using data_detail::StoredRecord;

const TClassInfo& TClientDataSet::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TClientDataSet>("TClientDataSet", TDataSet::StaticClass())
          .String("CommandText", &TClientDataSet::CommandText, &TClientDataSet::SetCommandText)
          .Reference("DataSetField", &TClientDataSet::DataSetField, &TClientDataSet::SetDataSetField)
          .Boolean("FetchOnDemand", &TClientDataSet::FetchOnDemand, &TClientDataSet::SetFetchOnDemand)
          .Default(true)
          .Object("FieldDefs", &TClientDataSet::FieldDefs)
          .Object("IndexDefs", &TClientDataSet::IndexDefs)
          .String("IndexFieldNames", &TClientDataSet::IndexFieldNames, &TClientDataSet::SetIndexFieldNames)
          .String("IndexName", &TClientDataSet::IndexName, &TClientDataSet::SetIndexName)
          .Integer("PacketRecords", &TClientDataSet::PacketRecords, &TClientDataSet::SetPacketRecords)
          .Default(-1)
          .String("ProviderName", &TClientDataSet::ProviderName, &TClientDataSet::SetProviderName)
          .Boolean("ReadOnly", &TClientDataSet::ReadOnly, &TClientDataSet::SetReadOnly)
          .Default(false)
          .Reference("RemoteServer", &TClientDataSet::RemoteServer, &TClientDataSet::SetRemoteServer)
          .Boolean("ValidateWithMask", &TClientDataSet::ValidateWithMask, &TClientDataSet::SetValidateWithMask)
          .Default(false)
          .Event("OnReconcileError", &TClientDataSet::OnReconcileError)
          .Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TClientDataSet);

TClientDataSet::TClientDataSet(TComponent* owner) : TDataSet(owner) {
  fieldDefs_.SetOwnerProperty(this, "FieldDefs");
  indexDefs_.SetOwnerProperty(this, "IndexDefs");
}

// The remote server is unsubscribed last, so it keeps no pointer to this object after destruction.
TClientDataSet::~TClientDataSet() {
  BeginDestroy();
  DeactivateSilently();
  if (remoteServer_) remoteServer_->RemoveFreeNotification(this);
}

void TClientDataSet::Notification(TComponent* component, TOperation operation) {
  TDataSet::Notification(component, operation);
  // Clearing the pointer makes ProviderConnection fall back to connection_.
  if (operation == opRemove && component == remoteServer_) remoteServer_ = nullptr;
}

// --- where the rows come from ---

void TClientDataSet::SetRemoteServer(TCustomRemoteServer* server) {
  // Free notifications move with the pointer, so only the current server reports its destruction
  // here.
  if (server == remoteServer_) return;
  if (remoteServer_) remoteServer_->RemoveFreeNotification(this);
  remoteServer_ = server;
  if (server) server->FreeNotification(this);
  MarkChanged("RemoteServer");
}

IProviderConnection* TClientDataSet::ProviderConnection() const {
  // The remote server wins over connection_ when both are set.
  if (remoteServer_) return remoteServer_;
  return connection_;
}

IProviderConnection& TClientDataSet::Connection() const {
  IProviderConnection* c = ProviderConnection();
  // A missing connection or an empty provider name is an error here, whereas FetchPacket checks
  // the same two things and quietly returns 0.
  if (!c || providerName_.IsEmpty()) DatabaseError("Missing data provider or data packet", Name());
  return *c;
}

void TClientDataSet::SetProviderName(const AnsiString& name) {
  if (name == providerName_) return;
  // The name can change only while the data set is closed, though setting the same name while it
  // is open passes the early return.
  CheckInactive();
  providerName_ = name;
  MarkChanged("ProviderName");
}

void TClientDataSet::SetPacketRecords(int count) {
  // -1 is the lowest accepted value and also the default; 0 turns FetchMore off.
  if (count < -1) DatabaseError("Invalid value for PacketRecords: " + IntToStr(count), Name());
  ChangeProperty(packetRecords_, count, "PacketRecords");
}

void TClientDataSet::OpenWithParams(const Variant& params) {
  Close();
  // The parameters stay in force for every later request, including each further packet.
  providerParams_ = params;
  Open();
}

void TClientDataSet::SetDataSetField(TDataSetField* field) {
  // A cursor bound as a clone is rebound even to the same field.
  if (field == MasterField() && !cloneBinding_) return;
  CheckInactive();
  if (field) {
    // Walks from the field's data set up through its masters; meeting this data set means the link
    // would loop.
    for (TDataSet* ds = field->DataSet(); ds; ds = ds->MasterDataSet())
      if (ds == this) DatabaseError("Circular data link", Name());
  }
  BindMasterField(field, false);
  closedByMaster_ = false;
  MarkChanged("DataSetField");
}

ProviderRequest TClientDataSet::Request() const {
  ProviderRequest r;
  r.params = providerParams_;
  r.commandText = commandText_;
  r.packetRecords = packetRecords_;
  r.rowsFetched = fetchedRows_;
  // The key is built only when a last record and the field metas exist. It holds the original
  // values of the key fields in field order, with Null where a row is short; with no key fields,
  // lastKey keeps its default.
  if (lastFetchedId_ && Store() && metas_) {
    if (StoredRecord* last = Store()->Find(lastFetchedId_)) {
      std::vector<Variant> key;
      const auto& values = last->OriginalValues();
      for (std::size_t i = 0; i < metas_->size(); ++i)
        if ((*metas_)[i].Has(mfKey)) key.push_back(i < values.size() ? values[i] : Null());
      if (!key.empty()) r.lastKey = VarArrayOf(std::move(key));
    }
  }
  return r;
}

void TClientDataSet::InternalOpen() {
  moreRows_ = false;
  fetchedRows_ = 0;
  lastFetchedId_ = 0;
  // Sources are tried in this order, after the fetch counters are cleared so that a reopen starts
  // afresh.
  if (MasterField()) {
    OpenNested();
  } else if (cloneStore_) {
    OpenWith(cloneMetas_, cloneStore_);
  } else if (creating_) {
    std::vector<FieldMeta> metas = fieldDefs_.ToMetas();
    // Without FieldDefs, the fkData fields describe the columns, and fields of other kinds are
    // left out.
    if (metas.empty())
      for (TField* f : FieldList())
        if (f->FieldKind() == TFieldKind::fkData) {
          FieldMeta meta;
          f->DescribeTo(meta);
          metas.push_back(std::move(meta));
        }
    if (metas.empty()) DatabaseError("Cannot create a dataset without field definitions", Name());
    OpenWith(std::move(metas), nullptr);
  } else if (data_) {
    // The packet is taken out of data_, so it serves one open only; SetData already checked its
    // rows.
    std::unique_ptr<DataPacket> packet = std::move(data_);
    OpenWith(packet->fields, nullptr);
    Store()->AppendRows(packet->rows);
  } else {
    IProviderConnection& connection = Connection();
    DataPacket packet = connection.OpenProvider(providerName_, Request());
    // Rows are checked against the packet's own fields before OpenWith runs.
    for (const DataRow& r : packet.rows) CheckRowShape(packet.fields, r);
    OpenWith(packet.fields, nullptr);
    AddPacket(packet);
  }
  ApplyIndexSettings();
}

void TClientDataSet::InternalClose() {
  cloneStore_.reset();
  cloneMetas_.clear();
  moreRows_ = false;
  fetchedRows_ = 0;
  lastFetchedId_ = 0;
}

int TClientDataSet::AddPacket(const DataPacket& packet) {
  for (const DataRow& r : packet.rows) CheckRowShape(*metas_, r);
  Store()->AppendRows(packet.rows);
  int n = static_cast<int>(packet.rows.size());
  // The store's last record after the append is taken as the last row fetched, and Request turns
  // it into the next key.
  if (n > 0) lastFetchedId_ = Store()->Records().back()->id;
  // Trace: a first packet may be empty and still promise more (fetchedRows_ stays 0, so moreRows_
  // stays true), but after 5 rows an empty packet ends fetching.
  fetchedRows_ += n;
  // A provider that claims more rows but sends none would make every
  // fetch loop endless.
  moreRows_ = packet.moreRows && (n > 0 || fetchedRows_ == 0);
  return n;
}

int TClientDataSet::FetchPacket() {
  // Each reason to stop returns 0 without error: closed, nested, nothing more promised, a clone
  // cursor, or no provider.
  if (!Active() || MasterField() || !moreRows_ || cloneBinding_) return 0;
  IProviderConnection* connection = ProviderConnection();
  if (!connection || providerName_.IsEmpty()) return 0;
  DataPacket packet = connection->NextPacket(providerName_, Request());
  int n = AddPacket(packet);
  // An empty packet ends fetching even in the one case where AddPacket keeps moreRows_.
  if (packet.rows.empty()) moreRows_ = false;
  return n;
}

bool TClientDataSet::FetchMore() {
  // A PacketRecords of 0 disables fetching on demand; the result is true only when rows arrived.
  if (!fetchOnDemand_ || packetRecords_ == 0) return false;
  return FetchPacket() > 0;
}

int TClientDataSet::GetNextPacket() {
  CheckActive();
  int n = FetchPacket();
  if (n > 0) {
    // More rows follow the one the cursor stands on.
    eof_ = false;
    // The view, the current record and the links are refreshed only when rows arrived.
    InvalidateView();
    RecordChanged();
    NotifyLinks(TDataEvent::deDataSetChange);
  }
  return n;
}

// --- in memory ---

void TClientDataSet::CreateDataSet() {
  CheckInactive();
  // The guard sets creating_ only for the Open call and clears it even when Open throws, so a
  // later Open does not create again.
  struct Flag {
    bool& f;
    explicit Flag(bool& x) : f(x) { f = true; }
    ~Flag() { f = false; }
  } flag(creating_);
  Open();
}

DataPacket TClientDataSet::Data() const {
  CheckActive();
  DataPacket packet;
  packet.fields = *metas_;
  // The store's current rows, together with the flag for pending rows.
  packet.rows = Store()->CurrentRows();
  packet.moreRows = moreRows_;
  return packet;
}

void TClientDataSet::SetData(const DataPacket& packet) {
  // Rows are checked before Close, so a malformed packet leaves the current data open.
  if (MasterField()) DatabaseError("Cannot load a data packet into a nested dataset", Name());
  for (const DataRow& r : packet.rows) CheckRowShape(packet.fields, r);
  Close();
  data_ = std::make_unique<DataPacket>(packet);
  try {
    Open();
  } catch (...) {
    // The packet is dropped on failure so that a later Open does not pick it up again.
    data_.reset();
    throw;
  }
}

void TClientDataSet::EmptyDataSet() {
  CheckActive();
  // A pending edit is cancelled before the store is cleared.
  Cancel();
  Store()->Clear();
  RefreshAfterLogChange();
}

// --- change log ---

TClientDataSet& TClientDataSet::TopLevel() {
  // Climbs while the master is a client data set and stops at the first master that is not one.
  TClientDataSet* top = this;
  while (auto* master = dynamic_cast<TClientDataSet*>(top->MasterDataSet())) top = master;
  return *top;
}

const TClientDataSet& TClientDataSet::TopLevel() const { return const_cast<TClientDataSet*>(this)->TopLevel(); }

int TClientDataSet::ChangeCount() const { return Active() && Store() ? Store()->ChangeCount() : 0; }

Delta TClientDataSet::GetDelta() const {
  // The delta always covers the whole tree from the top-level data set; an inactive top level
  // gives an empty delta.
  const TClientDataSet& top = TopLevel();
  Delta delta;
  if (!top.Active()) return delta;
  delta.fields = *top.metas_;
  std::vector<DeltaSource> sources;
  top.Store()->BuildDelta(delta.rows, sources, {}, {});
  return delta;
}

TUpdateStatus TClientDataSet::UpdateStatus() const {
  if (!Active()) return TUpdateStatus::usUnmodified;
  // An insert in progress counts as inserted before its record reaches the store.
  if (State() == TDataSetState::dsInsert) return TUpdateStatus::usInserted;
  StoredRecord* r = CurrentRecord();
  return r ? r->status : TUpdateStatus::usUnmodified;
}

void TClientDataSet::RefreshAfterLogChange() {
  InvalidateView();
  RecordChanged(true);
  NotifyLinks(TDataEvent::deDataSetChange);
}

void TClientDataSet::CancelUpdates() {
  CheckActive();
  Cancel();
  Store()->CancelUpdates();
  RefreshAfterLogChange();
}

void TClientDataSet::MergeChangeLog() {
  CheckActive();
  Store()->MergeChangeLog();
  RefreshAfterLogChange();
}

void TClientDataSet::RevertRecord() {
  CheckActive();
  // A pending edit or insert is cancelled first; then the current record is reverted in the store
  // by its id.
  if (State() == TDataSetState::dsEdit || State() == TDataSetState::dsInsert) Cancel();
  if (StoredRecord* r = CurrentRecord()) Store()->RevertRecord(r->id);
  RefreshAfterLogChange();
}

int TClientDataSet::ApplyUpdates(int maxErrors) {
  TClientDataSet& top = TopLevel();
  // Any nested data set hands the call to its top level, which builds the delta for the whole
  // tree.
  if (&top != this) return top.ApplyUpdates(maxErrors);
  CheckActive();
  CheckBrowseMode();
  // With nothing logged, 0 is returned before a connection is needed.
  if (Store()->ChangeCount() == 0) return 0;
  IProviderConnection& connection = Connection();
  Delta delta;
  delta.fields = *metas_;
  std::vector<DeltaSource> sources;
  Store()->BuildDelta(delta.rows, sources, {}, {});
  ReconcileAnswer answer = connection.ApplyDelta(providerName_, delta, maxErrors);
  // The delta rows are passed along so Reconcile can look up the kind of each refused row.
  Reconcile(answer, std::move(sources), delta.rows);
  return answer.ErrorCount();
}

namespace {

// A strict prefix: {2} is a prefix of {2,0,1}, but no path is a prefix of itself.
bool IsPrefix(const std::vector<int>& prefix, const std::vector<int>& path) {
  return prefix.size() < path.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

// A path is a top-level row index followed by pairs of nested-field index and row index, so
// {2,0,1} is rows[2].nested[0][1]. An index out of range gives nullptr; a negative nested index
// becomes a huge unsigned value and fails the same check, and an unpaired trailing index is
// ignored.
const DeltaRow* RowAt(const std::vector<DeltaRow>& rows, const std::vector<int>& path) {
  if (path.empty() || path[0] < 0 || static_cast<std::size_t>(path[0]) >= rows.size()) return nullptr;
  const DeltaRow* row = &rows[static_cast<std::size_t>(path[0])];
  for (std::size_t i = 1; i + 1 < path.size(); i += 2) {
    auto k = static_cast<std::size_t>(path[i]), r = static_cast<std::size_t>(path[i + 1]);
    if (k >= row->nested.size() || r >= row->nested[k].size()) return nullptr;
    row = &row->nested[k][r];
  }
  return row;
}

}  // namespace

// Follows the chain of nested-field indexes down from this data set. At each level, the k-th
// nested field position selects the TDataSetField, and the first cursor on it that is a client
// data set and not a clone becomes the next level. The walk stops where no such cursor exists.
TClientDataSet* TClientDataSet::ReconcileTarget(const std::vector<int>& chain) {
  std::vector<TClientDataSet*> levels{this};
  TDataSet* ds = this;
  for (int k : chain) {
    const auto& metas = ds->FieldMetas();
    std::vector<int> positions = NestedFieldPositions(metas);
    if (k < 0 || static_cast<std::size_t>(k) >= positions.size()) break;
    TClientDataSet* next = nullptr;
    for (TField* f : ds->FieldList())
      if (auto* nested = dynamic_cast<TDataSetField*>(f); nested && nested->slot_ == positions[static_cast<std::size_t>(k)])
        for (TDataSet* c : nested->Cursors())
          if (!c->cloneBinding_)
            if (auto* client = dynamic_cast<TClientDataSet*>(c)) {
              next = client;
              break;
            }
    if (!next) break;
    levels.push_back(next);
    ds = next;
  }
  // The deepest data set that handles refused rows.
  for (auto it = levels.rbegin(); it != levels.rend(); ++it)
    if ((*it)->OnReconcileError) return *it;
  return nullptr;
}

void TClientDataSet::Reconcile(const ReconcileAnswer& answer, std::vector<DeltaSource> sources,
                               const std::vector<DeltaRow>& rows) {
  std::map<std::vector<int>, std::size_t> byPath;
  // Should two sources share a path, the later one wins.
  for (std::size_t i = 0; i < sources.size(); ++i) byPath[sources[i].path] = i;
  std::vector<std::vector<int>> refused;
  // Errors whose path is not in the delta are ignored here and in the handler loop below.
  for (const ReconcileError& e : answer.errors)
    if (byPath.count(e.path)) refused.push_back(e.path);

  if (!answer.rolledBack) {
    // Children before parents, so a merged delete removes its rows last.
    // A row stays when it or a row above it was refused; a deleted row
    // also stays when a row below it was (it still has detail rows).
    for (auto it = sources.rbegin(); it != sources.rend(); ++it) {
      const DeltaRow* row = RowAt(rows, it->path);
      bool isDelete = row && row->kind == TUpdateKind::ukDelete;
      bool keep = false;
      // Trace with refused path {1,0,0}: source {1,0,0} stays; the deeper source {1,0,0,0,2} stays
      // under it; source {1} stays only if it is a delete; source {2} is merged.
      for (const auto& p : refused)
        keep = keep || p == it->path || IsPrefix(p, it->path) || (isDelete && IsPrefix(it->path, p));
      if (!keep) it->store->MergeRecord(it->recordId);
    }
  }

  // Clears the target's reconcilingRow_ after the handler, even when it throws, so the row pointer
  // is visible only during the call.
  struct Reset {
    const DeltaRow*& row;
    ~Reset() { row = nullptr; }
  };
  for (const ReconcileError& e : answer.errors) {
    auto found = byPath.find(e.path);
    if (found == byPath.end()) continue;
    const DeltaSource& source = sources[found->second];
    const DeltaRow* row = RowAt(rows, e.path);
    // Without a handler, the action stays raSkip and the refused record is left as logged.
    TReconcileAction action = TReconcileAction::raSkip;
    if (TClientDataSet* target = ReconcileTarget(source.nestedChain)) {
      EReconcileError error(e.message, e.context, e.errorCode, e.previousError);
      Reset reset{target->reconcilingRow_};
      target->reconcilingRow_ = row;
      target->OnReconcileError(target, error, row ? row->kind : TUpdateKind::ukModify, action);
    }
    // Abort stops handling the remaining errors; merges already made stand, and the refresh below
    // still runs.
    if (action == TReconcileAction::raAbort) break;
    switch (action) {
      case TReconcileAction::raCancel:
      // Cancel and Refresh both revert the record in its store; Merge and Correct merge it unless
      // the provider rolled back.
      case TReconcileAction::raRefresh: source.store->RevertRecord(source.recordId); break;
      case TReconcileAction::raMerge:
      case TReconcileAction::raCorrect:
        if (!answer.rolledBack) source.store->MergeRecord(source.recordId);
        break;
      default: break;
    }
  }

  // Nested data sets hear of it through their master (forced refresh).
  RefreshAfterLogChange();
}

// --- order ---

void TClientDataSet::ApplyIndexSettings() {
  IndexOrder order;
  // IndexName takes precedence and copies every setting from its definition; an unknown name
  // raises.
  if (!indexName_.IsEmpty()) {
    TIndexDef* def = indexDefs_.Find(indexName_);
    if (!def) DatabaseError("Index '" + indexName_ + "' not found", Name());
    order.fields = def->Fields();
    order.descFields = def->DescFields();
    order.caseInsFields = def->CaseInsFields();
    order.options = def->Options();
  } else {
    order.fields = indexFieldNames_;
  }
  SetIndexOrder(order);
}

void TClientDataSet::SetIndexFieldNames(const AnsiString& names) {
  SelectIndex(names, AnsiString(), "IndexFieldNames");
}

void TClientDataSet::SetIndexName(const AnsiString& name) {
  // An unknown name is refused before anything changes.
  if (!name.IsEmpty() && !indexDefs_.Find(name)) DatabaseError("Index '" + name + "' not found", Name());
  SelectIndex(AnsiString(), name, "IndexName");
}

void TClientDataSet::SelectIndex(const AnsiString& fieldNames, const AnsiString& name, const char* property) {
  // The two ways of naming the order exclude each other; a failure to apply
  // the new one leaves the old one in force.
  AnsiString oldNames = indexFieldNames_, oldName = indexName_;
  indexFieldNames_ = fieldNames;
  indexName_ = name;
  try {
    ApplyIndexSettings();
  } catch (...) {
    indexFieldNames_ = oldNames;
    indexName_ = oldName;
    throw;
  }
  // The property is marked changed only after the new order has been applied.
  MarkChanged(property);
}

int TClientDataSet::IndexFieldCount() const {
  if (!Active()) return 0;
  // The field names of the order in force are resolved on each call; a closed data set has none.
  return static_cast<int>(GetFieldList(CurrentIndexOrder().fields).size());
}

TField* TClientDataSet::IndexFields(int index) const {
  if (!Active()) return nullptr;
  std::vector<TField*> fields = GetFieldList(CurrentIndexOrder().fields);
  return index >= 0 && static_cast<std::size_t>(index) < fields.size() ? fields[static_cast<std::size_t>(index)] : nullptr;
}

// --- cursors ---

void TClientDataSet::CloneCursor(TClientDataSet* source, bool reset, bool keepSettings) {
  if (!source || source == this) DatabaseError("Cannot clone a cursor of itself", Name());
  source->CheckActive();
  Close();
  // reset clears filtering, ordering and read-only. Otherwise, unless keepSettings is set, the
  // source's cursor settings, index definitions and index names are copied. The names are assigned
  // directly and take effect when Open applies the index settings.
  if (reset) {
    SetFiltered(false);
    SetFilter(AnsiString());
    OnFilterRecord = nullptr;
    indexName_ = indexFieldNames_ = AnsiString();
    SetIndexOrder({});
    SetReadOnly(false);
  } else if (!keepSettings) {
    CopyCursorSettings(*source);
    indexDefs_.Assign(source->indexDefs_);
    indexName_ = source->indexName_;
    indexFieldNames_ = source->indexFieldNames_;
  }
  // The provider name and both connections are taken from the source.
  providerName_ = source->providerName_;
  SetRemoteServer(source->remoteServer_);
  connection_ = source->connection_;
  // A nested source is cloned by binding to the same master field as a clone. Otherwise, any
  // master binding is dropped and this cursor opens over the source's own store and field metas.
  if (source->MasterField()) {
    BindMasterField(source->MasterField(), true);
  } else {
    if (MasterField()) BindMasterField(nullptr, false);
    cloneMetas_ = *source->metas_;
    cloneStore_ = source->Store();
  }
  try {
    Open();
  } catch (...) {
    // On failure, the store and any clone binding are released, leaving this cursor closed and
    // unbound.
    cloneStore_.reset();
    if (cloneBinding_) BindMasterField(nullptr, false);
    throw;
  }
}

}  // namespace platform
