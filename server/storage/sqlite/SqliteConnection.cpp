/*
 * Opens a SQLite system database file with stricter, PostgreSQL-like settings, registers rpad and
 * lpad, and maps SQLite result codes to ErrorKind values. Each company's data lives in a file
 * "<company>.db" beside the system file. It is attached under the company's name, and attached_
 * records the attached companies in order, up to kMaxAttached. Sandboxed queries install an
 * authorizer and a progress handler only for their own run and refuse reads outside the company's
 * database. Read transactions turn on query_only, and TransactionEnded turns it off again. The
 * schema helpers emit STRICT column and index SQL.
 */
#include "server/storage/sqlite/SqliteConnection.h"

#include <algorithm>
#include <climits>
#include <filesystem>

#include "server/storage/SqlLexer.h"
#include "server/storage/SqlLiteral.h"
#include "server/storage/sqlite/SqliteStatement.h"
#include "server/storage/sqlite/SqliteStorage.h"

namespace storage {

namespace {

// SQLite allows at most ten attached databases per connection.
constexpr std::size_t kMaxAttached = 9;

// rc & 0xff reduces an extended code to its primary one. For example, SQLITE_CONSTRAINT_UNIQUE
// gives Duplicate, while SQLITE_CONSTRAINT_NOTNULL falls through to Constraint.
ErrorKind KindOf(int rc, bool preparing) {
  switch (rc & 0xff) {
    case SQLITE_CONSTRAINT:
      return (rc == SQLITE_CONSTRAINT_PRIMARYKEY || rc == SQLITE_CONSTRAINT_UNIQUE) ? ErrorKind::Duplicate
                                                                                     : ErrorKind::Constraint;
    case SQLITE_MISMATCH: return ErrorKind::Constraint;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return ErrorKind::Busy;
    case SQLITE_INTERRUPT:
    case SQLITE_TOOBIG: return ErrorKind::Limit;
    case SQLITE_AUTH:
    case SQLITE_PERM:
    case SQLITE_READONLY: return ErrorKind::Permission;
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB: return ErrorKind::Connection;
    // A generic error while preparing is taken as bad SQL text; the same code at run time stays
    // Other.
    case SQLITE_ERROR: return preparing ? ErrorKind::Syntax : ErrorKind::Other;
    default: return ErrorKind::Other;
  }
}

// RPAD / LPAD (text, length [, fill]) as PostgreSQL has them: the length
// counts characters; a longer text is cut to it; an empty fill pads nothing.
std::size_t Utf8Length(std::string_view s) {
  // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so each character counts
  // once: "é" is two bytes but counts as 1.
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// Stops at the lead byte of character number chars (counting from zero), so the prefix holds
// exactly chars characters, or the whole text if it is shorter. For "abc" with 2 it stops at 'c'
// and gives "ab"; with 0 it gives "".
std::string_view Utf8Prefix(std::string_view s, std::size_t chars) {
  std::size_t i = 0;
  for (std::size_t n = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && n++ == chars) break;
  }
  return s.substr(0, i);
}

// Non-null user data marks the rpad registration. Any NULL argument makes the result NULL, as on
// PostgreSQL.
void Pad(sqlite3_context* context, int argc, sqlite3_value** argv) {
  bool right = sqlite3_user_data(context) != nullptr;
  for (int i = 0; i < argc; ++i)
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return sqlite3_result_null(context);
  auto text = [](sqlite3_value* v) {
    const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return std::string_view(p ? p : "", static_cast<std::size_t>(sqlite3_value_bytes(v)));
  };
  std::string_view s = text(argv[0]);
  sqlite3_int64 length = sqlite3_value_int64(argv[1]);
  // With only two arguments the fill is a single space.
  std::string_view fill = argc > 2 ? text(argv[2]) : std::string_view(" ");
  // A negative length yields an empty string. Over a million characters is reported as too big
  // instead of building the text.
  if (length < 0) length = 0;
  if (length > 1000000) return sqlite3_result_error_toobig(context);
  std::size_t want = static_cast<std::size_t>(length), have = Utf8Length(s);
  std::string out;
  // For example, rpad('hello', 3) cuts to 'hel', and rpad('ab', 5, '') returns 'ab' unchanged.
  if (have >= want || fill.empty()) {
    out = Utf8Prefix(s, want);
  } else {
    std::string padding;
    std::size_t fillChars = Utf8Length(fill);
    // Whole fills are repeated until the gap is covered, then cut to the exact count. For
    // rpad('ab', 5, 'xy') the padding grows to "xyxy" and is cut to "xyx", giving "abxyx"; lpad
    // gives "xyxab".
    for (std::size_t n = have; n < want; n += fillChars) padding += fill;
    padding = std::string(Utf8Prefix(padding, want - have));
    out = right ? std::string(s) + padding : padding + std::string(s);
  }
  // SQLITE_TRANSIENT makes SQLite copy the bytes, since out is destroyed on return.
  sqlite3_result_text64(context, out.data(), out.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// Functions refused inside the sandbox; every other function call is allowed there.
constexpr std::string_view kDeniedFunctions[] = {"load_extension", "fts3_tokenizer", "readfile", "writefile",
                                                  "edit"};

}  // namespace

std::unique_ptr<Connection> OpenSqlite(const StorageConfig& config) {
  return std::make_unique<SqliteConnection>(config);
}

SqliteConnection::SqliteConnection(const StorageConfig& config) : Connection(config) {
  // Company files are placed in the folder of this path, so an in-memory database has no place for
  // them. A path with an embedded NUL would be cut short by c_str.
  if (config.target.empty() || config.target == ":memory:" || config.target.find('\0') != std::string::npos)
    throw EStorageError(ErrorKind::Connection, "", "the SQLite storage needs the path of its system database file");
  // EXRESCODE yields extended codes for KindOf. URI lets Attach pass file: URIs with a mode.
  int flags =
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_URI;
  int rc = sqlite3_open_v2(config.target.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    // On failure db_ may still be allocated, so the message is taken from it before it is closed;
    // otherwise the message comes from rc alone.
    std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close(db_);
    db_ = nullptr;
    throw EStorageError(ErrorKind::Connection, std::to_string(rc), "cannot open " + config.target + ": " + message);
  }
  try {
    sqlite3_extended_result_codes(db_, 1);
    // sqlite3_busy_timeout takes an int, so a larger configured value is clamped to INT_MAX.
    sqlite3_busy_timeout(db_, static_cast<int>(std::min<long long>(config.busyTimeout.count(), INT_MAX)));
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // "x" is always a name, as on PostgreSQL, never a string.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    // The main database must accept WAL, or the constructor throws.
    SetWal("main");
    // Makes LIKE case sensitive, matching PostgreSQL.
    Exec("PRAGMA case_sensitive_like=ON");
    int fnFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    // Only the address of rightTag matters: it is the non-null user data that Pad reads as "pad
    // right"; lpad gets nullptr.
    static int rightTag;
    for (int args : {2, 3}) {
      sqlite3_create_function_v2(db_, "rpad", args, fnFlags, &rightTag, Pad, nullptr, nullptr, nullptr);
      sqlite3_create_function_v2(db_, "lpad", args, fnFlags, nullptr, Pad, nullptr, nullptr, nullptr);
    }
  } catch (...) {
    sqlite3_close(db_);
    throw;
  }
  folder_ = std::filesystem::path(config.target).parent_path().string();
}

SqliteConnection::~SqliteConnection() {
  // Statements belong to the connection and are gone; close_v2 would
  // otherwise keep the handle as a zombie.
  sqlite3_close_v2(db_);
}

// The connection's extended code is used only when it has the same primary code as rc; otherwise
// rc itself is reported.
void SqliteConnection::Raise(int rc, bool preparing) {
  int extended = sqlite3_extended_errcode(db_);
  if ((extended & 0xff) != (rc & 0xff)) extended = rc;
  throw EStorageError(KindOf(extended, preparing), std::to_string(extended), sqlite3_errmsg(db_));
}

// sqlite3_exec runs every statement in sql and discards any rows.
void SqliteConnection::Exec(const std::string& sql) {
  int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) Raise(rc, false);
}

// The length must fit the int taken by sqlite3_prepare_v3. Input holding only blanks or comments
// prepares to a null handle and is refused as empty.
std::unique_ptr<SqliteStatement> SqliteConnection::PrepareStatement(std::string_view sql) {
  if (sql.size() > INT_MAX) throw EStorageError(ErrorKind::Limit, "", "the statement is too long");
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), 0, &stmt, &tail);
  if (rc != SQLITE_OK) {
    StatementFailed();
    Raise(rc, true);
  }
  if (!stmt) throw EStorageError(ErrorKind::Syntax, "", "the statement is empty");
  // The statement is wrapped before the tail check, so the prepared handle already has an owner
  // when that check throws.
  auto statement = std::make_unique<SqliteStatement>(*this, stmt);
  std::string_view rest = sql.substr(static_cast<std::size_t>(tail - sql.data()));
  // Only blanks and semicolons may follow: "SELECT 1;" passes, but "SELECT 1; SELECT 2" is
  // refused.
  for (const auto& token : TokenizeSql(rest, SqlFlavour::Sqlite))
    if (!token.IsBlank() && token.Text(rest) != ";")
      throw EStorageError(ErrorKind::Syntax, "", "only one statement may be run at a time");
  return statement;
}

