/*
 * Parses the text of a data set's filter into a tree of expression nodes and evaluates that tree
 * against one record at a time. The Lexer cuts the text into names (bare or in brackets), quoted
 * texts, numbers, operators and punctuation. The recursive-descent Parser binds OR loosest, then
 * AND, then NOT, and allows one comparison, IS [NOT] NULL, [NOT] LIKE or [NOT] IN per condition.
 * Evaluate asks the caller's FieldReader for each named value and yields a boolean Variant. A null
 * value on the left makes a comparison, LIKE or IN false, negated forms included, so only IS NULL
 * selects nulls.
 */
#include "platform/data/FilterExpression.h"

#include <optional>
#include <vector>

#include "platform/core/DateTime.h"
#include "platform/core/FloatFormat.h"
#include "platform/data/DatabaseError.h"

namespace platform::data_detail {

namespace {

enum class Tok { End, Name, Text, Number, Op, LParen, RParen, Comma };

struct Token {
  Tok kind = Tok::End;
  AnsiString text;
};

[[noreturn]] void FilterError(const AnsiString& what) { throw EDatabaseError("Invalid filter expression: " + what); }

class Lexer {
 public:
  explicit Lexer(const AnsiString& text) : s_(text.View()) {}

  // Every byte up to and including the space counts as whitespace; End is returned once the text
  // is used up.
  Token Next() {
    while (i_ < s_.size() && static_cast<unsigned char>(s_[i_]) <= ' ') ++i_;
    if (i_ >= s_.size()) return {};
    char c = s_[i_];
    if (c == '\'') {
      AnsiString text;
      ++i_;
      for (;;) {
        if (i_ >= s_.size()) FilterError("a text is not closed");
        // CharLength steps over a whole double-byte character, so a trail byte that equals the
        // quote does not end the text; only a one-byte quote counts.
        std::size_t len = CharLength(ProcessCodePage(), s_, i_);
        if (len == 1 && s_[i_] == '\'') {
          // Two quotes in a row stand for one quote inside the text: 'it''s' reads as it's.
          if (i_ + 1 < s_.size() && s_[i_ + 1] == '\'') {
            text += '\'';
            i_ += 2;
            continue;
          }
          ++i_;
          return {Tok::Text, text};
        }
        text += AnsiString(s_.data() + i_, len);
        i_ += len;
      }
    }
    // Brackets allow any character in a field name, spaces included; the name runs to the first
    // ']' and is not trimmed.
    if (c == '[') {
      std::size_t end = s_.find(']', i_);
      if (end == std::string_view::npos) FilterError("a field name in brackets is not closed");
      Token t{Tok::Name, AnsiString(s_.data() + i_ + 1, end - i_ - 1)};
      i_ = end + 1;
      return t;
    }
    // A number starts with a digit, or with '.' followed by a digit (".5"). Digits and dots are
    // taken together, so "1.2.3" is one token, which Operand then refuses.
    if ((c >= '0' && c <= '9') || (c == '.' && i_ + 1 < s_.size() && s_[i_ + 1] >= '0' && s_[i_ + 1] <= '9')) {
      std::size_t start = i_;
      while (i_ < s_.size() && ((s_[i_] >= '0' && s_[i_] <= '9') || s_[i_] == '.')) ++i_;
      // The exponent is taken only when digits follow the 'e' and its optional sign. In "2e" the
      // scan goes back to the 'e', giving Number "2" and then a name token "e".
      if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
        std::size_t save = i_++;
        if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
        if (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') {
          while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
        } else {
          i_ = save;
        }
      }
      return {Tok::Number, AnsiString(s_.data() + start, i_ - start)};
    }
    // A name starts with a letter, '_' or a byte at or above 0x80 and may go on with digits;
    // keywords such as AND, NULL and TRUE are names that the parser recognises with SameText.
    if (IsNameChar(c)) {
      std::size_t start = i_;
      while (i_ < s_.size() && (IsNameChar(s_[i_]) || (s_[i_] >= '0' && s_[i_] <= '9'))) ++i_;
      return {Tok::Name, AnsiString(s_.data() + start, i_ - start)};
    }
    // The one-character tokens: '<' pairs with '>' or '=', and '>' pairs with '=', giving the six
    // comparison operators. Anything else, such as '!' or '+', raises.
    ++i_;
    switch (c) {
      case '(': return {Tok::LParen, "("};
      case ')': return {Tok::RParen, ")"};
      case ',': return {Tok::Comma, ","};
      case '=': return {Tok::Op, "="};
      case '<':
        if (i_ < s_.size() && (s_[i_] == '>' || s_[i_] == '=')) return {Tok::Op, AnsiString(1, '<') + s_[i_++]};
        return {Tok::Op, "<"};
      case '>':
        if (i_ < s_.size() && s_[i_] == '=') {
          ++i_;
          return {Tok::Op, ">="};
        }
        return {Tok::Op, ">"};
      default: break;
    }
    FilterError(AnsiString("unexpected character '") + c + "'");
  }

