// The field formats of the root data module, wired by name in a resource
// as a program's data module wires them: what a stored value shows, what a
// typed text stores, which coded message refuses a value, the entry masks,
// the code-entry rules and the key conditions.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "testing/TestModules.h"
#include "platform/core/AutoExport.h"
#include "platform/core/DateTime.h"
#include "platform/core/DispatchTable.h"
#include "platform/core/Exceptions.h"
#include "testing/TestSupport.h"
#include "platform/data/Field.h"
#include "platform/component/ClassInfo.h"
#include "platform/ui/Dialogs.h"
#include "platform/component/Event.h"

namespace kv {
namespace {

using namespace platform;
using kv::testing::TdmFormats;
using kv::testing::TTestSite;

class FieldFormatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A site in insert state gives the data module an editing context; the fixed ServerDate makes
    // any date that depends on the server's day repeatable across runs.
    site_ = std::make_unique<TTestSite>(nullptr);
    site_->State = esInsert;
    brokers_ = std::make_unique<TBrokers>(nullptr);
    // The module is created on the site before Brokers is assigned, so anything it asks of the
    // brokers has to come after this block.
    dm_ = CreateDataModule<TdmFormats>(site_.get());
    dm_->Brokers = brokers_.get();
    dm_->ServerDate = "20240105";
    // CreateDataSet and Append leave cdsTest with one row in insert mode, so every field can be
    // written and its OnValidate and OnSetText handlers fire as they do while a user types.
    dm_->cdsTest->CreateDataSet();
    dm_->cdsTest->Append();
  }
  void TearDown() override {
    // The data module is freed before the site it was created on, and before brokers_, which the
    // module still points to; the member destructors release brokers_ later.
    dm_->Free();
    site_.reset();
  }

  // Every field lookup goes to cdsTest's current appended row, so each case overwrites the value
  // that the previous case left there.
  TField& F(const char* name) { return dm_->cdsTest->FieldByName(name); }
  // DateFormatType and DateSeparator are read each time a value is formatted or parsed, so
  // switching them between cases needs no re-creation of fields.
  void Use(int type, const char* separator) {
    dm_->DateFormatType = type;
    dm_->DateSeparator = separator;
  }

  // A value each validated field accepts.
  static const char* ValidValue(const std::string& field) {
    // Each value differs from the one its accepted case in the refusal test types ("0800" against
    // "23:59", "01" against "31"), so an accepted entry always changes AsString.
    if (field == "TM") return "0800";
    if (field == "DY" || field == "MO") return "01";
    if (field == "DT") return "20000101";
    if (field == "MD") return "0101";
    if (field == "YM") return "200001";
    // Fields with no special case, such as SC, take "5".
    return "5";
  }

  // Any dialog the script was not told to answer is reported with ADD_FAILURE, carrying its text,
  // instead of blocking the run.
  static ScopedDialogScript::FailureHandler FailTest() {
    return [](const AnsiString& failure) { ADD_FAILURE() << failure.ToUtf8(); };
  }

  std::unique_ptr<TTestSite> site_;
  std::unique_ptr<TBrokers> brokers_;
  // A raw pointer, because the module is released through Free in TearDown and not through a smart
  // pointer.
  TdmFormats* dm_ = nullptr;
  // A dialog nobody expected fails the test instead of waiting.
  ScopedDialogScript unexpected_{FailTest()};
};

