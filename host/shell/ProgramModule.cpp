/*
 * Finds and loads program modules: it resolves the client installation folder, builds the ordered
 * list of module folders from the client ini, checks a program code, and finds the first folder
 * that holds that code's module file. LoadProgramModule then opens the found path and returns the
 * module's controller entry point, or null with a reason.
 */
#include "host/shell/ProgramModule.h"

#include "platform/core/DynLib.h"
#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"
#include "platform/core/Installation.h"
#include "platform/core/StringList.h"

namespace host {

using platform::AnsiString;

namespace {

// A configured folder against the installation folder (which ends with a
// delimiter): absolute paths stay, a leading delimiter means "below the
// installation folder", anything else is appended.
AnsiString AgainstBase(const AnsiString& folder, const AnsiString& base) {
  // AnsiString indexing here is 1-based: folder[1] is the first character and Mid(2) drops it.
  // Example: base "/opt/c/" with "\PKG" gives "/opt/c/PKG", and "PKG" gives the same.
  if (folder.IsEmpty()) return base;
  if (platform::IsAbsolutePath(folder)) return folder;
  if (folder[1] == '\\') return base + folder.Mid(2);
  return base + folder;
}

}  // namespace

AnsiString ClientFolder() { return platform::LocateInstallation("ClientPath", "CorvaneC.ini").InstallPath; }

std::vector<AnsiString> ClientModuleFolders() {
  std::vector<AnsiString> folders;
  const AnsiString base = ClientFolder();
  if (base.IsEmpty()) return folders;

  // Each line's value is trimmed; blank values are skipped, so a section of only blank values
  // falls back to C_PKG.
  platform::TIniFile ini(platform::ClientIniFileName());
  platform::TStringList lines;
  ini.ReadSectionValues("WorkDLLPath", lines);
  for (int i = 0; i < lines.Count(); ++i) {
    AnsiString folder = platform::Trim(lines.ValueFromIndex(i));
    if (folder.IsEmpty()) continue;
    folders.push_back(platform::IncludeTrailingPathDelimiter(AgainstBase(folder, base)));
  }
  if (folders.empty()) folders.push_back(base + "C_PKG\\");
  return folders;
}

bool IsValidProgramCode(const AnsiString& code) {
  // Allows 1 to 32 characters, ASCII letters and digits only, so no separator or dot can appear in
  // the file name.
  if (code.IsEmpty() || code.Length() > 32) return false;
  for (char c : code.View())
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

AnsiString ModuleFileNameOf(const AnsiString& programCode) { return programCode + "C.so"; }

AnsiString FindProgramModule(const AnsiString& programCode, const std::vector<AnsiString>& folders) {
  if (!IsValidProgramCode(programCode)) return AnsiString();
  // Folders are searched in configured order; the first hit wins, even if a later folder also has
  // the file.
  for (const AnsiString& folder : folders) {
    AnsiString path = platform::IncludeTrailingPathDelimiter(folder) + ModuleFileNameOf(programCode);
    if (platform::FileExists(path)) return path;
  }
  return AnsiString();
}

// error is written only on failure; on success it is left as passed in.
platform::TGetControllerProc LoadProgramModule(const AnsiString& path, AnsiString& error) {
  platform::HMODULE module = platform::LoadLibrary(path);
  if (!module) {
    error = "The program file " + platform::ExtractFileName(path) + " could not be loaded: " +
            platform::LastLibraryError();
    return nullptr;
  }
  void* entry = platform::GetProcAddress(module, platform::kGetControllerName);
  if (!entry) {
    error = "The program file " + platform::ExtractFileName(path) + " is not a program module (it has no " +
            platform::kGetControllerName + ").";
    return nullptr;
  }
  return reinterpret_cast<platform::TGetControllerProc>(entry);
}

}  // namespace host