std::unique_ptr<Statement> SqliteConnection::DoPrepare(std::string_view sql) { return PrepareStatement(sql); }

void SqliteConnection::RunControl(std::string_view sql) {
  // A read transaction refuses writes, as PostgreSQL's READ ONLY does.
  if (sql == BeginSql(TransactionMode::Read)) {
    Exec("PRAGMA query_only = 1");
    try {
      Exec(std::string(sql));
    } catch (...) {
      TransactionEnded();
      throw;
    }
    return;
  }
  Exec(std::string(sql));
}

void SqliteConnection::TransactionEnded() {
  // The result is not checked, so this never raises.
  sqlite3_exec(db_, "PRAGMA query_only = 0", nullptr, nullptr, nullptr);
}

std::string SqliteConnection::BeginSql(TransactionMode mode) const {
  // A deferred transaction that later writes fails at once in WAL mode when
  // another connection wrote meanwhile, whatever the busy time-out; a
  // writer therefore takes the lock when it begins.
  return mode == TransactionMode::Write ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED";
}

// Autocommit is off exactly while a transaction is open.
bool SqliteConnection::EngineInTransaction() { return sqlite3_get_autocommit(db_) == 0; }

// --- company databases ----------------------------------------------------------

std::string SqliteConnection::CompanyFile(const std::string& company) const {
  // For example, folder "/data" and company "c1" give "/data/c1.db".
  return (std::filesystem::path(folder_) / (company + ".db")).string();
}

