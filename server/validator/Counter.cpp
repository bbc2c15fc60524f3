/*
 * Implements an automation object that answers a client module's server calls against the
 * session's company database. Only GetSysInfo and GETCOUNTER are exposed directly. GETCOUNTER
 * checks the company and database it is given against the session, then dispatches by name to one
 * of eight functions. Each function unpacks a Variant parameter array with Elements and Element,
 * checks identity and rights against session_, and runs SQL on the session's connection. Free-form
 * queries go through Sandboxed, which rewrites them into the connection's dialect. Problems are
 * raised through Refuse as platform::Exception, except in SetUserDefine, which returns the message
 * text, and in INSERTJXJOB and GetJXApprove, which answer malformed input with 2 or an empty
 * string.
 */
#include "server/validator/Counter.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <map>

#include "platform/core/CodePage.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TextSplit.h"
#include "platform/core/XmlDocument.h"
#include "server/company/CompanyCatalogue.h"
#include "server/company/CompanyText.h"
#include "server/company/SignOff.h"
#include "server/storage/DialectRewriter.h"

namespace validator {

using company::ArgText;
using company::SameText;
using company::XmlEscape;
using platform::Variant;

namespace {

// The one refusal text shared by the rights checks of TransactionSQL and INSERTJXJOB.
constexpr const char* kNoProgramRight = "You have no rights for this program.";

// The texts reach the module, which reads code page 936.
[[noreturn]] void Refuse(const std::string& text) { throw platform::Exception(company::FromDb(text)); }

// The elements of a parameter array (a scalar counts as one element).
std::vector<Variant> Elements(const Variant& params) {
  const Variant& v = params.Deref();
  // Only one-dimensional arrays are accepted. An empty variant gives no elements, and any other
  // scalar becomes a one-element list. For example, a bare "SELECT 1" becomes {"SELECT 1"}.
  if (platform::VarIsArray(v)) {
    if (platform::VarArrayDimCount(v) != 1) Refuse("The parameters must be a one-dimensional array.");
    auto e = platform::VarArrayElements(v);
    return {e.begin(), e.end()};
  }
  if (platform::VarIsEmpty(v)) return {};
  return {v};
}

// An index past the end reads as an empty string. For example, SimpleSql given only [sql, fields]
// gets "" at index 2, which CheckDatabase accepts.
std::string Element(const std::vector<Variant>& e, std::size_t i) { return i < e.size() ? ArgText(e[i]) : std::string(); }

// Strips spaces, tabs, CR and LF from both ends. An all-whitespace string becomes empty, because
// find_first_not_of returns npos and the erase then removes everything.
std::string Trim(std::string s) {
  s.erase(0, s.find_first_not_of(" \t\r\n"));
  while (!s.empty() && std::string_view(" \t\r\n").find(s.back()) != std::string_view::npos) s.pop_back();
  return s;
}

// Splits on commas, trims whitespace from each item and drops empty items. For example, "MV002,
// ,A.MV003" gives {"MV002", "A.MV003"}.
std::vector<std::string> SplitList(const std::string& list) {
  std::vector<std::string> out;
  for (const platform::AnsiString& item :
       platform::SplitDelimited(platform::AnsiString::FromBytes(list), ",", platform::TEmptyItems::Drop,
                                platform::TItemTrim::Whitespace, platform::TDelimiterSearch::Bytes))
    out.push_back(item.Bytes());
  return out;
}

// Upper-cases the first length+1 characters of the trimmed text. A match must be followed by the
// end of the text or a character that cannot continue a word. For example, "select *" matches
// SELECT, but "SELECTED" and "WITHDRAW(x)" do not. The word must be given in upper case.
bool StartsWithWord(const std::string& sql, const char* word) {
  std::string head = company::UpperAscii(Trim(sql).substr(0, std::char_traits<char>::length(word) + 1));
  std::string w = word;
  return head.rfind(w, 0) == 0 && (head.size() == w.size() || !(std::isalnum(static_cast<unsigned char>(head[w.size()])) || head[w.size()] == '_'));
}

// Group and element names become XML element names.
bool IsXmlName(std::string_view name) {
  // The first character must be a letter or '_'. Later characters may also be digits, '-' or '.'.
  // For example, "grid1" passes, while "1grid" and "a b" fail.
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    bool letter = std::isalpha(c) || c == '_';
    if (!(letter || (i > 0 && (std::isdigit(c) || c == '-' || c == '.')))) return false;
  }
  return true;
}

Variant Rows(const storage::Result& r, const std::vector<std::size_t>& columns) {
  // An empty result gives an empty Variant, not an empty array. Otherwise each row becomes an
  // array of only the listed columns, in the listed order.
  if (r.rows.empty()) return Variant();
  std::vector<Variant> rows;
  rows.reserve(r.rows.size());
  for (const auto& row : r.rows) {
    std::vector<Variant> cells;
    cells.reserve(columns.size());
    for (std::size_t c : columns) cells.push_back(company::ToVariant(row[c]));
    rows.push_back(platform::VarArrayOf(std::move(cells)));
  }
  return platform::VarArrayOf(std::move(rows));
}

std::vector<std::size_t> AllColumns(const storage::Result& r) {
  std::vector<std::size_t> all(r.columns.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  return all;
}

// Formats the local time into a 32-byte buffer. The format used below, "%Y%m%d%H:%M:%S", yields 16
// characters, for example 8 date digits followed by "13:05:09".
std::string Now(const char* format) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, format, &tm);
  return buffer;
}

