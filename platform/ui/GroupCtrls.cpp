/*
 * Builds the class info for TGroupBox and TRadioButton and registers both classes by name, and
 * each constructor gives its control a default size. A radio button's check always goes through
 * SetChecked. Click reaches it, and so does an unmodified Space key through Click. SetChecked then
 * walks the parent's controls to clear the sibling radio buttons.
 */
#include "platform/ui/GroupCtrls.h"

#include "platform/component/ClassBuilder.h"

namespace platform {

// --- TGroupBox ---

const TClassInfo& TGroupBox::StaticClass() {
  static const TClassInfo info = TClassBuilder<TGroupBox>("TGroupBox", TWinControl::StaticClass()).Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TGroupBox);

TGroupBox::TGroupBox(TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 185, 105); }

// --- TRadioButton ---

const TClassInfo& TRadioButton::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TRadioButton>("TRadioButton", TWinControl::StaticClass())
          .Enumeration("Alignment", &TRadioButton::Alignment, &TRadioButton::SetAlignment).Default(taRightJustify)
          .Boolean("Checked", &TRadioButton::Checked, &TRadioButton::SetChecked).Default(false)
          .Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TRadioButton);

TRadioButton::TRadioButton(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 113, 17);
  SetTabStop(true);
}

void TRadioButton::SetChecked(bool v) {
  // ChangeProperty returns false when the value is already v, so a repeated check does not sweep
  // the siblings again; an uncheck stops here as well.
  if (!ChangeProperty(checked_, v, "Checked") || !v) return;
  if (TWinControl* parent = Parent()) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
      auto* other = dynamic_cast<TRadioButton*>(parent->Controls(i));
      // Each sibling's SetChecked(false) returns at the first line without walking the parent
      // again, so the sweep goes only one level deep.
      if (other && other != this) other->SetChecked(false);
    }
  }
}

void TRadioButton::Click() {
  SetChecked(true);
  TWinControl::Click();
}

void TRadioButton::KeyDown(Word& key, TShiftState shift) {
  TWinControl::KeyDown(key, shift);
  // Only Space with no Shift, Ctrl or Alt bits counts; setting key to 0 marks it as consumed
  // before Click runs.
  if (key == VK_SPACE && shift.Bits() == 0) {
    key = 0;
    Click();
    return;
  }
  PressFormButtonForKey(*this, key);
}

}  // namespace platform
