/*
 * Implements the owner tree of components and its notifications. Each owner holds its components
 * as unique pointers. Insert and Remove are the only places that move ownership, and
 * InsertComponent and RemoveComponent add the notifications around them. Observers outside the
 * owner are linked both ways through freeNotifies_, and TComponentPtr watchers through watchers_;
 * the destructor unlinks both before destroying owned components and leaving its owner. Changed
 * property names gather in changes_ until TakeChanges hands them out, after string-list properties
 * are compared with their last lines.
 */
#include "platform/component/Component.h"

#include <algorithm>
#include <atomic>
#include <cassert>

#include "platform/core/FloatFormat.h"
#include "platform/core/StringList.h"
#include "platform/component/ClassBuilder.h"
#include "platform/component/ComponentPtr.h"

namespace platform {

namespace {

// Pre-incremented in the constructor, so the first component gets 1 and no component gets 0.
std::atomic<std::uint64_t> lastInstanceId{0};

// Positions are 1-based bytes. The first must be an ASCII letter or underscore, and later ones may
// also be digits. "Button1" passes, while "1Button" and any name with a space or a non-ASCII byte
// fail.
bool IsValidIdent(const AnsiString& name) {
  if (name.IsEmpty()) return false;
  for (std::size_t i = 1; i <= name.Length(); ++i) {
    const unsigned char c = name.ByteAt(i);
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !(digit && i > 1)) return false;
  }
  return true;
}

// Removes every occurrence of c, not only the first.
void Erase(std::vector<TComponent*>& list, TComponent* c) {
  list.erase(std::remove(list.begin(), list.end(), c), list.end());
}

}  // namespace

const TClassInfo& TComponent::StaticClass() {
  // Publishes Name and Tag; only Tag declares a default, 0.
  static const TClassInfo info = TClassBuilder<TComponent>("TComponent", TPersistent::StaticClass())
                                     .String("Name", &TComponent::Name, &TComponent::SetName)
                                     .Integer("Tag", &TComponent::Tag, &TComponent::SetTag)
                                     .Default(0)
                                     .Build();
  return info;
}

TComponent::TComponent(TComponent* owner) : instanceId_(++lastInstanceId) {
  if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  // csDestroying is set on the whole subtree first, so MarkChanged ignores whatever the rest of
  // destruction changes.
  BeginDestroy();
  ClearWatchers();
  // Observers elsewhere learn that this component goes; each forgets it.
  while (!freeNotifies_.empty()) {
    // Popped before the observer is told. The observer's Notification then calls
    // RemoveFreeNotification without finding it again, and the Erase drops this component from the
    // observer's list.
    TComponent* observer = freeNotifies_.back();
    freeNotifies_.pop_back();
    observer->Notification(this, opRemove);
    Erase(observer->freeNotifies_, this);
  }
  // Owned components go first. Leaving the owner afterwards tells the owner and its other
  // components, through opRemove.
  DestroyComponents();
  if (owner_) owner_->RemoveComponent(this);
}

void TComponent::SetName(const AnsiString& name) {
  // The equality test is exact, so a change of case goes on to the checks, where FindComponent
  // finds this component itself and lets it pass.
  if (name == name_) return;
  if (!name.IsEmpty() && !IsValidIdent(name))
    throw EComponentError("'" + name + "' is not a valid component name");
  // Checked before name_ changes, so a refused name leaves the old one in place.
  if (owner_ && !name.IsEmpty()) {
    TComponent* other = owner_->FindComponent(name);
    if (other && other != this) throw EComponentError("A component named " + name + " already exists");
  }
  name_ = name;
  MarkChanged("Name");
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount()) throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  return components_[static_cast<std::size_t>(index)].get();
}

int TComponent::ComponentIndex() const {
  if (!owner_) return -1;
  for (std::size_t i = 0; i < owner_->components_.size(); ++i)
    if (owner_->components_[i].get() == this) return static_cast<int>(i);
  return -1;
}

TComponent* TComponent::FindComponent(const AnsiString& name) const {
  // Unnamed components never match, not even each other.
  if (name.IsEmpty()) return nullptr;
  for (const auto& c : components_)
    if (SameText(c->name_, name)) return c.get();
  return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
  assert(component && component != this);
  // Already owned here: nothing is done and nothing is notified.
  if (component->owner_ == this) return;
  // The name is checked before the component leaves its old owner, so a clash leaves it where it
  // was.
  if (!component->name_.IsEmpty() && FindComponent(component->name_))
    throw EComponentError("A component named " + component->name_ + " already exists");
  if (component->owner_) component->owner_->RemoveComponent(component);
  Insert(component);
  if (Designing()) component->SetDesigning(true);
  // Reaches this owner and, through its Notification, every owned component, the new one included.
  Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  assert(component && component->owner_ == this);
  // Notified before removal, so the leaving component is still in the list the notification walks.
  Notification(component, opRemove);
  Remove(component);
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    // The last is taken first, so components go in reverse creation order. The delete then finds
    // owner_ already null and skips RemoveComponent.
    TComponent* c = components_.back().get();
    // Only components that asked for notifications are announced; the
    // others simply go with their owner.
    if (c->state_.Contains(csFreeNotification)) RemoveComponent(c);
    else Remove(c);
    delete c;
  }
}

