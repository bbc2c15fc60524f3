// The exports' writers: number formats, the file's place and name, the
// combo box texts, and the cells both writers put into a file, read back
// by xlrd.
#include <gtest/gtest.h>

#include <filesystem>

#include "export/ExportFile.h"
#include "export/OLEExcel.h"
#include "export/XLSExport.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Font.h"
#include "testing/TestSupport.h"
#include "testing/XlsReadBack.h"

namespace kv {
namespace {

using platform::AnsiString;
using platform::testing::TempFolder;

// Views a UTF-8 literal as std::string for comparing with the text the readers return.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// NumberType starts as tp_Number4. Each case sets type, decimals and sign on the same component,
// so nothing from an earlier case carries into the format.
TEST(OLEExcel, NumberFormatOfTypeDecimalsAndThousandSign) {
  struct Case {
    TOLEExcelNumberType type;
    int decimals;
    const char* sign;
    const char* format;
  };
  const Case cases[] = {
      {tp_Number4, 2, ",", "#,##0.00_ "},
      {tp_Number4, 0, ",", "#,##0_ "},
      {tp_Number4, 3, "", "0.000_ "},
      {tp_Number1, 2, ",", "#,##0.00_);(#,##0.00)"},
      {tp_Number2, 0, "", "0_);(0)"},
      {tp_Number3, 1, ",", "#,##0.0;#,##0.0"},
      {tp_Number3, 1, "", "0.0;0.0"},
      {tp_Number5, 2, ",", "#,##0.00_ ;-#,##0.00 "},
      {tp_Number5, 0, "", "0_ ;-0 "},
      {tp_Number4, 2, ".", "#.##0.00_ "},
  };
  TOLEExcel excel(nullptr);
  EXPECT_EQ(excel.NumberType, tp_Number4);
  for (const Case& c : cases) {
    excel.NumberType = c.type;
    excel.Decimals = static_cast<std::uint16_t>(c.decimals);
    excel.ThousandSign = c.sign;
    EXPECT_EQ(excel.NumberFormat(), c.format) << c.type << "/" << c.decimals << "/" << c.sign;
  }
}

// Compare(0, b) is 1 when b is above 0 beyond 1e-8, -1 when below it, and 0 within it on either
// side.
TEST(OLEExcel, CompareWithinTolerance) {
  struct Case {
    double a, b;
    int result;
  };
  for (const Case& c : {Case{0, -0.5, -1}, Case{0, 0.5, 1}, Case{0, 5e-9, 0}, Case{0, -5e-9, 0}, Case{1, 1, 0},
                        Case{0, -2e-8, -1}})
    EXPECT_EQ(TOLEExcel::Compare(c.a, c.b), c.result) << c.a << " " << c.b;
}

TEST(ExportFile, TimeStampedName) {
  const platform::TDateTime at = platform::EncodeDate(2001, 12, 5) + platform::EncodeTime(14, 5, 9, 0);
  EXPECT_EQ(ExportFileName("VORN21", at), "VORN21_20011205140509.xls");
}

// Needs the spreadsheet program installed. The file is saved, the application quit, and the file
// read back to check each cell's type, value, format, boldness and colour.
TEST(OLEExcel, WritesCellsThroughTheAutomationObject) {
  TempFolder folder;
  TOLEExcel excel(nullptr);
  excel.ConnectExcel(true);
  excel.SetExcelVisible(false);
  excel.NewWorkbook();
  excel.SetSheetName("VORN21");
  platform::TFont font;
  font.SetName("宋体");
  font.SetSize(9);
  font.SetStyle(platform::TFontStyles{platform::fsBold});
  excel.WriteText(1, 1, &font, true, "工号");
  excel.WriteText(1, 2, nullptr, true, "0012");
  // Decimals 0 does not touch WriteInteger's fixed format. Decimals 2 before WriteFloat gives
  // #,##0.00_ with the default sign and type.
  excel.Decimals = 0;
  excel.WriteInteger(2, 1, true, 7);
  excel.Decimals = 2;
  excel.WriteFloat(2, 2, &font, true, -1234.5);
  excel.WriteFloat(2, 3, nullptr, false, 0.25);
  const AnsiString path = AnsiString::FromUtf8(folder.File("out.xls"));
  excel.SaveWorkbookAs(path);
  excel.ConnectExcel(false);
  EXPECT_FALSE(excel.Connected());

  auto read = platform::testing::ReadWithXlrd(folder.File("out.xls"));
  CORVANE_REQUIRE_XLS_READER(read);
  EXPECT_EQ(read.sheet.name, "VORN21");
  struct Expected {
    int row, column;
    const char* type;
    std::string value, format;
    int bold, colour;
  };
  // The header and the negative float share the bold font. Only the negative float gets a
  // different colour, and the unformatted float keeps General.
  const Expected expected[] = {
      {0, 0, "text", U8(u8"\u5DE5\u53F7"), "@", 1, 0x7FFF},
      {0, 1, "text", "0012", "@", 0, 0x7FFF},
      {1, 0, "number", "7.0", "0_ ", 0, 0x7FFF},
      {1, 1, "number", "-1234.5", "#,##0.00_ ", 1, 10},
      {1, 2, "number", "0.25", "General", 0, 0x7FFF},
  };
  for (const Expected& e : expected) {
    const auto* cell = read.sheet.At(e.row, e.column);
    ASSERT_NE(cell, nullptr) << e.value;
    EXPECT_EQ(cell->type, e.type) << e.value;
    EXPECT_EQ(cell->value, e.value);
    EXPECT_EQ(cell->format, e.format) << e.value;
    EXPECT_EQ(cell->bold, e.bold) << e.value;
    EXPECT_EQ(cell->colour, e.colour) << e.value;
  }
  EXPECT_EQ(read.sheet.At(0, 0)->fontName, U8(u8"\u5B8B\u4F53"));
  // 180 twips is the 9-point size set on the font, at 20 twips per point.
  EXPECT_EQ(read.sheet.At(0, 0)->twips, 180);
}

// Rows and columns count from 0 here. CreateFile fails for a missing folder or a name taken by a
// folder, and writes no file until CloseFile. Two separate readers must read back the same cells.
TEST(XLSExport, WritesTextAndNumberCellsFromZero) {
  TempFolder folder;
  const AnsiString path = AnsiString::FromUtf8(folder.File("plain.xls"));
  TXLSExport xls;
  // A failed CreateFile leaves the writer unopened, so the same object can try again with another
  // path.
  EXPECT_FALSE(xls.CreateFile(AnsiString::FromUtf8(folder.File("missing/plain.xls"))));
  std::filesystem::create_directories(folder.File("taken.xls"));
  EXPECT_FALSE(xls.CreateFile(AnsiString::FromUtf8(folder.File("taken.xls")))) << "a folder holds the name";
  ASSERT_TRUE(xls.CreateFile(path));
  EXPECT_FALSE(std::filesystem::exists(folder.File("plain.xls"))) << "nothing before the file is closed";
  ASSERT_TRUE(xls.WriteText(0, 0, "异动单号"));
  ASSERT_TRUE(xls.WriteText(0, 1, "金额"));
  ASSERT_TRUE(xls.WriteText(1, 0, "V0001"));
  ASSERT_TRUE(xls.WriteNumber(1, 1, 1500.75));
  // Row 65536 is past what the sheet holds; the write is refused and the export can still be
  // closed.
  EXPECT_FALSE(xls.WriteNumber(65536, 0, 1));
  ASSERT_TRUE(xls.CloseFile());

  // Both readers must find only the two rows written, since the refused row added nothing.
  for (auto read : {platform::testing::ReadWithXlrd(folder.File("plain.xls")),
                    platform::testing::ReadWithFreexl(folder.File("plain.xls"))}) {
    CORVANE_REQUIRE_XLS_READER(read);
    ASSERT_EQ(read.sheet.rows, 2);
    EXPECT_EQ(read.sheet.At(0, 0)->value, U8(u8"\u5F02\u52A8\u5355\u53F7"));
    EXPECT_EQ(read.sheet.At(1, 0)->value, "V0001");
    EXPECT_EQ(read.sheet.At(1, 1)->type, "number");
    EXPECT_DOUBLE_EQ(std::stod(read.sheet.At(1, 1)->value), 1500.75);
  }
}

// Freeing the writer without CloseFile must leave the folder empty, with neither the export nor
// the probe file made by CreateFile.
TEST(XLSExport, AnAbandonedExportLeavesNoFile) {
  TempFolder folder;
  {
    TXLSExport xls;
    ASSERT_TRUE(xls.CreateFile(AnsiString::FromUtf8(folder.File("gone.xls"))));
    ASSERT_TRUE(xls.WriteText(0, 0, "x"));
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

}  // namespace
}  // namespace kv
