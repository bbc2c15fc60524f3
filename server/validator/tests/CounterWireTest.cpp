// The user settings of "Com_Counter" reached as a client reaches them: over
// a connection to the demo server, in this process and over TCP, on both
// engines. A client that names another user, or sends more than the
// bounds, is refused and stores nothing; the server goes on.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/Automation.h"
#include "platform/core/VarArray.h"
#include "platform/data/SocketConnection.h"
#include "platform/wire/SessionCredential.h"
#include "server/validator/Counter.h"
#include "testing/DemoServer.h"
#include "testing/TestSupport.h"

namespace {

using platform::AnsiString;
using platform::ByRef;
using platform::OleCall;
using platform::Variant;
using platform::VarArrayOf;
using kv::testing::TDemoEngine;
using kv::testing::TDemoServer;

// InProcess keeps host_ and port_ at their defaults; Tcp replaces them in SetUp.
enum class Transport { InProcess, Tcp };

struct Param {
  TDemoEngine engine;
  Transport transport;
};

class CounterOverTheWire : public ::testing::TestWithParam<Param> {
 protected:
  void SetUp() override {
    // Checked before the server is built, so a missing PostgreSQL skips the test and leaves no
    // server to tear down.
    if (GetParam().engine == TDemoEngine::Postgres && !TDemoServer::PostgresAvailable()) GTEST_SKIP() << "no PostgreSQL";
    server_ = std::make_unique<TDemoServer>(folder_.Path(), 4, GetParam().engine);
    server_->Install(true);
    if (GetParam().transport == Transport::Tcp) {
      host_ = "127.0.0.2";
      port_ = server_->StartTcp();
    }
  }
  // Counters and connections are dropped before the server stops and uninstalls; the process-wide
  // session credential is reset to empty so it does not carry into the next parameter.
  void TearDown() override {
    counters_.clear();
    connections_.clear();
    platform::SetSessionCredential("");
    if (server_) {
      server_->StopTcp();
      server_->Install(false);
    }
  }

  // The user's "Com_Counter" for the slip program of the demo company.
  Variant Counter(const char* user) {
    // Logs the user in before connecting; Connect must answer 0 before CreateService can hand out
    // the counter.
    EXPECT_TRUE(server_->LogIn(user));
    auto connection = std::make_unique<platform::TSocketConnection>(nullptr);
    connection->SetAddress(AnsiString(host_.c_str()));
    connection->SetPort(port_);
    connection->SetServerName("MarnoSrv.Class1");
    connection->Open();
    Variant server = connection->AppServer();
    // Identity: program, user, company, database, then two flags.
    Variant identity = VarArrayOf({"VORN21", user, "DEMO", "demo", "True", "False"});
    EXPECT_EQ(OleCall(server, "Connect", {ByRef(identity)}).AsInteger(), 0);
    Variant counter = OleCall(server, "CreateService", {"Com_Counter"});
    // The connection and the server Variant are kept in members so they outlive the returned
    // counter until TearDown.
    connections_.push_back(std::move(connection));
    counters_.push_back(server);
    return counter;
  }
  // GETCOUNTER as the module calls it; "raised" when the call raised.
  static std::string Call(const Variant& counter, const char* function, Variant params) {
    Variant name(function);
    try {
      return platform::VarToStr(OleCall(counter, "GETCOUNTER", {ByRef(name), ByRef(params), VarArrayOf({"DEMO", "demo"})}))
          .ToUtf8();
    } catch (const std::exception&) {
      return "raised";
    }
  }
  static std::string Get(const Variant& counter, const char* user, const char* program, const char* group) {
    return Call(counter, "GetUserDefine", VarArrayOf({"DEMO", user, program, group}));
  }
  static std::string Set(const Variant& counter, const char* user, const char* scope, const char* path,
                         const std::string& value) {
    // The value goes in as AnsiString of the raw bytes.
    return Call(counter, "SetUserDefine", VarArrayOf({"DEMO", user, scope, path, AnsiString(value.c_str())}));
  }

