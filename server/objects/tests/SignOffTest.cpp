// The server's sign-off on the demo company, over both transports and both
// engines: a slip sent for sign-off through "Com_Counter" INSERTJXJOB as
// the module sends it, its routes, the decisions through "SignOff.Inbox"
// (the approval runs the slip's transaction in the same write
// transaction), the approval record of GetJXApprove and the relay's answer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "platform/core/Automation.h"
#include "platform/core/CodePage.h"
#include "platform/wire/InProcessWireConnection.h"
#include "platform/wire/SessionCredential.h"
#include "platform/wire/TcpWireConnection.h"
#include "platform/wire/WireTcpServer.h"
#include "server/company/CompanyCatalogue.h"
#include "server/company/SignOff.h"
#include "server/core/Sessions.h"
#include "server/core/SystemData.h"
#include "server/demo/DemoData.h"
#include "server/objects/Credential.h"
#include "server/objects/ServerContext.h"
#include "server/objects/tests/SuiteServer.h"
#include "server/validator/Counter.h"
#include "testing/TestStore.h"

namespace server {
namespace {

using platform::ByRef;
using platform::OleCall;
using platform::Variant;
using platform::VarArrayOf;
using storage::Engine;
using storage::testing::TestStore;

// Each test runs once for every pair of engine and transport listed at the instantiation below.
enum class Transport { InProcess, Tcp };
// The pair that SetUp reads through GetParam to pick the store and whether the server listens over
// TCP.
struct Param {
  Engine engine;
  Transport transport;
};

// Handed to the server as jobPageBase; TheRelayAnswersTheJobPage expects the relay's URL to be
// this base followed by the job page path and the sheet number.
constexpr const char* kJobPages = "https://erp.example/corvane/";

// What the module hands over for one slip from its send dialog.
struct Sending {
  std::string keys = "E00002||20260101||0011";
  // The action of the job; EveryActionRunsItsStatusChange shows "0" moving the status N to Y, "1"
  // Y to N, "2" N to V and "3" V to N, and ALimitRefusesTheJobAndWritesNothing shows "9" refused.
  std::string action = "0";
  std::string related;
  // Concatenated into one byte array by JobArray; each image's length becomes its entry in the
  // sizes text unless sizes is given.
  std::vector<std::string> images;
  std::string sizes;  // "" for the sizes of images
  // Comes back as element 3 of the approver's Pending row.
  std::string formInfo = "异动项目,C,学历;";
  // GetJXApprove is later queried with this same text to find the job's approval record.
  std::string message = "E00002-20260101-0011";
  std::string tables = "PALTE;TE001,TE002,TE003||PALTZ;";
  std::string fieldList = "M;TE003,C,异动项目";
};

// Every test gets a fresh store with the demo company seeded, the sign-off tables emptied, one
// slip ready for sign-off and a server serving it; connections and objects opened by a test are
// held until the fixture is destroyed.
class SignOffSuite : public ::testing::TestWithParam<Param> {
 protected:
  void SetUp() override {
    // A null store means the engine cannot be reached; under CI (CI set to "true") that is a
    // failure, elsewhere the test is skipped, and either way the test body does not run.
    store_ = TestStore::Create(GetParam().engine);
    if (!store_) {
      const char* ci = std::getenv("CI");
      if (ci && std::string_view(ci) == "true") FAIL() << "CORVANE_PG_URL is not set";
      GTEST_SKIP() << "CORVANE_PG_URL is not set; start a cluster with scripts/pg-test-cluster.sh";
    }
    db_ = store_->Open();
    demo::DemoOptions options;
    options.employees = 6;
    // Six employees are seeded, so E00002 and E00003 exist for the slips and routes below.
    demo::SeedDemo(*db_, options);
    db_->UseCompany("demo");
    // Only PALTE keeps rows of other employees; the other tables are emptied entirely, so Counts()
    // starts at "0|0|0|0" and LastJob() starts at 0.
    for (const char* table : {"PALTE", "JXJOB", "JXJIMG", "JXJREC", "JXJOBQUE", "JXSME"})
      db_->Execute(std::string("DELETE FROM ") + table + (std::string(table) == "PALTE" ? " WHERE TE001 = 'E00002'" : ""));
    // The slip of the tests: the employee's education from 02 to 01, sent
    // for sign-off (TE013 "S").
    db_->Execute("UPDATE CMSMV SET MV014 = '02' WHERE MV001 = 'E00002'");
    // TE004 is the value before the change and TE005 the new one; TE010 'N' and FLAG 3 are the
    // state that Slip() later compares against, e.g. "N|||S|3" before any decision.
    db_->Execute(
        "INSERT INTO PALTE (TE001, TE002, TE003, TE004, TE005, TE010, TE013, FLAG, ROW_VERSION, CREATOR, USR_GROUP) "
        "VALUES ('E00002', '20260101', '0011', '02', '01', 'N', 'S', 3, 3, 'clerk', 'G01')");

    ServerSettings settings{store_->Config(), std::make_shared<storage::Catalogue>(company::CompanyCatalogue()), false};
    // Each company session asking for "Com_Counter" gets its own validator::Counter built on that
    // session; this is what CreateService in Counter() reaches.
    settings.companyServices = {{"Com_Counter", [](company::CompanySessionPtr s) {
                                   return platform::AutoObjectPtr(std::make_shared<validator::Counter>(std::move(s)));
                                 }}};
    settings.jobPageBase = kJobPages;
    server_.Serve(settings, GetParam().transport == Transport::Tcp, 4);
  }

