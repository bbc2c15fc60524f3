/*
 * Turns shortcut keys into a packed TShortCut and back into text, reads accelerator marks from
 * captions, and keeps the menu item tree whose parent links and child lists must stay in step.
 * Add, SetParentComponent and the destructor are the only places that change both sides of a link,
 * and each marks the parent's "Items" changed. A key press flows from DispatchMenuShortCut through
 * TMenu::IsShortCut, which packs the key with ShortCut. It then calls FindShortCut on each
 * top-level item, and Click on the first match. Radio groups are kept by SetChecked alone, among
 * the siblings under one parent.
 */
#include "platform/ui/Menus.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <string>

#include "platform/component/ClassBuilder.h"
#include "platform/ui/Control.h"
#include "platform/ui/Form.h"

namespace platform {

namespace {

// Pairs a virtual key with its text name; KeyOfName and NameOfKey both search the same table, so
// the two directions agree.
struct TKeyName {
  Word key;
  const char* name;
};

// Named keys besides letters, digits and F1..F12.
constexpr TKeyName kKeyNames[] = {
    {VK_BACK, "BkSp"},   {VK_TAB, "Tab"},     {VK_RETURN, "Enter"}, {VK_ESCAPE, "Esc"},
    {VK_SPACE, "Space"}, {VK_PRIOR, "PgUp"},  {VK_NEXT, "PgDn"},    {VK_END, "End"},
    {VK_HOME, "Home"},   {VK_LEFT, "Left"},   {VK_UP, "Up"},        {VK_RIGHT, "Right"},
    {VK_DOWN, "Down"},   {VK_INSERT, "Ins"},  {VK_DELETE, "Del"},
};

// Lengths are compared first, then each byte with ASCII case folded, so "ctrl" matches "Ctrl" but
// "Ctr" does not.
bool SameAscii(const std::string& a, const char* b) {
  const std::string other = b;
  if (a.size() != other.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(other[i])))
      return false;
  }
  return true;
}

// The key a name stands for; 0 when none.
Word KeyOfName(const std::string& name) {
  // A one-character name is a letter or digit, upper-cased to its key code: "a" gives 'A'. Any
  // other single character gives 0. Callers pass a non-empty name.
  if (name.size() == 1) {
    const auto c = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(name[0])));
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
    return 0;
  }
  // "F" or "f" with one or two digits: "f12" gives VK_F1 + 11. "F13" and "F0" give 0, and "F05"
  // reads as F5.
  if ((name[0] == 'F' || name[0] == 'f') && name.size() <= 3 &&
      std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const int n = std::stoi(name.substr(1));
    if (n >= 1 && n <= 12) return static_cast<Word>(VK_F1 + n - 1);
    return 0;
  }
  // Case-insensitive table lookup, so "esc" gives VK_ESCAPE.
  for (const TKeyName& k : kKeyNames) {
    if (SameAscii(name, k.name)) return k.key;
  }
  return 0;
}

// The inverse of KeyOfName for the keys it knows; any other key gives "", which ShortCutToText
// passes on as an empty text.
std::string NameOfKey(Word key) {
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return std::string(1, static_cast<char>(key));
  if (key >= VK_F1 && key <= VK_F12) return "F" + std::to_string(key - VK_F1 + 1);
  for (const TKeyName& k : kKeyNames) {
    if (k.key == key) return k.name;
  }
  return "";
}

}  // namespace

TShortCut ShortCut(Word key, TShiftState shift) {
  // Only a key that fits the low byte is packed, since the high bits hold the modifiers. Example:
  // 'S' with Ctrl gives 0x53 | 0x4000 = 0x4053.
  if (key == 0 || key > 0xFF) return scNone;
  TShortCut s = key;
  if (shift.Contains(ssShift)) s |= scShift;
  if (shift.Contains(ssCtrl)) s |= scCtrl;
  if (shift.Contains(ssAlt)) s |= scAlt;
  return s;
}

void ShortCutToKey(TShortCut shortCut, Word& key, TShiftState& shift) {
  // 0x4053 gives key 'S' and shift {ssCtrl}; the modifier set is reset first, so earlier contents
  // of shift never leak through.
  key = shortCut & 0xFF;
  shift = TShiftState();
  if (shortCut & scShift) shift.Include(ssShift);
  if (shortCut & scCtrl) shift.Include(ssCtrl);
  if (shortCut & scAlt) shift.Include(ssAlt);
}

