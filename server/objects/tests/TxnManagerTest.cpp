// The transaction object "TransManager.TxnManager" on the demo company,
// over both transports and both engines: the slip's confirmation with the
// employee's record, the generic status transaction, refusals as coded
// messages, stale and racing saves, and arguments a client should never send.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "platform/core/Automation.h"
#include "platform/data/DataPacket.h"
#include "platform/data/Delta.h"
#include "platform/data/ProviderConnection.h"
#include "platform/data/ReconcileAnswer.h"
#include "platform/wire/InProcessWireConnection.h"
#include "platform/wire/SessionCredential.h"
#include "platform/wire/TcpWireConnection.h"
#include "platform/wire/WireErrors.h"
#include "platform/wire/WireTcpServer.h"
#include "server/company/CompanyCatalogue.h"
#include "server/core/Sessions.h"
#include "server/core/SystemData.h"
#include "server/demo/DemoData.h"
#include "server/objects/Credential.h"
#include "server/objects/ServerContext.h"
#include "server/objects/BaseRights.h"
#include "server/objects/TxnManager.h"
#include "server/objects/tests/SuiteServer.h"
#include "testing/TestStore.h"

namespace server {
namespace {

using platform::OleCall;
using platform::Variant;
using platform::VarArrayOf;
using storage::Engine;
using storage::testing::TestStore;

enum class Transport { InProcess, Tcp };
struct Param {
  Engine engine;
  Transport transport;
};

// A slip of the test: employee, date, item, values before and after, status.
struct Slip {
  std::string employee, date, item, before, after, status = "N";
};

class TxnSuite : public ::testing::TestWithParam<Param> {
 protected:
  void SetUp() override {
    store_ = TestStore::Create(GetParam().engine);
    if (!store_) {
      const char* ci = std::getenv("CI");
      if (ci && std::string_view(ci) == "true") FAIL() << "CORVANE_PG_URL is not set";
      GTEST_SKIP() << "CORVANE_PG_URL is not set; start a cluster with scripts/pg-test-cluster.sh";
    }
    db_ = store_->Open();
    demo::DemoOptions options;
    options.employees = 6;
    demo::SeedDemo(*db_, options);
    // A program on the slip's table without a transaction program of its
    // own, and one without a status field.
    StoreProgram(*db_, "GEN01", "Generic",
                 {"M11_TABLE=PALTE", "M11_KEY=TE001,TE002,TE003", "CONFIRM_FIELD=TE010", "CONFIRM_DATE_FIELD=TE011",
                  "CONFIRMER_FIELD=TE012"});
    for (const char* user : {"approver", "clerk"})
      StoreRights(*db_, user, "GEN01", {user == std::string("approver") ? "0,0,N,YYYYYYYYYYYY" : "0,0,N,YYYNNY", "", "", ""});
    StoreRights(*db_, "approver", "BASE01", {"0,0,N,YYYYYYYYYYYY", "", "", ""});
    db_->UseCompany("demo");
    db_->Execute("DELETE FROM PALTE WHERE TE001 = 'E00002'");

    ServerSettings settings{store_->Config(), std::make_shared<storage::Catalogue>(company::CompanyCatalogue()), false};
    server_.Serve(settings, GetParam().transport == Transport::Tcp);
  }

  std::shared_ptr<platform::WireConnection> Open(const std::string& user) {
    LoginResult login = LogIn(*db_, user, user);
    EXPECT_TRUE(login.ok);
    return server_.Connect(SessionCredentialText(login.token));
  }

  Variant Txn(std::shared_ptr<platform::WireConnection>& keep, const std::string& user = "approver") {
    keep = Open(user);
    return Variant(keep->CreateObject("TransManager.TxnManager"));
  }

  void Insert(const Slip& s, double flag = 1) {
    db_->UseCompany("demo");
    db_->Execute(
        "INSERT INTO PALTE (TE001, TE002, TE003, TE004, TE005, TE010, TE011, TE012, FLAG, ROW_VERSION, CREATOR, "
        "USR_GROUP) VALUES (?, ?, ?, ?, ?, ?, '', '', ?, 1, 'clerk', 'G01')",
        {s.employee, s.date, s.item, s.before, s.after, s.status, flag});
  }