// --- the attachment deletes of TransactionSQL --------------------------------------

struct Condition {
  std::string column;
  storage::Value value;
};

// Parses "DELETE FROM [$$|db..]ATTACH WHERE c = 'v' [AND c = 'v' ...]" (a
// number is allowed as a value, and one trailing ";"). Refuses anything else.
std::vector<Condition> ParseAttachDelete(const std::string& sql, const std::string& database) {
  std::size_t i = 0;
  auto refuse = [&](const std::string& why) -> void {
    Refuse("TransactionSQL runs only deletes of attachment rows by equal conditions; refused (" + why + "): " + sql);
  };
  auto skip = [&] {
    while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
  };
  // Reads the next run of letters, digits and underscores after whitespace. It returns an empty
  // string when no such character comes next, so a missing word fails every expectWord and name
  // test.
  auto word = [&]() -> std::string {
    skip();
    std::size_t b = i;
    while (i < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[i])) || sql[i] == '_')) ++i;
    return sql.substr(b, i - b);
  };
  auto expectWord = [&](const char* w) {
    if (!SameText(word(), w)) refuse(std::string("expected ") + w);
  };
  expectWord("DELETE");
  expectWord("FROM");
  skip();
  // The table may be preceded by "$$" or by "database..". A word not followed by ".." is rewound
  // with save, so that "ATTACH" is read again as the table name. A prefix naming any database
  // other than the session's is refused.
  if (sql.compare(i, 2, "$$") == 0) {
    i += 2;
  } else {
    std::size_t save = i;
    std::string db = word();
    if (i + 1 < sql.size() && sql.compare(i, 2, "..") == 0) {
      if (!SameText(db, database)) refuse("another company's database");
      i += 2;
    } else {
      i = save;
    }
  }
  if (!SameText(word(), "ATTACH")) refuse("not the attachment table");
  expectWord("WHERE");
  // Columns are resolved against the catalogue's ATTACH definition, so an unknown name is refused
  // before any SQL runs.
  const storage::TableDef* table = company::CompanyCatalogue().FindTable("ATTACH");
  std::vector<Condition> conditions;
  for (;;) {
    std::string column = word();
    const storage::ColumnDef* def = table->FindColumn(column);
    if (!def) refuse("unknown column " + column);
    skip();
    if (i >= sql.size() || sql[i] != '=') refuse("only equal conditions");
    ++i;
    skip();
    storage::Value value;
    // A quoted value ends at a lone quote, and a doubled quote stands for one quote. For example,
    // 'O''Brien' gives O'Brien.
    if (i < sql.size() && sql[i] == '\'') {
      std::string text;
      for (++i;; ++i) {
        if (i >= sql.size()) refuse("unterminated text");
        if (sql[i] == '\'') {
          if (i + 1 < sql.size() && sql[i + 1] == '\'') {
            text += '\'';
            ++i;
            continue;
          }
          ++i;
          break;
        }
        text += sql[i];
      }
      value = storage::Value(text);
    } else {
      // Otherwise the value must be an optionally negative run of digits. Both "-" alone and an
      // empty value are refused.
      std::size_t b = i;
      if (i < sql.size() && sql[i] == '-') ++i;
      while (i < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i]))) ++i;
      if (i == b || (i == b + 1 && sql[b] == '-')) refuse("a value must be a text or a whole number");
      value = storage::Value(static_cast<std::int64_t>(std::stoll(sql.substr(b, i - b))));
    }
    // A number compared with a text column is stored as its decimal text, for example 42 becomes
    // "42".
    if (def->type == storage::ColumnType::Text && value.Type() == storage::ValueType::Integer)
      value = storage::Value(std::to_string(value.AsInteger()));
    conditions.push_back({def->name, value});
    skip();
    // The condition list ends at the end of the text, or at one ';' that may be followed only by
    // whitespace.
    if (i >= sql.size()) break;
    if (sql[i] == ';') {
      ++i;
      skip();
      if (i < sql.size()) refuse("more than one statement");
      break;
    }
    if (!SameText(word(), "AND")) refuse("only conditions joined by AND");
  }
  return conditions;
}

}  // namespace