bool SqliteConnection::DoCompanyExists(const std::string& company) {
  std::error_code ec;
  // The error_code overload reports false when the check itself fails, instead of throwing.
  return std::filesystem::exists(CompanyFile(company), ec);
}

bool SqliteConnection::Attached(const std::string& company) const {
  return std::find(attached_.begin(), attached_.end(), company) != attached_.end();
}

void SqliteConnection::Attach(const std::string& company, bool create) {
  // When the list is full, the earliest entry other than the session's company is detached. With
  // [A, B, ...] and Company() == A, B goes.
  if (attached_.size() >= kMaxAttached) {
    // The session's company is attached first and stays.
    auto oldest = attached_.begin();
    if (*oldest == Company()) ++oldest;
    Detach(*oldest);
  }
  // As a URI, so that attaching a company file that has gone away fails
  // instead of creating an empty one.
  std::string uri = "file:";
  for (unsigned char c : CompanyFile(company)) {
    // Each byte outside letters, digits and / . - _ is written as %XX, so a space becomes %20 and
    // '?' or '#' cannot end the path early.
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                 c == '.' || c == '-' || c == '_';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  // rwc creates a missing file; rw makes the attach fail instead.
  uri += create ? "?mode=rwc" : "?mode=rw";
  // The name is a validated identifier; the file is a parameter.
  PrepareStatement("ATTACH DATABASE ? AS " + company)->Execute({uri});
  // A company is recorded only after ATTACH succeeds.
  attached_.push_back(company);
  SetWal(company);
}

// Concurrent sessions rely on WAL: refuse a database that cannot use it.
void SqliteConnection::SetWal(const std::string& schema) {
  Result mode = PrepareStatement("PRAGMA " + schema + ".journal_mode=WAL")->Execute();
  if (mode.rows.empty() || mode.rows[0][0] != Value("wal"))
    throw EStorageError(ErrorKind::Connection, "", "the database " + schema + " cannot use write-ahead logging");
}

void SqliteConnection::Detach(const std::string& company) {
  // If DETACH fails it raises before the list is changed. The erase expects the company to be in
  // the list.
  Exec("DETACH DATABASE " + company);
  attached_.erase(std::find(attached_.begin(), attached_.end(), company));
}

void SqliteConnection::DoCreateCompany(const std::string& company) { Attach(company, true); }

// Unqualified names find the first attached database that has the table,
// so the session's company is attached alone.
void SqliteConnection::DoUseCompany(const std::string& company) {
  while (!attached_.empty()) Detach(attached_.back());
  // If the new company cannot be attached, the company Company() names is attached again, so the
  // connection is not left with nothing attached.
  try {
    Attach(company, false);
  } catch (...) {
    if (!Company().empty()) Attach(Company(), false);
    throw;
  }
}

void SqliteConnection::ReachSchema(const std::string& company) {
  // An empty name stands for main, which is always present. Other companies are attached
  // read-write on demand, never created here.
  if (!company.empty() && !Attached(company)) Attach(company, false);
}

// --- the sandbox -------------------------------------------------------------------

int SqliteConnection::Authorizer(void* self, int action, const char* a, const char* b, const char* database,
                                 const char* inner) {
  // Records each denial in denied_, so DoQuerySandboxed can report a prepare failure caused by the
  // authorizer as a permission error.
  auto* connection = static_cast<SqliteConnection*>(self);
  int answer = Allowed(*connection, action, a, b, database) ? SQLITE_OK : SQLITE_DENY;
  if (answer == SQLITE_DENY) connection->denied_ = true;
  return answer;
}

bool SqliteConnection::Allowed(const SqliteConnection& connection, int action, const char* table,
                               const char* function, const char* database) {
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE: return true;
    case SQLITE_READ: {
      // A read naming a database is allowed only in the company's own, compared
      // case-insensitively; main and temp are refused.
      if (database) return EqualsIgnoreCase(database, connection.Company());
      // Without a database the read is of a common table expression, or of
      // a table named without its schema whose columns are not read
      // ("SELECT count(*) FROM T"): such a table must be the company's.
      if (!table) return false;
      // Names in the snapshot of main and temp tables, and sqlite_ internals, are refused; other
      // names, such as CTE names, pass.
      std::string name = AsciiLower(table);
      if (name.starts_with("sqlite_")) return false;
      return std::find(connection.systemTables_.begin(), connection.systemTables_.end(), name) ==
             connection.systemTables_.end();
    }
    case SQLITE_FUNCTION:
      for (std::string_view denied : kDeniedFunctions)
        if (function && EqualsIgnoreCase(function, denied)) return false;
      return true;
    default: return false;
  }
}

