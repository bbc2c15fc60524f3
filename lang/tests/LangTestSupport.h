// Fixtures of the language tests: an installation in a temporary folder and
// texts in a given code page.
#pragma once

#include <string>

#include "platform/core/AnsiString.h"
#include "platform/core/CodePage.h"
#include "testing/TestSupport.h"

namespace kv::testing {

// UTF-8 text as bytes of code page 936 or 950.
inline platform::AnsiString Gb(const char8_t* utf8) {
  return platform::AnsiString::FromBytes(
      platform::FromWide(platform::Utf8ToWide(reinterpret_cast<const char*>(utf8)), 936));
}
inline platform::AnsiString Big5(const char8_t* utf8) {
  return platform::AnsiString::FromBytes(
      platform::FromWide(platform::Utf8ToWide(reinterpret_cast<const char*>(utf8)), 950));
}

// A client installation (registry ClientPath) and a server one (ServerPath),
// each with its configuration file's [CodePage] section.
class Installation {
 public:
  Installation() {
    dir.WriteRegistry("[Software\\KVT\\Corvane]\nClientPath=" + dir.Path() + "/client\nServerPath=" + dir.Path() +
                      "/server\n");
  }
  void CodePages(const std::string& ui, const std::string& db = "", const std::string& side = "client") const {
    std::string text = "[CodePage]\n";
    if (!ui.empty()) text += "UICodePage=" + ui + "\n";
    if (!db.empty()) text += "DBCodePage=" + db + "\n";
    dir.Write(side + (side == "client" ? "/CorvaneC.ini" : "/CorvaneS.ini"), text);
  }
  // A language file (UTF-8 text) of the client or server installation.
  void LanguageFile(const std::string& language, const std::string& name, const char8_t* xml,
                    const std::string& side = "client") const {
    dir.Write(side + "/MultiLanguage/" + language + "/" + name + ".Lng", reinterpret_cast<const char*>(xml));
  }
  void LanguageFolder(const std::string& language, const std::string& side = "client") const {
    dir.Write(side + "/MultiLanguage/" + language + "/.keep", "");
  }
  platform::AnsiString Folder(const std::string& side, const std::string& language) const {
    return platform::AnsiString::FromUtf8(dir.Path() + "/" + side + "\\MultiLanguage\\" + language + "\\");
  }

  platform::testing::TempFolder dir;
};

}  // namespace kv::testing
