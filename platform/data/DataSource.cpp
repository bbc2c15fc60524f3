/*
 * Connects a data set to its controls. TDataSource owns a SourceLink that turns the data set's
 * notifications into its OnStateChange, OnDataChange and OnUpdateData events, and it keeps the
 * TFieldDataLinks that controls register. Relink passes the linked data set to its own link and to
 * every field link whenever DataSet or Enabled changes or the data set is freed. TFieldDataLink
 * ties a control to one field by name, finds that field only while the data set is active, and
 * keeps a modified flag that is cleared on each data change and after each write.
 */
#include "platform/data/DataSource.h"

#include <algorithm>

#include "platform/component/ClassBuilder.h"

namespace platform {

// The data source's own watch on its data set.
class TDataSource::SourceLink : public TDataLink {
 public:
  explicit SourceLink(TDataSource& source) : source_(source) {}
  // Reports a pending edit when any field link registered with this source is modified.
  bool HasPendingEdit() const override {
    for (const TFieldDataLink* link : source_.fieldLinks_)
      if (link->IsModified()) return true;
    return false;
  }

 protected:
  void ActiveChanged() override { source_.StateMayHaveChanged(); }
  void StateChanged() override { source_.StateMayHaveChanged(); }
  void DataSetChanged() override { source_.OnDataChange(&source_, nullptr); }
  void DataSetScrolled(int) override { source_.OnDataChange(&source_, nullptr); }
  void RecordChanged(TField* field) override { source_.OnDataChange(&source_, field); }
  void LayoutChanged() override { source_.OnDataChange(&source_, nullptr); }
  void UpdateData() override { source_.OnUpdateData(&source_); }
  void DataSetDestroyed() override { source_.StateMayHaveChanged(); }

 private:
  TDataSource& source_;
};

// --- TDataSource ---

const TClassInfo& TDataSource::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TDataSource>("TDataSource", TComponent::StaticClass())
          .Boolean("AutoEdit", &TDataSource::AutoEdit, &TDataSource::SetAutoEdit).Default(true)
          .Reference("DataSet", &TDataSource::DataSet, &TDataSource::SetDataSet)
          .Boolean("Enabled", &TDataSource::Enabled, &TDataSource::SetEnabled).Default(true)
          .Event("OnStateChange", &TDataSource::OnStateChange)
          .Event("OnDataChange", &TDataSource::OnDataChange)
          .Event("OnUpdateData", &TDataSource::OnUpdateData)
          .Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TDataSource);

TDataSource::TDataSource(TComponent* owner) : TComponent(owner), link_(std::make_unique<SourceLink>(*this)) {}

// DataSourceGone clears each link's data source, so a link's later destructor never calls
// RemoveFieldLink on this freed source.
TDataSource::~TDataSource() {
  // The controls keep their link but name no data source any more.
  const std::vector<TFieldDataLink*> links = fieldLinks_;
  for (TFieldDataLink* link : links) link->DataSourceGone();
  fieldLinks_.clear();
  link_.reset();
  if (dataSet_) dataSet_->RemoveFreeNotification(this);
}

// The free notification lets Notification clear dataSet_ when the data set is destroyed.
void TDataSource::SetDataSet(TDataSet* dataSet) {
  if (dataSet_ == dataSet) return;
  if (dataSet_) dataSet_->RemoveFreeNotification(this);
  dataSet_ = dataSet;
  if (dataSet_) dataSet_->FreeNotification(this);
  MarkChanged("DataSet");
  Relink();
}

void TDataSource::SetEnabled(bool enabled) {
  // Relinks only when the Enabled value actually changed.
  if (!ChangeProperty(enabled_, enabled, "Enabled")) return;
  Relink();
}

TDataSetState TDataSource::State() const {
  TDataSet* ds = LinkedDataSet();
  return ds ? ds->State() : TDataSetState::dsInactive;
}

// Edits only when AutoEdit is on and the data set is browsing; in any other state the call does
// nothing.
void TDataSource::Edit() {
  TDataSet* ds = LinkedDataSet();
  if (autoEdit_ && ds && ds->State() == TDataSetState::dsBrowse) ds->Edit();
}