  std::string Stored(const std::string& sql, std::initializer_list<storage::Value> params = {}) {
    db_->UseCompany("demo");
    auto r = db_->Execute(sql, params);
    if (r.rows.empty()) return "(none)";
    std::string out;
    bool first = true;
    for (const auto& v : r.rows[0]) {
      std::string t = v.IsNull() ? "NULL" : v.Type() == storage::ValueType::Text ? v.AsText()
                                        : std::to_string(static_cast<long long>(v.AsDouble()));
      out += (first ? "" : "|") + t;
      first = false;
    }
    return out;
  }
  std::string SlipRow(const Slip& s) {
    return Stored("SELECT TE010, TE011, TE012, FLAG, MODIFIER FROM PALTE WHERE TE001 = ? AND TE002 = ? AND TE003 = ?",
                  {s.employee, s.date, s.item});
  }
  std::string Master(const std::string& column, const std::string& employee = "E00002") {
    return Stored("SELECT " + column + " FROM CMSMV WHERE MV001 = ?", {employee});
  }

  // The transaction arguments of Part of the module's status command.
  static Variant Args(const std::string& action, const Slip& s, double flag, const std::string& date = "20260105",
                      const std::string& user = "approver", const std::string& company = "DEMO",
                      const std::string& program = "VORN21") {
    Variant params = VarArrayOf({"", "N", Variant(action.c_str()), Variant(s.employee.c_str()), Variant(s.date.c_str()),
                                 Variant(s.item.c_str()), flag, "", Variant(date.c_str()), Variant(program.c_str())});
    return VarArrayOf({Variant(("TXN" + program).c_str()), Variant(company.c_str()), "S", Variant(user.c_str()), "",
                       params, 936, 936, false, Variant()});
  }
  static Variant Pair(const std::string& program = "VORN21") {
    return VarArrayOf({"TransManager.TxnManager", Variant(program.c_str())});
  }
  // "" when done, else "E/<number>" of the refusal.
  static std::string Outcome(const Variant& result) {
    if (result[0].AsBool()) return "";
    return result[3][0].AsString().ToUtf8() + "/" + result[3][1].AsString().ToUtf8();
  }