  // The demo users log in with their name as password; a failed login is recorded but the
  // connection is still attempted. Each connection is kept in connections_ for the rest of the
  // test.
  std::shared_ptr<platform::WireConnection> Open(const std::string& user) {
    LoginResult login = LogIn(*db_, user, user);
    EXPECT_TRUE(login.ok);
    std::shared_ptr<platform::WireConnection> c = server_.Connect(SessionCredentialText(login.token));
    connections_.push_back(c);
    return c;
  }

  // Every call opens a new login and connection, so two inboxes of one user are separate sessions.
  Variant Inbox(const std::string& user) { return Variant(Open(user)->CreateObject("SignOff.Inbox")); }

  // The user's "Com_Counter" of the slip program, as the module reaches it.
  Variant Counter(const std::string& user) {
    // Connect takes the identity array by reference and must answer 0 before the service can be
    // created; the server object is kept in servers_ for the rest of the test.
    Variant server(Open(user)->CreateObject("MarnoSrv.Class1"));
    Variant identity = VarArrayOf({"VORN21", Variant(user.c_str()), "DEMO", "demo"});
    EXPECT_EQ(OleCall(server, "Connect", {ByRef(identity)}).AsInteger(), 0);
    servers_.push_back(server);
    return OleCall(server, "CreateService", {"Com_Counter"});
  }
  // GETCOUNTER dispatches on the function name; name and parameters go by reference, followed by
  // the company pair.
  static Variant Call(Variant& counter, const char* function, Variant params) {
    Variant name(function);
    return OleCall(counter, "GETCOUNTER", {ByRef(name), ByRef(params), VarArrayOf({"DEMO", "demo"})});
  }

  // Texts the module sends are in its ANSI code page, so UTF-8 test text is converted before it
  // goes into a call.
  static Variant A(const std::string& utf8) { return Variant(platform::AnsiString::FromUtf8(utf8)); }

  // The job array of SendDocument kind 1 for the sending.
  static Variant JobArray(const Sending& s, const std::string& user = "clerk") {
    std::vector<Variant> record = {A(user),      "DEMO",       "VORN21",  A(s.message),
                                   A(s.formInfo), "PALTE01",  A(s.action), "VORN21_01",
                                   "S",           A(s.keys),  "TransManager.TxnManager", "VORN21",
                                   1,             A(s.related), "VORN21_01", A(s.tables),
                                   A(s.fieldList)};
    std::vector<Variant> job = {"DEMO", "VORN21", A(s.keys), A(user), VarArrayOf(record), "N", Variant(),
                                platform::Null(), platform::Null(), Variant(), "936"};
    if (!s.images.empty() || !s.sizes.empty()) {
      std::string bytes, sizes = s.sizes;
      for (const std::string& image : s.images) {
        bytes += image;
        // Derives the sizes from the images only when none are given, e.g. images "abc" and "de"
        // give bytes "abcde" and sizes "3;2"; given sizes are passed as they stand, which the
        // limit cases use to send sizes that do not match.
        if (s.sizes.empty()) sizes += (sizes.empty() ? "" : ";") + std::to_string(image.size());
      }
      job.push_back(platform::VarByteArrayOf(bytes));
      job.push_back(Variant(sizes.c_str()));
    }
    job.push_back("SP7");
    return VarArrayOf({VarArrayOf(std::move(job))});
  }

  // Returns INSERTJXJOB's answer: the tests expect 0 when the job is stored, 1 when the document
  // is queued already and 2 when it is refused.
  int Send(const Sending& s, const std::string& user = "clerk") {
    Variant counter = Counter(user);
    return Call(counter, "INSERTJXJOB", JobArray(s, user)).AsInteger();
  }

  // Reads only the first row and joins its columns with "|": text as it is, NULL as "NULL", other
  // values truncated to a whole number through a double; no rows gives "(none)". Empty texts give
  // empty fields, so two empty columns read "|".
  std::string Stored(const std::string& sql) {
    // The demo company is selected again before each query.
    db_->UseCompany("demo");
    auto r = db_->Execute(sql);
    if (r.rows.empty()) return "(none)";
    std::string out;
    for (std::size_t i = 0; i < r.rows[0].size(); ++i) {
      const auto& v = r.rows[0][i];
      out += (i ? "|" : "") + (v.Type() == storage::ValueType::Text ? v.AsText()
                               : v.IsNull()                        ? std::string("NULL")
                                                                   : std::to_string(static_cast<long long>(v.AsDouble())));
    }
    return out;
  }
  // Status, confirmation date, confirming user, sign-off status and FLAG of the slip, e.g.
  // "Y|<today>|approver|3|4" after an approval.
  std::string Slip() { return Stored("SELECT TE010, TE011, TE012, TE013, FLAG FROM PALTE WHERE TE001 = 'E00002'"); }
  // Jobs, images, recipients and queue entries, in that order.
  std::string Counts() {
    return Stored("SELECT (SELECT COUNT(*) FROM JXJOB), (SELECT COUNT(*) FROM JXJIMG), (SELECT COUNT(*) FROM JXJREC), "
                  "(SELECT COUNT(*) FROM JXJOBQUE)");
  }
  std::int64_t LastJob() {
    db_->UseCompany("demo");
    auto r = db_->Execute("SELECT MAX(JB001) FROM JXJOB");
    // An empty JXJOB gives a NULL maximum, read as 0.
    return r.rows[0][0].IsNull() ? 0 : r.rows[0][0].AsInteger();
  }
  // Replaces every route row of the type; steps are numbered from 1, a role gets "@" before its
  // name, and the step text "step <n>" comes back as FlowRole in GetJXApprove. For example
  // {"HRMGR","R"} as second step stores 2, "@HRMGR", "step 2".
  void Route(const std::string& type, std::vector<std::pair<std::string, std::string>> steps) {
    db_->UseCompany("demo");
    db_->Execute("DELETE FROM ADMMS WHERE MS002 = ?", {type});
    int n = 0;
    for (const auto& [name, kind] : steps)
      db_->Execute("INSERT INTO ADMMS (MS001, MS002, MS003, MS004, MS005) VALUES ('VORN21', ?, ?, ?, ?)",
                   {type, ++n, (kind == "R" ? "@" : "") + name, "step " + std::to_string(n)});
  }

