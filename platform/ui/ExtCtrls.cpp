/*
 * Implements the headless memo, combo box, radio group and image controls, each registering its
 * published properties through a class builder so resources can read and write them. Most setters
 * compare against the current value before calling MarkChanged, and the user entry points (typed
 * keys, EnterText, UserSelect, UserEnterText) go through the same storage helpers before running
 * OnChange, OnSelect or Click. Events are held back while Loading() is true. A memo keeps its text
 * as lines joined by CR LF. A combo box keeps both an index and the selected item's text, so the
 * index can follow its item when Items change. Typed bytes are joined into characters by
 * JoinTypedByte, which uses a pending lead byte for each control.
 */
#include "platform/ui/ExtCtrls.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/CodePage.h"
#include "platform/component/ClassBuilder.h"

namespace platform {

const TTypeInfo& EnumTypeInfo(TScrollStyle) {
  // The names stand in the order of the enumerators, so a stored name maps to the enumerator's
  // value.
  static const TTypeInfo t = TTypeInfo::Enumeration("TScrollStyle", {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"});
  return t;
}

const TTypeInfo& EnumTypeInfo(TComboBoxStyle) {
  static const TTypeInfo t = TTypeInfo::Enumeration(
      "TComboBoxStyle", {"csDropDown", "csSimple", "csDropDownList", "csOwnerDrawFixed", "csOwnerDrawVariable"});
  return t;
}

namespace {

// The lines of text, broken at CR LF, CR or LF; a break at the end leaves
// an empty last line.
std::vector<AnsiString> SplitLines(const AnsiString& text) {
  std::vector<AnsiString> lines;
  const std::string& bytes = text.Bytes();
  std::string line;
  // Tells empty text, which gives no lines, apart from text that holds only breaks. For example,
  // "\r\n" gives two empty lines and "a\r\nb\n" gives "a", "b", "".
  bool any = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    any = true;
    if (c == '\r' || c == '\n') {
      lines.push_back(AnsiString::FromBytes(line));
      line.clear();
      // A CR LF pair is one break; without this skip, "a\r\nb" would gain an empty line between
      // "a" and "b".
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      continue;
    }
    line += c;
  }
  if (any) lines.push_back(AnsiString::FromBytes(line));
  return lines;
}

}  // namespace

// --- TMemo ---

const TClassInfo& TMemo::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TMemo>("TMemo", TWinControl::StaticClass())
          .Enumeration("Align", &TMemo::Align, &TMemo::SetAlign).Default(alNone)
          .Strings("Lines", &TMemo::Lines, &TMemo::SetLines)
          .Integer("MaxLength", &TMemo::MaxLength, &TMemo::SetMaxLength).Default(0)
          .Boolean("ReadOnly", &TMemo::ReadOnly, &TMemo::SetReadOnly).Default(false)
          .Enumeration("ScrollBars", &TMemo::ScrollBars, &TMemo::SetScrollBars).Default(ssNone)
          .Boolean("WantReturns", &TMemo::WantReturns, &TMemo::SetWantReturns).Default(true)
          .Boolean("WantTabs", &TMemo::WantTabs, &TMemo::SetWantTabs).Default(false)
          .Boolean("WordWrap", &TMemo::WordWrap, &TMemo::SetWordWrap).Default(true)
          .Event("OnChange", &TMemo::OnChange)
          .Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TMemo);

TMemo::TMemo(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 185, 89);
  SetTabStop(true);
  SetColor(clWindow);
}

// With no lines and with one empty line, the result is "" in both cases.
AnsiString TMemo::Text() const {
  AnsiString text;
  for (int i = 0; i < lines_->Count(); ++i) {
    if (i > 0) text += "\r\n";
    text += (*lines_)[i];
  }
  return text;
}

bool TMemo::StoreText(const AnsiString& text) {
  // Comparing first means an unchanged text neither marks Lines nor runs OnChange.
  if (text == Text()) return false;
  lines_->Clear();
  for (const AnsiString& line : SplitLines(text)) lines_->Add(line);
  MarkChanged("Lines");
  if (!Loading()) OnChange(this);
  return true;
}

void TMemo::SetText(const AnsiString& text) { StoreText(text); }

