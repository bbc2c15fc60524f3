/*
 * Serves a program's rows as provider packets and writes client deltas back to its tables.
 * BuildShape turns the program definition (M11_ and D11_ settings) and the company catalogue into
 * the master table, key, columns marked as stored or not, field metadata, and an optional nested
 * detail dataset; the colour variant replaces these with key columns plus CASE-built style
 * columns. Packet builds the query from the shape and the request, rewrites it for the dialect,
 * runs it sandboxed, pages with LIMIT and OFFSET, and fills detail rows through DetailRows.
 * ApplyDelta checks the delta against the shape, then writes all rows in one transaction through
 * TableWriter, checking rights, document status, base rights and FLAG plus row version. Session
 * fields lastCount, topRow, numberOnInsert and lastSeqNo are shared with MarnoSrv.
 */
#include "server/objects/ProgramProvider.h"

#include <algorithm>
#include <map>
#include <optional>

#include "platform/core/CodePage.h"
#include "platform/core/TextSplit.h"
#include "platform/core/Variant.h"
#include "platform/core/XmlDocument.h"
#include "platform/data/DatabaseError.h"
#include "platform/data/Delta.h"
#include "platform/data/FieldTypes.h"
#include "platform/data/ReconcileAnswer.h"
#include "server/company/CompanyCatalogue.h"
#include "server/company/CompanyText.h"
#include "server/company/Numbering.h"
#include "server/core/DbText.h"
#include "server/core/SystemData.h"
#include "server/objects/BaseRights.h"
#include "server/objects/TxnManager.h"
#include "server/storage/DialectRewriter.h"
#include "server/storage/EStorageError.h"
#include "server/storage/Transaction.h"

namespace server {

using platform::AnsiString;
using platform::DataPacket;
using platform::DataRow;
using platform::FieldMeta;
using platform::Variant;

namespace {

// Items are trimmed of spaces and tabs and empty ones dropped; for example "A, ,B " gives {"A",
// "B"}.
std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> out;
  for (const platform::AnsiString& item :
       platform::SplitDelimited(platform::AnsiString::FromBytes(text), ",", platform::TEmptyItems::Drop,
                                platform::TItemTrim::SpaceTab, platform::TDelimiterSearch::Bytes))
    out.push_back(item.Bytes());
  return out;
}

// A small tokenizer for the program's own select text (not for client
// texts, which only the storage's rewriter and sandbox handle).
std::vector<std::string> Tokens(std::string_view sql) {
  std::vector<std::string> out;
  std::size_t i = 0;
  // '.', '*', '$' and bytes of 0x80 or more count as word characters, so "db..T", "T.*" and "$$T"
  // each stay one token.
  auto wordChar = [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '.' || c == '*' || c >= 0x80;
  };
  while (i < sql.size()) {
    unsigned char c = sql[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
    } else if (c == '\'') {
      // Inside a literal a doubled quote is stepped over as two characters, so 'it''s' is one
      // token with its quotes; an unterminated literal runs to the end of the text.
      std::size_t j = i + 1;
      while (j < sql.size() && !(sql[j] == '\'' && (j + 1 >= sql.size() || sql[j + 1] != '\''))) j += sql[j] == '\'' ? 2 : 1;
      out.emplace_back(sql.substr(i, std::min(j + 1, sql.size()) - i));
      i = j + 1;
    } else if (wordChar(c)) {
      std::size_t j = i;
      while (j < sql.size() && wordChar(static_cast<unsigned char>(sql[j]))) ++j;
      out.emplace_back(sql.substr(i, j - i));
      i = j;
    } else {
      // Any other character is a token of its own, so "<=" becomes two tokens and "(" and ","
      // stand alone for the depth and item logic.
      out.emplace_back(1, static_cast<char>(c));
      ++i;
    }
  }
  return out;
}

// ParseSelect uses this to tell an alias after a table name from a clause word such as ON or
// WHERE.
bool IsKeyword(const std::string& t) {
  static const char* words[] = {"ON", "LEFT", "RIGHT", "INNER", "OUTER", "JOIN", "CROSS", "FULL", "WHERE",
                                "GROUP", "ORDER", "HAVING", "UNION", "WITH", "AS", "LIMIT"};
  std::string u = company::UpperAscii(t);
  return std::any_of(std::begin(words), std::end(words), [&](const char* w) { return u == w; });
}

// The table a name of the select text means: "$$T", "db..T", "db.T", "T".
std::string TableName(const std::string& token) {
  // A leading "$$" is removed, then everything up to the last dot; for example "db..ORD" and
  // "$$ORD" both give "ORD".
  std::string t = token;
  if (t.rfind("$$", 0) == 0) t = t.substr(2);
  std::size_t dot = t.rfind('.');
  return dot == std::string::npos ? t : t.substr(dot + 1);
}

struct SelectParts {
  // Each select item is kept as its token list, split at top-level commas.
  std::vector<std::vector<std::string>> items;
  std::map<std::string, std::string> aliases;  // upper alias or table -> table
  std::vector<std::string> tables;             // in FROM order
  // Set when a top-level WHERE follows FROM; QueryText uses it to choose between AND and WHERE.
  bool hasWhere = false;
};

SelectParts ParseSelect(const std::string& sql) {
  SelectParts parts;
  std::vector<std::string> tokens = Tokens(sql);
  std::size_t i = 0;
  while (i < tokens.size() && company::UpperAscii(tokens[i]) != "SELECT") ++i;
  ++i;
  if (i < tokens.size() && company::UpperAscii(tokens[i]) == "DISTINCT") ++i;
  // depth counts parentheses, so commas and FROM inside function calls or subqueries neither split
  // items nor end the list.
  int depth = 0;
  std::vector<std::string> item;
  for (; i < tokens.size(); ++i) {
    const std::string& t = tokens[i];
    if (t == "(") ++depth;
    if (t == ")") --depth;
    if (depth == 0 && company::UpperAscii(t) == "FROM") break;
    if (depth == 0 && t == ",") {
      parts.items.push_back(item);
      item.clear();
      continue;
    }
    item.push_back(t);
  }
  if (!item.empty()) parts.items.push_back(item);
  // After FROM, JOIN or a top-level comma, the next token is a table; each table is also its own
  // alias under its upper-case name.
  bool expectTable = true;
  std::string lastTable;
  for (++i; i < tokens.size(); ++i) {
    const std::string& t = tokens[i];
    std::string u = company::UpperAscii(t);
    if (t == "(") ++depth;
    if (t == ")") --depth;
    if (depth != 0) continue;
    if (u == "WHERE") {
      parts.hasWhere = true;
      break;
    }
    // The table list ends at GROUP, ORDER, HAVING or UNION, so hasWhere stays false when none of
    // these is preceded by WHERE.
    if (u == "GROUP" || u == "ORDER" || u == "HAVING" || u == "UNION") break;
    if (u == "JOIN" || t == ",") {
      expectTable = true;
      continue;
    }
    if (expectTable) {
      lastTable = TableName(t);
      parts.tables.push_back(lastTable);
      parts.aliases[company::UpperAscii(lastTable)] = lastTable;
      expectTable = false;
      continue;
    }
    if (u == "AS") continue;
    // A token right after a table that is not a keyword, not qualified and not "=" is its alias;
    // for example "FROM ORD o JOIN LINE AS l ON o.ID = l.ID" maps ORD and O to ORD, and LINE and L
    // to LINE.
    if (!lastTable.empty() && !IsKeyword(t) && t.find('.') == std::string::npos && t != "=") {
      parts.aliases[u] = lastTable;
      lastTable.clear();
    } else {
      lastTable.clear();
    }
  }
  return parts;
}

// A field with no column definition, such as an expression or a colour column, is typed as a
// 255-byte string; other types leave the size at its default.
FieldMeta MetaOf(const std::string& name, const storage::ColumnDef* def, std::uint32_t flags) {
  FieldMeta m;
  m.name = FromDb(name);
  m.flags = flags;
  if (!def) {
    m.type = platform::ftString;
    m.size = 255;
    return m;
  }
  switch (def->type) {
    case storage::ColumnType::Text: m.type = platform::ftString; m.size = def->size; break;
    case storage::ColumnType::Memo: m.type = platform::ftMemo; break;
    case storage::ColumnType::Integer: m.type = platform::ftInteger; break;
    case storage::ColumnType::Float: m.type = platform::ftFloat; break;
    case storage::ColumnType::Blob: m.type = platform::ftBlob; break;
  }
  return m;
}

// An integer read from a Float column becomes a double; otherwise it is an int when it fits 32
// bits and a long long when it does not, so 3000000000 gives a long long.
Variant ToVariant(const storage::Value& v, const storage::ColumnDef* def) {
  switch (v.Type()) {
    case storage::ValueType::Null: return platform::Null();
    case storage::ValueType::Integer: {
      std::int64_t n = v.AsInteger();
      if (def && def->type == storage::ColumnType::Float) return static_cast<double>(n);
      if (n >= INT32_MIN && n <= INT32_MAX) return static_cast<int>(n);
      return static_cast<long long>(n);
    }
    case storage::ValueType::Double: return v.AsDouble();
    case storage::ValueType::Text: return Variant(FromDb(v.AsText()));
    // A blob becomes a byte array with bounds 0..size-1, filled through the array lock.
    case storage::ValueType::Blob: {
      const storage::Blob& b = v.AsBlob();
      Variant array = platform::VarArrayCreate({0, static_cast<int>(b.size()) - 1}, platform::varByte);
      std::span<std::uint8_t> bytes = platform::VarArrayLock(array);
      std::copy(b.begin(), b.end(), bytes.begin());
      return array;
    }
  }
  return platform::Null();
}

// The text of a value for comparing and naming keys; "" for Null and Empty.
std::string SafeText(const Variant& v) {
  if (v.Type() == platform::varEmpty || v.Type() == platform::varNull) return {};
  return ToDb(v.AsString());
}

// Unlike SafeText, an empty string also counts as blank here; Modify uses this to ignore a FLAG
// field the client cleared.
bool IsBlankValue(const Variant& v) {
  return v.Type() == platform::varEmpty || v.Type() == platform::varNull ||
         (v.Type() == platform::varString && v.AsString().IsEmpty());
}

// For example 3 gives "?, ?, ?".
std::string Placeholders(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += i ? ", ?" : "?";
  return s;
}

// Only the first "%s" is replaced; a text without one comes back unchanged.
std::string FillText(std::string text, const std::string& argument) {
  std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, argument);
  return text;
}

