// Rendered vouchers read back: the PDF's text, pages and fonts through
// poppler's tools (skipped when they are not on PATH), wrapped text by its
// word boxes, and a page image against a committed reference.
#include <gtest/gtest.h>

#include <cairo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "host/print/PictureFiles.h"
#include "host/print/VoucherRender.h"

namespace hostprint {
namespace {

namespace fs = std::filesystem;

// Appends to bytes and does not clear it first. Returns false only when the file cannot be opened;
// a failed read simply ends the loop.
bool ReadWhole(const std::string& file, std::string& bytes) {
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) return false;
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.append(buffer, n);
  std::fclose(in);
  return true;
}

// Asks the shell's command -v, whose exit status is 0 only when the tool is found.
bool OnPath(const std::string& tool) { return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0; }

// Returns only the command's standard output, and an empty string when the pipe cannot be opened.
// The command's exit status is not checked, so a failed tool shows up as missing text.
std::string RunTool(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  pclose(p);
  return out;
}

// Returns -1 when pdfinfo prints no "Pages:" line, for example when it cannot read the file.
int PdfPages(const std::string& pdf) {
  std::smatch m;
  const std::string info = RunTool("pdfinfo '" + pdf + "'");
  return std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(m[1]) : -1;
}

// Page 0 extracts the whole document. Otherwise -f and -l both name the one page. The "-" target
// sends the text to standard output, and -layout keeps text on the same line in page order.
std::string PdfText(const std::string& pdf, int page = 0) {
  const std::string pages = page > 0 ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
  return RunTool("pdftotext -layout" + pages + " '" + pdf + "' -");
}

// Blanks as pdftotext sets them between Chinese characters vary; texts are
// compared without them.
std::string NoBlanks(std::string s) {
  // Only ASCII spaces are removed; line breaks stay, so a text split across lines is still not
  // found.
  std::erase(s, ' ');
  return s;
}

// GTEST_SKIP returns from the test function, so the macro must stand at the top level of a test
// body, before anything that needs the tools.
#define REQUIRE_POPPLER()                                                \
  if (!OnPath("pdftotext") || !OnPath("pdfinfo") || !OnPath("pdffonts")) \
  GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo, pdffonts) not on PATH: the PDF is not read back"

class VoucherRenderTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the XXXXXX in the buffer itself, so pattern then holds the new directory's
  // name. Each test starts with its own empty directory, which FailuresAreReportedAndLeaveNoFile
  // relies on.
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "/voucher-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  // Removes the directory with everything the test wrote into it.
  void TearDown() override { fs::remove_all(dir_); }

  // EXPECT rather than ASSERT: a layout that fails to parse marks the test failed, but the test
  // still goes on with whatever layout came back.
  static VoucherLayout Parse(const std::string& text) {
    const LayoutParseResult r = ParseVoucherLayout(text);
    EXPECT_TRUE(r.ok) << "line " << r.line << ": " << r.error;
    return r.layout;
  }
  static VoucherLayout Load(const std::string& name) {
    const LayoutParseResult r = LoadVoucherLayout(std::string(HOST_PRINT_FORMATS) + "/" + name);
    EXPECT_TRUE(r.ok) << name << " line " << r.line << ": " << r.error;
    return r.layout;
  }

  // Only the number and the name differ between slips, so a page's text shows which document it
  // came from.
  static PrintDocument Slip(const std::string& number, const std::string& name) {
    return {{{"TE001", number},
             {"TE001C", name},
             {"TE002", "2026/03/01"},
             {"TE003", "03"},
             {"TE007", "调职"},
             {"TE004", "D01"},
             {"TE008", "人事部"},
             {"TE005", "D02"},
             {"TE009", "财务部"},
             {"TE006", "因业务需要调往财务部"},
             {"TE010", "Y"},
             {"TE011", "2026/03/02"},
             {"TE012C", "王经理"}},
            {}};
  }

  std::string dir_;
  // The company name and print time that the rendered headers and footers show.
  PrintContext context_{"和风精密股份有限公司", "2026/03/05 09:30"};
};

