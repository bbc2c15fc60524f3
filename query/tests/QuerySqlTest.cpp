// The query model: the texts of the grid page, the advanced and detail
// pages, the detail filter and the order; the values it refuses; and every
// kind of text run as the document program's condition on the demo server
// on both engines, asserting the rows it selects.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Automation.h"
#include "platform/data/DataPacket.h"
#include "platform/data/ProviderConnection.h"
#include "platform/data/SocketConnection.h"
#include "platform/wire/SessionCredential.h"
#include "query/QBEForm.h"
#include "query/QueryModel.h"
#include "testing/DemoServer.h"
#include "testing/TestSupport.h"

namespace kv {
namespace {

using namespace platform;
using kv::testing::TDemoEngine;
using kv::testing::TDemoServer;

// The document program's header fields as its data set shows them.
std::vector<TQueryField> HeaderFields() {
  // The value list pairs a label with its stored code, separated by a tab: Status Confirmed is
  // stored as 'Y' and Void as 'V'. TH002 is a string column flagged as a date, so the grid page
  // turns a typed 2025/12/4 into '20251204'.
  return {
      {.name = "TH001", .label = "Number", .dataType = ftString},
      {.name = "TH002", .label = "Date", .dataType = ftString, .isDate = true},
      {.name = "TH003", .label = "Note", .dataType = ftString},
      {.name = "TH004", .label = "Amount", .dataType = ftFloat},
      {.name = "TH005", .label = "Status", .dataType = ftString, .valueList = {"Confirmed\tY", "Void\tV"}},
      {.name = "CREATE_DATE", .label = "Created", .dataType = ftString},
  };
}

// sqlType picks the dialect: 0 gives "SUBSTRING(x ,1,8 )" and 1 gives "SUBSTR(x,1,8)" for
// date-time columns. The key list is also the advanced page's order when no sort entry is given.
TQueryContext HeaderContext(int sqlType = 0) {
  TQueryContext c;
  c.fields = HeaderFields();
  c.table = "DOCTH";
  c.keyList = "TH001";
  c.sqlType = sqlType;
  c.companyDatabase = "demo";
  c.dateType = 1;
  c.dateSeparator = "/";
  return c;
}

// The detail key list is paired position by position with the master's. With master TH001,TH002
// and this default, the filter joins DOCTH.TH001=DOCTD.TH001 and DOCTH.TH002=DOCTD.TD002. Lists of
// different lengths are refused with sDetailKeys.
TDetailQueryContext DetailContext(const char* keyList = "TH001,TD002") {
  TDetailQueryContext d;
  d.fields = {{.name = "TD003", .label = "Item", .dataType = ftString},
              {.name = "TD004", .label = "Quantity", .dataType = ftFloat}};
  d.table = "DOCTD";
  d.keyList = keyList;
  return d;
}

// The field line of a field of the model's advanced (or detail) list.
int LineOf(const TQueryModel& model, const char* field, bool detail = false) {
  const auto& lines = detail ? model.DetailFields() : model.AdvancedFields();
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].fieldName == field) return static_cast<int>(i);
  ADD_FAILURE() << "no line for " << field;
  return 0;
}

// --- texts ----------------------------------------------------------------------------

