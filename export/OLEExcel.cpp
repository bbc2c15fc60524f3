/*
 * Drives the spreadsheet program's automation object. ConnectExcel creates or releases the
 * application, and NewWorkbook opens a one-sheet workbook whose active sheet every later cell call
 * addresses. The write methods fetch a cell, optionally set its number format and font, then its
 * value. The application, workbook and sheet variants are shared state, set only between
 * ConnectExcel(true) and ConnectExcel(false), and NewWorkbook must run before any sheet or cell
 * call. NumberFormat derives the format text from Decimals, ThousandSign and NumberType.
 */
#include "export/OLEExcel.h"

#include <cmath>

#include "platform/component/ClassBuilder.h"
#include "platform/core/Automation.h"
#include "platform/core/ClassRegistry.h"
#include "platform/ui/Font.h"

namespace kv {

using platform::AnsiString;
using platform::OleCall;
using platform::OleGet;
using platform::OleSet;
using platform::Variant;

const platform::TClassInfo& TOLEExcel::StaticClass() {
  static const platform::TClassInfo info =
      platform::TClassBuilder<TOLEExcel>("TOLEExcel", platform::TComponent::StaticClass()).Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TOLEExcel);

TOLEExcel::TOLEExcel(platform::TComponent* owner) : platform::TComponent(owner) {}

// A destructor must not throw, so any exception raised while quitting the application is
// swallowed.
TOLEExcel::~TOLEExcel() {
  try {
    ConnectExcel(false);
  } catch (const std::exception&) {
    // The application is gone already: nothing is left to release.
  }
}

// When turning off, the variants are cleared and the flags reset before Quit runs on a local copy,
// so the component counts as disconnected even if Quit raises.
void TOLEExcel::ConnectExcel(bool on) {
  if (on) {
    excel_ = platform::CreateOleObject("Excel.Application");
    connected_ = true;
    return;
  }
  if (!connected_) return;
  Variant excel = excel_;
  excel_ = workbook_ = sheet_ = Variant();
  connected_ = false;
  visible_ = false;
  if (AutoCloseExcel) OleCall(excel, "Quit");
}

void TOLEExcel::SetExcelVisible(bool on) {
  // Without a connection nothing happens and visible_ keeps its value.
  if (!connected_) return;
  visible_ = on;
  OleSet(excel_, "Visible", on);
}

void TOLEExcel::NewWorkbook() {
  if (!connected_) return;
  // Set before Add so the workbook is created with exactly one sheet, which becomes sheet_.
  OleSet(excel_, "SheetsInNewWorkbook", 1);
  workbook_ = OleCall(OleGet(excel_, "WorkBooks"), "Add");
  sheet_ = OleGet(workbook_, "ActiveSheet");
}

void TOLEExcel::SetSheetName(const AnsiString& name) { OleSet(sheet_, "Name", name); }

void TOLEExcel::SaveWorkbookAs(const AnsiString& path) { OleCall(workbook_, "SaveAs", {path}); }

Variant TOLEExcel::Cell(int row, int column) { return OleGet(sheet_, "Cells", {row, column}); }

void TOLEExcel::SelectCell(int row, int column) { OleCall(Cell(row, column), "Select"); }

void TOLEExcel::ApplyFont(const Variant& cell, const platform::TFont& font) {
  Variant f = OleGet(cell, "Font");
  OleSet(f, "Name", font.Name());
  const bool bold = font.Style().Contains(platform::fsBold);
  const bool italic = font.Style().Contains(platform::fsItalic);
  // FontStyle is written only for bold or italic, naming both, or the one that is set; a plain
  // font leaves the cell's style untouched.
  if (bold || italic) OleSet(f, "FontStyle", bold && italic ? "Bold Italic" : bold ? "Bold" : "Italic");
  // Underline and strikethrough are always written, so a font without them clears them on the
  // cell.
  OleSet(f, "Underline", font.Style().Contains(platform::fsUnderline) ? 2 : -4142);
  OleSet(f, "Strikethrough", font.Style().Contains(platform::fsStrikeOut) ? -1 : 0);
  OleSet(f, "Size", font.Size());
}

void TOLEExcel::WriteText(int row, int column, const platform::TFont* font, bool asText, const AnsiString& text) {
  Variant cell = Cell(row, column);
  if (asText) {
    SelectCell(1, 1);
    // The text format keeps digit strings such as 0012 stored as text, with leading zeros.
    OleSet(cell, "NumberFormatLocal", "@");
  }
  if (font) ApplyFont(cell, *font);
  OleSet(cell, "Value", text);
}

void TOLEExcel::WriteInteger(int row, int column, bool formatted, int value) {
  Variant cell = Cell(row, column);
  if (formatted) {
    SelectCell(1, 1);
    // This format is fixed: WriteInteger ignores Decimals, NumberType and ThousandSign.
    OleSet(cell, "NumberFormatLocal", "0_ ");
  }
  OleSet(cell, "Value", value);
}

void TOLEExcel::WriteFloat(int row, int column, const platform::TFont* font, bool formatted, double value) {
  Variant cell = Cell(row, column);
  if (formatted) {
    SelectCell(1, 1);
    OleSet(cell, "NumberFormatLocal", NumberFormat());
  }
  if (font) {
    // Compare(0, value) is -1 only when value is below 0 by more than 1e-8, so only clearly
    // negative numbers are given colour 255, and only when a font is passed. The colour is set
    // before ApplyFont, which does not touch it.
    if (Compare(0, value) == -1) OleSet(OleGet(cell, "Font"), "color", 255);
    ApplyFont(cell, *font);
  }
  OleSet(cell, "Value", value);
}

// Decimals 2 gives 0.00, and the thousand sign comma makes it #,##0.00. tp_Number1 then yields
// #,##0.00_);(#,##0.00). The sign is inserted as given, so a period yields #.##0.00.
AnsiString TOLEExcel::NumberFormat() const {
  AnsiString d = "0";
  if (Decimals > 0) d = "0." + AnsiString::FromBytes(std::string(Decimals, '0'));
  const AnsiString t = ThousandSign.IsEmpty() ? d : "#" + ThousandSign + "##" + d;
  switch (NumberType) {
    case tp_Number1:
    case tp_Number2:
      return t + "_);(" + t + ")";
    case tp_Number3:
      return t + ";" + t;
    case tp_Number5:
      return t + "_ ;-" + t + " ";
    case tp_Number4:
    default:
      return t + "_ ";
  }
}

// The tolerance is absolute, the same for large and small values.
int TOLEExcel::Compare(double a, double b) {
  if (std::fabs(a - b) < 1e-8) return 0;
  return b > a ? 1 : -1;
}

}  // namespace kv
