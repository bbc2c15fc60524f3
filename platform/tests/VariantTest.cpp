/*
 * Table-driven tests of Variant. Most tests list rows of name, value and expectation, then loop
 * over them, naming each row in the failure output so that one failing row does not hide the
 * others. The tests cover type codes and names, type predicates, conversions to each scalar kind
 * with their exact error texts, equality across kinds, the printed form, copy and reference
 * behaviour, multi-dimensional and typed arrays, and turning a value into format arguments.
 * ExpectConversion holds the common check for conversion rows: a null error text means the value
 * must match; otherwise the text picks the exception class that must be thrown.
 */
#include "platform/core/Variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "platform/core/Automation.h"
#include "platform/core/Exceptions.h"
#include "testing/TestSupport.h"
#include "platform/core/VariantFormatArgs.h"

namespace platform {
namespace {

using testing::A;

// Formats through operator<< into a string, so the printed forms can be compared as text.
std::string Printed(const Variant& v) {
  std::ostringstream os;
  os << v;
  return os.str();
}

// Checks a conversion: the value when error is null, else the exception
// class the text implies and the text itself.
template <class T, class F>
void ExpectConversion(const std::string& name, F convert, const T& expected, const char* error) {
  // Names the case in every failure reported from this call.
  SCOPED_TRACE(name);
  if (!error) {
    EXPECT_EQ(convert(), expected);
    return;
  }
  // An rfind at position 0 can only match at the start, so this is a prefix test. Text starting
  // "Overflow" expects EVariantOverflowError; any other text expects EVariantTypeCastError.
  const bool overflow = std::string(error).rfind("Overflow", 0) == 0;
  try {
    (void)convert();
    // Reached only if the conversion returned normally, which fails an error case.
    ADD_FAILURE() << "converted, expected: " << error;
  } catch (const EVariantOverflowError& e) {
    EXPECT_TRUE(overflow) << e.Message();
    EXPECT_EQ(e.Message(), AnsiString(error));
  } catch (const EVariantTypeCastError& e) {
    EXPECT_FALSE(overflow) << e.Message();
    EXPECT_EQ(e.Message(), AnsiString(error));
  }
}

class Dummy : public AutoObject {
 public:
  // Invoke returns an unassigned Variant. The tests use this class only as a dispatch value, for
  // identity and for lifetime.
  Variant Invoke(std::string_view, InvokeKind, std::span<Variant>) override { return Variant(); }
};

// Kinds -------------------------------------------------------------------

TEST(Variant, EveryKindHasItsTypeCodeAndName) {
  // Declared before the table so that it outlives the "reference" row built from it with ByRef.
  Variant target(5);
  struct Case {
    const char* name;
    Variant value;
    TVarType type;
    const char* typeName;
  } cases[] = {
      {"unassigned", Variant(), varEmpty, "Empty"},
      {"null", Null(), varNull, "Null"},
      {"smallint", Variant(short{-3}), varSmallint, "Smallint"},
      {"integer", Variant(7), varInteger, "Integer"},
      {"int64", Variant(7LL), varInt64, "Int64"},
      {"byte", Variant(static_cast<unsigned char>(7)), varByte, "Byte"},
      {"word", Variant(static_cast<unsigned short>(7)), varWord, "Word"},
      {"longword", Variant(7u), varLongWord, "LongWord"},
      {"single", Variant(1.5f), varSingle, "Single"},
      {"double", Variant(1.5), varDouble, "Double"},
      {"currency", Variant(Currency::FromScaled(15000)), varCurrency, "Currency"},
      {"date", VarFromDateTime(45000.25), varDate, "Date"},
      {"byte text", Variant("ab"), varString, "String"},
      {"one character", Variant('a'), varString, "String"},
      {"wide text", Variant(u"ab"), varOleStr, "OleStr"},
      {"boolean", Variant(true), varBoolean, "Boolean"},
      {"omitted argument", EmptyParam(), varError, "Error"},
      {"object", Variant(std::make_shared<Dummy>()), varDispatch, "Dispatch"},
      {"variant array", VarArrayOf({1, 2}), varArray | varVariant, "Array Variant"},
      {"byte array", VarByteArrayOf("xy"), varArray | varByte, "Array Byte"},
      {"reference", ByRef(target), varByRef | varVariant, "ByRef Variant"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // VarTypeAsText names a combined code by its flag and then its element kind; varArray |
    // varByte, for example, gives "Array Byte".
    EXPECT_EQ(VarType(c.value), c.type);
    EXPECT_EQ(VarTypeAsText(VarType(c.value)), AnsiString(c.typeName));
  }
}

TEST(Variant, TypeTestsTellUnassignedNullTextsArraysAndObjectsApart) {
  // Named variables let the reference rows point at a living object and a living Null.
  Variant object = Variant(std::make_shared<Dummy>());
  Variant null = Null();
  struct Case {
    const char* name;
    Variant value;
    bool empty, isNull, str, array, dispatch;
  } cases[] = {
      {"unassigned", Variant(), true, false, false, false, false},
      {"null", Null(), false, true, false, false, false},
      {"byte text", Variant(""), false, false, true, false, false},
      {"wide text", Variant(u""), false, false, true, false, false},
      {"zero", Variant(0), false, false, false, false, false},
      {"array", VarArrayOf({}), false, false, false, true, false},
      {"object", object, false, false, false, false, true},
      {"a null object pointer is unassigned", Variant(AutoObjectPtr()), true, false, false, false, false},
      {"reference to null", ByRef(null), false, true, false, false, false},
      {"reference to an object", ByRef(object), false, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VarIsEmpty(c.value), c.empty);
    EXPECT_EQ(VarIsNull(c.value), c.isNull);
    // VarIsEmptyOrNull must equal the OR of the two separate tests in every row.
    EXPECT_EQ(VarIsEmptyOrNull(c.value), c.empty || c.isNull);
    EXPECT_EQ(VarIsStr(c.value), c.str);
    EXPECT_EQ(VarIsArray(c.value), c.array);
    EXPECT_EQ(VarIsDispatch(c.value), c.dispatch);
  }
  Variant number(5);
  EXPECT_TRUE(VarIsType(ByRef(number), varInteger)) << "type tests follow a reference";
  EXPECT_FALSE(VarIsType(ByRef(number), varInt64));
  // Booleans and currency count as numeric. Dates and numeric text do not.
  EXPECT_TRUE(VarIsNumeric(Variant(true)));
  EXPECT_TRUE(VarIsNumeric(Variant(Currency::FromScaled(1))));
  EXPECT_FALSE(VarIsNumeric(VarFromDateTime(1)));
  EXPECT_FALSE(VarIsNumeric(Variant("1")));
  // EmptyParam is an error value holding DISP_E_PARAMNOTFOUND. An error value with another code, 1
  // here, is not an omitted parameter.
  EXPECT_TRUE(VarIsEmptyParam(EmptyParam()));
  EXPECT_FALSE(VarIsEmptyParam(VarAsError(1)));
  EXPECT_EQ(EmptyParam().AsError(), DISP_E_PARAMNOTFOUND);
}

TEST(Variant, BooleansHaveTheAutomationForm) {
  // True converts to -1, not 1, in both the integer and the VarBool form.
  EXPECT_EQ(Variant(true).AsInteger(), -1);
  EXPECT_EQ(Variant(false).AsInteger(), 0);
  EXPECT_EQ(Variant(true).AsVarBool(), -1);
  // FromVarBool(1) is a true whose stored value is not -1. It still compares equal to true, and
  // AsVarBool gives back -1.
  Variant one = Variant::FromVarBool(1);
  EXPECT_TRUE(one.AsBool()) << "any non-zero value reads as true";
  EXPECT_EQ(one, Variant(true));
  EXPECT_EQ(one.AsVarBool(), -1);
  EXPECT_FALSE(Variant::FromVarBool(0).AsBool());
}

// Conversions -------------------------------------------------------------

TEST(VariantConversion, ToInteger) {
  // Kept outside the table so the array value is built once and shared by the row that uses it.
  Variant array = VarArrayOf({1});
  struct Case {
    const char* name;
    Variant value;
    int expected;
    const char* error;
  } cases[] = {
      {"unassigned is 0", Variant(), 0, nullptr},
      {"smallint", Variant(short{-12}), -12, nullptr},
      {"half rounds to even, down", Variant(2.5), 2, nullptr},
      {"half rounds to even, up", Variant(3.5), 4, nullptr},
      {"negative half", Variant(-2.5), -2, nullptr},
      {"below half", Variant(2.499), 2, nullptr},
      {"single", Variant(1.75f), 2, nullptr},
      {"currency half to even", Variant(Currency::FromScaled(25000)), 2, nullptr},
      {"currency above half", Variant(Currency::FromScaled(-35001)), -4, nullptr},
      {"date", VarFromDateTime(45000.75), 45001, nullptr},
      {"true", Variant(true), -1, nullptr},
      {"text", Variant("123"), 123, nullptr},
      {"text with blanks", Variant("  -45 "), -45, nullptr},
      {"text with a fraction", Variant("12.5"), 12, nullptr},
      {"wide text", Variant(u"77"), 77, nullptr},
      {"largest", Variant(2147483647LL), 2147483647, nullptr},
      {"null", Null(), 0, "Could not convert variant of type (Null) into type (Integer)"},
      {"letters", Variant("abc"), 0, "Could not convert variant of type (String) into type (Integer)"},
      {"empty text", Variant(""), 0, "Could not convert variant of type (String) into type (Integer)"},
      {"wide letters", Variant(u"1x"), 0, "Could not convert variant of type (OleStr) into type (Integer)"},
      {"array", array, 0, "Could not convert variant of type (Array Variant) into type (Integer)"},
      {"omitted argument", EmptyParam(), 0, "Could not convert variant of type (Error) into type (Integer)"},
      {"large double", Variant(3e9), 0, "Overflow while converting variant of type (Double) into type (Integer)"},
      {"not a number", Variant(std::nan("")), 0,
       "Overflow while converting variant of type (Double) into type (Integer)"},
      {"large int64", Variant(1LL << 40), 0, "Overflow while converting variant of type (Int64) into type (Integer)"},
      {"large longword", Variant(4000000000u), 0,
       "Overflow while converting variant of type (LongWord) into type (Integer)"},
      {"large text", Variant("99999999999"), 0,
       "Overflow while converting variant of type (String) into type (Integer)"},
  };
  // Rounding is half to even: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Currency 25000 is 2.5
  // and gives 2; -35001 is -3.5001 and gives -4. Text "12.5" gives 12. Null, non-numeric or empty
  // text, arrays and omitted arguments are cast errors. Values that do not fit in 32 bits, and
  // NaN, are overflow errors.
  for (const Case& c : cases)
    ExpectConversion(c.name, [&] { return c.value.AsInteger(); }, c.expected, c.error);
}

// 1e15 fits in 64 bits but not in 32. 1e19 is above INT64_MAX, about 9.22e18, so it overflows.
TEST(VariantConversion, ToInt64) {
  struct Case {
    const char* name;
    Variant value;
    std::int64_t expected;
    const char* error;
  } cases[] = {
      {"seconds beyond 32 bits", Variant(1e15), 1000000000000000LL, nullptr},
      {"largest text", Variant("9223372036854775807"), INT64_MAX, nullptr},
      {"longword", Variant(4000000000u), 4000000000LL, nullptr},
      {"too large", Variant(1e19), 0, "Overflow while converting variant of type (Double) into type (Int64)"},
      {"null", Null(), 0, "Could not convert variant of type (Null) into type (Int64)"},
  };
  for (const Case& c : cases)
    ExpectConversion(c.name, [&] { return c.value.AsInt64(); }, c.expected, c.error);
}

// Whole doubles lose the fraction, so 5.0 prints as "5". Currency 125000 is "12.5". Booleans
// become "True" or "False", and dates use the year/month/day form.
TEST(VariantConversion, ToString) {
  Variant object = Variant(std::make_shared<Dummy>());
  Variant array = VarArrayOf({1});
  struct Case {
    const char* name;
    Variant value;
    AnsiString expected;
    const char* error;
  } cases[] = {
      {"unassigned", Variant(), "", nullptr},
      {"integer", Variant(-42), "-42", nullptr},
      {"int64", Variant(1LL << 40), "1099511627776", nullptr},
      {"byte", Variant(static_cast<unsigned char>(200)), "200", nullptr},
      {"double", Variant(1.5), "1.5", nullptr},
      {"whole double", Variant(5.0), "5", nullptr},
      {"currency", Variant(Currency::FromScaled(125000)), "12.5", nullptr},
      {"true", Variant(true), "True", nullptr},
      {"false", Variant(false), "False", nullptr},
      {"date", VarFromDateTime(EncodeDate(2024, 3, 5)), "2024/03/05", nullptr},
      {"byte text", Variant(A(u8"中文")), A(u8"中文"), nullptr},
      {"wide text narrowed in the process code page", Variant(u"\u4E2D\u6587"), A(u8"中文"), nullptr},
      {"null", Null(), "", "Could not convert variant of type (Null) into type (String)"},
      {"array", array, "", "Could not convert variant of type (Array Variant) into type (String)"},
      {"object", object, "", "Could not convert variant of type (Dispatch) into type (String)"},
  };
  for (const Case& c : cases)
    ExpectConversion(c.name, [&] { return c.value.AsString(); }, c.expected, c.error);
  // AsString raises on Null, while VarToStr returns empty text for it.
  EXPECT_EQ(VarToStr(Null()), AnsiString("")) << "VarToStr reads Null as empty text";
  EXPECT_EQ(VarToStr(Variant(3)), AnsiString("3"));
}

TEST(VariantConversion, ToWideString) {
  struct Case {
    const char* name;
    Variant value;
    WideString expected;
    const char* error;
  } cases[] = {
      {"byte text widened", Variant(A(u8"中文")), u"\u4E2D\u6587", nullptr},
      {"wide text", Variant(u"x"), u"x", nullptr},
      {"integer", Variant(7), u"7", nullptr},
      {"unassigned", Variant(), u"", nullptr},
      {"null", Null(), u"", "Could not convert variant of type (Null) into type (OleStr)"},
  };
  // An unassigned value gives empty wide text. Null raises, and the message names the target type
  // OleStr.
  for (const Case& c : cases)
    ExpectConversion(c.name, [&] { return c.value.AsWide(); }, c.expected, c.error);
  // VarToWideStr turns Null into empty wide text instead of raising.
  EXPECT_EQ(VarToWideStr(Null()), WideString());
}

TEST(VariantConversion, ToDoubleAndDate) {
  struct Case {
    const char* name;
    Variant value;
    double expected;
    const char* error;
  } cases[] = {
      {"text", Variant(" 1.25 "), 1.25, nullptr},
      {"currency", Variant(Currency::FromScaled(12345)), 1.2345, nullptr},
      {"true", Variant(true), -1, nullptr},
      {"int64", Variant(1LL << 40), 1099511627776.0, nullptr},
      {"comma is no separator", Variant("1,5"), 0,
       "Could not convert variant of type (String) into type (Double)"},
      {"null", Null(), 0, "Could not convert variant of type (Null) into type (Double)"},
  };
  // Only a dot separates the fraction, so "1,5" is rejected rather than read as 1.5 or 15.
  // Currency 12345 is 1.2345.
  for (const Case& c : cases)
    ExpectConversion(c.name, [&] { return c.value.AsDouble(); }, c.expected, c.error);

  struct DateCase {
    const char* name;
    Variant value;
    TDateTime expected;
    const char* error;
  } dates[] = {
      {"short date text", Variant("2024/03/05"), EncodeDate(2024, 3, 5), nullptr},
      {"day count", Variant(45000.5), 45000.5, nullptr},
      {"unassigned", Variant(), 0, nullptr},
      {"not a date", Variant("soon"), 0, "Could not convert variant of type (String) into type (Date)"},
  };
  // A double is taken as a day count unchanged, and an unassigned value gives day 0. Text must
  // parse as a date.
  for (const DateCase& c : dates)
    ExpectConversion(c.name, [&] { return c.value.AsDateTime(); }, c.expected, c.error);
}

TEST(VariantConversion, ToCurrency) {
  struct Case {
    const char* name;
    Variant value;
    std::int64_t scaled;
    const char* error;
  } cases[] = {
      {"integer", Variant(5), 50000, nullptr},
      {"double rounds to four decimals", Variant(1.23456), 12346, nullptr},
      {"text", Variant("12.34"), 123400, nullptr},
      {"too large", Variant(1e300), 0, "Overflow while converting variant of type (Double) into type (Currency)"},
      {"too large int64", Variant(INT64_MAX), 0,
       "Overflow while converting variant of type (Int64) into type (Currency)"},
      {"letters", Variant("x"), 0, "Could not convert variant of type (String) into type (Currency)"},
  };
  for (const Case& c : cases)
    ExpectConversion(c.name, [&] { return c.value.AsCurrency().scaled; }, c.scaled, c.error);
}

TEST(VariantConversion, ToBoolean) {
  struct Case {
    const char* name;
    Variant value;
    bool expected;
    const char* error;
  } cases[] = {
      {"unassigned", Variant(), false, nullptr},
      {"text true in any case", Variant("tRUE"), true, nullptr},
      {"text false", Variant(" FALSE "), false, nullptr},
      {"wide text", Variant(u"True"), true, nullptr},
      {"numeric text zero", Variant("0"), false, nullptr},
      {"numeric text", Variant("2"), true, nullptr},
      {"zero", Variant(0), false, nullptr},
      {"fraction", Variant(0.5), true, nullptr},
      {"yes", Variant("yes"), false, "Could not convert variant of type (String) into type (Boolean)"},
      {"null", Null(), false, "Could not convert variant of type (Null) into type (Boolean)"},
  };
  // Boolean text is matched ignoring case and surrounding blanks. Other text must be numeric, and
  // zero is false. "yes" is rejected.
  for (const Case& c : cases)
    ExpectConversion(c.name, [&] { return c.value.AsBool(); }, c.expected, c.error);
}

TEST(VariantConversion, VarAsTypeGivesTheKindAsked) {
  struct Case {
    const char* name;
    Variant value;
    TVarType type;
    Variant expected;
    const char* error;
  } cases[] = {
      {"double to integer", Variant(1.5), varInteger, Variant(2), nullptr},
      {"text to smallint", Variant("7"), varSmallint, Variant(short{7}), nullptr},
      {"integer to wide text", Variant(12), varOleStr, Variant(u"12"), nullptr},
      {"integer to byte text", Variant(12), varString, Variant("12"), nullptr},
      {"text to boolean", Variant("true"), varBoolean, Variant(true), nullptr},
      {"to null", Variant(3), varNull, Null(), nullptr},
      {"to unassigned", Variant(3), varEmpty, Variant(), nullptr},
      {"byte range", Variant(300), varByte, Variant(), "Overflow while converting variant of type (Integer) into type (Byte)"},
      {"word range", Variant(-1), varWord, Variant(), "Overflow while converting variant of type (Integer) into type (Word)"},
      {"null to integer", Null(), varInteger, Variant(), "Could not convert variant of type (Null) into type (Integer)"},
  };
  for (const Case& c : cases) {
    // Each row first checks the resulting type code through ExpectConversion. Successful rows then
    // check the whole value: 1.5 becomes Integer 2 by half-to-even rounding.
    ExpectConversion(c.name, [&] { return VarType(VarAsType(c.value, c.type)); }, VarType(c.expected), c.error);
    if (!c.error) {
      EXPECT_EQ(VarAsType(c.value, c.type), c.expected) << c.name;
    }
  }
  // Asking for an array type is refused with an invalid-argument error, not a cast error.
  EXPECT_THROW(VarAsType(Variant(1), varArray | varVariant), EVariantInvalidArgError);
}

// Equality and printing ---------------------------------------------------

TEST(Variant, EqualityAcrossKinds) {
  // blob is a two-element byte array filled to match VarArrayOf({1, 2}), so the two arrays must
  // compare equal element by element.
  auto object = std::make_shared<Dummy>();
  Variant five(5);
  Variant blob = VarArrayCreate({0, 1}, varByte);
  blob.PutElement({0}, 1);
  blob.PutElement({1}, 2);
  struct Case {
    const char* name;
    Variant a, b;
    bool equal;
  } cases[] = {
      {"integer and double", Variant(1), Variant(1.0), true},
      {"integer and currency", Variant(1), Variant(Currency::FromScaled(10000)), true},
      {"currency and double", Variant(Currency::FromScaled(1000)), Variant(0.1), true},
      {"byte and int64", Variant(static_cast<unsigned char>(9)), Variant(9LL), true},
      {"int64 beyond double precision", Variant((1LL << 53) + 1), Variant(9007199254740992.0), false},
      {"different numbers", Variant(1), Variant(2), false},
      {"unassigned and null", Variant(), Null(), false},
      {"unassigned and zero", Variant(), Variant(0), false},
      {"unassigned and empty text", Variant(), Variant(""), false},
      {"null and null", Null(), Null(), true},
      {"text and number", Variant("1"), Variant(1), false},
      {"byte and wide text", Variant("ab"), Variant(u"ab"), true},
      {"chinese byte and wide text", Variant(A(u8"中")), Variant(u"\u4E2D"), true},
      {"texts differ in case", Variant("ab"), Variant("AB"), false},
      {"boolean and its integer", Variant(true), Variant(-1), false},
      {"booleans by truth", Variant::FromVarBool(1), Variant(true), true},
      {"arrays of equal values", VarArrayOf({1, "a"}), VarArrayOf({1.0, u"a"}), true},
      {"arrays of other bounds", VarArrayCreate({0, 1}, varVariant), VarArrayCreate({1, 2}, varVariant), false},
      {"byte and variant array", blob, VarArrayOf({1, 2}), true},
      {"array and scalar", VarArrayOf({1}), Variant(1), false},
      {"same object", Variant(object), Variant(object), true},
      {"other object", Variant(object), Variant(std::make_shared<Dummy>()), false},
      {"reference and value", ByRef(five), Variant(5), true},
      {"not a number", Variant(std::nan("")), Variant(std::nan("")), true},
      {"errors by code", VarAsError(5), VarAsError(5), true},
  };
  // Every pair is compared both ways, which checks that equality is symmetric. Currency 1000
  // equals 0.1. 2^53 + 1 must differ from 2^53, so the int64 cannot be rounded to double for the
  // comparison. Unassigned equals neither Null, zero nor empty text. Text never equals a number.
  // NaN equals NaN. Objects compare by identity.
  for (const Case& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.name << ": " << c.a << " vs " << c.b;
    EXPECT_EQ(c.b == c.a, c.equal) << c.name << " (swapped)";
  }
}

TEST(Variant, PrintsKindAndValue) {
  Variant target(5);
  struct Case {
    const char* name;
    Variant value;
    std::string printed;
  } cases[] = {
      {"unassigned", Variant(), "Empty"},
      {"null", Null(), "Null"},
      {"integer", Variant(5), "Integer(5)"},
      {"double", Variant(0.1), "Double(0.1)"},
      {"currency", Variant(Currency::FromScaled(-12345)), "Currency(-1.2345)"},
      {"boolean", Variant(true), "Boolean(True)"},
      {"byte text", Variant("ab"), "String(\"ab\" (cp936))"},
      {"wide text", Variant(u"ab"), "OleStr(u\"ab\")"},
      {"error", EmptyParam(), "Error(0x80020004)"},
      {"array", VarArrayOf({1, Variant()}), "Array Variant[0..1]{Integer(1), Empty}"},
      {"two dimensions", VarArrayCreate({0, 1, 2, 2}, varByte), "Array Byte[0..1, 2..2]{00, 00}"},
      {"reference", ByRef(target), "ByRef(Integer(5))"},
  };
  // Arrays print their bounds for each dimension, then their elements. The byte array with bounds
  // 0..1 and 2..2 has two cells, printed as 00, 00.
  for (const Case& c : cases) EXPECT_EQ(Printed(c.value), c.printed) << c.name;
  // A 1000-element array is cut short with an ellipsis and the total count, which keeps the text
  // under 200 characters.
  std::string longArray = Printed(VarByteArrayOf(std::string(1000, 'A')));
  EXPECT_NE(longArray.find(", ... (1000 elements)}"), std::string::npos) << longArray;
  EXPECT_LT(longArray.size(), 200u);
}

// Values ------------------------------------------------------------------

TEST(Variant, CopiesAreDeepForArraysAndSharedForObjects) {
  // Copying a Variant copies the array contents, nested arrays included, so writes through copy
  // leave original unchanged.
  Variant original = VarArrayOf({1, VarArrayOf({"a", "b"})});
  Variant copy = original;
  copy.PutElement({0}, 99);
  // ElementRef gives write access to the nested array held inside copy.
  copy.ElementRef({1}).PutElement({0}, "changed");
  EXPECT_EQ(original[0], Variant(1));
  EXPECT_EQ(original[1][0], Variant("a")) << "the nested array is copied too";
  EXPECT_EQ(copy[1][0], Variant("changed"));

  // Objects are shared instead of copied. The weak_ptr only watches the Dummy's lifetime, so the
  // Variants become its only owners once object is reset.
  auto object = std::make_shared<Dummy>();
  std::weak_ptr<Dummy> watch = object;
  Variant holder(object);
  object.reset();
  {
    Variant shared = holder;
    holder = Variant();
    EXPECT_FALSE(watch.expired()) << "the copy keeps the object";
  }
  EXPECT_TRUE(watch.expired()) << "released with the last holder";

  Variant moved = VarArrayOf({1});
  Variant target = std::move(moved);
  EXPECT_TRUE(VarIsEmpty(moved)) << "a moved-from Variant is unassigned";  // NOLINT(bugprone-use-after-move)
  EXPECT_TRUE(VarIsArray(target));
}

TEST(Variant, ReferencesReadThroughAndWriteOnlyThroughDeref) {
  Variant caller(1);
  // ByRef makes ref point at caller, so reads go through to caller's value.
  Variant ref = ByRef(caller);
  EXPECT_EQ(ref.AsInteger(), 1);
  Variant refToRef = ByRef(ref);
  // Deref follows the chain refToRef, then ref, then caller, so the write lands in caller.
  refToRef.Deref() = Variant("written");
  EXPECT_EQ(caller, Variant("written")) << "a reference to a reference reaches the final target";
  ref = Variant(2);
  EXPECT_EQ(caller, Variant("written")) << "assigning the reference replaces it";
  EXPECT_EQ(VarType(ref), varInteger);

  Variant array = VarArrayOf({0});
  Variant value(7);
  // The array stores the target's value at the time of the write, 7, so the later change to 8 does
  // not show.
  array.PutElement({0}, ByRef(value));
  value = Variant(8);
  EXPECT_EQ(VarType(array[0]), varInteger) << "arrays store the value referred to";
  EXPECT_EQ(array[0], Variant(7));
}

// Arrays ------------------------------------------------------------------

TEST(VariantArray, ServerAddressesShape) {
  const int n = 3;
  // Bounds come as a low/high pair per dimension: {0, 1, 0, n - 1} is 2 by 3. Dimension numbers
  // passed to the bound functions start at 1.
  Variant addresses = VarArrayCreate({0, 1, 0, n - 1}, varVariant);
  for (int i = 0; i < n; ++i) {
    // Row 0 gets host0 to host2 and row 1 gets 211 to 213, so element {1, 1} is 212.
    addresses.PutElement({0, i}, AnsiString("host") + char('0' + i));
    addresses.PutElement({1, i}, 211 + i);
  }
  EXPECT_EQ(VarArrayDimCount(addresses), 2);
  EXPECT_EQ(VarArrayLowBound(addresses, 1), 0);
  EXPECT_EQ(VarArrayHighBound(addresses, 1), 1);
  EXPECT_EQ(VarArrayLowBound(addresses, 2), 0);
  EXPECT_EQ(VarArrayHighBound(addresses, 2), n - 1);
  EXPECT_EQ(addresses.GetElement({0, 2}), Variant("host2"));
  EXPECT_EQ(addresses.GetElement({1, 1}).AsInteger(), 212);

  // A 4 by 8 grid has 32 cells. Only {3, 7} is set, which leaves 31 unassigned.
  Variant settings = VarArrayCreate({0, 3, 0, 7}, varVariant);
  settings.PutElement({3, 7}, "last");
  int unassigned = 0;
  for (int i = 0; i <= 3; ++i)
    for (int j = 0; j <= 7; ++j) unassigned += VarIsEmpty(settings.GetElement({i, j}));
  EXPECT_EQ(unassigned, 31) << "every cell not set stays unassigned";
  EXPECT_EQ(settings.GetElement({3, 7}), Variant("last"));
}

TEST(VariantArray, BadIndicesAndDimensionsRaise) {
  // Bounds may be negative: dimension 2 runs from -2 to 2.
  Variant a = VarArrayCreate({1, 3, -2, 2}, varVariant);
  a.PutElement({1, -2}, "first");
  a.PutElement({3, 2}, "last");
  EXPECT_EQ(a.GetElement({1, -2}), Variant("first"));
  EXPECT_EQ(a.GetElement({3, 2}), Variant("last"));
  EXPECT_EQ(VarArrayLowBound(a, 2), -2);
  EXPECT_EQ(VarArrayHighBound(a, 2), 2);
  struct Case {
    const char* name;
    std::function<void()> run;
  } badIndex[] = {
      {"below the low bound", [&] { a.GetElement({0, 0}); }},
      {"above the high bound", [&] { a.PutElement({4, 0}, 1); }},
      {"second dimension", [&] { a.GetElement({1, 3}); }},
      {"too few indices", [&] { a.GetElement({1}); }},
      {"too many indices", [&] { a.GetElement({1, 0, 0}); }},
      {"index on a two-dimensional array", [&] { (void)a[1]; }},
      {"dimension 0", [&] { VarArrayLowBound(a, 0); }},
      {"dimension 3", [&] { VarArrayHighBound(a, 3); }},
  };
  // Each bad index, wrong index count and dimension number outside 1..2 must raise
  // EVariantBadIndexError with the same message.
  for (const Case& c : badIndex) {
    SCOPED_TRACE(c.name);
    try {
      c.run();
      ADD_FAILURE() << "no error";
    } catch (const EVariantBadIndexError& e) {
      EXPECT_EQ(e.Message(), AnsiString("Variant or safe array index out of bounds"));
    }
  }
  Variant scalar(1);
  // A scalar has 0 dimensions. Asking it for bounds or elements is an invalid-argument error, not
  // a bad index.
  EXPECT_EQ(VarArrayDimCount(scalar), 0);
  EXPECT_THROW(VarArrayLowBound(scalar, 1), EVariantInvalidArgError);
  EXPECT_THROW(scalar.GetElement({0}), EVariantInvalidArgError);
  EXPECT_THROW(scalar.PutElement({0}, 1), EVariantInvalidArgError);
}

TEST(VariantArray, CreationRejectsBadBoundsAndTypes) {
  struct Case {
    const char* name;
    std::vector<int> bounds;
    TVarType type;
    const char* error;
  } cases[] = {
      {"no bounds", {}, varVariant, "Error creating variant or safe array"},
      {"odd number of bounds", {0, 1, 2}, varVariant, "Error creating variant or safe array"},
      {"high below low - 1", {5, 3}, varVariant, "Error creating variant or safe array"},
      {"more than memory", {0, 2000000000, 0, 2000000000}, varByte, "Error creating variant or safe array"},
      {"byte text elements", {0, 1}, varString, "Invalid variant type"},
      {"reference elements", {0, 1}, varByRef, "Invalid variant type"},
  };
  // High may be low - 1, an empty dimension, but no lower, so {5, 3} fails. The large case asks
  // for 2000000001 squared bytes. Byte-text and by-reference element types fail with a different
  // message.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      VarArrayCreate(c.bounds, c.type);
      ADD_FAILURE() << "created";
    } catch (const EVariantInvalidArgError& e) {
      EXPECT_EQ(e.Message(), AnsiString(c.error));
    }
  }
  // {1, 0} has no elements. VarArrayOf({}) likewise gets the bounds 0..-1.
  Variant none = VarArrayCreate({1, 0}, varVariant);
  EXPECT_EQ(VarArrayLowBound(none, 1), 1);
  EXPECT_EQ(VarArrayHighBound(none, 1), 0) << "an empty dimension has high = low - 1";
  EXPECT_EQ(VarArrayHighBound(VarArrayOf({}), 1), -1);
}

TEST(VariantArray, TypedArraysHoldTheirElementType) {
  // Typed arrays start with zero values of their type and convert what is put into them. "41"
  // becomes Integer 41; "x" cannot convert and raises.
  Variant numbers = VarArrayCreate({0, 2}, varInteger);
  EXPECT_EQ(VarType(numbers[0]), varInteger);
  EXPECT_EQ(numbers[0], Variant(0));
  numbers.PutElement({1}, "41");
  EXPECT_EQ(VarType(numbers[1]), varInteger);
  EXPECT_EQ(numbers[1].AsInteger(), 41);
  EXPECT_THROW(numbers.PutElement({2}, "x"), EVariantTypeCastError);
  EXPECT_THROW(numbers.ElementRef({0}), EVariantInvalidArgError) << "only variant elements are handed out";

  // Wide-text elements start as empty wide text.
  Variant texts = VarArrayCreate({0, 0}, varOleStr);
  EXPECT_EQ(VarType(texts[0]), varOleStr);
  EXPECT_EQ(texts[0].AsWide(), WideString());
}

TEST(VariantArray, ArraysOfArrays) {
  // [kind, code, [arguments]] and a look-up answer whose element 0 is an array.
  Variant desc = VarArrayOf({"E", 38, VarArrayOf({"a", "b"})});
  EXPECT_EQ(desc[2][1], Variant("b"));
  EXPECT_EQ(VarArrayHighBound(desc[2], 1), 1);
  Variant rows = VarArrayOf({VarArrayOf({"k1", 1}), VarArrayOf({"k2", 2})});
  // ElementRef on the outer variant array lets the inner array be changed in place.
  rows.ElementRef({1}).PutElement({1}, 20);
  EXPECT_EQ(rows[1][1], Variant(20));
  EXPECT_EQ(rows[0][0], Variant("k1"));
  Variant self = VarArrayOf({1});
  // The value put in is self as it was before the write, so element 0 becomes {1}.
  self.PutElement({0}, self);
  EXPECT_EQ(self[0], VarArrayOf({1})) << "an array put into itself is stored as it was";
}

TEST(VariantArray, RedimChangesTheLastDimensionAndKeepsElements) {
  // Redim changes only the high bound of the last dimension: 2 by 2 becomes 2 by 4, keeping the
  // existing cells and adding unassigned ones.
  Variant grid = VarArrayCreate({0, 1, 0, 1}, varVariant);
  grid.PutElement({0, 0}, "a");
  grid.PutElement({1, 1}, "d");
  VarArrayRedim(grid, 3);
  EXPECT_EQ(VarArrayHighBound(grid, 2), 3);
  EXPECT_EQ(VarArrayHighBound(grid, 1), 1);
  EXPECT_EQ(grid.GetElement({0, 0}), Variant("a"));
  EXPECT_EQ(grid.GetElement({1, 1}), Variant("d"));
  EXPECT_TRUE(VarIsEmpty(grid.GetElement({1, 3})));
  // Shrinking to 0 drops columns 1 to 3, so {1, 1} is out of range afterwards. -2 is below low - 1
  // and is rejected.
  VarArrayRedim(grid, 0);
  EXPECT_EQ(grid.GetElement({0, 0}), Variant("a"));
  EXPECT_THROW(grid.GetElement({1, 1}), EVariantBadIndexError);
  EXPECT_THROW(VarArrayRedim(grid, -2), EVariantInvalidArgError);

  Variant bytes = VarByteArrayOf("ab");
  // A byte array grows with zero bytes: "ab" redimmed to a high bound of 3 becomes four bytes, a,
  // b, 0, 0.
  VarArrayRedim(bytes, 3);
  EXPECT_EQ(VarArrayBytes(bytes), std::string_view("ab\0\0", 4));
}

TEST(VariantArray, ByteArraysKeepBytes) {
  std::string image(100000, '\0');
  // Byte i is i * 7 cut to a char, so byte 3 is 21. 100000 bytes give a high bound of 99999.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 7);
  Variant blob = VarByteArrayOf(image);
  EXPECT_EQ(VarType(blob), varArray | varByte);
  EXPECT_EQ(VarArrayHighBound(blob, 1), 99999);
  EXPECT_EQ(VarArrayBytes(blob), image);
  EXPECT_EQ(VarType(blob[3]), varByte);
  EXPECT_EQ(blob[3].AsInteger(), 21);
  Variant copies[50];
  // Writing through VarArrayLock on the last of fifty copies changes only that copy. The original
  // still reads 0 and still equals the first copy.
  for (Variant& c : copies) c = blob;
  VarArrayLock(copies[49])[0] = 0xFF;
  EXPECT_EQ(copies[49][0].AsInteger(), 255);
  EXPECT_EQ(blob[0].AsInteger(), 0);
  EXPECT_EQ(copies[0], blob);
  // Byte elements accept 0 to 255: 254 is stored and 256 overflows.
  blob.PutElement({1}, 254);
  EXPECT_EQ(VarArrayBytes(blob)[1], '\xFE');
  EXPECT_THROW(blob.PutElement({1}, 256), EVariantOverflowError);
  // VarArrayElements refuses a byte array, and VarArrayBytes refuses a variant array.
  EXPECT_THROW(VarArrayElements(blob), EVariantInvalidArgError);
  EXPECT_THROW(VarArrayBytes(VarArrayOf({1})), EVariantInvalidArgError);
}

// Format arguments --------------------------------------------------------

TEST(Variant, FormatArgumentsFromAnArray) {
  Variant args = VarArrayOf({"text", 5, 2.5, Currency::FromScaled(15000), 1LL << 40, true, Null(), u"w"});
  // Each element becomes one FormatArg whose kind follows the Variant kind. Currency keeps its
  // scaled value, 15000. Boolean, Null and wide text arrive as the texts "True", "" and "w".
  std::vector<FormatArg> list = ToFormatArgs(args);
  ASSERT_EQ(list.size(), 8u);
  EXPECT_EQ(list[0].kind(), FormatArg::Kind::String);
  EXPECT_EQ(list[0].AsText(), AnsiString("text"));
  EXPECT_EQ(list[1].kind(), FormatArg::Kind::Integer);
  EXPECT_EQ(list[1].AsInt(), 5);
  EXPECT_EQ(list[2].kind(), FormatArg::Kind::Extended);
  EXPECT_EQ(list[2].AsFloat(), 2.5);
  EXPECT_EQ(list[3].kind(), FormatArg::Kind::Currency);
  EXPECT_EQ(list[3].AsInt(), 15000);
  EXPECT_EQ(list[4].kind(), FormatArg::Kind::Int64);
  EXPECT_EQ(list[4].AsInt(), 1LL << 40);
  EXPECT_EQ(list[5].AsText(), AnsiString("True"));
  EXPECT_EQ(list[6].AsText(), AnsiString(""));
  EXPECT_EQ(list[7].AsText(), AnsiString("w"));
  // An unassigned value gives no arguments and a scalar gives one. A nested array raises a cast
  // error, and a two-dimensional array raises an invalid-argument error.
  EXPECT_TRUE(ToFormatArgs(Variant()).empty());
  EXPECT_EQ(ToFormatArgs(Variant("one")).size(), 1u);
  EXPECT_THROW(ToFormatArgs(VarArrayOf({VarArrayOf({1})})), EVariantTypeCastError);
  EXPECT_THROW(ToFormatArgs(VarArrayCreate({0, 1, 0, 1}, varVariant)), EVariantInvalidArgError);
}

}  // namespace
}  // namespace platform