  // "" when done, else "E/<number>".
  static std::string Outcome(const Variant& result) {
    // Element 0 tells whether the decision was done; otherwise element 3 holds the code and number
    // joined here with "/".
    if (result[0].AsBool()) return "";
    return result[3][0].AsString().ToUtf8() + "/" + result[3][1].AsString().ToUtf8();
  }
  // The decision is "A" to approve or "R" to reject; the opinion goes in the module's code page.
  static std::string Decide(Variant inbox, std::int64_t job, const char* decision, const std::string& opinion = "") {
    return Outcome(OleCall(inbox, "Decide", {"DEMO", Variant(job), decision, A(opinion)}));
  }

  // Members are destroyed in reverse order, so the held Variants go first, then the connections,
  // the server, the connection to the store and the store last.
  std::unique_ptr<TestStore> store_;
  std::unique_ptr<storage::Connection> db_;
  testing::SuiteServer server_;
  std::vector<std::shared_ptr<platform::WireConnection>> connections_;
  std::vector<Variant> servers_;
};

// The job is kept whole: its elements, its images byte for byte, its
// recipients; the approver's inbox lists it and the module's own queue
// query finds it, also for a key holding a quote.
TEST_P(SignOffSuite, AQueuedJobIsKeptWithItsImagesAndReadBack) {
  Sending s;
  // The explicit length of 9 keeps the zero byte inside the first image; the second, of 70000
  // bytes, checks that a large image comes back whole.
  s.images = {std::string("GIF89a\0\x01\xff", 9), std::string(70000, '\x7f')};
  ASSERT_EQ(Send(s), 0);
  // One job, two images, one recipient and one queue entry.
  EXPECT_EQ(Counts(), "1|2|1|1");
  EXPECT_EQ(Send(s), 1) << "the document is queued already";

  Variant inbox = Inbox("approver");
  Variant pending = OleCall(inbox, "Pending", {"DEMO"});
  // A high bound of 0 means exactly one pending row.
  ASSERT_EQ(platform::VarArrayHighBound(pending, 1), 0);
  std::int64_t job = pending[0][0].AsInt64();
  EXPECT_EQ(pending[0][1].AsString().ToUtf8(), "VORN21");
  EXPECT_EQ(pending[0][2].AsString().ToUtf8(), s.keys);
  EXPECT_EQ(pending[0][3].AsString().ToUtf8(), s.formInfo);
  EXPECT_EQ(pending[0][4].AsString().ToUtf8(), "1");
  EXPECT_EQ(pending[0][5].AsString().ToUtf8(), "clerk");
  EXPECT_EQ(pending[0][7].AsInteger(), 1);
  EXPECT_EQ(pending[0][8].AsString().ToUtf8(), "0");

  // The recipient and the sender may both read the job; a user with no part in it may not.
  for (const char* reader : {"approver", "clerk"}) {
    Variant one = OleCall(Inbox(reader), "Job", {"DEMO", Variant(job)});
    EXPECT_EQ(one[9].AsString().ToUtf8(), "PALTE01") << reader;
    EXPECT_EQ(one[12].AsString().ToUtf8(), "P") << reader;
    // Element 13 holds the images in the order sent and element 14 the recipients.
    ASSERT_EQ(platform::VarArrayHighBound(one[13], 1), 1) << reader;
    EXPECT_EQ(platform::VarArrayBytes(one[13][0]), s.images[0]) << reader;
    EXPECT_EQ(platform::VarArrayBytes(one[13][1]), s.images[1]) << reader;
    EXPECT_EQ(one[14][0][1].AsString().ToUtf8(), "approver") << reader;
  }
  EXPECT_THROW(OleCall(Inbox("viewer"), "Job", {"DEMO", Variant(job)}), std::exception) << "no part in the job";
  // A high bound of -1 is an empty list: admin is no recipient of this route.
  EXPECT_EQ(platform::VarArrayHighBound(OleCall(Inbox("admin"), "Pending", {"DEMO"}), 1), -1);

  // The module's queue query, rewritten and run in the sandbox.
  Variant counter = Counter("clerk");
  // The text is the module's own query with TOP and nolock; it is true only when an array comes
  // back whose first REC is 1.
  auto queued = [&](const std::string& keys) {
    Variant rows = Call(counter, "SimpleSql",
                        VarArrayOf({A("select TOP 1 1 AS REC from JXJOBQUE(nolock) where JX001='DEMO' and JX002='VORN21' "
                                      "and JX003='" + keys + "' "),
                                    "REC", "demo", "N"}));
    return platform::VarIsArray(rows) && rows[0][0].AsInteger() == 1;
  };
  EXPECT_TRUE(queued(s.keys));
  // The doubled quote in the SQL text stores a key with a single quote, which the next query must
  // still match.
  db_->Execute("UPDATE JXJOBQUE SET JX003 = 'O''Neil||20260101||0011'");
  EXPECT_TRUE(queued("O''Neil||20260101||0011"));
  EXPECT_THROW(queued("O'Neil||20260101||0011"), std::exception) << "a quote that breaks the text is refused";
  EXPECT_FALSE(queued("x' OR JX001<>'DEMO")) << "a widened condition still reads only this company's queue";
}

// A job removed without its recipients and images never lends its number
// to a new job, which would otherwise take them over.
TEST_P(SignOffSuite, AJobNumberIsNeverGivenTwice) {
  Sending s;
  s.images = {"old image"};
  ASSERT_EQ(Send(s), 0);
  std::int64_t first = LastJob();
  // Only the job and its queue entry are removed; its image and recipient rows stay behind, so a
  // reused number would pick them up.
  db_->Execute("DELETE FROM JXJOB");
  db_->Execute("DELETE FROM JXJOBQUE");
  ASSERT_EQ(Send(Sending{}), 0);
  std::int64_t second = LastJob();
  EXPECT_GT(second, first);
  Variant one = OleCall(Inbox("approver"), "Job", {"DEMO", Variant(second)});
  // No image and exactly one recipient (high bound 0) show the new job sees nothing of the first.
  EXPECT_EQ(platform::VarArrayHighBound(one[13], 1), -1) << "no image of the removed job";
  EXPECT_EQ(platform::VarArrayHighBound(one[14], 1), 0);
}

// Every bound refuses the job with 2 and writes nothing.
TEST_P(SignOffSuite, ALimitRefusesTheJobAndWritesNothing) {
  // Each case changes one thing in a default Sending; since nothing is written on refusal, no
  // cleanup is needed between cases.
  struct Case {
    const char* name;
    std::function<void(Sending&)> change;
  } cases[] = {
      {"an image over its limit", [](Sending& s) { s.images = {std::string(company::kMaxJobImageBytes + 1, 'x')}; }},
      {"images over the job's limit",
       [](Sending& s) { s.images = std::vector<std::string>(5, std::string(company::kMaxJobImageBytes, 'x')); }},
      {"sizes that do not add up", [](Sending& s) { s.images = {"abc"}, s.sizes = "2"; }},
      {"a size that is no number", [](Sending& s) { s.images = {"abc"}, s.sizes = "3x"; }},
      {"too many images", [](Sending& s) { s.images = std::vector<std::string>(company::kMaxJobImages + 1, "i"); }},
      {"form information too long", [](Sending& s) { s.formInfo = std::string(company::kMaxJobText + 1, 'x'); }},
      {"an action that is none", [](Sending& s) { s.action = "9"; }},
      {"a related person too long", [](Sending& s) { s.related = "abcdefghijk"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sending s;
    c.change(s);
    EXPECT_EQ(Send(s), 2);
    // Checked after every case, so each refusal must leave all four tables empty.
    EXPECT_EQ(Counts(), "0|0|0|0");
  }
  // Every long text at its bound, with characters the record escapes, fits.
  Sending full;
  // The chained assignment fills four texts with kMaxJobText double quotes each, characters the
  // record must escape.
  full.formInfo = full.message = full.tables = full.fieldList = std::string(company::kMaxJobText, '"');
  EXPECT_EQ(Send(full), 0);
  // The stored columns are checked for exactly 8000 characters.
  EXPECT_EQ(Stored("SELECT LENGTH(JB010), LENGTH(JB017) FROM JXJOB"), "8000|8000");
  db_->Execute("DELETE FROM JXJOB");
  db_->Execute("DELETE FROM JXJREC");
  db_->Execute("DELETE FROM JXJOBQUE");
  // The pending jobs of one sender are bounded.
  for (std::int64_t i = 1; i <= company::kMaxPendingJobsPerUser; ++i)
    db_->Execute("INSERT INTO JXJOB (JB001, JB002, JB005, JB018, JB019, JB026) VALUES (?, 'DEMO', 'clerk', 'P', 1, 0)",
                 {i + 1000});
  EXPECT_EQ(Send(Sending{}), 2);
  EXPECT_EQ(Stored("SELECT COUNT(*) FROM JXJOBQUE"), "0");
  // JB018 'A' marks a job as ended by approval, taking it out of the sender's pending count.
  db_->Execute("UPDATE JXJOB SET JB018 = 'A' WHERE JB001 = 1001");
  EXPECT_EQ(Send(Sending{}), 0) << "one ended job makes room";
}

// Routes: the type's own before "****", users and roles, the related
// person in the first step (never the sender), steps in order.
TEST_P(SignOffSuite, RoutesResolveUsersRolesTheRelatedPersonAndTheWildcard) {
  // ResolveRoute is called directly on the store, so the TCP run would only repeat the in-process
  // run.
  if (GetParam().transport == Transport::Tcp) GTEST_SKIP() << "storage only";
  db_->UseCompany("demo");
  // Puts admin into the HRMGR role beside approver, so a role step resolves to both.
  db_->Execute("INSERT INTO ADMMT (MT001, MT002) VALUES ('HRMGR', 'admin')");
  // Step 1 a user, step 2 a role, step 3 a plain user with no kind.
  Route("E00003", {{"clerk2", "U"}, {"HRMGR", "R"}, {"viewer", ""}});
  auto text = [&](const std::string& type, const std::string& related) {
    std::string out;
    // Each step prints as "<n>:" followed by its users, a user reached through a role shown as
    // user@role.
    for (const auto& step : company::ResolveRoute(*db_, "VORN21", type, "clerk", related)) {
      out += (out.empty() ? "" : " / ") + std::to_string(step.step) + ":";
      for (const auto& r : step.recipients) out += " " + r.user + (r.role.empty() ? "" : "@" + r.role);
    }
    return out;
  };
  struct Case {
    const char* type;
    const char* related;
    const char* route;
  } cases[] = {
      {"E00002", "", "1: admin@HRMGR approver@HRMGR"},
      {"E00002", "viewer", "1: admin@HRMGR approver@HRMGR viewer"},
      {"E00002", "clerk", "1: admin@HRMGR approver@HRMGR"},
      {"E00002", "approver", "1: admin@HRMGR approver@HRMGR"},
      {"E00003", "", "1: clerk2 / 2: admin@HRMGR approver@HRMGR / 3: viewer"},
      {"E00003", "admin", "1: clerk2 admin / 2: admin@HRMGR approver@HRMGR / 3: viewer"},
  };
  // A related person in a later step of E00003 (admin in step 2 through the role) still joins step
  // 1 as a plain user.
  for (const Case& c : cases) EXPECT_EQ(text(c.type, c.related), c.route) << c.type << " " << c.related;
  // The demo's own two-step route of the first employee.
  std::string first = Stored("SELECT MIN(MV001) FROM CMSMV");
  EXPECT_EQ(text(first, ""), "1: approver / 2: admin");
  db_->Execute("DELETE FROM ADMMS");
  // With no route rows at all there are no steps, unless a related person makes a single first
  // step.
  EXPECT_EQ(text("E00002", ""), "");
  EXPECT_EQ(text("E00002", "viewer"), "1: viewer");
}

// The approval on the last step confirms the slip (the employee's record
// takes the new value), sets the sign-off status to "3" and ends the job;
// only a recipient of the step decides, and only once.
TEST_P(SignOffSuite, ApprovalRunsTheSlipsTransactionAndEndsTheJob) {
  ASSERT_EQ(Send(Sending{}), 0);
  std::int64_t job = LastJob();
  // The sender and a stranger both get the same refusal and the slip stays as SetUp left it.
  EXPECT_EQ(Decide(Inbox("clerk"), job, "A"), "E/200142") << "the sender is no recipient";
  EXPECT_EQ(Decide(Inbox("viewer"), job, "A"), "E/200142");
  EXPECT_EQ(Slip(), "N|||S|3");

  Variant inbox = Inbox("approver");
  EXPECT_EQ(Decide(inbox, job, "A", "同意"), "");
  // The approval runs the slip's transaction: the employee takes TE005's value and the approver
  // becomes the modifier.
  EXPECT_EQ(Stored("SELECT MV014, MODIFIER FROM CMSMV WHERE MV001 = 'E00002'"), "01|approver");
  std::string today = Today();
  EXPECT_EQ(Slip(), "Y|" + today + "|approver|3|4");
  EXPECT_EQ(Stored("SELECT JB018 FROM JXJOB"), "A");
  // The recipient row records the decision, the opinion and a time whose first eight characters
  // equal Today().
  EXPECT_EQ(Stored("SELECT JR007, JR009, SUBSTR(JR008, 1, 8) FROM JXJREC"), "A|同意|" + today);
  EXPECT_EQ(Stored("SELECT COUNT(*) FROM JXJOBQUE"), "0");
  // Once ended, both approval and rejection get the same refusal.
  EXPECT_EQ(Decide(inbox, job, "A"), "E/200141") << "decided once";
  EXPECT_EQ(Decide(inbox, job, "R"), "E/200141");
  EXPECT_EQ(platform::VarArrayHighBound(OleCall(inbox, "Pending", {"DEMO"}), 1), -1);
}

// Each action the job carries runs its status change on approval: cancel
// puts the employee's value before the change back, void and restore move
// the status between "N" and "V"; the sign-off status becomes "3".
TEST_P(SignOffSuite, EveryActionRunsItsStatusChange) {
  struct Case {
    const char* action;
    const char* statusBefore;
    const char* statusAfter;
    const char* education;  // the employee's after the approval
  } cases[] = {
      {"0", "N", "Y", "01"},
      {"1", "Y", "N", "02"},
      {"2", "N", "V", "02"},
      {"3", "V", "N", "02"},
  };
  Variant inbox = Inbox("approver");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    // TE013 goes back to 'S' each round because the previous approval set it to '3'.
    db_->Execute("UPDATE PALTE SET TE010 = ?, TE013 = 'S' WHERE TE001 = 'E00002'", {c.statusBefore});
    // Only the cancel case starts with the employee already at the new value "01", so that putting
    // back gives "02"; the other cases start at "02".
    db_->Execute("UPDATE CMSMV SET MV014 = ? WHERE MV001 = 'E00002'", {std::string(c.action) == "1" ? "01" : "02"});
    Sending s;
    s.action = c.action;
    // Sending again is accepted each round because the previous approval removed the queue entry.
    ASSERT_EQ(Send(s), 0);
    EXPECT_EQ(Decide(inbox, LastJob(), "A"), "");
    EXPECT_EQ(Stored("SELECT TE010, TE013 FROM PALTE WHERE TE001 = 'E00002'"), std::string(c.statusAfter) + "|3");
    EXPECT_EQ(Stored("SELECT MV014 FROM CMSMV WHERE MV001 = 'E00002'"), c.education);
  }
  // Restoring a document that is not void is refused and keeps the job.
  db_->Execute("UPDATE PALTE SET TE010 = 'N' WHERE TE001 = 'E00002'");
  Sending s;
  s.action = "3";
  ASSERT_EQ(Send(s), 0);
  // The refusal leaves the job at 'P', so it can still be decided later.
  EXPECT_EQ(Decide(inbox, LastJob(), "A"), "E/300013");
  EXPECT_EQ(Stored("SELECT JB018 FROM JXJOB WHERE JB001 = " + std::to_string(LastJob())), "P");
}

// Two steps in order: the second step's recipient decides only after the
// first, and only the last approval writes the slip.
TEST_P(SignOffSuite, ATwoStepRouteIsDecidedInOrder) {
  // Two user steps: approver first, admin second.
  Route("E00002", {{"approver", "U"}, {"admin", "U"}});
  ASSERT_EQ(Send(Sending{}), 0);
  std::int64_t job = LastJob();
  Variant admin = Inbox("admin"), approver = Inbox("approver");
  // admin is a recipient of step 2 only, so before step 1 is decided they get the refusal for
  // non-recipients.
  EXPECT_EQ(Decide(admin, job, "A"), "E/200142");
  EXPECT_EQ(Decide(approver, job, "A"), "");
  EXPECT_EQ(Slip(), "N|||S|3");
  // After the first approval the job stays pending and JB019 moves to step 2; the slip is not
  // written yet.
  EXPECT_EQ(Stored("SELECT JB018, JB019 FROM JXJOB"), "P|2");
  EXPECT_EQ(platform::VarArrayHighBound(OleCall(admin, "Pending", {"DEMO"}), 1), 0);
  EXPECT_EQ(Decide(approver, job, "A"), "E/200142") << "the first step is over";
  EXPECT_EQ(Decide(admin, job, "A"), "");
  EXPECT_EQ(Slip(), "Y|" + Today() + "|admin|3|4");

  // The approval record, read back the way the module reads it: one
  // recipient entry of seven elements per recipient, pass by pass.
  Variant counter = Counter("clerk");
  // Read with the sender, the form, the slip's message text and the code page, as the module calls
  // it.
  std::string record =
      Call(counter, "GetJXApprove", VarArrayOf({"clerk", "PALTE01", A("E00002-20260101-0011"), "936"})).AsString().ToUtf8();
  // Takes the first element's text and erases the element so the next call finds the following
  // one; the erased length is the value plus "<name>" and "</name>", e.g. "<A>xy</A>" is 2 + 5 + 2
  // = 9 characters. An absent element gives "" and erases nothing.
  auto take = [](std::string& text, const std::string& name) {
    std::string value = company::ElementText(text, name);
    std::size_t at = text.find("<" + name + ">");
    if (at != std::string::npos) text.erase(at, name.size() * 2 + 5 + value.size());
    return value;
  };
  std::string retVal = take(record, "RetVal");
  std::string info = take(retVal, "ApproveInfo"), ret = take(retVal, "RetInfo");
  EXPECT_EQ(take(ret, "ErrNum"), "0");
  std::string passes = take(info, "PassNoInfoList");
  std::vector<std::string> rows;
  // The loop ends when take gives "", so an element with empty content would also end it.
  for (std::string pass; !(pass = take(passes, "PassNoInfo")).empty();) {
    std::string no = take(pass, "PassNo"), branches = take(pass, "BranchInfoList");
    for (std::string branch; !(branch = take(branches, "BranchInfo")).empty();) {
      std::string head = no + "," + take(branch, "BranchNo") + "," + take(branch, "FlowRole");
      // Each pass consumes one recipient entry of seven elements until no RecPersonId is left in
      // the branch.
      while (branch.find("<RecPersonId>") != std::string::npos) {
        std::string row = head;
        for (const char* e : {"RecTime", "ApproveTime", "ApproveRet", "RecPersonId", "RecPersonName", "ApprovePersonId",
                              "ApprovePersonName"}) {
          std::string v = take(branch, e);
          // Times are replaced by their length so the rows do not depend on the clock; 19 is
          // expected for each.
          row += "," + (std::string(e).find("Time") != std::string::npos ? std::to_string(v.size()) : v);
        }
        rows.push_back(row);
      }
    }
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"1,1,step 1,19,19,核准,approver,人事经理,approver,人事经理",
                                            "2,1,step 2,19,19,核准,admin,系统管理员,admin,系统管理员"}));
  // A message with no job gives an empty record, not an error.
  EXPECT_EQ(Call(counter, "GetJXApprove", VarArrayOf({"clerk", "PALTE01", "another slip", "936"})).AsString().ToUtf8(), "");
}

// A transaction that refuses leaves the job pending at its step, the
// decision unrecorded and the slip untouched; a rejection ends the job
// with the settings' rejection value and changes nothing else.
TEST_P(SignOffSuite, ARefusedTransactionKeepsTheJobAndARejectionEndsIt) {
  ASSERT_EQ(Send(Sending{}), 0);
  std::int64_t job = LastJob();
  // A void slip makes the approval's transaction refuse.
  db_->Execute("UPDATE PALTE SET TE010 = 'V' WHERE TE001 = 'E00002'");
  Variant inbox = Inbox("approver");
  EXPECT_EQ(Decide(inbox, job, "A"), "E/300005");
  // Still pending at step 1 with JB026 unchanged at 0.
  EXPECT_EQ(Stored("SELECT JB018, JB019, JB026 FROM JXJOB"), "P|1|0");
  // Both decision columns are empty text, not NULL: the decision is not recorded.
  EXPECT_EQ(Stored("SELECT JR007, JR008 FROM JXJREC"), "|");
  EXPECT_EQ(Stored("SELECT COUNT(*) FROM JXJOBQUE"), "1");
  EXPECT_EQ(Stored("SELECT MV014 FROM CMSMV WHERE MV001 = 'E00002'"), "02");
  // Back to 'N' so the rejection below runs on a valid slip.
  db_->Execute("UPDATE PALTE SET TE010 = 'N' WHERE TE001 = 'E00002'");

  EXPECT_EQ(Decide(inbox, job, "R", "学历证明不全"), "");
  // A rejection sets the sign-off status to '2' and FLAG to 4, but leaves status, date and
  // confirming user empty.
  EXPECT_EQ(Slip(), "N|||2|4");
  EXPECT_EQ(Stored("SELECT MV014 FROM CMSMV WHERE MV001 = 'E00002'"), "02");
  EXPECT_EQ(Stored("SELECT JB018 FROM JXJOB"), "R");
  EXPECT_EQ(Stored("SELECT JR007, JR009 FROM JXJREC"), "R|学历证明不全");
  EXPECT_EQ(Stored("SELECT COUNT(*) FROM JXJOBQUE"), "0");
  // Sending again succeeds because the rejection removed the queue entry.
  EXPECT_EQ(Send(Sending{}), 0) << "a rejected document may be sent again";

  // The job of a document deleted meanwhile cannot be approved, but its
  // rejection ends it.
  db_->Execute("DELETE FROM PALTE WHERE TE001 = 'E00002'");
  // The job sent again just above is the highest number, now without its slip.
  std::int64_t orphan = LastJob();
  EXPECT_EQ(Decide(inbox, orphan, "A"), "E/300001");
  EXPECT_EQ(Decide(inbox, orphan, "R"), "");
  EXPECT_EQ(Stored("SELECT JB018 FROM JXJOB WHERE JB001 = " + std::to_string(orphan)), "R");
  EXPECT_EQ(Stored("SELECT COUNT(*) FROM JXJOBQUE"), "0");
}

// Two recipients of one step press at once: one decision wins, the other
// is told the job was decided; the slip is confirmed once.
TEST_P(SignOffSuite, TwoApproversAtOnceOneWins) {
  // With admin in HRMGR, both users are recipients of step 1 of E00002's route.
  db_->Execute("INSERT INTO ADMMT (MT001, MT002) VALUES ('HRMGR', 'admin')");
  // Three rounds give the two threads several chances to overlap.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // Clears the queue so that Send is not refused as already queued.
    db_->Execute("DELETE FROM JXJOBQUE");
    db_->Execute("UPDATE PALTE SET TE010 = 'N', TE013 = 'S' WHERE TE001 = 'E00002'");
    db_->Execute("UPDATE CMSMV SET MV014 = '02' WHERE MV001 = 'E00002'");
    ASSERT_EQ(Send(Sending{}), 0);
    std::int64_t job = LastJob();
    Variant a = Inbox("approver"), b = Inbox("admin");
    std::string first, second;
    // The two inboxes come from separate connections, so the decisions reach the server as
    // separate sessions.
    std::thread t1([&] { first = Decide(a, job, "A"); });
    std::thread t2([&] { second = Decide(b, job, "A"); });
    t1.join();
    t2.join();
    // Exactly one decision succeeds and the other gets the "decided" refusal, whichever thread
    // wins.
    EXPECT_TRUE((first.empty() && second == "E/200141") || (second.empty() && first == "E/200141"))
        << first << " / " << second;
    // One approving record and one confirmation show the slip's transaction ran once.
    EXPECT_EQ(Stored("SELECT COUNT(*) FROM JXJREC WHERE JR001 = " + std::to_string(job) + " AND JR007 = 'A'"), "1");
    EXPECT_EQ(Stored("SELECT TE010, TE013 FROM PALTE WHERE TE001 = 'E00002'"), "Y|3");
  }
}