TEST_F(FieldFormatsTest, StoredValuesShowInTheDisplayFormats) {
  struct Case {
    const char* field;
    int type;
    const char* separator;
    const char* stored;
    const char* shown;
  } cases[] = {
      {"TM", 1, "/", "0905", "09:05"},
      {"DT", 1, "/", "20100131", "2010/01/31"},
      {"DT", 2, "/", "20100131", "01/31/2010"},
      {"DT", 3, "/", "20100131", "31/01/2010"},
      {"DT", 4, "/", "20100131", "99/01/31"},
      {"DT", 5, "/", "20100131", "099/01/31"},
      {"DT", 4, "/", "20240131", "113/01/31"},
      {"DT", 5, "/", "20240131", "113/01/31"},
      {"DT", 1, "-", "20100131", "2010-01-31"},
      {"DT", 1, "/", "", ""},
      {"MD", 1, "/", "0315", "03/15"},
      {"MD", 3, ".", "0315", "15.03"},
      {"YM", 1, "/", "201003", "2010/03"},
      {"YM", 2, "/", "201003", "03/2010"},
      {"YM", 3, "/", "201003", "03/2010"},
      {"YM", 4, "/", "201003", "99/03"},
      {"YM", 5, "/", "201003", "099/03"},
      {"YM", 1, "/", "000003", ""},
      {"YM", 1, "/", "201000", ""},
      {"YR", 1, "/", "2010", "2010"},
      {"YR", 4, "/", "2010", "99"},
      {"YR", 5, "/", "2010", "099"},
      {"ST", 1, "/", "20100131123456789", "2010/01/31 12:34:56:789"},
      {"ST", 3, "/", "20100131", "31/01/2010"},
  };
  // Stored values as the server may hold them, valid or not.
  for (TField* field : dm_->cdsTest->FieldList()) field->OnValidate = nullptr;
  // Each case sets its own date type and separator, so the cases can run in any order.
  for (const auto& c : cases) {
    Use(c.type, c.separator);
    // SetAsString writes the stored form directly; the display formatting is applied only when the
    // text is read back.
    F(c.field).SetAsString(c.stored);
    // DisplayText and Text must agree, so the shown form is the same whether or not the field is
    // being edited.
    EXPECT_EQ(F(c.field).DisplayText(), AnsiString(c.shown)) << c.field << " " << c.type << " " << c.stored;
    EXPECT_EQ(F(c.field).Text(), AnsiString(c.shown)) << c.field << " " << c.type << " " << c.stored;
  }

  // DD holds a real date-time rather than digits, yet it follows the same types: type 4 shows 2010
  // as 99, the year less 1911.
  Use(1, "/");
  F("DD").SetAsDateTime(EncodeDate(2010, 1, 31));
  EXPECT_EQ(F("DD").DisplayText(), AnsiString("2010/01/31"));
  Use(4, "/");
  EXPECT_EQ(F("DD").DisplayText(), AnsiString("99/01/31"));

  struct Number {
    const char* field;
    double value;
    const char* shown;
  } numbers[] = {{"PC", 0.125, "12.50%"}, {"PC", 1, "100.00%"}, {"PC", -0.005, "-0.50%"},
                 {"SC", -3725, "-0001:02:05"}, {"SC", 0, "0000:00:00"}, {"SC", 3725, "0001:02:05"},
                 {"SC", 400000, "0111:06:40"}};
  // The seconds field SC shows hours:minutes:seconds with four-digit hours, e.g. 400000 = 111*3600
  // + 6*60 + 40 gives 0111:06:40, with a sign in front for negatives.
  for (const auto& n : numbers) {
    F(n.field).SetAsFloat(n.value);
    EXPECT_EQ(F(n.field).DisplayText(), AnsiString(n.shown)) << n.field << " " << n.value;
  }
  // A cleared percent field shows nothing rather than 0.00%.
  F("PC").Clear();
  EXPECT_EQ(F("PC").DisplayText(), AnsiString(""));
}

TEST_F(FieldFormatsTest, TypedTextsAreStoredInTheStoredFormats) {
  struct Case {
    const char* field;
    int type;
    const char* separator;
    const char* typed;
    const char* stored;
  } cases[] = {
      {"TM", 1, "/", "9:5", "0905"},
      {"TM", 1, "/", " 9: 5", "0905"},
      {"TM", 1, "/", "  :  ", ""},
      {"DY", 1, "/", "7", "07"},
      {"DY", 1, "/", " 31", "31"},
      {"DY", 1, "/", "", ""},
      {"MO", 1, "/", "3 ", "03"},
      {"DT", 1, "/", "2010/1/31", "20100131"},
      {"DT", 2, "/", "01/31/2010", "20100131"},
      {"DT", 3, "/", "31/01/2010", "20100131"},
      {"DT", 4, "/", "99/01/31", "20100131"},
      {"DT", 5, "/", "113/01/31", "20240131"},
      {"DT", 1, "/", "    /  /  ", ""},
      {"DT", 1, "/", "0", ""},
      {"MD", 1, "/", "3/15", "0315"},
      {"MD", 3, "/", "15/3", "0315"},
      {"MD", 1, "/", "  /  ", ""},
      {"YM", 1, "/", "2010/3", "201003"},
      {"YM", 2, "/", "3/2010", "201003"},
      {"YM", 4, "/", "99/03", "201003"},
      {"YM", 5, "/", "113/12", "202412"},
      {"YM", 1, "/", "    /  ", ""},
      {"YR", 1, "/", "2010", "2010"},
      {"YR", 4, "/", "99", "2010"},
      {"YR", 5, "/", "113", "2024"},
      {"YR", 1, "/", "", ""},
  };
  // Typed texts go through SetText, so the OnSetText handler does the parsing: single digits are
  // padded ("9:5" becomes 0905), and a blank mask template such as "    /  /  " stores an empty
  // string.
  for (const auto& c : cases) {
    Use(c.type, c.separator);
    F(c.field).SetText(c.typed);
    // The quotes around typed in the message expose leading or trailing blanks such as " 31" or "3
    // ".
    EXPECT_EQ(F(c.field).AsString(), AnsiString(c.stored)) << c.field << " " << c.type << " '" << c.typed << "'";
  }

  // For the date-time field DD, a blank mask template leaves the field null rather than set to a
  // zero date.
  Use(1, "/");
  F("DD").SetText("2010/01/31");
  EXPECT_EQ(F("DD").AsDateTime(), EncodeDate(2010, 1, 31));
  F("DD").SetText("    /  /  ");
  EXPECT_TRUE(F("DD").IsNull());

  struct Number {
    const char* field;
    const char* typed;
    double stored;
  } numbers[] = {{"PC", "12.5%", 0.125}, {"PC", " 12.50 %", 0.125}, {"PC", "abc%", 0},
                 {"SC", "0", 0},         {"SC", "0001:02:05", 3725},  {"SC", "1:2:5", 3725},
                 {"SC", "-0001:02:05", -3725}};
  // SC accepts unpadded parts ("1:2:5" gives 1*3600 + 2*60 + 5 = 3725) and a leading minus; PC
  // divides by 100, so "12.5%" stores 0.125, and an unparsable "abc%" stores 0.
  for (const auto& n : numbers) {
    F(n.field).SetText(n.typed);
    EXPECT_DOUBLE_EQ(F(n.field).AsFloat(), n.stored) << n.field << " '" << n.typed << "'";
  }
  F("PC").SetText("12.5%");
  EXPECT_EQ(F("PC").DisplayText(), AnsiString("12.50%"));
  // Unlike the date-time field, a percent field given only its mask template is not null; it
  // stores 0.
  F("PC").SetText("   .  %");
  EXPECT_FALSE(F("PC").IsNull());
  EXPECT_DOUBLE_EQ(F("PC").AsFloat(), 0) << "the empty mask stores 0";
}

