// The single-table and master/detail data modules against the real
// application server, in this process on a demo-seeded temporary SQLite
// company (and once over TCP): carried values, preset values, the key
// condition, column sorting, the select column, records the server
// refuses, server numbering, and a header saved with its body rows in one
// apply and read back from the database.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "testing/DemoServer.h"
#include "testing/DocumentModules.h"
#include "testing/TestSupport.h"
#include "platform/core/DispatchTable.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SocketConnection.h"
#include "platform/ui/Dialogs.h"
#include "platform/wire/SessionCredential.h"

namespace kv {
namespace {

using namespace platform;
using kv::testing::TDemoServer;
using kv::testing::TDocumentSite;
using kv::testing::TdmDocument;
using kv::testing::TdmSlipSingle;
using platform::testing::A;

// The longest part of a coded message's text without a placeholder, UTF-8.
std::string MessageStem(const std::string& code) {
  // Splits the message text at each '%' and skips two characters, the sign and the placeholder
  // letter after it, keeping the longest piece. For "Row %s exists already" that piece is " exists
  // already". An empty text gives "".
  const std::string text = TDemoServer::MessageText(code);
  std::string longest;
  for (std::size_t from = 0; from <= text.size();) {
    std::size_t at = text.find('%', from);
    if (at == std::string::npos) at = text.size();
    if (at - from > longest.size()) longest = text.substr(from, at - from);
    // At the end `at` equals the size, so `from` moves past it and ends the loop, also when the
    // text ends in '%'.
    from = at + 2;
  }
  return longest;
}


// The application server's base-data answer, scripted: GetBaseLimitedRecs
// answers what `answer` gives (or raises what it raises); the calls are kept.
class TBaseLimitServer : public Dispatchable<TBaseLimitServer> {
 public:
  // The table registers GetBaseLimitedRecs under the server class name the module dispatches to,
  // so the module's base-data check reaches this object instead of the real server.
  static const DispatchTable<TBaseLimitServer>& AutomationMembers() {
    static const auto table = DispatchTable<TBaseLimitServer>("MarnoSrv.Class1")
                                  .Method("GetBaseLimitedRecs", &TBaseLimitServer::GetBaseLimitedRecs);
    return table;
  }
  // Records each call as "prefix|where|count" before answering, so the tests can check the request
  // even when `answer` throws. `answer` must be set before the first call.
  Variant GetBaseLimitedRecs(const AnsiString& prefix, const AnsiString& where, int count) {
    calls.push_back(prefix.ToUtf8() + "|" + where.ToUtf8() + "|" + std::to_string(count));
    return answer(count);
  }
  std::function<Variant(int count)> answer;
  std::vector<std::string> calls;
};

// The lines of the alert logs in a folder whose names start with `name`.
std::string AlertLines(const std::string& folder, const std::string& name) {
  std::string all;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
    if (entry.path().filename().string().rfind("Alert_" + name, 0) == 0) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      all += text.str();
    }
  return all;
}

// A single demo server and temporary folder are shared by every test here. Each test rewrites the
// client configuration, installs the server in-process, and gets a fresh site and brokers.
class DocumentModuleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new platform::testing::TempFolder;
    server_ = new TDemoServer(folder_->Path(), 60);
  }
  static void TearDownTestSuite() {
    delete server_;
    delete folder_;
  }

  void SetUp() override {
    // Rewritten in every SetUp, together with the ini file, so the host and port set by the TCP
    // test do not carry over into later tests.
    folder_->WriteRegistry("[Software\\KVT\\Corvane]\nClientPath=" + folder_->Path() + "/client\n");
    ClientConfiguration("127.0.0.1", 211);
    // Paired with Install(false) in TearDown.
    server_->Install(true);
    site_ = std::make_unique<TDocumentSite>(nullptr);
    brokers_ = std::make_unique<TBrokers>(nullptr);
    brokers_->CompanyID = "DEMO";
    brokers_->Database = "demo";
    brokers_->UserGroup = "G01";
  }
  void TearDown() override {
    // The modules are freed before the server stops listening and is uninstalled.
    if (slips_) slips_->Free();
    if (documents_) documents_->Free();
    server_->StopTcp();
    server_->Install(false);
    // Clears the session so the next test's LogIn starts without the previous user's credential.
    SetSessionCredential("");
  }

  static void ClientConfiguration(const std::string& host, int port) {
    folder_->Write("client/CorvaneC.ini", "[Server Information]\r\nComputerName=" + host +
                                              "\r\nServerPort=" + std::to_string(port) + "\r\n");
  }

  void LogIn(const char* user, const char* program) {
    ASSERT_TRUE(server_->LogIn(user));
    brokers_->UserID = user;
    brokers_->ProgramCode = program;
  }
  // Each call overwrites slips_. A test that builds a second module frees and clears the first, as
  // the refused-record test does for each case.
  TdmSlipSingle& Slips(const char* user = "admin") {
    LogIn(user, "VORN21");
    slips_ = CreateDataModule<TdmSlipSingle>(site_.get());
    slips_->Brokers = brokers_.get();
    EXPECT_TRUE(slips_->Connect());
    return *slips_;
  }
  TdmDocument& Documents(const char* user = "admin") {
    LogIn(user, testing::kDocumentProgram);
    documents_ = CreateDataModule<TdmDocument>(site_.get());
    documents_->Brokers = brokers_.get();
    EXPECT_TRUE(documents_->Connect());
    return *documents_;
  }

  // A new slip of an employee code no demo slip uses.
  void NewSlip(TdmSingle& dm, const char* employee, const char* date, const char* item) {
    site_->State = esInsert;
    dm.cdsMain->Append();
    dm.cdsMain->FieldByName("TE001").SetAsString(employee);
    dm.cdsMain->FieldByName("TE002").SetAsString(date);
    dm.cdsMain->FieldByName("TE003").SetAsString(item);
    dm.cdsMain->FieldByName("TE005").SetAsString("Y");
  }

  static platform::testing::TempFolder* folder_;
  static TDemoServer* server_;

  std::unique_ptr<TDocumentSite> site_;
  std::unique_ptr<TBrokers> brokers_;
  TdmSlipSingle* slips_ = nullptr;
  TdmDocument* documents_ = nullptr;
};

