// Where an export goes: the user's export folder and the time-stamped file
// name.
#pragma once

#include "platform/core/AnsiString.h"
#include "platform/core/DateTime.h"

namespace kv {

// profilePath + "c_data\" + userId + "\" (profilePath ends with a delimiter).
platform::AnsiString ExportFolder(const platform::AnsiString& profilePath, const platform::AnsiString& userId);
// programCode + "_" + yyyymmddhhnnss of the time + ".xls".
platform::AnsiString ExportFileName(const platform::AnsiString& programCode, platform::TDateTime now);

}  // namespace kv
