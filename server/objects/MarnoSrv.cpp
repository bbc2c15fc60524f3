/*
 * Implements the automation object of one session, where every call passes through Invoke. Invoke
 * first requires a live session, then sends provider member names to the provider dispatch once a
 * connection is required, and all other names to the dispatch table. Most data calls require a
 * prior Connect. Statements built by the client go through the dialect rewriter and a sandboxed
 * query. State kept in session_ (last count, last sequence number, topRow, numberOnInsert) is
 * shared with the providers built on it. Service objects from CreateService are wrapped so that
 * their calls check the same session.
 */
#include "server/objects/MarnoSrv.h"

#include "platform/core/CodePage.h"
#include "platform/core/Variant.h"
#include "server/company/CompanyText.h"
#include "server/core/DbText.h"
#include "server/core/TransactionSql.h"
#include "server/objects/BaseRights.h"
#include "server/storage/DialectRewriter.h"

namespace server {

using platform::AnsiString;
using platform::Variant;

namespace {

// Dereferences first, then copies the array's elements; a value that is not an array, Empty
// included, gives an empty vector, which Require then refuses.
std::vector<Variant> Elements(const Variant& v) {
  const Variant& d = v.Deref();
  if (!platform::VarIsArray(d)) return {};
  auto span = platform::VarArrayElements(d);
  return {span.begin(), span.end()};
}

// Empty and Null read as ""; any other value goes through AsString and ToDb.
std::string Text(const Variant& v) {
  if (v.Type() == platform::varEmpty || v.Type() == platform::varNull) return {};
  return ToDb(v.AsString());
}

// Only the lower bound is checked, and later elements are ignored; for example Connect given a
// 3-element array raises "Connect needs an array of at least 4 values."
std::vector<Variant> Require(const Variant& args, std::size_t count, const char* call) {
  std::vector<Variant> e = Elements(args);
  if (e.size() < count)
    throw EServerRefusal(std::string(call) + " needs an array of at least " + std::to_string(count) + " values.");
  return e;
}

// A service object handed out by CreateService: its calls, too, need the
// session to be open.
class SessionBound : public platform::AutoObject {
 public:
  // The wrapper holds both the owning server object and the service object the company service
  // created.
  SessionBound(std::shared_ptr<MarnoSrv> owner, platform::AutoObjectPtr inner)
      : owner_(std::move(owner)), inner_(std::move(inner)) {}
  // Each call runs the owner's live-session check before forwarding, so a handle kept past log-out
  // or session expiry fails the same way as calls to MarnoSrv itself.
  Variant Invoke(std::string_view name, platform::InvokeKind kind, std::span<Variant> args) override {
    owner_->Session().RequireLiveSession();
    return inner_->Invoke(name, kind, args);
  }
  AnsiString AutoClassName() const override { return inner_->AutoClassName(); }

