/*
 * Paints documents with a voucher layout through a PagePainter onto a cairo context scaled so that
 * one user unit is a millimetre, and writes the result either as one PDF or as one image file per
 * page. ForEachPage drives both outputs: it splits each document's detail rows into pages of
 * RowsPerPage rows and gives each page its first row, its number and the document's page count.
 * The PDF path draws every page onto one surface under a ".part" name and renames that file only
 * once it is complete. The image path draws each page onto its own white RGB surface and writes it
 * as PNG through cairo, or copies the pixels out for the JPEG or GIF encoder. On any failure, what
 * was written is removed and the message names the file.
 */
#include "host/print/VoucherRender.h"

#include "host/print/PictureFiles.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <cassert>
#include <cmath>
#include <cstdio>
#include <memory>

namespace hostprint {

namespace {

// Used for points (72 per inch), for pixels at a given dpi, and as pango's resolution, so that
// font points come out in millimetres.
constexpr double kMmPerInch = 25.4;
constexpr double kCaptionGap = 1.5;  // mm between a field's caption and its value

// These deleters let unique_ptr free GLib objects, font descriptions and cairo objects with the
// matching library calls, so every early return releases them.
struct PangoContextDeleter {
  void operator()(PangoContext* c) const { g_object_unref(c); }
};
struct LayoutDeleter {
  void operator()(PangoLayout* l) const { g_object_unref(l); }
};
struct FontDescDeleter {
  void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
struct CairoDeleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using CairoPtr = std::unique_ptr<cairo_t, CairoDeleter>;
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// The special values of a label's text.
std::string Substitute(const std::string& text, const PrintContext& context, int page, int pages) {
  // Scans the text left to right, copying each character and replacing a known {name} with its
  // value. For example, "{page}/{pages}" on page 2 of 3 gives "2/3", and "{{x" gives "{x".
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '{') {
      out += text[i];
      continue;
    }
    if (text.compare(i, 2, "{{") == 0) {
      out += '{';
      ++i;
      continue;
    }
    // With no closing brace the name stays empty and falls into the unknown branch.
    const size_t end = text.find('}', i);
    const std::string name = end == std::string::npos ? std::string() : text.substr(i + 1, end - i - 1);
    if (name == "company") out += context.companyName;
    else if (name == "printtime") out += context.printTime;
    else if (name == "page") out += std::to_string(page);
    else if (name == "pages") out += std::to_string(pages);
    else {
      // Only the brace itself is copied, and the scan resumes at the next character, so the rest
      // of an unknown "{pagex}" is copied unchanged.
      out += text[i];
      continue;
    }  // the parser refuses these; a hand-built layout prints them as they are
    // Jumps to the closing brace; the loop's ++i then steps past it.
    i = end;
  }
  return out;
}

// Draws the layout onto one page of a cairo context whose user space is
// millimetres from the page's top-left corner.
class PagePainter {
 public:
  // The painter keeps references to the layout and the context, so both must outlive it. Its pango
  // context is made from `cr` and is used for every text it lays out.
  PagePainter(cairo_t* cr, const VoucherLayout& layout, const PrintContext& context)
      : cr_(cr), layout_(layout), context_(context), pango_(pango_cairo_create_context(cr)) {
    // Font sizes are points: with a "resolution" of 25.4 units per inch a
    // point is 25.4/72 user units, i.e. millimetres.
    pango_cairo_context_set_resolution(pango_.get(), kMmPerInch);
    // Unhinted outlines and positions, so that a page lays out the same on
    // paper and in an image of any resolution.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(pango_.get(), options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(pango_.get(), FALSE);
  }