void TDataSource::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == dataSet_) {
    dataSet_ = nullptr;
    Relink();
  }
}

// Binds its own link first, then each field link (iterating a copy), then reports a state change
// if there is one.
void TDataSource::Relink() {
  TDataSet* ds = LinkedDataSet();
  link_->SetDataSet(ds);
  const std::vector<TFieldDataLink*> links = fieldLinks_;
  for (TFieldDataLink* link : links) link->SetDataSet(ds);
  StateMayHaveChanged();
}

void TDataSource::AddFieldLink(TFieldDataLink* link) {
  // A link that is already registered is not added twice.
  if (std::find(fieldLinks_.begin(), fieldLinks_.end(), link) == fieldLinks_.end()) fieldLinks_.push_back(link);
}

void TDataSource::RemoveFieldLink(TFieldDataLink* link) {
  fieldLinks_.erase(std::remove(fieldLinks_.begin(), fieldLinks_.end(), link), fieldLinks_.end());
}

// OnStateChange fires only on a real change: browse to edit fires once, and a second call while
// still in edit does nothing.
void TDataSource::StateMayHaveChanged() {
  const TDataSetState state = State();
  if (state == state_) return;
  state_ = state;
  OnStateChange(this);
}

// --- TFieldDataLink ---

TFieldDataLink::~TFieldDataLink() {
  if (dataSource_) dataSource_->RemoveFieldLink(this);
}

// Moves the registration from the old source to the new one, then binds to the new source's data
// set (nullptr when there is no source).
void TFieldDataLink::SetDataSource(TDataSource* dataSource) {
  if (dataSource_ == dataSource) return;
  if (dataSource_) dataSource_->RemoveFieldLink(this);
  dataSource_ = dataSource;
  if (dataSource_) dataSource_->AddFieldLink(this);
  SetDataSet(dataSource_ ? dataSource_->LinkedDataSet() : nullptr);
}

void TFieldDataLink::SetFieldName(const AnsiString& name) {
  if (fieldName_ == name) return;
  fieldName_ = name;
  FindField();
  Reset();
}

// Editing needs a found field, a link in edit, and a field that can be modified.
bool TFieldDataLink::Editing() const { return field_ && TDataLink::Editing() && field_->CanModify(); }

bool TFieldDataLink::CanModify() const {
  return field_ && !field_->ReadOnly() && DataSet() && DataSet()->CanModify() && field_->CanModify();
}

// Asks the source to edit only when not already editing; returns whether editing is now under way,
// which stays false with AutoEdit off.
bool TFieldDataLink::Edit() {
  if (!Editing() && CanModify() && dataSource_) dataSource_->Edit();
  return Editing();
}

void TFieldDataLink::Reset() { RecordChanged(nullptr); }

// Writes only a modified value: runs OnUpdateData, then clears the flag.
void TFieldDataLink::UpdateRecord() {
  if (!modified_) return;
  Run(OnUpdateData);
  modified_ = false;
}

void TFieldDataLink::ActiveChanged() {
  FindField();
  Run(OnActiveChange);
  Reset();
}

void TFieldDataLink::EditingChanged() { Run(OnEditingChange); }

void TFieldDataLink::RecordChanged(TField* field) {
  // A change to another field is ignored; nullptr means the whole record changed.
  if (field && field != field_) return;
  modified_ = false;
  Run(OnDataChange);
}

void TFieldDataLink::LayoutChanged() {
  FindField();
  Reset();
}

void TFieldDataLink::FocusControl(TField* field) {
  if (field && field == field_) Run(OnFocusControl);
}

void TFieldDataLink::DataSetDestroyed() {
  field_ = nullptr;
  Reset();
}

void TFieldDataLink::FindField() {
  TDataSet* ds = DataSet();
  // No field is found while the data set is inactive or the name is empty.
  field_ = ds && ds->Active() && !fieldName_.IsEmpty() ? ds->FindField(fieldName_) : nullptr;
}

void TFieldDataLink::DataSourceGone() {
  dataSource_ = nullptr;
  SetDataSet(nullptr);
}

}  // namespace platform