platform::testing::TempFolder* DocumentModuleTest::folder_ = nullptr;
TDemoServer* DocumentModuleTest::server_ = nullptr;

TEST_F(DocumentModuleTest, CarriedValuesFollowTheSavedSlipUntilReset) {
  TdmSlipSingle& dm = Slips();
  // Names are trimmed and stored as entries with a blank value until a save fills them.
  dm.SetCarryFields("TE002, TE006 ,TE011");
  EXPECT_EQ(dm.CarryFields.Text(), AnsiString("TE002= \r\nTE006= \r\nTE011= \r\n"));

  NewSlip(dm, "C9001", "20251203", "0007");
  // A field that is null when saved drops out of the carried list, as the second CarryFields check
  // shows.
  dm.cdsMain->FieldByName("TE006").Clear();  // null when saved: stops being carried
  dm.cdsMain->FieldByName("TE011").SetAsString("20251204");
  ASSERT_TRUE(dm.ApplyChanges(dm.cdsMain));
  EXPECT_EQ(server_->FirstRow("SELECT TE005, TE011, CREATOR FROM PALTE WHERE TE001 = 'C9001'"), "Y|20251204|admin");
  EXPECT_EQ(dm.CarryFields.Text(), AnsiString("TE002=20251203 \r\nTE011=20251204 \r\n"));

  dm.cdsMain->Append();
  EXPECT_EQ(dm.cdsMain->FieldByName("TE002").AsString(), AnsiString("20251203"));
  EXPECT_EQ(dm.cdsMain->FieldByName("TE011").AsString(), AnsiString("20251204"));
  dm.cdsMain->Cancel();

  // Reset empties the values but keeps the names, so the next Append fills nothing.
  dm.ResetCarryValues();
  dm.cdsMain->Append();
  EXPECT_EQ(dm.cdsMain->FieldByName("TE002").AsString(), AnsiString());
  dm.cdsMain->Cancel();

  // A save the server refuses remembers nothing.
  NewSlip(dm, "C9001", "20251203", "0007");
  // The slip reuses the key saved above, so the server refuses it and the error dialog is answered
  // OK. The carried values go back to blank.
  ScopedDialogScript script([](const AnsiString& failure) { ADD_FAILURE() << failure.ToUtf8(); });
  script.Answer("OK");
  EXPECT_FALSE(dm.ApplyChanges(dm.cdsMain));
  EXPECT_EQ(dm.CarryFields.Text(), AnsiString("TE002= \r\nTE011= \r\n"));
  // Drops the refused insert so no pending change is left for TearDown.
  dm.cdsMain->CancelUpdates();
}

TEST_F(DocumentModuleTest, PresetValuesAndNumberingShapeEveryNewRecord) {
  TdmSlipSingle& dm = Slips();
  // Two entries in a 2x2 array: the first index selects name (0) or value (1), the second selects
  // the entry. An entry naming an unknown field is skipped without error.
  Variant preset = VarArrayCreate({0, 1, 0, 1}, varVariant);
  preset.PutElement({0, 0}, Variant("TE006"));
  preset.PutElement({1, 0}, Variant("from the host"));
  preset.PutElement({0, 1}, Variant("NOFIELD"));
  preset.PutElement({1, 1}, Variant("ignored"));
  dm.PresetValues = preset;
  // Numbering takes TE003 as its field and drops its Required flag, so a record can be posted
  // without it.
  dm.SetAutoNumber(true);
  EXPECT_EQ(dm.AutoNumberField, AnsiString("TE003"));
  EXPECT_FALSE(dm.cdsMain->FieldByName("TE003").Required());
  for (int round = 0; round < 2; ++round) {
    site_->State = esInsert;
    dm.cdsMain->Append();
    EXPECT_EQ(dm.cdsMain->FieldByName("TE006").AsString(), AnsiString("from the host")) << round;
    EXPECT_FALSE(dm.AutoNumber) << "a new record switches numbering off";
    dm.cdsMain->Cancel();
  }
}

