#include "host/shell/WorkCenter.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "host/shell/HostTexts.h"
#include "host/shell/PrintWork.h"
#include "host/shell/Manager.h"
#include "host/shell/ProgramModule.h"
#include "platform/wire/SessionCredential.h"
#include "platform/ui/Application.h"

namespace host {

using platform::AnsiString;
using platform::Variant;

TWorkCenter::TWorkCenter(IAccountService& accounts, std::vector<AnsiString> moduleFolders)
    : accounts_(accounts), moduleFolders_(std::move(moduleFolders)) {}

TWorkCenter::~TWorkCenter() {
  *self_ = nullptr;
  runs_.clear();
  printing_.reset();
  if (manager_) manager_->Detach();
}

TPrintWork& TWorkCenter::Printing() {
  if (!printing_) {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec) folder = ".";
    folder /= "corvane-print-" + std::to_string(static_cast<long>(::getpid()));
    printing_ = std::make_unique<TPrintWork>(*this, folder.string());
  }
  return *printing_;
}

TLoginResult TWorkCenter::LogIn(const AnsiString& user, const AnsiString& company, const AnsiString& password) {
  if (loggedIn_) LogOut();
  TLoginResult result;
  if (platform::Trim(user).IsEmpty() || platform::Trim(company).IsEmpty()) {
    result.Message = HostText("Enter your user code and the company code.");
    return result;
  }
  try {
    result = accounts_.LogIn(platform::Trim(user), platform::Trim(company), password);
  } catch (const std::exception& e) {
    result = TLoginResult();
    result.Message = HostText("The application server cannot be reached: %s", {AnsiString(e.what())});
  }
  if (!result.Ok) {
    if (result.Message.IsEmpty()) result.Message = HostText("The user code or the password is not correct.");
    return result;
  }
  platform::SetSessionCredential(result.Credential);
  loggedIn_ = true;
  identity_ = TOpenIdentity();
  identity_.UserID = platform::Trim(user);
  // The programs are given the company as the server spells it.
  identity_.CompanyID = result.CompanyID.IsEmpty() ? platform::Trim(company) : result.CompanyID;
  identity_.Database = result.Database.IsEmpty() ? identity_.CompanyID : result.Database;
  identity_.HostWindow = 0;
  // The module requires an extra parameter when it runs inside the host:
  // the host's name, so that it can tell who started it.
  identity_.Extra = Variant("HaldenWorkCenter");
  try {
    programs_ = accounts_.Programs();
    rightsRead_ = true;
  } catch (const std::exception&) {
    programs_.clear();
    rightsRead_ = false;
  }
  return result;
}

void TWorkCenter::LogOut() {
  CloseAll();
  runs_.clear();
  if (loggedIn_) {
    try {
      accounts_.LogOut();
    } catch (const std::exception&) {
      // The server may be gone already; the credential is dropped anyway.
    }
  }
  platform::SetSessionCredential("");
  loggedIn_ = false;
  programs_.clear();
  identity_ = TOpenIdentity();
}

const TProgramEntry* TWorkCenter::FindProgram(const AnsiString& code) const {
  const AnsiString wanted = platform::UpperCase(code);
  for (const TProgramEntry& entry : programs_)
    if (platform::UpperCase(entry.Code) == wanted) return &entry;
  return nullptr;
}

platform::TGetControllerProc TWorkCenter::EntryOf(const AnsiString& path, AnsiString& error) {
  auto found = entries_.find(path.Bytes());
  if (found != entries_.end()) return found->second;
  platform::TGetControllerProc entry = LoadProgramModule(path, error);
  if (entry) entries_[path.Bytes()] = entry;
  return entry;
}

int TWorkCenter::RunProgram(TRunRequest request, AnsiString& message, Variant& returnValue) {
  const AnsiString name = "[" + request.ProgramCode + "]";
  if (!loggedIn_) {
    message = HostText("Log in before you open a program.");
    return kRunNoRight;
  }
  if (!rightsRead_) {
    try {
      programs_ = accounts_.Programs();
      rightsRead_ = true;
    } catch (const std::exception& e) {
      message = HostText("Your program rights could not be read: %s", {AnsiString(e.what())});
      return kRunRightsError;
    }
  }
  const TProgramEntry* entry = FindProgram(request.ProgramCode);
  if (!entry || entry->Rights == 0) {
    message = HostText("You have no right to run the program %s.", {name});
    return kRunNoRight;
  }
  request.Rights = request.Rights == 0 ? entry->Rights : (request.Rights & entry->Rights);

  AnsiString path = FindProgramModule(request.ProgramCode, moduleFolders_);
  if (path.IsEmpty()) {
    message = HostText("The program file of %s (%s) is not installed in the program folders.",
                       {name, ModuleFileNameOf(request.ProgramCode)});
    return kRunFileMissing;
  }
  AnsiString error;
  platform::TGetControllerProc proc = EntryOf(path, error);
  if (!proc) {
    message = HostText("The program %s could not be loaded. %s", {name, error});
    return kRunLoadFailed;
  }

  auto run = std::make_unique<TProgramRun>(proc, platform::UpperCase(request.ProgramCode));
  TProgramRun* raw = run.get();
  raw->OnNotification = [this](TProgramRun& r, int code) { RunNotified(r, code); };
  runs_.push_back(std::move(run));
  // A program started from another one's modal run starts inside it.
  const AnsiString startedBefore = starting_;
  starting_ = platform::UpperCase(request.ProgramCode);
  int code = kRunUnexpected;
  try {
    code = raw->Start(Manager(), identity_, request, message, returnValue);
  } catch (...) {
    starting_ = startedBefore;
    throw;
  }
  starting_ = startedBefore;
  if (code != kRunOk || request.Modal) {
    // Nothing of this run stays open: its form has gone and the module has
    // returned, so the run can go now. Other closed runs wait for their
    // posted release (one of them may still be inside its notification).
    auto it = std::find_if(runs_.begin(), runs_.end(), [raw](const auto& r) { return r.get() == raw; });
    if (it != runs_.end()) {
      std::unique_ptr<TProgramRun> done = std::move(*it);
      runs_.erase(it);
    }
  }
  return code;
}