TShortCut TextToShortCut(const AnsiString& text) {
  std::string rest = Trim(text).c_str();
  TShortCut modifiers = 0;
  // "Ctrl++" would name the plus key, which has no name here; a trailing
  // "+" is taken as part of the key name and fails.
  while (true) {
    const std::size_t plus = rest.find('+');
    // Peels one "Modifier+" prefix per turn. "Ctrl+Shift+F5" sets scCtrl, then scShift, and leaves
    // "F5". A repeated modifier only sets the same bit again.
    if (plus == std::string::npos || plus == 0 || plus + 1 == rest.size()) break;
    const std::string part = rest.substr(0, plus);
    if (SameAscii(part, "Ctrl")) modifiers |= scCtrl;
    else if (SameAscii(part, "Shift")) modifiers |= scShift;
    else if (SameAscii(part, "Alt")) modifiers |= scAlt;
    else return scNone;
    rest = rest.substr(plus + 1);
  }
  // An empty or all-blank text ends here as 0, before KeyOfName would read its first character.
  if (rest.empty()) return scNone;
  const Word key = KeyOfName(rest);
  if (key == 0) return scNone;
  return static_cast<TShortCut>(key | modifiers);
}

AnsiString ShortCutToText(TShortCut shortCut) {
  // The key name is checked first, so a shortcut with modifiers but no named key gives "".
  // Modifiers come out in a fixed order: text "Alt+Ctrl+X" comes back as "Ctrl+Alt+X".
  const std::string name = NameOfKey(shortCut & 0xFF);
  if (name.empty()) return "";
  std::string text;
  if (shortCut & scCtrl) text += "Ctrl+";
  if (shortCut & scShift) text += "Shift+";
  if (shortCut & scAlt) text += "Alt+";
  text += name;
  return AnsiString(text.c_str());
}

// A lone "&" is dropped and "&&" becomes one "&": "&Save && Exit" gives "Save & Exit". A trailing
// lone "&" simply disappears.
AnsiString StripHotkey(const AnsiString& caption) {
  const std::string in = caption.c_str();
  std::string out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '&') {
      if (i + 1 < in.size() && in[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += in[i];
    // A double-byte character is copied whole (its second byte is never "&"
    // in the process code page, but keeps the scan aligned).
    if (caption.IsLeadByteAt(i + 1) && i + 1 < in.size()) out += in[++i];
  }
  return AnsiString(out.c_str());
}

// The character after the first single "&" counts. "Save &as" gives 'A', "A&&B" gives 0, and a
// caption ending in "&" gives 0.
char GetHotkey(const AnsiString& caption) {
  const std::string in = caption.c_str();
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (caption.IsLeadByteAt(i + 1) && i + 1 < in.size()) {
      ++i;
      continue;
    }
    if (in[i] != '&') continue;
    if (i + 1 >= in.size()) return 0;
    if (in[i + 1] == '&') {
      ++i;
      continue;
    }
    const auto c = static_cast<unsigned char>(in[i + 1]);
    if (c >= 0x80) return 0;  // a double-byte accelerator has no key
    return static_cast<char>(std::toupper(c));
  }
  return 0;
}

// --- TMenuItem ---

