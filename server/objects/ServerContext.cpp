/*
 * Holds the server-wide state and builds the wire configuration that authenticates connections and
 * creates the session objects. The authenticate callback turns a credential of the form "S1
 * <token>", "L1 <user>" or, when allowed, "T1 <user>" into a SessionIdentity kept on the wire
 * session. Each class factory then reads that identity: most require a logged-in user, while
 * Corvane.Login requires a login-only connection. ServerContext keeps three stores, each under its
 * own mutex: failed-login counters with timed lockouts in a bounded least-recently-used list,
 * open-object counts per session, and the company databases already upgraded. Session objects
 * check on each call that their token still names a live session.
 */
#include "server/objects/ServerContext.h"

#include <algorithm>

#include "platform/core/DispatchTable.h"
#include "platform/component/ProgramController.h"
#include "platform/wire/InProcessServer.h"
#include "server/core/DbText.h"
#include "server/core/PasswordHash.h"
#include "server/core/SystemData.h"
#include "server/objects/Credential.h"
#include "server/objects/LoginObject.h"
#include "server/objects/MarnoSrv.h"
#include "server/objects/SignOffInbox.h"
#include "server/objects/TxnManager.h"
#include "server/storage/OpenStorage.h"

namespace server {

namespace {

// The look-up connection's object: the module only connects it.
class F2WindowS : public platform::Dispatchable<F2WindowS> {
 public:
  static const platform::DispatchTable<F2WindowS>& AutomationMembers() {
    // Registers the class name with an empty member table.
    static const auto table = platform::DispatchTable<F2WindowS>("F2WindowS.Class1");
    return table;
  }
};

// "Corvane.Messages": Text(code) -> the coded message text, "" when none.
// Raises when the session of an identity has ended (log-out, expiry).
void RequireLive(ServerContext& context, const SessionIdentity& identity) {
  if (identity.token.empty()) return;  // the fixed test identity: no row to read
  // RequireLiveSession throws EServerRefusal when the token no longer has a live session, so the
  // calling method stops before it reads anything.
  context.WithSystem([&](storage::Connection& db) {
    context.RequireLiveSession(db, identity.token);
    return 0;
  });
}

class Messages : public platform::Dispatchable<Messages> {
 public:
  Messages(std::shared_ptr<ServerContext> context, SessionIdentity identity)
      : context_(std::move(context)), identity_(std::move(identity)) {}
  static const platform::DispatchTable<Messages>& AutomationMembers() {
    static const auto table = platform::DispatchTable<Messages>("Corvane.Messages").Method("Text", &Messages::Text);
    return table;
  }
  // The code is converted with ToDb for the lookup, and the text comes back through FromDb; an
  // unknown code yields "".
  platform::AnsiString Text(const platform::AnsiString& code) {
    RequireLive(*context_, identity_);
    auto text = context_->WithSystem([&](storage::Connection& db) { return MessageText(db, ToDb(code)); });
    return FromDb(text.value_or(""));
  }

