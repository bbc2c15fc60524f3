/*
 * Rewrites one statement of the module's dialect into SQL for the configured engine by editing a
 * token stream, not the raw text. RewriteRun tokenizes once and keeps one output string per token
 * in out_. It then runs fixed passes in order, each of which replaces a token's output, clears it,
 * or marks the token removed. Passes that need structure read sig_, the positions of significant
 * tokens, together with their parenthesis partners and CASE ends. Index() rebuilds these whenever
 * removals would shift positions. The result is the concatenation of all outputs, or a refusal
 * carrying the first reason recorded by Fail.
 */
#include "server/storage/DialectRewriter.h"

#include <algorithm>
#include <span>
#include <map>
#include <optional>
#include <vector>

#include "server/storage/SqlLexer.h"

namespace storage {

namespace {

// Index() refuses a statement once more than this many parentheses are open at the same time.
constexpr int kMaxDepth = 100;
// Marks a missing position: no partner parenthesis, no CASE end, or no operand parsed.
constexpr std::size_t npos = static_cast<std::size_t>(-1);

// The type an operand is inferred to have. Unknown means nothing is known, and ParseChain then
// leaves its "+" as written.
enum class Kind { Text, Numeric, Unknown };

// Case-insensitive membership of a word in one of the word tables below.
bool OneOf(std::string_view word, std::span<const std::string_view> list) {
  return std::any_of(list.begin(), list.end(), [&](std::string_view w) { return EqualsIgnoreCase(w, word); });
}

// Words that IsName never takes as a table, column or alias. Among them, OperandEnd and
// ParsePrimary accept only NULL, END, CASE, LEFT and RIGHT as parts of operands.
constexpr std::string_view kKeywords[] = {
    "SELECT", "FROM",  "WHERE",  "AND",    "OR",     "NOT",    "IN",      "IS",     "NULL",   "LIKE",
    "BETWEEN", "CASE", "WHEN",   "THEN",   "ELSE",   "END",    "AS",      "ON",     "JOIN",   "LEFT",
    "RIGHT",  "INNER", "OUTER",  "FULL",   "CROSS",  "GROUP",  "BY",      "ORDER",  "HAVING", "UNION",
    "ALL",    "DISTINCT", "TOP", "EXISTS", "ASC",    "DESC",   "LIMIT",   "OFFSET", "WITH",   "SET",
    "VALUES", "INTO",  "ESCAPE", "EXCEPT", "INTERSECT", "FETCH", "FOR"};
constexpr std::string_view kTableHints[] = {"NOLOCK",  "READUNCOMMITTED", "UPDLOCK", "ROWLOCK",
                                                          "HOLDLOCK", "READPAST",       "NOWAIT",  "TABLOCK",
                                                          "PAGLOCK", "XLOCK"};
constexpr std::string_view kTextFunctions[] = {
    "SUBSTRING", "SUBSTR", "LEFT",  "RIGHT", "UPPER", "LOWER", "LTRIM", "RTRIM",  "TRIM",
    "RPAD",      "LPAD",   "REPLACE", "REPLICATE", "SPACE", "CHAR", "NCHAR", "GETDATE"};
constexpr std::string_view kNumericFunctions[] = {
    "COUNT", "SUM",   "AVG",   "LEN",  "LENGTH", "DATALENGTH", "CHARINDEX", "ABS",   "ROUND",
    "FLOOR", "CEILING", "CEIL", "POWER", "SQRT", "SIGN",       "YEAR",      "MONTH", "DAY"};
// Functions whose inferred kind is that of their first argument: COALESCE(name, '') is Text when
// name is a text column of the catalogue.
constexpr std::string_view kFirstArgumentFunctions[] = {"COALESCE", "ISNULL", "IFNULL",
                                                                     "NULLIF",   "MIN",    "MAX"};
constexpr std::string_view kTextTypes[] = {"CHAR", "VARCHAR", "NCHAR", "NVARCHAR", "TEXT", "NTEXT"};
constexpr std::string_view kNumericTypes[] = {"INT",   "INTEGER", "BIGINT", "SMALLINT", "TINYINT",
                                                            "NUMERIC", "DECIMAL", "FLOAT", "REAL",    "MONEY",
                                                            "BIT",   "DOUBLE",  "NUMBER"};

bool IsKeyword(std::string_view word) { return OneOf(word, kKeywords); }

// True only for a non-empty run of ASCII digits, so TOP accepts 5 but neither 5.0 nor 1e3.
bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// State of a single rewrite. Every vector is rebuilt from the statement, so an instance serves
// exactly one Run() call.
class RewriteRun {
 public:
  RewriteRun(std::string_view sql, const DialectContext& context) : sql_(sql), context_(context) {}