 private:
  static bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
  }
  std::string_view s_;
  std::size_t i_ = 0;
};

// Only a boolean Variant holding true counts; null, the number 1 or the text "True" do not.
bool IsTrue(const Variant& v) { return VarType(v) == varBoolean && v.AsBool(); }
Variant Bool(bool b) { return Variant(b); }

// Dates count as numbers, so they compare by serial value with numbers and with date texts.
bool IsNumberLike(const Variant& v) {
  TVarType t = VarType(v) & varTypeMask;
  return VarIsNumeric(v) || t == varDate;
}

// Negative, 0 or positive; nullopt when either side is null.
std::optional<int> CompareValues(const Variant& a, const Variant& b, bool caseInsensitive) {
  if (VarIsEmptyOrNull(a) || VarIsEmptyOrNull(b)) return std::nullopt;
  // When either side is boolean, both are converted to bool and false sorts first; a value that
  // cannot become a bool leaves the pair incomparable.
  if (VarType(a) == varBoolean || VarType(b) == varBoolean) {
    try {
      bool x = a.AsBool(), y = b.AsBool();
      return x == y ? 0 : (x ? 1 : -1);
    } catch (const EVariantError&) {
      return std::nullopt;
    }
  }
  // When either side is a number or a date, the other is read after trimming as a number, or
  // failing that as a date: 10 against the text " 9.5" compares as 10 > 9.5. If either side cannot
  // be read, the comparison falls back to text.
  if (IsNumberLike(a) || IsNumberLike(b)) {
    auto number = [](const Variant& v, double& out) {
      if (IsNumberLike(v)) {
        out = v.AsDouble();
        return true;
      }
      AnsiString text = Trim(v.AsString());
      if (TryStrToFloat(text, out)) return true;
      TDateTime d = 0;
      if (TryStrToDate(text, d)) {
        out = d;
        return true;
      }
      return false;
    };
    double x = 0, y = 0;
    if (number(a, x) && number(b, y)) return x < y ? -1 : (x > y ? 1 : 0);
  }
  // CompareText ignores case and CompareStr does not; the result is clamped to -1, 0 or 1.
  AnsiString x = VarToStr(a), y = VarToStr(b);
  int c = caseInsensitive ? CompareText(x, y) : CompareStr(x, y);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// '%' any run of characters, '_' one character (a double-byte character
// counts as one).
bool LikeMatch(std::string_view s, std::size_t i, std::string_view p, std::size_t j, bool ci) {
  unsigned cp = ProcessCodePage();
  while (j < p.size()) {
    // A run of '%' acts as one wildcard, and a trailing one matches whatever is left. Otherwise
    // every split point of the remaining text is tried by whole characters, the end included:
    // "a%c" against "abc" tries "bc", then "c", which matches.
    if (p[j] == '%') {
      while (j < p.size() && p[j] == '%') ++j;
      if (j == p.size()) return true;
      for (std::size_t k = i; k <= s.size(); k += (k < s.size() ? CharLength(cp, s, k) : 1))
        if (LikeMatch(s, k, p, j, ci)) return true;
      return false;
    }
    // The text has run out while the pattern still needs a character.
    if (i >= s.size()) return false;
    std::size_t sl = CharLength(cp, s, i);
    if (p[j] == '_') {
      i += sl;
      ++j;
      continue;
    }
    std::size_t pl = CharLength(cp, p, j);
    // A literal pattern character must have the same byte length as the text character, and then
    // equal bytes.
    if (sl != pl) return false;
    for (std::size_t k = 0; k < sl; ++k) {
      char a = s[i + k], b = p[j + k];
      // Case folding applies only to ASCII letters in one-byte characters; double-byte characters
      // always compare exactly.
      if (ci && sl == 1) {
        if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
        if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 32);
      }
      if (a != b) return false;
    }
    i += sl;
    j += pl;
  }
  // The match holds only when the pattern has used up the whole text, since there is no implicit
  // trailing wildcard.
  return i == s.size();
}

