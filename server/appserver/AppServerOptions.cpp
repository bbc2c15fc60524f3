/*
 * Builds the application server's settings from command-line options layered over its INI file. An
 * option given on the command line wins; otherwise the matching key is read from the file, with a
 * fallback default when the key is missing. Parse errors and help requests come back as a message
 * and an exit code instead of options. An unsupported engine, a missing PostgreSQL target, a bad
 * file port or a job page address that is not a web address is refused with exit code 2. Most
 * numeric file values are clamped into the same ranges that the command-line checks enforce.
 */
#include "server/appserver/AppServerOptions.h"

#include <CLI/CLI.hpp>
#include <filesystem>

#include "platform/core/IniFile.h"

namespace server {

namespace {

std::string Read(const platform::TIniFile& ini, const char* section, const char* key, const char* fallback) {
  // INI values come back as AnsiString and are converted to UTF-8 for the options.
  return ini.ReadString(section, key, fallback).ToUtf8();
}

}  // namespace

AppServerOptionsResult ParseAppServerOptions(const std::vector<std::string>& args) {
  CLI::App app{"corvane-appserver: the application server (one session per connection)", "corvane-appserver"};
  AppServerOptions o;
  o.configFile = "CorvaneS.ini";
  // Held as optionals so that an option left out can be told apart and the INI value used instead.
  std::optional<std::string> engine, database, address, jobPageBase;
  std::optional<int> port, workers, queryTimeout, maxRows, maxMegabytes, maxObjects, idleMinutes, ageHours;
  app.add_option("-c,--config", o.configFile, "the server's CorvaneS.ini");
  app.add_option("-e,--engine", engine, "SQLITE or POSTGRESQL (overrides MainDBType)");
  app.add_option("-d,--database", database, "SQLite file or PostgreSQL connection (overrides MainDBName)");
  app.add_option("-a,--address", address, "address to listen on (overrides ListenAddress)");
  app.add_option("-p,--port", port, "port to listen on (overrides ServerPort)")->check(CLI::Range(0, 65535));
  app.add_option("-w,--workers", workers, "worker threads")->check(CLI::Range(1, 256));
  app.add_option("--query-timeout", queryTimeout, "seconds a client-built statement may run (overrides QueryTimeOut)")
      ->check(CLI::Range(1, 20));
  app.add_option("--max-result-rows", maxRows, "rows of one result (overrides MaxResultRows)")
      ->check(CLI::Range(1, 10000000));
  app.add_option("--max-result-mb", maxMegabytes, "megabytes of one result (overrides MaxResultMB)")
      ->check(CLI::Range(1, 4096));
  app.add_option("--max-objects", maxObjects, "server objects per session (overrides MaxObjects)")
      ->check(CLI::Range(1, 256));
  app.add_option("--session-idle-minutes", idleMinutes, "minutes a session lives without a call")
      ->check(CLI::Range(1, 100000));
  app.add_option("--session-max-age-hours", ageHours, "hours a session lives at most")->check(CLI::Range(1, 10000));
  app.add_option("--job-page-base", jobPageBase,
                 "http(s) address of the host's sign-off job pages (overrides JobPageBase)");
  app.add_flag("--allow-test-identity", o.allowTestIdentity,
               "accept the fixed test identity without a login (never in an installation)");
  // CLI11's vector parse takes arguments last-first, so they are reversed, and the program name,
  // now at the back, is dropped.
  std::vector<std::string> rest(args.rbegin(), args.rend());
  if (!rest.empty()) rest.pop_back();  // the program name
  try {
    app.parse(rest);
  } catch (const CLI::ParseError& e) {
    AppServerOptionsResult r;
    r.exitCode = e.get_exit_code();
    // A help request also arrives as a ParseError; the message is then the help text, with CLI11's
    // exit code for it.
    r.message = e.get_name() == "CallForHelp" ? app.help() : std::string(e.what());
    return r;
  }

  std::filesystem::path file(o.configFile);
  // The config file's folder anchors a relative SQLite path; a bare file name means the current
  // folder.
  std::string folder = file.has_parent_path() ? file.parent_path().string() : std::string(".");
  platform::TIniFile ini(platform::AnsiString::FromUtf8(o.configFile));
  std::string type = engine.value_or(Read(ini, "DBE Setting", "MainDBType", "SQLITE"));
  std::optional<storage::Engine> kind = storage::ParseEngine(type);
  if (!kind)
    return {std::nullopt, "The database type \"" + type + "\" is not supported; use SQLITE or POSTGRESQL.", 2};
  o.storage.engine = *kind;
  o.storage.target = database.value_or(Read(ini, "DBE Setting", "MainDBName", ""));
  if (o.storage.target.empty()) {
    if (*kind == storage::Engine::Postgres)
      return {std::nullopt, "No PostgreSQL database is configured (MainDBName or --database).", 2};
    // The default SQLite file is placed beside the config file by the next step: -c
    // /etc/cv/CorvaneS.ini gives /etc/cv/corvane.db.
    o.storage.target = "corvane.db";
  }
  if (*kind == storage::Engine::Sqlite && std::filesystem::path(o.storage.target).is_relative())
    o.storage.target = (std::filesystem::path(folder) / o.storage.target).string();
  int seconds = ini.ReadInteger("DBE Setting", "MainCommandTimeOut", 5);
  // The file's default of 3000 was meant for another engine: a writer
  // waits for a lock at most a minute.
  o.storage.busyTimeout = std::chrono::seconds(std::clamp(seconds, 1, 60));
  o.address = address.value_or(Read(ini, "DBPasswordCtrl", "ListenAddress", "0.0.0.0"));
  // A command-line port was already range-checked; the file's port is checked here and refused
  // rather than clamped.
  int p = port.value_or(ini.ReadInteger("DBPasswordCtrl", "ServerPort", 211));
  if (p < 0 || p > 65535) return {std::nullopt, "The server port " + std::to_string(p) + " is not a port number.", 2};
  o.port = static_cast<unsigned short>(p);
  // A workers value given on the command line was range-checked by CLI11; only the file's value is
  // clamped.
  o.workers = workers.value_or(std::clamp(ini.ReadInteger("DBPasswordCtrl", "Workers", 4), 1, 256));
  // Out-of-range values of the file are brought into range, as above.
  auto limit = [&](const std::optional<int>& given, const char* key, int fallback, int low, int high) {
    return given.value_or(std::clamp(ini.ReadInteger("Limits", key, fallback), low, high));
  };
  o.storage.sandbox.timeout = std::chrono::seconds(limit(queryTimeout, "QueryTimeOut", 10, 1, 20));
  o.storage.sandbox.maxRows = static_cast<std::size_t>(limit(maxRows, "MaxResultRows", 100000, 1, 10000000));
  // Shifting megabytes left by 20 gives bytes: 32 becomes 33554432.
  o.storage.sandbox.maxBytes = static_cast<std::size_t>(limit(maxMegabytes, "MaxResultMB", 32, 1, 4096)) << 20;
  o.maxObjectsPerSession = limit(maxObjects, "MaxObjects", 32, 1, 256);
  o.sessionIdle = std::chrono::minutes(limit(idleMinutes, "SessionIdleMinutes", 480, 1, 100000));
  o.sessionMaxAge = std::chrono::hours(limit(ageHours, "SessionMaxAgeHours", 24, 1, 10000));
  // These four keys have no command-line option, and zero is within each range.
  o.connectionsPerAddress = std::clamp(ini.ReadInteger("DBPasswordCtrl", "ConnectionsPerAddress", 0), 0, 65536);
  o.unauthenticatedConnections = std::clamp(ini.ReadInteger("DBPasswordCtrl", "UnauthenticatedConnections", 0), 0, 65536);
  o.idleMinutes = std::clamp(ini.ReadInteger("DBPasswordCtrl", "IdleMinutes", 0), 0, 7 * 24 * 60);
  o.callsPerSession = std::clamp(ini.ReadInteger("DBPasswordCtrl", "CallsPerSession", 0), 0, 256);
  // Load balancers that announce their clients' addresses, comma-separated.
  std::string proxies = Read(ini, "DBPasswordCtrl", "TrustedProxies", "");
  // The loop also runs when start equals the size, so a trailing comma still ends cleanly. Each
  // item is trimmed of spaces and tabs, and empty items are skipped: " a, ,b," gives a and b.
  for (std::size_t start = 0; start <= proxies.size();) {
    std::size_t comma = proxies.find(',', start);
    if (comma == std::string::npos) comma = proxies.size();
    std::string item = proxies.substr(start, comma - start);
    item.erase(0, item.find_first_not_of(" \t"));
    item.erase(item.find_last_not_of(" \t") + 1);
    if (!item.empty()) o.trustedProxies.push_back(item);
    start = comma + 1;
  }
  o.jobPageBase = jobPageBase.value_or(Read(ini, "DBPasswordCtrl", "JobPageBase", ""));
  // Trailing slashes and blanks are stripped; an all-blank value becomes empty and is then
  // accepted as no address.
  o.jobPageBase.erase(o.jobPageBase.find_last_not_of(" \t/") + 1);
  o.jobPageBase.erase(0, o.jobPageBase.find_first_not_of(" \t"));
  // The relay answers this address to every client: only a web address.
  if (!o.jobPageBase.empty()) {
    const std::string& b = o.jobPageBase;
    bool web = (b.rfind("http://", 0) == 0 && b.size() > 7) || (b.rfind("https://", 0) == 0 && b.size() > 8);
    if (!web || b.find_first_of(" \t\r\n\"<>") != std::string::npos)
      return {std::nullopt, "The job page address \"" + b + "\" is not an http or https address.", 2};
  }
  return {o, {}, 0};
}

}  // namespace server