  // Passes that remove tokens are followed by Index() so later passes see current positions. The
  // passes that infer types for "+" and LIKE come last, after TOP and hints are gone.
  RewriteResult Run() {
    tokens_ = TokenizeSql(sql_, SqlFlavour::Module);
    for (const auto& t : tokens_) {
      out_.emplace_back(t.Text(sql_));
      removed_.push_back(false);
      // An unterminated string, comment or quoted name would swallow the rest of the text, so the
      // statement is refused rather than rewritten.
      if (t.unterminated) {
        return Refuse(t.kind == SqlTokenKind::String ? "unterminated string"
                      : t.kind == SqlTokenKind::Comment ? "unterminated comment"
                                                        : "unterminated quoted name");
      }
    }
    // Checked on the raw text, so a NUL inside a string or comment is refused too.
    if (sql_.find('\0') != std::string_view::npos) return Refuse("the statement contains a NUL character");
    // The company name is pasted into the output as "<company>.", so only a plain identifier is
    // accepted. An empty one only makes a later "$$" fail.
    if (!context_.company.empty() && !IsPlainIdentifier(context_.company))
      return Refuse("the company database name is not a plain identifier");
    company_ = AsciiLower(context_.company);

    if (!Index()) return Refuse(error_);
    QuotedNames();
    NationalStrings();
    // Either pass can refuse; error_ already holds the first reason.
    if (!DollarPrefixes() || !DoubleDots()) return Refuse(error_);
    TableHints();
    // DoubleDots and TableHints removed tokens, so positions are rebuilt before TOP is looked for.
    if (!Index() || !Top()) return Refuse(error_);
    // Rebuilt again because Top removed "TOP n". Those tokens would otherwise still occupy
    // positions that Aliases and the type passes read.
    if (!Index()) return Refuse(error_);
    Aliases();
    Functions();
    Concatenation();
    NumericLikeOperands();
    // Only PostgreSQL gets the empty ESCAPE clause; SQLite's LIKE has no escape character unless
    // one is given.
    if (context_.engine == Engine::Postgres) LikeEscapes();

    RewriteResult result;
    result.ok = true;
    // Removed and cleared tokens add nothing, so the joined text holds only what the passes kept
    // or wrote.
    for (const auto& piece : out_) result.sql += piece;
    return result;
  }

 private:
  RewriteResult Refuse(std::string why) { return RewriteResult{false, {}, std::move(why)}; }
  // Keeps only the first reason, so a later failure cannot overwrite the cause. It returns false
  // so that it can be used directly in return statements.
  bool Fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
    return false;
  }

  // --- significant tokens -------------------------------------------------

  // Rebuilds the list of significant (not blank, not removed) tokens and
  // their parenthesis structure.
  bool Index() {
    sig_.clear();
    for (std::size_t i = 0; i < tokens_.size(); ++i)
      if (!tokens_[i].IsBlank() && !removed_[i]) sig_.push_back(i);
    // partner_, groupKind_ and caseEnd_ are indexed by position in sig_, not by token index, so
    // all three are reset with it. This drops GroupKind memos from an earlier index.
    partner_.assign(sig_.size(), npos);
    groupKind_.assign(sig_.size(), std::nullopt);
    caseEnd_.assign(sig_.size(), npos);
    std::vector<std::size_t> open, cases;
    for (std::size_t p = 0; p < sig_.size(); ++p) {
      // CASE and END are paired on their own stack, like parentheses. An END with no open CASE is
      // ignored, and a CASE left open keeps npos.
      if (Kw(p, "CASE")) {
        cases.push_back(p);
      } else if (Kw(p, "END") && !cases.empty()) {
        caseEnd_[cases.back()] = p;
        cases.pop_back();
      }
      if (Sym(p, "(")) {
        open.push_back(p);
        if (open.size() > kMaxDepth) return Fail("the statement nests parentheses too deeply");
      } else if (Sym(p, ")")) {
        // A ")" with nothing open fails at once; parentheses still open after the scan fail below.
        if (open.empty()) return Fail("unbalanced parentheses");
        partner_[p] = open.back();
        partner_[open.back()] = p;
        open.pop_back();
      }
    }
    if (!open.empty()) return Fail("unbalanced parentheses");
    return true;
  }

