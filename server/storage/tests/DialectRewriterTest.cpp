// The module's SQL dialect, rewritten for each engine.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "server/storage/DialectRewriter.h"

namespace storage {
namespace {

// Column types the rewriter looks up. Text and Memo columns make a "+" a string join, while
// Integer and Float columns keep it an addition. Tables not listed here, such as T, U or CMSMF,
// leave their columns unknown.
Catalogue Columns() {
  return Catalogue{1,
                   {TableDef{"PALTE",
                             {{.name = "TE001", .type = ColumnType::Text, .size = 10, .key = true},
                              {.name = "TE002", .type = ColumnType::Text, .size = 8, .key = true},
                              {.name = "TE003", .type = ColumnType::Text, .size = 4, .key = true},
                              {.name = "TE006", .type = ColumnType::Memo},
                              {.name = "QTY", .type = ColumnType::Integer},
                              {.name = "FLAG", .type = ColumnType::Float}}},
                    TableDef{"CMSMV",
                             {{.name = "MV001", .type = ColumnType::Text, .size = 10, .key = true},
                              {.name = "MV002", .type = ColumnType::Text, .size = 20},
                              {.name = "MV007", .type = ColumnType::Integer}}}}};
}

// The catalogue is built once for all calls. The default company "Co_A" appears as co_a in the
// expected SQL, so the rewriter lower-cases it.
RewriteResult Rewrite(Engine engine, std::string_view sql, const std::string& company = "Co_A") {
  static const Catalogue catalogue = Columns();
  return DialectRewriter({engine, company, &catalogue}).Rewrite(sql);
}

struct Case {
  const char* name;
  const char* module;
  const char* sqlite;
  const char* postgres;  // nullptr: as for SQLite
};

// Each case pairs module SQL with its expected rewrite. Postgres differs only for GETDATE and for
// LIKE, where it adds ESCAPE '' unless the pattern names its own escape. A number column left of
// LIKE is turned into text: printf on SQLite, a double CAST on Postgres.
const Case kCases[] = {
    {"company prefix", "select MF001 from $$CMSMF CMSMF where MF001='RMB'",
     "select MF001 from co_a.CMSMF CMSMF where MF001='RMB'", nullptr},
    {"database prefix", "select count(*) from Halden..PALTZ PALTZ", "select count(*) from halden.PALTZ PALTZ",
     nullptr},
    {"TOP n", "select top 1 MF001 from $$CMSMF where MF001='x'",
     "select MF001 from co_a.CMSMF where MF001='x' LIMIT 1", nullptr},
    {"TOP (n) with ORDER BY", "SELECT TOP (5) * FROM T ORDER BY A", "SELECT * FROM T ORDER BY A LIMIT 5", nullptr},
    {"DISTINCT TOP", "SELECT DISTINCT TOP 2 A FROM T", "SELECT DISTINCT A FROM T LIMIT 2", nullptr},
    {"TOP in a sub-query", "SELECT A FROM T WHERE A = (SELECT TOP 1 A FROM T ORDER BY A DESC)",
     "SELECT A FROM T WHERE A = (SELECT A FROM T ORDER BY A DESC LIMIT 1)", nullptr},
    {"TOP before a comment and a semicolon", "SELECT TOP 1 A FROM T; -- last", "SELECT A FROM T LIMIT 1; -- last",
     nullptr},
    {"TOP and nolock", "select TOP 1 1 AS REC from JXJOBQUE(nolock) where JX001='C01'",
     "select 1 AS REC from JXJOBQUE where JX001='C01' LIMIT 1", nullptr},
    {"WITH (hints)", "SELECT A FROM T WITH (NOLOCK, ROWLOCK) WHERE B = 1", "SELECT A FROM T WHERE B = 1", nullptr},
    {"hint directly between names", "SELECT A FROM T(nolock)JOIN U ON 1=1", "SELECT A FROM T JOIN U ON 1=1", nullptr},
    {"quoted names", "SELECT [TE001], [my col], \"TE002\" FROM [PALTE]", "SELECT TE001, \"my col\", TE002 FROM PALTE",
     nullptr},
    {"national string", "SELECT A FROM T WHERE A = N'x'", "SELECT A FROM T WHERE A = 'x'", nullptr},
    {"ISNULL function", "SELECT ISNULL(QTY, 0) FROM T WHERE QTY ISNULL", "SELECT COALESCE(QTY, 0) FROM T WHERE QTY ISNULL",
     nullptr},
    {"GETDATE", "SELECT GETDATE( )", "SELECT strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime')",
     "SELECT to_char(LOCALTIMESTAMP, 'YYYY-MM-DD HH24:MI:SS')"},
    {"text columns joined", "WHERE PALTE.TE001+PALTE.TE002+PALTE.TE003 >= 'x'",
     "WHERE PALTE.TE001||PALTE.TE002||PALTE.TE003 >= 'x'", nullptr},
    {"aliased text column and literal", "SELECT A.MV002 + '-' FROM CMSMV A", "SELECT A.MV002 || '-' FROM CMSMV A",
     nullptr},
    {"numbers added", "SELECT QTY + 1, FLAG + QTY, A.MV007 + 2 FROM PALTE, CMSMV A",
     "SELECT QTY + 1, FLAG + QTY, A.MV007 + 2 FROM PALTE, CMSMV A", nullptr},
    {"literals joined", "SELECT 'a' + 'b'", "SELECT 'a' || 'b'", nullptr},
    {"text and number", "SELECT '5' + 3", "SELECT '5' + 3", nullptr},
    {"unknown columns", "SELECT X + Y, X + 'a'", "SELECT X + Y, X || 'a'", nullptr},
    {"next to arithmetic", "SELECT 'a' + QTY * 2, 2 - TE001 + 'a'", "SELECT 'a' + QTY * 2, 2 - TE001 + 'a'", nullptr},
    {"text functions", "SELECT SUBSTRING(TE002,1,4) + TE001, LEN(TE001) + 1, CAST(QTY AS VARCHAR(10)) + 'x'",
     "SELECT SUBSTRING(TE002,1,4) || TE001, LEN(TE001) + 1, CAST(QTY AS VARCHAR(10)) || 'x'", nullptr},
    {"parenthesised text", "SELECT ('a' + TE001) + TE002, ISNULL(TE006, '') + 'x'",
     "SELECT ('a' || TE001) || TE002, COALESCE(TE006, '') || 'x'", nullptr},
    {"LIKE pattern", "WHERE A LIKE 'x\\%' AND B NOT LIKE '%' + TE006 + '%'",
     "WHERE A LIKE 'x\\%' AND B NOT LIKE '%' || TE006 || '%'",
     "WHERE A LIKE 'x\\%' ESCAPE '' AND B NOT LIKE '%' || TE006 || '%' ESCAPE ''"},
    {"LIKE with its own escape", "WHERE A LIKE 'a!%' ESCAPE '!'", "WHERE A LIKE 'a!%' ESCAPE '!'", nullptr},
    {"number column before LIKE", "FROM PALTE P WHERE P.QTY like '3%' AND FLAG NOT LIKE '%5' AND TE001 LIKE '3%'",
     "FROM PALTE P WHERE (CASE WHEN P.QTY IS NULL THEN NULL ELSE printf('%.15g', P.QTY) END) like '3%' AND "
     "(CASE WHEN FLAG IS NULL THEN NULL ELSE printf('%.15g', FLAG) END) NOT LIKE '%5' AND TE001 LIKE '3%'",
     "FROM PALTE P WHERE CAST(CAST(P.QTY AS NUMERIC) AS TEXT) like '3%' ESCAPE '' AND CAST(CAST(FLAG AS NUMERIC) AS "
     "TEXT) NOT LIKE '%5' ESCAPE '' AND TE001 LIKE '3%' ESCAPE ''"},
    {"number column before LIKE with an escape", "WHERE CMSMV.MV007 LIKE '1\\%%' escape '\\' AND X LIKE 'a'",
     "WHERE (CASE WHEN CMSMV.MV007 IS NULL THEN NULL ELSE printf('%.15g', CMSMV.MV007) END) LIKE '1\\%%' escape "
     "'\\' AND X LIKE 'a'",
     "WHERE CAST(CAST(CMSMV.MV007 AS NUMERIC) AS TEXT) LIKE '1\\%%' escape '\\' AND X LIKE 'a' ESCAPE ''"},
    {"strings and comments untouched", "SELECT '$$T top 1 (nolock) a+b' /* $$X TOP 1 */ -- db..T",
     "SELECT '$$T top 1 (nolock) a+b' /* $$X TOP 1 */ -- db..T", nullptr},
};

TEST(DialectRewriterTest, RewritesTheModulesConstructsForEachEngine) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    for (Engine engine : {Engine::Sqlite, Engine::Postgres}) {
      RewriteResult r = Rewrite(engine, c.module);
      // A null postgres field means the SQLite text is expected on both engines.
      const char* expected = engine == Engine::Postgres && c.postgres ? c.postgres : c.sqlite;
      // ok is checked on its own so that a refusal prints its reason instead of only an empty sql.
      EXPECT_TRUE(r.ok) << EngineName(engine) << ": " << r.error;
      EXPECT_EQ(r.sql, expected) << EngineName(engine);
    }
  }
}