TEST_F(VoucherRenderTest, TheSlipPdfHoldsOnePagePerDocumentWithItsChineseTextsAndTheEmbeddedFont) {
  REQUIRE_POPPLER();
  const VoucherLayout layout = Load("VORN21-standard.txt");
  const std::vector<PrintDocument> slips = {Slip("E0001", "张三"), Slip("E0002", "李四"), Slip("E0003", "王五")};
  const std::string pdf = dir_ + "/slips.pdf";
  std::string error;
  ASSERT_TRUE(RenderPdf(layout, slips, context_, pdf, error)) << error;
  // Rendering goes through a file with ".part" added to the name, and none may be left once it
  // succeeds.
  EXPECT_FALSE(fs::exists(pdf + ".part"));
  EXPECT_EQ(PdfPages(pdf), 3);

  // The second document starts on PDF page 2 and, as the footer check shows, is page 1 of 1 on its
  // own.
  const std::string second = NoBlanks(PdfText(pdf, 2));
  for (const char* text :
       {"和风精密股份有限公司", "人事异动单", "员工编号：", "E0002", "李四", "2026/03/01", "调职", "人事部", "财务部",
        "因业务需要调往财务部", "王经理", "打印时间：2026/03/05 09:30", "第 1 页 / 共 1 页"})
    EXPECT_NE(second.find(NoBlanks(text)), std::string::npos) << text << " missing from\n" << second;
  // The first slip's name must not leak onto the second slip's page.
  EXPECT_EQ(second.find("张三"), std::string::npos);

  const std::string fonts = RunTool("pdffonts '" + pdf + "'");
  // The three columns after the font name are pdffonts' emb, sub and uni flags.
  EXPECT_TRUE(std::regex_search(fonts, std::regex("WenQuanYi.*yes\\s+yes\\s+yes")))
      << fonts;  // embedded, subset, ToUnicode
}

TEST_F(VoucherRenderTest, RowsBeyondTheBandContinueOnFurtherPagesUnderTheRepeatedHeader) {
  REQUIRE_POPPLER();
  // Titles at 40, rows from 50 to 100: five rows a page.
  const VoucherLayout layout = Parse(
      "page A5 landscape\n"
      "field 15 20 TE001 w 60 label \"单号\"\n"
      "label 150 20 \"{page}/{pages}\" w 40 align right\n"
      "detail 40 rowheight 10 bottom 100\n"
      "column 15 w 40 TE003 title \"项目\"\n"
      "column 60 w 40 TE004 title \"金额\" align right\n");
  // Twelve rows at five a page fill 5, 5 and 2 rows, giving 3 pages. The rowless V-NONE adds one
  // more, so the PDF has 4.
  PrintDocument many{{{"TE001", "V-MANY"}}, {}};
  for (int i = 1; i <= 12; ++i)
    many.rows.push_back({{"TE003", "行" + std::to_string(i)}, {"TE004", std::to_string(i * 100)}});
  const std::vector<PrintDocument> documents = {{{{"TE001", "V-NONE"}}, {}}, many};
  ASSERT_EQ(DocumentPageCount(layout, many), 3);

  const std::string pdf = dir_ + "/rows.pdf";
  std::string error;
  ASSERT_TRUE(RenderPdf(layout, documents, context_, pdf, error)) << error;
  ASSERT_EQ(PdfPages(pdf), 4);
  EXPECT_NE(PdfText(pdf, 1).find("V-NONE"), std::string::npos);
  for (int page = 2; page <= 4; ++page) {
    const std::string text = PdfText(pdf, page);
    EXPECT_NE(text.find("V-MANY"), std::string::npos) << page;
    EXPECT_NE(text.find("项目"), std::string::npos) << page;
    // The {page}/{pages} label counts within the document: PDF pages 2 to 4 are V-MANY's pages 1
    // to 3.
    EXPECT_NE(text.find(std::to_string(page - 1) + "/3"), std::string::npos) << text;
  }
  const std::string last = PdfText(pdf, 4);
  // Page 4 holds rows 11 and 12; 1200 is row 12's amount (12 * 100).
  EXPECT_NE(last.find("行11"), std::string::npos);
  EXPECT_NE(last.find("1200"), std::string::npos);
  EXPECT_EQ(last.find("行10"), std::string::npos);
  // Page 3 holds rows 6 to 10.
  const std::string middle = PdfText(pdf, 3);
  EXPECT_NE(middle.find("行6"), std::string::npos);
  EXPECT_NE(middle.find("行10"), std::string::npos);
  EXPECT_EQ(middle.find("行5 "), std::string::npos);
}

struct Word {
  double xMin, yMin, xMax;
  std::string text;
};

// pdftotext -bbox writes an HTML page with one element per word and its box in points. The regex
// keeps xMin, yMin, xMax and the text, and ignores yMax.
std::vector<Word> PdfWords(const std::string& pdf) {
  std::vector<Word> words;
  const std::string html = RunTool("pdftotext -bbox '" + pdf + "' -");
  const std::regex word(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it)
    words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), (*it)[4]});
  return words;
}

