/*
 * Holds the part of a storage connection that is the same for every engine. It checks input and
 * keeps count of transactions and savepoints, then hands the engine work to the RunControl and Do*
 * virtuals that a driver supplies. depth_ is 1 inside a transaction and 2 or more inside
 * savepoints. failedDepth_ records the scope a failed statement spoiled, and CheckUsable refuses
 * further work until a rollback clears it. Transaction and Savepoint objects call back into the
 * private commit and rollback methods, which must end scopes in the reverse order they were set.
 */
#include "server/storage/Connection.h"

#include <cassert>

#include "server/storage/SandboxText.h"
#include "server/storage/SqlLexer.h"

namespace storage {

namespace {

// Each name carries its depth, so depth 2 gives "corvane_sp2" and nested savepoints never share a
// name; release and rollback find a savepoint again by the same depth.
std::string SavepointName(int depth) { return "corvane_sp" + std::to_string(depth); }

constexpr std::string_view kVersionTable = "corvane_schema";

}  // namespace

Connection::~Connection() = default;

// --- statements ---------------------------------------------------------------

std::unique_ptr<Statement> Connection::Prepare(std::string_view sql) {
  // The check runs before the spoiled-transaction check and before the driver sees the text, so an
  // embedded NUL is refused as ErrorKind::Syntax in every engine and every state.
  if (sql.find('\0') != std::string_view::npos)
    throw EStorageError(ErrorKind::Syntax, "", "the statement contains a NUL character");
  CheckUsable();
  return DoPrepare(sql);
}

Result Connection::Execute(std::string_view sql, std::span<const Value> params) {
  // A fresh statement is prepared on each call and is destroyed when the full expression ends,
  // after its Execute returns.
  return Prepare(sql)->Execute(params);
}

Result Connection::Execute(std::string_view sql, std::initializer_list<Value> params) {
  return Prepare(sql)->Execute(params);
}

// --- transactions -------------------------------------------------------------

Transaction Connection::Begin(TransactionMode mode) {
  assert(depth_ == 0 && "transactions do not nest; use SetSavepoint");
  // BEGIN runs before depth_ is set, so if it throws, the connection stays outside any
  // transaction.
  RunControl(BeginSql(mode));
  depth_ = 1;
  failedDepth_ = 0;
  return Transaction(this);
}

Savepoint Connection::SetSavepoint() {
  assert(depth_ > 0 && "a savepoint needs a transaction");
  CheckUsable();
  // Example: inside a transaction (depth_ 1) the first savepoint is "corvane_sp2" and depth_
  // becomes 2. depth_ rises only after SAVEPOINT succeeds.
  RunControl("SAVEPOINT " + SavepointName(depth_ + 1));
  ++depth_;
  return Savepoint(this, depth_);
}

void Connection::LockKey(std::string_view key) {
  assert(depth_ > 0 && "a lock lasts until its transaction ends");
  CheckUsable();
  DoLockKey(std::string(key));
}

void Connection::CheckUsable() const {
  if (failedDepth_ > 0)
    throw EStorageError(ErrorKind::Other, "",
                        "a statement of this transaction failed; roll it back before running more");
}

void Connection::StatementFailed() {
  // Failures outside a transaction leave no mark, and the first failure recorded stays: with
  // depth_ 3 and the engine still in its transaction, failedDepth_ becomes 3, and rolling back
  // savepoint 3 clears it.
  if (depth_ == 0 || failedDepth_ > 0) return;
  // When the engine has ended the transaction itself, only rolling back
  // the whole transaction clears the failure.
  failedDepth_ = EngineInTransaction() ? depth_ : 1;
}

void Connection::CommitTransaction() {
  assert(depth_ == 1 && "savepoints end before their transaction");
  // A spoiled transaction is never committed. It is rolled back quietly and the caller still gets
  // an error.
  if (failedDepth_ > 0) {
    RollbackTransaction(true);
    throw EStorageError(ErrorKind::Other, "", "the transaction was rolled back: a statement in it failed");
  }
  try {
    RunControl("COMMIT");
  } catch (...) {
    // A failed COMMIT also ends the transaction. The rollback is quiet so that the COMMIT error is
    // the one rethrown.
    RollbackTransaction(true);
    throw;
  }
  depth_ = 0;
  TransactionEnded();
}

void Connection::RollbackTransaction(bool quiet) {
  assert(depth_ == 1 && "savepoints end before their transaction");
  // Both counters reset before ROLLBACK runs, so the connection is usable again even when ROLLBACK
  // throws. TransactionEnded runs on every path.
  depth_ = 0;
  failedDepth_ = 0;
  try {
    // ROLLBACK is sent only when the engine has not already ended the transaction itself.
    if (EngineInTransaction()) RunControl("ROLLBACK");
  } catch (...) {
    TransactionEnded();
    if (!quiet) throw;
    return;
  }
  TransactionEnded();
}

void Connection::ReleaseSavepoint(int depth) {
  assert(depth == depth_ && "savepoints end in the reverse order of setting");
  // Refused when the failure was recorded at this savepoint's depth or deeper. depth_ is left as
  // it is, so the caller can still roll the savepoint back.
  if (failedDepth_ > 0 && failedDepth_ >= depth)
    throw EStorageError(ErrorKind::Other, "", "a statement after the savepoint failed; roll the savepoint back");
  RunControl("RELEASE SAVEPOINT " + SavepointName(depth));
  --depth_;
}

void Connection::RollbackSavepoint(int depth, bool quiet) {
  assert(depth == depth_ && "savepoints end in the reverse order of setting");
  // depth_ drops first, so the savepoint counts as ended even when its rollback below fails.
  --depth_;
  // failedDepth_ 1 means the transaction itself is lost; nothing to undo here.
  if (failedDepth_ == 1) return;
  try {
    RunControl("ROLLBACK TO SAVEPOINT " + SavepointName(depth));
    // Rolling back to a savepoint leaves it defined in SQL, so it is released as well.
    RunControl("RELEASE SAVEPOINT " + SavepointName(depth));
    // Only a failure inside this savepoint is cleared. A mark at a lower depth is kept for an
    // outer scope.
    if (failedDepth_ >= depth) failedDepth_ = 0;
  } catch (...) {
    // When rolling back to the savepoint fails, the whole transaction is treated as lost, and only
    // RollbackTransaction clears that.
    failedDepth_ = 1;
    if (!quiet) throw;
  }
}

// --- company databases --------------------------------------------------------

bool Connection::IsValidCompanyName(std::string_view name) {
  // Example: "Acme_2" is accepted and kept as "acme_2". "2acme" fails the first-letter test,
  // "Main" matches a reserved name once lowered, and "Corvane_x" is refused by its prefix.
  if (name.empty() || name.size() > 30 || !IsPlainIdentifier(name)) return false;
  if (!((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'))) return false;
  std::string lower = AsciiLower(name);
  for (std::string_view reserved : {"main", "temp", "public", "information_schema"})
    if (lower == reserved) return false;
  return !(lower.starts_with("corvane") || lower.starts_with("pg_") || lower.starts_with("sqlite_"));
}

std::string Connection::CanonicalCompany(std::string_view name) {
  if (!IsValidCompanyName(name))
    throw EStorageError(ErrorKind::Other, "", "\"" + std::string(name) + "\" is not a valid company database name");
  // Lower case is the stored form, so names that differ only in ASCII case refer to one database.
  return AsciiLower(name);
}

void Connection::CreateCompany(std::string_view name) {
  assert(depth_ == 0);
  std::string company = CanonicalCompany(name);
  if (DoCompanyExists(company))
    throw EStorageError(ErrorKind::Duplicate, "", "the company database " + company + " exists");
  DoCreateCompany(company);
}

bool Connection::CompanyExists(std::string_view name) {
  // An invalid name yields false here instead of the exception CanonicalCompany would raise.
  return IsValidCompanyName(name) && DoCompanyExists(AsciiLower(name));
}

void Connection::UseCompany(std::string_view name) {
  assert(depth_ == 0);
  std::string company = CanonicalCompany(name);
  // Choosing the current company again makes no engine call.
  if (company == company_) return;
  if (!DoCompanyExists(company))
    throw EStorageError(ErrorKind::Other, "", "there is no company database " + company);
  DoUseCompany(company);
  // company_ changes only after the driver succeeds, so a failed switch keeps the previous
  // company.
  company_ = company;
}

// --- schema -----------------------------------------------------------------------

int Connection::SchemaVersion(std::string_view name) {
  // An empty name means the system database. A company that does not exist reports 0 instead of
  // raising.
  std::string company = name.empty() ? std::string() : CanonicalCompany(name);
  if (!company.empty() && !DoCompanyExists(company)) return 0;
  ReachSchema(company);
  std::string schema = SchemaName(company);
  if (!TableExists(schema, std::string(kVersionTable))) return 0;
  Result r = Execute("SELECT version FROM " + schema + "." + std::string(kVersionTable));
  // Only the first row is read. ApplySchema keeps exactly one row, and an empty table counts as
  // version 0.
  return r.rows.empty() ? 0 : static_cast<int>(r.rows[0][0].AsInteger());
}

void Connection::ApplySchema(const Catalogue& catalogue, std::string_view name) {
  assert(depth_ == 0);
  // The catalogue is checked before any state changes or transaction begins.
  if (std::string problem = catalogue.Problem(); !problem.empty())
    throw EStorageError(ErrorKind::Other, "", "invalid catalogue: " + problem);
  std::string company = name.empty() ? std::string() : CanonicalCompany(name);
  if (!company.empty() && !DoCompanyExists(company))
    throw EStorageError(ErrorKind::Other, "", "there is no company database " + company);
  ReachSchema(company);
  std::string schema = SchemaName(company);
  std::string versionTable = schema + "." + std::string(kVersionTable);

  Transaction transaction = Begin(TransactionMode::Write);
  BeforeSchemaChange(company);
  Execute("CREATE TABLE IF NOT EXISTS " + versionTable + " (version INTEGER NOT NULL)");
  Result r = Execute("SELECT version FROM " + versionTable);
  int version = r.rows.empty() ? 0 : static_cast<int>(r.rows[0][0].AsInteger());
  // Example: a database at version 5 with a catalogue at version 4 is refused; the schema is never
  // downgraded.
  if (version > catalogue.version)
    throw EStorageError(ErrorKind::Other, "",
                        "the database " + schema + " has schema version " + std::to_string(version) +
                            ", newer than this program's " + std::to_string(catalogue.version));
  for (const TableDef& table : catalogue.tables) {
    // Example: stored version 2 and a table with since 3 get CREATE TABLE with all its columns and
    // indexes. A table with since 1 gets only its columns and indexes whose since is above 2.
    if (table.since > version) {
      if (!company.empty() && TableExists(SchemaName(""), table.name))
        throw EStorageError(ErrorKind::Other, "",
                            "company table " + table.name + " would share its name with a system table");
      Execute(CreateTableSql(schema, table));
      for (const IndexDef& index : table.indexes) Execute(CreateIndexSql(schema, table, index));
      continue;
    }
    for (const ColumnDef& column : table.columns)
      if (column.since > version) Execute(AddColumnSql(schema, table, column));
    for (const IndexDef& index : table.indexes)
      if (index.since > version) Execute(CreateIndexSql(schema, table, index));
  }
  // Delete then insert keeps a single version row, and it is written only when the version
  // changes.
  if (version != catalogue.version) {
    Execute("DELETE FROM " + versionTable);
    Execute("INSERT INTO " + versionTable + " (version) VALUES (?)", {catalogue.version});
  }
  AfterSchemaChange(company);
  transaction.Commit();
}

// --- the sandbox --------------------------------------------------------------------

Result Connection::QuerySandboxed(std::string_view sql, std::span<const Value> params) {
  assert(depth_ == 0 && "sandboxed queries run outside transactions");
  if (company_.empty()) throw EStorageError(ErrorKind::Permission, "", "no company database is in use");
  std::string problem =
      SandboxTextProblem(sql, Kind() == Engine::Postgres ? SqlFlavour::Postgres : SqlFlavour::Sqlite);
  if (!problem.empty()) throw EStorageError(ErrorKind::Permission, "", "refused: " + problem);
  return DoQuerySandboxed(sql, params);
}

std::string Connection::CreateTableSql(const std::string& schema, const TableDef& table) const {
  std::string sql = "CREATE TABLE " + schema + "." + table.name + " (";
  // Example: columns id and name with key id give "CREATE TABLE s.t (<id>, <name>, PRIMARY KEY
  // (id))" followed by TableOptionsSql. A table with no key columns gets no PRIMARY KEY clause.
  for (std::size_t i = 0; i < table.columns.size(); ++i) sql += (i ? ", " : "") + ColumnSql(table.columns[i]);
  auto key = table.KeyColumns();
  if (!key.empty()) {
    sql += ", PRIMARY KEY (";
    for (std::size_t i = 0; i < key.size(); ++i) sql += (i ? ", " : "") + key[i]->name;
    sql += ")";
  }
  return sql + ")" + TableOptionsSql();
}

std::string Connection::AddColumnSql(const std::string& schema, const TableDef& table,
                                     const ColumnDef& column) const {
  return "ALTER TABLE " + schema + "." + table.name + " ADD COLUMN " + ColumnSql(column);
}

}  // namespace storage
