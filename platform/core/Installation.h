// Where the installation's files are: the machine's registry key names the
// client and the server folder, and the profile rule says whose copy of a
// configuration file is read. The program modules and the host both find
// their files here, so they read the same configuration.
#pragma once

#include "AnsiString.h"

namespace platform {

// The local-machine key of the installation.
inline constexpr const char* kInstallationRegistryKey = "Software\\KVT\\Corvane";

struct TInstallationPlace {
  bool KeyFound = false;          // the registry key is there
  AnsiString InstallPath;         // the folder value with a trailing delimiter; empty when absent
  AnsiString ProfileType = "0";   // registry ProfileType; "0": one shared profile
  AnsiString ProfileName = "Default";
  AnsiString ProfilePath;         // the folder of the configuration file read
  AnsiString IniFileName;         // the configuration file read; empty when there is none to read
};

// The installation's folder of pathValue ("ClientPath" or "ServerPath") and
// its configuration file iniName. With per-user profiles (ProfileType not
// "0") the file of the folder "Profile\<user>\" below the installation is
// read when it exists, else the installation's own.
TInstallationPlace LocateInstallation(const char* pathValue, const char* iniName);

// The client's configuration file, CorvaneC.ini, as the rule above finds
// it; empty when the installation names no client folder.
AnsiString ClientIniFileName();

// A user's export folder below a profile folder: profilePath + "c_data\" +
// userId + "\".
AnsiString UserExportFolder(const AnsiString& profilePath, const AnsiString& userId);

}  // namespace platform
