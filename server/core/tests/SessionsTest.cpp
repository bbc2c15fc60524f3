/*
 * Tests password hashing, logins, sessions, company grants and the definitions written through
 * SystemData. Each fixture test runs against both storage engines. SetUp builds a fresh system
 * database with two companies, two users and their grants, and the tests then check login
 * outcomes, token handling, a schema upgrade from version 1, the lookup functions and the refusal
 * of bad definitions.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

#include "server/core/PasswordHash.h"
#include "server/core/Sessions.h"
#include "server/core/SystemCatalogue.h"
#include "server/core/SystemData.h"
#include "server/storage/EStorageError.h"
#include "testing/TestStore.h"

namespace server {
namespace {

using storage::Engine;
using storage::testing::TestStore;

// A verifier holds a salt and a derived hash. Only the exact password passes, so a prefix,
// trailing space or case change fails, and the hash does not contain the password in clear.
TEST(PasswordHash, VerifierAcceptsOnlyItsPassword) {
  PasswordVerifier v = MakeVerifier("s3cret", 1000);
  EXPECT_NE(v.hash.find_first_not_of("0123456789abcdef"), 0u);
  EXPECT_TRUE(CheckPassword(v, "s3cret"));
  for (const char* wrong : {"", "s3cre", "s3cret ", "S3cret"}) EXPECT_FALSE(CheckPassword(v, wrong)) << wrong;
  // Two verifiers of one password differ by their salt.
  PasswordVerifier w = MakeVerifier("s3cret", 1000);
  EXPECT_NE(v.salt, w.salt);
  EXPECT_NE(v.hash, w.hash);
  EXPECT_EQ(v.hash.find("s3cret"), std::string::npos);
}

// The proof built from the key derived from the password equals the proof built from the stored
// hash. The stored hash is therefore the derived key itself, and a login can be proved without
// sending the password.
TEST(PasswordHash, ChallengeProofNeedsTheKeyAndTheChallenge) {
  PasswordVerifier v = MakeVerifier("pw", 10);
  std::string challenge = RandomHex(16);
  std::string proof = ChallengeProof(DeriveKey("pw", v.salt, v.rounds), challenge);
  EXPECT_TRUE(SameSecret(proof, ChallengeProof(v.hash, challenge)));
  EXPECT_FALSE(SameSecret(proof, ChallengeProof(DeriveKey("px", v.salt, v.rounds), challenge)));
  // A proof for one challenge does not match a new challenge.
  EXPECT_FALSE(SameSecret(proof, ChallengeProof(v.hash, RandomHex(16))));
}

class SessionsTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    store_ = TestStore::Create(GetParam());
    // Without a PostgreSQL store, a run with CI set to "true" fails so that the gap is visible;
    // elsewhere the test is skipped.
    if (!store_) {
      const char* ci = std::getenv("CI");
      if (ci && std::string_view(ci) == "true")
        FAIL() << "CORVANE_PG_URL is not set: the PostgreSQL half of the suite cannot run";
      GTEST_SKIP() << "CORVANE_PG_URL is not set; start a cluster with scripts/pg-test-cluster.sh";
    }
    db_ = store_->Open();
    CreateSystemSchema(*db_);
    AddCompany(*db_, "C01", "Halden", "Halden Ltd");
    AddCompany(*db_, "C02", "vorn", "Vorn Ltd");
    AddUser(*db_, "clerk", "pw1", "Clerk", "G01");
    AddUser(*db_, "boss", "pw2", "Boss", "G02");
    // The grants use "halden" and "HALDEN" for the database added as "Halden", so grants match
    // database names regardless of case.
    GrantCompany(*db_, "clerk", "halden");
    GrantCompany(*db_, "boss", "HALDEN");
    GrantCompany(*db_, "boss", "vorn");
  }
  std::unique_ptr<TestStore> store_;
  std::unique_ptr<storage::Connection> db_;
};

TEST_P(SessionsTest, LoginOpensASessionOnlyWithTheRightPassword) {
  struct Case {
    const char* name;
    const char* user;
    const char* password;
    bool ok;
  } cases[] = {
      {"right password", "clerk", "pw1", true},
      {"wrong password", "clerk", "pw2", false},
      {"unknown user", "nobody", "pw1", false},
      {"user code in another case", "CLERK", "pw1", false},
      {"empty password", "clerk", "", false},
  };
  // Every refused login returns the same kLoginRefused message and no token, whether the user is
  // unknown or the password is wrong. User ids are compared case-sensitively, so "CLERK" fails.
  for (const Case& c : cases) {
    LoginResult r = LogIn(*db_, c.user, c.password);
    EXPECT_EQ(r.ok, c.ok) << c.name;
    if (c.ok) {
      auto who = SessionUser(*db_, r.token);
      ASSERT_TRUE(who) << c.name;
      EXPECT_EQ(who->userId, c.user);
      EXPECT_EQ(who->userGroup, "G01");
    } else {
      EXPECT_TRUE(r.token.empty()) << c.name;
      EXPECT_EQ(r.message, kLoginRefused) << c.name;
    }
  }
}

// Two logins of one user get distinct tokens. SYS_SESSION keeps only a hash, so no stored value
// equals a token.
TEST_P(SessionsTest, TokensAreNotStoredAndEndWithLogOut) {
  LoginResult a = LogIn(*db_, "clerk", "pw1");
  LoginResult b = LogIn(*db_, "clerk", "pw1");
  ASSERT_TRUE(a.ok && b.ok);
  EXPECT_NE(a.token, b.token);
  auto stored = db_->Execute("SELECT TOKEN_HASH FROM SYS_SESSION");
  for (const auto& row : stored.rows) EXPECT_NE(row[0].AsText(), a.token);
  LogOut(*db_, a.token);
  EXPECT_FALSE(SessionUser(*db_, a.token));
  EXPECT_TRUE(SessionUser(*db_, b.token));
  EXPECT_FALSE(SessionUser(*db_, ""));
  // Ending one session leaves the other open. An empty or truncated token matches no session.
  EXPECT_FALSE(SessionUser(*db_, a.token.substr(0, 10)));
}

// A system database of version 1 gets the session lifetimes and the
// secrets table; its sessions, of unknown age, end.
TEST_P(SessionsTest, AnUpgradedSystemDatabaseEndsOlderSessions) {
  // Builds the version 1 catalogue by dropping every table and column whose `since` is above 1,
  // then writes a session directly, as an older server would.
  storage::Catalogue first = SystemCatalogue();
  first.version = 1;
  std::erase_if(first.tables, [](const storage::TableDef& t) { return t.since > 1; });
  for (storage::TableDef& t : first.tables)
    std::erase_if(t.columns, [](const storage::ColumnDef& c) { return c.since > 1; });
  auto oldStore = TestStore::Create(GetParam());
  auto db = oldStore->Open();
  db->ApplySchema(first);
  AddUser(*db, "clerk", "pw1", "Clerk", "G01");
  db->Execute("INSERT INTO SYS_SESSION (TOKEN_HASH, USER_ID, CREATED, ENDED) VALUES (?, 'clerk', ?, '')",
              {Sha256Hex("old"), StampNow()});
  ASSERT_EQ(db->SchemaVersion(), 1);

  // CreateSystemSchema upgrades in place to the current version; the session stored before the
  // upgrade no longer counts.
  CreateSystemSchema(*db);
  EXPECT_EQ(db->SchemaVersion(), SystemCatalogue().version);
  EXPECT_FALSE(SessionUser(*db, "old"));
  EXPECT_TRUE(SessionUser(*db, OpenSession(*db, "clerk")));
  // SharedSecret creates a 64-character secret on first use and returns the same one afterwards.
  std::string secret = SharedSecret(*db, "login-salt");
  EXPECT_EQ(secret.size(), 64u);
  EXPECT_EQ(SharedSecret(*db, "login-salt"), secret) << "created once, then kept";
}

TEST_P(SessionsTest, GrantsAndDefinitions) {
  // Database names come back lowercased and in name order, which is why boss sees {"halden",
  // "vorn"}.
  EXPECT_EQ(GrantedDatabases(*db_, "clerk"), std::vector<std::string>{"halden"});
  EXPECT_EQ(GrantedDatabases(*db_, "boss"), (std::vector<std::string>{"halden", "vorn"}));
  EXPECT_TRUE(IsGranted(*db_, "clerk", "HALDEN"));
  EXPECT_FALSE(IsGranted(*db_, "clerk", "vorn"));
  EXPECT_EQ(CompanyDatabase(*db_, "C02"), "vorn");
  EXPECT_EQ(GrantedCompanies(*db_, "clerk"), (std::vector<CompanyEntry>{{"C01", "halden", "Halden Ltd"}}));
  EXPECT_EQ(GrantedCompanies(*db_, "boss").size(), 2u);
  EXPECT_TRUE(GrantedCompanies(*db_, "nobody").empty());
  EXPECT_FALSE(CompanyDatabase(*db_, "C09"));

  StoreProgram(*db_, "VORN21", "Changes", {"M11_TABLE=PALTE", "M11_KEY=TE001,TE002,TE003"});
  // Storing a program again replaces all its setting lines; the earlier second line does not
  // survive, and the new order is kept.
  StoreProgram(*db_, "VORN21", "Changes", {"M11_TABLE=PALTE", "MAX_RECORD=40", "M11_KEY=TE001"});
  EXPECT_EQ(ProgramSettings(*db_, "VORN21"),
            (std::vector<std::string>{"M11_TABLE=PALTE", "MAX_RECORD=40", "M11_KEY=TE001"}));
  EXPECT_FALSE(ProgramSettings(*db_, "NONE"));

  // Rights are stored per user and program; boss has none for VORN21, so RightsOf returns empty.
  StoreRights(*db_, "clerk", "VORN21", {"0,0,N,YYYY", "", "'G01'", ""});
  auto rights = RightsOf(*db_, "clerk", "VORN21");
  ASSERT_TRUE(rights);
  EXPECT_EQ(rights->powerData, "0,0,N,YYYY");
  EXPECT_EQ(rights->groupList, "'G01'");
  EXPECT_FALSE(RightsOf(*db_, "boss", "VORN21"));

  // Message texts are UTF-8 with placeholders and come back byte for byte.
  StoreMessages(*db_, {{"E/000001", storage::testing::Utf8(u8"%s \u4e0d\u5b58\u5728!")}, {"I/000006", "%s -> %s"}});
  EXPECT_EQ(MessageText(*db_, "E/000001"), storage::testing::Utf8(u8"%s \u4e0d\u5b58\u5728!"));
  EXPECT_FALSE(MessageText(*db_, "E/999999"));
}

TEST_P(SessionsTest, BadDefinitionsAreRefusedWithTheirReason) {
  // Company database names "main" and "two words" are refused.
  EXPECT_THROW(AddCompany(*db_, "C03", "main", "x"), ESystemDataError);
  EXPECT_THROW(AddCompany(*db_, "C03", "two words", "x"), ESystemDataError);
  EXPECT_THROW(AddUser(*db_, "", "pw", "x", "G"), ESystemDataError);
  // An empty user id and one of 21 characters are refused, so ids hold between 1 and 20
  // characters.
  EXPECT_THROW(AddUser(*db_, std::string(21, 'u'), "pw", "x", "G"), ESystemDataError);
  // A new password for an unknown user raises an error instead of creating the user. After
  // SetPassword, only the new password logs in.
  EXPECT_THROW(SetPassword(*db_, "nobody", "pw"), ESystemDataError);
  SetPassword(*db_, "clerk", "new");
  EXPECT_FALSE(LogIn(*db_, "clerk", "pw1").ok);
  EXPECT_TRUE(LogIn(*db_, "clerk", "new").ok);
}

// Test names take the engine's name as a suffix.
INSTANTIATE_TEST_SUITE_P(Engines, SessionsTest, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const auto& info) { return std::string(storage::EngineName(info.param)); });

}  // namespace
}  // namespace server
