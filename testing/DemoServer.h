// The real application server for the tests, on a temporary SQLite
// company seeded with the demo data: installed in this process for the
// address "127.0.0.1", and on request listening on 127.0.0.2 as well.
// (Its own translation unit: the server headers are compiled without the
// module's code page.)
//
// Beside the demo data the company holds a numbered document program
// (kDocumentProgram): header table DOCTH keyed by its number TH001 (date
// TH002, note TH003 of 20, amount TH004, status TH005 of 1: empty or "N"
// not confirmed, "Y" confirmed, "V" void; sign-off status TH006 of 1),
// detail table DOCTD keyed by TH001 and the serial TD002 (4 characters;
// item TD003 of 10, quantity TD004); every demo user has all its rights except "viewer", who may only look. Its
// status is confirmed by the server's generic status transaction
// (CONFIRM_FIELD=TH005).
#pragma once

#include <memory>
#include <string>
#include <utility>

namespace kv::testing {

inline constexpr const char* kDocumentProgram = "DOC01";
// The address of the host's job pages the server's web-service relay
// answers with (ServerSettings::jobPageBase).
inline constexpr const char* kJobPageBase = "https://erp.example";

// The storage engine of a demo server: the SQLite file in the folder, or a
// PostgreSQL database cloned from the test cluster's template (named by
// CORVANE_PG_URL) and dropped again.
enum class TDemoEngine { Sqlite, Postgres };

class TDemoServer {
 public:
  // Seeds a company of the given number of employees in folder (a UTF-8
  // path) and installs the server in this process.
  TDemoServer(const std::string& folder, int employees, TDemoEngine engine = TDemoEngine::Sqlite);
  // True when a PostgreSQL demo server can be made (CORVANE_PG_URL set).
  static bool PostgresAvailable();
  ~TDemoServer();
  TDemoServer(const TDemoServer&) = delete;
  TDemoServer& operator=(const TDemoServer&) = delete;

  // Rows of a company table.
  int CountRows(const std::string& table) const;
  // Runs a statement on the company (rows a test adds).
  void Execute(const std::string& sql) const;
  // The first row of a company query, its columns joined by "|" (NULL as
  // "<null>"); "" when there is no row.
  std::string FirstRow(const std::string& sql) const;
  // The shipped text of a coded message ("E/000002"), UTF-8; "" when
  // there is none.
  static std::string MessageText(const std::string& code);
  // Installs (or removes) the server in this process.
  void Install(bool on);
  // Logs the user in with the demo password (the user ID) and makes the
  // login the credential of the process; false when refused.
  bool LogIn(const std::string& user);
  // Starts listening on 127.0.0.2 (a free port, returned); Stop ends it.
  int StartTcp();
  void StopTcp();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// One demo server per engine for a whole suite, made when first asked for
// (the SQLite one in folder); gone with the object.
class TDemoServers {
 public:
  TDemoServers(std::string folder, int employees) : folder_(std::move(folder)), employees_(employees) {}
  // The engine's server; null when the engine is not available (PostgreSQL
  // without CORVANE_PG_URL).
  TDemoServer* For(TDemoEngine engine);

 private:
  std::string folder_;
  int employees_;
  std::unique_ptr<TDemoServer> servers_[2];
};

// The language files the build ships beside the program modules, copied
// into <folder>/client/MultiLanguage as an installation has them.
void InstallLanguageFiles(const std::string& folder);

}  // namespace kv::testing
