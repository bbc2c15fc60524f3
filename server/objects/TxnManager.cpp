/*
 * Runs the status transactions behind DoIt2 and DoCheck: Run validates the argument arrays,
 * connects the session to the named company and program, builds a TxnRequest and opens a write or
 * read transaction on the session's connection. RunTransactionProgram then picks the registered
 * program of the name or GenericStatusTransaction. Both go through HeaderStep, which reads the
 * document header, checks FLAG, rights, base-data rights and the status the action needs, and
 * writes the new status in one FLAG-guarded update. Run commits only a write that no step refused;
 * otherwise it rolls back, and TxnAnswer turns the outcome into the result array.
 */
#include "server/objects/TxnManager.h"

#include <cmath>
#include <map>

#include "platform/core/Variant.h"
#include "server/company/CompanyCatalogue.h"
#include "server/company/CompanyText.h"
#include "server/core/DbText.h"
#include "server/core/SystemData.h"
#include "server/objects/BaseRights.h"
#include "server/objects/ProgramProvider.h"

namespace server {

using platform::Variant;

namespace {

// The slip's status and sign-off state columns.
constexpr const char* kSlipStatus = "TE010";
constexpr const char* kSlipSignOff = "TE013";

// Copies the elements of an array after dereferencing; anything that is not an array yields an
// empty vector, so callers only need to check the size.
std::vector<Variant> Elements(const Variant& v) {
  const Variant& d = v.Deref();
  if (!platform::VarIsArray(d)) return {};
  auto span = platform::VarArrayElements(d);
  return {span.begin(), span.end()};
}

// Empty and null become "", an array is refused, and any other value is converted through its
// string form to the database's text.
std::string Text(const Variant& v) {
  const Variant& d = v.Deref();
  if (d.Type() == platform::varEmpty || d.Type() == platform::varNull) return {};
  if (platform::VarIsArray(d)) throw EServerRefusal("A transaction argument holds an array where a value belongs.");
  return ToDb(d.AsString());
}

// Trims spaces and tabs at both ends, so "  a b\t" gives "a b". An all-blank string becomes "":
// find_last_not_of returns npos, and npos + 1 wraps to 0.
std::string Trimmed(std::string s) {
  s.erase(s.find_last_not_of(" \t") + 1);
  s.erase(0, s.find_first_not_of(" \t"));
  return s;
}

// Splits on commas, trims each item and drops empty ones: "TE001, ,TE002," gives [TE001, TE002],
// and "" gives an empty list.
std::vector<std::string> SplitList(const std::string& list) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t comma = list.find(',', start);
    std::string item = Trimmed(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (!item.empty()) out.push_back(item);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

TxnRefusal Refuse(const char* number, std::vector<std::string> arguments = {}) {
  return TxnRefusal{"E", number, std::move(arguments)};
}

// Accepts exactly eight digits as year, month and day, with a year from 1753 on. Day 29 of month 2
// passes only in a leap year, so a century year not divisible by 400 fails.
bool IsDate(const std::string& d) {
  if (d.size() != 8 || d.find_first_not_of("0123456789") != std::string::npos) return false;
  int y = std::stoi(d.substr(0, 4)), m = std::stoi(d.substr(4, 2)), day = std::stoi(d.substr(6, 2));
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1753 || m < 1 || m > 12 || day < 1 || day > kDays[m - 1]) return false;
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m != 2 || day <= 28 || leap;
}

// A key value as the column stores it.
storage::Value KeyValue(const storage::ColumnDef& c, const std::string& text) {
  // The whole text must be consumed: "12a" stops after 2 of 3 characters and is refused. "" makes
  // stoll throw, which ends in the same refusal.
  if (c.type == storage::ColumnType::Integer) {
    try {
      std::size_t used = 0;
      long long n = std::stoll(text, &used);
      if (used == text.size()) return storage::Value(static_cast<std::int64_t>(n));
    } catch (...) {
    }
    throw EServerRefusal("The key value \"" + text + "\" of " + c.name + " is no number.");
  }
  if (c.type == storage::ColumnType::Float) {
    try {
      return storage::Value(std::stod(text));
    } catch (...) {
      throw EServerRefusal("The key value \"" + text + "\" of " + c.name + " is no number.");
    }
  }
  // Columns that are neither Integer nor Float take the text as it is.
  return storage::Value(text);
}

// Null and other types give "". A double prints with six decimals, so 2.0 gives "2.000000".
std::string AsText(const storage::Value& v) {
  switch (v.Type()) {
    case storage::ValueType::Text: return v.AsText();
    case storage::ValueType::Integer: return std::to_string(v.AsInteger());
    case storage::ValueType::Double: return std::to_string(v.AsDouble());
    default: return {};
  }
}

// The status columns of a document table and what the header step reads.
struct StatusShape {
  // Must be non-null before HeaderStep runs; every column named here is looked up in it.
  const storage::TableDef* table = nullptr;
  // Column names in the same order as request.keys. HeaderStep reads one key value per name.
  std::vector<std::string> key;
  // An empty date or confirmer is not written.
  std::string status, date, confirmer;
  std::vector<std::string> extra;  // further columns to read
};

// Filled by HeaderStep: the status is trimmed, and extra holds the shape's extra columns
// untrimmed, in their order.
struct StoredHeader {
  std::string status;
  std::vector<std::string> extra;
};

// The shared step of every status transaction: find the header, compare
// FLAG, judge the rights on the stored row and the status the action
// needs; with request.write, write the status, date and confirmer, advance
// FLAG and the row version and stamp the modifier in one statement that
// again compares FLAG (so a save that came in between is refused, not
// overwritten).
std::optional<TxnRefusal> HeaderStep(ServerSession& session, const TxnRequest& request, const StatusShape& shape,
                                     StoredHeader& header) {
  // Each key column must exist in the table, and request.keys must hold at least one value per key
  // name; FindColumn's result is dereferenced unchecked.
  storage::Connection& db = session.Db();
  const storage::TableDef& table = *shape.table;
  std::string where;
  std::vector<storage::Value> keyParams;
  for (std::size_t i = 0; i < shape.key.size(); ++i) {
    where += (where.empty() ? "" : " AND ") + shape.key[i] + " = ?";
    keyParams.push_back(KeyValue(*table.FindColumn(shape.key[i]), request.keys[i]));
  }
  const bool hasCreator = table.FindColumn("CREATOR") != nullptr;
  const bool hasGroup = table.FindColumn("USR_GROUP") != nullptr;
  // Fixed positions of the row read: 0 the status, 1 FLAG, 2 CREATOR or '', 3 USR_GROUP or '',
  // then the extras, then the base-data column last.
  std::string select = shape.status + ", FLAG, " + (hasCreator ? "CREATOR" : "''") + ", " + (hasGroup ? "USR_GROUP" : "''");
  for (const std::string& c : shape.extra) select += ", " + c;
  // A document outside the user's base-data rights is not touched.
  std::optional<BaseCheck> base = BaseCheck::Of(session, "M11_");
  // A base-data check whose column the table lacks is dropped, so the document passes that check.
  if (base && !table.FindColumn(base->Column())) base.reset();
  if (base) select += ", " + base->Column();
  auto r = db.Execute("SELECT " + select + " FROM " + table.name + " WHERE " + where, keyParams);
  if (r.rows.empty()) return Refuse("300001");
  const auto& row = r.rows[0];
  header.status = Trimmed(AsText(row[0]));
  // FLAG is stored as a number and rounded; null counts as 0.
  long long stored = row[1].IsNull() ? 0 : static_cast<long long>(std::llround(row[1].AsDouble()));
  for (std::size_t i = 0; i < shape.extra.size(); ++i) header.extra.push_back(AsText(row[4 + i]));
  // The server's own transactions set storedFlag and skip this comparison. The guarded UPDATE
  // still compares against the value just read.
  if (!request.storedFlag && stored != request.flag) return Refuse("300002");

  // DO needs right 4 and UNDO right 5. A check with an empty action and MARK skip the rights test.
  if (!request.action.empty() && request.action != "MARK") {
    // Void and restore take the void right.
    int right = request.action == "DO" ? 4 : request.action == "UNDO" ? 5 : kVoidRight;
    bool granted = session.HasRight(right);
    // When record rights are on and the table has CREATOR, the verdict on the row replaces the
    // general right, even if that was granted.
    if (session.HasRecordRights() && hasCreator) granted = session.HasRightOnRow(right, AsText(row[2]), AsText(row[3]));
    if (!granted) return Refuse("000004");
  }

  // The base column follows the extras, so with two extras it is row[6].
  if (base && !base->Permits(AsText(row[4 + shape.extra.size()])))
    return Refuse("200571", {BaseKeyText(table, shape.key, request.keys)});

  // DO and VOID need a status that is neither "Y" nor "V", UNDO needs "Y", and RESTORE needs "V".
  if (request.action == "DO") {
    if (header.status == "Y") return Refuse("300003");
    if (header.status == "V") return Refuse("300005");
  } else if (request.action == "UNDO") {
    if (header.status != "Y") return Refuse("300004");
  } else if (request.action == "VOID") {
    if (header.status == "Y") return Refuse("300003");
    if (header.status == "V") return Refuse("300005");
  } else if (request.action == "RESTORE") {
    if (header.status != "V") return Refuse("300013");
  }
  // All checks above ran; a check-only call or an empty action ends here without writing.
  if (!request.write || request.action.empty()) return std::nullopt;

  std::string sets;
  std::vector<storage::Value> params;
  auto set = [&](const std::string& column, std::string value) {
    sets += (sets.empty() ? "" : ", ") + column + " = ?";
    params.push_back(storage::Value(std::move(value)));
  };
  if (request.action == "DO" || request.action == "UNDO") {
    const bool confirm = request.action == "DO";
    set(shape.status, confirm ? "Y" : "N");
    if (!shape.date.empty()) set(shape.date, confirm ? request.date : std::string());
    if (!shape.confirmer.empty()) set(shape.confirmer, confirm ? session.User().userId : std::string());
  } else if (request.action != "MARK") {
    set(shape.status, request.action == "VOID" ? "V" : "N");
  }
  const std::string signOffField = DocumentStatusColumns(session).signOff;
  if (!request.signOffStatus.empty() && !signOffField.empty() && table.FindColumn(signOffField))
    set(signOffField, request.signOffStatus);
  // Reached when MARK finds no sign-off column to write; it counts as done.
  if (sets.empty()) return std::nullopt;
  sets += ", FLAG = ?";
  // FLAG advances from the stored value, not the client's, as a save does.
  params.push_back(storage::Value(static_cast<double>(NextSaveCounter(stored))));
  for (const char* stamp : {"MODIFIER", "MODI_DATE"})
    if (table.FindColumn(stamp)) {
      sets += std::string(", ") + stamp + " = ?";
      params.push_back(storage::Value(std::string(std::string_view(stamp) == "MODIFIER" ? session.User().userId : Today())));
    }
  // The row version is increased inside the statement, so it takes no parameter.
  if (table.FindColumn(company::kRowVersionColumn))
    sets += std::string(", ") + company::kRowVersionColumn + " = " + company::kRowVersionColumn + " + 1";
  // Parameters follow the placeholder order: the SET values, then the key values, then the stored
  // FLAG.
  params.insert(params.end(), keyParams.begin(), keyParams.end());
  params.push_back(storage::Value(static_cast<double>(stored)));
  auto written = db.Execute("UPDATE " + table.name + " SET " + sets + " WHERE " + where + " AND FLAG = ?", params);
  // No row matched, so FLAG changed after the read, for example through a save in between; this is
  // refused as stale rather than overwritten.
  if (written.affectedRows == 0) return Refuse("300002");
  return std::nullopt;
}

// A registered transaction program and the status columns of its documents.
struct Registered {
  TxnProgram run;
  StatusColumns columns;
};

// Keys are upper case; every lookup upper-cases the name first.
const std::map<std::string, Registered>& Registry() {
  static const std::map<std::string, Registered> programs = {
      {"TXNVORN21", {&Vorn21Transaction, {kSlipStatus, kSlipSignOff}}}};
  return programs;
}

// A refusal must be given when done is false. ErrorCode is the refusal number as an integer:
// "000004" gives 4, and a non-numeric number leaves 1.
Variant Result(bool done, const std::string& returnSeq, std::optional<TxnRefusal> refusal, const std::string& text) {
  if (done) return platform::VarArrayOf({true, Variant(FromDb(returnSeq)), 0, Variant(), Variant("")});
  std::vector<Variant> args;
  for (const std::string& a : refusal->arguments) args.push_back(Variant(FromDb(a)));
  Variant desc = platform::VarArrayOf({Variant(FromDb(refusal->kind)), Variant(FromDb(refusal->number)),
                                       platform::VarArrayOf(std::move(args))});
  int code = 1;
  try {
    code = std::stoi(refusal->number);
  } catch (...) {
  }
  return platform::VarArrayOf({false, Variant(""), code, desc, Variant(FromDb(text))});
}

// A transaction program runs for its own program, or for one whose
// program record names it.
void CheckTransactionProgram(ServerSession& session, const std::string& name) {
  const std::string& program = session.Program();
  if (name == "TXN" + company::UpperAscii(program)) return;
  auto named = session.Db().Execute("SELECT MB005 FROM ADMMB WHERE MB001 = ?", {program});
  if (named.rows.empty() || "TXN" + company::UpperAscii(Trimmed(AsText(named.rows[0][0]))) != name)
    throw EServerRefusal("The program " + program + " does not use the transaction program " +
                         (name.size() > 3 ? name.substr(3) : name) + ".");
}

}  // namespace

// The key names come from M11_KEY as written, or else from the key columns of M11_TABLE in table
// order; the list is empty when neither gives any.
std::vector<std::string> HeaderKeyFields(ServerSession& session) {
  const ProgramDefinition& def = session.Definition();
  std::vector<std::string> key = SplitList(def.Value("M11_KEY"));
  if (key.empty())
    if (const storage::TableDef* t = session.Context().CompanyCatalogue().FindTable(def.Value("M11_TABLE")))
      for (const storage::ColumnDef& c : t->columns)
        if (c.key) key.push_back(c.name);
  return key;
}

std::optional<TxnRefusal> RunTransactionProgram(ServerSession& session, const std::string& name,
                                                const TxnRequest& request) {
  // Throws before any transaction program runs, so a mismatched name writes nothing.
  CheckTransactionProgram(session, name);
  TxnProgram run = FindTxnProgram(name);
  // A name with no registered program falls back to the generic status transaction.
  if (!run) run = &GenericStatusTransaction;
  return run(session, request);
}

// Fills the message text's %s markers in argument order and removes leftover ones. With text "Row
// %s of %s" and argument "X", the result is "Row X of ". Without a stored message, the code
// itself, such as "E/300002", is the text.
Variant TxnAnswer(ServerSession& session, std::optional<TxnRefusal> refusal) {
  if (!refusal) return Result(true, "", std::nullopt, "");
  std::string text = session.Message(refusal->kind + "/" + refusal->number, refusal->kind + "/" + refusal->number);
  for (const std::string& argument : refusal->arguments) {
    std::size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, argument);
  }
  std::size_t at;
  while ((at = text.find("%s")) != std::string::npos) text.erase(at, 2);
  return Result(false, "", std::move(refusal), text);
}

