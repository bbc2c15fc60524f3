/*
 * Turns the query form's pages into SQL condition and order text. Select lists are read into items
 * and joined one per line; that text decides, field by field, which expression the advanced,
 * detail and grid pages offer. Grid rows pass through GridRowSql and are chained by
 * GridConditionSql, while advanced and detail lines pass through AdvancedLineSql, and
 * DetailFilterSql wraps detail text in a counted subquery. TQueryModel holds the contexts, the
 * lists derived from them and the last results; InitQuery must run before InitDetailQuery, which
 * reads the master's label width, and both before DoCondition. Bad input comes back as a refusal,
 * not an exception.
 */
#include "query/QueryModel.h"

#include <cassert>

#include "datamodules/RadicalCD.h"
#include "platform/core/FloatFormat.h"
#include "platform/core/Format.h"
#include "util/LibStrs.h"

namespace kv {

using platform::AnsiString;
using platform::TFieldType;

namespace {

// The fields of an attachment browser (master table ATTACH) that are
// offered by name even when invisible.
constexpr const char* kAttachFields[] = {"Parent", "SeqNo",    "KeyValues", "FileName", "CompanyID", "DocID",
                                         "UserID", "Revision", "Type",      "AddDate",  "AddTime",   "KeyFields"};
// InitQuery puts this in place of the context's select list for an ATTACH table, before any field
// list is built, so that table's expressions come from these items.
constexpr const char* kAttachSelect =
    "KVTMA.MA002 UserName, ADM.MB002 ProgName, KVT.MB002 CompanyName, DMS.Status, DMS.DocName, DMS.DocType, "
    "DMS.Description";

// Trims and ignores case, so " attach " also counts.
bool IsAttach(const AnsiString& table) { return platform::SameText(platform::Trim(table), "ATTACH"); }

// Splits at every occurrence of the one-byte delimiter (at character
// boundaries); the pieces untrimmed.
std::vector<AnsiString> Split(const AnsiString& text, char delimiter) {
  std::vector<AnsiString> pieces;
  const std::string& bytes = text.Bytes();
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Positions passed to AnsiString are 1-based, hence i + 1; the trail byte of a double-byte
    // character is skipped so it can never split the text even when it equals the delimiter.
    if (text.IsLeadByteAt(i + 1)) {
      ++i;
      continue;
    }
    if (bytes[i] == delimiter) {
      pieces.push_back(AnsiString::FromBytes(bytes.substr(start, i - start)));
      start = i + 1;
    }
  }
  // The last piece is always kept: "a,,b," yields "a", "", "b", "" and an empty text yields one
  // empty piece.
  pieces.push_back(AnsiString::FromBytes(bytes.substr(start)));
  return pieces;
}

// The key list's fields, trimmed; none for a blank list.
std::vector<AnsiString> KeyFields(const AnsiString& keyList) {
  std::vector<AnsiString> keys;
  // Without this, Split would turn a blank list into one empty key.
  if (platform::Trim(keyList).IsEmpty()) return keys;
  for (const AnsiString& key : Split(keyList, ',')) keys.push_back(platform::Trim(key));
  return keys;
}

AnsiString PaddedLabel(const AnsiString& label, bool wide) { return PadRight(label, wide ? 22 : 14); }

// The stored part of a value list line whose display part is value; the
// value itself when there is none.
AnsiString ThroughValueList(const std::vector<AnsiString>& valueList, const AnsiString& value) {
  for (const AnsiString& line : valueList) {
    const std::size_t tab = line.Pos("\t");
    // Pos returns 0 when there is no tab, so such lines never match; for the line "Open\tO" the
    // value "Open" becomes "O".
    if (tab && line.SubString(1, tab - 1) == value) return line.Mid(tab + 1);
  }
  return value;
}

TQueryRefusal Refusal(const char* key, const char* text, const AnsiString& field, const AnsiString& value) {
  return TQueryRefusal{key, text, field, value};
}

// The field lines of a data set (the advanced page's rules).
std::vector<TFieldLine> FieldLines(const std::vector<TQueryField>& fields, const AnsiString& table,
                                   const std::vector<AnsiString>& select, bool wideLabels, bool detail) {
  // System columns are held back and appended after all other lines, in the order met.
  std::vector<TFieldLine> lines, system;
  const bool attach = IsAttach(table);
  for (const TQueryField& f : fields) {
    if (f.kind != platform::TFieldKind::fkData) continue;
    const AnsiString label = PaddedLabel(f.label, wideLabels);
    // A system column is offered whether visible or not.
    if (TdmRadical::IsSystemColumn(f.name)) {
      system.push_back({label + "\t" + f.name, f.name});
      continue;
    }
    bool byName = f.visible && IsNumberedField(f.name, detail);
    if (attach) {
      // On ATTACH, every detail field goes in by name, and master fields also go in when listed in
      // kAttachFields, even invisible ones.
      if (detail) byName = true;
      for (const char* name : kAttachFields) byName = byName || f.name == name;
    }
    if (byName) {
      lines.push_back({label + "\t" + f.name, f.name});
      continue;
    }
    if (!f.visible) continue;
    const AnsiString* item = nullptr;
    // A plain substring test, so the first item whose text contains the name anywhere is taken.
    for (const AnsiString& s : select)
      if (s.Pos(f.name)) {
        item = &s;
        break;
      }
    if (item) {
      // On the detail side an item holding a subquery (SELECT in any case) drops the field.
      if (detail && platform::UpperCase(*item).Pos("SELECT")) continue;
      // The expression is the item's text before " name": for "KVT.MB002 CompanyName" and field
      // CompanyName it is "KVT.MB002"; with no such space the whole item.
      const std::size_t at = item->Pos(" " + f.name);
      lines.push_back({label + "\t" + (at ? item->SubString(1, at - 1) : *item), f.name});
    } else if (!select.empty()) {
      lines.push_back({label + "\t" + f.name, f.name});
    }
  }
  lines.insert(lines.end(), system.begin(), system.end());
  return lines;
}

// The grid page's column expression of a field; empty when the field is
// not offered.
AnsiString GridExpression(const TQueryField& f, const TQueryContext& c, const AnsiString& selectText,
                          bool emptySelect) {
  // Numbered fields and every ATTACH field use the table-qualified column without looking at the
  // select list.
  if (IsNumberedField(f.name, false) || IsAttach(c.table)) return QualifiedColumn(c.table, f.name);
  const std::size_t at = selectText.Pos(f.name);
  // Unlike FieldLines, a field missing from a non-empty select text still gets its qualified
  // column; with an empty select list it is dropped.
  if (!at) return emptySelect ? AnsiString() : QualifiedColumn(c.table, f.name);
  const AnsiString before = selectText.SubString(1, at - 1);
  std::size_t comma = 0;
  // Keeps the position of the last comma before the name, 0 when there is none.
  for (std::size_t p = before.Pos(","); p; p = before.Pos(",", p + 1)) comma = p;
  return comma ? before.Mid(comma + 1) : platform::Trim(before);
}

// A date typed in the display type as "YYYYMMDD"; empty when it is not a
// calendar date.
AnsiString StoredDate(const AnsiString& value, const TQueryContext& c) {
  // Only display types 1 to 5 are known; any other makes every date refused.
  if (c.dateType < 1 || c.dateType > 5) return AnsiString();
  const AnsiString ymd = TextToYmd(platform::Trim(value), c.dateType, c.dateSeparator);
  // "0" from TextToYmd is treated like an empty result.
  if (ymd == "0" || ymd.IsEmpty() || !IsValidYmd(ymd)) return AnsiString();
  return ymd;
}

}  // namespace