// The row version travels in packets hidden from the user and read-only,
// so that it comes back in a delta's original values (see Locate).
std::uint32_t RowVersionFlags(const std::string& column) {
  return company::UpperAscii(column) == company::kRowVersionColumn ? platform::mfHidden | platform::mfReadOnly : 0;
}

// A refused row of an apply, with its path in the delta.
struct RowRefused {
  // Thrown inside the apply and caught per row; the path is {i} for header row i and {i, 0, j} for
  // its detail row j.
  std::string message;
  std::vector<int> path;
};


// The position of the top-level FROM of a select text (npos when none).
std::size_t TopLevelFrom(const std::string& sql) {
  // Quoted text is skipped to the next quote, and a doubled quote simply starts a new skip, so
  // 'it''s' is passed over. For example "SELECT (SELECT 1 FROM X) A FROM T" gives the second FROM.
  int depth = 0;
  for (std::size_t i = 0; i < sql.size(); ++i) {
    char c = sql[i];
    if (c == '\'') {
      for (++i; i < sql.size() && sql[i] != '\''; ++i) {
      }
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')') --depth;
    // Word boundaries keep names such as FROM_DATE or XFROM from matching.
    auto boundary = [&](std::size_t at) {
      if (at >= sql.size()) return true;
      unsigned char b = sql[at];
      return !((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '_' || b >= 0x80);
    };
    if (depth == 0 && i + 4 <= sql.size() && company::UpperAscii(sql.substr(i, 4)) == "FROM" &&
        (i == 0 || boundary(i - 1)) && boundary(i + 4))
      return i;
  }
  return std::string::npos;
}

struct ColourComponent {
  std::string name;
  // Each pair holds the condition's SQL text and its style string, which is emitted when the
  // condition holds.
  std::vector<std::pair<std::string, std::string>> conditions;  // SQL condition, style text (UTF-8)
};

// Single quotes are doubled; for example a'b gives 'a''b'.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// The enabled components of one section ("head", "body") of a colour
// definition; a definition that cannot be read colours nothing.
std::vector<ColourComponent> ColourComponents(const std::string& xmlUtf8, const char* section) {
  std::vector<ColourComponent> out;
  // An empty or unparsable definition gives no components, so the CASE columns are simply absent.
  if (xmlUtf8.empty()) return out;
  platform::XmlDocument doc;
  if (!doc.LoadXml(platform::Utf8ToWide(xmlUtf8))) return out;
  for (const platform::XmlNode& component :
       doc.SelectNodes(AnsiString(("/colormanager/" + std::string(section) + "/component").c_str()))) {
    ColourComponent c;
    c.name = ToDb(component.GetAttribute("name"));
    // Only enabled components with storable names are kept.
    if (ToDb(component.GetAttribute("enable")) != "Y" || !storage::IsStorableText(c.name)) continue;
    // The name must be an identifier (a letter or underscore first, then letters, digits or
    // underscores) because CaseColumns pastes it unquoted as a column alias.
    bool plain = !c.name.empty() && !(c.name[0] >= '0' && c.name[0] <= '9');
    for (char ch : c.name)
      plain = plain && ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_');
    if (!plain) continue;
    for (const platform::XmlNode& condition : component.SelectNodes("condition")) {
      // A condition missing any of value, colorx or bkcolor is skipped rather than emitted
      // half-built.
      if (!condition.HasAttribute("value") || !condition.HasAttribute("colorx") || !condition.HasAttribute("bkcolor"))
        continue;
      // The style has the form "bkcolor=B;colorx=C;" with optional "bold=Y;", "italic=Y;" and
      // "msg=M;" appended in that order.
      std::string style = "bkcolor=" + ToDb(condition.GetAttribute("bkcolor")) + ";colorx=" +
                          ToDb(condition.GetAttribute("colorx")) + ";";
      if (ToDb(condition.GetAttribute("bold")) == "Y") style += "bold=Y;";
      if (ToDb(condition.GetAttribute("italic")) == "Y") style += "italic=Y;";
      std::string msg = ToDb(condition.GetAttribute("msg"));
      if (!msg.empty()) style += "msg=" + msg + ";";
      c.conditions.push_back({ToDb(condition.GetAttribute("value")), style});
    }
    out.push_back(std::move(c));
  }
  return out;
}

// Each component becomes ", CASE WHEN (c1) THEN 's1' ... ELSE '' END AS NAME", or ", '' AS NAME"
// when it has no conditions; the leading comma lets the result follow the key list directly.
std::string CaseColumns(const std::vector<ColourComponent>& components) {
  std::string out;
  for (const ColourComponent& c : components) {
    std::string expr = "''";
    if (!c.conditions.empty()) {
      expr = "CASE";
      for (const auto& [condition, style] : c.conditions) expr += " WHEN (" + condition + ") THEN " + Quoted(style);
      expr += " ELSE '' END";
    }
    out += ", " + expr + " AS " + c.name;
  }
  return out;
}

}  // namespace

