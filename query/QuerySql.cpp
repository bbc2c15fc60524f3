/*
 * Builds the SQL pieces of one query condition. It sorts field types into the grid page's classes
 * and the advanced page's quoting rule. It maps operator display texts to codes, using the
 * caller's table first and then the built-in one. It writes user values as doubled-quote strings,
 * re-formatted numbers or escaped LIKE patterns. The built-in table is parsed once from
 * kBuiltInOperators and must list its codes in the order of kCodes, because AdvancedOperatorTexts
 * pairs the two by index.
 */
#include "query/QuerySql.h"

#include <cmath>

#include "platform/core/FloatFormat.h"

namespace kv {

using platform::AnsiString;
using platform::TFieldType;

const char* const kBuiltInOperators =
    "等于\t=\r\n大于或等于\t>=\r\n小于或等于\t<=\r\n大于\t>\r\n小于\t<\r\n不等于\t<>\r\n起始于\tLLIKE\r\n终止于\tRLIKE\r\n"
    "包含\tILIKE\r\n存在于\tIN";

namespace {

constexpr const char* kCodes[] = {"=", ">=", "<=", ">", "<", "<>", "LLIKE", "RLIKE", "ILIKE", "IN"};

const std::vector<TQueryOperator>& BuiltInOperators() {
  // A function-local static, so the built-in text is parsed on first use and the same table is
  // returned after that.
  static const std::vector<TQueryOperator> table = ParseOperators(kBuiltInOperators);
  return table;
}

}  // namespace

// VarBytes and Bytes count as numeric here, while AdvancedValueQuoted quotes VarBytes, Currency,
// BCD and Largeint, so the two pages do not treat every type alike.
TQueryTypeClass GridTypeClass(TFieldType type) {
  switch (type) {
    case platform::ftString:
    case platform::ftFixedChar:
    case platform::ftWideString: return TQueryTypeClass::tcString;
    case platform::ftSmallint:
    case platform::ftInteger:
    case platform::ftWord:
    case platform::ftFloat:
    case platform::ftCurrency:
    case platform::ftBCD:
    case platform::ftLargeint:
    case platform::ftVarBytes:
    case platform::ftBytes: return TQueryTypeClass::tcNumeric;
    default: return TQueryTypeClass::tcNone;
  }
}

bool AdvancedValueQuoted(TFieldType type) {
  switch (type) {
    case platform::ftSmallint:
    case platform::ftInteger:
    case platform::ftWord:
    case platform::ftFloat:
    case platform::ftBytes: return false;
    default: return true;
  }
}

std::vector<TQueryOperator> ParseOperators(const AnsiString& text) {
  std::vector<TQueryOperator> table;
  const std::string& bytes = text.Bytes();
  std::size_t from = 0;
  // Using <= reads a last line that has no trailing LF. Text ending in LF yields a final empty
  // line, which has no tab and is skipped. Empty text gives an empty table.
  while (from <= bytes.size()) {
    std::size_t end = bytes.find('\n', from);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(from, end - from);
    // Removing the CR lets CR LF and plain LF line ends both work.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t tab = line.find('\t');
    // The code is everything after the first tab, so any further tabs stay in the code.
    if (tab != std::string::npos)
      table.push_back({AnsiString::FromBytes(line.substr(0, tab)), AnsiString::FromBytes(line.substr(tab + 1))});
    from = end + 1;
  }
  return table;
}

AnsiString OperatorCode(const std::vector<TQueryOperator>& table, const AnsiString& display) {
  // Display texts are compared exactly, without trimming, and the first match wins, so the
  // caller's table overrides the built-in one.
  for (const auto* list : {&table, &BuiltInOperators()})
    for (const TQueryOperator& op : *list)
      if (op.display == display) return op.code;
  const AnsiString trimmed = platform::Trim(display);
  // As a last resort, " ilike " is trimmed and matched without regard to case, returning "ILIKE"
  // from kCodes.
  for (const char* code : kCodes)
    if (platform::SameText(trimmed, code)) return code;
  return AnsiString();
}

std::vector<AnsiString> AdvancedOperatorTexts(const std::vector<TQueryOperator>& table) {
  std::vector<AnsiString> texts;
  // Index 9 (IN) is left out. Each built-in display is replaced by the first entry of the caller's
  // table with the same code.
  for (int i = 0; i < 9; ++i) {
    AnsiString text = BuiltInOperators()[i].display;
    for (const TQueryOperator& op : table)
      if (op.code == kCodes[i]) {
        text = op.display;
        break;
      }
    texts.push_back(text);
  }
  return texts;
}

AnsiString QuoteSql(const AnsiString& text) {
  std::string out = "'";
  for (char c : text.Bytes()) {
    out += c;
    // Only single quotes are doubled, other bytes are copied unchanged: O'Hara gives 'O''Hara'.
    if (c == '\'') out += '\'';
  }
  out += '\'';
  return AnsiString::FromBytes(out);
}

bool SqlNumber(const AnsiString& text, AnsiString& literal) {
  double value = 0;
  // A value the parser accepts as infinite or NaN is refused too. The literal comes from
  // FloatToStr, so the user's own characters are never copied into it.
  if (!platform::TryStrToFloat(text, value) || !std::isfinite(value)) return false;
  literal = platform::FloatToStr(value);
  return true;
}

AnsiString LikeSql(const AnsiString& expression, const AnsiString& value, bool anyBefore, bool anyAfter) {
  std::string pattern;
  bool escaped = false;
  const std::string& bytes = value.Bytes();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // IsLeadByteAt is 1-based; the lead byte and its trail byte are copied together and i skips
    // the trail, so a trail byte equal to '\\' or '_' is not escaped.
    if (value.IsLeadByteAt(i + 1)) {  // a double-byte character: its trail byte may be "\" or "_"
      pattern += bytes[i];
      pattern += bytes[++i];
      continue;
    }
    // For 50%_ the pattern becomes 50\%\_ and escaped is set.
    if (bytes[i] == '%' || bytes[i] == '_' || bytes[i] == '\\') {
      pattern += '\\';
      escaped = true;
    }
    pattern += bytes[i];
  }
  // The wildcards are added after escaping so they keep their meaning.
  if (anyBefore) pattern.insert(0, "%");
  if (anyAfter) pattern += '%';
  AnsiString sql = expression + " like " + QuoteSql(AnsiString::FromBytes(pattern));
  // The ESCAPE clause is written only when at least one character was escaped.
  if (escaped) sql += " escape '\\'";
  return sql;
}

AnsiString QualifiedColumn(const AnsiString& table, const AnsiString& field) {
  const AnsiString trimmed = platform::Trim(table);
  // Only the table name is trimmed; the field is used as given.
  return trimmed.IsEmpty() ? field : trimmed + "." + field;
}

}  // namespace kv
