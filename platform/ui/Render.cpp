/*
 * Converts components into renderer-facing values and drives one renderer from the application's
 * idle handler. The RenderValue factories build tagged values, and AddProperty walks a class's
 * property table into them, flattening owned sub-objects and collections into dotted keys;
 * RenderPropertiesOf, RenderNodeOf and SnapshotOf are built on it. TRenderHost keeps one Shown
 * record per form it has reported, holding the instance ids of that form's owner tree as of the
 * previous round. Each SendChanges round first settles the forms already shown (closed, hidden, or
 * diffed by SendChangeSet), then snapshots newly visible forms; both paths take the components'
 * change marks, so each mark is sent once. Apply forwards input to the application, queuing it
 * while a round is running.
 */
#include "platform/ui/Render.h"

#include <algorithm>
#include <unordered_set>

#include "platform/core/CodePage.h"
#include "platform/core/StringList.h"
#include "platform/ui/Application.h"
#include "platform/component/ClassInfo.h"
#include "platform/component/Collection.h"
#include "platform/ui/Colors.h"
#include "platform/component/Component.h"
#include "platform/ui/Control.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Form.h"
#include "platform/component/PropertyAccess.h"
#include "platform/ui/StdCtrls.h"

namespace platform {

// Only OnText sets CodePage and Utf8; every other factory leaves them 0 and empty, and operator==
// compares them too.
RenderValue RenderValue::OfText(const AnsiString& text) {
  RenderValue v;
  v.Kind = TRenderValueKind::Text;
  v.Text = text;
  v.CodePage = ProcessCodePage();
  v.Utf8 = text.ToUtf8();
  return v;
}

RenderValue RenderValue::OfInteger(std::int64_t value, const AnsiString& text) {
  RenderValue v;
  v.Kind = TRenderValueKind::Integer;
  v.Integer = value;
  v.Text = text;
  return v;
}

RenderValue RenderValue::OfBoolean(bool value) {
  RenderValue v;
  v.Kind = TRenderValueKind::Boolean;
  v.Integer = value ? 1 : 0;
  // The text is always "True" or "False", not GetPropValue's text for the property.
  v.Text = value ? "True" : "False";
  return v;
}

RenderValue RenderValue::OfColor(std::int32_t rgb, const AnsiString& text) {
  RenderValue v;
  v.Kind = TRenderValueKind::Color;
  // Going through uint32 keeps the 32 bits without sign extension, so an rgb of -1 is stored as
  // 4294967295, not -1.
  v.Integer = static_cast<std::uint32_t>(rgb);
  v.Text = text;
  return v;
}

RenderValue RenderValue::OfFloat(const AnsiString& text) {
  RenderValue v;
  v.Kind = TRenderValueKind::Float;
  v.Text = text;
  return v;
}

RenderValue RenderValue::OfReference(std::uint64_t instanceId) {
  RenderValue v;
  v.Kind = TRenderValueKind::Reference;
  v.Integer = static_cast<std::int64_t>(instanceId);
  return v;
}

// Every field counts, so two Text values with the same bytes but different code pages differ.
bool operator==(const RenderValue& a, const RenderValue& b) {
  return a.Kind == b.Kind && a.Text == b.Text && a.CodePage == b.CodePage && a.Utf8 == b.Utf8 &&
         a.Integer == b.Integer;
}

namespace {

// Owned sub-objects are flattened this deep ("Font.Name"; a sub-object of
// a sub-object is not followed further).
constexpr int kMaxDepth = 2;

// Either the registered type object itself or any type of the same name counts as a colour.
bool IsColorType(const TTypeInfo& type) { return &type == &ColorTypeInfo() || type.Name() == "TColor"; }
bool IsBooleanType(const TTypeInfo& type) { return &type == &BooleanTypeInfo() || type.Name() == "Boolean"; }

// Writes p's value under prefix plus its name; depth is 0 for the component's own properties and
// grows by one per nested object. For example, Font at depth 0 gives prefix "Font." to its
// properties at depth 1, and an object inside Font would reach depth 2 and is not followed.
void AddProperty(RenderProperties& out, const std::string& prefix, const TPersistent& instance, const TPropInfo& p,
                 int depth) {
  const std::string key = prefix + p.Name().Bytes();
  AnsiString text;
  switch (p.Kind()) {
    case TTypeKind::tkMethod:
      return;
    case TTypeKind::tkClass: {
      TObject* object = p.GetObject(instance);
      if (p.IsReference()) {
        auto* component = dynamic_cast<TComponent*>(object);
        // A null object, or one that is not a component, is sent as id 0.
        out[key] = RenderValue::OfReference(component ? component->InstanceId() : 0);
        return;
      }
      if (auto* list = dynamic_cast<TStringList*>(object)) {
        out[key] = RenderValue::OfText(list->Text());
        return;
      }
      // A collection (status panels, list-view columns and items, a grid's
      // rows) is its count and each element's properties by index:
      // "Panels.Count", "Panels_0.Text", as property paths name them.
      if (auto* items = dynamic_cast<TIndexedItems*>(object)) {
        const int count = items->ItemCount();
        // Count is sent even when the elements are too deep to follow.
        out[key + ".Count"] = RenderValue::OfInteger(count, AnsiString(std::to_string(count).c_str()));
        if (depth + 1 >= kMaxDepth) return;
        for (int i = 0; i < count; ++i) {
          TPersistent* item = items->ItemAt(i);
          // A null element is skipped, but the index still advances, so keys keep their positions:
          // Panels_0, then Panels_2 when item 1 is null.
          if (!item) continue;
          const std::string itemKey = key + "_" + std::to_string(i) + ".";
          for (const TPropInfo* q : item->ClassType().Properties()) AddProperty(out, itemKey, *item, *q, depth + 1);
        }
        return;
      }
      auto* sub = dynamic_cast<TPersistent*>(object);
      // An object that is not persistent, or one too deep, adds no key at all.
      if (!sub || depth + 1 >= kMaxDepth) return;
      for (const TPropInfo* q : sub->ClassType().Properties()) AddProperty(out, key + ".", *sub, *q, depth + 1);
      return;
    }
    case TTypeKind::tkString: {
      AnsiString value = p.GetStr(instance);
      // A password edit's text is sent masked, one mark per byte.
      const auto* edit = depth == 0 && p.Name() == "Text" ? dynamic_cast<const TEdit*>(&instance) : nullptr;
      if (edit && edit->PasswordChar() != 0) {
        // The length is in bytes, so a double-byte character gives two marks; the Utf8 form is
        // built from the marks too.
        const std::string marks(value.Length(), edit->PasswordChar());
        value = AnsiString(marks.data(), marks.size());
      }
      out[key] = RenderValue::OfText(value);
      return;
    }
    case TTypeKind::tkFloat:
      // A float whose text cannot be read is left out of the map.
      if (GetPropValue(instance, p.Name(), text)) out[key] = RenderValue::OfFloat(text);
      return;
    case TTypeKind::tkInteger:
    case TTypeKind::tkChar:
    case TTypeKind::tkEnumeration:
    case TTypeKind::tkSet: {
      // The text comes from GetPropValue and the number from GetOrd; without the text, the
      // property is left out.
      if (!GetPropValue(instance, p.Name(), text)) return;
      const std::int64_t value = p.GetOrd(instance);
      if (p.Kind() == TTypeKind::tkInteger && IsColorType(p.PropType()))
        out[key] = RenderValue::OfColor(ColorToRGB(static_cast<TColor>(value)), text);
      else if (p.Kind() == TTypeKind::tkEnumeration && IsBooleanType(p.PropType()))
        out[key] = RenderValue::OfBoolean(value != 0);
      else
        out[key] = RenderValue::OfInteger(value, text);
      return;
    }
  }
}

// The component and its owner tree: each component before the ones it
// owns, in creation order. A form that another form owns (a dialog a
// program keeps) is a window of its own, sent when it shows: the owner's
// tree ends at it, or its controls would be sent, and their marks taken,
// as the owner's.
void CollectTree(TComponent& component, std::vector<TComponent*>& out) {
  // Pre-order: each component is pushed before the subtree of the components it owns.
  out.push_back(&component);
  for (int i = 0; i < component.ComponentCount(); ++i) {
    TComponent& owned = *component.Components(i);
    if (!dynamic_cast<TCustomForm*>(&owned)) CollectTree(owned, out);
  }
}

// The marks of the tree's components, taken, in the tree's order;
// components without marks are left out.
std::vector<TComponentChanges> TakeChanges(const std::vector<TComponent*>& tree) {
  std::vector<TComponentChanges> all;
  for (TComponent* c : tree) {
    // Taking a component's marks clears them, so a later call returns only marks made after this
    // one.
    std::vector<AnsiString> marks = c->TakeChanges();
    if (!marks.empty()) all.push_back({c, std::move(marks)});
  }
  return all;
}

}  // namespace

RenderProperties RenderPropertiesOf(const TComponent& component) {
  RenderProperties out;
  // Empty prefix and depth 0: the component's own table.
  for (const TPropInfo* p : component.ClassType().Properties()) AddProperty(out, "", component, *p, 0);
  return out;
}

RenderNode RenderNodeOf(const TComponent& component) {
  RenderNode node;
  node.InstanceId = component.InstanceId();
  node.ClassName = component.ClassType().Name();
  node.Name = component.Name();
  // ParentId stays 0 for components without a parent, or when the parent lookup gives null.
  if (component.HasParent())
    if (TComponent* parent = component.GetParentComponent()) node.ParentId = parent->InstanceId();
  node.Properties = RenderPropertiesOf(component);
  return node;
}

FormSnapshot SnapshotOf(const TComponent& form) {
  FormSnapshot snapshot;
  snapshot.FormId = form.InstanceId();
  std::vector<TComponent*> tree;
  // Only collects the tree; unlike a SendChanges round, the snapshot leaves the marks in place.
  CollectTree(const_cast<TComponent&>(form), tree);
  snapshot.Nodes.reserve(tree.size());
  for (TComponent* c : tree) snapshot.Nodes.push_back(RenderNodeOf(*c));
  return snapshot;
}

// --- TRenderHost ---

TRenderHost::TRenderHost(IRenderer& renderer) : renderer_(renderer) {
  // The handler captures this; the destructor clears it, so it cannot run on a destroyed host.
  Application().SetIdleHandler([this] { SendChanges(); });
}

TRenderHost::~TRenderHost() { Application().SetIdleHandler(nullptr); }

bool TRenderHost::Shows(std::uint64_t formId) const {
  // A linear search over the forms shown.
  return std::any_of(shown_.begin(), shown_.end(), [&](const auto& s) { return s->FormId == formId; });
}

void TRenderHost::SendChanges() {
  // A renderer's callback that runs a nested loop reaches the idle
  // handler again; that round is this one.
  if (sending_) return;
  sending_ = true;
  try {
    for (auto it = shown_.begin(); it != shown_.end();) {
      Shown& s = **it;
      // A form pointer that is empty, or a form being destroyed, is reported closed.
      if (!s.Form || s.Form->Destroying()) {
        const std::uint64_t id = s.FormId;
        // The record is erased before the renderer is called, so Shows is already false inside
        // OnFormClosed and OnFormHidden.
        it = shown_.erase(it);
        renderer_.OnFormClosed(id);
      } else if (!s.Form->Visible()) {
        const std::uint64_t id = s.FormId;
        it = shown_.erase(it);
        renderer_.OnFormHidden(id);
      } else {
        SendChangeSet(s);
        ++it;
      }
    }
    TScreen& screen = Screen();
    for (int i = 0; i < screen.FormCount(); ++i) {
      TCustomForm* form = screen.Forms(i);
      if (!form || form->Destroying() || !form->Visible() || Shows(form->InstanceId())) continue;
      auto s = std::make_unique<Shown>();
      s->Form = form;
      s->FormId = form->InstanceId();
      FormSnapshot snapshot = SnapshotOf(*form);
      // The snapshot's node order is CollectTree's, so Known matches the order SendChangeSet
      // compares against.
      for (const RenderNode& node : snapshot.Nodes) s->Known.push_back(node.InstanceId);
      std::vector<TComponent*> tree;
      CollectTree(*form, tree);
      // Dropping these marks keeps the next round from resending, as changes, values the snapshot
      // already carries.
      TakeChanges(tree);  // the snapshot holds them
      // The record is added before OnFormShown, so Shows is true during the callback.
      shown_.push_back(std::move(s));
      renderer_.OnFormShown(snapshot);
    }
  } catch (...) {
    // Clears the flag before rethrowing, or every later round would return at once.
    sending_ = false;
    throw;
  }
  sending_ = false;
}

void TRenderHost::SendChangeSet(Shown& shown) {
  std::vector<TComponent*> tree;
  CollectTree(*shown.Form, tree);
  // Lookups against the previous round's ids; the tree gives this round's ids.
  const std::unordered_set<std::uint64_t> known(shown.Known.begin(), shown.Known.end());

  ChangeSet changes;
  changes.FormId = shown.FormId;
  std::unordered_set<std::uint64_t> now;
  std::vector<std::uint64_t> order;
  order.reserve(tree.size());
  for (TComponent* c : tree) {
    now.insert(c->InstanceId());
    order.push_back(c->InstanceId());
    // A component not in Known is sent whole as created.
    if (!known.count(c->InstanceId())) changes.Created.push_back(RenderNodeOf(*c));
  }
  for (TComponentChanges& marked : TakeChanges(tree)) {
    if (!known.count(marked.Component->InstanceId())) continue;  // sent whole as created
    RenderChange change;
    change.InstanceId = marked.Component->InstanceId();
    const TClassInfo& cls = marked.Component->ClassType();
    for (const AnsiString& name : marked.Properties)
      if (const TPropInfo* p = cls.FindProperty(name)) AddProperty(change.Properties, "", *marked.Component, *p, 0);
    if (!change.Properties.empty()) changes.Changed.push_back(std::move(change));
  }
  // Ids known last round but absent now went. For example, Known {1,2,3} with tree {1,3,4} gives
  // Created 4 and Destroyed 2.
  for (std::uint64_t id : shown.Known)
    if (!now.count(id)) changes.Destroyed.push_back(id);
  shown.Known = std::move(order);
  // The renderer hears nothing for a form on which nothing changed.
  if (!changes.Empty()) renderer_.OnChanges(changes);
}

bool TRenderHost::Apply(const RenderInput& input) {
  TApplication& app = Application();
  if (sending_) {
    // While a round is running, the input is queued through a weak pointer to self_; if the host
    // is gone when it runs, the lock fails and the input is dropped. The answer is true whatever
    // dispatch later decides.
    app.QueueCall([self = std::weak_ptr<TRenderHost*>(self_), input] {
      if (auto host = self.lock()) (*host)->Apply(input);
    });
    return true;
  }
  switch (input.Kind) {
    case TRenderInputKind::Menu:
    case TRenderInputKind::Bounds:
    case TRenderInputKind::Hover: {
      // What the user can only reach on a form the renderer shows.
      TCustomForm* form = nullptr;
      // Menu, bounds and hover input pass only when the target resolves to a form this host shows.
      if (!app.FindInputTarget(input.TargetId, &form) || !form || !Shows(form->InstanceId())) return false;
      break;
    }
    default:
      break;
  }
  return app.DispatchInput(input);
}

}  // namespace platform
