// The controller's side of a program module: the rights the host grants,
// the program form as the controller sees it, and the two class variables
// the library's start-up fills.
//
// The controller (DLLMTCtrller.h) lives below the form layer, so it reaches
// the program form only through TControlledForm, which the root program
// form (forms/RadicalCF.h) implements. The host compiles against
// platform::TDLLBaseController (platform/component/ProgramController.h).
#pragma once

#include <cstdint>

#include "platform/core/AnsiString.h"
#include "platform/component/ProgramController.h"
#include "platform/core/Variant.h"
#include "platform/ui/Form.h"
#include "platform/component/SetOf.h"

namespace kv {

using platform::TDLLBaseController;

// The rights the host's menu grants, in the order of the form's set (not
// the order of the host's mask bits: see RightsAfterMask).
enum TProgramRight { prAdd, prEdit, prQuery, prDelete, prPrint, prConfirm, prUnConfirm, prInvalid };
using TProgramRights = platform::SetOf<TProgramRight>;

inline TProgramRights AllProgramRights() {
  return TProgramRights{prAdd, prEdit, prQuery, prDelete, prPrint, prConfirm, prUnConfirm, prInvalid};
}

// The program form as the controller drives it.
class TControlledForm {
 public:
  // The form itself: events, visibility, window handle, modal run, free.
  virtual platform::TCustomForm& ProgramForm() = 0;
  // The program's version text ("20011205-2.3.1.0").
  virtual platform::AnsiString ProgramVersionText() const = 0;
  // The full path of the module file the form runs from.
  virtual void SetProgramModuleFileName(const platform::AnsiString& fileName) = 0;
  // The host's manager object, handed to the form's broker.
  virtual void SetProgramManager(const platform::Variant& manager) = 0;
  // Runs the program's start with the open parameter array; false when the
  // start reported failure. What the start raises passes through.
  virtual bool StartProgram(const platform::Variant& openParams) = 0;
  // The host rights and the step that enables the commands from them.
  virtual TProgramRights ProgramRights() const = 0;
  virtual void SetProgramRights(TProgramRights rights) = 0;
  virtual void ApplyProgramRights() = 0;
  // Open mode (0-11), its parameter and the opening condition.
  virtual void SetProgramOpenMode(int mode) = 0;
  virtual void SetProgramOpenParam(const platform::Variant& param) = 0;
  virtual void SetProgramOpenCondition(const platform::AnsiString& condition) = 0;
  virtual void SetProgramOpenConditionData(const platform::Variant& data) = 0;
  // What the host reads back when the form goes.
  virtual std::int32_t ProgramResultCode() const = 0;
  virtual platform::Variant ProgramReturnValue() const = 0;
  // [user ID, company ID, program code, program name].
  virtual platform::Variant ProgramInfo() = 0;

 protected:
  ~TControlledForm() = default;
};

// The class variables of the module, set by the library's start-up.
// DLLControllerClass makes the controller GetController returns (set to
// the TDLLMTCtrller factory by DLLMTCtrller.cpp); frmRadicalClass makes the
// program form Open creates (set by the program's library main, e.g.
// kv::RegisterProgramForm<TfrmVorn21>() of forms/RadicalCF.h). A factory
// creates the form with no owner, resources read and its create handler
// run.
using TControllerFactory = TDLLBaseController* (*)();
using TProgramFormFactory = TControlledForm* (*)();
extern TControllerFactory DLLControllerClass;
extern TProgramFormFactory frmRadicalClass;

}  // namespace kv