  std::size_t Count() const { return sig_.size(); }
  // Position p is the p-th significant token; sig_ maps it to its index in tokens_.
  const SqlToken& Tok(std::size_t p) const { return tokens_[sig_[p]]; }
  std::string_view Txt(std::size_t p) const { return p < Count() ? Tok(p).Text(sql_) : std::string_view(); }
  SqlTokenKind KindAt(std::size_t p) const { return Tok(p).kind; }
  bool Sym(std::size_t p, std::string_view s) const {
    return p < Count() && KindAt(p) == SqlTokenKind::Symbol && Txt(p) == s;
  }
  bool Kw(std::size_t p, std::string_view word) const {
    return p < Count() && KindAt(p) == SqlTokenKind::Word && EqualsIgnoreCase(Txt(p), word);
  }
  bool IsName(std::size_t p) const {
    if (p >= Count()) return false;
    if (KindAt(p) == SqlTokenKind::QuotedName) return true;
    return KindAt(p) == SqlTokenKind::Word && !IsKeyword(Txt(p));
  }
  // Adjacent in the text: no blank between the two tokens.
  bool Touching(std::size_t p, std::size_t q) const { return q < Count() && sig_[q] == sig_[p] + 1; }

  // The name a Word or QuotedName token stands for.
  std::string NameOf(std::size_t p) const {
    std::string_view t = Txt(p);
    if (KindAt(p) != SqlTokenKind::QuotedName) return std::string(t);
    // Quoted names lose their quotes and any doubled closing characters, so [a b] and "a b" both
    // give a b.
    return Unquote(t);
  }
  // The closing character is ] for [ and otherwise the opening quote itself. A doubled closing
  // character inside stands for one: [a]]b] gives a]b.
  static std::string Unquote(std::string_view t) {
    char close = t.front() == '[' ? ']' : t.front();
    std::string inner;
    for (std::size_t i = 1; i + 1 < t.size(); ++i) {
      inner += t[i];
      if (t[i] == close && t[i + 1] == close) ++i;
    }
    return inner;
  }

  // True when the token at p can be the last token of an operand: a literal, a parameter, a
  // non-keyword name, NULL, the END of a CASE or ")". Callers use it to tell whether the next
  // token follows an operand.
  bool OperandEnd(std::size_t p) const {
    switch (KindAt(p)) {
      case SqlTokenKind::String:
      case SqlTokenKind::Number:
      case SqlTokenKind::Parameter:
      case SqlTokenKind::QuotedName: return true;
      case SqlTokenKind::Word: return !IsKeyword(Txt(p)) || Kw(p, "NULL") || Kw(p, "END");
      case SqlTokenKind::Symbol: return Txt(p) == ")";
      default: return false;
    }
  }

  // Inclusive range of token indexes. removed_ makes the next Index() skip them, and the cleared
  // output drops their text.
  void RemoveTokens(std::size_t fromToken, std::size_t toToken) {
    for (std::size_t i = fromToken; i <= toToken; ++i) {
      removed_[i] = true;
      out_[i].clear();
    }
  }

  // Removes a construct and keeps one blank where it stood: "T(nolock) x"
  // and "T (nolock) x" both become "T x".
  void RemoveConstruct(std::size_t fromToken, std::size_t toToken) {
    RemoveTokens(fromToken, toToken);
    auto blank = [&](std::size_t i) { return tokens_[i].kind == SqlTokenKind::Space && !out_[i].empty(); };
    bool before = fromToken > 0 && blank(fromToken - 1);
    bool after = toToken + 1 < tokens_.size() && blank(toToken + 1);
    // With a blank on both sides, one blank is dropped. With none, the construct's first token
    // emits a single blank so its neighbours do not merge, unless the construct is at the start or
    // end of the text.
    if (before && after) out_[toToken + 1].clear();
    else if (!before && !after && fromToken > 0 && toToken + 1 < tokens_.size()) out_[fromToken] = " ";
  }

  // --- rewrites on names and prefixes --------------------------------------

