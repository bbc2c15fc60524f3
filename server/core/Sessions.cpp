/*
 * Keeps logins and sessions in the system tables and reads the user's grants, rights, program
 * settings, messages and format documents from them. A session token is 32 random bytes that the
 * client receives once. The tables store only its SHA-256 hex, so every later lookup hashes the
 * token first. LogIn checks the stored verifier and then calls OpenSession. SessionUser checks a
 * token against age, idle time, the end stamp and the user's disabled flag, and refreshes its last
 * use. LogOut stamps ENDED. Absent rows come back as nullopt or empty vectors, and NULL columns as
 * empty strings.
 */
#include "server/core/Sessions.h"

#include <ctime>

#include "server/storage/Transaction.h"

namespace server {

namespace {

// ASCII-only lower-casing, the same as SystemData applies to stored database names, so IsGranted
// finds "ACME" under "acme".
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

std::string TextAt(const storage::Result& r, std::size_t row, std::string_view column) {
  const storage::Value& v = r.At(row, column);
  return v.IsNull() ? std::string() : v.AsText();
}

std::int64_t EpochSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

// A use of a session is recorded when the last one is older than this.
constexpr std::int64_t kTouchSeconds = 60;

std::string TimeText(const char* format) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // 32 bytes hold both formats, since "YYYYMMDDhh:mm:ss" is 16 characters plus the terminator.
  char buffer[32];
  std::strftime(buffer, sizeof buffer, format, &local);
  return buffer;
}

}  // namespace

std::string StampNow() { return TimeText("%Y%m%d%H:%M:%S"); }
std::string Today() { return TimeText("%Y%m%d"); }

std::optional<UserIdentity> FindUser(storage::Connection& db, std::string_view userId) {
  auto r = db.Execute("SELECT USER_ID, USER_NAME, USER_GROUP FROM SYS_USER WHERE USER_ID = ?", {userId});
  // FindUser ignores DISABLED, unlike UserVerifier and SessionUser.
  if (r.rows.empty()) return std::nullopt;
  return UserIdentity{TextAt(r, 0, "USER_ID"), TextAt(r, 0, "USER_NAME"), TextAt(r, 0, "USER_GROUP")};
}

std::optional<PasswordVerifier> UserVerifier(storage::Connection& db, std::string_view userId) {
  auto r = db.Execute("SELECT PW_SALT, PW_ROUNDS, PW_HASH FROM SYS_USER WHERE USER_ID = ? AND DISABLED <> 'Y'",
                      {userId});
  if (r.rows.empty()) return std::nullopt;
  return PasswordVerifier{TextAt(r, 0, "PW_SALT"), static_cast<int>(r.At(0, "PW_ROUNDS").AsInteger()),
                          TextAt(r, 0, "PW_HASH")};
}

std::string OpenSession(storage::Connection& db, std::string_view userId) {
  // Only the caller gets the plain token; the row keeps its hash, and CREATED_AT and LAST_USED_AT
  // both start at now.
  std::string token = RandomHex(32);
  std::int64_t now = EpochSeconds();
  db.Execute(
      "INSERT INTO SYS_SESSION (TOKEN_HASH, USER_ID, CREATED, ENDED, CREATED_AT, LAST_USED_AT) "
      "VALUES (?, ?, ?, '', ?, ?)",
      {Sha256Hex(token), userId, StampNow(), now, now});
  return token;
}

LoginResult LogIn(storage::Connection& db, std::string_view userId, std::string_view password) {
  std::optional<PasswordVerifier> verifier = UserVerifier(db, userId);
  if (!verifier) {
    // Spend the same time as for a known user, so that timing does not
    // tell which user codes exist.
    DeriveKey(password, "00", kPasswordRounds);
    return {false, {}, kLoginRefused};
  }
  // A wrong password gives the same message as an unknown or disabled user, since UserVerifier
  // returns nothing for either.
  if (!CheckPassword(*verifier, password)) return {false, {}, kLoginRefused};
  return {true, OpenSession(db, userId), {}};
}

std::optional<UserIdentity> SessionUser(storage::Connection& db, std::string_view token,
                                        const SessionLimits& limits) {
  // An empty token is refused before any hashing or query.
  if (token.empty()) return std::nullopt;
  std::int64_t now = EpochSeconds();
  std::string hash = Sha256Hex(token);
  // Both bounds are strict: with idle at 8 hours, a session last used exactly 28800 seconds ago is
  // already gone.
  auto r = db.Execute(
      "SELECT U.USER_ID, U.USER_NAME, U.USER_GROUP, S.LAST_USED_AT FROM SYS_SESSION S "
      "JOIN SYS_USER U ON U.USER_ID = S.USER_ID "
      "WHERE S.TOKEN_HASH = ? AND S.ENDED = '' AND U.DISABLED <> 'Y' AND S.CREATED_AT > ? AND S.LAST_USED_AT > ?",
      {hash, now - static_cast<std::int64_t>(limits.maxAge.count()),
       now - static_cast<std::int64_t>(limits.idle.count())});
  if (r.rows.empty()) return std::nullopt;
  // The row is written at most once a minute per session, so a use 30 seconds after the last
  // recorded one changes nothing.
  if (r.At(0, "LAST_USED_AT").AsInteger() < now - kTouchSeconds) {
    try {
      // The extra LAST_USED_AT < ? condition never moves the time back when another process has
      // already recorded a later use.
      db.Execute("UPDATE SYS_SESSION SET LAST_USED_AT = ? WHERE TOKEN_HASH = ? AND LAST_USED_AT < ?",
                 {now, hash, now});
    } catch (const storage::EStorageError&) {
      // Another writer holds the lock: the use is recorded by a later call.
    }
  }
  return UserIdentity{TextAt(r, 0, "USER_ID"), TextAt(r, 0, "USER_NAME"), TextAt(r, 0, "USER_GROUP")};
}