// --- select lists and field lines ------------------------------------------------------

std::vector<AnsiString> ReadSelectList(const AnsiString& selectList) {
  std::vector<AnsiString> items;
  if (platform::Trim(selectList).IsEmpty()) return items;
  for (const AnsiString& piece : Split(selectList, ',')) {
    AnsiString item = platform::Trim(piece);
    // "Total = A.QTY*A.PRICE" becomes "A.QTY*A.PRICE Total"; when the text before '=' has a space,
    // as in "CASE WHEN a = b", the item is left as it is.
    const std::size_t eq = item.Pos("=");
    if (eq) {
      const AnsiString alias = platform::Trim(item.SubString(1, eq - 1));
      if (!alias.IsEmpty() && !alias.Pos(" ")) item = platform::Trim(item.Mid(eq + 1)) + " " + alias;
    }
    items.push_back(item);
  }
  return items;
}

AnsiString SelectListText(const std::vector<AnsiString>& items) {
  AnsiString text;
  // Every item, the last included, ends in CR LF, so IsWholeWordIn finds a delimiter after the
  // final item.
  for (const AnsiString& item : items) text += item + "\r\n";
  return text;
}

bool IsWholeWordIn(const AnsiString& expression, const AnsiString& text) {
  if (expression.IsEmpty()) return false;
  // Only the first occurrence is judged; a later whole-word occurrence is not looked for.
  const std::size_t at = text.Pos(expression);
  if (!at) return false;
  auto delimiter = [](char c) { return c == '\r' || c == '\n' || c == ' ' || c == ','; };
  const std::size_t after = at + expression.Length();
  // Indexing is 1-based: text[at - 1] is the byte before the match and text[after] the byte after
  // it. "A.QTY" in "A.QTY Total\r\n" is whole; in "A.QTY2 X" it is not.
  return (at == 1 || delimiter(text[at - 1])) && (after > text.Length() || delimiter(text[after]));
}