// In browse state KeyWhere joins one "TABLE.FIELD = 'value'" per key field with " and ". Without a
// main table the prefix is left out, and in edit state it returns false with an empty text.
TEST_F(DocumentModuleTest, KeyWhereNamesTheCurrentRecordOnlyWhileBrowsing) {
  TdmSlipSingle& dm = Slips();
  EXPECT_EQ(dm.KeyFieldCount, 3);
  TClientDataSet& main = *dm.cdsMain;
  const AnsiString expected = "PALTE.TE001 = '" + main.FieldByName("TE001").AsString() + "' and PALTE.TE002 = '" +
                              main.FieldByName("TE002").AsString() + "' and PALTE.TE003 = '" +
                              main.FieldByName("TE003").AsString() + "'";
  AnsiString where;
  EXPECT_TRUE(dm.KeyWhere(where));
  EXPECT_EQ(where, expected);

  dm.MainTable = "";
  EXPECT_TRUE(dm.KeyWhere(where));
  EXPECT_EQ(where.Pos("TE001 = '"), 1u);

  site_->State = esEdit;
  main.Edit();
  EXPECT_FALSE(dm.KeyWhere(where));
  EXPECT_TRUE(where.IsEmpty());
  main.Cancel();

  // Quotes in a key value are doubled.
  site_->State = esBrowse;
  dm.MainTable = "PALTE";
  // The apostrophe in the employee code checks the quoting: O'Brien becomes 'O''Brien'.
  NewSlip(dm, "O'Brien", "20251205", "0007");
  main.Post();
  EXPECT_TRUE(dm.KeyWhere(where));
  EXPECT_EQ(where.Pos("PALTE.TE001 = 'O''Brien' and"), 1u) << where.ToUtf8();
  // Removes the locally posted slip again.
  main.CancelUpdates();
}

// Ten key fields are accepted. An eleventh raises EKeyFieldLimit and leaves the previous list and
// count in place. An empty list gives a count of zero.
TEST_F(DocumentModuleTest, AMasterKeyHasAtMostTenFields) {
  TdmSlipSingle& dm = Slips();
  dm.SetMainKeyFields("K1,K2,K3,K4,K5,K6,K7,K8,K9,K10");
  EXPECT_EQ(dm.KeyFieldCount, 10);
  EXPECT_THROW(dm.SetMainKeyFields("K1,K2,K3,K4,K5,K6,K7,K8,K9,K10,K11"), EKeyFieldLimit);
  EXPECT_EQ(dm.MainKeyFields, AnsiString("K1,K2,K3,K4,K5,K6,K7,K8,K9,K10")) << "the refused key changes nothing";
  dm.SetMainKeyFields("");
  EXPECT_EQ(dm.KeyFieldCount, 0);
}

// A first click orders a column ascending through IndexFieldNames, a second click switches to a
// descending index named after the field, and a third goes back. Clicks are ignored while editing
// and on a nested data set field, and an empty click returns to the default order.
TEST_F(DocumentModuleTest, ColumnTitleClicksOrderAscendingDescendingAscending) {
  TdmSlipSingle& dm = Slips();
  TClientDataSet& main = *dm.cdsMain;
  // The captured default order is what the empty click restores.
  dm.DefaultIndexFieldNames = main.IndexFieldNames();
  struct Step {
    const char* click;
    TEditState state;
    const char* indexFields;  // expected IndexFieldNames
    const char* indexName;    // expected IndexName
    bool ascending;
  } steps[] = {
      {"TE002", esBrowse, "TE002", "", true},
      {"TE002", esBrowse, "", "TE002", false},
      {"TE002", esBrowse, "TE002", "", true},
      {"TE005", esBrowse, "TE005", "", true},
      {"TE002", esEdit, "TE005", "", true},     // not while editing
      {"qryBody", esBrowse, "TE005", "", true},  // a nested data set cannot order
      {"", esBrowse, "", "", false},             // back to the default order
  };
  for (const Step& s : steps) {
    site_->State = s.state;
    dm.SortByField(s.click);
    const std::string what = std::string(s.click) + " in state " + std::to_string(s.state);
    EXPECT_EQ(main.IndexFieldNames(), AnsiString(s.indexFields)) << what;
    EXPECT_EQ(main.IndexName(), AnsiString(s.indexName)) << what;
    EXPECT_EQ(TdmSingle::IsAscending(&main), s.ascending) << what;
  }
  // Descending really orders the rows.
  site_->State = esBrowse;
  dm.SortByField("TE002");
  dm.SortByField("TE002");
  main.First();
  const AnsiString first = main.FieldByName("TE002").AsString();
  main.Next();
  EXPECT_GE(first, main.FieldByName("TE002").AsString());
  // Repeated descending clicks reuse one index definition instead of adding another each time.
  EXPECT_EQ(main.IndexDefs()->Count(), 1);

  // With sorting refused by the form the click changes nothing, and the descending index stays
  // current.
  site_->SortAllowed = false;
  dm.SortByField("TE005");
  EXPECT_EQ(main.IndexName(), AnsiString("TE002")) << "the form allows no sort";
}