TEST(QuerySql, GridRowsBecomeFragmentsOfTheirFieldsType) {
  const TQueryContext c = HeaderContext();
  const TRecordInfoList fields = GridFields(c);
  const std::vector<TQueryOperator> ops = ParseOperators(kBuiltInOperators);
  struct Case {
    TGridRow row;
    const char* sql;  // "" : the row yields nothing
  } cases[] = {
      {{"Note", "等于", "it's"}, "DOCTH.TH003 = 'it''s'"},
      {{"note", "起始于", "ab"}, "DOCTH.TH003 like 'ab%'"},
      {{"Note", "包含", "50%_\\"}, "DOCTH.TH003 like '%50\\%\\_\\\\%' escape '\\'"},
      {{"Amount", "大于或等于", "5.50"}, "DOCTH.TH004 >= 5.5"},
      {{"Amount", "起始于", "3"}, "DOCTH.TH004 like '3%'"},
      {{"Amount", "存在于", " 5, ,7,"}, "DOCTH.TH004 IN (5,7)"},
      {{"Status", "存在于", "Confirmed,X"}, "DOCTH.TH005 IN ('Y','X')"},
      {{"Status", "不等于", "Void"}, "DOCTH.TH005 <> 'V'"},
      {{"Date", "等于", "2025/12/4"}, "DOCTH.TH002 = '20251204'"},
      {{"Note", ">=", "b"}, "DOCTH.TH003 >= 'b'"},  // a code typed as such
      {{"Nothing", "等于", "x"}, ""},
      {{"Note", "等于", "  "}, ""},
      {{"Created", "等于", "x"}, ""},  // not in an empty select list: not offered
  };
  for (const Case& k : cases) {
    TQuerySql sql = GridRowSql(k.row, fields, ops, c);
    // A row that yields no text is still ok. An unknown label, a blank value or a field not
    // offered gives an empty fragment, not a refusal.
    ASSERT_TRUE(sql.ok) << k.row.label << " " << k.row.value;
    EXPECT_EQ(sql.sql, AnsiString(k.sql)) << k.row.label << " " << k.row.value;
  }
  // A scheme saved in Chinese keeps its operators in an English table.
  const auto english = ParseOperators("equals\t=\r\nstarts with\tLLIKE");
  // 起始于 is not in this English table, yet it still resolves to the same LIKE text, and the table's
  // own English name works as well.
  EXPECT_EQ(GridRowSql({"Note", "起始于", "ab"}, fields, english, c).sql, AnsiString("DOCTH.TH003 like 'ab%'"));
  EXPECT_EQ(GridRowSql({"Note", "starts with", "ab"}, fields, english, c).sql,
            AnsiString("DOCTH.TH003 like 'ab%'"));
}

TEST(QuerySql, GridConditionJoinsRowsByTheirConnectors) {
  const TQueryContext c = HeaderContext();
  const TRecordInfoList fields = GridFields(c);
  const auto ops = ParseOperators(kBuiltInOperators);
  // A row's connector joins it to the next row. The last row's connector is unused and an empty
  // one means AND. A row that yields nothing is skipped, so three rows with a blank middle give
  // two fragments. Each fragment is parenthesised and the whole condition is padded with spaces;
  // if no row yields text, the result is empty.
  struct Case {
    std::vector<TGridRow> rows;
    const char* sql;
  } cases[] = {
      {{{"Note", "=", "A", "AND"}, {"Amount", ">=", "5", "OR"}}, " (DOCTH.TH003 = 'A') AND (DOCTH.TH004 >= 5) "},
      {{{"Note", "=", "A", ""}, {"Amount", ">=", "5", ""}}, " (DOCTH.TH003 = 'A') AND (DOCTH.TH004 >= 5) "},
      {{{"Note", "=", "A", "OR"}, {"Note", "=", "", "OR"}, {"Amount", "<", "5", ""}},
       " (DOCTH.TH003 = 'A') OR (DOCTH.TH004 < 5) "},
      {{{"Note", "=", "", "AND"}}, ""},
  };
  for (const Case& k : cases) EXPECT_EQ(GridConditionSql(k.rows, fields, ops, c).sql, AnsiString(k.sql));
  // A blank master table names the columns alone.
  TQueryContext blank = HeaderContext();
  blank.table = "";
  EXPECT_EQ(GridConditionSql({{"Note", "=", "A", ""}}, GridFields(blank), ops, blank).sql,
            AnsiString(" (TH003 = 'A') "));
}

