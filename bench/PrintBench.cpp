// The personnel change slip printed to PDF with its standard voucher format
// (host/print): one slip, and a batch of 100 slips (100 pages), against a
// bare cairo and pango page that draws the same texts, lines and boxes at
// the same places without the format's work (special values, captions,
// alignment, wrapping, clipping), in the same run. Counter `page`: the time
// per page; the ratios of the medians of the repetitions are printed at the
// end. Fixed iteration counts, so that every run is a whole repetition.
#include <benchmark/benchmark.h>

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "host/print/VoucherRender.h"

namespace {

using namespace hostprint;

std::string Folder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "print-bench-XXXXXX").string();
    return std::string(::mkdtemp(pattern.data()));
  }();
  return folder;
}

const VoucherLayout& Layout() {
  static const VoucherLayout layout = [] {
    const LayoutParseResult r = LoadVoucherLayout(PRINT_FORMATS "/VORN21-standard.txt");
    if (!r.ok) {
      std::fprintf(stderr, "VORN21-standard.txt line %d: %s\n", r.line, r.error.c_str());
      std::exit(1);
    }
    return r.layout;
  }();
  return layout;
}

const PrintContext kContext{"\xe5\x92\x8c\xe9\xa3\x8e\xe7\xb2\xbe\xe5\xaf\x86", "2026/03/05 09:30"};

// A slip as the demo holds one, with a remark of a line or two that the
// format shows whole.
PrintDocument Slip(int n) {
  const std::string remark =
      "\xe5\x9b\xa0\xe4\xb8\x9a\xe5\x8a\xa1\xe9\x9c\x80\xe8\xa6\x81\xe8\xb0\x83\xe5\xbe\x80\xe8\xb4\xa2\xe5\x8a\xa1"
      "\xe9\x83\xa8\xe6\x8b\x85\xe4\xbb\xbb\xe4\xbc\x9a\xe8\xae\xa1\xe4\xb8\xbb\xe7\xae\xa1";  // a remark in Chinese
  std::string longRemark;
  for (int i = 0; i < 3; ++i) longRemark += remark;
  const std::string name = "\xe5\xbc\xa0\xe4\xb8\x89";
  const std::string dept1 = "\xe4\xba\xba\xe4\xba\x8b\xe9\x83\xa8", dept2 = "\xe8\xb4\xa2\xe5\x8a\xa1\xe9\x83\xa8";
  return {{{"TE001", "E" + std::to_string(10000 + n)},
           {"TE001C", name},
           {"TE002", "2026/03/01"},
           {"TE003", "03"},
           {"TE007", "\xe8\xb0\x83\xe8\x81\x8c"},
           {"TE004", "D01"},
           {"TE008", dept1},
           {"TE005", "D02"},
           {"TE009", dept2},
           {"TE006", longRemark},
           {"TE010", "Y"},
           {"TE011", "2026/03/02"},
           {"TE012C", name}},
          {}};
}

std::map<std::string, std::vector<double>> perPage;  // benchmark name -> seconds per page, each run

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Record(benchmark::State& state, const char* name, int pages, double seconds) {
  state.counters["page"] = benchmark::Counter(static_cast<double>(pages) * state.iterations(),
                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  perPage[name].push_back(seconds / (static_cast<double>(pages) * state.iterations()));
}

// The baseline: the same texts at the same places, one pango layout each,
// with the lines and boxes; the values straight from the document.
void BarePdf(const std::vector<PrintDocument>& slips, const std::string& path) {
  const VoucherLayout& l = Layout();
  const double pt = 72 / 25.4;
  cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), l.pageWidth * pt, l.pageHeight * pt);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, pt, pt);
  PangoContext* context = pango_cairo_create_context(cr);
  pango_cairo_context_set_resolution(context, 25.4);
  PangoFontDescription* font = pango_font_description_from_string("WenQuanYi Zen Hei 10");
  auto text = [&](const std::string& s, double x, double y) {
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, s.c_str(), static_cast<int>(s.size()));
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
  };
  for (const PrintDocument& slip : slips) {
    for (const LineItem& line : l.lines) {
      cairo_move_to(cr, line.x1, line.y1);
      cairo_line_to(cr, line.x2, line.y2);
      cairo_stroke(cr);
    }
    for (const BoxItem& box : l.boxes) {
      cairo_rectangle(cr, box.x, box.y, box.width, box.height);
      cairo_stroke(cr);
    }
    for (const LabelItem& label : l.labels) text(label.text, label.x, label.y);
    for (const FieldItem& field : l.fields) {
      if (!field.caption.empty()) text(field.caption, field.x, field.y);
      text(slip.header.at(field.field), field.x + field.captionWidth, field.y);
    }
    cairo_show_page(cr);
  }
  pango_font_description_free(font);
  g_object_unref(context);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

std::vector<PrintDocument> Slips(int n) {
  std::vector<PrintDocument> slips;
  for (int i = 0; i < n; ++i) slips.push_back(Slip(i));
  return slips;
}

template <bool Voucher>
void BM_Pdf(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  const std::vector<PrintDocument> slips = Slips(pages);
  const std::string path = Folder() + (Voucher ? "/voucher.pdf" : "/bare.pdf");
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (Voucher) {
      std::string error;
      if (!RenderPdf(Layout(), slips, kContext, path, error)) state.SkipWithError(error.c_str());
    } else {
      BarePdf(slips, path);
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  Record(state, (std::string(Voucher ? "voucher/" : "bare/") + std::to_string(pages)).c_str(), pages, seconds);
}

// The bare page and the format alternate; --benchmark_enable_random_interleaving
// spreads their repetitions over the run.
BENCHMARK(BM_Pdf<false>)->Name("BM_BarePdf/slip")->Arg(1)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pdf<true>)->Name("BM_VoucherPdf/slip")->Arg(1)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pdf<false>)->Name("BM_BarePdf/batch")->Arg(100)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pdf<true>)->Name("BM_VoucherPdf/batch")->Arg(100)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const char* pages : {"1", "100"}) {
    const auto bare = perPage.find(std::string("bare/") + pages),
               voucher = perPage.find(std::string("voucher/") + pages);
    if (bare != perPage.end() && voucher != perPage.end())
      std::printf("%s page(s), median of %zu runs: %.2f ms a page with the format, %.2f ms bare, ratio %.2f\n", pages,
                  voucher->second.size(), Median(voucher->second) * 1e3, Median(bare->second) * 1e3,
                  Median(voucher->second) / Median(bare->second));
  }
  std::filesystem::remove_all(Folder());
  ReleaseRenderCaches();
  return 0;
}