void TWorkCenter::RunNotified(TProgramRun& run, int code) {
  if (OnProgramNotify) OnProgramNotify(run.ProgramCode(), code);
  std::weak_ptr<TWorkCenter*> weak = self_;
  if (code == platform::kNotifyDestroying) {
    platform::Application().QueueCall([weak] {
      if (auto self = weak.lock(); self && *self) (*self)->ReleaseClosed();
    });
  } else if (run.ClosedButKept()) {
    // A form freed on close is released by a message posted after this
    // notification; one that is still there after that message only hid
    // itself and is freed here (its close hook has run).
    platform::Application().QueueCall([weak] {
      platform::Application().QueueCall([weak] {
        if (auto self = weak.lock(); self && *self) (*self)->FreeClosedButKept();
      });
    });
  }
}

void TWorkCenter::FreeClosedButKept() {
  for (auto& run : runs_) {
    if (!run->ClosedButKept()) continue;
    try {
      run->CloseWithoutQuery();
    } catch (const std::exception&) {
      // A form that raises while it is freed goes with its run below.
    }
  }
}

void TWorkCenter::ReleaseClosed() {
  // Take the closed runs out first: freeing one may notify again.
  std::vector<std::unique_ptr<TProgramRun>> closed;
  for (auto it = runs_.begin(); it != runs_.end();) {
    if ((*it)->IsClosed()) {
      closed.push_back(std::move(*it));
      it = runs_.erase(it);
    } else {
      ++it;
    }
  }
  closed.clear();
}

int TWorkCenter::OpenCount() const {
  return static_cast<int>(std::count_if(runs_.begin(), runs_.end(), [](const auto& r) { return r->IsOpen(); }));
}

std::vector<AnsiString> TWorkCenter::OpenPrograms() const {
  std::vector<AnsiString> codes;
  for (const auto& r : runs_)
    if (r->IsOpen()) codes.push_back(r->ProgramCode());
  return codes;
}

void TWorkCenter::CloseAll() {
  // Close in reverse order of opening; each close may notify and queue.
  for (auto it = runs_.rbegin(); it != runs_.rend(); ++it) {
    try {
      (*it)->Close();
    } catch (const std::exception&) {
      // A form that raises while closing is freed with its run below.
    }
  }
  ReleaseClosed();
}

bool TWorkCenter::AskCloseAll() {
  // Newest first; a close may free runs only from posted calls, so the
  // list stands while it is walked.
  for (std::size_t i = runs_.size(); i-- > 0;) {
    bool closed = false;
    try {
      closed = runs_[i]->AskToClose();
    } catch (const std::exception&) {
      closed = !runs_[i]->IsOpen();
    }
    if (!closed) return false;
  }
  return true;
}

std::vector<TWorkCenter::TOpenProgram> TWorkCenter::OpenProgramStates() const {
  std::vector<TOpenProgram> states;
  for (const auto& r : runs_) {
    if (!r->IsOpen()) continue;
    TOpenProgram state;
    state.Code = r->ProgramCode();
    if (const TProgramEntry* entry = FindProgram(state.Code)) state.Name = entry->Name;
    try {
      state.Unsaved = r->HasUnsavedWork();
    } catch (const std::exception&) {
      state.Unsaved = true;  // what cannot be asked counts as not saved
    }
    states.push_back(std::move(state));
  }
  return states;
}

int TWorkCenter::CloseAllWithoutQuery() {
  int closed = 0;
  for (auto it = runs_.rbegin(); it != runs_.rend(); ++it) {
    if ((*it)->IsClosed()) continue;
    ++closed;
    try {
      (*it)->CloseWithoutQuery();
    } catch (const std::exception&) {
      // A form that raises while it is freed goes with its run below.
    }
  }
  ReleaseClosed();
  return closed;
}

Variant TWorkCenter::Manager() {
  if (!manager_) manager_ = std::make_shared<THaldenManager>(this);
  return Variant(manager_);
}

}  // namespace host