class Literal : public FilterExpression {
 public:
  explicit Literal(Variant v) : v_(std::move(v)) {}
  void CollectFields(std::vector<AnsiString>&) const override {}
  Variant Evaluate(const FieldReader&, TFilterOptions) const override { return v_; }
  const Variant& Value() const { return v_; }

 private:
  Variant v_;
};

class FieldRef : public FilterExpression {
 public:
  explicit FieldRef(AnsiString name) : name_(std::move(name)) {}
  void CollectFields(std::vector<AnsiString>& names) const override { names.push_back(name_); }
  // The name is passed exactly as written, and the reader decides which value it stands for.
  Variant Evaluate(const FieldReader& read, TFilterOptions) const override { return read(name_); }

 private:
  AnsiString name_;
};

using Node = std::unique_ptr<FilterExpression>;

class Logical : public FilterExpression {
 public:
  enum Kind { And, Or, Not };
  Logical(Kind kind, Node a, Node b) : kind_(kind), a_(std::move(a)), b_(std::move(b)) {}
  void CollectFields(std::vector<AnsiString>& names) const override {
    a_->CollectFields(names);
    if (b_) b_->CollectFields(names);
  }
  // AND and OR evaluate the right side only when the left side does not decide the result. Any
  // non-boolean or null result counts as false, so NOT ([A] = 'x') is true when A is null.
  Variant Evaluate(const FieldReader& read, TFilterOptions o) const override {
    bool a = IsTrue(a_->Evaluate(read, o));
    switch (kind_) {
      case Not: return Bool(!a);
      case And: return Bool(a && IsTrue(b_->Evaluate(read, o)));
      case Or: return Bool(a || IsTrue(b_->Evaluate(read, o)));
    }
    return Bool(false);
  }

 private:
  Kind kind_;
  Node a_, b_;
};

class Comparison : public FilterExpression {
 public:
  Comparison(AnsiString op, Node a, Node b) : op_(std::move(op)), a_(std::move(a)), b_(std::move(b)) {}
  void CollectFields(std::vector<AnsiString>& names) const override {
    a_->CollectFields(names);
    b_->CollectFields(names);
  }
  Variant Evaluate(const FieldReader& read, TFilterOptions o) const override {
    Variant a = a_->Evaluate(read, o);
    Variant b = b_->Evaluate(read, o);
    if (VarIsEmptyOrNull(a) || VarIsEmptyOrNull(b)) return Bool(false);
    // 'ab*' matches texts beginning with "ab".
    if ((op_ == "=" || op_ == "<>") && !o.noPartialCompare && dynamic_cast<const Literal*>(b_.get()) && VarIsStr(b)) {
      AnsiString pattern = b.AsString();
      // AnsiString indexes from 1, so this reads the last character.
      if (!pattern.IsEmpty() && pattern[pattern.Length()] == '*') {
        AnsiString prefix = pattern.SubString(1, pattern.Length() - 1);
        AnsiString text = VarToStr(a);
        AnsiString head = text.SubString(1, prefix.Length());
        bool same = o.caseInsensitive ? SameText(head, prefix) : head == prefix;
        return Bool(op_ == "=" ? same : !same);
      }
    }
    std::optional<int> c = CompareValues(a, b, o.caseInsensitive);
    // Incomparable values, such as a boolean against a text that is not a bool, satisfy no
    // operator, <> included.
    if (!c) return Bool(false);
    if (op_ == "=") return Bool(*c == 0);
    if (op_ == "<>") return Bool(*c != 0);
    if (op_ == "<") return Bool(*c < 0);
    if (op_ == ">") return Bool(*c > 0);
    if (op_ == "<=") return Bool(*c <= 0);
    // Only >= is left, because the lexer produces no other operator.
    return Bool(*c >= 0);
  }

