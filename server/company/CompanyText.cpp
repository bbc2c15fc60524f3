/*
 * Converts text between the company database's UTF-8 and code-page-936 byte strings by going
 * through wide text in both directions. It also turns stored values and whole rows into Variants
 * for the module, and supplies small ASCII-only helpers for comparing names, trimming blanks and
 * escaping element content.
 */
#include "server/company/CompanyText.h"

#include <cstdint>

#include "platform/core/CodePage.h"

namespace company {

platform::AnsiString FromDb(std::string_view utf8) {
  return platform::AnsiString::FromBytes(platform::FromWide(platform::Utf8ToWide(utf8), kDbCodePage));
}

std::string ToDb(const platform::AnsiString& text) {
  return platform::WideToUtf8(platform::ToWide(text.View(), kDbCodePage));
}

std::string ArgText(const platform::Variant& value) {
  const platform::Variant& v = value.Deref();
  if (platform::VarIsEmptyOrNull(v)) return {};
  // Wide-string arguments go straight to UTF-8 without passing through the code page; every other
  // type is read as a byte string and converted from code page 936.
  if (v.Type() == platform::varOleStr) return platform::WideToUtf8(v.AsWide());
  return ToDb(v.AsString());
}

std::size_t DbLength(std::string_view utf8) {
  return platform::FromWide(platform::Utf8ToWide(utf8), kDbCodePage).size();
}

platform::Variant ToVariant(const storage::Value& value) {
  switch (value.Type()) {
    // NULL becomes an empty byte string rather than a Null Variant, so callers reading field texts
    // always get text.
    case storage::ValueType::Null: return platform::Variant(platform::AnsiString());
    case storage::ValueType::Integer: {
      std::int64_t v = value.AsInteger();
      // Values in the 32-bit range become int; 3000000000, for instance, exceeds INT32_MAX and is
      // returned as long long.
      if (v >= INT32_MIN && v <= INT32_MAX) return platform::Variant(static_cast<int>(v));
      return platform::Variant(static_cast<long long>(v));
    }
    case storage::ValueType::Double: return platform::Variant(value.AsDouble());
    case storage::ValueType::Text: return platform::Variant(FromDb(value.AsText()));
    case storage::ValueType::Blob: {
      const auto& b = value.AsBlob();
      return platform::VarByteArrayOf(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
    }
  }
  return {};
}

platform::Variant RowToVariant(const storage::Row& row) {
  std::vector<platform::Variant> cells;
  cells.reserve(row.size());
  for (const auto& v : row) cells.push_back(ToVariant(v));
  return platform::VarArrayOf(std::move(cells));
}

std::string TrimBlanks(std::string_view text) {
  const std::size_t b = text.find_first_not_of(" \t\r\n");
  // An empty or all-blank text finds no start position and returns "" before the end search runs.
  if (b == std::string_view::npos) return {};
  const std::size_t e = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(b, e - b + 1));
}

bool SameText(std::string_view a, std::string_view b) {
  // Only ASCII letters are folded, so bytes of multibyte characters must match exactly.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// Only these four characters are replaced; every other byte, including code-page-936 bytes, is
// copied unchanged.
std::string XmlEscape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace company