ProgramProvider::Shape ProgramProvider::BuildShape() {
  // The shape is rebuilt on every packet and apply from the connected program's definition.
  session_.RequireConnected();
  const ProgramDefinition& def = session_.Definition();
  const storage::Catalogue& catalogue = session_.Context().CompanyCatalogue();
  Shape shape;
  std::string masterName = def.Value("M11_TABLE");
  shape.master = catalogue.FindTable(masterName);
  if (!shape.master)
    throw EServerRefusal("The table \"" + masterName + "\" of program " + def.Code() + " is not declared.");
  // An empty M11_KEY falls back to the catalogue's key columns; every key name must be a column of
  // the master table.
  shape.masterKey = SplitList(def.Value("M11_KEY"));
  if (shape.masterKey.empty())
    for (const auto* c : shape.master->KeyColumns()) shape.masterKey.push_back(c->name);
  for (const std::string& k : shape.masterKey)
    if (!shape.master->FindColumn(k))
      throw EServerRefusal("The key field \"" + k + "\" of program " + def.Code() + " is not a column of " +
                           shape.master->name + ".");
  std::string select = def.Value("M11_SELECT");
  // Without M11_SELECT the program reads all master columns.
  if (select.empty()) select = "SELECT " + shape.master->name + ".* FROM " + shape.master->name;
  SelectParts parts = ParseSelect(select);
  auto tableOf = [&](const std::string& alias) -> const storage::TableDef* {
    auto it = parts.aliases.find(company::UpperAscii(alias));
    return it == parts.aliases.end() ? nullptr : catalogue.FindTable(it->second);
  };
  std::vector<std::string> seen;
  // The first column of a name wins, compared in upper case. stored marks master columns that the
  // apply may write.
  auto add = [&](std::string name, const storage::ColumnDef* c, bool stored) {
    std::string u = company::UpperAscii(name);
    if (std::find(seen.begin(), seen.end(), u) != seen.end()) return;  // the first of a name wins, as in a row
    seen.push_back(u);
    shape.columns.push_back(Column{std::move(name), c, stored});
  };
  for (const auto& item : parts.items) {
    if (item.empty()) continue;
    const std::string& last = item.back();
    // "*" takes every FROM table in order, and "alias.*" takes that alias's table; only the
    // master's columns count as stored.
    if (item.size() == 1 && (last == "*" || (last.size() > 2 && last.substr(last.size() - 2) == ".*"))) {
      std::vector<const storage::TableDef*> tables;
      if (last == "*") {
        for (const auto& t : parts.tables)
          if (const auto* td = catalogue.FindTable(t)) tables.push_back(td);
      } else if (const auto* td = tableOf(last.substr(0, last.size() - 2))) {
        tables.push_back(td);
      }
      for (const auto* td : tables)
        for (const auto& c : td->columns) add(c.name, &c, td == shape.master);
      continue;
    }
    std::string alias;
    std::vector<std::string> expr = item;
    // Both "expr AS a" and the two-token "col a" give an alias; longer expressions without AS keep
    // no alias.
    if (expr.size() >= 3 && company::UpperAscii(expr[expr.size() - 2]) == "AS") {
      alias = expr.back();
      expr.resize(expr.size() - 2);
    } else if (expr.size() == 2) {
      alias = expr.back();
      expr.resize(1);
    }
    const storage::ColumnDef* c = nullptr;
    const storage::TableDef* from = nullptr;
    // Only single-token items resolve to a column; an unqualified name goes to the first FROM
    // table that has it.
    if (expr.size() == 1) {
      std::string e = expr[0];
      std::size_t dot = e.rfind('.');
      std::string column = dot == std::string::npos ? e : e.substr(dot + 1);
      if (dot != std::string::npos) {
        from = tableOf(e.substr(0, dot));
      } else {
        for (const auto& t : parts.tables)
          if (const auto* td = catalogue.FindTable(t); td && td->FindColumn(column)) {
            from = td;
            break;
          }
      }
      if (from) c = from->FindColumn(column);
      if (alias.empty()) alias = column;
    }
    if (alias.empty()) continue;  // an unnamed expression cannot be bound to a field
    // A master column shown under another name becomes a read-only field, because stored requires
    // the alias to equal the column's own name.
    add(alias, c, from == shape.master && c && company::UpperAscii(c->name) == company::UpperAscii(alias));
  }
  // Each key field must appear as a stored column, or rows could not be located for writing.
  for (const std::string& k : shape.masterKey)
    if (std::none_of(shape.columns.begin(), shape.columns.end(), [&](const Column& c) {
          return c.stored && company::UpperAscii(c.name) == company::UpperAscii(k);
        }))
      throw EServerRefusal("The select text of program " + def.Code() + " does not show the key field " + k + ".");

  // Non-stored fields are marked read-only, and stored key columns get the key flag; the row
  // version is also hidden.
  for (const Column& c : shape.columns) {
    std::uint32_t flags = RowVersionFlags(c.name);
    if (!c.stored) flags |= platform::mfReadOnly;
    for (const std::string& k : shape.masterKey)
      if (c.stored && company::UpperAscii(k) == company::UpperAscii(c.name)) flags |= platform::mfKey;
    shape.fields.push_back(MetaOf(c.name, c.def, flags));
  }

  std::string detailName = def.Value("D11_TABLE");
  if (!detailName.empty()) {
    shape.detail = catalogue.FindTable(detailName);
    if (!shape.detail)
      throw EServerRefusal("The table \"" + detailName + "\" of program " + def.Code() + " is not declared.");
    shape.detailKey = SplitList(def.Value("D11_KEY"));
    if (shape.detailKey.empty())
      for (const auto* c : shape.detail->KeyColumns()) shape.detailKey.push_back(c->name);
    // links are the master key columns the detail table also has; they tie detail rows to their
    // header in reading, numbering and deleting.
    for (const std::string& k : shape.masterKey)
      if (shape.detail->FindColumn(k)) shape.links.push_back(k);
    // The nested field is appended after all plain fields; ApplyDelta relies on plain fields
    // lining up with shape.columns.
    shape.nestedName = def.Has("D11_NAME") ? def.Value("D11_NAME") : "qryBody";
    FieldMeta nested;
    nested.name = FromDb(shape.nestedName);
    nested.type = platform::ftDataSet;
    for (const auto& c : shape.detail->columns) {
      std::uint32_t flags = RowVersionFlags(c.name);
      for (const std::string& k : shape.detailKey)
        if (company::UpperAscii(k) == company::UpperAscii(c.name)) flags |= platform::mfKey;
      nested.nested.push_back(MetaOf(c.name, &c, flags));
    }
    shape.fields.push_back(nested);
  }
  shape.select = select;
  if (colours_) {
    // Keys and colour columns in place of the program's own columns.
    std::string xml;
    // The colour definition is the NH003 text of the ADMNH row whose NH001 is the program code,
    // read only when ADMNH is declared.
    if (catalogue.FindTable("ADMNH")) {
      auto r = session_.Db().Execute("SELECT NH003 FROM ADMNH WHERE NH001 = ?", {def.Code()});
      if (!r.rows.empty() && !r.rows[0][0].IsNull()) xml = r.rows[0][0].AsText();
    }
    std::vector<ColourComponent> head = ColourComponents(xml, "head"), body = ColourComponents(xml, "body");
    std::size_t from = TopLevelFrom(select);
    if (from == std::string::npos)
      throw EServerRefusal("The select text of program " + def.Code() + " has no FROM.");
    std::string keys;
    std::vector<Column> columns;
    std::vector<FieldMeta> fields;
    for (const std::string& k : shape.masterKey) {
      keys += (keys.empty() ? "" : ", ") + shape.master->name + "." + k;
      const storage::ColumnDef* c = shape.master->FindColumn(k);
      columns.push_back(Column{c->name, c, true});
      fields.push_back(MetaOf(c->name, c, platform::mfKey));
    }
    for (const ColourComponent& c : head) {
      columns.push_back(Column{c.name, nullptr, false});
      fields.push_back(MetaOf(c.name, nullptr, platform::mfReadOnly));
    }
    // The program's own item list is replaced while its FROM tail is kept; for example "SELECT
    // A.*, B.X FROM A JOIN B ..." becomes "SELECT A.K, CASE ... AS C1 FROM A JOIN B ...".
    shape.select = "SELECT " + keys + CaseColumns(head) + " " + select.substr(from);
    if (shape.detail) {
      FieldMeta nested;
      nested.name = "qryBodyColor";
      nested.type = platform::ftDataSet;
      std::string detailKeys;
      for (const std::string& k : shape.detailKey)
        if (const storage::ColumnDef* c = shape.detail->FindColumn(k)) {
          detailKeys += (detailKeys.empty() ? "" : ", ") + c->name;
          nested.nested.push_back(MetaOf(c->name, c, platform::mfKey));
        }
      for (const ColourComponent& c : body) nested.nested.push_back(MetaOf(c.name, nullptr, platform::mfReadOnly));
      // The detail select has no WHERE yet; DetailRows appends the link condition and the order.
      shape.detailSelect = "SELECT " + detailKeys + CaseColumns(body) + " FROM " + shape.detail->name;
      fields.push_back(nested);
    }
    // The colour shape's columns are keys, then head colour columns; its fields add qryBodyColor
    // last when there is a detail.
    shape.columns = std::move(columns);
    shape.fields = std::move(fields);
  }
  return shape;
}

