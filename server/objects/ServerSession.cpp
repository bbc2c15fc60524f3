/*
 * Turns a program's settings lines into a name/value map, opens the object's storage connection on
 * first use, and binds the object to a program, company and database. Connect clears the connected
 * flag first and sets it again only after every check has passed, so a refused Connect leaves the
 * object unconnected. ConnectCompany binds a company alone and leaves the flag cleared. The
 * Require... checks compare names with blanks trimmed and ASCII case ignored, except RequireUser,
 * which compares trimmed text exactly.
 */
#include "server/objects/ServerSession.h"

#include <cstdlib>

#include "server/company/CompanyText.h"
#include "server/core/SystemData.h"

namespace server {

namespace {


// For example " acme " and "ACME" are the same identifier.
bool SameIdentifier(std::string_view a, std::string_view b) {
  return company::UpperAscii(company::TrimBlanks(a)) == company::UpperAscii(company::TrimBlanks(b));
}

}  // namespace

// The text is split at the first '=', so a value may itself contain '='. Lines without '=' stay in
// lines_ only. When a name appears twice, the later line wins.
ProgramDefinition::ProgramDefinition(std::string code, std::vector<std::string> lines)
    : code_(std::move(code)), lines_(std::move(lines)) {
  for (const std::string& line : lines_) {
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    values_[company::UpperAscii(company::TrimBlanks(line.substr(0, eq)))] = company::TrimBlanks(line.substr(eq + 1));
  }
}

// The lookup name is upper-cased but not trimmed. An absent name and an empty value both give "",
// so use Has to tell them apart.
std::string ProgramDefinition::Value(std::string_view name) const {
  auto it = values_.find(company::UpperAscii(name));
  return it == values_.end() ? std::string() : it->second;
}

bool ProgramDefinition::Has(std::string_view name) const { return values_.count(company::UpperAscii(name)) > 0; }

// Examples: "25" gives 25, "100" gives 40, and "0", "-3", "12x" or an empty value give 40. An
// overflowing number saturates in strtol and is clamped to 40.
int ProgramDefinition::MaxRecord() const {
  std::string text = Value("MAX_RECORD");
  char* end = nullptr;
  long n = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || n < 1) return 40;
  return n > 40 ? 40 : static_cast<int>(n);
}

ServerSession::ServerSession(std::shared_ptr<ServerContext> context, SessionIdentity identity)
    : context_(std::move(context)), identity_(std::move(identity)) {}

storage::Connection& ServerSession::Db() {
  if (!db_) db_ = context_->OpenConnection();
  return *db_;
}

// Checks run in order: the user, the database grant, that the company uses the database, and the
// program's settings. State is written only after all of them pass.
void ServerSession::Connect(const std::string& program, const std::string& userId, const std::string& companyId,
                            const std::string& database) {
  connected_ = false;
  RequireUser(userId);
  // The session's row was read for this very call (MarnoSrv::Invoke checks
  // every call, Connect included).
  storage::Connection& db = Db();
  // ASCII lower-casing, so " ACME_DB" becomes "acme_db". The grant and the company's database are
  // compared in this form.
  std::string canonical = company::TrimBlanks(database);
  for (char& c : canonical)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  if (!storage::Connection::IsValidCompanyName(canonical) || !IsGranted(db, User().userId, canonical))
    throw EServerRefusal("The user " + User().userId + " may not use the company database \"" + company::TrimBlanks(database) +
                         "\".");
  std::optional<std::string> ofCompany = CompanyDatabase(db, company::TrimBlanks(companyId));
  // The company's stored database must equal the lower-cased name exactly.
  if (!ofCompany || *ofCompany != canonical)
    throw EServerRefusal("The company \"" + company::TrimBlanks(companyId) + "\" does not use the database \"" + company::TrimBlanks(database) +
                         "\".");
  std::optional<std::vector<std::string>> lines = ProgramSettings(db, company::TrimBlanks(program));
  if (!lines) throw EServerRefusal("The program \"" + company::TrimBlanks(program) + "\" is not defined on the server.");
  // A missing rights record is no refusal: hasRights_ stays false and rights_ is the default.
  std::optional<ProgramRights> rights = RightsOf(db, User().userId, company::TrimBlanks(program));
  context_->UpgradeCompanySchema(db, canonical);
  db.UseCompany(canonical);
  program_ = company::TrimBlanks(program);
  companyId_ = company::TrimBlanks(companyId);
  database_ = canonical;
  definition_ = ProgramDefinition(program_, std::move(*lines));
  hasRights_ = rights.has_value();
  rights_ = rights.value_or(ProgramRights{});
  // numberOnInsert and topRow keep their values across a new Connect.
  lastCount = 0;
  lastSeqNo.clear();
  connected_ = true;
}