 private:
  std::shared_ptr<ServerContext> context_;
  SessionIdentity identity_;
};

// "Corvane.Session": the logged-in user, the companies granted to them,
// and the log-out.
class SessionObject : public platform::Dispatchable<SessionObject> {
 public:
  SessionObject(std::shared_ptr<ServerContext> context, SessionIdentity identity)
      : context_(std::move(context)), identity_(std::move(identity)) {}
  static const platform::DispatchTable<SessionObject>& AutomationMembers() {
    static const auto table = platform::DispatchTable<SessionObject>("Corvane.Session")
                                  .Method("User", &SessionObject::User)
                                  .Method("Companies", &SessionObject::Companies)
                                  .Method("Programs", &SessionObject::Programs)
                                  .Method("LogOut", &SessionObject::LogOut);
    return table;
  }
  // [UserID, user name, user group]
  platform::Variant User() {
    RequireLive(*context_, identity_);
    const UserIdentity& u = identity_.user;
    return platform::VarArrayOf({platform::Variant(FromDb(u.userId)), platform::Variant(FromDb(u.userName)),
                                 platform::Variant(FromDb(u.userGroup))});
  }
  // One [CompanyID, database, company name] per granted company.
  platform::Variant Companies() {
    RequireLive(*context_, identity_);
    // Reads the grants from the system database on every call, so newly granted or withdrawn
    // companies show at once.
    auto entries = context_->WithSystem([&](storage::Connection& db) { return GrantedCompanies(db, identity_.user.userId); });
    std::vector<platform::Variant> out;
    for (const CompanyEntry& e : entries)
      out.push_back(platform::VarArrayOf({platform::Variant(FromDb(e.companyId)), platform::Variant(FromDb(e.database)),
                                          platform::Variant(FromDb(e.companyName))}));
    return platform::VarArrayOf(std::move(out));
  }
  // One [program code, program name, rights mask] per defined program the
  // user has a rights record of that grants something, by program code
  // (the host's menu).
  platform::Variant Programs() {
    RequireLive(*context_, identity_);
    auto r = context_->WithSystem([&](storage::Connection& db) {
      // The join drops rights records of programs that SYS_PROGRAM does not define.
      return db.Execute(
          "SELECT P.PROGRAM, P.PROGRAM_NAME, R.POWER_DATA FROM SYS_RIGHTS R "
          "JOIN SYS_PROGRAM P ON P.PROGRAM = R.PROGRAM WHERE R.USER_ID = ? ORDER BY P.PROGRAM",
          {identity_.user.userId});
    });
    auto text = [&](std::size_t row, std::size_t column) {
      const storage::Value& v = r.rows[row][column];
      return v.IsNull() ? std::string() : v.AsText();
    };
    std::vector<platform::Variant> out;
    for (std::size_t i = 0; i < r.rows.size(); ++i) {
      // A NULL POWER_DATA reads as "" through text() and is decoded like any other value.
      int mask = ProgramRightsMask(text(i, 2));
      if (mask == 0) continue;  // a record that grants nothing opens nothing
      out.push_back(platform::VarArrayOf(
          {platform::Variant(FromDb(text(i, 0))), platform::Variant(FromDb(text(i, 1))), mask}));
    }
    return platform::VarArrayOf(std::move(out));
  }
  // Ends the session: connections presenting its token are refused from now.
  void LogOut() {
    // A test identity has no token and so no session row to end. Otherwise, once LogOut has run,
    // RequireLive fails for every object that holds this token.
    if (identity_.token.empty()) return;
    context_->WithSystem([&](storage::Connection& db) {
      server::LogOut(db, identity_.token);
      return 0;
    });
  }

