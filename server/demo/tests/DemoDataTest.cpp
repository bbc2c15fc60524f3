/*
 * Tests on SQLite and Postgres that seeding the demo twice leaves one consistent company:
 * employees with resolvable references and plausible dates, slips that agree with employee data,
 * the parameters, routes and users the slip module reads, and system records that let every demo
 * user log in. Engine-free tests check that the users' rights strings differ as intended, that the
 * slip program settings match the catalogue's PALTE key, and that the message-text parser covers
 * the module's codes and rejects malformed files. The Postgres case is skipped when no test store
 * can be created.
 */
#include "server/demo/DemoData.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/core/Exceptions.h"
#include "platform/core/Format.h"
#include "server/company/CompanyCatalogue.h"
#include "server/core/Sessions.h"
#include "server/core/SystemData.h"
#include "server/demo/MessageTexts.h"
#include "testing/TestStore.h"

namespace {

using storage::Engine;
using storage::Value;

class DemoDataTest : public ::testing::TestWithParam<Engine> {};

// The result is the number of rows the query returns, so each check is a row count.
std::size_t Count(storage::Connection& db, const std::string& sql) { return db.Execute(sql).rows.size(); }

TEST_P(DemoDataTest, CreatesAUsableCompanyAndCanBeWrittenAgain) {
  auto store = storage::testing::TestStore::Create(GetParam());
  if (!store) GTEST_SKIP() << "CORVANE_PG_URL is not set";
  auto db = store->Open();
  demo::DemoOptions options;
  options.employees = 240;
  demo::SeedDemo(*db, options);
  // The second call must replace the data, so the count below stays 240 rather than growing.
  demo::SeedDemo(*db, options);  // again: replaced, not doubled

  // The company tables live in the company database named by options.database, not in the system
  // database where the seeding connection started.
  db->UseCompany("demo");
  EXPECT_EQ(Count(*db, "SELECT MV001 FROM CMSMV"), 240u);
  // Every employee's references resolve, so every look-up of the slip finds a name.
  EXPECT_EQ(Count(*db, "SELECT V.MV001 FROM CMSMV V LEFT JOIN TAXMA A ON A.MA001 = V.MV003 "
                       "LEFT JOIN CMSME E ON E.ME001 = V.MV004 LEFT JOIN CMSMJ J ON J.MJ001 = V.MV005 "
                       "LEFT JOIN PALMH H ON H.MH001 = V.MV006 LEFT JOIN PALMI I ON I.MI001 = V.MV014 "
                       "WHERE A.MA001 IS NULL OR E.ME001 IS NULL OR J.MJ001 IS NULL OR H.MH001 IS NULL "
                       "OR I.MI001 IS NULL"),
            0u);
  // Realistic dates: grown-up at hiring, resigned or retired after hiring,
  // coded values within their lists.
  auto staff = db->Execute("SELECT MV001, MV011, MV012, MV013, MV018, MV007, MV008, MV009, MV010 FROM CMSMV");
  int resigned = 0, retired = 0;
  for (const auto& row : staff.rows) {
    SCOPED_TRACE(row[0].AsText());
    // Dates are eight-character YYYYMMDD texts, so text comparison orders them like dates; the age
    // check uses years only, e.g. born 1980 and hired 1999 gives 19 and passes.
    const std::string hired = row[1].AsText(), left = row[2].AsText(), retiredOn = row[3].AsText(), born = row[4].AsText();
    ASSERT_EQ(hired.size(), 8u);
    EXPECT_GE(hired, "19950101");
    EXPECT_LE(hired, "20251231");
    EXPECT_GE(std::stoi(hired.substr(0, 4)) - std::stoi(born.substr(0, 4)), 19);
    if (!left.empty()) {
      ++resigned;
      EXPECT_GT(left, hired);
    }
    if (!retiredOn.empty()) {
      ++retired;
      EXPECT_GT(retiredOn, hired);
    }
    // No employee may be both resigned and retired.
    EXPECT_TRUE(left.empty() || retiredOn.empty());
    // Each coded column must hold one of the listed characters: MV007 and MV009 '1' or '2', MV008
    // and MV010 'Y' or 'N'.
    EXPECT_NE(std::string("12").find(row[5].AsText()), std::string::npos);
    EXPECT_NE(std::string("YN").find(row[6].AsText()), std::string::npos);
    EXPECT_NE(std::string("12").find(row[7].AsText()), std::string::npos);
    EXPECT_NE(std::string("YN").find(row[8].AsText()), std::string::npos);
  }
  EXPECT_GT(resigned, 0);
  EXPECT_GT(retired + resigned, 0);

  // Slips: every employee exists; an approved change led to the employee's
  // present value; a resignation slip carries the resignation date.
  EXPECT_GT(Count(*db, "SELECT TE001 FROM PALTE"), 40u);
  // A LEFT JOIN that finds no CMSMV row leaves MV001 NULL, so any slip for a missing employee is
  // counted.
  EXPECT_EQ(Count(*db, "SELECT TE001 FROM PALTE LEFT JOIN CMSMV ON MV001 = TE001 WHERE MV001 IS NULL"), 0u);
  // For an approved slip (TE010 'Y'), each change type in TE003 names the employee column its new
  // value TE005 must equal; e.g. type '0002' is compared with MV004 and '0003' with MV012.
  EXPECT_EQ(Count(*db, "SELECT TE001 FROM PALTE JOIN CMSMV ON MV001 = TE001 WHERE TE010 = 'Y' AND ("
                       "(TE003 = '0002' AND TE005 <> MV004) OR (TE003 = '0004' AND TE005 <> MV005) OR "
                       "(TE003 = '0005' AND TE005 <> MV006) OR (TE003 = '0006' AND TE005 <> MV007) OR "
                       "(TE003 = '0003' AND TE005 <> MV012))"),
            0u);
  // No slip is dated after 20251130, and TE010 holds only 'Y' or 'N'.
  EXPECT_EQ(Count(*db, "SELECT TE001 FROM PALTE WHERE TE002 > '20251130' OR TE010 NOT IN ('Y', 'N')"), 0u);
  // Every approved slip has both TE011 and TE012 filled.
  EXPECT_EQ(Count(*db, "SELECT TE001 FROM PALTE WHERE TE010 = 'Y' AND (TE011 = '' OR TE012 = '')"), 0u);

  // The parameters, program record, sign-off settings and users the module reads.
  auto parameter = [&](const char* name) {
    // A missing parameter yields "(none)", so the check fails with a readable value instead of
    // indexing an empty result.
    auto r = db->Execute("SELECT SY002 FROM ADMSY WHERE SY001 = ?", {name});
    return r.rows.empty() ? std::string("(none)") : r.rows[0][0].AsText();
  };
  EXPECT_EQ(parameter("SYS001"), "1");
  EXPECT_EQ(parameter("SYS002"), "/");
  EXPECT_EQ(parameter("SYS150"), "Y");
  EXPECT_EQ(Count(*db, "SELECT MB001 FROM ADMMB WHERE MB001 = 'VORN21' AND MB002 <> ''"), 1u);
  EXPECT_EQ(Count(*db, "SELECT MQ001 FROM ADMMQ WHERE MQ001 = 'VORN21'"), 1u);
  // The routes: every slip to the role of the personnel managers, the
  // first employee's slips in two steps; the role holds the approver.
  EXPECT_EQ(Count(*db, "SELECT MS001 FROM ADMMS WHERE MS001 = 'VORN21' AND MS002 = '****' AND MS004 = '@HRMGR'"), 1u);
  EXPECT_EQ(Count(*db, "SELECT MS001 FROM ADMMS WHERE MS001 = 'VORN21' AND MS002 <> '****'"), 2u);
  EXPECT_EQ(Count(*db, "SELECT MT002 FROM ADMMT WHERE MT001 = 'HRMGR' AND MT002 = 'approver'"), 1u);
  // There is one KVTMA row per demo user.
  EXPECT_EQ(Count(*db, "SELECT MA001 FROM KVTMA"), demo::DemoUsers().size());
  EXPECT_EQ(Count(*db, "SELECT MB001 FROM KVTMB WHERE MB001 = 'DEMO' AND MB004 = 'demo'"), 1u);

  // The system side: users log in with the demo password, see the company,
  // have their rights record; the program and the message texts are there.
  for (const auto& user : demo::DemoUsers()) {
    SCOPED_TRACE(user.userId);
    EXPECT_TRUE(server::LogIn(*db, user.userId, user.password).ok);
    // Appending "x" to the password must fail, which shows that LogIn does not accept just any
    // password.
    EXPECT_FALSE(server::LogIn(*db, user.userId, user.password + "x").ok);
    EXPECT_TRUE(server::IsGranted(*db, user.userId, "demo"));
    auto rights = server::RightsOf(*db, user.userId, "VORN21");
    ASSERT_TRUE(rights.has_value());
    EXPECT_EQ(rights->powerData, user.powerData);
    // The group list stores the group in single quotes, e.g. group G gives "'G'".
    EXPECT_EQ(rights->groupList, "'" + user.group + "'");
    // The host's test program is the administrator's only.
    EXPECT_EQ(server::RightsOf(*db, user.userId, "TestPrg").has_value(), user.userId == "admin");
  }
  EXPECT_TRUE(server::ProgramSettings(*db, "TestPrg").has_value());
  EXPECT_EQ(server::CompanyDatabase(*db, "DEMO"), std::optional<std::string>("demo"));
  // The stored settings of VORN21 must equal SlipProgramSettings line for line and in the same
  // order.
  EXPECT_EQ(server::ProgramSettings(*db, "VORN21"), std::optional<std::vector<std::string>>(demo::SlipProgramSettings()));
  // Each shipped message text must be stored unchanged under its code.
  for (const auto& [code, text] : demo::ShippedMessageTexts()) EXPECT_EQ(server::MessageText(*db, code), text) << code;
}

// The name generator puts the engine's name into each test name, so the two engine runs can be
// told apart.
INSTANTIATE_TEST_SUITE_P(Engines, DemoDataTest, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const auto& info) { return std::string(storage::EngineName(info.param)); });