// Other functions are reachable only through GETCOUNTER's name table.
const platform::DispatchTable<Counter>& Counter::AutomationMembers() {
  static const auto table = platform::DispatchTable<Counter>("Counter")
                                .Method("GetSysInfo", &Counter::GetSysInfo)
                                .Method("GETCOUNTER", &Counter::GETCOUNTER);
  return table;
}

void Counter::CheckCompany(const std::string& companyId) const {
  // An empty company passes. Only a given company must match the session's under SameText.
  if (!companyId.empty() && !SameText(companyId, session_->companyId))
    Refuse("The company " + companyId + " is not the company of this session.");
}

void Counter::CheckDatabase(const std::string& database) const {
  if (!database.empty() && !SameText(database, session_->database))
    Refuse("The database " + database + " is not the company database of this session.");
}

void Counter::CheckUser(const std::string& userId) const {
  // Unlike the company and database checks, an empty user is not skipped. The trimmed text must
  // always match the session user.
  if (!SameText(Trim(userId), session_->userId))
    Refuse("The user " + userId + " is not the user of this session.");
}

Variant Counter::GetSysInfo(Variant& companyId) {
  CheckCompany(ArgText(companyId));
  storage::Result r = session_->Db().Execute("SELECT SY001, SY002 FROM ADMSY ORDER BY SY001");
  int n = static_cast<int>(r.rows.size());
  // Builds a 2 × n array: first index 0 holds SY001 and index 1 holds SY002, and the second index
  // is the row number in SY001 order.
  Variant info = platform::VarArrayCreate({0, 1, 0, n - 1}, platform::varVariant);
  for (int i = 0; i < n; ++i) {
    info.PutElement({0, i}, company::ToVariant(r.rows[static_cast<std::size_t>(i)][0]));
    info.PutElement({1, i}, company::ToVariant(r.rows[static_cast<std::size_t>(i)][1]));
  }
  return info;
}

Variant Counter::GETCOUNTER(std::span<Variant> args) {
  // With 2 arguments no company or database check is made. With 3, the third is an array [company,
  // database]. With 4, they arrive as separate arguments.
  if (args.size() < 2 || args.size() > 4)
    Refuse("GETCOUNTER takes a function name, its parameters and the company and database.");
  if (args.size() == 3) {
    std::vector<Variant> where = Elements(args[2]);
    CheckCompany(Element(where, 0));
    CheckDatabase(Element(where, 1));
  } else if (args.size() == 4) {
    CheckCompany(ArgText(args[2]));
    CheckDatabase(ArgText(args[3]));
  }
  using Function = Variant (Counter::*)(const Variant&);
  static const struct {
    const char* name;
    Function function;
  } kFunctions[] = {
      {"SimpleSql", &Counter::SimpleSql},         {"TransactionSQL", &Counter::TransactionSQL},
      {"QueryUDFData", &Counter::QueryUDFData},   {"GetUserDefine", &Counter::GetUserDefine},
      {"SetUserDefine", &Counter::SetUserDefine}, {"INSERTJXJOB", &Counter::INSERTJXJOB},
      {"GetJXApprove", &Counter::GetJXApprove},   {"CallWebService", &Counter::CallWebService},
  };
  std::string name = Trim(ArgText(args[0]));
  for (const auto& f : kFunctions)
    if (SameText(f.name, name)) return (this->*f.function)(args[1].Deref());
  Refuse("The server has no function \"" + name + "\".");
}

