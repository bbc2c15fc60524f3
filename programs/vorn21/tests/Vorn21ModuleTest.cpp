// The personnel change slip's data module against the real application
// server in this process, on a demo-seeded temporary SQLite company: its
// fields, the new-slip defaults, the employee look-up, the before values
// of every change item, the verification of the after values, the
// duplicate-slip refusal, the rules before a slip is posted, and a slip
// saved and read back from the database. Every refusal is the coded
// message it names.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testing/DemoServer.h"
#include "testing/DocumentModules.h"
#include "platform/core/Automation.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "testing/TestSupport.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetField.h"
#include "platform/data/Field.h"
#include "platform/component/ClassBuilder.h"
#include "platform/ui/Dialogs.h"
#include "platform/wire/SessionCredential.h"
#include "programs/vorn21/Vorn21CD.h"

namespace kv {
namespace {

using namespace platform;
using kv::testing::TDemoEngine;
using kv::testing::TDemoServer;
using platform::testing::A;

// Every test runs once for each demo engine, SQLite and PostgreSQL, against one set of demo
// servers built in a temporary folder for the whole suite, and a test is skipped when its engine
// has no server. Each test's set-up writes the client registry entry and ini file, installs the
// server, logs in, builds a slip site and brokers, then creates and connects the data module. It
// then fetches the validator and counter services from the module's application server and picks
// the lowest MV001 whose MV012 is empty. Tests drive fields mostly through Assign, which scripts
// the dialog answers and turns an EAbort into a refusal, and they match each shown dialog's text
// against a coded message.
AnsiString U(const char8_t* utf8) { return A(utf8); }
// A UTF-8 literal as the std::string ToUtf8 gives.
std::string u(const char8_t* utf8) { return reinterpret_cast<const char*>(utf8); }

// Records every change item code the data module reports through SiteChangeItemControls, so a test
// can check that assigning an item told the site about it.
class TSlipSite : public kv::testing::TDocumentSite, public TVorn21Site {
 public:
  explicit TSlipSite(TComponent* owner) : TDocumentSite(owner) {}
  // Codes are kept in call order and never cleared within a test, so tests read back() for the
  // latest one.
  std::vector<std::string> ItemControls;
  void SiteChangeItemControls(const AnsiString& code) override { ItemControls.push_back(code.ToUtf8()); }
};

// The outcome of assigning a field: refused or not, and the dialogs shown.
struct Outcome {
  bool refused = false;
  // The dialogs the script captured, in the order shown; filled even when the assignment was
  // refused.
  std::vector<TShownDialog> shown;
};

// One demo company per engine for the whole suite.
class Vorn21ModuleTest : public ::testing::TestWithParam<TDemoEngine> {
 protected:
  // Built once for all tests and both engines; the field test expects the main data set to hold
  // min(40, rows in PALTE), the same 40 passed here.
  static void SetUpTestSuite() {
    folder_ = new platform::testing::TempFolder;
    servers_ = new kv::testing::TDemoServers(folder_->Path(), 40);
  }
  static void TearDownTestSuite() {
    // The servers go first, as their files live under the folder's path.
    delete servers_;
    servers_ = nullptr;
    delete folder_;
    folder_ = nullptr;
  }