  // Draws in a fixed order: lines, boxes, labels, header fields, then the detail rows, so text
  // lands on top of the strokes. The colour is set to black once and shapes are only stroked,
  // never filled. `firstRow` is this page's first index into document.rows.
  void Paint(const PrintDocument& document, size_t firstRow, int page, int pages) {
    cairo_set_source_rgb(cr_, 0, 0, 0);
    for (const LineItem& l : layout_.lines) {
      cairo_set_line_width(cr_, l.width);
      cairo_move_to(cr_, l.x1, l.y1);
      cairo_line_to(cr_, l.x2, l.y2);
      cairo_stroke(cr_);
    }
    for (const BoxItem& b : layout_.boxes) {
      cairo_set_line_width(cr_, b.lineWidth);
      cairo_rectangle(cr_, b.x, b.y, b.width, b.height);
      cairo_stroke(cr_);
    }
    for (const LabelItem& l : layout_.labels)
      Text(Substitute(l.text, context_, page, pages), l.font, l.x, l.y, l.width, 0, l.align, false);
    // A header field that the document lacks yields an empty value, and Text draws nothing for it.
    for (const FieldItem& f : layout_.fields) Field(f, Value(document.header, f.field));
    if (layout_.detail.present) Rows(document, firstRow);
  }

  // The width of a text on one line, in mm.
  double TextWidth(const std::string& text, const FontSpec& font) {
    // Lays the text out with no width, so it stays on one line. Pango reports its size in pango
    // units; dividing by PANGO_SCALE gives user units, which are millimetres here.
    auto layout = MakeLayout(text, font);
    int w = 0, h = 0;
    pango_layout_get_size(layout.get(), &w, &h);
    return static_cast<double>(w) / PANGO_SCALE;
  }

 private:
  cairo_t* cr_;
  const VoucherLayout& layout_;
  const PrintContext& context_;
  std::unique_ptr<PangoContext, PangoContextDeleter> pango_;

  static const std::string& Value(const FieldValues& values, const std::string& field) {
    // A function-local static, so the reference returned for a missing field stays valid after the
    // call.
    static const std::string empty;
    const auto it = values.find(field);
    return it == values.end() ? empty : it->second;
  }

  std::unique_ptr<PangoLayout, LayoutDeleter> MakeLayout(const std::string& text, const FontSpec& font) {
    std::unique_ptr<PangoLayout, LayoutDeleter> layout(pango_layout_new(pango_.get()));
    std::unique_ptr<PangoFontDescription, FontDescDeleter> desc(pango_font_description_new());
    pango_font_description_set_family(desc.get(), font.family.c_str());
    // Pango takes the size in points times PANGO_SCALE; 10 pt becomes 10240.
    pango_font_description_set_size(desc.get(), static_cast<int>(std::lround(font.size * PANGO_SCALE)));
    pango_font_description_set_weight(desc.get(), font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout.get(), desc.get());
    // A value that is not valid UTF-8 (a text converted wrongly on its way
    // here) prints with its bad bytes replaced: as it is, pango would drop
    // the text and cairo would then fail the whole file.
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
      pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
    } else {
      // g_utf8_make_valid returns a new string; pango_layout_set_text copies it, so it is freed
      // straight away.
      gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
      pango_layout_set_text(layout.get(), valid, -1);
      g_free(valid);
    }
    return layout;
  }

