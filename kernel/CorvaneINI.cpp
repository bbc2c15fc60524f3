/*
 * Reads the client and server configuration files into their reader objects, and implements the
 * password stored form and the module-path rule. Each constructor first calls Start for the
 * code-page defaults and the file location, and returns early with its defaults kept when no file
 * is found. Otherwise it reads every key with a default, then derives the conversion modes from
 * the code pages it read and makes the module folders absolute. The server reader fills DBSettings
 * cell by cell through small lambdas, decoding stored passwords with DecodePassword.
 */
#include "CorvaneINI.h"

#include <string>
#include <vector>

#include "KentraGeneratorU.h"
#include "platform/core/CodePage.h"
#include "platform/core/IniFile.h"
#include "platform/core/Installation.h"
#include "platform/core/Paths.h"

namespace kv {

using platform::AnsiString;
using platform::TIniFile;
using platform::TStringList;
using platform::Variant;

namespace {

const char* const kEmptyPasswordMarker = "LU_Uml_MzEmecFpyo_SovDoimHyveAbVgehw";
const char* const kUndecodablePassword = "UH_Rrk_Zvrjihys_Kifaf";
const char* const kEncoderStart = "GD_Ixu_Spfzx_Luj_Kuerfsaw";

// The process code page reduced to the three the module knows.
AnsiString SystemCodePage() {
  unsigned cp = platform::ProcessCodePage();
  return cp == 936 ? "936" : cp == 950 ? "950" : "437";
}

// The UI page alone decides "950" → 2; "936" gives 4 only on a "950" system, so "936"/"936" or
// "437" anything → 0.
std::uint8_t UIConvertModeOf(const AnsiString& ui, const AnsiString& sys) {
  if (ui == "950") return 2;
  if (ui == "936" && sys == "950") return 4;
  return 0;
}

// The UI and database pages must differ across "936" and "950": "950"/"936" → 2, "936"/"950" → 1,
// any matching pair → 0.
std::uint8_t DataConvertModeOf(const AnsiString& ui, const AnsiString& db) {
  if (ui == "950" && db == "936") return 2;
  if (ui == "936" && db == "950") return 1;
  return 0;
}

// Case-insensitive, so "yes" or "True" count; "0", empty or any other text is false.
bool IsTrueText(const AnsiString& value) {
  AnsiString upper = platform::UpperCase(value);
  return upper == "1" || upper == "Y" || upper == "YES" || upper == "TRUE";
}

// The part both readers share: code-page defaults, then locating the file.
// False when there is nothing to read (the error code tells why, if any).
template <class Reader>
bool Start(Reader& reader, AnsiString& installPath, const char* pathValue, const char* iniName) {
  // The file has not been read yet: these modes are provisional. DBCodePage still holds its member
  // default "936" here, and the constructor recomputes both modes after reading.
  reader.SysCodePage = SystemCodePage();
  reader.UICodePage = reader.SysCodePage;
  reader.UIConvertMode = UIConvertModeOf(reader.UICodePage, reader.SysCodePage);
  reader.DataConvertMode = DataConvertModeOf(reader.UICodePage, reader.DBCodePage);
  const platform::TInstallationPlace at = platform::LocateInstallation(pathValue, iniName);
  // A missing registry key is reported even when a file is still found and read below.
  reader.ErrorCode = at.KeyFound ? AnsiString() : AnsiString(kErrorNoRegistryKey);
  reader.ProfileType = at.ProfileType;
  // Without a file name, the path and profile fields keep their defaults and the caller skips all
  // reading.
  if (at.IniFileName.IsEmpty()) return false;
  installPath = at.InstallPath;
  reader.ProfilePath = at.ProfilePath;
  reader.ProfileName = at.ProfileName;
  reader.IniFileName = at.IniFileName;
  return true;
}

// Each folder of [WorkDLLPath] made absolute against base, names kept; the
// default folder alone when the section is empty.
void MakeModuleFolders(const TStringList& raw, const AnsiString& base, const char* defaultFolder,
                       TStringList& folders) {
  // Cleared first, so a reader's raw lines are replaced, not appended to.
  folders.Clear();
  if (raw.Count() == 0) {
    folders.Add(base + defaultFolder);
    return;
  }
  for (int i = 0; i < raw.Count(); ++i) {
    // The trailing delimiter is added before the path rule, so "A=mods" becomes "A=" + base +
    // "mods\".
    AnsiString folder = platform::IncludeTrailingPathDelimiter(raw.ValueFromIndex(i));
    folders.Add(raw.Names(i) + "=" + MakeModulePath(folder, base));
  }
}

// The host list of ComputerName (already trimmed, without a final ";"): one
// column per piece, pieces not trimmed, an empty piece between two ";" kept.
Variant BuildServerAddresses(const AnsiString& hosts, int port) {
  std::vector<AnsiString> pieces;
  AnsiString rest = hosts;
  while (!rest.IsEmpty()) {
    // Pos is 1-based and gives 0 when there is no ";", so the remaining text is the last piece.
    std::size_t semicolon = rest.Pos(";");
    if (semicolon == 0) {
      pieces.push_back(rest);
      break;
    }
    pieces.push_back(rest.SubString(1, semicolon - 1));
    rest = rest.Mid(semicolon + 1);
  }
  Variant addresses = platform::VarArrayCreate({0, 1, 0, static_cast<int>(pieces.size()) - 1}, platform::varVariant);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    addresses.PutElement({0, static_cast<int>(i)}, Variant(pieces[i]));
    addresses.PutElement({1, static_cast<int>(i)}, Variant(port));
  }
  return addresses;
}

// Gives -1 for any other character, which DecodePassword treats as a broken pair.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

TCorvaneIniC::TCorvaneIniC() {
  if (!Start(*this, ClientPath, "ClientPath", "CorvaneC.ini")) return;

  // In the order of the file's key table; GridViewDataPath belongs to the
  // grid layout store, which reads it itself.
  TIniFile ini(IniFileName);
  // The keys are read in the order of the file's key table.
  LangType = ini.ReadString("Client Components", "LangType", "ENG");
  ProductVersion = ini.ReadString("ProductVersion", "Version", "");
  CreateGifBeforeSendJX = ini.ReadString("UserDefine", "CreateGifBeforeSendJX", "Y");
  UICodePage = ini.ReadString("CodePage", "UICodePage", SysCodePage);
  DBCodePage = ini.ReadString("CodePage", "DBCodePage", "936");
  SupportCallBack = IsTrueText(ini.ReadString("Server Information", "SupportCallBack", "0"));
  // Trimmed before the final ";" is stripped, so "a;b; " becomes "a;b".
  AnsiString hosts = platform::Trim(ini.ReadString("Server Information", "ComputerName", "127.0.0.1"));
  int port = ini.ReadInteger("Server Information", "ServerPort", 211);
  TStringList modules;
  ini.ReadSectionValues("WorkDLLPath", modules);
  // Assigned before the address check, so on E;000016 the lines stay exactly as read.
  WorkDLLPaths = modules;
  AutoCheckNewMsg = ini.ReadString("TaskMessageCenter Setting", "AutoCheckNewMsg", "1");
  CheckInterval = ini.ReadString("TaskMessageCenter Setting", "CheckInterval", "1");
  PopupMsg = ini.ReadString("TaskMessageCenter Setting", "PopupMsg", "1");
  LoginCheck = ini.ReadString("TaskMessageCenter Setting", "LoginCheck", "0");

  UIConvertMode = UIConvertModeOf(UICodePage, SysCodePage);
  DataConvertMode = DataConvertModeOf(UICodePage, DBCodePage);

  // Only one final ";" is removed; a lone ";" leaves nothing and reports E;000016.
  if (!hosts.IsEmpty() && hosts[hosts.Length()] == ';') hosts = hosts.SubString(1, hosts.Length() - 1);
  if (hosts.IsEmpty()) {
    ErrorCode = kErrorNoServerAddress;
    return;
  }
  ServerAddresses = BuildServerAddresses(hosts, port);
  MakeModuleFolders(modules, ClientPath, "C_PKG\\", WorkDLLPaths);
}

TCorvaneIniS::TCorvaneIniS() {
  // Created before Start so the 4 x 8 array exists even when no file is found.
  DBSettings = platform::VarArrayCreate({0, 3, 0, 7}, platform::varVariant);
  if (!Start(*this, ServerPath, "ServerPath", "CorvaneS.ini")) return;

  TIniFile ini(IniFileName);
  auto text = [&](int row, int column, const char* section, const char* key, const char* defaultValue) {
    DBSettings.PutElement({row, column}, Variant(ini.ReadString(section, key, defaultValue)));
  };
  auto number = [&](int row, int column, const char* section, const char* key, int defaultValue) {
    DBSettings.PutElement({row, column}, Variant(ini.ReadInteger(section, key, defaultValue)));
  };
  auto password = [&](int row, int column, const char* key) {
    DBSettings.PutElement({row, column}, Variant(DecodePassword(ini.ReadString("DBE Setting", key, ""))));
  };
  auto orServer = [&](const char* key) {
    AnsiString value = ini.ReadString("DBE Setting", key, "");
    // A blank or all-space value falls back to the main server name in [0,5], which must therefore
    // be read before these keys.
    return platform::Trim(value).IsEmpty() ? DBSettings.GetElement({0, 5}).AsString() : value;
  };

  // In the order of the file's key table: the two address fall-backs read
  // the server name stored just before them.
  ProductVersion = ini.ReadString("ProductVersion", "Version", "");
  UICodePage = ini.ReadString("CodePage", "UICodePage", SysCodePage);
  DBCodePage = ini.ReadString("CodePage", "DBCodePage", "936");
  text(0, 1, "DBE Setting", "MainUserName", "sa");
  password(0, 2, "XXXXXX");
  text(0, 0, "DBE Setting", "MainAlias", "Halden");
  text(0, 3, "DBE Setting", "MainDBType", "MSSQL");
  text(0, 4, "DBE Setting", "MainDBName", "");
  text(0, 5, "DBE Setting", "MainServerName", "");
  SystemControlAddress = orServer("SystemControlAddress");
  OtherSystemControlAddress = orServer("OtherSystemControlAddress");
  number(0, 6, "DBE Setting", "MainConnectionTimeOut", 300);
  number(0, 7, "DBE Setting", "MainCommandTimeOut", 3000);
  text(1, 0, "DBE Setting", "TempAlias", "HaldenTemp");
  text(1, 1, "DBE Setting", "TempUserName", "sa");
  password(1, 2, "TempPassword");
  text(1, 3, "DBE Setting", "TempDBType", "PARADOX");
  text(1, 4, "DBE Setting", "TempDBName", "");
  text(1, 5, "DBE Setting", "TempDriverName", "PostgreSQL");
  number(1, 6, "DBE Setting", "TempConnectionTimeOut", 300);
  number(1, 7, "DBE Setting", "TempCommandTimeOut", 3000);
  // Trimmed, unlike the other text cells.
  DBSettings.PutElement({2, 0}, Variant(platform::Trim(ini.ReadString("DBPasswordCtrl", "ComputerName", ""))));
  number(2, 1, "DBPasswordCtrl", "ServerPort", 211);
  number(2, 2, "DBPasswordCtrl", "ClientSocketPort", 1024);
  SupportCallBack = IsTrueText(ini.ReadString("DBPasswordCtrl", "SupportCallBack", "0"));
  text(2, 3, "DBE Setting", "DataBaseCodeOrder", "Chinese_Taiwan_Stroke_BIN");
  text(3, 0, "DBE Setting", "EctAlias", "EDIDATA");
  text(3, 1, "DBE Setting", "EctUserName", "sa");
  // Kept as stored: the data-exchange password is handed on undecoded.
  text(3, 2, "DBE Setting", "EctPassword", "");
  TStringList modules;
  ini.ReadSectionValues("WorkDLLPath", modules);

  AnsiString dbType = DBSettings.GetElement({0, 3}).AsString();
  // Compared without case, so "oracle" gives 1; any other type, MSSQL included, gives 0.
  DBKind = platform::SameText(dbType, "ORACLE") ? 1 : platform::SameText(dbType, "DB2") ? 2 : 0;
  UIConvertMode = UIConvertModeOf(UICodePage, SysCodePage);
  DataConvertMode = DataConvertModeOf(UICodePage, DBCodePage);
  MakeModuleFolders(modules, ServerPath, "S_PKG\\", WorkDLLPaths);
}

AnsiString EncodePassword(const AnsiString& text) {
  static const char digits[] = "0123456789abcdef";
  AnsiString result = kEncoderStart;
  // An empty password is replaced by the marker, so the stored form is never empty.
  const std::string& bytes = text.IsEmpty() ? std::string(kEmptyPasswordMarker) : text.Bytes();
  std::string stored;
  stored.reserve(bytes.size() * 2);
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    // The 1-based position i gives the shift i mod 8: byte 0x41 first gives 0xA0, stored "a0", and
    // every eighth byte is stored unrotated.
    unsigned shift = (k + 1) % 8;
    unsigned b = static_cast<unsigned char>(bytes[k]);
    unsigned rotated = ((b >> shift) | (b << (8 - shift))) & 0xFF;
    stored += digits[rotated >> 4];
    stored += digits[rotated & 0x0F];
  }
  if (!stored.empty()) result = AnsiString::FromBytes(stored);
  return result;
}

