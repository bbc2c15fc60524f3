/*
 * Wraps one run of a program module. Start creates the controller through the module's entry
 * point, opens it with the user's identity, sets the action and either shows it modally or makes
 * it visible. ControllerNotify records each notification, tracks the hidden-after-closing and
 * destroyed states, captures the result on destruction and forwards to OnNotification. Close,
 * AskToClose and CloseWithoutQuery differ in whether the program's close question runs. Every
 * failure in Start goes through Fail, which keeps the outcome, frees the controller and marks the
 * run destroyed.
 */
#include "host/shell/ProgramRun.h"

#include <exception>

#include "host/shell/HostTexts.h"
#include "platform/core/Exceptions.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Application.h"

namespace host {

using platform::AnsiString;
using platform::Variant;

namespace {

AnsiString TextOf(const std::exception& e) {
  // A platform exception's own Message is preferred over what().
  if (auto* pe = dynamic_cast<const platform::Exception*>(&e)) return pe->Message();
  return AnsiString(e.what());
}

bool HoldsUnsavedWork(const platform::TComponent& owner, int depth) {
  // Depth is capped at 16 owner levels, and anything deeper counts as no unsaved work.
  if (depth > 16) return false;
  for (int i = 0; i < owner.ComponentCount(); ++i) {
    const platform::TComponent* c = owner.Components(i);
    if (auto* data = dynamic_cast<const platform::TDataSet*>(c)) {
      const platform::TDataSetState state = data->State();
      if (state == platform::TDataSetState::dsEdit || state == platform::TDataSetState::dsInsert) return true;
      auto* client = dynamic_cast<const platform::TClientDataSet*>(data);
      // A client dataset counts only when active, bound to a remote server or provider, and
      // holding unapplied changes.
      if (client && data->Active() && (client->RemoteServer() || !client->ProviderName().IsEmpty()) &&
          client->ChangeCount() > 0)
        return true;
    }
    if (HoldsUnsavedWork(*c, depth + 1)) return true;
  }
  return false;
}

}  // namespace

Variant OpenParamsOf(const TOpenIdentity& identity) {
  // The controller receives user, company, database, the host window as a 64-bit integer, and the
  // extra value, in that order.
  return platform::VarArrayOf({Variant(identity.UserID), Variant(identity.CompanyID), Variant(identity.Database),
                               Variant(static_cast<long long>(identity.HostWindow)), identity.Extra});
}

TProgramRun::TProgramRun(platform::TGetControllerProc entry, AnsiString programCode)
    : entry_(entry), programCode_(std::move(programCode)) {}

TProgramRun::~TProgramRun() {
  // Freeing the controller closes a program still open; its notifications
  // must not reach an owner that is going away.
  OnNotification = nullptr;
  if (controller_) controller_->OnNotify = nullptr;
  try {
    controller_.reset();
  } catch (...) {
    // A form that raises while it is freed cannot be helped here.
  }
}

bool TProgramRun::IsClosed() const { return !controller_ || destroyed_ || controller_->IsClosed(); }

bool TProgramRun::IsOpen() const { return !IsClosed() && !closedHidden_; }

void TProgramRun::Close() {
  // A form hidden by its close has run its close hook already.
  if (closedHidden_) CloseWithoutQuery();
  else if (controller_ && !destroyed_) controller_->CloseForm(0);
}

// True when already not open. False when the window cannot be found or is modal. Otherwise it asks
// the form to close and reports whether it really closed, which the user may refuse.
bool TProgramRun::AskToClose() {
  if (!IsOpen()) return true;
  const std::uintptr_t handle = controller_->GetHandle();
  auto* form = dynamic_cast<platform::TCustomForm*>(handle ? platform::Application().FindControl(handle) : nullptr);
  if (!form || form->Modal()) return false;  // a modal program ends through its own dialog
  form->Close();
  return !IsOpen();
}

void TProgramRun::CloseWithoutQuery() {
  if (controller_ && !destroyed_) controller_->CloseForm(1);
}

bool TProgramRun::HasUnsavedWork() const {
  if (IsClosed()) return false;
  const std::uintptr_t handle = controller_->GetHandle();
  platform::TWinControl* window = handle ? platform::Application().FindControl(handle) : nullptr;
  return window && HoldsUnsavedWork(*window, 0);
}

void TProgramRun::ControllerNotify(int code, platform::TDLLBaseController* controller) {
  // A form hidden as it closes is closed for the user: its close question
  // was answered (a caFree form is freed after this; the owner frees one
  // that only hides).
  if (code == platform::kNotifyHidden && !notifications_.empty() &&
      notifications_.back() == platform::kNotifyClosing)
    closedHidden_ = true;
  else if (code == platform::kNotifyShown)
    closedHidden_ = false;
  notifications_.push_back(code);
  if (code == platform::kNotifyDestroying) {
    destroyed_ = true;
    // The result code and return value are taken while the controller still exists, before the
    // owner frees it.
    TakeOutcome();
  }
  if (OnNotification) OnNotification(*this, code);
}

void TProgramRun::TakeOutcome() {
  if (!controller_) return;
  resultCode_ = controller_->ResultCode;
  returnValue_ = controller_->ReturnValue;
}

// The message is set first and the code returned, so each Start failure path is a single return.
int TProgramRun::Fail(int code, AnsiString text, AnsiString& message) {
  message = std::move(text);
  if (controller_) {
    TakeOutcome();
    controller_->OnNotify = nullptr;
    try {
      controller_.reset();
    } catch (...) {
      controller_.release();  // a form that cannot even be freed: leave it be
    }
  }
  destroyed_ = true;
  return code;
}

int TProgramRun::Start(const Variant& manager, const TOpenIdentity& identity, const TRunRequest& request,
                       AnsiString& message, Variant& returnValue) {
  const AnsiString name = "[" + programCode_ + "]";
  try {
    controller_.reset(entry_ ? entry_() : nullptr);
  } catch (const std::exception& e) {
    return Fail(kRunNoComponent, HostText("The program %s could not create its controller: %s", {name, TextOf(e)}), message);
  } catch (...) {
    return Fail(kRunNoComponent, HostText("The program %s could not create its controller.", {name}), message);
  }
  if (!controller_) return Fail(kRunNoComponent, HostText("The program %s did not give a controller.", {name}), message);

  controller_->Manager = manager;
  controller_->OnNotify = platform::TControllerNotifyEvent::Bind<&TProgramRun::ControllerNotify>(this);

  try {
    if (controller_->Open(OpenParamsOf(identity)) != 0)
      return Fail(kRunInitError, HostText("The program %s could not be started.", {name}), message);
  } catch (const platform::EAbort&) {
    // The module has shown its own message already.
    return Fail(kRunInitError, HostText("The program %s could not be started.", {name}), message);
  } catch (const std::exception& e) {
    return Fail(kRunInitError, HostText("The program %s could not be started: %s", {name, TextOf(e)}), message);
  } catch (...) {
    return Fail(kRunInitError, HostText("The program %s could not be started.", {name}), message);
  }

  try {
    // Only the bits in kAllRights reach the program.
    controller_->SetAction(request.Action, request.Rights & platform::kAllRights, request.ActionParam);
    if (!platform::VarIsEmpty(request.Condition))
      controller_->SetCondition(platform::VarArrayOf({Variant(), request.Condition}));
    // The modal call returns once the program has ended, so the run is marked destroyed at once,
    // and the shown return value replaces the controller's.
    if (request.Modal) {
      Variant out;
      controller_->ShowProgramModal(out);
      returnValue = out;
      TakeOutcome();
      returnValue_ = out;
      destroyed_ = true;
    } else {
      controller_->SetVisible(-1);
    }
  } catch (const platform::EAbort&) {
    return Fail(kRunUnexpected, HostText("The program %s was stopped.", {name}), message);
  } catch (const std::exception& e) {
    return Fail(kRunUnexpected, HostText("The program %s stopped with an error: %s", {name, TextOf(e)}), message);
  } catch (...) {
    return Fail(kRunUnexpected, HostText("The program %s stopped with an error.", {name}), message);
  }
  return kRunOk;
}

}  // namespace host
