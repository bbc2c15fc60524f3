// A captioned frame around a group of controls, and the radio button that
// is checked alone among the radio buttons of its parent.
#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/StdCtrls.h"

namespace platform {

class TGroupBox : public TWinControl {
  PLATFORM_CLASS(TGroupBox)

 public:
  explicit TGroupBox(TComponent* owner);
};

// Checking a radio button unchecks the other radio buttons of the same
// parent; unchecking leaves them alone. A click checks it (and runs
// OnClick); Space does the same.
class TRadioButton : public TWinControl {
  PLATFORM_CLASS(TRadioButton)

 public:
  explicit TRadioButton(TComponent* owner);

  bool Checked() const { return checked_; }
  void SetChecked(bool v);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment v) { ChangeProperty(alignment_, v, "Alignment"); }

  void Click() override;
  // Space checks; Enter and Esc press the form's Default / Cancel button.
  void KeyDown(Word& key, TShiftState shift) override;

 private:
  bool checked_ = false;
  TAlignment alignment_ = taRightJustify;
};

}  // namespace platform
