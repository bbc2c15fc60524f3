/*
 * Implements the module controller that creates, drives and frees the program form for the host.
 * Open makes the form through frmRadicalClass. On its first successful pass it checks the
 * interface version and swaps the form's show, hide, destroy and close handlers for hooks that
 * call the saved handler and then notify the host. The free functions translate the host's action
 * codes and rights mask.
 */
#include "kernel/DLLMTCtrller.h"

#include "kernel/DLLFunc.h"
#include "platform/core/Automation.h"
#include "platform/core/Exceptions.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Paths.h"
#include "platform/core/VarArray.h"

namespace kv {

using platform::AnsiString;
using platform::Variant;

namespace {

TDLLBaseController* NewMTController() { return new TDLLMTCtrller(); }

}  // namespace

// The unit's start-up: GetController makes this controller.
TControllerFactory DLLControllerClass = &NewMTController;
TProgramFormFactory frmRadicalClass = nullptr;

// For example, action 10 gives mode 9 and 13 gives 11, while 6, 9, 11 or any negative code gives
// 0.
int OpenModeOfAction(int action) {
  switch (action) {
    case 1: case 2: case 3: case 4: case 5: case 7: case 8:
      return action;
    case 10:
      return 9;
    case 12:
      return 10;
    case 13:
      return 11;
    default:
      return 0;
  }
}

bool ActionKeepsParam(int action) { return action == 7 || action == 8 || action == 10; }

// Bits only remove rights: a right absent from the input stays absent whatever the mask, and a
// mask of 0 removes all eight.
TProgramRights RightsAfterMask(TProgramRights rights, std::int32_t mask) {
  static constexpr struct {
    int bit;
    TProgramRight right;
  } kBits[] = {
      {platform::kRightAdd, prAdd},         {platform::kRightDelete, prDelete},
      {platform::kRightQuery, prQuery},     {platform::kRightEdit, prEdit},
      {platform::kRightPrint, prPrint},     {platform::kRightConfirm, prConfirm},
      {platform::kRightUnConfirm, prUnConfirm}, {platform::kRightInvalid, prInvalid},
  };
  for (const auto& b : kBits)
    if ((mask & b.bit) == 0) rights.Exclude(b.right);
  return rights;
}

TDLLMTCtrller::TDLLMTCtrller() {
  ModulePath = platform::ModuleFileName(reinterpret_cast<const void*>(&NewMTController));
}

TDLLMTCtrller::~TDLLMTCtrller() {
  if (Form()) CloseForm(0);
}

TControlledForm* TDLLMTCtrller::Form() const { return window_ ? form_ : nullptr; }

void TDLLMTCtrller::GetVersion(platform::WideString& version) {
  if (TControlledForm* form = Form()) version = form->ProgramVersionText().ToWide();
}

std::int16_t TDLLMTCtrller::GetVisible() { return Form() && window_->Visible() ? -1 : 0; }

void TDLLMTCtrller::SetVisible(std::int16_t visible) {
  if (!Form()) return;
  if (visible) {
    if (window_->WindowState() == platform::wsMinimized) window_->SetWindowState(platform::wsNormal);
    // Showing activates the form, which puts it on top of the others.
    window_->Show();
  } else {
    window_->Hide();
  }
}

std::uintptr_t TDLLMTCtrller::GetHandle() { return Form() ? window_->Handle() : 0; }

// Each failure shows the text to the user and then raises; when the manager call itself fails, its
// message is appended to the raised text.
void TDLLMTCtrller::CheckVersion() {
  int first = 0;
  int second = 0;
  try {
    first = platform::OleCall(Manager, "DependencyVersion").AsInteger();
  } catch (const platform::Exception& e) {
    const AnsiString text = "HaldenWorkCenter version too old,please update!";
    platform::ShowMessage(text);
    throw platform::Exception(text + e.Message());
  }
  // A manager answering more than this module's version is rejected here; the second call below
  // rejects an answer lower than it.
  if (kModuleInterfaceVersion < first) {
    const AnsiString text = "This program's version is too old, please update.";
    platform::ShowMessage(text);
    throw platform::Exception(text);
  }
  try {
    second = platform::OleCall(Manager, "DependencyVersion").AsInteger();
  } catch (const platform::Exception& e) {
    const AnsiString text = "HaldenWorkCenter version too old,please update!";
    platform::ShowMessage(text);
    throw platform::Exception(text + e.Message());
  }
  if (kModuleInterfaceVersion > second) {
    const AnsiString text = "HaldenWorkCenter version too old,please update.";
    platform::ShowMessage(text);
    throw platform::Exception(text);
  }
}

void TDLLMTCtrller::HookForm() {
  platform::TCustomForm& w = form_->ProgramForm();
  savedShow_ = w.OnShow;
  // Binding to the base class's virtual hooks runs this class's overrides; each hook calls the
  // handler saved here first, then notifies the host.
  w.OnShow = platform::TNotifyEvent::Bind<&TDLLBaseController::FormShowHook>(this);
  savedHide_ = w.OnHide;
  w.OnHide = platform::TNotifyEvent::Bind<&TDLLBaseController::FormHideHook>(this);
  savedDestroy_ = w.OnDestroy;
  w.OnDestroy = platform::TNotifyEvent::Bind<&TDLLBaseController::FormDestroyHook>(this);
  savedClose_ = w.OnClose;
  w.OnClose = platform::TCloseEvent::Bind<&TDLLBaseController::FormCloseHook>(this);
}

std::int32_t TDLLMTCtrller::Open(const Variant& openParams) {
  const Variant params = openParams;
  std::int32_t result = -1;
  if (!Form()) {
    if (!frmRadicalClass)
      throw platform::Exception("KVT DLL Internal Error :\rNot Assign \"frmRadicalClass\" varible");
    form_ = frmRadicalClass();
    window_ = &form_->ProgramForm();
    form_->SetProgramModuleFileName(ModulePath);
    hooked_ = false;
  }
  // Until the version check has passed and the hooks are in, every Open
  // checks again: a second Open after a failed check must not start the
  // program without the host's notifications.
  if (Form() && !hooked_) {
    // A raise here leaves hooked_ false with the form still created, so the next Open repeats the
    // check on the same form.
    CheckVersion();
    form_->SetProgramManager(Manager);
    DoCreated();
    // The hooks go in once: a later Open must not save the controller's own
    // hooks as the form's handlers.
    if (Form()) {
      // Form() is tested again after DoCreated, so hooks go only into a form that still exists.
      HookForm();
      hooked_ = true;
    }
  }
  if (TControlledForm* form = Form())
    if (form->StartProgram(params)) result = 0;
  return result;
}

std::int32_t TDLLMTCtrller::SetCondition(const Variant& condition) {
  TControlledForm* form = Form();
  if (!form) return -1;
  try {
    // An empty, null or non-array condition returns -1 without touching the form; any raise while
    // indexing the array is also turned into -1.
    if (platform::VarIsEmptyOrNull(condition) || !platform::VarIsArray(condition)) return -1;
    // Element 1 holds either the condition text or a nested array whose element 0 is the text and
    // element 1 its data.
    const Variant element = condition[1];
    if (platform::VarIsArray(element)) {
      form->SetProgramOpenCondition(platform::VarToStr(element[0]));
      form->SetProgramOpenConditionData(element[1]);
    } else {
      form->SetProgramOpenCondition(platform::VarToStr(element));
    }
    return 0;
  } catch (...) {
    return -1;
  }
}

std::int32_t TDLLMTCtrller::SetAction(std::int32_t action, std::int32_t rights, const Variant& param) {
  TControlledForm* form = Form();
  if (!form) return -1;
  form->SetProgramRights(RightsAfterMask(form->ProgramRights(), rights));
  form->ApplyProgramRights();
  // When the form is gone after the rights are applied, the mode and parameter are skipped and the
  // call still reports 0.
  if (!Form()) return 0;
  form->SetProgramOpenMode(OpenModeOfAction(action));
  if (ActionKeepsParam(action)) form->SetProgramOpenParam(param);
  return 0;
}

void TDLLMTCtrller::ShowProgramModal(Variant& returnValue) {
  if (!Form()) return;
  window_->ShowModal();
  // When the modal run ended with the form destroyed, FormDestroyHook has already copied its value
  // into ReturnValue.
  if (TControlledForm* form = Form()) returnValue = form->ProgramReturnValue();
  else returnValue = ReturnValue;
  CloseForm(0);
}

void TDLLMTCtrller::CloseForm(std::int32_t skipCloseHook) {
  // A form already being destroyed is left alone, so a CloseForm reached during its destruction
  // does not free it twice.
  if (!Form() || window_->ComponentState().Contains(platform::csDestroying)) return;
  if (skipCloseHook == 0) {
    platform::TCloseAction ignored = platform::caFree;
    // Calling the hook directly gives the host its closing notification before the free; the
    // action it may set is ignored.
    FormCloseHook(window_.get(), ignored);
  }
  if (window_) window_->Free();
  // A form whose destroy did not reach the hook is forgotten all the same.
  if (!window_) form_ = nullptr;
}

std::int32_t TDLLMTCtrller::GetInfo(Variant& info) {
  TControlledForm* form = Form();
  if (!form) return -1;
  info = form->ProgramInfo();
  return 0;
}

bool TDLLMTCtrller::IsClosed() { return !Form(); }

void TDLLMTCtrller::FormShowHook(platform::TObject* sender) {
  savedShow_(sender);
  DoNotify(platform::kNotifyShown);
}

void TDLLMTCtrller::FormHideHook(platform::TObject* sender) {
  savedHide_(sender);
  DoNotify(platform::kNotifyHidden);
}

void TDLLMTCtrller::FormDestroyHook(platform::TObject* sender) {
  if (TControlledForm* form = Form()) {
    // The result code and return value are copied before the form goes, so the host can still read
    // them afterwards.
    ResultCode = form->ProgramResultCode();
    ReturnValue = form->ProgramReturnValue();
    savedDestroy_(sender);
    DoNotify(platform::kNotifyDestroying);
  }
  window_ = nullptr;
  form_ = nullptr;
}

void TDLLMTCtrller::FormCloseHook(platform::TObject* sender, platform::TCloseAction& action) {
  savedClose_(sender, action);
  DoNotify(platform::kNotifyClosing);
}

}  // namespace kv
