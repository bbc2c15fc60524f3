/*
 * Registers the dialog base class and runs a caller's form modally, keeping it as the open dialog
 * only while the modal loop lasts.
 */
#include "platform/ui/CustomDialog.h"

#include "platform/component/ClassBuilder.h"

namespace platform {

const TClassInfo& TwwCustomDialog::StaticClass() {
  static const TClassInfo info = TClassBuilder<TwwCustomDialog>("TwwCustomDialog", TComponent::StaticClass()).Build();
  return info;
}

TwwCustomDialog::TwwCustomDialog(TComponent* owner) : TComponent(owner) {}

TwwCustomDialog::~TwwCustomDialog() = default;

TModalResult TwwCustomDialog::ShowDialog(TCustomForm& form) {
  // The guard clears form_ on every way out of the loop, an exception from ShowModal included.
  struct Forget {
    TComponentPtr<TCustomForm>& form;
    ~Forget() { form = nullptr; }
  } forget{form_};
  form_ = &form;
  return form.ShowModal();
}

}  // namespace platform