  void SetUp() override {
    // For gives no server for an engine that cannot run, and the test is then skipped.
    server_ = servers_->For(GetParam());
    if (!server_) GTEST_SKIP() << "CORVANE_PG_URL is not set";
    // Points the client path into the temporary folder and the client ini at the local server,
    // before the server is installed and logged into.
    folder_->WriteRegistry("[Software\\KVT\\Corvane]\nClientPath=" + folder_->Path() + "/client\n");
    folder_->Write("client/CorvaneC.ini", "[Server Information]\r\nComputerName=127.0.0.1\r\nServerPort=211\r\n");
    // Paired with Install(false) in TearDown, so each test starts from an installed server.
    server_->Install(true);
    ASSERT_TRUE(server_->LogIn("admin"));
    site_ = std::make_unique<TSlipSite>(nullptr);
    brokers_ = std::make_unique<TBrokers>(nullptr);
    brokers_->ProgramCode = "VORN21";
    brokers_->UserID = "admin";
    brokers_->CompanyID = "DEMO";
    brokers_->Database = "demo";
    brokers_->UserGroup = "G01";
    // Brokers must be assigned before Connect, as they carry the program, user, company and
    // database the connection uses.
    dm_ = CreateDataModule<TdmVorn21>(site_.get());
    dm_->Brokers = brokers_.get();
    ASSERT_TRUE(dm_->Connect());
    // The services the host's manager hands out, from the same server.
    brokers_->Validator = OleCall(dm_->AppServer, "CreateService", {Variant("Com_Validator")});
    brokers_->Counter = OleCall(dm_->AppServer, "CreateService", {Variant("Com_Counter")});
    // FirstRow gives an empty string when no row matches, which the assertion below rejects.
    employee_ = server_->FirstRow("SELECT MV001 FROM CMSMV WHERE MV012 = '' ORDER BY MV001");
    ASSERT_FALSE(employee_.empty());
  }
  void TearDown() override {
    if (!dm_) return;  // skipped
    // The module is freed before the server is uninstalled, and the session credential is cleared
    // so the next test logs in afresh.
    dm_->Free();
    server_->Install(false);
    SetSessionCredential("");
  }

  TField& F(const char* name) { return dm_->cdsMain->FieldByName(name); }
  std::string Employee(const std::string& column) {
    // FirstRow joins several columns with '|', which is how other tests split multi-column rows.
    return server_->FirstRow("SELECT " + column + " FROM CMSMV V WHERE V.MV001 = '" + employee_ + "'");
  }

  // A new slip of the employee, with the change date given.
  void NewSlip(const char* date = "20251210") {
    // The site's state is set before Append, so the module applies its insert-time rules to the
    // new slip.
    site_->State = esInsert;
    dm_->cdsMain->Append();
    F("TE001").SetAsString(employee_.c_str());
    F("TE002").SetAsString(date);
  }

  // Assigns the text (typed, or stored), answering dialogs as given.
  Outcome Assign(TField& field, const AnsiString& text, bool typed, std::initializer_list<const char*> answers) {
    // Failures the script reports become test failures; answers are consumed in the order listed.
    ScopedDialogScript script([](const AnsiString& failure) { ADD_FAILURE() << failure.ToUtf8(); });
    for (const char* answer : answers) script.Answer(answer);
    Outcome outcome;
    try {
      // Typed input goes through SetText, the display-text path, while stored input goes through
      // SetAsString.
      if (typed) field.SetText(text);
      else field.SetAsString(text);
    } catch (const EAbort&) {
      // Only EAbort counts as a refusal; any other exception escapes and fails the test.
      outcome.refused = true;
    }
    outcome.shown = script.Shown();
    return outcome;
  }