// The relay answers a GetApproveOpinion request with the host's job page;
// the module builds the request from the stored hand-over answer.
TEST_P(SignOffSuite, TheRelayAnswersTheJobPage) {
  ASSERT_EQ(Send(Sending{}), 0);
  std::int64_t job = LastJob();
  // The hand-over answer is stored under the program and the three keys, with the two remaining
  // key columns empty.
  std::string handOver = Stored(
      "SELECT ME007 FROM JXSME WHERE ME001 = 'VORN21' AND ME002 = 'E00002' AND ME003 = '20260101' AND ME004 = '0011' "
      "AND ME005 = '' AND ME006 = ''");
  // The sheet number in the hand-over is the job number, which is what the request below sends
  // back.
  std::string form = company::ElementText(handOver, "TargetFormID"), sheet = company::ElementText(handOver, "TargetSheetNo");
  EXPECT_EQ(form, "PALTE01");
  EXPECT_EQ(sheet, std::to_string(job));
  auto request = [](const std::string& method, const std::string& sheetNo) {
    return "<Request><RequestMethod>" + method +
           "</RequestMethod><LogOnInfo><SenderIP>127.0.0.1</SenderIP><ReceiverIP></ReceiverIP><JXSiteName></JXSiteName>"
           "<JXLogonID>clerk</JXLogonID><SystemID>Orvane</SystemID ></LogOnInfo><RequestContent><ContentText><Form>"
           "<TargetFormID>PALTE01</TargetFormID><TargetSheetNo>" +
           sheetNo + "</TargetSheetNo></Form></ContentText></RequestContent></Request>";
  };
  Variant counter = Counter("clerk");
  std::string answer =
      Call(counter, "CallWebService", VarArrayOf({"", "", A(request("GetApproveOpinion", sheet)), "N"})).AsString().ToUtf8();
  // The URL is nested inside Response and ResponseContent.
  EXPECT_EQ(company::ElementText(company::ElementText(company::ElementText(answer, "Response"), "ResponseContent"), "URL"),
            "https://erp.example/corvane/signoff/job?id=" + sheet);
  // Refused: another method, a sheet with no job, a sheet that is no number and 20000 bytes of
  // '<'.
  for (const std::string& refused : {request("SendForm", sheet), request("GetApproveOpinion", "99999"),
                                     request("GetApproveOpinion", "1 OR 1"), std::string(20000, '<')})
    EXPECT_THROW(Call(counter, "CallWebService", VarArrayOf({"", "", A(refused), "N"})), std::exception);
}