TxnProgram FindTxnProgram(std::string_view name) {
  auto it = Registry().find(company::UpperAscii(name));
  // An unregistered name gives an empty std::function, which callers test before calling.
  return it == Registry().end() ? TxnProgram() : it->second.run;
}

StatusColumns DocumentStatusColumns(ServerSession& session) {
  const ProgramDefinition& def = session.Definition();
  StatusColumns columns{company::UpperAscii(Trimmed(def.Value("CONFIRM_FIELD"))),
                        company::UpperAscii(Trimmed(def.Value("SIGNOFF_STATUS_FIELD")))};
  // A set CONFIRM_FIELD wins, and SIGNOFF_STATUS_FIELD is returned with it. Otherwise the
  // registered program's columns replace both settings.
  if (!columns.status.empty()) return columns;
  const std::string program = company::UpperAscii(session.Program());
  auto it = Registry().find("TXN" + program);
  // ADMMB is read only when the company catalogue has that table.
  if (it == Registry().end() && session.Context().CompanyCatalogue().FindTable("ADMMB")) {
    auto named = session.Db().Execute("SELECT MB005 FROM ADMMB WHERE MB001 = ?", {session.Program()});
    if (!named.rows.empty()) it = Registry().find("TXN" + company::UpperAscii(Trimmed(AsText(named.rows[0][0]))));
  }
  if (it == Registry().end()) return columns;
  return it->second.columns;
}

