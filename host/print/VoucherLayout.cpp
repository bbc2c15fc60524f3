/*
 * Reads a line-based text description of a voucher page (page size, margins, default font, labels,
 * fields, one detail band with its columns, lines and boxes) into a VoucherLayout. Parser::Run
 * splits the text into lines and tokenizes each line. It then hands the line to a method chosen by
 * its first word, which consumes the rest through the Word, Quoted and Number cursor helpers. Fail
 * keeps only the first error and its line number, and parsing stops there. Checks that need the
 * final page size and margins are queued as lambdas and only run in Finish, after the last line.
 */
#include "host/print/VoucherLayout.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

namespace hostprint {

// A `bottom` given on the detail line wins (the parser makes it at least 1). Without one, the band
// ends at the bottom margin.
double VoucherLayout::DetailBottom() const { return detail.bottom > 0 ? detail.bottom : pageHeight - marginBottom; }

// If the column titles are on, they take the first row's height. Example: on A4 with bottom margin
// 10, a band at y 100 with rowheight 5 starts its rows at 105 and ends at 287. That gives
// floor(182 / 5) = 36 rows.
int VoucherLayout::RowsPerPage() const {
  if (!detail.present || detail.rowHeight <= 0) return 0;
  const double top = detail.y + (detail.titles ? detail.rowHeight : 0);
  // The small allowance keeps a band that is an exact multiple of the row
  // height from losing its last row to rounding.
  const double rows = std::floor((DetailBottom() - top) / detail.rowHeight + 1e-9);
  return rows > 0 ? static_cast<int>(rows) : 0;
}

namespace {

// `quoted` keeps "size" in quotes apart from the word size, so text can never be taken for a
// keyword or an option.
struct Token {
  std::string text;
  bool quoted = false;
};

// A line's tokens: words separated by blanks, "quoted texts" with \" and \\ as
// escapes; an unquoted # starts a comment. False with a message on an
// unterminated quote.
bool Tokenize(std::string_view line, std::vector<Token>& out, std::string& error) {
  // A # inside a word stays part of the word, so a#b is one token. A word also ends at a double
  // quote, so abc"def" gives the word abc and the quoted text def.
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '#') break;
    Token t;
    if (c == '"') {
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) t.text += line[i++];
        else t.text += d;
      }
      if (!closed) {
        error = "unterminated quoted text";
        return false;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '"')
        t.text += line[i++];
    }
    out.push_back(std::move(t));
  }
  return true;
}

// The special values a label may show; "{{" is a literal brace.
bool CheckPlaceholders(const std::string& text, std::string& error) {
  // "Page {page} of {pages}" passes, but "{date}" fails. After "{{", scanning resumes past both
  // braces. A brace with no closing } makes the rest of the text the name, which then fails.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '{') continue;
    if (i + 1 < text.size() && text[i + 1] == '{') {
      ++i;
      continue;
    }
    const size_t end = text.find('}', i);
    const std::string name = end == std::string::npos ? text.substr(i) : text.substr(i, end - i + 1);
    if (name != "{company}" && name != "{printtime}" && name != "{page}" && name != "{pages}") {
      error = "unknown special value '" + name + "' (use {company}, {printtime}, {page}, {pages} or {{ for a brace)";
      return false;
    }
    i = end;
  }
  return true;
}

