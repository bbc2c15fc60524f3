// TDLLMTCtrller: the controller of a program module.
//
// It owns the program form (TControlledForm, made by kv::frmRadicalClass):
// Open creates it, checks the host's interface version, hooks itself into
// the form's show, hide, destroy and close events to notify the host, and
// starts the program; SetAction and SetCondition forward the host's rights,
// action and condition; the form is shown embedded or modally and freed by
// CloseForm, by the controller's destruction, or by itself when the user
// closes it (FormDestroyHook then copies ResultCode and ReturnValue).
//
// Open may be called again on a controller that has a form: the form is
// started again, but the hooks are installed only when the form is created,
// so a hook never calls itself.
#pragma once

#include <cstdint>

#include "kernel/DLLBaseCtrller.h"
#include "platform/component/ComponentPtr.h"
#include "platform/component/Event.h"

namespace kv {

// The interface version this module implements.
inline constexpr int kModuleInterfaceVersion = 8000;

// The form's open mode for a host action code: 1-5, 7 and 8 as they are,
// 10 -> 9, 12 -> 10, 13 -> 11, anything else 0.
int OpenModeOfAction(int action);
// True for the actions whose parameter the form keeps (7, 8 and 10).
bool ActionKeepsParam(int action);
// The rights left when the host's mask (platform::kRight* bits) clears
// some of them; a set bit leaves its right as it was.
TProgramRights RightsAfterMask(TProgramRights rights, std::int32_t mask);

class TDLLMTCtrller : public platform::TDLLBaseController {
 public:
  // Fills ModulePath with the path of the module this code is linked into.
  TDLLMTCtrller();
  // Closes a program still open (close hook included).
  ~TDLLMTCtrller() override;

  // The program form; null until Open creates it, null again once it is
  // destroyed.
  TControlledForm* Form() const;
  // The module file handed to the form as its ModuleFileName (tests set
  // it before Open).
  platform::AnsiString ModulePath;

  void GetVersion(platform::WideString& version) override;
  std::int16_t GetVisible() override;
  void SetVisible(std::int16_t visible) override;
  std::uintptr_t GetHandle() override;
  std::int32_t Open(const platform::Variant& openParams) override;
  std::int32_t SetCondition(const platform::Variant& condition) override;
  std::int32_t SetAction(std::int32_t action, std::int32_t rights, const platform::Variant& param) override;
  void ShowProgramModal(platform::Variant& returnValue) override;
  void CloseForm(std::int32_t skipCloseHook) override;
  std::int32_t GetInfo(platform::Variant& info) override;
  bool IsClosed() override;

  void FormShowHook(platform::TObject* sender) override;
  void FormHideHook(platform::TObject* sender) override;
  void FormDestroyHook(platform::TObject* sender) override;
  void FormCloseHook(platform::TObject* sender, platform::TCloseAction& action) override;

 private:
  // Raises (after telling the user) unless the manager answers exactly
  // kModuleInterfaceVersion.
  void CheckVersion();
  void HookForm();

  platform::TComponentPtr<platform::TCustomForm> window_;
  TControlledForm* form_ = nullptr;
  platform::TNotifyEvent savedShow_;
  platform::TNotifyEvent savedHide_;
  platform::TNotifyEvent savedDestroy_;
  platform::TCloseEvent savedClose_;
  bool hooked_ = false;  // the version check passed and the hooks are in
};

}  // namespace kv
