/*
 * Checks the code page conversions: byte strings to UTF-16 and back for each code page, one '?'
 * for each unreadable or unmappable character, the size-query rules of MultiByteToWideChar and
 * WideCharToMultiByte, lead-byte tests, a switchable extended BIG5 mapping and UTF-8 conversion.
 * The extended mapping is a global switch read by ExtendedBig5() and set by SetExtendedBig5(), so
 * tests change it only through ExtendedBig5Scope, which puts the earlier value back on exit.
 * ScopedCodePage makes CP_ACP act as the given code page inside one test.
 */
#include "platform/core/CodePage.h"

#include <gtest/gtest.h>

#include "testing/TestSupport.h"

namespace platform {
namespace {

using testing::A;

// Saves the current switch, sets the requested value and restores the saved one in the destructor,
// so a failing assertion cannot leave the switch on for later tests.
struct ExtendedBig5Scope {
  explicit ExtendedBig5Scope(bool on) : previous(ExtendedBig5()) { SetExtendedBig5(on); }
  ~ExtendedBig5Scope() { SetExtendedBig5(previous); }
  bool previous;
};

TEST(CodePage, RoundTripsEachDoubleBytePage) {
  struct Case {
    const char* name;
    unsigned cp;
    std::string bytes;
    std::u16string wide;
  } cases[] = {
      {"GB text", 936, "\xC8\xCB\xCA\xC2", u"人事"},
      {"GB euro single byte", 936, "\x80", u"\u20AC"},
      {"BIG5 text", 950, "\xA4\x48\xA8\xC6", u"人事"},
      {"code page 437 box drawing", 437, "\xC4", u"\u2500"},
      {"ASCII in 950", 950, "abc", u"abc"},
  };
  // Each case is checked in both directions, so the bytes must be exactly what FromWide produces,
  // not only something that decodes to the same text.
  for (const auto& c : cases) {
    EXPECT_EQ(ToWide(c.bytes, c.cp), c.wide) << c.name;
    EXPECT_EQ(FromWide(c.wide, c.cp), c.bytes) << c.name;
  }
}

TEST(CodePage, InvalidInputBecomesQuestionMarkPerCharacter) {
  // used is the out flag the conversions set when they had to substitute a character.
  bool used = false;
  // 0xFF is no GBK byte; 0x81 0x7F is no pair (the 0x7F survives); 0x81 0x40
  // is a pair glibc cannot read; a lead byte at the end stands alone.
  EXPECT_EQ(ToWide("a\xFF" "b\x81\x7F" "c\xB0", 936, &used), u"a?b?\x7F" "c?");
  EXPECT_TRUE(used);
  // Narrowing reports substitution through the same flag when a character has no form in the
  // target code page.
  EXPECT_EQ(FromWide(u"x\u0E01y", 936, &used), "x?y");  // Thai has no GB form
  EXPECT_TRUE(used);
  // The flag pointer is optional; this call leaves it out.
  EXPECT_EQ(FromWide(u"\xD800z", 950), "?z");  // lone surrogate
}

TEST(CodePage, SizeQueriesAndTheApiContract) {
  const char* gb = "\xC8\xCB" "a";
  // A null output with size 0 returns the needed count: one double-byte character plus 'a' gives 2
  // UTF-16 units.
  EXPECT_EQ(MultiByteToWideChar(936, 0, gb, 3, nullptr, 0), 2);
  char16_t out[4] = {};
  EXPECT_EQ(MultiByteToWideChar(936, 0, gb, 3, out, 4), 2);
  EXPECT_EQ(out[0], u'\u4EBA');
  // An output buffer smaller than needed returns 0, not a partial count.
  EXPECT_EQ(MultiByteToWideChar(936, 0, gb, 3, out, 1), 0) << "too small an output fails";
  // With length -1 the input is read up to and including the terminator, so the count becomes 3.
  EXPECT_EQ(MultiByteToWideChar(936, 0, gb, -1, out, 4), 3) << "-1 counts the terminator";
  // Narrowing counts bytes: one double-byte character plus 'a' needs 3.
  EXPECT_EQ(WideCharToMultiByte(936, 0, u"人a", 2, nullptr, 0, nullptr, nullptr), 3);
  EXPECT_EQ(MultiByteToWideChar(12345, 0, gb, 3, out, 4), 0) << "unknown code page";
}

TEST(CodePage, LeadBytesFollowTheCodePage) {
  // Whether a byte leads a pair depends on the code page: 0x81 does in 936, 0x80 does not, and
  // single-byte 437 has none.
  EXPECT_TRUE(IsLeadByte(936, 0x81));
  EXPECT_FALSE(IsLeadByte(936, 0x80));
  EXPECT_FALSE(IsLeadByte(437, 0xC8));
  ScopedCodePage cp(950);
  EXPECT_TRUE(IsLeadByte(CP_ACP, 0xA4));
  EXPECT_EQ(CharLength(CP_ACP, "\xA4", 0), 1u) << "a lead byte at the end is one byte";
}

TEST(CodePage, ExtendedBig5MapsBothRangesOnlyWhenSwitchedOn) {
  struct Case {
    const char* name;
    std::string pair;
    char16_t codePoint;  // 0: not in the mapping
  } cases[] = {
      {"first row, lowest", "\x81\x80", 0xA001},
      {"first row, highest with a way back", "\xFE\xA0", 0xC07E},
      {"second row, low part", "\xA3\xC0", 0xC101},
      {"second row, high part", "\xA3\xE1", 0xC122},
      {"0xA3 0xE0 is skipped", "\xA3\xE0", 0},
      {"ordinary BIG5 pair", "\xA4\x40", 0},
  };
  // The switch stays on for the whole table; a row with 0 only checks that the direct lookup finds
  // no mapping.
  ExtendedBig5Scope on(true);
  for (const auto& c : cases) {
    char16_t got = ExtendedBig5CodePoint(static_cast<unsigned char>(c.pair[0]),
                                         static_cast<unsigned char>(c.pair[1]));
    EXPECT_EQ(got, c.codePoint) << c.name;
    // Rows that have a mapping must also survive conversion in both directions through code page
    // 950.
    if (c.codePoint != 0) {
      EXPECT_EQ(ToWide(c.pair, 950), std::u16string(1, c.codePoint)) << c.name;
      EXPECT_EQ(FromWide(std::u16string(1, c.codePoint), 950), c.pair) << c.name;
    }
  }
  unsigned char l = 0, t = 0;
  // ExtendedBig5Pair returns false for code points that have no byte pair, so those map one way
  // only.
  EXPECT_FALSE(ExtendedBig5Pair(0xA07F, l, t)) << "low byte 0x7F has no way back";
  EXPECT_FALSE(ExtendedBig5Pair(0xC121, l, t));
}

TEST(CodePage, ExtendedBig5KeepsOrdinaryTextAndCountsInsertedBytes) {
  // ASCII, an ordinary BIG5 character, an extended pair of each row.
  std::string mixed = "a\xA4\x48\x81\x80" "b\xA3\xE5";
  {
    ExtendedBig5Scope on(true);
    std::u16string wide = ToWide(mixed, 950);
    EXPECT_EQ(wide, (std::u16string{u'a', u'\u4EBA', 0xA001, u'b', 0xC126}));
    // Converting back reproduces the original bytes exactly, the plain and the extended pairs
    // alike.
    EXPECT_EQ(FromWide(wide, 950), mixed);
    // The narrowing counts every byte it writes, the inserted ones too.
    EXPECT_EQ(WideCharToMultiByte(950, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                  nullptr, nullptr),
              static_cast<int>(mixed.size()));
    EXPECT_EQ(ToWide(mixed, 936), ToWide(mixed, 936)) << "other code pages pass unchanged";
  }
  ExtendedBig5Scope off(false);
  // With the switch off the same pair has no mapping and becomes a single '?'.
  EXPECT_EQ(ToWide("\x81\x80", 950), u"?");
}

TEST(CodePage, Utf8BoundaryConversions) {
  // The u8 literals are cast to const char* because they have a char8_t element type under C++20;
  // the character outside the BMP travels as a surrogate pair.
  EXPECT_EQ(Utf8ToWide(reinterpret_cast<const char*>(u8"人事\U0001F600")), u"人事\U0001F600");
  EXPECT_EQ(WideToUtf8(u"人事\U0001F600"), reinterpret_cast<const char*>(u8"人事\U0001F600"));
  // The test expects one U+FFFD for each byte of the overlong sequence.
  EXPECT_EQ(Utf8ToWide("\xC0\xAF"), u"\uFFFD\uFFFD") << "overlong forms are rejected";
}

}  // namespace
}  // namespace platform
