// The workbook writer, checked by reading its files back with xlrd and
// FreeXL: every cell's type, value, number format and font.
#include "platform/core/XlsWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/core/CompoundFile.h"
#include "testing/TestSupport.h"
#include "testing/XlsReadBack.h"

namespace platform {
namespace {

using testing::TempFolder;
using testing::XlsReadCell;

// Copies the bytes of a UTF-8 literal, up to the first NUL, into a std::string so expected values
// compare with the readers' UTF-8 output.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// Converts the folder's path for name from UTF-8 into the AnsiString SaveAs takes, so the writer
// saves where the readers later open folder.File(name).
AnsiString PathOf(const TempFolder& folder, const std::string& name) {
  return AnsiString::FromUtf8(folder.File(name));
}

// A 10-byte stream is sized as 4096 bytes while a 5000-byte stream keeps its own size, so both
// sides of the rule are checked.
TEST(CompoundFile, SizesCoverSmallAndLargeStreams) {
  EXPECT_EQ(CompoundStreamSize(10), 4096u);
  EXPECT_EQ(CompoundStreamSize(5000), 5000u);
}

// One row of the table-driven test: where the cell goes, what is written (text or number, with or
// without a style), and what xlrd must report back for it.
struct CellCase {
  const char* name;
  int row;
  int column;
  std::u16string text;  // a text cell unless isNumber
  bool isNumber;
  double number;
  XlsCellStyle style;
  // When false, the cell takes kDefaultStyle and its expected font is a default XlsFont, not
  // style.font.
  bool styled;
  // what xlrd reads back
  const char* type;
  std::string value;
  std::u16string format;
  int colour;
};

XlsCellStyle WithFormat(const char16_t* format) {
  XlsCellStyle s;
  s.numberFormat = format;
  return s;
}
// With the default empty format, the struck-font case still reads back as General.
XlsCellStyle WithFont(XlsFont font, const char16_t* format = u"") {
  XlsCellStyle s;
  s.font = std::move(font);
  s.numberFormat = format;
  return s;
}
// Size is in twips, 200 for the Arial fonts and 240 for the CJK one; the colour defaults to
// kXlsAutomaticColour.
XlsFont Font(const char16_t* name, int twips, bool bold, bool italic, bool underline, bool strike,
             std::uint16_t colour = kXlsAutomaticColour) {
  XlsFont f;
  f.name = name;
  f.twips = twips;
  f.bold = bold;
  f.italic = italic;
  f.underline = underline;
  f.strikeout = strike;
  f.colour = colour;
  return f;
}

// Encodes each UTF-16 unit on its own as one, two or three UTF-8 bytes, so expected formats, font
// names and long texts match the readers' UTF-8; e.g. 0x4EBA gives E4 BA BA.
std::string Utf8Of(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    if (c < 0x80) out += static_cast<char>(c);
    else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// red uses the palette index of 0x0000FF, which PaletteIndexOfAnAutomationColour pins to 10, the
// colour expected for the negative number; the cell at column 255 makes xlrd report 256 columns.
std::vector<CellCase> Cases() {
  const XlsFont red = Font(u"Arial", 200, false, false, false, false, XlsPaletteIndex(255));
  return {
      {"ascii text", 0, 0, u"Employee", false, 0, {}, false, "text", "Employee", u"General", 0x7FFF},
      {"CJK text in a text format", 0, 1, u"\u5DF2\u5BA1\u6838", false, 0, WithFormat(u"@"), true, "text",
       U8(u8"\u5DF2\u5BA1\u6838"), u"@", 0x7FFF},
      {"the same text again shares its string", 0, 2, u"Employee", false, 0, {}, false, "text", "Employee",
       u"General", 0x7FFF},
      {"empty text is an empty cell", 0, 3, u"", false, 0, {}, false, "blank", "", u"General", 0x7FFF},
      {"integer with 0_ ", 1, 0, u"", true, 42, WithFormat(u"0_ "), true, "number", "42.0", u"0_ ", 0x7FFF},
      {"money with two decimals", 1, 1, u"", true, 1234.5, WithFormat(u"#,##0.00_ "), true, "number",
       "1234.5", u"#,##0.00_ ", 0x7FFF},
      {"negative in red", 1, 2, u"", true, -0.125, WithFont(red, u"#,##0.000_ "), true, "number", "-0.125",
       u"#,##0.000_ ", 10},
      {"localized general format", 1, 3, u"", true, 7, WithFormat(u"G/\u901A\u7528\u683C\u5F0F"), true,
       "number", "7.0", u"General", 0x7FFF},
      {"bold italic underlined struck font", 2, 0, u"Error!", false, 0,
       WithFont(Font(u"\u5B8B\u4F53", 240, true, true, true, true, XlsColourIndexToPalette(3))), true, "text",
       "Error!", u"General", 10},
      {"large number", 2, 255, u"", true, 1e300, {}, false, "number", "1e+300", u"General", 0x7FFF},
  };
}

TEST(XlsWriter, ReadersSeeEveryCellAsWritten) {
  TempFolder folder;
  const std::string name = U8(u8"VORN21_\u4EBA\u4E8B.xls");  // a Chinese file name stays intact
  XlsWorkbookWriter writer;
  ASSERT_TRUE(writer.Begin());
  ASSERT_TRUE(writer.SetSheetName(u"VORN21\u4EBA\u4E8B"));
  const auto cases = Cases();
  for (const CellCase& c : cases) {
    // Styled cases register their style and get back the index stored with the cell; the others
    // use the writer's default index.
    const std::uint16_t style = c.styled ? writer.Style(c.style) : XlsWorkbookWriter::kDefaultStyle;
    if (c.isNumber) ASSERT_TRUE(writer.WriteNumber(c.row, c.column, c.number, style)) << c.name;
    else ASSERT_TRUE(writer.WriteText(c.row, c.column, c.text, style)) << c.name;
  }
  const XlsCellStyle boldStyle = WithFont(Font(u"Arial", 200, true, false, false, false));
  ASSERT_TRUE(writer.WriteBlank(3, 0, writer.Style(boldStyle)));
  // Of the five text cells, the repeated "Employee" is stored once and the empty text becomes a
  // blank, leaving three strings: "Employee", the CJK text and "Error!".
  EXPECT_EQ(writer.DistinctTexts(), 3u);
  ASSERT_TRUE(writer.SaveAs(PathOf(folder, name)));

  auto xlrd = testing::ReadWithXlrd(folder.File(name));
  CORVANE_REQUIRE_XLS_READER(xlrd);
  EXPECT_EQ(xlrd.sheet.name, U8(u8"VORN21\u4EBA\u4E8B"));
  // Rows 0 to 3, the last holding only the bold blank cell.
  EXPECT_EQ(xlrd.sheet.rows, 4);
  EXPECT_EQ(xlrd.sheet.columns, 256);
  for (const CellCase& c : cases) {
    const XlsReadCell* cell = xlrd.sheet.At(c.row, c.column);
    ASSERT_NE(cell, nullptr) << c.name;
    EXPECT_EQ(cell->type, c.type) << c.name;
    EXPECT_EQ(cell->value, c.value) << c.name;
    // Formats are UTF-16 in the table and UTF-8 from xlrd; the localized general format is
    // expected back as plain General.
    EXPECT_EQ(cell->format, Utf8Of(c.format)) << c.name;
    EXPECT_EQ(cell->colour, c.colour) << c.name;
    // Unstyled cells must carry the attributes of a default XlsFont, so a change to those defaults
    // shows up here.
    const XlsFont& font = c.styled ? c.style.font : XlsFont();
    EXPECT_EQ(cell->fontName, Utf8Of(font.name)) << c.name;
    EXPECT_EQ(cell->twips, font.twips) << c.name;
    EXPECT_EQ(cell->bold, font.bold ? 1 : 0) << c.name;
    EXPECT_EQ(cell->italic, font.italic ? 1 : 0) << c.name;
    EXPECT_EQ(cell->underline, font.underline ? 1 : 0) << c.name;
    EXPECT_EQ(cell->strikeout, font.strikeout ? 1 : 0) << c.name;
  }
  // The blank cell has no case of its own; it must still exist and carry the bold font of its
  // style.
  const XlsReadCell* blank = xlrd.sheet.At(3, 0);
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(blank->type, "blank");
  EXPECT_EQ(blank->bold, 1);

  auto freexl = testing::ReadWithFreexl(folder.File(name));
  CORVANE_REQUIRE_XLS_READER(freexl);
  EXPECT_EQ(freexl.sheet.name, U8(u8"VORN21\u4EBA\u4E8B"));
  for (const CellCase& c : cases) {
    const XlsReadCell* cell = freexl.sheet.At(c.row, c.column);
    if (c.text.empty() && !c.isNumber) continue;  // FreeXL reads an empty text as no value
    ASSERT_NE(cell, nullptr) << c.name;
    EXPECT_EQ(cell->type, c.type) << c.name;
    // Numbers are compared as parsed doubles, not as xlrd's text such as "42.0" or "1e+300".
    if (c.isNumber) EXPECT_DOUBLE_EQ(std::stod(cell->value), c.number) << c.name;
    else EXPECT_EQ(cell->value, c.value) << c.name;
  }
}

// Texts longer than one record continue in the next; a string table over
// many records with strings of both widths reads back whole.
TEST(XlsWriter, LongTextsAndManyStringsCrossRecordBoundaries) {
  TempFolder folder;
  XlsWorkbookWriter writer;
  ASSERT_TRUE(writer.Begin());
  // A CJK text and an ASCII text, both far longer than one record, cover continuation for each
  // string width; the final 'z' proves the tail of the ASCII text arrived.
  std::u16string longCjk(6000, u'\u4EBA');
  std::u16string longAscii(9000, u'a');
  longAscii[8999] = u'z';
  ASSERT_TRUE(writer.WriteText(0, 0, longCjk));
  ASSERT_TRUE(writer.WriteText(0, 1, longAscii));
  // Odd rows start with "row ", even rows with a CJK prefix, so the string table alternates
  // widths; each row also gets r * 0.5, e.g. 1.5 in row 3.
  for (int r = 1; r <= 3000; ++r) {
    std::u16string text = (r % 2 ? u"row " : u"\u884C ");
    for (char c : std::to_string(r)) text += static_cast<char16_t>(c);
    ASSERT_TRUE(writer.WriteText(r, 0, text));
    ASSERT_TRUE(writer.WriteNumber(r, 1, r * 0.5));
  }
  ASSERT_TRUE(writer.SaveAs(PathOf(folder, "long.xls")));

  for (auto read : {testing::ReadWithXlrd(folder.File("long.xls")), testing::ReadWithFreexl(folder.File("long.xls"))}) {
    CORVANE_REQUIRE_XLS_READER(read);
    // 3001 rows: row 0 with the long texts plus rows 1 to 3000, checked once for each reader.
    ASSERT_EQ(read.sheet.rows, 3001);
    EXPECT_EQ(read.sheet.At(0, 0)->value, Utf8Of(longCjk));
    EXPECT_EQ(read.sheet.At(0, 1)->value, Utf8Of(longAscii));
    for (int r = 1; r <= 3000; ++r) {
      const std::string expected = (r % 2 ? std::string("row ") : U8(u8"\u884C ")) + std::to_string(r);
      ASSERT_EQ(read.sheet.At(r, 0)->value, expected) << r;
      ASSERT_DOUBLE_EQ(std::stod(read.sheet.At(r, 1)->value), r * 0.5) << r;
    }
  }
}

// A full sheet: a title row and 65,535 data rows, over 7 MB, so the
// container needs the extension of its allocation table.
TEST(XlsWriter, FullSheetOf65535DataRowsReadsBack) {
  TempFolder folder;
  XlsWorkbookWriter writer;
  ASSERT_TRUE(writer.Begin());
  constexpr int kColumns = 8;
  // Title row "C0" to "C7"; u'0' + c gives the digit of column c.
  for (int c = 0; c < kColumns; ++c) ASSERT_TRUE(writer.WriteText(0, c, u"C" + std::u16string(1, u'0' + c)));
  const std::uint16_t money = writer.Style(WithFormat(u"#,##0.00_ "));
  for (int r = 1; r < kXlsMaxRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      // Columns 0 and 4 hold text numbered r % 1000, so the rows reuse at most 1000 data strings;
      // the other six hold r * 10 + c + 0.25, e.g. 23.25 at row 2, column 3.
      if (c % 4 == 0) {
        std::u16string text = u"\u5458\u5DE5";
        for (char ch : std::to_string(r % 1000)) text += static_cast<char16_t>(ch);
        ASSERT_TRUE(writer.WriteText(r, c, text));
      } else {
        ASSERT_TRUE(writer.WriteNumber(r, c, r * 10 + c + 0.25, money));
      }
    }
  }
  EXPECT_FALSE(writer.WriteNumber(kXlsMaxRows, 0, 1)) << "row 65536 lies outside the sheet";
  ASSERT_TRUE(writer.SaveAs(PathOf(folder, "full.xls")));
  // 109 * 128 * 512 is 7,143,424 bytes, the size the file must exceed.
  EXPECT_GT(std::filesystem::file_size(folder.File("full.xls")), 109u * 128 * 512);

  for (auto read : {testing::ReadWithXlrd(folder.File("full.xls")), testing::ReadWithFreexl(folder.File("full.xls"))}) {
    CORVANE_REQUIRE_XLS_READER(read);
    ASSERT_EQ(read.sheet.rows, kXlsMaxRows);
    // Every one of the 8 columns in every row is present, title row included; the loop below then
    // skips row 0.
    ASSERT_EQ(read.sheet.cells.size(), static_cast<std::size_t>(kXlsMaxRows) * kColumns);
    for (const XlsReadCell& cell : read.sheet.cells) {
      if (cell.row == 0) continue;
      if (cell.column % 4 == 0) {
        ASSERT_EQ(cell.value, U8(u8"\u5458\u5DE5") + std::to_string(cell.row % 1000)) << cell.row;
      } else {
        ASSERT_EQ(cell.type, "number") << cell.row;
        ASSERT_DOUBLE_EQ(std::stod(cell.value), cell.row * 10 + cell.column + 0.25) << cell.row;
      }
    }
  }
}

TEST(XlsWriter, RefusesCellsOutsideTheSheetOrOutOfOrder) {
  struct Case {
    const char* name;
    int row;
    int column;
    double value;
  };
  // After the cell at (5, 5), each of these must be refused: positions outside the sheet, the same
  // cell, anything before it in row-major order, and non-finite values even at (6, 0), which would
  // otherwise be in order.
  const Case refused[] = {
      {"row past the sheet", kXlsMaxRows, 0, 1},
      {"column past the sheet", 5, kXlsMaxColumns, 1},
      {"negative row", -1, 0, 1},
      {"the cell last written", 5, 5, 1},
      {"left of the last cell", 5, 4, 1},
      {"an earlier row", 4, 9, 1},
      {"not a number", 6, 0, std::numeric_limits<double>::quiet_NaN()},
      {"infinity", 6, 0, std::numeric_limits<double>::infinity()},
  };
  XlsWorkbookWriter writer;
  ASSERT_TRUE(writer.Begin());
  ASSERT_TRUE(writer.WriteNumber(5, 5, 1));
  // Refusals leave the last written position at (5, 5), so text at (5, 6) is still in order.
  for (const Case& c : refused) EXPECT_FALSE(writer.WriteNumber(c.row, c.column, c.value)) << c.name;
  EXPECT_FALSE(writer.WriteText(5, 5, u"x"));
  EXPECT_TRUE(writer.WriteText(5, 6, u"x"));
  // The last cell of the sheet is accepted; with (5, 5) and (5, 6) that makes three cells.
  EXPECT_TRUE(writer.WriteNumber(kXlsMaxRows - 1, kXlsMaxColumns - 1, 2));
  EXPECT_EQ(writer.CellCount(), 3u);
}

TEST(XlsWriter, SheetNamesFollowTheFormatsRules) {
  XlsWorkbookWriter writer;
  // Empty, 32 characters, and names holding '/', '[' and ']', ':' or '*' are refused, and the
  // default name stays.
  for (std::u16string bad : {std::u16string(), std::u16string(32, u'a'), std::u16string(u"a/b"),
                             std::u16string(u"[x]"), std::u16string(u"a:b"), std::u16string(u"a*")})
    EXPECT_FALSE(writer.SetSheetName(bad)) << Utf8Of(bad);
  EXPECT_EQ(writer.SheetName(), u"Sheet1");
  // 31 CJK characters pass where 32 ASCII ones fail, so the limit counts characters, not UTF-8
  // bytes.
  EXPECT_TRUE(writer.SetSheetName(std::u16string(31, u'\u4EBA')));
}

// A save that cannot complete leaves no file behind, not even a partial one.
TEST(XlsWriter, FailedSaveLeavesNoFile) {
  TempFolder folder;
  XlsWorkbookWriter writer;
  ASSERT_TRUE(writer.Begin());
  ASSERT_TRUE(writer.WriteText(0, 0, u"x"));
  // The parent folder "missing" does not exist; the save must fail without creating it.
  EXPECT_FALSE(writer.SaveAs(PathOf(folder, "missing/out.xls")));
  EXPECT_FALSE(std::filesystem::exists(folder.File("missing")));
  std::filesystem::create_directories(folder.File("locked"));
  // Owner read and execute only, so the folder can be listed but not written.
  std::filesystem::permissions(folder.File("locked"), std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::owner_exec);
  // Skipped for root, whose writes ignore these permission bits.
  if (::geteuid() != 0) {
    EXPECT_FALSE(writer.SaveAs(PathOf(folder, "locked/out.xls")));
    EXPECT_TRUE(std::filesystem::is_empty(folder.File("locked")));
  }
  // Saved again after more cells, the file holds them all.
  ASSERT_TRUE(writer.SaveAs(PathOf(folder, "out.xls")));
  ASSERT_TRUE(writer.WriteText(1, 0, u"y"));
  ASSERT_TRUE(writer.SaveAs(PathOf(folder, "out.xls")));
  auto read = testing::ReadWithXlrd(folder.File("out.xls"));
  CORVANE_REQUIRE_XLS_READER(read);
  ASSERT_EQ(read.sheet.rows, 2);
  EXPECT_EQ(read.sheet.At(1, 0)->value, "y");
  // Only "locked" and "out.xls" may remain, so neither the failed saves nor the repeated save left
  // a temporary or partial file.
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
    EXPECT_TRUE(entry.path().filename() == "locked" || entry.path().filename() == "out.xls") << entry.path();
}

TEST(XlsWriter, SavesIntoAFolderNamedInAnotherLetterCase) {
  // The module names its folders as a case-blind system does ("c_data"
  // for the installation's "c_Data"); the file goes into the folder there.
  TempFolder folder;
  std::filesystem::create_directories(folder.File("c_Data/clerk"));
  XlsWorkbookWriter writer;
  ASSERT_TRUE(writer.Begin());
  ASSERT_TRUE(writer.WriteText(0, 0, u"x"));
  // Backslash separators and the lower-case "c_data" must resolve to the existing c_Data/clerk
  // folder.
  ASSERT_TRUE(writer.SaveAs(PathOf(folder, "c_data\\clerk\\out.xls")));
  EXPECT_TRUE(std::filesystem::exists(folder.File("c_Data/clerk/out.xls")));
}

TEST(XlsWriter, PaletteIndexOfAnAutomationColour) {
  struct Case {
    std::uint32_t bgr;
    std::uint16_t index;
  };
  // 0x0000F0, differing from 0x0000FF only in its low byte, must map to the same index 10 that the
  // red font in Cases() relies on.
  for (const Case& c : {Case{0x0000FF, 10}, Case{0x000000, 8}, Case{0xFFFFFF, 9}, Case{0xFF0000, 12},
                        Case{0x0000F0, 10}, Case{0x008000, 17}})
    EXPECT_EQ(XlsPaletteIndex(c.bgr), c.index) << std::hex << c.bgr;
}

}  // namespace
}  // namespace platform
