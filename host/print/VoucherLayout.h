// A voucher format (print layout): the page, the fonts, the static texts,
// the header fields, the detail-row band, lines and boxes of one printed
// document, parsed from its text form (the syntax is in this folder's
// README). All positions and sizes are millimetres from the page's top-left
// corner; font sizes are points.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hostprint {

enum class Align { Left, Center, Right };

struct FontSpec {
  std::string family;  // a fontconfig family name
  double size = 0;     // points
  bool bold = false;
  bool operator==(const FontSpec&) const = default;
};

// A static text. Its text may hold the special values {company},
// {printtime}, {page} and {pages} (the document's page and page count);
// "{{" is a literal brace.
struct LabelItem {
  double x = 0, y = 0;
  double width = 0;  // 0: as wide as the text; else the text is aligned and ellipsized within it
  std::string text;
  FontSpec font;
  Align align = Align::Left;
  bool operator==(const LabelItem&) const = default;
};

// A header value by field name, optionally after a caption. The value is
// kept within `width` (minus the caption's part): wrapped over lines when
// `wrap` is set (word, else character boundaries: Chinese wraps anywhere),
// ellipsized on one line otherwise; with `height` the wrapped lines stop
// there.
struct FieldItem {
  double x = 0, y = 0;
  double width = 0;
  double height = 0;  // 0: no limit
  std::string field;
  std::string caption;      // empty: none
  double captionWidth = 0;  // 0: the caption's own width plus a small gap
  FontSpec font;
  Align align = Align::Left;
  bool wrap = false;
  bool operator==(const FieldItem&) const = default;
};

struct ColumnItem {
  double x = 0, width = 0;
  std::string field;
  std::string title;
  Align align = Align::Left;
  bool operator==(const ColumnItem&) const = default;
};

// The detail rows: column titles at `y`, then one row per `rowHeight`
// down to `bottom`; rows that do not fit continue on the next page.
struct DetailBand {
  bool present = false;
  double y = 0;
  double rowHeight = 0;
  double bottom = 0;  // 0: the page height less the bottom margin
  bool titles = true;
  FontSpec font;  // the layout's font unless the band names its size
  std::vector<ColumnItem> columns;
  bool operator==(const DetailBand&) const = default;
};

struct LineItem {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double width = 0.3;  // stroke, mm
  bool operator==(const LineItem&) const = default;
};

struct BoxItem {
  double x = 0, y = 0, width = 0, height = 0;
  double lineWidth = 0.3;
  bool operator==(const BoxItem&) const = default;
};

struct VoucherLayout {
  double pageWidth = 210, pageHeight = 297;  // after the orientation
  double marginLeft = 15, marginTop = 15, marginRight = 15, marginBottom = 15;
  FontSpec font{"WenQuanYi Zen Hei", 10, false};
  std::vector<LabelItem> labels;
  std::vector<FieldItem> fields;
  DetailBand detail;
  std::vector<LineItem> lines;
  std::vector<BoxItem> boxes;
  bool operator==(const VoucherLayout&) const = default;

  // The detail band's lower edge and the number of rows one page holds.
  double DetailBottom() const;
  int RowsPerPage() const;
};

// The outcome of a parse: `ok` and the layout, or the first error with
// its line number (1-based; 0 for a fault of the whole text).
struct LayoutParseResult {
  bool ok = false;
  VoucherLayout layout;
  int line = 0;
  std::string error;
};

LayoutParseResult ParseVoucherLayout(std::string_view text);

// A layout file read and parsed; an unreadable file is an error at line 0.
LayoutParseResult LoadVoucherLayout(const std::string& path);

}  // namespace hostprint