TEST(DemoUsers, HaveDifferentRightsRecords) {
  std::set<std::string> records;
  for (const auto& u : demo::DemoUsers()) records.insert(u.powerData);
  // Equal sizes mean no two users share a powerData string.
  EXPECT_EQ(records.size(), demo::DemoUsers().size());
  // Program rights (field 3 counted from 0, 1-based characters): 2 edit,
  // 4 confirm, 9 add; field 2 "Y": rights follow the record's creator.
  auto right = [](const std::string& userId, int position) {
    for (const auto& u : demo::DemoUsers())
      if (u.userId == userId) {
        std::vector<std::string> fields;
        std::size_t start = 0, comma;
        // Splitting on every comma keeps empty fields, so field positions stay fixed; at() throws
        // on a missing field or character, which fails the test instead of reading out of range.
        while ((comma = u.powerData.find(',', start)) != std::string::npos) {
          fields.push_back(u.powerData.substr(start, comma - start));
          start = comma + 1;
        }
        fields.push_back(u.powerData.substr(start));
        return std::make_pair(fields.at(2), fields.at(3).at(static_cast<std::size_t>(position - 1)));
      }
    // An unknown user yields "?" and '?', so every expectation made on it fails.
    return std::make_pair(std::string("?"), '?');
  };
  EXPECT_EQ(right("admin", 2).second, 'Y');
  EXPECT_EQ(right("clerk", 9).second, 'Y');
  EXPECT_EQ(right("clerk", 4).second, 'N');
  EXPECT_EQ(right("clerk", 2).first, "Y");  // only the records the clerk created
  EXPECT_EQ(right("admin", 2).first, "N");
  EXPECT_EQ(right("approver", 4).second, 'Y');
  EXPECT_EQ(right("approver", 9).second, 'N');
  for (int p : {2, 3, 4, 9, 12}) EXPECT_EQ(right("viewer", p).second, 'N') << p;
}

