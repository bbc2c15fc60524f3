/*
 * Implements the manager's late-bound members. Members that need the work center reach it through
 * Center(), which raises once Detach has cleared the pointer. ExecWork turns the calling program's
 * variant arrays into requests: it checks the caller against the logged-in identity, sends print
 * work to the print queue and picture work straight to the renderer, and hands everything else to
 * the work center as a program run. Service objects come from the accounts, bound to a starting
 * program when there is one. The look-up service is made once and kept, and RegisterManagerClass
 * ties the class name to a work center's manager.
 */
#include "host/shell/Manager.h"

#include <cstdio>
#include <string>

#include "host/shell/HostTexts.h"
#include "host/shell/LookupService.h"
#include "host/shell/PrintWork.h"
#include "host/shell/ProgramModule.h"
#include "host/shell/ShellServices.h"
#include "host/shell/WorkCenter.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Exceptions.h"
#include "platform/component/ProgramController.h"
#include "platform/ui/Dialogs.h"

namespace host {

using platform::AnsiString;
using platform::Variant;

namespace {

// Work codes of the action array: printing a document; making its images
// (not carried out by this host).
constexpr int kWorkPrint = 6;
constexpr int kWorkVoucherImages = 11;
// Compared in upper case; calling this program is refused with a message instead of being run.
constexpr const char* kInternalMessageProgram = "TMCI05";
// ExecWork's mode that runs the program modally.
constexpr int kModeModal = 1;

// Reads an element of a one-dimensional variant array, following a by-reference variant first. A
// non-array, or an index outside the first dimension's bounds, gives Empty, so callers can read
// optional elements without checking lengths.
Variant ElementOr(const Variant& array, int index) {
  const Variant& a = array.Deref();
  if (!platform::VarIsArray(a)) return Variant();
  if (index < platform::VarArrayLowBound(a, 1) || index > platform::VarArrayHighBound(a, 1)) return Variant();
  return a[index];
}

// Tells the user that the named feature is not offered, and gives the result code the caller hands
// back.
int NotAvailable(const AnsiString& what) {
  HostMessageDlg(HostText("%s is not available in this installation.", {HostText(what.c_str())}), platform::mtInformation,
                 {platform::mbOK});
  return kRunNotAvailable;
}

}  // namespace

const platform::DispatchTable<THaldenManager>& THaldenManager::AutomationMembers() {
  // Built on first use and kept for the process; these are the names that a program's late-bound
  // calls resolve to.
  static const auto table = platform::DispatchTable<THaldenManager>(kManagerClassName)
                                .Method("DependencyVersion", &THaldenManager::DependencyVersion)
                                .Method("Connect", &THaldenManager::Connect)
                                .Method("GetMessage", &THaldenManager::GetMessage)
                                .Method("ExecWork", &THaldenManager::ExecWork)
                                .Method("CallHelp", &THaldenManager::CallHelp)
                                .Method("Com_Validator", &THaldenManager::Com_Validator)
                                .Method("Com_F2Window", &THaldenManager::Com_F2Window)
                                .Method("Com_Counter", &THaldenManager::Com_Counter);
  return table;
}

TWorkCenter& THaldenManager::Center() {
  // After Detach the pointer is null, so every member that goes through here raises instead of
  // touching a destroyed work center.
  if (!workCenter_) throw platform::Exception("HaldenWorkCenter is not running any more.");
  return *workCenter_;
}

int THaldenManager::DependencyVersion() { return platform::kControllerInterfaceVersion; }

bool THaldenManager::Connect() { return workCenter_ && workCenter_->LoggedIn(); }

AnsiString THaldenManager::GetMessage(const AnsiString& type, const AnsiString& code) {
  AnsiString kind = platform::UpperCase(platform::Trim(type));
  // Type and code are both trimmed, and type is upper-cased, so " t " is also asked as "E".
  if (kind == "T") kind = "E";
  return Center().Accounts().MessageText(kind, platform::Trim(code));
}

int THaldenManager::ExecWork(Variant& caller, Variant& parameter, Variant& action, Variant& mode, Variant& result) {
  TWorkCenter& center = Center();
  // Missing caller elements read as empty text, which the identity check below treats as not
  // given.
  const AnsiString user = platform::VarToStr(ElementOr(caller, 0));
  const AnsiString company = platform::VarToStr(ElementOr(caller, 1));
  const AnsiString program = platform::Trim(platform::VarToStr(ElementOr(caller, 2)));
  // A non-array action means work 0, which falls through to an ordinary program run.
  const int work = platform::VarIsArray(action.Deref()) ? ElementOr(action, 0).AsInteger() : 0;

  if (platform::UpperCase(program) == kInternalMessageProgram) return NotAvailable("Sending internal messages");

  // A program runs, and a document prints, for the user who is logged in
  // and for no other.
  const TOpenIdentity& identity = center.Identity();
  // Case is ignored, and an empty user or company is not checked. So ["", "", code] passes, while
  // another user's name gives kRunNoRight.
  if ((!user.IsEmpty() && platform::UpperCase(user) != platform::UpperCase(identity.UserID)) ||
      (!company.IsEmpty() && platform::UpperCase(company) != platform::UpperCase(identity.CompanyID)))
    return kRunNoRight;
  if (work == kWorkVoucherImages) {
    TPictureRequest pictures;
    if (!ParsePictureRequest(program, ElementOr(action, 2), pictures)) return kRunNotAvailable;
    std::string error;
    // An empty client folder stays empty so that Pictures refuses it; otherwise "c_temp" is
    // appended to the folder text as it stands.
    const platform::AnsiString folder = ClientFolder();
    // An empty file list is the failure sign; error then holds the reason that Pictures caught.
    if (center.Printing().Pictures(pictures, folder.IsEmpty() ? folder : folder + "c_temp", error).empty()) {
      // The program tells the user; the reason goes to the host's log.
      std::fprintf(stderr, "Voucher pictures of %s were not made: %s\n", program.c_str(), error.c_str());
      return kRunUnexpected;
    }
    return 0;
  }
  if (work == kWorkPrint) {
    TPrintRequest print;
    if (!ParsePrintRequest(program, ElementOr(action, 2), print)) return kRunNotAvailable;
    // Printing happens later, when the queue is flushed, so 0 here means queued, not printed.
    center.Printing().Queue(std::move(print));
    return 0;
  }

  TRunRequest request;
  request.ProgramCode = program;
  request.Action = work;
  // Only bits inside kAllRights pass on; a zero mask passes on as zero.
  request.Rights = platform::VarIsArray(action.Deref()) ? (ElementOr(action, 1).AsInteger() & platform::kAllRights) : 0;
  request.ActionParam = ElementOr(action, 2);
  const Variant& condition = parameter.Deref();
  // A condition is passed on only when it is an array or a non-empty value; Empty, Null and an
  // empty text leave Condition unset.
  if (!platform::VarIsEmptyOrNull(condition) && !(condition.Type() != platform::varArray && VarToStr(condition).IsEmpty()))
    request.Condition = condition;
  // Only mode 1 runs modally; Empty, Null or any other number runs modelessly.
  request.Modal = !platform::VarIsEmptyOrNull(mode.Deref()) && mode.Deref().AsInteger() == kModeModal;

  AnsiString message;
  Variant returnValue;
  int code = center.RunProgram(request, message, returnValue);
  // result is left untouched for a modeless run.
  if (request.Modal) result = returnValue;
  return code;
}

void THaldenManager::CallHelp(const Variant& topic) {
  const Variant& t = topic.Deref();
  AnsiString text;
  if (platform::VarIsArray(t)) {
    // Array elements are joined with "/", so ["Sales", "Order"] asks for "Sales/Order".
    for (int i = platform::VarArrayLowBound(t, 1); i <= platform::VarArrayHighBound(t, 1); ++i) {
      if (!text.IsEmpty()) text += "/";
      text += platform::VarToStr(t[i]);
    }
  } else {
    text = platform::VarToStr(t);
  }
  ShellHelp(text);
}

// A program starting asks for its services: they are bound to it.
Variant THaldenManager::Service(const char* name) {
  TWorkCenter& center = Center();
  // While a program is starting, the service is bound to it; otherwise it belongs to the host's
  // own connection.
  const AnsiString& program = center.StartingProgram();
  return program.IsEmpty() ? center.Accounts().ServiceObject(name)
                           : center.Accounts().ProgramServiceObject(name, program);
}

Variant THaldenManager::Com_Validator() { return Service("Validator"); }

Variant THaldenManager::Com_Counter() { return Service("Counter"); }

Variant THaldenManager::Com_F2Window() {
  // Called only so that it raises when the work center is gone. The service is made on the first
  // call, and the same variant is returned afterwards.
  Center();
  if (platform::VarIsEmpty(f2Window_)) f2Window_ = CreateLookupService(workCenter_);
  return f2Window_;
}

void RegisterManagerClass(TWorkCenter* workCenter) {
  // nullptr removes the class name from the registry.
  if (!workCenter) {
    platform::UnregisterAutoClass(kManagerClassName);
    return;
  }
  // The work center is captured by pointer and each creation hands out its manager's dispatch
  // interface, so the work center has to outlive the registration.
  platform::RegisterAutoClass(kManagerClassName, [workCenter]() -> platform::AutoObjectPtr {
    return std::static_pointer_cast<platform::AutoObject>(workCenter->Manager().AsDispatch());
  });
}

}  // namespace host