// A refused value shows its coded message, aborts silently and leaves the
// field as it was.
TEST_F(FieldFormatsTest, InvalidValuesAreRefusedWithTheirCodedMessage) {
  struct Case {
    const char* field;
    int type;
    const char* typed;  // through SetText when typed, else stored directly
    const char* stored;
    const char* code;   // "" when accepted
  } cases[] = {
      {"TM", 1, "24:00", nullptr, "E/100187"},
      {"TM", 1, "12:60", nullptr, "E/100187"},
      {"TM", 1, nullptr, "123", "E/100187"},
      {"TM", 1, "23:59", nullptr, ""},
      {"DY", 1, "32", nullptr, "E/000005"},
      {"DY", 1, "0", nullptr, "E/000005"},
      {"DY", 1, "x", nullptr, "E/000005"},
      {"DY", 1, "31", nullptr, ""},
      {"MO", 1, "13", nullptr, "E/100002"},
      {"MO", 1, "12", nullptr, ""},
      {"DT", 1, "2010/02/30", nullptr, "E/000005"},
      {"DT", 1, nullptr, "17521231", "E/000005"},
      {"DT", 1, nullptr, "2010013", "E/000005"},
      {"DT", 1, "1753/01/01", nullptr, ""},
      {"MD", 1, "02/30", nullptr, "E/000005"},
      {"MD", 1, "13/01", nullptr, "E/000005"},
      {"MD", 1, "12/31", nullptr, ""},
      {"YM", 1, "1752/12", nullptr, "E/200820"},
      {"YM", 1, nullptr, "2010", "E/200820"},
      {"YM", 1, "2010/13", nullptr, "E/100002"},
      {"YM", 1, "1753/01", nullptr, ""},
      {"SC", 1, "0001:60:00", nullptr, "E/100187"},
      {"SC", 1, "0001:00:60", nullptr, "E/100187"},
      {"SC", 1, "12:34", nullptr, "E/100187"},
      {"SC", 1, "00001:00:00", nullptr, "E/100187"},
  };
  // Each case runs on a fresh, accepted value, so a refusal can be told apart by the field keeping
  // that value.
  for (const auto& c : cases) {
    Use(c.type, "/");
    TField& field = F(c.field);
    field.SetAsString(ValidValue(c.field));
    // Taken before the attempt so that a refused value can be checked to leave the field
    // unchanged.
    const AnsiString before = field.AsString();
    // The inner script records each dialog shown during this case; only refused cases are given an
    // "OK" answer, so a dialog in an accepted case fails the test.
    ScopedDialogScript script(FailTest());
    if (*c.code) script.Answer("OK");
    bool aborted = false;
    // Refusal surfaces as EAbort, the silent abort, with no other exception; stored cases bypass
    // SetText and reach validation through SetAsString.
    try {
      if (c.typed) field.SetText(c.typed);
      else field.SetAsString(c.stored);
    } catch (const EAbort&) {
      aborted = true;
    }
    const std::string what = std::string(c.field) + " '" + (c.typed ? c.typed : c.stored) + "'";
    if (*c.code) {
      EXPECT_TRUE(aborted) << what;
      ASSERT_EQ(script.Shown().size(), 1u) << what;
      EXPECT_EQ(script.Shown()[0].Type, mtError) << what;
      // Pos is 1-based, so 1 means the message text begins with the code, not merely contains it.
      EXPECT_EQ(script.Shown()[0].Text.Pos(c.code), 1u) << what << ": " << script.Shown()[0].Text.ToUtf8();
      EXPECT_EQ(field.AsString(), before) << what;
    } else {
      EXPECT_FALSE(aborted) << what;
      EXPECT_TRUE(script.Shown().empty()) << what;
      // The accepted value has to differ from ValidValue; otherwise this check could not tell
      // acceptance from refusal.
      EXPECT_NE(field.AsString(), before) << what;
    }
  }

  // Under the date's picture a text with letters in it (pasted, say) gets
  // the date's own message, not the picture's.
  Use(1, "/");
  // With mask validation on and the date's own edit mask set, the mask check runs ahead of the
  // field's validation, yet the text must still be answered with E/000005.
  dm_->cdsTest->SetValidateWithMask(true);
  AnsiString mask;
  // DateFieldEditMask fills the string by reference, the form that published mask handlers use.
  dm_->DateFieldEditMask(mask);
  F("DT").SetEditMask(mask);
  ScopedDialogScript script(FailTest());
  script.Answer("OK");
  EXPECT_THROW(F("DT").SetText("2026/ab/01"), EAbort);
  ASSERT_EQ(script.Shown().size(), 1u);
  EXPECT_EQ(script.Shown()[0].Text.Pos("E/000005"), 1u) << script.Shown()[0].Text.ToUtf8();
}