const TClassInfo& TMenuItem::StaticClass() {
  // The published defaults match the field initializers in the header, so an item left at its
  // initial state has the same values as these defaults.
  static const TClassInfo info =
      TClassBuilder<TMenuItem>("TMenuItem", TComponent::StaticClass())
          .String("Caption", &TMenuItem::Caption, &TMenuItem::SetCaption)
          .Integer("ShortCut", &TMenuItem::ShortCut, &TMenuItem::SetShortCut).Default(0)
          .Boolean("Checked", &TMenuItem::Checked, &TMenuItem::SetChecked).Default(false)
          .Boolean("RadioItem", &TMenuItem::RadioItem, &TMenuItem::SetRadioItem).Default(false)
          .Integer("GroupIndex", &TMenuItem::GroupIndex, &TMenuItem::SetGroupIndex).Default(0)
          .Boolean("Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled).Default(true)
          .Boolean("Visible", &TMenuItem::Visible, &TMenuItem::SetVisible).Default(true)
          .String("Hint", &TMenuItem::Hint, &TMenuItem::SetHint)
          .Integer("ImageIndex", &TMenuItem::ImageIndex, &TMenuItem::SetImageIndex).Default(-1)
          .Event("OnClick", &TMenuItem::OnClick)
          .Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TMenuItem);

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

// Child destructors see a null parent and skip the unlinking below, so they never erase from the
// list being cleared here.
TMenuItem::~TMenuItem() {
  // The children are freed with this item (they are owned by it); they
  // must not reach back into this item's list while that happens.
  for (TMenuItem* child : items_) child->parent_ = nullptr;
  items_.clear();
  // An item freed directly, or through Delete, removes itself from its parent's list, so no parent
  // is left holding a dangling pointer.
  if (parent_) {
    auto& siblings = parent_->items_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent_->MarkChanged("Items");
  }
}

TMenuItem* TMenuItem::Items(int index) const {
  assert(index >= 0 && index < Count());
  return items_[static_cast<std::size_t>(index)];
}

// The new item is both owned by and listed under this item. Its fields are set directly, so only
// this item's "Items" change is reported.
TMenuItem* TMenuItem::Add(const AnsiString& caption, TShortCut shortCut) {
  auto* item = new TMenuItem(this);
  item->caption_ = caption;
  item->shortCut_ = shortCut;
  item->parent_ = this;
  items_.push_back(item);
  MarkChanged("Items");
  return item;
}

bool TMenuItem::Delete(int index) {
  if (index < 0 || index >= Count()) return false;
  // The destructor erases the pointer from items_, so nothing is erased here.
  delete items_[static_cast<std::size_t>(index)];  // unlinks itself
  return true;
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
  const auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

// The walk includes the root item, so hiding or disabling a menu's root makes every item
// unavailable here.
bool TMenuItem::Available() const {
  for (const TMenuItem* i = this; i; i = i->parent_) {
    if (!i->visible_ || !i->enabled_) return false;
  }
  return true;
}

void TMenuItem::SetChecked(bool v) {
  // Nothing happens when the value does not change. Only checking a radio item that has a parent
  // touches its siblings.
  if (!ChangeProperty(checked_, v, "Checked")) return;
  if (!v || !radioItem_ || !parent_) return;
  for (TMenuItem* sibling : parent_->items_) {
    // Only radio siblings with the same GroupIndex are cleared, each through ChangeProperty so
    // each reports its own change.
    if (sibling != this && sibling->radioItem_ && sibling->groupIndex_ == groupIndex_)
      sibling->ChangeProperty(sibling->checked_, false, "Checked");
  }
}

TComponent* TMenuItem::GetParentComponent() const {
  if (!parent_) return nullptr;
  // The root item is never shown: the menu stands for it.
  if (auto* menu = dynamic_cast<TMenu*>(parent_->Owner()); menu && menu->Items() == parent_) return menu;
  return parent_;
}

void TMenuItem::SetParentComponent(TComponent* parent) {
  TMenuItem* target = nullptr;
  // A menu stands for its root item; a null parent leaves target null and just detaches the item.
  if (auto* menu = dynamic_cast<TMenu*>(parent)) target = menu->Items();
  else if (auto* item = dynamic_cast<TMenuItem*>(parent)) target = item;
  else if (parent)
    throw EComponentError(AnsiString("Menu item '") + Name() + "' cannot have " + parent->Name() +
                          " as its parent");
  if (target == parent_) return;
  // Walks up from the new parent. Placing an item under itself or under one of its own descendants
  // would make a cycle, so it throws before anything is unlinked.
  for (const TMenuItem* p = target; p; p = p->parent_)
    if (p == this) throw EComponentError(AnsiString("Menu item '") + Name() + "' cannot be placed inside itself");
  if (parent_) {
    auto& siblings = parent_->items_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent_->MarkChanged("Items");
  }
  parent_ = target;
  if (target) {
    target->items_.push_back(this);
    target->MarkChanged("Items");
  }
}

void TMenuItem::Click() {
  // Only this item's own Enabled flag is checked, not its visibility or its parents' state.
  if (!enabled_) return;
  OnClick(this);
}

TMenuItem* TMenuItem::FindShortCut(TShortCut shortCut) {
  // A hidden or disabled item cuts off its whole subtree. Matching is depth-first in item order
  // and the first hit wins; separator lines never match.
  if (shortCut == scNone || !visible_ || !enabled_) return nullptr;
  if (shortCut_ == shortCut && !IsLine()) return this;
  for (TMenuItem* child : items_) {
    if (TMenuItem* found = child->FindShortCut(shortCut)) return found;
  }
  return nullptr;
}

// --- TMenu ---

const TClassInfo& TMenu::StaticClass() {
  static const TClassInfo info = TClassBuilder<TMenu>("TMenu", TComponent::StaticClass()).Build();
  return info;
}

// The root item is owned by the menu, which is what GetParentComponent checks to report the menu
// as the parent.
TMenu::TMenu(TComponent* owner) : TComponent(owner), items_(new TMenuItem(this)) {}

bool TMenu::IsShortCut(Word key, TShiftState shift) {
  const TShortCut s = ShortCut(key, shift);
  if (s == scNone) return false;
  // The root is never shown, so its own state does not hide the menu.
  for (int i = 0; i < items_->Count(); ++i) {
    if (TMenuItem* found = items_->Items(i)->FindShortCut(s)) {
      found->Click();
      return true;
    }
  }
  return false;
}

const TClassInfo& TMainMenu::StaticClass() {
  static const TClassInfo info = TClassBuilder<TMainMenu>("TMainMenu", TMenu::StaticClass()).Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TMainMenu);

TMainMenu::TMainMenu(TComponent* owner) : TMenu(owner) {}

const TClassInfo& TPopupMenu::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TPopupMenu>("TPopupMenu", TMenu::StaticClass())
          .Boolean("AutoPopup", &TPopupMenu::AutoPopup, &TPopupMenu::SetAutoPopup).Default(true)
          .Event("OnPopup", &TPopupMenu::OnPopup)
          .Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TPopupMenu);

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner) {}