std::string ProgramProvider::QueryText(const Shape& shape, const Variant& params, bool forCount) const {
  std::string where, order;
  // params is either [where, order] or a single where value; Empty and Null mean no condition.
  if (platform::VarIsArray(params)) {
    auto elements = platform::VarArrayElements(params);
    if (elements.size() > 0) where = SafeText(elements[0]);
    if (elements.size() > 1) order = SafeText(elements[1]);
  } else if (params.Type() != platform::varEmpty && params.Type() != platform::varNull) {
    where = SafeText(params);
  }
  auto trim = [](std::string s) {
    std::size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return std::string();
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
  };
  where = trim(where);
  order = trim(order);
  // "ALL", in any case, also means no condition.
  if (company::UpperAscii(where) == "ALL") where.clear();
  const std::string& select = shape.select;
  std::string sql = select;
  // The client's condition is kept in parentheses and joined with AND when the select already has
  // a top-level WHERE.
  if (!where.empty()) sql += (ParseSelect(select).hasWhere ? " AND (" : " WHERE (") + where + ")";
  // The count wraps the whole filtered select as the derived table COUNTED, so joins and grouping
  // count as the rows would.
  if (forCount) return "SELECT COUNT(*) AS REC_COUNT FROM (" + sql + ") COUNTED";
  // The order is completed with the key, so that packets follow one another.
  std::vector<std::string> orderTokens;
  // Order tokens are compared by their last name part, so "ORD.NO DESC" already counts NO; for
  // example order "DATE DESC" with key {NO} on ORD becomes "DATE DESC, ORD.NO".
  for (const std::string& t : Tokens(order)) orderTokens.push_back(company::UpperAscii(TableName(t)));
  for (const std::string& k : shape.masterKey)
    if (std::find(orderTokens.begin(), orderTokens.end(), company::UpperAscii(k)) == orderTokens.end())
      order += (order.empty() ? "" : ", ") + shape.master->name + "." + k;
  return sql + " ORDER BY " + order;
}

std::vector<DataRow> ProgramProvider::DetailRows(const Shape& shape, const storage::Result& header, std::size_t row) {
  std::vector<DataRow> rows;
  // Without a detail table, or with no shared key column, a header has no detail rows.
  if (!shape.detail || shape.links.empty()) return rows;
  std::string columns, where, order;
  for (const auto& c : shape.detail->columns) columns += (columns.empty() ? "" : ", ") + c.name;
  std::vector<storage::Value> params;
  for (const std::string& k : shape.links) {
    where += (where.empty() ? "" : " AND ") + k + " = ?";
    auto at = header.ColumnIndex(k);
    // Each link's value is taken from the header row by column name; a missing column binds as the
    // default Value.
    params.push_back(at ? header.rows[row][*at] : storage::Value());
  }
  for (const std::string& k : shape.detailKey) order += (order.empty() ? "" : ", ") + k;
  if (colours_) {
    // The body conditions are the company's SQL: rewritten and sandboxed.
    std::string sql = shape.detailSelect + " WHERE " + where + (order.empty() ? "" : " ORDER BY " + order);
    storage::Connection& db = session_.Db();
    storage::RewriteResult rewritten =
        storage::DialectRewriter({db.Kind(), session_.Database(), &session_.Context().CompanyCatalogue()}).Rewrite(sql);
    if (!rewritten.ok) throw EServerRefusal("The colour conditions cannot be run: " + rewritten.error);
    storage::Result r = db.QuerySandboxed(rewritten.sql, params);
    // In the colour shape the nested field is the last one; values are mapped by position to its
    // fields and typed through the detail column of the same name, if any.
    const FieldMeta& nested = shape.fields.back();
    for (const auto& values : r.rows) {
      DataRow d;
      for (std::size_t i = 0; i < nested.nested.size() && i < values.size(); ++i)
        d.values.push_back(ToVariant(values[i], shape.detail->FindColumn(ToDb(nested.nested[i].name))));
      rows.push_back(std::move(d));
    }
    return rows;
  }
  std::string sql = "SELECT " + columns + " FROM " + shape.detail->name + " WHERE " + where;
  if (!order.empty()) sql += " ORDER BY " + order;
  storage::Result r = session_.Db().Execute(sql, params);
  for (const auto& values : r.rows) {
    DataRow d;
    // The plain select lists the detail columns in catalogue order, so the values line up with
    // detail->columns by index.
    for (std::size_t i = 0; i < shape.detail->columns.size(); ++i)
      d.values.push_back(ToVariant(values[i], &shape.detail->columns[i]));
    rows.push_back(std::move(d));
  }
  return rows;
}

DataPacket ProgramProvider::Packet(const platform::ProviderRequest& request, bool first) {
  Shape shape = BuildShape();
  storage::Connection& db = session_.Db();
  storage::DialectRewriter rewriter(
      {db.Kind(), session_.Database(), &session_.Context().CompanyCatalogue()});
  auto run = [&](const std::string& moduleSql, const std::string& tail) {
    storage::RewriteResult rewritten = rewriter.Rewrite(moduleSql);
    if (!rewritten.ok) throw EServerRefusal("The query cannot be run: " + rewritten.error);
    return db.QuerySandboxed(rewritten.sql + tail);
  };
  // A requested packet size is capped at 40, and 0 or less uses the definition's MaxRecord; for
  // example 100 gives 40.
  int size = request.packetRecords >= 1 ? std::min(request.packetRecords, 40) : session_.Definition().MaxRecord();
  const int topRow = session_.topRow;
  // Only a first packet, and only outside colours, counts rows; the count is capped at topRow, so
  // 250 rows with topRow 100 give lastCount 100.
  if (first && !colours_) {
    storage::Result counted = run(QueryText(shape, request.params, true), "");
    std::int64_t n = counted.rows.empty() ? 0 : counted.rows[0][0].AsInteger();
    if (topRow > 0 && n > topRow) n = topRow;
    session_.lastCount = static_cast<int>(n);
  }
  std::string query = QueryText(shape, request.params, false);
  std::int64_t offset = 0;
  if (!first) {
    // A later packet starts at rowsFetched unless the last key is found in a window around it.
    offset = std::max(0, request.rowsFetched);
    // Continue after the row of the last key, wherever it is now.
    if (platform::VarIsArray(request.lastKey)) {
      // The window starts one packet back and reaches two packets ahead. With rowsFetched 40 and
      // size 20 it reads 61 rows from offset 20; the last key found at r = 25 gives offset 46. A
      // key that is not found leaves the offset at 40.
      std::int64_t from = std::max<std::int64_t>(0, offset - size);
      std::int64_t window = offset - from + 2 * static_cast<std::int64_t>(size) + 1;
      storage::Result seen = run(query, " LIMIT " + std::to_string(window) + " OFFSET " + std::to_string(from));
      auto lastKey = platform::VarArrayElements(request.lastKey);
      for (std::size_t r = seen.rows.size(); r-- > 0;) {
        bool same = lastKey.size() == shape.masterKey.size();
        for (std::size_t k = 0; same && k < shape.masterKey.size(); ++k) {
          auto at = seen.ColumnIndex(shape.masterKey[k]);
          // Keys are compared as texts, so an integer 5 matches a client "5".
          same = at && SafeText(ToVariant(seen.rows[r][*at], nullptr)) == SafeText(lastKey[k]);
        }
        if (same) {
          offset = from + static_cast<std::int64_t>(r) + 1;
          break;
        }
      }
    }
  }
  std::int64_t take = size;
  // topRow limits the total: with topRow 50, offset 40 and size 20, take is 10; at offset 60, take
  // is 0 and the packet carries fields only.
  if (topRow > 0) take = std::max<std::int64_t>(0, std::min<std::int64_t>(take, topRow - offset));
  DataPacket packet;
  packet.fields = shape.fields;
  packet.codePage = platform::ProcessCodePage();
  if (take == 0) return packet;
  // One extra row is asked for, so moreRows is known without a second query.
  storage::Result r = run(query, " LIMIT " + std::to_string(take + 1) + " OFFSET " + std::to_string(offset));
  packet.moreRows = static_cast<std::int64_t>(r.rows.size()) > take &&
                    (topRow <= 0 || offset + take < topRow);
  std::size_t rows = std::min<std::size_t>(r.rows.size(), static_cast<std::size_t>(take));
  std::vector<std::optional<std::size_t>> at;
  // Columns are located by name in the result, and a column the query did not return gives Null.
  for (const Column& c : shape.columns) at.push_back(r.ColumnIndex(c.name));
  for (std::size_t i = 0; i < rows; ++i) {
    DataRow row;
    for (std::size_t c = 0; c < shape.columns.size(); ++c)
      row.values.push_back(at[c] ? ToVariant(r.rows[i][*at[c]], shape.columns[c].def) : platform::Null());
    if (shape.detail) {
      // A detail adds an Empty value for the nested field, with its rows in nested.
      row.values.push_back(Variant());
      row.nested.push_back(DetailRows(shape, r, i));
    }
    packet.rows.push_back(std::move(row));
  }
  return packet;
}

