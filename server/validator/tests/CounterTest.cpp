/*
 * Tests validator::Counter through its automation entry point GETCOUNTER, once per storage engine,
 * against the shared seeded demo store. Each test wraps a Counter built on a session in a Variant
 * and calls a named function with a variant parameter array and the company/database pair. It then
 * checks either the answer or an EOleException. The tests cover system info, read-only SQL,
 * attachment deletes in one transaction, formula queries, per-user settings and their bounds,
 * program rights on writing calls, job queueing and the web-service relay. The store is shared
 * across tests, so each test that writes clears its tables before inserting.
 */
#include "server/validator/Counter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

#include "platform/core/Automation.h"
#include "platform/core/Exceptions.h"
#include "testing/TestSupport.h"
#include "server/validator/tests/DemoStore.h"

namespace {

using platform::AnsiString;
using platform::ByRef;
using platform::Variant;
using platform::VarArrayOf;
using platform::testing::A;
using storage::Engine;

// Fixture parametrised by engine; each test gets a fresh Counter but the same seeded store as
// every other test on that engine.
class CounterTest : public ::testing::TestWithParam<Engine> {
 protected:
  // SeededStore answers null when the engine cannot be reached, and then the whole test is skipped
  // rather than failed.
  void SetUp() override {
    store_ = demo::testing::SeededStore(GetParam());
    if (!store_) GTEST_SKIP() << "CORVANE_PG_URL is not set";
    // Wrapping the Counter in a Variant makes every call go through OleCall dispatch by method
    // name, as a client's would; the clerk session grants every program right.
    counter_ = Variant(std::make_shared<validator::Counter>(store_->Session("clerk")));
  }

  // The module's call: GETCOUNTER(var name, var parameters, [CompanyID, Database]).
  Variant Call(const char* function, Variant params, Variant where = VarArrayOf({"DEMO", "demo"})) {
    // The name must be a named Variant to be passed by reference; the default pair DEMO/demo
    // matches the session's company and database, so calls get past the company check.
    Variant name(function);
    return platform::OleCall(counter_, "GETCOUNTER", {ByRef(name), ByRef(params), where});
  }
  // Builds SimpleSql's four-element parameter array: the statement converted by A, the
  // comma-separated field list, the database "demo" and a trailing "N".
  static Variant Sql(const char8_t* sql, const char* fields) { return VarArrayOf({A(sql), fields, "demo", "N"}); }

  // Selects the demo company on the shared connection each time, so direct checks read the same
  // tables the Counter works on.
  storage::Connection& Db() {
    store_->db->UseCompany("demo");
    return *store_->db;
  }

