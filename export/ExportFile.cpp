#include "export/ExportFile.h"

#include "platform/core/Paths.h"

namespace kv {

using platform::AnsiString;

AnsiString ExportFolder(const AnsiString& profilePath, const AnsiString& userId) {
  return platform::IncludeTrailingPathDelimiter(profilePath) + "c_data\\" + userId + "\\";
}

AnsiString ExportFileName(const AnsiString& programCode, platform::TDateTime now) {
  return programCode + "_" + platform::FormatDateTime("yyyymmddhhnnss", now) + ".xls";
}

AnsiString ComboItemText(const std::vector<AnsiString>& items, const AnsiString& value) {
  for (const AnsiString& item : items) {
    const std::size_t tab = item.Pos("\t");
    const AnsiString stored = tab == 0 ? item : item.SubString(tab + 1, item.Length());
    if (stored == value) return tab == 0 ? item : item.SubString(1, tab - 1);
  }
  return value;
}

}  // namespace kv