TEST_F(DocumentModuleTest, TheSelectColumnExistsOnceFirstAndReadOnly) {
  TdmSlipSingle& dm = Slips();
  TClientDataSet& main = *dm.cdsMain;
  // Reopening several times shows that the select column is added only once.
  for (int i = 0; i < 3; ++i) {
    main.Close();
    main.Open();
  }
  int count = 0;
  for (TField* f : main.FieldList()) count += f->FieldName() == AnsiString("MultiSelected");
  EXPECT_EQ(count, 1);
  ASSERT_EQ(dm.MultiSelectedField.get(), main.FieldList().front());
  EXPECT_TRUE(dm.MultiSelectedField->ReadOnly());
  EXPECT_FALSE(dm.MultiSelectedField->Visible());
  EXPECT_EQ(dm.MultiSelectedField->DisplayLabel(), A(u8"选定"));
  EXPECT_EQ(dm.MultiSelectedField->DisplayText(), AnsiString("N"));
  // The column's text follows the form's selection answer, N or Y, and is not stored in the
  // record.
  site_->Selected = true;
  EXPECT_EQ(dm.MultiSelectedField->DisplayText(), AnsiString("Y"));
  dm.SetMultiSelectedVisible(true);
  EXPECT_TRUE(dm.MultiSelectedField->Visible());
}

// Three ways the server refuses a save: a duplicate key, a counter another user moved meanwhile,
// and a user without the right to add. Each case shows one error dialog containing the coded
// message and keeps the change pending.
TEST_F(DocumentModuleTest, ARefusedRecordIsShownWithTheServersReasonAndStaysPending) {
  struct Case {
    const char* name;
    const char* user;
    const char* code;  // the server's reason
  } cases[] = {
      {"a slip that exists already", "admin", "E/000002"},
      {"a slip changed by another user meanwhile", "admin", "E/300002"},
      {"a user without the right to add", "viewer", "E/000004"},
  };
  for (const Case& c : cases) {
    TdmSlipSingle& dm = Slips(c.user);
    TClientDataSet& main = *dm.cdsMain;
    const AnsiString employee = main.FieldByName("TE001").AsString();
    const AnsiString date = main.FieldByName("TE002").AsString();
    const AnsiString item = main.FieldByName("TE003").AsString();
    // FirstRow runs the update directly on the database, outside the module, so the module's
    // cached FLAG no longer matches the stored one.
    if (std::string(c.code) == "E/300002") {
      server_->FirstRow("UPDATE PALTE SET FLAG = FLAG + 7 WHERE TE001 = '" + employee.ToUtf8() + "' AND TE002 = '" +
                        date.ToUtf8() + "' AND TE003 = '" + item.ToUtf8() + "'");
      site_->State = esEdit;
      main.Edit();
      main.FieldByName("TE006").SetAsString("changed here");
    } else if (std::string(c.code) == "E/000002") {
      NewSlip(dm, employee.c_str(), date.c_str(), item.c_str());
    } else {
      NewSlip(dm, "C9002", "20251206", "0009");
    }
    ScopedDialogScript script([&](const AnsiString& failure) { ADD_FAILURE() << c.name << ": " << failure.ToUtf8(); });
    script.Answer("OK");
    EXPECT_FALSE(dm.ApplyChanges(&main)) << c.name;
    ASSERT_EQ(script.Shown().size(), 1u) << c.name;
    EXPECT_EQ(script.Shown()[0].Type, mtError) << c.name;
    const std::string shown = script.Shown()[0].Text.ToUtf8();
    EXPECT_FALSE(MessageStem(c.code).empty()) << c.code;
    EXPECT_NE(shown.find(MessageStem(c.code)), std::string::npos) << c.name << ": " << shown;
    EXPECT_GT(main.ChangeCount(), 0) << c.name << ": the change stays pending";
    main.CancelUpdates();
    // Freed here so the next case logs in as its own user with a new module.
    slips_->Free();
    slips_ = nullptr;
  }
  // The viewer's slip never reached the database.
  EXPECT_EQ(server_->CountRows("PALTE WHERE TE001 = 'C9002'"), 0);
}