TEST_F(FieldFormatsTest, ValidationRunsOnlyWhileEditingAndForValues) {
  ScopedDialogScript script(FailTest());  // no dialog may come
  // An empty value is skipped by validation, so no dialog appears even while inserting.
  F("DY").SetAsString("");                // empty: nothing to check
  dm_->cdsTest->Post();
  // After Post the data set is browsing again; calling the validate handler by hand must then do
  // nothing.
  dm_->DayFieldValidate(&F("DY"));  // browsing: nothing to check
  EXPECT_TRUE(script.Shown().empty());
}

TEST_F(FieldFormatsTest, EntryMasksFollowTheDisplayType) {
  struct Case {
    int type;
    const char* separator;
    void (*mask)(TdmRadical&, AnsiString&);
    const char* expected;
  } cases[] = {
      {1, "/", [](TdmRadical& d, AnsiString& m) { d.DateFieldEditMask(m); }, "9999/99/99;1; "},
      {2, "/", [](TdmRadical& d, AnsiString& m) { d.DateFieldEditMask(m); }, "99/99/9999;1; "},
      {3, "-", [](TdmRadical& d, AnsiString& m) { d.DateFieldEditMask(m); }, "99-99-9999;1; "},
      {4, "/", [](TdmRadical& d, AnsiString& m) { d.DateFieldEditMask(m); }, "99/99/99;1; "},
      {5, "/", [](TdmRadical& d, AnsiString& m) { d.DateFieldEditMask(m); }, "999/99/99;1; "},
      {1, "", [](TdmRadical& d, AnsiString& m) { d.DateFieldEditMask(m); }, "99999999;1; "},
      {1, "/", [](TdmRadical& d, AnsiString& m) { d.YMFieldEditMask(m); }, "9999/99;1; "},
      {2, "/", [](TdmRadical& d, AnsiString& m) { d.YMFieldEditMask(m); }, "99/9999;1; "},
      {5, "/", [](TdmRadical& d, AnsiString& m) { d.YMFieldEditMask(m); }, "999/99;1; "},
      {4, "/", [](TdmRadical& d, AnsiString& m) { d.YearFieldEditMask(m); }, "99;1; "},
      {1, ".", [](TdmRadical& d, AnsiString& m) { d.MDFieldEditMask(m); }, "99.99;1; "},
      {1, "/", [](TdmRadical& d, AnsiString& m) { d.TimeFieldEditMask(m); }, "99:99;1; "},
      {1, "/", [](TdmRadical& d, AnsiString& m) { d.DayFieldEditMask(m); }, "99;1; "},
      {1, "/", [](TdmRadical& d, AnsiString& m) { d.MonthFieldEditMask(m); }, "99;1; "},
      {1, "/", [](TdmRadical& d, AnsiString& m) { d.PercentFieldEditMask(m); }, "###.##%;1; "},
      {1, "/", [](TdmRadical& d, AnsiString& m) { d.SecondFieldEditMask(m); }, "9999:99:99;1; "},
  };
  // The mask is preset to "unchanged" so a handler that leaves it alone fails visibly; each mask
  // has the form picture;1; with a blank as the placeholder character, and the date separator is
  // put inside the picture (an empty separator gives 99999999).
  for (const auto& c : cases) {
    Use(c.type, c.separator);
    AnsiString mask = "unchanged";
    c.mask(*dm_, mask);
    EXPECT_EQ(mask, AnsiString(c.expected)) << c.type << " " << c.expected;
  }

  struct Format {
    int decimals;
    const char* expected;
  } formats[] = {{0, "#,##0.#######"}, {2, "#,##0.00"}, {11, "#,##0.00000000000"}, {15, "#,##0.00000000000"},
                 {-1, "0.0"}};
  // Decimals above 11 are capped at 11 (15 gives the same as 11), 0 gives up to seven optional
  // decimals, and a negative count returns the default passed in, here "0.0".
  for (const auto& f : formats)
    EXPECT_EQ(dm_->NumberFieldDisplayFormat(f.decimals, "0.0"), AnsiString(f.expected)) << f.decimals;
  EXPECT_EQ(dm_->NumberFieldEditFormat(), AnsiString("##0.#######"));
}