  // A text with its top-left corner at x, y. With a width it is aligned in
  // it and kept in it: wrapped (down to `height` when given) or ellipsized
  // on one line, and clipped to it besides, so that no glyph reaches the
  // next item.
  void Text(const std::string& text, const FontSpec& font, double x, double y, double width, double height, Align align,
            bool wrap) {
    // Empty texts, such as missing values or untitled columns, make no layout at all.
    if (text.empty()) return;
    auto layout = MakeLayout(text, font);
    PangoLayout* l = layout.get();
    if (width > 0) {
      // A positive width turns on alignment and keeps the text within it; without one, Text only
      // puts the text on a single line.
      pango_layout_set_width(l, static_cast<int>(width * PANGO_SCALE));
      pango_layout_set_alignment(l, align == Align::Center  ? PANGO_ALIGN_CENTER
                                    : align == Align::Right ? PANGO_ALIGN_RIGHT
                                                            : PANGO_ALIGN_LEFT);
      if (wrap) {
        // Breaks at word boundaries, and within a word only when the word alone is wider than the
        // width.
        pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
        if (height > 0) {
          // Pango applies a maximum height only when ellipsizing is on, so both are set together:
          // lines past the height are dropped and the last one shown ends in an ellipsis.
          pango_layout_set_height(l, static_cast<int>(height * PANGO_SCALE));
          pango_layout_set_ellipsize(l, PANGO_ELLIPSIZE_END);
        }
      } else {
        // Newlines in the value are drawn as glyphs on the same line instead of starting new
        // lines.
        pango_layout_set_single_paragraph_mode(l, TRUE);
        pango_layout_set_ellipsize(l, PANGO_ELLIPSIZE_END);
      }
    } else {
      pango_layout_set_single_paragraph_mode(l, TRUE);
    }
    // Save and restore keep this item's clip from reaching the items drawn after it.
    cairo_save(cr_);
    if (width > 0) {
      // Without a height, the clip runs down to the page's bottom edge; at y 20 on a 297 mm page
      // that is 277 mm.
      cairo_rectangle(cr_, x, y, width, height > 0 ? height : layout_.pageHeight - y);
      cairo_clip(cr_);
    }
    cairo_move_to(cr_, x, y);
    pango_cairo_show_layout(cr_, l);
    cairo_restore(cr_);
  }

  // Places the caption at the field's x, then puts the value in the rest of the width. For
  // example, x 15, width 60 and labelw 12 give a caption clipped to 12 mm and a value at x 27 that
  // is 48 mm wide. When the caption takes the whole width, the value is not drawn.
  void Field(const FieldItem& f, const std::string& value) {
    double valueX = f.x;
    if (!f.caption.empty()) {
      // A measured caption gets the gap added, so the value never touches the caption's last
      // glyph.
      const double captionWidth = f.captionWidth > 0 ? f.captionWidth : TextWidth(f.caption, f.font) + kCaptionGap;
      Text(f.caption, f.font, f.x, f.y, std::min(captionWidth, f.width), 0, Align::Left, false);
      valueX = f.x + captionWidth;
    }
    const double valueWidth = f.x + f.width - valueX;
    if (valueWidth <= 0) return;
    Text(value, f.font, valueX, f.y, valueWidth, f.height, f.align, f.wrap);
  }

  void Rows(const PrintDocument& document, size_t firstRow) {
    const DetailBand& d = layout_.detail;
    double y = d.y;
    // The title row uses the band's font in bold and takes one row height before the first data
    // row.
    if (d.titles) {
      FontSpec bold = d.font;
      bold.bold = true;
      for (const ColumnItem& c : d.columns) Text(c.title, bold, c.x, y, c.width, d.rowHeight, c.align, false);
      y += d.rowHeight;
    }
    // Clamps to the document's row count. With 4 rows per page, 10 rows and firstRow 8, this page
    // draws rows 8 and 9.
    const size_t end = std::min(document.rows.size(), firstRow + static_cast<size_t>(layout_.RowsPerPage()));
    for (size_t r = firstRow; r < end; ++r, y += d.rowHeight)
      for (const ColumnItem& c : d.columns)
        Text(Value(document.rows[r], c.field), d.font, c.x, y, c.width, d.rowHeight, c.align, false);
  }
};

// Calls `page(document, firstRow, pageNo, pages)` for every page of every
// document, in order.
template <class F>
void ForEachPage(const VoucherLayout& layout, const std::vector<PrintDocument>& documents, F page) {
  // The max keeps the step above zero when the band holds no row; DocumentPageCount then returns
  // 1, so only firstRow 0 is used.
  const size_t perPage = static_cast<size_t>(std::max(1, layout.RowsPerPage()));
  for (const PrintDocument& document : documents) {
    const int pages = DocumentPageCount(layout, document);
    // firstRow is the page index times rows per page. Ten rows at 4 per page give 3 pages,
    // starting at rows 0, 4 and 8.
    for (int p = 0; p < pages; ++p) page(document, static_cast<size_t>(p) * perPage, p + 1, pages);
  }
}