// Serials come from TD002 and TD003 is carried down into rows left without an item. Rows appended
// before the header is numbered get a header key of tildes, which PrepareInsertSave replaces
// before the single apply.
TEST_F(DocumentModuleTest, AHeaderWithItsRowsIsNumberedAndSavedInOneApply) {
  TdmDocument& dm = Documents();
  TClientDataSet& main = *dm.cdsMain;
  TClientDataSet& body = *dm.cdsBody1;
  ASSERT_TRUE(body.Active());
  EXPECT_EQ(dm.SerialField, AnsiString("TD002"));
  site_->CarriedDetail = "TD003";

  site_->State = esInsert;
  main.Append();
  dm.SetAutoNumber(true);  // a numbering program switches it on in its defaults
  // The numbered header field followed by the detail key field at the same position, here both
  // TH001.
  EXPECT_EQ(dm.GetAutoNumberField(), AnsiString("TH001,TH001"));
  main.FieldByName("TH002").SetAsString("20251201");
  main.FieldByName("TH003").SetAsString("third");
  struct Row {
    const char* item;  // nullptr: carried down
    double quantity;
    const char* serial;
  } rows[] = {{"bolt", 3, "0001"}, {nullptr, 4, "0002"}, {"screw", 5, "0003"}};
  for (const Row& r : rows) {
    body.Append();
    EXPECT_EQ(body.FieldByName("TD002").AsString(), AnsiString(r.serial));
    EXPECT_EQ(body.FieldByName("TH001").AsString(), AnsiString("~~~~~~~~~~")) << "the header key is not final";
    EXPECT_EQ(body.FieldByName("CREATOR").AsString(), AnsiString("admin"));
    if (r.item) body.FieldByName("TD003").SetAsString(r.item);
    body.FieldByName("TD004").SetAsFloat(r.quantity);
    body.Post();
  }
  body.Last();
  // The last row, "screw", is removed locally before saving.
  body.Delete();  // a row deleted before the save never reaches the server
  EXPECT_EQ(main.State(), TDataSetState::dsInsert);

  dm.PrepareInsertSave();
  body.First();
  EXPECT_EQ(body.FieldByName("TH001").AsString(), AnsiString()) << "the header's key replaced the placeholder";
  // Server numbering is switched on only around the apply that assigns the header's number.
  dm.ServerNumbering(true);
  ASSERT_TRUE(dm.ApplyChanges(&main));
  dm.ServerNumbering(false);
  // The demo data already holds headers 0001 and 0002, so the new header becomes 0003.
  EXPECT_EQ(dm.ReadAssignedNumber(), AnsiString("0003"));
  AnsiString where;
  EXPECT_TRUE(dm.KeyWhere(where));
  EXPECT_EQ(where, AnsiString("DOCTH.TH001 = '0003'"));

  EXPECT_EQ(server_->FirstRow("SELECT TH002, TH003, FLAG, CREATOR FROM DOCTH WHERE TH001 = '0003'"),
            "20251201|third|1|admin");
  // The second row carried "bolt" from the first, so both stored rows hold bolt, and their
  // quantities give 3 + 4 = 7.
  EXPECT_EQ(server_->FirstRow("SELECT COUNT(*), MIN(TD002), MAX(TD002), MIN(TD003), MAX(TD003), SUM(TD004) "
                              "FROM DOCTD WHERE TH001 = '0003'"),
            "2|0001|0002|bolt|bolt|7");
  EXPECT_EQ(server_->CountRows("DOCTD WHERE TH001 LIKE '~%' OR TH001 = ''"), 0);
}

