/*
 * Turns the programs' desktop requests into requests for the browser, forwarded or queued. Every
 * request goes through Send, which hands it to the installed sink or keeps it in a process-wide
 * list until TakeShellRequests empties it. Documents are checked for existence and addresses for
 * an http or https scheme with a host before anything is sent; a refused one is told to the user
 * in a dialog. InstallShellHandler routes the application's shell verbs to these functions.
 */
#include "host/shell/ShellServices.h"

#include <sys/stat.h>

#include <ctime>
#include <mutex>

#include "host/shell/HostTexts.h"
#include "platform/core/Paths.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

namespace host {

using platform::AnsiString;

namespace {

// Shared by every function here through State(): the installed sink, and the requests kept while
// none is installed.
struct ShellState {
  TShellSink sink;
  std::vector<TShellRequest> kept;
};

ShellState& State() {
  static ShellState state;
  return state;
}

void Send(TShellRequestKind kind, const AnsiString& target) {
  TShellRequest request{kind, target};
  // Installing a sink later does not replay the kept requests; they stay until TakeShellRequests.
  if (State().sink) State().sink(request);
  else State().kept.push_back(request);
}

bool StartsWithNoCase(const AnsiString& text, const char* prefix) {
  // Compares only as many leading characters as the prefix has, so a text shorter than the prefix
  // cannot match.
  return platform::UpperCase(text.SubString(1, std::char_traits<char>::length(prefix))) ==
         platform::UpperCase(AnsiString(prefix));
}

}  // namespace

TShellSink SetShellSink(TShellSink sink) {
  // The old sink is moved out before the new one goes in, so the caller can put it back later.
  TShellSink previous = std::move(State().sink);
  State().sink = std::move(sink);
  return previous;
}

std::vector<TShellRequest> TakeShellRequests() {
  std::vector<TShellRequest> kept;
  // The swap leaves the shared list empty and hands over its requests in the order they were kept.
  kept.swap(State().kept);
  return kept;
}

namespace {

bool SendDocument(TShellRequestKind kind, const AnsiString& path) {
  // Nothing is sent for a missing file; the dialog names only the file, not its folder.
  if (!platform::FileExists(path)) {
    HostMessageDlg(HostText("The document %s cannot be opened: the file does not exist.",
                            {platform::ExtractFileName(path)}),
                   platform::mtError, {platform::mbOK});
    return false;
  }
  Send(kind, path);
  return true;
}

}  // namespace

bool ShellOpenDocument(const AnsiString& path) { return SendDocument(TShellRequestKind::OpenDocument, path); }

bool ShellPrintDocument(const AnsiString& path) { return SendDocument(TShellRequestKind::PrintDocument, path); }

bool IsWebAddress(const AnsiString& url) {
  AnsiString text = platform::Trim(url);
  std::size_t schemeLength = 0;
  if (StartsWithNoCase(text, "http://")) schemeLength = 7;
  else if (StartsWithNoCase(text, "https://")) schemeLength = 8;
  else return false;
  AnsiString rest = text.Mid(schemeLength + 1);
  if (rest.IsEmpty() || rest[1] == '/') return false;
  // Control characters and blanks would let an address carry more than one.
  for (char c : text.View())
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  return true;
}

bool ShellOpenUrl(const AnsiString& url) {
  if (!IsWebAddress(url)) {
    HostMessageDlg(HostText("Only web addresses (http or https) can be opened: %s", {platform::Trim(url)}),
                   platform::mtWarning, {platform::mbOK});
    return false;
  }
  // The trimmed address is sent, the same text that was checked.
  Send(TShellRequestKind::OpenUrl, platform::Trim(url));
  return true;
}

void ShellHelp(const AnsiString& topic) { Send(TShellRequestKind::Help, topic); }

AnsiString ModulePropertiesText(const AnsiString& path) {
  struct stat info {};
  // Any stat failure, not only a missing file, gives this text.
  if (::stat(platform::OsPath(path).c_str(), &info) != 0) return "The file " + path + " does not exist.";
  char stamp[32] = {0};
  std::tm local{};
  // The modification time is shown in local time.
  localtime_r(&info.st_mtime, &local);
  std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &local);
  return "Name: " + platform::ExtractFileName(path) + "\r\nFolder: " + platform::ExtractFilePath(path) +
         "\r\nSize: " + AnsiString::FromBytes(std::to_string(static_cast<long long>(info.st_size))) + " bytes\r\nModified: " +
         AnsiString(stamp);
}

void ShellShowProperties(const AnsiString& path) {
  HostMessageDlg(ModulePropertiesText(path), platform::mtInformation, {platform::mbOK});
}

void InstallShellHandler(bool install) {
  using Verb = platform::TApplication::TShellVerb;
  if (!install) {
    platform::Application().SetShellHandler(nullptr);
    return;
  }
  platform::Application().SetShellHandler([](Verb verb, const AnsiString& target) {
    // Properties is always handled and reports success; every other verb is treated as open.
    if (verb == Verb::Properties) {
      ShellShowProperties(target);
      return true;
    }
    const AnsiString text = platform::Trim(target);
    // An http or https prefix makes the target an address, which ShellOpenUrl still refuses
    // without a host part; anything else is taken as a document path.
    if (StartsWithNoCase(text, "http://") || StartsWithNoCase(text, "https://")) return ShellOpenUrl(text);
    return ShellOpenDocument(text);
  });
}

}  // namespace host
