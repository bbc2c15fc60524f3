// The delimited-list splitter: every combination of the empty-item and
// trimming rules the callers use, and delimiters inside double-byte
// characters.
#include "platform/core/TextSplit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/TestSupport.h"

namespace platform {
namespace {

using testing::Bytes;

// The items, each in brackets, so that empty items and kept
// blanks show: "[a][ b]".
std::string Shown(const std::vector<AnsiString>& items) {
  std::string shown;
  for (const AnsiString& item : items) shown += "[" + item.Bytes() + "]";
  return shown;
}

TEST(SplitDelimited, EachRuleForEmptyItemsAndBlanks) {
  struct Case {
    const char* text;
    const char* delimiter;
    TEmptyItems empties;
    TItemTrim trim;
    const char* items;
  };
  using E = TEmptyItems;
  using T = TItemTrim;
  const Case cases[] = {
      {"a,b,c", ",", E::Keep, T::None, "[a][b][c]"},
      {"", ",", E::Keep, T::None, "[]"},
      {"", ",", E::Drop, T::Blanks, ""},
      {",", ",", E::Keep, T::Blanks, "[][]"},
      {" a , ,b ,", ",", E::Keep, T::None, "[ a ][ ][b ][]"},
      {" a , ,b ,", ",", E::Keep, T::Blanks, "[a][][b][]"},
      {" a , ,b ,", ",", E::Drop, T::Blanks, "[a][b]"},
      {"a;;b", ";", E::Drop, T::None, "[a][b]"},
      {"\ta\r\n, \x01z", ",", E::Keep, T::Blanks, "[a][z]"},
      {"\ta\r\n, \x01z", ",", E::Keep, T::SpaceTab, "[a\r\n][\x01z]"},
      {"\ta\r\n, \x01z", ",", E::Keep, T::Whitespace, "[a][\x01z]"},
      {" \r\n ,x", ",", E::Drop, T::SpaceTab, "[\r\n][x]"},
      {" \r\n ,x", ",", E::Drop, T::Whitespace, "[x]"},
      {"a::b::", "::", E::Keep, T::None, "[a][b][]"},
      {"a,b", "", E::Keep, T::None, "[a,b]"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Shown(SplitDelimited(c.text, c.delimiter, c.empties, c.trim)), c.items)
        << '"' << c.text << "\" by \"" << c.delimiter << '"';
}

TEST(SplitDelimited, ADelimiterByteInsideADoubleByteCharacterIsNotADelimiter) {
  // 0x96 0x7C is one character whose trail byte is "|".
  const std::vector<AnsiString> items = SplitDelimited(Bytes("A\x96\x7C|B"), "|", TEmptyItems::Drop, TItemTrim::Blanks);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].Bytes(), "A\x96\x7C");
  EXPECT_EQ(items[1].Bytes(), "B");
}

TEST(SplitDelimited, AByteSearchFindsEveryDelimiterByte) {
  // UTF-8 text: a byte the process code page takes for a lead byte (0x8D of
  // U+540D) is followed by a comma that still ends the item.
  const std::vector<AnsiString> items =
      SplitDelimited(Bytes("\xE5\x90\x8D,B"), ",", TEmptyItems::Drop, TItemTrim::Whitespace, TDelimiterSearch::Bytes);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].Bytes(), "\xE5\x90\x8D");
  EXPECT_EQ(items[1].Bytes(), "B");
}

}  // namespace
}  // namespace platform
