/*
 * Implements Variant's constructors, move semantics, reference following, type tests, equality and
 * printing. Each constructor picks a type code and puts the value into the Payload: int64 for
 * integers, Boolean, Error and scaled Currency, and double for Single, Double and Date. Deref
 * walks ByRef links, and Array(), the type tests and operator== all read through it. VarType and
 * operator<< inspect the Variant itself. Equality sorts type codes into kinds, compares numbers by
 * value across kinds, and compares arrays bound by bound and then element by element through
 * VarArray::Get.
 */
#include "Variant.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "Automation.h"
#include "Exceptions.h"
#include "VarArray.h"

namespace platform {

// Stored in the automation form, so Variant(true) holds -1; readers treat any non-zero value as
// true.
Variant::Variant(bool v) : type_(varBoolean), value_(std::int64_t{v ? -1 : 0}) {}
Variant::Variant(short v) : type_(varSmallint), value_(std::int64_t{v}) {}
Variant::Variant(int v) : type_(varInteger), value_(std::int64_t{v}) {}
// long always becomes Int64, so the type code does not depend on the width of long.
Variant::Variant(long v) : type_(varInt64), value_(std::int64_t{v}) {}
Variant::Variant(long long v) : type_(varInt64), value_(static_cast<std::int64_t>(v)) {}
Variant::Variant(unsigned char v) : type_(varByte), value_(std::int64_t{v}) {}
Variant::Variant(unsigned short v) : type_(varWord), value_(std::int64_t{v}) {}
Variant::Variant(unsigned v) : type_(varLongWord), value_(std::int64_t{v}) {}
Variant::Variant(float v) : type_(varSingle), value_(double{v}) {}
Variant::Variant(double v) : type_(varDouble), value_(v) {}
// Currency keeps its scaled integer, so Currency 1 holds 10000; operator== relies on this scale.
Variant::Variant(Currency v) : type_(varCurrency), value_(v.scaled) {}
Variant::Variant(char c) : type_(varString), value_(AnsiString(1, c)) {}
Variant::Variant(const char* text) : type_(varString), value_(AnsiString(text)) {}
Variant::Variant(AnsiString text) : type_(varString), value_(std::move(text)) {}
// A null pointer gives an empty OleStr, not Empty.
Variant::Variant(const char16_t* text) : type_(varOleStr), value_(WideString(text ? text : u"")) {}
Variant::Variant(WideString text) : type_(varOleStr), value_(std::move(text)) {}
// A null object leaves the defaults, varEmpty and monostate, so a varDispatch Variant always holds
// an object; operator<< dereferences it unchecked because of this.
Variant::Variant(AutoObjectPtr object) {
  if (object) {
    type_ = varDispatch;
    value_ = std::move(object);
  }
}

Variant Variant::FromDateTime(TDateTime value) { return Variant(varDate, Payload(double{value})); }
// The raw value is kept as given: FromVarBool(1) stores 1 and still reads as true.
Variant Variant::FromVarBool(std::int16_t raw) { return Variant(varBoolean, Payload(std::int64_t{raw})); }
Variant Variant::FromError(std::int32_t scode) { return Variant(varError, Payload(std::int64_t{scode})); }

// The moved-from payload is reset explicitly, because std::move leaves the source holding a
// moved-from string or array rather than Empty.
Variant::Variant(Variant&& other) noexcept : type_(other.type_), value_(std::move(other.value_)) {
  other.type_ = varEmpty;
  other.value_ = std::monostate{};
}

Variant& Variant::operator=(Variant&& other) noexcept {
  // Without this check a self-move would reset the Variant to Empty and lose its value.
  if (this != &other) {
    type_ = other.type_;
    value_ = std::move(other.value_);
    other.type_ = varEmpty;
    other.value_ = std::monostate{};
  }
  return *this;
}

Variant::ArrayBox::ArrayBox(std::unique_ptr<VarArray> a) : array(std::move(a)) {}
// Each copy gets its own VarArray, so PutElement on a copy never changes the original.
Variant::ArrayBox::ArrayBox(const ArrayBox& other)
    : array(other.array ? std::make_unique<VarArray>(*other.array) : nullptr) {}
Variant::ArrayBox::ArrayBox(ArrayBox&& other) noexcept = default;
Variant::ArrayBox& Variant::ArrayBox::operator=(const ArrayBox& other) {
  if (this != &other) array = other.array ? std::make_unique<VarArray>(*other.array) : nullptr;
  return *this;
}
Variant::ArrayBox& Variant::ArrayBox::operator=(ArrayBox&& other) noexcept = default;
Variant::ArrayBox::~ArrayBox() = default;

const Variant& Variant::Deref() const {
  const Variant* v = this;
  while (v->type_ == (varByRef | varVariant)) v = std::get<Variant*>(v->value_);
  return *v;
}

Variant& Variant::Deref() {
  Variant* v = this;
  while (v->type_ == (varByRef | varVariant)) v = std::get<Variant*>(v->value_);
  return *v;
}

const VarArray& Variant::Array() const {
  const Variant& v = Deref();
  // Checked after Deref, so a ByRef to an array is accepted.
  if (!(v.type_ & varArray)) throw EVariantInvalidArgError("Variant is not an array");
  return *std::get<ArrayBox>(v.value_).array;
}

VarArray& Variant::Array() {
  Variant& v = Deref();
  if (!(v.type_ & varArray)) throw EVariantInvalidArgError("Variant is not an array");
  return *std::get<ArrayBox>(v.value_).array;
}

Variant Unassigned() { return Variant(); }
// No public constructor produces varNull, so this friend sets type_ directly.
Variant Null() {
  Variant v;
  v.type_ = varNull;
  return v;
}
Variant VarFromDateTime(TDateTime value) { return Variant::FromDateTime(value); }
Variant VarAsError(std::int32_t scode) { return Variant::FromError(scode); }
Variant EmptyParam() { return Variant::FromError(DISP_E_PARAMNOTFOUND); }

Variant ByRef(Variant& target) {
  // Dereferencing first makes ByRef(ByRef(x)) point at x itself. The stored pointer does not own
  // its target.
  return Variant(varByRef | varVariant, Variant::Payload(&target.Deref()));
}

// Type tests --------------------------------------------------------------

TVarType VarType(const Variant& v) { return v.Type(); }
// Compares the exact code of the referred Variant, so an array matches only its full code, for
// example varArray | varVariant.
bool VarIsType(const Variant& v, TVarType type) { return v.Deref().Type() == type; }
bool VarIsEmpty(const Variant& v) { return v.Deref().Type() == varEmpty; }
bool VarIsNull(const Variant& v) { return v.Deref().Type() == varNull; }
bool VarIsEmptyOrNull(const Variant& v) { return VarIsEmpty(v) || VarIsNull(v); }
bool VarIsArray(const Variant& v) { return (v.Deref().Type() & varArray) != 0; }
bool VarIsDispatch(const Variant& v) { return v.Deref().Type() == varDispatch; }

bool VarIsStr(const Variant& v) {
  TVarType t = v.Deref().Type();
  return t == varString || t == varOleStr;
}

// Date is left out here, although operator== treats it as a number.
bool VarIsNumeric(const Variant& v) {
  switch (v.Deref().Type()) {
    case varSmallint:
    case varInteger:
    case varInt64:
    case varByte:
    case varWord:
    case varLongWord:
    case varBoolean:
    case varSingle:
    case varDouble:
    case varCurrency:
      return true;
    default:
      return false;
  }
}

bool VarIsEmptyParam(const Variant& v) {
  const Variant& d = v.Deref();
  // An Error with any other SCODE is not an omitted parameter.
  return d.Type() == varError && d.AsError() == DISP_E_PARAMNOTFOUND;
}

// Equality ------------------------------------------------------------------

namespace {

enum class Group { Empty, Null, Integer, Float, Currency, Boolean, Text, Dispatch, Error, Array, Other };

Group GroupOf(TVarType t) {
  // Array codes combine varArray with the element type, so this test must come before the switch,
  // whose cases would not match them.
  if (t & varArray) return Group::Array;
  switch (t) {
    case varEmpty: return Group::Empty;
    case varNull: return Group::Null;
    case varSmallint:
    case varInteger:
    case varInt64:
    case varByte:
    case varWord:
    case varLongWord:
      return Group::Integer;
    case varSingle:
    case varDouble:
    case varDate:
      return Group::Float;
    case varCurrency: return Group::Currency;
    case varBoolean: return Group::Boolean;
    case varString:
    case varOleStr:
      return Group::Text;
    case varDispatch: return Group::Dispatch;
    case varError: return Group::Error;
    default: return Group::Other;
  }
}

// Without the NaN case a Double NaN would be unequal to itself.
bool SameDouble(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

bool operator==(const Variant& left, const Variant& right) {
  const Variant& a = left.Deref();
  const Variant& b = right.Deref();
  Group ga = GroupOf(a.type_);
  Group gb = GroupOf(b.type_);
  auto isNumber = [](Group g) { return g == Group::Integer || g == Group::Float || g == Group::Currency; };
  if (isNumber(ga) && isNumber(gb)) {
    // Within one kind the raw int64s compare: Smallint 5 equals Int64 5, and two Currencies
    // compare their scaled values.
    if (ga == gb && ga != Group::Float) return std::get<std::int64_t>(a.value_) == std::get<std::int64_t>(b.value_);
    if (ga == Group::Float && gb == Group::Float) return SameDouble(std::get<double>(a.value_), std::get<double>(b.value_));
    // Mixed kinds. An integer against a currency: compare in units of 1/10000.
    auto scaledOf = [](const Variant& v, Group g, long double& out) {
      // An integer is scaled up to the Currency unit: Integer 1 becomes 10000, which equals
      // Currency 1 (stored as 10000).
      if (g == Group::Currency) out = static_cast<long double>(std::get<std::int64_t>(v.value_));
      else out = static_cast<long double>(std::get<std::int64_t>(v.value_)) * 10000.0L;
    };
    if (ga != Group::Float && gb != Group::Float) {
      long double x, y;
      scaledOf(a, ga, x);
      scaledOf(b, gb, y);
      return x == y;  // exact: 64-bit mantissa
    }
    // A float against an integer (exact in long double) or a currency (as
    // the nearest double, the way the class library converts it).
    auto floatOf = [](const Variant& v, Group g) -> long double {
      switch (g) {
        case Group::Float: return std::get<double>(v.value_);
        // Currency goes through double first: Currency 0.1 (1000) becomes the nearest double to
        // 0.1, so it equals Double 0.1.
        case Group::Currency: return static_cast<double>(std::get<std::int64_t>(v.value_)) / 10000.0;
        default: return static_cast<long double>(std::get<std::int64_t>(v.value_));
      }
    };
    return floatOf(a, ga) == floatOf(b, gb);
  }
  // Different non-numeric kinds are unequal: Boolean True against Integer -1, or String "1"
  // against Integer 1, both give false.
  if (ga != gb) return false;
  switch (ga) {
    case Group::Empty:
    case Group::Null:
      return true;
    case Group::Boolean:
      // Compares by truth, so FromVarBool(1) equals Variant(true), which holds -1.
      return (std::get<std::int64_t>(a.value_) != 0) == (std::get<std::int64_t>(b.value_) != 0);
    case Group::Error:
      return std::get<std::int64_t>(a.value_) == std::get<std::int64_t>(b.value_);
    case Group::Dispatch:
      return std::get<AutoObjectPtr>(a.value_) == std::get<AutoObjectPtr>(b.value_);
    case Group::Text:
      // Two Strings compare their bytes without widening; any OleStr in the pair forces both sides
      // to wide text.
      if (a.type_ == varString && b.type_ == varString)
        return std::get<AnsiString>(a.value_) == std::get<AnsiString>(b.value_);
      return a.AsWide() == b.AsWide();
    case Group::Array: {
      const VarArray& x = *std::get<Variant::ArrayBox>(a.value_).array;
      const VarArray& y = *std::get<Variant::ArrayBox>(b.value_).array;
      // Bounds must match per dimension, so [0..1] and [1..2] are unequal even with the same
      // elements.
      if (x.Bounds().size() != y.Bounds().size()) return false;
      for (std::size_t i = 0; i < x.Bounds().size(); ++i)
        if (x.Bounds()[i].low != y.Bounds()[i].low || x.Bounds()[i].count != y.Bounds()[i].count) return false;
      // Two byte arrays compare as byte strings. A byte array against a variant array compares
      // element by element, so Byte 5 equals Integer 5.
      if (x.IsBytes() && y.IsBytes()) return x.Bytes() == y.Bytes();
      // Equal bounds give equal counts, so one count serves both arrays.
      for (std::size_t i = 0; i < x.Count(); ++i)
        if (!(x.Get(i) == y.Get(i))) return false;
      return true;
    }
    default:
      return false;
  }
}

// Printing ------------------------------------------------------------------

namespace {

void PrintDouble(std::ostream& os, double d) {
  char buffer[64];
  // to_chars writes the shortest text that reads back to the same double; 64 characters is more
  // than any double needs.
  auto r = std::to_chars(buffer, buffer + sizeof buffer, d);
  os.write(buffer, r.ptr - buffer);
}

void PrintCurrency(std::ostream& os, std::int64_t scaled) {
  // Digits of the magnitude, without overflow for the most negative value.
  unsigned long long m = scaled < 0 ? 0ULL - static_cast<unsigned long long>(scaled)
                                    : static_cast<unsigned long long>(scaled);
  char frac[8];
  // The fraction is zero-padded: scaled 5 prints 0.0005, and scaled -12345 prints -1.2345.
  std::snprintf(frac, sizeof frac, "%04llu", m % 10000);
  os << (scaled < 0 ? "-" : "") << m / 10000 << '.' << frac;
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const Variant& v) {
  // Prints the final target inside one ByRef(...) wrapper, however long the chain is.
  if (v.type_ == (varByRef | varVariant)) return os << "ByRef(" << v.Deref() << ')';
  if (v.type_ & varArray) {
    const VarArray& a = *std::get<Variant::ArrayBox>(v.value_).array;
    os << VarTypeAsText(v.type_).c_str() << '[';
    for (std::size_t i = 0; i < a.Bounds().size(); ++i) {
      if (i) os << ", ";
      os << a.Bounds()[i].low << ".." << a.Bounds()[i].low + a.Bounds()[i].count - 1;
    }
    os << "]{";
    // Long arrays (images) show their start only.
    const std::size_t shown = a.IsBytes() ? 32 : 16;
    for (std::size_t i = 0; i < a.Count() && i < shown; ++i) {
      if (i) os << ", ";
      if (a.IsBytes()) {
        char hex[4];
        // Each byte prints as two uppercase hex digits, so byte 10 shows as 0A.
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(a.Bytes()[i]));
        os << hex;
      } else {
        os << a.Items()[i];
      }
    }
    if (a.Count() > shown) os << ", ... (" << a.Count() << " elements)";
    return os << '}';
  }
  switch (v.type_) {
    case varEmpty: return os << "Empty";
    case varNull: return os << "Null";
    case varSingle:
      os << "Single(";
      // Narrowing back to float gives the shortest float text, for example 0.1 rather than the
      // full digits of the widened double.
      PrintDouble(os, static_cast<float>(std::get<double>(v.value_)));
      return os << ')';
    case varDouble:
    case varDate:
      os << VarTypeAsText(v.type_).c_str() << '(';
      PrintDouble(os, std::get<double>(v.value_));
      return os << ')';
    case varCurrency:
      os << "Currency(";
      PrintCurrency(os, std::get<std::int64_t>(v.value_));
      return os << ')';
    case varBoolean:
      return os << "Boolean(" << (std::get<std::int64_t>(v.value_) ? "True" : "False") << ')';
    case varError: {
      char hex[16];
      // The SCODE prints as eight hex digits, so EmptyParam() shows Error(0x80020004).
      std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(std::get<std::int64_t>(v.value_)));
      return os << "Error(" << hex << ')';
    }
    case varString: return os << "String(" << std::get<AnsiString>(v.value_) << ')';
    case varOleStr: return os << "OleStr(u\"" << WideToUtf8(std::get<WideString>(v.value_)) << "\")";
    case varDispatch: {
      const AutoObjectPtr& p = std::get<AutoObjectPtr>(v.value_);
      // Shows the class name and the object's address, so two Variants sharing one object print
      // the same address.
      return os << "Dispatch(" << p->AutoClassName().ToUtf8() << " at " << static_cast<const void*>(p.get()) << ')';
    }
    default:
      // The remaining kinds are integer codes held as int64, printed after their type name, for
      // example Integer(5).
      return os << VarTypeAsText(v.type_).c_str() << '(' << std::get<std::int64_t>(v.value_) << ')';
  }
}

}  // namespace platform