TEST_F(VoucherRenderTest, ALongRemarkWrapsWithinItsFieldAndALongValueStopsAtItsWidth) {
  REQUIRE_POPPLER();
  // The remark (15..55 mm) wraps; the name beside it (60..100 mm) does not.
  const VoucherLayout layout = Parse(
      "page A5 portrait\n"
      "field 15 20 TE006 w 40 wrap\n"
      "field 60 20 MV002 w 40\n");
  const std::string remark = "因业务需要自即日起调往财务部担任会计主管并负责年度预算编制与审核工作";
  const std::string name = "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ";
  const std::string pdf = dir_ + "/wrap.pdf";
  std::string error;
  ASSERT_TRUE(RenderPdf(layout, {{{{"TE006", remark}, {"MV002", name}}, {}}}, context_, pdf, error)) << error;

  // Points per millimetre, about 2.835; 60 mm is about 170.1 pt. The 0.5 pt slack absorbs rounding
  // in the boxes.
  constexpr double pt = 72 / 25.4;
  std::string remarkBack;
  std::set<long> remarkLines;
  for (const Word& w : PdfWords(pdf)) {
    // Only the name is made of Z's: it must stay within 60..100 mm, cut off rather than spilling
    // into the next field.
    if (w.text.find('Z') != std::string::npos) {
      EXPECT_GE(w.xMin, 60 * pt - 0.5) << w.text;
      EXPECT_LE(w.xMax, 100 * pt + 0.5) << w.text;
      continue;
    }
    EXPECT_GE(w.xMin, 15 * pt - 0.5) << w.text;
    EXPECT_LE(w.xMax, 55 * pt + 0.5) << w.text;
    remarkBack += w.text;
    // Words on one wrapped line share a yMin, so the number of distinct rounded values is the
    // number of lines.
    remarkLines.insert(std::lround(w.yMin));
  }
  EXPECT_EQ(remarkBack, remark);  // every character, none lost to the wrap
  EXPECT_GE(remarkLines.size(), 3u);
}

// The pixels of a PNG file through cairo; empty when it cannot be read.
struct Pixels {
  int width = 0, height = 0;
  std::vector<uint32_t> data;
};

// Returns an empty Pixels (0 x 0, no data) when cairo cannot read the file. The surface is
// destroyed either way, because cairo also returns a surface object on failure.
Pixels ReadPng(const std::string& path) {
  Pixels p;
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    // Flush before touching the data, so pending drawing is in memory.
    cairo_surface_flush(s);
    p.width = cairo_image_surface_get_width(s);
    p.height = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* bytes = cairo_image_surface_get_data(s);
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) p.data.push_back(reinterpret_cast<const uint32_t*>(bytes + y * stride)[x]);
  }
  cairo_surface_destroy(s);
  return p;
}

// Pixels whose colour channels differ by more than `tolerance`.
int DifferentPixels(const Pixels& a, const Pixels& b, int tolerance) {
  int different = 0;
  for (size_t i = 0; i < a.data.size(); ++i)
    for (int shift : {0, 8, 16})
      if (std::abs(int((a.data[i] >> shift) & 0xFF) - int((b.data[i] >> shift) & 0xFF)) > tolerance) {
        ++different;
        break;
      }
  return different;
}

TEST_F(VoucherRenderTest, APageImageMatchesTheReference) {
  const VoucherLayout layout = Parse(
      "page 90x40\n"
      "margins 5 5 5 5\n"
      "box 5 5 80 30\n"
      "label 5 7 \"人事异动单\" w 80 align center size 12 bold\n"
      "line 5 15 85 15\n"
      "field 8 18 TE001 w 38 label \"员工编号\"\n"
      "field 48 18 MV002 w 35 label \"名称\"\n"
      "field 8 25 TE006 w 75 h 9 wrap size 8\n");
  const PrintDocument slip{
      {{"TE001", "E0001"},
       {"MV002", "张三"},
       {"TE006", "因业务需要调往财务部担任会计主管，并负责年度预算编制与审核工作，自三月一日起生效。"}},
      {}};
  std::string error;
  // Files are named base-N.png with N counting pages from 1. Two copies of the slip give two
  // files.
  const auto files = RenderImages(layout, {slip, slip}, context_, dir_ + "/slip", 150, ImageFormat::Png, error);
  ASSERT_EQ(files, (std::vector<std::string>{dir_ + "/slip-1.png", dir_ + "/slip-2.png"})) << error;

  const std::string reference = std::string(HOST_PRINT_TEST_DATA) + "/slip-150dpi.png";
  // With the variable set to any value, the fresh render overwrites the reference before the
  // comparison, so that run passes by construction.
  if (std::getenv("HOST_PRINT_UPDATE_REFERENCE"))
    fs::copy_file(files[0], reference, fs::copy_options::overwrite_existing);
  const Pixels expected = ReadPng(reference);
  const Pixels actual = ReadPng(files[0]);
  ASSERT_FALSE(expected.data.empty()) << "no reference " << reference << " (HOST_PRINT_UPDATE_REFERENCE=1 writes it)";
  // 90 mm is 90 / 25.4 * 150 = 531.5 pixels, giving 532. 40 mm is 236.2, giving 237.
  ASSERT_EQ(actual.width, 532);  // 90 mm at 150 dpi, rounded up
  ASSERT_EQ(actual.height, 237);
  ASSERT_EQ(actual.width, expected.width);
  ASSERT_EQ(actual.height, expected.height);
  EXPECT_LE(DifferentPixels(actual, expected, 24), 0)
      << "the page differs from " << reference << "; look at " << files[0]
      << " and, if it is right, run again with HOST_PRINT_UPDATE_REFERENCE=1";
  // The copy goes to TempDir itself rather than dir_, which TearDown removes.
  if (HasFailure())
    fs::copy_file(files[0], ::testing::TempDir() + "/slip-150dpi-actual.png", fs::copy_options::overwrite_existing);
}