 private:
  // Holding the owner keeps this object, its session and its storage connection alive for as long
  // as any handed-out service exists.
  std::shared_ptr<MarnoSrv> owner_;
  platform::AutoObjectPtr inner_;
};

}  // namespace

// slot_ is taken from context and identity before they are moved into session_, and this order
// holds because of the member order in the header; the providers are built on session_ and so must
// follow it; color_ is the provider built with true.
MarnoSrv::MarnoSrv(std::shared_ptr<ServerContext> context, SessionIdentity identity)
    : slot_(ServerContext::TakeObjectSlot(context, identity)),
      session_(std::move(context), std::move(identity)),
      main_(session_),
      color_(session_, true),
      schemes_(session_),
      providers_(std::make_shared<platform::TProviderDispatch>()) {
  // These names are the ones the client uses in provider member calls, and IsProviderMember routes
  // those calls here.
  providers_->AddProvider("pvdMain", main_);
  providers_->AddProvider("pvdColor", color_);
  providers_->AddProvider("pvdConSave", schemes_);
}

// The table is a function-local static built once and shared by all instances; names are looked up
// without regard to ASCII case, as the header states.
const platform::DispatchTable<MarnoSrv>& MarnoSrv::AutomationMembers() {
  static const auto table = platform::DispatchTable<MarnoSrv>("MarnoSrv.Class1")
                                .Method("Connect", &MarnoSrv::Connect)
                                .Method("SvrData", &MarnoSrv::SvrData)
                                .Method("WhatIs", &MarnoSrv::WhatIs)
                                .Method("GetRecCount", &MarnoSrv::GetRecCount)
                                .Method("SetIsSeq", &MarnoSrv::SetIsSeq)
                                .Method("SetTopRow", &MarnoSrv::SetTopRow)
                                .Method("GetFormat", &MarnoSrv::GetFormat)
                                .Method("GetBaseLimitedRecs", &MarnoSrv::GetBaseLimitedRecs)
                                .Method("LoadTable", &MarnoSrv::LoadTable)
                                .Method("InsertConTable", &MarnoSrv::InsertConTable)
                                .Method("DeleteConTable", &MarnoSrv::DeleteConTable)
                                .Method("ChangeConName", &MarnoSrv::ChangeConName)
                                .Method("SimpleSql", &MarnoSrv::SimpleSql)
                                .Method("TransactionSQL", &MarnoSrv::TransactionSQL)
                                .Method("GetMessageText", &MarnoSrv::GetMessageText)
                                .Method("CreateService", &MarnoSrv::CreateService);
  return table;
}

Variant MarnoSrv::Invoke(std::string_view name, platform::InvokeKind kind, std::span<Variant> args) {
  // A log-out or the end of the session's lifetime stops every object of
  // it, not only later handshakes.
  session_.RequireLiveSession();
  // Provider members also need Connect, because the providers build their shape from the connected
  // program's definition; other members check connection themselves, and WhatIs, SetIsSeq and
  // SetTopRow do not.
  if (platform::TProviderDispatch::IsProviderMember(name)) {
    session_.RequireConnected();
    return providers_->Invoke(name, kind, args);
  }
  return Dispatchable<MarnoSrv>::Invoke(name, kind, args);
}

// The four texts are program, user, company and database; an Empty or Null element becomes "".
// Refusals arrive as exceptions, so the return is always 0.
int MarnoSrv::Connect(Variant& args) {
  std::vector<Variant> e = Require(args, 4, "Connect");
  session_.Connect(Text(e[0]), Text(e[1]), Text(e[2]), Text(e[3]));
  return 0;
}

AnsiString MarnoSrv::SvrData() {
  session_.RequireConnected();
  const ProgramRights& r = session_.Rights();
  std::string text;
  // Each entry becomes "NAME=VALUE" followed by CR LF.
  auto line = [&](const std::string& name, const std::string& value) { text += name + "=" + value + "\r\n"; };
  line("USER_GROUP", session_.User().userGroup);
  line("GROUP_LIST", r.groupList);
  line("POWER_DATA", r.powerData);
  line("EX_POWER", r.exPower);
  line("BaseLimited", r.baseLimited);
  // MAX_RECORD comes from MaxRecord(), not from the program's own text line, which the loop below
  // skips.
  line("MAX_RECORD", std::to_string(session_.Definition().MaxRecord()));
  for (const std::string& l : session_.Definition().Lines()) {
    // The name is the text before the first '=' (the whole line when there is none), upper-cased
    // and stripped of trailing blanks; for example "max_record \t=99" matches and is dropped.
    std::string name = company::UpperAscii(l.substr(0, l.find('=')));
    name.erase(name.find_last_not_of(" \t") + 1);
    if (name == "MAX_RECORD") continue;  // sent once, within its bounds
    text += l + "\r\n";
  }
  return FromDb(text);
}

// Matching ignores ASCII case, so "today" and "Today" both answer TODAY; any other item raises.
Variant MarnoSrv::WhatIs(const AnsiString& item) {
  std::string what = company::UpperAscii(ToDb(item));
  if (what == "TODAY") return Variant(AnsiString(Today().c_str()));
  // The module's statements are accepted in both of its variants; with 1
  // it writes "||" and RPAD, which both engines understand as written.
  if (what == "SQLTYPE") return 1;
  // lastSeqNo is the last number the server assigned during a committed ProgramProvider apply with
  // numbering on.
  if (what == "SEQNO") return Variant(FromDb(session_.lastSeqNo));
  throw EServerRefusal("WhatIs does not know \"" + ToDb(item) + "\".");
}

// lastCount is set by ProgramProvider on a first packet and is capped at topRow.
int MarnoSrv::GetRecCount() {
  session_.RequireConnected();
  return session_.lastCount;
}

// numberOnInsert switches on server numbering of the last key field in ApplyDelta's inserts.
void MarnoSrv::SetIsSeq(const Variant& flag) { session_.numberOnInsert = flag.AsBool(); }

// Zero and negative values both store 0, which the providers read as "no limit" (they test topRow
// > 0); for example -5 becomes 0.
void MarnoSrv::SetTopRow(const Variant& rows) {
  int n = rows.AsInteger();
  session_.topRow = n > 0 ? n : 0;
}

// Only the company is checked here, not a full Connect; a missing document gives "", and the UTF-8
// text is returned as a wide string.
Variant MarnoSrv::GetFormat(std::span<Variant> args) {
  if (args.size() < 2) throw EServerRefusal("GetFormat needs the company and the program.");
  session_.RequireCompany(Text(args[0]));
  auto xml = FormatDocument(session_.Db(), Text(args[0]), Text(args[1]));
  return Variant(platform::Utf8ToWide(xml.value_or("")));
}

// The answer is [count, [key texts]]; rowCount is echoed only when the prefix names no limited
// base data.
Variant MarnoSrv::GetBaseLimitedRecs(const AnsiString& prefix, const AnsiString& where, int rowCount) {
  session_.RequireConnected();
  auto answer = [](int count, std::vector<Variant> keys) {
    return platform::VarArrayOf({count, platform::VarArrayOf(std::move(keys))});
  };
  // The prefix goes through SettingsPrefix, and BaseCheck::Of gives nothing when that part of the
  // program is not limited.
  const std::string p = SettingsPrefix(ToDb(prefix));
  std::optional<BaseCheck> check = BaseCheck::Of(session_, p);
  // Rows that refer to no limited base table: every row is permitted.
  if (!check) return answer(rowCount, {});
  const ProgramDefinition& def = session_.Definition();
  const storage::TableDef* table = session_.Context().CompanyCatalogue().FindTable(def.Value(p + "TABLE"));
  // Without the table or its check column, nothing can be judged, so nothing is permitted: [0,
  // []].
  if (!table || !table->FindColumn(check->Column())) return answer(0, {});
  std::vector<std::string> key;
  std::string columns;
  // The comma list is split, each qualifier up to the first dot is dropped, names are trimmed, and
  // only columns of the table are kept, in the catalogue's spelling; for example "t.a, b ,X" with
  // columns A and B gives key {A, B} and columns "A, B, ".
  std::string list = def.Value(p + "KEY");
  std::size_t start = 0;
  // The loop ends through the npos break on the last item, and an empty item from a doubled or
  // trailing comma is skipped.
  while (start <= list.size()) {
    std::size_t comma = list.find(',', start);
    std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (std::size_t dot = name.find('.'); dot != std::string::npos) name = name.substr(dot + 1);
    name.erase(0, name.find_first_not_of(" \t"));
    name.erase(name.find_last_not_of(" \t") + 1);
    if (!name.empty() && table->FindColumn(name)) {
      key.push_back(table->FindColumn(name)->name);
      columns += table->FindColumn(name)->name + ", ";
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // The where text is the module's (BuildKeyCondition): it runs in the
  // sandbox like every client-built statement.
  std::string sql = "SELECT " + columns + table->name + "." + check->Column() + " FROM " + table->name;
  std::string condition = ToDb(where);
  // A condition made only of blanks adds no WHERE, so every row of the table is judged.
  if (condition.find_first_not_of(" \t\r\n") != std::string::npos) sql += " WHERE " + condition;
  storage::Connection& db = session_.Db();
  storage::DialectRewriter rewriter({db.Kind(), session_.Database(), &session_.Context().CompanyCatalogue()});
  storage::RewriteResult rewritten = rewriter.Rewrite(sql);
  if (!rewritten.ok) throw EServerRefusal("The condition cannot be run: " + rewritten.error);
  storage::Result rows = db.QuerySandboxed(rewritten.sql);
  std::vector<Variant> permitted;
  for (const auto& row : rows.rows) {
    auto text = [](const storage::Value& v) {
      return v.Type() == storage::ValueType::Text ? v.AsText()
             : v.Type() == storage::ValueType::Integer ? std::to_string(v.AsInteger()) : std::string();
    };
    // The check column is selected after the key columns, so it sits at index key.size(); values
    // that are neither text nor integer read as "".
    if (!check->Permits(text(row[key.size()]))) continue;
    std::vector<std::string> values;
    for (std::size_t i = 0; i < key.size(); ++i) values.push_back(text(row[i]));
    permitted.push_back(Variant(FromDb(BaseKeyText(*table, key, values))));
  }
  // The count is that of the permitted rows, not of the rows read.
  int count = static_cast<int>(permitted.size());
  if (count == 0) permitted.clear();
  return answer(count, std::move(permitted));
}

AnsiString MarnoSrv::LoadTable(const Variant& args) {
  std::vector<Variant> e = Require(args, 2, "LoadTable");
  return FromDb(schemes_.Load(Text(e[0]), Text(e[1])));
}

AnsiString MarnoSrv::InsertConTable(const Variant& args) {
  // [name, UserID, day of saving, ProgramCode, text, page, replace]; the
  // day is the server's.
  std::vector<Variant> e = Require(args, 7, "InsertConTable");
  // The date at e[2] is skipped because the server stamps its own; page and replace pass as
  // dereferenced Variants.
  return FromDb(schemes_.Insert({Text(e[0]), Text(e[1]), Text(e[3]), Text(e[4]), e[5].Deref(), e[6].Deref()}));
}

AnsiString MarnoSrv::DeleteConTable(const Variant& args) {
  std::vector<Variant> e = Require(args, 3, "DeleteConTable");
  return FromDb(schemes_.Delete(Text(e[0]), Text(e[1]), Text(e[2])));
}

AnsiString MarnoSrv::ChangeConName(const Variant& oldName, const Variant& newName) {
  std::vector<Variant> o = Require(oldName, 3, "ChangeConName"), n = Require(newName, 3, "ChangeConName");
  return FromDb(schemes_.Rename(Text(o[0]), Text(o[1]), Text(o[2]), Text(n[0]), Text(n[1]), Text(n[2])));
}

Variant MarnoSrv::SimpleSql(std::span<Variant> args) {
  // SimpleSql(sql, "F1,F2,...", Database[, "N"]) or the same as one array.
  std::vector<Variant> e(args.begin(), args.end());
  // A call with a single array argument is unpacked, so both call forms reach the same element
  // list.
  if (e.size() == 1 && platform::VarIsArray(e[0].Deref())) e = Elements(e[0]);
  if (e.empty()) throw EServerRefusal("SimpleSql needs a statement.");
  session_.RequireConnected();
  // The database is switched only when a non-empty third value is given; otherwise the connected
  // one is used.
  if (e.size() > 2 && !Text(e[2]).empty()) session_.RequireDatabase(Text(e[2]));
  storage::Connection& db = session_.Db();
  storage::DialectRewriter rewriter({db.Kind(), session_.Database(), &session_.Context().CompanyCatalogue()});
  storage::RewriteResult sql = rewriter.Rewrite(Text(e[0]));
  if (!sql.ok) throw EServerRefusal("The statement cannot be run: " + sql.error);
  storage::Result r = db.QuerySandboxed(sql.sql);
  // Each requested name maps to a result column index, or to none; a name not in the result gives
  // Null in every row.
  std::vector<std::optional<std::size_t>> columns;
  std::string list = e.size() > 1 ? Text(e[1]) : std::string();
  std::size_t start = 0;
  while (start <= list.size() && !list.empty()) {
    std::size_t comma = list.find(',', start);
    std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    name.erase(0, name.find_first_not_of(" \t"));
    name.erase(name.find_last_not_of(" \t") + 1);
    if (!name.empty()) columns.push_back(r.ColumnIndex(name));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // An empty or absent field list means all result columns, in result order.
  if (columns.empty())
    for (std::size_t c = 0; c < r.columns.size(); ++c) columns.push_back(c);
  // No rows answers Empty, not an empty array.
  if (r.rows.empty()) return Variant();
  std::vector<Variant> rows;
  for (const auto& values : r.rows) {
    std::vector<Variant> row;
    for (const auto& c : columns) {
      if (!c) {
        row.push_back(platform::Null());
        continue;
      }
      const storage::Value& v = values[*c];
      switch (v.Type()) {
        case storage::ValueType::Null: row.push_back(platform::Null()); break;
        // Integers travel as doubles, and blob values as Null.
        case storage::ValueType::Integer: row.push_back(static_cast<double>(v.AsInteger())); break;
        case storage::ValueType::Double: row.push_back(v.AsDouble()); break;
        case storage::ValueType::Text: row.push_back(Variant(FromDb(v.AsText()))); break;
        case storage::ValueType::Blob: row.push_back(platform::Null()); break;
      }
    }
    rows.push_back(platform::VarArrayOf(std::move(row)));
  }
  return platform::VarArrayOf(std::move(rows));
}

int MarnoSrv::TransactionSQL(std::span<Variant> args) {
  // [[statement, ...], ""], the statements alone, or one statement.
  session_.RequireConnected();
  // A call like [[s1, s2], ""] is unpacked twice: the outer array, then its first element. A
  // single argument [s1, s2] is unpacked once and stays as it is because s1 is not an array.
  std::vector<Variant> e(args.begin(), args.end());
  if (e.size() == 1 && platform::VarIsArray(e[0].Deref())) e = Elements(e[0]);
  if (!e.empty() && platform::VarIsArray(e[0].Deref())) e = Elements(e[0]);
  std::vector<std::string> statements;
  // Blank statements are dropped; the right check below applies only when at least one statement
  // is left.
  for (const Variant& v : e)
    if (!Text(v).empty()) statements.push_back(Text(v));
  // The module deletes a document's attachments with it: the program's
  // delete right is required.
  if (!statements.empty() && !session_.HasRight(3))
    throw EServerRefusal(session_.Message("E/000004", "You have no rights for this program."));
  // All statements are passed to RunTransactionSql together, and its failure message is raised
  // unchanged.
  TransactionSqlResult r = RunTransactionSql(session_.Db(), session_.Context().CompanyCatalogue(), statements);
  if (!r.ok) throw EServerRefusal(r.message);
  return 0;
}

Variant MarnoSrv::CreateService(const AnsiString& name) {
  session_.RequireConnected();
  for (const CompanyServiceClass& service : session_.Context().Settings().companyServices) {
    // Names are compared in ASCII upper case, and the first matching service wins; each call
    // builds a new CompanySession.
    if (company::UpperAscii(service.name) != company::UpperAscii(ToDb(name))) continue;
    auto company = std::make_shared<company::CompanySession>();
    company->db = &session_.Db();
    // shared_from_this needs this object to be owned by a shared_ptr.
    auto self = std::static_pointer_cast<MarnoSrv>(shared_from_this());
    company->owner = self;  // the connection lives as long as this object
    company->companyId = session_.CompanyId();
    company->database = session_.Database();
    company->userId = session_.User().userId;
    company->program = session_.Program();
    company->jobPageBase = session_.Context().Settings().jobPageBase;
    // `owner` keeps this object, and so its session, alive.
    company->hasProgramRight = [this](int position) { return session_.HasRight(position); };
    // The created service is wrapped in SessionBound, so each of its calls checks the live session
    // first.
    return Variant(platform::AutoObjectPtr(std::make_shared<SessionBound>(self, service.create(std::move(company)))));
  }
  throw EServerRefusal("The server offers no service \"" + ToDb(name) + "\".");
}

// The message comes from the system database through WithSystem, so no Connect is needed; an
// unknown code gives "".
AnsiString MarnoSrv::GetMessageText(const AnsiString& code) {
  std::optional<std::string> text = session_.Context().WithSystem(
      [&](storage::Connection& db) { return MessageText(db, ToDb(code)); });
  return FromDb(text.value_or(""));
}

}  // namespace server