TEST(QuerySql, ValuesThatAreNotOfTheFieldsTypeAreRefused) {
  const TQueryContext c = HeaderContext();
  const TRecordInfoList fields = GridFields(c);
  const auto ops = ParseOperators(kBuiltInOperators);
  // Each refusal names a message key and leaves sql empty. Covered here: a value that tries to
  // close the parenthesis, a LIKE wildcard in a number, a list of only blanks or commas, an
  // impossible or non-date date and an unknown operator.
  struct Case {
    TGridRow row;
    const char* key;
  } cases[] = {
      {{"Amount", "=", "5) or (1=1"}, "sBadNumber"},
      {{"Amount", "存在于", "5,7) or (1=1"}, "sBadNumber"},
      {{"Amount", "起始于", "3%"}, "sBadNumber"},
      {{"Amount", "存在于", " , ,"}, "sEmptyList"},
      {{"Note", "存在于", ","}, "sEmptyList"},
      {{"Date", "等于", "2025/13/45"}, "sBadDate"},
      {{"Date", "等于", "yesterday"}, "sBadDate"},
      {{"Note", "resembles", "x"}, "sBadOperator"},
  };
  for (const Case& k : cases) {
    TQuerySql sql = GridRowSql(k.row, fields, ops, c);
    EXPECT_FALSE(sql.ok) << k.row.value;
    EXPECT_EQ(sql.refusal.key, AnsiString(k.key)) << k.row.value;
    EXPECT_TRUE(sql.sql.IsEmpty());
    // One refused row refuses the whole condition, even when a good row comes before it.
    EXPECT_FALSE(GridConditionSql({{"Note", "=", "x", "AND"}, k.row}, fields, ops, c).ok) << "refuses the condition";
  }
  TQueryModel model;
  model.InitQuery(HeaderContext());
  // The advanced page checks values the same way. An empty value is refused there with
  // sEmptyValue, whereas the grid page silently skips a blank row.
  EXPECT_EQ(model.LineSql(LineOf(model, "TH004"), TAdvancedOperator::aoEqual, "1 or 1=1", false).refusal.key,
            AnsiString("sBadNumber"));
  EXPECT_EQ(model.LineSql(LineOf(model, "TH004"), TAdvancedOperator::aoStartsWith, "3 or", false).refusal.key,
            AnsiString("sBadNumber"));
  EXPECT_EQ(model.LineSql(LineOf(model, "TH003"), TAdvancedOperator::aoEqual, "", false).refusal.key,
            AnsiString("sEmptyValue"));
  TQueryContext twoKeys = HeaderContext();
  twoKeys.keyList = "TH001,TH002";
  // The master has two keys and the detail only one, so no join can be built.
  EXPECT_EQ(DetailFilterSql("", "(DOCTD.TD003 = 'x')", twoKeys, DetailContext("TH001")).refusal.key,
            AnsiString("sDetailKeys"));
}