void TComponent::FreeNotification(TComponent* observer) {
  assert(observer);
  if (observer == this) return;
  // Observers with the same owner are not recorded, because the owner's Notification already
  // reaches them. The mutual call stops: A.FreeNotification(B) adds B to A, then A to B, and the
  // third call finds B present. The flag is set either way, so DestroyComponents announces this
  // component.
  if (!owner_ || observer->owner_ != owner_) {
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), observer) == freeNotifies_.end()) {
      freeNotifies_.push_back(observer);
      observer->FreeNotification(this);
    }
  }
  state_.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* observer) {
  if (!observer) return;
  Erase(freeNotifies_, observer);
  Erase(observer->freeNotifies_, this);
}

void TComponent::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component) RemoveFreeNotification(component);
  // Owned components hear about their siblings; the list may shrink while
  // they react, so it is walked by index from the end.
  for (std::size_t i = components_.size(); i > 0; --i) {
    // Skips indexes past the end when an earlier reaction deleted components.
    if (i > components_.size()) continue;
    components_[i - 1]->Notification(component, operation);
  }
}

void TComponent::BeginDestroy() {
  // Repeated calls do nothing, so a descendant's earlier call makes the destructor's call a no-op.
  if (Destroying()) return;
  state_.Include(csDestroying);
  for (const auto& c : components_) c->BeginDestroy();
}

void TComponent::SetDesigning(bool on, bool withChildren) {
  if (on) state_.Include(csDesigning);
  else state_.Exclude(csDesigning);
  if (withChildren)
    for (const auto& c : components_) c->SetDesigning(on, true);
}

void TComponent::SetLoadingState(bool loading, bool reading) {
  if (loading) state_.Include(csLoading);
  else state_.Exclude(csLoading);
  if (reading) state_.Include(csReading);
  else state_.Exclude(csReading);
}

// Only csLoading is cleared; csReading keeps whatever SetLoadingState left.
void TComponent::Loaded() { state_.Exclude(csLoading); }

void TComponent::MarkChanged(const AnsiString& propertyName) {
  // Empty names and marks made during destruction are dropped. A name already marked keeps its
  // first position.
  if (Destroying() || propertyName.IsEmpty()) return;
  if (std::find(changes_.begin(), changes_.end(), propertyName) == changes_.end()) changes_.push_back(propertyName);
}

std::vector<AnsiString> TComponent::TakeChanges() {
  // String-list differences are marked first, so they join this batch.
  CompareStringLists();
  std::vector<AnsiString> taken;
  taken.swap(changes_);
  return taken;
}

bool TComponent::IsChanged(const AnsiString& propertyName) const {
  // Exact comparison, unlike component names.
  return std::find(changes_.begin(), changes_.end(), propertyName) != changes_.end();
}

void TComponent::CompareStringLists() {
  for (const TPropInfo* p : ClassType().Properties()) {
    if (!p->PropType().IsStringList() || p->IsReference()) continue;
    const auto* list = dynamic_cast<const TStringList*>(p->GetObject(*this));
    if (!list) continue;
    std::vector<AnsiString> lines;
    lines.reserve(static_cast<std::size_t>(list->Count()));
    for (int i = 0; i < list->Count(); ++i) lines.push_back((*list)[i]);
    // A list never taken before is compared with an empty one: lists start
    // empty when their component is made.
    std::vector<AnsiString>& last = listLines_[p->Name()];
    if (last != lines) {
      last = std::move(lines);
      MarkChanged(p->Name());
    }
  }
}

void TComponent::Insert(TComponent* component) {
  // Takes ownership of a raw pointer with no name check or notification; callers add those.
  components_.emplace_back();
  components_.back().reset(component);
  component->owner_ = this;
}

void TComponent::Remove(TComponent* component) {
  auto it = std::find_if(components_.begin(), components_.end(),
                         [component](const auto& p) { return p.get() == component; });
  assert(it != components_.end());
  // Released before erasing, so the vector does not delete the component; the caller owns it
  // afterwards.
  it->release();
  components_.erase(it);
  component->owner_ = nullptr;
}

void TComponent::ClearWatchers() {
  // Every TComponentPtr watching this component reads nullptr from then on.
  for (TComponentPtrBase* w : watchers_) w->component_ = nullptr;
  watchers_.clear();
}

void TComponentPtrBase::Watch(TComponent* component) {
  if (component == component_) return;
  // Unregisters from the previous component before registering with the new one, so the watcher
  // stays only in the list of the component it points to.
  if (component_) {
    auto& list = component_->watchers_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  component_ = component;
  if (component_) component_->watchers_.push_back(this);
}

std::vector<TComponentChanges> CollectChanges(TComponent& root) {
  std::vector<TComponentChanges> all;
  std::vector<AnsiString> own = root.TakeChanges();
  if (!own.empty()) all.push_back({&root, std::move(own)});
  // Depth first: root, then each owned component's whole subtree in creation order.
  for (int i = 0; i < root.ComponentCount(); ++i) {
    std::vector<TComponentChanges> below = CollectChanges(*root.Components(i));
    all.insert(all.end(), std::make_move_iterator(below.begin()), std::make_move_iterator(below.end()));
  }
  return all;
}

}  // namespace platform