// The name starts with a letter and continues with letters, digits or underscores: "net_2" passes,
// "2net" and "net-2" fail.
bool IsFieldName(const std::string& s) {
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

// One Parser reads one text, because its fields collect state across lines. The queued checks hold
// `this`, so they must run before the Parser is gone, as Finish does within Run.
class Parser {
 public:
  // On success, line is 0 and the layout is filled. On failure, line is the line number of the
  // first error and the layout is left default.
  LayoutParseResult Run(std::string_view text) {
    LayoutParseResult r;
    // Editors on some systems start a UTF-8 file with a byte order mark.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    size_t start = 0;
    // Using <= also parses a last line that has no newline. A text that ends in a newline gives
    // one more, empty, line, which has no tokens and is skipped.
    while (start <= text.size() && !failed_) {
      size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      ++line_;
      ParseLine(text.substr(start, end - start));
      start = end + 1;
    }
    if (!failed_) Finish();
    r.ok = !failed_;
    r.line = failed_ ? errorLine_ : 0;
    r.error = error_;
    if (r.ok) r.layout = std::move(l_);
    return r;
  }

 private:
  // The layout as built so far. Later lines can change it, for example a page line after a label.
  VoucherLayout l_;
  // The 1-based number of the line being parsed.
  int line_ = 0;
  bool failed_ = false;
  int errorLine_ = 0;
  std::string error_;
  bool seenPage_ = false, seenMargins_ = false, seenFont_ = false;
  // The detail line's number, so errors found about the band in Finish point at it.
  int detailLine_ = 0;
  // The current line's tokens and a cursor into them. Keyword methods advance pos_ as they consume
  // tokens.
  std::vector<Token> t_;
  size_t pos_ = 0;
  // Checks that need the whole text (the page size may come after an item).
  std::vector<std::pair<int, std::function<std::string()>>> deferred_;

  // Only the first failure is recorded, and it returns false so that callers can write `return
  // Fail(...)`. It reports the current line unless a line is given.
  bool Fail(const std::string& message, int line = -1) {
    if (!failed_) {
      failed_ = true;
      errorLine_ = line < 0 ? line_ : line;
      error_ = message;
    }
    return false;
  }

  bool More() const { return pos_ < t_.size(); }
  const Token& Peek() const { return t_[pos_]; }

  // These consume the token only when it is of the right kind; otherwise they fail and leave the
  // cursor where it was.
  bool Word(std::string& out, const char* what) {
    if (!More() || Peek().quoted) return Fail(std::string("expected ") + what);
    out = t_[pos_++].text;
    return true;
  }
  bool Quoted(std::string& out, const char* what) {
    if (!More() || !Peek().quoted) return Fail(std::string("expected ") + what + " in double quotes");
    out = t_[pos_++].text;
    return true;
  }
  // A number in millimetres or points: plain decimal, finite, within range.
  bool Number(double& out, const char* what, double min, double max) {
    if (!More() || Peek().quoted) return Fail(std::string("expected a number for ") + what);
    const std::string& s = t_[pos_].text;
    double v = 0;
    // The fixed format accepts no exponent and no leading plus, and the whole token must be used.
    // "12.5" passes, while "1e3" stops at the e and "+5" is rejected.
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
    if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v))
      return Fail("bad number '" + s + "' for " + what);
    if (v < min || v > max) {
      std::ostringstream m;
      m << what << " " << s << " is out of range " << min << ".." << max;
      return Fail(m.str());
    }
    // The cursor moves only once the value is accepted.
    ++pos_;
    out = v;
    return true;
  }
  bool AlignWord(Align& out) {
    std::string w;
    if (!Word(w, "left, center or right after align")) return false;
    if (w == "left") out = Align::Left;
    else if (w == "center") out = Align::Center;
    else if (w == "right") out = Align::Right;
    else return Fail("bad alignment '" + w + "' (left, center or right)");
    return true;
  }
  bool FontOption(const std::string& option, FontSpec& font) {
    if (option == "size") return Number(font.size, "size", 1, 200);
    // The comma expression sets bold and then returns true.
    if (option == "bold") return font.bold = true, true;
    if (option == "font") return Quoted(font.family, "a font family");
    return Fail("unknown option '" + option + "'");
  }

  // An item must start on the page and, with a width, end on it.
  void CheckOnPage(const char* what, double x, double y, double width) {
    const int line = line_;
    // The lambda copies the position and the item's line now but reads the page size only when
    // Finish runs. Example: on A4 (210 wide), a label at x 200 with w 20 ends at 220 and fails.
    deferred_.emplace_back(line, [this, what, x, y, width]() -> std::string {
      if (x >= l_.pageWidth || y >= l_.pageHeight) return std::string(what) + " starts outside the page";
      if (x + width > l_.pageWidth + 1e-9) return std::string(what) + " runs past the page's right edge";
      return {};
    });
  }

  void ParseLine(std::string_view text) {
    t_.clear();
    pos_ = 0;
    std::string error;
    if (!Tokenize(text, t_, error)) {
      Fail(error);
      return;
    }
    // A blank line, or one holding only a comment, yields no tokens and is skipped.
    if (t_.empty()) return;
    if (t_[0].quoted) {
      Fail("a line starts with a keyword, not quoted text");
      return;
    }
    const std::string keyword = t_[0].text;
    pos_ = 1;
    if (keyword == "page") Page();
    else if (keyword == "margins") Margins();
    else if (keyword == "font") Font();
    else if (keyword == "label") Label();
    else if (keyword == "field") Field();
    else if (keyword == "detail") Detail();
    else if (keyword == "column") Column();
    else if (keyword == "line") Line();
    else if (keyword == "box") Box();
    else Fail("unknown keyword '" + keyword + "'");
  }

  // The first call marks the keyword as seen and returns true. A second call fails.
  bool Once(bool& seen, const char* keyword) {
    if (seen) return Fail(std::string("a second '") + keyword + "' line");
    return seen = true;
  }

  void Page() {
    if (!Once(seenPage_, "page")) return;
    std::string size;
    if (!Word(size, "a page size (A4, A5, Letter or WIDTHxHEIGHT)")) return;
    double w = 0, h = 0;
    // Sizes are in millimetres, given as width then height in portrait.
    if (size == "A4") w = 210, h = 297;
    else if (size == "A5") w = 148, h = 210;
    else if (size == "Letter") w = 215.9, h = 279.4;
    else {
      const size_t x = size.find('x');
      if (x == std::string::npos) {
        Fail("bad page size '" + size + "' (A4, A5, Letter or WIDTHxHEIGHT in mm)");
        return;
      }
      // Read both halves through the one number rule.
      std::vector<Token> saved = std::move(t_);
      const size_t savedPos = pos_;
      // "100x150" is split at its first x into "100" and "150", each read as a number from 10 to
      // 2000. The line's own tokens are put back afterwards.
      t_ = {Token{size.substr(0, x)}, Token{size.substr(x + 1)}};
      pos_ = 0;
      const bool ok = Number(w, "page width", 10, 2000) && Number(h, "page height", 10, 2000);
      t_ = std::move(saved);
      pos_ = savedPos;
      if (!ok) return;
    }
    if (More()) {
      std::string o;
      Word(o, "portrait or landscape");
      if (failed_) return;
      // Landscape swaps the two sides, so A4 becomes 297 wide and 210 high.
      if (o == "landscape") std::swap(w, h);
      else if (o != "portrait") {
        Fail("bad orientation '" + o + "' (portrait or landscape)");
        return;
      }
    }
    l_.pageWidth = w;
    l_.pageHeight = h;
    End();
  }

  void Margins() {
    if (!Once(seenMargins_, "margins")) return;
    // The four margins must appear in the order left, top, right, bottom.
    if (!Number(l_.marginLeft, "left margin", 0, 500) || !Number(l_.marginTop, "top margin", 0, 500) ||
        !Number(l_.marginRight, "right margin", 0, 500) || !Number(l_.marginBottom, "bottom margin", 0, 500))
      return;
    End();
    // Example: on A4, a left margin of 110 plus a right margin of 100 equals the width of 210,
    // which is refused.
    deferred_.emplace_back(line_, [this]() -> std::string {
      if (l_.marginLeft + l_.marginRight >= l_.pageWidth || l_.marginTop + l_.marginBottom >= l_.pageHeight)
        return "the margins leave no room on the page";
      return {};
    });
  }

  void Font() {
    if (!Once(seenFont_, "font")) return;
    // A family is optional and, if given, must be the first token, in quotes. Later in the line,
    // only size and bold are allowed.
    if (More() && Peek().quoted) Quoted(l_.font.family, "a font family");
    while (More() && !failed_) {
      std::string o;
      Word(o, "an option");
      if (!failed_ && o != "size" && o != "bold") {
        Fail("unknown option '" + o + "' for font (size, bold)");
        return;
      }
      if (!failed_) FontOption(o, l_.font);
    }
    // Catches a family given as empty quotes, for example font "" size 9.
    if (!failed_ && l_.font.family.empty()) Fail("empty font family");
  }

  void Label() {
    LabelItem item;
    // Each label starts from the default font as it stands on this line, so a font line affects
    // only the items that follow it. Field and detail lines work the same way.
    item.font = l_.font;
    if (!Number(item.x, "x", 0, 2000) || !Number(item.y, "y", 0, 2000) || !Quoted(item.text, "the label's text"))
      return;
    bool aligned = false;
    while (More() && !failed_) {
      std::string o;
      if (!Word(o, "an option")) return;
      if (o == "w") Number(item.width, "w", 0.1, 2000);
      else if (o == "align") aligned = AlignWord(item.align);
      else if (o == "size" || o == "bold" || o == "font") FontOption(o, item.font);
      else Fail("unknown option '" + o + "' for label (w, align, size, bold, font)");
    }
    if (failed_) return;
    // A given w is at least 0.1, so a width of 0 means no w was given.
    if (aligned && item.width == 0) {
      Fail("align needs a width (w)");
      return;
    }
    std::string error;
    if (!CheckPlaceholders(item.text, error)) {
      Fail(error);
      return;
    }
    CheckOnPage("the label", item.x, item.y, item.width);
    l_.labels.push_back(std::move(item));
  }

  void Field() {
    FieldItem item;
    item.font = l_.font;
    if (!Number(item.x, "x", 0, 2000) || !Number(item.y, "y", 0, 2000) || !Word(item.field, "a field name")) return;
    if (!IsFieldName(item.field)) {
      Fail("bad field name '" + item.field + "'");
      return;
    }
    while (More() && !failed_) {
      std::string o;
      if (!Word(o, "an option")) return;
      if (o == "w") Number(item.width, "w", 0.1, 2000);
      else if (o == "h") Number(item.height, "h", 0.1, 2000);
      else if (o == "label") Quoted(item.caption, "the field's label");
      else if (o == "labelw") Number(item.captionWidth, "labelw", 0.1, 2000);
      else if (o == "align") AlignWord(item.align);
      else if (o == "wrap") item.wrap = true;
      else if (o == "size" || o == "bold" || o == "font") FontOption(o, item.font);
      else Fail("unknown option '" + o + "' for field (w, h, label, labelw, align, wrap, size, bold, font)");
    }
    if (failed_) return;
    if (item.width == 0) {
      Fail("a field needs its width (w)");
      return;
    }
    // The caption is drawn inside w. Example: w 50 with labelw 50 leaves no room for the value and
    // is refused.
    if (item.captionWidth >= item.width) {
      Fail("labelw leaves no room for the value within w");
      return;
    }
    CheckOnPage("the field", item.x, item.y, item.width);
    l_.fields.push_back(std::move(item));
  }

  void Detail() {
    if (l_.detail.present) {
      Fail("a second 'detail' line");
      return;
    }
    DetailBand& d = l_.detail;
    // The band is marked present before its values are read. Any error stops the parse anyway, so
    // a half-read band is never used.
    d.present = true;
    d.font = l_.font;
    detailLine_ = line_;
    if (!Number(d.y, "y", 0, 2000)) return;
    bool rowHeight = false;
    while (More() && !failed_) {
      std::string o;
      if (!Word(o, "an option")) return;
      // rowheight is the one option that is required; RowsPerPage returns 0 without it.
      if (o == "rowheight") rowHeight = Number(d.rowHeight, "rowheight", 1, 500);
      else if (o == "bottom") Number(d.bottom, "bottom", 1, 2000);
      else if (o == "notitles") d.titles = false;
      else if (o == "size" || o == "font") FontOption(o, d.font);
      else Fail("unknown option '" + o + "' for detail (rowheight, bottom, notitles, size, font)");
    }
    if (!failed_ && !rowHeight) Fail("a detail band needs its rowheight");
  }

  void Column() {
    // A column belongs to the band already declared, so it must come on a later line than the
    // detail line.
    if (!l_.detail.present) {
      Fail("a column before its 'detail' line");
      return;
    }
    ColumnItem c;
    if (!Number(c.x, "x", 0, 2000)) return;
    std::string w;
    if (!Word(w, "w")) return;
    // The literal word w must come between x and the width, for example column 10 w 30 amount.
    if (w != "w") {
      Fail("expected w and the column's width after x");
      return;
    }
    if (!Number(c.width, "w", 0.1, 2000) || !Word(c.field, "a field name")) return;
    if (!IsFieldName(c.field)) {
      Fail("bad field name '" + c.field + "'");
      return;
    }
    while (More() && !failed_) {
      std::string o;
      if (!Word(o, "an option")) return;
      if (o == "title") Quoted(c.title, "the column's title");
      else if (o == "align") AlignWord(c.align);
      else Fail("unknown option '" + o + "' for column (title, align)");
    }
    if (failed_) return;
    // A column has no y of its own, so only its horizontal extent is checked against the page.
    CheckOnPage("the column", c.x, 0, c.width);
    l_.detail.columns.push_back(std::move(c));
  }

  void Line() {
    LineItem item;
    if (!Number(item.x1, "x1", 0, 2000) || !Number(item.y1, "y1", 0, 2000) || !Number(item.x2, "x2", 0, 2000) ||
        !Number(item.y2, "y2", 0, 2000))
      return;
    StrokeOption(item.width, "line");
    if (failed_) return;
    // The farthest endpoint must lie on the page. The width passed is 0 because the endpoint
    // itself is the right end.
    CheckOnPage("the line", std::max(item.x1, item.x2), std::max(item.y1, item.y2), 0);
    l_.lines.push_back(item);
  }

  void Box() {
    BoxItem item;
    if (!Number(item.x, "x", 0, 2000) || !Number(item.y, "y", 0, 2000) || !Number(item.width, "w", 0.1, 2000) ||
        !Number(item.height, "h", 0.1, 2000))
      return;
    StrokeOption(item.lineWidth, "box");
    if (failed_) return;
    // Taking a hair off the bottom edge lets a box end exactly at the page's bottom. On A4, y 287
    // with h 10 reaches 297 and still passes.
    CheckOnPage("the box", item.x, item.y + item.height - 1e-9, item.width);
    l_.boxes.push_back(item);
  }

  // Line and box share this one option. A stroke width must be between 0.05 and 10.
  void StrokeOption(double& width, const char* what) {
    while (More() && !failed_) {
      std::string o;
      if (!Word(o, "an option")) return;
      if (o == "width") Number(width, "width", 0.05, 10);
      else Fail("unknown option '" + o + "' for " + what + " (width)");
    }
  }

  void End() {
    // Fails on any token left over after a line's last expected value.
    if (More() && !failed_) Fail("unexpected '" + Peek().text + "'");
  }

  void Finish() {
    // The queued checks run in line order, and the first failure is reported at the line that
    // queued it.
    for (const auto& [line, check] : deferred_) {
      const std::string message = check();
      if (!message.empty()) {
        Fail(message, line);
        return;
      }
    }
    if (l_.detail.present) {
      if (l_.detail.columns.empty()) {
        Fail("a detail band without columns", detailLine_);
        return;
      }
      // Run here so that the band is measured against the final page size and margins.
      if (l_.RowsPerPage() < 1) {
        Fail("the detail band holds no row above its bottom", detailLine_);
        return;
      }
    }
  }
};

}  // namespace

LayoutParseResult ParseVoucherLayout(std::string_view text) { return Parser().Run(text); }

LayoutParseResult LoadVoucherLayout(const std::string& path) {
  // The file is read in binary, so bytes reach the parser unchanged; a \r before each newline is
  // skipped as a blank by the tokenizer.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    LayoutParseResult r;
    r.error = "cannot read the layout file " + path;
    return r;
  }
  std::ostringstream s;
  s << in.rdbuf();
  return ParseVoucherLayout(s.str());
}

}  // namespace hostprint
