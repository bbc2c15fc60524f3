// A query on a large slip table: the slips of one employee in a date range,
// newest first (the condition and order the query form writes for it), on a
// company of 100,000 slips (the demo's 300 employees, one slip per employee
// and day over a year, beside the demo's own) on SQLite.
//
//  - "open": the program's first packet with that condition and order
//    through the application server in this process (AS_GetRecords on
//    pvdMain with the request the data module sends: the session's checks,
//    the sandbox and the dialect rewrite of the condition, the program's
//    select with its look-up joins, the count of all rows found, the packet);
//  - baseline "select": the same select with the same WHERE and ORDER BY and
//    LIMIT, and the same count, run straight on the engine.
//
// docs/performance.md gives the ratio of the two.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/core/Automation.h"
#include "platform/core/VarArray.h"
#include "platform/data/DataPacket.h"
#include "platform/data/ProviderConnection.h"
#include "platform/data/SocketConnection.h"
#include "platform/wire/InProcessServer.h"
#include "server/demo/DemoData.h"
#include "server/storage/OpenStorage.h"
#include "testing/DemoServer.h"
#include "testing/TestSupport.h"

namespace {

using platform::AnsiString;
using platform::Variant;
using platform::VarArrayOf;
using Clock = std::chrono::steady_clock;

constexpr int kEmployees = 300;
constexpr int kSlips = 100000;
constexpr int kPacket = 40;  // the program's MAX_RECORD
constexpr const char* kUser = "admin";

struct Bench {
  platform::testing::TempFolder folder;
  std::unique_ptr<kv::testing::TDemoServer> server;
  std::unique_ptr<storage::Connection> db;
  std::unique_ptr<platform::TSocketConnection> connection;
  std::string where, order, select, count;
  long found = 0;  // the slips the condition finds
};

Bench& B() {
  static Bench bench;
  return bench;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

long Number(const std::string& sql) {
  auto r = B().db->Execute(sql);
  return r.rows.empty() ? -1 : static_cast<long>(r.rows[0][0].AsDouble());
}

std::string Setting(const char* name) {
  const std::string prefix = std::string(name) + "=";
  for (const std::string& line : demo::SlipProgramSettings())
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
  throw std::runtime_error(std::string("the slip program has no setting ") + name);
}

void BM_Open(benchmark::State& state) {
  platform::ProviderRequest request;
  request.params = VarArrayOf({Variant(AnsiString(B().where.c_str())), Variant(AnsiString(B().order.c_str()))});
  request.packetRecords = kPacket;
  for (auto _ : state) {
    const auto start = Clock::now();
    platform::DataPacket packet = B().connection->OpenProvider("pvdMain", request);
    state.SetIterationTime(Seconds(Clock::now() - start));
    if (static_cast<long>(packet.rows.size()) != std::min<long>(B().found, kPacket) ||
        B().connection->RecordCount("pvdMain") != B().found) {
      state.SkipWithError("the open brought other rows than the condition finds");
      break;
    }
  }
}

void BM_StraightSelect(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = Clock::now();
    auto rows = B().db->Execute(B().select);
    const long total = Number(B().count);
    state.SetIterationTime(Seconds(Clock::now() - start));
    if (static_cast<long>(rows.rows.size()) != std::min<long>(B().found, kPacket) || total != B().found) {
      state.SkipWithError("the straight select brought other rows");
      break;
    }
  }
}

void SetUp() {
  Bench& b = B();
  b.folder.WriteRegistry("[Software\\KVT\\Corvane]\nClientPath=" + b.folder.Path() + "/client\n");
  std::printf("query_bench: seeding the demo company and %d slips...\n", kSlips);
  std::fflush(stdout);
  b.server = std::make_unique<kv::testing::TDemoServer>(b.folder.Path(), kEmployees);
  if (!b.server->LogIn(kUser)) throw std::runtime_error("the demo login was refused");
  storage::StorageConfig config;
  config.engine = storage::Engine::Sqlite;
  config.target = b.folder.Path() + "/corvane.db";
  b.db = storage::OpenStorage(config);
  b.db->UseCompany("demo");

  // One slip per employee and day of 1990 (before every demo slip), each a
  // copy of a demo slip with its key changed.
  std::string others;
  for (const auto& row : b.db->Execute("SELECT name FROM pragma_table_info('PALTE')").rows) {
    const std::string column = row[0].AsText();
    if (column != "TE001" && column != "TE002" && column != "TE003") others += ", " + column;
  }
  const long before = Number("SELECT COUNT(*) FROM PALTE");
  b.db->Execute("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kSlips - 1) +
                "), staff AS (SELECT MV001, ROW_NUMBER() OVER (ORDER BY MV001) - 1 AS k FROM CMSMV), "
                "model AS (SELECT * FROM PALTE LIMIT 1) "
                "INSERT INTO PALTE (TE001, TE002, TE003" + others + ") "
                "SELECT staff.MV001, strftime('%Y%m%d', '1990-01-01', '+' || (n.i / " + std::to_string(kEmployees) +
                ") || ' days'), printf('%04d', 1 + n.i % 11)" + others + " FROM n JOIN staff ON staff.k = n.i % " +
                std::to_string(kEmployees) + " CROSS JOIN model");
  const long added = Number("SELECT COUNT(*) FROM PALTE") - before;
  if (added != kSlips) throw std::runtime_error("the slips were not all added: " + std::to_string(added));

  // The condition and order the query form writes for an employee's slips
  // of half a year, newest first.
  const std::string employee = b.db->Execute("SELECT MV001 FROM CMSMV ORDER BY MV001 LIMIT 1 OFFSET 7").rows.at(0)[0].AsText();
  b.where = "(PALTE.TE001 = '" + employee + "' ) AND (PALTE.TE002 >= '19900301' ) AND (PALTE.TE002 <= '19900831' )";
  b.order = "PALTE.TE002 desc";
  const std::string selected = Setting("M11_SELECT") + " WHERE " + b.where;
  b.select = selected + " ORDER BY " + b.order + " LIMIT " + std::to_string(kPacket);
  b.count = "SELECT COUNT(*) FROM (" + selected + ") COUNTED";
  b.found = Number(b.count);
  if (b.found < kPacket) throw std::runtime_error("the condition finds too few slips");

  b.connection = std::make_unique<platform::TSocketConnection>(nullptr);
  b.connection->SetAddress(AnsiString(platform::kInProcessAddress));
  b.connection->SetServerName("MarnoSrv.Class1");
  b.connection->SetConnected(true);
  Variant args = VarArrayOf({Variant("VORN21"), Variant(kUser), Variant("DEMO"), Variant("demo"), Variant(true)});
  if (platform::OleCall(b.connection->AppServer(), "Connect", {platform::ByRef(args)}).AsInteger() != 0)
    throw std::runtime_error("the program's Connect was refused");
  std::printf("query_bench: %ld slips in the table; the condition finds %ld, the first packet holds %d\n",
              Number("SELECT COUNT(*) FROM PALTE"), b.found, kPacket);
}

}  // namespace

BENCHMARK(BM_Open)->Name("query/open/in-process")->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StraightSelect)->Name("query/select/engine")->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
  try {
    SetUp();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "query_bench: %s\n", e.what());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Before the process's statics (the in-process server's registry) go.
  B().connection.reset();
  B().db.reset();
  B().server.reset();
  return 0;
}
