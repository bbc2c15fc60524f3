/*
 * Parses an entry mask once into a list of positions, plus a kept-literals flag and a blank
 * character. Each position is a literal or a character class, together with the letter case in
 * force. The other methods walk a text against that list index by index. Texts are split into
 * characters by the process code page, so a double-byte character takes one position.
 */
#include "platform/data/EditMask.h"

#include "platform/core/CodePage.h"
#include "platform/core/DateTime.h"

namespace platform {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The characters of a text, each one or two bytes.
std::vector<std::string_view> Characters(const AnsiString& text) {
  std::vector<std::string_view> out;
  std::string_view s = text.View();
  unsigned cp = ProcessCodePage();
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = CharLength(cp, s, i);
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace

TEditMask::TEditMask(const AnsiString& mask) {
  std::string_view s = mask.View();
  Case letterCase = Case::Keep;
  std::size_t i = 0;
  // Only the picture before the first ";" becomes positions. Case markers, "!" and a backslash at
  // the very end add none.
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c == ';') break;
    switch (c) {
      case '\\':
        if (i + 1 < s.size()) positions_.push_back({Kind::Literal, s[++i], letterCase});
        break;
      case '>':
        letterCase = Case::Upper;
        break;
      case '<':
        if (i + 1 < s.size() && s[i + 1] == '>') {
          letterCase = Case::Keep;
          ++i;
        } else {
          letterCase = Case::Lower;
        }
        break;
      case '!': break;
      case '0': positions_.push_back({Kind::Digit, 0, letterCase}); break;
      case '9': positions_.push_back({Kind::DigitOpt, 0, letterCase}); break;
      case '#': positions_.push_back({Kind::DigitSign, 0, letterCase}); break;
      case 'L': positions_.push_back({Kind::Letter, 0, letterCase}); break;
      case 'l': positions_.push_back({Kind::LetterOpt, 0, letterCase}); break;
      case 'A': positions_.push_back({Kind::AlnumReq, 0, letterCase}); break;
      case 'a': positions_.push_back({Kind::AlnumOpt, 0, letterCase}); break;
      case 'C': positions_.push_back({Kind::AnyReq, 0, letterCase}); break;
      case 'c': positions_.push_back({Kind::AnyOpt, 0, letterCase}); break;
      // The separators are read from the format settings when the mask is built, not when it is
      // applied.
      case ':': positions_.push_back({Kind::Literal, FormatSettings().TimeSeparator, letterCase}); break;
      case '/': positions_.push_back({Kind::Literal, FormatSettings().DateSeparator, letterCase}); break;
      default: positions_.push_back({Kind::Literal, c, letterCase}); break;
    }
  }
  // ";1; " : literals kept, blank character.
  if (i < s.size() && s[i] == ';') {
    ++i;
    // Only one character of the second section is read: anything but "0" keeps literals, and an
    // empty section (";;") leaves the default of keeping them. Example: "99:99;1; " gives five
    // positions, literals kept, blank ' '.
    if (i < s.size() && s[i] != ';') saveLiterals_ = s[i++] != '0';
    if (i < s.size() && s[i] == ';') {
      ++i;
      if (i < s.size()) blank_ = s[i];
    }
  }
}

AnsiString TEditMask::Template() const {
  AnsiString out;
  for (const Position& p : positions_) out += p.kind == Kind::Literal ? p.literal : blank_;
  return out;
}

bool TEditMask::Accepts(const Position& p, std::string_view ch) const {
  // A position counts as empty when no character is there or it holds the blank character or a
  // space. Required classes reject empty and optional ones accept it. A two-byte character fits
  // only "C" and "c".
  bool blank = ch.empty() || (ch.size() == 1 && (ch[0] == blank_ || ch[0] == ' '));
  char c = ch.size() == 1 ? ch[0] : '\0';
  switch (p.kind) {
    case Kind::Literal: return ch.size() == 1 && c == p.literal;
    case Kind::Digit: return ch.size() == 1 && IsDigit(c);
    case Kind::DigitOpt: return blank || (ch.size() == 1 && IsDigit(c));
    case Kind::DigitSign: return blank || (ch.size() == 1 && (IsDigit(c) || c == '+' || c == '-'));
    case Kind::Letter: return ch.size() == 1 && IsLetter(c);
    case Kind::LetterOpt: return blank || (ch.size() == 1 && IsLetter(c));
    case Kind::AlnumReq: return ch.size() == 1 && (IsLetter(c) || IsDigit(c));
    case Kind::AlnumOpt: return blank || (ch.size() == 1 && (IsLetter(c) || IsDigit(c)));
    case Kind::AnyReq: return !blank;
    case Kind::AnyOpt: return true;
  }
  return false;
}

bool TEditMask::Admits(std::string_view ch) const {
  // Optional positions accept a blank, so a space is admitted by any picture with at least one
  // optional position.
  for (const Position& p : positions_)
    if (Accepts(p, ch)) return true;
  return false;
}

bool TEditMask::IsBlank(const AnsiString& maskedText) const {
  std::vector<std::string_view> chars = Characters(maskedText);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    // Literal positions are skipped whatever they hold. Characters past the picture must be blank
    // too, and an empty text counts as blank.
    if (i < positions_.size() && positions_[i].kind == Kind::Literal) continue;
    if (!(chars[i].size() == 1 && (chars[i][0] == blank_ || chars[i][0] == ' '))) return false;
  }
  return true;
}

bool TEditMask::Fits(const AnsiString& maskedText) const {
  if (positions_.empty()) return true;
  std::vector<std::string_view> chars = Characters(maskedText);
  // Missing trailing characters count as empty: literals and optional positions pass, and required
  // ones fail. Example: "12:3" fits "99:99" but not "00:00".
  if (chars.size() > positions_.size()) return false;
  for (std::size_t i = 0; i < positions_.size(); ++i) {
    std::string_view ch = i < chars.size() ? chars[i] : std::string_view();
    if (positions_[i].kind == Kind::Literal && ch.empty()) continue;
    if (!Accepts(positions_[i], ch)) return false;
  }
  return true;
}

AnsiString TEditMask::Apply(const AnsiString& value) const {
  std::vector<std::string_view> chars = Characters(value);
  std::size_t next = 0;
  AnsiString out;
  // Input characters are taken only by non-literal positions and are laid in without checking
  // their class. Surplus input is dropped and missing input becomes the blank. Example: ">LL-00"
  // with "ab12" gives "AB-12".
  for (const Position& p : positions_) {
    if (p.kind == Kind::Literal) {
      out += p.literal;
      continue;
    }
    if (next >= chars.size()) {
      out += blank_;
      continue;
    }
    std::string_view ch = chars[next++];
    if (ch.size() == 1 && p.letterCase != Case::Keep && IsLetter(ch[0])) {
      char c = ch[0];
      // The character is already known to be an ASCII letter, so shifting by 32 switches its case.
      // A letter already in the wanted case is left alone.
      if (p.letterCase == Case::Upper && c >= 'a') c = static_cast<char>(c - 32);
      if (p.letterCase == Case::Lower && c <= 'Z') c = static_cast<char>(c + 32);
      out += c;
    } else {
      out += AnsiString(ch.data(), ch.size());
    }
  }
  return out;
}

AnsiString TEditMask::StripLiterals(const AnsiString& maskedText) const {
  std::vector<std::string_view> chars = Characters(maskedText);
  AnsiString out;
  for (std::size_t i = 0; i < chars.size(); ++i)
    if (i >= positions_.size() || positions_[i].kind != Kind::Literal) out += AnsiString(chars[i].data(), chars[i].size());
  return out;
}

}  // namespace platform