// Rewrites the module's SQL for the connection's dialect with the company catalogue. A failed
// rewrite is refused with the rewriter's error text, and only rewritten SQL reaches
// QuerySandboxed.
storage::Result Counter::Sandboxed(const std::string& moduleSql, std::span<const storage::Value> params) {
  storage::Connection& db = session_->Db();
  storage::DialectRewriter rewriter({db.Kind(), db.Company(), &company::CompanyCatalogue()});
  storage::RewriteResult rewritten = rewriter.Rewrite(moduleSql);
  if (!rewritten.ok) Refuse("The query cannot be run: " + rewritten.error);
  return db.QuerySandboxed(rewritten.sql, params);
}

// Parameters are [sql, comma-separated field list, database]. An empty field list returns every
// column.
Variant Counter::SimpleSql(const Variant& params) {
  std::vector<Variant> p = Elements(params);
  std::string sql = Element(p, 0);
  if (Trim(sql).empty()) Refuse("SimpleSql was given no query.");
  // The WARRANT query sends only [sql, fields]; the database comes third otherwise.
  CheckDatabase(Element(p, 2));
  storage::Result r = Sandboxed(sql, {});
  std::vector<std::string> fields = SplitList(Element(p, 1));
  if (fields.empty()) return Rows(r, AllColumns(r));
  std::vector<std::size_t> columns;
  for (const auto& field : fields) {
    auto index = r.ColumnIndex(field);
    // A qualified name ("A.MV002") is found by its column name.
    if (!index && field.find('.') != std::string::npos) index = r.ColumnIndex(field.substr(field.rfind('.') + 1));
    if (!index) Refuse("The query answers no field " + field + ".");
    columns.push_back(*index);
  }
  return Rows(r, columns);
}

// Every statement is parsed before the rights check and the transaction, so one refused statement
// deletes nothing. Blank statements are skipped. Each delete is rebuilt with '?' marks, so the
// values are bound, never spliced into the SQL.
Variant Counter::TransactionSQL(const Variant& params) {
  std::vector<Variant> p = Elements(params);
  std::vector<Variant> statements = p.empty() ? std::vector<Variant>{} : Elements(p[0]);
  std::vector<std::vector<Condition>> deletes;
  for (const auto& s : statements) {
    std::string sql = Trim(ArgText(s));
    if (sql.empty()) continue;
    deletes.push_back(ParseAttachDelete(sql, session_->database));
  }
  // Attachments go with a deleted document: the program's delete right.
  if (!deletes.empty() && !session_->HasProgramRight(3)) Refuse(kNoProgramRight);
  storage::Connection& db = session_->Db();
  storage::Transaction t = db.Begin(storage::TransactionMode::Write);
  for (const auto& conditions : deletes) {
    std::string sql = "DELETE FROM ATTACH WHERE ";
    std::vector<storage::Value> values;
    for (std::size_t i = 0; i < conditions.size(); ++i) {
      if (i) sql += " AND ";
      sql += conditions[i].column + " = ?";
      values.push_back(conditions[i].value);
    }
    db.Execute(sql, values);
  }
  t.Commit();
  return Variant(0);
}

// Parameters are [formula, _, database, _, values]. An empty formula answers with an empty
// Variant. The values in slot 4 are all bound as text.
Variant Counter::QueryUDFData(const Variant& params) {
  std::vector<Variant> p = Elements(params);
  std::string formula = Trim(Element(p, 0));
  if (formula.empty()) return Variant();
  CheckDatabase(Element(p, 2));
  std::vector<storage::Value> values;
  if (p.size() > 4)
    for (const auto& v : Elements(p[4])) values.emplace_back(ArgText(v));
  // A formula not starting with SELECT or WITH is made into one. For example, "MAX(MV009) FROM
  // CMSMV" becomes "SELECT MAX(MV009) FROM CMSMV".
  std::string sql = StartsWithWord(formula, "SELECT") || StartsWithWord(formula, "WITH") ? formula : "SELECT " + formula;
  // Only as many values as the formula takes.
  std::size_t marks = static_cast<std::size_t>(std::count(sql.begin(), sql.end(), '?'));
  // For example, 2 marks with values [a, b, c] bind [a, b], and 2 marks with values [a] bind [a,
  // ""].
  if (values.size() > marks) values.resize(marks);
  while (values.size() < marks) values.emplace_back(std::string());
  storage::Result r = Sandboxed(sql, values);
  return Rows(r, AllColumns(r));
}