 private:
  std::shared_ptr<ServerContext> context_;
  SessionIdentity identity_;
};

std::shared_ptr<SessionIdentity> IdentityOf(const platform::WireSessionContext& c) {
  // Casts back the identity that the authenticate callback below stores on the session.
  return std::static_pointer_cast<SessionIdentity>(c.identity);
}

// Objects of a session need a logged-in user; a login connection gets none.
SessionIdentity RequireSession(const platform::WireSessionContext& c) {
  auto identity = IdentityOf(c);
  // Refuses a connection without an identity, a login-only one, or one with an empty user id. The
  // identity is returned by value, so each object keeps its own copy.
  if (!identity || identity->LoginOnly() || identity->user.userId.empty())
    throw EServerRefusal("This connection has not logged in.");
  return *identity;
}

}  // namespace

int ProgramRightsMask(std::string_view powerData) {
  // Each pair maps a position checked by PowerDataGrants(powerData, 3, position) to a right bit;
  // positions that are not listed add nothing. For example, if only positions 1 and 9 grant, the
  // mask is kRightQuery | kRightAdd.
  static constexpr std::pair<int, int> kBits[] = {
      {1, platform::kRightQuery},   {2, platform::kRightEdit},      {3, platform::kRightDelete},
      {4, platform::kRightConfirm}, {5, platform::kRightUnConfirm}, {6, platform::kRightPrint},
      {9, platform::kRightAdd},     {12, platform::kRightInvalid}};
  int mask = 0;
  for (const auto& [position, bit] : kBits)
    if (PowerDataGrants(powerData, 3, position)) mask |= bit;
  return mask;
}

ServerContext::ServerContext(ServerSettings settings) : settings_(std::move(settings)) {}

void ServerContext::UpgradeCompanySchema(storage::Connection& db, const std::string& database) {
  const storage::Catalogue& catalogue = CompanyCatalogue();
  // An empty catalogue means there is no company schema to apply.
  if (catalogue.tables.empty()) return;
  std::lock_guard<std::mutex> lock(schemaMutex_);
  // The lock is held across ApplySchema, so concurrent first uses of one database wait for a
  // single upgrade. The database is marked only after the apply returns, so one that throws is
  // tried again next time.
  if (upgraded_.count(database)) return;
  // A database at or above the catalogue version is left untouched but still marked as done.
  if (db.SchemaVersion(database) < catalogue.version) db.ApplySchema(catalogue, database);
  upgraded_.insert(database);
}

const storage::Catalogue& ServerContext::CompanyCatalogue() const {
  // A static empty catalogue lets callers always receive a reference, even when no company
  // catalogue is configured.
  static const storage::Catalogue empty;
  return settings_.companyCatalogue ? *settings_.companyCatalogue : empty;
}

namespace {

// The counter keys: fixed-size whatever the user code sent.
std::string UserKey(std::string_view userId, std::string_view address) {
  // The user key includes the address, so one user's failures are counted separately for each
  // address; the "U" and "A" prefixes keep user keys apart from address keys.
  return Sha256Hex("U\n" + std::string(address) + "\n" + std::string(userId));
}
std::string AddressKey(std::string_view address) { return Sha256Hex("A\n" + std::string(address)); }

}  // namespace

bool ServerContext::Locked(const std::string& key, std::chrono::steady_clock::time_point now) {
  auto it = failures_.find(key);
  // A key that was never counted, or whose lockedUntil has passed, is not locked.
  return it != failures_.end() && now < it->second.lockedUntil;
}

void ServerContext::Count(const std::string& key, int limit, std::chrono::steady_clock::time_point now) {
  auto it = failures_.find(key);
  // The list is kept in most-recently-used order. A new key goes to the front and keeps its list
  // iterator; a known key is spliced to the front, which leaves that iterator valid.
  if (it == failures_.end()) {
    failureOrder_.push_front(key);
    it = failures_.emplace(key, Failures{}).first;
    it->second.order = failureOrder_.begin();
  } else {
    failureOrder_.splice(failureOrder_.begin(), failureOrder_, it->second.order);
  }
  Failures& f = it->second;
  if (now - f.last > kLoginLockout) f.count = 0;  // failures long apart do not add up
  f.last = now;
  // Reaching the limit starts a lockout of kLoginLockout from now and restarts the count. For
  // example, with a limit of 5, the fifth failure in the window locks the key.
  if (++f.count >= limit) {
    f.count = 0;
    f.lockedUntil = now + kLoginLockout;
  }
  // The cap is at least 2 so that the user key and the address key counted by one LoginFailed both
  // survive. The least recently touched keys are evicted from the back and lose their count and
  // any lockout.
  std::size_t cap = std::max<std::size_t>(settings_.maxLoginCounters, 2);
  while (failures_.size() > cap) {
    failures_.erase(failureOrder_.back());
    failureOrder_.pop_back();
  }
}

bool ServerContext::LoginLocked(std::string_view userId, std::string_view address) {
  std::lock_guard<std::mutex> lock(loginMutex_);
  auto now = std::chrono::steady_clock::now();
  // A login is locked when either the user-and-address key or the address key is locked; an empty
  // address skips the address key.
  return Locked(UserKey(userId, address), now) || (!address.empty() && Locked(AddressKey(address), now));
}

void ServerContext::LoginFailed(std::string_view userId, std::string_view address) {
  std::lock_guard<std::mutex> lock(loginMutex_);
  auto now = std::chrono::steady_clock::now();
  Count(UserKey(userId, address), kMaxFailedLogins, now);
  // The address counter uses its own limit, kMaxFailedLoginsPerAddress, and is not reset by a
  // success.
  if (!address.empty()) Count(AddressKey(address), kMaxFailedLoginsPerAddress, now);
}

void ServerContext::LoginSucceeded(std::string_view userId, std::string_view address) {
  std::lock_guard<std::mutex> lock(loginMutex_);
  // Success clears only this user's key for this address, so failures spread over many users from
  // one address still build up toward the address lockout.
  auto it = failures_.find(UserKey(userId, address));
  if (it == failures_.end()) return;
  failureOrder_.erase(it->second.order);
  failures_.erase(it);
}

std::size_t ServerContext::LoginCounters() {
  std::lock_guard<std::mutex> lock(loginMutex_);
  return failures_.size();
}

std::string ServerContext::StandInSalt(std::string_view userId) {
  std::string secret;
  {
    std::lock_guard<std::mutex> lock(loginMutex_);
    // The configured secret is copied once under the lock.
    if (loginSecret_.empty() && !settings_.loginSecret.empty()) loginSecret_ = settings_.loginSecret;
    secret = loginSecret_;
  }
  if (secret.empty()) {
    // Without a configured secret, the shared "login-salt" secret is read from the system database
    // outside the lock, so loginMutex_ is not held during the database call; the value is then
    // cached.
    secret = WithSystem([](storage::Connection& db) { return SharedSecret(db, "login-salt"); });
    std::lock_guard<std::mutex> lock(loginMutex_);
    loginSecret_ = secret;
  }
  return server::StandInSalt(secret, userId);
}

std::shared_ptr<void> ServerContext::TakeObjectSlot(std::shared_ptr<ServerContext> context,
                                                    const SessionIdentity& identity) {
  // A session is keyed by the hash of its token. The test identity has no token and is keyed by
  // user id, so all test connections of one user share one count.
  std::string key = identity.token.empty() ? "T\n" + identity.user.userId : Sha256Hex(identity.token);
  std::size_t cap = context->settings_.maxObjectsPerSession;
  {
    std::lock_guard<std::mutex> lock(context->objectsMutex_);
    std::size_t& open = context->objects_[key];
    // A cap of 0 means there is no limit.
    if (cap && open >= cap) {
      if (open == 0) context->objects_.erase(key);
      throw EServerRefusal("This session holds " + std::to_string(open) +
                           " server objects, as many as one session may; close some first.");
    }
    ++open;
  }
  // The returned pointer holds no object; its deleter runs when the last copy goes. It lowers the
  // count and removes the entry at zero, and it captures the context so the counts outlive the
  // object.
  return std::shared_ptr<void>(nullptr, [context, key](void*) {
    std::lock_guard<std::mutex> lock(context->objectsMutex_);
    auto it = context->objects_.find(key);
    if (it != context->objects_.end() && --it->second == 0) context->objects_.erase(it);
  });
}

std::optional<UserIdentity> ServerContext::LiveSessionUser(storage::Connection& db, std::string_view token) const {
  return SessionUser(db, token, settings_.sessions);
}

void ServerContext::RequireLiveSession(storage::Connection& db, std::string_view token) const {
  // An empty token, as on the test identity, always passes.
  if (!token.empty() && !LiveSessionUser(db, token)) throw EServerRefusal(kSessionEnded);
}

LoginResult ServerContext::LogIn(std::string_view userId, std::string_view password, std::string_view address) {
  // A locked login answers kLoginLockedOut without checking the password and without counting
  // another failure.
  if (LoginLocked(userId, address)) return {false, {}, kLoginLockedOut};
  LoginResult r = WithSystem([&](storage::Connection& db) { return server::LogIn(db, userId, password); });
  if (r.ok) LoginSucceeded(userId, address);
  else LoginFailed(userId, address);
  return r;
}

std::unique_ptr<storage::Connection> ServerContext::OpenConnection() const {
  return storage::OpenStorage(settings_.storage);
}

std::shared_ptr<const platform::WireServerConfig> MakeWireServerConfig(std::shared_ptr<ServerContext> context) {
  auto config = std::make_shared<platform::WireServerConfig>();
  config->authenticate = [context](platform::WireSessionContext& session) {
    const std::string& credential = session.credential;
    auto identity = std::make_shared<SessionIdentity>();
    // "S1 " must name a live session now. "L1 " needs a non-empty user and only marks the
    // connection provisional. "T1 " is honoured only when allowTestIdentity is set and otherwise
    // falls through to the refusal.
    if (credential.rfind("S1 ", 0) == 0) {
      identity->token = credential.substr(3);
      auto user = context->WithSystem([&](storage::Connection& db) { return context->LiveSessionUser(db, identity->token); });
      if (!user) throw EServerRefusal("The session is not valid (any more); log in again.");
      identity->user = *user;
    } else if (credential.rfind("L1 ", 0) == 0 && credential.size() > 3) {
      identity->loginUser = credential.substr(3);
      session.provisional = true;
    } else if (credential.rfind("T1 ", 0) == 0 && context->Settings().allowTestIdentity) {
      auto user = context->WithSystem([&](storage::Connection& db) { return FindUser(db, credential.substr(3)); });
      if (!user) throw EServerRefusal("There is no such test user.");
      identity->user = *user;
    } else {
      throw EServerRefusal("The connection presents no valid credential; log in first.");
    }
    // The peer address is kept for every kind of credential, so LoginObject can count failures per
    // address.
    identity->address = session.peerAddress;
    session.identity = identity;
    return true;
  };
  config->classes.push_back({"MarnoSrv.Class1", [context](const platform::WireSessionContext& c) {
                               return platform::AutoObjectPtr(std::make_shared<MarnoSrv>(context, RequireSession(c)));
                             }});
  config->classes.push_back({"TransManager.TxnManager", [context](const platform::WireSessionContext& c) {
                               return platform::AutoObjectPtr(std::make_shared<TxnManager>(context, RequireSession(c)));
                             }});
  config->classes.push_back({"SignOff.Inbox", [context](const platform::WireSessionContext& c) {
                               return platform::AutoObjectPtr(std::make_shared<SignOffInbox>(context, RequireSession(c)));
                             }});
  config->classes.push_back({"F2WindowS.Class1", [](const platform::WireSessionContext& c) {
                               RequireSession(c);
                               return platform::AutoObjectPtr(std::make_shared<F2WindowS>());
                             }});
  config->classes.push_back({"Corvane.Messages", [context](const platform::WireSessionContext& c) {
                               return platform::AutoObjectPtr(std::make_shared<Messages>(context, RequireSession(c)));
                             }});
  config->classes.push_back({"Corvane.Session", [context](const platform::WireSessionContext& c) {
                               return platform::AutoObjectPtr(std::make_shared<SessionObject>(context, RequireSession(c)));
                             }});
  config->classes.push_back({"Corvane.Login", [context](const platform::WireSessionContext& c) {
                               // Only a login-only identity may create this object; it receives
                               // the login user and the address from the credential.
                               auto identity = IdentityOf(c);
                               if (!identity || !identity->LoginOnly())
                                 throw EServerRefusal("Only a login connection can log in.");
                               return platform::AutoObjectPtr(
                                   std::make_shared<LoginObject>(context, identity->loginUser, identity->address));
                             }});
  return config;
}

void InstallInProcessServer(std::shared_ptr<ServerContext> context) {
  // A null context clears the in-process server.
  platform::SetInProcessServer(context ? MakeWireServerConfig(std::move(context)) : nullptr);
}

}  // namespace server