void TMemo::SetLines(const TStringList& lines) {
  // Checking the count first keeps the element-by-element loop inside both lists.
  if (lines.Count() == lines_->Count()) {
    bool same = true;
    for (int i = 0; i < lines.Count() && same; ++i) same = lines[i] == (*lines_)[i];
    if (same) return;
  }
  *lines_ = lines;
  MarkChanged("Lines");
  if (!Loading()) OnChange(this);
}

bool TMemo::EnterText(const AnsiString& text) {
  if (readOnly_) return false;
  AnsiString value = text;
  // MaxLength is never negative because SetMaxLength clamps it to 0. Truncated cuts by bytes
  // without splitting a double-byte character.
  if (maxLength_ > 0) value = value.Truncated(static_cast<std::size_t>(maxLength_));
  // Returns true even when the text was already equal and nothing was stored.
  StoreText(value);
  return true;
}

bool TMemo::WantsKey(Word key, TShiftState shift) const {
  if (key == VK_RETURN) return wantReturns_;
  if (key == VK_TAB) return wantTabs_ && !shift.Contains(ssCtrl);
  return false;
}

void TMemo::KeyPress(char& key) {
  // The base class may consume the key by setting it to 0, and the memo then leaves it alone.
  TWinControl::KeyPress(key);
  if (key == 0) return;
  const auto byte = static_cast<unsigned char>(key);
  const AnsiString text = Text();
  if (key == '\b') {
    key = 0;
    // Backspace abandons any half-typed double-byte character.
    pendingLead_ = 0;
    if (readOnly_ || text.IsEmpty()) return;
    // SubString is 1-based, so a trailing line break goes as one unit. For example, "ab\r\n"
    // (length 4) checks SubString(3,2), which is "\r\n", and keeps SubString(1,2), which is "ab".
    if (text.Length() >= 2 && text.SubString(text.Length() - 1, 2) == "\r\n") {
      StoreText(text.SubString(1, text.Length() - 2));
      return;
    }
    // Dropping one byte without splitting a character drops the whole last
    // character, a double-byte one included.
    StoreText(text.Truncated(text.Length() - 1));
    return;
  }
  AnsiString typed;
  if (key == '\r') {
    if (!wantReturns_) return;  // the form's key: the focus moves on
    typed = "\r\n";
  } else if (key == '\t') {
    if (!wantTabs_) return;
    typed = "\t";
  } else if (byte < 0x20) {
    return;
  } else if (!JoinTypedByte(pendingLead_, byte, typed)) {
    key = 0;
    if (readOnly_) pendingLead_ = 0;
    return;
  }
  key = 0;
  // ReadOnly still swallows the key, so it reaches nothing else.
  if (readOnly_) {
    pendingLead_ = 0;
    return;
  }
  const AnsiString next = text + typed;
  // A character (or line break) that does not fit is refused whole.
  if (maxLength_ > 0 && next.Length() > static_cast<std::size_t>(maxLength_)) return;
  StoreText(next);
}

void TMemo::KeyDown(Word& key, TShiftState shift) {
  TWinControl::KeyDown(key, shift);
  // Otherwise PressFormButtonForKey lets Enter or Esc press the form's Default or Cancel button.
  if (key == VK_RETURN && wantReturns_) return;  // the line break arrives as a character
  PressFormButtonForKey(*this, key);
}

// --- TComboBox ---

const TClassInfo& TComboBox::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TComboBox>("TComboBox", TWinControl::StaticClass())
          .Enumeration("Align", &TComboBox::Align, &TComboBox::SetAlign).Default(alNone)
          .Enumeration("Style", &TComboBox::Style, &TComboBox::SetStyle).Default(csDropDown)
          .Integer("DropDownCount", &TComboBox::DropDownCount, &TComboBox::SetDropDownCount).Default(8)
          .Strings("Items", &TComboBox::Items, &TComboBox::SetItems)
          .Integer("ItemIndex", &TComboBox::ItemIndex, &TComboBox::SetItemIndex).Default(-1)
          .String("Text", &TComboBox::Text, &TComboBox::SetText)
          .Event("OnChange", &TComboBox::OnChange)
          .Event("OnSelect", &TComboBox::OnSelect)
          .Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TComboBox);

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 145, 21);
  SetTabStop(true);
  SetColor(clWindow);
}

