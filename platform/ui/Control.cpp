/*
 * Implements TControl, the base of all controls, and TWinControl, a control that holds children. A
 * control keeps its bounds, visibility, enabling, hint settings, anchors and a parent link, and
 * SetParent keeps that link in step with the parent's child list. TWinControl adds tab order,
 * focus and realigning. Property changes flow through MarkChanged, which, outside loading and
 * outside the parent's own layout pass, records a new anchor base, realigns the parent or adjusts
 * the auto size. A ShowHint change travels down to the children that follow their parent.
 */
#include "platform/ui/Control.h"

#include <algorithm>
#include <cassert>

#include "platform/ui/Application.h"
#include "platform/component/ClassBuilder.h"
#include "platform/ui/Form.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Menus.h"

namespace platform {

const TTypeInfo& EnumTypeInfo(TAnchorKind) {
  static const TTypeInfo t = TTypeInfo::Enumeration("TAnchorKind", {"akLeft", "akTop", "akRight", "akBottom"});
  return t;
}

const TTypeInfo& SetTypeInfo(TAnchors) {
  static const TTypeInfo t = TTypeInfo::Set("TAnchors", EnumTypeInfo(TAnchorKind{}));
  return t;
}

// --- TControl ---

AnsiString GetShortHint(const AnsiString& hint) {
  // Pos is 1-based and gives 0 when there is no bar. For example, "Short|Long" gives 6, so the
  // short hint is SubString(1, 5), which is "Short", and the long hint is Mid(7), which is "Long".
  const std::size_t bar = hint.Pos("|");
  return bar ? hint.SubString(1, bar - 1) : hint;
}

AnsiString GetLongHint(const AnsiString& hint) {
  const std::size_t bar = hint.Pos("|");
  return bar ? hint.Mid(bar + 1) : hint;
}

const TClassInfo& TControl::StaticClass() {
  // Color uses ColorTypeInfo, so it accepts colour identifiers as well as numbers.
  static const TClassInfo info = TClassBuilder<TControl>("TControl", TComponent::StaticClass())
                                     .Integer("Left", &TControl::Left, &TControl::SetLeft)
                                     .Integer("Top", &TControl::Top, &TControl::SetTop)
                                     .Integer("Width", &TControl::Width, &TControl::SetWidth)
                                     .Integer("Height", &TControl::Height, &TControl::SetHeight)
                                     .Boolean("Visible", &TControl::Visible, &TControl::SetVisible)
                                     .Default(true)
                                     .Boolean("Enabled", &TControl::Enabled, &TControl::SetEnabled)
                                     .Default(true)
                                     .String("Caption", &TControl::Caption, &TControl::SetCaption)
                                     .String("Hint", &TControl::Hint, &TControl::SetHint)
                                     .Boolean("ShowHint", &TControl::ShowHint, &TControl::SetShowHint)
                                     .Default(false)
                                     .Boolean("ParentShowHint", &TControl::ParentShowHint,
                                              &TControl::SetParentShowHint)
                                     .Default(true)
                                     .Integer("Color", ColorTypeInfo(), &TControl::Color, &TControl::SetColor)
                                     .Default(clBtnFace)
                                     .Object("Font", &TControl::Font, &TControl::SetFont)
                                     .Integer("TabOrder", &TControl::TabOrder, &TControl::SetTabOrder)
                                     .Boolean("TabStop", &TControl::TabStop, &TControl::SetTabStop)
                                     .Set("Anchors", &TControl::Anchors, &TControl::SetAnchors)
                                     .Default(TAnchors{akLeft, akTop})
                                     .Reference("PopupMenu", &TControl::PopupMenu, &TControl::SetPopupMenu)
                                     .Event("OnClick", &TControl::OnClick)
                                     .Build();
  return info;
}

TControl::TControl(TComponent* owner) : TComponent(owner), font_(std::make_unique<TFont>()) {
  font_->SetOwnerProperty(this, "Font");
  Application().RegisterControl(this);
}

TControl::~TControl() {
  if (parent_) parent_->RemoveControl(this);
  Application().UnregisterControl(this);
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  // The asserts reject a parent that is the control itself or one of its descendants, which would
  // make the parent chain a loop.
  assert(parent != this);
  if (parent) {
    auto* self = dynamic_cast<TWinControl*>(this);
    assert(!self || !self->ContainsControl(parent));
    (void)self;
  }
  // The control leaves its old parent before joining the new one, and it takes the new parent's
  // ShowHint last so it follows the new parent.
  if (parent_) parent_->RemoveControl(this);
  parent_ = nullptr;
  if (parent) parent->InsertControl(this);
  MarkChanged("Parent");
  FollowParentShowHint();
}

void TControl::SetShowHint(bool v) {
  // Setting ShowHint explicitly stops the control from following its parent's value.
  ChangeProperty(parentShowHint_, false, "ParentShowHint");
  TakeShowHint(v);
}

void TControl::SetParentShowHint(bool v) {
  if (!ChangeProperty(parentShowHint_, v, "ParentShowHint")) return;
  FollowParentShowHint();
}

void TControl::FollowParentShowHint() {
  if (parentShowHint_ && parent_) TakeShowHint(parent_->ShowHint());
}

void TControl::TakeShowHint(bool v) {
  // The change stops spreading wherever the value is already equal; children with ParentShowHint
  // false keep their own value.
  if (!ChangeProperty(showHint_, v, "ShowHint")) return;
  if (auto* self = dynamic_cast<TWinControl*>(this))
    for (int i = 0; i < self->ControlCount(); ++i) self->Controls(i)->FollowParentShowHint();
}

TComponent* TControl::GetParentComponent() const { return parent_; }

void TControl::SetParentComponent(TComponent* parent) {
  // A parent that is not a windowed control throws instead of being ignored.
  auto* windowed = dynamic_cast<TWinControl*>(parent);
  // A control can only be placed inside a windowed control.
  if (parent && !windowed)
    throw EComponentError(AnsiString("Control '") + Name() + "' cannot have " + parent->Name() +
                          " as its parent");
  SetParent(windowed);
}

void TControl::SetWidth(int v) {
  if (ChangeProperty(width_, v, "Width") && !Loading()) Resize();
}

void TControl::SetHeight(int v) {
  if (ChangeProperty(height_, v, "Height") && !Loading()) Resize();
}

void TControl::SetBounds(int left, int top, int width, int height) {
  SetLeft(left);
  SetTop(top);
  bool resized = ChangeProperty(width_, width, "Width");
  // Both changes are evaluated first, so Resize runs once even when the width and the height both
  // change.
  resized = ChangeProperty(height_, height, "Height") || resized;
  if (resized && !Loading()) Resize();
}

bool TControl::Showing() const {
  for (const TControl* c = this; c; c = c->parent_)
    if (!c->visible_) return false;
  return true;
}

bool TControl::EnabledChain() const {
  for (const TControl* c = this; c; c = c->parent_)
    if (!c->enabled_) return false;
  return true;
}

// Returns nullptr when the top of the parent chain is not a form.
TCustomForm* TControl::ParentForm() const {
  const TControl* top = this;
  while (top->parent_) top = top->parent_;
  return dynamic_cast<TCustomForm*>(const_cast<TControl*>(top));
}

void TControl::Click() { OnClick(this); }

TPopupMenu* TControl::PopupMenu() const { return popupMenu_.get(); }

void TControl::SetPopupMenu(TPopupMenu* menu) {
  if (popupMenu_.get() == menu) return;
  popupMenu_ = menu;
  MarkChanged("PopupMenu");
}

void TControl::SetAnchors(TAnchors v) {
  if (!ChangeProperty(anchors_, v, "Anchors")) return;
  // The anchors keep the place the control has now (once read, for a
  // control read from a resource).
  if (!Loading()) UpdateAnchorBase();
}

// Anchors work from this record of the bounds and the parent size; without a parent, the parent
// size is 0.
void TControl::UpdateAnchorBase() {
  anchorBase_.left = left_;
  anchorBase_.top = top_;
  anchorBase_.width = width_;
  anchorBase_.height = height_;
  anchorBase_.parentWidth = parent_ ? parent_->width_ : 0;
  anchorBase_.parentHeight = parent_ ? parent_->height_ : 0;
}

void TControl::MarkChanged(const AnsiString& propertyName) {
  TComponent::MarkChanged(propertyName);
  // While destroying or loading, only the base class sees the change; Loaded sets up the anchors
  // and auto size afterwards.
  if (Destroying() || Loading()) return;
  // Bounds the parent's layout gives are not a new place of the control's
  // own: its anchors still count from where code or the resource put it.
  const bool fromLayout = parent_ && parent_->Aligning();
  if (fromLayout) return;
  if (propertyName == "Width" || propertyName == "Height" || propertyName == "Left" || propertyName == "Top") {
    UpdateAnchorBase();
    // An aligned control that moves takes its new place in the side order.
    if (parent_ && AlignOf(*this) != alNone) parent_->Realign();
  } else if (propertyName == "Parent") {
    UpdateAnchorBase();
    if (parent_ && AlignOf(*this) != alNone) parent_->Realign();
  } else if (propertyName == "Align" || propertyName == "Visible") {
    if (parent_) parent_->Realign();
  } else if (propertyName == "Caption" || propertyName == "Font" || propertyName == "AutoSize" ||
             propertyName == "WordWrap") {
    AdjustAutoSize(*this);
  }
}

// Auto size runs before the anchor base is recorded, so the anchors start from the adjusted size.
void TControl::Loaded() {
  TComponent::Loaded();
  AdjustAutoSize(*this);
  UpdateAnchorBase();
}

// --- TWinControl ---

const TClassInfo& TWinControl::StaticClass() {
  static const TClassInfo info = TClassBuilder<TWinControl>("TWinControl", TControl::StaticClass())
                                     .Event("OnKeyDown", &TWinControl::OnKeyDown)
                                     .Event("OnKeyPress", &TWinControl::OnKeyPress)
                                     .Event("OnKeyUp", &TWinControl::OnKeyUp)
                                     .Event("OnEnter", &TWinControl::OnEnter)
                                     .Event("OnExit", &TWinControl::OnExit)
                                     .Build();
  return info;
}

TWinControl::TWinControl(TComponent* owner) : TControl(owner) { SetTabStop(true); }

TWinControl::~TWinControl() {
  // The children's parent links are cleared so their destructors do not call RemoveControl on this
  // control.
  for (TControl* child : controls_) child->parent_ = nullptr;
  controls_.clear();
  // The handle is removed from the application's window map so no stale entry points at this
  // control.
  if (handle_) Application().windows_.erase(handle_);
}

TControl* TWinControl::Controls(int index) const {
  assert(index >= 0 && index < ControlCount());
  return controls_[static_cast<std::size_t>(index)];
}

bool TWinControl::ContainsControl(const TControl* control) const {
  // The walk starts at the control's parent, so a control does not contain itself, and nullptr
  // gives false.
  for (const TControl* c = control ? control->parent_ : nullptr; c; c = c->parent_)
    if (c == this) return true;
  return false;
}

void TWinControl::InsertControl(TControl* control) {
  // A negative tab order means none is assigned yet. The control takes one more than the highest
  // among its windowed siblings: for example, siblings with 0 and 2 give 3. Non-windowed siblings
  // do not count.
  if (control->tabOrder_ < 0) {
    int next = 0;
    for (const TControl* sibling : controls_)
      if (dynamic_cast<const TWinControl*>(sibling)) next = std::max(next, sibling->tabOrder_ + 1);
    control->tabOrder_ = next;
  }
  controls_.push_back(control);
  control->parent_ = this;
}

void TWinControl::RemoveControl(TControl* control) {
  std::erase(controls_, control);
  control->parent_ = nullptr;
  // An aligned child that leaves gives its space back.
  Realign();
}

void TWinControl::CollectTabOrder(std::vector<TWinControl*>& list) const {
  std::vector<TWinControl*> children;
  for (TControl* c : controls_)
    if (auto* w = dynamic_cast<TWinControl*>(c)) children.push_back(w);
  // A stable sort keeps the insertion order for equal tab orders. Each child is followed by its
  // own descendants, depth first.
  std::stable_sort(children.begin(), children.end(),
                   [](const TWinControl* a, const TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
  for (TWinControl* child : children) {
    list.push_back(child);
    child->CollectTabOrder(list);
  }
}

std::vector<TWinControl*> TWinControl::TabOrderList() const {
  std::vector<TWinControl*> list;
  CollectTabOrder(list);
  return list;
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool goForward, bool checkTabStop) const {
  const std::vector<TWinControl*> list = TabOrderList();
  const int n = static_cast<int>(list.size());
  if (n == 0) return nullptr;
  int start = -1;
  for (int i = 0; i < n; ++i)
    if (list[static_cast<std::size_t>(i)] == current) start = i;
  // When current is not in the list, forward starts before index 0 and backward starts after the
  // last entry. For example, with [a, b, c] and b as current, forward tries c and then a, and
  // stops on reaching b again.
  if (start < 0) start = goForward ? n - 1 : 0;
  for (int step = 1; step <= n; ++step) {
    const int i = goForward ? (start + step) % n : (start - step + n) % n;
    TWinControl* candidate = list[static_cast<std::size_t>(i)];
    if (candidate == current) break;
    if (candidate->CanFocus() && (!checkTabStop || candidate->TabStop())) return candidate;
  }
  return nullptr;
}

bool TWinControl::CanFocus() const {
  // A control with no form at the top of its parent chain can never take the focus.
  if (Destroying() || !ParentForm()) return false;
  return Showing() && EnabledChain();
}

void TWinControl::SetFocus() {
  TCustomForm* form = ParentForm();
  if (!form || !CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  if (form != this) form->SetActiveControl(this);
}

bool TWinControl::Focused() const {
  const TCustomForm* form = ParentForm();
  // The form itself never counts as focused.
  return form && form != this && form->ActiveControl() == this;
}

void TWinControl::Realign() {
  // A pass already in progress returns at once. Children that AlignControls moves report through
  // MarkChanged, which skips the realign during the pass. The guard lowers the depth even if
  // AlignControls throws.
  if (Loading() || Destroying() || aligning_ > 0) return;
  struct Guard {
    int& depth;
    explicit Guard(int& d) : depth(d) { ++depth; }
    ~Guard() { --depth; }
  } guard(aligning_);
  AlignControls(*this);
}

void TWinControl::Loaded() {
  TControl::Loaded();
  Realign();
}

THandle TWinControl::Handle() {
  // The handle is allocated on first request and then kept until destruction.
  if (!handle_) handle_ = Application().AllocateHandle(this);
  return handle_;
}

}  // namespace platform
