// Exports of a full sheet of slip rows (65,535 data rows, the most a sheet
// holds, and a title row; ten columns as the slip's browse grid shows
// them): the direct writer (the export without formats), the
// spreadsheet automation object cell by cell with number formats (the
// export with formats), against writing the same rows as CSV text in the
// same run. Counters: the file's size and the growth of the process's
// peak memory during one export (the cells go to a spool file, so the
// peak stays far below the file's size). With XLS_BENCH_CSV set the CSV
// rows are copied there for bench/xls-vs-office.sh.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/Automation.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/XlsWriter.h"

namespace {

using namespace platform;

constexpr int kRows = 65535;
constexpr int kColumns = 10;

std::string Folder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "xls-bench-XXXXXX").string();
    return std::string(::mkdtemp(pattern.data()));
  }();
  return folder;
}

// Kilobytes of the process's resident set (VmRSS) or its peak (VmHWM).
long StatusKb(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
  return 0;
}
// Starts a new peak (Linux: "5" to clear_refs resets VmHWM).
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::u16string Text16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The row's values: the slip's key, date and employee texts, a Chinese
// name, the change item, amounts and counts.
std::string Key(int r) { return "V" + std::to_string(100000 + r); }
double Amount(int r, int c) { return (r % 9973) * 1.25 + c; }

void Report(benchmark::State& state, const std::string& path, long rssBefore) {
  state.counters["file_MB"] = std::filesystem::file_size(path) / 1e6;
  state.counters["peak_growth_MB"] = (StatusKb("VmHWM:") - rssBefore) / 1e3;
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_Csv(benchmark::State& state) {
  const std::string path = Folder() + "/rows.csv";
  long before = 0;
  for (auto _ : state) {
    ResetPeak();
    before = StatusKb("VmRSS:");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs("TE001,TE002,TE003,NAME,TE004,A1,A2,A3,A4,TE010\n", f);
    for (int r = 1; r <= kRows; ++r) {
      std::fprintf(f, "%s,20011205,E%05d,\xe5\xbc\xa0\xe4\xb8\x89,%d", Key(r).c_str(), r % 500, r % 12);
      for (int c = 5; c < 9; ++c) std::fprintf(f, ",%.2f", Amount(r, c));
      std::fputs(",Y\n", f);
    }
    std::fclose(f);
  }
  Report(state, path, before);
  // The rows for a converter outside this process (xls-vs-office.sh).
  if (const char* keep = std::getenv("XLS_BENCH_CSV"))
    std::filesystem::copy_file(path, keep, std::filesystem::copy_options::overwrite_existing);
}

void BM_XlsDirect(benchmark::State& state) {
  const std::string path = Folder() + "/direct.xls";
  long before = 0;
  for (auto _ : state) {
    ResetPeak();
    before = StatusKb("VmRSS:");
    XlsWorkbookWriter w;
    w.Begin();
    const char16_t* titles[kColumns] = {u"TE001", u"TE002", u"TE003", u"NAME", u"TE004",
                                        u"A1",    u"A2",    u"A3",    u"A4",   u"TE010"};
    for (int c = 0; c < kColumns; ++c) w.WriteText(0, c, titles[c]);
    for (int r = 1; r <= kRows; ++r) {
      w.WriteText(r, 0, Text16(Key(r)));
      w.WriteText(r, 1, u"20011205");
      w.WriteText(r, 2, Text16("E" + std::to_string(r % 500)));
      w.WriteText(r, 3, u"\u5F20\u4E09");
      w.WriteNumber(r, 4, r % 12);
      for (int c = 5; c < 9; ++c) w.WriteNumber(r, c, Amount(r, c));
      w.WriteText(r, 9, u"Y:\u5DF2\u5BA1\u6838");
    }
    w.SaveAs(AnsiString::FromUtf8(path));
  }
  Report(state, path, before);
}

void BM_XlsAutomationWithFormats(benchmark::State& state) {
  const std::string path = Folder() + "/formats.xls";
  long before = 0;
  for (auto _ : state) {
    ResetPeak();
    before = StatusKb("VmRSS:");
    Variant excel = CreateOleObject("Excel.Application");
    OleSet(excel, "SheetsInNewWorkbook", 1);
    Variant book = OleCall(OleGet(excel, "WorkBooks"), "Add");
    Variant sheet = OleGet(book, "ActiveSheet");
    OleSet(sheet, "Name", "VORN21");
    auto text = [&](int r, int c, const Variant& v) {
      Variant cell = OleGet(sheet, "Cells", {r, c});
      OleSet(cell, "NumberFormatLocal", "@");
      OleSet(cell, "Value", v);
    };
    auto number = [&](int r, int c, double v, const char* format) {
      Variant cell = OleGet(sheet, "Cells", {r, c});
      OleSet(cell, "NumberFormatLocal", format);
      OleSet(cell, "Value", v);
    };
    for (int c = 1; c <= kColumns; ++c) text(1, c, Variant(WideString(Text16("T" + std::to_string(c)))));
    for (int r = 2; r <= kRows + 1; ++r) {
      text(r, 1, Variant(WideString(Text16(Key(r)))));
      text(r, 2, "20011205");
      text(r, 3, Variant(WideString(Text16("E" + std::to_string(r % 500)))));
      text(r, 4, Variant(WideString(u"\u5F20\u4E09")));
      number(r, 5, r % 12, "0_ ");
      for (int c = 6; c < 10; ++c) number(r, c, Amount(r, c), "#,##0.00_ ");
      text(r, 10, Variant(WideString(u"Y:\u5DF2\u5BA1\u6838")));
    }
    OleCall(book, "SaveAs", {AnsiString::FromUtf8(path)});
    OleCall(excel, "Quit");
  }
  Report(state, path, before);
}

BENCHMARK(BM_Csv)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_XlsDirect)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_XlsAutomationWithFormats)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(Folder());
  return 0;
}