std::string SharedSecret(storage::Connection& db, std::string_view name) {
  auto read = [&]() -> std::optional<std::string> {
    auto r = db.Execute("SELECT SECRET_VALUE FROM SYS_SECRET WHERE SECRET_NAME = ?", {name});
    if (r.rows.empty()) return std::nullopt;
    return TextAt(r, 0, "SECRET_VALUE");
  };
  // Read first, then insert, then read again. If two processes insert at once, the loser's
  // Duplicate error is swallowed and both return the one stored value.
  if (auto secret = read()) return *secret;
  try {
    db.Execute("INSERT INTO SYS_SECRET (SECRET_NAME, SECRET_VALUE) VALUES (?, ?)", {name, RandomHex(32)});
  } catch (const storage::EStorageError& e) {
    // Another process created it first; its secret is the one.
    if (e.Kind() != storage::ErrorKind::Duplicate) throw;
  }
  if (auto secret = read()) return *secret;
  // Reached only when the insert seemed to succeed, yet no row can be read back.
  throw storage::EStorageError(storage::ErrorKind::Other, "", "the secret " + std::string(name) + " cannot be kept");
}

void LogOut(storage::Connection& db, std::string_view token) {
  // An unknown token updates no row and raises nothing. SessionUser refuses the token afterwards
  // because ENDED is no longer empty.
  db.Execute("UPDATE SYS_SESSION SET ENDED = ? WHERE TOKEN_HASH = ?", {StampNow(), Sha256Hex(token)});
}

std::vector<std::string> GrantedDatabases(storage::Connection& db, std::string_view userId) {
  auto r = db.Execute("SELECT DB_NAME FROM SYS_USER_COMPANY WHERE USER_ID = ? ORDER BY DB_NAME", {userId});
  std::vector<std::string> out;
  for (std::size_t i = 0; i < r.rows.size(); ++i) out.push_back(TextAt(r, i, "DB_NAME"));
  return out;
}

bool IsGranted(storage::Connection& db, std::string_view userId, std::string_view database) {
  // Only the asked database name is lowered; userId is matched exactly.
  auto r = db.Execute("SELECT 1 FROM SYS_USER_COMPANY WHERE USER_ID = ? AND DB_NAME = ?", {userId, Lower(database)});
  return !r.rows.empty();
}

std::vector<CompanyEntry> GrantedCompanies(storage::Connection& db, std::string_view userId) {
  // A company appears once per granted database it uses, so two company codes on one database both
  // show.
  auto r = db.Execute(
      "SELECT C.COMPANY_ID, C.DB_NAME, C.COMPANY_NAME FROM SYS_COMPANY C JOIN SYS_USER_COMPANY G "
      "ON G.DB_NAME = C.DB_NAME WHERE G.USER_ID = ? ORDER BY C.COMPANY_ID",
      {userId});
  std::vector<CompanyEntry> out;
  for (std::size_t i = 0; i < r.rows.size(); ++i)
    out.push_back({TextAt(r, i, "COMPANY_ID"), TextAt(r, i, "DB_NAME"), TextAt(r, i, "COMPANY_NAME")});
  return out;
}

std::optional<std::string> CompanyDatabase(storage::Connection& db, std::string_view companyId) {
  auto r = db.Execute("SELECT DB_NAME FROM SYS_COMPANY WHERE COMPANY_ID = ?", {companyId});
  if (r.rows.empty()) return std::nullopt;
  return TextAt(r, 0, "DB_NAME");
}

std::optional<ProgramRights> RightsOf(storage::Connection& db, std::string_view userId, std::string_view program) {
  auto r = db.Execute(
      "SELECT POWER_DATA, EX_POWER, GROUP_LIST, BASE_LIMITED FROM SYS_RIGHTS WHERE USER_ID = ? AND PROGRAM = ?",
      {userId, program});
  if (r.rows.empty()) return std::nullopt;
  return ProgramRights{TextAt(r, 0, "POWER_DATA"), TextAt(r, 0, "EX_POWER"), TextAt(r, 0, "GROUP_LIST"),
                       TextAt(r, 0, "BASE_LIMITED")};
}

std::optional<std::vector<std::string>> ProgramSettings(storage::Connection& db, std::string_view program) {
  // A program row with no setting lines gives an empty vector, unlike an unknown program, which
  // gives nullopt.
  auto p = db.Execute("SELECT PROGRAM FROM SYS_PROGRAM WHERE PROGRAM = ?", {program});
  if (p.rows.empty()) return std::nullopt;
  auto r = db.Execute("SELECT LINE_TEXT FROM SYS_PROGRAM_SETTING WHERE PROGRAM = ? ORDER BY LINE_NO", {program});
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < r.rows.size(); ++i) lines.push_back(TextAt(r, i, "LINE_TEXT"));
  return lines;
}

std::optional<std::string> MessageText(storage::Connection& db, std::string_view code) {
  auto r = db.Execute("SELECT MSG_TEXT FROM SYS_MESSAGE WHERE MSG_CODE = ?", {code});
  if (r.rows.empty()) return std::nullopt;
  return TextAt(r, 0, "MSG_TEXT");
}

std::optional<std::string> FormatDocument(storage::Connection& db, std::string_view companyId,
                                          std::string_view program) {
  auto r = db.Execute("SELECT FORMAT_XML FROM SYS_FORMAT WHERE COMPANY_ID = ? AND PROGRAM = ?", {companyId, program});
  if (r.rows.empty()) return std::nullopt;
  return TextAt(r, 0, "FORMAT_XML");
}

}  // namespace server
