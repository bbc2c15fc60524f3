/*
 * Builds a full application server for tests over a demo company, stored either in a SQLite file
 * in a folder or in a PostgreSQL test database. The constructor assembles settings with an
 * extended catalogue and the validator and counter company services, then creates the server
 * context. It then opens its own connection to create and seed the company, store the document
 * program with its rights and insert sample documents, and last installs the context in this
 * process. The helper methods read or change the company through that connection, log users in and
 * serve over TCP. The destructor undoes these steps in reverse. TDemoServers builds at most one
 * server per engine, on first request.
 */
#include "testing/DemoServer.h"

#include <filesystem>
#include <stdexcept>

#include "platform/wire/SessionCredential.h"
#include "platform/wire/WireTcpServer.h"
#include "server/appserver/ServerSetup.h"
#include "server/company/CompanyCatalogue.h"
#include "server/core/SystemData.h"
#include "server/validator/Counter.h"
#include "server/validator/Validator.h"
#include "server/demo/DemoData.h"
#include "server/demo/MessageTexts.h"
#include "server/objects/Credential.h"
#include "server/objects/ServerContext.h"
#include "server/storage/OpenStorage.h"
#include "testing/TestStore.h"

namespace kv::testing {

namespace {

// The demo company's tables and the document program's two.
std::shared_ptr<const storage::Catalogue> Catalogue() {
  // A function-local static, so the catalogue is built once and then shared by every server in the
  // process.
  static const std::shared_ptr<const storage::Catalogue> catalogue = [] {
    // Starts from a copy of the company catalogue and appends the two document tables to it.
    auto c = std::make_shared<storage::Catalogue>(company::CompanyCatalogue());
    using storage::ColumnDef;
    using storage::ColumnType;
    // Makes a Text column of the given size; key marks it as part of the table's key.
    auto text = [](const char* name, int size, bool key = false) { return ColumnDef{name, ColumnType::Text, size, false, key}; };
    // Both document tables start with these system columns, followed by their own.
    std::vector<ColumnDef> system = {text("COMPANY", 10), text("CREATOR", 10),   text("USR_GROUP", 10),
                                     text("CREATE_DATE", 17), text("MODIFIER", 10), text("MODI_DATE", 17),
                                     ColumnDef{"FLAG", ColumnType::Float}};
    storage::TableDef header{"DOCTH", system};
    for (const ColumnDef& col : {text("TH001", 10, true), text("TH002", 8), text("TH003", 20),
                                 ColumnDef{"TH004", ColumnType::Float}, text("TH005", 1), text("TH006", 1)})
      header.columns.push_back(col);
    storage::TableDef detail{"DOCTD", system};
    // The detail key is the header number TH001 plus the serial TD002.
    for (const ColumnDef& col : {text("TH001", 10, true), text("TD002", 4, true), text("TD003", 10),
                                 ColumnDef{"TD004", ColumnType::Float}})
      detail.columns.push_back(col);
    c->tables.push_back(std::move(header));
    c->tables.push_back(std::move(detail));
    return std::shared_ptr<const storage::Catalogue>(std::move(c));
  }();
  return catalogue;
}

}  // namespace

// Holds the server's parts. store is set only for PostgreSQL, and tcp only while StartTcp is
// serving.
struct TDemoServer::State {
  std::unique_ptr<storage::testing::TestStore> store;
  server::AppServerOptions options;
  std::shared_ptr<server::ServerContext> context;
  std::unique_ptr<storage::Connection> db;
  std::unique_ptr<platform::WireTcpServer> tcp;
};

bool TDemoServer::PostgresAvailable() { return !storage::testing::TestStore::PostgresUrl().empty(); }

TDemoServer::TDemoServer(const std::string& folder, int employees, TDemoEngine engine)
    : state_(std::make_unique<State>()) {
  if (engine == TDemoEngine::Postgres) {
    state_->store = storage::testing::TestStore::Create(storage::Engine::Postgres);
    // An unavailable PostgreSQL fails the constructor with an exception; TDemoServers::For checks
    // availability first and returns null instead.
    if (!state_->store) throw std::runtime_error("CORVANE_PG_URL is not set: no PostgreSQL demo server");
    state_->options.storage = state_->store->Config();
  } else {
    state_->options.storage.engine = storage::Engine::Sqlite;
    state_->options.storage.target = folder + "/corvane.db";
  }
  server::ServerSettings settings{state_->options.storage, Catalogue(), false};
  // Each service is made per company session from the session the server hands over.
  settings.companyServices = {
      {"Com_Validator",
       [](company::CompanySessionPtr s) { return platform::AutoObjectPtr(std::make_shared<validator::Validator>(std::move(s))); }},
      {"Com_Counter",
       [](company::CompanySessionPtr s) { return platform::AutoObjectPtr(std::make_shared<validator::Counter>(std::move(s))); }},
  };
  // The host's job pages, so that the web-service relay answers.
  settings.jobPageBase = kJobPageBase;
  // The context is created before the seeding connection below opens.
  state_->context = std::make_shared<server::ServerContext>(std::move(settings));
  // A separate connection of the server's own, used for seeding and by the query helpers.
  state_->db = storage::OpenStorage(state_->options.storage);
  demo::DemoOptions demo;
  demo.employees = employees;
  // The company's tables first: the demo's schema then finds them all.
  state_->db->CreateCompany(demo.database);
  state_->db->ApplySchema(*Catalogue(), demo.database);
  demo::SeedDemo(*state_->db, demo);
  // The document program, with two documents of two and one rows.
  server::StoreProgram(*state_->db, kDocumentProgram, "Documents",
                       {"M11_TABLE=DOCTH", "M11_KEY=TH001", "M11_SELECT=SELECT DOCTH.* FROM DOCTH", "D11_TABLE=DOCTD",
                        "D11_KEY=TH001,TD002", "MAX_RECORD=40", "CONFIRM_FIELD=TH005", "SIGNOFF_STATUS_FIELD=TH006"});
  for (const auto& user : demo::DemoUsers()) {
    // The viewer gets a different rights string from every other demo user.
    const std::string rights = user.userId == "viewer" ? "0,0,N,YNNNNYNNNNNN,YNNNNNN,YNNNNNN"
                                                       : "0,0,N,YYYYYYYYYYYY,YYYYYYY,YYYYYYY";
    server::StoreRights(*state_->db, user.userId, kDocumentProgram, {rights, "", "'" + user.group + "'", ""});
  }
  // The inserts below use unqualified table names, so the company must be selected first.
  state_->db->UseCompany(demo.database);
  state_->db->Execute("INSERT INTO DOCTH (TH001, TH002, TH003, FLAG) VALUES ('0001', '20251101', 'first', 1)");
  state_->db->Execute("INSERT INTO DOCTH (TH001, TH002, TH003, FLAG) VALUES ('0002', '20251102', 'second', 1)");
  state_->db->Execute("INSERT INTO DOCTD (TH001, TD002, TD003, TD004, FLAG) VALUES ('0001', '0001', 'bolt', 5, 1)");
  state_->db->Execute("INSERT INTO DOCTD (TH001, TD002, TD003, TD004, FLAG) VALUES ('0001', '0005', 'nut', 7, 1)");
  // Document 0002's single detail has the non-numeric serial 'x'.
  state_->db->Execute("INSERT INTO DOCTD (TH001, TD002, TD003, TD004, FLAG) VALUES ('0002', 'x', 'washer', 1, 1)");
  // Installed only after all seeding, so the in-process server first appears with the data
  // complete.
  Install(true);
}

TDemoServer::~TDemoServer() {
  // TCP stops before the in-process install is removed, and the process credential is cleared
  // before the context goes.
  StopTcp();
  Install(false);
  platform::SetSessionCredential("");
  // The server's connections go before the database they use is dropped.
  state_->context.reset();
  state_->db.reset();
}

int TDemoServer::CountRows(const std::string& table) const {
  // Each helper selects the company again first, since the shared connection could point
  // elsewhere.
  state_->db->UseCompany("demo");
  // The count is read as a double and then cast; for example, a count of 3 gives 3.
  return static_cast<int>(state_->db->Execute("SELECT COUNT(*) FROM " + table).rows.at(0).at(0).AsDouble());
}

void TDemoServer::Execute(const std::string& sql) const {
  state_->db->UseCompany("demo");
  state_->db->Execute(sql);
}

std::string TDemoServer::FirstRow(const std::string& sql) const {
  state_->db->UseCompany("demo");
  const auto result = state_->db->Execute(sql);
  if (result.rows.empty()) return "";
  std::string row;
  // For a row ('0001', NULL, 7.5), the result is "0001|<null>|7". Non-text values are cut to whole
  // numbers through long long.
  for (std::size_t i = 0; i < result.rows[0].size(); ++i) {
    const storage::Value& v = result.rows[0][i];
    if (i) row += "|";
    if (v.IsNull()) row += "<null>";
    else if (v.Type() == storage::ValueType::Text) row += v.AsText();
    else row += std::to_string(static_cast<long long>(v.AsDouble()));
  }
  return row;
}

std::string TDemoServer::MessageText(const std::string& code) {
  // Linear search; the first shipped entry with an equal code wins.
  for (const auto& [shipped, text] : demo::ShippedMessageTexts())
    if (shipped == code) return text;
  return "";
}

// Passing nullptr removes the installed server.
void TDemoServer::Install(bool on) { server::InstallInProcessServer(on ? state_->context : nullptr); }

bool TDemoServer::LogIn(const std::string& user) {
  // The demo password is the user ID itself.
  const auto login = state_->context->LogIn(user, user);
  if (!login.ok) return false;
  platform::SetSessionCredential(server::SessionCredentialText(login.token));
  return true;
}

int TDemoServer::StartTcp() {
  platform::WireTcpServerOptions options;
  options.address = "127.0.0.2";
  // Port 0 lets the system choose a free port; Port() then reports the one actually bound.
  options.port = 0;
  options.workerThreads = 2;
  state_->tcp = std::make_unique<platform::WireTcpServer>(server::MakeWireServerConfig(state_->context), options);
  state_->tcp->Start();
  return state_->tcp->Port();
}

void TDemoServer::StopTcp() {
  // Stop is called only on a running server, and the reset makes a second StopTcp harmless. This
  // is why the destructor can always call it.
  if (state_->tcp) state_->tcp->Stop();
  state_->tcp.reset();
}

TDemoServer* TDemoServers::For(TDemoEngine engine) {
  if (engine == TDemoEngine::Postgres && !TDemoServer::PostgresAvailable()) return nullptr;
  // Slot 0 holds SQLite and slot 1 PostgreSQL. A later call returns the same server.
  std::unique_ptr<TDemoServer>& server = servers_[engine == TDemoEngine::Sqlite ? 0 : 1];
  if (!server) server = std::make_unique<TDemoServer>(folder_, employees_, engine);
  return server.get();
}

void InstallLanguageFiles(const std::string& folder) {
  const std::filesystem::path target = std::filesystem::path(folder) / "client" / "MultiLanguage";
  std::filesystem::create_directories(target);
  // Copies recursively and overwrites existing files, so repeated installs into the same folder
  // succeed.
  std::filesystem::copy(CORVANE_LANGUAGE_FILES, target,
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

}  // namespace kv::testing