int TComboBox::IndexOfText(const AnsiString& text) const {
  // With duplicate items, the first match wins.
  for (int i = 0; i < items_->Count(); ++i)
    if ((*items_)[i] == text) return i;
  return -1;
}

int TComboBox::ItemIndex() const {
  if (itemIndex_ < 0) return -1;
  // The cached index stays valid only while its item still holds the selected text. Otherwise the
  // index is looked up again through the mutable field. For example, with "b" selected at index 1,
  // the items {x,b} keep 1, the items {b,y} give 0 and {y} gives -1.
  if (itemIndex_ < items_->Count() && (*items_)[itemIndex_] == selectedText_) return itemIndex_;
  itemIndex_ = IndexOfText(selectedText_);
  return itemIndex_;
}

AnsiString TComboBox::Text() const {
  // In list-only style, Text is the selected item or empty, whatever the stored control text is.
  if (style_ == csDropDownList) return ItemIndex() >= 0 ? selectedText_ : AnsiString();
  return TControl::Text();
}

void TComboBox::Store(int index, const AnsiString& text) {
  // Reading the values before and after lets only real changes be marked. Store runs no event
  // itself. The index must be in range or -1, because it reads items_.
  const int indexBefore = ItemIndex();
  const AnsiString textBefore = Text();
  itemIndex_ = index;
  selectedText_ = index >= 0 ? (*items_)[index] : AnsiString();
  TControl::SetText(text);
  if (ItemIndex() != indexBefore) MarkChanged("ItemIndex");
  if (Text() != textBefore) MarkChanged("Text");
}

void TComboBox::SetItems(const TStringList& items) {
  const int indexBefore = ItemIndex();
  *items_ = items;
  MarkChanged("Items");
  if (ItemIndex() != indexBefore) MarkChanged("ItemIndex");
}

void TComboBox::SetItemIndex(int index) {
  // Items may be read after ItemIndex, so the loaded value is kept for Loaded to apply again.
  if (Loading()) loadedIndex_ = index;
  if (index < 0 || index >= items_->Count()) {
    Store(-1, "");
    return;
  }
  Store(index, (*items_)[index]);
}

void TComboBox::SetText(const AnsiString& text) {
  const int index = IndexOfText(text);
  // A text that is no item gives index -1 and, in list-only style, an empty control text.
  if (style_ == csDropDownList) Store(index, index >= 0 ? text : AnsiString());
  else Store(index, text);
}

void TComboBox::SetStyle(TComboBoxStyle v) {
  // Values outside the enumeration fall back to csDropDown.
  if (v < csDropDown || v > csOwnerDrawVariable) v = csDropDown;
  const AnsiString textBefore = Text();
  // ChangeProperty reports no change when the style is the same, and then nothing more is done.
  if (!ChangeProperty(style_, v, "Style")) return;
  // A list-only box shows its selection alone.
  if (style_ == csDropDownList) TControl::SetText(Text());
  if (Text() != textBefore) MarkChanged("Text");
}

void TComboBox::Loaded() {
  TWinControl::Loaded();
  if (loadedIndex_ >= 0) SetItemIndex(loadedIndex_);
  loadedIndex_ = -1;
}

bool TComboBox::UserSelect(int index) {
  // A hidden or disabled control refuses the user, as in UserEnterText.
  if (!Showing() || !EnabledChain()) return false;
  if (index < 0 || index >= items_->Count()) return false;
  Store(index, (*items_)[index]);
  // OnSelect, when assigned, replaces OnChange for a choice made from the list.
  if (OnSelect) OnSelect(this);
  else OnChange(this);
  return true;
}

bool TComboBox::UserEnterText(const AnsiString& text) {
  if (!Showing() || !EnabledChain() || style_ == csDropDownList) return false;
  // An unchanged text counts as accepted but runs no event.
  if (text == Text()) return true;
  Store(IndexOfText(text), text);
  OnChange(this);
  return true;
}

void TComboBox::KeyDown(Word& key, TShiftState shift) {
  TWinControl::KeyDown(key, shift);
  PressFormButtonForKey(*this, key);
}

