/*
 * Runs the validator module against a seeded demo store, once per storage engine, through the same
 * by-name call path a client uses. Each parameterized test gets a fresh store in SetUp and wraps a
 * Validator over its session in a Variant, so every call goes through OleCall with the module's
 * by-reference arguments. A case table drives CheckValue over known and unknown keys. Further
 * tests cover QueryData, refusals that raise EOleException, QueryMaxSeq numbering (including a
 * concurrent apply holding a number) and LookupRows. A plain test checks the check-code registry
 * on its own.
 */
#include "server/validator/Validator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/core/Automation.h"
#include "platform/core/Exceptions.h"
#include "server/company/Numbering.h"
#include "server/storage/Transaction.h"
#include "testing/TestSupport.h"
#include "server/validator/CheckCodes.h"
#include "server/validator/tests/DemoStore.h"

namespace {

using platform::ByRef;
using platform::Variant;
using platform::VarArrayOf;
using platform::testing::A;
using storage::Engine;

// Parameterized by storage engine; the instantiation below runs every TEST_P once for SQLite and
// once for PostgreSQL.
class ValidatorTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    store_ = demo::testing::SeededStore(GetParam());
    // When SeededStore gives back no store, the test is reported as skipped with this message
    // rather than failed.
    if (!store_) GTEST_SKIP() << "CORVANE_PG_URL is not set";
    // The Validator sits inside a Variant, so the tests reach it only through OleCall by method
    // name, never through its C++ interface.
    validator_ = Variant(std::make_shared<validator::Validator>(store_->Session()));
  }

  // The module's call: (table, code, var database, var keys, var result).
  bool Call(const char* method, const char* table, const char* code, Variant keys, Variant& result,
            Variant database = Variant("demo")) {
    // Database, keys and result go by reference because the module's signature declares them var,
    // and the callee writes result. Database defaults to "demo"; the refusal test passes "other"
    // through it.
    return platform::OleCall(validator_, method, {Variant(table), Variant(code), ByRef(database), ByRef(keys),
                                                  ByRef(result)})
        .AsBool();
  }

  // Null until SetUp succeeds. Tests reach store_->db for setup SQL and store_->store to open a
  // second connection.
  demo::testing::DemoStore* store_ = nullptr;
  Variant validator_;
};

// One expected element: its index in the result array and the text it must hold.
struct Position {
  int pos;
  const char8_t* text;
};

// When found is false the result must come back empty and positions is ignored. Otherwise only the
// listed positions are compared, and unlisted elements may hold anything.
struct CheckCase {
  const char* name;
  const char* table;
  const char* code;
  std::vector<const char8_t*> keys;
  bool found;
  std::vector<Position> positions;
};

// Each key passes through A into the module's string type, and the result is a one-dimensional
// array. For example, the three PALTE keys become elements 0 to 2.
Variant Keys(const std::vector<const char8_t*>& keys) {
  std::vector<Variant> v;
  for (const char8_t* k : keys) v.emplace_back(A(k));
  return VarArrayOf(std::move(v));
}

