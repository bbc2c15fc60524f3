/*
 * Builds the program menu window: fixed labels and buttons in the constructor, then one row per
 * program once SetWorkCenter supplies the work center. Every row button shares ProgramButtonClick,
 * which looks the sender up in entries_ to get the program code and action for OpenProgram.
 * OpenProgram asks the work center to run the program, moves windows that appeared meanwhile off
 * the menu through KeepInSight, and refreshes the open-programs line. While attached, the work
 * center's OnProgramNotify points at ProgramNotified; SetWorkCenter and the destructor clear it so
 * a detached or freed menu is never called back.
 */
#include "host/shell/ProgramMenuForm.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "host/shell/ExportFilesForm.h"
#include "host/shell/FormBuilding.h"
#include "host/shell/HostTexts.h"
#include "host/shell/PrintWork.h"
#include "host/shell/SignOffInboxForm.h"
#include "host/shell/WorkCenter.h"
#include "platform/component/ComponentPtr.h"
#include "platform/core/FloatFormat.h"
#include "platform/core/Installation.h"
#include "platform/component/ProgramController.h"
#include "platform/ui/Application.h"
#include "platform/component/ClassBuilder.h"
#include "platform/ui/Dialogs.h"

namespace host {

using detail::Place;
using platform::AnsiString;
using platform::TButton;
using platform::TLabel;

const platform::TClassInfo& TProgramMenuForm::StaticClass() {
  // Built once, on the first call, as a subclass of TForm's class info.
  static const platform::TClassInfo info =
      platform::TClassBuilder<TProgramMenuForm>("TProgramMenuForm", platform::TForm::StaticClass()).Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TProgramMenuForm);

namespace {
constexpr int kRowHeight = 32;
constexpr int kTop = 48;
}  // namespace

// The positions of lblOpen and lblStatus and the form height set here are provisional;
// SetWorkCenter moves and resizes them once the number of program rows is known.
TProgramMenuForm::TProgramMenuForm(platform::TComponent* owner) : TForm(owner) {
  SetName("ProgramMenu");
  SetCaption("HaldenWorkCenter");
  SetBounds(0, 0, 520, 200);
  Place<TLabel>(this, this, "lblPrograms", 16, 16, 150, 20, HostText("Programs"));
  lblOpen = Place<TLabel>(this, this, "lblOpen", 16, 140, 480, 20);
  lblStatus = Place<TLabel>(this, this, "lblStatus", 16, 168, 480, 20);
  btnLogOut = Place<TButton>(this, this, "btnLogOut", 396, 10, 96, 28, HostText("Log out"));
  btnLogOut->SetTabStop(true);
  btnLogOut->OnClick = platform::TNotifyEvent::Bind<&TProgramMenuForm::btnLogOutClick>(this);
  btnExports = Place<TButton>(this, this, "btnExports", 290, 10, 96, 28, HostText("Exported files"));
  btnExports->SetTabStop(true);
  btnExports->OnClick = platform::TNotifyEvent::Bind<&TProgramMenuForm::btnExportsClick>(this);
  btnInbox = Place<TButton>(this, this, "btnInbox", 184, 10, 96, 28, HostText("Sign-off inbox"));
  btnInbox->SetTabStop(true);
  btnInbox->OnClick = platform::TNotifyEvent::Bind<&TProgramMenuForm::btnInboxClick>(this);
}

void TProgramMenuForm::btnInboxClick(platform::TObject*) {
  if (!center_) return;
  std::unique_ptr<platform::TSocketConnection> connection;
  try {
    // The inbox gets its own object connection; an exception is shown as an error and nothing
    // opens, while a null connection without an exception ends the click silently.
    connection = center_->Accounts().ObjectConnection("SignOff.Inbox");
  } catch (const std::exception& e) {
    HostMessageDlg(HostText("The sign-off inbox cannot be opened: %s", {AnsiString(e.what())}), platform::mtError,
                   {platform::mbOK});
    return;
  }
  if (!connection) return;
  platform::TComponentPtr<TSignOffInboxForm> form(
      new TSignOffInboxForm(this, connection->AppServer(), center_->Identity().CompanyID, center_->Printing().Folder()));
  form->ShowModal();
  // The form is freed only when the pointer still holds it after the modal loop.
  if (form) form->Free();
}

void TProgramMenuForm::btnLogOutClick(platform::TObject*) { Close(); }

void TProgramMenuForm::btnExportsClick(platform::TObject*) {
  if (!center_) return;
  // The folder the programs' exports write to, for the logged-in user.
  const AnsiString profile = platform::LocateInstallation("ClientPath", "CorvaneC.ini").ProfilePath;
  if (profile.IsEmpty()) return;
  platform::TComponentPtr<TExportFilesForm> form(new TExportFilesForm(this, platform::UserExportFolder(profile, center_->Identity().UserID)));
  form->ShowModal();
  if (form) form->Free();
}

TProgramMenuForm::~TProgramMenuForm() {
  if (center_) center_->OnProgramNotify = nullptr;
}

void TProgramMenuForm::SetWorkCenter(TWorkCenter* center) {
  // The previous center's callback is cleared first, so a center this menu no longer serves cannot
  // call into it.
  if (center_) center_->OnProgramNotify = nullptr;
  center_ = center;
  if (!center_) return;
  center_->OnProgramNotify = [this](const AnsiString& code, int notification) { ProgramNotified(code, notification); };
  SetCaption("HaldenWorkCenter - " + center_->Identity().UserID + " / " + center_->Identity().CompanyID);

  const auto& programs = center_->Programs();
  int top = kTop;
  for (const TProgramEntry& entry : programs) {
    Place<TLabel>(this, this, "lbl" + entry.Code, 16, top + 6, 260, 20, entry.Code + "  " + entry.Name);
    auto* open = Place<TButton>(this, this, "btnOpen" + entry.Code, 290, top, 96, 28, HostText("Open"));
    open->SetTabStop(true);
    open->OnClick = platform::TNotifyEvent::Bind<&TProgramMenuForm::ProgramButtonClick>(this);
    // Buttons are keyed by their own pointer, so one handler serves every row; Open starts action
    // 0.
    entries_[open] = Entry{entry.Code, 0};
    // The New button appears only when the program's rights include kRightAdd, and starts
    // kActionAdd.
    if (entry.Rights & platform::kRightAdd) {
      auto* add = Place<TButton>(this, this, "btnNew" + entry.Code, 396, top, 96, 28, HostText("New"));
      add->SetTabStop(true);
      add->OnClick = platform::TNotifyEvent::Bind<&TProgramMenuForm::ProgramButtonClick>(this);
      entries_[add] = Entry{entry.Code, platform::kActionAdd};
    }
    top += kRowHeight;
  }
  // After the loop, top is one row past the last; stepping back one row makes it the last row's
  // top. Example with two programs: top goes 48 to 112, back to 80, so lblOpen sits at 128,
  // lblStatus at 156 and the height is 222. With none, top stays 48 and the height is 190.
  if (programs.empty())
    Place<TLabel>(this, this, "lblNoPrograms", 16, top + 6, 480, 20, HostText("You have no programs to run in this company."));
  else
    top -= kRowHeight;
  lblOpen->SetTop(top + kRowHeight + 16);
  lblStatus->SetTop(top + kRowHeight + 44);
  SetHeight(top + kRowHeight + 110);
}

void TProgramMenuForm::ProgramButtonClick(platform::TObject* sender) {
  auto found = entries_.find(sender);
  if (found == entries_.end()) return;
  OpenProgram(found->second.Code, found->second.Action);
}

int TProgramMenuForm::OpenProgram(const AnsiString& code, int action) {
  if (!center_) return kRunNoRight;
  TRunRequest request;
  request.ProgramCode = code;
  request.Action = action;
  request.Rights = 0;
  AnsiString message;
  platform::Variant unused;
  lblStatus->SetCaption(HostText("Opening %s ...", {code}));
  // The forms visible before the run are remembered so that KeepInSight moves only windows the
  // program opened.
  const std::vector<platform::TCustomForm*> shownBefore = ShownForms();
  int result = center_->RunProgram(request, message, unused);
  if (result == kRunOk) KeepInSight(shownBefore);
  // On failure the message goes both to the status line and to an error dialog; the open-programs
  // line is refreshed in either case.
  if (result != kRunOk) {
    lblStatus->SetCaption(message);
    HostMessageDlg(message, platform::mtError, {platform::mbOK});
  }
  ShowOpenPrograms();
  return result;
}

std::vector<platform::TCustomForm*> TProgramMenuForm::ShownForms() {
  std::vector<platform::TCustomForm*> shown;
  platform::TScreen& screen = platform::Screen();
  for (int i = 0; i < screen.FormCount(); ++i)
    if (screen.Forms(i)->Visible()) shown.push_back(screen.Forms(i));
  return shown;
}

// Does nothing while the menu itself is hidden.
void TProgramMenuForm::KeepInSight(const std::vector<platform::TCustomForm*>& shownBefore) {
  if (!Visible()) return;
  // A window drawn on screen is its client area with the caption, the
  // menu bar and the border around it, and a margin below.
  constexpr int kFrame = 56;
  const int below = Top() + Height() + kFrame;
  for (platform::TCustomForm* form : ShownForms()) {
    if (form == this || std::find(shownBefore.begin(), shownBefore.end(), form) != shownBefore.end()) continue;
    // Both rectangles are widened by kFrame downwards, since Height is the client area only.
    const bool overlaps = form->Left() < Left() + Width() && Left() < form->Left() + form->Width() &&
                          form->Top() < below && Top() < form->Top() + form->Height() + kFrame;
    // A program's window that would hide the menu opens below it when it
    // fits on the screen there; otherwise it stays where it was designed.
    if (overlaps && below + form->Height() + kFrame <= platform::Screen().Height()) form->SetTop(below);
  }
}

// Every notification also refreshes the open-programs line.
void TProgramMenuForm::ProgramNotified(const AnsiString& code, int notification) {
  switch (notification) {
    case platform::kNotifyCreated: lblStatus->SetCaption(HostText("%s is starting.", {code})); break;
    case platform::kNotifyShown: lblStatus->SetCaption(HostText("%s is open.", {code})); break;
    case platform::kNotifyHidden: lblStatus->SetCaption(HostText("%s is hidden.", {code})); break;
    case platform::kNotifyClosing: lblStatus->SetCaption(HostText("%s is closing.", {code})); break;
    case platform::kNotifyDestroying:
      lblStatus->SetCaption(HostText("%s was closed.", {code}));
      // Back to the menu.
      if (!Visible()) Show();
      break;
    default: break;
  }
  ShowOpenPrograms();
}

void TProgramMenuForm::ShowOpenPrograms() {
  if (!center_) return;
  // Each program once, with how many of its windows are open when more
  // than one.
  std::vector<std::pair<AnsiString, int>> open;
  // Empty codes are skipped; repeats are counted in first-seen order. Example: A, B, A becomes "A
  // (2), B".
  for (const AnsiString& code : center_->OpenPrograms()) {
    if (code.IsEmpty()) continue;
    auto found = std::find_if(open.begin(), open.end(), [&](const auto& o) { return o.first == code; });
    if (found == open.end()) open.emplace_back(code, 1);
    else ++found->second;
  }
  AnsiString text;
  for (const auto& [code, count] : open) {
    const AnsiString item = count > 1 ? code + " (" + platform::IntToStr(count) + ")" : code;
    text += text.IsEmpty() ? item : ", " + item;
  }
  // With nothing open the line is cleared, rather than showing the "Open now" text with an empty
  // list.
  lblOpen->SetCaption(text.IsEmpty() ? text : HostText("Open now: %s", {text}));
}

}  // namespace host