TEST(QuerySql, AdvancedLinesFollowTheSelectListAndTheValueType) {
  TQueryContext c = HeaderContext();
  c.table = "PALTE";
  // Columns are resolved through the select list. TE001C is the alias of V.MV002, so its line and
  // its condition use that expression, while TE001 and TE003 still name PALTE's own columns.
  c.selectList = "PALTE.TE001, V.MV002 TE001C, XTE003 ITEM, TE003 ITEM2";
  c.fields = {{.name = "TE001", .label = "Employee"}, {.name = "TE001C", .label = "Name"},
              {.name = "TE005", .label = "Count", .dataType = ftInteger},
              {.name = "TE006", .label = "Pay", .dataType = ftCurrency},
              {.name = "TE003", .label = "Item"}, {.name = "MODI_DATE", .label = "Changed"},
              {.name = "TEX", .label = "Hidden", .visible = false}};
  TQueryModel model;
  model.InitQuery(c);
  std::vector<AnsiString> names;
  for (const TFieldLine& l : model.AdvancedFields()) names.push_back(l.fieldName);
  // The invisible TEX gets no line; the rest keep the context's order.
  EXPECT_EQ(names, (std::vector<AnsiString>{"TE001", "TE001C", "TE005", "TE006", "TE003", "MODI_DATE"}));
  // A line is the label followed by padding spaces (ten after "Name"), a tab and the column
  // expression.
  EXPECT_EQ(model.AdvancedFields()[1].line, AnsiString("Name") + AnsiString(10, ' ') + "\tV.MV002");
  struct Case {
    const char* field;
    TAdvancedOperator op;
    const char* value;
    int sqlType;
    const char* sql;
  } cases[] = {
      {"TE005", TAdvancedOperator::aoEqual, "3", 0, "(PALTE.TE005 = 3)"},
      {"TE006", TAdvancedOperator::aoEqual, "3", 0, "(PALTE.TE006 = '3')"},
      {"TE005", TAdvancedOperator::aoStartsWith, "3", 0, "(PALTE.TE005 like '3%')"},
      {"TE001C", TAdvancedOperator::aoContains, "a_", 0, "(V.MV002 like '%a\\_%' escape '\\')"},
      {"TE003", TAdvancedOperator::aoEndsWith, "x", 0, "(PALTE.TE003 like '%x')"},  // first found inside a word
      {"MODI_DATE", TAdvancedOperator::aoGreater, "20250101", 0, "(SUBSTRING(PALTE.MODI_DATE ,1,8 ) > '20250101')"},
      {"MODI_DATE", TAdvancedOperator::aoGreater, "20250101", 1, "(SUBSTR(PALTE.MODI_DATE,1,8) > '20250101')"},
  };
  for (const Case& k : cases) {
    TQueryContext typed = c;
    typed.sqlType = k.sqlType;
    // The model is initialised again for each case because sqlType comes only from the context
    // given to InitQuery.
    model.InitQuery(typed);
    EXPECT_EQ(model.LineSql(LineOf(model, k.field), k.op, k.value, false).sql, AnsiString(k.sql)) << k.field;
  }
  // The first line takes no connector; each later line starts on a new line, indented two spaces,
  // with its connector.
  EXPECT_EQ(AppendConditionLine(AppendConditionLine("", "AND", "(a = 1)"), "OR", "(b = 2)"),
            AnsiString("(a = 1)\r\n  OR (b = 2)"));
  // Blank table: no prefix.
  EXPECT_EQ(AdvancedLineSql({"x\tTE001", "TE001"}, ftString, TAdvancedOperator::aoEqual, "x", "", "", 0).sql,
            AnsiString("(TE001 = 'x')"));
}

TEST(QuerySql, DetailFilterAndOrderOfTheAdvancedPage) {
  TQueryModel model;
  TQueryContext c = HeaderContext();
  c.keyList = "TH001,TH002";
  // TH002 is in the key list, but hiding it removes its key row.
  c.fields[1].visible = false;
  model.InitQuery(c);
  ASSERT_EQ(model.KeyRows().size(), 1u) << "an invisible key field has no row";
  EXPECT_EQ(model.KeyRows()[0].label, AnsiString("Number"));
  // TH002 is made visible again because the detail join below pairs both keys.
  c.fields[1].visible = true;
  model.InitQuery(c);
  TDetailQueryContext d = DetailContext("TH001,TD002");
  // The join clause is placed after the detail table inside the count subquery.
  d.joinClause = " LEFT JOIN INVMB B ON B.MB001=DOCTD.TD003";
  model.InitDetailQuery(d);
  TQueryInput input;
  input.page = TQueryPage::qpAdvanced;
  input.advancedText = " (DOCTH.TH004 > 1) ";
  input.detailText = "(DOCTD.TD003 = 'bolt')";
  input.detailChecked = true;
  input.sortEntries = {{"Amount\tTH004", true}, {"Note\tTH003", false}};
  ASSERT_TRUE(model.DoCondition(input).ok);
  // With the box checked, the master text is parenthesised and ANDed with a count of detail rows
  // that match both key pairs and the detail text; more than zero selects the document.
  EXPECT_EQ(model.ExecuteAnswer().condition,
            AnsiString("((DOCTH.TH004 > 1)) and  ( select count(*) FROM DOCTD DOCTD LEFT JOIN INVMB B ON "
                       "B.MB001=DOCTD.TD003 where  (DOCTH.TH001=DOCTD.TH001) and  (DOCTH.TH002=DOCTD.TD002) and  "
                       "( (DOCTD.TD003 = 'bolt') ) ) > 0 "));
  // Sort entries are "label\tfield", with true meaning descending, and each field gets the master
  // table prefix.
  EXPECT_EQ(model.ExecuteAnswer().order, AnsiString("DOCTH.TH004 desc,DOCTH.TH003 asc"));
  EXPECT_EQ(model.GetCondition(), model.ExecuteAnswer().condition);

  // Unchecked: the master text as typed; no sort entry: the key list.
  input.detailChecked = false;
  input.sortEntries.clear();
  ASSERT_TRUE(model.DoCondition(input).ok);
  EXPECT_EQ(model.ExecuteAnswer().condition, input.advancedText);
  EXPECT_EQ(model.ExecuteAnswer().order, AnsiString("TH001,TH002"));
  // Only the execute answer falls back to the key list; the compute answer leaves the order empty.
  EXPECT_EQ(model.ComputeAnswer().order, AnsiString());

  // The grid page wins over the detail check box, and gives no order.
  input.page = TQueryPage::qpGrid;
  input.detailChecked = true;
  input.gridRows = {{"Note", "=", "A", "AND"}};
  ASSERT_TRUE(model.DoCondition(input).ok);
  EXPECT_EQ(model.ExecuteAnswer().condition, AnsiString(" (DOCTH.TH003 = 'A') "));
  EXPECT_EQ(model.GetOrder(), AnsiString());
  // A refused row keeps the last results.
  input.gridRows = {{"Amount", "=", "x", "AND"}};
  EXPECT_FALSE(model.DoCondition(input).ok);
  EXPECT_EQ(model.GetCondition(), AnsiString(" (DOCTH.TH003 = 'A') "));
}