// The positions the module reads, for the known employee T0001 (company
// C02, department D03, position J07, grade G05, education 03).
const CheckCase kCheckCases[] = {
    {"employee: name, hire and resignation dates", "CMSMV", "01", {u8"T0001"}, true,
     {{0, u8"测试员"}, {9, u8"20100301"}, {10, u8"20200115"}}},
    {"employee key padded to the field size", "CMSMV", "01", {u8"T0001     "}, true, {{0, u8"测试员"}}},
    {"unknown employee is refused", "CMSMV", "01", {u8"NOBODY"}, false, {}},
    {"before values of every change item", "CMSMV", "03", {u8"T0001"}, true,
     {{0, u8"C02"}, {1, u8"华东分公司"}, {2, u8"D03"}, {3, u8"人力资源部"}, {4, u8"20200115"}, {5, u8"J07"},
      {6, u8"工程师"}, {7, u8"G05"}, {8, u8"五职等"}, {9, u8"2"}, {10, u8"N"}, {11, u8"2"}, {12, u8"Y"}, {13, u8""}}},
    {"education code and name", "CMSMV", "10", {u8"T0001"}, true, {{1, u8"03"}, {2, u8"本科"}}},
    {"employee documents", "CMSMV", "07", {u8"T0001"}, true, {{0, u8"DOC-1"}, {1, u8"REV-A"}}},
    {"company name", "TAXMA", "01", {u8"C02"}, true, {{0, u8"华东分公司"}}},
    {"unknown company", "TAXMA", "01", {u8"C99"}, false, {}},
    {"department name", "CMSME", "01", {u8"D03"}, true, {{0, u8"人力资源部"}}},
    {"position name at position 1", "CMSMJ", "01", {u8"J07"}, true, {{0, u8"J07"}, {1, u8"工程师"}}},
    {"grade name", "PALMH", "01", {u8"G05"}, true, {{0, u8"五职等"}}},
    {"education name", "PALMI", "01", {u8"03"}, true, {{0, u8"本科"}}},
    {"unknown education", "PALMI", "01", {u8"99"}, false, {}},
    {"slip exists", "PALTE", "01", {u8"T0001", u8"20190101", u8"0002"}, true, {{0, u8"T0001"}}},
    {"no slip on that date", "PALTE", "01", {u8"T0001", u8"20190102", u8"0002"}, false, {}},
    {"latest approved change of the item", "PALTE", "02", {u8"T0001", u8"0002", u8"Y"}, true, {{0, u8"20190101"}}},
    {"pending slips count for state N only", "PALTE", "02", {u8"T0001", u8"0002", u8"N"}, true, {{0, u8"20191201"}}},
    {"no approved change of another item", "PALTE", "02", {u8"T0001", u8"0004", u8"Y"}, false, {}},
    {"program record", "ADMMB", "06", {u8"VORN21", u8"demo"}, true,
     {{0, u8"人事异动单"}, {1, u8"VORN21"}, {5, u8"PALTE01"}, {6, u8"VORN21"}, {7, u8"N"}, {9, u8"Personnel Change Slip"}}},
    {"unknown program", "ADMMB", "06", {u8"NOPROG", u8"demo"}, false, {}},
    {"sign-off settings of any document type", "ADMMQ", "02", {u8"VORN21", u8"****"}, true,
     {{0, u8"****"}, {1, u8"PALTE01"}}},
    {"no sign-off settings", "ADMMQ", "02", {u8"NOPROG", u8"****"}, false, {}},
    {"a user of the company", "KVTMA", "01", {u8"approver"}, true, {{0, u8"人事经理"}}},
    {"not a user", "KVTMA", "01", {u8"intruder"}, false, {}},
    {"the company record", "KVTMB", "02", {u8"DEMO"}, true, {{0, u8"科文示范股份有限公司"}}},
    {"a saved scheme name is taken", "DOCUS", "01", {u8"mine", u8"clerk", u8"VORN21"}, true, {{0, u8"mine"}}},
    {"another user's scheme name is free", "DOCUS", "01", {u8"mine", u8"admin", u8"VORN21"}, false, {}},
};

TEST_P(ValidatorTest, CheckValueAnswersThePositionsTheModuleReads) {
  auto& db = *store_->db;
  // Deleting first means a rerun on the same store does not add a second 'mine' row. The DOCUS
  // cases need exactly this row by clerk.
  db.Execute("DELETE FROM DOCUS WHERE NCONDITION = 'mine'");
  db.Execute("INSERT INTO DOCUS (NCONDITION, CREATOR, PROGRAMME, VCONDITION, ACTIVE_PAGE, CREATE_DATE) "
             "VALUES ('mine', 'clerk', 'VORN21', '', 0, '20250101')");
  for (const auto& c : kCheckCases) {
    SCOPED_TRACE(c.name);
    // Presetting "stale" proves that a refused lookup clears result instead of leaving it
    // untouched.
    Variant result = Variant("stale");
    bool found = Call("CheckValue", c.table, c.code, Keys(c.keys), result);
    EXPECT_EQ(found, c.found);
    if (!c.found) {
      EXPECT_TRUE(platform::VarIsEmpty(result));
      continue;
    }
    // The result must be a one-dimensional array before any element is indexed.
    ASSERT_EQ(platform::VarArrayDimCount(result), 1);
    for (const auto& p : c.positions) {
      SCOPED_TRACE("position " + std::to_string(p.pos));
      // Stops this case before reading past the array's end. For example, position 13 of CMSMV 03
      // needs a high bound of at least 13.
      ASSERT_LE(p.pos, platform::VarArrayHighBound(result, 1));
      EXPECT_EQ(platform::VarToStr(result[p.pos]), A(p.text));
    }
  }
}

TEST_P(ValidatorTest, EveryEmployeeAnswersEnoughColumnsForTheSlip) {
  // The slip reads up to element 11 of "01" and 14 of "03" for any employee.
  auto r = store_->db->Execute("SELECT MV001 FROM CMSMV ORDER BY MV001 LIMIT 25");
  // At least one seeded employee is needed, or the loop would pass without checking anything.
  ASSERT_FALSE(r.rows.empty());
  for (const auto& row : r.rows) {
    Variant result;
    ASSERT_TRUE(Call("CheckValue", "CMSMV", "01", VarArrayOf({Variant(row[0].AsText().c_str())}), result));
    // A high bound of 10 means at least 11 elements (0 to 10) for code "01".
    EXPECT_GE(platform::VarArrayHighBound(result, 1), 10);
    ASSERT_TRUE(Call("CheckValue", "CMSMV", "03", VarArrayOf({Variant(row[0].AsText().c_str())}), result));
    // Code "03" must answer exactly 14 elements, 0 to 13.
    ASSERT_EQ(platform::VarArrayHighBound(result, 1), 13);
    // These are the positions that carry the company, department, position and grade names in the
    // T0001 case. Each employee's codes must therefore resolve to named rows.
    for (int pos : {1, 3, 6, 8}) EXPECT_FALSE(platform::VarToStr(result[pos]).IsEmpty()) << row[0] << " " << pos;
  }
}