// The look-up service of the host: answers F2GetData with the rows it was
// given and remembers the parameter arrays.
class LookupProbe : public Dispatchable<LookupProbe> {
 public:
  static const DispatchTable<LookupProbe>& AutomationMembers() {
    // The table publishes F2GetData under that name, so the data module can call the probe by name
    // through the Variant held in F2Window.
    static const auto table = DispatchTable<LookupProbe>("LookupProbe").Method("F2GetData", &LookupProbe::F2GetData);
    return table;
  }
  // Every call's parameter array is kept, and the canned rows are returned unchanged whatever was
  // asked.
  Variant F2GetData(Variant& params) {
    calls.push_back(params);
    return rows;
  }
  // An empty Variant here means nothing was chosen in the look-up.
  Variant rows;
  std::vector<Variant> calls;
};

TEST_F(FieldFormatsTest, CodeEntryStoresTheTypedTextOrTheLookupChoice) {
  auto probe = std::make_shared<LookupProbe>();
  probe->rows = VarArrayOf({VarArrayOf({"C0001", "Acme"})});
  // Wrapping the probe as an automation object is what lets the data module reach it through
  // brokers_->F2Window.
  brokers_->F2Window = Variant(AutoObjectPtr(probe));
  struct Case {
    const char* param;
    const char* typed;
    const char* stored;
    const char* lookupCode;  // nullptr: no look-up window
  } cases[] = {
      {"1", "c00", "c00", nullptr},
      {"", "c00", "c00", nullptr},
      {"0", "c00", "C0001", "61"},
      {"2", "c00", "C0001", "62"},
      {"2", "", "", nullptr},
  };
  for (const auto& c : cases) {
    // SYS054 decides how a customer code is entered: "1" and "" store the text as typed, while "0"
    // and "2" open the look-up, with window codes 61 and 62 respectively.
    brokers_->SetSysParam("SYS054", c.param);
    probe->calls.clear();
    // The handler is called directly with the field, as a field's OnSetText would call it.
    dm_->CustomerFieldSetText(&F("NAME"), c.typed);
    // After a look-up, the first column of the chosen row (C0001) replaces the typed "c00".
    EXPECT_EQ(F("NAME").AsString(), AnsiString(c.stored)) << c.param << " " << c.typed;
    if (!c.lookupCode) {
      EXPECT_TRUE(probe->calls.empty()) << c.param;
      continue;
    }
    ASSERT_EQ(probe->calls.size(), 1u) << c.param;
    const Variant& params = probe->calls[0];
    // Elements 0, 1, 4 and 9 of the parameter array carry the table, the look-up code, the typed
    // text and the flag named f1.
    EXPECT_EQ(params.GetElement({0}).AsString(), AnsiString("COPMA"));
    EXPECT_EQ(params.GetElement({1}).AsString(), AnsiString(c.lookupCode));
    EXPECT_EQ(params.GetElement({4}).AsString(), AnsiString(c.typed));
    EXPECT_TRUE(params.GetElement({9}).AsBool()) << "f1";
  }

  // Nothing chosen: the typed text stays.
  probe->rows = Variant();
  // The cost look-up uses table ACTMA and code 66; since the probe returns an empty Variant, the
  // field keeps "6601".
  brokers_->SetSysParam("SYS056", "0");
  dm_->CostFieldSetText(&F("NAME"), "6601");
  EXPECT_EQ(F("NAME").AsString(), AnsiString("6601"));
  ASSERT_EQ(probe->calls.size(), 1u);
  EXPECT_EQ(probe->calls[0].GetElement({0}).AsString(), AnsiString("ACTMA"));
  EXPECT_EQ(probe->calls[0].GetElement({1}).AsString(), AnsiString("66"));

  // Bar codes look up only with the parameter 2 or 3.
  probe->calls.clear();
  // With SYS053 at "1", the bar code stays as typed and the probe is never called.
  brokers_->SetSysParam("SYS053", "1");
  dm_->BarCodeFieldSetText(&F("NAME"), "4711");
  EXPECT_EQ(F("NAME").AsString(), AnsiString("4711"));
  EXPECT_TRUE(probe->calls.empty());
}

// A published handler of the data module found by name and bound to it,
// as a resource binds it; an unassigned event when there is none or its
// parameters differ.
template <typename Event>
Event PublishedHandler(TdmRadical& dm, const char* name) {
  // The handler is found by its published name on the class, not on the instance, and then bound
  // to dm.
  const THandlerInfo* handler = TdmRadical::StaticClass().FindHandler(name);
  if (!handler) return Event();
  const TMethod method = handler->Bind(dm);
  // A handler whose parameter list does not match the event's Signature gives an unassigned event
  // instead of a call with the wrong arguments.
  if (!method.Fits(typeid(typename Event::Signature))) return Event();
  return Event::FromMethod(method);
}