// --- run on the server --------------------------------------------------------------

class QueryServerTest : public ::testing::TestWithParam<TDemoEngine> {
 protected:
  // One temp folder and one set of demo servers are shared by every test and both engine
  // parameters, and are freed in TearDownTestSuite.
  static void SetUpTestSuite() {
    folder_ = new platform::testing::TempFolder;
    servers_ = new kv::testing::TDemoServers(folder_->Path(), 5);
  }
  static void TearDownTestSuite() {
    delete servers_;
    servers_ = nullptr;
    delete folder_;
    folder_ = nullptr;
  }

  void SetUp() override {
    server_ = servers_->For(GetParam());
    // For returns no server when the engine cannot be reached; the test is then skipped and
    // TearDown does nothing.
    if (!server_) GTEST_SKIP() << "CORVANE_PG_URL is not set";
    server_->Install(true);
    // seeded_ is indexed by engine, so the extra rows are inserted once per engine for the whole
    // suite. Any test that adds rows must delete them again, as the script test does.
    if (!seeded_[static_cast<int>(GetParam())]) {
      seeded_[static_cast<int>(GetParam())] = true;
      // Beside the two documents of the demo: amounts, notes with the
      // characters LIKE and SQL treat specially, statuses, a creation date.
      const char* rows[] = {
          "('0003', '20251203', '50%_off', 5.5, '', '20251201093000000')",
          "('0004', '20251204', 'it''s', 35, '', '20251130120000000')",
          "('0005', '20251205', 'a_b', 350, 'Y', '')",
          "('0006', '20251206', 'axb', 7, 'V', '')",
      };
      for (const char* row : rows)
        server_->Execute(std::string("INSERT INTO DOCTH (TH001, TH002, TH003, TH004, TH005, CREATE_DATE) VALUES ") +
                         row);
      // Sets FLAG on every header row, the demo's two documents included, not only on the four
      // added here.
      server_->Execute("UPDATE DOCTH SET FLAG = 1");
      server_->Execute("INSERT INTO DOCTD (TH001, TD002, TD003, TD004, FLAG) VALUES ('0003', '0001', 'bolt', 2, 1)");
    }
    ASSERT_TRUE(server_->LogIn("admin"));
    connection_ = std::make_unique<TSocketConnection>(nullptr);
    connection_->SetAddress(kInProcessAddress);
    connection_->SetServerName("MarnoSrv.Class1");
    connection_->Open();
    server = connection_->AppServer();
    Variant identity = VarArrayOf({Variant(AnsiString(kv::testing::kDocumentProgram)), Variant(AnsiString("admin")),
                                   Variant(AnsiString("DEMO")), Variant(AnsiString("demo")),
                                   Variant(AnsiString("False")), Variant(AnsiString("False"))});
    // Connect receives the identity array by reference and must answer 0 before any call below.
    ASSERT_EQ(OleCall(server, "Connect", {ByRef(identity)}).AsInteger(), 0);
  }
  void TearDown() override {
    if (!server_) return;
    connection_.reset();
    // Install(false) undoes the Install(true) of SetUp, and the session credential is cleared so
    // the next test logs in afresh.
    server_->Install(false);
    SetSessionCredential("");
  }

