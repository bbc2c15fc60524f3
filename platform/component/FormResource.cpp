/*
 * Reads a chain of textual form resources, oldest ancestor first, into one component instance.
 * ResourceReader parses each resource and checks its root header. It then finds or creates each
 * child component and assigns properties by their published type kind. References to components
 * are queued and resolved at the end of each resource. After the whole chain, the components the
 * class declares are filled in, and Finish runs Loaded and ReadCompleted. Any failure before
 * Finish makes Abandon reset the loading state of every component read, and the exception is
 * rethrown. DeclaredComponentFaults runs the same declared-component check without an instance, by
 * parsing the chain alone.
 */
#include "platform/component/FormResource.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <map>
#include <set>

#include "platform/core/AsciiCase.h"
#include "platform/core/CodePage.h"
#include "platform/core/FloatFormat.h"
#include "platform/core/StringList.h"
#include "platform/component/Collection.h"
#include "platform/component/ComponentPtr.h"
#include "platform/component/PropertyAccess.h"
#include "platform/component/ResourceParser.h"

namespace platform {

using resource_detail::Item;
using resource_detail::ObjectDecl;
using resource_detail::Property;
using resource_detail::Value;

namespace {

// Resource texts are program texts: code page 936 whatever the process
// code page is, as the module's literals are.
constexpr unsigned kProgramCodePage = 936;

// Quotes text for error messages; the std::string overload takes raw resource bytes.
AnsiString Q(const std::string& s) { return AnsiString("'") + AnsiString::FromBytes(s) + "'"; }
AnsiString Q(const AnsiString& s) { return "'" + s + "'"; }

// The components cls and its ancestors declare, checked against what a
// resource creates (classOf: the class of the component of a name, null
// when there is none); each fault is told in the loader's words.
void CheckDeclaredComponents(const TClassInfo& cls,
                             const std::function<const TClassInfo*(const AnsiString& name)>& classOf,
                             const std::function<void(const AnsiString& fault)>& fault) {
  // Walks cls and then each ancestor until Parent is null. Reporting goes through the callback, so
  // a callback that throws stops at the first fault, while one that collects gets them all.
  for (const TClassInfo* c = &cls; c; c = c->Parent())
    for (const TComponentInfo& declared : c->OwnComponents()) {
      const TClassInfo* found = classOf(declared.Name);
      if (!found) {
        if (!declared.Optional)
          fault(c->Name() + " declares component " + Q(declared.Name) + ", which the resources of " + cls.Name() +
                " do not create");
      } else if (!found->InheritsFrom(*declared.Class)) {
        fault("component " + Q(declared.Name) + " is a " + found->Name() + "; " + c->Name() + " declares it a " +
              declared.Class->Name());
      }
    }
}

// Every object a parsed resource declares below its root, by upper-cased
// name, with its class name (a later resource of the chain overrides).
void CollectDeclarations(const resource_detail::ObjectDecl& decl, std::map<std::string, std::string>& into) {
  // Recurses into every depth, and keys are upper-cased so lookups ignore ASCII case. Children
  // with an empty class name are skipped. std::map assignment lets a later resource's entry
  // replace an earlier one.
  for (const resource_detail::ObjectDecl& child : decl.children) {
    if (!child.className.empty()) into[UpperAscii(child.name)] = child.className;
    CollectDeclarations(child, into);
  }
}

// For example "Font.Style" gives {"Font","Style"}, "A..B" gives {"A","","B"}, and an empty path
// gives one empty part.
std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = path.find('.', start);
    parts.push_back(path.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) return parts;
    start = dot + 1;
  }
}

}  // namespace

EResourceError::EResourceError(const AnsiString& resourceName, int line, const AnsiString& reason)
    : Exception("Form resource " + resourceName + (line > 0 ? ", line " + IntToStr(line) : AnsiString()) + ": " +
                reason),
      resourceName_(resourceName),
      line_(line),
      reason_(reason) {}

