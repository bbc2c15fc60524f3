/*
 * Finds the installation's folder and configuration file from the local-machine registry key and
 * applies the per-user profile rule, falling back to the installation's own file; the other two
 * functions build on the result.
 */
#include "Installation.h"

#include "Paths.h"
#include "Registry.h"

namespace platform {

TInstallationPlace LocateInstallation(const char* pathValue, const char* iniName) {
  TInstallationPlace at;
  TRegistry registry;
  if (!registry.OpenKeyReadOnly(kInstallationRegistryKey)) return at;
  at.KeyFound = true;
  const AnsiString path = Trim(registry.ReadString(pathValue));
  const AnsiString profileType = registry.ReadString("ProfileType");
  registry.CloseKey();
  // An absent value means the shared profile, which "0" already says.
  if (!profileType.IsEmpty()) at.ProfileType = profileType;
  // Without a folder value InstallPath, ProfilePath and IniFileName stay empty, so
  // ClientIniFileName then returns an empty name.
  if (path.IsEmpty()) return at;

  at.InstallPath = IncludeTrailingPathDelimiter(path);
  if (profileType.IsEmpty() || profileType == "0") {
    at.ProfilePath = at.InstallPath;
  } else {
    const AnsiString user = UserName();
    at.ProfilePath = at.InstallPath + "Profile\\" + user + "\\";
    at.ProfileName = user;
  }
  at.IniFileName = at.ProfilePath + iniName;
  // When a per-user profile has no file yet, ProfilePath goes back to the installation folder
  // while ProfileName keeps the user's name.
  if (!FileExists(at.IniFileName)) {
    at.ProfilePath = at.InstallPath;
    at.IniFileName = at.InstallPath + iniName;
  }
  return at;
}

AnsiString ClientIniFileName() { return LocateInstallation("ClientPath", "CorvaneC.ini").IniFileName; }

AnsiString UserExportFolder(const AnsiString& profilePath, const AnsiString& userId) {
  return IncludeTrailingPathDelimiter(profilePath) + "c_data\\" + userId + "\\";
}

}  // namespace platform