// std::less<> lets find take the string_view without building a string.
std::string Vorn21MasterColumn(std::string_view changeItem) {
  static const std::map<std::string, std::string, std::less<>> columns = {
      {"0001", "MV003"}, {"0002", "MV004"}, {"0003", "MV012"}, {"0004", "MV005"}, {"0005", "MV006"}, {"0006", "MV007"},
      {"0007", "MV008"}, {"0008", "MV009"}, {"0009", "MV010"}, {"0010", "MV013"}, {"0011", "MV014"}};
  auto it = columns.find(changeItem);
  return it == columns.end() ? std::string() : it->second;
}

std::optional<TxnRefusal> GenericStatusTransaction(ServerSession& session, const TxnRequest& request) {
  const ProgramDefinition& def = session.Definition();
  StatusShape shape;
  shape.table = session.Context().CompanyCatalogue().FindTable(def.Value("M11_TABLE"));
  shape.status = company::UpperAscii(def.Value("CONFIRM_FIELD"));
  shape.date = company::UpperAscii(def.Value("CONFIRM_DATE_FIELD"));
  shape.confirmer = company::UpperAscii(def.Value("CONFIRMER_FIELD"));
  // Unlike HeaderKeyFields, the key comes only from M11_KEY, upper-cased.
  shape.key = session.Definition().Has("M11_KEY") ? SplitList(company::UpperAscii(def.Value("M11_KEY"))) : std::vector<std::string>{};
  // A program whose table has no status column cannot be confirmed.
  if (!shape.table || shape.status.empty() || !shape.table->FindColumn(shape.status) || !shape.table->FindColumn("FLAG"))
    return Refuse("300010", {session.Program()});
  // A date or confirmer column that is set but missing from the table is refused like a missing
  // status column.
  for (const std::string* c : {&shape.date, &shape.confirmer})
    if (!c->empty() && !shape.table->FindColumn(*c)) return Refuse("300010", {session.Program()});
  StoredHeader header;
  return HeaderStep(session, request, shape, header);
}