DataPacket ProgramProvider::OpenProvider(const AnsiString&, const platform::ProviderRequest& request) {
  return Packet(request, true);
}

DataPacket ProgramProvider::NextPacket(const AnsiString&, const platform::ProviderRequest& request) {
  return Packet(request, false);
}

// The count comes from the most recent first packet, whichever program opened it; GetRecCount
// reads the same field.
int ProgramProvider::RecordCount(const AnsiString&) { return session_.lastCount; }

// --- apply -------------------------------------------------------------------

namespace {

// The module's save counter FLAG runs modulo this; the row version beside
// it never wraps.
constexpr long long kFlagModulus = 1000;

// What a field holds, as far as the apply tells types apart: a delta field
// must be of the kind of the provider's field of its name.
enum class FieldKind { Text, Number, Boolean, Date, Binary, DataSet, Unknown };

// Types are grouped so that, for example, two different text types count as the same kind; a type
// outside every group matches only another such type.
FieldKind KindOf(platform::TFieldType type) {
  if (platform::kTextTypes.Contains(type)) return FieldKind::Text;
  if (platform::kNumericTypes.Contains(type)) return FieldKind::Number;
  if (platform::kDateTimeTypes.Contains(type)) return FieldKind::Date;
  switch (type) {
    case platform::ftBoolean: return FieldKind::Boolean;
    case platform::ftBytes: case platform::ftVarBytes: case platform::ftBlob: return FieldKind::Binary;
    case platform::ftDataSet: return FieldKind::DataSet;
    default: return FieldKind::Unknown;
  }
}

// The columns the server writes itself: the client's values for them are
// never stored.
bool IsServerStamped(const std::string& column) {
  static const char* const kColumns[] = {"FLAG",     "COMPANY",  "CREATOR",   "USR_GROUP",
                                         "CREATE_DATE", "MODIFIER", "MODI_DATE", company::kRowVersionColumn};
  std::string u = company::UpperAscii(column);
  return std::any_of(std::begin(kColumns), std::end(kColumns), [&](const char* c) { return u == c; });
}

// Whole-number value of a counter field; Null and Empty count as 0, a
// value no counter reaches as -1.
long long CounterValue(const Variant& v) {
  if (v.Type() == platform::varEmpty || v.Type() == platform::varNull) return 0;
  double d = v.AsDouble();
  // Fractions are truncated, so 7.9 gives 7, and 1e16 gives -1.
  return d > -1e15 && d < 1e15 ? static_cast<long long>(d) : -1;
}

// One writer serves one level of the delta: the header table or the detail table.
struct TableWriter {
  ServerSession& session;
  const storage::TableDef& table;
  const std::vector<FieldMeta>& fields;  // the delta's fields at this level
  // This list runs parallel to fields; null marks read-only fields and the nested field, which are
  // never written.
  std::vector<const storage::ColumnDef*> columnOf;  // per delta field: the stored column, or null
  std::vector<std::string> key;
  std::string changedText, duplicateText, noFlagText;

  // Finds the first delta field of that name, ignoring ASCII case; -1 when the delta lacks it.
  int FieldIndex(const std::string& name) const {
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (company::UpperAscii(ToDb(fields[i].name)) == company::UpperAscii(name)) return static_cast<int>(i);
    return -1;
  }

  storage::Value Stored(const storage::ColumnDef& c, const Variant& v, const std::vector<int>& path) const {
    // Empty or Null is stored as SQL NULL for nullable or blob columns, as "" for text and memo,
    // and otherwise as 0.
    if (v.Type() == platform::varEmpty || v.Type() == platform::varNull) {
      if (c.nullable || c.type == storage::ColumnType::Blob) return storage::Value();
      if (c.type == storage::ColumnType::Text || c.type == storage::ColumnType::Memo) return storage::Value("");
      return storage::Value(0);
    }
    switch (c.type) {
      case storage::ColumnType::Text: {
        AnsiString s = v.AsString();
        // The length is counted in bytes of the AnsiString and checked against the column size; a
        // longer value refuses the row.
        if (static_cast<int>(s.Length()) > c.size)
          throw RowRefused{"The value of " + c.name + " is longer than " + std::to_string(c.size) + " bytes.", path};
        return storage::Value(ToDb(s));
      }
      case storage::ColumnType::Memo: return storage::Value(ToDb(v.AsString()));
      case storage::ColumnType::Integer: return storage::Value(static_cast<std::int64_t>(v.AsInt64()));
      case storage::ColumnType::Float: return storage::Value(v.AsDouble());
      case storage::ColumnType::Blob: {
        storage::Blob b;
        // A blob comes from a byte array's bytes or, failing that, from the value's string bytes.
        if (platform::VarIsArray(v)) {
          std::string_view bytes = platform::VarArrayBytes(v);
          b.assign(bytes.begin(), bytes.end());
        } else {
          const platform::AnsiString text = v.AsString();
          b.assign(text.Bytes().begin(), text.Bytes().end());
        }
        return storage::Value(std::move(b));
      }
    }
    return storage::Value();
  }

  // key = original key, with its values.
  std::string KeyWhere(const platform::DeltaRow& row, std::vector<storage::Value>& params,
                       const std::vector<int>& path) const {
    std::string where;
    for (const std::string& k : key) {
      int f = FieldIndex(k);
      if (f < 0) throw RowRefused{"The key field " + k + " is missing from the changes.", path};
      where += (where.empty() ? "" : " AND ") + k + " = ?";
      // Original values are used, so a row whose key the client changed is still found under its
      // stored key.
      params.push_back(Stored(*table.FindColumn(k), row.original[f], path));
    }
    return where;
  }

  // WHERE key = original key AND FLAG = original FLAG [AND the row version
  // within the window of the original one], with its values. A table with
  // FLAG is never written without the original FLAG.
  std::string Locate(const platform::DeltaRow& row, std::vector<storage::Value>& params,
                     const std::vector<int>& path) const {
    std::string where = KeyWhere(row, params, path);
    if (const storage::ColumnDef* flagColumn = table.FindColumn("FLAG")) {
      int flag = FieldIndex("FLAG");
      // A table with FLAG is never updated or deleted without the original FLAG in the delta; the
      // row is refused instead.
      if (flag < 0) throw RowRefused{noFlagText, path};
      where += " AND FLAG = ?";
      params.push_back(Stored(*flagColumn, row.original[flag], path));
      // FLAG repeats every 1,000 saves; the row version does not. A copy
      // is current when FLAG matches and fewer than 1,000 saves happened
      // since it was read: saves by others move FLAG unless they are a
      // multiple of 1,000, and this client's own saves (after which it
      // still holds the version it read) keep FLAG in step.
      int version = FieldIndex(company::kRowVersionColumn);
      if (version >= 0 && table.FindColumn(company::kRowVersionColumn)) {
        // For example a read version of 1500 accepts stored versions 1500 up to 2499.
        long long read = CounterValue(row.original[version]);
        where += std::string(" AND ") + company::kRowVersionColumn + " >= ? AND " + company::kRowVersionColumn + " < ?";
        params.push_back(storage::Value(static_cast<std::int64_t>(read)));
        params.push_back(storage::Value(static_cast<std::int64_t>(read + kFlagModulus)));
      }
    }
    return where;
  }

  // Key values are joined with "-" in key order, for example "A01-0005", and fill the "%s" of
  // messages; fields missing from the delta are left out.
  std::string KeyText(const std::vector<Variant>& values) const {
    std::string text;
    for (const std::string& k : key) {
      int f = FieldIndex(k);
      if (f >= 0 && static_cast<std::size_t>(f) < values.size())
        text += (text.empty() ? "" : "-") + SafeText(values[f]);
    }
    return text;
  }