  // The document numbers the condition and order select, in their order.
  std::vector<std::string> Rows(const AnsiString& where, const AnsiString& order = "") {
    ProviderRequest request;
    request.params = VarArrayOf({Variant(where), Variant(order)});
    // Asks for 40 records, more than the seeded rows, so a missing key means the condition
    // excluded that row. Keys are read from the TH001 column, located through the packet's field
    // metadata, in the server's order.
    request.packetRecords = 40;
    DataPacket p = DataPacketFromVariant(OleCall(server, "AS_GetRecords", {Variant(AnsiString("pvdMain")), ToVariant(request)}));
    const int at = FindFieldMeta(p.fields, "TH001");
    std::vector<std::string> keys;
    for (const auto& row : p.rows) keys.push_back(row.values[at].AsString().ToUtf8());
    return keys;
  }

  static platform::testing::TempFolder* folder_;
  static kv::testing::TDemoServers* servers_;
  static bool seeded_[2];
  TDemoServer* server_ = nullptr;
  std::unique_ptr<TSocketConnection> connection_;
  Variant server;
};

platform::testing::TempFolder* QueryServerTest::folder_ = nullptr;
kv::testing::TDemoServers* QueryServerTest::servers_ = nullptr;
bool QueryServerTest::seeded_[2] = {false, false};

using Keys = std::vector<std::string>;

TEST_P(QueryServerTest, GridConditionsSelectTheSameRowsOnBothEngines) {
  const TQueryContext c = HeaderContext();
  const TRecordInfoList fields = GridFields(c);
  const auto ops = ParseOperators(kBuiltInOperators);
  // LIKE operators on Amount match the number's text: 起始于 "3" finds 35 and 350, and 终止于 "5" finds
  // 5.5 and 35 but not 350. 不等于 "7.0" compares numerically, so it drops 0006's 7. In the last
  // case, 0005's 350 fails "< 100" and 0001 comes in through the OR.
  struct Case {
    std::vector<TGridRow> rows;
    Keys keys;
  } cases[] = {
      {{{"Note", "等于", "first"}}, {"0001"}},
      {{{"Note", "等于", "it's"}}, {"0004"}},
      {{{"Note", "终止于", "'s"}}, {"0004"}},
      {{{"Note", "包含", "_"}}, {"0003", "0005"}},
      {{{"Note", "起始于", "50%"}}, {"0003"}},
      {{{"Note", "小于", "b"}}, {"0003", "0005", "0006"}},
      {{{"Amount", "大于或等于", "7"}}, {"0004", "0005", "0006"}},
      {{{"Amount", "不等于", "7.0"}}, {"0001", "0002", "0003", "0004", "0005"}},
      {{{"Amount", "存在于", "5.5,,7"}}, {"0003", "0006"}},
      {{{"Amount", "起始于", "3"}}, {"0004", "0005"}},
      {{{"Amount", "包含", "5"}}, {"0003", "0004", "0005"}},
      {{{"Amount", "终止于", "5"}}, {"0003", "0004"}},
      {{{"Amount", "包含", "0"}}, {"0001", "0002", "0005"}},
      {{{"Status", "等于", "Confirmed"}}, {"0005"}},
      {{{"Status", "存在于", "Confirmed, Void"}}, {"0005", "0006"}},
      {{{"Date", "等于", "2025/12/4"}}, {"0004"}},
      {{{"Note", "等于", "first", "OR"}, {"Note", "等于", "second", ""}}, {"0001", "0002"}},
      {{{"Amount", ">", "5", "AND"}, {"Amount", "<", "100", "OR"}, {"Note", "=", "first", ""}},
       {"0001", "0003", "0004", "0006"}},
  };
  for (const Case& k : cases) {
    TQuerySql sql = GridConditionSql(k.rows, fields, ops, c);
    ASSERT_TRUE(sql.ok) << k.rows[0].label << " " << k.rows[0].value;
    EXPECT_EQ(Rows(sql.sql), k.keys) << sql.sql;
  }
}

