// The server's transaction object "TransManager.TxnManager": one approval
// of a personnel change slip ("DO", then its "UNDO" to bring the slip back)
// in-process and over loopback TCP, against the same two rows written
// straight on the engine (the slip's status and the employee's record in one
// write transaction); and a batch of 100 approvals over TCP.
//
// SQLite in a temporary folder; PostgreSQL as well when CORVANE_PG_URL
// names the test cluster's template (scripts/pg-test-cluster.sh).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/core/Automation.h"
#include "platform/wire/InProcessWireConnection.h"
#include "platform/wire/SessionCredential.h"
#include "platform/wire/TcpWireConnection.h"
#include "platform/wire/WireTcpServer.h"
#include "server/company/CompanyCatalogue.h"
#include "server/core/Sessions.h"
#include "server/demo/DemoData.h"
#include "server/objects/Credential.h"
#include "server/objects/ServerContext.h"
#include "testing/TestStore.h"

namespace {

using platform::OleCall;
using platform::Variant;
using platform::VarArrayOf;
using storage::Engine;
using storage::testing::TestStore;

constexpr int kBatch = 100;

struct Setup {
  std::unique_ptr<TestStore> store;
  std::unique_ptr<storage::Connection> db;
  std::shared_ptr<server::ServerContext> context;
  std::shared_ptr<const platform::WireServerConfig> config;
  std::unique_ptr<platform::WireTcpServer> tcp;
  std::shared_ptr<platform::WireConnection> inProcess, overTcp;
  Variant local, remote;
};

// The day of slip i (i = 0 .. kBatch): "2026MMDD", 28 days a month.
std::string Day(int i) {
  return "2026" + std::to_string(100 + i / 28 + 1).substr(1) + std::to_string(100 + i % 28 + 1).substr(1);
}

// The demo company with kBatch + 1 pending slips of employee E00002 (the
// department item 0002), each on its own day.
Setup* Make(Engine engine) {
  auto s = std::make_unique<Setup>();
  s->store = TestStore::Create(engine);
  if (!s->store) return nullptr;
  s->db = s->store->Open();
  demo::DemoOptions options;
  options.employees = 10;
  demo::SeedDemo(*s->db, options);
  s->db->UseCompany("demo");
  s->db->Execute("DELETE FROM PALTE WHERE TE001 = 'E00002'");
  for (int i = 0; i <= kBatch; ++i)
    s->db->Execute("INSERT INTO PALTE (TE001, TE002, TE003, TE004, TE005, TE010, FLAG, ROW_VERSION) VALUES "
                   "('E00002', ?, '0002', 'D01', 'D09', 'N', 1, 1)",
                   {Day(i)});
  server::ServerSettings settings{s->store->Config(),
                                  std::make_shared<storage::Catalogue>(company::CompanyCatalogue()), false};
  s->context = std::make_shared<server::ServerContext>(settings);
  s->config = server::MakeWireServerConfig(s->context);
  platform::WireTcpServerOptions o;
  o.address = "127.0.0.2";
  o.port = 0;
  o.workerThreads = 2;
  s->tcp = std::make_unique<platform::WireTcpServer>(s->config, o);
  s->tcp->Start();
  platform::WireClientOptions client;
  client.credential = server::SessionCredentialText(server::LogIn(*s->db, "approver", "approver").token);
  s->inProcess = platform::ConnectWireInProcess(s->config, client);
  client.host = "127.0.0.2";
  client.port = s->tcp->Port();
  s->overTcp = platform::ConnectWireTcp(client);
  s->local = Variant(s->inProcess->CreateObject("TransManager.TxnManager"));
  s->remote = Variant(s->overTcp->CreateObject("TransManager.TxnManager"));
  return s.release();
}

Setup* For(Engine engine) {
  static Setup* sqlite = Make(Engine::Sqlite);
  static Setup* postgres = Make(Engine::Postgres);
  return engine == Engine::Sqlite ? sqlite : postgres;
}

Variant Args(const char* action, int i, int flag) {
  Variant params = VarArrayOf({"", "N", action, "E00002", Variant(Day(i).c_str()), "0002", flag, "", "20260105", "VORN21"});
  return VarArrayOf({"TXNVORN21", "DEMO", "S", "approver", "", params, 936, 936, false, Variant()});
}
const Variant& Pair() {
  static const Variant pair = VarArrayOf({"TransManager.TxnManager", "VORN21"});
  return pair;
}

// One DO and its UNDO of the last slip (the latest, so that UNDO is allowed).
void Approval(benchmark::State& state, Engine engine, bool tcp) {
  Setup* s = For(engine);
  if (!s) {
    state.SkipWithError("no PostgreSQL (CORVANE_PG_URL)");
    return;
  }
  Variant& txn = tcp ? s->remote : s->local;
  s->db->UseCompany("demo");
  auto r = s->db->Execute("SELECT FLAG FROM PALTE WHERE TE001 = 'E00002' AND TE002 = ?", {Day(kBatch)});
  int flag = static_cast<int>(r.rows[0][0].AsDouble());
  for (auto _ : state) {
    if (!OleCall(txn, "DoIt2", {Args("DO", kBatch, flag), Pair()})[0].AsBool()) state.SkipWithError("DO refused");
    flag = flag % 1000 + 1;
    if (!OleCall(txn, "DoIt2", {Args("UNDO", kBatch, flag), Pair()})[0].AsBool()) state.SkipWithError("UNDO refused");
    flag = flag % 1000 + 1;
  }
}

// The same two rows written straight on the engine, twice (status and
// employee), each in its write transaction.
void BareUpdate(benchmark::State& state, Engine engine) {
  Setup* s = For(engine);
  if (!s) {
    state.SkipWithError("no PostgreSQL (CORVANE_PG_URL)");
    return;
  }
  storage::Connection& db = *s->db;
  db.UseCompany("demo");
  for (auto _ : state) {
    for (const char* to : {"Y", "N"}) {
      storage::Transaction t = db.Begin(storage::TransactionMode::Write);
      db.Execute("UPDATE PALTE SET TE010 = ?, FLAG = FLAG + 1, ROW_VERSION = ROW_VERSION + 1 WHERE TE001 = 'E00002' "
                 "AND TE002 = ? AND TE003 = '0002'",
                 {std::string(to), Day(0)});
      db.Execute("UPDATE CMSMV SET MV004 = ?, FLAG = FLAG + 1, ROW_VERSION = ROW_VERSION + 1 WHERE MV001 = 'E00002'",
                 {std::string(*to == 'Y' ? "D09" : "D01")});
      t.Commit();
    }
  }
}

// kBatch slips approved one after another over TCP, as the batch command
// does; then cancelled again outside the measurement, latest first.
void Batch(benchmark::State& state, Engine engine) {
  Setup* s = For(engine);
  if (!s) {
    state.SkipWithError("no PostgreSQL (CORVANE_PG_URL)");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    s->db->UseCompany("demo");
    std::vector<int> flags;
    for (int i = 0; i < kBatch; ++i)
      flags.push_back(static_cast<int>(
          s->db->Execute("SELECT FLAG FROM PALTE WHERE TE001 = 'E00002' AND TE002 = ?", {Day(i)}).rows[0][0].AsDouble()));
    state.ResumeTiming();
    for (int i = 0; i < kBatch; ++i)
      if (!OleCall(s->remote, "DoIt2", {Args("DO", i, flags[i]), Pair()})[0].AsBool()) state.SkipWithError("DO refused");
    state.PauseTiming();
    for (int i = kBatch - 1; i >= 0; --i)
      OleCall(s->remote, "DoIt2", {Args("UNDO", i, flags[i] % 1000 + 1), Pair()});
    state.ResumeTiming();
  }
}

BENCHMARK_CAPTURE(BareUpdate, SQLite, Engine::Sqlite)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Approval, SQLite_InProcess, Engine::Sqlite, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Approval, SQLite_Tcp, Engine::Sqlite, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Batch, SQLite_Tcp, Engine::Sqlite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BareUpdate, PostgreSQL, Engine::Postgres)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Approval, PostgreSQL_InProcess, Engine::Postgres, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Approval, PostgreSQL_Tcp, Engine::Postgres, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Batch, PostgreSQL_Tcp, Engine::Postgres)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
