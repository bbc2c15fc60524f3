#include "platform/core/TextSplit.h"

#include <string_view>

namespace platform {

namespace {

bool Trimmed(char c, TItemTrim trim) {
  switch (trim) {
    case TItemTrim::None: return false;
    case TItemTrim::Blanks: return static_cast<unsigned char>(c) <= ' ';
    case TItemTrim::SpaceTab: return c == ' ' || c == '\t';
    case TItemTrim::Whitespace: return c == ' ' || c == '\t' || c == '\r' || c == '\n';
  }
  return false;
}

AnsiString TrimItem(std::string_view item, TItemTrim trim) {
  // A trail byte is never a blank in the double-byte pages, so cutting from
  // the right cannot split a character.
  while (!item.empty() && Trimmed(item.front(), trim)) item.remove_prefix(1);
  while (!item.empty() && Trimmed(item.back(), trim)) item.remove_suffix(1);
  return AnsiString::FromBytes(item);
}

}  // namespace

std::vector<AnsiString> SplitDelimited(const AnsiString& text, const AnsiString& delimiter, TEmptyItems empties,
                                       TItemTrim trim, TDelimiterSearch search) {
  std::vector<AnsiString> items;
  if (text.IsEmpty() && empties == TEmptyItems::Drop) return items;
  const std::string_view bytes = text.Bytes();
  auto add = [&](std::size_t begin, std::size_t end) {
    AnsiString item = TrimItem(bytes.substr(begin, end - begin), trim);
    if (empties == TEmptyItems::Keep || !item.IsEmpty()) items.push_back(std::move(item));
  };
  // 0-based position of the next delimiter at or after from; npos when none.
  auto next = [&](std::size_t from) -> std::size_t {
    if (delimiter.IsEmpty()) return std::string_view::npos;
    if (search == TDelimiterSearch::Bytes) return bytes.find(delimiter.Bytes(), from);
    const std::size_t at = text.Pos(delimiter, from + 1);
    return at == 0 ? std::string_view::npos : at - 1;
  };
  std::size_t start = 0;  // 0-based start of the current item
  for (std::size_t at = next(0); at != std::string_view::npos; at = next(start)) {
    add(start, at);
    start = at + delimiter.Length();
  }
  add(start, bytes.size());
  return items;
}

}  // namespace platform
