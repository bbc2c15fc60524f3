#include "DemoInstallation.h"

#include <fstream>
#include <stdexcept>

#include "kernel/CorvaneINI.h"
#include "language/LanguageTable.h"
#include "platform/core/AnsiString.h"
#include "server/demo/DemoData.h"
#include "server/storage/OpenStorage.h"

namespace corvane::tools {

namespace fs = std::filesystem;

namespace {

// Writes a configuration file unless it is there and may be kept.
void WriteText(const fs::path& file, const std::string& text, bool replace = true) {
  // Without replace, an existing file is left as it is even when its content differs, so a rerun
  // without reset keeps hand edits.
  if (!replace && fs::exists(file)) return;
  std::ofstream out(file, std::ios::binary);
  out << text;
  // Closing before the check makes a failed final flush show in the stream state; a file that
  // could not be opened also leaves the stream failed.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string ClientIni() {
  return "[Client Components]\r\n"
         "LangType=CHS\r\n"
         "[ProductVersion]\r\n"
         "Version=9.0\r\n"
         "[UserDefine]\r\n"
         "CreateGifBeforeSendJX=Y\r\n"
         "[CodePage]\r\n"
         "UICodePage=936\r\n"
         "DBCodePage=936\r\n"
         "[Server Information]\r\n"
         "SupportCallBack=0\r\n"
         "ComputerName=127.0.0.1\r\n"
         "ServerPort=211\r\n"
         "[WorkDLLPath]\r\n"
         "Programs=\\C_PKG\r\n"
         "[TaskMessageCenter Setting]\r\n"
         "AutoCheckNewMsg=1\r\n"
         "CheckInterval=1\r\n"
         "PopupMsg=1\r\n"
         "LoginCheck=0\r\n";
}

std::string ServerIni(const fs::path& server) {
  // The demo's database password is empty; its stored form is the marker's.
  std::string password = kv::EncodePassword("").Bytes();
  return "[ProductVersion]\r\n"
         "Version=9.0\r\n"
         "[CodePage]\r\n"
         "UICodePage=936\r\n"
         "DBCodePage=936\r\n"
         "[DBE Setting]\r\n"
         "MainUserName=corvane\r\n"
         "XXXXXX=" + password + "\r\n"
         "MainAlias=Halden\r\n"
         "MainDBType=SQLITE\r\n"
         "MainDBName=" + (server / "corvane.db").string() + "\r\n"
         "MainServerName=localhost\r\n"
         "MainConnectionTimeOut=300\r\n"
         "MainCommandTimeOut=3000\r\n"
         "TempAlias=HaldenTemp\r\n"
         "TempUserName=corvane\r\n"
         "TempPassword=" + password + "\r\n"
         "TempDBType=SQLITE\r\n"
         "TempDBName=" + (server / "corvane_temp.db").string() + "\r\n"
         "DataBaseCodeOrder=BINARY\r\n"
         "[DBPasswordCtrl]\r\n"
         "ComputerName=127.0.0.1\r\n"
         "ServerPort=211\r\n"
         "ClientSocketPort=1024\r\n"
         "SupportCallBack=0\r\n"
         "[WorkDLLPath]\r\n"
         "Server=\\S_PKG\r\n";
}

// Each path gets a trailing "/", so the client path reads back as ".../client/", which the
// configuration readers join straight to file names.
std::string Registry(const fs::path& client, const fs::path& server) {
  return "; Registry stand-in of the Corvane demo installation (UTF-8).\n"
         "[SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage]\n"
         "ACP=936\n"
         "[Software\\KVT\\Corvane]\n"
         "ClientPath=" + client.string() + "/\n"
         "ServerPath=" + server.string() + "/\n"
         "ProfileType=0\n"
         "UseKBIG5=1\n"
         "[Classes]\n";
}

}  // namespace

DemoData CreateDemoInstallation(const fs::path& folder, const DemoInstallationOptions& options) {
  // Paths written into the INI files must not depend on the working directory: "demo/./x/.."
  // becomes "<cwd>/demo".
  fs::path root = fs::absolute(folder).lexically_normal();
  fs::path client = root / "client";
  fs::path server = root / "server";
  // create_directories also makes root, client and server on the way, and does nothing for folders
  // already there.
  for (const char* sub : {"MultiLanguage/CHS", "MultiLanguage/CHT", "MultiLanguage/ENG", "Log",
                          "c_Data", "c_temp", "C_PKG", "Profile"})
    fs::create_directories(client / sub);
  for (const char* sub : {"S_PKG", "Log"}) fs::create_directories(server / sub);

  const bool replace = options.reset;
  WriteText(root / "registry.ini", Registry(client, server), replace);
  WriteText(client / "CorvaneC.ini", ClientIni(), replace);
  WriteText(server / "CorvaneS.ini", ServerIni(server), replace);
  WriteText(client / "Language", LanguageFileText(BuildLanguageTables()), replace);

  // The system database the server's CorvaneS.ini names, with the demo
  // company, its users, rights, programs and message texts.
  storage::StorageConfig config;
  config.engine = storage::Engine::Sqlite;
  // The same file ServerIni writes as MainDBName, so the server opens the database seeded here.
  config.target = (server / "corvane.db").string();
  auto db = storage::OpenStorage(config);
  demo::DemoOptions demoOptions;
  demoOptions.employees = options.employees;
  // With reset, SeedDemo writes the demo data again over what is there, so the answer is Written.
  if (options.reset) {
    demo::SeedDemo(*db, demoOptions);
    return DemoData::Written;
  }
  // Otherwise KeepDemo decides: a true answer is reported as Written, a false one as Kept.
  return demo::KeepDemo(*db, demoOptions) ? DemoData::Written : DemoData::Kept;
}

}  // namespace corvane::tools