  static platform::testing::TempFolder* folder_;
  static kv::testing::TDemoServers* servers_;
  static TDemoServer* server_;  // the engine's of the running test
  std::unique_ptr<TSlipSite> site_;
  std::unique_ptr<TBrokers> brokers_;
  TdmVorn21* dm_ = nullptr;
  std::string employee_;
  // A fixture-wide script with no answers, so any dialog shown outside a nested script reports a
  // failure.
  ScopedDialogScript unexpected_{[](const AnsiString& failure) { ADD_FAILURE() << failure.ToUtf8(); }};
};

platform::testing::TempFolder* Vorn21ModuleTest::folder_ = nullptr;
kv::testing::TDemoServers* Vorn21ModuleTest::servers_ = nullptr;
TDemoServer* Vorn21ModuleTest::server_ = nullptr;

TEST_P(Vorn21ModuleTest, TheSlipDeclaresItsFieldsAndCarriesItsBodyNested) {
  struct Case {
    const char* field;
    const char8_t* label;
    int size;
    bool visible;
  } cases[] = {{"TE001", u8"员工编号", 10, true},  {"TE001C", u8"员工名称", 10, true}, {"TE002", u8"异动日期", 8, true},
               {"TE003", u8"异动项目", 4, true},   {"TE004", u8"异动前", 10, true},    {"TE005", u8"异动后", 10, true},
               {"TE009", u8"异动后名称", 20, true}, {"TE006", u8"备注", 255, true},     {"TE013", u8"TE013", 1, false},
               {"TE003C", u8"TE003C", 8, false},  {"UDF12", u8"UDF12", 255, false}};
  // Hidden fields are expected to carry their own field name as the display label.
  for (const Case& c : cases) {
    TField& field = F(c.field);
    EXPECT_EQ(field.DisplayLabel(), U(c.label)) << c.field;
    EXPECT_EQ(field.Size(), c.size) << c.field;
    EXPECT_EQ(field.Visible(), c.visible) << c.field;
  }
  // The before value is filled by the module from the employee, not typed.
  EXPECT_TRUE(F("TE004").ReadOnly());
  ASSERT_TRUE(dm_->cdsBody1->Active());
  // The body data set is nested in the main one through the qryBody data-set field.
  EXPECT_EQ(dm_->cdsBody1->DataSetField(), &F("qryBody"));
  EXPECT_EQ(dm_->cdsMain->RecordCount(), std::min(40, server_->CountRows("PALTE")));
}

TEST_P(Vorn21ModuleTest, ANewSlipKeepsTheLastSavedChangeDateOrGetsToday) {
  const AnsiString today = FormatDateTime("yyyymmdd", Date());
  // Makes the change date of the last saved slip carry over to the next appended one.
  dm_->SetCarryFields("TE002");
  site_->State = esInsert;
  dm_->cdsMain->Append();
  EXPECT_EQ(F("TE002").AsString(), today);
  // Both dates start as today, and TE010 and TE013 as "N", before anything is assigned.
  EXPECT_EQ(F("TE011").AsString(), today) << "the approval date follows the change date";
  EXPECT_EQ(F("TE010").AsString(), AnsiString("N"));
  EXPECT_EQ(F("TE013").AsString(), AnsiString("N"));
  F("TE001").SetAsString(employee_.c_str());
  F("TE002").SetAsString("20251111");
  F("TE003").SetAsString("0007");
  // Item 0007 takes Y or N, so the after value is set opposite to the before value to make a real
  // change.
  F("TE005").SetAsString(F("TE004").AsString() == AnsiString("Y") ? "N" : "Y");
  // TE013 starts as "N" on append but is read back as "0", the value the post gives it here.
  ASSERT_TRUE(dm_->ApplyChanges(dm_->cdsMain));
  EXPECT_EQ(server_->FirstRow("SELECT TE007, TE013 FROM PALTE WHERE TE001 = '" + employee_ +
                              "' AND TE002 = '20251111' AND TE003 = '0007'"),
            u(u8"计全勤否异动") + "|0")
      << "the program has a sign-off route";

  // The change date saved above, 20251111, carries over instead of today.
  dm_->cdsMain->Append();
  EXPECT_EQ(F("TE002").AsString(), AnsiString("20251111"));
  dm_->cdsMain->Cancel();
  // Clearing the carried values sends a new slip back to today's date.
  dm_->ResetCarryValues();
  dm_->cdsMain->Append();
  EXPECT_EQ(F("TE002").AsString(), today);
  dm_->cdsMain->Cancel();
}

TEST_P(Vorn21ModuleTest, TheEmployeeIsLookedUpAndAnUnknownOneRefused) {
  NewSlip();
  // Assigning the employee fills its name from MV002, TE003C from MV011 and TE002C from MV012.
  EXPECT_EQ(F("TE001C").AsString().ToUtf8(), Employee("MV002"));
  EXPECT_EQ(F("TE003C").AsString().ToUtf8(), Employee("MV011")) << "the hire date";
  EXPECT_EQ(F("TE002C").AsString().ToUtf8(), Employee("MV012"));

  // An unknown employee is refused with one dialog whose text starts with E/000001 and names the
  // field, and the previous employee stays in place.
  Outcome unknown = Assign(F("TE001"), "NOBODY", false, {"OK"});
  EXPECT_TRUE(unknown.refused);
  ASSERT_EQ(unknown.shown.size(), 1u);
  EXPECT_EQ(unknown.shown[0].Text.Pos("E/000001"), 1u) << unknown.shown[0].Text.ToUtf8();
  EXPECT_GT(unknown.shown[0].Text.Pos(U(u8"员工编号")), 0u);
  EXPECT_EQ(F("TE001").AsString().ToUtf8(), employee_);

  // An empty employee is accepted without a dialog and clears the looked-up name.
  Outcome empty = Assign(F("TE001"), "", false, {});
  EXPECT_FALSE(empty.refused);
  EXPECT_TRUE(F("TE001C").AsString().IsEmpty());
  dm_->cdsMain->Cancel();
}

TEST_P(Vorn21ModuleTest, TheChangeItemFillsTheBeforeValueFromTheEmployee) {
  // Expected names follow the employee's codes, for example MV007 "1" gives 月薪 and any other value
  // 日薪.
  const std::string pay = Employee("MV007") == "1" ? u(u8"月薪") : u(u8"日薪");
  const std::string attendance = Employee("MV008") == "Y" ? u(u8"计全勤") : u(u8"不计全勤");
  const std::string method = Employee("MV009") == "1" ? u(u8"每月发放一次") : u(u8"每月发放两次");
  const std::string overtime = Employee("MV010") == "Y" ? u(u8"计加班") : u(u8"不计加班");
  // Looks up the name of the employee's code in its table, for example MV003 joined to TAXMA on
  // MA001, returning MA002.
  auto joined = [&](const char* value, const char* table, const char* code, const char* text) {
    return server_->FirstRow(std::string("SELECT T.") + text + " FROM CMSMV V JOIN " + table + " T ON T." + code +
                             " = V." + value + " WHERE V.MV001 = '" + employee_ + "'");
  };
  struct Case {
    const char* code;
    std::string before, beforeName;
    const char8_t* item;
    bool dateMask;
  } cases[] = {
      {"0001", Employee("MV003"), joined("MV003", "TAXMA", "MA001", "MA002"), u8"公司调动", false},
      {"0002", Employee("MV004"), joined("MV004", "CMSME", "ME001", "ME002"), u8"部门调动", false},
      {"0003", Employee("MV012"), "", u8"离职", true},
      {"0004", Employee("MV005"), joined("MV005", "CMSMJ", "MJ001", "MJ002"), u8"职务异动", false},
      {"0005", Employee("MV006"), joined("MV006", "PALMH", "MH001", "MH002"), u8"职等异动", false},
      {"0006", Employee("MV007"), pay, u8"薪别异动", false},
      {"0007", Employee("MV008"), attendance, u8"计全勤否异动", false},
      {"0008", Employee("MV009"), method, u8"发薪方式异动", false},
      {"0009", Employee("MV010"), overtime, u8"计加班否异动", false},
      {"0010", Employee("MV013"), "", u8"退休", true},
      {"0011", Employee("MV014"), joined("MV014", "PALMI", "MI001", "MI002"), u8"学历", false},
  };
  NewSlip();
  for (const Case& c : cases) {
    // The after value is cleared before each item, so the check below shows that assigning an item
    // leaves it empty.
    F("TE005").SetAsString("");
    Outcome outcome = Assign(F("TE003"), c.code, false, {});
    ASSERT_FALSE(outcome.refused) << c.code;
    EXPECT_EQ(F("TE004").AsString().ToUtf8(), c.before) << c.code;
    EXPECT_EQ(F("TE008").AsString().ToUtf8(), c.beforeName) << c.code;
    EXPECT_EQ(F("TE007").AsString(), U(c.item)) << c.code;
    EXPECT_TRUE(F("TE005").AsString().IsEmpty()) << c.code;
    // Only items 0003 and 0010 give the after value a date edit mask.
    EXPECT_EQ(!F("TE005").EditMask().IsEmpty(), c.dateMask) << c.code;
    ASSERT_FALSE(site_->ItemControls.empty());
    EXPECT_EQ(site_->ItemControls.back(), c.code);
  }
  dm_->cdsMain->Cancel();
}

TEST_P(Vorn21ModuleTest, TheAfterValueIsVerifiedByItsChangeItem) {
  const std::string department = server_->FirstRow("SELECT ME001, ME002 FROM CMSME ORDER BY ME001");
  const std::string position = server_->FirstRow("SELECT MJ001, MJ002 FROM CMSMJ ORDER BY MJ001");
  const std::string education = server_->FirstRow("SELECT MI001, MI002 FROM PALMI ORDER BY MI001");
  // Rows come as "code|text", split at the first '|'.
  auto code = [](const std::string& row) { return row.substr(0, row.find('|')); };
  auto text = [](const std::string& row) { return row.substr(row.find('|') + 1); };
  const std::string hired = Employee("MV011");
  // One year after and one before the hire date, for example 20190301 gives 20200301 and 20180301;
  // 0003 refuses a date before hire with E/100181.
  const std::string afterHire = std::to_string(std::stoi(hired.substr(0, 4)) + 1) + hired.substr(4);
  const std::string beforeHire = std::to_string(std::stoi(hired.substr(0, 4)) - 1) + hired.substr(4);
  struct Case {
    const char* item;
    std::string value;
    std::vector<const char*> answers;
    const char* message;  // "" none
    bool refused;
    std::string name;  // TE009 when accepted
  } cases[] = {
      {"0002", code(department), {}, "", false, text(department)},
      {"0002", "NOPE", {"OK"}, "E/000001", true, ""},
      {"0004", code(position), {}, "", false, text(position)},
      {"0001", "NOPE", {"OK"}, "E/000001", true, ""},
      {"0006", "1", {}, "", false, u(u8"月薪")},
      {"0006", "2", {}, "", false, u(u8"日薪")},
      {"0006", "3", {}, "", true, ""},
      {"0007", "N", {}, "", false, u(u8"不计全勤")},
      {"0008", "Y", {}, "", true, ""},
      {"0009", "Y", {}, "", false, u(u8"计加班")},
      {"0003", afterHire, {}, "", false, ""},
      {"0003", beforeHire, {"OK"}, "E/100181", true, ""},
      {"0010", "20251340", {"OK"}, "E/000005", true, ""},
      {"0011", code(education), {}, "", false, text(education)},
      {"0011", "ZZ", {"OK"}, "W/000004", false, ""},
      {"0011", "ZZ", {"Cancel"}, "W/000004", true, ""},
  };
  NewSlip();
  for (const Case& c : cases) {
    const std::string what = std::string(c.item) + " " + c.value;
    // The item is assigned first because the after value is verified by it.
    ASSERT_FALSE(Assign(F("TE003"), c.item, false, {}).refused) << what;
    // Seeding TE009 shows that an accepted value overwrites it, with an empty string for the date
    // items.
    F("TE009").SetAsString("left over");
    // Kept to check that a refused value leaves the field unchanged.
    const AnsiString before = F("TE005").AsString();
    ScopedDialogScript script([&](const AnsiString& failure) { ADD_FAILURE() << what << ": " << failure.ToUtf8(); });
    for (const char* answer : c.answers) script.Answer(answer);
    bool refused = false;
    try {
      F("TE005").SetAsString(AnsiString(c.value.c_str()));
    } catch (const EAbort&) {
      refused = true;
    }
    EXPECT_EQ(refused, c.refused) << what;
    // An empty message means no dialog may appear, as for the refused pay type "3" and method "Y".
    if (*c.message) {
      ASSERT_EQ(script.Shown().size(), 1u) << what;
      EXPECT_EQ(script.Shown()[0].Text.Pos(c.message), 1u) << what << ": " << script.Shown()[0].Text.ToUtf8();
    } else {
      EXPECT_TRUE(script.Shown().empty()) << what;
    }
    if (c.refused) {
      EXPECT_EQ(F("TE005").AsString(), before) << what << ": the field keeps its value";
    } else {
      EXPECT_EQ(F("TE005").AsString().ToUtf8(), c.value) << what;
      EXPECT_EQ(F("TE009").AsString().ToUtf8(), c.name) << what;
    }
  }
  // The education warning names the typed value.
  ASSERT_FALSE(Assign(F("TE003"), "0011", false, {}).refused);
  // The education warning accepts on OK and refuses on Cancel, and its text contains the typed
  // value.
  Outcome warned = Assign(F("TE005"), "ZZ", false, {"OK"});
  ASSERT_EQ(warned.shown.size(), 1u);
  EXPECT_GT(warned.shown[0].Text.Pos("ZZ"), 0u);
  dm_->cdsMain->Cancel();
}

TEST_P(Vorn21ModuleTest, ADuplicateSlipIsRefusedOnlyWhileEntering) {
  // The first saved slip is read back as "employee|date|item".
  const std::string slip = server_->FirstRow("SELECT TE001, TE002, TE003 FROM PALTE ORDER BY TE001, TE002");
  ASSERT_FALSE(slip.empty());
  const std::string employee = slip.substr(0, slip.find('|'));
  // The date is the 8 characters after the employee and its '|'.
  const std::string date = slip.substr(employee.size() + 1, 8);
  const std::string item = slip.substr(slip.rfind('|') + 1);

  site_->State = esInsert;
  dm_->cdsMain->Append();
  F("TE001").SetAsString(employee.c_str());
  F("TE002").SetAsString(date.c_str());
  // The same employee, date and item while entering is refused with E/000002 naming the item
  // field, and the item is left empty.
  Outcome duplicate = Assign(F("TE003"), item.c_str(), false, {"OK"});
  EXPECT_TRUE(duplicate.refused);
  ASSERT_EQ(duplicate.shown.size(), 1u);
  EXPECT_EQ(duplicate.shown[0].Text.Pos("E/000002"), 1u) << duplicate.shown[0].Text.ToUtf8();
  EXPECT_GT(duplicate.shown[0].Text.Pos(U(u8"异动项目")), 0u);
  EXPECT_TRUE(F("TE003").AsString().IsEmpty());
  dm_->cdsMain->Cancel();

  // Changing the item of an existing slip to its own is no duplicate.
  site_->State = esEdit;
  // The existing slip is located and edited, so its own item is not counted against itself.
  ASSERT_TRUE(dm_->cdsMain->Locate("TE001;TE002;TE003",
                                   VarArrayOf({Variant(employee.c_str()), Variant(date.c_str()), Variant(item.c_str())})));
  dm_->cdsMain->Edit();
  EXPECT_FALSE(Assign(F("TE003"), item.c_str(), false, {}).refused);
  dm_->cdsMain->Cancel();
}

TEST_P(Vorn21ModuleTest, BeforePostingARepublicYearBecomesAWesternOne) {
  struct Case {
    const char* system;
    const char* stored;
    const char* saved;
  } cases[] = {{"4", "900315", "20010315"}, {"5", "1140102", "20250102"}, {"1", "20250102", "20250102"}};
  int day = 1;
  for (const Case& c : cases) {
    brokers_->SetSysParam("SYS001", c.system);
    // Each slip gets its own change date, 20251201 to 20251203, so the same employee and item 0003
    // are no duplicate.
    NewSlip(("202512" + std::string(day < 10 ? "0" : "") + std::to_string(day)).c_str());
    ++day;
    ASSERT_FALSE(Assign(F("TE003"), "0003", false, {}).refused);
    // The republic form comes in as typed text, past the entry's checks.
    TFieldNotifyEvent validate = F("TE005").OnValidate;
    // Clearing OnValidate lets the raw value in past the entry check; it is restored before Post
    // so the post-time rules still run.
    F("TE005").OnValidate = TFieldNotifyEvent();
    F("TE005").SetAsString(c.stored);
    F("TE005").OnValidate = validate;
    dm_->cdsMain->Post();
    EXPECT_EQ(F("TE005").AsString(), AnsiString(c.saved)) << c.system;
    // TE013 becomes "0" when the slip is posted.
    EXPECT_EQ(F("TE013").AsString(), AnsiString("0")) << "the program has a sign-off route";
  }
  // The first case, dated 20251201, is saved with its date converted.
  ASSERT_TRUE(dm_->ApplyChanges(dm_->cdsMain));
  EXPECT_EQ(server_->FirstRow("SELECT TE005, TE007, TE013 FROM PALTE WHERE TE001 = '" + employee_ +
                              "' AND TE002 = '20251201' AND TE003 = '0003'"),
            "20010315|" + u(u8"离职") + "|0");

  // An impossible date is refused before the post.
  brokers_->SetSysParam("SYS001", "1");
  NewSlip("20251209");
  ASSERT_FALSE(Assign(F("TE003"), "0010", false, {}).refused);
  TFieldNotifyEvent validate = F("TE005").OnValidate;
  F("TE005").OnValidate = TFieldNotifyEvent();
  // The entry check is bypassed again, so the impossible date reaches the post.
  F("TE005").SetAsString("20251399");
  F("TE005").OnValidate = validate;
  ScopedDialogScript script([](const AnsiString& failure) { ADD_FAILURE() << failure.ToUtf8(); });
  script.Answer("OK");
  // Post refuses with E/000005 and leaves the data set in insert state.
  EXPECT_THROW(dm_->cdsMain->Post(), EAbort);
  ASSERT_EQ(script.Shown().size(), 1u);
  EXPECT_EQ(script.Shown()[0].Text.Pos("E/000005"), 1u);
  EXPECT_EQ(dm_->cdsMain->State(), TDataSetState::dsInsert);
  dm_->cdsMain->Cancel();
}

TEST_P(Vorn21ModuleTest, UserDefinedFieldDefaultsComeFromTheServerAndAFailureIsToldOnce) {
  NewSlip();
  const std::vector<TUserFieldDefault> fields = {
      {"SELECT MV002 FROM CMSMV WHERE MV001 = ?", {"TE001"}, "TE006", ""},
      {"? || '-' || ?", {"TE001", "NOFIELD"}, "UDF01", ""},
      {"'abc'", {}, "UDF51", ""},  // no number: E/000032
      {"'xyz'", {}, "UDF52", ""},  // the second failure of the call is silent
      {"'kept'", {}, "NOFIELD", ""},
  };
  ScopedDialogScript script([](const AnsiString& failure) { ADD_FAILURE() << failure.ToUtf8(); });
  script.Answer("OK");
  // A missing parameter field gives an empty value, so UDF01 becomes the employee followed by "-";
  // a missing target field is passed over without a dialog.
  dm_->FillUDFDefaults(dm_->cdsMain, fields);
  EXPECT_EQ(F("TE006").AsString().ToUtf8(), Employee("MV002"));
  EXPECT_EQ(F("UDF01").AsString().ToUtf8(), employee_ + "-");
  EXPECT_EQ(F("UDF51").AsFloat(), 0) << "the field is left as it was";
  ASSERT_EQ(script.Shown().size(), 1u);
  // Only the first failing default, UDF51, is reported, with E/000032 and its field name.
  EXPECT_EQ(script.Shown()[0].Text.Pos("E/000032"), 1u) << script.Shown()[0].Text.ToUtf8();
  EXPECT_GT(script.Shown()[0].Text.Pos("UDF51"), 0u);
  dm_->cdsMain->Cancel();
}

INSTANTIATE_TEST_SUITE_P(Engines, Vorn21ModuleTest, ::testing::Values(TDemoEngine::Sqlite, TDemoEngine::Postgres),
                         [](const ::testing::TestParamInfo<TDemoEngine>& info) {
                           // Names the instantiations SQLite and PostgreSQL in the test names.
                           return info.param == TDemoEngine::Sqlite ? "SQLite" : "PostgreSQL";
                         });

}  // namespace
}  // namespace kv
