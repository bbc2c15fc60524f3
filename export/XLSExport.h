// TXLSExport: the direct writer of the exports without formats. Text and
// number cells (rows and columns from 0) go into a new .xls file through
// the platform's workbook writer; the spreadsheet program is never
// started.
//
// CreateFile checks that the file can be made and starts the writer;
// CloseFile writes the file. Until CloseFile succeeds no file of that
// name exists, so an export that fails or is abandoned (the object freed
// without CloseFile) leaves nothing that looks finished.
#pragma once

#include "platform/core/AnsiString.h"
#include "platform/core/XlsWriter.h"

namespace kv {

enum TXLSCellType { xctText, xctNumber };

class TXLSExport {
 public:
  // False when the folder does not take the file or no spool can be made.
  bool CreateFile(const platform::AnsiString& path);
  // False for a cell the sheet cannot hold (row 65536 and later, column
  // 256 and later, a cell before the last one written).
  bool WriteText(int row, int column, const platform::AnsiString& text);
  bool WriteNumber(int row, int column, double value);
  // Writes the file; false when it could not be written (no file then).
  bool CloseFile();
  const platform::AnsiString& FileName() const { return path_; }

 private:
  platform::XlsWorkbookWriter writer_;
  platform::AnsiString path_;
  bool open_ = false;
};

}  // namespace kv