  // Owned by the map in DemoStore.cpp, not by the fixture; it stays null when SetUp skips.
  demo::testing::DemoStore* store_ = nullptr;
  Variant counter_;
};

// GetSysInfo answers a 2-D array whose first dimension has high bound 1: index 0 holds the
// parameter code and index 1 its value, while the second dimension runs over the parameters.
TEST_P(CounterTest, GetSysInfoAnswersTheCompanysParameters) {
  Variant company("DEMO");
  Variant info = platform::OleCall(counter_, "GetSysInfo", {ByRef(company)});
  ASSERT_EQ(platform::VarArrayDimCount(info), 2);
  EXPECT_EQ(platform::VarArrayHighBound(info, 1), 1);
  std::map<std::string, std::string> values;
  // Pairs element {0,i} as key with {1,i} as value, so the checks below do not depend on the order
  // of the parameters.
  for (int i = 0; i <= platform::VarArrayHighBound(info, 2); ++i)
    values[platform::VarToStr(info.GetElement({0, i})).ToUtf8()] = platform::VarToStr(info.GetElement({1, i})).ToUtf8();
  EXPECT_EQ(values["SYS001"], "1");
  EXPECT_EQ(values["SYS002"], "/");
  EXPECT_EQ(values["SYS003"], "RMB");
  EXPECT_EQ(values["SYS150"], "Y");
  EXPECT_EQ(values["KVT002"], storage::testing::Utf8(u8"科文示范"));

  // A company other than the session's raises instead of answering empty.
  Variant other("OTHER");
  EXPECT_THROW(platform::OleCall(counter_, "GetSysInfo", {ByRef(other)}), platform::EOleException);
}

// Each case gives the field list and the expected texts per row, in the list's order; a case with
// no rows expects an Empty answer.
TEST_P(CounterTest, SimpleSqlAnswersTheListedFieldsInListOrder) {
  struct Case {
    const char* name;
    const char8_t* sql;
    const char* fields;
    std::vector<std::vector<const char8_t*>> rows;
  };
  // The cases cover an alias matched regardless of case ("nm" finds NM), TOP with a table hint, a
  // database prefix with + concatenation, a $$ table prefix, a qualified field, and an empty list
  // meaning every column.
  const Case cases[] = {
      {"by alias, in list order", u8"SELECT MV002 AS NM, MV001 FROM $$CMSMV WHERE MV001='T0001'", "MV001,nm",
       {{u8"T0001", u8"测试员"}}},
      {"top and a table hint", u8"select top 1 MB002,MB011 from ADMMB(nolock) where MB001='VORN21'", "MB002,MB011",
       {{u8"人事异动单", u8"Personnel Change Slip"}}},
      {"database prefix and text joined with +", u8"SELECT ME001+'-'+ME002 AS X FROM demo..CMSME WHERE ME001='D03'",
       "X", {{u8"D03-人力资源部"}}},
      {"a qualified field in the list", u8"SELECT A.MV002 FROM CMSMV A WHERE A.MV001='T0001'", "A.MV002",
       {{u8"测试员"}}},
      {"every column without a list", u8"SELECT MH001, MH002 FROM PALMH WHERE MH001='G05'", "",
       {{u8"G05", u8"五职等"}}},
      {"the job queue test", u8"select TOP 1 1 AS REC from JXJOBQUE(nolock) where JX001='NONE'", "REC", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Variant rows = Call("SimpleSql", Sql(c.sql, c.fields));
    // When nothing matches, the answer is an Empty variant rather than a zero-length array.
    if (c.rows.empty()) {
      EXPECT_TRUE(platform::VarIsEmpty(rows));
      continue;
    }
    ASSERT_TRUE(platform::VarIsArray(rows));
    // The row count is the first dimension's high bound plus one; one expected row means a high
    // bound of 0.
    ASSERT_EQ(platform::VarArrayHighBound(rows, 1) + 1, static_cast<int>(c.rows.size()));
    for (std::size_t r = 0; r < c.rows.size(); ++r)
      for (std::size_t f = 0; f < c.rows[r].size(); ++f)
        EXPECT_EQ(platform::VarToStr(rows[static_cast<int>(r)][static_cast<int>(f)]), A(c.rows[r][f]));
  }
  // The function name is compared without regard to case; the print-format
  // query sends only the statement and its field.
  Variant name("simplesql"), params = VarArrayOf({"SELECT NT002 FROM WARRANT", "NT002"});
  // Only two arguments are passed here, so the company pair may be left out without raising.
  EXPECT_NO_THROW(platform::OleCall(counter_, "GETCOUNTER", {ByRef(name), ByRef(params)}));
}

// Refused: both write kinds, a second statement after a SELECT, another database prefix, the
// SYS_USER table, and a list field that the query does not select.
TEST_P(CounterTest, SimpleSqlRefusesWritesAndOtherDatabases) {
  const char8_t* refused[] = {
      u8"DELETE FROM CMSMV",
      u8"UPDATE CMSMV SET MV002='x'",
      u8"SELECT MV001 FROM CMSMV; DELETE FROM CMSMV",
      u8"SELECT * FROM other..CMSMV",
      u8"SELECT * FROM SYS_USER",
      u8"SELECT MV001 FROM CMSMV WHERE MV001='T0001'",  // the list names a field the query lacks
  };
  for (const char8_t* sql : refused) {
    SCOPED_TRACE(reinterpret_cast<const char*>(sql));
    EXPECT_THROW(Call("SimpleSql", Sql(sql, "MV002")), platform::EOleException);
  }
  // A database other than the session's, given in the parameter array rather than in the
  // statement, is refused too.
  EXPECT_THROW(Call("SimpleSql", VarArrayOf({"SELECT 1 AS A", "A", "other", "N"})), platform::EOleException);
  // T0001 is still in CMSMV, so none of the refused DELETEs ran.
  EXPECT_EQ(Db().Execute("SELECT MV001 FROM CMSMV WHERE MV001 = 'T0001'").rows.size(), 1u);
}

// An unknown function name, another company and another database each raise before any statement
// runs.
TEST_P(CounterTest, GetCounterChecksTheCompanyAndTheFunction) {
  EXPECT_THROW(Call("NoSuchFunction", VarArrayOf({""})), platform::EOleException);
  EXPECT_THROW(Call("SimpleSql", Sql(u8"SELECT 1 AS A", "A"), VarArrayOf({"OTHER", "demo"})), platform::EOleException);
  EXPECT_THROW(Call("SimpleSql", Sql(u8"SELECT 1 AS A", "A"), VarArrayOf({"DEMO", "other"})), platform::EOleException);
}

TEST_P(CounterTest, TransactionSqlDeletesAttachmentsOnlyAndAllOrNothing) {
  auto& db = Db();
  db.Execute("DELETE FROM ATTACH");
  // Four rows: two sequence numbers of one composite key, one key holding an escaped quote ('' in
  // SQL gives O'Hara), and E00002, which must survive.
  db.Execute("INSERT INTO ATTACH (Parent, KeyValues, SeqNo, CompanyID) VALUES "
             "('VORN21', 'E00001||20250101||0002', 1, 'DEMO'), ('VORN21', 'E00001||20250101||0002', 2, 'DEMO'), "
             "('VORN21', 'O''Hara', 1, 'DEMO'), ('VORN21', 'E00002', 1, 'DEMO')");
  // Counts every ATTACH row, whatever its company.
  auto count = [&] { return db.Execute("SELECT Parent FROM ATTACH").rows.size(); };

  // A refused statement anywhere in the list: nothing runs.
  EXPECT_THROW(Call("TransactionSQL", VarArrayOf({VarArrayOf({"DELETE FROM ATTACH WHERE KeyValues = 'E00002'",
                                                              "DELETE FROM CMSMV WHERE MV001 = 'T0001'"}),
                                                  ""})),
               platform::EOleException);
  // Still 4: the first DELETE, acceptable on its own, did not run because the second was refused,
  // so the whole list is checked before anything runs.
  EXPECT_EQ(count(), 4u);
  // Rejected forms: an OR that widens the match, no WHERE at all, a second statement, another
  // database prefix, and an UPDATE.
  for (const char* hostile : {"DELETE FROM ATTACH WHERE Parent = 'VORN21' OR 1 = 1", "DELETE FROM ATTACH",
                              "DELETE FROM ATTACH WHERE Parent = 'VORN21'; DELETE FROM CMSMV",
                              "DELETE FROM other..ATTACH WHERE Parent = 'VORN21'", "UPDATE ATTACH SET Parent = 'X'"}) {
    SCOPED_TRACE(hostile);
    EXPECT_THROW(Call("TransactionSQL", VarArrayOf({VarArrayOf({hostile}), ""})), platform::EOleException);
  }
  EXPECT_EQ(count(), 4u);

  // Accepted forms: plain conditions on Parent, KeyValues and CompanyID, and the $$ATTACH prefix
  // with an escaped quote; together they remove 2 + 1 rows.
  Variant status = Call("TransactionSQL",
                        VarArrayOf({VarArrayOf({"DELETE FROM ATTACH WHERE Parent='VORN21' AND KeyValues='E00001||20250101||0002' AND CompanyID='DEMO'",
                                                "DELETE FROM $$ATTACH WHERE KeyValues = 'O''Hara' AND SeqNo = 1"}),
                                    ""}));
  // A status of 0 means every statement ran.
  EXPECT_EQ(status.AsInteger(), 0);
  auto left = db.Execute("SELECT KeyValues FROM ATTACH");
  ASSERT_EQ(left.rows.size(), 1u);
  EXPECT_EQ(left.rows[0][0], storage::Value("E00002"));
  // Leaves ATTACH empty for the tests that follow on the shared store.
  db.Execute("DELETE FROM ATTACH");
}

TEST_P(CounterTest, QueryUdfDataEvaluatesTheFormulaWithTheSourceValues) {
  // Parameters: formula, an empty text, database, "N", and the source values; each ? takes the
  // next value in order, so "A", "B" gives A-B.
  Variant rows = Call("QueryUDFData", VarArrayOf({"? || '-' || ?", "", "demo", "N", VarArrayOf({"A", "B"})}));
  EXPECT_EQ(platform::VarToStr(rows[0][0]), A(u8"A-B"));
  // A formula may also be a SELECT whose ? is bound to a source value.
  rows = Call("QueryUDFData",
              VarArrayOf({"SELECT MV002 FROM CMSMV WHERE MV001 = ?", "", "demo", "N", VarArrayOf({"T0001"})}));
  EXPECT_EQ(platform::VarToStr(rows[0][0]), A(u8"测试员"));
  // A second statement is refused here as in SimpleSql.
  EXPECT_THROW(Call("QueryUDFData", VarArrayOf({"SELECT 1; DELETE FROM CMSMV", "", "demo", "N", VarArrayOf({})})),
               platform::EOleException);
}

// ADMUD is emptied first because settings from earlier runs on the shared store would change what
// get answers.
TEST_P(CounterTest, UserSettingsAreStoredPerUserAndTheProgramValueWins) {
  Db().Execute("DELETE FROM ADMUD");
  const char* all = validator::kAllProgramsScope;
  // get reads the clerk's group for a program; set writes the value at "group/element" for a user
  // and scope.
  auto get = [&](const char* program, const char* group) {
    return platform::VarToStr(Call("GetUserDefine", VarArrayOf({"DEMO", "clerk", program, group})));
  };
  // An empty answer from set means stored; a refusal comes back as non-empty text, not as an
  // exception.
  auto set = [&](const char* user, const char* scope, const char* path, Variant value) {
    return platform::VarToStr(Call("SetUserDefine", VarArrayOf({"DEMO", user, scope, path, value})));
  };
  // With nothing stored, get answers empty text rather than an empty group element.
  EXPECT_EQ(get("VORN21", "InputSettings002"), A(u8""));
  EXPECT_EQ(set("clerk", all, "InputSettings002/IsKeepOnAdd", "False"), A(u8""));
  EXPECT_EQ(get("VORN21", "InputSettings002"), A(u8"<InputSettings002><IsKeepOnAdd>False</IsKeepOnAdd></InputSettings002>"));
  EXPECT_EQ(set("clerk", "VORN21", "InputSettings002/IsKeepOnAdd", "True"), A(u8""));
  EXPECT_EQ(get("VORN21", "InputSettings002"), A(u8"<InputSettings002><IsKeepOnAdd>True</IsKeepOnAdd></InputSettings002>"));
  // VORN21 reads its own True, while OTHER falls back to the all-programs False: a program's value
  // beats the all-programs scope.
  EXPECT_EQ(get("OTHER", "InputSettings002"), A(u8"<InputSettings002><IsKeepOnAdd>False</IsKeepOnAdd></InputSettings002>"));

  // A whole group element at path ".".
  EXPECT_EQ(set("clerk", all, ".",
                "<NumberFieldsSetting Enabled=\"True\">  <QuantityFieldAutoZero>True</QuantityFieldAutoZero>"
                "<MoneyFieldThousand>False</MoneyFieldThousand></NumberFieldsSetting>"),
            A(u8""));
  // The group comes back without its Enabled attribute and without whitespace, and
  // MoneyFieldThousand comes first although it was sent second.
  EXPECT_EQ(get("VORN21", "NumberFieldsSetting"),
            A(u8"<NumberFieldsSetting><MoneyFieldThousand>False</MoneyFieldThousand>"
              u8"<QuantityFieldAutoZero>True</QuantityFieldAutoZero></NumberFieldsSetting>"));

  // Another user's settings, a broken element and a path without element are refused with a text.
  EXPECT_FALSE(set("admin", all, "InputSettings001/IsFocusPageOne", "False").IsEmpty());
  EXPECT_FALSE(set("clerk", all, ".", "<a><b></a>").IsEmpty());
  EXPECT_FALSE(set("clerk", all, "InputSettings001", "False").IsEmpty());
  // Markup in the group name is refused as well.
  EXPECT_FALSE(set("clerk", all, "Input<x>/y", "False").IsEmpty());
  // An empty program value still wins.
  EXPECT_EQ(set("clerk", "VORN21", "InputSettings002/IsKeepOnAdd", ""), A(u8""));
  // The empty program value is read back as an empty element, not as the all-programs False.
  EXPECT_EQ(get("VORN21", "InputSettings002"), A(u8"<InputSettings002><IsKeepOnAdd></IsKeepOnAdd></InputSettings002>"));
  // None of the refused writes left a row: no other user, no element-less InputSettings001, and no
  // group starting with "Input<".
  EXPECT_EQ(Db().Execute("SELECT UD001 FROM ADMUD WHERE UD001 <> 'clerk' OR UD003 = 'InputSettings001' OR UD003 LIKE 'Input<%'").rows.size(), 0u);
  // Reading another user's settings raises, whereas writing them answers with a refusal text.
  EXPECT_THROW(Call("GetUserDefine", VarArrayOf({"DEMO", "admin", "VORN21", "x"})), platform::EOleException);
}

// What a client may store is bounded, and a group at path "." is stored
// whole or not at all.
TEST_P(CounterTest, UserSettingsAreBoundedAndAGroupIsStoredWhole) {
  Db().Execute("DELETE FROM ADMUD");
  const char* all = validator::kAllProgramsScope;
  // The user is fixed to clerk; texts go in as AnsiString converted from UTF-8.
  auto set = [&](const std::string& scope, const std::string& path, const std::string& value) {
    return platform::VarToStr(Call("SetUserDefine", VarArrayOf({"DEMO", "clerk", AnsiString::FromUtf8(scope),
                                                                AnsiString::FromUtf8(path), AnsiString::FromUtf8(value)})));
  };
  // Counts every ADMUD row, so any stray store from a refused case would show.
  auto stored = [&] { return Db().Execute("SELECT COUNT(*) FROM ADMUD").rows[0][0].AsInteger(); };
  // Exactly kMaxSettingValue bytes, the largest value accepted.
  const std::string longest(validator::kMaxSettingValue, 'x');
  std::string wideGroup = "<G>";
  while (wideGroup.size() <= validator::kMaxSettingsText) wideGroup += "<E>" + std::string(1000, 'y') + "</E>";
  wideGroup += "</G>";
  // rowsAfter is a running count: the first case stores 1 row, refusals keep it at 1, and the last
  // group adds A and B for 3.
  struct Case {
    const char* what;
    std::string scope, path, value;
    bool ok;
    int rowsAfter;
  } cases[] = {
      {"the longest value", all, "G/E", longest, true, 1},
      {"one byte more", all, "G/F", longest + "x", false, 1},
      {"a scope of 21", std::string(21, 'P'), "G/E", "v", false, 1},
      {"a blank scope", "  ", "G/E", "v", false, 1},
      {"an element name of 61", all, "G/" + std::string(61, 'e'), "v", false, 1},
      {"a path with two slashes", all, "G/E/F", "v", false, 1},
      {"a group whose second element is too long: none stored", all, ".",
       "<H><A>1</A><B>" + longest + "x</B></H>", false, 1},
      {"a group longer than the bound", all, ".", wideGroup, false, 1},
      {"a group within the bounds", all, ".", "<H><A>1</A><B>2</B></H>", true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // ok is true exactly when the answer is empty.
    EXPECT_EQ(set(c.scope, c.path, c.value).IsEmpty(), c.ok);
    EXPECT_EQ(stored(), c.rowsAfter);
  }
  // Group H was stored under the all-programs scope and is read back for VORN21.
  EXPECT_EQ(platform::VarToStr(Call("GetUserDefine", VarArrayOf({"DEMO", "clerk", "VORN21", "H"}))),
            A(u8"<H><A>1</A><B>2</B></H>"));

  // At most kMaxSettingsPerUser values a user: a new one beyond is refused,
  // a stored one may still change.
  for (std::int64_t i = stored(); i < validator::kMaxSettingsPerUser; ++i)
    Db().Execute("INSERT INTO ADMUD (UD001, UD002, UD003, UD004, UD005) VALUES ('clerk', 'P', 'F', ?, 'v')",
                 {"E" + std::to_string(i)});
  // At the limit, a new element is refused with a text.
  EXPECT_FALSE(set(all, "G/New", "v").IsEmpty());
  // Overwriting G/E adds no row, so it is allowed at the limit.
  EXPECT_TRUE(set(all, "G/E", "changed").IsEmpty());
  // The refused and changed writes left the count at the limit.
  EXPECT_EQ(stored(), validator::kMaxSettingsPerUser);
  Db().Execute("DELETE FROM ADMUD");
}

// The writing calls check the session's program rights: a user who may
// only read deletes no attachment and sends nothing for sign-off, and a job
// names the session's own program.
TEST_P(CounterTest, WritingCallsNeedTheProgramsRight) {
  auto& db = Db();
  db.Execute("DELETE FROM ATTACH");
  db.Execute("DELETE FROM JXJOBQUE");
  db.Execute("DELETE FROM JXJOB");
  db.Execute("INSERT INTO ATTACH (Parent, KeyValues, SeqNo, CompanyID) VALUES ('VORN21', 'E00002', 1, 'DEMO')");
  // A 17-element record with every entry empty except the action at index 6 and the key at index
  // 9.
  std::vector<Variant> record(17, Variant(""));
  record[6] = Variant("0");  // the action: confirm
  record[9] = Variant("E00002");
  // One job: an outer array holding a 12-element array that begins with company, program, key and
  // user.
  auto job = [&](const char* program) {
    return VarArrayOf({VarArrayOf({"DEMO", program, "E00002", "clerk", VarArrayOf(record), "N", Variant(),
                                   platform::Null(), platform::Null(), Variant(), "936", "SP7"})});
  };
  Variant remove = VarArrayOf({VarArrayOf({"DELETE FROM ATTACH WHERE Parent = 'VORN21' AND KeyValues = 'E00002'"}), ""});
  struct Case {
    const char* name;
    // Maps a right's position to granted or not; nullptr leaves the session with no rights
    // function at all.
    std::function<bool(int)> rights;
    const char* program;  // of the job
  } cases[] = {
      {"read only", [](int position) { return position == 1; }, "VORN21"},
      {"all but delete and sign-off", [](int position) { return position != 3 && position != 10; }, "VORN21"},
      {"no rights record", nullptr, "VORN21"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case builds a new Counter on a session whose rights function was replaced before
    // construction.
    auto session = store_->Session("clerk");
    session->hasProgramRight = c.rights;
    counter_ = Variant(std::make_shared<validator::Counter>(session));
    EXPECT_THROW(Call("TransactionSQL", remove), platform::EOleException);
    EXPECT_THROW(Call("INSERTJXJOB", job(c.program)), platform::EOleException);
  }
  // With full rights again, a job naming VORN99 is refused because it differs from the session's
  // program VORN21.
  counter_ = Variant(std::make_shared<validator::Counter>(store_->Session("clerk")));
  EXPECT_THROW(Call("INSERTJXJOB", job("VORN99")), platform::EOleException) << "another program's job";
  // The refused calls deleted no attachment and queued no job.
  EXPECT_EQ(db.Execute("SELECT KeyValues FROM ATTACH").rows.size(), 1u);
  EXPECT_EQ(db.Execute("SELECT JX001 FROM JXJOBQUE").rows.size(), 0u);
  // With the rights both go through.
  counter_ = Variant(std::make_shared<validator::Counter>(store_->Session("clerk")));
  EXPECT_EQ(Call("TransactionSQL", remove).AsInteger(), 0);
  // 0 means the job was queued.
  EXPECT_EQ(Call("INSERTJXJOB", job("VORN21")).AsInteger(), 0);
  EXPECT_EQ(db.Execute("SELECT KeyValues FROM ATTACH").rows.size(), 0u);
}

TEST_P(CounterTest, InsertJxJobQueuesADocumentOnce) {
  // JXJOB is cleared along with the queue so earlier tests' jobs cannot count.
  Db().Execute("DELETE FROM JXJOBQUE");
  Db().Execute("DELETE FROM JXJOB");
  std::vector<Variant> record(17, Variant(""));
  // Index 0 names the user; indexes 6 and 9 are as in WritingCallsNeedTheProgramsRight.
  record[0] = Variant("clerk");
  record[6] = Variant("0");  // the action: confirm
  record[9] = Variant("E00001||20250101||0002");
  auto job = [&](const char* user) {
    return VarArrayOf({VarArrayOf({"DEMO", "VORN21", "E00001||20250101||0002", user, VarArrayOf(record), "N",
                                   Variant(), platform::Null(), platform::Null(), Variant(), "936", "SP7"})});
  };
  EXPECT_EQ(Call("INSERTJXJOB", job("clerk")).AsInteger(), 0);
  // The same document sent again answers 1 and adds no second queue row.
  EXPECT_EQ(Call("INSERTJXJOB", job("clerk")).AsInteger(), 1);
  // A job whose user is not the session's user raises.
  EXPECT_THROW(Call("INSERTJXJOB", job("admin")), platform::EOleException);
  auto r = Db().Execute("SELECT JX004, JX005, JX006 FROM JXJOBQUE WHERE JX001 = 'DEMO' AND JX002 = 'VORN21'");
  ASSERT_EQ(r.rows.size(), 1u);
  // JX004 holds the user, JX005 the job's last element "SP7", and JX006 its sixth element "N".
  EXPECT_EQ(r.rows[0], (storage::Row{storage::Value("clerk"), storage::Value("SP7"), storage::Value("N")}));
  // The module then looks the job up with a statement of its own.
  Variant rows = Call("SimpleSql", Sql(u8"select TOP 1 1 AS REC from JXJOBQUE(nolock) where JX001='DEMO' and "
                                       u8"JX002='VORN21' and JX003='E00001||20250101||0002' ",
                                       "REC"));
  // The module's own lookup, in lower case and with a trailing space, is accepted and finds REC 1.
  EXPECT_EQ(rows[0][0].AsInteger(), 1);
  Db().Execute("DELETE FROM JXJOBQUE");
}

TEST_P(CounterTest, WebServiceCallsAreRefusedRatherThanAnsweredEmpty) {
  // An empty address and a remote address both raise rather than answering empty.
  EXPECT_THROW(Call("CallWebService", VarArrayOf({"", "", "<r/>", "N"})), platform::EOleException);
  EXPECT_THROW(Call("CallWebService", VarArrayOf({"http://example.invalid/ws", "Approve", "<r/>", "N"})),
               platform::EOleException);
  // GetJXApprove answers an empty text instead of raising.
  EXPECT_EQ(platform::VarToStr(Call("GetJXApprove", VarArrayOf({"clerk", "PALTE01", "x", "936"}))), A(u8""));
  // The relay answers only with a web address, whatever a job's request.
  Db().Execute("DELETE FROM JXJOB");
  // Job 7, which the request's TargetSheetNo names.
  Db().Execute("INSERT INTO JXJOB (JB001, JB002, JB018, JB019, JB026) VALUES (7, 'DEMO', 'P', 1, 0)");
  Variant request = VarArrayOf({"", "", "<Request><RequestMethod>GetApproveOpinion</RequestMethod><RequestContent>"
                                        "<ContentText><Form><TargetSheetNo>7</TargetSheetNo></Form></ContentText>"
                                        "</RequestContent></Request>", "N"});
  // An empty base, other schemes, and a scheme without a host each raise.
  for (const char* base : {"", "ftp://erp.example", "file:///etc", "https://"}) {
    auto session = store_->Session("clerk");
    session->jobPageBase = base;
    counter_ = Variant(std::make_shared<validator::Counter>(session));
    EXPECT_THROW(Call("CallWebService", request), platform::EOleException) << base;
  }
  auto session = store_->Session("clerk");
  session->jobPageBase = "http://erp.example";
  counter_ = Variant(std::make_shared<validator::Counter>(session));
  // With an http base, the answer carries the base followed by the sign-off path and id=7.
  EXPECT_NE(platform::VarToStr(Call("CallWebService", request)).ToUtf8().find("<URL>http://erp.example/signoff/job?id=7</URL>"),
            std::string::npos);
  Db().Execute("DELETE FROM JXJOB");
}

// Test names come from EngineName; the PostgreSQL runs skip when SeededStore answers null.
INSTANTIATE_TEST_SUITE_P(Engines, CounterTest, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const auto& info) { return std::string(storage::EngineName(info.param)); });

}  // namespace
