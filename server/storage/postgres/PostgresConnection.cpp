/*
 * Implements the PostgreSQL connection. An owner connection runs schema work, transactions and
 * prepared statements, and each company gets a login role used by a second connection for
 * sandboxed reads. Creating a company builds its schema, role and grants in one write transaction,
 * under a table lock in the system schema that serialises schema changes, and records the role and
 * its secret in a registry table. The reader connection opens on demand with those credentials, is
 * cached per company and closes when the session switches company. Sandboxed queries run read-only
 * with a time-out and stop at the row and byte limits.
 */
#include "server/storage/postgres/PostgresConnection.h"

#include <algorithm>
#include <optional>
#include <random>

#include "server/storage/SqlLexer.h"
#include "server/storage/SqlLiteral.h"
#include "server/storage/postgres/PostgresStatement.h"
#include "server/storage/postgres/PostgresStorage.h"

namespace storage {

namespace {

// Schema of the registry and lock tables; the owner connection's search_path starts with it.
constexpr const char* kSystemSchema = "corvane_sys";
// Serialises schema changes of every server process on the database: a
// lock of a table of the system schema, which the company reader roles
// cannot reach. The advisory lock only guards the first creation of that
// table (no reader role exists before it).
constexpr const char* kFirstSchemaLock = "SELECT pg_advisory_xact_lock(7165924115478966643)";
constexpr const char* kSchemaLock = "LOCK TABLE corvane_sys.storage_lock IN SHARE ROW EXCLUSIVE MODE";

// Functions a read-only report never needs and a reader could disturb
// others with: advisory locks (held past its transaction, they would stop
// other sessions), signalling other sessions (the readers of a company
// share a role, so one could cancel another's query), notifications.
// Function privileges are per database, so this changes nothing elsewhere.
constexpr const char* kRevokeFromReaders =
    "DO $$DECLARE f regprocedure; BEGIN "
    "FOR f IN SELECT p.oid::regprocedure FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n "
    "ON n.oid = p.pronamespace WHERE n.nspname = 'pg_catalog' AND (p.proname LIKE 'pg%advisory%' OR "
    "p.proname IN ('pg_cancel_backend', 'pg_terminate_backend', 'pg_notify', 'pg_reload_conf', "
    "'pg_rotate_logfile', 'pg_log_backend_memory_contexts')) LOOP "
    "EXECUTE 'REVOKE EXECUTE ON FUNCTION ' || f || ' FROM PUBLIC'; END LOOP; END$$";

// Notice processor that drops server notices instead of printing them.
void Silent(void*, const char*) {}

// Two hex digits per random byte: RandomHex(4) gives 8 characters and RandomHex(16) gives 32.
std::string RandomHex(std::size_t bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device device;
  std::string out;
  for (std::size_t i = 0; i < bytes; ++i) {
    unsigned b = device() & 0xFF;
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

// Quotes text as an identifier or a literal using libpq's escaping for the connection's encoding;
// the buffer libpq returns is released with PQfreemem.
std::string Escaped(PGconn* conn, const std::string& text, bool identifier) {
  char* escaped = identifier ? PQescapeIdentifier(conn, text.c_str(), text.size())
                             : PQescapeLiteral(conn, text.c_str(), text.size());
  if (!escaped) throw EStorageError(ErrorKind::Other, "", PQerrorMessage(conn));
  std::string out(escaped);
  PQfreemem(escaped);
  return out;
}

PGconn* Connect(const std::string& target, const char* user, const char* password) {
  // With no user, the keyword list ends at its second entry, so password is ignored too. The
  // target alone, read by expand_dbname as a name, connection string or URL, then decides the
  // login.
  const char* keywords[] = {"dbname", user ? "user" : nullptr, "password", nullptr};
  const char* values[] = {target.c_str(), user, password, nullptr};
  PGconn* conn = PQconnectdbParams(keywords, values, 1);
  if (!conn) throw EStorageError(ErrorKind::Connection, "", "out of memory connecting to PostgreSQL");
  if (PQstatus(conn) != CONNECTION_OK) {
    // Trailing newlines and spaces of libpq's message are trimmed before it is embedded in the
    // error.
    std::string message = PQerrorMessage(conn);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    PQfinish(conn);
    throw EStorageError(ErrorKind::Connection, "", "cannot connect to PostgreSQL: " + message);
  }
  PQsetNoticeProcessor(conn, Silent, nullptr);
  // A refused encoding switch still closes the connection before throwing.
  if (PQsetClientEncoding(conn, "UTF8") != 0) {
    PQfinish(conn);
    throw EStorageError(ErrorKind::Connection, "", "PostgreSQL refuses the UTF8 client encoding");
  }
  return conn;
}

}  // namespace

std::unique_ptr<Connection> OpenPostgres(const StorageConfig& config) {
  return std::make_unique<PostgresConnection>(config);
}

PostgresConnection::PostgresConnection(const StorageConfig& config) : Connection(config), target_(config.target) {
  // c_str() would cut the string at a NUL, so such a target is refused rather than silently
  // truncated.
  if (target_.find('\0') != std::string::npos)
    throw EStorageError(ErrorKind::Connection, "", "the connection string holds a NUL character");
  conn_ = Connect(target_, nullptr, nullptr);
  try {
    // Lock waits fail after busyTimeout milliseconds, unqualified names resolve in the system
    // schema, and backslashes in string literals are ordinary characters.
    RunSimple(conn_, "SET lock_timeout = " + std::to_string(config.busyTimeout.count()) +
                         "; SET search_path = " + kSystemSchema + "; SET standard_conforming_strings = on");
  } catch (...) {
    PQfinish(conn_);
    throw;
  }
}

PostgresConnection::~PostgresConnection() {
  // The reader is closed before the owner connection.
  CloseReader();
  PQfinish(conn_);
}

// PQexec accepts several statements separated by semicolons in one call, which the parameterised
// Run cannot.
PgResult PostgresConnection::RunSimple(PGconn* conn, const std::string& sql) {
  PgResult result(PQexec(conn, sql.c_str()));
  // A null result is handled as a fatal error.
  ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) throw ErrorOf(conn, result.get());
  return result;
}

PgResult PostgresConnection::Run(const std::string& sql, std::span<const Value> params) {
  PgParams p(params);
  PgResult result(
      PQexecParams(conn_, sql.c_str(), p.Count(), p.Types(), p.Values(), p.Lengths(), p.Formats(), 0));
  ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
  // PGRES_EMPTY_QUERY is a failure here, reported as a Syntax error.
  EStorageError error = status == PGRES_EMPTY_QUERY
                            ? EStorageError(ErrorKind::Syntax, "", "the statement is empty")
                            : ErrorOf(conn_, result.get());
  // StatementFailed runs only after the error has been built from the connection's state.
  StatementFailed();
  throw error;
}

std::unique_ptr<Statement> PostgresConnection::DoPrepare(std::string_view sql) {
  // A statement made only of blank tokens and semicolons is refused before preparing.
  bool empty = true;
  for (const auto& token : TokenizeSql(sql, SqlFlavour::Postgres))
    if (!token.IsBlank() && token.Text(sql) != ";") empty = false;
  if (empty) throw EStorageError(ErrorKind::Syntax, "", "the statement is empty");
  std::size_t count = 0;
  // NumberPlaceholders rewrites the placeholders and reports their count, which the statement
  // keeps.
  std::string numbered = NumberPlaceholders(sql, count);
  return std::make_unique<PostgresStatement>(*this, std::move(numbered), count);
}

void PostgresConnection::RunControl(std::string_view sql) {
  PgResult result = RunSimple(conn_, std::string(sql));
  // COMMIT of a failed transaction succeeds with the tag ROLLBACK.
  if (sql == "COMMIT" && std::string_view(PQcmdStatus(result.get())) != "COMMIT")
    throw EStorageError(ErrorKind::Other, "", "the server rolled the transaction back instead of committing it");
}

std::string PostgresConnection::BeginSql(TransactionMode mode) const {
  // Read transactions see one snapshot for their whole duration and cannot write.
  return mode == TransactionMode::Write ? "BEGIN" : "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY";
}

bool PostgresConnection::EngineInTransaction() {
  PGTransactionStatusType status = PQtransactionStatus(conn_);
  // ACTIVE and INERROR also count; a failed transaction is still open until its ROLLBACK.
  return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

// --- company databases ------------------------------------------------------------

void PostgresConnection::LockSchemas() {
  // The lock table is created only when missing, so the usual path is one lookup and the lock.
  PgResult table(Run("SELECT to_regclass('corvane_sys.storage_lock') IS NOT NULL", {}));
  if (std::string_view(PQgetvalue(table.get(), 0, 0)) != "t") {
    // Transaction-scoped advisory lock, so two processes that both find the table missing create
    // it one after the other.
    Run(kFirstSchemaLock, {});
    Run(std::string("CREATE SCHEMA IF NOT EXISTS ") + kSystemSchema, {});
    Run(std::string("CREATE TABLE IF NOT EXISTS ") + kSystemSchema +
            ".storage_lock (lock_key VARCHAR(200) COLLATE \"C\" PRIMARY KEY)",
        {});
  }
  // SHARE ROW EXCLUSIVE conflicts with itself, so only one transaction at a time holds it, until
  // that transaction ends.
  Run(kSchemaLock, {});
}

void PostgresConnection::DoLockKey(const std::string& key) {
  Value values[] = {Value(key)};
  // ON CONFLICT DO NOTHING makes the insert a no-op for an existing key. The SELECT ... FOR UPDATE
  // then locks that row until the transaction ends, so holders of the same key take turns.
  Run("INSERT INTO corvane_sys.storage_lock (lock_key) VALUES ($1) ON CONFLICT DO NOTHING", values);
  Run("SELECT lock_key FROM corvane_sys.storage_lock WHERE lock_key = $1 FOR UPDATE", values);
}

void PostgresConnection::EnsureSystemSchema() {
  Run(std::string("CREATE SCHEMA IF NOT EXISTS ") + kSystemSchema, {});
  // Every statement here can be repeated without effect, so running this on each call does no
  // harm.
  Run(kRevokeFromReaders, {});
  Run(std::string("CREATE TABLE IF NOT EXISTS ") + kSystemSchema +
          ".storage_company (company VARCHAR(30) COLLATE \"C\" PRIMARY KEY, "
          "reader_role VARCHAR(63) COLLATE \"C\" NOT NULL, reader_secret VARCHAR(64) COLLATE \"C\" NOT NULL)",
      {});
}

bool PostgresConnection::DoCompanyExists(const std::string& company) {
  // Before the registry table exists no company can exist, so the answer is false rather than an
  // error about a missing table.
  PgResult registry(Run("SELECT to_regclass('corvane_sys.storage_company') IS NOT NULL", {}));
  if (std::string_view(PQgetvalue(registry.get(), 0, 0)) != "t") return false;
  Value name(company);
  PgResult row(Run("SELECT 1 FROM corvane_sys.storage_company WHERE company = $1", {&name, 1}));
  return PQntuples(row.get()) > 0;
}

void PostgresConnection::DoCreateCompany(const std::string& company) {
  // The role name has 8 random hex digits after the company name; the secret has 32.
  std::string role = "corvane_" + company + "_" + RandomHex(4);
  std::string secret = RandomHex(16);
  // The verifier is computed here, so the password itself never reaches
  // the server's statement log.
  char* verifier = PQencryptPasswordConn(conn_, secret.c_str(), role.c_str(), nullptr);
  if (!verifier) throw EStorageError(ErrorKind::Other, "", PQerrorMessage(conn_));
  // Escaped as a literal so it can be written into CREATE ROLE, which takes no parameters.
  std::string password = Escaped(conn_, verifier, false);
  PQfreemem(verifier);

  // Schema, role, grants and registry row are created in one transaction, and PostgreSQL runs
  // these statements transactionally, so they commit together.
  Transaction transaction = Begin(TransactionMode::Write);
  // The schema lock is taken first, so concurrent company creations run one after another.
  LockSchemas();
  EnsureSystemSchema();
  PgResult database(Run("SELECT current_database()", {}));
  // The database name is quoted as an identifier for GRANT CONNECT.
  std::string databaseName = Escaped(conn_, PQgetvalue(database.get(), 0, 0), true);
  Run("CREATE SCHEMA " + company, {});
  Run("CREATE ROLE " + role + " LOGIN NOSUPERUSER NOINHERIT NOCREATEDB NOCREATEROLE NOREPLICATION PASSWORD " +
          password,
      {});
  // Sessions of the role start read-only by default.
  Run("ALTER ROLE " + role + " SET default_transaction_read_only = on", {});
  Run("GRANT CONNECT ON DATABASE " + databaseName + " TO " + role, {});
  Run("GRANT USAGE ON SCHEMA " + company + " TO " + role, {});
  // Tables created later in the schema become readable by the role; AfterSchemaChange grants the
  // ones that already exist.
  Run("ALTER DEFAULT PRIVILEGES IN SCHEMA " + company + " GRANT SELECT ON TABLES TO " + role, {});
  Value values[] = {Value(company), Value(role), Value(secret)};
  Run("INSERT INTO corvane_sys.storage_company (company, reader_role, reader_secret) VALUES ($1, $2, $3)", values);
  transaction.Commit();
}

void PostgresConnection::DoUseCompany(const std::string& company) {
  // Unqualified names resolve in the company's schema first, then in the system schema.
  RunSimple(conn_, "SET search_path = " + company + ", " + kSystemSchema);
  // A reader of another company is closed, so the next sandboxed query logs in with this company's
  // role.
  if (readerCompany_ != company) CloseReader();
}

std::string PostgresConnection::ReaderRole(const std::string& company) {
  Value name(company);
  PgResult row(Run("SELECT reader_role FROM corvane_sys.storage_company WHERE company = $1", {&name, 1}));
  if (PQntuples(row.get()) == 0)
    throw EStorageError(ErrorKind::Permission, "", "the company database " + company + " has no reader role");
  return PQgetvalue(row.get(), 0, 0);
}

PGconn* PostgresConnection::Reader() {
  // Reused only while it serves the current company and its connection is still up.
  if (reader_ && readerCompany_ == Company() && PQstatus(reader_) == CONNECTION_OK) return reader_;
  CloseReader();
  Value name(Company());
  PgResult row(
      Run("SELECT reader_role, reader_secret FROM corvane_sys.storage_company WHERE company = $1", {&name, 1}));
  if (PQntuples(row.get()) == 0)
    throw EStorageError(ErrorKind::Permission, "", "the company database " + Company() + " has no reader role");
  // Logs in as the company's reader role with its stored secret, using the same target as the
  // owner connection.
  reader_ = Connect(target_, PQgetvalue(row.get(), 0, 0), PQgetvalue(row.get(), 0, 1));
  readerCompany_ = Company();
  return reader_;
}

void PostgresConnection::CloseReader() {
  if (reader_) PQfinish(reader_);
  reader_ = nullptr;
  readerCompany_.clear();
}

Result PostgresConnection::DoQuerySandboxed(std::string_view sql, std::span<const Value> params) {
  std::size_t count = 0;
  // The placeholder count must match the parameters exactly; a mismatch is a Syntax error raised
  // before any reader work.
  std::string numbered = NumberPlaceholders(sql, count);
  if (count != params.size())
    throw EStorageError(ErrorKind::Syntax, "",
                        "the statement takes " + std::to_string(count) + " parameters, not " +
                            std::to_string(params.size()));
  PgParams p(params);
  PGconn* reader = Reader();
  try {
    // statement_timeout 0 would mean none.
    long long timeout = std::max<long long>(1, Limits().timeout.count());
    // SET LOCAL confines the time-out and the search path to this transaction; the search path is
    // the company schema alone.
    RunSimple(reader, "BEGIN READ ONLY; SET LOCAL statement_timeout = " + std::to_string(timeout) +
                          "; SET LOCAL search_path = " + Company());
  } catch (const EStorageError&) {
    // A failure to start the transaction closes the reader, so the next query opens a fresh one.
    CloseReader();
    throw;
  }
  // Runs on every exit after BEGIN. It drains pending results, rolls back, and closes the reader
  // if the rollback fails or the connection is gone, so a reused reader never starts inside a
  // transaction.
  struct End {
    PostgresConnection& c;
    ~End() {
      if (!c.reader_) return;
      while (PGresult* rest = PQgetResult(c.reader_)) PQclear(rest);
      PgResult rollback(PQexec(c.reader_, "ROLLBACK"));
      if (!rollback || PQresultStatus(rollback.get()) != PGRES_COMMAND_OK || PQstatus(c.reader_) != CONNECTION_OK)
        c.CloseReader();
    }
  } end{*this};

  if (!PQsendQueryParams(reader, numbered.c_str(), p.Count(), p.Types(), p.Values(), p.Lengths(), p.Formats(), 0))
    throw ErrorOf(reader, nullptr);
  // In single-row mode each row arrives as its own PGRES_SINGLE_TUPLE, followed by a zero-row
  // PGRES_TUPLES_OK, so the limits are checked row by row.
  PQsetSingleRowMode(reader);
  Result result;
  std::size_t bytes = 0;
  bool columns = false, overflow = false;
  std::optional<EStorageError> failure;
  while (PGresult* raw = PQgetResult(reader)) {
    PgResult part(raw);
    ExecStatusType status = PQresultStatus(raw);
    if (status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK) {
      // Column names and types are read once, from the first result that carries them.
      if (!columns) {
        ReadColumns(raw, result);
        columns = true;
      }
      if (overflow || PQntuples(raw) == 0) continue;
      std::size_t before = result.rows.size();
      // With maxRows 2, rows one and two are stored; the third arrives with before == 2, is not
      // read, and sets overflow.
      if (!(Limits().maxRows && before >= Limits().maxRows)) {
        ReadRows(raw, result);
        for (std::size_t i = before; i < result.rows.size(); ++i) bytes += RowBytes(result.rows[i]);
      }
      // The byte count includes the row that crossed the limit.
      if ((Limits().maxRows && before >= Limits().maxRows) || (Limits().maxBytes && bytes > Limits().maxBytes)) {
        // Stop the server from producing the rest; what is already on the
        // way is read and dropped.
        overflow = true;
        if (PGcancel* cancel = PQgetCancel(reader)) {
          char message[256];
          PQcancel(cancel, message, sizeof message);
          PQfreeCancel(cancel);
        }
        // Rows are dropped at once to free memory; results still arriving are skipped by the
        // overflow check above.
        result.rows.clear();
        continue;
      }
    } else if (!failure && !overflow) {
      // Only the first error is kept, and none is kept after an overflow, whose cancellation
      // produces an error of its own.
      failure = ErrorOf(reader, raw);
    }
  }
  if (overflow)
    throw EStorageError(ErrorKind::Limit, "",
                        bytes > Limits().maxBytes && Limits().maxBytes
                            ? "the query returns more than " + std::to_string(Limits().maxBytes) + " bytes"
                            : "the query returns more than " + std::to_string(Limits().maxRows) + " rows");
  if (failure) {
    // 57014 is the SQLSTATE of a cancelled statement, which statement_timeout produces; it is
    // reported as a Limit.
    if (failure->EngineCode() == "57014")
      throw EStorageError(ErrorKind::Limit, "57014", "the query was stopped at its time-out");
    // A refusal keeps the engine code and gets a "refused:" prefix.
    if (failure->Kind() == ErrorKind::Permission)
      throw EStorageError(ErrorKind::Permission, failure->EngineCode(), "refused: " + failure->Utf8Message());
    throw *failure;
  }
  return result;
}

// --- schema ----------------------------------------------------------------------

std::string PostgresConnection::SchemaName(const std::string& company) const {
  // The empty company stands for the system schema.
  return company.empty() ? kSystemSchema : company;
}

bool PostgresConnection::TableExists(const std::string& schema, const std::string& table) {
  // Lower-cased because the catalogue stores unquoted names folded to lower case.
  Value values[] = {Value(AsciiLower(schema)), Value(AsciiLower(table))};
  PgResult row(Run("SELECT 1 FROM pg_catalog.pg_tables WHERE schemaname = $1 AND tablename = $2", values));
  return PQntuples(row.get()) > 0;
}

void PostgresConnection::BeforeSchemaChange(const std::string& company) {
  LockSchemas();
  if (company.empty()) EnsureSystemSchema();
}

void PostgresConnection::AfterSchemaChange(const std::string& company) {
  if (company.empty()) return;
  // Grants read on every table now in the company schema to its reader role. ReaderRole throws
  // Permission if the company has no registered role.
  Run("GRANT SELECT ON ALL TABLES IN SCHEMA " + company + " TO " + ReaderRole(company), {});
}

std::string PostgresConnection::ColumnSql(const ColumnDef& column) const {
  std::string sql = column.name;
  switch (column.type) {
    // COLLATE "C" compares and sorts by byte value, independent of the server locale.
    case ColumnType::Text: sql += " VARCHAR(" + std::to_string(column.size) + ") COLLATE \"C\""; break;
    case ColumnType::Memo: sql += " TEXT COLLATE \"C\""; break;
    case ColumnType::Integer: sql += " BIGINT"; break;
    case ColumnType::Float: sql += " DOUBLE PRECISION"; break;
    case ColumnType::Blob: sql += " BYTEA"; break;
  }
  if (!column.nullable) sql += " NOT NULL";
  if (column.defaultValue) {
    sql += " DEFAULT " + SqlLiteral(*column.defaultValue, Engine::Postgres);
  } else if (!column.nullable) {
    // A NOT NULL column without a default gets its type's empty or zero value, so an INSERT that
    // omits it still succeeds.
    switch (column.type) {
      case ColumnType::Text:
      case ColumnType::Memo: sql += " DEFAULT ''"; break;
      case ColumnType::Integer: sql += " DEFAULT 0"; break;
      case ColumnType::Float: sql += " DEFAULT 0"; break;
      case ColumnType::Blob: sql += " DEFAULT ''::bytea"; break;
    }
  }
  return sql;
}

std::string PostgresConnection::CreateIndexSql(const std::string& schema, const TableDef& table,
                                               const IndexDef& index) const {
  // The table is qualified by the schema; the index name and columns are written as given.
  std::string sql = std::string(index.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + index.name + " ON " +
                    schema + "." + table.name + " (";
  for (std::size_t i = 0; i < index.columns.size(); ++i) sql += (i ? ", " : "") + index.columns[i];
  return sql + ")";
}

}  // namespace storage
