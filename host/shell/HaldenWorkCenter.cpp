// HaldenWorkCenter: the host shell. Logs the user in, shows the program
// menu and runs the program modules; the forms are drawn by the browser
// the web server serves (without it, the host runs headless).
//
//   HaldenWorkCenter [--port N] [--web FOLDER] [--grace SECONDS]
//
// --grace is how long the host waits for a browser to come back after the
// browser view went before it cancels the dialogs and closes the programs
// (DisconnectGuard.h); 60 seconds unless given.
//
// The browser's address stays the installation's: its port and secret are
// kept in HaldenWorkCenter.ini of the client folder (readable by the
// owner only), so that a tab open before a restart finds the login again.
// --port chooses the port (0 as none); a kept port that is taken gives way
// to any free one.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/shell/DisconnectGuard.h"
#include "host/print/VoucherRender.h"
#include "host/shell/HostSession.h"
#include "host/shell/HostTexts.h"
#include "host/shell/Manager.h"
#include "host/shell/ProgramModule.h"
#include "host/shell/ServerAccountService.h"
#include "host/shell/ShellServices.h"
#include "host/shell/WorkCenter.h"
#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"
#include "platform/core/Registry.h"
#include "platform/data/SocketConnection.h"
#include "platform/ui/Application.h"
#include "platform/component/ComponentPtr.h"
#include "platform/ui/Dialogs.h"
#include "server/appserver/ServerSetup.h"
#if defined(HALDEN_WITH_WEB)
#include "host/web/WebServer.h"
#endif

namespace {

#if defined(HALDEN_WITH_WEB)
// The browser's address of this installation (see above).
struct TWebAddress {
  unsigned short Port = 0;
  std::string Secret;
};

platform::AnsiString WebAddressFile() {
  const platform::AnsiString folder = host::ClientFolder();
  return folder.IsEmpty() ? folder : folder + "HaldenWorkCenter.ini";
}

TWebAddress ReadWebAddress() {
  TWebAddress address;
  const platform::AnsiString file = WebAddressFile();
  if (file.IsEmpty() || !platform::FileExists(file)) return address;
  platform::TIniFile ini(file);
  const int port = ini.ReadInteger("Web", "Port", 0);
  if (port > 0 && port <= 65535) address.Port = static_cast<unsigned short>(port);
  // Only a secret as the web server makes them (hex digits, long enough)
  // is taken again.
  const std::string secret = platform::Trim(ini.ReadString("Web", "Secret", "")).Bytes();
  const bool hex = secret.find_first_not_of("0123456789abcdef") == std::string::npos;
  if (hex && secret.size() >= 32 && secret.size() <= 128) address.Secret = secret;
  return address;
}

void KeepWebAddress(const TWebAddress& address) {
  const platform::AnsiString file = WebAddressFile();
  if (file.IsEmpty()) return;
  try {
    // The owner's alone before the secret is in it.
    const std::string path = platform::OsPath(file);
    if (const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600); fd >= 0) ::close(fd);
    ::chmod(path.c_str(), 0600);
    platform::TIniFile ini(file);
    ini.WriteInteger("Web", "Port", address.Port);
    ini.WriteString("Web", "Secret", platform::AnsiString(address.Secret.c_str()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "HaldenWorkCenter: the browser's address could not be kept (%s); a restart gives a new one.\n",
                 e.what());
  }
}
#endif

struct Options {
  unsigned short Port = 0;
  std::string WebRoot;
  std::chrono::milliseconds Grace = host::kDefaultDisconnectGrace;
};

bool ParseOptions(int argc, char** argv, Options& options) {
#if defined(HALDEN_WEB_ROOT)
  options.WebRoot = HALDEN_WEB_ROOT;
#endif
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--port" && i + 1 < argc) {
      long port = std::strtol(argv[++i], nullptr, 10);
      if (port < 0 || port > 65535) return false;
      options.Port = static_cast<unsigned short>(port);
    } else if (arg == "--web" && i + 1 < argc) {
      options.WebRoot = argv[++i];
    } else if (arg == "--grace" && i + 1 < argc) {
      char* end = nullptr;
      double seconds = std::strtod(argv[++i], &end);
      if (end == argv[i] || *end != '\0' || !(seconds >= 0) || seconds > 86400) return false;
      options.Grace = std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    } else {
      return false;
    }
  }
  return true;
}

// Installs the installation's application server in this process (the
// address "127.0.0.1"): its storage from the server folder's CorvaneS.ini.
// Returns false, with the reason in message, when it cannot run.
bool InstallServer(std::string& message) {
  platform::TRegistry registry;
  platform::AnsiString folder;
  if (registry.OpenKeyReadOnly("Software\\KVT\\Corvane")) folder = platform::Trim(registry.ReadString("ServerPath"));
  if (folder.IsEmpty()) {
    message = "the registry has no ServerPath, so the server's CorvaneS.ini cannot be found";
    return false;
  }
  platform::AnsiString file = platform::IncludeTrailingPathDelimiter(folder) + "CorvaneS.ini";
  if (!platform::FileExists(file)) {
    message = "there is no " + file.ToUtf8();
    return false;
  }
  server::AppServerOptionsResult parsed = server::ParseAppServerOptions({"HaldenWorkCenter", "--config", file.ToUtf8()});
  if (!parsed.options) {
    message = file.ToUtf8() + ": " + parsed.message;
    return false;
  }
  try {
    server::InstallInProcessServer(server::MakeServerContext(*parsed.options));
  } catch (const std::exception& e) {
    message = std::string("its database cannot be opened: ") + e.what();
    return false;
  }
  return true;
}

