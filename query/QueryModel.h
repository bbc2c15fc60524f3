// QueryModel: what the query-by-example form offers and what it hands back.
//
// The model takes plain data where the form has controls: the queryable
// fields of a data set as TQueryField, the grid page as TGridRow rows
// (field label, operator text, value, connector), the advanced and detail
// pages as the text of their memo, the sort list as TSortEntry lines. The
// form fills these from its controls and shows what comes back; the
// model never raises for what a user typed (see TQueryRefusal).
//
// TQueryModel keeps the state of one query form: the contexts of
// InitQuery and InitDetailQuery, the field lists built from them, and the
// results of the last DoCondition.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/AnsiString.h"
#include "platform/data/DataTypes.h"
#include "query/QuerySql.h"

namespace kv {

// One field of a data set as the query reads it.
struct TQueryField {
  platform::AnsiString name;
  platform::AnsiString label;  // display label
  platform::TFieldType dataType = platform::ftString;
  platform::TFieldKind kind = platform::TFieldKind::fkData;
  bool visible = true;
  bool isDate = false;       // carries the data module's date handlers
  bool isYearMonth = false;  // carries the year-month handlers
  bool isCheckBox = false;   // edited as a check box
  // Lines of the program form's drop-down list bound to the field:
  // display text, tab, stored value.
  std::vector<platform::AnsiString> valueList;
};

// What InitQuery is given, and what the program form knows at the time of
// use.
struct TQueryContext {
  std::vector<TQueryField> fields;  // the master data set's fields, in order
  platform::AnsiString table;       // M11_TABLE
  bool hideTopRow = true;
  platform::AnsiString selectList;  // the data module's master select list
  platform::AnsiString keyList;     // M11_KEY; also the default order
  int sqlType = 0;                  // the server's SQLTYPE: 0 or 1
  platform::AnsiString companyDatabase;
  // Dates typed on the grid page: the display type (system parameter
  // SYS001, 1-5) and separator (SYS002).
  int dateType = 1;
  platform::AnsiString dateSeparator = "/";
  platform::AnsiString dateMask;
  platform::AnsiString yearMonthMask;
  // The data module's year-month conversion of a typed value to its stored
  // form, "" when the text is not one; absent: the value as typed.
  std::function<platform::AnsiString(const platform::AnsiString&)> yearMonthToStored;
  // Labels padded to 22 instead of 14 characters (a user-interface code
  // page other than 936 and 950).
  bool wideLabels = false;
  // Cross-script matching: a text value in the other Chinese script
  // (traditional for simplified and the reverse), "" when it reads the
  // same. Set, an equality or LIKE-family comparison of a text field
  // matches either spelling ("(a = '刘' OR a = '劉')"); absent: off.
  std::function<platform::AnsiString(const platform::AnsiString&)> otherScript;
};

// What InitDetailQuery is given.
struct TDetailQueryContext {
  std::vector<TQueryField> fields;  // the detail data set's fields
  platform::AnsiString table;       // D11_TABLE
  platform::AnsiString joinClause;  // the joins of the detail select's FROM
  platform::AnsiString selectList;
  platform::AnsiString keyList;  // D11_KEY, paired by position with the master key list
};

// --- select lists and field lines ---------------------------------------------

// The items of a select list: split at commas and trimmed, "alias = expr"
// rewritten as "expr alias".
std::vector<platform::AnsiString> ReadSelectList(const platform::AnsiString& selectList);
// The items one a line (CR LF), the text the whole-word test searches.
platform::AnsiString SelectListText(const std::vector<platform::AnsiString>& items);
// True when the first occurrence of expression in text stands between
// start/end or CR, LF, space, comma.
bool IsWholeWordIn(const platform::AnsiString& expression, const platform::AnsiString& text);
// TE001, TZ012; on the detail side also TZ100.
bool IsNumberedField(const platform::AnsiString& name, bool detail);

// One line of the advanced page's field list and sort list: the padded
// label, tab, expression; with the plain field name beside it.
struct TFieldLine {
  platform::AnsiString line;
  platform::AnsiString fieldName;
  platform::AnsiString Expression() const;  // the text after the tab
};
std::vector<TFieldLine> AdvancedFieldLines(const TQueryContext& context);
std::vector<TFieldLine> DetailFieldLines(const TDetailQueryContext& detail, bool wideLabels);

// --- grid page ----------------------------------------------------------------------

struct TRecordInfo {
  platform::AnsiString label;  // trimmed display label
  platform::AnsiString editMask;
  std::vector<platform::AnsiString> valueList;
  platform::AnsiString columnExpression;
  platform::TFieldType dataType = platform::ftString;
  bool isCheckBox = false;
  bool isDate = false;
  bool isYearMonth = false;
};

// The grid page's fields: one entry per field name, found by label
// without regard to case.
class TRecordInfoList {
 public:
  void Clear() { entries_.clear(); }
  void Add(const platform::AnsiString& fieldName, TRecordInfo info);
  int Count() const { return static_cast<int>(entries_.size()); }
  const platform::AnsiString& FieldName(int i) const { return entries_.at(i).name; }
  const TRecordInfo& Info(int i) const { return entries_.at(i).info; }
  const TRecordInfo* FindByLabel(const platform::AnsiString& label) const;
  const TRecordInfo* FindByName(const platform::AnsiString& fieldName) const;
  // Lines "name=label", as the list's text shows them.
  std::vector<platform::AnsiString> Lines() const;
  // Lines "label\tname": the pick list of the grid's field column.
  std::vector<platform::AnsiString> PickList() const;