// Parameters are [company, user, program, group]. Rows are read for the session user, not the user
// given, which is only checked. An empty group answers with an empty string.
Variant Counter::GetUserDefine(const Variant& params) {
  std::vector<Variant> p = Elements(params);
  CheckCompany(Element(p, 0));
  CheckUser(Element(p, 1));
  std::string program = Trim(Element(p, 2));
  std::string group = Trim(Element(p, 3));
  if (group.empty()) return Variant(platform::AnsiString());
  if (!IsXmlName(group)) Refuse("The setting group " + group + " is not a valid name.");
  storage::Result r = session_->Db().Execute(
      "SELECT UD002, UD004, UD005 FROM ADMUD WHERE UD001 = ? AND UD003 = ? AND (UD002 = ? OR UD002 = ?) "
      "ORDER BY UD004",
      {session_->userId, group, program, kAllProgramsScope});
  if (r.rows.empty()) return Variant(platform::AnsiString());
  // The program's own value wins over the all-program one.
  std::map<std::string, std::pair<bool, std::string>> values;  // element -> (own, value)
  for (const auto& row : r.rows) {
    bool own = row[0].AsText() != kAllProgramsScope;
    auto [it, inserted] = values.try_emplace(row[1].AsText(), own, row[2].IsNull() ? std::string() : row[2].AsText());
    // For example, rows (all programs, "W", "1") and (program, "W", "2") give W = "2" whatever
    // their order. A NULL value reads as empty. The std::map emits elements in name order, as in
    // <grid><W>2</W></grid>.
    if (!inserted && own && !it->second.first) it->second = {true, row[2].IsNull() ? std::string() : row[2].AsText()};
  }
  std::string xml = "<" + group + ">";
  for (const auto& [element, value] : values) xml += "<" + element + ">" + XmlEscape(value.second) + "</" + element + ">";
  xml += "</" + group + ">";
  return Variant(company::FromDb(xml));
}

// Limits are a scope of 1 to 20 database bytes, and a group and element of 1 to 60 bytes each that
// are also XML names. Each value may be at most kMaxSettingValue bytes.
void Counter::StoreSettings(const std::string& scope, const std::vector<Setting>& settings) {
  auto fits = [](const std::string& name, std::size_t size) {
    return !name.empty() && company::DbLength(name) <= size;
  };
  if (!fits(scope, 20)) Refuse("The setting scope \"" + scope + "\" is empty or too long.");
  // Every setting is checked before any is stored: a refused element stores
  // none of its group.
  for (const Setting& s : settings) {
    if (!fits(s.group, 60) || !fits(s.element, 60) || !IsXmlName(s.group) || !IsXmlName(s.element))
      Refuse("The setting " + scope + "/" + s.group + "/" + s.element + " has an empty, too long or invalid name.");
    if (company::DbLength(s.value) > kMaxSettingValue)
      Refuse("The value of the setting " + s.group + "/" + s.element + " is longer than " +
             std::to_string(kMaxSettingValue) + " bytes.");
  }
  const std::string& user = session_->userId;
  storage::Connection& db = session_->Db();
  storage::Transaction t = db.Begin(storage::TransactionMode::Write);
  // One writer per user at a time, so that the bound holds.
  db.LockKey("settings " + session_->database + "." + user);
  // Existing rows with the same keys are deleted before counting, so rewriting settings already
  // stored does not count them twice. A user at the limit can still overwrite.
  for (const Setting& s : settings)
    db.Execute("DELETE FROM ADMUD WHERE UD001 = ? AND UD002 = ? AND UD003 = ? AND UD004 = ?",
               {user, scope, s.group, s.element});
  const auto count = db.Execute("SELECT COUNT(*) FROM ADMUD WHERE UD001 = ?", {user});
  // The count covers the user's rows in every scope and group.
  if (count.rows[0][0].AsInteger() + static_cast<std::int64_t>(settings.size()) > kMaxSettingsPerUser)
    Refuse("You keep " + std::to_string(kMaxSettingsPerUser) + " settings; no more can be stored.");
  for (const Setting& s : settings)
    db.Execute("INSERT INTO ADMUD (UD001, UD002, UD003, UD004, UD005) VALUES (?, ?, ?, ?, ?)",
               {user, scope, s.group, s.element, s.value});
  t.Commit();
}