// The host's log: standard error and HaldenWorkCenter.log in the
// installation's Log folder (the registry's ClientPath).
void HostLog(const platform::AnsiString& line) {
  char stamp[32] = {0};
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &local);
  const std::string text = std::string(stamp) + " " + line.ToUtf8();
  std::fprintf(stderr, "HaldenWorkCenter: %s\n", text.c_str());
  std::fflush(stderr);
  platform::TRegistry registry;
  platform::AnsiString folder;
  if (registry.OpenKeyReadOnly("Software\\KVT\\Corvane")) folder = platform::Trim(registry.ReadString("ClientPath"));
  if (folder.IsEmpty()) return;
  folder = platform::IncludeTrailingPathDelimiter(folder) + "Log";
  if (!platform::DirectoryExists(folder)) return;
  const std::string file = platform::OsPath(platform::IncludeTrailingPathDelimiter(folder) + "HaldenWorkCenter.log");
  if (std::FILE* f = std::fopen(file.c_str(), "a")) {
    std::fprintf(f, "%s\n", text.c_str());
    std::fclose(f);
  }
}

}  // namespace

constexpr const char* kUsage =
    "usage: HaldenWorkCenter [--port N] [--web FOLDER] [--grace SECONDS]\n"
    "  --port N           the port of the browser's address (0 or none: the one this\n"
    "                     installation had, else any free port)\n"
    "  --web FOLDER       the folder of the browser client's files\n"
    "  --grace SECONDS    how long to wait for a browser that went away (default 60)\n";

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  platform::Application().SetTitle("HaldenWorkCenter");
  host::SetHostLanguage(host::ConfiguredHostLanguage());
  platform::UseMessageDialogs();

  std::vector<platform::AnsiString> folders = host::ClientModuleFolders();
  if (folders.empty())
    std::fprintf(stderr,
                 "HaldenWorkCenter: no client installation found (the registry has no ClientPath); "
                 "programs cannot be opened.\n");

  host::TServerAccountService accounts;
  bool serverInstalled = false;
  if (accounts.Address() == platform::AnsiString(platform::kInProcessAddress)) {
    std::string problem;
    serverInstalled = InstallServer(problem);
    if (!serverInstalled)
      std::fprintf(stderr, "HaldenWorkCenter: the application server cannot run in this process: %s.\n",
                   problem.c_str());
  }
  host::TWorkCenter center(accounts, folders);
  host::RegisterManagerClass(&center);
  host::TDisconnectGuard guard(center, options.Grace);
  guard.OnLog = HostLog;

#if defined(HALDEN_WITH_WEB)
  hostweb::WebServer web;
  const TWebAddress kept = ReadWebAddress();
  try {
    hostweb::WebServerOptions webOptions;
    webOptions.Port = options.Port ? options.Port : kept.Port;
    webOptions.Secret = kept.Secret;
    webOptions.StaticRoot = options.WebRoot;
    webOptions.OnConnection = [&guard](bool connected) { guard.ConnectionChanged(connected); };
    try {
      web.Start(webOptions);
    } catch (const std::exception&) {
      // The kept port is someone else's now: any free one.
      if (options.Port || !kept.Port) throw;
      webOptions.Port = 0;
      web.Start(webOptions);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "HaldenWorkCenter: the web server could not start: %s\n", e.what());
    return 1;
  }
  KeepWebAddress({web.Port(), web.Secret()});
  // The programs' documents and addresses open in the browser (until the
  // web server goes).
  struct ShellReset {
    ~ShellReset() {
      host::SetShellSink(nullptr);
      host::InstallShellHandler(false);
    }
  } shellReset;
  host::InstallShellHandler();
  host::SetShellSink([&web](const host::TShellRequest& request) {
    if (request.Kind == host::TShellRequestKind::OpenDocument ||
        request.Kind == host::TShellRequestKind::PrintDocument) {
      std::string error;
      if (!web.OpenDocument(platform::OsPath(request.Target), error,
                            request.Kind == host::TShellRequestKind::PrintDocument))
        host::HostMessageDlg(platform::AnsiString::FromUtf8(error), platform::mtError, {platform::mbOK});
    } else if (request.Kind == host::TShellRequestKind::OpenUrl) {
      web.OpenAddress(request.Target.ToUtf8());
    } else if (request.Kind == host::TShellRequestKind::Help) {
      // No help books are installed with this host: say so rather than
      // let F1 do nothing.
      host::HostMessageDlg(host::HostText("No help is installed for this program (topic %s).", {request.Target}),
                           platform::mtInformation, {platform::mbOK});
    }
  });
  std::printf("HaldenWorkCenter is running. Open this address in a browser:\n  %s\n", web.Url().c_str());
  std::fflush(stdout);
#else
  std::printf("HaldenWorkCenter is running without a browser view (headless).\n");
  std::fflush(stdout);
#endif

  // The login and the menu in turn until the process is stopped: no form
  // of the host ends it (a browser user's Cancel or log-out must not end
  // the host for the others).
  {
    host::THostSession session(center);
    session.Start();
    platform::Application().Run();
    center.LogOut();
  }
  host::RegisterManagerClass(nullptr);
  if (serverInstalled) server::InstallInProcessServer(nullptr);
  // Nothing prints any more: the text libraries' font caches go.
  hostprint::ReleaseRenderCaches();
  return 0;
}
