/*
 * Implements the runtime class metadata. TPropInfo reads and writes a property through the access
 * closures set up for its type kind. TClassInfo indexes its own properties and handlers by
 * upper-cased name. Lookups walk the parent chain from the class itself upward. Each class
 * registers with its module once its indexes are built.
 */
#include "platform/component/ClassInfo.h"

#include <cassert>

#include "platform/component/LibModule.h"
#include "platform/component/Persistent.h"

namespace platform {

namespace {

// Upper-casing makes lookups ignore case, so "caption" and "Caption" share one key.
std::string Key(const AnsiString& name) { return UpperCase(name).Bytes(); }

}  // namespace

// A property is writable only if the setter closure for its kind was supplied; a builder given
// nullptr as setter leaves it empty.
bool TPropInfo::IsWritable() const {
  switch (Kind()) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkChar:
    case TTypeKind::tkEnumeration:
    case TTypeKind::tkSet:
      return static_cast<bool>(access_.setOrd);
    case TTypeKind::tkFloat:
      return static_cast<bool>(access_.setFloat);
    case TTypeKind::tkString:
      return static_cast<bool>(access_.setStr);
    case TTypeKind::tkClass:
      return static_cast<bool>(access_.setObject);
    case TTypeKind::tkMethod:
      return static_cast<bool>(access_.setMethod);
  }
  return false;
}

std::int64_t TPropInfo::GetOrd(const TPersistent& instance) const {
  assert(access_.getOrd);
  return access_.getOrd(instance);
}

void TPropInfo::SetOrd(TPersistent& instance, std::int64_t value) const {
  assert(access_.setOrd);
  access_.setOrd(instance, value);
}

double TPropInfo::GetFloat(const TPersistent& instance) const {
  assert(access_.getFloat);
  return access_.getFloat(instance);
}

void TPropInfo::SetFloat(TPersistent& instance, double value) const {
  assert(access_.setFloat);
  access_.setFloat(instance, value);
}

AnsiString TPropInfo::GetStr(const TPersistent& instance) const {
  assert(access_.getStr);
  return access_.getStr(instance);
}

void TPropInfo::SetStr(TPersistent& instance, const AnsiString& value) const {
  assert(access_.setStr);
  access_.setStr(instance, value);
}

TObject* TPropInfo::GetObject(const TPersistent& instance) const {
  assert(access_.getObject);
  return access_.getObject(instance);
}

bool TPropInfo::SetObject(TPersistent& instance, TObject* value) const {
  assert(access_.setObject);
  return access_.setObject(instance, value);
}

TMethod TPropInfo::GetMethod(const TPersistent& instance) const {
  assert(access_.getMethod);
  return access_.getMethod(instance);
}

bool TPropInfo::SetMethod(TPersistent& instance, const TMethod& value) const {
  assert(access_.setMethod);
  // An event handler whose signature doesn't fit the property's type is refused with false, and
  // the event is left unchanged.
  if (!value.Fits(*type_->Signature())) return false;
  access_.setMethod(instance, value);
  return true;
}

bool TPropInfo::IsDefault(const TPersistent& instance) const {
  // A property counts as default only when a default of the matching kind was set. With no
  // default, it is never default.
  if (const auto* ord = std::get_if<std::int64_t>(&default_)) return type_->IsOrdinal() && GetOrd(instance) == *ord;
  if (const auto* f = std::get_if<double>(&default_)) return Kind() == TTypeKind::tkFloat && GetFloat(instance) == *f;
  if (const auto* s = std::get_if<AnsiString>(&default_)) return Kind() == TTypeKind::tkString && GetStr(instance) == *s;
  return false;
}

