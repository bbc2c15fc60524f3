// The conversions of Variant (declared in Variant.h).
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "Automation.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "FloatFormat.h"
#include "Variant.h"

namespace platform {

// Reads the stored value of a Variant as the C++ type that holds it: integer, Boolean and Currency
// values sit in the 64-bit integer (Currency scaled by 10000), and Single, Double and Date sit in
// the double. Callers check the type tag first so that the matching alternative is read.
struct VariantAccess {
  static std::int64_t Int(const Variant& v) { return std::get<std::int64_t>(v.value_); }
  static double Float(const Variant& v) { return std::get<double>(v.value_); }
  static const AnsiString& Text(const Variant& v) { return std::get<AnsiString>(v.value_); }
  static const WideString& Wide(const Variant& v) { return std::get<WideString>(v.value_); }
  static const AutoObjectPtr& Object(const Variant& v) { return std::get<AutoObjectPtr>(v.value_); }
};

namespace {

using A = VariantAccess;

// Raised for a type that has no conversion to the target, or for text that does not parse; both
// types are named through VarTypeAsText.
[[noreturn]] void CastError(TVarType from, TVarType to) {
  throw EVariantTypeCastError("Could not convert variant of type (" + VarTypeAsText(from) + ") into type (" +
                              VarTypeAsText(to) + ")");
}

[[noreturn]] void OverflowError(TVarType from, TVarType to) {
  throw EVariantOverflowError("Overflow while converting variant of type (" + VarTypeAsText(from) +
                              ") into type (" + VarTypeAsText(to) + ")");
}

bool IsIntegerType(TVarType t) {
  switch (t) {
    case varSmallint:
    case varInteger:
    case varInt64:
    case varByte:
    case varWord:
    case varLongWord:
      return true;
    default:
      return false;
  }
}

bool IsFloatType(TVarType t) { return t == varSingle || t == varDouble || t == varDate; }

// The text of a String or OleStr Variant as bytes, trimmed.
AnsiString TrimmedText(const Variant& v) {
  return Trim(v.Type() == varString ? A::Text(v) : AnsiString::FromWide(A::Wide(v)));
}

// Rounds to nearest, ties to even, and checks the range of the target.
std::int64_t RoundChecked(long double value, TVarType from, TVarType to, std::int64_t lo, std::int64_t hi) {
  if (std::isnan(value)) OverflowError(from, to);
  // nearbyint follows the current rounding mode, so ties go to even under the default mode: 2.5
  // gives 2, 3.5 gives 4, -2.5 gives -2.
  long double r = std::nearbyint(value);
  // The bounds are compared as long double; an infinite value fails one of them and raises
  // overflow.
  if (!(r >= static_cast<long double>(lo) && r <= static_cast<long double>(hi))) OverflowError(from, to);
  return static_cast<std::int64_t>(r);
}

// Converts any scalar Variant to an integer within [lo, hi], with to naming the target in errors.
// Floats and numeric text are rounded by RoundChecked; every other result is range-checked at the
// end, so Integer 300 asked for with the Byte range raises EVariantOverflowError.
std::int64_t IntegerIn(const Variant& v, TVarType to, std::int64_t lo, std::int64_t hi) {
  TVarType t = v.Type();
  std::int64_t result = 0;
  if (IsIntegerType(t)) {
    result = A::Int(v);
  } else if (IsFloatType(t)) {
    return RoundChecked(A::Float(v), t, to, lo, hi);
  } else {
    switch (t) {
      // Empty returns 0 directly, which lies inside every range the callers pass.
      case varEmpty:
        return 0;
      case varBoolean:
        // True becomes -1, so converting True with the Byte or Word range overflows.
        result = A::Int(v) ? -1 : 0;
        break;
      case varCurrency: {
        // Whole units, rounding ties to even.
        std::int64_t scaled = A::Int(v);
        // Division truncates toward zero. For example, scaled 35000 (3.5) gives q 3 and r 5000; q
        // is odd, so the result is 4. Scaled 25000 gives 2, and -15000 gives q -1, r -5000 and a
        // result of -2.
        std::int64_t q = scaled / 10000;
        std::int64_t r = scaled % 10000;
        std::int64_t ar = r < 0 ? -r : r;
        if (ar > 5000 || (ar == 5000 && (q % 2 != 0))) q += r < 0 ? -1 : 1;
        result = q;
        break;
      }
      case varString:
      case varOleStr: {
        AnsiString text = TrimmedText(v);
        double d = 0;
        // Whole-number text is tried first so that large Int64 values keep every digit. Other
        // numeric text such as "2.5" goes through float parsing and rounding, and anything else
        // raises a cast error.
        if (TryStrToInt64(text, result)) break;
        if (TryStrToFloat(text, d)) return RoundChecked(d, t, to, lo, hi);
        CastError(t, to);
      }
      default:
        CastError(t, to);
    }
  }
  if (result < lo || result > hi) OverflowError(t, to);
  return result;
}

// Converts any scalar to double. to names the target in errors and, when it is varDate, makes text
// parse as a date rather than as a number.
double DoubleOf(const Variant& v, TVarType to) {
  TVarType t = v.Type();
  if (IsIntegerType(t)) return static_cast<double>(A::Int(v));
  if (IsFloatType(t)) return A::Float(v);
  switch (t) {
    case varEmpty: return 0;
    case varBoolean: return A::Int(v) ? -1 : 0;
    case varCurrency: return Currency::FromScaled(A::Int(v)).ToDouble();
    case varString:
    case varOleStr: {
      AnsiString text = TrimmedText(v);
      double d = 0;
      // For a Date target the text is parsed only as a date; TryStrToFloat is not tried.
      if (to == varDate) {
        TDateTime date = 0;
        if (TryStrToDate(text, date)) return date;
      } else if (TryStrToFloat(text, d)) {
        return d;
      }
      CastError(t, to);
    }
    default:
      CastError(t, to);
  }
}

}  // namespace

// Names the base type after masking off the flag bits, then prefixes the flags. ByRef is added
// last, so it comes first: a by-reference array of Integer reads "ByRef Array Integer". Unlisted
// base types read "Unknown".
AnsiString VarTypeAsText(TVarType type) {
  AnsiString name;
  switch (type & varTypeMask) {
    case varEmpty: name = "Empty"; break;
    case varNull: name = "Null"; break;
    case varSmallint: name = "Smallint"; break;
    case varInteger: name = "Integer"; break;
    case varSingle: name = "Single"; break;
    case varDouble: name = "Double"; break;
    case varCurrency: name = "Currency"; break;
    case varDate: name = "Date"; break;
    case varOleStr: name = "OleStr"; break;
    case varDispatch: name = "Dispatch"; break;
    case varError: name = "Error"; break;
    case varBoolean: name = "Boolean"; break;
    case varVariant: name = "Variant"; break;
    case varByte: name = "Byte"; break;
    case varWord: name = "Word"; break;
    case varLongWord: name = "LongWord"; break;
    case varInt64: name = "Int64"; break;
    case varString: name = "String"; break;
    default: name = "Unknown"; break;
  }
  if (type & varArray) name = "Array " + name;
  if (type & varByRef) name = "ByRef " + name;
  return name;
}

// Follows a by-reference Variant via Deref before reading. Empty gives an empty text, while Null
// and the other unlisted types raise a cast error; VarToStr is the form that maps Null to empty
// text.
AnsiString Variant::AsString() const {
  const Variant& v = Deref();
  TVarType t = v.type_;
  if (IsIntegerType(t)) return IntToStr(A::Int(v));
  switch (t) {
    case varEmpty: return AnsiString();
    case varSingle:
    case varDouble: return FloatToStr(A::Float(v));
    case varDate: return DateTimeToStr(A::Float(v));
    case varCurrency: return CurrToStr(Currency::FromScaled(A::Int(v)));
    // Boolean text is always "True" or "False", the words AsBool accepts back.
    case varBoolean: return A::Int(v) ? "True" : "False";
    case varString: return A::Text(v);
    case varOleStr: return AnsiString::FromWide(A::Wide(v));
    default: CastError(t, varString);
  }
}

// String and OleStr convert directly. Null, Error, Dispatch and arrays are refused here, and other
// scalars go through AsString and are then widened.
WideString Variant::AsWide() const {
  const Variant& v = Deref();
  switch (v.type_) {
    case varOleStr: return A::Wide(v);
    case varString: return A::Text(v).ToWide();
    case varNull:
    case varError:
    case varDispatch:
      CastError(v.type_, varOleStr);
    default:
      // Arrays are refused here, not left to AsString, so the error names OleStr as the target.
      if (v.type_ & varArray) CastError(v.type_, varOleStr);
      return v.AsString().ToWide();
  }
}

// Uses IntegerIn with the 32-bit range, so Double 2.2e9 raises overflow instead of wrapping.
int Variant::AsInteger() const {
  return static_cast<int>(IntegerIn(Deref(), varInteger, std::numeric_limits<std::int32_t>::min(),
                                    std::numeric_limits<std::int32_t>::max()));
}

std::int64_t Variant::AsInt64() const {
  return IntegerIn(Deref(), varInt64, std::numeric_limits<std::int64_t>::min(),
                   std::numeric_limits<std::int64_t>::max());
}

double Variant::AsDouble() const { return DoubleOf(Deref(), varDouble); }

TDateTime Variant::AsDateTime() const { return DoubleOf(Deref(), varDate); }

Currency Variant::AsCurrency() const {
  const Variant& v = Deref();
  TVarType t = v.type_;
  // 922337203685477 whole units is the largest count whose scaling by 10000 still fits in int64.
  constexpr std::int64_t kMaxUnits = std::numeric_limits<std::int64_t>::max() / 10000;
  if (t == varCurrency) return Currency::FromScaled(A::Int(v));
  // Boolean True becomes -1 unit, that is scaled -10000.
  if (IsIntegerType(t) || t == varBoolean) {
    std::int64_t units = t == varBoolean ? (A::Int(v) ? -1 : 0) : A::Int(v);
    if (units > kMaxUnits || units < -kMaxUnits) OverflowError(t, varCurrency);
    return Currency::FromScaled(units * 10000);
  }
  // Text goes through TryStrToCurr rather than through a double.
  if (t == varString || t == varOleStr) {
    Currency c;
    if (TryStrToCurr(TrimmedText(v), c)) return c;
    CastError(t, varCurrency);
  }
  // The remaining types go through DoubleOf: Empty gives 0, and unconvertible types raise with
  // Currency as the target.
  double d = DoubleOf(v, varCurrency);
  // Kept a little inside the 64-bit range so that rounding cannot leave it.
  if (!(std::fabs(d) < 922337203685477.0)) OverflowError(t, varCurrency);
  // Reached only for a value under the limit; NaN fails the < test above and raises overflow.
  return Currency::FromDouble(d);
}

bool Variant::AsBool() const {
  const Variant& v = Deref();
  TVarType t = v.type_;
  // These are true when nonzero; Currency tests the scaled value, so 0.0001 counts as true.
  if (IsIntegerType(t) || t == varBoolean || t == varCurrency) return A::Int(v) != 0;
  if (IsFloatType(t)) return A::Float(v) != 0;
  switch (t) {
    case varEmpty: return false;
    case varString:
    case varOleStr: {
      AnsiString text = TrimmedText(v);
      // The words are matched through SameText, then numeric text counts as true when nonzero; any
      // other text raises.
      if (SameText(text, "True")) return true;
      if (SameText(text, "False")) return false;
      double d = 0;
      if (TryStrToFloat(text, d)) return d != 0;
      CastError(t, varBoolean);
    }
    default:
      CastError(t, varBoolean);
  }
}

AutoObjectPtr Variant::AsDispatch() const {
  const Variant& v = Deref();
  if (v.type_ == varDispatch) return A::Object(v);
  // Empty converts to a null object pointer instead of raising.
  if (v.type_ == varEmpty) return nullptr;
  CastError(v.type_, varDispatch);
}

std::int32_t Variant::AsError() const {
  const Variant& v = Deref();
  if (v.type_ != varError) CastError(v.type_, varError);
  return static_cast<std::int32_t>(A::Int(v));
}

// Null gives empty text here, where AsString would raise.
AnsiString VarToStr(const Variant& v) { return VarIsNull(v) ? AnsiString() : v.AsString(); }

WideString VarToWideStr(const Variant& v) { return VarIsNull(v) ? WideString() : v.AsWide(); }

Variant VarAsType(const Variant& value, TVarType type) {
  const Variant& v = value.Deref();
  // A value already of the requested type is returned as dereferenced, without conversion.
  if (v.type_ == type) return v;
  TVarType t = v.type_;
  switch (type) {
    case varEmpty: return Variant();
    case varNull: return Null();
    // The narrow integer types reuse IntegerIn with their own bounds, so -1 to Byte or 70000 to
    // Word raises overflow rather than wrapping.
    case varSmallint: return Variant(static_cast<short>(IntegerIn(v, type, INT16_MIN, INT16_MAX)));
    case varInteger: return Variant(v.AsInteger());
    case varInt64: return Variant(static_cast<long long>(v.AsInt64()));
    case varByte: return Variant(static_cast<unsigned char>(IntegerIn(v, type, 0, UINT8_MAX)));
    case varWord: return Variant(static_cast<unsigned short>(IntegerIn(v, type, 0, UINT16_MAX)));
    case varLongWord: return Variant(static_cast<unsigned>(IntegerIn(v, type, 0, UINT32_MAX)));
    case varSingle: {
      double d = DoubleOf(v, varSingle);
      // Only finite values beyond FLT_MAX overflow; infinities and NaN are kept as float.
      if (std::isfinite(d) && std::fabs(d) > FLT_MAX) OverflowError(t, varSingle);
      return Variant(static_cast<float>(d));
    }
    case varDouble: return Variant(v.AsDouble());
    // The result is built by FromDateTime so that it carries the Date type.
    case varDate: return Variant::FromDateTime(v.AsDateTime());
    case varCurrency: return Variant(v.AsCurrency());
    case varBoolean: return Variant(v.AsBool());
    case varString: return Variant(v.AsString());
    case varOleStr: return Variant(v.AsWide());
    case varDispatch: return Variant(v.AsDispatch());
    default: throw EVariantInvalidArgError("Invalid variant type");
  }
}

}  // namespace platform