  std::unique_ptr<TestStore> store_;
  std::unique_ptr<storage::Connection> db_;
  testing::SuiteServer server_;
};

// Every change item writes its column of the employee's record; cancelling
// writes the value before the change back.
TEST_P(TxnSuite, ConfirmWritesTheEmployeeRecordByChangeItem) {
  struct Case {
    const char* item;
    const char* column;
    const char* after;
  } cases[] = {
      {"0001", "MV003", "C04"},      {"0002", "MV004", "D09"},      {"0003", "MV012", "20260110"},
      {"0004", "MV005", "J02"},      {"0005", "MV006", "G09"},      {"0006", "MV007", "X"},
      {"0007", "MV008", "X"},        {"0008", "MV009", "X"},        {"0009", "MV010", "X"},
      {"0010", "MV013", "20260111"}, {"0011", "MV014", "01"},
  };
  std::shared_ptr<platform::WireConnection> c;
  Variant txn = Txn(c);
  for (const Case& k : cases) {
    EXPECT_EQ(Vorn21MasterColumn(k.item), k.column);
    db_->Execute("UPDATE CMSMV SET ROW_VERSION = 1 WHERE MV001 = 'E00002'");
    std::string before = Master(k.column);
    Slip s{"E00002", "20260101", k.item, before, k.after};
    Insert(s, 998);
    Variant check = OleCall(txn, "DoCheck", {Args("DO", s, 998), Pair()});
    EXPECT_EQ(Outcome(check), "") << k.item;
    EXPECT_EQ(Master(k.column), before) << k.item << ": a check writes nothing";

    Variant done = OleCall(txn, "DoIt2", {Args("DO", s, 998), Pair()});
    ASSERT_EQ(Outcome(done), "") << k.item << " " << done[4].AsString().ToUtf8();
    EXPECT_EQ(Master(k.column), k.after) << k.item;
    EXPECT_EQ(SlipRow(s), "Y|20260105|approver|999|approver") << k.item;
    EXPECT_EQ(Stored("SELECT MODIFIER, ROW_VERSION FROM CMSMV WHERE MV001 = 'E00002'"), "approver|2") << k.item;

    done = OleCall(txn, "DoIt2", {Args("UNDO", s, 999, ""), Pair()});
    ASSERT_EQ(Outcome(done), "") << k.item << " " << done[4].AsString().ToUtf8();
    EXPECT_EQ(Master(k.column), before) << k.item;
    EXPECT_EQ(SlipRow(s), "N|||1000|approver") << k.item << ": FLAG advances as a save does";
    db_->Execute("DELETE FROM PALTE WHERE TE001 = 'E00002'");
  }
}

// Refusals are coded messages with their text, and nothing is written.
TEST_P(TxnSuite, RefusalsAreCodedMessagesAndWriteNothing) {
  Slip pending{"E00002", "20260101", "0002", "D01", "D09"};
  Slip confirmed{"E00002", "20260102", "0004", "J01", "J02", "Y"};
  Slip voided{"E00002", "20260103", "0005", "G01", "G02", "V"};
  Slip laterSameItem{"E00002", "20260201", "0004", "J02", "J03", "Y"};
  Slip earlierPending{"E00002", "20251201", "0004", "J00", "J01"};
  Slip noEmployee{"E99999", "20260101", "0002", "D01", "D09"};
  Slip tooLong{"E00002", "20260104", "0006", "1", "LONG"};
  for (const Slip& s : {pending, confirmed, voided, laterSameItem, earlierPending, noEmployee, tooLong}) Insert(s, 5);
  std::shared_ptr<platform::WireConnection> c1, c2;
  Variant approver = Txn(c1);
  Variant clerk = Txn(c2, "clerk");
  struct Case {
    const char* name;
    Variant* object;
    Variant args;
    std::string expected;
    std::string text;  // the refusal's text, with its arguments
  } cases[] = {
      {"stale FLAG", &approver, Args("DO", pending, 4), "E/300002", ""},
      {"no such slip", &approver, Args("DO", Slip{"E00002", "20260109", "0002", "", ""}, 1), "E/300001", ""},
      {"confirmed twice", &approver, Args("DO", confirmed, 5), "E/300003", ""},
      {"void", &approver, Args("DO", voided, 5), "E/300005", ""},
      {"cancel of a pending slip", &approver, Args("UNDO", pending, 5, ""), "E/300004", ""},
      {"cancel before a later slip of the item", &approver, Args("UNDO", confirmed, 5, ""), "E/300007", ""},
      {"confirm before a later slip of the item", &approver, Args("DO", earlierPending, 5), "E/300008", ""},
      {"employee missing", &approver, Args("DO", noEmployee, 5), "E/300006", "E99999"},
      {"value too long for the column", &approver, Args("DO", tooLong, 5), "E/300009", "LONG"},
      {"no confirm right", &clerk, Args("DO", pending, 5, "20260105", "clerk"), "E/000004", ""},
      {"bad date", &approver, Args("DO", pending, 5, "20260230"), "E/000005", ""},
  };
  std::string before = Stored("SELECT MV004, MV005, MV006, MV007, FLAG FROM CMSMV WHERE MV001 = 'E00002'");
  for (Case& k : cases) {
    for (const char* call : {"DoCheck", "DoIt2"}) {
      Variant r = OleCall(*k.object, call, {k.args, Pair()});
      EXPECT_EQ(Outcome(r), k.expected) << k.name << " " << call;
      EXPECT_EQ(r[2].AsInteger(), std::stoi(k.expected.substr(2))) << k.name;
      std::string text = r[4].AsString().ToUtf8();
      std::optional<std::string> stored = MessageText(*db_, k.expected);
      ASSERT_TRUE(stored) << k.expected << " is shipped";
      if (k.text.empty()) EXPECT_EQ(text, *stored) << k.name;
      else EXPECT_NE(text.find(k.text), std::string::npos) << k.name << ": " << text;
    }
  }
  EXPECT_EQ(Stored("SELECT MV004, MV005, MV006, MV007, FLAG FROM CMSMV WHERE MV001 = 'E00002'"), before);
  EXPECT_EQ(Stored("SELECT COUNT(*) FROM PALTE WHERE TE001 IN ('E00002', 'E99999') AND FLAG <> 5"), "0");
  // The later slip cancelled first, the earlier one may follow.
  EXPECT_EQ(Outcome(OleCall(approver, "DoIt2", {Args("UNDO", laterSameItem, 5, ""), Pair()})), "");
  EXPECT_EQ(Outcome(OleCall(approver, "DoIt2", {Args("UNDO", confirmed, 5, ""), Pair()})), "");
  EXPECT_EQ(Master("MV005"), "J01");
}

// A save by another session between reading and confirming refuses the
// confirmation, and a confirmation refuses the other session's stale save.
TEST_P(TxnSuite, ConfirmationAndEditOfAnotherSessionExcludeEachOther) {
  Slip s{"E00002", "20260101", "0002", "D01", "D09"};
  Insert(s, 1);
  std::shared_ptr<platform::WireConnection> c1, c2;
  Variant txn = Txn(c1);
  c2 = Open("admin");
  Variant server(c2->CreateObject("MarnoSrv.Class1"));
  Variant connect = VarArrayOf({"VORN21", "admin", "DEMO", "demo", true});
  OleCall(server, "Connect", {platform::ByRef(connect)});
  auto edit = [&]() {
    platform::ProviderRequest request;
    request.params = VarArrayOf({"PALTE.TE001 = 'E00002'", ""});
    platform::DataPacket p =
        platform::DataPacketFromVariant(OleCall(server, "AS_GetRecords", {"pvdMain", platform::ToVariant(request)}));
    platform::Delta delta;
    delta.fields = p.fields;
    platform::DeltaRow row;
    row.kind = platform::TUpdateKind::ukModify;
    row.original = p.rows.at(0).values;
    row.current = row.original;
    row.changed.assign(p.fields.size(), false);
    for (std::size_t i = 0; i < p.fields.size(); ++i)
      if (p.fields[i].type == platform::ftDataSet) row.nested.push_back({});
    return std::pair{delta, row};
  };
  auto [delta, row] = edit();  // read while FLAG is 1
  int note = platform::FindFieldMeta(delta.fields, "TE006");
  row.current[note] = Variant("edited");
  row.changed[note] = true;
  delta.rows.push_back(row);

  EXPECT_EQ(Outcome(OleCall(txn, "DoIt2", {Args("DO", s, 1), Pair()})), "");
  auto answer = platform::ReconcileAnswerFromVariant(OleCall(server, "AS_ApplyUpdates", {"pvdMain", platform::ToVariant(delta), 0}));
  EXPECT_EQ(answer.ErrorCount(), 1) << "the edit read before the confirmation is refused";
  EXPECT_EQ(Stored("SELECT TE006, TE010 FROM PALTE WHERE TE001 = 'E00002'"), "|Y");

  // The other way round: an edit saved after the approver read FLAG 2.
  EXPECT_EQ(Outcome(OleCall(txn, "DoIt2", {Args("UNDO", s, 2, ""), Pair()})), "");
  auto [fresh, freshRow] = edit();
  freshRow.current[note] = Variant("edited");
  freshRow.changed[note] = true;
  fresh.rows.push_back(freshRow);
  answer = platform::ReconcileAnswerFromVariant(OleCall(server, "AS_ApplyUpdates", {"pvdMain", platform::ToVariant(fresh), 0}));
  EXPECT_EQ(answer.ErrorCount(), 0);
  EXPECT_EQ(Outcome(OleCall(txn, "DoIt2", {Args("DO", s, 3), Pair()})), "E/300002");
  EXPECT_EQ(Master("MV004"), "D01") << "the refused confirmation wrote nothing";
}

// Two sessions confirm the same slip at once: exactly one does it.
TEST_P(TxnSuite, ConcurrentConfirmationsOfOneSlipConfirmItOnce) {
  Slip s{"E00002", "20260101", "0004", "J05", "J02"};
  Insert(s, 7);
  std::shared_ptr<platform::WireConnection> c1, c2;
  Variant a = Txn(c1), b = Txn(c2);
  std::string outcomes[2];
  std::thread first([&] { outcomes[0] = Outcome(OleCall(a, "DoIt2", {Args("DO", s, 7), Pair()})); });
  std::thread second([&] { outcomes[1] = Outcome(OleCall(b, "DoIt2", {Args("DO", s, 7), Pair()})); });
  first.join();
  second.join();
  EXPECT_EQ((outcomes[0].empty() ? 1 : 0) + (outcomes[1].empty() ? 1 : 0), 1) << outcomes[0] << "," << outcomes[1];
  for (const std::string& o : outcomes) {
    if (!o.empty()) EXPECT_TRUE(o == "E/300002" || o == "E/300003") << o;
  }
  EXPECT_EQ(Stored("SELECT FLAG, ROW_VERSION FROM PALTE WHERE TE001 = 'E00002'"), "8|2");
  EXPECT_EQ(Master("MV005"), "J02");
}

// A program without a transaction program of its own: the status, date and
// confirmer only; a program whose table has no status field is refused.
TEST_P(TxnSuite, GenericStatusTransaction) {
  Slip s{"E00002", "20260101", "0002", "D01", "D09"};
  Insert(s, 3);
  std::shared_ptr<platform::WireConnection> c;
  Variant txn = Txn(c);
  std::string master = Master("MV004");
  Variant r = OleCall(txn, "DoIt2", {Args("DO", s, 3, "20260105", "approver", "DEMO", "GEN01"), Pair("GEN01")});
  ASSERT_EQ(Outcome(r), "") << r[4].AsString().ToUtf8();
  EXPECT_EQ(SlipRow(s), "Y|20260105|approver|4|approver");
  EXPECT_EQ(Master("MV004"), master) << "no business rule of the slip";
  EXPECT_EQ(Outcome(OleCall(txn, "DoIt2", {Args("DO", s, 4, "20260105", "approver", "DEMO", "GEN01"), Pair("GEN01")})),
            "E/300003");
  EXPECT_EQ(Outcome(OleCall(txn, "DoIt2", {Args("UNDO", s, 4, "", "approver", "DEMO", "GEN01"), Pair("GEN01")})), "");
  EXPECT_EQ(SlipRow(s), "N|||5|approver");

  Variant params = VarArrayOf({"", "N", "DO", "J01", 1, "", "20260105", "BASE01"});
  Variant args = VarArrayOf({"TXNBASE01", "DEMO", "S", "approver", "", params, 936, 936, false, Variant()});
  r = OleCall(txn, "DoIt2", {args, Pair("BASE01")});
  EXPECT_EQ(Outcome(r), "E/300010");
  EXPECT_NE(r[4].AsString().ToUtf8().find("BASE01"), std::string::npos);
}

// Arguments no module sends are the error value of the call; the server
// answers the next call as before.
TEST_P(TxnSuite, HostileArgumentsAreErrorValues) {
  Slip s{"E00002", "20260101", "0002", "D01", "D09"};
  Insert(s, 1);
  std::shared_ptr<platform::WireConnection> c;
  Variant txn = Txn(c);
  auto withParams = [&](std::initializer_list<Variant> params) {
    return VarArrayOf({"TXNVORN21", "DEMO", "S", "approver", "", VarArrayOf(params), 936, 936, false, Variant()});
  };
  struct Case {
    const char* name;
    Variant args;
    Variant pair;
  } cases[] = {
      {"another company", Args("DO", s, 1, "20260105", "approver", "C99"), Pair()},
      {"another user", Args("DO", s, 1, "20260105", "admin"), Pair()},
      {"unknown program", Args("DO", s, 1, "20260105", "approver", "DEMO", "NOPE"), Pair("NOPE")},
      {"transaction program of another program", withParams({"", "N", "DO", "E00002", "20260101", "0002", 1, "",
                                                               "20260105", "GEN01"}),
       Pair()},
      {"pair naming another program", Args("DO", s, 1), Pair("GEN01")},
      {"not an array", Variant("TXNVORN21"), Pair()},
      {"too few arguments", VarArrayOf({"TXNVORN21", "DEMO"}), Pair()},
      {"parameters not an array", VarArrayOf({"TXNVORN21", "DEMO", "S", "approver", "", "DO"}), Pair()},
      {"too few key values", withParams({"", "N", "DO", "E00002", "20260101", 1, "", "20260105", "VORN21"}), Pair()},
      {"FLAG no number", withParams({"", "N", "DO", "E00002", "20260101", "0002", "abc", "", "20260105", "VORN21"}),
       Pair()},
      {"FLAG negative", withParams({"", "N", "DO", "E00002", "20260101", "0002", -1, "", "20260105", "VORN21"}), Pair()},
      {"unknown action", withParams({"", "N", "DROP", "E00002", "20260101", "0002", 1, "", "20260105", "VORN21"}),
       Pair()},
      {"an array for a key", withParams({"", "N", "DO", VarArrayOf({"E00002"}), "20260101", "0002", 1, "", "20260105",
                                         "VORN21"}),
       Pair()},
      {"no TXN name", VarArrayOf({"VORN21", "DEMO", "S", "approver", "", VarArrayOf({}), 936}), Pair()},
  };
  for (Case& k : cases) EXPECT_THROW(OleCall(txn, "DoIt2", {k.args, k.pair}), platform::EWireFault) << k.name;
  EXPECT_EQ(Stored("SELECT TE010, FLAG FROM PALTE WHERE TE001 = 'E00002'"), "N|1");
  Variant r = OleCall(txn, "DoIt2", {Args("DO", s, 1), Pair()});
  EXPECT_EQ(Outcome(r), "") << r[4].AsString().ToUtf8();
}

TEST(BaseLimits, ReadTheRightsRecordsText) {
  auto limits = ParseBaseLimits(" cmsmv.mv004 = D03, D09 ;\r\nTAXMA.MA001=C01");
  ASSERT_TRUE(limits);
  ASSERT_EQ(limits->size(), 2u);
  EXPECT_EQ((*limits)[0].table, "CMSMV");
  EXPECT_EQ((*limits)[0].column, "MV004");
  EXPECT_EQ((*limits)[0].values, (std::set<std::string>{"D03", "D09"}));
  EXPECT_EQ((*limits)[1].values, (std::set<std::string>{"C01"}));
  EXPECT_TRUE(ParseBaseLimits("")->empty());
  EXPECT_TRUE(ParseBaseLimits(" ; ")->empty());
  // Texts not understood limit everything rather than nothing.
  for (const char* bad : {"CMSMV=D03", "MV004", ".MV004=D03", "CMSMV.=D03", "CMSMV.MV004=D03;CMSMV.MV005=J01"})
    EXPECT_FALSE(ParseBaseLimits(bad)) << bad;
}

// The restricted clerk may touch the slips of employees of D03 and D09
// only: GetBaseLimitedRecs names the permitted rows, the apply refuses the
// others, and so does a status transaction of a limited approver.
TEST_P(TxnSuite, BaseDataRightsLimitRowsOnTheServer) {
  db_->UseCompany("demo");
  db_->Execute("UPDATE CMSMV SET MV004 = 'D03' WHERE MV001 = 'E00002'");
  db_->Execute("UPDATE CMSMV SET MV004 = 'D05' WHERE MV001 = 'E00004'");
  db_->Execute("DELETE FROM PALTE WHERE TE001 IN ('E00002', 'E00004')");
  Slip inside{"E00002", "20260101", "0004", "J05", "J02"};
  Slip outside{"E00004", "20260101", "0004", "J05", "J02"};
  Insert(inside, 1);
  Insert(outside, 1);
  db_->Execute("UPDATE PALTE SET CREATOR = 'clerk2' WHERE TE001 IN ('E00002', 'E00004')");

  auto connect = [&](std::shared_ptr<platform::WireConnection>& keep, const char* user) {
    keep = Open(user);
    Variant server(keep->CreateObject("MarnoSrv.Class1"));
    Variant args = VarArrayOf({"VORN21", user, "DEMO", "demo", true});
    OleCall(server, "Connect", {platform::ByRef(args)});
    return server;
  };
  std::shared_ptr<platform::WireConnection> c1, c2, c3;
  Variant clerk = connect(c1, "clerk2");
  const char* both = "PALTE.TE001 IN ('E00002', 'E00004') AND PALTE.TE002 = '20260101'";
  Variant limited = OleCall(clerk, "GetBaseLimitedRecs", {"M11", both, 2});
  EXPECT_EQ(limited[0].AsInteger(), 1);
  ASSERT_EQ(platform::VarArrayHighBound(limited[1], 1), 0);
  EXPECT_EQ(limited[1][0].AsString().ToUtf8(), "E00002    -20260101-0004") << "keys padded to their size";
  Variant none = OleCall(clerk, "GetBaseLimitedRecs", {"M11_", "PALTE.TE001 = 'E00004'", 1});
  EXPECT_EQ(none[0].AsInteger(), 0);
  EXPECT_EQ(platform::VarArrayHighBound(none[1], 1), -1);
  Variant unlimited = OleCall(connect(c2, "approver"), "GetBaseLimitedRecs", {"M11", both, 2});
  EXPECT_EQ(unlimited[0].AsInteger(), 2) << "a user without base-data rights may touch every row";
  EXPECT_EQ(platform::VarArrayHighBound(unlimited[1], 1), -1);
  EXPECT_EQ(OleCall(clerk, "GetBaseLimitedRecs", {"D11", "1=1", 3})[0].AsInteger(), 3)
      << "rows that refer to no base table";

  // The apply: a change of the slip outside is refused, inside it is written.
  platform::ProviderRequest request;
  request.params = VarArrayOf({both, ""});
  platform::DataPacket p =
      platform::DataPacketFromVariant(OleCall(clerk, "AS_GetRecords", {"pvdMain", platform::ToVariant(request)}));
  ASSERT_EQ(p.rows.size(), 2u) << "reading is not limited";
  int note = platform::FindFieldMeta(p.fields, "TE006");
  int employee = platform::FindFieldMeta(p.fields, "TE001");
  auto change = [&](std::size_t at, platform::TUpdateKind kind) {
    platform::Delta delta;
    delta.fields = p.fields;
    platform::DeltaRow row;
    row.kind = kind;
    row.original = p.rows[at].values;
    row.current = row.original;
    row.changed.assign(p.fields.size(), kind == platform::TUpdateKind::ukInsert);
    if (kind == platform::TUpdateKind::ukInsert) {
      row.original.clear();
      row.current[platform::FindFieldMeta(p.fields, "TE002")] = Variant("20260202");
    }
    row.current[note] = Variant("edited");
    row.changed[note] = true;
    for (std::size_t i = 0; i < p.fields.size(); ++i)
      if (p.fields[i].type == platform::ftDataSet) {
        row.nested.push_back({});
        row.changed[i] = false;
        row.current[i] = Variant();
      }
    delta.rows.push_back(row);
    return platform::ReconcileAnswerFromVariant(
        OleCall(clerk, "AS_ApplyUpdates", {"pvdMain", platform::ToVariant(delta), 0}));
  };
  std::size_t in = p.rows[0].values[employee].AsString().ToUtf8() == "E00002" ? 0 : 1, out = 1 - in;
  std::string refusal = *MessageText(*db_, "E/200571");
  refusal = refusal.substr(0, refusal.find("%s"));
  for (auto kind : {platform::TUpdateKind::ukModify, platform::TUpdateKind::ukInsert}) {
    auto answer = change(out, kind);
    ASSERT_EQ(answer.ErrorCount(), 1);
    EXPECT_NE(answer.errors[0].message.ToUtf8().find(refusal), std::string::npos) << answer.errors[0].message.ToUtf8();
    EXPECT_NE(answer.errors[0].message.ToUtf8().find("E00004"), std::string::npos);
  }
  EXPECT_EQ(Stored("SELECT TE006, FLAG FROM PALTE WHERE TE001 = 'E00004'"), "|1");
  EXPECT_EQ(Stored("SELECT COUNT(*) FROM PALTE WHERE TE001 = 'E00004'"), "1");
  EXPECT_EQ(change(in, platform::TUpdateKind::ukModify).ErrorCount(), 0);
  EXPECT_EQ(Stored("SELECT TE006 FROM PALTE WHERE TE001 = 'E00002'"), "edited");

  // A status transaction of an approver limited to D03.
  StoreRights(*db_, "approver", "VORN21", {"0,0,N,YNNYYYYYNYYY,YNNYYYY,YNNYYYY", "", "'G02'", "CMSMV.MV004=D03"});
  Variant txn = Txn(c3);
  const std::string position = Master("MV005", "E00004");
  Variant r = OleCall(txn, "DoIt2", {Args("DO", outside, 1), Pair()});
  EXPECT_EQ(Outcome(r), "E/200571");
  EXPECT_NE(r[4].AsString().ToUtf8().find("E00004"), std::string::npos);
  EXPECT_EQ(Master("MV005", "E00004"), position);
  EXPECT_EQ(Stored("SELECT TE010, FLAG FROM PALTE WHERE TE001 = 'E00004'"), "N|1");
  EXPECT_EQ(Outcome(OleCall(txn, "DoIt2", {Args("DO", inside, 2), Pair()})), "");
  EXPECT_EQ(Master("MV005"), "J02");
}

// A plain save never approves: new slips start unconfirmed, approved and
// void slips are not changed or deleted (but for their sign-off state), and
// the status moves only by a void or a restore saved alone, which takes the
// void right instead of the edit right. The clerk may edit but not void, the
// approver void but not edit.
TEST_P(TxnSuite, PlainSavesChangeTheStatusOnlyByVoidingAndRestoring) {
  using Changes = std::vector<std::pair<const char*, const char*>>;
  struct Case {
    const char* what;
    const char* user;
    const char* stored;  // the slip's status
    platform::TUpdateKind kind;
    Changes changes;
    const char* refusal;  // message code, "" when written
  };
  const auto modify = platform::TUpdateKind::ukModify, remove = platform::TUpdateKind::ukDelete,
             insert = platform::TUpdateKind::ukInsert;
  const Case cases[] = {
      {"an edit of an unconfirmed slip", "clerk", "N", modify, {{"TE006", "edited"}}, ""},
      {"an edit of an approved slip", "clerk", "Y", modify, {{"TE006", "edited"}}, "E/300011"},
      {"an edit of a void slip", "clerk", "V", modify, {{"TE006", "edited"}}, "E/300011"},
      {"a delete of an approved slip", "clerk", "Y", remove, {}, "E/300011"},
      {"a delete of a void slip", "admin", "V", remove, {}, "E/300011"},
      {"an approval by a plain save", "clerk", "N", modify, {{"TE010", "Y"}}, "E/300012"},
      {"a cancelled approval by a plain save", "admin", "Y", modify, {{"TE010", "N"}}, "E/300012"},
      {"a new slip saved approved", "admin", "", insert, {{"TE010", "Y"}}, "E/300012"},
      {"a void without the void right", "clerk", "N", modify, {{"TE010", "V"}}, "E/000004"},
      {"a void", "approver", "N", modify, {{"TE010", "V"}}, ""},
      {"a restore", "approver", "V", modify, {{"TE010", "N"}}, ""},
      {"a void with an edit", "approver", "N", modify, {{"TE010", "V"}, {"TE006", "edited"}}, "E/300012"},
      {"an edit without the edit right", "approver", "N", modify, {{"TE006", "edited"}}, "E/000004"},
      {"the sign-off state of an approved slip", "clerk", "Y", modify, {{"TE013", "S"}}, ""},
      {"the sign-off state and more", "clerk", "Y", modify, {{"TE013", "S"}, {"TE006", "edited"}}, "E/300011"},
  };
  db_->UseCompany("demo");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Slip s{"E00002", "20260101", "0004", "J05", "J02", c.stored};
    db_->Execute("DELETE FROM PALTE WHERE TE001 = 'E00002'");
    if (c.kind != insert) Insert(s, 1);
    std::shared_ptr<platform::WireConnection> keep = Open(c.user);
    Variant server(keep->CreateObject("MarnoSrv.Class1"));
    Variant connect = VarArrayOf({"VORN21", Variant(c.user), "DEMO", "demo", true});
    OleCall(server, "Connect", {platform::ByRef(connect)});
    platform::ProviderRequest request;
    request.params = VarArrayOf({c.kind == insert ? "1=2" : "PALTE.TE001 = 'E00002'", ""});
    platform::DataPacket p =
        platform::DataPacketFromVariant(OleCall(server, "AS_GetRecords", {"pvdMain", platform::ToVariant(request)}));
    platform::Delta delta;
    delta.fields = p.fields;
    platform::DeltaRow row;
    row.kind = c.kind;
    if (c.kind == insert) {
      row.current.assign(p.fields.size(), Variant());
      for (auto [field, value] : Changes{{"TE001", "E00002"}, {"TE002", "20260101"}, {"TE003", "0004"}})
        row.current[platform::FindFieldMeta(p.fields, field)] = Variant(value);
    } else {
      ASSERT_EQ(p.rows.size(), 1u);
      row.original = p.rows[0].values;
      row.current = row.original;
    }
    row.changed.assign(p.fields.size(), c.kind == insert);
    for (auto [field, value] : c.changes) {
      int f = platform::FindFieldMeta(p.fields, field);
      row.current[f] = Variant(value);
      row.changed[f] = true;
    }
    for (std::size_t i = 0; i < p.fields.size(); ++i)
      if (p.fields[i].type == platform::ftDataSet) {
        row.nested.push_back({});
        row.changed[i] = false;
        row.current[i] = Variant();
      }
    if (c.kind == remove) {
      row.current.clear();
      row.changed.clear();
    }
    delta.rows.push_back(row);
    const std::string before = Stored("SELECT TE006, TE010, TE013, FLAG FROM PALTE WHERE TE001 = 'E00002'");
    auto answer = platform::ReconcileAnswerFromVariant(
        OleCall(server, "AS_ApplyUpdates", {"pvdMain", platform::ToVariant(delta), 0}));
    if (*c.refusal == 0) {
      EXPECT_EQ(answer.ErrorCount(), 0) << answer;
      if (c.kind == modify) {
        EXPECT_EQ(Stored("SELECT FLAG, MODIFIER FROM PALTE WHERE TE001 = 'E00002'"), std::string("2|") + c.user);
        for (auto [field, value] : c.changes)
          EXPECT_EQ(Stored(std::string("SELECT ") + field + " FROM PALTE WHERE TE001 = 'E00002'"), value);
      }
      continue;
    }
    ASSERT_EQ(answer.ErrorCount(), 1);
    std::string text = *MessageText(*db_, c.refusal);
    EXPECT_EQ(answer.errors[0].message.ToUtf8(), text);
    EXPECT_EQ(Stored("SELECT TE006, TE010, TE013, FLAG FROM PALTE WHERE TE001 = 'E00002'"), before)
        << "nothing is written";
  }
}

INSTANTIATE_TEST_SUITE_P(All, TxnSuite,
                         ::testing::Values(Param{Engine::Sqlite, Transport::InProcess}, Param{Engine::Sqlite, Transport::Tcp},
                                           Param{Engine::Postgres, Transport::InProcess},
                                           Param{Engine::Postgres, Transport::Tcp}),
                         [](const auto& info) {
                           return std::string(storage::EngineName(info.param.engine)) +
                                  (info.param.transport == Transport::Tcp ? "_Tcp" : "_InProcess");
                         });

}  // namespace
}  // namespace server