TEST_F(VoucherRenderTest, SignOffPicturesAreGifOrJpegFilesThatReadBackAsThePage) {
  const VoucherLayout layout = Parse(
      "page 90x40\n"
      "margins 5 5 5 5\n"
      "box 5 5 80 30\n"
      "label 5 7 \"人事异动单\" w 80 align center size 12 bold\n"
      "field 8 18 TE001 w 38 label \"员工编号\"\n");
  const PrintDocument slip{{{"TE001", "E0001"}}, {}};
  std::string error;
  // The PNG decoded by DecodePicture is the baseline that the GIF and JPEG pages are measured
  // against.
  const auto pngs = RenderImages(layout, {slip}, context_, dir_ + "/png", 96, ImageFormat::Png, error);
  ASSERT_EQ(pngs.size(), 1u) << error;
  std::string pngBytes;
  ASSERT_TRUE(ReadWhole(pngs[0], pngBytes));
  Picture page;
  ASSERT_TRUE(DecodePicture(pngBytes, page, error)) << error;
  // 90 / 25.4 * 96 = 340.2 gives 341, and 40 mm gives 151.2, so 152.
  ASSERT_EQ(page.width, 341);  // 90 mm at 96 dpi, rounded up
  ASSERT_EQ(page.height, 152);
  struct Case {
    ImageFormat format;
    const char* extension;
    PictureKind kind;
    int tolerance;  // per colour channel
    int differentPixels;
  };
  // The page is black on white: the GIF's 256 colours keep it nearly
  // exactly, the JPEG within its compression's blur.
  for (const Case& c : {Case{ImageFormat::Gif, ".GIF", PictureKind::Gif, 24, 0},
                        Case{ImageFormat::Jpeg, ".JPG", PictureKind::Jpeg, 64, 300}}) {
    SCOPED_TRACE(c.extension);
    const auto files = RenderImages(layout, {slip, slip}, context_, dir_ + "/E0001", 96, c.format, error);
    // The extension comes out in capitals.
    ASSERT_EQ(files, (std::vector<std::string>{dir_ + "/E0001-1" + c.extension, dir_ + "/E0001-2" + c.extension}))
        << error;
    std::string bytes;
    // The second page of each pair is checked, so each format is also tested past its first file.
    ASSERT_TRUE(ReadWhole(files[1], bytes));
    // KindOf tells the format from the bytes, not from the file name.
    EXPECT_EQ(KindOf(bytes), c.kind);
    Picture back;
    ASSERT_TRUE(DecodePicture(bytes, back, error)) << error;
    ASSERT_EQ(back.width, page.width);
    ASSERT_EQ(back.height, page.height);
    int different = 0;
    // Same count as DifferentPixels, over Picture's pixels and with the case's tolerance.
    for (std::size_t i = 0; i < page.pixels.size(); ++i)
      for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((page.pixels[i] >> shift) & 0xFF) - static_cast<int>((back.pixels[i] >> shift) & 0xFF)) >
            c.tolerance) {
          ++different;
          break;
        }
    EXPECT_LE(different, c.differentPixels);
  }
  // What is not a picture, or a damaged one, is refused with a reason.
  for (const std::string& bad : {std::string("plain text"), pngBytes.substr(0, 40), std::string("GIF89a\x10\x00")}) {
    Picture none;
    error.clear();
    EXPECT_FALSE(DecodePicture(bad, none, error));
    EXPECT_FALSE(error.empty());
  }
}

