// The spreadsheet program's automation object, "Excel.Application", for
// programs that build a workbook cell by cell: a stand-in without a window
// that writes through XlsWorkbookWriter (XlsWriter.h).
//
// The object model, as late-bound callers use it (member names without
// regard to ASCII case; rows and columns from 1):
//
//   Application: Visible (bool), SheetsInNewWorkbook (int), Workbooks
//     (also "WorkBooks"), ActiveWorkbook, ActiveSheet, Cells(row, column),
//     Quit()
//   Workbooks: Add() -> Workbook, Count
//   Workbook: ActiveSheet -> Worksheet, SaveAs(path), FullName, Saved,
//     Close()
//   Worksheet: Name, Cells(row, column) -> Range
//   Range: Select(), Value, NumberFormatLocal (also NumberFormat), Font
//   Font: Name, FontStyle ("Regular", "Bold", "Italic", "Bold Italic"),
//     Bold, Italic, Underline (2 single, -4142 none), Strikethrough
//     (-1 / 0), Size (points), Color (0x00BBGGRR), ColorIndex (1..56)
//
// A workbook has one sheet. Cells are kept for the row being written only:
// once a later row is touched the earlier rows go to the writer's spool
// and can no longer be changed (touching them raises), so a workbook of
// any length costs the memory of one row and its distinct texts. A text
// assigned to a cell whose format is not text ("@") becomes a number when
// it reads as one ("1,234.50"), as the spreadsheet program does. Every
// failure raises EOleException with the spreadsheet's message. Quit and
// the release of the last reference drop unsaved workbooks; a failed
// SaveAs leaves no file.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DispatchTable.h"
#include "XlsWriter.h"

namespace platform {

class SpreadsheetWorkbook;
class SpreadsheetWorksheet;
class SpreadsheetRange;
class SpreadsheetFont;

// The number a text reads as in a cell of general format, if any: an
// optional sign, digits (in groups of three between commas, or plain), an
// optional fraction and exponent; blanks around it are ignored.
std::optional<double> SpreadsheetNumberOfText(std::u16string_view text);

class SpreadsheetApplication : public Dispatchable<SpreadsheetApplication> {
 public:
  static const DispatchTable<SpreadsheetApplication>& AutomationMembers();

  bool GetVisible() const { return visible_; }
  void SetVisible(bool on) { visible_ = on; }
  int GetSheetsInNewWorkbook() const { return sheetsInNewWorkbook_; }
  void SetSheetsInNewWorkbook(int count);
  AutoObjectPtr Workbooks();
  AutoObjectPtr ActiveWorkbook();
  AutoObjectPtr ActiveSheet();
  AutoObjectPtr Cells(int row, int column);
  void Quit();

  // For the workbooks collection.
  AutoObjectPtr AddWorkbook();
  int WorkbookCount() const { return static_cast<int>(workbooks_.size()); }
  bool HasQuit() const { return quit_; }

 private:
  bool visible_ = false;
  int sheetsInNewWorkbook_ = 3;
  bool quit_ = false;
  std::vector<std::shared_ptr<SpreadsheetWorkbook>> workbooks_;
};

class SpreadsheetWorkbooks : public Dispatchable<SpreadsheetWorkbooks> {
 public:
  static const DispatchTable<SpreadsheetWorkbooks>& AutomationMembers();
  explicit SpreadsheetWorkbooks(std::shared_ptr<SpreadsheetApplication> application)
      : application_(std::move(application)) {}
  AutoObjectPtr Add() { return application_->AddWorkbook(); }
  int Count() const { return application_->WorkbookCount(); }

 private:
  std::shared_ptr<SpreadsheetApplication> application_;
};

// One row's cells waiting for the writer.
struct SpreadsheetCell {
  XlsCellStyle style;
  bool styled = false;
  Variant value;
};

class SpreadsheetWorkbook : public Dispatchable<SpreadsheetWorkbook> {
 public:
  static const DispatchTable<SpreadsheetWorkbook>& AutomationMembers();
  SpreadsheetWorkbook();
  ~SpreadsheetWorkbook() override;

  AutoObjectPtr ActiveSheet();
  void SaveAs(const AnsiString& path);
  AnsiString FullName() const { return fullName_; }
  bool Saved() const { return saved_; }
  void Close();

  // For the sheet and its ranges (rows and columns from 1).
  SpreadsheetCell& Cell(int row, int column);
  const SpreadsheetCell* FindCell(int row, int column) const;
  void SetSheetName(const WideString& name);
  WideString SheetName() const { return writer_.SheetName(); }
  bool IsOpen() const { return open_; }

 private:
  void Flush();

  XlsWorkbookWriter writer_;
  bool open_ = false;
  bool saved_ = false;
  AnsiString fullName_;
  int pendingRow_ = 0;     // the row whose cells are held, 0 before the first
  int lastWrittenRow_ = 0;  // rows up to here are in the writer
  std::map<int, SpreadsheetCell> pending_;
  std::shared_ptr<SpreadsheetWorksheet> sheet_;
};

class SpreadsheetWorksheet : public Dispatchable<SpreadsheetWorksheet> {
 public:
  static const DispatchTable<SpreadsheetWorksheet>& AutomationMembers();
  explicit SpreadsheetWorksheet(SpreadsheetWorkbook* book) : book_(book) {}
  WideString GetName() const;
  void SetName(const WideString& name);
  AutoObjectPtr Cells(int row, int column);
  void Detach() { book_ = nullptr; }
  SpreadsheetWorkbook& Book() const;

 private:
  SpreadsheetWorkbook* book_;  // cleared when the workbook goes
};

class SpreadsheetRange : public Dispatchable<SpreadsheetRange> {
 public:
  static const DispatchTable<SpreadsheetRange>& AutomationMembers();
  SpreadsheetRange(std::shared_ptr<SpreadsheetWorksheet> sheet, int row, int column)
      : sheet_(std::move(sheet)), row_(row), column_(column) {}
  void Select();
  Variant GetValue() const;
  void SetValue(const Variant& value);
  WideString GetNumberFormat() const;
  void SetNumberFormat(const WideString& format);
  AutoObjectPtr Font();

  SpreadsheetCell& Cell() const { return sheet_->Book().Cell(row_, column_); }

 private:
  std::shared_ptr<SpreadsheetWorksheet> sheet_;
  int row_;
  int column_;
};

class SpreadsheetFont : public Dispatchable<SpreadsheetFont> {
 public:
  static const DispatchTable<SpreadsheetFont>& AutomationMembers();
  explicit SpreadsheetFont(std::shared_ptr<SpreadsheetRange> range) : range_(std::move(range)) {}

  WideString GetName() const { return Get().name; }
  void SetName(const WideString& name);
  WideString GetFontStyle() const;
  void SetFontStyle(const AnsiString& style);
  bool GetBold() const { return Get().bold; }
  void SetBold(bool on);
  bool GetItalic() const { return Get().italic; }
  void SetItalic(bool on);
  int GetUnderline() const { return Get().underline ? 2 : -4142; }
  void SetUnderline(int kind);
  bool GetStrikethrough() const { return Get().strikeout; }
  void SetStrikethrough(bool on);
  double GetSize() const { return Get().twips / 20.0; }
  void SetSize(double points);
  int GetColor() const;
  void SetColor(int bgr);
  int GetColorIndex() const;
  void SetColorIndex(int index);

 private:
  const XlsFont& Get() const { return range_->Cell().style.font; }
  XlsFont& Edit() const;
  std::shared_ptr<SpreadsheetRange> range_;
};

}  // namespace platform