// A new row takes the header's key, and its serial is one above the highest numeric serial, padded
// to four digits. Header 0001 with rows 0001 and 0005 gives 0006. Header 0002, whose only row is
// "x", gives 0001.
TEST_F(DocumentModuleTest, RowsOfASavedHeaderAreKeyedAndNumberedFromTheHeader) {
  TdmDocument& dm = Documents();
  TClientDataSet& main = *dm.cdsMain;
  TClientDataSet& body = *dm.cdsBody1;
  struct Case {
    const char* header;
    const char* next;  // rows "0001", "0005" give 0006; a row "x" counts as 0
  } cases[] = {{"0001", "0006"}, {"0002", "0001"}};
  for (const Case& c : cases) {
    site_->State = esBrowse;
    ASSERT_TRUE(main.Locate("TH001", Variant(c.header))) << c.header;
    const int rows = body.RecordCount();
    // Appending a row while the header browses is refused: the detail stays in browse and no row
    // is added.
    body.Append();
    EXPECT_EQ(body.State(), TDataSetState::dsBrowse) << c.header << ": no row while the header browses";
    EXPECT_EQ(body.RecordCount(), rows) << c.header;

    site_->State = esEdit;
    main.Edit();
    body.Append();
    EXPECT_EQ(body.FieldByName("TH001").AsString(), AnsiString(c.header));
    EXPECT_EQ(body.FieldByName("TD002").AsString(), AnsiString(c.next)) << c.header;
    body.Cancel();
    main.Cancel();
  }

  // Changing a row of a browsing header puts the header into edit.
  site_->State = esBrowse;
  ASSERT_TRUE(main.Locate("TH001", Variant("0001")));
  body.First();
  // Editing a row of a browsing header puts the header itself into edit, so the change can be
  // applied through it.
  body.Edit();
  body.FieldByName("TD004").SetAsFloat(9);
  body.Post();
  EXPECT_EQ(main.State(), TDataSetState::dsEdit);
  site_->State = esEdit;
  site_->CarriedDetail = "TD003";
  body.Append();
  EXPECT_EQ(body.FieldByName("TD003").AsString(), AnsiString("nut")) << "carried down from the last row";
  body.Post();
  ASSERT_TRUE(dm.ApplyChanges(&main));
  // The edited row comes back with its counter raised to 2 and the modifier stamped. The appended
  // row was numbered 0006 and carried "nut".
  EXPECT_EQ(server_->FirstRow("SELECT TD004, FLAG, MODIFIER FROM DOCTD WHERE TH001 = '0001' AND TD002 = '0001'"),
            "9|2|admin");
  EXPECT_EQ(server_->FirstRow("SELECT TD003, CREATOR FROM DOCTD WHERE TH001 = '0001' AND TD002 = '0006'"),
            "nut|admin");
}

// Each click on the same detail column flips its order: TD003 ascending puts bolt first,
// descending puts nut first, and TD002 does the same.
TEST_F(DocumentModuleTest, DetailRowsOrderByColumnAndBackToTheirSerials) {
  TdmDocument& dm = Documents();
  TClientDataSet& main = *dm.cdsMain;
  TClientDataSet& body = *dm.cdsBody1;
  ASSERT_TRUE(main.Locate("TH001", Variant("0001")));
  struct Step {
    const char* click;
    const char* first;  // TD003 of the first row afterwards
  } steps[] = {{"TD003", "bolt"}, {"TD003", "nut"}, {"TD002", "bolt"}, {"TD002", "nut"}};
  for (const Step& s : steps) {
    dm.SortDetailByField(s.click);
    body.First();
    EXPECT_EQ(body.FieldByName("TD003").AsString(), AnsiString(s.first)) << s.click;
  }
  // Restoring returns true, goes back to the serial order and clears the remembered sort field.
  EXPECT_TRUE(dm.RestoreDetailIndex());
  EXPECT_EQ(body.IndexFieldNames(), AnsiString("TD002")) << "the serial after the header key";
  EXPECT_EQ(dm.DetailSortField.get(), nullptr);

  // The numbered header field and the detail field at its place.
  dm.MainKeyFields = "H1,H2,H3";
  dm.DetailKeyFields = "D1, D2 ,D3 x,D4";
  dm.AutoNumberField = "H3";
  EXPECT_EQ(dm.GetAutoNumberField(), AnsiString("H3,D3"));
  dm.AutoNumberField = "";
  EXPECT_EQ(dm.GetAutoNumberField(), AnsiString());
}

TEST_F(DocumentModuleTest, ASerialThatDoesNotFitItsFieldIsNotCut) {
  TdmDocument& dm = Documents();
  TClientDataSet& main = *dm.cdsMain;
  TClientDataSet& body = *dm.cdsBody1;
  ASSERT_TRUE(main.Locate("TH001", Variant("0002")));
  site_->State = esEdit;
  main.Edit();
  body.First();
  body.Edit();
  body.FieldByName("TD002").SetAsString("9999");
  body.Post();
  AnsiString serial = "unchanged";
  // The next serial would be 10000, which does not fit the four-character field, so NextSerial
  // leaves the result empty. An unknown field also gives empty.
  dm.NextSerial(dm.DetailCursor, "TD002", serial);
  EXPECT_TRUE(serial.IsEmpty()) << "10000 would be cut to 1000, another row's number";
  dm.NextSerial(dm.DetailCursor, "NOFIELD", serial);
  EXPECT_TRUE(serial.IsEmpty());
  main.Cancel();
  // Cancel ends the header's edit and CancelUpdates discards the posted row change.
  main.CancelUpdates();
}

