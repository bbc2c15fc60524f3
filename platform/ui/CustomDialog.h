// The base of the non-visual dialog components: a component placed on a
// form that, when executed, shows its own modal dialog form and reports
// what the user did. The dialog form exists only while it runs.
#pragma once

#include "platform/component/Component.h"
#include "platform/ui/Form.h"

namespace platform {

class TwwCustomDialog : public TComponent {
  PLATFORM_CLASS(TwwCustomDialog)

 public:
  explicit TwwCustomDialog(TComponent* owner);
  ~TwwCustomDialog() override;

  // Shows the dialog modally; true when it closed with the OK result.
  virtual bool Execute() = 0;

  // The dialog form while it runs; null otherwise.
  TCustomForm* Form() const { return form_.get(); }

 protected:
  // Runs form modally as the open dialog and answers its modal result;
  // the form is forgotten when the loop ends, however it ends. The caller
  // keeps the form.
  TModalResult ShowDialog(TCustomForm& form);

 private:
  TComponentPtr<TCustomForm> form_;
};

}  // namespace platform
