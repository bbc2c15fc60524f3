// The number and currency formats of the base data module: decimals by
// quantity list, decimal group and currency, display and edit formats,
// typed numbers with rounding and the column's range, the user's display
// switches and the column sizes, with scripted server services.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "testing/TestModules.h"
#include "platform/core/AutoExport.h"
#include "platform/core/DispatchTable.h"
#include "platform/data/Field.h"
#include "platform/data/NumericField.h"
#include "platform/ui/Dialogs.h"

namespace kv {
namespace {

using namespace platform;
using kv::testing::TdmFormats;
using kv::testing::TTestSite;

// The counter service: named server functions by name.
class CounterProbe : public Dispatchable<CounterProbe> {
 public:
  // Registers Call under the single dispatch name GETCOUNTER. The counter broker therefore reaches
  // Call through that one name and passes the server function's name as the first argument.
  static const DispatchTable<CounterProbe>& AutomationMembers() {
    static const auto table = DispatchTable<CounterProbe>("CounterProbe").Method("GETCOUNTER", &CounterProbe::Call);
    return table;
  }
  // Every function name goes into calls. For SimpleSql the SQL text also goes into sql, and one
  // currency row comes back only when that text quotes 'USD'; any other code gets an empty answer.
  // The tests read the row as price 4, money 2, unit cost 5 and costs amount 3 decimals.
  // GetUserDefine returns whatever a test put into settings.
  Variant Call(Variant& name, Variant& params, Variant) {
    calls.push_back(name.AsString().ToUtf8());
    if (name.AsString() == "SimpleSql") {
      sql.push_back(params.GetElement({0}).AsString().ToUtf8());
      if (params.GetElement({0}).AsString().Pos("'USD'") > 0)
        return VarArrayOf({VarArrayOf({"USD", "4", "2", "5", "3"})});
      return Variant();
    }
    if (name.AsString() == "GetUserDefine") return settings;
    return Variant();
  }
  // The answer to GetUserDefine; empty until a test assigns it.
  Variant settings;
  std::vector<std::string> calls;
  // The SQL text of each SimpleSql call; tests count these to show that each currency's decimals
  // are queried only once.
  std::vector<std::string> sql;
};

// Answers only table NUMFD, code 01 and first key PALTE with two format rows of field, length and
// decimals plus one element that is not a row. Any other query returns false.
class ValidatorProbe : public Dispatchable<ValidatorProbe> {
 public:
  static const DispatchTable<ValidatorProbe>& AutomationMembers() {
    static const auto table =
        DispatchTable<ValidatorProbe>("NumfdProbe").Method("QueryData", &ValidatorProbe::QueryData);
    return table;
  }
  bool QueryData(const AnsiString& table, const AnsiString& code, Variant&, Variant& keys, Variant& result) {
    if (table != "NUMFD" || code != "01" || keys.GetElement({0}).AsString() != "PALTE") return false;
    result = VarArrayOf({VarArrayOf({"QTY", 8, 2}), VarArrayOf({"AMT", 12, 4}), Variant("not a row")});
    return true;
  }
};

// Each test gets a fresh data module wired to a CounterProbe through the brokers. The module has
// one appended cdsTest record whose NAME is USD, and QTY and PC are listed as money in NAME's
// currency.
class NumberFormatsTest : public ::testing::Test {
 protected:
  // The broker must hold the counter before the module takes the brokers, and the data set must be
  // created and appended before any field is set.
  void SetUp() override {
    site_ = std::make_unique<TTestSite>(nullptr);
    brokers_ = std::make_unique<TBrokers>(nullptr);
    brokers_->Counter = Variant(AutoObjectPtr(counter_));
    dm_ = CreateDataModule<TdmFormats>(site_.get());
    dm_->Brokers = brokers_.get();
    dm_->cdsTest->CreateDataSet();
    dm_->cdsTest->Append();
    // QTY follows the currency in NAME, as money.
    dm_->CurrencyFieldSpecs.Add("cdsTestNAME||cdtMoney=cdsTest:QTY,PC");
    Qty().SetText("");
    dm_->cdsTest->FieldByName("NAME").SetAsString("USD");
  }
  // Only the module is freed here; site_ and brokers_ are released afterwards by their
  // unique_ptrs.
  void TearDown() override { dm_->Free(); }