  void QuotedNames() {
    // Every quoted name is unquoted, then written bare if it is a plain identifier and not a
    // keyword. Otherwise it goes in double quotes with inner double quotes doubled: [Order Lines]
    // becomes "Order Lines", [select] becomes "select", [cust] becomes cust.
    for (std::size_t i = 0; i < tokens_.size(); ++i) {
      if (tokens_[i].kind != SqlTokenKind::QuotedName) continue;
      std::string name = Unquote(tokens_[i].Text(sql_));
      if (IsPlainIdentifier(name) && !IsKeyword(name)) {
        out_[i] = name;
      } else {
        std::string quoted = "\"";
        for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        out_[i] = quoted + "\"";
      }
    }
  }

  void NationalStrings() {
    // Only an N directly followed by a string token, with no blank between, is dropped.
    for (std::size_t i = 0; i + 1 < tokens_.size(); ++i) {
      if (tokens_[i].kind == SqlTokenKind::Word && EqualsIgnoreCase(tokens_[i].Text(sql_), "N") &&
          tokens_[i + 1].kind == SqlTokenKind::String)
        RemoveTokens(i, i);
    }
  }

  // Each $$ must be immediately followed by a name. Its output becomes the lower-cased company and
  // a dot, so $$Cust with company Main gives main.Cust.
  bool DollarPrefixes() {
    for (std::size_t i = 0; i < tokens_.size(); ++i) {
      if (tokens_[i].kind != SqlTokenKind::DollarPrefix) continue;
      bool named = i + 1 < tokens_.size() && (tokens_[i + 1].kind == SqlTokenKind::Word ||
                                               tokens_[i + 1].kind == SqlTokenKind::QuotedName);
      if (!named) return Fail("\"$$\" must be followed by a table name");
      if (company_.empty()) return Fail("\"$$\" names the company database, but none is in use");
      out_[i] = company_ + ".";
    }
    return true;
  }

  // <db>..table: the table of that database's default owner.
  bool DoubleDots() {
    // Matches name, ".", ".", name with no blanks between. Sales..Orders becomes sales.Orders: the
    // database is lower-cased and the second dot removed. The database must be a plain identifier
    // because it is written unquoted.
    for (std::size_t p = 0; p + 3 < Count(); ++p) {
      if (!IsName(p) || !Sym(p + 1, ".") || !Sym(p + 2, ".") || !Touching(p, p + 1) || !Touching(p + 1, p + 2) ||
          !Touching(p + 2, p + 3) || !IsName(p + 3))
        continue;
      std::string database = NameOf(p);
      if (!IsPlainIdentifier(database)) return Fail("database name \"" + database + "\" is not a plain identifier");
      out_[sig_[p]] = AsciiLower(database);
      RemoveTokens(sig_[p + 2], sig_[p + 2]);
    }
    return true;
  }

  // T (nolock), T WITH (NOLOCK, ROWLOCK): table hints have no meaning here.
  void TableHints() {
    // Starts at 1 so a group always has a token before it to attach to.
    for (std::size_t p = 1; p < Count(); ++p) {
      if (!Sym(p, "(")) continue;
      std::size_t close = partner_[p];
      // Empty parentheses, as in a call f(), are never hints.
      if (close == p + 1) continue;
      bool hints = true;
      for (std::size_t q = p + 1; q < close && hints; ++q)
        hints = ((q - p) % 2 == 1) ? (KindAt(q) == SqlTokenKind::Word && OneOf(Txt(q), kTableHints)) : Sym(q, ",");
      // An even distance to the close means the list ends on a hint word, not on a comma.
      if (!hints || (close - p) % 2 != 0) continue;
      std::size_t first = p;
      // WITH is removed with the group only when a name precedes it. Otherwise the group itself
      // must follow a name, so a parenthesised subquery after a keyword is kept.
      if (Kw(p - 1, "WITH") && p >= 2 && IsName(p - 2)) first = p - 1;
      else if (!IsName(p - 1)) continue;
      RemoveConstruct(sig_[first], sig_[close]);
    }
  }