const char* Reason(cairo_status_t status) { return cairo_status_to_string(status); }

}  // namespace

int DocumentPageCount(const VoucherLayout& layout, const PrintDocument& document) {
  const int perPage = layout.RowsPerPage();
  // A layout without a detail band, a band that holds no row, or a document without rows still
  // prints one page with its header.
  if (!layout.detail.present || perPage <= 0 || document.rows.empty()) return 1;
  // Rounds up: 10 rows at 4 per page give (10 + 3) / 4 = 3 pages.
  return static_cast<int>((document.rows.size() + perPage - 1) / perPage);
}

bool RenderPdf(const VoucherLayout& layout, const std::vector<PrintDocument>& documents, const PrintContext& context,
               const std::string& path, std::string& error) {
  assert(layout.pageWidth > 0 && layout.pageHeight > 0);
  if (documents.empty()) {
    error = "There is no document to print.";
    return false;
  }
  // Writing under a separate name keeps an existing file at `path` in place until the new one is
  // complete.
  const std::string temporary = path + ".part";
  // About 2.835 points per millimetre, so an A4 page of 210 x 297 mm becomes roughly 595 x 842
  // points.
  const double toPoints = 72.0 / kMmPerInch;
  SurfacePtr surface(
      cairo_pdf_surface_create(temporary.c_str(), layout.pageWidth * toPoints, layout.pageHeight * toPoints));
  // A failed create still returns a surface, one that is in an error state, so its status is
  // checked instead of testing for null.
  cairo_status_t status = cairo_surface_status(surface.get());
  if (status == CAIRO_STATUS_SUCCESS) {
    CairoPtr cr(cairo_create(surface.get()));
    // The scale lets all drawing use the layout's millimetres.
    cairo_scale(cr.get(), toPoints, toPoints);
    PagePainter painter(cr.get(), layout, context);
    ForEachPage(layout, documents, [&](const PrintDocument& d, size_t firstRow, int page, int pages) {
      painter.Paint(d, firstRow, page, pages);
      // Ends the page; the next call draws on a new PDF page, so each page of each document gets
      // its own sheet.
      cairo_show_page(cr.get());
    });
    // Errors are sticky on the context, so one check after all pages covers every drawing call.
    // The status is read before the context is destroyed.
    status = cairo_status(cr.get());
    cr.reset();
    // Finishing writes the rest of the PDF; a write error there shows only in the surface's
    // status.
    cairo_surface_finish(surface.get());
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface.get());
  }
  // The surface is released before the rename, so the file is complete and closed by then.
  surface.reset();
  // A rename failure with a good status is reported as the file there being impossible to replace.
  if (status == CAIRO_STATUS_SUCCESS && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  std::remove(temporary.c_str());
  error = "The PDF file " + path + " cannot be written: " +
          (status == CAIRO_STATUS_SUCCESS ? std::string("it cannot replace the file there") : Reason(status)) + ".";
  return false;
}

// Png breaks out of the switch to the shared return, so a value outside the enum also gets ".png".
const char* ImageExtension(ImageFormat format) {
  switch (format) {
    case ImageFormat::Gif: return ".GIF";
    case ImageFormat::Jpeg: return ".JPG";
    case ImageFormat::Png: break;
  }
  return ".png";
}