 private:
  AnsiString op_;
  Node a_, b_;
};

class IsNull : public FilterExpression {
 public:
  IsNull(Node a, bool negate) : a_(std::move(a)), negate_(negate) {}
  void CollectFields(std::vector<AnsiString>& names) const override { a_->CollectFields(names); }
  Variant Evaluate(const FieldReader& read, TFilterOptions o) const override {
    // True for an empty or null value, and the reverse for IS NOT NULL.
    return Bool(VarIsEmptyOrNull(a_->Evaluate(read, o)) != negate_);
  }

 private:
  Node a_;
  bool negate_;
};

class Like : public FilterExpression {
 public:
  Like(Node a, Node pattern, bool negate) : a_(std::move(a)), pattern_(std::move(pattern)), negate_(negate) {}
  void CollectFields(std::vector<AnsiString>& names) const override {
    a_->CollectFields(names);
    pattern_->CollectFields(names);
  }
  Variant Evaluate(const FieldReader& read, TFilterOptions o) const override {
    Variant a = a_->Evaluate(read, o), p = pattern_->Evaluate(read, o);
    if (VarIsEmptyOrNull(a) || VarIsEmptyOrNull(p)) return Bool(false);
    AnsiString text = VarToStr(a), pattern = VarToStr(p);
    // The pattern is evaluated per record, so it may come from a field as well as from a literal.
    return Bool(LikeMatch(text.View(), 0, pattern.View(), 0, o.caseInsensitive) != negate_);
  }

 private:
  Node a_, pattern_;
  bool negate_;
};

class In : public FilterExpression {
 public:
  In(Node a, std::vector<Node> list, bool negate) : a_(std::move(a)), list_(std::move(list)), negate_(negate) {}
  void CollectFields(std::vector<AnsiString>& names) const override {
    a_->CollectFields(names);
    for (const Node& n : list_) n->CollectFields(names);
  }
  Variant Evaluate(const FieldReader& read, TFilterOptions o) const override {
    Variant a = a_->Evaluate(read, o);
    if (VarIsEmptyOrNull(a)) return Bool(false);
    bool found = false;
    for (const Node& n : list_) {
      // Every item is evaluated even after a match. A null item matches nothing, so NOT IN (NULL)
      // lets any non-null value pass.
      std::optional<int> c = CompareValues(a, n->Evaluate(read, o), o.caseInsensitive);
      if (c && *c == 0) found = true;
    }
    return Bool(found != negate_);
  }

 private:
  Node a_;
  std::vector<Node> list_;
  bool negate_;
};

class Parser {
 public:
  // Reads the first token at once, so that tok_ always holds the token not yet consumed.
  explicit Parser(const AnsiString& text) : lexer_(text) { Advance(); }

  Node Parse() {
    Node n = OrExpr();
    // Anything left after a whole expression, such as an extra ')' or a second operand, is an
    // error.
    if (tok_.kind != Tok::End) FilterError("unexpected '" + tok_.text + "'");
    return n;
  }

 private:
  void Advance() { tok_ = lexer_.Next(); }
  bool IsKeyword(const char* word) const { return tok_.kind == Tok::Name && SameText(tok_.text, word); }
  void Expect(Tok kind, const char* what) {
    if (tok_.kind != kind) FilterError(AnsiString("expected ") + what);
    Advance();
  }

  // Nesting deep enough to exhaust the stack is refused.
  struct Depth {
    explicit Depth(int& d) : d_(d) {
      // More than 200 open levels raise before the recursion goes deeper; the destructor lowers
      // the count on every exit, exceptions included.
      if (++d_ > 200) FilterError("the expression is nested too deeply");
    }
    ~Depth() { --d_; }
    int& d_;
  };