  // SELECT [DISTINCT|ALL] TOP n ... -> SELECT ... LIMIT n
  bool Top() {
    // Each SELECT is handled on its own, so TOP can be rewritten in several nested queries.
    for (std::size_t p = 0; p < Count(); ++p) {
      if (!Kw(p, "SELECT")) continue;
      std::size_t q = p + 1;
      if (Kw(q, "DISTINCT") || Kw(q, "ALL")) ++q;
      if (!Kw(q, "TOP")) continue;
      std::size_t last;
      std::string count;
      // Accepts TOP 5 and TOP (5). A parameter, an expression or a decimal count is refused.
      if (q + 1 < Count() && KindAt(q + 1) == SqlTokenKind::Number && AllDigits(Txt(q + 1))) {
        count = Txt(q + 1);
        last = q + 1;
      } else if (Sym(q + 1, "(") && q + 2 < Count() && KindAt(q + 2) == SqlTokenKind::Number &&
                 AllDigits(Txt(q + 2)) && Sym(q + 3, ")")) {
        count = Txt(q + 2);
        last = q + 3;
      } else {
        return Fail("TOP needs a whole number of rows");
      }
      if (Kw(last + 1, "PERCENT")) return Fail("TOP ... PERCENT cannot be rewritten");
      if (Kw(last + 1, "WITH") && Kw(last + 2, "TIES")) return Fail("TOP ... WITH TIES cannot be rewritten");

      // The end of this query: the parenthesis that closes its level, a
      // ";" or the end of the text. Inner groups are stepped over, so every
      // token is looked at once per TOP of its own level.
      std::size_t end = Count();
      for (std::size_t r = last + 1; r < Count(); ++r) {
        if (Sym(r, "(")) { r = partner_[r]; continue; }
        if (Sym(r, ")") || Sym(r, ";")) { end = r; break; }
        if (Kw(r, "UNION") || Kw(r, "EXCEPT") || Kw(r, "INTERSECT"))
          return Fail("TOP in a compound query cannot be rewritten");
        if (Kw(r, "LIMIT") || Kw(r, "OFFSET") || Kw(r, "FETCH"))
          return Fail("TOP in a query with its own row limit cannot be rewritten");
        if (Kw(r, "SELECT")) return Fail("TOP before a second query cannot be rewritten");
      }
      // A TOP followed by nothing up to the end of its query has no select list.
      if (end <= last + 1) return Fail("TOP without a select list");
      // LIMIT is appended to the last token of the query, before its closing parenthesis or ";".
      // SELECT TOP 5 a FROM t gives SELECT a FROM t LIMIT 5, and (SELECT TOP (3) x FROM t) gives
      // (SELECT x FROM t LIMIT 3).
      out_[sig_[end - 1]] += " LIMIT " + count;
      RemoveConstruct(sig_[q], sig_[last]);
    }
    return true;
  }

  // --- names of tables and their aliases -----------------------------------

  void Aliases() {
    // Records table names and aliases after FROM and JOIN, keyed in lower case, for ColumnKind.
    // Only the last part of a qualified name is kept. FROM dbo.Orders o, Items AS i maps orders
    // and o to Orders, and items and i to Items.
    for (std::size_t p = 0; p < Count(); ++p) {
      if (!Kw(p, "FROM") && !Kw(p, "JOIN")) continue;
      std::size_t r = p + 1;
      while (true) {
        if (r < Count() && KindAt(r) == SqlTokenKind::DollarPrefix) ++r;
        if (!IsName(r)) break;
        std::string table = NameOf(r++);
        while (Sym(r, ".") && IsName(r + 1)) {
          table = NameOf(r + 1);
          r += 2;
        }
        aliases_[AsciiLower(table)] = table;
        if (Kw(r, "AS")) ++r;
        // A name followed by "." begins the next qualified name, not an alias.
        if (IsName(r) && !Sym(r + 1, ".")) aliases_[AsciiLower(NameOf(r++))] = table;
        // Comma-separated tables continue only after FROM; JOIN names one table.
        if (!Kw(p, "FROM") || !Sym(r, ",")) break;
        ++r;
      }
    }
  }

  // Resolves the qualifier through aliases_, or uses it as a table name, and asks the catalogue.
  // The kind stays Unknown without a catalogue, for *, for a column the catalogue does not know,
  // and for a blob.
  Kind ColumnKind(const std::string& qualifier, const std::string& column) const {
    if (!context_.catalogue || column == "*") return Kind::Unknown;
    std::string table = qualifier;
    if (auto it = aliases_.find(AsciiLower(qualifier)); it != aliases_.end()) table = it->second;
    auto type = context_.catalogue->TypeOf(table, column);
    if (!type) return Kind::Unknown;
    switch (*type) {
      case ColumnType::Text:
      case ColumnType::Memo: return Kind::Text;
      case ColumnType::Integer:
      case ColumnType::Float: return Kind::Numeric;
      case ColumnType::Blob: return Kind::Unknown;
    }
    return Kind::Unknown;
  }

