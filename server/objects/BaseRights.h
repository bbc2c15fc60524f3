// BaseRights: the base-data rights of a session — which rows of a base
// table (employees, ...) its user may touch — and what refers to them.
//
// The policy is the BASE_LIMITED text of the user's rights record of the
// program (SYS_RIGHTS): entries "TABLE.COLUMN=value,value,..." separated
// by ";" or line breaks, e.g. "CMSMV.MV004=D03,D09" (employees of two
// departments). A row of the base table is permitted when the column holds
// one of the values; a base table without an entry is not limited. A text
// that is not of this form permits no row of any limited reference.
//
// A program's rows refer to a base table by the setting "<prefix>_BASE=
// COLUMN:TABLE" (the slip: "M11_BASE=TE001:CMSMV"; the column holds the
// base table's key). A row is permitted when the base row it names exists
// and is permitted. GetBaseLimitedRecs, the apply (M11 and D11 rows) and
// the status transactions ask here.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "server/objects/ServerSession.h"

namespace server {

struct BaseLimit {
  std::string table, column;  // upper case
  std::set<std::string> values;
};

// The entries of a BASE_LIMITED text; empty for a blank text, nullopt for
// a text that is not of the form above.
std::optional<std::vector<BaseLimit>> ParseBaseLimits(std::string_view text);

// How the rows at a settings prefix ("M11_", "D11_", ...) are limited.
class BaseCheck {
 public:
  // Nullopt when the rows are not limited for the session's user.
  static std::optional<BaseCheck> Of(ServerSession& session, std::string prefix);
  // The column of the program's table that names the base row.
  const std::string& Column() const { return column_; }
  // Whether the base row of a reference value is permitted (read on the
  // session's connection, remembered per value).
  bool Permits(const std::string& reference);

 private:
  ServerSession* session_ = nullptr;
  std::string column_, baseTable_, baseKey_;
  std::optional<BaseLimit> limit_;  // none: the policy text is not understood
  std::map<std::string, bool> known_;
};

// The normalised settings prefix: upper case, "_" appended when missing.
std::string SettingsPrefix(std::string_view prefix);

// A row's key text as the module builds it: each key value padded with
// blanks to its column's size, joined by "-".
std::string BaseKeyText(const storage::TableDef& table, const std::vector<std::string>& key,
                        const std::vector<std::string>& values);

}  // namespace server