std::optional<TxnRefusal> Vorn21Transaction(ServerSession& session, const TxnRequest& request) {
  const storage::Catalogue& catalogue = session.Context().CompanyCatalogue();
  StatusShape shape;
  shape.table = catalogue.FindTable("PALTE");
  const storage::TableDef* employees = catalogue.FindTable("CMSMV");
  if (!shape.table || !employees) return Refuse("300010", {session.Program()});
  shape.key = {"TE001", "TE002", "TE003"};
  shape.status = kSlipStatus;
  shape.date = "TE011";
  shape.confirmer = "TE012";
  shape.extra = {"TE004", "TE005"};
  // The slip key is employee (TE001), day (TE002) and change item (TE003), in that order.
  if (request.keys.size() != 3) return Refuse("300001");
  const std::string& employee = request.keys[0];
  const std::string& day = request.keys[1];
  const std::string& item = request.keys[2];
  storage::Connection& db = session.Db();
  // One employee's slips are confirmed and cancelled one after another
  // (the later-slip rule below reads what another session may be writing).
  if (request.write) db.LockKey("employee changes " + session.Database() + "." + employee);

  StoredHeader header;
  // In write mode this has already updated the slip. A refusal below is undone by the caller's
  // rollback.
  if (auto refused = HeaderStep(session, request, shape, header)) return refused;
  // Only confirming and cancelling it change the employee's record.
  if (request.action != "DO" && request.action != "UNDO") return std::nullopt;

  const std::string column = Vorn21MasterColumn(item);
  if (column.empty()) return Refuse("000001", {item});
  // History is written in order: neither confirming nor cancelling a slip
  // while a later confirmed slip of the same employee and item stands.
  auto later = db.Execute("SELECT COUNT(*) FROM PALTE WHERE TE001 = ? AND TE003 = ? AND TE010 = 'Y' AND TE002 > ?",
                          {employee, item, day});
  // DO is refused with 300008 and UNDO with 300007.
  if (later.rows[0][0].AsInteger() > 0) return Refuse(request.action == "DO" ? "300008" : "300007");
  auto master = db.Execute("SELECT FLAG FROM CMSMV WHERE MV001 = ?", {employee});
  if (master.rows.empty()) return Refuse("300006", {employee});
  // extra[0] is TE004 (before the change) and extra[1] is TE005 (after it), as the shape lists
  // them.
  const std::string value = Trimmed(request.action == "DO" ? header.extra[1] : header.extra[0]);
  const storage::ColumnDef* target = employees->FindColumn(column);
  // A value longer than the employee column, measured by DbLength, is refused with the value and
  // column as arguments.
  if (company::DbLength(value) > static_cast<std::size_t>(target->size)) return Refuse("300009", {value, column});
  // A check stops here, after every rule has been applied.
  if (!request.write) return std::nullopt;

  // The employee record's FLAG advances from the value just read; this update does not compare it.
  long long flag = master.rows[0][0].IsNull() ? 0 : static_cast<long long>(std::llround(master.rows[0][0].AsDouble()));
  std::string sets = column + " = ?, FLAG = ?, MODIFIER = ?, MODI_DATE = ?";
  if (employees->FindColumn(company::kRowVersionColumn))
    sets += std::string(", ") + company::kRowVersionColumn + " = " + company::kRowVersionColumn + " + 1";
  db.Execute("UPDATE CMSMV SET " + sets + " WHERE MV001 = ?",
             {value, static_cast<double>(NextSaveCounter(flag)), session.User().userId, Today(), employee});
  return std::nullopt;
}