// A name typed in one Chinese script finds it stored in either: the grid
// page's equality and LIKE, the advanced page's equality, typed simplified
// or traditional; without the conversion only the spelling typed.
TEST_P(QueryServerTest, ATextTypedInOneScriptFindsItStoredInTheOther) {
  const auto utf8 = [](const char8_t* text) { return std::string(reinterpret_cast<const char*>(text)); };
  // gb turns a UTF-8 literal into the AnsiString encoding the model works in.
  const auto gb = [&](const char8_t* text) { return AnsiString::FromUtf8(utf8(text)); };
  ASSERT_EQ(OtherChineseScript(gb(u8"刘备")), gb(u8"劉備")) << "the conversion library is where the module finds it";
  ASSERT_EQ(OtherChineseScript(gb(u8"劉備")), gb(u8"刘备"));
  EXPECT_EQ(OtherChineseScript("first"), "");
  // These two rows are added inside the test and deleted at its end, so the shared seed stays as
  // the other tests expect.
  server_->Execute("INSERT INTO DOCTH (TH001, TH002, TH003, TH004, TH005, FLAG) VALUES ('0007', '20251207', '" +
                   utf8(u8"劉備") + "', 1, '', 1), ('0008', '20251208', '" + utf8(u8"刘备") + "', 1, '', 1)");
  TQueryContext c = HeaderContext();
  // When otherScript is set, text conditions also match the converted spelling; the last block
  // clears it to show the difference.
  c.otherScript = &OtherChineseScript;
  const TRecordInfoList fields = GridFields(c);
  const auto ops = ParseOperators(kBuiltInOperators);
  // Not-equal excludes only the spelling typed: typing 刘备 drops 0008 and keeps 0007.
  struct Case {
    const char8_t* op;
    const char8_t* value;
    Keys keys;
  } cases[] = {
      {u8"等于", u8"刘备", {"0007", "0008"}},
      {u8"等于", u8"劉備", {"0007", "0008"}},
      {u8"起始于", u8"刘", {"0007", "0008"}},
      {u8"包含", u8"備", {"0007", "0008"}},
      {u8"不等于", u8"刘备", {"0001", "0002", "0003", "0004", "0005", "0006", "0007"}},
  };
  for (const Case& k : cases) {
    const TQuerySql sql = GridConditionSql({{"Note", gb(k.op), gb(k.value), ""}}, fields, ops, c);
    ASSERT_TRUE(sql.ok);
    EXPECT_EQ(Rows(sql.sql), k.keys) << sql.sql.ToUtf8();
  }
  TQueryModel model;
  model.InitQuery(c);
  const TQuerySql line = model.LineSql(LineOf(model, "TH003"), TAdvancedOperator::aoEqual, gb(u8"劉備"), false);
  ASSERT_TRUE(line.ok);
  EXPECT_EQ(Rows(line.sql), (Keys{"0007", "0008"})) << line.sql.ToUtf8();
  // Off: the spelling typed only.
  c.otherScript = nullptr;
  const TQuerySql typed = GridConditionSql({{"Note", gb(u8"等于"), gb(u8"劉備"), ""}}, GridFields(c), ops, c);
  EXPECT_EQ(Rows(typed.sql), (Keys{"0007"}));
  server_->Execute("DELETE FROM DOCTH WHERE TH001 IN ('0007', '0008')");
}