  platform::testing::TempFolder folder_;
  std::unique_ptr<TDemoServer> server_;
  std::string host_ = "127.0.0.1";
  int port_ = 211;
  std::vector<std::unique_ptr<platform::TSocketConnection>> connections_;
  std::vector<Variant> counters_;
};

// Program VORN21 reads its own True, while BASE01 falls back to the all-programs False.
TEST_P(CounterOverTheWire, EachUserReachesOnlyTheirOwnSettings) {
  server_->Execute("DELETE FROM ADMUD");
  const char* all = validator::kAllProgramsScope;
  Variant clerk = Counter("clerk");
  EXPECT_EQ(Set(clerk, "clerk", all, "InputSettings002/IsKeepOnAdd", "False"), "");
  EXPECT_EQ(Set(clerk, "clerk", "VORN21", "InputSettings002/IsKeepOnAdd", "True"), "");
  EXPECT_EQ(Set(clerk, "clerk", all, ".",
                "<NumberFieldsSetting Enabled=\"True\">  <QuantityFieldAutoZero>False</QuantityFieldAutoZero>  "
                "<MoneyFieldThousand>False</MoneyFieldThousand></NumberFieldsSetting>"),
            "");
  EXPECT_EQ(Get(clerk, "clerk", "VORN21", "InputSettings002"), "<InputSettings002><IsKeepOnAdd>True</IsKeepOnAdd></InputSettings002>");
  EXPECT_EQ(Get(clerk, "clerk", "BASE01", "InputSettings002"), "<InputSettings002><IsKeepOnAdd>False</IsKeepOnAdd></InputSettings002>");
  EXPECT_EQ(Get(clerk, "clerk", "VORN21", "NumberFieldsSetting"),
            "<NumberFieldsSetting><MoneyFieldThousand>False</MoneyFieldThousand>"
            "<QuantityFieldAutoZero>False</QuantityFieldAutoZero></NumberFieldsSetting>");

  // A hostile client of another user: what it names besides its own user
  // is refused, and nothing of the clerk's changes.
  Variant other = Counter("approver");
  // Every answer is computed while the array is built, so all calls run in order before any check.
  struct Hostile {
    const char* what;
    std::string answer;
  } calls[] = {
      {"read the clerk's", Get(other, "clerk", "VORN21", "InputSettings002")},
      {"write the clerk's", Set(other, "clerk", all, "InputSettings002/IsKeepOnAdd", "True")},
      {"write the clerk's group", Set(other, "clerk", all, ".", "<NumberFieldsSetting><MoneyFieldThousand>True</MoneyFieldThousand></NumberFieldsSetting>")},
      {"another company", Call(other, "GetUserDefine", VarArrayOf({"OTHER", "approver", "VORN21", "InputSettings002"}))},
      {"a value beyond the bound", Set(other, "approver", all, "G/E", std::string(validator::kMaxSettingValue + 1, 'x'))},
      {"a group name that is no name", Set(other, "approver", all, "a b/c", "v")},
      {"markup in the group asked for", Get(other, "approver", "VORN21", "a><b")},
  };
  // Each answer must be a raise or a non-empty text; a successful Set answers empty.
  for (const Hostile& c : calls) EXPECT_TRUE(c.answer == "raised" || !c.answer.empty()) << c.what << ": " << c.answer;
  // The approver's over-long value and malformed group name stored no row.
  EXPECT_EQ(server_->FirstRow("SELECT COUNT(*) FROM ADMUD WHERE UD001 <> 'clerk'"), "0");
  // The clerk's program value and group are unchanged.
  EXPECT_EQ(Get(clerk, "clerk", "VORN21", "InputSettings002"), "<InputSettings002><IsKeepOnAdd>True</IsKeepOnAdd></InputSettings002>");
  EXPECT_EQ(Get(clerk, "clerk", "VORN21", "NumberFieldsSetting"),
            "<NumberFieldsSetting><MoneyFieldThousand>False</MoneyFieldThousand>"
            "<QuantityFieldAutoZero>False</QuantityFieldAutoZero></NumberFieldsSetting>");
  // Its own settings still work.
  EXPECT_EQ(Set(other, "approver", "VORN21", "InputSettings004/FastInputEnabled", "False"), "");
  EXPECT_EQ(Get(other, "approver", "VORN21", "InputSettings004"),
            "<InputSettings004><FastInputEnabled>False</FastInputEnabled></InputSettings004>");
}

// Four runs, named for instance SQLite_Tcp or PostgreSQL_InProcess.
INSTANTIATE_TEST_SUITE_P(EnginesAndTransports, CounterOverTheWire,
                         ::testing::Values(Param{TDemoEngine::Sqlite, Transport::InProcess},
                                           Param{TDemoEngine::Sqlite, Transport::Tcp},
                                           Param{TDemoEngine::Postgres, Transport::InProcess},
                                           Param{TDemoEngine::Postgres, Transport::Tcp}),
                         [](const ::testing::TestParamInfo<Param>& info) {
                           return std::string(info.param.engine == TDemoEngine::Sqlite ? "SQLite" : "PostgreSQL") +
                                  (info.param.transport == Transport::Tcp ? "_Tcp" : "_InProcess");
                         });

}  // namespace