bool IsNumberedField(const AnsiString& name, bool detail) {
  int value = 0;
  if (name.Length() < 2) return false;
  const auto digits = [](const AnsiString& s) {
    for (char c : s.Bytes())
      if (c < '0' || c > '9') return false;
    return true;
  };
  const AnsiString last2 = name.Mid(name.Length() - 1);
  // The last two bytes must be digits worth at least 1: "TE001" passes, "TE000" does not.
  if (digits(last2) && platform::TryStrToInt(last2, value) && value >= 1) return true;
  if (!detail || name.Length() < 3) return false;
  const AnsiString last3 = name.Mid(name.Length() - 2);
  // Only on the detail side, the last three digits are also tried: "TZ100" fails the two-digit
  // test ("00") but passes here, and only with detail set.
  return digits(last2) && digits(last3) && platform::TryStrToInt(last3, value) && value >= 1;
}

AnsiString TFieldLine::Expression() const {
  const std::size_t tab = line.Pos("\t");
  // A line without a tab is returned whole, which OrderSql relies on for sort lines.
  return tab ? line.Mid(tab + 1) : line;
}

std::vector<TFieldLine> AdvancedFieldLines(const TQueryContext& c) {
  return FieldLines(c.fields, c.table, ReadSelectList(c.selectList), c.wideLabels, false);
}

std::vector<TFieldLine> DetailFieldLines(const TDetailQueryContext& d, bool wideLabels) {
  // The detail page takes the master context's label width, given by the caller.
  return FieldLines(d.fields, d.table, ReadSelectList(d.selectList), wideLabels, true);
}

// --- grid page ----------------------------------------------------------------------------

void TRecordInfoList::Add(const AnsiString& fieldName, TRecordInfo info) {
  // No check for an existing name; FindByLabel and FindByName return the first entry that matches.
  entries_.push_back({fieldName, std::move(info)});
}

const TRecordInfo* TRecordInfoList::FindByLabel(const AnsiString& label) const {
  for (const Entry& e : entries_)
    if (platform::SameText(e.info.label, label)) return &e.info;
  return nullptr;
}

const TRecordInfo* TRecordInfoList::FindByName(const AnsiString& fieldName) const {
  for (const Entry& e : entries_)
    if (platform::SameText(e.name, fieldName)) return &e.info;
  return nullptr;
}

std::vector<AnsiString> TRecordInfoList::Lines() const {
  std::vector<AnsiString> lines;
  for (const Entry& e : entries_) lines.push_back(e.name + "=" + e.info.label);
  return lines;
}

std::vector<AnsiString> TRecordInfoList::PickList() const {
  std::vector<AnsiString> lines;
  for (const Entry& e : entries_) lines.push_back(e.info.label + "\t" + e.name);
  return lines;
}

