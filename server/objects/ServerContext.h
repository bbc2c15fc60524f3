// ServerContext: what every session of one application server shares —
// where the storage is, the declared catalogue of the company databases,
// and a connection to the system database for checking credentials.
//
// MakeWireServerConfig turns it into the configuration of the wire server
// (the daemon's TCP server and the in-process server of "127.0.0.1"
// alike): the authenticator that checks session credentials, and the
// classes a client may create:
//   "MarnoSrv.Class1"   the application-server object (MarnoSrv.h)
//   "TransManager.TxnManager"  confirming documents: DoIt2, DoCheck
//                       (TxnManager.h)
//   "SignOff.Inbox"     deciding sign-off jobs: Pending, Job, Decide
//                       (SignOffInbox.h)
//   "F2WindowS.Class1"  the look-up connection's object (no members)
//   "Corvane.Messages"  the coded message texts: Text(code)
//   "Corvane.Session"   User(), Companies() (the granted companies as
//                       [CompanyID, database, name] rows), Programs() (the
//                       programs the user has a rights record of that
//                       grants something, as [code, name, rights mask]
//                       rows), LogOut()
//   "Corvane.Login"     the password login (LoginObject.h); the only class a
//                       login connection may create
#pragma once

#include <chrono>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>

#include "platform/wire/WireServerConfig.h"
#include "server/company/CompanySession.h"
#include "server/core/Sessions.h"
#include "server/storage/Catalogue.h"
#include "server/storage/StorageConfig.h"

namespace server {

// A service object bound to the company a MarnoSrv object connected to
// ("Com_Validator", "Com_Counter"), handed out by its CreateService.
struct CompanyServiceClass {
  std::string name;  // compared without regard to ASCII case
  std::function<platform::AutoObjectPtr(company::CompanySessionPtr)> create;
};

struct ServerSettings {
  storage::StorageConfig storage;
  // The tables of every company database (packet metadata comes from it).
  std::shared_ptr<const storage::Catalogue> companyCatalogue;
  // Accept the fixed test identity without a login (see Credential.h);
  // never on in an installation.
  bool allowTestIdentity = false;
  std::vector<CompanyServiceClass> companyServices{};
  // How long a session lives without a call, and at most.
  SessionLimits sessions{};
  // Server objects ("MarnoSrv.Class1") one login session may hold at once;
  // each has at most one storage connection (on PostgreSQL one more for
  // its sandboxed queries), so this bounds a session's connections too.
  std::size_t maxObjectsPerSession = 32;
  // Failed-login counters kept at most; past it the least recently used go.
  std::size_t maxLoginCounters = 10000;
  // The key of the stand-in salts of unknown users (hex); empty: the
  // secret kept in the system database, shared by every server process.
  std::string loginSecret{};
  // The address of the host's job pages ("http://..." or "https://...",
  // no trailing "/"): the web-service relay ("CallWebService") answers
  // <jobPageBase>/signoff/job?id=N. Empty: the relay refuses.
  std::string jobPageBase{};
};

// What the authenticator found out about a connection.
struct SessionIdentity {
  UserIdentity user;      // empty for a login connection
  std::string token;      // the session's token
  std::string loginUser;  // a login connection: the user who logs in
  std::string address;    // the client's address; empty in-process
  bool LoginOnly() const { return !loginUser.empty(); }
};

class ServerContext {
 public:
  explicit ServerContext(ServerSettings settings);
  const ServerSettings& Settings() const { return settings_; }
  const storage::Catalogue& CompanyCatalogue() const;

  // Logs a user in on the system database (the host's in-process login,
  // address empty), counting failures like the login over the network.
  LoginResult LogIn(std::string_view userId, std::string_view password, std::string_view address = {});

