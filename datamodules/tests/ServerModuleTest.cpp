// The base data module against the real application server, installed in
// this process on a temporary SQLite company seeded with the demo data (and
// once over TCP on 127.0.0.2): the connection with the login credential
// and the demo identity, the rights record and program settings, the main
// data set opened in packets with its record count, fetch on scroll, a
// new record, and identities the server refuses.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "testing/TestModules.h"
#include "platform/core/Exceptions.h"
#include "testing/TestSupport.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SocketConnection.h"
#include "platform/ui/Dialogs.h"
#include "testing/DemoServer.h"
#include "platform/wire/SessionCredential.h"
#include "platform/wire/WireErrors.h"

namespace kv {
namespace {

using namespace platform;
using kv::testing::TdmSlip;
using kv::testing::TTestSite;

class ServerModuleTest : public ::testing::Test {
 protected:
  // slipCount_ is the PALTE row count read once from the seeded data, compared later with the
  // module's TotalRecordCount.
  static void SetUpTestSuite() {
    folder_ = new platform::testing::TempFolder;
    server_ = new kv::testing::TDemoServer(folder_->Path(), 300);
    slipCount_ = server_->CountRows("PALTE");
  }
  static void TearDownTestSuite() {
    delete server_;
    delete folder_;
  }

  void SetUp() override {
    // ClientPath points at the folder's client directory, where ClientConfiguration writes
    // CorvaneC.ini; a test may rewrite this entry without ClientPath.
    folder_->WriteRegistry("[Software\\KVT\\Corvane]\nClientPath=" + folder_->Path() + "/client\n");
    ClientConfiguration("127.0.0.1", 211);
    // The server must be installed and logged in before any Connect; ASSERT ends the test if the
    // login fails.
    server_->Install(true);
    ASSERT_TRUE(server_->LogIn("admin"));
    site_ = std::make_unique<TTestSite>(nullptr);
    brokers_ = std::make_unique<TBrokers>(nullptr);
    brokers_->ProgramCode = "VORN21";
    brokers_->UserID = "admin";
    brokers_->CompanyID = "DEMO";
    brokers_->Database = "demo";
    brokers_->UserGroup = "G01";
    dm_ = CreateDataModule<TdmSlip>(site_.get());
    dm_->Brokers = brokers_.get();
  }
  // The module is freed first, then the TCP listener is stopped and the server uninstalled. The
  // credential is cleared last so that no login carries into the next test.
  void TearDown() override {
    dm_->Free();
    server_->StopTcp();
    server_->Install(false);
    SetSessionCredential("");
  }

  static void ClientConfiguration(const std::string& host, int port) {
    folder_->Write("client/CorvaneC.ini", "[Server Information]\r\nComputerName=" + host +
                                              "\r\nServerPort=" + std::to_string(port) + "\r\n");
  }

  static platform::testing::TempFolder* folder_;
  static kv::testing::TDemoServer* server_;
  static int slipCount_;

