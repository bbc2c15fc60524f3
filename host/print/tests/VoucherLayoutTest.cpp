// The voucher format's text form: what good lines give, and that every bad
// line is refused with its line number.
#include <gtest/gtest.h>

#include <functional>

#include "host/print/VoucherLayout.h"

namespace hostprint {
namespace {

// Each case parses its text and runs its own checks. SCOPED_TRACE names the failing case, and a
// parse error stops the test with its line and message.
TEST(VoucherLayoutTest, GoodLinesGiveTheirItems) {
  struct Case {
    const char* name;
    const char* text;
    std::function<void(const VoucherLayout&)> check;
  };
  // Besides the defaults, the cases check derived row counts. For "detail 200 rowheight 10
  // notitles" the band runs from 200 to 297 − 15 = 282 mm; 82 mm at 10 mm per row holds 8 whole
  // rows.
  const Case cases[] = {
      {"defaults: A4 portrait, 15 mm margins, the CJK font at 10 pt", "",
       [](const VoucherLayout& l) {
         EXPECT_EQ(l.pageWidth, 210);
         EXPECT_EQ(l.pageHeight, 297);
         EXPECT_EQ(l.marginBottom, 15);
         EXPECT_EQ(l.font, (FontSpec{"WenQuanYi Zen Hei", 10, false}));
       }},
      {"A5 landscape swaps the sides", "page A5 landscape",
       [](const VoucherLayout& l) {
         // A5 is 148 x 210 mm; landscape swaps the two sides.
         EXPECT_EQ(l.pageWidth, 210);
         EXPECT_EQ(l.pageHeight, 148);
       }},
      {"a size in mm, margins left top right bottom; a byte order mark and CR LF line ends",
       "\xEF\xBB\xBFpage 100x50.5\r\nmargins 1 2 3 4.5\r\n",
       [](const VoucherLayout& l) {
         // Neither the byte order mark nor the carriage returns end up in the keyword or the
         // numbers.
         EXPECT_EQ(l.pageWidth, 100);
         EXPECT_EQ(l.pageHeight, 50.5);
         EXPECT_EQ(l.marginLeft, 1);
         EXPECT_EQ(l.marginTop, 2);
         EXPECT_EQ(l.marginRight, 3);
         EXPECT_EQ(l.marginBottom, 4.5);
       }},
      {"the layout's font is every item's default", "font \"Noto Sans\" size 9 bold\nlabel 1 1 \"a\"",
       [](const VoucherLayout& l) {
         ASSERT_EQ(l.labels.size(), 1u);
         EXPECT_EQ(l.labels[0].font, (FontSpec{"Noto Sans", 9, true}));
       }},
      {"a label with its options, quotes escaped and comments after #",
       "# heading\nlabel 15 20 \"人事 \\\"异动\\\" 单 # {page}/{pages} {{\" w 100 align center size 16 bold  # "
       "trailing",
       [](const VoucherLayout& l) {
         ASSERT_EQ(l.labels.size(), 1u);
         const LabelItem& a = l.labels[0];
         // Escaped quotes become plain quotes, and a '#' inside quotes is text, not a comment. The
         // special values and "{{" are kept as written, because they are replaced only when the
         // page is printed.
         EXPECT_EQ(a.text, "人事 \"异动\" 单 # {page}/{pages} {{");
         EXPECT_EQ(a.x, 15);
         EXPECT_EQ(a.y, 20);
         EXPECT_EQ(a.width, 100);
         EXPECT_EQ(a.align, Align::Center);
         EXPECT_EQ(a.font, (FontSpec{"WenQuanYi Zen Hei", 16, true}));
       }},
      {"a field with a label, wrap and a height",
       "field 15 40 TE006 w 60 h 12 label \"备注\" labelw 12 align right wrap size 9",
       [](const VoucherLayout& l) {
         ASSERT_EQ(l.fields.size(), 1u);
         const FieldItem& f = l.fields[0];
         EXPECT_EQ(f.field, "TE006");
         EXPECT_EQ(f.width, 60);
         EXPECT_EQ(f.height, 12);
         // In the text form the caption is set with "label" and its width with "labelw".
         EXPECT_EQ(f.caption, "备注");
         EXPECT_EQ(f.captionWidth, 12);
         EXPECT_EQ(f.align, Align::Right);
         EXPECT_TRUE(f.wrap);
         EXPECT_EQ(f.font.size, 9);
       }},
      {"a detail band and its columns; rows per page from its bottom",
       "detail 100 rowheight 8 bottom 140 size 9\ncolumn 15 w 30 TE003 title \"项目\"\ncolumn 45 w 20 TE004 align "
       "right",
       [](const VoucherLayout& l) {
         ASSERT_TRUE(l.detail.present);
         EXPECT_EQ(l.detail.font.size, 9);
         ASSERT_EQ(l.detail.columns.size(), 2u);
         EXPECT_EQ(l.detail.columns[0], (ColumnItem{15, 30, "TE003", "项目", Align::Left}));
         EXPECT_EQ(l.detail.columns[1].align, Align::Right);
         // With the band at 100 mm, titles take one row to 108, which leaves 32 mm; 32 / 8 gives 4
         // rows.
         EXPECT_EQ(l.RowsPerPage(), 4);  // titles 100..108, rows 108..140
       }},
      {"without titles and bottom the band runs to the bottom margin",
       "detail 200 rowheight 10 notitles\ncolumn 15 w 30 A",
       [](const VoucherLayout& l) { EXPECT_EQ(l.RowsPerPage(), 8); }},  // 200..282
      {"lines and boxes with a stroke width", "line 15 30 195 30 width 0.5\nbox 15 50 180 40",
       [](const VoucherLayout& l) {
         ASSERT_EQ(l.lines.size(), 1u);
         EXPECT_EQ(l.lines[0], (LineItem{15, 30, 195, 30, 0.5}));
         ASSERT_EQ(l.boxes.size(), 1u);
         // A box without a stroke width keeps the default of 0.3 mm.
         EXPECT_EQ(l.boxes[0], (BoxItem{15, 50, 180, 40, 0.3}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LayoutParseResult r = ParseVoucherLayout(c.text);
    ASSERT_TRUE(r.ok) << "line " << r.line << ": " << r.error;
    c.check(r.layout);
  }
}

// Each bad text must fail at the given line, and its message must contain the given fragment, so
// the rest of the wording can change freely.
TEST(VoucherLayoutTest, BadLinesAreRefusedWithTheirLineNumber) {
  struct Case {
    const char* text;
    int line;
    const char* error;  // a part of the message
  };
  const Case cases[] = {
      {"page A4\n\nlable 15 20 \"a\"", 3, "unknown keyword 'lable'"},
      {"\"page\" A4", 1, "keyword"},
      {"page A3", 1, "bad page size 'A3'"},
      {"page 100x", 1, "page height"},
      {"page 100xabc", 1, "bad number 'abc'"},
      {"page A4 sideways", 1, "bad orientation"},
      {"page A4\npage A5", 2, "second 'page'"},
      {"margins 100 0 120 0", 1, "no room"},
      {"margins 1 2 3", 1, "bottom margin"},
      {"font size 10 italic", 1, "unknown option 'italic'"},
      {"page A4\nfield 15 x TE001 w 10", 2, "bad number 'x' for y"},
      {"field 15 20 TE001", 1, "needs its width"},
      {"field 15 20 TE-1 w 10", 1, "bad field name"},
      {"field 15 20 TE001 w 30 labelw 30", 1, "labelw"},
      {"field 15 20 TE001 w 30 label 员工", 1, "double quotes"},
      {"field 15 20 TE001 w 30 colour red", 1, "unknown option 'colour'"},
      {"field 200 20 TE001 w 20\npage A5", 1, "starts outside the page"},
      {"field 190 20 TE001 w 30", 1, "right edge"},
      {"label 15 20 \"a\" align center", 1, "align needs a width"},
      {"label 15 20 \"a\" size 0", 1, "out of range"},
      {"label 15 20 \"a\" size nan", 1, "bad number 'nan'"},
      {"label 15 20 \"a\" size 1e1", 1, "bad number '1e1'"},
      {"label -1 20 \"a\"", 1, "out of range"},
      {"label 15 20 \"unterminated", 1, "unterminated"},
      {"label 15 20 \"{pagex}\"", 1, "unknown special value '{pagex}'"},
      {"label 15 20 \"{page\"", 1, "unknown special value"},
      {"label 15 20 \"a\" \"b\"", 1, "expected an option"},
      {"column 10 w 20 TE003", 1, "before its 'detail'"},
      {"detail 80", 1, "rowheight"},
      {"detail 80 rowheight 7", 1, "without columns"},
      {"detail 280 rowheight 10\ncolumn 10 w 20 TE003", 1, "no row"},
      {"detail 80 rowheight 7\ncolumn 10 20 TE003", 2, "expected w"},
      {"detail 80 rowheight 7\ndetail 90 rowheight 7", 2, "second 'detail'"},
      {"line 1 2 3", 1, "expected a number for y2"},
      {"box 1 2 3 4 colour red", 1, "unknown option 'colour'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const LayoutParseResult r = ParseVoucherLayout(c.text);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.line, c.line);
    EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
  }
}

TEST(VoucherLayoutTest, AnUnreadableFileIsAnErrorValue) {
  const LayoutParseResult r = LoadVoucherLayout(::testing::TempDir() + "/no-such-layout.txt");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.line, 0);
  EXPECT_NE(r.error.find("cannot read"), std::string::npos);
}

}  // namespace
}  // namespace hostprint