TRecordInfoList GridFields(const TQueryContext& c) {
  TRecordInfoList list;
  const std::vector<AnsiString> select = ReadSelectList(c.selectList);
  const AnsiString selectText = SelectListText(select);
  for (const TQueryField& f : c.fields) {
    // Only visible data fields, and only types GridTypeClass places in a class, reach the grid.
    if (f.kind != platform::TFieldKind::fkData || !f.visible) continue;
    if (GridTypeClass(f.dataType) == TQueryTypeClass::tcNone) continue;
    TRecordInfo info;
    info.columnExpression = GridExpression(f, c, selectText, select.empty());
    if (info.columnExpression.IsEmpty()) continue;
    info.label = platform::Trim(f.label);
    info.dataType = f.dataType;
    // The upper-cased name is searched inside "CREATE_DATE,MODI_DATE", so those two columns count
    // as dates even without the date flag.
    info.isDate = f.isDate || AnsiString("CREATE_DATE,MODI_DATE").Pos(platform::UpperCase(f.name));
    info.isYearMonth = f.isYearMonth;
    info.isCheckBox = f.isCheckBox;
    // Check boxes get no mask; dates take the date mask, year-months the year-month mask, all
    // others none.
    if (!f.isCheckBox) info.editMask = info.isDate ? c.dateMask : f.isYearMonth ? c.yearMonthMask : AnsiString();
    info.valueList = f.valueList;
    list.Add(f.name, std::move(info));
  }
  return list;
}

TQuerySql GridRowSql(const TGridRow& row, const TRecordInfoList& fields, const std::vector<TQueryOperator>& operators,
                     const TQueryContext& c) {
  // An incomplete row yields an empty fragment, not a refusal, and GridConditionSql skips it.
  if (platform::Trim(row.label).IsEmpty() || platform::Trim(row.op).IsEmpty() || platform::Trim(row.value).IsEmpty())
    return TQuerySql::Text({});
  const TRecordInfo* info = fields.FindByLabel(platform::Trim(row.label));
  if (!info) return TQuerySql::Text({});
  const AnsiString code = platform::UpperCase(OperatorCode(operators, row.op));
  // The operator's display text must map to a code in the operator table.
  if (code.IsEmpty())
    return TQuerySql::Refused(Refusal("sBadOperator", "%s：不是可用的比较方式", info->label, row.op));
  const bool in = code == "IN";
  const bool numeric = GridTypeClass(info->dataType) == TQueryTypeClass::tcNumeric;
  const AnsiString& expr = info->columnExpression;

  if (in) {
    AnsiString list;
    // Each item is converted on its own; only the IN branch splits the value, and it skips date
    // and year-month conversion.
    for (const AnsiString& piece : Split(row.value, ',')) {
      AnsiString item = platform::Trim(piece);
      if (item.IsEmpty()) continue;  // "5,,7" and "5," name no empty item
      if (numeric) {
        // SqlNumber writes the normalized number back into item; numeric items are not quoted and
        // skip the value list.
        if (!SqlNumber(item, item))
          return TQuerySql::Refused(Refusal("sBadNumber", "%s：请输入数值", info->label, piece));
      } else {
        if (!info->valueList.empty()) item = ThroughValueList(info->valueList, item);
        item = QuoteSql(item);
      }
      // For a numeric field, "5,,7" gives "expr IN (5,7)".
      list += (list.IsEmpty() ? "" : ",") + item;
    }
    if (list.IsEmpty()) return TQuerySql::Refused(Refusal("sEmptyList", "%s：请输入至少一个值", info->label, row.value));
    return TQuerySql::Text(expr + " IN (" + list + ")");
  }

  // Order matters: the display text is mapped to its stored value first, then converted as a date
  // or year-month, then checked as a number.
  AnsiString value = ThroughValueList(info->valueList, row.value);
  if (info->isDate) {
    value = StoredDate(value, c);
    if (value.IsEmpty()) return TQuerySql::Refused(Refusal("sBadDate", "%s：日期不正确", info->label, row.value));
  } else if (info->isYearMonth && c.yearMonthToStored) {
    value = c.yearMonthToStored(value);
    if (value.IsEmpty()) return TQuerySql::Refused(Refusal("sBadDate", "%s：日期不正确", info->label, row.value));
  }
  if (numeric && !SqlNumber(value, value))
    return TQuerySql::Refused(Refusal("sBadNumber", "%s：请输入数值", info->label, row.value));
  const bool like = code == "LLIKE" || code == "RLIKE" || code == "ILIKE";
  // LLIKE passes the flags that aoStartsWith passes in AdvancedLineSql, RLIKE those of aoEndsWith,
  // ILIKE both; other codes give "expr >= 10" for a number and a quoted literal for text.
  auto comparison = [&](const AnsiString& v) {
    if (code == "LLIKE") return LikeSql(expr, v, false, true);
    if (code == "RLIKE") return LikeSql(expr, v, true, false);
    if (code == "ILIKE") return LikeSql(expr, v, true, true);
    return expr + " " + code + " " + (numeric ? v : QuoteSql(v));
  };
  // A typed text matches its spelling in the other script too.
  if (c.otherScript && !numeric && !info->isDate && !info->isYearMonth && info->valueList.empty() &&
      (like || code == "=")) {
    const AnsiString other = c.otherScript(value);
    // No OR is built when the other spelling is empty or the same as the value.
    if (!other.IsEmpty() && other != value)
      return TQuerySql::Text("(" + comparison(value) + " OR " + comparison(other) + ")");
  }
  return TQuerySql::Text(comparison(value));
}

