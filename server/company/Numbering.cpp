/*
 * NextNumber reads every serial in the table that starts with the prefix and matches the key
 * fields. It keeps the highest all-digit tail and returns the prefix plus that value plus one,
 * zero-padded to the widest tail seen. It returns nullopt when the result would not fit the field.
 */
#include "server/company/Numbering.h"

#include <algorithm>

namespace company {

std::optional<std::string> NextNumber(storage::Connection& db, const NumberingRequest& request) {
  // The lock is taken before the read, so the scan and the number derived from it happen while the
  // company-and-table key is held.
  db.LockKey("numbering " + db.Company() + "." + request.table);

  std::string sql = "SELECT " + request.serial + " FROM " + request.table;
  std::vector<storage::Value> params;
  std::string where;
  if (!request.prefix.empty()) {
    where = request.serial + " LIKE ?";
    params.emplace_back(request.prefix + "%");
  }
  for (const auto& [field, value] : request.keys) {
    where += (where.empty() ? "" : " AND ") + field + " = ?";
    params.push_back(value);
  }
  if (!where.empty()) sql += " WHERE " + where;
  storage::Result r = db.Execute(sql, params);

  const std::size_t prefixSize = request.prefix.size();
  // Room is the number of digits left after the prefix, and a fieldSize of 0 means no limit; for
  // example, fieldSize 11 with a 6-byte prefix leaves 5.
  const std::size_t room = request.fieldSize == 0 ? std::string::npos
                           : request.fieldSize > prefixSize ? request.fieldSize - prefixSize
                                                            : 0;
  unsigned long long highest = 0;
  std::size_t width = std::max<std::size_t>(request.minDigits, 1);
  for (const auto& row : r.rows) {
    if (row[0].Type() != storage::ValueType::Text) continue;
    const std::string& text = row[0].AsText();
    // LIKE treats % and _ in the prefix as wildcards, so the prefix is checked again byte for
    // byte.
    if (text.compare(0, prefixSize, request.prefix) != 0) continue;
    const std::string digits = text.substr(prefixSize);
    // The 18-digit limit keeps stoull within range; tails that are too long for the field or are
    // not all digits are ignored.
    if (digits.empty() || digits.size() > 18 || digits.size() > room ||
        digits.find_first_not_of("0123456789") != std::string::npos)
      continue;
    highest = std::max(highest, std::stoull(digits));
    // For example, prefix "A" with rows "A0007" and "A12" gives highest 12 and width 4, so the
    // result is "A0013".
    width = std::max(width, digits.size());
  }
  std::string number = std::to_string(highest + 1);
  if (number.size() < width) number.insert(0, width - number.size(), '0');
  // For example, room 3 and highest 999 give "1000", which is four digits, so no number is
  // returned.
  if (number.size() > room) return std::nullopt;
  return request.prefix + number;
}

}  // namespace company
