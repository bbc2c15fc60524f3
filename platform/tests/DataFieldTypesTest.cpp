// The named field-type sets: each holds exactly the types its rule has
// always taken, so that widening one set for one rule shows here instead of
// silently changing the others.
#include <gtest/gtest.h>

#include <string>

#include "platform/data/FieldTypes.h"

namespace platform {
namespace {

// Every field type, in ordinal order.
constexpr TFieldType kAllTypes[] = {ftUnknown,  ftString, ftSmallint, ftInteger,   ftWord,       ftBoolean,  ftFloat,
                                    ftCurrency, ftBCD,    ftDate,     ftTime,      ftDateTime,   ftBytes,    ftVarBytes,
                                    ftAutoInc,  ftBlob,   ftMemo,     ftFixedChar, ftWideString, ftLargeint, ftDataSet};

std::string MembersOf(TFieldTypes set) {
  std::string names;
  for (TFieldType type : kAllTypes)
    if (set.Contains(type)) names += (names.empty() ? "" : " ") + std::string(FieldTypeName(type).c_str());
  return names;
}

TEST(FieldTypeSets, EachSetHoldsExactlyItsTypes) {
  struct Case {
    const char* name;
    TFieldTypes set;
    const char* members;
  };
  const Case cases[] = {
      {"integer", kIntegerTypes, "Smallint Integer Word AutoInc Largeint"},
      {"float", kFloatTypes, "Float Currency BCD"},
      {"numeric", kNumericTypes, "Smallint Integer Word Float Currency BCD AutoInc Largeint"},
      {"text", kTextTypes, "String Memo FixedChar WideString"},
      {"date and time", kDateTimeTypes, "Date Time DateTime"},
      {"numeric but AutoInc", kNumericTypesButAutoInc, "Smallint Integer Word Float Currency BCD Largeint"},
      {"numeric but AutoInc, Largeint", kNumericTypesButAutoIncLargeint, "Smallint Integer Word Float Currency BCD"},
      {"numeric but AutoInc, BCD", kNumericTypesButAutoIncBCD, "Smallint Integer Word Float Currency Largeint"},
      {"numeric but AutoInc, Word", kNumericTypesButAutoIncWord, "Smallint Integer Float Currency BCD Largeint"},
      {"text but Memo", kTextTypesButMemo, "String FixedChar WideString"},
      {"edit-text numbers", kEditTextNumberTypes, "Smallint Integer Float"},
      {"unquoted keys", kUnquotedKeyTypes, "Smallint Integer Word Float Bytes"},
  };
  for (const Case& c : cases) EXPECT_EQ(MembersOf(c.set), c.members) << c.name;
}

TEST(FieldTypeSets, AValueOutsideTheEnumerationIsInNoSet) {
  // A packet or delta may carry any number as a field's type.
  for (int value : {-1, 64, 200, 0x7FFFFFFF}) {
    const auto type = static_cast<TFieldType>(value);
    EXPECT_FALSE(kNumericTypes.Contains(type)) << value;
    EXPECT_FALSE(kTextTypes.Contains(type)) << value;
    EXPECT_FALSE(kDateTimeTypes.Contains(type)) << value;
  }
}

}  // namespace
}  // namespace platform