  // --- functions -------------------------------------------------------------

  void Functions() {
    for (std::size_t p = 0; p < Count(); ++p) {
      if (KindAt(p) != SqlTokenKind::Word || !Sym(p + 1, "(")) continue;
      // ISNULL directly after an operand is left as written. Otherwise ISNULL( becomes COALESCE(
      // with its arguments unchanged.
      if (Kw(p, "ISNULL") && !(p > 0 && OperandEnd(p - 1))) {
        out_[sig_[p]] = "COALESCE";
      } else if (Kw(p, "GETDATE") && Sym(p + 2, ")")) {
        out_[sig_[p]] = context_.engine == Engine::Postgres
                            ? "to_char(LOCALTIMESTAMP, 'YYYY-MM-DD HH24:MI:SS')"
                            : "strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime')";
        for (std::size_t i = sig_[p] + 1; i <= sig_[p + 2]; ++i) out_[i].clear();
      }
    }
  }

  // --- "+" between texts -------------------------------------------------------

  struct Chain {
    std::size_t end = npos;  // first position after the chain; npos: no operand here
    Kind kind = Kind::Unknown;
    // Set only when the chain's "+" operators are to become "||".
    bool concatenation = false;
    std::vector<std::size_t> plus;  // positions of the "+" operators
  };

  // Maps a type name such as VARCHAR or INT to a kind; any other word gives Unknown.
  Kind TypeWordKind(std::size_t p) const {
    if (p >= Count() || KindAt(p) != SqlTokenKind::Word) return Kind::Unknown;
    if (OneOf(Txt(p), kTextTypes)) return Kind::Text;
    if (OneOf(Txt(p), kNumericTypes)) return Kind::Numeric;
    return Kind::Unknown;
  }

  // Infers a call's result kind from its name. CONVERT takes the type from its first argument.
  // CAST takes it from the word after its top-level AS, stepping over nested parentheses, so
  // CAST(a AS VARCHAR(10)) is Text.
  Kind FunctionKind(std::size_t p) {
    std::size_t open = p + 1, close = partner_[open];
    std::string_view name = Txt(p);
    if (OneOf(name, kTextFunctions)) return Kind::Text;
    if (OneOf(name, kNumericFunctions)) return Kind::Numeric;
    if (EqualsIgnoreCase(name, "CONVERT")) return TypeWordKind(open + 1);
    if (EqualsIgnoreCase(name, "CAST")) {
      for (std::size_t r = open + 1; r < close; ++r) {
        if (Sym(r, "(")) r = partner_[r];
        else if (Kw(r, "AS")) return TypeWordKind(r + 1);
      }
      return Kind::Unknown;
    }
    if (OneOf(name, kFirstArgumentFunctions)) {
      Chain first = ParseChain(open + 1);
      // A first argument counts only when its chain ends at a comma or at the closing parenthesis.
      if (first.end != npos && (first.end == close || Sym(first.end, ","))) return first.kind;
    }
    return Kind::Unknown;
  }

  // Memoised per open position, since one group can be parsed both on its own and inside the chain
  // that contains it. A group whose inner chain does not reach the close is Unknown.
  Kind GroupKind(std::size_t open) {
    if (groupKind_[open]) return *groupKind_[open];
    std::size_t close = partner_[open];
    Kind kind = Kind::Unknown;
    if (close > open + 1) {
      Chain inner = ParseChain(open + 1);
      if (inner.end == close) kind = inner.kind;
    }
    groupKind_[open] = kind;
    return kind;
  }

