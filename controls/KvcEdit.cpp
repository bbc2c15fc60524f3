/*
 * Sets up the class-system entries and property defaults of the four labelled controls, works out
 * where a label stands, and implements the edit with a look-up button. PlaceLabel is the only
 * placing arithmetic; TKvLabelled::PlaceParts feeds it the control's bounds and the label's size.
 * TKvBtnDBEdit overrides PlaceParts and FollowState so that a single call from the base moves and
 * updates both the label and its button. The button's glyph and hint live on the button itself,
 * and a copy of the glyph number is kept on the edit.
 */
#include "controls/KvcEdit.h"

#include "platform/component/ClassBuilder.h"

namespace kv {

using namespace platform;

// The names are listed in declaration order, so the index of a name equals its enum value; the
// static is built on the first call only.
const TTypeInfo& EnumTypeInfo(TLabelPosition) {
  static const TTypeInfo t = TTypeInfo::Enumeration("TLabelPosition", {"lpAbove", "lpBelow", "lpLeft", "lpRight"});
  return t;
}

// Example for lpLeft with spacing 4, a control at 100,30 sized 120x21 and a label of 50x13: middle
// = 30 + 8/2 = 34 and left = 100 - 50 - 4 = 46. If the label is taller than the control, as in (20
// - 25) / 2, the result is -2, not -3.
TLabelPlace PlaceLabel(TLabelPosition position, int spacing, int controlLeft, int controlTop, int controlWidth,
                       int controlHeight, int labelWidth, int labelHeight) {
  // C++ division truncates toward zero, as the layout asks.
  const int middle = controlTop + (controlHeight - labelHeight) / 2;
  switch (position) {
    case lpAbove:
      return {controlLeft, controlTop - labelHeight - spacing};
    case lpBelow:
      return {controlLeft, controlTop + controlHeight + spacing};
    case lpRight:
      return {controlLeft + controlWidth + spacing, middle};
    // lpLeft breaks out to the final return, which is also where any value outside the four cases
    // ends up.
    case lpLeft:
      break;
  }
  return {controlLeft - labelWidth - spacing, middle};
}

// --- TKvDBEdit ---

const TClassInfo& TKvDBEdit::StaticClass() {
  // The defaults lpLeft and 4 equal the initial values of position_ and spacing_ in TKvLabelled.
  static const TClassInfo info =
      TClassBuilder<TKvDBEdit>("TKvDBEdit", TDBEdit::StaticClass())
          .String("Caption", &TKvDBEdit::Caption, &TKvDBEdit::SetCaption)
          .Enumeration("LabelPosition", &TKvDBEdit::LabelPosition, &TKvDBEdit::SetLabelPosition).Default(lpLeft)
          .Integer("LabelSpacing", &TKvDBEdit::LabelSpacing, &TKvDBEdit::SetLabelSpacing).Default(4)
          .String("DataField", &TKvDBEdit::DataField, &TKvDBEdit::SetDataField)
          .Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TKvDBEdit);

TKvDBEdit::TKvDBEdit(TComponent* owner) : TKvLabelled<TDBEdit>(owner) {}

void TKvDBEdit::SetDataField(const AnsiString& name) {
  // The base setter runs first, so Field() already refers to the new name when TakeDesignCaption
  // reads it.
  TDBEdit::SetDataField(name);
  TakeDesignCaption(Field());
}

// --- TKvBtnDBEdit ---

const TClassInfo& TKvBtnDBEdit::StaticClass() {
  // The default kLookupPicture equals the initial value of glyphIndex_.
  static const TClassInfo info =
      TClassBuilder<TKvBtnDBEdit>("TKvBtnDBEdit", TKvDBEdit::StaticClass())
          .Integer("ButtonSpacing", &TKvBtnDBEdit::ButtonSpacing, &TKvBtnDBEdit::SetButtonSpacing).Default(2)
          .Integer("GlyphIndex", &TKvBtnDBEdit::GlyphIndex, &TKvBtnDBEdit::SetGlyphIndex).Default(kLookupPicture)
          .String("ButtonHint", &TKvBtnDBEdit::ButtonHint, &TKvBtnDBEdit::SetButtonHint)
          .Event("OnDialog", &TKvBtnDBEdit::OnDialog)
          .Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TKvBtnDBEdit);

TKvBtnDBEdit::TKvBtnDBEdit(TComponent* owner) : TKvDBEdit(owner) {
  // The edit owns the button; button_ is a TComponentPtr, so it reads null once the button is
  // destroyed elsewhere.
  auto* button = new TGSpeedButton(this);
  button->SetName("F2Button");
  button->SetFlat(true);
  // At this point glyphIndex_ still holds its initial value, kLookupPicture.
  button->SetGlyphIndex(glyphIndex_);
  button->OnClick = TNotifyEvent::Bind<&TKvBtnDBEdit::ButtonClick>(this);
  button_ = button;
  // While the TKvLabelled constructor runs, its PlaceParts call reaches only the base version, so
  // the button is placed here, once the derived object is complete.
  PlaceParts();
}

void TKvBtnDBEdit::SetButtonSpacing(int v) {
  // When ChangeProperty reports no change, the parts are not placed again.
  if (!ChangeProperty(buttonSpacing_, v, "ButtonSpacing")) return;
  PlaceParts();
}

void TKvBtnDBEdit::SetGlyphIndex(int v) {
  // GlyphIndex() reads the button's own value while the button exists, so the comparison is
  // against what is actually shown.
  if (v == GlyphIndex()) return;
  glyphIndex_ = v;
  // glyphIndex_ is updated even without a button, so GlyphIndex still gives the last value set.
  if (button_) button_->SetGlyphIndex(v);
  MarkChanged("GlyphIndex");
}

void TKvBtnDBEdit::SetButtonHint(const AnsiString& v) {
  // With no button the hint is dropped, and ButtonHint reads as empty.
  if (!button_ || button_->Hint() == v) return;
  button_->SetHint(v);
  MarkChanged("ButtonHint");
}

void TKvBtnDBEdit::SetParent(TWinControl* parent) {
  TKvDBEdit::SetParent(parent);
  if (button_) button_->SetParent(parent);
}

void TKvBtnDBEdit::PlaceParts() {
  // Example: an edit at 100,30 sized 120x21 with ButtonSpacing 2 puts the button at 222,30 with a
  // size of 21x21.
  TKvDBEdit::PlaceParts();
  TGSpeedButton* button = button_.get();
  if (!button) return;
  button->SetBounds(Left() + Width() + buttonSpacing_, Top(), Height(), Height());
}

void TKvBtnDBEdit::FollowState() {
  TKvDBEdit::FollowState();
  if (!button_) return;
  button_->SetVisible(Visible());
  button_->SetEnabled(Enabled());
}

void TKvBtnDBEdit::ButtonClick(TObject*) {
  // An assigned OnDialog takes the place of the focus-and-post behaviour entirely.
  if (OnDialog) {
    OnDialog(this);
    return;
  }
  // Focused is checked again because SetFocus may not take, and the request is posted only for an
  // edit that actually has the focus.
  if (CanFocus() && !Focused()) SetFocus();
  if (Focused()) PostLookupRequest(*this);
}

// --- TKvDBComboBox ---

const TClassInfo& TKvDBComboBox::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TKvDBComboBox>("TKvDBComboBox", TDBComboBox::StaticClass())
          .String("Caption", &TKvDBComboBox::Caption, &TKvDBComboBox::SetCaption)
          .Enumeration("LabelPosition", &TKvDBComboBox::LabelPosition, &TKvDBComboBox::SetLabelPosition)
          .Default(lpLeft)
          .Integer("LabelSpacing", &TKvDBComboBox::LabelSpacing, &TKvDBComboBox::SetLabelSpacing).Default(4)
          .String("DataField", &TKvDBComboBox::DataField, &TKvDBComboBox::SetDataField)
          .Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TKvDBComboBox);

TKvDBComboBox::TKvDBComboBox(TComponent* owner) : TKvLabelled<TDBComboBox>(owner) {}

void TKvDBComboBox::SetDataField(const AnsiString& name) {
  TDBComboBox::SetDataField(name);
  TakeDesignCaption(Field());
}

// --- TKvComboBox ---

const TClassInfo& TKvComboBox::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TKvComboBox>("TKvComboBox", TComboBox::StaticClass())
          .String("Caption", &TKvComboBox::Caption, &TKvComboBox::SetCaption)
          .Enumeration("LabelPosition", &TKvComboBox::LabelPosition, &TKvComboBox::SetLabelPosition)
          .Default(lpLeft)
          .Integer("LabelSpacing", &TKvComboBox::LabelSpacing, &TKvComboBox::SetLabelSpacing).Default(4)
          .Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TKvComboBox);

TKvComboBox::TKvComboBox(TComponent* owner) : TKvLabelled<TComboBox>(owner) {}

}  // namespace kv
