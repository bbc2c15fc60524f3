// Named sets of field types: the one home of every "is this a number / a
// text / a date field" rule of the module.
//
// A caller asks the set its rule needs, e.g.
//   if (platform::kNumericTypes.Contains(field->DataType())) ...
// The sets below differ on purpose: each names exactly the types one rule of
// the module has always taken, so a rule keeps its behaviour when it moves
// here. Add a set when a rule needs one that is not listed; do not widen a
// set another rule uses.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "platform/data/DataTypes.h"
#include "platform/component/SetOf.h"

namespace platform {

// A set of field types. Contains answers false for a value outside the
// enumeration, such as a type read from a hostile packet.
class TFieldTypes {
 public:
  constexpr TFieldTypes(std::initializer_list<TFieldType> types) : set_(types) {}

  constexpr bool Contains(TFieldType type) const {
    return static_cast<std::uint32_t>(type) < 64 && set_.Contains(type);
  }

  friend constexpr TFieldTypes operator+(TFieldTypes a, TFieldTypes b) { return TFieldTypes(a.set_ + b.set_); }
  friend constexpr TFieldTypes operator-(TFieldTypes a, TFieldTypes b) { return TFieldTypes(a.set_ - b.set_); }

 private:
  constexpr explicit TFieldTypes(SetOf<TFieldType> set) : set_(set) {}
  SetOf<TFieldType> set_;
};

// --- The groups of types ---

// Whole numbers: ftSmallint, ftInteger, ftWord, ftAutoInc, ftLargeint.
inline constexpr TFieldTypes kIntegerTypes{ftSmallint, ftInteger, ftWord, ftAutoInc, ftLargeint};
// Numbers with a fraction: ftFloat, ftCurrency, ftBCD.
inline constexpr TFieldTypes kFloatTypes{ftFloat, ftCurrency, ftBCD};
// Every number: kIntegerTypes + kFloatTypes.
inline constexpr TFieldTypes kNumericTypes = kIntegerTypes + kFloatTypes;
// Text: ftString, ftFixedChar, ftWideString, ftMemo.
inline constexpr TFieldTypes kTextTypes{ftString, ftFixedChar, ftWideString, ftMemo};
// Dates and times: ftDate, ftTime, ftDateTime.
inline constexpr TFieldTypes kDateTimeTypes{ftDate, ftTime, ftDateTime};

// --- The sets single rules take ---

// Every number but ftAutoInc: ftSmallint, ftInteger, ftWord, ftFloat,
// ftCurrency, ftBCD, ftLargeint. A money or quantity field of a data module
// is formatted and rounded only when it has one of these types.
inline constexpr TFieldTypes kNumericTypesButAutoInc = kNumericTypes - TFieldTypes{ftAutoInc};

// ftSmallint, ftInteger, ftWord, ftFloat, ftCurrency, ftBCD (no ftAutoInc,
// no ftLargeint). A value picked in a look-up window goes into one of these
// as edit text, into any other field as its value.
inline constexpr TFieldTypes kNumericTypesButAutoIncLargeint = kNumericTypes - TFieldTypes{ftAutoInc, ftLargeint};

// ftSmallint, ftInteger, ftWord, ftFloat, ftCurrency, ftLargeint (no ftAutoInc,
// no ftBCD). "+", "*" or "/" typed in a field of these types opens the
// calculator of the single-table form.
inline constexpr TFieldTypes kNumericTypesButAutoIncBCD = kNumericTypes - TFieldTypes{ftAutoInc, ftBCD};

// ftSmallint, ftInteger, ftLargeint, ftFloat, ftCurrency, ftBCD (no ftAutoInc,
// no ftWord). An empty field of these types is filled with 0 before a
// record is saved.
inline constexpr TFieldTypes kNumericTypesButAutoIncWord = kNumericTypes - TFieldTypes{ftAutoInc, ftWord};

// ftString, ftFixedChar, ftWideString (no ftMemo). An empty field of these
// types is filled with the empty text before a record is saved.
inline constexpr TFieldTypes kTextTypesButMemo = kTextTypes - TFieldTypes{ftMemo};

// ftString, ftWideString. An export writes these as the text the form's
// combo box shows for the stored value.
inline constexpr TFieldTypes kExportComboTextTypes{ftString, ftWideString};

// ftSmallint, ftInteger. The export with formats writes these as whole
// numbers in the format "0_ ".
inline constexpr TFieldTypes kExportIntegerTypes{ftSmallint, ftInteger};

// ftSmallint, ftInteger, ftFloat (no ftCurrency, no ftBCD). The exports
// without formats write these as number cells, every other type as text.
inline constexpr TFieldTypes kExportNumberCellTypes{ftSmallint, ftInteger, ftFloat};

// ftSmallint, ftInteger, ftFloat. Text forced into a field of these types
// goes through the field's edit-text conversion.
inline constexpr TFieldTypes kEditTextNumberTypes{ftSmallint, ftInteger, ftFloat};

// ftSmallint, ftInteger, ftWord, ftFloat, ftBytes. A key value of these
// types is written into a where condition without quotes; every other key
// value is quoted.
inline constexpr TFieldTypes kUnquotedKeyTypes{ftSmallint, ftInteger, ftWord, ftFloat, ftBytes};

}  // namespace platform
