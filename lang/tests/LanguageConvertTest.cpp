/*
 * Tests the GB and BIG5 text conversions against a Language file written into a temporary client
 * folder, which is found through a registry ClientPath entry. The file holds a [BIG5] and a [GB]
 * section of "$XXXX" codes keyed by table position. A nonzero entry at a character's position
 * decides its result, and every other character goes through code pages 936 and 950. The tests
 * cover a missing file, which shows a message on each attempt, and a malformed file, which raises
 * one alert while conversion goes on. They also cover the position formulas and a round trip
 * through a generated file. Tables load lazily, so each test resets them first.
 */
#include "lang/Language_Convert.h"

#include <gtest/gtest.h>

#include <vector>

#include "language/LanguageTable.h"
#include "platform/core/AlertSink.h"
#include "platform/core/CodePage.h"
#include "platform/core/Exceptions.h"
#include "platform/core/MessageBox.h"
#include "testing/TestSupport.h"

namespace kv {
namespace {

using platform::AnsiString;
using platform::testing::Bytes;
using platform::testing::TempFolder;

// Builds one "PREFIX<i>=$XXXX\r\n" line per code, in order. For example, prefix "GB_" with codes
// {0, 0xA440} gives "GB_0=$0000\r\nGB_1=$A440\r\n". The 8-byte buffer fits "$", four hex digits
// and the terminator for any 16-bit value.
std::string Entries(const char* prefix, const std::vector<std::uint16_t>& codes) {
  std::string out;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    char value[8];
    std::snprintf(value, sizeof value, "$%04X", codes[i]);
    out += std::string(prefix) + std::to_string(i) + "=" + value + "\r\n";
  }
  return out;
}

class CharTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Resetting before the registry is written makes the next conversion load from this test's
    // folder, and TearDown resets again so cached tables never reach the next test.
    ResetCharTables();
    dir_.WriteRegistry("[Software\\KVT\\Corvane]\nClientPath=" + dir_.Path() + "/client\n");
  }
  void TearDown() override { ResetCharTables(); }

  void WriteLanguage(const std::string& text) { dir_.Write("client/Language", text); }

  TempFolder dir_;
  std::vector<AnsiString> shown_;
  // Collects message box texts in shown_ instead of presenting them, so tests can count warnings.
  platform::ScopedMessagePresenter presenter_{[this](const AnsiString& t) { shown_.push_back(t); }};
};

// 人 is GB 0xC8 0xCB at position 3708 of the GB table; the table below
// ends just before it, and maps position 3707 (0xC8 0xCA) to BIG5 0xA4 0x40.
TEST_F(CharTableTest, TableEntriesWinAndEverythingElseGoesThroughTheCodePages) {
  // Holds positions 0 through 3707, all zero except 3707, so every other GB pair falls through to
  // the code pages.
  std::vector<std::uint16_t> gb(3708, 0);
  gb[3707] = 0xA440;
  std::vector<std::uint16_t> big5(2, 0);
  // Position 1 is BIG5 0xA1 0x41, because Big5Index(0xA1, 0x40) is 0.
  big5[1] = 0xB0A1;  // BIG5 0xA1 0x41 -> GB 0xB0 0xA1
  WriteLanguage("[BIG5]\r\n" + Entries("BIG5_", big5) + "\r\n[GB]\r\n" + Entries("GB_", gb));

  struct Case {
    const char* name;
    std::string gb;
    std::string big5;
  } cases[] = {
      {"ASCII passes", "abc 123", "abc 123"},
      {"euro sign", "\x80", "\xA3\xE1"},
      {"table entry", "\xC8\xCA", "\xA4\x40"},
      {"just past the table end: code pages", "\xC8\xCB", "\xA4\x48"},
      {"entry 0: code pages", "\xB0\xA1", "\xB0\xDA"},
      {"a final lead byte is kept", "a\xC8", "a\xC8"},
  };
  for (const auto& c : cases) EXPECT_EQ(GbToBig5Text(Bytes(c.gb)), Bytes(c.big5)) << c.name;
  EXPECT_EQ(Big5ToGbText(Bytes("\xA1\x41")), Bytes("\xB0\xA1")) << "BIG5 table entry";
  EXPECT_EQ(Big5ToGbText(Bytes("\xA3\xE1" "x")), Bytes("\x80" "x")) << "euro sign back";
  EXPECT_EQ(Big5ToGbText(Bytes("\xA4\x48")), Bytes("\xC8\xCB")) << "outside the table";
  // A lone final lead byte is copied unchanged in this direction too.
  EXPECT_EQ(Big5ToGbText(Bytes("z\xA4")), Bytes("z\xA4"));
  EXPECT_TRUE(shown_.empty());
  // The folder is the registry ClientPath with a backslash appended.
  EXPECT_EQ(CharTables().folder, platform::AnsiString::FromUtf8(dir_.Path() + "/client\\"));
}

TEST_F(CharTableTest, MissingFileWarnsOnEveryAttemptAndStillConverts) {
  EXPECT_EQ(GbToBig5Text(Bytes("\xC8\xCB")), Bytes("\xA4\x48"));
  EXPECT_EQ(Big5ToGbText(Bytes("\xA4\x48")), Bytes("\xC8\xCB"));
  // Both calls warn, because a failed load is not remembered.
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(shown_[0], AnsiString("Can't find file Language !!"));
  EXPECT_FALSE(CharTables().loaded);
}