 private:
  struct Entry {
    platform::AnsiString name;
    TRecordInfo info;
  };
  std::vector<Entry> entries_;
};

TRecordInfoList GridFields(const TQueryContext& context);

struct TGridRow {
  platform::AnsiString label;
  platform::AnsiString op;  // operator display text
  platform::AnsiString value;
  platform::AnsiString connector;  // AND or OR; anything else counts as AND
};

// One row's fragment without its connector: empty for a row that is not
// complete or names no field of the list; refused when its value is not
// one of the field's type or its operator is not one.
TQuerySql GridRowSql(const TGridRow& row, const TRecordInfoList& fields, const std::vector<TQueryOperator>& operators,
                     const TQueryContext& context);
// The grid condition: " (fragment) AND (fragment)", each row joined to
// the next by its own connector; the first refused row refuses it all.
TQuerySql GridConditionSql(const std::vector<TGridRow>& rows, const TRecordInfoList& fields,
                           const std::vector<TQueryOperator>& operators, const TQueryContext& context);

// --- advanced and detail pages -------------------------------------------------

// The fragment of one advanced or detail line, "(expression op value)".
// selectText is SelectListText of the page's select list, table the page's
// table; dataType the type of line.fieldName.
TQuerySql AdvancedLineSql(const TFieldLine& line, platform::TFieldType dataType, TAdvancedOperator op,
                          const platform::AnsiString& value, const platform::AnsiString& table,
                          const platform::AnsiString& selectText, int sqlType);
// The memo text with the fragment added: the first line as it is, later
// ones as "  AND fragment" / "  OR fragment" on a line of their own.
platform::AnsiString AppendConditionLine(const platform::AnsiString& memo, const platform::AnsiString& connector,
                                         const platform::AnsiString& fragment);

// The master text and a counted subquery over the detail table:
// "(master) and  ( select count(*) FROM T T joins where (M.k1=T.d1) and ...
// ( detail ) ) > 0 ". Refused when the detail key list has fewer fields
// than the master key list (the rows could not be tied to their header).
TQuerySql DetailFilterSql(const platform::AnsiString& masterText, const platform::AnsiString& detailText,
                          const TQueryContext& master, const TDetailQueryContext& detail);

// --- order ----------------------------------------------------------------------------

struct TSortEntry {
  platform::AnsiString line;  // a field line (label, tab, expression)
  bool descending = false;
};
platform::AnsiString OrderSql(const std::vector<TSortEntry>& entries, const platform::AnsiString& table,
                              const platform::AnsiString& selectText);

// --- the form's state ---------------------------------------------------------------

enum class TQueryPage { qpGrid, qpAdvanced, qpDetail };

// The pages as the user left them when confirming.
struct TQueryInput {
  TQueryPage page = TQueryPage::qpGrid;
  std::vector<TGridRow> gridRows;
  platform::AnsiString advancedText;  // the advanced memo
  platform::AnsiString detailText;    // the detail memo
  bool detailChecked = false;
  std::vector<TSortEntry> sortEntries;
};

// The results of DoCondition, kept until the next one.
struct TQueryResults {
  platform::AnsiString masterCondition;
  platform::AnsiString detailCondition;  // including the detail filter
  platform::AnsiString order;
  platform::AnsiString detailLines;
  TQueryPage page = TQueryPage::qpGrid;
  bool detailChecked = false;
};

struct TConditionAndOrder {
  platform::AnsiString condition;
  platform::AnsiString order;
};

class TQueryModel {
 public:
  // The operator table text of the user's language (C_Operators); the
  // built-in one when empty.
  explicit TQueryModel(const platform::AnsiString& operatorText = platform::AnsiString());

  void InitQuery(TQueryContext context);
  // A blank join clause keeps the previous one.
  void InitDetailQuery(TDetailQueryContext detail);

  const TQueryContext& Context() const { return context_; }
  const TDetailQueryContext& Detail() const { return detail_; }
  const std::vector<TQueryOperator>& Operators() const { return operators_; }
  const std::vector<TFieldLine>& AdvancedFields() const { return advancedFields_; }
  const std::vector<TFieldLine>& DetailFields() const { return detailFields_; }
  const TRecordInfoList& GridFieldList() const { return gridFields_; }
  const platform::AnsiString& SelectText() const { return selectText_; }
  const platform::AnsiString& DetailSelectText() const { return detailSelectText_; }
  // The grid's first rows: one per key field that is a visible field of
  // the data set, its label in the field cell.
  std::vector<TGridRow> KeyRows() const;
  // The type of a master or detail field (ftUnknown when there is none).
  platform::TFieldType FieldType(const platform::AnsiString& fieldName, bool detail) const;

  // The fragment of the advanced page's (or, with detail, the detail
  // page's) line for field line i.
  TQuerySql LineSql(int fieldLine, TAdvancedOperator op, const platform::AnsiString& value, bool detail) const;

  // Builds the results from the active page; refused (the results kept as
  // they were) when a grid row or the detail filter is refused.
  TQuerySql DoCondition(const TQueryInput& input);
  const TQueryResults& Results() const { return results_; }
  // What Execute returns after a confirmed DoCondition (before FromUI):
  // the order falls back to the key list.
  TConditionAndOrder ExecuteAnswer() const;
  // What ComputeCondition returns: the order as built.
  TConditionAndOrder ComputeAnswer() const;
  // The last condition: the master condition after a grid query.
  platform::AnsiString GetCondition() const;
  platform::AnsiString GetOrder() const { return results_.order; }

 private:
  platform::AnsiString CurrentCondition() const;

  std::vector<TQueryOperator> operators_;
  TQueryContext context_;
  TDetailQueryContext detail_;
  std::vector<TFieldLine> advancedFields_;
  std::vector<TFieldLine> detailFields_;
  TRecordInfoList gridFields_;
  platform::AnsiString selectText_;
  platform::AnsiString detailSelectText_;
  TQueryResults results_;
};

}  // namespace kv