// Parameters are [company, user, scope, path, value]. Every refusal or exception is returned as
// its message text, and an empty string means the settings were stored.
Variant Counter::SetUserDefine(const Variant& params) {
  std::vector<Variant> p = Elements(params);
  try {
    CheckCompany(Element(p, 0));
    CheckUser(Element(p, 1));
    std::string scope = Trim(Element(p, 2));
    std::string path = Trim(Element(p, 3));
    std::string value = Element(p, 4);
    std::vector<Setting> settings;
    // A path of "." means the value is a whole group as XML: the root name is the group, and each
    // element child is one setting. Text, comments and other non-element children are skipped.
    if (path == ".") {
      // The whole group is bounded before it is parsed.
      if (company::DbLength(value) > kMaxSettingsText)
        Refuse("The settings are longer than " + std::to_string(kMaxSettingsText) + " bytes.");
      platform::XmlDocument doc;
      if (!doc.LoadXml(platform::Utf8ToWide(value)))
        Refuse("The settings are not a well-formed XML element: " + doc.ParseErrorReason().ToUtf8());
      platform::XmlNode root = doc.DocumentElement();
      std::string group = platform::WideToUtf8(root.NodeNameW());
      for (const platform::XmlNode& child : root.ChildNodes())
        if (child.NodeType() == platform::XmlNodeType::Element)
          settings.push_back({group, platform::WideToUtf8(child.NodeNameW()), platform::WideToUtf8(child.TextW())});
    } else {
      // The split is at the first slash. For example, "grid/width" gives group "grid" and element
      // "width", while "a/b/c" gives element "b/c", which StoreSettings refuses as a name.
      std::size_t slash = path.find('/');
      if (slash == std::string::npos) Refuse("The setting path " + path + " names no element (group/element).");
      settings.push_back({path.substr(0, slash), path.substr(slash + 1), value});
    }
    StoreSettings(scope, settings);
  } catch (const platform::Exception& e) {
    return Variant(e.Message());
  } catch (const std::exception& e) {
    return Variant(platform::AnsiString(e.what()));
  }
  return Variant(platform::AnsiString());
}

Variant Counter::INSERTJXJOB(const Variant& params) {
  std::vector<Variant> p = Elements(params);
  std::vector<Variant> job = p.empty() ? std::vector<Variant>{} : Elements(p[0]);
  // Identity and rights failures are refused. Shape failures below return 2 instead.
  if (job.size() < 5) Refuse("INSERTJXJOB was given no job array.");
  CheckCompany(Element(job, 0));
  CheckUser(Element(job, 3));
  std::string program = Trim(Element(job, 1));
  // A job is sent for the session's own program, with its right to send
  // for sign-off.
  if (!SameText(program, session_->program) || !session_->HasProgramRight(10)) Refuse(kNoProgramRight);
  // The job array: [CompanyID, ProgramCode, keys, UserID, record, "N",
  // empty, null, null, empty, "936", (image bytes, image sizes,) variant].
  if (job.size() != 12 && job.size() != 14) return Variant(2);
  std::vector<Variant> fields = Elements(job[4]);
  if (fields.size() != 17) return Variant(2);
  for (const Variant& f : fields)
    if (platform::VarIsArray(f.Deref())) return Variant(2);

  // The company, program and sender come from the session, not from the array. The variant is the
  // last element, whether the array has 12 or 14 of them.
  company::SignOffJob j;
  j.companyId = session_->companyId;
  j.program = session_->program;
  j.keys = Element(job, 2);
  j.sender = session_->userId;
  j.variant = Element(job, job.size() - 1);
  // The job record: 0 UserID, 1 CompanyID, 2 ProgramCode, 3 message text,
  // 4 form information, 5 form id, 6 action, 7 print identifier, 8
  // sign-off status, 9 keys, 10-11 transaction target pair, 12 urgency,
  // 13 related person, 14 voucher format, 15 tables, 16 field list.
  j.messageText = Element(fields, 3);
  j.formInfo = Element(fields, 4);
  j.formId = Trim(Element(fields, 5));
  j.action = Trim(Element(fields, 6));
  j.printId = Element(fields, 7);
  j.signOffStatus = Trim(Element(fields, 8));
  j.targetObject = Trim(Element(fields, 10));
  j.targetProgram = Trim(Element(fields, 11));
  j.urgency = Trim(Element(fields, 12));
  j.relatedPerson = Trim(Element(fields, 13));
  j.voucherFormat = Element(fields, 14);
  j.tables = Element(fields, 15);
  j.fieldList = Element(fields, 16);
  // The record names the document the job array names.
  if (Element(fields, 9) != j.keys) return Variant(2);
  // The document type is the value of the first key field.
  j.documentType = company::JobKeys(j.keys).front();
  // Each of the 17 fields is kept as <e i="n">escaped text</e>, with n running from 0 to 16.
  j.record = "<job>";
  for (std::size_t i = 0; i < fields.size(); ++i)
    j.record += "<e i=\"" + std::to_string(i) + "\">" + XmlEscape(ArgText(fields[i])) + "</e>";
  j.record += "</job>";
  if (job.size() == 14) {
    // The images travel as one byte array and the list of their sizes.
    const Variant& bytes = job[11].Deref();
    if (!platform::VarIsArray(bytes) || platform::VarArrayDimCount(bytes) != 1) return Variant(2);
    std::string_view all = platform::VarArrayBytes(bytes);
    std::size_t at = 0;
    for (const platform::AnsiString& item :
         platform::SplitDelimited(platform::AnsiString::FromBytes(Element(job, 12)), ";", platform::TEmptyItems::Drop,
                                  platform::TItemTrim::Whitespace, platform::TDelimiterSearch::Bytes)) {
      const std::string& size = item.Bytes();
      // Each size must be 1 to 9 digits, at most kMaxJobImageBytes, and no more than the bytes
      // remaining. The sizes must use up the byte array exactly. For example, "3;5" over 8 bytes
      // gives images of bytes 0–2 and 3–7, while over 9 bytes it returns 2.
      if (size.empty() || size.size() > 9 || size.find_first_not_of("0123456789") != std::string::npos) return Variant(2);
      std::size_t n = std::stoul(size);
      if (n > company::kMaxJobImageBytes || n > all.size() - at) return Variant(2);
      j.images.emplace_back(all.substr(at, n));
      at += n;
    }
    if (at != all.size()) return Variant(2);
  }
  company::QueueAnswer answer = company::QueueJob(session_->Db(), j, Now("%Y%m%d%H:%M:%S"));
  return Variant(static_cast<int>(answer.result));
}