TClassInfo::TClassInfo(Data data) : data_(std::move(data)) {
  for (std::size_t i = 0; i < data_.properties.size(); ++i) {
    data_.properties[i].declaringClass_ = this;
    // emplace keeps the first index on a duplicate, so in builds without asserts the earlier
    // declaration wins lookups.
    const bool added = propertyIndex_.emplace(Key(data_.properties[i].Name()), i).second;
    assert(added && "a property is declared twice in one class");
    (void)added;
  }
  for (std::size_t i = 0; i < data_.handlers.size(); ++i) {
    const bool added = handlerIndex_.emplace(Key(data_.handlers[i].Name), i).second;
    assert(added && "a handler is published twice in one class");
    (void)added;
  }
  // Checks every pair of components, ignoring case.
  for (std::size_t i = 0; i < data_.components.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      assert(!SameText(data_.components[i].Name, data_.components[j].Name) &&
             "a component is declared twice in one class");
  // Registration comes last, so the module sees complete indexes. A class built with no module,
  // like the TObject root, is not registered.
  if (data_.module) data_.module->RegisterClass(*this);
}

bool TClassInfo::InheritsFrom(const TClassInfo& ancestor) const {
  // The walk starts at this class, so a class inherits from itself.
  for (const TClassInfo* c = this; c; c = c->Parent())
    if (c == &ancestor) return true;
  return false;
}

bool TClassInfo::InheritsFrom(const AnsiString& ancestorName) const {
  for (const TClassInfo* c = this; c; c = c->Parent())
    if (SameText(c->Name(), ancestorName)) return true;
  return false;
}

std::vector<AnsiString> TClassInfo::ClassNameChain() const {
  std::vector<AnsiString> chain;
  for (const TClassInfo* c = this; c; c = c->Parent()) chain.push_back(c->Name());
  return chain;
}

const TPropInfo* TClassInfo::FindProperty(const AnsiString& name) const {
  const std::string key = Key(name);
  // The nearest class wins: a descendant's redeclaration hides the ancestor's.
  for (const TClassInfo* c = this; c; c = c->Parent()) {
    auto it = c->propertyIndex_.find(key);
    if (it != c->propertyIndex_.end()) return &c->data_.properties[it->second];
  }
  return nullptr;
}

const std::vector<const TPropInfo*>& TClassInfo::Properties() const {
  // Built once on the first call and cached; call_once keeps concurrent first calls from building
  // it twice. Properties run from the root ancestor down. For example, if TControl declares Color
  // and TLabel redeclares it with a default, the list holds TLabel's Color in TControl's slot.
  std::call_once(allPropertiesOnce_, [this] {
    std::vector<const TClassInfo*> chain;
    for (const TClassInfo* c = this; c; c = c->Parent()) chain.push_back(c);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
      for (const TPropInfo& p : (*it)->data_.properties) {
        // A descendant may declare an ancestor's property again (a default
        // or a setter of its own): the most derived declaration stands, in
        // the ancestor's place.
        bool replaced = false;
        for (const TPropInfo*& seen : allProperties_)
          if (SameText(seen->Name(), p.Name())) {
            seen = &p;
            replaced = true;
          }
        if (!replaced) allProperties_.push_back(&p);
      }
  });
  return allProperties_;
}

const THandlerInfo* TClassInfo::FindHandler(const AnsiString& name) const {
  const std::string key = Key(name);
  for (const TClassInfo* c = this; c; c = c->Parent()) {
    auto it = c->handlerIndex_.find(key);
    if (it != c->handlerIndex_.end()) return &c->data_.handlers[it->second];
  }
  return nullptr;
}

AnsiString TClassInfo::HandlerName(const TMethod& method) const {
  // Matches on the code pointer alone, nearest class first. An unassigned method or an unknown
  // code gives an empty name.
  if (!method.Assigned()) return AnsiString();
  for (const TClassInfo* c = this; c; c = c->Parent())
    for (const THandlerInfo& h : c->data_.handlers)
      if (h.Code == method.Code) return h.Name;
  return AnsiString();
}

TComponent* TClassInfo::CreateComponent(TComponent* owner) const {
  assert(CanCreateComponent());
  return data_.componentFactory(owner);
}

TCollectionItem* TClassInfo::CreateItem(TCollection* collection) const {
  assert(CanCreateItem());
  return data_.itemFactory(collection);
}

const TClassInfo& ObjectClassInfo() {
  // The root class: no parent and no module.
  static const TClassInfo info([] {
    TClassInfo::Data d;
    d.name = "TObject";
    return d;
  }());
  return info;
}

}  // namespace platform