TEST(SlipProgramSettings, NameTheSlipTablesAndKeys) {
  std::map<std::string, std::string> settings;
  // The key is the text before the first '=' and the value the text after it.
  for (const auto& line : demo::SlipProgramSettings()) settings[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
  EXPECT_EQ(settings["M11_TABLE"], "PALTE");
  EXPECT_EQ(settings["M11_KEY"], "TE001,TE002,TE003");
  EXPECT_EQ(settings["D11_TABLE"], "PALTZ");
  const auto* palte = company::CompanyCatalogue().FindTable("PALTE");
  std::string key;
  // The catalogue's key columns of PALTE, joined by commas in catalogue order, must match M11_KEY,
  // which ties the settings to the schema.
  for (const auto* c : palte->KeyColumns()) key += (key.empty() ? "" : ",") + c->name;
  EXPECT_EQ(key, settings["M11_KEY"]);
  EXPECT_NE(company::CompanyCatalogue().FindTable(settings["D11_TABLE"]), nullptr);
  // operator[] yields "" for a missing MAX_RECORD, and stoi then throws, so the test fails.
  int maxRecord = std::stoi(settings["MAX_RECORD"]);
  EXPECT_TRUE(maxRecord >= 1 && maxRecord <= 40);
  EXPECT_NE(settings["M11_SELECT"].find("AS TE001C"), std::string::npos);
}

// Every coded message the module shows has a text, with no more
// placeholders than the arguments the module passes.
TEST(MessageTexts, CoverEveryCodedMessageOfTheModule) {
  // Each pair is a code and the most arguments the module passes with it.
  const std::pair<const char*, int> used[] = {
      {"C/000001", 0}, {"C/000002", 0}, {"C/000004", 0}, {"C/000005", 0}, {"C/200002", 0}, {"D/000001", 0},
      {"D/000002", 0}, {"E/000001", 1}, {"E/000002", 1}, {"E/000003", 1}, {"E/000004", 0}, {"E/000005", 0},
      {"E/000007", 0}, {"E/000008", 0}, {"E/000009", 0}, {"E/000015", 0}, {"E/000016", 0}, {"E/000032", 1},
      {"E/000038", 0}, {"E/100002", 0}, {"E/100181", 0}, {"E/100187", 0}, {"E/100222", 1}, {"E/100280", 2},
      {"E/100288", 2}, {"E/200128", 0}, {"E/200129", 0}, {"E/200130", 0}, {"E/200132", 0}, {"E/200570", 1},
      {"E/200571", 1}, {"E/200572", 1}, {"E/200573", 1}, {"E/200574", 1}, {"E/200575", 1}, {"E/200820", 0},
      {"I/000006", 2}, {"I/200007", 0}, {"I/200010", 1}, {"W/000001", 0}, {"W/000004", 1}, {"W/000005", 1},
      {"W/100056", 1}, {"W/100079", 1}, {"W/200399", 0},
  };
  std::map<std::string, std::string> texts(demo::ShippedMessageTexts().begin(), demo::ShippedMessageTexts().end());
  for (const auto& [code, args] : used) {
    SCOPED_TRACE(code);
    auto it = texts.find(code);
    ASSERT_NE(it, texts.end());
    EXPECT_FALSE(it->second.empty());
    int placeholders = 0;
    // A '%' followed by another character counts as one placeholder unless that character is '%',
    // and the next character is skipped, e.g. "%s of %d, 100%%" counts 2. A '%' in the last
    // position is not counted.
    for (std::size_t i = 0; i + 1 < it->second.size(); ++i)
      if (it->second[i] == '%') {
        if (it->second[i + 1] != '%') ++placeholders;
        ++i;
      }
    // A text may use fewer placeholders than the arguments passed, but not more.
    EXPECT_LE(placeholders, args);
  }
}

TEST(MessageTexts, RefuseMalformedFiles) {
  // The four inputs fail in turn on a missing tab, a code without a slash, a code one digit short
  // and a repeated code.
  const char* bad[] = {"E/000001 no tab\n", "X000001\ttext\n", "E/00001\ttext\n", "E/000001\ta\nE/000001\tb\n"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_THROW(demo::ParseMessageTexts(text), platform::Exception);
  }
  // The comment line and the blank line are skipped, CRs are removed, and an empty text after the
  // tab is accepted.
  auto ok = demo::ParseMessageTexts("# comment\r\n\r\nE/000001\t%s x\r\nI/000002\t\n");
  ASSERT_EQ(ok.size(), 2u);
  EXPECT_EQ(ok[0], (std::pair<std::string, std::string>("E/000001", "%s x")));
  EXPECT_EQ(ok[1].second, "");
}

}  // namespace
