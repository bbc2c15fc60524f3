/*
 * Builds the two character tables of the client's Language file and renders them as INI text. Each
 * table entry maps one double-byte character of one code page to its counterpart in the other
 * script and code page. BuildLanguageTables walks every index, turns it into a lead/trail byte
 * pair with Big5PairAt or GbPairAt, and MapPair converts that pair through UTF-16 and UTF-8 with
 * OpenCC and back. ConvertScript shares one mutex-guarded cache of open OpenCC conversions for the
 * whole process. An index with no valid pair, or whose character has no single-character answer,
 * stays 0.
 */
#include "LanguageTable.h"

#include <opencc/opencc.h>

#include <map>
#include <mutex>
#include <stdexcept>

#include "platform/core/CodePage.h"

namespace corvane::tools {

namespace {

// Converts one character (given as a pair in code page `from`) to the
// other script and code page `to`; 0 when any step has no answer.
std::uint16_t MapPair(unsigned char lead, unsigned char trail, unsigned from, unsigned to,
                      const char* config) {
  char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
  bool replaced = false;
  std::u16string wide = platform::ToWide(std::string_view(pair, 2), from, &replaced);
  // A pair that decodes with a replacement, or to anything but one UTF-16 unit (a surrogate pair
  // included), has no table entry.
  if (replaced || wide.size() != 1) return 0;
  std::string converted = ConvertScript(platform::WideToUtf8(wide), config);
  std::u16string target = platform::Utf8ToWide(converted);
  // A conversion giving several characters cannot be stored in one table cell, so it counts as no
  // answer.
  if (target.size() != 1) return 0;
  std::string bytes = platform::FromWide(target, to, &replaced);
  if (replaced || bytes.size() != 2) return 0;
  // The lead byte goes high: bytes 0xA4 and 0x40 give 0xA440.
  return static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[0]) << 8) |
                                    static_cast<unsigned char>(bytes[1]));
}

// Only the low four bits are used, so callers pass shifted codes unmasked: Hex(0xA440 >> 8) sees
// 0xA4 and gives '4'.
char Hex(unsigned v) { return "0123456789ABCDEF"[v & 15]; }

}  // namespace

namespace {

// The conversions opened so far; closed when the process ends.
class OpenConversions {
 public:
  ~OpenConversions() {
    for (auto& [name, od] : open_) opencc_close(od);
  }
  opencc_t Get(const char* config) {
    auto it = open_.find(config);
    if (it != open_.end()) return it->second;
    opencc_t od = opencc_open(config);
    // opencc_open reports failure as (opencc_t)-1, not as null.
    if (od == reinterpret_cast<opencc_t>(-1))
      throw std::runtime_error(std::string("cannot open the character conversion ") + config);
    // Cached under the configuration name, so each conversion opens once per process and is closed
    // by the destructor.
    return open_.emplace(config, od).first->second;
  }

 private:
  std::map<std::string, opencc_t> open_;
};

}  // namespace

std::string ConvertScript(const std::string& utf8, const char* config) {
  static std::mutex mutex;
  static OpenConversions conversions;
  // The lock covers both the cache lookup and the conversion, so concurrent callers neither open a
  // conversion twice nor share one at the same time.
  std::lock_guard<std::mutex> lock(mutex);
  char* out = opencc_convert_utf8(conversions.Get(config), utf8.data(), utf8.size());
  // When OpenCC gives no result, the text comes back unchanged.
  if (out == nullptr) return utf8;
  std::string result(out);
  opencc_convert_utf8_free(out);
  return result;
}

bool GbPairAt(int index, unsigned char& lead, unsigned char& trail) {
  if (index < 0) return false;
  // 94 trail bytes per lead from 0xA1: index 95 gives lead 0xA2, trail 0xA2; leads 0xAA to 0xAF
  // are refused.
  if (index <= 8177) {
    lead = static_cast<unsigned char>(0xA1 + index / 94);
    trail = static_cast<unsigned char>(0xA1 + index % 94);
    return (lead <= 0xA9 || lead >= 0xB0);
  }
  if (index <= 14289) {
    // 191 trail bytes per lead from 0x40: index 8178 gives lead 0x81, trail 0x40; trail 0x7F is
    // refused.
    lead = static_cast<unsigned char>(0x81 + (index - 8178) / 191);
    trail = static_cast<unsigned char>(0x40 + (index - 8178) % 191);
    return trail != 0x7F;
  }
  if (index <= 22534) {
    lead = static_cast<unsigned char>(0xAA + (index - 14290) / 97);
    trail = static_cast<unsigned char>(0x40 + (index - 14290) % 97);
    return trail != 0x7F;
  }
  if (index <= 22728) {
    lead = static_cast<unsigned char>(0xA8 + (index - 22535) / 97);
    trail = static_cast<unsigned char>(0x40 + (index - 22535) % 97);
    return trail != 0x7F;
  }
  return false;
}

bool Big5PairAt(int index, unsigned char& lead, unsigned char& trail) {
  if (index < 0 || index >= kBig5TableSize) return false;
  lead = static_cast<unsigned char>(0xA1 + index / 157);
  int offset = index % 157;
  // 157 trail bytes per lead, the first 63 from 0x40 and the rest from 0xA1: index 200 gives lead
  // 0xA2, offset 43, trail 0x6B.
  trail = static_cast<unsigned char>(offset < 63 ? 0x40 + offset : 0xA1 + (offset - 63));
  return true;
}

LanguageTables BuildLanguageTables() {
  LanguageTables tables;
  tables.big5.resize(kBig5TableSize);
  tables.gb.resize(kGbTableSize);
  unsigned char l = 0, t = 0;
  for (int i = 0; i < kBig5TableSize; ++i)
    if (Big5PairAt(i, l, t)) tables.big5[static_cast<std::size_t>(i)] = MapPair(l, t, 950, 936, "tw2s.json");
  for (int j = 0; j < kGbTableSize; ++j)
    if (GbPairAt(j, l, t)) tables.gb[static_cast<std::size_t>(j)] = MapPair(l, t, 936, 950, "s2tw.json");
  return tables;
}

std::string LanguageFileText(const LanguageTables& tables) {
  std::string out = "[BIG5]\r\n";
  auto entry = [&out](const char* prefix, std::size_t i, std::uint16_t code) {
    out += prefix;
    out += std::to_string(i);
    out += "=$";
    // Four hex digits, high nibble first: code 0xA440 at index 3 writes "BIG5_3=$A440".
    out += Hex(code >> 12);
    out += Hex(code >> 8);
    out += Hex(code >> 4);
    out += Hex(code);
    out += "\r\n";
  };
  for (std::size_t i = 0; i < tables.big5.size(); ++i) entry("BIG5_", i, tables.big5[i]);
  out += "[GB]\r\n";
  for (std::size_t j = 0; j < tables.gb.size(); ++j) entry("GB_", j, tables.gb[j]);
  return out;
}

}  // namespace corvane::tools