void TPopupMenu::Popup(int x, int y) {
  // OnPopup runs before the position and open state are recorded, so the handler can rebuild the
  // items first.
  OnPopup(this);
  popupX_ = x;
  popupY_ = y;
  open_ = true;
  MarkChanged("Open");
}

namespace {

// Whether menu is the pop-up menu of a control in owner's tree, and of one
// that has the focus or holds the focused control.
void FindPopupOwners(const TComponent& owner, const TPopupMenu* menu, const TWinControl* focused, bool& attached,
                     bool& onFocus) {
  // Recurses through the whole ownership tree. attached and onFocus only ever turn true, so one
  // focused control among several users of the menu is enough.
  for (int i = 0; i < owner.ComponentCount(); ++i) {
    const TComponent* c = owner.Components(i);
    if (const auto* control = dynamic_cast<const TControl*>(c); control && control->PopupMenu() == menu) {
      attached = true;
      const auto* windowed = dynamic_cast<const TWinControl*>(control);
      if (focused && (control == focused || (windowed && windowed->ContainsControl(focused)))) onFocus = true;
    }
    FindPopupOwners(*c, menu, focused, attached, onFocus);
  }
}

}  // namespace

bool DispatchMenuShortCut(TCustomForm& form, Word& key, TShiftState shift) {
  if (key == 0) return false;
  // Pass 0 offers the key to main menus and pass 1 to pop-up menus, each in the form's component
  // order; the dynamic_cast skips components of the other kind.
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < form.ComponentCount(); ++i) {
      TComponent* c = form.Components(i);
      TMenu* menu = pass == 0 ? static_cast<TMenu*>(dynamic_cast<TMainMenu*>(c))
                              : static_cast<TMenu*>(dynamic_cast<TPopupMenu*>(c));
      if (!menu) continue;
      // A control's pop-up menu answers only while the focus is on that
      // control: its Ctrl+Delete must not delete a grid row while the user
      // edits a field elsewhere.
      if (pass == 1) {
        bool attached = false, onFocus = false;
        FindPopupOwners(form, static_cast<TPopupMenu*>(menu), form.ActiveControl(), attached, onFocus);
        // A pop-up menu attached to no control is not restricted and always gets the key.
        if (attached && !onFocus) continue;
      }
      if (menu->IsShortCut(key, shift)) {
        // Zeroing key tells the caller the key was consumed.
        key = 0;
        return true;
      }
    }
  }
  return false;
}

}  // namespace platform