  // The server's values of the stamped columns this table has: on insert
  // the company, creator, group and date, FLAG 1 and row version 1; on
  // update the modifier and date.
  std::vector<std::pair<std::string, storage::Value>> Stamps(bool insert) const {
    std::vector<std::pair<std::string, storage::Value>> out;
    auto stamp = [&](const char* column, storage::Value value) {
      // Only columns the table has are stamped, under the catalogue's spelling.
      if (const storage::ColumnDef* c = table.FindColumn(column)) out.push_back({c->name, std::move(value)});
    };
    if (insert) {
      stamp("COMPANY", storage::Value(session.CompanyId()));
      stamp("CREATOR", storage::Value(session.User().userId));
      stamp("USR_GROUP", storage::Value(session.User().userGroup));
      stamp("CREATE_DATE", storage::Value(Today()));
      stamp("FLAG", storage::Value(1.0));
      stamp(company::kRowVersionColumn, storage::Value(std::int64_t{1}));
    } else {
      stamp("MODIFIER", storage::Value(session.User().userId));
      stamp("MODI_DATE", storage::Value(Today()));
    }
    return out;
  }

  void Insert(const platform::DeltaRow& row, const std::vector<int>& path,
              const std::vector<std::pair<std::string, storage::Value>>& preset) {
    std::vector<std::string> names;
    std::vector<storage::Value> values;
    for (const auto& [name, value] : preset) {
      names.push_back(name);
      values.push_back(value);
    }
    for (auto& [name, value] : Stamps(true)) {
      names.push_back(name);
      values.push_back(std::move(value));
    }
    for (std::size_t f = 0; f < fields.size(); ++f) {
      const storage::ColumnDef* c = columnOf[f];
      if (!c || row.current[f].Type() == platform::varEmpty || IsServerStamped(c->name)) continue;
      if (std::any_of(names.begin(), names.end(),
                      [&](const std::string& n) { return company::UpperAscii(n) == company::UpperAscii(c->name); }))
        continue;
      names.push_back(c->name);
      values.push_back(Stored(*c, row.current[f], path));
    }
    std::string list;
    for (const auto& n : names) list += (list.empty() ? "" : ", ") + n;
    try {
      session.Db().Execute("INSERT INTO " + table.name + " (" + list + ") VALUES (" + Placeholders(names.size()) + ")",
                           values);
    } catch (const storage::EStorageError& e) {
      // Only a duplicate-key error becomes a refused row naming the key; other storage errors pass
      // to ApplyDelta's per-row handler.
      if (e.Kind() != storage::ErrorKind::Duplicate) throw;
      throw RowRefused{FillText(duplicateText, KeyText(row.current)), path};
    }
  }

  void Modify(const platform::DeltaRow& row, const std::vector<int>& path) {
    // A row that changes only its detail rows writes nothing to its own table.
    if (!row.ChangesItself()) return;
    std::string sets;
    std::vector<storage::Value> params;
    for (std::size_t f = 0; f < fields.size(); ++f) {
      const storage::ColumnDef* c = columnOf[f];
      if (!c || !row.changed[f] || IsServerStamped(c->name)) continue;
      sets += (sets.empty() ? "" : ", ") + c->name + " = ?";
      params.push_back(Stored(*c, row.current[f], path));
    }
    for (auto& [name, value] : Stamps(false)) {
      sets += (sets.empty() ? "" : ", ") + name + " = ?";
      params.push_back(std::move(value));
    }
    if (table.FindColumn("FLAG")) {
      int f = FieldIndex("FLAG");
      if (f < 0) throw RowRefused{noFlagText, path};
      // FLAG advances on every save. The module writes its own next value
      // ((f + 1) mod 1000; (f mod 999) + 1 when it confirms), which is kept;
      // anything else is replaced by (f mod 1000) + 1.
      long long old = CounterValue(row.original[f]);
      // For example an original of 41 gives 42, and a client value of 42 from either rule is kept;
      // with an original of 999 the client's 0 or 1 is kept, and anything else is replaced by
      // 1000.
      long long next = NextSaveCounter(old);
      if (row.changed[f] && !IsBlankValue(row.current[f])) {
        double sent = row.current[f].AsDouble();
        for (long long expected : {(old + 1) % kFlagModulus, old % (kFlagModulus - 1) + 1})
          if (sent == static_cast<double>(expected)) next = expected;
      }
      sets += (sets.empty() ? "" : ", ") + std::string("FLAG = ?");
      params.push_back(storage::Value(static_cast<double>(next)));
      // The row version is raised in SQL itself, so it counts saves independently of the client.
      if (table.FindColumn(company::kRowVersionColumn))
        sets += std::string(", ") + company::kRowVersionColumn + " = " + company::kRowVersionColumn + " + 1";
    }
    // With no stored field changed, no stamp columns and no FLAG, nothing is written and the row's
    // existence is not checked.
    if (sets.empty()) return;
    std::string where = Locate(row, params, path);
    try {
      auto r = session.Db().Execute("UPDATE " + table.name + " SET " + sets + " WHERE " + where, params);
      // No affected row means the key, FLAG or version window no longer matches, which is reported
      // as changed by another user.
      if (r.affectedRows == 0) throw RowRefused{changedText, path};
    } catch (const storage::EStorageError& e) {
      if (e.Kind() != storage::ErrorKind::Duplicate) throw;
      throw RowRefused{FillText(duplicateText, KeyText(row.current)), path};
    }
  }

  void Delete(const platform::DeltaRow& row, const std::vector<int>& path) {
    std::vector<storage::Value> params;
    // Deletes use the same Locate, so a stale copy cannot delete a row saved since it was read.
    std::string where = Locate(row, params, path);
    auto r = session.Db().Execute("DELETE FROM " + table.name + " WHERE " + where, params);
    if (r.affectedRows == 0) throw RowRefused{changedText, path};
  }

  // Refuses a row outside the user's base-data rights: the base row the
  // stored row names (updates, deletes) and the one the changed row names
  // (inserts, updates).
  void CheckBase(BaseCheck& check, const platform::DeltaRow& row, const std::vector<int>& path,
                 const std::string& outsideText) const {
    const std::vector<Variant>& values = row.kind == platform::TUpdateKind::ukDelete ? row.original : row.current;
    auto refuse = [&] { throw RowRefused{FillText(outsideText, KeyText(values)), path}; };
    if (row.kind != platform::TUpdateKind::ukInsert) {
      std::vector<storage::Value> params;
      const std::string where = KeyWhere(row, params, path);
      auto r = session.Db().Execute("SELECT " + check.Column() + " FROM " + table.name + " WHERE " + where, params);
      // The check reads the stored row's column; non-text values read as "", and a missing stored
      // row passes here and is refused later by the write.
      if (!r.rows.empty() && !check.Permits(r.rows[0][0].Type() == storage::ValueType::Text ? r.rows[0][0].AsText() : ""))
        refuse();
    }
    if (row.kind == platform::TUpdateKind::ukDelete) return;
    int f = FieldIndex(check.Column());
    // An insert is always checked (with "" when the delta lacks the field); a modify is checked
    // only when it changes that field.
    if (row.kind == platform::TUpdateKind::ukInsert || (f >= 0 && row.changed[f]))
      if (!check.Permits(f >= 0 ? SafeText(row.current[f]) : std::string())) refuse();
  }

  // The creator and group of the stored row the original key names; none
  // when the row is gone (the write then refuses it as changed).
  // The stored row's creator, group and document status (columns the table
  // lacks read ""); nothing when the row is gone.
  struct StoredState {
    std::string creator, group, status;
  };
  std::optional<StoredState> Stored(const platform::DeltaRow& row, const std::vector<int>& path,
                                    const std::string& statusColumn) const {
    std::vector<storage::Value> params;
    const std::string where = KeyWhere(row, params, path);
    // Columns the table lacks are selected as the literal '' so the result always has three
    // values.
    auto column = [&](const std::string& name) { return !name.empty() && table.FindColumn(name) ? name : "''"; };
    auto r = session.Db().Execute("SELECT " + column("CREATOR") + ", " + column("USR_GROUP") + ", " +
                                      column(statusColumn) + " FROM " + table.name + " WHERE " + where,
                                  params);
    if (r.rows.empty()) return std::nullopt;
    auto text = [](const storage::Value& v) { return v.Type() == storage::ValueType::Text ? v.AsText() : std::string(); };
    return StoredState{text(r.rows[0][0]), text(r.rows[0][1]), company::TrimBlanks(text(r.rows[0][2]))};
  }