TEST_F(FieldFormatsTest, MasksNumberFormatsAndCodeEntryAreWiredByName) {
  using TMaskEvent = TEvent<"TMaskEvent", AnsiString&>;
  // Type 2 with "-" is used so that the masks depend on the settings; a handler reached by name
  // must match the direct call under them.
  Use(2, "-");
  const struct {
    const char* name;
    void (*direct)(TdmRadical&, AnsiString&);
  } masks[] = {
      {"TimeFieldEditMask", [](TdmRadical& d, AnsiString& m) { d.TimeFieldEditMask(m); }},
      {"DayFieldEditMask", [](TdmRadical& d, AnsiString& m) { d.DayFieldEditMask(m); }},
      {"MonthFieldEditMask", [](TdmRadical& d, AnsiString& m) { d.MonthFieldEditMask(m); }},
      {"DateFieldEditMask", [](TdmRadical& d, AnsiString& m) { d.DateFieldEditMask(m); }},
      {"MDFieldEditMask", [](TdmRadical& d, AnsiString& m) { d.MDFieldEditMask(m); }},
      {"YMFieldEditMask", [](TdmRadical& d, AnsiString& m) { d.YMFieldEditMask(m); }},
      {"YearFieldEditMask", [](TdmRadical& d, AnsiString& m) { d.YearFieldEditMask(m); }},
      {"PercentFieldEditMask", [](TdmRadical& d, AnsiString& m) { d.PercentFieldEditMask(m); }},
      {"SecondFieldEditMask", [](TdmRadical& d, AnsiString& m) { d.SecondFieldEditMask(m); }},
  };
  for (const auto& m : masks) {
    const TMaskEvent event = PublishedHandler<TMaskEvent>(*dm_, m.name);
    ASSERT_TRUE(event.Assigned()) << m.name;
    AnsiString byName, direct;
    event(byName);
    m.direct(*dm_, direct);
    EXPECT_EQ(byName, direct) << m.name;
    // A non-empty result also rules out two empty strings passing the comparison above.
    EXPECT_FALSE(byName.IsEmpty()) << m.name;
  }

  using TFormatEvent = TEvent<"TFormatEvent", int, AnsiString&>;
  const TFormatEvent display = PublishedHandler<TFormatEvent>(*dm_, "NumberFieldDisplayFormat");
  ASSERT_TRUE(display.Assigned());
  AnsiString format = "0.0";
  // Through the event, the format is an in-out argument, and a count of 2 replaces the "0.0"
  // passed in.
  display(2, format);
  EXPECT_EQ(format, dm_->NumberFieldDisplayFormat(2));
  // Since a negative count leaves the argument as it was, format still holds the decimals-2 result
  // from the previous call.
  display(-1, format);
  EXPECT_EQ(format, dm_->NumberFieldDisplayFormat(2)) << "a negative count keeps the format";
  const TMaskEvent edit = PublishedHandler<TMaskEvent>(*dm_, "NumberFieldEditFormat");
  ASSERT_TRUE(edit.Assigned());
  edit(format);
  EXPECT_EQ(format, dm_->NumberFieldEditFormat());

  // The code entries as a field's OnSetText, with their default tables.
  auto probe = std::make_shared<LookupProbe>();
  probe->rows = VarArrayOf({VarArrayOf({"C0001", "Acme"})});
  brokers_->F2Window = Variant(AutoObjectPtr(probe));
  const struct {
    const char* name;
    const char* param;
    const char* table;  // nullptr: stored as typed
    const char* stored;
  } entries[] = {{"BarCodeFieldSetText", "SYS053", nullptr, "c00"},
                 {"CostFieldSetText", "SYS056", "ACTMA", "C0001"},
                 {"CustomerFieldSetText", "SYS054", "COPMA", "C0001"}};
  // SCOPED_TRACE labels any failure inside this iteration with the handler's name.
  for (const auto& e : entries) {
    SCOPED_TRACE(e.name);
    // SYS053 is reset every time so the bar code entry never looks up; the entry's own parameter
    // is "0" for a look-up and "1" for storing as typed.
    brokers_->SetSysParam("SYS053", "1");
    brokers_->SetSysParam(e.param, e.table ? "0" : "1");
    probe->calls.clear();
    TField& field = F("NAME");
    // This binds the handler as a resource would, then drives it through SetText, not a direct
    // call.
    field.OnSetText = PublishedHandler<TFieldSetTextEvent>(*dm_, e.name);
    ASSERT_TRUE(field.OnSetText.Assigned());
    field.SetText("c00");
    // The handler is unbound again before the checks, so a failing ASSERT does not leave it on
    // NAME for the next entry.
    field.OnSetText = TFieldSetTextEvent();
    EXPECT_EQ(field.AsString(), AnsiString(e.stored));
    // Exactly one call for each look-up entry, and none for the bar code.
    ASSERT_EQ(probe->calls.size(), e.table ? 1u : 0u);
    if (e.table) EXPECT_EQ(probe->calls[0].GetElement({0}).AsString(), AnsiString(e.table));
  }
}

