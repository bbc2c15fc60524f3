// TLoginForm: the host's login: user code, company code and password,
// checked by the application server through the work center.
//
// OK (Enter) logs in; a refusal shows its message in an error dialog and
// in the form's status line, clears the password and keeps the form open
// for another try; a login sets mrOk and tells OnLoggedIn. Cancel (Esc)
// and the close box clear the form for a fresh start: the login stays
// (shown modally, Cancel ends it with mrCancel).
#pragma once

#include <functional>

#include "platform/ui/Form.h"
#include "platform/ui/StdCtrls.h"

namespace host {

class TWorkCenter;

class TLoginForm : public platform::TForm {
  PLATFORM_CLASS(TLoginForm)

 public:
  explicit TLoginForm(platform::TComponent* owner);
  // The work center the form logs into; set before it is shown.
  void SetWorkCenter(TWorkCenter* center) { center_ = center; }

  platform::TEdit* edUser = nullptr;
  platform::TEdit* edCompany = nullptr;
  platform::TEdit* edPassword = nullptr;
  platform::TButton* btnOK = nullptr;
  platform::TButton* btnCancel = nullptr;
  platform::TLabel* lblStatus = nullptr;

  // Told after a login succeeded.
  std::function<void()> OnLoggedIn;

  // Empties the edits and the status line; the focus to the user code.
  void Clear();

 private:
  void btnOKClick(platform::TObject* sender);
  void btnCancelClick(platform::TObject* sender);
  void FormCloseQuery(platform::TObject* sender, bool& canClose);

  TWorkCenter* center_ = nullptr;
};

}  // namespace host