  Node OrExpr() {
    // Parentheses re-enter through OrExpr and repeated NOTs recurse through NotExpr, so guarding
    // these two bounds every recursive path.
    Depth guard(depth_);
    Node n = AndExpr();
    // The loops make OR and AND left-associative, and AND binds tighter: A OR B AND C parses as A
    // OR (B AND C).
    while (IsKeyword("OR")) {
      Advance();
      n = std::make_unique<Logical>(Logical::Or, std::move(n), AndExpr());
    }
    return n;
  }
  Node AndExpr() {
    Node n = NotExpr();
    while (IsKeyword("AND")) {
      Advance();
      n = std::make_unique<Logical>(Logical::And, std::move(n), NotExpr());
    }
    return n;
  }
  Node NotExpr() {
    Depth guard(depth_);
    if (IsKeyword("NOT")) {
      Advance();
      return std::make_unique<Logical>(Logical::Not, NotExpr(), nullptr);
    }
    return Condition();
  }
  Node Condition() {
    Node left = Operand();
    // A condition has at most one operator: in A = B = C, Parse stops at the second '='.
    if (tok_.kind == Tok::Op) {
      AnsiString op = tok_.text;
      Advance();
      return std::make_unique<Comparison>(op, std::move(left), Operand());
    }
    if (IsKeyword("IS")) {
      Advance();
      bool negate = false;
      if (IsKeyword("NOT")) {
        negate = true;
        Advance();
      }
      if (!IsKeyword("NULL")) FilterError("expected NULL after IS");
      Advance();
      return std::make_unique<IsNull>(std::move(left), negate);
    }
    // This NOT belongs to LIKE or IN, as in A NOT LIKE 'x%'; a leading NOT has already been taken
    // by NotExpr.
    bool negate = false;
    if (IsKeyword("NOT")) {
      negate = true;
      Advance();
    }
    if (IsKeyword("LIKE")) {
      Advance();
      return std::make_unique<Like>(std::move(left), Operand(), negate);
    }
    if (IsKeyword("IN")) {
      Advance();
      Expect(Tok::LParen, "'(' after IN");
      std::vector<Node> list;
      list.push_back(Operand());
      while (tok_.kind == Tok::Comma) {
        Advance();
        list.push_back(Operand());
      }
      Expect(Tok::RParen, "')'");
      return std::make_unique<In>(std::move(left), std::move(list), negate);
    }
    if (negate) FilterError("expected LIKE or IN after NOT");
    return left;
  }
  // NULL, TRUE and FALSE in any case become constants even when written in brackets; every other
  // name becomes a field reference.
  Node Operand() {
    Token t = tok_;
    switch (t.kind) {
      case Tok::LParen: {
        Advance();
        Node n = OrExpr();
        Expect(Tok::RParen, "')'");
        return n;
      }
      case Tok::Text:
        Advance();
        return std::make_unique<Literal>(Variant(t.text));
      case Tok::Number: {
        Advance();
        double v = 0;
        if (!TryStrToFloat(t.text, v)) FilterError("'" + t.text + "' is not a number");
        return std::make_unique<Literal>(Variant(v));
      }
      case Tok::Name:
        Advance();
        if (SameText(t.text, "NULL")) return std::make_unique<Literal>(Null());
        if (SameText(t.text, "TRUE")) return std::make_unique<Literal>(Variant(true));
        if (SameText(t.text, "FALSE")) return std::make_unique<Literal>(Variant(false));
        return std::make_unique<FieldRef>(t.text);
      case Tok::End: FilterError("the expression ends too early");
      default: FilterError("unexpected '" + t.text + "'");
    }
  }

  Lexer lexer_;
  Token tok_;
  int depth_ = 0;
};

}  // namespace

// Errors raise EDatabaseError prefixed "Invalid filter expression: "; an empty or blank text
// raises "the expression ends too early". A returned tree is never null.
std::unique_ptr<FilterExpression> FilterExpression::Parse(const AnsiString& text) { return Parser(text).Parse(); }

// When the whole filter is a bare field or literal, a record matches only if that value is the
// boolean true.
bool FilterExpression::Matches(const FieldReader& read, TFilterOptions options) const {
  return IsTrue(Evaluate(read, options));
}

}  // namespace platform::data_detail
