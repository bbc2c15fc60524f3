/*
 * Moves between one login form and one program menu, each held in a component pointer. LoggedIn
 * releases the login form and creates the menu; MenuClose drops the menu and ShowLogin creates a
 * new login. Each new form becomes the application's main form.
 */
#include "host/shell/HostSession.h"

#include "host/shell/LoginForm.h"
#include "host/shell/ProgramMenuForm.h"
#include "host/shell/WorkCenter.h"
#include "platform/ui/Application.h"

namespace host {

THostSession::THostSession(TWorkCenter& center) : center_(center) {}

// Unhooks the menu's events and work center before freeing it, so its close hooks cannot call back
// into a session being destroyed.
THostSession::~THostSession() {
  if (menu_) {
    menu_->OnCloseQuery = nullptr;
    menu_->OnClose = nullptr;
    menu_->SetWorkCenter(nullptr);
    menu_->Free();
  }
  if (login_) login_->Free();
}

void THostSession::Start() { ShowLogin(); }

TLoginForm* THostSession::Login() const { return login_.get(); }

TProgramMenuForm* THostSession::Menu() const { return menu_.get(); }

void THostSession::ShowLogin() {
  if (login_) {
    login_->Show();
    return;
  }
  login_ = platform::CreateForm<TLoginForm>(nullptr);
  login_->SetWorkCenter(&center_);
  login_->OnLoggedIn = [this] { LoggedIn(); };
  platform::Application().SetMainForm(login_.get());
  login_->Show();
}

void THostSession::LoggedIn() {
  // The login form goes once its click has returned.
  if (login_) {
    // Uses Release rather than Free because this runs from the login form's own event. login_ is
    // cleared first so a later ShowLogin builds a new form.
    TLoginForm* done = login_.get();
    login_ = nullptr;
    done->OnLoggedIn = nullptr;
    done->Hide();
    done->Release();
  }
  menu_ = platform::CreateForm<TProgramMenuForm>(nullptr);
  menu_->SetWorkCenter(&center_);
  menu_->OnCloseQuery = platform::TCloseQueryEvent::Bind<&THostSession::MenuCloseQuery>(this);
  menu_->OnClose = platform::TCloseEvent::Bind<&THostSession::MenuClose>(this);
  platform::Application().SetMainForm(menu_.get());
  menu_->Show();
}

bool THostSession::LogOut() {
  if (!center_.AskCloseAll()) return false;
  if (menu_) menu_->SetWorkCenter(nullptr);
  center_.LogOut();
  return true;
}

// The menu may close only when every program agreed to close.
void THostSession::MenuCloseQuery(platform::TObject*, bool& canClose) { canClose = LogOut(); }

void THostSession::MenuClose(platform::TObject*, platform::TCloseAction& action) {
  // The form frees itself through caFree; menu_ is cleared so the destructor does not free it a
  // second time.
  action = platform::caFree;
  menu_ = nullptr;
  ShowLogin();
}

}  // namespace host
