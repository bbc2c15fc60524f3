/*
 * Measures the pixel size of one line of code-page text with one FreeType face that all callers
 * share behind a single mutex. The face opens lazily: the default file is read on the first Face
 * call, unless SetTextMetricsFontFile opened another file first. MeasureText decodes the bytes to
 * UTF-16 with ToWide and walks the code points. It adds up each glyph's rounded advance at the
 * requested size, and returns a per-byte estimate when no usable face exists. The TFont overload
 * takes the code page from the font's charset.
 */
#include "platform/ui/TextMetrics.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <mutex>

#include "platform/core/CodePage.h"

namespace platform {

namespace {

constexpr const char* kDefaultFontFile = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

// The one face every text is measured with; opened on first use.
class FontFace {
 public:
  ~FontFace() { Close(); }

  bool Open(const std::string& path) {
    Close();
    // Set even when opening fails, so Face never retries the default file after a failed attempt;
    // only another SetTextMetricsFontFile call opens a file again.
    tried_ = true;
    if (FT_Init_FreeType(&library_) != 0) {
      library_ = nullptr;
      return false;
    }
    if (FT_New_Face(library_, path.c_str(), 0, &face_) != 0) {
      face_ = nullptr;
      return false;
    }
    return true;
  }
  FT_Face Face() {
    if (!tried_) Open(kDefaultFontFile);
    return face_;
  }

 private:
  void Close() {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
    face_ = nullptr;
    library_ = nullptr;
  }

  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  bool tried_ = false;
};

std::mutex& FaceMutex() {
  static std::mutex m;
  return m;
}

FontFace& TheFace() {
  static FontFace face;
  return face;
}

int PixelsOf(int height) {
  const int pixels = std::abs(height);
  // Heights -16 and 16 both give 16 pixels; 0 gives 13.
  return pixels == 0 ? 13 : pixels;
}

// The code points of UTF-16 text (an unpaired surrogate stands for itself).
template <typename S, typename F>
void ForEachCodePoint(const S& text, F f) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      // The pair 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and i skips past
      // the low half.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    f(c);
  }
}

}  // namespace

unsigned CodePageOfCharset(int charset) {
  switch (charset) {
    case GB2312_CHARSET: return 936;
    case CHINESEBIG5_CHARSET: return 950;
    default: return ProcessCodePage();
  }
}

bool SetTextMetricsFontFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(FaceMutex());
  return TheFace().Open(path);
}

std::string DefaultTextMetricsFontFile() { return kDefaultFontFile; }

bool TextMetricsHaveFont() {
  std::lock_guard<std::mutex> lock(FaceMutex());
  return TheFace().Face() != nullptr;
}

TTextSize MeasureText(const AnsiString& text, const AnsiString& fontName, int height, TFontStyles style,
                      unsigned codePage) {
  (void)fontName;  // every font is drawn with the one face
  const int pixels = PixelsOf(height);
  std::lock_guard<std::mutex> lock(FaceMutex());
  FT_Face face = TheFace().Face();
  // A failed size change also takes the estimate; at 16 pixels, 10 bytes measure 80 by 18.
  if (!face || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) != 0) {
    return {static_cast<int>(text.Length()) * ((pixels + 1) / 2), pixels + 2};
  }
  const bool bold = style.Contains(fsBold);
  long width = 0;
  ForEachCodePoint(ToWide(text.Bytes(), codePage), [&](char32_t c) {
    const FT_UInt glyph = FT_Get_Char_Index(face, c);
    if (glyph != 0 && FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) == 0) {
      // Advances are 26.6 fixed point; adding 32 before the shift rounds to the nearest pixel, so
      // 832 gives 13 and 864 (13.5) gives 14.
      width += (face->glyph->advance.x + 32) >> 6;
    } else {
      // A character the face lacks takes a full or half cell.
      width += c >= 0x2E80 ? pixels : (pixels + 1) / 2;
    }
    if (bold) ++width;
  });
  const FT_Size_Metrics& m = face->size->metrics;
  // Ascender minus descender, in 26.6 units, rounded up to whole pixels.
  const int lineHeight = static_cast<int>((m.ascender - m.descender + 63) >> 6);
  return {static_cast<int>(width), lineHeight};
}

TTextSize MeasureText(const AnsiString& text, const TFont& font) {
  return MeasureText(text, font.Name(), font.Height(), font.Style(), CodePageOfCharset(font.Charset()));
}

}  // namespace platform