// Parameters are [user, form id, message text]. An empty or over-long form id, or an over-long
// message, answers with an empty string, not a refusal.
Variant Counter::GetJXApprove(const Variant& params) {
  std::vector<Variant> p = Elements(params);
  CheckUser(Element(p, 0));
  std::string formId = Trim(Element(p, 1));
  std::string messageText = Element(p, 2);
  if (formId.empty() || company::DbLength(formId) > 20 || company::DbLength(messageText) > company::kMaxJobText)
    return Variant(platform::AnsiString());
  return Variant(company::FromDb(company::ApprovalRecord(session_->Db(), formId, messageText)));
}

Variant Counter::CallWebService(const Variant& params) {
  std::vector<Variant> p = Elements(params);
  const std::string& base = session_->jobPageBase;
  if (!(base.rfind("http://", 0) == 0 || base.rfind("https://", 0) == 0) || base.size() <= 8)
    Refuse("No job page address is set for this server; the web-service relay is off.");
  std::string request = Element(p, 2);
  if (request.size() > company::kMaxJobText) Refuse("The web-service request is too long.");
  // Only the sign-off opinion of a job is relayed, answered with the
  // address of the host's page of the job.
  if (company::ElementText(request, "RequestMethod") != "GetApproveOpinion")
    Refuse("The server relays only GetApproveOpinion requests.");
  std::string sheet = Trim(company::ElementText(request, "TargetSheetNo"));
  // At most 15 digits, so the number always fits std::int64_t.
  if (sheet.empty() || sheet.size() > 15 || sheet.find_first_not_of("0123456789") != std::string::npos)
    Refuse("The request names no sign-off job.");
  std::int64_t number = std::stoll(sheet);
  std::optional<company::SignOffJob> job = company::ReadJob(session_->Db(), number, false);
  // A job of another company is reported exactly like a missing one.
  if (!job || !SameText(job->companyId, session_->companyId)) Refuse("There is no sign-off job " + sheet + ".");
  std::string url = base;
  while (!url.empty() && url.back() == '/') url.pop_back();
  url += "/signoff/job?id=" + std::to_string(number);
  return Variant(company::FromDb("<Response><ResponseContent><ContentText><URL>" + XmlEscape(url) +
                                 "</URL></ContentText></ResponseContent></Response>"));
}

}  // namespace validator