  TField& Qty() { return dm_->cdsTest->FieldByName("QTY"); }

  // Shared so the broker's automation pointer and the tests see the same probe and its recorded
  // calls.
  std::shared_ptr<CounterProbe> counter_ = std::make_shared<CounterProbe>();
  std::unique_ptr<TTestSite> site_;
  std::unique_ptr<TBrokers> brokers_;
  TdmFormats* dm_ = nullptr;
  // Reports through ADD_FAILURE any dialog failure seen during the whole test; a case that expects
  // a dialog opens its own script with an answer.
  ScopedDialogScript unexpected_{[](const AnsiString& failure) { ADD_FAILURE() << failure.ToUtf8(); }};
};

// A format of 8.2 means 8 digits of which 2 are decimals, so the largest value is 999999.99. Text
// is trimmed and may have thousand separators, and halves round away from zero (1.005 to 1.01,
// -2.675 to -2.68). Unreadable or empty text stores 0. A value past the range also stores 0, after
// one coded message.
TEST_F(NumberFormatsTest, TypedNumbersAreRoundedAndKeptWithinTheColumn) {
  dm_->NumberFormats.Add("QTY=8.2");
  struct Case {
    const char* typed;
    double stored;
    const char* message;  // the coded message and its largest value, "" when none
  } cases[] = {
      {"999999.99", 999999.99, ""},   {"1,234.5", 1234.5, ""},       {" 1.005 ", 1.01, ""},
      {"-2.675", -2.68, ""},          {"abc", 0, ""},                {"", 0, ""},
      {"1000000", 0, "E/100280 999999.99"}, {"-1000000", 0, "E/100288 -999999.99"},
  };
  for (const auto& c : cases) {
    // A fresh script per case keeps Shown() to this case's dialogs; OK is queued only when a
    // message is expected.
    ScopedDialogScript script([](const AnsiString& failure) { ADD_FAILURE() << failure.ToUtf8(); });
    if (*c.message) script.Answer("OK");
    dm_->NumberFieldSetText(&Qty(), c.typed);
    EXPECT_DOUBLE_EQ(Qty().AsFloat(), c.stored) << c.typed;
    if (*c.message) {
      ASSERT_EQ(script.Shown().size(), 1u) << c.typed;
      // Without the server's text the dialog shows the code and the arguments.
      EXPECT_EQ(script.Shown()[0].Text.Pos(AnsiString(c.message).SubString(1, 8)), 1u) << c.typed;
      EXPECT_GT(script.Shown()[0].Text.Pos(AnsiString(c.message).Mid(10)), 0u) << c.typed;
    }
  }
  // All cases share one USD lookup: the first asks the server, and later ones reuse the stored
  // decimals.
  EXPECT_EQ(counter_->sql.size(), 1u) << "the currency is asked for once";
}

// The digit type picks a column of the currency row. An unknown code gives 0, and an empty code
// gives -1 without any query. Seven lookups make only two queries, and the first query's SQL names
// $$CMSMF.
TEST_F(NumberFormatsTest, CurrencyDecimalsComeFromTheServerOnceEach) {
  struct Case {
    const char* code;
    TCurrencyDigitType type;
    int decimals;
  } cases[] = {{"USD", cdtPrice, 4}, {"USD", cdtMoney, 2}, {"USD", cdtUnitCost, 5}, {"USD", cdtCostsAmount, 3},
               {"XXX", cdtMoney, 0}, {"XXX", cdtPrice, 0}, {"", cdtMoney, -1}};
  for (const auto& c : cases) EXPECT_EQ(dm_->CurrencyDecimals(c.code, c.type), c.decimals) << c.code << c.type;
  EXPECT_EQ(counter_->sql.size(), 2u) << "USD and XXX, each once";
  EXPECT_GT(AnsiString::FromUtf8(counter_->sql[0]).Pos("$$CMSMF"), 0u);

  // QTY's spec from SetUp takes the money decimals of NAME's currency (USD, 2); QTY2 is in no
  // spec, so -1.
  EXPECT_EQ(dm_->CurrencyDecimalsOfField("QTY"), 2);
  EXPECT_EQ(dm_->CurrencyDecimalsOfField("QTY2"), -1);
  // A spec whose source is the system parameter SYS003 takes its currency code from that
  // parameter, here USD at price decimals, 4.
  dm_->CurrencyFieldSpecs.Add("SYS003||cdtPrice=cdsTest:AMT");
  brokers_->SetSysParam("SYS003", "USD");
  EXPECT_EQ(dm_->CurrencyDecimalsOfField("AMT"), 4);
}

// Names in QuantityFields, split at commas, semicolons, spaces and line breaks, take the quantity
// decimals of sys068, 4. A DecimalGroups line gives its names the number before the equals sign,
// unless an attached TDecimalsObject overrides it (TAX gets 5, not 2). Partial names such as QT,
// and names in no list, give -1.
TEST_F(NumberFormatsTest, QuantityAndGroupDecimals) {
  dm_->QuantityFields = "QTY, QTY2;PCS\r\nBOX";
  brokers_->SetSysParam("sys068", "4");
  dm_->DecimalGroups.Add("1=AMT,COST");
  dm_->DecimalGroups.AddObject("2=TAX", new TDecimalsObject(5));
  struct Case {
    const char* field;
    int decimals;
  } cases[] = {{"QTY", 4}, {"PCS", 4}, {"BOX", 4}, {"QT", -1}, {"AMT", 1}, {"COST", 1}, {"TAX", 5}, {"OTHER", -1}};
  for (const auto& c : cases) EXPECT_EQ(dm_->DecimalsOfNumberField(c.field), c.decimals) << c.field;
  EXPECT_EQ(dm_->DecimalsOfNumberField(" "), -1);
  // The test frees the TDecimalsObject it attached at index 1.
  delete dm_->DecimalGroups.Objects(1);
}

// A name counts only when bounded by the list's start or end or a separator (comma, semicolon,
// space, line break, or a colon after a data set name). A word that merely contains it does not
// count, and an empty list or empty name never matches.
TEST(NumberFormatsWords, NamesMatchOnlyAsWholeWords) {
  struct Case {
    const char* list;
    const char* name;
    bool found;
  } cases[] = {{"QTY", "QTY", true},        {"AMT, QTY", "QTY", true}, {"A;QTY\r\nB", "QTY", true},
               {"cdsMain:QTY,B", "QTY", true}, {"QTY2", "QTY", false},  {"XQTY QTY2", "QTY", false},
               {"XQTY QTY", "QTY", true},   {"", "QTY", false},         {"QTY", "", false}};
  for (const auto& c : cases) EXPECT_EQ(ContainsWord(c.list, c.name), c.found) << c.list << " / " << c.name;
}

// ApplyCurrencyFormats gives QTY, money in USD, the edit format ##0.## and a display built from
// MoneyAutoZero and MoneyThousand. MoneyAutoZero pads to 2 decimals and MoneyThousand adds group
// separators, so 1234.5 shows as 1,234.50, 1,234.5 or 1234.50.
TEST_F(NumberFormatsTest, MoneyFieldsShowTheirCurrencysDecimalsAndSwitches) {
  dm_->ApplyCurrencyFormats(dm_->cdsTest, nullptr, "");
  auto& qty = dynamic_cast<TNumericField&>(Qty());
  EXPECT_EQ(qty.EditFormat(), AnsiString("##0.##"));
  qty.SetAsFloat(1234.5);
  struct Case {
    bool autoZero;
    bool thousand;
    const char* shown;
  } cases[] = {{true, true, "1,234.50"}, {false, true, "1,234.5"}, {true, false, "1234.50"}};
  for (const auto& c : cases) {
    dm_->MoneyAutoZero = c.autoZero;
    dm_->MoneyThousand = c.thousand;
    EXPECT_EQ(qty.DisplayText(), AnsiString(c.shown)) << c.autoZero << c.thousand;
  }
  // A field with its own handlers keeps them; only the edit format changes.
  TField& percent = dm_->cdsTest->FieldByName("PC");
  // PC is in the same spec but keeps the module's own PercentFieldGetText handler; its edit format
  // still follows the currency.
  const auto own = TFieldGetTextEvent::Bind<&TdmRadical::PercentFieldGetText>(static_cast<TdmRadical*>(dm_));
  EXPECT_TRUE(percent.OnGetText == own);
  EXPECT_EQ(dynamic_cast<TNumericField&>(percent).EditFormat(), AnsiString("##0.##"));

  // A currency without decimals: no decimal point.
  dm_->MoneyAutoZero = dm_->MoneyThousand = true;
  // Once NAME is hooked, changing it to XXX (0 decimals) reformats QTY at once: the edit format
  // becomes ##0, and 1234.5 is shown rounded as 1,235.
  dm_->HookCurrencyField(&dm_->cdsTest->FieldByName("NAME"));
  dm_->cdsTest->FieldByName("NAME").SetAsString("XXX");
  EXPECT_EQ(qty.EditFormat(), AnsiString("##0"));
  EXPECT_EQ(qty.DisplayText(), AnsiString("1,235"));
}

// LoadNumberFieldSettings reads the XML answer of GetUserDefine. False and no turn a switch off,
// TRUE turns one on, and a switch missing from the XML stays on. An answer that is not XML leaves
// every switch as it was.
TEST_F(NumberFormatsTest, TheUsersDisplaySwitchesAndTheColumnSizesComeFromTheServer) {
  counter_->settings = Variant(AnsiString(
      "<NumberFieldsSetting><MoneyFieldAutoZero>False</MoneyFieldAutoZero>"
      "<MoneyFieldThousand>TRUE</MoneyFieldThousand><QuantityFieldAutoZero>no</QuantityFieldAutoZero>"
      "</NumberFieldsSetting>"));
  dm_->LoadNumberFieldSettings();
  EXPECT_FALSE(dm_->MoneyAutoZero);
  EXPECT_TRUE(dm_->MoneyThousand);
  EXPECT_FALSE(dm_->QuantityAutoZero);
  EXPECT_TRUE(dm_->QuantityThousand) << "missing: on";
  counter_->settings = Variant(AnsiString("not xml"));
  dm_->LoadNumberFieldSettings();
  EXPECT_FALSE(dm_->MoneyAutoZero) << "unchanged after a bad answer";

  // LoadNumberFormats asks the validator for the table's NUMFD rows. A new field gets
  // length.decimals (QTY 8.2), while a field already listed keeps its line (AMT stays 5.1). The
  // non-row is skipped, and an empty table name adds nothing, leaving two lines.
  brokers_->Validator = Variant(AutoObjectPtr(std::make_shared<ValidatorProbe>()));
  dm_->NumberFormats.Add("AMT=5.1");
  dm_->LoadNumberFormats("PALTE");
  dm_->LoadNumberFormats("");
  EXPECT_EQ(dm_->NumberFormats.Values("QTY"), AnsiString("8.2"));
  EXPECT_EQ(dm_->NumberFormats.Values("AMT"), AnsiString("5.1")) << "a listed field keeps its line";
  EXPECT_EQ(dm_->NumberFormats.Count(), 2);
}

}  // namespace
}  // namespace kv
