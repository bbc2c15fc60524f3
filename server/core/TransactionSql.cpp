/*
 * Runs client-sent SQL statements, but accepts only a narrow form: DELETE FROM a listed table
 * WHERE text-column = 'value' [AND ...]. Each statement is split into tokens, matched against the
 * catalogue and rebuilt as a parameterised statement whose table and column names come from the
 * catalogue, so no client text reaches the SQL. Every statement is parsed before anything is
 * written, so one refusal leaves the database untouched. The accepted deletes then run in one
 * write transaction, and the result reports the total of deleted rows.
 */
#include "server/core/TransactionSql.h"

#include "platform/core/AsciiCase.h"
#include "server/storage/EStorageError.h"
#include "server/storage/Transaction.h"

namespace server {

namespace {

// Word covers names, numbers and qualified names such as "Halden..ATTACH". Symbol is only "=" or
// ";".
struct Token {
  enum Kind { Word, String, Symbol } kind;
  std::string text;  // a string's value without its quotes
};

// Tokens of the statement; false when a string does not end or a
// character is outside the accepted shape.
bool Tokenize(const std::string& sql, std::vector<Token>& out) {
  // Whitespace only separates tokens. Any other character must begin a string, a word or one of
  // the two symbols, or the statement is refused.
  std::size_t i = 0;
  while (i < sql.size()) {
    unsigned char c = sql[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
    } else if (c == '\'') {
      std::string value;
      ++i;
      for (;;) {
        if (i >= sql.size()) return false;
        if (sql[i] == '\'') {
          // A doubled quote inside a string stands for one quote, so 'O''Brien' yields the value
          // O'Brien.
          if (i + 1 < sql.size() && sql[i + 1] == '\'') {
            value += '\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        value += sql[i++];
      }
      out.push_back({Token::String, value});
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
               c == '.') {
      // A word runs up to the first character outside letters, digits, '_', '$' and '.', so
      // "$$ATTACH" stays one token.
      std::size_t j = i;
      while (j < sql.size()) {
        unsigned char d = sql[j];
        if (!((d >= 'A' && d <= 'Z') || (d >= 'a' && d <= 'z') || (d >= '0' && d <= '9') || d == '_' || d == '$' ||
              d == '.'))
          break;
        ++j;
      }
      out.push_back({Token::Word, sql.substr(i, j - i)});
      i = j;
    } else if (c == '=' || c == ';') {
      out.push_back({Token::Symbol, std::string(1, static_cast<char>(c))});
      ++i;
    } else {
      // Anything else, such as parentheses, '<', '-' or '*', refuses the whole statement.
      return false;
    }
  }
  return true;
}

// The rebuilt statement and its values, in the order of the "?" marks.
struct Delete {
  std::string sql;
  std::vector<storage::Value> params;
};

// The parameterised form of one statement, or the reason it is refused.
std::string Parse(const std::string& text, storage::Connection& db, const storage::Catalogue& catalogue, Delete& out) {
  // The same refusal text covers every shape that is not accepted, so the caller does not learn
  // which check failed.
  const std::string refused = "Only the deletion of attachment records is accepted here.";
  std::vector<Token> t;
  if (!Tokenize(text, t)) return refused;
  if (!t.empty() && t.back().kind == Token::Symbol && t.back().text == ";") t.pop_back();
  // Seven tokens is the shortest accepted shape: DELETE FROM name WHERE column = 'value'.
  if (t.size() < 7 || platform::UpperAscii(t[0].text) != "DELETE" || platform::UpperAscii(t[1].text) != "FROM" ||
      t[2].kind != Token::Word || platform::UpperAscii(t[3].text) != "WHERE")
    return refused;
  std::string name = t[2].text;
  // "$$NAME" is taken as a table of the current company. "DB..NAME" is accepted only when DB names
  // the connection's own company, compared ignoring ASCII case.
  if (name.rfind("$$", 0) == 0) {
    name = name.substr(2);
  } else if (std::size_t dots = name.find(".."); dots != std::string::npos) {
    if (platform::UpperAscii(name.substr(0, dots)) != platform::UpperAscii(db.Company()))
      return "Another company's database cannot be changed.";
    name = name.substr(dots + 2);
  }
  bool allowed = false;
  // The table must be both in the accepted list and in the catalogue; table->name then supplies
  // the catalogue's own spelling.
  for (const std::string& table : TransactionSqlTables())
    allowed = allowed || platform::UpperAscii(table) == platform::UpperAscii(name);
  const storage::TableDef* table = catalogue.FindTable(name);
  if (!allowed || !table) return refused;
  std::string where;
  std::size_t i = 4;
  for (;;) {
    // Each condition needs three tokens: a word, "=" and a quoted string. Numbers, other operators
    // and a trailing AND are refused.
    if (i + 3 > t.size()) return refused;
    if (t[i].kind != Token::Word || t[i + 1].kind != Token::Symbol || t[i + 1].text != "=" ||
        t[i + 2].kind != Token::String)
      return refused;
    const storage::ColumnDef* column = table->FindColumn(t[i].text);
    // Only text columns are compared, so every value can be bound as text.
    if (!column || column->type != storage::ColumnType::Text) return refused;
    where += (where.empty() ? "" : " AND ") + column->name + " = ?";
    out.params.push_back(storage::Value(t[i + 2].text));
    i += 3;
    if (i == t.size()) break;
    // Conditions are joined only by AND; OR is refused.
    if (platform::UpperAscii(t[i].text) != "AND" || t[i].kind != Token::Word) return refused;
    ++i;
  }
  // For example, "delete from attach where x = 'a' and y = 'b';" becomes "DELETE FROM <table>
  // WHERE <x> = ? AND <y> = ?" with the values a and b.
  out.sql = "DELETE FROM " + table->name + " WHERE " + where;
  // An empty reason means the statement was accepted.
  return {};
}

}  // namespace

// The tables whose rows this path may delete.
const std::vector<std::string>& TransactionSqlTables() {
  static const std::vector<std::string> tables{"ATTACH"};
  return tables;
}

TransactionSqlResult RunTransactionSql(storage::Connection& db, const storage::Catalogue& catalogue,
                                       const std::vector<std::string>& statements) {
  // The first refused statement ends the call with its reason and 0 rows, before any transaction
  // begins.
  std::vector<Delete> deletes;
  for (const std::string& text : statements) {
    Delete d;
    if (std::string problem = Parse(text, db, catalogue, d); !problem.empty()) return {false, problem, 0};
    deletes.push_back(std::move(d));
  }
  TransactionSqlResult result{true, {}, 0};
  // An empty list still opens and commits a transaction and reports success with 0 rows.
  storage::Transaction t = db.Begin(storage::TransactionMode::Write);
  // Storage failures propagate as exceptions out of the loop, so t.Commit() is not reached.
  for (const Delete& d : deletes) result.deletedRows += db.Execute(d.sql, d.params).affectedRows;
  t.Commit();
  return result;
}

}  // namespace server
