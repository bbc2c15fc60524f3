// "TransManagerC.Class1" against the real application server of the demo
// company, in this process and over TCP, on both engines: a confirmation
// reaches the employee's record, a refusal comes back as a coded message,
// and a call the server refuses as malformed is a failure, not an exception.
#include <gtest/gtest.h>

#include <string>

#include "kernel/TransManagerC.h"
#include "platform/core/Automation.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/VarArray.h"
#include "platform/wire/SessionCredential.h"
#include "testing/DemoServer.h"
#include "testing/TestSupport.h"

namespace kv {
namespace {

using platform::OleCall;
using platform::Variant;
using platform::VarArrayOf;
using testing::TDemoEngine;
using testing::TDemoServer;

class TransManagerC : public ::testing::TestWithParam<TDemoEngine> {
 protected:
  void SetUp() override {
    if (GetParam() == TDemoEngine::Postgres && !TDemoServer::PostgresAvailable()) GTEST_SKIP() << "no PostgreSQL";
    server_ = std::make_unique<TDemoServer>(folder_.Path(), 8, GetParam());
    folder_.WriteRegistry("[Software\\KVT\\Corvane]\nClientPath=" + folder_.Path() + "/client\n");
    Address("127.0.0.1", 211);
    server_->Install(true);
    RegisterTransManagerC();
  }
  void TearDown() override {
    platform::SetSessionCredential("");
    if (server_) {
      server_->StopTcp();
      server_->Install(false);
    }
  }
  void Address(const std::string& host, int port) {
    folder_.Write("client/CorvaneC.ini",
                  "[Server Information]\r\nComputerName=" + host + "\r\nServerPort=" + std::to_string(port) + "\r\n");
  }
  // The module's argument array for the slip E00002 / 20260101 / 0002.
  static Variant Args(const char* action, int flag, const char* user = "approver") {
    Variant params = VarArrayOf({"", "N", action, "E00002", "20260101", "0002", flag, "", "20260105", "VORN21"});
    return VarArrayOf({"TXNVORN21", "DEMO", "S", user, "", params, 936, 936, false, Variant()});
  }
  static Variant Pair() { return VarArrayOf({"TransManager.TxnManager", "VORN21"}); }

  platform::testing::TempFolder folder_;
  std::unique_ptr<TDemoServer> server_;
};

TEST_P(TransManagerC, RunsTheServersTransactionWithTheProcessSession) {
  server_->Execute("DELETE FROM PALTE WHERE TE001 = 'E00002'");
  const std::string before = server_->FirstRow("SELECT MV004 FROM CMSMV WHERE MV001 = 'E00002'");
  server_->Execute("INSERT INTO PALTE (TE001, TE002, TE003, TE004, TE005, TE010, FLAG, ROW_VERSION) VALUES "
                   "('E00002', '20260101', '0002', '" + before + "', 'D09', 'N', 1, 1)");
  ASSERT_TRUE(server_->LogIn("approver"));
  Variant tm = platform::CreateOleObject(kTransManagerClass);

  EXPECT_TRUE(OleCall(tm, "DoCheck", {Args("DO", 1), Pair()}).AsBool());
  EXPECT_TRUE(OleCall(tm, "DoIt2", {Args("DO", 1), Pair()}).AsBool());
  EXPECT_EQ(OleCall(tm, "ReturnSeq").AsString().ToUtf8(), "");
  OleCall(tm, "CloseCOM");
  EXPECT_EQ(server_->FirstRow("SELECT MV004 FROM CMSMV WHERE MV001 = 'E00002'"), "D09");
  EXPECT_EQ(server_->FirstRow("SELECT TE010, TE011, TE012 FROM PALTE WHERE TE001 = 'E00002'"), "Y|20260105|approver");

  // A refusal: the coded message and its text.
  EXPECT_FALSE(OleCall(tm, "DoIt2", {Args("DO", 2), Pair()}).AsBool());
  EXPECT_EQ(OleCall(tm, "ErrorCode").AsInteger(), 300003);
  Variant desc = OleCall(tm, "ResultDesc");
  ASSERT_TRUE(platform::VarIsArray(desc));
  EXPECT_EQ(desc[0].AsString().ToUtf8(), "E");
  EXPECT_EQ(desc[1].AsString().ToUtf8(), "300003");
  EXPECT_EQ(OleCall(tm, "ErrorDescript").AsString().ToUtf8(), TDemoServer::MessageText("E/300003"));

  // Arguments the server refuses as malformed: a failure with plain text.
  Variant broken = VarArrayOf({"TXNVORN21", "DEMO", "S", "approver", "", "DO"});
  EXPECT_FALSE(OleCall(tm, "DoIt2", {broken, Pair()}).AsBool());
  EXPECT_FALSE(platform::VarIsArray(OleCall(tm, "ResultDesc")));
  EXPECT_NE(OleCall(tm, "ErrorDescript").AsString().ToUtf8(), "");

  // Over TCP, on a connection of its own.
  Address("127.0.0.2", server_->StartTcp());
  Variant remote = platform::CreateOleObject(kTransManagerClass);
  EXPECT_TRUE(OleCall(remote, "DoIt2", {Args("UNDO", 2), Pair()}).AsBool()) << OleCall(remote, "ErrorDescript").AsString().ToUtf8();
  OleCall(remote, "CloseCOM");
  EXPECT_EQ(server_->FirstRow("SELECT MV004 FROM CMSMV WHERE MV001 = 'E00002'"), before);

  // Without a session nothing is reached.
  platform::SetSessionCredential("");
  Variant anonymous = platform::CreateOleObject(kTransManagerClass);
  EXPECT_FALSE(OleCall(anonymous, "DoIt2", {Args("DO", 3), Pair()}).AsBool());
  EXPECT_EQ(server_->FirstRow("SELECT TE010 FROM PALTE WHERE TE001 = 'E00002'"), "N");
}

INSTANTIATE_TEST_SUITE_P(Engines, TransManagerC, ::testing::Values(TDemoEngine::Sqlite, TDemoEngine::Postgres),
                         [](const ::testing::TestParamInfo<TDemoEngine>& info) {
                           return info.param == TDemoEngine::Sqlite ? "SQLite" : "PostgreSQL";
                         });

}  // namespace
}  // namespace kv
