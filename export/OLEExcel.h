// TOLEExcel: the data modules' component that builds a workbook through
// the spreadsheet program's automation object ("Excel.Application"),
// cell by cell, with number formats and fonts.
//
// The component holds the application, its workbook and the active sheet
// while connected. Every operation raises what the automation object
// raises (EOleException); the export decides what the user sees. Rows and
// columns count from 1 here, as in the spreadsheet.
//
// Format and font go to the cell that is written (Cells(row, column)); the
// cell (1, 1) is selected first, as the export always did, which changes
// nothing in the file.
#pragma once

#include <cstdint>

#include "platform/component/Component.h"
#include "platform/core/AnsiString.h"
#include "platform/core/Variant.h"

namespace platform {
class TFont;
}

namespace kv {

enum TOLEExcelNumberType { tp_Number1, tp_Number2, tp_Number3, tp_Number4, tp_Number5 };

class TOLEExcel : public platform::TComponent {
  PLATFORM_CLASS(TOLEExcel)

 public:
  explicit TOLEExcel(platform::TComponent* owner);
  ~TOLEExcel() override;  // disconnects

  // --- properties ---
  bool AutoCloseExcel = true;  // Quit when disconnecting
  std::uint16_t Decimals = 0;  // decimals of NumberFormat
  char DecimalSeparator = '.';
  bool ExceptRaise = true;
  TOLEExcelNumberType NumberType = tp_Number4;
  platform::AnsiString ThousandSign = ",";
  platform::AnsiString UICodePage = "936";
  bool Visible() const { return visible_; }
  bool Connected() const { return connected_; }

  // --- operations ---
  // On: creates "Excel.Application". Off, when connected: Quit (with
  // AutoCloseExcel) and drop the application, workbook and sheet.
  void ConnectExcel(bool on);
  void SetExcelVisible(bool on);
  // One sheet in a new workbook; the sheet becomes the active one.
  void NewWorkbook();
  void SetSheetName(const platform::AnsiString& name);
  void SaveWorkbookAs(const platform::AnsiString& path);
  void SelectCell(int row, int column);
  // The cell (row, column) of the active sheet (a Range).
  platform::Variant Cell(int row, int column);
  void WriteText(int row, int column, const platform::TFont* font, bool asText, const platform::AnsiString& text);
  void WriteInteger(int row, int column, bool formatted, int value);
  void WriteFloat(int row, int column, const platform::TFont* font, bool formatted, double value);
  // The number format of Decimals, NumberType and ThousandSign.
  platform::AnsiString NumberFormat() const;
  // 0 when a and b differ by less than 1e-8, 1 when b > a, else -1.
  static int Compare(double a, double b);

 private:
  void ApplyFont(const platform::Variant& cell, const platform::TFont& font);

  bool connected_ = false;
  bool visible_ = false;
  platform::Variant excel_;
  platform::Variant workbook_;
  platform::Variant sheet_;
};

}  // namespace kv
