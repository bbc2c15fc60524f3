// Workbook files read back by independent readers (xlrd through
// xls_dump.py, and FreeXL), so tests check what another program sees in a
// file the platform wrote. A reader that is not installed answers
// Missing; CORVANE_REQUIRE_XLS_READER skips the test then, or fails it
// when CI=true (a CI machine must have every reader).
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace platform::testing {

struct XlsReadCell {
  int row = 0;
  int column = 0;
  std::string type;    // "text", "number", "blank" (xlrd also "boolean", "error", "date")
  std::string value;   // UTF-8 text, or the number as the reader prints it
  std::string format;  // xlrd only: the number format text
  std::string fontName;  // xlrd only, and the font's attributes below
  int bold = 0, italic = 0, underline = 0, strikeout = 0, colour = 0, twips = 0;
};

struct XlsReadSheet {
  std::string name;
  int rows = 0;
  int columns = 0;
  std::vector<XlsReadCell> cells;  // in row order; empty cells left out
  const XlsReadCell* At(int row, int column) const;
};

enum class XlsReaderStatus { Ok, Missing, Failed };

struct XlsReadResult {
  XlsReaderStatus status = XlsReaderStatus::Failed;
  std::string message;  // why it is missing or failed
  XlsReadSheet sheet;   // the first sheet
};

XlsReadResult ReadWithXlrd(const std::string& path);
XlsReadResult ReadWithFreexl(const std::string& path);

inline bool InCi() {
  const char* ci = std::getenv("CI");
  return ci && std::string_view(ci) == "true";
}

}  // namespace platform::testing

// In a test body: stops the test when the reader is missing (failing it
// under CI=true) and fails it when the reader could not read the file.
#define CORVANE_REQUIRE_XLS_READER(result)                                              \
  do {                                                                                  \
    if ((result).status == ::platform::testing::XlsReaderStatus::Missing) {             \
      if (::platform::testing::InCi()) FAIL() << "reader missing: " << (result).message; \
      GTEST_SKIP() << "reader missing: " << (result).message;                           \
    }                                                                                   \
    ASSERT_EQ((result).status, ::platform::testing::XlsReaderStatus::Ok) << (result).message; \
  } while (false)
