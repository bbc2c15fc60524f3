// Where an export goes and what the exported values look like: the user's
// export folder and the time-stamped file name, and the text a combo box
// shows for a stored value.
#pragma once

#include <vector>

#include "platform/core/AnsiString.h"
#include "platform/core/DateTime.h"

namespace kv {

// profilePath + "c_data\" + userId + "\" (profilePath ends with a delimiter).
platform::AnsiString ExportFolder(const platform::AnsiString& profilePath, const platform::AnsiString& userId);
// programCode + "_" + yyyymmddhhnnss of the time + ".xls".
platform::AnsiString ExportFileName(const platform::AnsiString& programCode, platform::TDateTime now);

// The text a grid combo box shows for a stored value: the part before the
// first tab of the first item whose stored value (the part after the tab,
// or the whole item without one) equals the value; the value itself when
// no item has it.
platform::AnsiString ComboItemText(const std::vector<platform::AnsiString>& items, const platform::AnsiString& value);

}  // namespace kv