TQuerySql GridConditionSql(const std::vector<TGridRow>& rows, const TRecordInfoList& fields,
                           const std::vector<TQueryOperator>& operators, const TQueryContext& c) {
  AnsiString sql, pendingConnector;
  for (const TGridRow& row : rows) {
    TQuerySql fragment = GridRowSql(row, fields, operators, c);
    // The first refused row ends the loop and its refusal is returned.
    if (!fragment.ok) return fragment;
    // A skipped row does not take a connector, so rows A (OR), an incomplete row, then C give "
    // (A) OR (C) ".
    if (fragment.sql.IsEmpty()) continue;
    sql += pendingConnector + " (" + platform::Trim(fragment.sql) + ") ";
    // A row's connector joins it to the next row that yields a fragment; the last row's connector
    // is never used.
    pendingConnector = platform::SameText(platform::Trim(row.connector), "OR") ? "OR" : "AND";
  }
  return TQuerySql::Text(sql);
}

// --- advanced and detail pages ---------------------------------------------------------

TQuerySql AdvancedLineSql(const TFieldLine& line, TFieldType dataType, TAdvancedOperator op, const AnsiString& value,
                          const AnsiString& table, const AnsiString& selectText, int sqlType) {
  // The value is not trimmed, so only a wholly empty value is refused here.
  if (value.IsEmpty()) return TQuerySql::Refused(Refusal("sEmptyValue", "请输入查询值", line.fieldName, value));
  static const char* const kOps[] = {"=", ">=", "<=", ">", "<", "<>"};
  const int index = static_cast<int>(op);
  // Operators 0 to 5 index kOps; every value from 6 upward is a LIKE form, which depends on the
  // order of TAdvancedOperator.
  const bool like = index >= 6;
  const bool numeric = GridTypeClass(dataType) == TQueryTypeClass::tcNumeric;
  AnsiString literal = value;
  if (numeric && !SqlNumber(value, literal))
    return TQuerySql::Refused(Refusal("sBadNumber", "%s：请输入数值", line.fieldName, value));
  // LIKE literals are left unquoted here and handed to LikeSql as they are.
  if (!like && AdvancedValueQuoted(dataType)) literal = QuoteSql(literal);

  AnsiString column;
  const AnsiString expression = line.Expression();
  // An expression found as a whole word in the page's select text is used as written, being that
  // item's own expression.
  if (IsWholeWordIn(expression, selectText)) {
    column = expression;
  } else if (platform::SameText(line.fieldName, "CREATE_DATE") || platform::SameText(line.fieldName, "MODI_DATE")) {
    // The first eight characters of these columns hold the date.
    const AnsiString name = QualifiedColumn(table, line.fieldName);
    // sqlType 1 takes SUBSTR; any other value takes SUBSTRING.
    column = sqlType == 1 ? "SUBSTR(" + name + ",1,8)" : "SUBSTRING(" + name + " ,1,8 )";
    // The raw typed value is quoted again, replacing any numeric form built above.
    if (!like) literal = QuoteSql(value);
  } else {
    column = QualifiedColumn(table, line.fieldName);
  }
  if (like) {
    const bool before = op != TAdvancedOperator::aoStartsWith, after = op != TAdvancedOperator::aoEndsWith;
    return TQuerySql::Text("(" + LikeSql(column, literal, before, after) + ")");
  }
  // op 1, column "A.QTY", literal "10" gives "(A.QTY >= 10)".
  return TQuerySql::Text("(" + column + " " + kOps[index] + " " + literal + ")");
}

