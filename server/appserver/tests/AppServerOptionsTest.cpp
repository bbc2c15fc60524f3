/*
 * Tests ParseAppServerOptions through tables of cases that each write a CorvaneS.ini in a
 * temporary folder, point --config at it and append the case's own arguments. Each case checks
 * success or failure, and on success the resulting options. The cases cover file settings against
 * command-line options, the checking of the job page address, the limits with their range
 * handling, and the wire-server limits that stay 0 when absent.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "testing/TestSupport.h"
#include "server/appserver/AppServerOptions.h"

namespace server {
namespace {

TEST(AppServerOptions, FileAndCommandLine) {
  platform::testing::TempFolder folder;
  std::string ini = folder.File("CorvaneS.ini");
  // Cases that must fail use only the name, file and arguments. The default SQLite target,
  // corvane.db, and relative MainDBName values resolve into the folder of the configuration file.
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> args;
    bool ok;
    storage::Engine engine;
    std::string target;
    unsigned short port;
    std::string address;
  } cases[] = {
      {"defaults", "", {}, true, storage::Engine::Sqlite, folder.File("corvane.db"), 211, "0.0.0.0"},
      {"file settings", "[DBE Setting]\nMainDBType=POSTGRESQL\nMainDBName=host=db dbname=erp\n"
                        "[DBPasswordCtrl]\nServerPort=2110\nListenAddress=10.0.0.5\n",
       {}, true, storage::Engine::Postgres, "host=db dbname=erp", 2110, "10.0.0.5"},
      {"relative SQLite file beside the configuration", "[DBE Setting]\nMainDBType=sqlite\nMainDBName=data/sys.db\n",
       {}, true, storage::Engine::Sqlite, folder.File("data/sys.db"), 211, "0.0.0.0"},
      {"command line wins", "[DBPasswordCtrl]\nServerPort=2110\n", {"--port", "0", "--address", "127.0.0.2"}, true,
       storage::Engine::Sqlite, folder.File("corvane.db"), 0, "127.0.0.2"},
      {"database type of another engine", "[DBE Setting]\nMainDBType=MSSQL\n", {}, false, {}, "", 0, ""},
      {"PostgreSQL without a database", "[DBE Setting]\nMainDBType=POSTGRESQL\n", {}, false, {}, "", 0, ""},
      {"port out of range", "[DBPasswordCtrl]\nServerPort=70000\n", {}, false, {}, "", 0, ""},
      {"unknown option", "", {"--frobnicate"}, false, {}, "", 0, ""},
  };
  for (const Case& c : cases) {
    // trunc empties what the previous case wrote, so an empty case file leaves every default in
    // place.
    std::ofstream(ini, std::ios::trunc) << c.file;
    // argv[0] comes first, as the parser expects it. The case's arguments follow --config, so in
    // "command line wins" --port 0 overrides the file's 2110.
    std::vector<std::string> args{"corvane-appserver", "--config", ini};
    args.insert(args.end(), c.args.begin(), c.args.end());
    AppServerOptionsResult r = ParseAppServerOptions(args);
    // ASSERT ends the whole test at the first case whose success differs, since the checks below
    // would otherwise read an empty optional.
    ASSERT_EQ(r.options.has_value(), c.ok) << c.name << ": " << r.message;
    if (!c.ok) {
      // A refusal must come with a message and a non-zero exit code, because main prints the
      // message to standard error and returns that code.
      EXPECT_FALSE(r.message.empty()) << c.name;
      EXPECT_NE(r.exitCode, 0) << c.name;
      continue;
    }
    EXPECT_EQ(r.options->storage.engine, c.engine) << c.name;
    EXPECT_EQ(r.options->storage.target, c.target) << c.name;
    EXPECT_EQ(r.options->port, c.port) << c.name;
    EXPECT_EQ(r.options->address, c.address) << c.name;
  }
}

// The relay's job page address: from the file or the command line, only
// http and https, its trailing "/" dropped.
TEST(AppServerOptions, JobPageBase) {
  platform::testing::TempFolder folder;
  std::string ini = folder.File("CorvaneS.ini");
  struct Case {
    std::string file;
    std::vector<std::string> args;
    bool ok;
    std::string base;
  } cases[] = {
      {"", {}, true, ""},
      {"[DBPasswordCtrl]\nJobPageBase=https://erp.example/corvane/\n", {}, true, "https://erp.example/corvane"},
      {"[DBPasswordCtrl]\nJobPageBase=https://erp.example\n", {"--job-page-base", "http://10.0.0.5:8080"}, true,
       "http://10.0.0.5:8080"},
      {"[DBPasswordCtrl]\nJobPageBase=file:///etc/passwd\n", {}, false, ""},
      {"", {"--job-page-base", "javascript:alert(1)"}, false, ""},
      {"", {"--job-page-base", "https://"}, false, ""},
      {"", {"--job-page-base", "https://a.example/\"><x"}, false, ""},
  };
  for (const Case& c : cases) {
    std::ofstream(ini, std::ios::trunc) << c.file;
    std::vector<std::string> args{"corvane-appserver", "--config", ini};
    args.insert(args.end(), c.args.begin(), c.args.end());
    AppServerOptionsResult r = ParseAppServerOptions(args);
    ASSERT_EQ(r.options.has_value(), c.ok) << c.file << r.message;
    if (c.ok) EXPECT_EQ(r.options->jobPageBase, c.base);
  }
}

TEST(AppServerOptions, Limits) {
  platform::testing::TempFolder folder;
  std::string ini = folder.File("CorvaneS.ini");
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> args;
    // Expected values are in the units of the settings: seconds, rows, megabytes, objects, minutes
    // and hours.
    int timeoutSeconds, maxRows, megabytes, objects, idleMinutes, ageHours;
  } cases[] = {
      {"defaults", "", {}, 10, 100000, 32, 32, 480, 24},
      {"file", "[Limits]\nQueryTimeOut=5\nMaxResultRows=500\nMaxResultMB=2\nMaxObjects=4\nSessionIdleMinutes=30\n"
               "SessionMaxAgeHours=12\n", {}, 5, 500, 2, 4, 30, 12},
      {"file values brought into range", "[Limits]\nQueryTimeOut=3000\nMaxObjects=0\n", {}, 20, 100000, 32, 1, 480, 24},
      {"command line wins", "[Limits]\nQueryTimeOut=5\n",
       {"--query-timeout", "15", "--max-result-rows", "7", "--max-result-mb", "1", "--max-objects", "2",
        "--session-idle-minutes", "9", "--session-max-age-hours", "3"},
       15, 7, 1, 2, 9, 3},
  };
  for (const Case& c : cases) {
    std::ofstream(ini, std::ios::trunc) << c.file;
    std::vector<std::string> args{"corvane-appserver", "--config", ini};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Out-of-range file values are brought into range (QueryTimeOut 3000 becomes 20, MaxObjects 0
    // becomes 1), while --query-timeout 30 on the command line is refused outright, as the check
    // after the loop shows.
    AppServerOptionsResult r = ParseAppServerOptions(args);
    ASSERT_TRUE(r.options) << c.name << ": " << r.message;
    const AppServerOptions& o = *r.options;
    EXPECT_EQ(o.storage.sandbox.timeout, std::chrono::seconds(c.timeoutSeconds)) << c.name;
    EXPECT_EQ(o.storage.sandbox.maxRows, static_cast<std::size_t>(c.maxRows)) << c.name;
    // maxBytes is held in bytes, the megabytes shifted left by 20; for example, MaxResultMB=2
    // gives 2097152.
    EXPECT_EQ(o.storage.sandbox.maxBytes, static_cast<std::size_t>(c.megabytes) << 20) << c.name;
    EXPECT_EQ(o.maxObjectsPerSession, c.objects) << c.name;
    EXPECT_EQ(o.sessionIdle, std::chrono::minutes(c.idleMinutes)) << c.name;
    EXPECT_EQ(o.sessionMaxAge, std::chrono::hours(c.ageHours)) << c.name;
  }
  // A time-out as long as the client's patience is refused on the command line.
  EXPECT_FALSE(ParseAppServerOptions({"corvane-appserver", "--config", ini, "--query-timeout", "30"}).options);
}

TEST(AppServerOptions, WireLimitsFromTheFile) {
  platform::testing::TempFolder folder;
  std::string ini = folder.File("CorvaneS.ini");
  std::ofstream(ini) << "[DBPasswordCtrl]\nConnectionsPerAddress=20\nUnauthenticatedConnections=40\n"
                        "IdleMinutes=90\nCallsPerSession=3\nTrustedProxies= 10.0.0.5 ,,10.0.0.6\n";
  AppServerOptionsResult r = ParseAppServerOptions({"corvane-appserver", "--config", ini});
  ASSERT_TRUE(r.options) << r.message;
  EXPECT_EQ(r.options->connectionsPerAddress, 20);
  EXPECT_EQ(r.options->unauthenticatedConnections, 40);
  EXPECT_EQ(r.options->idleMinutes, 90);
  EXPECT_EQ(r.options->callsPerSession, 3);
  EXPECT_EQ(r.options->trustedProxies, (std::vector<std::string>{"10.0.0.5", "10.0.0.6"}));
  // Absent: 0, the wire server's own default.
  std::ofstream(ini, std::ios::trunc) << "";
  // The emptied file shows that absent wire limits stay 0, which main leaves to the wire server's
  // defaults.
  r = ParseAppServerOptions({"corvane-appserver", "--config", ini});
  ASSERT_TRUE(r.options) << r.message;
  EXPECT_EQ(r.options->connectionsPerAddress, 0);
  EXPECT_EQ(r.options->callsPerSession, 0);
  EXPECT_TRUE(r.options->trustedProxies.empty());
}

}  // namespace
}  // namespace server
