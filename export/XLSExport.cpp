#include "export/XLSExport.h"

#include <cstdio>

#include "platform/core/Paths.h"

namespace kv {

bool TXLSExport::CreateFile(const platform::AnsiString& path) {
  // The file itself is written by CloseFile; here the folder must take it
  // and nothing but a file may stand under its name.
  if (platform::DirectoryExists(path)) return false;
  const std::string probe = platform::OsPath(path) + ".part";
  std::FILE* f = std::fopen(probe.c_str(), "wb");
  if (!f) return false;
  std::fclose(f);
  std::remove(probe.c_str());
  if (!writer_.Begin()) return false;
  path_ = path;
  open_ = true;
  return true;
}

bool TXLSExport::WriteText(int row, int column, const platform::AnsiString& text) {
  return open_ && writer_.WriteText(row, column, text.ToWide());
}

bool TXLSExport::WriteNumber(int row, int column, double value) {
  return open_ && writer_.WriteNumber(row, column, value);
}

bool TXLSExport::CloseFile() {
  if (!open_) return false;
  open_ = false;
  return writer_.SaveAs(path_);
}

}  // namespace kv