// Returns -1, 0 or 1 and compares dotted parts numerically, so "1.10" is greater than "1.9".
// Missing trailing parts count as zero, so "1.2" equals "1.2.0".
int CompareVersions(std::string_view a, std::string_view b, bool* ok) {
  auto parts = [](std::string_view v, bool& good) {
    std::vector<long long> out;
    good = !v.empty();
    std::size_t start = 0;
    while (good) {
      const std::size_t dot = v.find('.', start);
      const std::string_view part = v.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
      // An empty part (as in "1..2" or "1.") or one longer than 9 digits makes the version
      // invalid. The 9-digit cap keeps n far inside long long.
      if (part.empty() || part.size() > 9) good = false;
      long long n = 0;
      for (char c : part) {
        if (c < '0' || c > '9') good = false;
        n = n * 10 + (c - '0');
      }
      out.push_back(n);
      if (dot == std::string_view::npos) break;
      start = dot + 1;
    }
    return out;
  };
  bool goodA = false, goodB = false;
  const std::vector<long long> x = parts(a, goodA);
  const std::vector<long long> y = parts(b, goodB);
  // ok may be null. Invalid input also returns 0, so only ok tells "equal" apart from
  // "unreadable".
  if (ok) *ok = goodA && goodB;
  if (!goodA || !goodB) return 0;
  // Example: "2.1" against "2.1.3" reaches i = 2 with p = 0 and q = 3, giving -1.
  for (std::size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
    const long long p = i < x.size() ? x[i] : 0;
    const long long q = i < y.size() ? y[i] : 0;
    if (p != q) return p < q ? -1 : 1;
  }
  return 0;
}

// Reads the resources of one instance, oldest first, and keeps what
// outlives one resource: the components read (for Loaded).
class ResourceReader {
 public:
  // Holds references, so root and classes must outlive the reader.
  ResourceReader(TComponent& root, const TLibModule& classes) : root_(root), classes_(classes) {}

  // declared_ is cleared for each resource, because every descendant resource names its inherited
  // components again. The root is noted only for the first resource, so it stays first in loaded_.
  void Read(const TFormResource& resource, bool first) {
    resourceName_ = resource.Name;
    declared_.clear();
    fixups_.clear();
    const ObjectDecl decl =
        resource_detail::ParseResource(resource.Text(), classes_.FrameworkVersion().View(), resource.Name);
    if (first) NoteLoaded(&root_);
    Root(decl, first);
    // References are resolved per resource: a later resource may replace
    // the collection items a reference was read into.
    ResolveFixups();
  }

  // Fills the components the root's class and its ancestors declare
  // (ClassInfo.h) with the components of those names.
  void FillDeclaredComponents() {
    // The check looks up the components actually owned by root_. Error throws, so the first fault
    // ends the fill.
    CheckDeclaredComponents(root_.ClassType(), [this](const AnsiString& name) -> const TClassInfo* {
      const TComponent* c = root_.FindComponent(name);
      return c ? &c->ClassType() : nullptr;
    }, [this](const AnsiString& fault) { Error(0, fault); });
    for (const TClassInfo* cls = &root_.ClassType(); cls; cls = cls->Parent())
      for (const TComponentInfo& declared : cls->OwnComponents()) {
        // c is null here only for an optional declared component that no resource created, since
        // the check above already rejected missing required ones.
        TComponent* c = root_.FindComponent(declared.Name);
        if (!declared.Set(root_, c))
          Error(0, "component " + Q(declared.Name) + " (" + c->ClassName() + ") does not fit the member of " +
                       cls->Name() + " it is declared for");
      }
  }

  // Loaded runs in the order components were first read, root first, and then ReadCompleted runs
  // for all of them. Null entries are components destroyed meanwhile and are skipped.
  void Finish() {
    for (auto& c : loaded_)
      if (c) c->SetLoadingState(true, false);
    std::size_t i = 0;
    try {
      for (; i < loaded_.size(); ++i)
        if (loaded_[i]) loaded_[i]->Loaded();
      for (auto& c : loaded_)
        if (c) c->ReadCompleted();
    } catch (...) {
      // Resets the failing component and those not yet reached. If ReadCompleted throws, i already
      // equals the size, so no state is reset.
      for (; i < loaded_.size(); ++i)
        if (loaded_[i]) loaded_[i]->SetLoadingState(false, false);
      throw;
    }
  }

  // Runs from the failure path of ReadComponentResources before rethrowing.
  void Abandon() noexcept {
    for (auto& c : loaded_)
      if (c) c->SetLoadingState(false, false);
  }

 private:
  // A reference property of instance, recorded by component name and resolved after the whole
  // resource is read. line locates errors.
  struct Fixup {
    TPersistent* instance;
    const TPropInfo* property;
    std::string name;
    int line;
  };

  // Always throws; [[noreturn]] lets callers use a pointer right after an "if (!p) Error(...)"
  // check.
  [[noreturn]] void Error(int line, const AnsiString& reason) const {
    throw EResourceError(resourceName_, line, reason);
  }

