// "Excel.Application" driven by name as the export drives it, its files
// read back by xlrd.
#include "platform/core/SpreadsheetApplication.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "platform/core/ClassRegistry.h"
#include "platform/core/Exceptions.h"
#include "testing/TestSupport.h"
#include "testing/XlsReadBack.h"

namespace platform {
namespace {

using testing::A;
using testing::TempFolder;

// Reinterprets the bytes of a u8 literal as char, without conversion, so that they compare
// directly with the std::string values the reader returns.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// Fetches one cell through the sheet's Cells property using 1-based row and column numbers; row 0
// is refused in the next test.
Variant Cell(const Variant& sheet, int row, int column) { return OleGet(sheet, "Cells", {row, column}); }

TEST(SpreadsheetApplication, BuildsAWorkbookCellByCell) {
  TempFolder folder;
  Variant excel = CreateOleObject("Excel.Application");
  OleSet(excel, "Visible", false);
  OleSet(excel, "SheetsInNewWorkbook", 1);
  Variant book = OleCall(OleGet(excel, "WorkBooks"), "Add");
  Variant sheet = OleGet(book, "ActiveSheet");
  OleSet(sheet, "Name", "VORN21");

  OleSet(Cell(sheet, 1, 1), "Value", A(u8"\u5458\u5DE5"));
  Variant asText = Cell(sheet, 1, 2);
  OleCall(asText, "Select");
  // The "@" text format is set before the value is written, so "0012" is read back as text with
  // its zeros kept; the general cell at 2,3 instead turns "1,234.50" into the number 1234.5.
  OleSet(asText, "NumberFormatLocal", "@");
  OleSet(asText, "Value", "0012");
  Variant integer = Cell(sheet, 2, 1);
  OleSet(integer, "NumberFormatLocal", "0_ ");
  OleSet(integer, "Value", 42);
  Variant money = Cell(sheet, 2, 2);
  OleSet(money, "NumberFormatLocal", "#,##0.00_ ");
  OleSet(OleGet(money, "Font"), "color", 255);
  OleSet(money, "Value", -3.5);
  // Going through the application rather than the sheet still reaches the active sheet, so this is
  // row 2, column 3 of the sheet above.
  Variant general = OleGet(excel, "Cells", {2, 3});  // the application's cells are the active sheet's
  OleSet(general, "NumberFormatLocal", WideString(u"G/\u901A\u7528\u683C\u5F0F"));
  OleSet(general, "Value", "1,234.50");
  Variant styled = Cell(sheet, 3, 1);
  Variant font = OleGet(styled, "Font");
  OleSet(font, "Name", A(u8"\u5B8B\u4F53"));
  OleSet(font, "FontStyle", "Bold Italic");
  OleSet(font, "Underline", 2);
  OleSet(font, "Strikethrough", -1);
  OleSet(font, "Size", 12);
  OleSet(styled, "Value", "x");
  Variant failed = Cell(sheet, 3, 2);
  OleSet(OleGet(failed, "Font"), "ColorIndex", 3);
  OleSet(failed, "Value", "Error!");
  // The font settings are checked by reading them back before the workbook is saved.
  EXPECT_EQ(OleGet(OleGet(failed, "Font"), "ColorIndex").AsInteger(), 3);
  EXPECT_EQ(OleGet(font, "FontStyle").AsString(), "Bold Italic");

  const AnsiString path = AnsiString::FromUtf8(folder.File("VORN21_20011205140509.xls"));
  // The workbook is saved and the application quits before xlrd opens the file.
  OleCall(book, "SaveAs", {path});
  EXPECT_TRUE(OleGet(book, "Saved").AsBool());
  OleCall(excel, "Quit");

  // xlrd counts rows and columns from 0, so the cell written with Cell(sheet, 2, 2) is expected at
  // {1, 1}.
  auto read = testing::ReadWithXlrd(folder.File("VORN21_20011205140509.xls"));
  CORVANE_REQUIRE_XLS_READER(read);
  EXPECT_EQ(read.sheet.name, "VORN21");
  struct Expected {
    int row, column;
    const char* type;
    std::string value;
    std::string format;
    int colour;
  };
  const Expected expected[] = {
      {0, 0, "text", U8(u8"\u5458\u5DE5"), "General", 0x7FFF},
      {0, 1, "text", "0012", "@", 0x7FFF},
      {1, 0, "number", "42.0", "0_ ", 0x7FFF},
      {1, 1, "number", "-3.5", "#,##0.00_ ", 10},
      {1, 2, "number", "1234.5", "General", 0x7FFF},
      {2, 0, "text", "x", "General", 0x7FFF},
      {2, 1, "text", "Error!", "General", 10},
  };
  for (const Expected& e : expected) {
    const auto* cell = read.sheet.At(e.row, e.column);
    ASSERT_NE(cell, nullptr) << e.row << "," << e.column;
    EXPECT_EQ(cell->type, e.type) << e.value;
    EXPECT_EQ(cell->value, e.value);
    EXPECT_EQ(cell->format, e.format) << e.value;
    EXPECT_EQ(cell->colour, e.colour) << e.value;
  }
  // Position 2,0 is the styled cell that was written at row 3, column 1.
  const auto* s = read.sheet.At(2, 0);
  EXPECT_EQ(s->fontName, U8(u8"\u5B8B\u4F53"));
  EXPECT_EQ(s->bold + s->italic + s->underline + s->strikeout, 4);
  // A size of 12 points at 20 twips per point gives 240.
  EXPECT_EQ(s->twips, 240);
}

TEST(SpreadsheetApplication, RefusesWhatTheSpreadsheetRefuses) {
  TempFolder folder;
  Variant excel = CreateOleObject("Excel.Application");
  Variant book = OleCall(OleGet(excel, "Workbooks"), "Add");
  Variant sheet = OleGet(book, "ActiveSheet");
  // Row 5 is written first, so the later write to row 4 goes to a row above one already written
  // and must throw.
  OleSet(Cell(sheet, 5, 1), "Value", 1);
  struct Case {
    const char* name;
    std::function<void()> act;
  };
  // Row 65537 and column 257 lie one past the last row and column; the write to 65536, 256 below
  // shows both of those limits are still accepted.
  const Case cases[] = {
      {"row 0", [&] { Cell(sheet, 0, 1); }},
      {"row 65537", [&] { Cell(sheet, 65537, 1); }},
      {"column 257", [&] { Cell(sheet, 1, 257); }},
      {"a row already written", [&] { OleSet(Cell(sheet, 4, 1), "Value", 1); }},
      {"a sheet name with a slash", [&] { OleSet(sheet, "Name", "a/b"); }},
      {"an unknown font style", [&] { OleSet(OleGet(Cell(sheet, 6, 1), "Font"), "FontStyle", "Heavy"); }},
      {"a value that is no number", [&] {
         OleSet(Cell(sheet, 6, 1), "Value", std::numeric_limits<double>::quiet_NaN());
       }},
      {"no sheets", [&] { OleSet(excel, "SheetsInNewWorkbook", 0); }},
      {"saving into a missing folder",
       [&] { OleCall(book, "SaveAs", {AnsiString::FromUtf8(folder.File("missing/out.xls"))}); }},
  };
  // Every case must throw EOleException; a case that does not throw fails only its own
  // expectation, and the loop goes on.
  for (const Case& c : cases) EXPECT_THROW(c.act(), EOleException) << c.name;
  // The failed SaveAs must not have created the missing folder.
  EXPECT_FALSE(std::filesystem::exists(folder.File("missing")));
  // Row 65536 is the sheet's last.
  OleSet(Cell(sheet, 65536, 256), "Value", 2);
  OleCall(excel, "Quit");
  EXPECT_THROW(OleGet(excel, "Workbooks"), EOleException);
  // Once Quit has run, both the application and the workbook it held refuse further calls.
  EXPECT_THROW(Cell(sheet, 65536, 1), EOleException) << "the workbook closed with the application";
}

TEST(SpreadsheetApplication, TextReadsAsANumberLikeTheSpreadsheet) {
  struct Case {
    const char16_t* text;
    std::optional<double> number;
  };
  // Thousands separators must split the digits after the first group into groups of exactly three,
  // so "12,34", "1,2345" and ",123" are refused; surrounding blanks, a leading sign and leading
  // zeros are accepted.
  const Case cases[] = {
      {u"12", 12},          {u"-1,234.50", -1234.5}, {u" 7 ", 7},        {u"+.5", 0.5},     {u"1e3", 1000},
      {u"1,234,567", 1234567}, {u"0012", 12},        {u"", std::nullopt}, {u"-", std::nullopt},
      {u"12,34", std::nullopt}, {u"1,2345", std::nullopt}, {u",123", std::nullopt}, {u"1e", std::nullopt},
      {u"12a", std::nullopt}, {u"Y:\u5DF2\u5BA1\u6838", std::nullopt}, {u"1.2.3", std::nullopt},
  };
  // std::nullopt means the text is not read as a number.
  for (const Case& c : cases) EXPECT_EQ(SpreadsheetNumberOfText(c.text), c.number);
}

}  // namespace
}  // namespace platform
