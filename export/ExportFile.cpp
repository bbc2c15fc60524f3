/*
 * Names an export file as the program code, an underscore, the time to the second as
 * yyyymmddhhnnss, then .xls.
 */
#include "export/ExportFile.h"

#include "platform/core/Paths.h"

namespace kv {

using platform::AnsiString;

AnsiString ExportFileName(const AnsiString& programCode, platform::TDateTime now) {
  return programCode + "_" + platform::FormatDateTime("yyyymmddhhnnss", now) + ".xls";
}

}  // namespace kv