  // A linear scan keeps each component in loaded_ once. SetLoadingState(true, true) is applied
  // only on its first noting.
  void NoteLoaded(TComponent* c) {
    for (const auto& seen : loaded_)
      if (seen.get() == c) return;
    c->SetLoadingState(true, true);
    loaded_.emplace_back(c);
  }

  void Declare(TComponent* c, const ObjectDecl& decl) {
    // A second declaration of the same component within one resource is an error.
    if (!declared_.insert(c).second) Error(decl.line, "component " + Q(decl.name) + " is declared twice");
  }

  void Root(const ObjectDecl& decl, bool first) {
    // The first resource must begin with object; every later one must begin with inherited.
    if (first == decl.inherited)
      Error(decl.line, first ? AnsiString("the oldest resource of a class begins with object, not inherited")
                             : AnsiString("a descendant's resource begins with inherited, not object"));
    const AnsiString className = AnsiString::FromBytes(decl.className);
    // The class name must match the resource's name ignoring case, and the root must be that class
    // or a descendant.
    if (!SameText(className, resourceName_))
      Error(decl.line, "the resource of " + resourceName_ + " describes class " + className);
    if (!root_.InheritsFrom(className))
      Error(decl.line, "the resource describes " + className + ", but the component is a " + root_.ClassName());
    Declare(&root_, decl);
    // UniqueRootName lets several instances of a form share an owner.
    Guarded(decl.line, [&] { root_.SetName(UniqueRootName(AnsiString::FromBytes(decl.name))); });
    Properties(root_, decl.properties);
    for (const ObjectDecl& child : decl.children) Object(child, &root_);
  }

  // A second instance of a form with the same owner is named frmX_1.
  AnsiString UniqueRootName(const AnsiString& name) const {
    // Example: the owner already has another frmX and frmX_1, so this yields frmX_2. A name held
    // by the root itself is kept, and without an owner the name is returned unchanged.
    TComponent* owner = root_.Owner();
    if (!owner) return name;
    AnsiString candidate = name;
    for (int n = 1;; ++n) {
      TComponent* other = owner->FindComponent(candidate);
      if (!other || other == &root_) return candidate;
      candidate = name + "_" + IntToStr(n);
    }
  }

  void Object(const ObjectDecl& decl, TComponent* parent) {
    const AnsiString name = AnsiString::FromBytes(decl.name);
    const AnsiString className = AnsiString::FromBytes(decl.className);
    TComponent* c = root_.FindComponent(name);
    // An inherited entry must match its component's class name exactly, not just a class the
    // component inherits from.
    if (decl.inherited) {
      if (!c) Error(decl.line, "inherited component " + Q(name) + " is not in the ancestor's resources");
      if (!c->ClassNameIs(className))
        Error(decl.line, "component " + Q(name) + " is a " + c->ClassName() + ", not a " + className);
    } else {
      if (c) Error(decl.line, "a component named " + Q(name) + " already exists");
      const TClassInfo* cls = FindClass(className.View(), classes_);
      if (!cls) Error(decl.line, "unknown class " + Q(className));
      if (!cls->InheritsFrom(TComponent::StaticClass()) || !cls->CanCreateComponent())
        Error(decl.line, "class " + className + " cannot be created from a resource");
      Guarded(decl.line, [&] {
        // The new component gets the root as the argument to CreateComponent. Noting it before
        // SetName means that if renaming throws, Abandon still resets it.
        c = cls->CreateComponent(&root_);
        NoteLoaded(c);
        c->SetName(name);
      });
    }
    Declare(c, decl);
    // Inherited components were usually noted by an earlier resource of the same reader. The
    // duplicate check makes this call harmless on both paths.
    NoteLoaded(c);
    Guarded(decl.line, [&] {
      // The parent comes from nesting in the resource, and it is changed only when the component
      // has a parent and it differs.
      if (c->HasParent() && c->GetParentComponent() != parent) c->SetParentComponent(parent);
    });
    // Properties are set before children are read, so children see their parent already
    // configured.
    Properties(*c, decl.properties);
    for (const ObjectDecl& child : decl.children) Object(child, c);
  }