  // True when every field the row changes itself is one of `allowed` or a
  // column the server stamps (its detail rows aside).
  bool ChangesOnly(const platform::DeltaRow& row, std::initializer_list<int> allowed) const {
    // Fields without a stored column, and stamped columns, are ignored; nested rows are judged
    // separately through DetailsOnlyTake.
    for (std::size_t f = 0; f < fields.size(); ++f) {
      if (!row.changed[f] || std::find(allowed.begin(), allowed.end(), static_cast<int>(f)) != allowed.end()) continue;
      if (columnOf[f] && !IsServerStamped(columnOf[f]->name)) return false;
    }
    return true;
  }

  // True when every detail row the header carries is modified at most by
  // taking `value` into fields (the header's status copied into its rows);
  // without a detail writer, when it carries none.
  static bool DetailsOnlyTake(const platform::DeltaRow& header, const TableWriter* detail, const std::string& value) {
    // Without a detail writer, any carried detail row fails, so a sign-off-only save cannot
    // include detail changes.
    for (const auto& list : header.nested)
      for (const platform::DeltaRow& child : list)
        if (!detail || !detail->OnlyTakes(child, value)) return false;
    return true;
  }

  // True when a detail row is modified at most by taking `value` into
  // fields and stamped columns.
  bool OnlyTakes(const platform::DeltaRow& row, const std::string& value) const {
    // Inserted and deleted detail rows fail; a modified row passes when every stored, non-stamped
    // field it changes now holds value.
    if (row.kind != platform::TUpdateKind::ukModify) return false;
    for (std::size_t f = 0; f < fields.size(); ++f) {
      if (!row.changed[f] || !columnOf[f] || IsServerStamped(columnOf[f]->name)) continue;
      if (company::TrimBlanks(SafeText(row.current[f])) != value) return false;
    }
    return true;
  }

  // How a save of a document meets its status (`stored`, the stored row's):
  // a new document starts unconfirmed; an approved or void document is
  // neither changed nor deleted but for its sign-off state; the status
  // itself changes here only by voiding an unconfirmed document or
  // restoring a void one, in a save of its own but for the status copied
  // into its detail rows (confirming and cancelling are the transaction
  // object's). Answers the right the save needs: the
  // void right for a void or restore, the sign-off right for a save of the
  // sign-off state alone, else `right`.
  int StatusRight(const platform::DeltaRow& row, const std::string& stored, const StatusColumns& columns, int right,
                  const TableWriter* detail, const std::vector<int>& path, const std::string& lockedText,
                  const std::string& statusText) const {
    const int status = FieldIndex(columns.status);
    const int signOff = columns.signOff.empty() ? -1 : FieldIndex(columns.signOff);
    // An empty stored status, including one read from a missing row, counts as unconfirmed.
    const bool unconfirmed = stored.empty() || stored == "N";
    switch (row.kind) {
      case platform::TUpdateKind::ukInsert: {
        const std::string given = status < 0 ? std::string() : company::TrimBlanks(SafeText(row.current[status]));
        if (!given.empty() && given != "N") throw RowRefused{statusText, path};
        return right;
      }
      case platform::TUpdateKind::ukDelete:
        if (stored == "Y" || stored == "V") throw RowRefused{lockedText, path};
        return right;
      default:
        break;
    }
    // The new status is the stored one when the delta lacks the status field or leaves it
    // unchanged.
    const std::string next = status < 0 || !row.changed[status] ? stored : company::TrimBlanks(SafeText(row.current[status]));
    if (next != stored) {
      // The detail rows may take the new status into a field of theirs.
      if (!((unconfirmed && next == "V") || (stored == "V" && next == "N")) || !ChangesOnly(row, {status}) ||
          !DetailsOnlyTake(row, detail, next))
        throw RowRefused{statusText, path};
      return kVoidRight;
    }
    // A save that changes only the sign-off field (and perhaps the status, when unchanged) needs
    // the sign-off right, even on a Y or V document.
    if (signOff >= 0 && row.changed[signOff] && ChangesOnly(row, {status, signOff}) &&
        DetailsOnlyTake(row, nullptr, {}))
      return kSignOffRight;
    if (stored == "Y" || stored == "V") throw RowRefused{lockedText, path};
    return right;
  }
};

}  // namespace

// For example 41 gives 42, 999 gives 1000, and 1000 gives 1.
long long NextSaveCounter(long long stored) { return stored % kFlagModulus + 1; }