// The database comes from the company's row and is not lower-cased. Program, definition and rights
// are cleared, and connected_ stays false, so RequireConnected and the checks built on it refuse
// until Connect succeeds.
void ServerSession::ConnectCompany(const std::string& companyId) {
  connected_ = false;
  storage::Connection& db = Db();
  std::optional<std::string> database = CompanyDatabase(db, company::TrimBlanks(companyId));
  if (!database || !IsGranted(db, User().userId, *database))
    throw EServerRefusal("The user " + User().userId + " may not use the company \"" + company::TrimBlanks(companyId) + "\".");
  context_->UpgradeCompanySchema(db, *database);
  db.UseCompany(*database);
  program_.clear();
  companyId_ = company::TrimBlanks(companyId);
  database_ = *database;
  definition_ = ProgramDefinition();
  hasRights_ = false;
  rights_ = ProgramRights{};
}

// An empty token returns without opening a connection.
void ServerSession::RequireLiveSession() {
  // The fixed test identity has no session (and needs no connection).
  if (!identity_.token.empty()) context_->RequireLiveSession(Db(), identity_.token);
}

void ServerSession::RequireConnected() const {
  if (!connected_) throw EServerRefusal("The server object is not connected: call Connect first.");
}

void ServerSession::RequireDatabase(std::string_view database) const {
  RequireConnected();
  if (!SameIdentifier(database, database_))
    throw EServerRefusal("The database \"" + company::TrimBlanks(database) + "\" is not the one this connection uses.");
}

void ServerSession::RequireCompany(std::string_view companyId) const {
  RequireConnected();
  if (!SameIdentifier(companyId, companyId_))
    throw EServerRefusal("The company \"" + company::TrimBlanks(companyId) + "\" is not the one this connection uses.");
}

void ServerSession::RequireProgram(std::string_view program) const {
  RequireConnected();
  if (!SameIdentifier(program, program_))
    throw EServerRefusal("The program \"" + company::TrimBlanks(program) + "\" is not the one this connection uses.");
}

// A connection with no user (a login connection) is always refused.
void ServerSession::RequireUser(std::string_view userId) const {
  if (identity_.user.userId.empty() || company::TrimBlanks(userId) != identity_.user.userId)
    throw EServerRefusal("The user \"" + company::TrimBlanks(userId) + "\" is not the user logged in to this session.");
}

// With no rights record, rights_ is the default ProgramRights.
bool ServerSession::HasRight(int position) const { return PowerDataGrants(rights_.powerData, 3, position); }

bool ServerSession::HasRightOnRow(int position, std::string_view creator, std::string_view group) const {
  return GrantsOnRow(rights_, identity_.user.userId, position, creator, group);
}

bool ServerSession::HasRecordRights() const { return PowerDataGrants(rights_.powerData, 2, 1); }

// Any failure, including opening the connection, and a missing text both give the fallback.
std::string ServerSession::Message(std::string_view code, std::string_view fallback) {
  try {
    if (auto text = MessageText(Db(), code)) return *text;
  } catch (...) {
    // A message that cannot be read falls back to the built-in text.
  }
  return std::string(fallback);
}

}  // namespace server