  // Repeated failed logins are counted per client address and user:
  // after kMaxFailedLogins of them, each within kLoginLockout of the last,
  // that user's logins from that address are refused for kLoginLockout,
  // whatever the password; other addresses are not affected, so nobody
  // locks a user out from elsewhere. An address is also locked, for every
  // user, after kMaxFailedLoginsPerAddress failures (guessing across user
  // codes). Only counters are kept, under a hash of address and user, at
  // most ServerSettings::maxLoginCounters of them.
  static constexpr int kMaxFailedLogins = 5;
  static constexpr int kMaxFailedLoginsPerAddress = 30;
  static constexpr std::chrono::seconds kLoginLockout{60};
  bool LoginLocked(std::string_view userId, std::string_view address);
  void LoginFailed(std::string_view userId, std::string_view address);
  void LoginSucceeded(std::string_view userId, std::string_view address);
  std::size_t LoginCounters();

  // Counts a server object of the identity's session until the handle
  // goes; raises EServerRefusal when the session holds
  // ServerSettings::maxObjectsPerSession already.
  static std::shared_ptr<void> TakeObjectSlot(std::shared_ptr<ServerContext> context,
                                              const SessionIdentity& identity);

  // The salt a login challenge shows for a user without a verifier.
  std::string StandInSalt(std::string_view userId);
  // The user of a session token while the session is open (within
  // ServerSettings::sessions).
  std::optional<UserIdentity> LiveSessionUser(storage::Connection& db, std::string_view token) const;
  // Raises EServerRefusal (kSessionEnded) unless the session of the token
  // is open; nothing for the fixed test identity (no token).
  void RequireLiveSession(storage::Connection& db, std::string_view token) const;

  // A new connection to the storage (one per server object).
  std::unique_ptr<storage::Connection> OpenConnection() const;

  // Brings a company database to the company catalogue's schema version
  // (an older database gets the columns added since), once per database
  // and process; on the connection of the first session that uses it.
  void UpgradeCompanySchema(storage::Connection& db, const std::string& database);

  // Runs work on the shared system connection, one caller at a time; the
  // connection is opened again after it was lost.
  template <typename F>
  auto WithSystem(F&& work) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!system_) system_ = OpenConnection();
    try {
      return work(*system_);
    } catch (...) {
      system_.reset();
      throw;
    }
  }

 private:
  ServerSettings settings_;
  std::mutex mutex_;
  std::unique_ptr<storage::Connection> system_;
  std::mutex schemaMutex_;
  std::set<std::string> upgraded_;  // company databases at the catalogue's version
  struct Failures {
    int count = 0;
    std::chrono::steady_clock::time_point last{};
    std::chrono::steady_clock::time_point lockedUntil{};
    std::list<std::string>::iterator order;
  };
  bool Locked(const std::string& key, std::chrono::steady_clock::time_point now);
  void Count(const std::string& key, int limit, std::chrono::steady_clock::time_point now);
  std::mutex loginMutex_;
  std::unordered_map<std::string, Failures> failures_;  // by hash of address and user
  std::list<std::string> failureOrder_;                 // most recent first
  std::string loginSecret_;
  std::mutex objectsMutex_;
  std::unordered_map<std::string, std::size_t> objects_;  // open server objects by session
};

// The text of a call refused because its session ended (log-out, expiry).
inline constexpr const char* kSessionEnded = "The session has ended; log in again.";

// The text of a login refused after too many failures.
inline constexpr const char* kLoginLockedOut = "Too many failed logins for this user; try again in a minute.";

// The program rights mask (platform/component/ProgramController.h bits) of a
// POWER_DATA text: its fourth comma field by 1-based character, "Y"
// granting: 1 query, 2 edit, 3 delete, 4 confirm, 5 cancel confirmation,
// 6 print, 9 add, 12 void.
int ProgramRightsMask(std::string_view powerData);

std::shared_ptr<const platform::WireServerConfig> MakeWireServerConfig(std::shared_ptr<ServerContext> context);

// Makes the server reachable in this process under the address
// "127.0.0.1" (platform::SetInProcessServer); nullptr removes it.
void InstallInProcessServer(std::shared_ptr<ServerContext> context);

}  // namespace server
