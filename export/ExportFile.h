// The time-stamped name of an export's file (its folder is the user's
// export folder, platform/core/Installation.h).
#pragma once

#include "platform/core/AnsiString.h"
#include "platform/core/DateTime.h"

namespace kv {

// programCode + "_" + yyyymmddhhnnss of the time + ".xls".
platform::AnsiString ExportFileName(const platform::AnsiString& programCode, platform::TDateTime now);

}  // namespace kv