int SqliteConnection::Progress(void* self) {
  auto* connection = static_cast<SqliteConnection*>(self);
  // A non-zero return interrupts the statement, which then fails with SQLITE_INTERRUPT.
  return std::chrono::steady_clock::now() > connection->deadline_ ? 1 : 0;
}

Result SqliteConnection::DoQuerySandboxed(std::string_view sql, std::span<const Value> params) {
  // The destructor removes both handlers and clears sandboxed_ on every exit, including throws.
  struct Guard {
    SqliteConnection& c;
    ~Guard() {
      sqlite3_set_authorizer(c.db_, nullptr, nullptr);
      sqlite3_progress_handler(c.db_, 0, nullptr, nullptr);
      c.sandboxed_ = false;
    }
  } guard{*this};
  // The snapshot is read before the authorizer is installed, because the authorizer would deny
  // reading main.sqlite_schema.
  systemTables_.clear();
  for (const auto& row : PrepareStatement("SELECT lower(name) FROM main.sqlite_schema UNION SELECT lower(name) FROM "
                                          "temp.sqlite_schema")
                             ->Execute()
                             .rows)
    systemTables_.push_back(row[0].AsText());
  sandboxed_ = true;
  deadline_ = std::chrono::steady_clock::now() + Limits().timeout;
  // The authorizer stays in place while the statement runs: SQLite
  // prepares it again by itself when the schema changes.
  sqlite3_set_authorizer(db_, Authorizer, this);
  // The deadline is checked every 1000 virtual machine steps.
  sqlite3_progress_handler(db_, 1000, Progress, this);
  std::unique_ptr<SqliteStatement> statement;
  // Reset so that only denials from this prepare are counted.
  denied_ = false;
  try {
    statement = PrepareStatement(sql);
  } catch (const EStorageError& e) {
    // SQLite reports some refusals of the authorizer as plain errors.
    if (e.Kind() == ErrorKind::Permission || denied_)
      throw EStorageError(ErrorKind::Permission, e.EngineCode(), "refused: " + e.Utf8Message());
    throw;
  }
  // A second gate: any statement SQLite does not report as read-only is refused before it runs.
  if (!statement->ReadOnly()) throw EStorageError(ErrorKind::Permission, "", "refused: the statement writes");
  try {
    return statement->Run(params, Limits().maxRows, Limits().maxBytes);
  } catch (const EStorageError& e) {
    // Only an interrupt, which comes from the progress handler, gets the time-out message; other
    // Limit errors keep their own text.
    if (e.Kind() == ErrorKind::Limit && e.EngineCode() == std::to_string(SQLITE_INTERRUPT))
      throw EStorageError(ErrorKind::Limit, e.EngineCode(), "the query was stopped at its time-out");
    throw;
  }
}

