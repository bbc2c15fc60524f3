/*
 * Builds the login window and sends its three entries to the work center's LogIn when OK is
 * pressed. A refusal keeps the window open for another try, and a success ends it with mrOk and
 * then calls OnLoggedIn. Cancel and the close box end a modal login; when the login is not modal,
 * they only empty the form through Clear. SetWorkCenter must be called before OK can do anything.
 */
#include "host/shell/LoginForm.h"

#include "host/shell/FormBuilding.h"
#include "host/shell/HostTexts.h"
#include "host/shell/WorkCenter.h"
#include "platform/component/ClassBuilder.h"
#include "platform/ui/Dialogs.h"

namespace host {

using detail::Place;
using platform::TButton;
using platform::TEdit;
using platform::TLabel;

// Class information is built once, on first call, and registered below under the name TLoginForm
// so the platform can find the form by that name.
const platform::TClassInfo& TLoginForm::StaticClass() {
  static const platform::TClassInfo info =
      platform::TClassBuilder<TLoginForm>("TLoginForm", platform::TForm::StaticClass()).Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TLoginForm);

TLoginForm::TLoginForm(platform::TComponent* owner) : TForm(owner) {
  SetName("LoginForm");
  SetCaption(HostText("HaldenWorkCenter - Log in"));
  SetBounds(0, 0, 360, 220);
  Place<TLabel>(this, this, "lblUser", 24, 28, 90, 20, HostText("User code"));
  edUser = Place<TEdit>(this, this, "edUser", 120, 24, 200, 24);
  Place<TLabel>(this, this, "lblCompany", 24, 60, 90, 20, HostText("Company"));
  edCompany = Place<TEdit>(this, this, "edCompany", 120, 56, 200, 24);
  Place<TLabel>(this, this, "lblPassword", 24, 92, 90, 20, HostText("Password"));
  edPassword = Place<TEdit>(this, this, "edPassword", 120, 88, 200, 24);
  edPassword->SetPasswordChar('*');
  lblStatus = Place<TLabel>(this, this, "lblStatus", 24, 124, 300, 20);
  btnOK = Place<TButton>(this, this, "btnOK", 140, 156, 84, 28, HostText("OK"));
  btnOK->SetDefault(true);
  // Events are bound only after the controls they use exist, so btnOKClick can rely on every edit
  // and the status label being set.
  btnOK->OnClick = platform::TNotifyEvent::Bind<&TLoginForm::btnOKClick>(this);
  btnCancel = Place<TButton>(this, this, "btnCancel", 236, 156, 84, 28, HostText("Cancel"));
  btnCancel->SetCancel(true);
  btnCancel->OnClick = platform::TNotifyEvent::Bind<&TLoginForm::btnCancelClick>(this);
  OnCloseQuery = platform::TCloseQueryEvent::Bind<&TLoginForm::FormCloseQuery>(this);
  for (TEdit* edit : {edUser, edCompany, edPassword}) edit->SetTabStop(true);
  btnOK->SetTabStop(true);
  btnCancel->SetTabStop(true);
  SetActiveControl(edUser);
}

void TLoginForm::btnOKClick(platform::TObject*) {
  // Without a work center, OK does nothing: no status, no dialog and no modal result.
  if (!center_) return;
  TLoginResult result = center_->LogIn(edUser->Text(), edCompany->Text(), edPassword->Text());
  // On success the status line is emptied before mrOk is set, so the form carries no stale refusal
  // if it is shown again.
  if (result.Ok) {
    lblStatus->SetCaption("");
    SetModalResult(platform::mrOk);
    if (OnLoggedIn) OnLoggedIn();
    return;
  }
  // Only the password is cleared on a refusal, so the user code and company stay filled in for the
  // next try.
  edPassword->Clear();
  lblStatus->SetCaption(result.Message);
  HostMessageDlg(result.Message, platform::mtError, {platform::mbOK});
}

void TLoginForm::Clear() {
  for (TEdit* edit : {edUser, edCompany, edPassword}) edit->Clear();
  lblStatus->SetCaption("");
  // Focus is moved only when the form is shown and the user-code edit can take it, because Clear
  // is also reached from a form that is not visible.
  if (Visible() && edUser->CanFocus()) SetActiveControl(edUser);
}

// Modal() decides the meaning of Cancel: in a dialog it ends the dialog, and otherwise it restarts
// the form as the close box does.
void TLoginForm::btnCancelClick(platform::TObject*) {
  if (Modal()) SetModalResult(platform::mrCancel);
  else Clear();
}

void TLoginForm::FormCloseQuery(platform::TObject*, bool& canClose) {
  // Shown beside the others, the login is the host's first screen:
  // closing it starts it afresh. A modal login ends as any dialog.
  if (Modal()) return;
  // Refusing the close keeps a non-modal login on screen, and the form is emptied instead.
  canClose = false;
  Clear();
}

}  // namespace host
