// XlsWorkbookWriter: a workbook file in the binary spreadsheet format of
// the office suites (BIFF8 in a compound document, ".xls"), one sheet,
// text and number cells with fonts and number formats.
//
// Cells are written in row order (left to right within a row) and go
// straight to a spool file, not into memory; only the distinct texts (the
// shared string table), fonts and formats are kept. SaveAs writes the
// file in one pass (workbook globals, then the spooled cells) under a
// temporary name in the target folder and renames it when it is complete,
// so a failed save never leaves a file that looks finished. The writer
// may be saved again after more cells.
//
// A sheet holds rows 0 to 65535 and columns 0 to 255. Texts are UTF-16
// (stored one byte per character when every character fits).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "AnsiString.h"

namespace platform {

constexpr int kXlsMaxRows = 65536;
constexpr int kXlsMaxColumns = 256;
// The colour of a font that follows the window text.
constexpr std::uint16_t kXlsAutomaticColour = 0x7FFF;

struct XlsFont {
  std::u16string name = u"Arial";
  int twips = 200;  // height: the size in points times 20
  bool bold = false;
  bool italic = false;
  bool strikeout = false;
  bool underline = false;                      // single underline
  std::uint16_t colour = kXlsAutomaticColour;  // a palette index 8..63
  friend bool operator==(const XlsFont&, const XlsFont&) = default;
};

struct XlsCellStyle {
  XlsFont font;
  std::u16string numberFormat;  // empty: the general format
  friend bool operator==(const XlsCellStyle&, const XlsCellStyle&) = default;
};

// The palette index (8..63) of the default palette nearest to an RGB
// colour given as the automation value 0x00BBGGRR.
std::uint16_t XlsPaletteIndex(std::uint32_t bgr);
// The palette index of an automation colour index (1..56).
inline std::uint16_t XlsColourIndexToPalette(int colourIndex) {
  return static_cast<std::uint16_t>(colourIndex + 7);
}
// The built-in number format a format text names (General, "@", ...) or -1.
int XlsBuiltInFormat(std::u16string_view format);

class XlsWorkbookWriter {
 public:
  static constexpr std::uint16_t kDefaultStyle = 15;

  XlsWorkbookWriter();
  ~XlsWorkbookWriter();  // drops the spool; nothing is saved
  XlsWorkbookWriter(const XlsWorkbookWriter&) = delete;
  XlsWorkbookWriter& operator=(const XlsWorkbookWriter&) = delete;

  // Opens the spool; false when no temporary file can be made. Every other
  // operation needs a successful Begin.
  bool Begin();

  // The sheet name: 1 to 31 characters, none of []:\/?*. False otherwise
  // (the name stays).
  bool SetSheetName(std::u16string_view name);
  const std::u16string& SheetName() const { return sheetName_; }

  // The cell format index of a style (the same style gives the same index).
  std::uint16_t Style(const XlsCellStyle& style);

  // False when the cell lies outside the sheet, does not come after the
  // last cell written, the value is not a finite number, or the spool
  // cannot be written.
  bool WriteNumber(int row, int column, double value, std::uint16_t style = kDefaultStyle);
  // An empty text makes an empty cell with the style (WriteBlank).
  bool WriteText(int row, int column, std::u16string_view text, std::uint16_t style = kDefaultStyle);
  // A cell with a format and no value.
  bool WriteBlank(int row, int column, std::uint16_t style);

  // Writes the workbook to path (a module path text); false on failure,
  // and then no file of that name is made or changed.
  bool SaveAs(const AnsiString& path);

  std::uint64_t CellCount() const { return cells_; }
  std::size_t DistinctTexts() const { return texts_.size(); }

 private:
  bool Accept(int row, int column);
  bool Spool(std::uint16_t type, std::string_view body);
  // Counts the cell just spooled into the sheet's extent; true.
  bool Written(int row, int column);
  std::uint32_t TextIndex(std::u16string_view text);
  std::string GlobalsBeforeStrings(std::uint32_t sheetOffset) const;
  std::string SheetHead() const;

  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, FileCloser> spool_;
  std::uint64_t spoolBytes_ = 0;
  std::u16string sheetName_ = u"Sheet1";
  std::vector<XlsFont> fonts_;
  std::vector<std::u16string> formats_;  // custom formats, numbered from 164
  struct Xf {
    std::uint16_t font;
    std::uint16_t format;
  };
  std::vector<Xf> xfs_;  // cell formats from index 16
  std::vector<XlsCellStyle> styles_;
  std::unordered_map<std::u16string, std::uint32_t> texts_;
  std::vector<const std::u16string*> textOrder_;
  std::uint64_t textCells_ = 0;
  std::uint64_t cells_ = 0;
  int lastRow_ = -1, lastColumn_ = -1;
  int firstRow_ = -1, firstColumn_ = kXlsMaxColumns, endRow_ = 0, endColumn_ = 0;
};

}  // namespace platform