TEST_F(VoucherRenderTest, FailuresAreReportedAndLeaveNoFile) {
  const VoucherLayout layout = Parse("field 15 20 TE001 w 40");
  const std::vector<PrintDocument> one = {{{{"TE001", "E0001"}}, {}}};
  std::string error;
  // The folder must not be created as a side effect of the failed write.
  EXPECT_FALSE(RenderPdf(layout, one, context_, dir_ + "/no-such-folder/out.pdf", error));
  EXPECT_NE(error.find("cannot be written"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(dir_ + "/no-such-folder"));

  error.clear();
  // An empty document list fails and creates no file.
  EXPECT_FALSE(RenderPdf(layout, {}, context_, dir_ + "/empty.pdf", error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(fs::exists(dir_ + "/empty.pdf"));

  struct Case {
    const char* name;
    std::string base;
    int dpi;
    ImageFormat format;
    const char* error;
  };
  const Case cases[] = {
      {"a resolution out of range", dir_ + "/page", 0, ImageFormat::Png, "dpi"},
      {"a folder that does not exist", dir_ + "/no-such-folder/page", 150, ImageFormat::Png, "cannot be written"},
      {"a GIF into a folder that does not exist", dir_ + "/no-such-folder/page", 150, ImageFormat::Gif, "cannot be written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    error.clear();
    EXPECT_TRUE(RenderImages(layout, one, context_, c.base, c.dpi, c.format, error).empty());
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  // Nothing at all may remain in the test's directory, including partial files.
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(VoucherRenderTest, AValueThatIsNotUtf8PrintsWithItsBadBytesReplaced) {
  REQUIRE_POPPLER();
  const VoucherLayout layout = Parse("field 15 20 TE001 w 80\nfield 15 30 TE006 w 80 wrap\nlabel 15 40 \"{company}\"");
  // Both values carry bytes that are not valid UTF-8. The test checks that the readable text
  // around them is still printed.
  const PrintDocument slip{{{"TE001",
                             "AB\xff\xfe"
                             "CD"},
                            {"TE006",
                             "\xe5\xbc\xa0\xe5\xbc"
                             "EF"}},
                           {}};
  const std::string pdf = dir_ + "/bytes.pdf";
  std::string error;
  // The company text carries bad bytes too and reaches the page through the {company} label.
  ASSERT_TRUE(RenderPdf(layout, {slip},
                        {"\xc0\xaf"
                         "Co",
                         ""},
                        pdf, error))
      << error;
  const std::string text = PdfText(pdf);
  for (const char* shown : {"AB", "CD", "张", "EF", "Co"})
    EXPECT_NE(text.find(shown), std::string::npos) << shown << " in\n" << text;
}

TEST_F(VoucherRenderTest, TheStoredFormatsParseAndRenderTheirFields) {
  REQUIRE_POPPLER();
  struct Case {
    const char* file;
    PrintDocument document;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"VORN21-standard.txt",
       Slip("E0007", "赵六"),
       {"E0007", "赵六", "调职", "人事部", "财务部", "因业务需要调往财务部"}},
      // A field the document lacks prints empty: this slip has no remark.
      {"VORN21-simple.txt",
       {{{"TE001", "E0008"}, {"TE001C", "钱七"}, {"TE005", "D02"}}, {}},
       {"E0008", "钱七", "D02", "备注"}},
      {"BASE01-standard.txt", {{{"MJ001", "P01"}, {"MJ002", "总经理"}}, {}}, {"职务资料", "P01", "总经理"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string pdf = dir_ + "/" + c.file + ".pdf";
    std::string error;
    ASSERT_TRUE(RenderPdf(Load(c.file), {c.document}, context_, pdf, error)) << error;
    EXPECT_EQ(PdfPages(pdf), 1);
    const std::string text = PdfText(pdf);
    for (const std::string& s : c.shown) EXPECT_NE(text.find(s), std::string::npos) << s << " missing from\n" << text;
  }
}

// The font caches freed at the end, so that the leak check sees only ours.
class ReleaseCaches : public ::testing::Environment {
 public:
  void TearDown() override { ReleaseRenderCaches(); }
};
// The pointer exists only so the registration runs during static initialisation. gtest takes
// ownership of the environment and calls its TearDown after all tests.
const auto* const kReleaseCaches = ::testing::AddGlobalTestEnvironment(new ReleaseCaches);

}  // namespace
}  // namespace hostprint
