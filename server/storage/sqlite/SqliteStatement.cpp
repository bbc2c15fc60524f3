/*
 * Runs a prepared SQLite statement. Run checks the parameter count, rebinds every parameter from a
 * Value, then steps the statement. Each row becomes Values through Cell, and Run stops with
 * ErrorKind::Limit once the row or byte cap is passed. A column's type comes from its declared
 * type through DeclaredType; an expression column takes the type of the first non-NULL value seen.
 * Errors go back through the owning connection, which the statement reaches as a friend, so that
 * Raise can read that connection's last error.
 */
#include "server/storage/sqlite/SqliteStatement.h"

#include "server/storage/SqlLexer.h"
#include "server/storage/sqlite/SqliteConnection.h"

namespace storage {

namespace {

// The type of a declared column, by SQLite's affinity rules; Null when the
// column is an expression.
ValueType DeclaredType(const char* declared) {
  // A missing or empty declared type, as for an expression or a literal, leaves the column untyped
  // here.
  if (!declared || !*declared) return ValueType::Null;
  std::string upper = AsciiUpper(declared);
  // Order matters, as in SQLite's affinity rules: "INT" is tested first, so "BIGINT" is Integer,
  // while "VARCHAR(10)" reaches the Text test. A name matching none, such as "NUMERIC", gives
  // Null, and the column is then typed from its data.
  if (upper.find("INT") != std::string::npos) return ValueType::Integer;
  if (upper.find("CHAR") != std::string::npos || upper.find("CLOB") != std::string::npos ||
      upper.find("TEXT") != std::string::npos)
    return ValueType::Text;
  if (upper.find("BLOB") != std::string::npos) return ValueType::Blob;
  if (upper.find("REAL") != std::string::npos || upper.find("FLOA") != std::string::npos ||
      upper.find("DOUB") != std::string::npos)
    return ValueType::Double;
  return ValueType::Null;
}

Value Cell(sqlite3_stmt* stmt, int i) {
  switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER: return Value(static_cast<std::int64_t>(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT: return Value(sqlite3_column_double(stmt, i));
    case SQLITE_TEXT: {
      const char* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
      // The length is taken from sqlite3_column_bytes after sqlite3_column_text, so it is the byte
      // count of the UTF-8 text, embedded bytes included.
      return Value(std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, i))));
    }
    case SQLITE_BLOB: {
      const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, i));
      return Value(Blob(p, p + sqlite3_column_bytes(stmt, i)));
    }
    // SQLITE_NULL gives a null Value.
    default: return Value();
  }
}

}  // namespace

std::size_t SqliteStatement::ParameterCount() const {
  // Counts SQLite's placeholders; a "?" inside a string literal is text and is not counted.
  return static_cast<std::size_t>(sqlite3_bind_parameter_count(stmt_));
}

Result SqliteStatement::Run(std::span<const Value> params, std::size_t maxRows, std::size_t maxBytes) {
  connection_.CheckUsable();
  // A count mismatch is reported as a syntax error before anything is bound.
  if (params.size() != ParameterCount())
    throw EStorageError(ErrorKind::Syntax, "",
                        "the statement takes " + std::to_string(ParameterCount()) + " parameters, not " +
                            std::to_string(params.size()));
  // Reset on every way out: a statement left stepping keeps its read lock.
  struct Reset {
    sqlite3_stmt* s;
    ~Reset() { sqlite3_reset(s); }
  } reset{stmt_};
  // Resetting and clearing first means no cursor position or bound value from an earlier run
  // survives into this one.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  for (std::size_t i = 0; i < params.size(); ++i) {
    // SQLite numbers parameters from 1.
    int n = static_cast<int>(i + 1), rc = SQLITE_OK;
    const Value& v = params[i];
    switch (v.Type()) {
      case ValueType::Null: rc = sqlite3_bind_null(stmt_, n); break;
      case ValueType::Integer: rc = sqlite3_bind_int64(stmt_, n, v.AsInteger()); break;
      case ValueType::Double: rc = sqlite3_bind_double(stmt_, n, v.AsDouble()); break;
      case ValueType::Text:
        if (!IsStorableText(v.AsText()))
          throw EStorageError(ErrorKind::Constraint, "", "a text parameter is not valid UTF-8 or holds a NUL character");
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the Value need not outlive the step.
        rc = sqlite3_bind_text64(stmt_, n, v.AsText().data(), v.AsText().size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
      case ValueType::Blob:
        // An empty blob bound from a null pointer would be NULL.
        rc = v.AsBlob().empty() ? sqlite3_bind_zeroblob(stmt_, n, 0)
                                : sqlite3_bind_blob64(stmt_, n, v.AsBlob().data(), v.AsBlob().size(),
                                                      SQLITE_TRANSIENT);
        break;
    }
    if (rc != SQLITE_OK) connection_.Raise(rc, false);
  }

  Result result;
  int columns = sqlite3_column_count(stmt_);
  for (int i = 0; i < columns; ++i) {
    const char* name = sqlite3_column_name(stmt_, i);
    result.columns.push_back({name ? name : "", DeclaredType(sqlite3_column_decltype(stmt_, i))});
  }
  // Columns without a declared type start untyped. The loop below gives each one the type of its
  // first non-NULL cell; for example, in SELECT 1 AS one the column becomes Integer on row one.
  std::vector<bool> typed(columns);
  for (int i = 0; i < columns; ++i) typed[i] = result.columns[i].type != ValueType::Null;

  sqlite3* db = sqlite3_db_handle(stmt_);
  // affectedRows is set only when this run changed rows. For a SELECT the total stays equal and
  // the Result keeps its default, whereas sqlite3_changes64 alone would repeat the count of the
  // last write.
  sqlite3_int64 changesBefore = sqlite3_total_changes64(db);
  std::size_t bytes = 0;
  while (true) {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) {
      // The connection hears of the failure first, because Raise never returns.
      connection_.StatementFailed();
      connection_.Raise(rc, false);
    }
    // The check runs only after a further row has been stepped, so exactly maxRows rows pass: with
    // maxRows 5, five rows return and a sixth raises.
    if (maxRows && result.rows.size() >= maxRows)
      throw EStorageError(ErrorKind::Limit, "",
                          "the query returns more than " + std::to_string(maxRows) + " rows");
    Row row;
    row.reserve(columns);
    for (int i = 0; i < columns; ++i) {
      row.push_back(Cell(stmt_, i));
      if (!typed[i] && !row.back().IsNull()) {
        result.columns[i].type = row.back().Type();
        typed[i] = true;
      }
    }
    bytes += RowBytes(row);
    // The byte count is cumulative over rows; reaching maxBytes exactly is still allowed.
    if (maxBytes && bytes > maxBytes)
      throw EStorageError(ErrorKind::Limit, "", "the query returns more than " + std::to_string(maxBytes) + " bytes");
    result.rows.push_back(std::move(row));
  }
  if (sqlite3_total_changes64(db) != changesBefore) result.affectedRows = sqlite3_changes64(db);
  return result;
}

}  // namespace storage