namespace {

// Flushes first, so the pixel data reflects every drawing call. Rows are read by stride, which can
// exceed width times 4. Each RGB24 pixel is a 32-bit word whose top byte is unused; the mask keeps
// 0xRRGGBB.
Picture PictureOf(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  Picture picture;
  picture.width = cairo_image_surface_get_width(surface);
  picture.height = cairo_image_surface_get_height(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
  for (int y = 0; y < picture.height; ++y) {
    const auto* line = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < picture.width; ++x) picture.pixels[static_cast<std::size_t>(y) * picture.width + x] = line[x] & 0xFFFFFF;
  }
  return picture;
}

bool WriteWhole(const std::string& file, const std::string& bytes) {
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  // fclose is checked as well, since buffered data is written out when the file closes.
  return std::fclose(out) == 0 && written;
}

}  // namespace

std::vector<std::string> RenderImages(const VoucherLayout& layout, const std::vector<PrintDocument>& documents,
                                      const PrintContext& context, const std::string& basePath, int dpi,
                                      ImageFormat format, std::string& error) {
  assert(layout.pageWidth > 0 && layout.pageHeight > 0);
  std::vector<std::string> written;
  if (documents.empty()) {
    error = "There is no document to print.";
    return written;
  }
  if (dpi < 10 || dpi > 600) {
    error = "The image resolution " + std::to_string(dpi) + " dpi is outside 10..600.";
    return written;
  }
  // At 150 dpi this is about 5.906 pixels per mm; a 210 mm width becomes ceil(1240.2) = 1241
  // pixels.
  const double toPixels = dpi / kMmPerInch;
  const int width = static_cast<int>(std::ceil(layout.pageWidth * toPixels));
  const int height = static_cast<int>(std::ceil(layout.pageHeight * toPixels));
  bool failed = false;
  ForEachPage(layout, documents, [&](const PrintDocument& d, size_t firstRow, int page, int pages) {
    // ForEachPage cannot stop early, so the pages after a failure return at once.
    if (failed) return;
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    cairo_status_t status = cairo_surface_status(surface.get());
    if (status == CAIRO_STATUS_SUCCESS) {
      CairoPtr cr(cairo_create(surface.get()));
      // A new image surface starts out zeroed, which in RGB24 is black, so the page is painted
      // white before the scale is set.
      cairo_set_source_rgb(cr.get(), 1, 1, 1);
      cairo_paint(cr.get());
      cairo_scale(cr.get(), toPixels, toPixels);
      PagePainter(cr.get(), layout, context).Paint(d, firstRow, page, pages);
      status = cairo_status(cr.get());
    }
    // Files are numbered across all documents from how many were written so far; the first page of
    // a second document after 3 files is "-4".
    const std::string file = basePath + "-" + std::to_string(written.size() + 1) + ImageExtension(format);
    std::string why;
    if (status != CAIRO_STATUS_SUCCESS) why = Reason(status);
    else if (format == ImageFormat::Png) {
      status = cairo_surface_write_to_png(surface.get(), file.c_str());
      if (status != CAIRO_STATUS_SUCCESS) why = Reason(status);
    } else {
      std::string bytes;
      const Picture picture = PictureOf(surface.get());
      // Each encoder sets `why` itself when it fails; JPEG is written at quality 90.
      const bool encoded = format == ImageFormat::Gif ? EncodeGif(picture, bytes, why) : EncodeJpeg(picture, 90, bytes, why);
      if (encoded && !WriteWhole(file, bytes)) why = "the file cannot be written";
    }
    if (!why.empty()) {
      // Removes any partial file at this page's name before reporting it.
      std::remove(file.c_str());
      error = "The page image " + file + " cannot be written: " + why + ".";
      failed = true;
      return;
    }
    written.push_back(file);
  });
  if (failed) {
    // A failed render leaves none of its earlier page files behind.
    for (const std::string& file : written) std::remove(file.c_str());
    written.clear();
  }
  return written;
}

// The order matters: pango's default font map is dropped first, then cairo's static data, and
// fontconfig is finalized last.
void ReleaseRenderCaches() {
  pango_cairo_font_map_set_default(nullptr);
  cairo_debug_reset_static_data();
  FcFini();
}

}  // namespace hostprint
