// Numbering: the next number of a numbered key field, the one rule behind
// the validator's proposal (QueryMaxSeq) and the provider's numbering of
// inserted records (SetIsSeq).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/storage/Connection.h"

namespace company {

struct NumberingRequest {
  std::string table;   // a table of the company database in use
  std::string serial;  // the numbered key field
  // The other key fields and their values: numbers count among the rows
  // that share them.
  std::vector<std::pair<std::string, storage::Value>> keys;
  // The text every number starts with (e.g. a date "YYYYMMDD"); "" none.
  std::string prefix;
  // The digits after the prefix are zero-padded to at least this many.
  std::size_t minDigits = 1;
  // The size of the serial field: prefix and digits together at most; 0
  // when the field sets no limit.
  std::size_t fieldSize = 0;
};

// The next number: the prefix, then the highest stored number + 1 (1 when
// there is none), zero-padded to the widest of minDigits and the stored
// numbers. A stored value is a number when it is the prefix followed by 1
// to 18 digits that fit the field; other values are passed over. Empty when
// the next number does not fit the field.
//
// Runs inside a write transaction of db (programmer error otherwise) and
// takes the numbering lock of the table of the company database in use,
// which lasts until the transaction ends: a numbering of the same table
// by another session or server process waits for it and sees its number.
// The one rule on both engines (on SQLite the write transaction already
// excludes every other writer).
std::optional<std::string> NextNumber(storage::Connection& db, const NumberingRequest& request);

}  // namespace company