AnsiString DecodePassword(const AnsiString& stored) {
  const std::string& digits = stored.Bytes();
  std::string text;
  text.reserve(digits.size() / 2);
  // Stepping by pairs with k + 1 < size drops an odd final digit.
  for (std::size_t k = 0; k + 1 < digits.size(); k += 2) {
    int hi = HexDigit(digits[k]);
    int lo = HexDigit(digits[k + 1]);
    if (hi < 0 || lo < 0) {
      // The report is written and decoding stops at the first bad pair; the bytes decoded so far
      // are discarded.
      WriteExceptionReport(nullptr, EncodePassword("DecodeSQLSa"), "解析 Sa 时发生错误!");
      return kUndecodablePassword;
    }
    // Rotating left by the same shift undoes the encoding: "a0" at the first position gives 0xA0
    // back to 0x41.
    unsigned shift = (k / 2 + 1) % 8;
    unsigned b = static_cast<unsigned>(hi * 16 + lo);
    text += static_cast<char>(((b << shift) | (b >> (8 - shift))) & 0xFF);
  }
  // Compared after the full decoding, so only the exact marker gives the empty password.
  if (text == kEmptyPasswordMarker) return AnsiString();
  return AnsiString::FromBytes(text);
}

AnsiString MakeModulePath(const AnsiString& path, const AnsiString& base) {
  if (platform::IsAbsolutePath(path)) return path;
  // AnsiString indexing is 1-based: with base "C:\Corvane\", "\PKG\" gives "C:\Corvane\PKG\".
  if (!path.IsEmpty() && path[1] == '\\') return base + path.Mid(2);
  return base + path;
}

}  // namespace kv