  void Properties(TPersistent& target, const std::vector<Property>& properties) {
    // Duplicates are found, ignoring case, before anything is assigned, so a repeated path sets
    // nothing.
    for (std::size_t i = 0; i < properties.size(); ++i)
      for (std::size_t j = 0; j < i; ++j)
        if (SameText(AnsiString::FromBytes(properties[i].path), AnsiString::FromBytes(properties[j].path)))
          Error(properties[i].line, "property " + Q(properties[i].path) + " is set twice");
    for (const Property& p : properties) Guarded(p.line, [&] { PropertyLine(target, p); });
  }

  // Runs f; exceptions other than the reader's own become EResourceError
  // at line.
  template <typename F>
  void Guarded(int line, F&& f) {
    // Reader errors pass unchanged and keep their own, more precise line. Other Exception types
    // are rewrapped at this line. Exceptions not derived from Exception propagate untouched.
    try {
      f();
    } catch (const EResourceError&) {
      throw;
    } catch (const Exception& e) {
      Error(line, e.Message());
    }
  }

  void PropertyLine(TPersistent& target, const Property& p) {
    const std::vector<std::string> segments = SplitPath(p.path);
    TPersistent* current = &target;
    // Every segment but the last must be an owned sub-object. For example, "Font.Style" reaches
    // the Font object through its class property and then sets Style on it.
    for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
      const AnsiString segment = AnsiString::FromBytes(segments[i]);
      const TPropInfo* prop = GetPropInfo(*current, segment);
      if (!prop) Error(p.line, "unknown property " + Q(segment) + " of " + current->ClassName());
      if (prop->Kind() != TTypeKind::tkClass || prop->IsReference())
        Error(p.line, "property " + Q(segment) + " of " + current->ClassName() + " is not a sub-object");
      auto* next = dynamic_cast<TPersistent*>(prop->GetObject(*current));
      if (!next) Error(p.line, "property " + Q(segment) + " of " + current->ClassName() + " holds no object");
      current = next;
    }
    const AnsiString last = AnsiString::FromBytes(segments.back());
    const TPropInfo* prop = GetPropInfo(*current, last);
    if (!prop) Error(p.line, "unknown property " + Q(last) + " of " + current->ClassName());
    Assign(*current, *prop, p.value);
  }

  // Converts UTF-8 to wide text and then to code page 936. Any character that code page cannot
  // hold is an error, not silently replaced.
  AnsiString ProgramText(const std::string& utf8, int line) const {
    bool replaced = false;
    const std::string bytes = FromWide(Utf8ToWide(utf8), kProgramCodePage, &replaced);
    if (replaced) Error(line, "text " + Q(utf8) + " has characters code page 936 does not have");
    return AnsiString::FromBytes(bytes);
  }

  // Called after the value is validated, so a wrongly typed value is reported before
  // read-only-ness.
  void RequireWritable(const TPropInfo& prop, int line) const {
    if (!prop.IsWritable()) Error(line, "property " + prop.Name() + " is read-only");
  }

  void Assign(TPersistent& target, const TPropInfo& prop, const Value& v) {
    const int line = v.line;
    const TTypeInfo& type = prop.PropType();
    auto takes = [&](const char* expected) {
      Error(line, "property " + prop.Name() + " (" + type.Name() + ") takes " + expected);
    };
    auto identifier = [&]() { return AnsiString::FromBytes(v.text); };
    switch (prop.Kind()) {
      // Accepts a literal or, when the type has an identifier map, an identifier. The range check
      // uses the type's MinValue and MaxValue.
      case TTypeKind::tkInteger: {
        std::int64_t value = 0;
        if (v.kind == Value::Kind::Integer) {
          value = v.integer;
        } else if (v.kind == Value::Kind::Identifier && type.HasIdentMap()) {
          if (!type.IdentToInt(identifier(), value))
            Error(line, "unknown identifier " + Q(v.text) + " for " + type.Name());
        } else {
          takes(type.HasIdentMap() ? "a number or an identifier" : "a number");
        }
        if (value < type.MinValue() || value > type.MaxValue())
          Error(line, IntToStr(value) + " is out of the range of " + type.Name());
        RequireWritable(prop, line);
        prop.SetOrd(target, value);
        return;
      }
      case TTypeKind::tkChar: {
        if (v.kind != Value::Kind::String) takes("one character");
        const AnsiString text = ProgramText(v.text, line);
        // The converted text must have length 1; ByteAt then reads its first byte, counted from 1.
        if (text.Length() != 1) takes("one character");
        RequireWritable(prop, line);
        prop.SetOrd(target, text.ByteAt(1));
        return;
      }
      case TTypeKind::tkEnumeration: {
        if (v.kind != Value::Kind::Identifier) takes("an identifier");
        const std::int64_t value = type.EnumValue(identifier());
        // EnumValue returns a negative value for an unknown name.
        if (value < 0) Error(line, "unknown identifier " + Q(v.text) + " for " + type.Name());
        RequireWritable(prop, line);
        prop.SetOrd(target, value);
        return;
      }
      case TTypeKind::tkSet: {
        if (v.kind != Value::Kind::Set) takes("a set [ ... ]");
        std::uint64_t bits = 0;
        // Each element sets the bit of its ordinal. For TShiftState, [ssShift, ssCtrl] gives
        // ordinals 0 and 2, so bits is 5. An empty set gives 0, and repeated elements change
        // nothing.
        for (const std::string& e : v.elements) {
          const std::int64_t ordinal = type.ElementType()->EnumValue(AnsiString::FromBytes(e));
          if (ordinal < 0) Error(line, "unknown identifier " + Q(e) + " for " + type.ElementType()->Name());
          bits |= std::uint64_t{1} << ordinal;
        }
        RequireWritable(prop, line);
        prop.SetOrd(target, static_cast<std::int64_t>(bits));
        return;
      }
      case TTypeKind::tkFloat: {
        double value = 0;
        // An integer literal is accepted for a float property and converted.
        if (v.kind == Value::Kind::Float) value = v.real;
        else if (v.kind == Value::Kind::Integer) value = static_cast<double>(v.integer);
        else takes("a number");
        RequireWritable(prop, line);
        prop.SetFloat(target, value);
        return;
      }
      case TTypeKind::tkString:
        if (v.kind != Value::Kind::String) takes("a string");
        RequireWritable(prop, line);
        prop.SetStr(target, ProgramText(v.text, line));
        return;
      case TTypeKind::tkClass:
        ObjectValue(target, prop, v);
        return;
      case TTypeKind::tkMethod: {
        if (v.kind != Value::Kind::Identifier) takes("a handler name");
        RequireWritable(prop, line);
        // nil, ignoring case, clears the event.
        if (SameText(identifier(), "nil")) {
          prop.SetMethod(target, TMethod());
          return;
        }
        // Handlers are always looked up on the root's class and bound to the root, whatever object
        // owns the event. SetMethod reports a signature mismatch by returning false.
        const THandlerInfo* handler = root_.ClassType().FindHandler(identifier());
        if (!handler) Error(line, "unknown handler " + Q(v.text) + " of " + root_.ClassName());
        if (!prop.SetMethod(target, handler->Bind(root_)))
          Error(line, "handler " + Q(v.text) + " does not fit " + prop.Name() + " (" + type.Name() + ")");
        return;
      }
    }
  }

  void ObjectValue(TPersistent& target, const TPropInfo& prop, const Value& v) {
    const int line = v.line;
    // A reference may name a component declared later in the same resource, so it is queued as a
    // fixup. nil is set at once.
    if (prop.IsReference()) {
      if (v.kind != Value::Kind::Identifier)
        Error(line, "property " + prop.Name() + " takes the name of a component");
      RequireWritable(prop, line);
      if (SameText(AnsiString::FromBytes(v.text), "nil")) {
        prop.SetObject(target, nullptr);
        return;
      }
      fixups_.push_back({&target, &prop, v.text, line});
      return;
    }
    TObject* object = prop.GetObject(target);
    if (prop.PropType().IsStringList()) {
      auto* lines = dynamic_cast<TStringList*>(object);
      if (!lines) Error(line, "property " + prop.Name() + " holds no string list");
      if (v.kind != Value::Kind::List) Error(line, "property " + prop.Name() + " takes lines ( ... )");
      // The list is replaced, not appended to, so a descendant resource overrides the ancestor's
      // lines.
      lines->Clear();
      for (const std::string& s : v.elements) lines->Add(ProgramText(s, line));
      return;
    }
    if (auto* collection = dynamic_cast<TCollection*>(object)) {
      if (v.kind != Value::Kind::Collection) Error(line, "property " + prop.Name() + " takes items < ... >");
      // BeginUpdate and EndUpdate are paired even when an item throws.
      struct UpdateScope {
        TCollection& c;
        explicit UpdateScope(TCollection& collection) : c(collection) { c.BeginUpdate(); }
        ~UpdateScope() { c.EndUpdate(); }
      } scope(*collection);
      // Existing items are cleared first, so the items of the newest resource replace the
      // ancestor's.
      collection->Clear();
      for (const Item& item : v.items) {
        TCollectionItem* added = nullptr;
        Guarded(item.line, [&] { added = collection->Add(); });
        Properties(*added, item.properties);
      }
      return;
    }
    // Any other owned object cannot take a value directly; its properties must be set with a
    // dotted path.
    Error(line, "property " + prop.Name() + " is an object: set its properties (" + prop.Name() + ".Name = ...)");
  }

  void ResolveFixups() {
    for (const Fixup& f : fixups_) {
      const AnsiString name = AnsiString::FromBytes(f.name);
      // The root is matched by its own name; any other name is looked up among the root's owned
      // components.
      TComponent* target = SameText(name, root_.Name()) ? &root_ : root_.FindComponent(name);
      if (!target) Error(f.line, "unknown component " + Q(name));
      const TClassInfo* wanted = f.property->PropType().ClassType();
      // The class check applies only when the property's type names a class.
      if (wanted && !target->InheritsFrom(*wanted))
        Error(f.line, "component " + Q(name) + " is a " + target->ClassName() + "; " + f.property->Name() +
                          " takes a " + wanted->Name());
      Guarded(f.line, [&] {
        if (!f.property->SetObject(*f.instance, target))
          Error(f.line, "component " + Q(name) + " does not fit " + f.property->Name());
      });
    }
    fixups_.clear();
  }

  TComponent& root_;
  const TLibModule& classes_;
  AnsiString resourceName_;
  // Observers that do not own their components, so a component destroyed during loading reads as
  // null instead of dangling.
  std::vector<TComponentPtr<TComponent>> loaded_;
  std::vector<Fixup> fixups_;
  std::set<const TComponent*> declared_;
};