  // One operand: a literal, a (qualified) column, a function call, a
  // parenthesised expression or a CASE expression, with unary signs.
  std::size_t ParsePrimary(std::size_t p, Kind& kind) {
    // Returns the position just after the operand, or npos when none starts at p; kind receives
    // the operand's inferred kind.
    bool signed_ = false;
    while (Sym(p, "-") || Sym(p, "+")) {
      signed_ = true;
      ++p;
    }
    if (p >= Count()) return npos;
    std::size_t end = npos;
    switch (KindAt(p)) {
      case SqlTokenKind::String: kind = Kind::Text; end = p + 1; break;
      case SqlTokenKind::Number: kind = Kind::Numeric; end = p + 1; break;
      case SqlTokenKind::Parameter: kind = Kind::Unknown; end = p + 1; break;
      case SqlTokenKind::Symbol:
        if (!Sym(p, "(")) return npos;
        kind = GroupKind(p);
        end = partner_[p] + 1;
        break;
      case SqlTokenKind::Word:
        // A word before "(" is a call unless it is a keyword. LEFT and RIGHT are keywords but also
        // text functions.
        if (Sym(p + 1, "(") && (!IsKeyword(Txt(p)) || Kw(p, "LEFT") || Kw(p, "RIGHT"))) {
          kind = FunctionKind(p);
          end = partner_[p + 1] + 1;
          break;
        }
        if (IsKeyword(Txt(p))) {
          if (Kw(p, "NULL")) {
            kind = Kind::Unknown;
            end = p + 1;
          } else if (Kw(p, "CASE")) {
            // A CASE with no matching END is not an operand.
            if (caseEnd_[p] == npos) return npos;
            end = caseEnd_[p] + 1;
            kind = Kind::Unknown;
          } else {
            return npos;
          }
          break;
        }
        [[fallthrough]];
      case SqlTokenKind::QuotedName:
      case SqlTokenKind::DollarPrefix: {
        std::size_t last = p;
        if (KindAt(p) == SqlTokenKind::DollarPrefix) {
          if (!IsName(p + 1)) return npos;
          last = p + 1;
        }
        std::string qualifier;
        // Follows dots to the last part, and the part before it becomes the qualifier. s.t.c gives
        // qualifier t and column c, while t.* gives Unknown.
        while (Sym(last + 1, ".") && (IsName(last + 2) || Sym(last + 2, "*"))) {
          qualifier = NameOf(last);
          last += 2;
        }
        kind = Sym(last, "*") ? Kind::Unknown : ColumnKind(qualifier, NameOf(last));
        end = last + 1;
        break;
      }
      default: return npos;
    }
    // A unary sign makes the operand a number whatever it wrapped, so -x is Numeric.
    if (signed_) kind = Kind::Numeric;
    return end;
  }

  // The operators checked on either side of a chain; "+" is absent because it joins the chain
  // itself.
  bool Arithmetic(std::size_t p) const { return Sym(p, "*") || Sym(p, "/") || Sym(p, "%") || Sym(p, "-"); }

  // Parses one operand, then any run of "+" or "||" followed by an operand. 'a' + b + c with b and
  // c Unknown is Text and a concatenation. 'a' + 1 has both text and a number, so it stays
  // Unknown. 1 + 2 is Numeric.
  Chain ParseChain(std::size_t p) {
    Chain chain;
    Kind first;
    std::size_t end = ParsePrimary(p, first);
    if (end == npos) return chain;
    bool anyText = first == Kind::Text, anyNumber = first == Kind::Numeric, allNumber = anyNumber, pipes = false;
    while (Sym(end, "+") || Sym(end, "||")) {
      Kind next;
      std::size_t after = ParsePrimary(end + 1, next);
      // An operator with no operand after it ends the chain before that operator.
      if (after == npos) break;
      if (Sym(end, "+")) chain.plus.push_back(end);
      else pipes = true;
      anyText = anyText || next == Kind::Text;
      anyNumber = anyNumber || next == Kind::Numeric;
      allNumber = allNumber && next == Kind::Numeric;
      end = after;
    }
    chain.end = end;
    bool operators = !chain.plus.empty() || pipes;
    if (!operators) {
      chain.kind = first;
    } else if (Arithmetic(end) || (p > 0 && Arithmetic(p - 1))) {
      chain.kind = Kind::Unknown;
    } else if ((anyText || pipes) && !anyNumber) {
      chain.kind = Kind::Text;
      chain.concatenation = true;
    } else if (allNumber && !pipes) {
      chain.kind = Kind::Numeric;
    }
    return chain;
  }