  std::unique_ptr<TTestSite> site_;
  std::unique_ptr<TBrokers> brokers_;
  TdmSlip* dm_ = nullptr;
  ScopedDialogScript unexpected_{[](const AnsiString& failure) { ADD_FAILURE() << failure.ToUtf8(); }};
};

platform::testing::TempFolder* ServerModuleTest::folder_ = nullptr;
kv::testing::TDemoServer* ServerModuleTest::server_ = nullptr;
int ServerModuleTest::slipCount_ = 0;

// Connect stores the rights record in UserInfo and reads the main table and keys from the program
// settings. It opens cdsMain and cdsMainColor, fetching 40 rows while TotalRecordCount holds the
// full count. Disconnect closes both connections and empties AppServer.
TEST_F(ServerModuleTest, ConnectGivesTheRightsRecordAndOpensTheMainDataInPackets) {
  // More than 80 slips make the first two packets full, which the fetch tests rely on.
  ASSERT_GT(slipCount_, 80) << "the demo data give more than two packets";
  ASSERT_TRUE(dm_->Connect());
  EXPECT_FALSE(brokers_->UserInfo.Values("POWER_DATA").IsEmpty());
  EXPECT_EQ(brokers_->UserInfo.Values("USER_GROUP"), AnsiString("G01"));
  EXPECT_EQ(brokers_->UserInfo.Values("M11_TABLE"), AnsiString("PALTE"));
  EXPECT_EQ(dm_->MainTable, AnsiString("PALTE"));
  EXPECT_EQ(dm_->MainKeyFields, AnsiString("TE001,TE002,TE003"));
  EXPECT_TRUE(dm_->MainSelectColumns.IsEmpty()) << "SYS150 is not Y";
  EXPECT_TRUE(dm_->IsLocalServer());
  EXPECT_TRUE(dm_->scLookUpData->Connected());
  EXPECT_EQ(dm_->ServerDate.Length(), 8u);

  TClientDataSet& main = *dm_->cdsMain;
  ASSERT_TRUE(main.Active());
  EXPECT_EQ(main.PacketRecords(), 40);
  EXPECT_EQ(main.RecordCount(), 40);
  EXPECT_EQ(dm_->TotalRecordCount, slipCount_);
  EXPECT_EQ(main.FieldByName("CREATOR").DisplayLabel(), platform::testing::A(u8"录入者"));
  EXPECT_TRUE(dm_->cdsMainColor->Active());
  EXPECT_EQ(dm_->cdsMainColor->ProviderName(), AnsiString("pvdColor"));

  dm_->Disconnect();
  EXPECT_FALSE(dm_->MIDAS->Connected());
  EXPECT_FALSE(dm_->scLookUpData->Connected());
  EXPECT_TRUE(VarIsEmpty(dm_->AppServer));
}

// Next on the last fetched record, 40, fetches another packet: 80 rows, position 41, and exactly
// one RecordChanged notice. With FetchOnScroll off, Next at the last row reaches Eof and fetches
// nothing.
TEST_F(ServerModuleTest, ScrollingPastTheLastFetchedRecordFetchesTheNextPacket) {
  ASSERT_TRUE(dm_->Connect());
  TClientDataSet& main = *dm_->cdsMain;
  main.Last();
  ASSERT_EQ(main.RecNo(), 40);
  site_->Calls.clear();
  main.Next();
  EXPECT_EQ(main.FetchedRowCount(), 80);
  EXPECT_EQ(main.RecNo(), 41);
  EXPECT_FALSE(main.Eof());
  EXPECT_EQ(site_->Calls, (std::vector<std::string>{"RecordChanged cdsMain"}));

  dm_->FetchOnScroll = false;
  main.Last();
  main.Next();
  EXPECT_TRUE(main.Eof());
  EXPECT_EQ(main.FetchedRowCount(), 80);
}

// AfterConnectHook sizes packets from MAX_RECORD. Values 1 to 40 are used as given and 100 is
// capped at 40. A missing, empty, non-numeric or 0 value gives 20, and -1 is kept as the packet
// size with 40 rows in the first packet.
TEST_F(ServerModuleTest, PacketSizeFollowsMaxRecord) {
  ASSERT_TRUE(dm_->Connect());
  struct Case {
    const char* maxRecord;  // nullptr: missing
    int packet;
    int rows;  // in the first packet
  } cases[] = {{"100", 40, 40}, {"25", 25, 25}, {"40", 40, 40},   {"1", 1, 1},    {nullptr, 20, 20},
               {"", 20, 20},    {"many", 20, 20}, {"0", 20, 20}, {"-1", -1, 40}};
  for (const auto& c : cases) {
    // Each case closes cdsMain so that AfterConnectHook reopens it, and removes any earlier
    // MAX_RECORD line so that only this case's value is seen.
    dm_->cdsMain->Close();
    const int at = brokers_->UserInfo.IndexOfName("MAX_RECORD");
    if (at >= 0) brokers_->UserInfo.Delete(at);
    if (c.maxRecord) brokers_->UserInfo.Add(AnsiString("MAX_RECORD=") + c.maxRecord);
    ASSERT_TRUE(dm_->AfterConnectHook()) << (c.maxRecord ? c.maxRecord : "missing");
    EXPECT_EQ(dm_->cdsMain->PacketRecords(), c.packet) << (c.maxRecord ? c.maxRecord : "missing");
    EXPECT_EQ(dm_->cdsMain->RecordCount(), c.rows) << "the first packet holds rows";
  }
}

// With SYS150 set to Y, Connect builds MainSelectColumns from the program settings as aliased
// columns; the detail columns and join stay empty for this program.
TEST_F(ServerModuleTest, TheSelectColumnsComeFromTheProgramSettingsWithSys150) {
  brokers_->SetSysParam("SYS150", "Y");
  ASSERT_TRUE(dm_->Connect());
  EXPECT_EQ(dm_->MainSelectColumns, AnsiString("A.MV002 TE001C, B.MA002 TE012C, A.MV012 TE002C, A.MV011 TE003C"));
  EXPECT_TRUE(dm_->DetailSelectColumns.IsEmpty());
  EXPECT_TRUE(dm_->DetailJoin.IsEmpty());
}

// Appending in insert state first stamps creator, company, group, server date and FLAG -1. The
// defaults then run, already seeing the creator, and set TE013 to N. Remaining fields are then
// filled so that TE004 and any UDF51 are not null, UDF51 being 0.
TEST_F(ServerModuleTest, ANewSlipIsStampedThenDefaultedThenNullFilled) {
  ASSERT_TRUE(dm_->Connect());
  TClientDataSet& main = *dm_->cdsMain;
  site_->State = esInsert;
  main.Append();
  EXPECT_EQ(main.FieldByName("CREATOR").AsString(), AnsiString("admin"));
  EXPECT_EQ(main.FieldByName("COMPANY").AsString(), AnsiString("DEMO"));
  EXPECT_EQ(main.FieldByName("USR_GROUP").AsString(), AnsiString("G01"));
  EXPECT_EQ(main.FieldByName("CREATE_DATE").AsString(), dm_->ServerDate);
  EXPECT_EQ(main.FieldByName("FLAG").AsInteger(), -1);
  EXPECT_EQ(dm_->CreatorSeenByDefaults, AnsiString("admin"));
  EXPECT_EQ(main.FieldByName("TE013").AsString(), AnsiString("N"));
  EXPECT_FALSE(main.FieldByName("TE004").IsNull());
  // UDF51 is checked only when the demo table has that column.
  if (TField* number = main.FindField("UDF51")) {
    EXPECT_FALSE(number->IsNull());
    EXPECT_EQ(number->AsFloat(), 0);
  }
  main.Cancel();
}

// Each refused identity must make Connect raise, leave connected false, clear the UserInfo left
// from before, and leave cdsMain closed.
TEST_F(ServerModuleTest, AnIdentityTheServerRefusesFailsTheConnectAndGrantsNothing) {
  struct Case {
    const char* name;
    const char* user;
    const char* company;
    const char* database;
    const char* program;
  } cases[] = {
      {"another user than the logged-in one", "clerk", "DEMO", "demo", "VORN21"},
      {"a database of another company", "admin", "DEMO", "other", "VORN21"},
      {"a company that is not the database's", "admin", "OTHER", "demo", "VORN21"},
      {"a program that is not defined", "admin", "DEMO", "demo", "NOPRG"},
  };
  for (const auto& c : cases) {
    brokers_->UserID = c.user;
    brokers_->CompanyID = c.company;
    brokers_->Database = c.database;
    brokers_->ProgramCode = c.program;
    // Leftover rights are planted so the test can see a failed Connect clear them.
    brokers_->UserInfo.SetText("POWER_DATA=left over\r\nMAX_RECORD=40");
    bool connected = false;
    // The assignment runs only if Connect returns, so connected stays false when it throws.
    EXPECT_THROW(connected = dm_->Connect(), std::exception) << c.name;
    EXPECT_FALSE(connected) << c.name;
    EXPECT_EQ(brokers_->UserInfo.Count(), 0) << c.name;
    EXPECT_FALSE(dm_->cdsMain->Active()) << c.name;
  }
}

// With the session credential cleared, the server refuses with EWireRefused and no rights are
// stored.
TEST_F(ServerModuleTest, WithoutALoginNothingConnects) {
  SetSessionCredential("");
  EXPECT_THROW(dm_->Connect(), EWireRefused);
  EXPECT_EQ(brokers_->UserInfo.Count(), 0);
}

// Without ClientPath in the registry no client configuration is found, so Connect raises and MIDAS
// stays disconnected.
TEST_F(ServerModuleTest, WithoutAClientConfigurationTheConnectRaises) {
  folder_->WriteRegistry("[Software\\KVT\\Corvane]\n");
  EXPECT_THROW(dm_->Connect(), std::exception);
  EXPECT_FALSE(dm_->MIDAS->Connected());
}

TEST_F(ServerModuleTest, ConnectsOverTcpToTheConfiguredAddress) {
  const int port = server_->StartTcp();
  ClientConfiguration("127.0.0.2", port);
  ASSERT_TRUE(dm_->Connect());
  EXPECT_FALSE(dm_->IsLocalServer());
  EXPECT_EQ(dm_->MIDAS->Endpoint(), AnsiString("127.0.0.2"));
  EXPECT_EQ(dm_->MIDAS->Port(), port);
  EXPECT_TRUE(dm_->scLookUpData->Connected());
  EXPECT_EQ(dm_->cdsMain->RecordCount(), 40);
  EXPECT_EQ(dm_->TotalRecordCount, slipCount_);
  dm_->cdsMain->Last();
  dm_->cdsMain->Next();
  EXPECT_EQ(dm_->cdsMain->FetchedRowCount(), 80);
  // Both connections are closed here, before TearDown stops the TCP listener.
  dm_->MIDAS->Close();
  dm_->scLookUpData->Close();
}

}  // namespace
}  // namespace kv