// The validator service: knows the codes it was given and answers each
// with a row of values; remembers the keys it was asked for.
class ValidatorProbe : public Dispatchable<ValidatorProbe> {
 public:
  static const DispatchTable<ValidatorProbe>& AutomationMembers() {
    static const auto table =
        DispatchTable<ValidatorProbe>("ValidatorProbe").Method("CheckValue", &ValidatorProbe::CheckValue);
    return table;
  }
  // A code counts as known when any element of keys equals "E001"; a known code fills result with
  // the row {"Ann", "D01"} and returns true, otherwise false with result untouched.
  bool CheckValue(const AnsiString& table, const AnsiString& code, Variant& database, Variant& keys,
                  Variant& result) {
    // Each keys array is saved so the test can check which key values were sent, and in what
    // order.
    asked.push_back(keys);
    bool known = false;
    for (int i = VarArrayLowBound(keys, 1); i <= VarArrayHighBound(keys, 1); ++i)
      known = known || keys.GetElement({i}).AsString() == "E001";
    if (!known) return false;
    result = VarArrayOf({"Ann", "D01"});
    return true;
  }
  std::vector<Variant> asked;
};

TEST_F(FieldFormatsTest, CodesAreValidatedByTheServerWithTheMessageOfTheirSeverity) {
  auto probe = std::make_shared<ValidatorProbe>();
  // Code checks go to the Validator broker, unlike the look-ups, which go to F2Window.
  brokers_->Validator = Variant(AutoObjectPtr(probe));
  TClientDataSet& cds = *dm_->cdsStamp;
  cds.CreateDataSet();
  cds.Append();
  TField& code = cds.FieldByName("NAME");
  // Each message has to carry this label, as checked below.
  code.SetDisplayLabel("Employee");
  struct Case {
    const char* severity;
    const char* value;
    const char* answer;  // the button pressed, "" when no dialog comes
    const char* shown;   // the coded message
    bool result;
    bool aborted;
  } cases[] = {
      {"E", "E001", "", "", true, false},      {"E", "X9", "OK", "E/000001", false, true},
      {"W", "X9", "OK", "W/000004", false, false}, {"W", "X9", "Cancel", "W/000004", false, true},
      {"N", "X9", "", "", false, false},       {"E", "", "", "", true, false},
  };
  // The severity sets the outcome of an unknown code: E shows E/000001 and aborts; W shows
  // W/000004 and aborts only on Cancel; N returns false with no dialog. An empty code returns
  // true.
  for (const auto& c : cases) {
    code.SetAsString(c.value);
    probe->asked.clear();
    ScopedDialogScript script(FailTest());
    if (*c.answer) script.Answer(c.answer);
    Variant result;
    bool answered = false, aborted = false;
    try {
      answered = dm_->ValidateCode(&code, "CMSMV", c.severity, result, Variant(), "01");
    } catch (const EAbort&) {
      aborted = true;
    }
    const std::string what = std::string(c.severity) + " '" + c.value + "'";
    EXPECT_EQ(aborted, c.aborted) << what;
    if (!aborted) EXPECT_EQ(answered, c.result) << what;
    // An empty value is accepted without asking the server at all.
    EXPECT_EQ(probe->asked.size(), *c.value ? 1u : 0u) << what;
    if (*c.shown) {
      ASSERT_EQ(script.Shown().size(), 1u) << what;
      EXPECT_EQ(script.Shown()[0].Text.Pos(c.shown), 1u) << what;
      EXPECT_GT(script.Shown()[0].Text.Pos("Employee"), 0u) << what << ": the field's label";
    } else {
      EXPECT_TRUE(script.Shown().empty()) << what;
    }
  }

  // A valid code fills the target fields; an empty one clears them.
  code.SetAsString("E001");
  // The row's values fill the listed target fields in order (Ann into MODIFIER, D01 into COMPANY),
  // and blanks after the commas are tolerated.
  EXPECT_TRUE(dm_->ValidateAndFill(&code, "CMSMV", "E", Variant(), "MODIFIER, COMPANY", "01"));
  EXPECT_EQ(cds.FieldByName("MODIFIER").AsString(), AnsiString("Ann"));
  EXPECT_EQ(cds.FieldByName("COMPANY").AsString(), AnsiString("D01"));
  // With an empty code, ValidateAndFillDefault clears the target fields and reports success.
  code.SetAsString("");
  EXPECT_TRUE(dm_->ValidateAndFillDefault(&code, "CMSMV", "E", "MODIFIER,COMPANY", "01"));
  EXPECT_EQ(cds.FieldByName("MODIFIER").AsString(), AnsiString(""));
  EXPECT_EQ(cds.FieldByName("COMPANY").AsString(), AnsiString(""));

  // The values counted: [n, v1 ... vn].
  code.SetAsString("E001");
  // For the known code, values becomes [2, "Ann", "D01"], so element 2 is the second value, "D01".
  Variant values;
  EXPECT_TRUE(dm_->LookupCounted(&code, "CMSMV", values, Variant(), "01"));
  ASSERT_TRUE(VarIsArray(values));
  EXPECT_EQ(values.GetElement({0}).AsInteger(), 2);
  EXPECT_EQ(values.GetElement({2}).AsString(), AnsiString("D01"));

  // A key that must not exist yet, made of two fields.
  cds.FieldByName("ID").SetAsInteger(7);
  struct Exists {
    const char* value;
    const char* severity;
    const char* answer;
    const char* shown;
    bool result;
    bool aborted;
  } exists[] = {{"E001", "E", "OK", "E/000002", false, true},
                {"E001", "W", "OK", "W/000005", false, false},
                {"E002", "E", "", "", true, false}};
  for (const auto& c : exists) {
    code.SetAsString(c.value);
    probe->asked.clear();
    ScopedDialogScript script(FailTest());
    if (*c.answer) script.Answer(c.answer);
    bool answered = false, aborted = false;
    try {
      // The key sent is ID then NAME as text ("7", value); a code the probe knows means the key
      // already exists, so E refuses with E/000002 and aborts, W shows W/000005 and returns false,
      // and an unknown one returns true.
      answered = dm_->CheckNotExists(&code, "PALTE", c.severity, "ID,NAME", "02");
    } catch (const EAbort&) {
      aborted = true;
    }
    EXPECT_EQ(aborted, c.aborted) << c.value << c.severity;
    if (!aborted) EXPECT_EQ(answered, c.result) << c.value << c.severity;
    // The probe is asked even when the answer refuses the value, so every case makes exactly one
    // call.
    ASSERT_EQ(probe->asked.size(), 1u);
    EXPECT_EQ(probe->asked[0].GetElement({0}).AsString(), AnsiString("7"));
    EXPECT_EQ(probe->asked[0].GetElement({1}).AsString(), AnsiString(c.value));
    if (*c.shown) {
      ASSERT_EQ(script.Shown().size(), 1u);
      EXPECT_EQ(script.Shown()[0].Text.Pos(c.shown), 1u);
    }
  }
}