void TComboBox::KeyPress(char& key) {
  TWinControl::KeyPress(key);
  // In list-only style, typed keys are left untouched.
  if (key == 0 || style_ == csDropDownList) return;
  const auto byte = static_cast<unsigned char>(key);
  AnsiString next = Text();
  if (key == '\b') {
    key = 0;
    pendingLead_ = 0;
    if (next.IsEmpty()) return;
    // The whole last character goes, a double-byte one included.
    next = next.Truncated(next.Length() - 1);
  } else {
    // The key stays nonzero, so the form still receives it.
    if (byte < 0x20) return;  // Enter, Esc and the other control characters are the form's
    key = 0;
    AnsiString typed;
    if (!JoinTypedByte(pendingLead_, byte, typed)) return;
    next += typed;
  }
  // Going through UserEnterText applies its hidden, disabled and unchanged checks, and then runs
  // OnChange.
  UserEnterText(next);
}

// --- TRadioGroup ---

const TClassInfo& TRadioGroup::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TRadioGroup>("TRadioGroup", TWinControl::StaticClass())
          .Enumeration("Align", &TRadioGroup::Align, &TRadioGroup::SetAlign).Default(alNone)
          .Integer("Columns", &TRadioGroup::Columns, &TRadioGroup::SetColumns).Default(1)
          .Integer("ItemIndex", &TRadioGroup::ItemIndex, &TRadioGroup::SetItemIndex).Default(-1)
          .Strings("Items", &TRadioGroup::Items, &TRadioGroup::SetItems)
          .Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TRadioGroup);

TRadioGroup::TRadioGroup(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 185, 105);
  SetTabStop(true);
}

void TRadioGroup::SetItems(const TStringList& items) {
  const int indexBefore = ItemIndex();
  *items_ = items;
  MarkChanged("Items");
  if (ItemIndex() != indexBefore) MarkChanged("ItemIndex");
}

int TRadioGroup::ItemIndex() const {
  if (itemIndex_ < 0) return -1;
  // An index beyond the items reads as the last one; with no items, Count()-1 gives -1. For
  // example, itemIndex_ 5 with 3 items reads 2.
  return std::min(itemIndex_, items_->Count() - 1);
}

void TRadioGroup::SetItemIndex(int index) {
  if (index < -1) index = -1;
  const int before = ItemIndex();
  itemIndex_ = index;
  // Comparing effective values means that setting 7 while 2 already reads as the last of 3 items
  // is no change, and so no Click runs.
  if (ItemIndex() == before) return;
  MarkChanged("ItemIndex");
  if (!Loading()) Click();
}

// For example, 0 becomes 1 and 20 becomes 16.
void TRadioGroup::SetColumns(int v) { ChangeProperty(columns_, std::clamp(v, 1, 16), "Columns"); }

bool TRadioGroup::UserSelect(int index) {
  if (!Showing() || !EnabledChain()) return false;
  // Unlike SetItemIndex, the user may only check an existing button.
  if (index < 0 || index >= items_->Count()) return false;
  SetItemIndex(index);
  return true;
}

const TClassInfo& TImage::StaticClass() {
  // Picture has no setter here, so a resource can write the id but cannot set it back.
  static const TClassInfo info = TClassBuilder<TImage>("TImage", TControl::StaticClass())
                                     .String("Picture", &TImage::PictureId, nullptr)
                                     .Boolean("Center", &TImage::Center, &TImage::SetCenter).Default(false)
                                     .Boolean("Transparent", &TImage::Transparent, &TImage::SetTransparent).Default(false)
                                     .Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TImage);

TImage::TImage(TComponent* owner) : TControl(owner) { SetBounds(0, 0, 105, 105); }

void TImage::SetPicture(const TBitmap& picture) {
  if (picture_ == picture) return;
  picture_ = picture;
  MarkChanged("Picture");
}

AnsiString TImage::PictureId() const {
  // A bitmap without content gives an empty id.
  if (picture_.Empty()) return AnsiString();
  char text[17];
  // Sixteen zero-padded hex digits plus the terminating NUL fill the 17-byte buffer exactly.
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(picture_.ContentHash()));
  return AnsiString(text);
}

}  // namespace platform