TEST_P(QueryServerTest, AdvancedDetailAndOrderTextsSelectTheSameRowsOnBothEngines) {
  struct Case {
    const char* field;
    TAdvancedOperator op;
    const char* value;
    int sqlType;
    Keys keys;
  } lines[] = {
      {"TH004", TAdvancedOperator::aoStartsWith, "3", 0, {"0004", "0005"}},
      {"TH004", TAdvancedOperator::aoNotEqual, "7", 0, {"0001", "0002", "0003", "0004", "0005"}},
      {"TH003", TAdvancedOperator::aoContains, "%", 0, {"0003"}},
      {"TH003", TAdvancedOperator::aoEqual, "it's", 0, {"0004"}},
      {"CREATE_DATE", TAdvancedOperator::aoEqual, "20251201", 0, {"0003"}},
      {"CREATE_DATE", TAdvancedOperator::aoGreater, "20251130", 1, {"0003"}},
      {"CREATE_DATE", TAdvancedOperator::aoStartsWith, "202511", 0, {"0004"}},
  };
  for (const Case& k : lines) {
    TQueryModel model;
    model.InitQuery(HeaderContext(k.sqlType));
    TQuerySql sql = model.LineSql(LineOf(model, k.field), k.op, k.value, false);
    ASSERT_TRUE(sql.ok) << k.field;
    EXPECT_EQ(Rows(sql.sql), k.keys) << sql.sql;
  }

  TQueryModel model;
  model.InitQuery(HeaderContext());
  model.InitDetailQuery(DetailContext());
  // The detail lines are built with the last argument true, so the index is looked up in the
  // detail field list.
  const TQuerySql bolt = model.LineSql(LineOf(model, "TD003", true), TAdvancedOperator::aoEqual, "bolt", true);
  const TQuerySql many = model.LineSql(LineOf(model, "TD004", true), TAdvancedOperator::aoGreater, "4", true);
  ASSERT_TRUE(bolt.ok && many.ok);
  struct Filter {
    const char* master;
    AnsiString detail;
    std::vector<TSortEntry> sort;
    Keys keys;
  } filters[] = {
      {"", bolt.sql, {}, {"0001", "0003"}},
      {"(DOCTH.TH004 > 1)", bolt.sql, {}, {"0003"}},
      {"", AppendConditionLine(bolt.sql, "AND", many.sql), {}, {"0001"}},
      {"", AppendConditionLine(bolt.sql, "OR", many.sql), {{"Note\tTH003", false}}, {"0003", "0001"}},
      {"(DOCTH.TH004 >= 7)", "", {{"Amount\tTH004", true}}, {"0005", "0004", "0006"}},
      {"(DOCTH.TH004 >= 7)", "", {{"Amount\tTH004", false}}, {"0006", "0004", "0005"}},
  };
  for (const Filter& f : filters) {
    TQueryInput input;
    input.page = TQueryPage::qpDetail;
    input.advancedText = f.master;
    input.detailText = f.detail;
    input.detailChecked = true;
    input.sortEntries = f.sort;
    ASSERT_TRUE(model.DoCondition(input).ok);
    const TConditionAndOrder answer = model.ExecuteAnswer();
    EXPECT_EQ(Rows(answer.condition, answer.order), f.keys) << answer.condition << " / " << answer.order;
  }
}

TEST_P(QueryServerTest, TheTopRowLimitHoldsForTheNextOpens) {
  const AnsiString amounts = " (DOCTH.TH004 >= 7) ";
  // The limit set by SetTopRow stays in force across later opens, including a reordered one, until
  // 0 removes it. GetRecCount reports the rows of the last open.
  OleCall(server, "SetTopRow", {Variant(2)});
  EXPECT_EQ(Rows(amounts), (Keys{"0004", "0005"}));
  EXPECT_EQ(OleCall(server, "GetRecCount").AsInteger(), 2);
  EXPECT_EQ(Rows(amounts, "DOCTH.TH004 desc"), (Keys{"0005", "0004"}));
  OleCall(server, "SetTopRow", {Variant(0)});
  EXPECT_EQ(Rows(amounts), (Keys{"0004", "0005", "0006"}));
  EXPECT_EQ(OleCall(server, "GetRecCount").AsInteger(), 3);
}

INSTANTIATE_TEST_SUITE_P(Engines, QueryServerTest, ::testing::Values(TDemoEngine::Sqlite, TDemoEngine::Postgres),
                         [](const auto& info) {
                           // Names each instantiation after its engine, so test names read Sqlite
                           // or Postgres.
                           return std::string(info.param == TDemoEngine::Sqlite ? "Sqlite" : "Postgres");
                         });

}  // namespace
}  // namespace kv