  void Concatenation() {
    for (std::size_t p = 0; p < Count(); ++p) {
      // A chain is parsed only at its first operand. After an operand end, a dot, an operator or
      // $$, the token is inside an expression that an earlier position already covers.
      if (p > 0 && (OperandEnd(p - 1) || Sym(p - 1, ".") || Sym(p - 1, "+") || Sym(p - 1, "||") ||
                    KindAt(p - 1) == SqlTokenKind::DollarPrefix))
        continue;
      Chain chain = ParseChain(p);
      if (chain.end == npos || !chain.concatenation) continue;
      // Only "+" tokens are changed; an existing "||" stays as written.
      for (std::size_t op : chain.plus) out_[sig_[op]] = "||";
    }
  }

  // --- a number column before LIKE ------------------------------------------------

  // "amount LIKE '3%'" compares the number's text. The original dialect
  // converts it implicitly; PostgreSQL has no LIKE for numbers and SQLite
  // would write a REAL as "7.0". Both engines get the general form with 15
  // significant digits ("7", "5.5"), so both select the same rows.
  void NumericLikeOperands() {
    // Starts at 1 so a column can stand before LIKE.
    for (std::size_t p = 1; p < Count(); ++p) {
      if (!Kw(p, "LIKE")) continue;
      const bool negated = Kw(p - 1, "NOT");
      if (negated && p < 2) continue;
      // The column ends just before LIKE, or just before NOT LIKE.
      const std::size_t last = negated ? p - 2 : p - 1;
      if (!IsName(last)) continue;
      std::size_t first = last;
      std::string qualifier;
      while (first >= 2 && Sym(first - 1, ".") && IsName(first - 2)) first -= 2;
      // Walks back over qualifier parts; the part just before the column is the qualifier, as in
      // ParsePrimary.
      if (first < last) qualifier = NameOf(last - 2);
      // A name preceded by a dot or $$ that the walk could not take is part of a larger construct
      // and is skipped.
      if (first > 0 && (Sym(first - 1, ".") || KindAt(first - 1) == SqlTokenKind::DollarPrefix)) continue;
      // Only a column the catalogue knows as Integer or Float is rewritten.
      if (ColumnKind(qualifier, NameOf(last)) != Kind::Numeric) continue;
      std::string column;
      // Gathers the already rewritten text of the column, dots and blanks included, and clears it
      // so the wrapped form replaces it once.
      for (std::size_t i = sig_[first]; i <= sig_[last]; ++i) {
        column += out_[i];
        out_[i].clear();
      }
      // SQLite's printf writes NULL as 0: a NULL stays NULL and matches nothing.
      out_[sig_[first]] = context_.engine == Engine::Postgres
                              ? "CAST(CAST(" + column + " AS NUMERIC) AS TEXT)"
                              : "(CASE WHEN " + column + " IS NULL THEN NULL ELSE printf('%.15g', " + column + ") END)";
    }
  }

  // --- LIKE on PostgreSQL ------------------------------------------------------

  void LikeEscapes() {
    // Adds ESCAPE '' after the pattern's last token unless an ESCAPE already follows. A pattern
    // that does not parse as an operand is left alone.
    for (std::size_t p = 0; p < Count(); ++p) {
      if (!Kw(p, "LIKE")) continue;
      Chain pattern = ParseChain(p + 1);
      if (pattern.end == npos || Kw(pattern.end, "ESCAPE")) continue;
      out_[sig_[pattern.end - 1]] += " ESCAPE ''";
    }
  }

  // A view of the caller's text; both it and context_ must outlive the run.
  std::string_view sql_;
  const DialectContext& context_;
  std::string company_;
  std::vector<SqlToken> tokens_;
  // One output string per token, in token order; Run() joins them.
  std::vector<std::string> out_;
  // Tokens that Index() no longer counts as significant.
  std::vector<bool> removed_;
  std::vector<std::size_t> sig_;
  std::vector<std::size_t> partner_;
  std::vector<std::size_t> caseEnd_;  // the END of each CASE
  // Per-position memo of GroupKind, reset by each Index().
  std::vector<std::optional<Kind>> groupKind_;
  // Maps a lower-cased table name or alias to the table's name as written.
  std::map<std::string, std::string> aliases_;
  std::string error_;
};

}  // namespace

// A fresh RewriteRun per call, so no state is shared between statements and the method stays
// const.
RewriteResult DialectRewriter::Rewrite(std::string_view moduleSql) const { return RewriteRun(moduleSql, context_).Run(); }

}  // namespace storage