TEST_F(DocumentModuleTest, ARefusedRowIsShownWithTheServersReason) {
  TdmDocument& dm = Documents();
  TClientDataSet& main = *dm.cdsMain;
  TClientDataSet& body = *dm.cdsBody1;
  ASSERT_TRUE(main.Locate("TH001", Variant("0002")));
  site_->State = esEdit;
  main.Edit();
  body.Append();
  // The new row reuses the serial of the header's existing row, so the server refuses it as a
  // duplicate.
  body.FieldByName("TD002").SetAsString("x");  // the key of the header's row "x"
  body.Post();
  ScopedDialogScript script([](const AnsiString& failure) { ADD_FAILURE() << failure.ToUtf8(); });
  script.Answer("OK");
  EXPECT_FALSE(dm.ApplyChanges(&main));
  ASSERT_EQ(script.Shown().size(), 1u);
  EXPECT_EQ(script.Shown()[0].Caption, A(u8"保存错误"));
  EXPECT_NE(script.Shown()[0].Text.ToUtf8().find(MessageStem("E/000002")), std::string::npos)
      << script.Shown()[0].Text.ToUtf8();
  EXPECT_GT(main.ChangeCount(), 0);
  // The header still has only its original row in the database.
  EXPECT_EQ(server_->CountRows("DOCTD WHERE TH001 = '0002'"), 1);
  main.CancelUpdates();
}

// Part of the document outside the user's base-data rights: the detail rows
// are checked by the server's answer, and the refusal names the first four.
TEST_F(DocumentModuleTest, BaseDataRightsOfTheDetailRows) {
  // Header 0009 gets seven rows for the rights check, and header 0010 gets none for the empty case
  // further down.
  server_->Execute("INSERT INTO DOCTH (TH001, TH002, TH003, FLAG) VALUES ('0009', '20251109', 'seven', 1)");
  server_->Execute("INSERT INTO DOCTH (TH001, TH002, TH003, FLAG) VALUES ('0010', '20251110', 'empty', 1)");
  for (int i = 1; i <= 7; ++i)
    server_->Execute("INSERT INTO DOCTD (TH001, TD002, TD003, TD004, FLAG) VALUES ('0009', '000" + std::to_string(i) +
                     "', 'item', 1, 1)");
  TdmDocument& dm = Documents();
  ASSERT_TRUE(dm.cdsMain->Locate("TH001", Variant("0009")));
  ASSERT_EQ(dm.cdsBody1->RecordCount(), 7);
  auto server = std::make_shared<TBaseLimitServer>();
  dm.AppServer = Variant(AutoObjectPtr(server));
  // Builds the server's key list as the check sees it: the header key padded with spaces, a
  // hyphen, then the row's serial.
  auto keys = [](std::initializer_list<const char*> rows) {
    std::vector<Variant> out;
    for (const char* r : rows) out.push_back(Variant(AnsiString("0009      -") + r));
    return VarArrayOf(std::move(out));
  };
  struct Case {
    const char* name;
    std::function<Variant(int)> answer;
    bool permitted;
    const char* code;    // the message shown, "" for none
    std::string shown;   // the refused rows as the message lists them
    // The answer holds a count and the keys of the permitted rows, and every detail row not listed
    // is refused. A count of 1 listing only 0007 refuses 0001 to 0006: four are listed, then
    // "...", and the detail moves to 0001. Listing all but 0005 refuses only 0005. A failing
    // server permits the change without a dialog.
    const char* row;     // where the detail stands afterwards
  } cases[] = {
      {"every row permitted", [&](int n) { return VarArrayOf({n, keys({})}); }, true, "", "", "0003"},
      {"no row permitted", [](int) { return VarArrayOf({0, VarArrayOf({})}); }, false, "E/200572", "", "0003"},
      {"six rows refused", [&](int) { return VarArrayOf({1, keys({"0007"})}); }, false, "E/200573",
       "\r\n\r\n0009      -0001\r\n0009      -0002\r\n0009      -0003\r\n0009      -0004\r\n...", "0001"},
      {"one row refused", [&](int) { return VarArrayOf({6, keys({"0001", "0002", "0003", "0004", "0006", "0007"})}); },
       false, "E/200573", "\r\n\r\n0009      -0005", "0005"},
      {"the server fails", [](int) -> Variant { throw Exception("the server is gone"); }, true, "", "", "0003"},
  };
  for (const Case& c : cases) {
    // Placed on 0003 before each case, so a move to the first refused row shows.
    dm.cdsBody1->Locate("TD002", Variant("0003"));
    server->answer = c.answer;
    server->calls.clear();
    ScopedDialogScript script([&](const AnsiString& failure) { ADD_FAILURE() << c.name << ": " << failure.ToUtf8(); });
    // An OK answer is scripted only when a message is expected. Any other dialog fails through the
    // callback.
    if (*c.code) script.Answer("OK");
    EXPECT_EQ(dm.CanModifyRecord(), c.permitted) << c.name;
    ASSERT_EQ(server->calls.size(), 1u) << c.name;
    // One request per check, limited to the header's rows, with the detail's row count of 7.
    EXPECT_EQ(server->calls[0], "D11_|DOCTD.TH001='0009'|7") << c.name;
    EXPECT_EQ(dm.cdsBody1->FieldByName("TD002").AsString().ToUtf8(), c.row) << c.name;
    ASSERT_EQ(script.Shown().size(), *c.code ? 1u : 0u) << c.name;
    if (!*c.code) continue;
    const std::string text = script.Shown()[0].Text.ToUtf8();
    // The coded message: its text, or its code where the host gives no texts.
    EXPECT_TRUE(text.find(MessageStem(c.code)) != std::string::npos || text.find(c.code) != std::string::npos)
        << c.name << ": " << text;
    if (!c.shown.empty()) EXPECT_NE(text.find(c.shown), std::string::npos) << c.name << ": " << text;
    else EXPECT_EQ(text.find("0009"), std::string::npos) << c.name << ": " << text;
  }
  // The failing server case leaves its entry in the module's alert log.
  EXPECT_NE(AlertLines(folder_->Path() + "/client/Log", "DOC01").find("BaseCD-876"), std::string::npos)
      << "the failing check is in the alert log";

  // An empty detail is never sent to the server.
  ASSERT_TRUE(dm.cdsMain->Locate("TH001", Variant("0010")));
  ASSERT_EQ(dm.cdsBody1->RecordCount(), 0);
  server->calls.clear();
  EXPECT_TRUE(dm.CanModifyRecord());
  EXPECT_TRUE(server->calls.empty());
  // The seeded headers and rows are removed because the database is shared with the other tests.
  server_->Execute("DELETE FROM DOCTD WHERE TH001 = '0009'");
  server_->Execute("DELETE FROM DOCTH WHERE TH001 IN ('0009', '0010')");
}

