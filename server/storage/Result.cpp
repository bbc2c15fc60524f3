/*
 * Sizes rows for the result limits and looks cells up by column name, ignoring ASCII case.
 */
#include "server/storage/Result.h"

#include <cassert>

#include "server/storage/SqlLexer.h"

namespace storage {

std::size_t RowBytes(const Row& row) {
  std::size_t bytes = 0;
  for (const Value& v : row) {
    bytes += sizeof(Value);
    // Only text and blob payloads add to the fixed size per value; numbers and NULL count just
    // sizeof(Value).
    if (v.Type() == ValueType::Text) bytes += v.AsText().size();
    else if (v.Type() == ValueType::Blob) bytes += v.AsBlob().size();
  }
  return bytes;
}

std::optional<std::size_t> Result::ColumnIndex(std::string_view name) const {
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (EqualsIgnoreCase(columns[i].name, name)) return i;
  return std::nullopt;
}

const Value& Result::At(std::size_t row, std::string_view column) const {
  auto index = ColumnIndex(column);
  assert(index && row < rows.size());
  return rows[row][*index];
}

}  // namespace storage