// slot_ is declared before session_ and so initialized first. TakeObjectSlot therefore reads
// context before it is moved into the session.
TxnManager::TxnManager(std::shared_ptr<ServerContext> context, SessionIdentity identity)
    : slot_(ServerContext::TakeObjectSlot(context, identity)), session_(std::move(context), std::move(identity)) {}

const platform::DispatchTable<TxnManager>& TxnManager::AutomationMembers() {
  static const auto table = platform::DispatchTable<TxnManager>("TransManager.TxnManager")
                                .Method("DoIt2", &TxnManager::DoIt2)
                                .Method("DoCheck", &TxnManager::DoCheck);
  return table;
}

Variant TxnManager::DoIt2(const Variant& args, const Variant& targetPair) { return Run(args, targetPair, true); }

Variant TxnManager::DoCheck(const Variant& args, const Variant& targetPair) { return Run(args, targetPair, false); }

// Rights and the program are checked inside the call. Malformed arguments throw, while refusals of
// rights, date or document come back as result arrays.
Variant TxnManager::Run(const Variant& args, const Variant& targetPair, bool write) {
  session_.RequireLiveSession();
  std::vector<Variant> a = Elements(args);
  if (a.size() < 6) throw EServerRefusal("A transaction needs an array of at least 6 arguments.");
  std::string name = company::UpperAscii(Trimmed(Text(a[0])));
  if (name.size() <= 3 || name.rfind("TXN", 0) != 0)
    throw EServerRefusal("The first transaction argument must name the program as \"TXN\" + program.");
  std::vector<Variant> pair = Elements(targetPair);
  // The target pair may be absent or have a blank second element; only a different program name is
  // refused.
  if (pair.size() >= 2 && !Text(pair[1]).empty() && "TXN" + company::UpperAscii(Trimmed(Text(pair[1]))) != name)
    throw EServerRefusal("The target pair names another transaction program than the arguments.");
  std::vector<Variant> params = Elements(a[5]);
  if (params.size() < 7) throw EServerRefusal("The transaction parameters must be an array of at least 7 values.");

  std::string companyId = Trimmed(Text(a[1]));
  std::string userId = Trimmed(Text(a[3]));
  // The program code is the last parameter, index k + 6 once the count is checked below.
  std::string program = Trimmed(Text(params.back()));
  session_.RequireUser(userId);
  std::optional<std::string> database =
      session_.Context().WithSystem([&](storage::Connection& db) { return CompanyDatabase(db, companyId); });
  if (!database) throw EServerRefusal("There is no company \"" + companyId + "\".");
  // Rights are read again for every transaction.
  session_.Connect(program, userId, companyId, *database);

  const std::size_t k = HeaderKeyFields(session_).size();
  // With k = 3 the parameters hold 10 values: action at 2, keys at 3 to 5, FLAG at 6 and date at
  // 8.
  if (k == 0 || params.size() != k + 7)
    throw EServerRefusal("The transaction parameters must hold the " + std::to_string(k) + " key values of " +
                         program + " (" + std::to_string(k + 7) + " values).");
  TxnRequest request;
  request.write = write;
  request.action = company::UpperAscii(Trimmed(Text(params[2])));
  // A client may send only DO or UNDO, or "" for DoCheck; VOID, RESTORE and MARK are never
  // accepted here.
  if (request.action != "DO" && request.action != "UNDO" && !(request.action.empty() && !write))
    throw EServerRefusal("The transaction action must be DO or UNDO.");
  for (std::size_t i = 0; i < k; ++i) request.keys.push_back(Trimmed(Text(params[3 + i])));
  const Variant& flag = params[3 + k].Deref();
  try {
    double f = flag.Type() == platform::varEmpty || flag.Type() == platform::varNull ? 0.0 : flag.AsDouble();
    // FLAG must be a whole number from 0 to 1e9: 2.5 or -1 are refused, and empty or null count as
    // 0.
    if (!std::isfinite(f) || f < 0 || f > 1e9 || f != std::floor(f)) throw EServerRefusal("");
    request.flag = static_cast<long long>(f);
  } catch (const platform::Exception&) {
    throw EServerRefusal("The transaction's FLAG must be a whole number.");
  }
  request.date = Trimmed(Text(params[5 + k]));

  if (!session_.HasRightsRecord()) return TxnAnswer(session_, Refuse("000004"));
  CheckTransactionProgram(session_, name);
  // DO needs a valid date here, before any transaction is opened.
  if (request.action == "DO" && !IsDate(request.date)) return TxnAnswer(session_, Refuse("000005"));

  storage::Connection& db = session_.Db();
  // DoCheck runs the same program inside a read transaction.
  storage::Transaction transaction = db.Begin(write ? storage::TransactionMode::Write : storage::TransactionMode::Read);
  std::optional<TxnRefusal> refusal = RunTransactionProgram(session_, name, request);
  // Rolling back on a refusal also discards writes a program made before refusing, such as the
  // slip status written before Vorn21's later checks.
  if (refusal || !write) transaction.Rollback();
  else transaction.Commit();
  return TxnAnswer(session_, std::move(refusal));
}

}  // namespace server