// Status panel 2 names what is counted and panel 3 gives position/total. With the browse view
// shown and the detail hidden it counts headers, and with the detail visible it counts the current
// header's rows.
TEST_F(DocumentModuleTest, TheStatusBarCountsHeadersAndRows) {
  TdmDocument& dm = Documents();
  TClientDataSet& main = *dm.cdsMain;
  const int total = dm.TotalRecordCount;
  ASSERT_GE(total, 2);
  struct Case {
    bool browse, detailVisible;
    const char8_t* label;
    std::string counter;
  } cases[] = {
      {true, false, u8"单头笔数", "2/" + std::to_string(total)},
      {false, true, u8"单身笔数", "1/1"},  // header 0002 has one row
  };
  for (const Case& c : cases) {
    site_->BrowseShown = c.browse;
    site_->DetailVisible = c.detailVisible;
    site_->Status.clear();
    // First then Next lands on the second header, which makes the header position 2.
    main.First();
    main.Next();
    EXPECT_EQ(site_->Status[2], std::string(reinterpret_cast<const char*>(c.label)));
    EXPECT_EQ(site_->Status[3], c.counter);
  }
  // Without a total from the server, the counter reads 0/0.
  dm.TotalRecordCount = 0;
  site_->BrowseShown = true;
  main.First();
  EXPECT_EQ(site_->Status[3], "0/0") << "no total from the server yet";
}

// StartTcp returns the listening port, and the client is pointed at a non-loopback address so the
// module connects over the socket instead of in-process.
TEST_F(DocumentModuleTest, AHeaderWithRowsIsSavedOverTcp) {
  const int port = server_->StartTcp();
  ClientConfiguration("127.0.0.2", port);
  TdmDocument& dm = Documents();
  ASSERT_FALSE(dm.IsLocalServer());
  TClientDataSet& main = *dm.cdsMain;
  TClientDataSet& body = *dm.cdsBody1;
  site_->State = esInsert;
  main.Append();
  dm.SetAutoNumber(true);
  main.FieldByName("TH003").SetAsString("over tcp");
  body.Append();
  body.FieldByName("TD003").SetAsString("gear");
  body.Post();
  dm.PrepareInsertSave();
  dm.ServerNumbering(true);
  ASSERT_TRUE(dm.ApplyChanges(&main));
  const AnsiString number = dm.ReadAssignedNumber();
  EXPECT_FALSE(number.IsEmpty());
  // The single row was numbered 0001 and joined to the header number the server assigned.
  EXPECT_EQ(server_->FirstRow("SELECT H.TH003, D.TD002, D.TD003 FROM DOCTH H JOIN DOCTD D ON D.TH001 = H.TH001 "
                              "WHERE H.TH001 = '" + number.ToUtf8() + "'"),
            "over tcp|0001|gear");
  // Both connections are closed here, before TearDown stops the TCP listener.
  dm.MIDAS->Close();
  dm.scLookUpData->Close();
}

}  // namespace
}  // namespace kv