// --- schema --------------------------------------------------------------------------

std::string SqliteConnection::SchemaName(const std::string& company) const {
  // An empty company means the system database, "main".
  return company.empty() ? "main" : company;
}

bool SqliteConnection::TableExists(const std::string& schema, const std::string& table) {
  // NOCASE makes "Orders" match a table stored as "orders".
  Result r = Execute("SELECT 1 FROM " + schema + ".sqlite_schema WHERE type = 'table' AND name = ? COLLATE NOCASE",
                     {table});
  return !r.rows.empty();
}

std::string SqliteConnection::ColumnSql(const ColumnDef& column) const {
  std::string sql = column.name;
  switch (column.type) {
    case ColumnType::Text:
    case ColumnType::Memo: sql += " TEXT"; break;
    case ColumnType::Integer: sql += " INTEGER"; break;
    case ColumnType::Float: sql += " REAL"; break;
    case ColumnType::Blob: sql += " BLOB"; break;
  }
  // A NOT NULL column without a default gets its type's empty value. For example, a NOT NULL Text
  // column NAME of size 20 gives "NAME TEXT NOT NULL DEFAULT '' COLLATE BINARY CHECK (length(NAME)
  // <= 20)".
  if (!column.nullable) sql += " NOT NULL";
  if (column.defaultValue) {
    sql += " DEFAULT " + SqlLiteral(*column.defaultValue, Engine::Sqlite);
  } else if (!column.nullable) {
    switch (column.type) {
      case ColumnType::Text:
      case ColumnType::Memo: sql += " DEFAULT ''"; break;
      case ColumnType::Integer: sql += " DEFAULT 0"; break;
      case ColumnType::Float: sql += " DEFAULT 0.0"; break;
      case ColumnType::Blob: sql += " DEFAULT X''"; break;
    }
  }
  if (column.type == ColumnType::Text || column.type == ColumnType::Memo) sql += " COLLATE BINARY";
  // PostgreSQL's VARCHAR(n) refuses more than n characters; so does this.
  if (column.type == ColumnType::Text)
    sql += " CHECK (length(" + column.name + ") <= " + std::to_string(column.size) + ")";
  return sql;
}

// STRICT: a value the column's type cannot hold is refused, as on PostgreSQL.
std::string SqliteConnection::TableOptionsSql() const { return " STRICT"; }

std::string SqliteConnection::CreateIndexSql(const std::string& schema, const TableDef& table,
                                             const IndexDef& index) const {
  std::string sql = std::string(index.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + schema + "." +
                    index.name + " ON " + table.name + " (";
  for (std::size_t i = 0; i < index.columns.size(); ++i) sql += (i ? ", " : "") + index.columns[i];
  return sql + ")";
}

}  // namespace storage
