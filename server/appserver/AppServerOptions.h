// AppServerOptions: what the daemon corvane-appserver runs with, from
// CorvaneS.ini and the command line (the command line wins).
//
// CorvaneS.ini (process code page):
//   [DBE Setting]    MainDBType   SQLITE (default) or POSTGRESQL
//                    MainDBName   SQLite: the system database file, relative
//                                 to the folder of CorvaneS.ini; PostgreSQL:
//                                 a libpq connection string or URL
//                    MainCommandTimeOut  busy time-out in seconds (default 5)
//   [DBPasswordCtrl] ServerPort   the port to listen on (default 211)
//                    ListenAddress the address to listen on (default 0.0.0.0)
//                    Workers      worker threads (default 4)
//                    ConnectionsPerAddress  connections one client address
//                                 may hold (default 64)
//                    UnauthenticatedConnections  connections before their
//                                 login, in all (default 128)
//                    IdleMinutes  an idle connection is closed (default 30)
//                    CallsPerSession  workers one session's calls may hold
//                                 at a time (default 2)
//                    TrustedProxies  load balancers (addresses, comma-
//                                 separated) whose connections begin with a
//                                 PROXY line naming the client (none)
// Those four, when absent, keep the wire server's defaults
// (WireTcpServerOptions).
//   [Limits]         QueryTimeOut  seconds a client-built statement may run
//                                  (default 10, 1..20: well below the 30 s
//                                  a client waits for its call)
//                    MaxResultRows rows of one result (default 100000)
//                    MaxResultMB   megabytes of one result (default 32)
//                    MaxObjects    server objects per login session
//                                  (default 32, 1..256)
//                    SessionIdleMinutes  a session ends after this long
//                                  without a call (default 480)
//                    SessionMaxAgeHours  and this long after its login
//                                  (default 24)
// Other database types of the file (MSSQL, ORACLE, DB2) are refused with a
// clear message.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "server/storage/StorageConfig.h"

namespace server {

struct AppServerOptions {
  std::string configFile;  // UTF-8 path of CorvaneS.ini
  storage::StorageConfig storage;
  std::string address = "0.0.0.0";
  unsigned short port = 211;
  int workers = 4;
  // Limits of the wire server; 0 keeps its default.
  int connectionsPerAddress = 0;
  int unauthenticatedConnections = 0;
  int idleMinutes = 0;
  int callsPerSession = 0;
  std::vector<std::string> trustedProxies;
  bool allowTestIdentity = false;
  // storage.sandbox holds the time-out and the result bounds.
  int maxObjectsPerSession = 32;
  std::chrono::minutes sessionIdle{480};
  std::chrono::hours sessionMaxAge{24};
  // The address of the host's sign-off job pages ("http://..." or
  // "https://..."), which the web-service relay answers; "" switches the
  // relay off.
  std::string jobPageBase;
};

struct AppServerOptionsResult {
  std::optional<AppServerOptions> options;
  std::string message;  // the problem, or the help text
  int exitCode = 0;
};

// Parses the command line (argv[0] included) and reads the configuration
// file it names (default: CorvaneS.ini in the working folder; a missing
// file leaves the defaults).
AppServerOptionsResult ParseAppServerOptions(const std::vector<std::string>& args);

}  // namespace server