AnsiString AppendConditionLine(const AnsiString& memo, const AnsiString& connector, const AnsiString& fragment) {
  if (platform::Trim(memo).IsEmpty()) return fragment;
  AnsiString text = memo;
  // Adds CR LF only when the memo does not already end in it, so no blank line appears.
  if (text.Length() < 2 || text.SubString(text.Length() - 1, 2) != "\r\n") text += "\r\n";
  // "(A = 1)", connector "or", fragment "(B = 2)" gives "(A = 1)\r\n  OR (B = 2)"; any connector
  // other than OR becomes AND.
  return text + "  " + (platform::SameText(platform::Trim(connector), "OR") ? "OR" : "AND") + " " + fragment;
}

TQuerySql DetailFilterSql(const AnsiString& masterText, const AnsiString& detailText, const TQueryContext& master,
                          const TDetailQueryContext& detail) {
  // With no detail text the master text passes unchanged, blank or not.
  if (platform::Trim(detailText).IsEmpty()) return TQuerySql::Text(masterText);
  const std::vector<AnsiString> masterKeys = KeyFields(master.keyList), detailKeys = KeyFields(detail.keyList);
  if (detailKeys.size() < masterKeys.size() || masterKeys.empty())
    return TQuerySql::Refused(
        Refusal("sDetailKeys", "单身的键值栏位与单头不对应，无法依单身条件查询", detail.table, detail.keyList));
  AnsiString join;
  // Keys pair by position; detail keys beyond the master count take no part, and each pair ends in
  // " and " ahead of the detail text.
  for (std::size_t i = 0; i < masterKeys.size(); ++i)
    join += " (" + QualifiedColumn(master.table, masterKeys[i]) + "=" + QualifiedColumn(detail.table, detailKeys[i]) +
            ") and ";
  const AnsiString table = platform::Trim(detail.table);
  // The detail table is aliased by its own name so the join clause and detail text can name it;
  // the join clause is appended with no separator.
  const AnsiString subquery = " select count(*) FROM " + table + " " + table + detail.joinClause + " where " + join +
                              " ( " + detailText + " ) ";
  // An empty master text leaves only the subquery test.
  AnsiString sql = masterText.IsEmpty() ? AnsiString() : "(" + masterText + ") and ";
  return TQuerySql::Text(sql + " (" + subquery + ") > 0 ");
}

// --- order ---------------------------------------------------------------------------------

AnsiString OrderSql(const std::vector<TSortEntry>& entries, const AnsiString& table, const AnsiString& selectText) {
  AnsiString order;
  for (const TSortEntry& e : entries) {
    // The sort line is wrapped as a field line only to reuse Expression.
    const TFieldLine line{e.line, {}};
    const AnsiString expression = line.Expression();
    // An expression found whole in the select text is used as written; anything else is qualified
    // with the table.
    order += IsWholeWordIn(expression, selectText) ? expression : QualifiedColumn(table, expression);
    order += e.descending ? " desc," : " asc,";
  }
  // Drops the trailing comma: two entries give "A.X asc,T.Y desc"; no entries give an empty order.
  return order.IsEmpty() ? order : order.SubString(1, order.Length() - 1);
}

// --- the form's state ---------------------------------------------------------------------

TQueryModel::TQueryModel(const AnsiString& operatorText)
    : operators_(ParseOperators(operatorText.IsEmpty() ? AnsiString(kBuiltInOperators) : operatorText)) {}

void TQueryModel::InitQuery(TQueryContext context) {
  context_ = std::move(context);
  // Must precede the three steps below, which all read the select list.
  if (IsAttach(context_.table)) context_.selectList = kAttachSelect;
  selectText_ = SelectListText(ReadSelectList(context_.selectList));
  advancedFields_ = AdvancedFieldLines(context_);
  gridFields_ = GridFields(context_);
}

void TQueryModel::InitDetailQuery(TDetailQueryContext detail) {
  // Runs before the move, while detail_ still holds the previous clause.
  if (platform::Trim(detail.joinClause).IsEmpty()) detail.joinClause = detail_.joinClause;
  detail_ = std::move(detail);
  detailSelectText_ = SelectListText(ReadSelectList(detail_.selectList));
  // Reads context_.wideLabels, so InitQuery must have run first.
  detailFields_ = DetailFieldLines(detail_, context_.wideLabels);
}