TEST_F(FieldFormatsTest, KeyConditionsQuoteTextsAndNameTheColumns) {
  TClientDataSet& cds = *dm_->cdsStamp;
  cds.CreateDataSet();
  cds.Append();
  cds.FieldByName("ID").SetAsInteger(7);
  cds.FieldByName("NAME").SetAsString("O'Brien");
  struct Case {
    const char* start;
    const char* fields;
    const char* alias;
    const char* columns;
    const char* condition;
  } cases[] = {
      {"", "ID,NAME", "A", "", "A.ID=7 and A.NAME='O''Brien'"},
      {"", "ID, NAME", "", "", "ID=7 and NAME='O''Brien'"},
      {"", "PALTE.ID", "T", "", "T.ID=7"},
      {"", "ID,NAME", "A", "X.TE001,TE002", "X.TE001=7 and A.TE002='O''Brien'"},
      {"K=1", "NAME", "", "", "K=1 and NAME='O''Brien'"},
      {"", "MISSING,ID", "", "", "ID=7"},
      {"", "", "A", "", ""},
  };
  // Each clause is field=value, text values are quoted with inner apostrophes doubled (O'Brien
  // becomes 'O''Brien'), and clauses, including any existing start such as K=1, are joined with "
  // and ".
  for (const auto& c : cases) {
    AnsiString condition = c.start;
    // Field names are matched after dropping a table prefix ("PALTE.ID" with alias T gives T.ID),
    // unknown names such as MISSING are skipped, and a column list renames fields by position, a
    // column with its own prefix keeping it (X.TE001) and the rest taking the alias.
    TdmRadical::BuildKeyCondition(&cds, c.fields, condition, c.alias, c.columns);
    EXPECT_EQ(condition, AnsiString(c.condition)) << c.fields << " / " << c.columns;
  }
}

TEST_F(FieldFormatsTest, ForceFieldTextWritesReadOnlyFieldsAndKeepsDoubleByteCharactersWhole) {
  // The field's size is in bytes, so a double-byte character takes two of the ten.
  TField& name = F("NAME");  // 10 bytes
  name.SetReadOnly(true);
  // ForceFieldText writes the value and leaves ReadOnly set as it was.
  ForceFieldText(&name, "abc");
  EXPECT_EQ(name.AsString(), AnsiString("abc"));
  EXPECT_TRUE(name.ReadOnly());
  // Nine ASCII bytes and a two-byte character: the character does not fit.
  ForceFieldText(&name, platform::testing::A(u8"123456789中"));
  EXPECT_EQ(name.AsString(), AnsiString("123456789"));
  // 8 + 2 = 10 bytes fits exactly, so only the last character is dropped.
  ForceFieldText(&name, platform::testing::A(u8"12345678中文"));
  EXPECT_EQ(name.AsString(), platform::testing::A(u8"12345678中"));
  // On a numeric field the text is converted, so "12.5" reads back as 12.5.
  ForceFieldText(&F("QTY"), "12.5");
  EXPECT_DOUBLE_EQ(F("QTY").AsFloat(), 12.5);
}

}  // namespace
}  // namespace kv
