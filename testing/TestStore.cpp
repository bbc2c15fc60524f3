/*
 * Wraps libpq so that each test gets its own storage. Create fills a StorageConfig either for a
 * temporary SQLite file or for a database cloned from the template that CORVANE_PG_URL names. Open
 * hands a config to OpenStorage, and the destructor drops the clone; the SQLite folder goes away
 * with its TempFolder.
 */
#include "testing/TestStore.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "server/storage/OpenStorage.h"

namespace storage::testing {

namespace {

// A connection to another database of the cluster the URL names.
PGconn* ConnectTo(const std::string& url, const char* database) {
  // With expand_dbname set, libpq expands the first dbname (the URL) into full options, and the
  // later dbname overrides its database; the URL's host, port and user are kept.
  const char* keywords[] = {"dbname", "dbname", nullptr};
  const char* values[] = {url.c_str(), database, nullptr};
  PGconn* conn = PQconnectdbParams(keywords, values, 1);
  if (PQstatus(conn) != CONNECTION_OK) {
    std::string message = PQerrorMessage(conn);
    PQfinish(conn);
    throw std::runtime_error("cannot reach the test cluster: " + message);
  }
  // Silences server notices, such as those DROP DATABASE IF EXISTS sends.
  PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
  return conn;
}

bool Run(PGconn* conn, const std::string& sql, std::string* state = nullptr) {
  PGresult* r = PQexec(conn, sql.c_str());
  // Only PGRES_COMMAND_OK counts, so a statement that returns rows reports false.
  bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
  if (!ok && state) {
    const char* s = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    *state = std::string(s ? s : "") + " " + PQerrorMessage(conn);
  }
  PQclear(r);
  return ok;
}

// The URL's connection options with another database, as a conninfo text.
std::string WithDatabase(const std::string& url, const std::string& database) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(url.c_str(), &error);
  if (!options) {
    std::string message = error ? error : "unparsable";
    PQfreemem(error);
    throw std::runtime_error("CORVANE_PG_URL: " + message);
  }
  auto quote = [](std::string_view v) {
    std::string out = "'";
    for (char c : v) {
      // Backslash-escapes quotes and backslashes, so ab'c becomes 'ab\'c'.
      if (c == '\'' || c == '\\') out += '\\';
      out += c;
    }
    return out + "'";
  };
  // The new dbname goes first; the URL's own dbname and any options without a value are left out.
  std::string conninfo = "dbname=" + quote(database);
  for (PQconninfoOption* o = options; o->keyword; ++o)
    if (o->val && std::string_view(o->keyword) != "dbname") conninfo += " " + std::string(o->keyword) + "=" + quote(o->val);
  PQconninfoFree(options);
  return conninfo;
}

std::string TemplateName(const std::string& url) {
  PQconninfoOption* options = PQconninfoParse(url.c_str(), nullptr);
  std::string name;
  for (PQconninfoOption* o = options; o && o->keyword; ++o)
    if (std::string_view(o->keyword) == "dbname" && o->val) name = o->val;
  PQconninfoFree(options);
  if (name.empty()) throw std::runtime_error("CORVANE_PG_URL names no template database");
  return name;
}

}  // namespace

std::string TestStore::PostgresUrl() {
  const char* url = std::getenv("CORVANE_PG_URL");
  return url ? url : "";
}

std::unique_ptr<TestStore> TestStore::Create(Engine engine) {
  std::unique_ptr<TestStore> store(new TestStore());
  store->config_.engine = engine;
  store->config_.busyTimeout = std::chrono::milliseconds(5000);
  if (engine == Engine::Sqlite) {
    store->folder_ = std::make_unique<platform::testing::TempFolder>();
    store->config_.target = store->folder_->File("system.db");
    return store;
  }
  std::string url = PostgresUrl();
  if (url.empty()) return nullptr;
  static std::atomic<int> counter{0};
  // The process id plus a per-process counter keeps names apart across parallel test processes and
  // across stores in one process, e.g. corvane_t4242_1.
  store->database_ = "corvane_t" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
  PGconn* admin = ConnectTo(url, "postgres");
  std::string state;
  bool made = false;
  // Cloning fails while another session is connected to the template.
  for (int attempt = 0; attempt < 50 && !made; ++attempt) {
    // Up to 50 tries 100 ms apart, about five seconds in all; state keeps the last error for the
    // exception.
    made = Run(admin, "CREATE DATABASE " + store->database_ + " TEMPLATE " + TemplateName(url), &state);
    if (!made) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  PQfinish(admin);
  if (!made) throw std::runtime_error("cannot clone the template database: " + state);
  store->config_.target = WithDatabase(url, store->database_);
  return store;
}

TestStore::~TestStore() {
  if (database_.empty()) return;
  try {
    PGconn* admin = ConnectTo(PostgresUrl(), "postgres");
    // WITH (FORCE) ends sessions still connected to the clone, so they do not block the drop.
    Run(admin, "DROP DATABASE IF EXISTS " + database_ + " WITH (FORCE)");
    PQfinish(admin);
  } catch (...) {
    // The cluster is thrown away after the run anyway.
  }
}

std::unique_ptr<Connection> TestStore::Open() const { return OpenStorage(config_); }

// Uses the given config instead of the store's own.
std::unique_ptr<Connection> TestStore::Open(const StorageConfig& config) const { return OpenStorage(config); }

}  // namespace storage::testing
