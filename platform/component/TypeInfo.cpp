/*
 * Builds immutable type descriptions through named factories, each filling only the fields its
 * kind uses, and converts ordinal values to and from text by switching on the kind. A set reaches
 * its element enumeration through a stored pointer, so the element type must outlive the set type.
 * The built-in types are function-local statics, created on first call and kept for the life of
 * the process.
 */
#include "platform/component/TypeInfo.h"

#include <cassert>
#include <limits>

#include "platform/core/FloatFormat.h"

namespace platform {

// The identifier map may hold values outside min..max, because OrdinalFromText accepts a map
// identifier before it checks the range.
TTypeInfo TTypeInfo::Integer(const char* name, std::int64_t minValue, std::int64_t maxValue,
                             std::vector<TIdentMapEntry> identifiers) {
  TTypeInfo t(name, TTypeKind::tkInteger);
  t.min_ = minValue;
  t.max_ = maxValue;
  t.identMap_ = std::move(identifiers);
  return t;
}

// Ordinals follow list order, so {"False", "True"} gives False 0, True 1 and the range 0..1. The
// limit of 64 names keeps every ordinal a valid bit of a 64-bit set.
TTypeInfo TTypeInfo::Enumeration(const char* name, std::initializer_list<const char*> identifiers) {
  TTypeInfo t(name, TTypeKind::tkEnumeration);
  for (const char* id : identifiers) t.names_.emplace_back(id);
  assert(!t.names_.empty() && t.names_.size() <= 64);
  t.min_ = 0;
  t.max_ = static_cast<std::int64_t>(t.names_.size()) - 1;
  return t;
}

TTypeInfo TTypeInfo::Set(const char* name, const TTypeInfo& elementType) {
  assert(elementType.Kind() == TTypeKind::tkEnumeration);
  TTypeInfo t(name, TTypeKind::tkSet);
  // Only the address is kept, so elementType needs static storage duration, like the built-ins
  // below.
  t.element_ = &elementType;
  return t;
}

TTypeInfo TTypeInfo::Class(const char* name, const TClassInfo* classInfo) {
  TTypeInfo t(name, TTypeKind::tkClass);
  t.class_ = classInfo;
  return t;
}

TTypeInfo TTypeInfo::Method(const char* name, const std::type_info& signature) {
  TTypeInfo t(name, TTypeKind::tkMethod);
  t.signature_ = &signature;
  return t;
}

TTypeInfo TTypeInfo::Simple(const char* name, TTypeKind kind) {
  // Only characters get a range, the byte values 0..255; float and string types keep 0..0.
  assert(kind == TTypeKind::tkChar || kind == TTypeKind::tkFloat || kind == TTypeKind::tkString);
  TTypeInfo t(name, kind);
  if (kind == TTypeKind::tkChar) {
    t.min_ = 0;
    t.max_ = 255;
  }
  return t;
}

// Sets count as ordinal because their value travels as a 64-bit mask in the same int64 as other
// ordinals.
bool TTypeInfo::IsOrdinal() const {
  return kind_ == TTypeKind::tkInteger || kind_ == TTypeKind::tkChar || kind_ == TTypeKind::tkEnumeration ||
         kind_ == TTypeKind::tkSet;
}

AnsiString TTypeInfo::EnumName(std::int64_t ordinal) const {
  // An ordinal outside the names gives empty text, which OrdinalToText replaces with the decimal
  // number.
  if (ordinal < 0 || ordinal >= static_cast<std::int64_t>(names_.size())) return AnsiString();
  return names_[static_cast<std::size_t>(ordinal)];
}

std::int64_t TTypeInfo::EnumValue(const AnsiString& identifier) const {
  // This is a linear scan. When names are equal apart from case, the first position wins.
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (SameText(names_[i], identifier)) return static_cast<std::int64_t>(i);
  return -1;
}

bool TTypeInfo::IdentToInt(const AnsiString& identifier, std::int64_t& value) const {
  for (const TIdentMapEntry& e : identMap_)
    if (SameText(AnsiString(e.Name), identifier)) {
      value = e.Value;
      return true;
    }
  return false;
}

bool TTypeInfo::IntToIdent(std::int64_t value, AnsiString& identifier) const {
  // When several identifiers share a value, the first in map order is written.
  for (const TIdentMapEntry& e : identMap_)
    if (e.Value == value) {
      identifier = e.Name;
      return true;
    }
  return false;
}

AnsiString TTypeInfo::OrdinalToText(std::int64_t value) const {
  switch (kind_) {
    case TTypeKind::tkInteger: {
      AnsiString id;
      if (IntToIdent(value, id)) return id;
      return IntToStr(value);
    }
    case TTypeKind::tkChar:
      return AnsiString(1, static_cast<char>(value));
    case TTypeKind::tkEnumeration: {
      AnsiString id = EnumName(value);
      return id.IsEmpty() ? IntToStr(value) : id;
    }
    case TTypeKind::tkSet: {
      AnsiString text = "[";
      bool first = true;
      // Bits at or beyond the element count are not written. For example, value 5 (bits 0 and 2)
      // over identifiers a, b, c gives "[a,c]", and 0 gives "[]".
      for (int i = 0; i < element_->EnumCount() && i < 64; ++i) {
        if ((static_cast<std::uint64_t>(value) & (std::uint64_t{1} << i)) == 0) continue;
        if (!first) text += ',';
        text += element_->EnumName(i);
        first = false;
      }
      return text + "]";
    }
    default:
      assert(false && "not an ordinal type");
      return AnsiString();
  }
}

namespace {

// StrToInt's forms. A type of 32 bits reads hexadecimal at the full
// width, as the class library does ("$80000005" is a system colour).
bool ReadNumber(const AnsiString& text, std::int64_t& value, std::int64_t minValue, std::int64_t maxValue) {
  // The parser is picked by the range: a range within 32 bits, such as Integer's, uses
  // TryStrToInt, and wider ranges use TryStrToInt64. The caller still checks the result against
  // the range.
  if (minValue >= std::numeric_limits<std::int32_t>::min() && maxValue <= std::numeric_limits<std::int32_t>::max()) {
    int v = 0;
    if (!TryStrToInt(text, v)) return false;
    value = v;
    return true;
  }
  return TryStrToInt64(text, value);
}

// The first byte must be an ASCII letter or "_", and later bytes may also be digits. So "clRed"
// passes, while "12", "$FF" and "-1" do not.
bool IsIdentifier(const AnsiString& text) {
  if (text.IsEmpty()) return false;
  for (std::size_t i = 1; i <= text.Length(); ++i) {
    const unsigned char c = text.ByteAt(i);
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    const bool digit = c >= '0' && c <= '9';
    if (!(letter || (digit && i > 1))) return false;
  }
  return true;
}

}  // namespace

bool TTypeInfo::OrdinalFromText(const AnsiString& text, std::int64_t& value) const {
  // A character is read before trimming, so a single blank or control byte stays a valid value.
  if (kind_ == TTypeKind::tkChar) {
    if (text.Length() != 1) return false;
    value = text.ByteAt(1);
    return true;
  }
  const AnsiString t = Trim(text);
  switch (kind_) {
    case TTypeKind::tkInteger: {
      std::int64_t v = 0;
      if (IdentToInt(t, v)) {
        value = v;
        return true;
      }
      // An identifier the map does not know is rejected instead of being handed to the number
      // parser.
      if (IsIdentifier(t) || !ReadNumber(t, v, min_, max_)) return false;
      if (v < min_ || v > max_) return false;
      value = v;
      return true;
    }
    case TTypeKind::tkEnumeration: {
      const std::int64_t byName = EnumValue(t);
      if (byName >= 0) {
        value = byName;
        return true;
      }
      std::int64_t v = 0;
      if (!ReadNumber(t, v, min_, max_) || v < min_ || v > max_) return false;
      value = v;
      return true;
    }
    case TTypeKind::tkSet: {
      AnsiString body = t;
      // Brackets are optional, but an opening "[" needs a closing "]" as the last byte, and both
      // are cut off. "[" alone fails.
      if (!body.IsEmpty() && body[1] == '[') {
        if (body[body.Length()] != ']') return false;
        body = body.SubString(2, body.Length() - 2);
      }
      std::uint64_t bits = 0;
      const std::string& bytes = body.Bytes();
      std::size_t start = 0;
      // A blank or empty body is the empty set, value 0, so both "" and "[]" read as no elements.
      if (!Trim(body).IsEmpty()) {
        while (true) {
          const std::size_t comma = bytes.find(',', start);
          const AnsiString element =
              Trim(AnsiString::FromBytes(std::string_view(bytes).substr(start, comma == std::string::npos
                                                                                  ? std::string::npos
                                                                                  : comma - start)));
          // Each comma-separated piece is trimmed and must name an element; one unknown piece
          // fails the whole read. A repeated name sets the same bit again.
          const std::int64_t ordinal = element_->EnumValue(element);
          if (ordinal < 0) return false;
          bits |= std::uint64_t{1} << ordinal;
          if (comma == std::string::npos) break;
          start = comma + 1;
        }
      }
      // The mask is stored in the int64 unchanged, so element 63 makes the value negative.
      value = static_cast<std::int64_t>(bits);
      return true;
    }
    default:
      assert(false && "not an ordinal type");
      return false;
  }
}

const TTypeInfo& IntegerTypeInfo() {
  static const TTypeInfo t = TTypeInfo::Integer("Integer", std::numeric_limits<std::int32_t>::min(),
                                                std::numeric_limits<std::int32_t>::max());
  return t;
}

const TTypeInfo& Int64TypeInfo() {
  static const TTypeInfo t = TTypeInfo::Integer("Int64", std::numeric_limits<std::int64_t>::min(),
                                                std::numeric_limits<std::int64_t>::max());
  return t;
}

const TTypeInfo& BooleanTypeInfo() {
  static const TTypeInfo t = TTypeInfo::Enumeration("Boolean", {"False", "True"});
  return t;
}

const TTypeInfo& CharTypeInfo() {
  static const TTypeInfo t = TTypeInfo::Simple("Char", TTypeKind::tkChar);
  return t;
}

const TTypeInfo& StringTypeInfo() {
  static const TTypeInfo t = TTypeInfo::Simple("String", TTypeKind::tkString);
  return t;
}

const TTypeInfo& FloatTypeInfo() {
  static const TTypeInfo t = TTypeInfo::Simple("Double", TTypeKind::tkFloat);
  return t;
}

const TTypeInfo& StringsTypeInfo() {
  // A class type without class information, which IsStringList reports as a string list.
  static const TTypeInfo t = TTypeInfo::Class("TStrings", nullptr);
  return t;
}

}  // namespace platform
