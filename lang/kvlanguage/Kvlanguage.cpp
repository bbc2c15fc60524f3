// Kvlanguage.so: GB/BIG5 conversion by the simplified/traditional character
// conversion and the code pages.
//
// The two script conversions ("s2tw" and "tw2s") are opened once per
// process, on first use, and used under one lock (a conversion object is not
// safe to share between threads). They work on UTF-8; iconv decodes and
// encodes the code pages around them. The Taiwan forms are used on purpose:
// they keep the words a traditional-Chinese user of the system expects
// (审核 becomes 審核, where the general traditional form would give 審覈).
#include "Kvlanguage.h"

#include <iconv.h>
#include <opencc/opencc.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

namespace {

constexpr const char* kGbCodePage = "CP936";
constexpr const char* kBig5CodePage = "CP950";

// Converts between a code page and UTF-8. Bytes that form no character of
// the source become "?" one byte at a time (so a bad lead byte does not take
// the following character with it); characters the target lacks become "?".
bool Recode(std::string_view in, const char* from, const char* to, std::string& out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  const bool fromUtf8 = std::strcmp(from, "UTF-8") == 0;
  out.clear();
  out.reserve(in.size() * 2 + 4);
  char* src = const_cast<char*>(in.data());
  std::size_t srcLeft = in.size();
  char buffer[512];
  while (srcLeft > 0) {
    char* dst = buffer;
    std::size_t dstLeft = sizeof buffer;
    std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    if (r != static_cast<std::size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL: one replacement, then step over the offending input.
    out.push_back('?');
    std::size_t skip = 1;
    if (fromUtf8) {
      unsigned char lead = static_cast<unsigned char>(*src);
      skip = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      if (skip > srcLeft) skip = srcLeft;
    }
    src += skip;
    srcLeft -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  // Flush the shift state (none for these code pages, but cheap).
  char* dst = buffer;
  std::size_t dstLeft = sizeof buffer;
  iconv(cd, nullptr, nullptr, &dst, &dstLeft);
  out.append(buffer, static_cast<std::size_t>(dst - buffer));
  iconv_close(cd);
  return true;
}

class ScriptConversions {
 public:
  ~ScriptConversions() {
    if (Opened(toTraditional_)) opencc_close(toTraditional_);
    if (Opened(toSimplified_)) opencc_close(toSimplified_);
  }

  // Converts UTF-8 text; false when the conversion cannot be opened.
  bool Convert(bool traditional, const std::string& utf8, std::string& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    opencc_t& od = traditional ? toTraditional_ : toSimplified_;
    if (!Opened(od)) {
      if (tried_[traditional]) return false;
      tried_[traditional] = true;
      od = opencc_open(traditional ? "s2tw.json" : "tw2s.json");
      if (!Opened(od)) return false;
    }
    char* converted = opencc_convert_utf8(od, utf8.data(), utf8.size());
    if (converted == nullptr) return false;
    out.assign(converted);
    opencc_convert_utf8_free(converted);
    return true;
  }

 private:
  static bool Opened(opencc_t od) { return od != nullptr && od != reinterpret_cast<opencc_t>(-1); }

  std::mutex mutex_;
  opencc_t toTraditional_ = nullptr;
  opencc_t toSimplified_ = nullptr;
  bool tried_[2] = {false, false};
};

ScriptConversions& Conversions() {
  static ScriptConversions conversions;
  return conversions;
}

// GB to BIG5 (toBig5) or back; false when a step cannot be opened.
bool ConvertText(std::string_view text, bool toBig5, std::string& out) {
  std::string utf8, mapped;
  if (!Recode(text, toBig5 ? kGbCodePage : kBig5CodePage, "UTF-8", utf8)) return false;
  if (!Conversions().Convert(toBig5, utf8, mapped)) return false;
  return Recode(mapped, "UTF-8", toBig5 ? kBig5CodePage : kGbCodePage, out);
}

int ConvertInto(const char* text, int length, char* out, int outSize, bool toBig5) {
  if (length <= 0 || text == nullptr) return 0;
  std::string result;
  if (!ConvertText(std::string_view(text, static_cast<std::size_t>(length)), toBig5, result)) return -1;
  if (out != nullptr && outSize > 0)
    std::memcpy(out, result.data(), result.size() < static_cast<std::size_t>(outSize) ? result.size()
                                                                                      : static_cast<std::size_t>(outSize));
  return static_cast<int>(result.size());
}

// One double-byte character of the source code page to the target's code;
// 0 when it does not map to exactly one double-byte character.
unsigned ConvertChar(unsigned code, bool toBig5) {
  if (code < 0x8100 || code > 0xFFFF) return 0;
  const char pair[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  std::string utf8, mapped, bytes;
  // The pair must be one character of the source.
  if (!Recode(std::string_view(pair, 2), toBig5 ? kGbCodePage : kBig5CodePage, "UTF-8", utf8)) return 0;
  if (utf8.find('?') != std::string::npos) return 0;
  if (!Conversions().Convert(toBig5, utf8, mapped)) return 0;
  if (!Recode(mapped, "UTF-8", toBig5 ? kBig5CodePage : kGbCodePage, bytes)) return 0;
  if (bytes.size() != 2 || bytes.find('?') != std::string::npos) return 0;
  return (static_cast<unsigned char>(bytes[0]) << 8) | static_cast<unsigned char>(bytes[1]);
}

// The table positions of the mapping file.
constexpr int kGbTableSize = 22729;
constexpr int kBig5TableSize = 157 * 94;

unsigned GbCodeAt(int index) {
  int lead, trail;
  if (index <= 8177) {
    lead = 0xA1 + index / 94;
    trail = 0xA1 + index % 94;
    if (lead > 0xA9 && lead < 0xB0) return 0;
  } else if (index <= 14289) {
    lead = 0x81 + (index - 8178) / 191;
    trail = 0x40 + (index - 8178) % 191;
  } else if (index <= 22534) {
    lead = 0xAA + (index - 14290) / 97;
    trail = 0x40 + (index - 14290) % 97;
  } else {
    lead = 0xA8 + (index - 22535) / 97;
    trail = 0x40 + (index - 22535) % 97;
  }
  if (trail == 0x7F) return 0;
  return static_cast<unsigned>(lead * 256 + trail);
}

unsigned Big5CodeAt(int index) {
  int lead = 0xA1 + index / 157;
  int offset = index % 157;
  int trail = offset < 63 ? 0x40 + offset : 0xA1 + (offset - 63);
  return static_cast<unsigned>(lead * 256 + trail);
}

void AppendEntry(std::string& out, const char* prefix, int index, unsigned code) {
  char line[32];
  std::snprintf(line, sizeof line, "%s%d=$%04X\r\n", prefix, index, code & 0xFFFF);
  out += line;
}

}  // namespace

extern "C" {

KVLANGUAGE_EXPORT int GBtoBIG5(const char* text, int length, char* out, int outSize) {
  return ConvertInto(text, length, out, outSize, true);
}

KVLANGUAGE_EXPORT int BIG5toGB(const char* text, int length, char* out, int outSize) {
  return ConvertInto(text, length, out, outSize, false);
}

KVLANGUAGE_EXPORT unsigned GetBIG5Data(unsigned gbCode) { return ConvertChar(gbCode, true); }

KVLANGUAGE_EXPORT unsigned GetGBData(unsigned big5Code) { return ConvertChar(big5Code, false); }

KVLANGUAGE_EXPORT int SaveOrder(const char* fileName) {
  if (fileName == nullptr) return -1;
  std::string utf8;
  if (!Conversions().Convert(true, "a", utf8) || !Conversions().Convert(false, "a", utf8)) return -1;
  std::string text = "[BIG5]\r\n";
  for (int i = 0; i < kBig5TableSize; ++i) AppendEntry(text, "BIG5_", i, ConvertChar(Big5CodeAt(i), false));
  text += "[GB]\r\n";
  for (int j = 0; j < kGbTableSize; ++j) {
    unsigned code = GbCodeAt(j);
    AppendEntry(text, "GB_", j, code ? ConvertChar(code, true) : 0);
  }
  std::FILE* f = std::fopen(fileName, "wb");
  if (f == nullptr) return -1;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = std::fclose(f) == 0 && ok;
  return ok ? 0 : -1;
}

}  // extern "C"