std::vector<TGridRow> TQueryModel::KeyRows() const {
  std::vector<TGridRow> rows;
  // Rows follow the key list's order; a key with no visible field of that name adds no row, and
  // operator, value and connector start empty.
  for (const AnsiString& key : KeyFields(context_.keyList))
    for (const TQueryField& f : context_.fields)
      if (platform::SameText(f.name, key) && f.visible) rows.push_back({platform::Trim(f.label), {}, {}, {}});
  return rows;
}

TFieldType TQueryModel::FieldType(const AnsiString& fieldName, bool detail) const {
  // The first field whose name matches without regard to case gives the type.
  for (const TQueryField& f : detail ? detail_.fields : context_.fields)
    if (platform::SameText(f.name, fieldName)) return f.dataType;
  return platform::ftUnknown;
}

TQuerySql TQueryModel::LineSql(int fieldLine, TAdvancedOperator op, const AnsiString& value, bool detail) const {
  const std::vector<TFieldLine>& lines = detail ? detailFields_ : advancedFields_;
  // Checked only in debug builds; callers must pass an index within the chosen list.
  assert(fieldLine >= 0 && fieldLine < static_cast<int>(lines.size()) && "LineSql names a line of the list");
  const TFieldLine& line = lines[fieldLine];
  const TFieldType type = FieldType(line.fieldName, detail);
  auto lineSql = [&](const AnsiString& v) {
    // The server type always comes from the master context, even for detail lines.
    return AdvancedLineSql(line, type, op, v, detail ? detail_.table : context_.table,
                           detail ? detailSelectText_ : selectText_, context_.sqlType);
  };
  TQuerySql sql = lineSql(value);
  // A typed text matches its spelling in the other script too.
  const bool text = GridTypeClass(type) == TQueryTypeClass::tcString;
  // Equality and every LIKE form (index 6 and up) take the cross-script match.
  const bool matches = op == TAdvancedOperator::aoEqual || static_cast<int>(op) >= 6;
  if (sql.ok && context_.otherScript && text && matches) {
    const AnsiString other = context_.otherScript(value);
    if (!other.IsEmpty() && other != value) {
      const TQuerySql second = lineSql(other);
      // When the other spelling is refused, the first fragment stands alone.
      if (second.ok) sql = TQuerySql::Text("(" + sql.sql + " OR " + second.sql + ")");
    }
  }
  return sql;
}

TQuerySql TQueryModel::DoCondition(const TQueryInput& input) {
  // Built in a local and moved into results_ only at the end, so any return before that leaves
  // results_ untouched.
  TQueryResults next;
  next.page = input.page;
  next.detailChecked = input.detailChecked;
  // The grid page sets no order, so the results' order is empty after a grid query.
  if (input.page == TQueryPage::qpGrid) {
    TQuerySql grid = GridConditionSql(input.gridRows, gridFields_, operators_, context_);
    if (!grid.ok) return grid;
    next.masterCondition = grid.sql;
  } else {
    next.order = OrderSql(input.sortEntries, context_.table, selectText_);
    if (input.detailChecked) {
      // With the detail box checked, both texts are trimmed before being stored and filtered.
      next.masterCondition = platform::Trim(input.advancedText);
      next.detailLines = platform::Trim(input.detailText);
      TQuerySql filter = DetailFilterSql(next.masterCondition, next.detailLines, context_, detail_);
      if (!filter.ok) return filter;
      next.detailCondition = filter.sql;
    } else {
      // Unchecked, the memo texts are kept as typed and no detail condition is built.
      next.masterCondition = input.advancedText;
      next.detailLines = input.detailText;
    }
  }
  results_ = std::move(next);
  return TQuerySql::Text(CurrentCondition());
}

AnsiString TQueryModel::CurrentCondition() const {
  // The detail condition is chosen only off the grid page with the detail box checked.
  if (results_.page != TQueryPage::qpGrid && results_.detailChecked) return results_.detailCondition;
  return results_.masterCondition;
}

TConditionAndOrder TQueryModel::ExecuteAnswer() const {
  // A blank built order falls back to the key list as the order text.
  const AnsiString order = platform::Trim(results_.order).IsEmpty() ? context_.keyList : results_.order;
  return {CurrentCondition(), order};
}

TConditionAndOrder TQueryModel::ComputeAnswer() const { return {CurrentCondition(), results_.order}; }

AnsiString TQueryModel::GetCondition() const { return CurrentCondition(); }

}  // namespace kv
