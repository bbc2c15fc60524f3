/*
 * Reads an .xls file back into cells so tests can check a written workbook. ReadWithXlrd runs a
 * Python dump script and parses its tab-separated output file: a header line, then one line per
 * cell. ReadWithFreexl reads the first worksheet through FreeXL when the build includes it. Both
 * fill a status, a failure message and the sheet.
 */
#include "testing/XlsReadBack.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#ifdef CORVANE_HAVE_FREEXL
#include <freexl.h>
#endif

namespace platform::testing {

namespace {

// Splits on raw tabs. A backslash escape adds \t, \n or \r as a tab, newline or carriage return,
// and any other escaped character as itself; a final lone backslash is kept.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> parts;
  std::string part;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\t') {
      parts.push_back(part);
      part.clear();
    } else if (c == '\\' && i + 1 < line.size()) {
      const char n = line[++i];
      part += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    } else {
      part += c;
    }
  }
  parts.push_back(part);
  return parts;
}

std::string ShellQuote(const std::string& text) {
  // Single-quotes the text for the shell, turning each embedded quote into '\'' so that it's
  // becomes 'it'\''s'.
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

const XlsReadCell* XlsReadSheet::At(int row, int column) const {
  for (const XlsReadCell& cell : cells)
    if (cell.row == row && cell.column == column) return &cell;
  return nullptr;
}

XlsReadResult ReadWithXlrd(const std::string& path) {
  XlsReadResult result;
  const std::string out = path + ".xlrd.txt";
  const std::string command =
      ShellQuote(CORVANE_PYTHON) + " " + ShellQuote(CORVANE_XLS_DUMP) + " " + ShellQuote(path) + " " + ShellQuote(out) + " 2>&1";
  // The 2>&1 merges standard error into the pipe, so a failing script's message ends up in output.
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) {
    result.status = XlsReaderStatus::Missing;
    result.message = "cannot run python3";
    return result;
  }
  std::string output;
  char buffer[512];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  // Output is read to the end before pclose, which waits for the script and gives its wait status;
  // a child that did not exit normally counts as code -1.
  const int status = ::pclose(pipe);
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // 127 is the shell's code for a command it cannot find, and 3 is read as the script lacking
  // xlrd; both report Missing rather than a failure.
  if (code == 3 || code == 127) {
    result.status = XlsReaderStatus::Missing;
    result.message = code == 3 ? "python3-xlrd is not installed" : "python3 is not installed";
    return result;
  }
  if (code != 0) {
    result.message = "xlrd: " + output;
    return result;
  }
  std::ifstream in(out);
  std::string line;
  if (!std::getline(in, line)) {
    result.message = "xlrd wrote nothing";
    return result;
  }
  // Header fields 1 to 3 are the sheet name, rows and columns. Here, at and stoi throw on a short
  // or non-numeric line instead of filling the message.
  auto head = SplitTabs(line);
  result.sheet.name = head.at(1);
  result.sheet.rows = std::stoi(head.at(2));
  result.sheet.columns = std::stoi(head.at(3));
  while (std::getline(in, line)) {
    auto p = SplitTabs(line);
    XlsReadCell cell;
    cell.row = std::stoi(p.at(0));
    cell.column = std::stoi(p.at(1));
    cell.type = p.at(2);
    cell.value = p.at(3);
    cell.format = p.at(4);
    cell.fontName = p.at(5);
    cell.bold = std::stoi(p.at(6));
    cell.italic = std::stoi(p.at(7));
    cell.underline = std::stoi(p.at(8));
    cell.strikeout = std::stoi(p.at(9));
    cell.colour = std::stoi(p.at(10));
    cell.twips = std::stoi(p.at(11));
    result.sheet.cells.push_back(std::move(cell));
  }
  std::error_code ec;
  std::filesystem::remove(out, ec);
  result.status = XlsReaderStatus::Ok;
  return result;
}

XlsReadResult ReadWithFreexl(const std::string& path) {
  XlsReadResult result;
#ifndef CORVANE_HAVE_FREEXL
  (void)path;
  result.status = XlsReaderStatus::Missing;
  result.message = "built without FreeXL (libfreexl-dev)";
  return result;
#else
  const void* handle = nullptr;
  int rc = freexl_open(path.c_str(), &handle);
  if (rc != FREEXL_OK) {
    result.message = "freexl_open: " + std::to_string(rc);
    // A handle that was set despite the failed open is still closed.
    if (handle) freexl_close(handle);
    return result;
  }
  const char* name = nullptr;
  unsigned int rows = 0;
  unsigned short columns = 0;
  // Only worksheet 0 is read; the chain stops at the first failing call, and rc keeps that call's
  // code.
  if ((rc = freexl_get_worksheet_name(handle, 0, &name)) != FREEXL_OK ||
      (rc = freexl_select_active_worksheet(handle, 0)) != FREEXL_OK ||
      (rc = freexl_worksheet_dimensions(handle, &rows, &columns)) != FREEXL_OK) {
    result.message = "freexl sheet: " + std::to_string(rc);
    freexl_close(handle);
    return result;
  }
  result.sheet.name = name ? name : "";
  result.sheet.rows = static_cast<int>(rows);
  result.sheet.columns = columns;
  for (unsigned int r = 0; r < rows; ++r) {
    for (unsigned short c = 0; c < columns; ++c) {
      FreeXL_CellValue value;
      if ((rc = freexl_get_cell_value(handle, r, c, &value)) != FREEXL_OK) {
        result.message = "freexl cell: " + std::to_string(rc);
        freexl_close(handle);
        return result;
      }
      XlsReadCell cell;
      cell.row = static_cast<int>(r);
      cell.column = c;
      std::ostringstream number;
      // Seventeen significant digits let a double print back exactly, so 0.1 shows as
      // 0.10000000000000001.
      number.precision(17);
      switch (value.type) {
        // An empty cell skips to the next column without being stored.
        case FREEXL_CELL_NULL: continue;
        case FREEXL_CELL_INT:
          cell.type = "number";
          number << value.value.int_value;
          cell.value = number.str();
          break;
        case FREEXL_CELL_DOUBLE:
          cell.type = "number";
          number << value.value.double_value;
          cell.value = number.str();
          break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
          cell.type = "text";
          cell.value = value.value.text_value;
          break;
        // Any other cell type is taken as text and labelled date.
        default:
          cell.type = "date";
          cell.value = value.value.text_value;
          break;
      }
      result.sheet.cells.push_back(std::move(cell));
    }
  }
  freexl_close(handle);
  result.status = XlsReaderStatus::Ok;
  return result;
#endif
}

}  // namespace platform::testing