// Each refusal must name its cause. The test looks for the reason as a substring of the error, so
// rewording a message breaks it.
TEST(DialectRewriterTest, RefusesWhatItCannotRewrite) {
  struct Refusal {
    const char* name;
    std::string module;
    std::string company;
    const char* reason;
  } refusals[] = {
      {"TOP in a union", "SELECT TOP 1 A FROM T UNION SELECT B FROM U", "co_a", "compound"},
      {"TOP with its own LIMIT", "SELECT TOP 1 A FROM T LIMIT 5", "co_a", "own row limit"},
      {"TOP PERCENT", "SELECT TOP 10 PERCENT A FROM T", "co_a", "PERCENT"},
      {"TOP WITH TIES", "SELECT TOP 1 WITH TIES A FROM T ORDER BY A", "co_a", "WITH TIES"},
      {"TOP with a parameter", "SELECT TOP ? A FROM T", "co_a", "whole number"},
      {"TOP with an expression", "SELECT TOP 1.5 A FROM T", "co_a", "whole number"},
      {"$$ without a company", "SELECT * FROM $$CMSMF", "", "none is in use"},
      {"$$ without a table", "SELECT * FROM $$ WHERE 1=1", "co_a", "table name"},
      {"unterminated string", "SELECT 'abc", "co_a", "unterminated string"},
      {"unterminated comment", "SELECT 1 /* x", "co_a", "unterminated comment"},
      {"unterminated name", "SELECT [abc", "co_a", "unterminated quoted name"},
      {"unbalanced parentheses", "SELECT (1", "co_a", "unbalanced"},
      {"closing parenthesis first", "SELECT 1) + (2", "co_a", "unbalanced"},
      {"deep nesting", "SELECT " + std::string(101, '(') + "1" + std::string(101, ')'), "co_a", "too deeply"},
      {"NUL character", std::string("SELECT 1\0; DROP TABLE T", 24), "co_a", "NUL"},
      {"invalid company", "SELECT * FROM $$T", "co-a", "company"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    // Refusals are checked on SQLite only. The company is given per case: an empty company and
    // "co-a" test $$ with no company and with an invalid one.
    RewriteResult result = Rewrite(Engine::Sqlite, r.module, r.company);
    EXPECT_FALSE(result.ok) << result.sql;
    EXPECT_NE(result.error.find(r.reason), std::string::npos) << result.error;
  }
  // The nesting limit lies between 100 and 101 open parentheses: 100 pass here, while 101 above
  // are refused as too deeply nested.
  EXPECT_TRUE(Rewrite(Engine::Sqlite, "SELECT " + std::string(100, '(') + "1" + std::string(100, ')')).ok);
}

// Arbitrary token soup must give a statement or a reason, never a crash
// (the sanitizer build reads every byte this touches).
TEST(DialectRewriterTest, ArbitraryInputGivesAnAnswer) {
  // Fragments of every construct the rewriter handles, plus unterminated quotes, names and
  // comments, so random joins reach its error paths.
  const char* pieces[] = {"SELECT", " ", "TOP", "1", "(", ")", "$$", "T", "..", ".", "+", "'a'", "'", "[x", "]",
                          "nolock", "WITH", "ISNULL", "GETDATE", "LIKE", "CASE", "END", ",", "/*", "*/", "--",
                          "\n", "N", "\"", "-", "*", "UNION", "?", "FROM", "a", "||", ";", "\xE4\xB8"};
  // A fixed seed gives the same 3000 texts on every run, so a failure can be replayed.
  std::mt19937 random(20240101);
  for (int i = 0; i < 3000; ++i) {
    std::string sql;
    // Each text joins 0 to 39 pieces, so the empty text is among the inputs.
    int length = static_cast<int>(random() % 40);
    for (int k = 0; k < length; ++k) sql += pieces[random() % std::size(pieces)];
    for (Engine engine : {Engine::Sqlite, Engine::Postgres}) {
      RewriteResult r = Rewrite(engine, sql);
      // Either an ok result with no error or a refusal with a reason; anything else fails the
      // test.
      EXPECT_TRUE(r.ok ? r.error.empty() : !r.error.empty()) << sql;
    }
  }
}

// Long hostile texts are answered in time: no construct is looked at
// again for every later one.
TEST(DialectRewriterTest, LongTextsTakeLinearTime) {
  auto repeat = [](std::string_view piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
  };
  // Each text repeats one construct thousands of times: TOP, open CASE, additions ending in text,
  // nested COALESCE, long FROM lists, and LIKE with a joined pattern. Rescanning earlier
  // constructs for each later one would break the time bound.
  const std::string texts[] = {
      repeat("SELECT TOP 1 ", 20000),
      "SELECT " + repeat("CASE ", 50000) + "1",
      "SELECT " + repeat("A + ", 50000) + "'x'",
      "SELECT " + repeat("COALESCE((", 50) + "'a'" + repeat("), 'b') + 'c'", 50),
      "SELECT a FROM " + repeat("T x, ", 20000) + "U",
      repeat("SELECT a FROM T WHERE b LIKE 'x' + c AND ", 10000) + "1=1",
  };
  auto start = std::chrono::steady_clock::now();
  for (const std::string& text : texts) {
    RewriteResult r = Rewrite(Engine::Postgres, text);
    // Refusals count as answers here; only the time is under test.
    EXPECT_TRUE(r.ok || !r.error.empty());
  }
  // One bound covers all six texts together.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

}  // namespace
}  // namespace storage