// A damaged file is logged once and the conversion goes on through the
// code pages, for this and every later text.
TEST_F(CharTableTest, MalformedFileIsLoggedOnceAndConversionGoesOn) {
  // Static so that the non-capturing lambda below can reach it.
  static std::vector<std::string> alerts;
  platform::SetAlertWriter([](const AnsiString& name, const AnsiString& text, const AnsiString&) {
    alerts.push_back(name.ToUtf8() + ": " + text.ToUtf8());
    return true;
  });
  // Lowercase hex, three digits and a non-hex letter are each rejected.
  for (const char* bad : {"$a440", "$A44", "$G440"}) {
    ResetCharTables();
    alerts.clear();
    WriteLanguage(std::string("[BIG5]\r\nBIG5_0=") + bad + "\r\n");
    EXPECT_EQ(GbToBig5Text(Bytes("\xC8\xCB")), Bytes("\xA4\x48")) << bad;
    EXPECT_EQ(Big5ToGbText(Bytes("\xA4\x48")), Bytes("\xC8\xCB")) << bad;
    // Loaded stays true because the file was read, even though an entry was bad.
    EXPECT_TRUE(CharTables().loaded) << bad;
    ASSERT_EQ(alerts.size(), 1u) << bad;
    EXPECT_NE(alerts[0].find("Language: The character table file"), std::string::npos) << alerts[0];
  }
  // Restores the default writer so later tests don't append to alerts.
  platform::SetAlertWriter(nullptr);
  EXPECT_TRUE(shown_.empty());
}

TEST(CharTableIndex, PositionsFollowTheAreas) {
  struct Case {
    unsigned char l, t;
    int gb;
  } cases[] = {
      {0xA1, 0xA1, 0},     {0xF7, 0xFE, 8177},  {0xAA, 0xA1, -1},
      {0x81, 0x40, 8178},  {0xA0, 0xFE, 14289}, {0xAA, 0x40, 14290},
      {0xFE, 0xA0, 22534}, {0xA8, 0x40, 22535}, {0xA9, 0xA0, 22728},
  };
  // The first area is 94 by 94 from 0xA1 0xA1. For 0xF7 0xFE: (0xF7-0xA1)*94 + (0xFE-0xA1) = 86*94
  // + 93 = 8177, its last position, and 0xAA 0xA1 lies outside it (-1). The later areas continue
  // the numbering from 8178.
  for (const auto& c : cases) EXPECT_EQ(GbIndex(c.l, c.t), c.gb) << std::hex << +c.l << ' ' << +c.t;
  EXPECT_EQ(Big5Index(0xA1, 0x40), 0);
  // Trail bytes 0x40 to 0x7E fill positions 0 to 62, so 0xA1 comes next at 63, and 0x80 falls in
  // the gap (-1).
  EXPECT_EQ(Big5Index(0xA1, 0xA1), 63);
  EXPECT_EQ(Big5Index(0xA1, 0x80), -1);
  EXPECT_LT(Big5Index(0x90, 0x40), 0);
}

// The generated file, loaded the way an installation loads it, gives what
// the code pages and the script conversion give for the whole GB 2312 area.
TEST_F(CharTableTest, GeneratedTablesRoundTripTheGb2312Area) {
  WriteLanguage(corvane::tools::LanguageFileText(corvane::tools::BuildLanguageTables()));
  int checked = 0, mapped = 0;
  for (int index = 0; index <= 8177; ++index) {
    unsigned char l = 0, t = 0;
    if (!corvane::tools::GbPairAt(index, l, t)) continue;
    std::string pair{static_cast<char>(l), static_cast<char>(t)};
    bool replaced = false;
    std::u16string wide = platform::ToWide(pair, 936, &replaced);
    // Skips pairs that code page 936 can't decode.
    if (replaced) continue;
    ++checked;
    std::string traditional = corvane::tools::ConvertScript(platform::WideToUtf8(wide), "s2tw.json");
    std::string expected = platform::FromWide(platform::Utf8ToWide(traditional), 950, &replaced);
    // If the traditional script text has no code page 950 form, the expected result falls back to
    // the plain code page conversion.
    if (replaced) expected = platform::FromWide(wide, 950);
    AnsiString big5 = GbToBig5Text(Bytes(pair));
    ASSERT_EQ(big5, Bytes(expected)) << "GB " << std::hex << +l << ' ' << +t;
    // The reverse check runs only for a direct script conversion that yields one two-byte
    // character.
    if (replaced || big5.Length() != 2) continue;
    ++mapped;
    std::string simplified = corvane::tools::ConvertScript(
        platform::WideToUtf8(platform::ToWide(big5.Bytes(), 950)), "tw2s.json");
    std::string back = platform::FromWide(platform::Utf8ToWide(simplified), 936, &replaced);
    if (replaced) back = platform::FromWide(platform::ToWide(big5.Bytes(), 950), 936);
    ASSERT_EQ(Big5ToGbText(big5), Bytes(back)) << "BIG5 of GB " << std::hex << +l << ' ' << +t;
  }
  // Guards against the loop skipping nearly every pair.
  EXPECT_GT(checked, 7000);
  EXPECT_GT(mapped, 6000);
  EXPECT_EQ(GbToBig5Text(platform::testing::A(u8"审核人事")), Bytes("\xBC\x66\xAE\xD6\xA4\x48\xA8\xC6"))
      << "s2tw keeps 审核 as 審核";
}

}  // namespace
}  // namespace kv
