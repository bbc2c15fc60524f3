// QuerySql: the SQL texts of one query condition, as free functions.
//
// The texts are the server dialect's (SQL type 0 writes SUBSTRING, type 1
// SUBSTR; the detail filter names its table without a database, the
// connection's company being the one it reads). Every value a user typed
// is either written as a valid literal of its field's type or refused with
// a TQueryRefusal the form shows; nothing the user typed is ever written
// into the text as SQL: numbers are read and written back, texts are
// quoted with their quotes doubled, LIKE patterns escape "%", "_" and the
// escape character "\" and say so with ESCAPE.
#pragma once

#include <vector>

#include "platform/core/AnsiString.h"
#include "platform/data/DataTypes.h"

namespace kv {

// Why a value or a line was refused: the key of the text in the language
// file of TQBEForm, its built-in text (with "%s" for the field label), and
// the field and value concerned. The form shows it; nothing is raised.
struct TQueryRefusal {
  platform::AnsiString key;
  platform::AnsiString text;
  platform::AnsiString field;
  platform::AnsiString value;
};

// A text of the condition, or the reason there is none.
struct TQuerySql {
  bool ok = true;
  platform::AnsiString sql;  // may be empty when ok (a row that yields nothing)
  TQueryRefusal refusal;     // when !ok

  static TQuerySql Text(platform::AnsiString sql) { return {true, std::move(sql), {}}; }
  static TQuerySql Refused(TQueryRefusal refusal) { return {false, {}, std::move(refusal)}; }
};

// The grid page's class of a data type: string and numeric types are
// offered, every other type is not.
enum class TQueryTypeClass { tcNone, tcString, tcNumeric };
TQueryTypeClass GridTypeClass(platform::TFieldType type);
// The advanced page's rule: true when a value of the type is written
// between quotes (all types but small integer, integer, word, float and
// fixed-length bytes).
bool AdvancedValueQuoted(platform::TFieldType type);

// The built-in text of the operator table (language resource C_Operators
// of TQBEForm): display text, tab, code, one operator a line.
extern const char* const kBuiltInOperators;

struct TQueryOperator {
  platform::AnsiString display;
  platform::AnsiString code;  // =, >=, <=, >, <, <>, LLIKE, RLIKE, ILIKE, IN
};
// The lines of an operator table text ("display\tcode" separated by CR LF
// or LF); lines without a tab are left out.
std::vector<TQueryOperator> ParseOperators(const platform::AnsiString& text);
// The code of an operator display text: looked up in the table, then in the
// built-in table (a scheme saved in another language), then taken as it
// is when it is itself a code (compared without regard to case). Empty
// when none of these: the row is refused, never written with a text that
// is not an operator.
platform::AnsiString OperatorCode(const std::vector<TQueryOperator>& table, const platform::AnsiString& display);
// The display texts of the first nine operators of the built-in table (the
// advanced page's list, without IN), in the order of TAdvancedOperator.
std::vector<platform::AnsiString> AdvancedOperatorTexts(const std::vector<TQueryOperator>& table);

// The advanced and detail pages' nine operators, by index.
enum class TAdvancedOperator { aoEqual, aoGreaterEqual, aoLessEqual, aoGreater, aoLess, aoNotEqual,
                               aoStartsWith, aoEndsWith, aoContains };

// 'text' with embedded quotes doubled.
platform::AnsiString QuoteSql(const platform::AnsiString& text);
// A number typed by the user written as a literal (general form, 15
// significant digits: "5.50" -> "5.5"); false when it is not a number.
bool SqlNumber(const platform::AnsiString& text, platform::AnsiString& literal);
// "expression like 'pattern'" where the value is matched literally: prefix
// and suffix "%" as asked, "%", "_" and "\" of the value escaped and then
// " escape '\'" added.
platform::AnsiString LikeSql(const platform::AnsiString& expression, const platform::AnsiString& value, bool anyBefore,
                             bool anyAfter);

// Expression of a column: table + "." + name, the name alone when the table
// is blank.
platform::AnsiString QualifiedColumn(const platform::AnsiString& table, const platform::AnsiString& field);

}  // namespace kv