platform::ReconcileAnswer ProgramProvider::ApplyDelta(const AnsiString&, const platform::Delta& delta, int maxErrors) {
  // The colour provider is read-only; its fields are style texts, not stored columns.
  if (colours_) throw EServerRefusal("Colours are not written back.");
  Shape shape = BuildShape();
  // Every field of the delta must be a field of the provider of the same
  // kind at the same level, and every row must hold one value per field,
  // before any SQL is built from them.
  auto refuse = [](const FieldMeta& m, const std::string& why) {
    throw EServerRefusal("The field " + ToDb(m.name) + " " + why + ".");
  };
  // Each delta field is mapped to a provider field position and refused when unknown, given twice
  // or of another kind; these refusals abort the whole apply before any transaction starts.
  auto checkLevel = [&](const std::vector<FieldMeta>& given, const std::vector<FieldMeta>& mine) {
    std::vector<int> positions;
    for (const FieldMeta& m : given) {
      int at = platform::FindFieldMeta(mine, m.name);
      if (at < 0) refuse(m, "is not a field of this provider");
      if (std::find(positions.begin(), positions.end(), at) != positions.end()) refuse(m, "is given twice");
      positions.push_back(at);
      if (KindOf(m.type) != KindOf(mine[static_cast<std::size_t>(at)].type))
        refuse(m, "is not of the type of the provider's field");
    }
    return positions;
  };
  std::vector<int> masterAt = checkLevel(delta.fields, shape.fields);
  int nestedAt = -1;
  std::vector<const storage::ColumnDef*> masterColumns;
  for (std::size_t f = 0; f < delta.fields.size(); ++f) {
    const FieldMeta& m = delta.fields[f];
    std::size_t at = static_cast<std::size_t>(masterAt[f]);
    if (m.type == platform::ftDataSet) {
      nestedAt = static_cast<int>(f);
      checkLevel(m.nested, shape.fields[at].nested);
      masterColumns.push_back(nullptr);
      continue;
    }
    // The provider's plain fields are its columns, in order; its nested
    // field (there is at most one) follows them.
    if (at >= shape.columns.size()) refuse(m, "is not a column of this provider");
    const Column& c = shape.columns[at];
    // Columns that are not stored map to null, so their values are carried but never written.
    masterColumns.push_back(c.stored ? c.def : nullptr);
  }
  for (const platform::DeltaRow& row : delta.rows) {
    try {
      // Each row must hold one value per field before any SQL is built; a failure aborts the whole
      // apply.
      platform::CheckDeltaRowShape(delta.fields, row);
    } catch (const platform::EDataPacketError& e) {
      throw EServerRefusal(ToDb(e.Message()));
    }
  }
  std::vector<FieldMeta> noFields;
  const std::vector<FieldMeta>& detailFields = nestedAt >= 0 ? delta.fields[nestedAt].nested : noFields;
  std::vector<const storage::ColumnDef*> detailColumns;
  // Detail fields are matched to detail columns by name, and a name the table lacks maps to null
  // and is not written.
  for (const FieldMeta& d : detailFields) detailColumns.push_back(shape.detail ? shape.detail->FindColumn(ToDb(d.name)) : nullptr);

  std::string changedText =
      session_.Message("E/300002", "The record was changed or deleted by another user; query it again.");
  std::string duplicateText = session_.Message("E/000002", "%s already exists.");
  std::string noRight = session_.Message("E/000004", "You have no rights for this program.");
  std::string noFlagText = "The changes do not hold the row's FLAG as it was read; query it again.";
  TableWriter master{session_,   *shape.master, delta.fields, masterColumns, shape.masterKey,
                     changedText, duplicateText, noFlagText};
  std::optional<TableWriter> detail;
  if (shape.detail)
    detail.emplace(TableWriter{session_, *shape.detail, detailFields, detailColumns, shape.detailKey, changedText,
                               duplicateText, noFlagText});

  // Base-data rights of the header and the detail rows (BaseRights.h).
  std::optional<BaseCheck> headerBase = BaseCheck::Of(session_, "M11_");
  std::optional<BaseCheck> detailBase;
  if (detail) detailBase = BaseCheck::Of(session_, "D11_");
  std::string outsideText = session_.Message("E/200571", "These rows lie outside your base-data rights: %s");
  // The document status of the program's header rows (TxnManager.h).
  StatusColumns statusColumns = DocumentStatusColumns(session_);
  // When the master table lacks the status column, the status rules are skipped entirely.
  if (!shape.master->FindColumn(statusColumns.status)) statusColumns = StatusColumns{};
  std::string lockedText =
      session_.Message("E/300011", "The document is approved or void: it is neither changed nor deleted.");
  std::string statusText = session_.Message(
      "E/300012", "A document's status changes only by approving, cancelling, voiding and restoring it.");

  platform::ReconcileAnswer answer;
  storage::Connection& db = session_.Db();
  // One write transaction covers the whole delta, and rows are written in delta order.
  storage::Transaction transaction = db.Begin(storage::TransactionMode::Write);
  std::string seqNo;
  for (std::size_t i = 0; i < delta.rows.size(); ++i) {
    const platform::DeltaRow& row = delta.rows[i];
    std::vector<int> path{static_cast<int>(i)};
    std::optional<storage::Savepoint> savepoint;
    // With maxErrors non-zero, each row gets a savepoint so a failing row can be undone alone;
    // with 0, the first error rolls back everything.
    if (maxErrors != 0) savepoint.emplace(db.SetSavepoint());
    try {
      // These are right positions: 9 for insert, 3 for delete (the same as TransactionSQL's delete
      // right) and 2 for modify; StatusRight may replace them.
      int right = row.kind == platform::TUpdateKind::ukInsert ? 9 : row.kind == platform::TUpdateKind::ukDelete ? 3 : 2;
      // Rights and status are judged on the stored row, never on the
      // client's copy of it.
      std::optional<TableWriter::StoredState> stored;
      // Inserts have no stored row; for other rows a missing stored row leaves stored empty, and
      // the write later refuses it as changed.
      if (right != 9) stored = master.Stored(row, path, statusColumns.status);
      if (!statusColumns.status.empty())
        right = master.StatusRight(row, stored ? stored->status : std::string(), statusColumns, right,
                                   detail ? &*detail : nullptr, path, lockedText, statusText);
      bool granted = session_.HasRight(right);
      // When record rights apply and the table has CREATOR, the right is judged on the stored
      // row's creator and group instead.
      if (right != 9 && stored && session_.HasRecordRights() && shape.master->FindColumn("CREATOR"))
        granted = session_.HasRightOnRow(right, stored->creator, stored->group);
      if (!granted) throw RowRefused{noRight, path};
      if (headerBase) master.CheckBase(*headerBase, row, path, outsideText);
      std::vector<std::pair<std::string, storage::Value>> links;
      // The nested lists follow the nested fields in order; there is at most one.
      const std::vector<platform::DeltaRow>* children = row.nested.empty() ? nullptr : &row.nested[0];
      // Children are written in two passes, deletes first, so a deleted key can be reused by an
      // insert of the same save; a header delete writes only the child deletes.
      auto writeChildren = [&](bool deletesOnly) {
        if (!children || !detail) return;
        for (int pass = 0; pass < 2; ++pass)
          for (std::size_t j = 0; j < children->size(); ++j) {
            const platform::DeltaRow& child = (*children)[j];
            bool isDelete = child.kind == platform::TUpdateKind::ukDelete;
            if ((pass == 0) != isDelete || (deletesOnly && !isDelete)) continue;
            std::vector<int> childPath{static_cast<int>(i), 0, static_cast<int>(j)};
            if (detailBase) detail->CheckBase(*detailBase, child, childPath, outsideText);
            if (isDelete) detail->Delete(child, childPath);
            else if (child.kind == platform::TUpdateKind::ukInsert) detail->Insert(child, childPath, links);
            else detail->Modify(child, childPath);
          }
      };
      // A delete's current values may be empty, so its link values come from the original row.
      const std::vector<Variant>& keyValues = row.kind == platform::TUpdateKind::ukDelete ? row.original : row.current;
      std::vector<std::pair<std::string, storage::Value>> preset;
      // Numbering runs only when SetIsSeq switched it on. The rows sharing the other key fields'
      // current values form the group in which the last key field is numbered.
      if (row.kind == platform::TUpdateKind::ukInsert && session_.numberOnInsert && !shape.masterKey.empty()) {
        // Server numbering of the last key field among the rows that share
        // the other key fields.
        const std::string& last = shape.masterKey.back();
        const storage::ColumnDef* lastColumn = shape.master->FindColumn(last);
        company::NumberingRequest request{.table = shape.master->name, .serial = last};
        for (std::size_t k = 0; k + 1 < shape.masterKey.size(); ++k) {
          int f = master.FieldIndex(shape.masterKey[k]);
          if (f < 0) continue;
          request.keys.emplace_back(shape.masterKey[k],
                                    master.Stored(*shape.master->FindColumn(shape.masterKey[k]), row.current[f], path));
        }
        // The numbers keep the width of the client's placeholder and of
        // those stored.
        int f = master.FieldIndex(last);
        // The client's placeholder sets the minimum width; for example "0000" asks for at least 4
        // digits.
        if (f >= 0) request.minDigits = SafeText(row.current[f]).size();
        if (lastColumn && lastColumn->type == storage::ColumnType::Text)
          request.fieldSize = static_cast<std::size_t>(lastColumn->size);
        std::optional<std::string> next = company::NextNumber(db, request);
        if (!next) throw RowRefused{"No further number fits the field " + last + ".", path};
        const std::string& number = *next;
        preset.push_back({last, storage::Value(number)});
        seqNo = number;
      }
      // An inserted header's server number replaces the client's value in the links, so new detail
      // rows take the assigned number.
      for (const std::string& k : shape.links) {
        auto it = std::find_if(preset.begin(), preset.end(),
                               [&](const auto& p) { return company::UpperAscii(p.first) == company::UpperAscii(k); });
        if (it != preset.end()) {
          links.push_back(*it);
          continue;
        }
        int f = master.FieldIndex(k);
        if (f >= 0) links.push_back({k, master.Stored(*shape.master->FindColumn(k), keyValues[f], path)});
      }
      switch (row.kind) {
        case platform::TUpdateKind::ukInsert:
          master.Insert(row, path, preset);
          writeChildren(false);
          break;
        case platform::TUpdateKind::ukModify:
          master.Modify(row, path);
          writeChildren(false);
          break;
        case platform::TUpdateKind::ukDelete: {
          writeChildren(true);
          // Detail rows the client did not hold go with their header.
          if (detail && !links.empty()) {
            std::string where;
            std::vector<storage::Value> params;
            for (const auto& [name, value] : links) {
              where += (where.empty() ? "" : " AND ") + name + " = ?";
              params.push_back(value);
            }
            db.Execute("DELETE FROM " + shape.detail->name + " WHERE " + where, params);
          }
          master.Delete(row, path);
          break;
        }
      }
      // Releasing on success keeps this row's writes inside the outer transaction.
      if (savepoint) savepoint->Release();
    } catch (const RowRefused& refused) {
      // Errors are recorded with a distinct number per exception kind: 1 for a refused row, 2 for
      // storage, 3 for other platform errors.
      answer.errors.push_back(platform::ReconcileError{refused.path, FromDb(refused.message), {}, 1, 0});
    } catch (const storage::EStorageError& e) {
      answer.errors.push_back(platform::ReconcileError{path, e.Message(), {}, 2, 0});
    } catch (const platform::Exception& e) {
      answer.errors.push_back(platform::ReconcileError{path, e.Message(), {}, 3, 0});
    }
    // A negative maxErrors never stops the apply; otherwise exceeding it rolls back every row and
    // marks the answer; for example maxErrors 2 stops at the third error.
    if (!answer.errors.empty() && (maxErrors >= 0 && answer.ErrorCount() > maxErrors)) {
      transaction.Rollback();
      answer.rolledBack = true;
      return answer;
    }
    // A failed row's savepoint is still open, so rolling it back undoes that row's partial writes
    // while earlier rows stay.
    if (savepoint && savepoint->IsOpen()) savepoint->Rollback();
  }
  transaction.Commit();
  // The sequence number is published only after commit, for WhatIs("SEQNO").
  if (!seqNo.empty()) session_.lastSeqNo = seqNo;
  return answer;
}

}  // namespace server