TEST_P(ValidatorTest, QueryDataAnswersEveryRow) {
  Variant rows;
  ASSERT_TRUE(Call("QueryData", "ADMMQ", "02", VarArrayOf({"VORN21", "PALTE"}), rows));
  // Each element of rows is one row. The checks below index columns 1 to 5 of the first row and
  // column 3 of the last.
  ASSERT_EQ(platform::VarArrayHighBound(rows, 1), 4);  // the five fields of the sign-off form
  EXPECT_EQ(platform::VarToStr(rows[0][1]), A(u8"PALTE01"));
  EXPECT_EQ(platform::VarToStr(rows[0][3]), A(u8"TE001"));
  EXPECT_EQ(platform::VarToStr(rows[0][4]), A(u8"PALTE"));
  EXPECT_EQ(platform::VarToStr(rows[0][5]), A(u8"员工编号"));
  EXPECT_EQ(platform::VarToStr(rows[4][3]), A(u8"TE005"));
  // As in CheckValue, a refused query must clear a preset result.
  Variant none = Variant("stale");
  EXPECT_FALSE(Call("QueryData", "ADMMQ", "02", VarArrayOf({"NOPROG", "X"}), none));
  EXPECT_TRUE(platform::VarIsEmpty(none));
}

TEST_P(ValidatorTest, RefusesWhatItCannotAnswer) {
  struct Case {
    const char* name;
    const char* table;
    const char* code;
    Variant keys;
    Variant database;
  };
  // Each of these must raise an EOleException rather than return false. PALTE 01 takes three keys,
  // so two are too few.
  const Case cases[] = {
      {"unknown check code", "CMSMV", "99", VarArrayOf({"T0001"}), Variant("demo")},
      {"unknown table", "NOSUCH", "01", VarArrayOf({"T0001"}), Variant("demo")},
      {"too few key values", "PALTE", "01", VarArrayOf({"T0001", "20190101"}), Variant("demo")},
      {"no key values", "CMSMV", "01", Variant(), Variant("demo")},
      {"another company's database", "CMSMV", "01", VarArrayOf({"T0001"}), Variant("other")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Variant result;
    EXPECT_THROW(Call("CheckValue", c.table, c.code, c.keys, result, c.database), platform::EOleException);
  }
  // A hostile key value is a value, not SQL.
  Variant result;
  // The quoted text must come back as simply not found: no throw and no matching row.
  EXPECT_FALSE(Call("CheckValue", "CMSMV", "01", VarArrayOf({"x' OR '1'='1"}), result));
}

TEST_P(ValidatorTest, QueryMaxSeqProposesTheNextNumber) {
  auto& db = *store_->db;
  db.UseCompany("demo");
  db.Execute("DELETE FROM PALTZ");
  auto next = [&](const char* fields, Variant values, const char* date) {
    Variant table("PALTZ"), list(fields), d(date), program("VORN21"), database("demo"), number;
    // QueryMaxSeq takes, in order: table, field list, key values, date, program, database and the
    // by-reference number it writes.
    bool ok = platform::OleCall(validator_, "QueryMaxSeq",
                                {ByRef(table), ByRef(list), values, ByRef(d), ByRef(program), ByRef(database),
                                 ByRef(number)})
                  .AsBool();
    EXPECT_TRUE(ok);
    return platform::VarToStr(number);
  };
  // With PALTZ emptied, the first number for the date is the date followed by serial 001.
  EXPECT_EQ(next("TZ001,TZ002,", VarArrayOf({"0001", ""}), "20250101"), A(u8"20250101001"));
  db.Execute("INSERT INTO PALTZ (TZ001, TZ002, TZ003) VALUES ('0001', '20250101007', '1'), "
             "('0001', '20250102001', '1'), ('0002', '20250101042', '1')");
  // Among 0001's numbers, the highest on 20250101 is 007, so 008 comes next. The 20250102 row is
  // on another date and is not counted.
  EXPECT_EQ(next("TZ001,TZ002,", VarArrayOf({"0001", ""}), "20250101"), A(u8"20250101008"));
  // The TZ001 value filters the rows: 0002's 042 gives 043, regardless of 0001's rows.
  EXPECT_EQ(next("TZ001,TZ002,", VarArrayOf({"0002", ""}), "20250101"), A(u8"20250101043"));
  // Without a date the whole field is the serial.
  EXPECT_EQ(next("TZ002,TZ001,", VarArrayOf({"20250101007", ""}), ""), A(u8"0002"));
  db.Execute("DELETE FROM PALTZ");

  // A field list that names a column PALTZ lacks must raise rather than answer a number.
  Variant table("PALTZ"), list("TZ001,NOSUCH,"), d(""), program("VORN21"), database("demo"), number;
  EXPECT_THROW(platform::OleCall(validator_, "QueryMaxSeq",
                                 {ByRef(table), ByRef(list), VarArrayOf({"1"}), ByRef(d), ByRef(program),
                                  ByRef(database), ByRef(number)}),
               platform::EOleException);
}

// A number another session is taking (an apply with numbering on, not yet
// committed) is waited for and never proposed again.
TEST_P(ValidatorTest, QueryMaxSeqWaitsForTheNumberAnApplyIsTaking) {
  using namespace std::chrono_literals;
  auto& db = *store_->db;
  db.UseCompany("demo");
  db.Execute("DELETE FROM PALTZ");
  // A second connection, so the apply's write transaction is separate from the validator's
  // session.
  auto other = store_->store->Open();
  other->UseCompany("demo");
  std::promise<void> taken;
  std::string first;
  std::thread apply([&] {
    storage::Transaction t = other->Begin(storage::TransactionMode::Write);
    company::NumberingRequest request{"PALTZ", "TZ002", {{"TZ001", storage::Value("0001")}}, "20250101", 3, 11};
    // value_or("") turns a missing number into an empty string, which the check on first then
    // rejects.
    first = company::NextNumber(*other, request).value_or("");
    other->Execute("INSERT INTO PALTZ (TZ001, TZ002, TZ003) VALUES ('0001', ?, '1')", {first});
    // Signalled after the insert but before the commit, so the main thread's call runs while the
    // row is still uncommitted.
    taken.set_value();
    // Holds the transaction open. QueryMaxSeq must wait for the commit to see 001 and answer 002,
    // not 001 again.
    std::this_thread::sleep_for(200ms);
    t.Commit();
  });
  taken.get_future().wait();
  Variant table("PALTZ"), list("TZ001,TZ002,"), d("20250101"), program("VORN21"), database("demo"), number;
  bool ok = platform::OleCall(validator_, "QueryMaxSeq",
                              {ByRef(table), ByRef(list), VarArrayOf({"0001", ""}), ByRef(d), ByRef(program),
                               ByRef(database), ByRef(number)})
                .AsBool();
  // Joined before the cleanup DELETE, so the delete cannot run before the other session commits.
  apply.join();
  db.Execute("DELETE FROM PALTZ");
  EXPECT_TRUE(ok);
  EXPECT_EQ(first, "20250101001");
  EXPECT_EQ(platform::VarToStr(number), A(u8"20250101002"));
}

TEST_P(ValidatorTest, LookupRowsReachTheHostThroughTheValidator) {
  // The answer is an array: the title at 0, column headings at 1, the data rows at 2, and at 3 the
  // index of the row matching the value "03".
  Variant rows = platform::OleCall(validator_, "LookupRows", {Variant("PALMI"), Variant("01"), Variant("03"), Variant()});
  EXPECT_EQ(platform::VarToStr(rows[0]), A(u8"学历编号查询"));
  EXPECT_EQ(platform::VarToStr(rows[1][1]), A(u8"学历名称"));
  // The test reads the row through this returned start index rather than assuming the match is the
  // first row.
  int start = rows[3].AsInteger();
  EXPECT_EQ(platform::VarToStr(rows[2][start][0]), A(u8"03"));
  EXPECT_EQ(platform::VarToStr(rows[2][start][1]), A(u8"本科"));
}

// The name generator turns each engine into a readable test-name suffix through EngineName.
INSTANTIATE_TEST_SUITE_P(Engines, ValidatorTest, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const auto& info) { return std::string(storage::EngineName(info.param)); });

// Every registered code must be found by FindCheckCode as the same definition (pointer equality)
// when its table name is lowercased, and must take at least one key.
TEST(CheckCodes, EveryPairIsFoundByItsNameInAnyCase) {
  for (const auto& def : validator::CheckCodes()) {
    std::string lower = def.table;
    // The cast to unsigned char keeps tolower defined for characters with the high bit set.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(validator::FindCheckCode(lower, def.code), &def) << def.table << " " << def.code;
    EXPECT_GE(validator::KeyCount(def), 1) << def.table << " " << def.code;
  }
}

}  // namespace
