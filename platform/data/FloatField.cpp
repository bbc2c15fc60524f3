/*
 * Field classes that keep floating values as doubles (TFloatField, and TCurrencyField, which is
 * the same class with Currency on) or as Currency values (TBCDField). Each class registers its
 * published properties with the class system. Strings and other Variants come in through
 * ConvertValue, which hands strings to ParseText. ParseText parses the text and passes a number
 * back to ConvertValue, so both paths end in the same range check or decimal rounding. FormatText
 * and ValueToString render the stored value, GetAsInteger rounds it to an int, and DescribeTo and
 * TakeMeta carry precision and size to and from packet metadata.
 */
#include "platform/data/FloatField.h"

#include <cmath>

#include "platform/core/FloatFormat.h"
#include "platform/data/DataPacket.h"
#include "platform/data/DataSet.h"
#include "platform/data/DatabaseError.h"
#include "platform/component/ClassBuilder.h"

namespace platform {

const TClassInfo& TFloatField::StaticClass() {
  static const TClassInfo info = TClassBuilder<TFloatField>("TFloatField", TNumericField::StaticClass())
                                     .Boolean("Currency", &TFloatField::IsCurrency, &TFloatField::SetCurrency)
                                     .Default(false)
                                     .Integer("Precision", &TFloatField::Precision, &TFloatField::SetPrecision)
                                     .Default(15)
                                     .Float("MinValue", &TFloatField::MinValue, &TFloatField::SetMinValue)
                                     .Float("MaxValue", &TFloatField::MaxValue, &TFloatField::SetMaxValue)
                                     .Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TFloatField);

TFloatField::TFloatField(TComponent* owner) : TNumericField(owner, ftFloat) {}
TFloatField::TFloatField(TComponent* owner, TFieldType type) : TNumericField(owner, type) {}

void TFloatField::SetCurrency(bool on) {
  if (ChangeProperty(currency_, on, "Currency")) NotifyLayoutChange();
}

// Clamped to 2..15, so SetPrecision(20) stores 15 and SetPrecision(0) stores 2.
void TFloatField::SetPrecision(int digits) {
  if (digits < 2) digits = 2;
  if (digits > 15) digits = 15;
  ChangeProperty(precision_, digits, "Precision");
}

Variant TFloatField::ConvertValue(const Variant& value) const {
  if (VarIsStr(value)) return ParseText(value.AsString());
  double v = 0;
  try {
    v = value.AsDouble();
  } catch (const EVariantTypeCastError&) {
    AccessError("Float");
  }
  // The range applies only when MinValue or MaxValue is nonzero. With both at 0, any double is
  // accepted. With 0..100, a value of 150 is rejected.
  if ((minValue_ != 0 || maxValue_ != 0) && (v < minValue_ || v > maxValue_))
    DatabaseError(FloatToStr(v) + " is not a valid value for field '" + DisplayName() + "'. The allowed range is " +
                  FloatToStr(minValue_) + " to " + FloatToStr(maxValue_));
  return Variant(v);
}

// Blank or all-space text becomes Null. Any other text must parse as a double, and the result goes
// back through ConvertValue for the range check.
Variant TFloatField::ParseText(const AnsiString& text) const {
  if (Trim(text).IsEmpty()) return Null();
  double v = 0;
  if (!TryStrToFloat(text, v))
    DatabaseError("'" + text + "' is not a valid floating point value for field '" + DisplayName() + "'");
  return ConvertValue(Variant(v));
}

AnsiString TFloatField::ValueToString(const Variant& stored) const { return FloatToStr(stored.AsDouble()); }

// Precedence: an explicit display or edit format comes first. Next is currency style with two
// decimals, using 'm' for display and 'f' for editing. Then full FloatToStr when precision is 15,
// and otherwise 'g' with precision_ significant digits.
AnsiString TFloatField::FormatText(const Variant& stored, bool display) const {
  if (VarIsEmptyOrNull(stored)) return AnsiString();
  double v = stored.AsDouble();
  const AnsiString& format = FormatFor(display);
  if (!format.IsEmpty()) return FormatFloat(format, v);
  if (currency_) return FormatFloatPlaceholder(display ? 'm' : 'f', v, 2);
  if (precision_ >= 15) return FloatToStr(v);
  return FormatFloatPlaceholder('g', v, precision_);
}

int TFloatField::GetAsInteger(const Variant& stored) const {
  // Ties to even, as the Variant conversions round.
  double v = std::nearbyint(stored.AsDouble());
  // The check is written as a negated range test so that NaN, which fails both comparisons, is
  // also rejected. Under the default rounding mode, 2.5 gives 2, 3.5 gives 4, and 3e9 is refused.
  if (!(v >= -2147483648.0 && v <= 2147483647.0))
    DatabaseError(FloatToStr(stored.AsDouble()) + " is not a valid integer value for field '" + DisplayName() + "'");
  return static_cast<int>(v);
}

void TFloatField::DescribeTo(FieldMeta& meta) const {
  TField::DescribeTo(meta);
  // The default precision of 15 is written as 0, and TakeMeta ignores 0, so a field that was never
  // changed round-trips with precision 15.
  meta.precision = precision_ == 15 ? 0 : precision_;
}

void TFloatField::TakeMeta(const FieldMeta& meta, bool isDefault) {
  TField::TakeMeta(meta, isDefault);
  // Only default-built fields take the packet's precision, and only a positive one, which
  // SetPrecision then clamps.
  if (isDefault && meta.precision > 0) SetPrecision(meta.precision);
}

const TClassInfo& TCurrencyField::StaticClass() {
  static const TClassInfo info = TClassBuilder<TCurrencyField>("TCurrencyField", TFloatField::StaticClass()).Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TCurrencyField);

// A float field typed ftCurrency with currency formatting switched on from the start.
TCurrencyField::TCurrencyField(TComponent* owner) : TFloatField(owner, ftCurrency) { SetCurrency(true); }

const TClassInfo& TBCDField::StaticClass() {
  static const TClassInfo info = TClassBuilder<TBCDField>("TBCDField", TNumericField::StaticClass())
                                     .Boolean("Currency", &TBCDField::IsCurrency, &TBCDField::SetCurrency)
                                     .Default(false)
                                     .Integer("Precision", &TBCDField::Precision, &TBCDField::SetPrecision)
                                     .Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TBCDField);

// Size is the number of decimals ConvertValue keeps, and it starts at the Currency maximum of 4.
TBCDField::TBCDField(TComponent* owner) : TNumericField(owner, ftBCD) { SetSize(4); }

void TBCDField::SetCurrency(bool on) {
  if (ChangeProperty(currency_, on, "Currency")) NotifyLayoutChange();
}

void TBCDField::SetPrecision(int digits) { ChangeProperty(precision_, digits < 0 ? 0 : digits, "Precision"); }

Variant TBCDField::ConvertValue(const Variant& value) const {
  if (VarIsStr(value)) return ParseText(value.AsString());
  Currency c;
  try {
    c = value.AsCurrency();
  } catch (const EVariantTypeCastError&) {
    AccessError("BCD");
  } catch (const EVariantOverflowError&) {
    DatabaseError(VarToStr(value) + " is not a valid value for field '" + DisplayName() + "'");
  }
  // Keep the declared number of decimals (at most four).
  int decimals = Size() > 0 && Size() < 4 ? Size() : 4;
  if (decimals < 4) {
    std::int64_t unit = 1;
    for (int i = decimals; i < 4; ++i) unit *= 10;
    // The code treats scaled as the value times 10000 and rounds half away from zero to a multiple
    // of unit. With Size 2, unit is 100: 1.2345 (12345) gives q 123 and r 45, so the result is
    // 1.23. 1.2350 gives r 50 and rounds up to 1.24. -1.2350 becomes -1.24.
    std::int64_t q = c.scaled / unit, r = c.scaled % unit;
    if (2 * (r < 0 ? -r : r) >= unit) q += c.scaled < 0 ? -1 : 1;
    c.scaled = q * unit;
  }
  return Variant(c);
}

// Leading and trailing spaces are trimmed before parsing. The parsed Currency is then rounded to
// Size decimals by ConvertValue.
Variant TBCDField::ParseText(const AnsiString& text) const {
  if (Trim(text).IsEmpty()) return Null();
  Currency c;
  if (!TryStrToCurr(Trim(text), c))
    DatabaseError("'" + text + "' is not a valid floating point value for field '" + DisplayName() + "'");
  return ConvertValue(Variant(c));
}

AnsiString TBCDField::ValueToString(const Variant& stored) const { return CurrToStr(stored.AsCurrency()); }

AnsiString TBCDField::FormatText(const Variant& stored, bool display) const {
  if (VarIsEmptyOrNull(stored)) return AnsiString();
  Currency c = stored.AsCurrency();
  const AnsiString& format = FormatFor(display);
  if (!format.IsEmpty()) return FormatFloat(format, c.ToDouble());
  if (currency_) return FormatFloatPlaceholder(display ? 'm' : 'f', c, 2);
  return CurrToStr(c);
}

int TBCDField::GetAsInteger(const Variant& stored) const {
  Currency c = stored.AsCurrency();
  // Ties to even, as the Variant conversions round.
  std::int64_t q = c.scaled / 10000, r = c.scaled % 10000;
  std::int64_t twice = 2 * (r < 0 ? -r : r);
  if (twice > 10000 || (twice == 10000 && q % 2 != 0)) q += c.scaled < 0 ? -1 : 1;
  if (q < -2147483648LL || q > 2147483647LL)
    DatabaseError(CurrToStr(c) + " is not a valid integer value for field '" + DisplayName() + "'");
  return static_cast<int>(q);
}

void TBCDField::DescribeTo(FieldMeta& meta) const {
  TField::DescribeTo(meta);
  meta.size = Size();
  meta.precision = precision_;
}

// For default-built fields, size and precision come from the packet as written, without the
// clamping TFloatField applies.
void TBCDField::TakeMeta(const FieldMeta& meta, bool isDefault) {
  TField::TakeMeta(meta, isDefault);
  if (isDefault) {
    SetSize(meta.size);
    SetPrecision(meta.precision);
  }
}

}  // namespace platform