// Arguments a client should never send are the error value of the call or
// a coded refusal; another company's job is not reached; the server goes on.
TEST_P(SignOffSuite, HostileArgumentsAreRefusedAndTheServerGoesOn) {
  ASSERT_EQ(Send(Sending{}), 0);
  std::int64_t job = LastJob();
  // A job of another company with approver as recipient, to check that company and job number
  // together decide access.
  db_->Execute("INSERT INTO JXJOB (JB001, JB002, JB003, JB004, JB005, JB018, JB019, JB026) "
               "VALUES (9001, 'OTHER', 'VORN21', 'E00003||20260101||0011', 'clerk', 'P', 1, 0)");
  db_->Execute("INSERT INTO JXJREC (JR001, JR002, JR003) VALUES (9001, 1, 'approver')");
  Variant inbox = Inbox("approver");
  // Each argument list raises: wrong company, another company's job, a job number that is text,
  // negative or an array, a company given as an array, an unknown decision and an opinion that is
  // an array.
  const std::vector<std::vector<Variant>> raising = {
      {"OTHER", Variant(job), "A", ""},
      {"DEMO", Variant(9001), "A", ""},
      {"DEMO", "abc", "A", ""},
      {"DEMO", "-1", "A", ""},
      {"DEMO", VarArrayOf({1, 2}), "A", ""},
      {VarArrayOf({"DEMO"}), Variant(job), "A", ""},
      {"DEMO", Variant(job), "X", ""},
      {"DEMO", Variant(job), "A", VarArrayOf({"x"})},
  };
  for (const auto& args : raising) {
    std::vector<Variant> a = args;
    EXPECT_THROW(OleCall(inbox, "Decide", a), std::exception);
  }
  EXPECT_THROW(OleCall(inbox, "Job", {"DEMO", Variant(9001)}), std::exception) << "another company's job";
  // A job number of 100000 digits.
  EXPECT_THROW(OleCall(inbox, "Job", {"DEMO", std::string(100000, '9').c_str()}), std::exception);
  EXPECT_THROW(OleCall(inbox, "Pending", {VarArrayOf({"DEMO"})}), std::exception);
  EXPECT_THROW(OleCall(inbox, "Pending", {"NOWHERE"}), std::exception);
  // An opinion over kMaxOpinionBytes is a coded refusal, not a raised error, and the job stays
  // pending.
  EXPECT_EQ(Decide(inbox, job, "A", std::string(company::kMaxOpinionBytes + 1, 'x')), "E/200143");
  EXPECT_EQ(Decide(inbox, job, "A", std::string(1000000, 'x')), "E/200143");
  EXPECT_EQ(Stored("SELECT JB018 FROM JXJOB WHERE JB001 = " + std::to_string(job)), "P");
  // The job array in other shapes: refused as a value or raised, nothing written.
  Variant counter = Counter("clerk");
  // A one-element job, a job whose record is plain text and a job cut short with a malformed
  // record; either answer counts, as long as nothing is written.
  for (Variant bad : {VarArrayOf({"x"}), VarArrayOf({VarArrayOf({"DEMO", "VORN21", "k", "clerk", "not a record", "N",
                                                                Variant(), Variant(), Variant(), Variant(), "936", "SP7"})}),
                      VarArrayOf({VarArrayOf({"DEMO", "VORN21", "k", "clerk", VarArrayOf({VarArrayOf({1})}), "N"})})}) {
    try {
      EXPECT_EQ(Call(counter, "INSERTJXJOB", bad).AsInteger(), 2);
    } catch (const std::exception&) {
    }
  }
  // Two jobs: the one sent above and job 9001 of the other company.
  EXPECT_EQ(Stored("SELECT COUNT(*) FROM JXJOB"), "2");
  // Still serving.
  EXPECT_EQ(Decide(inbox, job, "A"), "");
}

// Four instantiations; the name joins the engine's name with "_Tcp" or "_InProcess".
INSTANTIATE_TEST_SUITE_P(Engines, SignOffSuite,
                         ::testing::Values(Param{Engine::Sqlite, Transport::InProcess}, Param{Engine::Sqlite, Transport::Tcp},
                                           Param{Engine::Postgres, Transport::InProcess},
                                           Param{Engine::Postgres, Transport::Tcp}),
                         [](const auto& info) {
                           return std::string(storage::EngineName(info.param.engine)) +
                                  (info.param.transport == Transport::Tcp ? "_Tcp" : "_InProcess");
                         });

}  // namespace
}  // namespace server