// Example: TfrmB derives from TfrmA, which derives from TForm, with rootAncestor TForm. The chain
// is then TfrmA's resource followed by TfrmB's. Classes without a module or a resource are
// skipped, and rootAncestor is excluded.
std::vector<const TFormResource*> ResourceChain(const TClassInfo& cls, const TClassInfo& rootAncestor) {
  assert(cls.InheritsFrom(rootAncestor));
  std::vector<const TFormResource*> chain;
  for (const TClassInfo* c = &cls; c && c != &rootAncestor; c = c->Parent())
    if (c->Module())
      if (const TFormResource* r = c->Module()->FindResource(c->Name().View())) chain.push_back(r);
  std::reverse(chain.begin(), chain.end());
  return chain;
}

bool InitInheritedComponent(TComponent& instance, const TClassInfo& rootAncestor) {
  const std::vector<const TFormResource*> chain = ResourceChain(instance.ClassType(), rootAncestor);
  // Returns false, and reads nothing, when no class in the chain has a resource. Classes are
  // looked up in the instance's own module.
  if (chain.empty()) return false;
  ReadComponentResources(instance, chain, *instance.ClassType().Module());
  return true;
}

void ReadComponentResources(TComponent& instance, std::span<const TFormResource* const> chain,
                            const TLibModule& classes) {
  assert(!chain.empty());
  ResourceReader reader(instance, classes);
  // Finish stays outside the try because it resets loading state itself on failure.
  try {
    for (std::size_t i = 0; i < chain.size(); ++i) reader.Read(*chain[i], i == 0);
    reader.FillDeclaredComponents();
  } catch (...) {
    reader.Abandon();
    throw;
  }
  reader.Finish();
}

std::vector<AnsiString> DeclaredComponentFaults(const TClassInfo& cls, std::span<const TFormResource* const> chain,
                                                const TLibModule& classes) {
  // Class names are resolved through classes, and an unknown one counts as not created. Parse
  // errors still throw; only declared-component faults are collected.
  std::map<std::string, std::string> declared;
  for (const TFormResource* r : chain)
    CollectDeclarations(resource_detail::ParseResource(r->Text(), classes.FrameworkVersion().View(), r->Name), declared);
  std::vector<AnsiString> faults;
  CheckDeclaredComponents(cls, [&](const AnsiString& name) -> const TClassInfo* {
    auto it = declared.find(UpperAscii(name.View()));
    return it == declared.end() ? nullptr : FindClass(it->second, classes);
  }, [&](const AnsiString& fault) { faults.push_back(fault); });
  return faults;
}

}  // namespace platform
