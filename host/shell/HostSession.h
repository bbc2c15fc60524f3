// THostSession: the host's screens in turn. The login form first; a login
// replaces it by the program menu; closing the menu (its close box or its
// "Log out") logs the user out and brings a fresh login form back.
//
// Logging out asks each open program to close as the user would, newest
// first (its close query and close hook run, so a program with unsaved
// work asks its question). A program that stays open (the user declined)
// stops the log-out there: the menu and the programs not yet asked stay.
// Otherwise every program is closed, the session with the server ends and
// the login is shown. Cancel on the login (and its close box) only clears
// the form: the host process never ends through its forms.
//
// Used on the UI thread; forms it replaces are freed from posted calls.
#pragma once

#include "platform/component/ComponentPtr.h"
#include "platform/component/Event.h"

namespace host {

class TWorkCenter;
class TLoginForm;
class TProgramMenuForm;

class THostSession {
 public:
  explicit THostSession(TWorkCenter& center);
  ~THostSession();
  THostSession(const THostSession&) = delete;
  THostSession& operator=(const THostSession&) = delete;

  // Shows the login form.
  void Start();
  // The form shown now (nullptr when it is not that one).
  TLoginForm* Login() const;
  TProgramMenuForm* Menu() const;
  // Logs the user out as the menu's close does; false when a program
  // refused to close (nothing else changes then).
  bool LogOut();

 private:
  void LoggedIn();
  void ShowLogin();
  void MenuCloseQuery(platform::TObject* sender, bool& canClose);
  void MenuClose(platform::TObject* sender, platform::TCloseAction& action);

  TWorkCenter& center_;
  platform::TComponentPtr<TLoginForm> login_;
  platform::TComponentPtr<TProgramMenuForm> menu_;
};

}  // namespace host
