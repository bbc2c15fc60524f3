// The server suite: the application-server objects over both transports
// (in-process and TCP on 127.0.0.2) and both engines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <span>
#include <string_view>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <thread>

#include "platform/core/Automation.h"
#include "platform/core/DispatchTable.h"
#include "platform/component/ProgramController.h"
#include "platform/data/DataPacket.h"
#include "platform/data/Delta.h"
#include "platform/data/ProviderConnection.h"
#include "platform/data/ReconcileAnswer.h"
#include "platform/data/SocketConnection.h"
#include "platform/wire/SessionCredential.h"
#include "platform/wire/InProcessWireConnection.h"
#include "platform/wire/TcpWireConnection.h"
#include "platform/wire/WireCodec.h"
#include "platform/wire/WireFrame.h"
#include "platform/wire/WireErrors.h"
#include "platform/wire/WireTcpServer.h"
#include "server/company/CompanyCatalogue.h"
#include "server/core/PasswordHash.h"
#include "server/core/Sessions.h"
#include "server/core/SystemData.h"
#include "server/objects/Credential.h"
#include "server/objects/LoginObject.h"
#include "server/objects/SchemeProvider.h"
#include "server/objects/ServerContext.h"
#include "server/objects/tests/SuiteServer.h"
#include "testing/TestStore.h"

namespace server {
namespace {

using platform::AnsiString;
using platform::OleCall;
using platform::Variant;
using platform::VarArrayOf;
using storage::ColumnDef;
using storage::ColumnType;
using storage::Engine;
using storage::testing::TestStore;

// Chooses how SuiteServer serves the fixture: Serve passes true for Tcp. The tests that need a
// real socket to cut, or the in-process address of the client module, skip by this value.
enum class Transport { InProcess, Tcp };

// Builds the company schema that SetUp applies to both company databases.
// AnOlderCompanyDatabaseIsUpgradedAtConnect copies it and drops every column whose since is above
// 1 to get a version 1 schema.
std::shared_ptr<storage::Catalogue> TestCatalogue() {
  auto c = std::make_shared<storage::Catalogue>();
  // Every text column gets its size as its length bound, and the apply tests rely on it: ITEM
  // holds 8 characters, so "far too long" (12) is refused. key marks the column as part of its
  // table's key, as DOC_NO and SEQ are.
  auto text = [](const char* n, int size, bool key = false) { return ColumnDef{n, ColumnType::Text, size, false, key}; };
  // FLAG is a float column, so StoredText prints it through AsDouble. That is why the expectations
  // read "1.000000" rather than "1".
  ColumnDef flag{"FLAG", ColumnType::Float};
  // Version 2 added the row version, as in the company catalogue.
  c->version = 2;
  // The row version column exists from version 2 on. Setting since to 2 lets the older-catalogue
  // test strip it, and then expect Connect to bring that company to SchemaVersion 2.
  ColumnDef version{company::kRowVersionColumn, ColumnType::Integer};
  version.since = 2;
  // DOCH is the header table of program TST01. Besides its key and data it carries CREATOR,
  // USR_GROUP, CREATE_DATE, MODIFIER and MODI_DATE, which TheServerStampsTheAuditColumns expects
  // the server to fill, plus FLAG and the row version for optimistic locking.
  c->tables.push_back({"DOCH",
                       {text("DOC_NO", 10, true), text("EMP", 10), text("NOTE", 20), text("MODIFIER", 10),
                        text("MODI_DATE", 17), flag, text("CREATOR", 10), text("USR_GROUP", 10),
                        text("CREATE_DATE", 17), version}});
  // DOCD is the detail table with the two-part key DOC_NO, SEQ that TST01 names as D11_KEY.
  // ApplyWritesHeaderAndDetailsTogether sends details without DOC_NO and expects the header's key
  // stored in them.
  c->tables.push_back({"DOCD", {text("DOC_NO", 10, true), text("SEQ", 4, true), text("ITEM", 8), flag, version}});
  c->tables.push_back({"EMP", {text("EMP_ID", 10, true), text("EMP_NAME", 20)}});
  // ATTACH is the table whose rows TransactionSQL may delete, and only when the statement names
  // Parent and KeyValues, optionally also CompanyID.
  c->tables.push_back({"ATTACH", {text("Parent", 10, true), text("KeyValues", 255, true), text("CompanyID", 10)}});
  // ADMNH holds colour definitions per program: NH001 is the program code and the memo NH003 the
  // colormanager XML that ColoursFollowTheProgramsDefinition stores and reads through pvdColor.
  c->tables.push_back({"ADMNH", {text("NH001", 10, true), ColumnDef{"NH003", ColumnType::Memo}}});
  // SavedSchemesAreBoundedPerUserAndProgram inserts into company::kSchemeTable directly and
  // expects the server to count those rows. So this table must match the one the scheme calls read
  // and write.
  c->tables.push_back(company::SchemeTable());
  return c;
}

// The POWER_DATA value given to clerk for both programs. ProgramRightsMask maps it to kAllRights,
// which the Programs menu check and the SvrData lines expect.
const char* kFullRights = "0,0,N,YYYYYYYYYYYY,YYYYYYY,YYYYYYY";

// A company service that tells what it was bound to.
class Probe : public platform::Dispatchable<Probe> {
 public:
  // Holds the company session it was created for. The factory registered in SetUp passes the
  // session of the calling server object, so Who and Grants answer for that company and program
  // only.
  explicit Probe(company::CompanySessionPtr session) : session_(std::move(session)) {}
  // Built once on first use and shared by every Probe. Only the two members listed here can be
  // called over the wire.
  static const platform::DispatchTable<Probe>& AutomationMembers() {
    static const auto table =
        platform::DispatchTable<Probe>("Probe").Method("Who", &Probe::Who).Method("Grants", &Probe::Grants);
    return table;
  }
  // The program and whether the session's rights grant a position.
  AnsiString Grants(int position) {
    // Returns "program:Y" or "program:N". With clerk's full rights, Grants(3) gives "TST01:Y";
    // with reader's narrow record it gives "TST01:N", as
    // TransactionSqlAndServicesNeedTheProgramsRights checks.
    return AnsiString((session_->program + ":" + (session_->HasProgramRight(position) ? "Y" : "N")).c_str());
  }
  AnsiString Who() {
    // Counting DOCH through the session's own database shows which company the service reaches:
    // halden holds seven seeded documents and vorn one.
    auto r = session_->Db().Execute("SELECT COUNT(*) FROM DOCH");
    // For clerk on C01 this yields "clerk@C01/halden:7", the text
    // CompanyServicesAreBoundToTheConnectedCompany expects even after the server object is
    // released.
    return AnsiString((session_->userId + "@" + session_->companyId + "/" + session_->database + ":" +
                       std::to_string(r.rows[0][0].AsInteger())).c_str());
  }

 private:
  // A shared pointer, so the service keeps the session alive on its own after the server object
  // that created it has gone.
  company::CompanySessionPtr session_;
};

// The menu's rights mask from the fourth comma field of POWER_DATA.
TEST(ProgramRightsMask, ReadsTheProgramRightsField) {
  // Each case pairs a POWER_DATA string with the mask expected from it. The last three show that
  // an empty rights field, a missing one and an empty string all grant nothing.
  struct Case {
    const char* powerData;
    int mask;
  } cases[] = {
      {"0,0,N,YYYYYYYYYYYY,YYYYYYY,YYYYYYY", platform::kAllRights},
      {"0,0,N,YNNNNYRRNNNN,YNNNNNN,YNNNNNN", platform::kRightQuery | platform::kRightPrint},
      {"0,0,Y,yYYNNYYYYYYN", platform::kRightQuery | platform::kRightEdit | platform::kRightDelete |
                                 platform::kRightPrint | platform::kRightAdd},
      {"0,0,N,NNNNNNNNNNNY,YYYYYYY", platform::kRightInvalid},
      {"0,0,N,NNNY", platform::kRightConfirm},  // a short field grants only what it holds
      {"0,0,N,,YYYYYYY", 0},
      {"0,0,N", 0},
      {"", 0},
  };
  // The input string is streamed into the failure message, so a failing case is named even though
  // all cases run in one test.
  for (const Case& c : cases) EXPECT_EQ(ProgramRightsMask(c.powerData), c.mask) << c.powerData;
}

// One point of the suite's grid: the storage engine TestStore opens, and the transport the server
// is reached by.
struct Param {
  Engine engine;
  Transport transport;
};

// Each test gets a new store, so nothing written by one test is seen by another. SetUp seeds the
// store and starts the server. The helpers reach the server through wire objects, while db_ reads
// and writes the same data directly.
class ServerSuite : public ::testing::TestWithParam<Param> {
 protected:
  void SetUp() override {
    // TestStore::Create returns null when the engine's store is unavailable. The messages below
    // show this happens for PostgreSQL when its connection setting is absent.
    store_ = TestStore::Create(GetParam().engine);
    if (!store_) {
      // When CI is "true", a missing PostgreSQL store is a failure rather than a skip, so half of
      // the grid cannot drop out unnoticed.
      const char* ci = std::getenv("CI");
      if (ci && std::string_view(ci) == "true")
        FAIL() << "CORVANE_PG_URL is not set: the PostgreSQL half of the suite cannot run";
      GTEST_SKIP() << "CORVANE_PG_URL is not set; start a cluster with scripts/pg-test-cluster.sh";
    }
    auto catalogue = TestCatalogue();
    db_ = store_->Open();
    // The system schema must exist before the companies, users, programs and rights below are
    // stored in it.
    CreateSystemSchema(*db_);
    // Both company databases get the same schema. vorn is never granted to the test users, so its
    // one row is what the isolation checks must never reach.
    for (const char* company : {"halden", "vorn"}) {
      db_->CreateCompany(company);
      db_->ApplySchema(*catalogue, company);
    }
    // Company codes map to database names: C01 to halden, C02 to vorn. Connect receives both, and
    // ConnectRefusalsAreErrorValues checks that a code paired with another company's database is
    // refused.
    AddCompany(*db_, "C01", "halden", "Halden");
    AddCompany(*db_, "C02", "vorn", "Vorn");
    // clerk is in group G01 and reader in G02. Both are granted halden only, which is why a
    // Connect to vorn is refused.
    AddUser(*db_, "clerk", "pw1", "Clerk", "G01");
    AddUser(*db_, "reader", "pw2", "Reader", "G02");
    GrantCompany(*db_, "clerk", "halden");
    GrantCompany(*db_, "reader", "halden");
    // TST01's definition: master table DOCH keyed by DOC_NO, a select that joins EMP so each row
    // carries EMPC, detail table DOCD with a two-part key, and MAX_RECORD=3 so a packet holds at
    // most three documents.
    StoreProgram(*db_, "TST01", "Test documents",
                 {"M11_TABLE=DOCH", "M11_KEY=DOC_NO",
                  "M11_SELECT=SELECT DOCH.*, E.EMP_NAME AS EMPC FROM DOCH LEFT JOIN EMP E ON E.EMP_ID=DOCH.EMP",
                  "D11_TABLE=DOCD", "D11_KEY=DOC_NO,SEQ", "MAX_RECORD=3"});
    // TST02 asks for 99 rows per packet. SvrDataAndWhatIs expects SvrData to report 40 instead.
    StoreProgram(*db_, "TST02", "Large packets", {"M11_TABLE=DOCH", "M11_KEY=DOC_NO", "MAX_RECORD=99"});
    // The four values are stored as given; SvrData shows the first as POWER_DATA and the third as
    // GROUP_LIST. reader gets a record for TST01 only, and SavedSchemesOfAnotherUserAreOutOfReach
    // relies on reader having none for TST02.
    StoreRights(*db_, "clerk", "TST01", {kFullRights, "", "'G01'", ""});
    StoreRights(*db_, "clerk", "TST02", {kFullRights, "", "'G01'", ""});
    StoreRights(*db_, "reader", "TST01", {"0,0,N,YNNNNNNNNNNN", "", "'G02'", ""});
    // A stale save's row error carries this stored text, as
    // SecondWriterOfARowGetsARowErrorAndNothingIsLost expects.
    StoreMessage(*db_, "E/300002", "Changed by someone else");
    db_->UseCompany("halden");
    db_->Execute("INSERT INTO EMP (EMP_ID, EMP_NAME) VALUES ('E1', 'Ann')");
    // Seven documents, 0001 to 0007, all with FLAG 1. Odd numbers get NOTE "odd" and even ones
    // "even", so four are odd and three even.
    for (int i = 1; i <= 7; ++i) {
      std::string no = "000" + std::to_string(i);
      db_->Execute("INSERT INTO DOCH (DOC_NO, EMP, NOTE, FLAG) VALUES (?, 'E1', ?, 1)", {no, i % 2 ? "odd" : "even"});
      // Document i gets i % 3 details: 1, 2, 0, 1, 2, 0, 1 for 0001 to 0007. That is seven details
      // in all, and five documents (0001, 0002, 0004, 0005, 0007) have any, which the $$ case
      // counts.
      for (int s = 1; s <= i % 3; ++s)
        db_->Execute("INSERT INTO DOCD (DOC_NO, SEQ, ITEM, FLAG) VALUES (?, ?, 'item', 1)", {no, "S" + std::to_string(s)});
    }
    db_->UseCompany("vorn");
    // vorn's only row. Nothing run through a session connected to halden may return it.
    db_->Execute("INSERT INTO DOCH (DOC_NO, NOTE, FLAG) VALUES ('V1', 'secret', 1)");

    ServerSettings settings{store_->Config(), catalogue, false};
    // Company services are created by name through CreateService. The factory receives the session
    // of the calling server object and wraps a new Probe around it.
    settings.companyServices.push_back({"Com_Probe", [](company::CompanySessionPtr s) {
                                          return platform::AutoObjectPtr(std::make_shared<Probe>(std::move(s)));
                                        }});
    Serve(settings);
  }

  // (Re)starts the server with the settings.
  void Serve(const ServerSettings& settings) { server_.Serve(settings, GetParam().transport == Transport::Tcp); }

  // Throws EWireRefused when the server does not accept the credential, which
  // OnlyALoggedInSessionGetsObjects relies on for every refused case.
  std::shared_ptr<platform::WireConnection> Open(const std::string& credential) { return server_.Connect(credential); }

  // Logs in straight against the system database rather than over the wire. On failure the
  // expectation records it, and r.token is returned anyway.
  std::string Token(const char* user, const char* password) {
    LoginResult r = LogIn(*db_, user, password);
    EXPECT_TRUE(r.ok);
    return r.token;
  }

  // A connected "MarnoSrv.Class1" of the user for the program.
  Variant Server(std::shared_ptr<platform::WireConnection>& keep, const char* user = "clerk",
                 const char* password = "pw1", const char* program = "TST01") {
    // keep receives the connection, so the caller controls how long it lives.
    // AClientKilledDuringAnApplyLeavesNoHalfDocument resets it so the server's connection count
    // can fall to zero.
    keep = Open(SessionCredentialText(Token(user, password)));
    Variant server(keep->CreateObject("MarnoSrv.Class1"));
    // Connect takes the program, user, company code, database name and a flag. The database is in
    // upper case here, and other tests pass "halden" and "Halden", so the name is matched
    // regardless of case.
    Variant args = VarArrayOf({program, user, "C01", "HALDEN", true});
    // Connect returns 0 on success. A refused Connect raises EWireFault rather than returning
    // another code.
    EXPECT_EQ(OleCall(server, "Connect", {platform::ByRef(args)}).AsInteger(), 0);
    return server;
  }

  // The where text and order travel in params. "All" yields every document, and an empty order
  // gives key order, as the paging test's first packet 0001 to 0003 shows.
  static platform::DataPacket Open(const Variant& server, const char* where, const char* order = "") {
    platform::ProviderRequest request;
    request.params = VarArrayOf({where, order});
    return platform::DataPacketFromVariant(
        OleCall(server, "AS_GetRecords", {"pvdMain", platform::ToVariant(request)}));
  }

  static std::vector<std::string> Column(const platform::DataPacket& p, const char* name) {
    // The values come out as UTF-8 text in row order. A number therefore appears in its text form,
    // such as "5" for a row version.
    int at = platform::FindFieldMeta(p.fields, name);
    std::vector<std::string> out;
    for (const auto& row : p.rows) out.push_back(row.values[at].AsString().ToUtf8());
    return out;
  }

  // maxErrors becomes the third argument of AS_ApplyUpdates. The answer lists each refused row
  // with its path and message, and whether the whole delta was rolled back.
  static platform::ReconcileAnswer Apply(const Variant& server, const platform::Delta& delta, int maxErrors = 0) {
    return platform::ReconcileAnswerFromVariant(
        OleCall(server, "AS_ApplyUpdates", {"pvdMain", platform::ToVariant(delta), maxErrors}));
  }

  std::string StoredText(const char* sql, std::initializer_list<storage::Value> params = {}) {
    // Switches db_ to halden on every call, because tests move it to other companies. All values
    // of all rows are joined with "|": NULL prints as "NULL" and non-text values go through
    // AsDouble. So NOTE "new" with FLAG 1 reads "new|1.000000", and a COUNT(*) of seven reads
    // "7.000000".
    db_->UseCompany("halden");
    auto r = db_->Execute(sql, params);
    std::string out;
    for (const auto& row : r.rows)
      for (const auto& v : row) out += (out.empty() ? "" : "|") + (v.IsNull() ? std::string("NULL") : v.Type() == storage::ValueType::Text ? v.AsText() : std::to_string(v.AsDouble()));
    return out;
  }

  // Members are destroyed in reverse order, so server_ goes first, then db_, then the store that
  // owns the database both use.
  std::unique_ptr<TestStore> store_;
  // A direct storage connection for seeding and checking data. It does not go through the server,
  // so tests use it to set FLAG, CREATOR or the row version to values the server would not write.
  std::unique_ptr<storage::Connection> db_;
  // The server under test. Serve restarts it when a test needs other bounds.
  testing::SuiteServer server_;
};

// A delta row of the packet's fields from name=value pairs.
struct RowPlan {
  platform::TUpdateKind kind;
  std::vector<std::pair<std::string, Variant>> original, current;
  std::vector<RowPlan> details;
};

// Builds one delta row laid out on the given fields. For a modify, current starts as a copy of
// original, and only the names in plan.current count as changed. Example: original {DOC_NO 0002,
// NOTE even, FLAG 1} with current {NOTE first, FLAG 2} gives current {0002, first, 2}, with
// changed set for NOTE and FLAG only.
platform::DeltaRow MakeRow(const std::vector<platform::FieldMeta>& fields, const RowPlan& plan) {
  platform::DeltaRow row;
  row.kind = plan.kind;
  auto fill = [&](const std::vector<std::pair<std::string, Variant>>& values, std::vector<Variant>& out) {
    // Plain fields start as Null, while data-set fields hold an empty Variant. Their rows travel
    // in row.nested instead.
    out.assign(fields.size(), platform::Null());
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (fields[i].type == platform::ftDataSet) out[i] = Variant();
    for (const auto& [name, value] : values) out[platform::FindFieldMeta(fields, AnsiString(name.c_str()))] = value;
  };
  // An insert carries no original values and a delete no current ones, so each list is filled only
  // when the kind uses it.
  if (plan.kind != platform::TUpdateKind::ukInsert) fill(plan.original, row.original);
  if (plan.kind != platform::TUpdateKind::ukDelete) {
    fill(plan.kind == platform::TUpdateKind::ukModify ? plan.original : plan.current, row.current);
    // Flags start true only for an insert, so every column of a new row counts as given, while a
    // modify marks just the names it changes.
    row.changed.assign(fields.size(), plan.kind == platform::TUpdateKind::ukInsert);
    for (const auto& [name, value] : plan.current) {
      int at = platform::FindFieldMeta(fields, AnsiString(name.c_str()));
      row.current[at] = value;
      row.changed[at] = true;
    }
    // Data-set fields are never flagged as changed, not even on insert. Their content is in
    // nested.
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (fields[i].type == platform::ftDataSet) row.changed[i] = false;
  }
  // Adds one nested list per data-set field, in field order. Each such field receives the same
  // plan.details, built on that field's own nested metadata.
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].type == platform::ftDataSet) {
      std::vector<platform::DeltaRow> nested;
      for (const RowPlan& d : plan.details) nested.push_back(MakeRow(fields[i].nested, d));
      row.nested.push_back(nested);
    }
  return row;
}

// The delta takes the packet's field list unchanged. A test that reshapes the packet first
// therefore sends a delta whose layout no longer fits the provider.
platform::Delta MakeDelta(const platform::DataPacket& packet, const std::vector<RowPlan>& rows) {
  platform::Delta delta;
  delta.fields = packet.fields;
  for (const RowPlan& r : rows) delta.rows.push_back(MakeRow(packet.fields, r));
  return delta;
}

using platform::TUpdateKind;

// Only a live session credential gets server objects, a login credential gets only the login
// object, and the session object reports user, companies and menu.
TEST_P(ServerSuite, OnlyALoggedInSessionGetsObjects) {
  struct Case {
    const char* name;
    std::string credential;
  } refused[] = {
      {"no credential", ""},
      {"garbage", "hello"},
      {"unknown token", SessionCredentialText("00ff")},
      {"test identity while not allowed", TestCredentialText("clerk")},
  };
  // Each refused credential must raise when connecting, before any object exists.
  for (const Case& c : refused) EXPECT_THROW(Open(c.credential), platform::EWireRefused) << c.name;

  std::string token = Token("clerk", "pw1");
  // Logging the token out in the system database is enough for the server to refuse it afterwards.
  LogOut(*db_, token);
  EXPECT_THROW(Open(SessionCredentialText(token)), platform::EWireRefused);

  // A login connection can only log in.
  auto login = Open(LoginCredentialText("clerk"));
  // A server object needs a session credential; asking for one on a login connection raises.
  EXPECT_THROW(login->CreateObject("MarnoSrv.Class1"), platform::EWireFault);
  Variant loginObject(login->CreateObject("Corvane.Login"));
  EXPECT_THROW(LogInOverWire(loginObject, "wrong"), platform::EWireFault);
  // A wrong password raises, and the right one returns a fresh session token that opens a session
  // connection.
  std::string fresh = LogInOverWire(loginObject, "pw1");
  auto session = Open(SessionCredentialText(fresh));
  Variant server(session->CreateObject("MarnoSrv.Class1"));
  // The database is given in lower case here, unlike in the Server helper.
  Variant args = VarArrayOf({"TST01", "clerk", "C01", "halden", true});
  EXPECT_EQ(OleCall(server, "Connect", {platform::ByRef(args)}).AsInteger(), 0);

  // The session object: who is logged in, the companies they may use, log-out.
  Variant me(session->CreateObject("Corvane.Session"));
  // User answers an array whose first element is the user code.
  EXPECT_EQ(OleCall(me, "User")[0].AsString().ToUtf8(), "clerk");
  Variant companies = OleCall(me, "Companies");
  // VarArrayHighBound returns the last index, so 0 means one company and, further on, 1 means two
  // programs.
  ASSERT_EQ(platform::VarArrayHighBound(companies, 1), 0) << "only the granted company";
  EXPECT_EQ(companies[0][0].AsString().ToUtf8(), "C01");
  EXPECT_EQ(companies[0][1].AsString().ToUtf8(), "halden");
  // The menu: the defined programs with a rights record of the user.
  Variant programs = OleCall(me, "Programs");
  ASSERT_EQ(platform::VarArrayHighBound(programs, 1), 1);
  EXPECT_EQ(programs[0][0].AsString().ToUtf8(), "TST01");
  EXPECT_EQ(programs[0][1].AsString().ToUtf8(), "Test documents");
  // The third element is the program's rights mask; clerk's full POWER_DATA gives kAllRights.
  EXPECT_EQ(programs[0][2].AsInteger(), platform::kAllRights);
  EXPECT_EQ(programs[1][0].AsString().ToUtf8(), "TST02");
  {
    // reader now has a TST02 record that grants nothing. Programs must still leave that program
    // out, so a menu entry needs a record with a nonzero mask.
    StoreRights(*db_, "reader", "TST02", {"0,0,N,NNNNNNNNNNNN", "", "'G02'", ""});
    auto reader = Open(SessionCredentialText(Token("reader", "pw2")));
    Variant readerPrograms = OleCall(Variant(reader->CreateObject("Corvane.Session")), "Programs");
    ASSERT_EQ(platform::VarArrayHighBound(readerPrograms, 1), 0) << "only the program whose rights record grants something";
    EXPECT_EQ(readerPrograms[0][0].AsString().ToUtf8(), "TST01");
    EXPECT_EQ(readerPrograms[0][2].AsInteger(), platform::kRightQuery);
  }
  // After LogOut the token is refused for new connections, and an object already connected under
  // it raises on its next Connect.
  OleCall(me, "LogOut");
  EXPECT_THROW(Open(SessionCredentialText(fresh)), platform::EWireRefused);
  EXPECT_THROW(OleCall(server, "Connect", {platform::ByRef(args)}), platform::EWireFault) << "the session has ended";
}

TEST_P(ServerSuite, ConnectRefusalsAreErrorValues) {
  auto connection = Open(SessionCredentialText(Token("clerk", "pw1")));
  Variant server(connection->CreateObject("MarnoSrv.Class1"));
  // Members other than Connect raise until a Connect succeeds.
  EXPECT_THROW(OleCall(server, "SvrData"), platform::EWireFault) << "before Connect";
  struct Case {
    const char* name;
    Variant args;
  } refused[] = {
      {"identity of another user", VarArrayOf({"TST01", "reader", "C01", "halden", true})},
      {"database not granted", VarArrayOf({"TST01", "clerk", "C02", "vorn", true})},
      {"company of another database", VarArrayOf({"TST01", "clerk", "C02", "halden", true})},
      {"unknown program", VarArrayOf({"NONE", "clerk", "C01", "halden", true})},
      {"too few values", VarArrayOf({"TST01", "clerk"})},
      {"not an array", Variant("TST01")},
  };
  for (Case& c : refused) {
    // The same object serves every case, and after each refusal a call that needs a connection
    // must still raise.
    EXPECT_THROW(OleCall(server, "Connect", {platform::ByRef(c.args)}), platform::EWireFault) << c.name;
    EXPECT_THROW(OleCall(server, "GetRecCount"), platform::EWireFault) << c.name << ": still not connected";
  }
  // The flag may also arrive as the text "True", and the database name in mixed case.
  Variant good = VarArrayOf({"TST01", "clerk", "C01", "Halden", "True"});
  EXPECT_EQ(OleCall(server, "Connect", {platform::ByRef(good)}).AsInteger(), 0);
}

TEST_P(ServerSuite, SvrDataAndWhatIs) {
  std::shared_ptr<platform::WireConnection> c1, c2;
  Variant server = Server(c1);
  // SvrData returns the program's settings as CRLF-terminated NAME=value lines, mixing the user's
  // group and rights with the stored program definition.
  std::string data = OleCall(server, "SvrData").AsString().ToUtf8();
  for (const char* line : {"USER_GROUP=G01\r\n", "GROUP_LIST='G01'\r\n", "POWER_DATA=0,0,N,YYYYYYYYYYYY,YYYYYYY,YYYYYYY\r\n",
                           "MAX_RECORD=3\r\n", "M11_TABLE=DOCH\r\n", "D11_KEY=DOC_NO,SEQ\r\n"})
    EXPECT_NE(data.find(line), std::string::npos) << line << " in " << data;
  // A second connection for TST02, whose stored MAX_RECORD of 99 is reported as 40.
  Variant large = Server(c2, "clerk", "pw1", "TST02");
  std::string largeData = OleCall(large, "SvrData").AsString().ToUtf8();
  EXPECT_NE(largeData.find("MAX_RECORD=40\r\n"), std::string::npos);
  EXPECT_EQ(largeData.find("MAX_RECORD=99"), std::string::npos);

  std::string today = OleCall(server, "WhatIs", {"TODAY"}).AsString().ToUtf8();
  // TODAY must equal the suite's Today(). The audit and scheme tests compare stored dates with the
  // same value.
  EXPECT_EQ(today, Today());
  // The member name is matched regardless of case: WhatIs, Whatis and WHATIS all reach it.
  EXPECT_EQ(OleCall(server, "Whatis", {"SQLTYPE"}).AsInteger(), 1);
  // SEQNO is empty until a numbered insert has run on this object. RightsAndNumbering reads it
  // afterwards.
  EXPECT_EQ(OleCall(server, "WHATIS", {"SEQNO"}).AsString().ToUtf8(), "");
  // A name WhatIs does not serve raises rather than answering an empty value.
  EXPECT_THROW(OleCall(server, "WhatIs", {"PASSWORD"}), platform::EWireFault);

  StoreFormat(*db_, "C01", "TST01", "<MT_User CompanyID=\"C01\" ProgID=\"TST01\"><Components /></MT_User>");
  Variant format = OleCall(server, "GetFormat", {"C01", "TST01"});
  // The stored format comes back as a wide string (varOleStr) with its text unchanged.
  EXPECT_EQ(format.Type(), platform::varOleStr);
  EXPECT_EQ(format.AsString().ToUtf8(), "<MT_User CompanyID=\"C01\" ProgID=\"TST01\"><Components /></MT_User>");
  // A program without a stored format answers the empty string, while another company's format
  // raises.
  EXPECT_EQ(OleCall(server, "GetFormat", {"C01", "TST02"}).AsString().ToUtf8(), "");
  EXPECT_THROW(OleCall(server, "GetFormat", {"C02", "TST01"}), platform::EWireFault) << "another company";
  Variant limited = OleCall(server, "GetBaseLimitedRecs", {"H11", "1=1", 12});
  // The answer is an array: the limit passed in, 12, at index 0, and an empty array (high bound
  // -1) at index 1.
  EXPECT_EQ(limited[0].AsInteger(), 12);
  EXPECT_EQ(platform::VarArrayHighBound(limited[1], 1), -1);
}

TEST_P(ServerSuite, PacketsNestDetailsAndFollowOneAnother) {
  std::shared_ptr<platform::WireConnection> c;
  Variant server = Server(c);
  platform::DataPacket first = Open(server, "All");
  // GetRecCount counts all seven matching documents, while the packet holds only MAX_RECORD of
  // them.
  EXPECT_EQ(OleCall(server, "GetRecCount").AsInteger(), 7);
  ASSERT_EQ(first.rows.size(), 3u);
  EXPECT_TRUE(first.moreRows);
  EXPECT_EQ(Column(first, "DOC_NO"), (std::vector<std::string>{"0001", "0002", "0003"}));
  EXPECT_EQ(Column(first, "EMPC"), (std::vector<std::string>{"Ann", "Ann", "Ann"}));
  // qryBody is the nested data-set field that carries each document's DOCD rows.
  int nested = platform::FindFieldMeta(first.fields, "qryBody");
  ASSERT_GE(nested, 0);
  EXPECT_EQ(first.fields[nested].type, platform::ftDataSet);
  EXPECT_TRUE(first.fields[platform::FindFieldMeta(first.fields, "DOC_NO")].Has(platform::mfKey));
  // EMPC comes from the joined EMP table, so it is read-only.
  EXPECT_TRUE(first.fields[platform::FindFieldMeta(first.fields, "EMPC")].Has(platform::mfReadOnly));
  // Document i has i % 3 detail rows.
  for (std::size_t i = 0; i < first.rows.size(); ++i) EXPECT_EQ(first.rows[i].nested[0].size(), (i + 1) % 3) << i;

  // The following packets, by the key of the last row held.
  std::vector<std::string> all = Column(first, "DOC_NO");
  // Each next request names how many rows the client holds and the key of the last one. With seven
  // documents and three per packet, the loop fetches 3 more and then 1, at which point moreRows
  // turns false.
  platform::DataPacket packet = first;
  while (packet.moreRows) {
    platform::ProviderRequest next;
    next.params = VarArrayOf({"All", ""});
    next.rowsFetched = static_cast<int>(all.size());
    next.lastKey = VarArrayOf({Variant(AnsiString(all.back().c_str()))});
    packet = platform::DataPacketFromVariant(OleCall(server, "AS_GetNextPacket", {"pvdMain", platform::ToVariant(next)}));
    for (const auto& no : Column(packet, "DOC_NO")) all.push_back(no);
    // Ends the test if the server keeps sending rows past the seven documents, instead of looping
    // on.
    ASSERT_LE(all.size(), 7u);
  }
  EXPECT_EQ(all, (std::vector<std::string>{"0001", "0002", "0003", "0004", "0005", "0006", "0007"}));

  struct Case {
    const char* name;
    const char* where;
    const char* order;
    int count;
    std::vector<std::string> firstKeys;
  } cases[] = {
      {"empty set before an add", "1=2", "DOC_NO", 0, {}},
      {"condition on a joined alias", "E.EMP_NAME = 'Ann' AND DOCH.NOTE = 'even'", "", 3, {"0002", "0004", "0006"}},
      {"descending order", "", "DOCH.DOC_NO desc", 7, {"0007", "0006", "0005"}},
      {"order completed with the key", "DOCH.NOTE = 'odd'", "DOCH.NOTE", 4, {"0001", "0003", "0005"}},
      {"$$ prefix", "DOCH.DOC_NO IN (SELECT DOC_NO FROM $$DOCD)", "", 5, {"0001", "0002", "0004"}},
  };
  // "1=2" matches nothing; alias E from TST01's select may be used in a condition. An order on
  // NOTE alone is completed with the key, so the four odd documents come out by DOC_NO. $$DOCD
  // names the connected company's DOCD, and five documents have details.
  for (const Case& k : cases) {
    platform::DataPacket p = Open(server, k.where, k.order);
    EXPECT_EQ(OleCall(server, "GetRecCount").AsInteger(), k.count) << k.name;
    EXPECT_EQ(Column(p, "DOC_NO"), k.firstKeys) << k.name;
  }

  // SetTopRow limits the set the next open returns, so GetRecCount reports 5 rather than 7.
  OleCall(server, "SetTopRow", {5});
  Open(server, "All");
  EXPECT_EQ(OleCall(server, "GetRecCount").AsInteger(), 5);
}

TEST_P(ServerSuite, HostileStatementsGetErrorValuesAndTheServerGoesOn) {
  std::shared_ptr<platform::WireConnection> c;
  // Conditions and SimpleSql statements that write, reach another database or the system tables,
  // or run several statements must each raise. The object must keep answering afterwards.
  Variant server = Server(c);
  // A second statement, another company's table, a system table and an unterminated literal, each
  // given as a where text.
  const char* wheres[] = {
      "1=1; DELETE FROM DOCH",
      "DOCH.DOC_NO IN (SELECT DOC_NO FROM vorn..DOCH)",
      "DOCH.DOC_NO IN (SELECT USER_ID FROM SYS_USER)",
      "DOCH.DOC_NO = 'unterminated",
  };
  for (const char* where : wheres) EXPECT_THROW(Open(server, where), platform::EWireFault) << where;
  // SimpleSql takes one array: statement, field list, database name and a flag.
  struct SqlCase {
    const char* name;
    Variant args;
  } sqls[] = {
      {"delete", VarArrayOf({"DELETE FROM DOCH", "", "halden", "N"})},
      {"update", VarArrayOf({"UPDATE DOCH SET NOTE = 'x'", "", "halden", "N"})},
      {"two statements", VarArrayOf({"SELECT 1; DROP TABLE DOCH", "", "halden", "N"})},
      {"another company", VarArrayOf({"SELECT NOTE FROM vorn..DOCH", "NOTE", "halden", "N"})},
      {"another database named", VarArrayOf({"SELECT NOTE FROM $$DOCH", "NOTE", "vorn", "N"})},
      {"system data", VarArrayOf({"SELECT PW_HASH FROM SYS_USER", "PW_HASH", "halden", "N"})},
      {"system rows counted", VarArrayOf({"SELECT count(*) FROM SYS_USER", "", "halden", "N"})},
      {"system rows counted in a join", VarArrayOf({"SELECT count(*) FROM DOCH, SYS_SESSION", "", "halden", "N"})},
      {"system rows counted in a subquery",
       VarArrayOf({"SELECT NOTE FROM DOCH WHERE EXISTS (SELECT 1 FROM SYS_USER)", "", "halden", "N"})},
      {"the engine's catalogue", VarArrayOf({"SELECT count(*) FROM sqlite_master", "", "halden", "N"})},
      {"the catalogue of a pragma", VarArrayOf({"SELECT name FROM pragma_table_list", "", "halden", "N"})},
      {"columns of a system table",
       VarArrayOf({"SELECT name FROM pragma_table_info('SYS_USER')", "", "halden", "N"})},
  };
  // Every case here raises; none answers an empty result.
  for (SqlCase& s : sqls) EXPECT_THROW(OleCall(server, "SimpleSql", {s.args}), platform::EWireFault) << s.name;
  // Unknown members and wrong argument counts.
  EXPECT_THROW(OleCall(server, "DropEverything"), platform::EWireFault);
  EXPECT_THROW(OleCall(server, "WhatIs", {"TODAY", "extra"}), platform::EWireFault);
  EXPECT_THROW(OleCall(server, "GetBaseLimitedRecs", {"H11"}), platform::EWireFault);
  EXPECT_THROW(OleCall(server, "AS_GetRecords", {"pvdNone", Variant()}), platform::EWireFault);

  // DOCH still holds seven rows, so none of the refused statements ran.
  EXPECT_EQ(StoredText("SELECT COUNT(*) FROM DOCH"), "7.000000");
  // The accepted dialect: TOP, the (nolock) hint, the $$ prefix and an upper-case database name.
  // The field list "no,NOTE" sets the order of the answer's columns and matches the alias No
  // regardless of case, so column 0 holds DOC_NO 0007 and column 1 its NOTE.
  Variant rows = OleCall(server, "SimpleSql",
                         {VarArrayOf({"select top 1 NOTE, DOC_NO AS No from $$DOCH (nolock) order by DOC_NO desc",
                                      "no,NOTE", "HALDEN", "N"})});
  EXPECT_EQ(rows[0][0].AsString().ToUtf8(), "0007");
  EXPECT_EQ(rows[0][1].AsString().ToUtf8(), "odd");
  // SimpleSql leaves the record count at 0; no set has been opened on this object.
  EXPECT_EQ(OleCall(server, "GetRecCount").AsInteger(), 0);
}

// A read-only user can neither take locks the server or other sessions
// wait for nor signal other sessions.
TEST_P(ServerSuite, TheSandboxTakesNoLocksAndSignalsNoSession) {
  std::shared_ptr<platform::WireConnection> c;
  Variant server = Server(c, "reader", "pw2");
  // Lock, signalling and backend-control functions, plus the storage lock table, each run by the
  // read-only reader.
  const char* statements[] = {
      "SELECT pg_advisory_lock(7165924115478966643)",
      "SELECT pg_try_advisory_lock_shared(1)",
      "SELECT pg_advisory_xact_lock(hashtext('numbering halden.DOCH'))",
      "SELECT pg_cancel_backend(0)",
      "SELECT pg_terminate_backend(0)",
      "SELECT pg_notify('x', 'y')",
      "SELECT count(*) FROM corvane_sys.storage_lock",
  };
  for (const char* sql : statements)
    EXPECT_THROW(OleCall(server, "SimpleSql", {VarArrayOf({sql, "", "halden", "N"})}), platform::EWireFault) << sql;
  // Another server process can still bring the schema up to date, and the
  // sandbox still answers reports.
  EXPECT_NO_THROW(CreateSystemSchema(*db_));
  // A plain report still runs in the sandbox and counts the seven documents.
  Variant rows = OleCall(server, "SimpleSql", {VarArrayOf({"SELECT count(*) AS N FROM DOCH", "N", "halden", "N"})});
  EXPECT_EQ(rows[0][0].AsInteger(), 7);
}

TEST_P(ServerSuite, OneSessionHoldsABoundedNumberOfServerObjects) {
  // Copies the running settings, lowers one bound and restarts the server with it.
  ServerSettings settings = server_.Context()->Settings();
  settings.maxObjectsPerSession = 3;
  Serve(settings);
  auto connection = Open(SessionCredentialText(Token("clerk", "pw1")));
  Variant args = VarArrayOf({"TST01", "clerk", "C01", "halden", true});
  std::vector<Variant> servers;
  for (int i = 0; i < 3; ++i) {
    // Each of the three objects is connected, so each holds a full place, not just a created one.
    servers.emplace_back(connection->CreateObject("MarnoSrv.Class1"));
    OleCall(servers.back(), "Connect", {platform::ByRef(args)});
  }
  try {
    connection->CreateObject("MarnoSrv.Class1");
    ADD_FAILURE() << "a fourth object";
  } catch (const platform::EWireFault& e) {
    // The refusal message must contain this phrase. On failure the whole message is printed.
    EXPECT_NE(e.Message().ToUtf8().find("as many as one session may"), std::string::npos) << e.Message().ToUtf8();
  }
  // Another session is not affected; a released object frees its place.
  auto other = Open(SessionCredentialText(Token("clerk", "pw1")));
  // The bound is per session: a second session of the same user still gets an object.
  EXPECT_NO_THROW(other->CreateObject("MarnoSrv.Class1"));
  // Dropping the Variant releases the third object and frees its place for the next CreateObject.
  servers.pop_back();
  Variant again(connection->CreateObject("MarnoSrv.Class1"));
  EXPECT_EQ(OleCall(again, "Connect", {platform::ByRef(args)}).AsInteger(), 0);
}

TEST_P(ServerSuite, ResultsPastTheirBoundsAreRefusedWithAClearMessage) {
  ServerSettings settings = server_.Context()->Settings();
  // Sandbox bounds of 5 rows and 4000 bytes. A result past either is refused with a message naming
  // that bound.
  settings.storage.sandbox.maxRows = 5;
  settings.storage.sandbox.maxBytes = 4000;
  Serve(settings);
  std::shared_ptr<platform::WireConnection> c;
  Variant server = Server(c);
  // Returns the fault message, or "(answered)" when the call did not raise, so the search for the
  // expected phrase fails visibly.
  auto refusal = [&](const std::function<void()>& call) {
    try {
      call();
    } catch (const platform::EWireFault& e) {
      return e.Message().ToUtf8();
    }
    return std::string("(answered)");
  };
  // The inner lambda copies the pointer sql and refers to server, which outlives every call made
  // here.
  auto simpleSql = [&](const char* sql) {
    return [&server, sql] { OleCall(server, "SimpleSql", {VarArrayOf({sql, "", "halden", "N"})}); };
  };
  // Seven DOCH rows exceed the 5-row bound.
  EXPECT_NE(refusal(simpleSql("SELECT DOC_NO FROM DOCH")).find("more than 5 rows"), std::string::npos);
  // One value of 5000 characters exceeds 4000 bytes by itself.
  EXPECT_NE(refusal(simpleSql("SELECT RPAD('x', 5000, 'y') AS T")).find("more than 4000 bytes"), std::string::npos);
  // Seven rows of just over 1000 bytes each: the fourth row already passes 4000 bytes while the
  // row count is still within 5, so the message names bytes.
  EXPECT_NE(refusal(simpleSql("SELECT D.NOTE, RPAD(E.EMP_NAME, 1000, 'y') FROM DOCH D, EMP E")).find("more than 4000 bytes"),
            std::string::npos);
  // Within the bounds everything answers as before.
  EXPECT_EQ(Open(server, "DOCH.NOTE = 'even'").rows.size(), 3u);
  Variant rows = OleCall(server, "SimpleSql", {VarArrayOf({"SELECT DOC_NO FROM DOCH WHERE NOTE = 'even'", "", "halden", "N"})});
  // High bound 2 means three rows.
  EXPECT_EQ(platform::VarArrayHighBound(rows, 1), 2);
}

TEST_P(ServerSuite, ApplyWritesHeaderAndDetailsTogether) {
  std::shared_ptr<platform::WireConnection> c;
  Variant server = Server(c);
  // An empty set still returns the full field layout, nested detail fields included, which
  // MakeDelta needs.
  platform::DataPacket p = Open(server, "1=2", "DOC_NO");
  auto answer = Apply(server, MakeDelta(p, {{TUpdateKind::ukInsert, {},
                                              {{"DOC_NO", "N1"}, {"EMP", "E1"}, {"NOTE", "new"}},
                                              {{TUpdateKind::ukInsert, {}, {{"SEQ", "S1"}, {"ITEM", "a"}}},
                                               {TUpdateKind::ukInsert, {}, {{"SEQ", "S2"}, {"ITEM", "b"}}}}}}));
  EXPECT_TRUE(answer.errors.empty()) << answer;
  // FLAG was not sent, yet it is stored as 1.
  EXPECT_EQ(StoredText("SELECT NOTE, FLAG FROM DOCH WHERE DOC_NO = 'N1'"), "new|1.000000");
  // The details were sent without DOC_NO and are stored with the header's N1.
  EXPECT_EQ(StoredText("SELECT DOC_NO, SEQ, ITEM FROM DOCD WHERE DOC_NO = 'N1' ORDER BY SEQ"), "N1|S1|a|N1|S2|b");

  // A detail that cannot be written takes its whole document with it.
  answer = Apply(server, MakeDelta(p, {{TUpdateKind::ukInsert, {}, {{"DOC_NO", "N2"}, {"NOTE", "half"}},
                                        {{TUpdateKind::ukInsert, {}, {{"SEQ", "S1"}, {"ITEM", "fine"}}},
                                         {TUpdateKind::ukInsert, {}, {{"SEQ", "S2"}, {"ITEM", "far too long"}}}}}}));
  // ITEM holds 8 characters, so "far too long" fails. The error path points below header row 0 to
  // its second detail, and neither the header nor the first detail is kept.
  ASSERT_EQ(answer.errors.size(), 1u);
  EXPECT_TRUE(answer.rolledBack);
  EXPECT_EQ(answer.errors[0].path, (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(StoredText("SELECT COUNT(*) FROM DOCH WHERE DOC_NO = 'N2'"), "0.000000");
  EXPECT_EQ(StoredText("SELECT COUNT(*) FROM DOCD WHERE DOC_NO = 'N2'"), "0.000000");

  // With MaxErrors 0 the first refused row undoes the rows before it.
  answer = Apply(server, MakeDelta(p, {{TUpdateKind::ukInsert, {}, {{"DOC_NO", "N3"}}},
                                       {TUpdateKind::ukInsert, {}, {{"DOC_NO", "0001"}}}}));
  // The second row's DOC_NO 0001 already exists. Its error has path {1} and names the key, and N3
  // from row 0 is not kept either.
  ASSERT_EQ(answer.errors.size(), 1u);
  EXPECT_EQ(answer.errors[0].path, std::vector<int>{1});
  EXPECT_NE(answer.errors[0].message.ToUtf8().find("0001"), std::string::npos) << answer;
  EXPECT_EQ(StoredText("SELECT COUNT(*) FROM DOCH WHERE DOC_NO = 'N3'"), "0.000000");

  // Deleting a header deletes its details.
  answer = Apply(server, MakeDelta(p, {{TUpdateKind::ukDelete, {{"DOC_NO", "N1"}, {"FLAG", 1.0}}, {}, {}}}));
  EXPECT_TRUE(answer.errors.empty()) << answer;
  EXPECT_EQ(StoredText("SELECT COUNT(*) FROM DOCD WHERE DOC_NO = 'N1'"), "0.000000");

  // Field names are checked before any statement is built.
  platform::Delta bad = MakeDelta(p, {{TUpdateKind::ukInsert, {}, {{"DOC_NO", "N4"}}}});
  // One field name is replaced by statement text. The whole call raises, and DOCH keeps its seven
  // rows: the seed, with N1 deleted and N2, N3 never stored.
  bad.fields[1].name = "NOTE = NOTE; DROP TABLE DOCH; --";
  EXPECT_THROW(Apply(server, bad), platform::EWireFault);
  EXPECT_EQ(StoredText("SELECT COUNT(*) FROM DOCH"), "7.000000");
}

TEST_P(ServerSuite, SecondWriterOfARowGetsARowErrorAndNothingIsLost) {
  std::shared_ptr<platform::WireConnection> c1, c2;
  Variant first = Server(c1);
  Variant second = Server(c2);
  // Both objects read document 0002 before either saves.
  platform::DataPacket p = Open(first, "DOCH.DOC_NO = '0002'");
  Open(second, "DOCH.DOC_NO = '0002'");
  auto change = [&](const char* note) {
    // Both saves name FLAG 1 and NOTE "even" as the originals. After the first save the stored
    // FLAG is 2, so the second no longer matches.
    return MakeDelta(p, {{TUpdateKind::ukModify, {{"DOC_NO", "0002"}, {"NOTE", "even"}, {"FLAG", 1.0}},
                          {{"NOTE", note}, {"FLAG", 2.0}}, {}}});
  };
  auto answer = Apply(first, change("first"));
  EXPECT_TRUE(answer.errors.empty()) << answer;
  answer = Apply(second, change("second"));
  ASSERT_EQ(answer.errors.size(), 1u);
  EXPECT_EQ(answer.errors[0].path, std::vector<int>{0});
  EXPECT_EQ(answer.errors[0].message.ToUtf8(), "Changed by someone else");
  // MODIFIER is stamped with the saving user, and the second save changed nothing.
  EXPECT_EQ(StoredText("SELECT NOTE, FLAG, MODIFIER FROM DOCH WHERE DOC_NO = '0002'"), "first|2.000000|clerk");

  // A save that leaves FLAG alone still advances it.
  answer = Apply(first, MakeDelta(p, {{TUpdateKind::ukModify, {{"DOC_NO", "0002"}, {"NOTE", "first"}, {"FLAG", 2.0}},
                                       {{"NOTE", "again"}}, {}}}));
  EXPECT_TRUE(answer.errors.empty()) << answer;
  EXPECT_EQ(StoredText("SELECT FLAG FROM DOCH WHERE DOC_NO = '0002'"), "3.000000");
  // A delete with the stale counter is refused too.
  answer = Apply(second, MakeDelta(p, {{TUpdateKind::ukDelete, {{"DOC_NO", "0002"}, {"FLAG", 1.0}}, {}, {}}}));
  EXPECT_EQ(answer.errors.size(), 1u);
  EXPECT_EQ(StoredText("SELECT NOTE FROM DOCH WHERE DOC_NO = '0002'"), "again");
}

TEST_P(ServerSuite, RightsAndNumbering) {
  std::shared_ptr<platform::WireConnection> c1, c2;
  Variant reader = Server(c1, "reader", "pw2");
  // The reader's empty set gives the field layout. The clerk's saves reuse it, as both objects
  // serve TST01.
  platform::DataPacket p = Open(reader, "1=2");
  struct Case {
    const char* name;
    RowPlan row;
  } refused[] = {
      {"add", {TUpdateKind::ukInsert, {}, {{"DOC_NO", "R1"}}, {}}},
      {"edit", {TUpdateKind::ukModify, {{"DOC_NO", "0001"}, {"FLAG", 1.0}}, {{"NOTE", "x"}}, {}}},
      {"delete", {TUpdateKind::ukDelete, {{"DOC_NO", "0001"}, {"FLAG", 1.0}}, {}, {}}},
  };
  // Each refused row comes back as a row error, not a raised fault.
  for (const Case& k : refused) EXPECT_EQ(Apply(reader, MakeDelta(p, {k.row})).errors.size(), 1u) << k.name;
  // R1 was not added and 0001 still has NOTE "odd", so COUNT is 1 and MIN(NOTE) is "odd".
  EXPECT_EQ(StoredText("SELECT COUNT(*), MIN(NOTE) FROM DOCH WHERE DOC_NO IN ('R1', '0001')"), "1.000000|odd");

  Variant clerk = Server(c2);
  // SetIsSeq(-1) turns numbering on: the sent DOC_NO 0000 is replaced by the number after 0007,
  // which is 0008, and the detail follows the new key.
  OleCall(clerk, "SetIsSeq", {-1});
  auto answer = Apply(clerk, MakeDelta(p, {{TUpdateKind::ukInsert, {}, {{"DOC_NO", "0000"}},
                                            {{TUpdateKind::ukInsert, {}, {{"SEQ", "S1"}}}}}}));
  EXPECT_TRUE(answer.errors.empty()) << answer;
  EXPECT_EQ(OleCall(clerk, "WhatIs", {"SEQNO"}).AsString().ToUtf8(), "0008");
  EXPECT_EQ(StoredText("SELECT DOC_NO FROM DOCD WHERE SEQ = 'S1' AND DOC_NO = '0008'"), "0008");
  // With 0 the sent key is stored as given.
  OleCall(clerk, "SetIsSeq", {0});
  answer = Apply(clerk, MakeDelta(p, {{TUpdateKind::ukInsert, {}, {{"DOC_NO", "X1"}}}}));
  EXPECT_TRUE(answer.errors.empty()) << answer;
  EXPECT_EQ(StoredText("SELECT COUNT(*) FROM DOCH WHERE DOC_NO = 'X1'"), "1.000000");
}

// A delta that does not fit the provider's fields, levels or types, or
// whose rows do not hold one value per field, is an error value: nothing
// is written and the server goes on serving.
TEST_P(ServerSuite, ApplyRefusesDeltasThatDoNotFitTheProvider) {
  std::shared_ptr<platform::WireConnection> c;
  Variant server = Server(c);
  platform::DataPacket p = Open(server, "1=2", "DOC_NO");
  // Returns a reference into the given list, so each reshaping lambda changes the copy q in place.
  auto field = [](std::vector<platform::FieldMeta>& fields, const char* name) -> platform::FieldMeta& {
    return fields[static_cast<std::size_t>(platform::FindFieldMeta(fields, name))];
  };
  // Each case reshapes a copy of the field list and gives the values for an insert. Every case is
  // also tried as a modify of 0001.
  struct Case {
    const char* name;
    std::function<void(platform::DataPacket&)> reshape;
    std::vector<std::pair<std::string, Variant>> values;
  } cases[] = {
      {"nested field as a plain one",
       [&](platform::DataPacket& q) {
         // qryBody keeps its position but loses its nested fields and becomes text.
         field(q.fields, "qryBody").type = platform::ftString;
         field(q.fields, "qryBody").nested.clear();
       },
       {{"DOC_NO", "Z1"}, {"qryBody", "boom"}}},
      {"plain field as a nested one",
       [&](platform::DataPacket& q) {
         // The real nested field is removed and NOTE becomes a data-set, so the delta has a nested
         // level where the provider has a text field.
         q.fields.erase(q.fields.begin() + platform::FindFieldMeta(q.fields, "qryBody"));
         field(q.fields, "NOTE").type = platform::ftDataSet;
         field(q.fields, "NOTE").nested = {platform::FieldMeta{"SEQ", platform::ftString, 4}};
       },
       {{"DOC_NO", "Z1"}}},
      {"text field as a number", [&](platform::DataPacket& q) { field(q.fields, "NOTE").type = platform::ftInteger; },
       {{"DOC_NO", "Z1"}, {"NOTE", 5}}},
      {"number field as a date", [&](platform::DataPacket& q) { field(q.fields, "FLAG").type = platform::ftDateTime; },
       {{"DOC_NO", "Z1"}}},
      {"nested field inside the detail",
       [&](platform::DataPacket& q) {
         // A detail field turned into a data-set adds a third level the provider does not have.
         platform::FieldMeta& item = field(field(q.fields, "qryBody").nested, "ITEM");
         item.type = platform::ftDataSet;
         item.nested = {platform::FieldMeta{"SEQ", platform::ftString, 4}};
       },
       {{"DOC_NO", "Z1"}}},
      {"header field at the detail level",
       [&](platform::DataPacket& q) {
         // EMPC belongs to the header's select, not to DOCD.
         field(q.fields, "qryBody").nested.push_back(platform::FieldMeta{"EMPC", platform::ftString, 20});
       },
       {{"DOC_NO", "Z1"}}},
      {"a field given twice", [&](platform::DataPacket& q) { q.fields.push_back(field(q.fields, "NOTE")); },
       {{"DOC_NO", "Z1"}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case starts from an unchanged copy of p.
    platform::DataPacket q = p;
    k.reshape(q);
    // Both kinds must raise as a whole rather than come back as row errors.
    EXPECT_THROW(Apply(server, MakeDelta(q, {{TUpdateKind::ukInsert, {}, k.values}})), platform::EWireFault);
    EXPECT_THROW(Apply(server, MakeDelta(q, {{TUpdateKind::ukModify, {{"DOC_NO", "0001"}, {"FLAG", 1.0}},
                                              {{"DOC_NO", "0001"}}}})),
                 platform::EWireFault);
  }
  // Rows whose value lists are shorter or longer than the fields.
  for (int extra : {-1, 1}) {
    SCOPED_TRACE(extra);
    platform::Delta delta = MakeDelta(p, {{TUpdateKind::ukModify, {{"DOC_NO", "0001"}, {"FLAG", 1.0}},
                                            {{"NOTE", "x"}}}});
    Variant v = platform::ToVariant(delta);
    std::span<Variant> parts = platform::VarArrayElements(v);
    // parts[1] holds the rows and [0] is the first row. Elements 1 to 3 of that row are taken as
    // its value lists; each is shortened by one or given one extra value.
    std::span<Variant> row = platform::VarArrayElements(platform::VarArrayElements(parts[1])[0]);
    for (int list = 1; list <= 3; ++list) {
      std::vector<Variant> values(platform::VarArrayElements(row[list]).begin(), platform::VarArrayElements(row[list]).end());
      if (extra < 0) values.pop_back();
      else values.push_back(Variant("x"));
      row[list] = VarArrayOf(values);
    }
    EXPECT_THROW(OleCall(server, "AS_ApplyUpdates", {"pvdMain", v, 0}), platform::EWireFault);
  }
  // Neither Z1 nor any change to 0001 was written.
  EXPECT_EQ(StoredText("SELECT COUNT(*), MIN(NOTE) FROM DOCH WHERE DOC_NO IN ('Z1', '0001')"), "1.000000|odd");
  // The server is still there and still writes.
  auto answer = Apply(server, MakeDelta(p, {{TUpdateKind::ukInsert, {}, {{"DOC_NO", "Z2"}}}}));
  EXPECT_TRUE(answer.errors.empty()) << answer;
  EXPECT_EQ(StoredText("SELECT COUNT(*) FROM DOCH WHERE DOC_NO = 'Z2'"), "1.000000");
}

// FLAG is required for every update and delete, only ever advances, and
// with the row version beside it a copy held across exactly 1,000 saves
// is stale as well.
TEST_P(ServerSuite, OptimisticLockingNeedsTheOriginalFlagAndDoesNotWrap) {
  std::shared_ptr<platform::WireConnection> c;
  Variant server = Server(c);
  platform::DataPacket p = Open(server, "DOCH.DOC_NO = '0003'");
  // The row version travels in the packet but is hidden and read-only in the header, and hidden in
  // the details.
  const platform::FieldMeta& version = p.fields[platform::FindFieldMeta(p.fields, company::kRowVersionColumn)];
  EXPECT_TRUE(version.Has(platform::mfHidden) && version.Has(platform::mfReadOnly));
  const auto& detail = p.fields[platform::FindFieldMeta(p.fields, "qryBody")].nested;
  EXPECT_TRUE(detail[platform::FindFieldMeta(detail, company::kRowVersionColumn)].Has(platform::mfHidden));

  // Without FLAG in the changes an update or a delete is refused.
  platform::DataPacket noFlag = p;
  // Without a FLAG field the delta cannot carry the original FLAG, and each refusal names FLAG.
  noFlag.fields.erase(noFlag.fields.begin() + platform::FindFieldMeta(noFlag.fields, "FLAG"));
  for (const RowPlan& row : {RowPlan{TUpdateKind::ukModify, {{"DOC_NO", "0003"}}, {{"NOTE", "lost"}}, {}},
                             RowPlan{TUpdateKind::ukDelete, {{"DOC_NO", "0003"}}, {}, {}}}) {
    auto answer = Apply(server, MakeDelta(noFlag, {row}));
    ASSERT_EQ(answer.errors.size(), 1u);
    EXPECT_NE(answer.errors[0].message.ToUtf8().find("FLAG"), std::string::npos) << answer;
  }
  // 0003 is unchanged: NOTE odd, FLAG 1.
  EXPECT_EQ(StoredText("SELECT NOTE, FLAG FROM DOCH WHERE DOC_NO = '0003'"), "odd|1.000000");

  // The client's next FLAG is kept when it is the module's next value,
  // otherwise the server advances it: it never goes back.
  struct Step {
    // original is the FLAG the client read, sent the FLAG it asks for, and stored the FLAG the
    // server keeps.
    double original, sent, stored;
  } steps[] = {{1, 1, 2}, {2, 500, 3}, {3, 1, 4}, {4, 5, 5}};
  // Each save by this client: it holds the row version it read.
  for (const Step& s : steps) {
    // Traced: 1 with 1 sent is not the next value, so 2 is stored. 2 with 500 stores 3. 3 with 1
    // would go back, so 4 is stored. 4 with 5 is the next value and is kept. Each save also adds
    // one to the row version, which reaches 4.
    auto answer = Apply(server, MakeDelta(p, {{TUpdateKind::ukModify, {{"DOC_NO", "0003"}, {"FLAG", s.original}},
                                               {{"NOTE", "saved"}, {"FLAG", s.sent}}, {}}}));
    EXPECT_TRUE(answer.errors.empty()) << s.original << " " << answer;
    EXPECT_EQ(StoredText("SELECT FLAG FROM DOCH WHERE DOC_NO = '0003'"), std::to_string(s.stored)) << s.original;
  }
  db_->UseCompany("halden");
  // FLAG is set to 999 directly, without touching the row version.
  db_->Execute("UPDATE DOCH SET FLAG = 999 WHERE DOC_NO = '0003'");
  // After 999 the next value is 0, so the sent 0 is kept. The row version goes on to 5, counting
  // on where FLAG starts again.
  auto answer = Apply(server, MakeDelta(p, {{TUpdateKind::ukModify, {{"DOC_NO", "0003"}, {"FLAG", 999.0}},
                                             {{"FLAG", 0.0}}, {}}}));
  EXPECT_TRUE(answer.errors.empty()) << answer;
  EXPECT_EQ(StoredText("SELECT FLAG, ROW_VERSION FROM DOCH WHERE DOC_NO = '0003'"), "0.000000|5.000000");

  // Another user's copy read now, then 1,000 saves by someone else bring
  // FLAG back to what that copy holds: the copy is refused all the same.
  std::shared_ptr<platform::WireConnection> c2;
  Variant other = Server(c2);
  // This copy holds FLAG 0 and row version 5.
  platform::DataPacket held = Open(other, "DOCH.DOC_NO = '0003'");
  EXPECT_EQ(Column(held, company::kRowVersionColumn), std::vector<std::string>{"5"});
  db_->UseCompany("halden");
  // The row version moves 1000 on while FLAG stays 0, the state after 1,000 saves by others. FLAG
  // matches the held copy, but the version does not.
  db_->Execute("UPDATE DOCH SET NOTE = 'later', ROW_VERSION = ROW_VERSION + 1000 WHERE DOC_NO = '0003'");
  auto stale = [&](TUpdateKind kind) {
    // The stale copy names FLAG 0 and row version 5 as its originals.
    return MakeDelta(held, {{kind, {{"DOC_NO", "0003"}, {"FLAG", 0.0}, {company::kRowVersionColumn, 5}},
                             kind == TUpdateKind::ukModify ? std::vector<std::pair<std::string, Variant>>{{"NOTE", "stale"}}
                                                           : std::vector<std::pair<std::string, Variant>>{},
                             {}}});
  };
  EXPECT_EQ(Apply(other, stale(TUpdateKind::ukModify)).errors.size(), 1u);
  EXPECT_EQ(Apply(other, stale(TUpdateKind::ukDelete)).errors.size(), 1u);
  // Neither stale save changed the row.
  EXPECT_EQ(StoredText("SELECT NOTE FROM DOCH WHERE DOC_NO = '0003'"), "later");

  // A row version sent on insert is not stored.
  answer = Apply(server, MakeDelta(p, {{TUpdateKind::ukInsert, {}, {{"DOC_NO", "V9"}, {company::kRowVersionColumn, 77}}}}));
  EXPECT_TRUE(answer.errors.empty()) << answer;
  EXPECT_EQ(StoredText("SELECT FLAG, ROW_VERSION FROM DOCH WHERE DOC_NO = 'V9'"), "1.000000|1.000000");
}

// The audit columns are the server's: the client's values for them are
// not stored.
TEST_P(ServerSuite, TheServerStampsTheAuditColumns) {
  std::shared_ptr<platform::WireConnection> c;
  Variant server = Server(c);
  std::string today = OleCall(server, "WhatIs", {"TODAY"}).AsString().ToUtf8();
  platform::DataPacket p = Open(server, "1=2");
  // Values for every audit column and for FLAG. None of them may be stored.
  std::vector<std::pair<std::string, Variant>> forged = {
      {"CREATOR", "mallory"}, {"USR_GROUP", "G99"}, {"CREATE_DATE", "19990101"}, {"MODIFIER", "mallory"},
      {"MODI_DATE", "19990101"}, {"FLAG", 77.0}};
  std::vector<std::pair<std::string, Variant>> inserted = forged;
  inserted.push_back({"DOC_NO", "A1"});
  // A detail goes with the insert so its FLAG can be checked too.
  auto answer = Apply(server, MakeDelta(p, {{TUpdateKind::ukInsert, {}, inserted, {{TUpdateKind::ukInsert, {}, {{"SEQ", "S1"}}}}}}));
  EXPECT_TRUE(answer.errors.empty()) << answer;
  // On insert, the creator, group and date come from the session and the server's day. MODIFIER
  // and MODI_DATE stay empty text rather than NULL, and FLAG starts at 1.
  EXPECT_EQ(StoredText("SELECT CREATOR, USR_GROUP, CREATE_DATE, MODIFIER, MODI_DATE, FLAG FROM DOCH WHERE DOC_NO = 'A1'"),
            "clerk|G01|" + today + "|||1.000000");
  EXPECT_EQ(StoredText("SELECT FLAG FROM DOCD WHERE DOC_NO = 'A1'"), "1.000000");

  // The same values go in as changes of a modify. FLAG 77 is not the next value after 1, so 2 is
  // stored.
  answer = Apply(server, MakeDelta(p, {{TUpdateKind::ukModify, {{"DOC_NO", "A1"}, {"FLAG", 1.0}}, forged, {}}}));
  EXPECT_TRUE(answer.errors.empty()) << answer;
  // A modify stamps MODIFIER and MODI_DATE and leaves the creation columns as the insert left
  // them.
  EXPECT_EQ(StoredText("SELECT CREATOR, USR_GROUP, CREATE_DATE, MODIFIER, MODI_DATE, FLAG FROM DOCH WHERE DOC_NO = 'A1'"),
            "clerk|G01|" + today + "|clerk|" + today + "|2.000000");
}

// With record-level rights, edit and delete follow the creator of the
// stored row, whatever the client's copy says.
TEST_P(ServerSuite, RecordRightsAreJudgedOnTheStoredRow) {
  // Own rows: everything; rows of the user's group: edit only; others': nothing.
  StoreRights(*db_, "reader", "TST01", {"0,0,Y,YYYYYYYYYYYY,NYNNNNN,NNNNNNN", "", "'G02'", ""});
  db_->UseCompany("halden");
  // Creators are set directly: 0002 and 0006 are reader's own, 0003 and 0007 belong to another
  // user of reader's group G02, and 0004 and 0005 to a user of group G01. 0001 keeps no creator.
  db_->Execute("UPDATE DOCH SET CREATOR = 'reader', USR_GROUP = 'G02' WHERE DOC_NO IN ('0002', '0006')");
  db_->Execute("UPDATE DOCH SET CREATOR = 'clerk', USR_GROUP = 'G02' WHERE DOC_NO IN ('0003', '0007')");
  db_->Execute("UPDATE DOCH SET CREATOR = 'clerk', USR_GROUP = 'G01' WHERE DOC_NO IN ('0004', '0005')");
  std::shared_ptr<platform::WireConnection> c;
  Variant reader = Server(c, "reader", "pw2");
  platform::DataPacket p = Open(reader, "1=2");
  struct Case {
    const char* doc;
    TUpdateKind kind;
    bool refused;
  } cases[] = {
      {"0001", TUpdateKind::ukModify, false},  // no creator: the user's own
      {"0002", TUpdateKind::ukModify, false}, {"0006", TUpdateKind::ukDelete, false},
      {"0003", TUpdateKind::ukModify, false}, {"0007", TUpdateKind::ukDelete, true},
      {"0004", TUpdateKind::ukModify, true},  {"0005", TUpdateKind::ukDelete, true},
  };
  // Expected outcomes: own rows, and 0001 without a creator, may be edited or deleted. Group rows
  // may be edited only. Other rows allow neither.
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.doc) + (k.kind == TUpdateKind::ukDelete ? " delete" : " edit"));
    // The client's copy claims every row is the reader's own.
    std::vector<std::pair<std::string, Variant>> original = {
        {"DOC_NO", k.doc}, {"FLAG", 1.0}, {"CREATOR", "reader"}, {"USR_GROUP", "G02"}};
    std::vector<std::pair<std::string, Variant>> current;
    if (k.kind == TUpdateKind::ukModify) current = {{"NOTE", "changed"}};
    auto answer = Apply(reader, MakeDelta(p, {{k.kind, original, current, {}}}));
    EXPECT_EQ(answer.errors.size(), k.refused ? 1u : 0u) << answer;
    // A refused row must still be there without "changed". An accepted modify reads
    // "1.000000|changed" and an accepted delete "0.000000|NULL", since MIN over no rows is NULL.
    std::string stored = StoredText("SELECT COUNT(*), MIN(NOTE) FROM DOCH WHERE DOC_NO = ?", {storage::Value(k.doc)});
    if (k.refused) EXPECT_NE(stored.find("1.000000|"), std::string::npos) << stored;
    if (k.refused) EXPECT_EQ(stored.find("changed"), std::string::npos) << stored;
    if (!k.refused) EXPECT_TRUE(stored == "1.000000|changed" || stored == "0.000000|NULL") << stored;
  }
}

// TransactionSQL and the services the server creates follow the program's
// rights: a user who may only read deletes no attachment.
TEST_P(ServerSuite, TransactionSqlAndServicesNeedTheProgramsRights) {
  db_->UseCompany("halden");
  // One attachment of document 0001 of TST01.
  db_->Execute("INSERT INTO ATTACH (Parent, KeyValues, CompanyID) VALUES ('TST01', '0001', 'C01')");
  std::shared_ptr<platform::WireConnection> c1, c2;
  Variant reader = Server(c1, "reader", "pw2");
  Variant clerk = Server(c2);
  // TransactionSQL takes an array of a statement list and a second value, empty here.
  Variant statements = VarArrayOf({VarArrayOf({"DELETE FROM ATTACH WHERE Parent = 'TST01' AND KeyValues = '0001'"}), ""});
  // reader may only read TST01, so the attachment delete raises and the row stays.
  EXPECT_THROW(OleCall(reader, "TransactionSQL", {statements}), platform::EWireFault);
  EXPECT_EQ(StoredText("SELECT COUNT(*) FROM ATTACH"), "1.000000");
  // CreateService returns the service object, whose rights check sees the same program rights:
  // position 3 is denied to reader and granted to clerk.
  EXPECT_EQ(OleCall(OleCall(reader, "CreateService", {"Com_Probe"}), "Grants", {3}).AsString().ToUtf8(), "TST01:N");
  EXPECT_EQ(OleCall(OleCall(clerk, "CreateService", {"Com_Probe"}), "Grants", {3}).AsString().ToUtf8(), "TST01:Y");
  // clerk's delete answers 0 and removes the attachment.
  EXPECT_EQ(OleCall(clerk, "TransactionSQL", {statements}).AsInteger(), 0);
  EXPECT_EQ(StoredText("SELECT COUNT(*) FROM ATTACH"), "0.000000");
}

// A company database of an older schema gets the row version when a
// session first uses it, and saves work on it at once.
TEST_P(ServerSuite, AnOlderCompanyDatabaseIsUpgradedAtConnect) {
  // A copy of the catalogue at version 1 without the row version column, as an older company
  // database has it.
  storage::Catalogue older = *TestCatalogue();
  older.version = 1;
  for (storage::TableDef& t : older.tables)
    std::erase_if(t.columns, [](const ColumnDef& c) { return c.since > 1; });
  // olden gets the older schema and is granted to clerk as company C03.
  db_->CreateCompany("olden");
  db_->ApplySchema(older, "olden");
  AddCompany(*db_, "C03", "olden", "Olden");
  GrantCompany(*db_, "clerk", "olden");
  db_->UseCompany("olden");
  db_->Execute("INSERT INTO DOCH (DOC_NO, NOTE, FLAG) VALUES ('O1', 'old', 1)");

  auto connection = Open(SessionCredentialText(Token("clerk", "pw1")));
  Variant server(connection->CreateObject("MarnoSrv.Class1"));
  Variant args = VarArrayOf({"TST01", "clerk", "C03", "OLDEN", true});
  OleCall(server, "Connect", {platform::ByRef(args)});
  // Connect alone brought the database up to version 2.
  EXPECT_EQ(db_->SchemaVersion("olden"), 2);
  platform::DataPacket p = Open(server, "All");
  // The existing row gets row version 0 from the upgrade.
  EXPECT_EQ(Column(p, company::kRowVersionColumn), std::vector<std::string>{"0"});
  // A save naming row version 0 as its original is accepted and raises the stored version to 1.
  auto answer = Apply(server, MakeDelta(p, {{TUpdateKind::ukModify, {{"DOC_NO", "O1"}, {"FLAG", 1.0}, {company::kRowVersionColumn, 0}},
                                             {{"NOTE", "new"}}, {}}}));
  EXPECT_TRUE(answer.errors.empty()) << answer;
  db_->UseCompany("olden");
  auto r = db_->Execute("SELECT NOTE, ROW_VERSION FROM DOCH WHERE DOC_NO = 'O1'");
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0][0].AsText(), "new");
  EXPECT_EQ(r.rows[0][1].AsInteger(), 1);
}

TEST_P(ServerSuite, SavedSchemes) {
  std::shared_ptr<platform::WireConnection> c;
  Variant server = Server(c);
  // The literal is split so each hex escape ends where intended; written together, "\x07b" would
  // be read as one escape.
  std::string text = "a\x07" "b\x08" "c\td\x03" "e\r\nf";
  // Scheme arguments: name, user, date, program, text, active page and a replace flag.
  Variant scheme = VarArrayOf({"mine", "clerk", "20240101", "TST01", Variant(AnsiString(text.c_str())), 1, false});
  // InsertConTable answers the empty string on success, and error text when the name is taken and
  // replace is false.
  EXPECT_EQ(OleCall(server, "InsertConTable", {scheme}).AsString().ToUtf8(), "");
  EXPECT_NE(OleCall(server, "InsertConTable", {scheme}).AsString().ToUtf8(), "") << "exists, not replaced";
  Variant other = VarArrayOf({"theirs", "reader", "20240101", "TST01", "x", 0, true});
  // Naming another user raises instead of answering error text.
  EXPECT_THROW(OleCall(server, "InsertConTable", {other}), platform::EWireFault) << "another user's name";
  // LoadTable fills pvdConSave with the user's schemes of the program. The packet's fourth value
  // is the scheme text, control characters intact.
  OleCall(server, "LoadTable", {VarArrayOf({"clerk", "TST01"})});
  platform::ProviderRequest request;
  auto packet = platform::DataPacketFromVariant(OleCall(server, "AS_GetRecords", {"pvdConSave", platform::ToVariant(request)}));
  ASSERT_EQ(packet.rows.size(), 1u);
  EXPECT_EQ(packet.rows[0].values[3].AsString().ToUtf8(), text);
  // Rename and delete also answer the empty string on success. Deleting a name already gone
  // answers error text.
  EXPECT_EQ(OleCall(server, "ChangeConName", {VarArrayOf({"mine", "clerk", "TST01"}), VarArrayOf({"ours", "clerk", "TST01"})})
                .AsString().ToUtf8(), "");
  EXPECT_EQ(OleCall(server, "DeleteConTable", {VarArrayOf({"ours", "clerk", "TST01"})}).AsString().ToUtf8(), "");
  EXPECT_NE(OleCall(server, "DeleteConTable", {VarArrayOf({"ours", "clerk", "TST01"})}).AsString().ToUtf8(), "");
}

// The answer of a scheme call: its error text, or "raised" when the call
// raised (a refusal of the identity it names).
std::string SchemeCall(const Variant& server, const char* call, std::vector<Variant> args) {
  try {
    return OleCall(server, call, args).AsString().ToUtf8();
  } catch (const platform::EWireFault&) {
    return "raised";
  }
}

// Every scheme is sent with the date 20000101, while the listings expect Today(), so the saving
// day comes from the server. Name and text are converted from UTF-8.
Variant SchemeArgs(const char* name, const char* user, const std::string& text, int page, bool replace,
                   const char* program = "TST01") {
  return VarArrayOf({AnsiString::FromUtf8(name), user, "20000101", program, AnsiString::FromUtf8(text), page, replace});
}

// What pvdConSave shows after LoadTable: one "name|creator|program|page|date|text" per scheme.
std::vector<std::string> SchemeRows(const Variant& server, const char* user = "clerk", const char* program = "TST01") {
  // LoadTable must answer "" for the listing that follows to be meaningful.
  EXPECT_EQ(SchemeCall(server, "LoadTable", {VarArrayOf({user, program})}), "");
  platform::ProviderRequest request;
  auto packet = platform::DataPacketFromVariant(
      OleCall(server, "AS_GetRecords", {"pvdConSave", platform::ToVariant(request)}));
  std::vector<std::string> rows;
  for (const auto& row : packet.rows) {
    std::string line;
    // The six columns of each scheme, joined by "|" in the order the expectations use.
    for (const char* field : {"NCONDITION", "CREATOR", "PROGRAMME", "ActivePage", "CREATE_DATE", "VCONDITION"})
      line += (line.empty() ? "" : "|") + row.values[platform::FindFieldMeta(packet.fields, field)].AsString().ToUtf8();
    rows.push_back(line);
  }
  return rows;
}

// Save, replace, rename, delete and the name bounds, in order, each with
// the schemes the user has afterwards. The scheme text keeps its control
// characters over both transports; the day of saving is the server's.
TEST_P(ServerSuite, SavedSchemesSaveReplaceRenameAndDelete) {
  std::shared_ptr<platform::WireConnection> c;
  Variant server = Server(c);
  const std::string day = Today();
  // A grid text and an advanced text, both with control characters, each split so the hex escapes
  // end where intended.
  const std::string grid = "500\x07" "Doc\r\n=\r\n1\r\nAND\x08", advanced = "0\x07" "A = 1\x03" "No\t1\x08" "1\t\x03" "1\x03" "B";
  // The expected listing line of one of clerk's TST01 schemes saved today.
  auto row = [&](const char* name, int page, const std::string& text) {
    return std::string(name) + "|clerk|TST01|" + std::to_string(page) + "|" + day + "|" + text;
  };
  // Name bounds: 20 single-byte characters fit and 21 do not. Wide characters count two bytes
  // each, so ten fit and eleven do not.
  const std::string twenty(20, 'n'), tenWide = "方案方案方案方案方案", elevenWide = tenWide + "案";
  struct Step {
    const char* what;
    const char* call;
    std::vector<Variant> args;
    bool ok;
    std::vector<std::string> after;
  } steps[] = {
      {"save", "InsertConTable", {SchemeArgs("mine", "clerk", grid, 0, false)}, true, {row("mine", 0, grid)}},
      {"a taken name without replace", "InsertConTable", {SchemeArgs("mine", "clerk", advanced, 1, false)}, false,
       {row("mine", 0, grid)}},
      {"a taken name with replace, trimmed", "InsertConTable", {SchemeArgs(" mine ", "clerk", advanced, 1, true)}, true,
       {row("mine", 1, advanced)}},
      {"replace of a free name adds it", "InsertConTable", {SchemeArgs("ours", "clerk", grid, 2, true)}, true,
       {row("mine", 1, advanced), row("ours", 2, grid)}},
      {"rename to a free name", "ChangeConName",
       {VarArrayOf({"mine", "clerk", "TST01"}), VarArrayOf({"theirs", "clerk", "TST01"})}, true,
       {row("ours", 2, grid), row("theirs", 1, advanced)}},
      {"rename to a taken name", "ChangeConName",
       {VarArrayOf({"theirs", "clerk", "TST01"}), VarArrayOf({"ours", "clerk", "TST01"})}, false,
       {row("ours", 2, grid), row("theirs", 1, advanced)}},
      {"rename to itself", "ChangeConName",
       {VarArrayOf({"ours", "clerk", "TST01"}), VarArrayOf({"ours ", "clerk", "TST01"})}, true,
       {row("ours", 2, grid), row("theirs", 1, advanced)}},
      {"rename of a missing scheme", "ChangeConName",
       {VarArrayOf({"gone", "clerk", "TST01"}), VarArrayOf({"back", "clerk", "TST01"})}, false,
       {row("ours", 2, grid), row("theirs", 1, advanced)}},
      {"rename to 21 characters", "ChangeConName",
       {VarArrayOf({"ours", "clerk", "TST01"}), VarArrayOf({AnsiString::FromUtf8(twenty + "n"), "clerk", "TST01"})},
       false, {row("ours", 2, grid), row("theirs", 1, advanced)}},
      {"rename to blanks", "ChangeConName",
       {VarArrayOf({"ours", "clerk", "TST01"}), VarArrayOf({"  ", "clerk", "TST01"})}, false,
       {row("ours", 2, grid), row("theirs", 1, advanced)}},
      {"delete", "DeleteConTable", {VarArrayOf({"ours", "clerk", "TST01"})}, true, {row("theirs", 1, advanced)}},
      {"delete again", "DeleteConTable", {VarArrayOf({"ours", "clerk", "TST01"})}, false, {row("theirs", 1, advanced)}},
      {"a blank name", "InsertConTable", {SchemeArgs("   ", "clerk", grid, 0, false)}, false, {row("theirs", 1, advanced)}},
      {"a name with a control character", "InsertConTable", {SchemeArgs("a\tb", "clerk", grid, 0, false)}, false,
       {row("theirs", 1, advanced)}},
      {"21 characters, never cut", "InsertConTable", {SchemeArgs((twenty + "n").c_str(), "clerk", grid, 0, false)},
       false, {row("theirs", 1, advanced)}},
      {"11 wide characters are 22 bytes", "InsertConTable", {SchemeArgs(elevenWide.c_str(), "clerk", grid, 0, false)},
       false, {row("theirs", 1, advanced)}},
      {"a page that does not exist", "InsertConTable", {SchemeArgs("p", "clerk", grid, 3, false)}, false,
       {row("theirs", 1, advanced)}},
      {"20 characters", "InsertConTable", {SchemeArgs(twenty.c_str(), "clerk", grid, 0, false)}, true,
       {row(twenty.c_str(), 0, grid), row("theirs", 1, advanced)}},
      {"10 wide characters are 20 bytes", "InsertConTable", {SchemeArgs(tenWide.c_str(), "clerk", grid, 0, false)},
       true, {row(twenty.c_str(), 0, grid), row("theirs", 1, advanced), row(tenWide.c_str(), 0, grid)}},
  };
  // Steps run in order on one object, each seeing the schemes left by the steps before. The
  // expected lists are in name order.
  for (Step& step : steps) {
    SCOPED_TRACE(step.what);
    std::string answer = SchemeCall(server, step.call, step.args);
    // No step may raise: each failure here must be an answer with error text.
    EXPECT_NE(answer, "raised");
    EXPECT_EQ(answer.empty(), step.ok) << answer;
    EXPECT_EQ(SchemeRows(server), step.after);
  }
}

// A user reaches only their own schemes of the program the session is
// connected to, whatever the arguments name.
TEST_P(ServerSuite, SavedSchemesOfAnotherUserAreOutOfReach) {
  std::shared_ptr<platform::WireConnection> c1, c2, c3;
  Variant clerk = Server(c1);
  Variant reader = Server(c2, "reader", "pw2");
  // The same name saves for both users, since names are kept per user.
  ASSERT_EQ(SchemeCall(clerk, "InsertConTable", {SchemeArgs("mine", "clerk", "clerk's", 0, false)}), "");
  ASSERT_EQ(SchemeCall(reader, "InsertConTable", {SchemeArgs("mine", "reader", "reader's", 1, false)}), "")
      << "names are per user";
  struct Hostile {
    const char* what;
    const char* call;
    std::vector<Variant> args;
  } calls[] = {
      {"list another user's", "LoadTable", {VarArrayOf({"clerk", "TST01"})}},
      {"overwrite another user's", "InsertConTable", {SchemeArgs("mine", "clerk", "forged", 2, true)}},
      {"save for another program", "InsertConTable", {SchemeArgs("other", "reader", "x", 0, false, "TST02")}},
      {"delete another user's", "DeleteConTable", {VarArrayOf({"mine", "clerk", "TST01"})}},
      {"rename another user's", "ChangeConName",
       {VarArrayOf({"mine", "clerk", "TST01"}), VarArrayOf({"taken", "reader", "TST01"})}},
      {"rename into another user's", "ChangeConName",
       {VarArrayOf({"mine", "reader", "TST01"}), VarArrayOf({"given", "clerk", "TST01"})}},
  };
  // Each call names clerk, or another program, and must raise; answering error text would not be
  // enough.
  for (Hostile& call : calls) EXPECT_EQ(SchemeCall(reader, call.call, call.args), "raised") << call.what;
  std::string today = Today();
  // Each user still sees only their own scheme, with its own page and text.
  EXPECT_EQ(SchemeRows(reader, "reader"), std::vector<std::string>{"mine|reader|TST01|1|" + today + "|reader's"});
  EXPECT_EQ(SchemeRows(clerk), std::vector<std::string>{"mine|clerk|TST01|0|" + today + "|clerk's"});
  // A program the user has no rights record for.
  Variant stranger = Server(c3, "reader", "pw2", "TST02");
  EXPECT_EQ(SchemeCall(stranger, "LoadTable", {VarArrayOf({"reader", "TST02"})}), "raised");
  EXPECT_EQ(SchemeCall(stranger, "InsertConTable", {SchemeArgs("s", "reader", "x", 0, false, "TST02")}), "raised");
  // Another company of the same user has schemes of its own.
  GrantCompany(*db_, "clerk", "vorn");
  std::shared_ptr<platform::WireConnection> c4 = Open(SessionCredentialText(Token("clerk", "pw1")));
  Variant elsewhere(c4->CreateObject("MarnoSrv.Class1"));
  Variant args = VarArrayOf({"TST01", "clerk", "C02", "VORN", true});
  OleCall(elsewhere, "Connect", {platform::ByRef(args)});
  // halden's scheme does not show under vorn, and "mine" can be saved there without touching
  // halden's.
  EXPECT_EQ(SchemeRows(elsewhere), std::vector<std::string>{});
  EXPECT_EQ(SchemeCall(elsewhere, "InsertConTable", {SchemeArgs("mine", "clerk", "vorn's", 2, false)}), "");
  EXPECT_EQ(SchemeRows(clerk), std::vector<std::string>{"mine|clerk|TST01|0|" + today + "|clerk's"});
}

// At most SchemeProvider::kMaxSchemes per user and program: one more is
// refused, a replacement and another user's scheme are not.
TEST_P(ServerSuite, SavedSchemesAreBoundedPerUserAndProgram) {
  db_->UseCompany("halden");
  // Fills clerk's TST01 schemes to kMaxSchemes directly, named s0 onward.
  for (int i = 0; i < SchemeProvider::kMaxSchemes; ++i)
    db_->Execute(std::string("INSERT INTO ") + company::kSchemeTable +
                     " (NCONDITION, CREATOR, PROGRAMME, VCONDITION, ACTIVE_PAGE, CREATE_DATE) VALUES (?, 'clerk', 'TST01', 'x', 0, '20000101')",
                 {"s" + std::to_string(i)});
  std::shared_ptr<platform::WireConnection> c1, c2;
  Variant clerk = Server(c1);
  // A new name is refused whether or not replace is set, since replacing a free name adds a
  // scheme.
  EXPECT_NE(SchemeCall(clerk, "InsertConTable", {SchemeArgs("one more", "clerk", "y", 0, false)}), "");
  EXPECT_NE(SchemeCall(clerk, "InsertConTable", {SchemeArgs("one more", "clerk", "y", 0, true)}), "");
  // Replacing an existing name keeps the count and is accepted.
  EXPECT_EQ(SchemeCall(clerk, "InsertConTable", {SchemeArgs("s7", "clerk", "y", 0, true)}), "");
  Variant reader = Server(c2, "reader", "pw2");
  // The bound is per user: reader's first scheme is accepted.
  EXPECT_EQ(SchemeCall(reader, "InsertConTable", {SchemeArgs("one more", "reader", "y", 0, false)}), "");
  EXPECT_EQ(SchemeCall(clerk, "DeleteConTable", {VarArrayOf({"s0", "clerk", "TST01"})}), "");
  // Deleting one frees a place for the new name, leaving exactly kMaxSchemes.
  EXPECT_EQ(SchemeCall(clerk, "InsertConTable", {SchemeArgs("one more", "clerk", "y", 0, false)}), "");
  EXPECT_EQ(SchemeRows(clerk).size(), static_cast<std::size_t>(SchemeProvider::kMaxSchemes));
}

TEST_P(ServerSuite, TheModulesConnectionReachesTheInProcessServer) {
  if (GetParam().transport == Transport::Tcp) GTEST_SKIP() << "the address 127.0.0.1 is in-process";
  // Lets the client module's connection reach this server's context at the address set below. It
  // is undone at the end of the test.
  InstallInProcessServer(server_.Context());
  // The client module's connection, driven directly here without an owner.
  platform::TSocketConnection connection(nullptr);
  connection.SetAddress("127.0.0.1");
  // The connection takes its credential from SetSessionCredential; an empty one is refused at
  // Open.
  platform::SetSessionCredential("");
  EXPECT_THROW(connection.Open(), platform::EWireRefused) << "no login, no session";
  platform::SetSessionCredential(SessionCredentialText(Token("clerk", "pw1")));
  connection.Open();
  Variant args = VarArrayOf({"TST01", "clerk", "C01", "halden", true});
  EXPECT_EQ(OleCall(connection.AppServer(), "Connect", {platform::ByRef(args)}).AsInteger(), 0);
  platform::ProviderRequest request;
  request.params = VarArrayOf({"DOCH.NOTE = 'even'", ""});
  request.packetRecords = 0;  // the module's packet size when MAX_RECORD is missing: still rows
  // OpenProvider returns the first packet. MAX_RECORD 3 still applies, and the three even
  // documents fit in it.
  platform::DataPacket packet = connection.OpenProvider("pvdMain", request);
  EXPECT_EQ(Column(packet, "DOC_NO"), (std::vector<std::string>{"0002", "0004", "0006"}));
  EXPECT_EQ(connection.RecordCount("pvdMain"), 3);
  connection.Close();
  // The look-up connection only connects.
  platform::TSocketConnection lookUp(nullptr);
  lookUp.SetAddress("127.0.0.1");
  // Opened with this server name, the connection only connects; nothing is called on it.
  lookUp.SetServerName("F2WindowS.Class1");
  lookUp.Open();
  EXPECT_TRUE(lookUp.Connected());
  lookUp.Close();
  // Credential and in-process server are reset so they do not carry over into later tests.
  platform::SetSessionCredential("");
  InstallInProcessServer(nullptr);
}

// Stands for a server object in the replies the raw client decodes.
class Placeholder : public platform::AutoObject {
 public:
  // Answers every call with an empty Variant. The raw client needs only the handle of a returned
  // object, never the object.
  Variant Invoke(std::string_view, platform::InvokeKind, std::span<Variant>) override { return Variant(); }
};

// A client that speaks the wire by hand, so that it can vanish right after
// sending a call.
class RawClient : public platform::WireObjectMap {
 public:
  // Connects at once to the suite's TCP address on the given port. connected_ records whether that
  // succeeded, and the socket stays open until Kill.
  RawClient(unsigned short port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.2", &address.sin_addr);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawClient() override { Kill(); }
  bool Connected() const { return connected_; }
  void Send(const platform::WireMessage& message) {
    // The codec is given this map to turn object references into handles. HandleOf raising means
    // no sent message may carry an object.
    std::string body = codec_.Encode(message, this);
    // Each frame is a header carrying the body length, followed by the body.
    std::string frame = platform::WireFrameHeader(body.size()) + body;
    // write may send only part of the frame, so the loop resumes where it stopped; zero or an
    // error throws.
    for (std::size_t sent = 0; sent < frame.size();) {
      ssize_t n = ::write(fd_, frame.data() + sent, frame.size() - sent);
      if (n <= 0) throw std::runtime_error("write failed");
      sent += static_cast<std::size_t>(n);
    }
  }
  platform::WireMessage Receive() {
    // The header is four bytes of length, high byte first: 00 00 01 02 gives 258.
    std::string header = Read(4);
    std::size_t size = (std::size_t(std::uint8_t(header[0])) << 24) | (std::size_t(std::uint8_t(header[1])) << 16) |
                       (std::size_t(std::uint8_t(header[2])) << 8) | std::size_t(std::uint8_t(header[3]));
    // Object references in the reply become Placeholders through ObjectOf, which records their
    // handle.
    return codec_.Decode(Read(size), this);
  }
  // Closes the socket at once, as a killed process's socket is closed.
  void Kill() {
    // Setting fd_ to -1 makes a second Kill, such as the destructor's, do nothing.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  platform::WireObjectRef HandleOf(const platform::AutoObjectPtr&) override {
    throw platform::EWireError("no objects are sent");
  }
  platform::AutoObjectPtr ObjectOf(const platform::WireObjectRef& ref) override {
    // The last handle decoded. The test sends Connect and AS_ApplyUpdates to the object
    // CreateObject returned.
    lastHandle = ref.handle;
    return std::make_shared<Placeholder>();
  }
  std::uint64_t lastHandle = 0;

 private:
  // Reads exactly n bytes. End of stream or an error before that throws.
  std::string Read(std::size_t n) {
    std::string out(n, '\0');
    for (std::size_t got = 0; got < n;) {
      ssize_t r = ::read(fd_, out.data() + got, n - got);
      if (r <= 0) throw std::runtime_error("read failed");
      got += static_cast<std::size_t>(r);
    }
    return out;
  }
  platform::WireCodec codec_;
  int fd_ = -1;
  bool connected_ = false;
};

TEST_P(ServerSuite, AClientKilledDuringAnApplyLeavesNoHalfDocument) {
  if (GetParam().transport != Transport::Tcp) GTEST_SKIP() << "needs a socket to cut";
  std::shared_ptr<platform::WireConnection> c;
  // The packet only supplies the layout. The server object made here is dropped at once while c
  // keeps its connection open.
  platform::DataPacket p = Open(Server(c), "1=2");
  std::vector<RowPlan> rows;
  // 300 documents with two details each: 300 headers and 600 detail rows if the save completes.
  for (int i = 0; i < 300; ++i)
    rows.push_back({TUpdateKind::ukInsert, {}, {{"DOC_NO", Variant(AnsiString(("K" + std::to_string(i)).c_str()))}},
                    {{TUpdateKind::ukInsert, {}, {{"SEQ", "S1"}}}, {TUpdateKind::ukInsert, {}, {{"SEQ", "S2"}}}}});
  platform::Delta delta = MakeDelta(p, rows);

  // The port of the server's TCP listener.
  RawClient raw(server_.Tcp()->Port());
  ASSERT_TRUE(raw.Connected());
  // The handshake carries the protocol version, the process code page and a session credential;
  // the server answers WireWelcome.
  raw.Send(platform::WireHello{platform::kWireProtocolVersion, platform::ProcessCodePage(),
                               SessionCredentialText(Token("clerk", "pw1"))});
  ASSERT_TRUE(std::holds_alternative<platform::WireWelcome>(raw.Receive()));
  // Call 1 targets handle 0, the connection itself, and creates the server object. The reply
  // carries the new object's handle.
  raw.Send(platform::WireCall{1, 0, "CreateObject", platform::InvokeKind::Method, {"MarnoSrv.Class1"}, {}});
  ASSERT_TRUE(std::holds_alternative<platform::WireResult>(raw.Receive()));
  // Handle 0 would mean no object came back.
  ASSERT_NE(raw.lastHandle, 0u);
  raw.Send(platform::WireCall{2, raw.lastHandle, "Connect", platform::InvokeKind::Method,
                              {VarArrayOf({"TST01", "clerk", "C01", "halden", true})}, {}});
  ASSERT_TRUE(std::holds_alternative<platform::WireResult>(raw.Receive()));
  // Call 3 sends the save, and the socket is closed before any reply is read.
  raw.Send(platform::WireCall{3, raw.lastHandle, "AS_ApplyUpdates", platform::InvokeKind::Method,
                              {"pvdMain", platform::ToVariant(delta), 0}, {}});
  raw.Kill();
  // The server ends the session once the call in progress is over.
  for (int i = 0; i < 200 && server_.Tcp()->ConnectionCount() > 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Dropping c closes the last connection, and the next wait runs until none remain, so the counts
  // are read only after the server has closed both.
  c.reset();
  for (int i = 0; i < 200 && server_.Tcp()->ConnectionCount() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::string headers = StoredText("SELECT COUNT(*) FROM DOCH WHERE DOC_NO LIKE 'K%'");
  std::string details = StoredText("SELECT COUNT(*) FROM DOCD WHERE DOC_NO LIKE 'K%'");
  // The save is either fully written or not at all; any count in between would be half-written
  // documents.
  EXPECT_TRUE((headers == "0.000000" && details == "0.000000") || (headers == "300.000000" && details == "600.000000"))
      << headers << " headers, " << details << " details";
  // And the server goes on serving.
  std::shared_ptr<platform::WireConnection> again;
  // A new object on a new connection still reads its first packet.
  EXPECT_EQ(Open(Server(again), "All").rows.size(), 3u);
}

TEST_P(ServerSuite, ColoursFollowTheProgramsDefinition) {
  db_->UseCompany("halden");
  // The colour definition for TST01: gdHead has three conditions in order, edNOTE is disabled, and
  // gdBody1 colours detail rows. &lt;&gt; is the XML escape of <>.
  db_->Execute("INSERT INTO ADMNH (NH001, NH003) VALUES ('TST01', ?)",
               {"<colormanager><head>"
                "<component name=\"gdHead\" enable=\"Y\">"
                "<condition value=\"DOCH.NOTE = 'odd' AND DOCH.DOC_NO &lt;&gt; '0001'\" colorx=\"255\" bkcolor=\"16777215\" msg=\"odd one\"/>"
                "<condition value=\"DOCH.DOC_NO IN (SELECT DOC_NO FROM $$DOCD)\" colorx=\"1\" bkcolor=\"2\"/>"
                "<condition value=\"1=1\" colorx=\"3\"/>"
                "</component>"
                "<component name=\"edNOTE\" enable=\"N\"><condition value=\"1=1\" colorx=\"1\" bkcolor=\"1\"/></component>"
                "</head><body><component name=\"gdBody1\" enable=\"Y\">"
                "<condition value=\"DOCD.SEQ = 'S2'\" colorx=\"9\" bkcolor=\"8\" bold=\"Y\"/></component></body>"
                "</colormanager>"});
  std::shared_ptr<platform::WireConnection> c;
  Variant server = Server(c);
  platform::ProviderRequest request;
  request.params = VarArrayOf({"All", ""});
  // pvdColor returns the set like pvdMain, with a text field per enabled component holding the
  // attributes of the condition that matched.
  auto packet = platform::DataPacketFromVariant(OleCall(server, "AS_GetRecords", {"pvdColor", platform::ToVariant(request)}));
  // A component with enable="N" gets no field.
  EXPECT_EQ(platform::FindFieldMeta(packet.fields, "edNOTE"), -1) << "not enabled";
  EXPECT_EQ(Column(packet, "DOC_NO"), (std::vector<std::string>{"0001", "0002", "0003"}));
  // The first matching condition wins. 0001 is odd but excluded from the first condition and has
  // details, so it gets the second. 0002 is even with details, so it also gets the second. 0003 is
  // odd and not 0001, so the first matches with its msg. bkcolor is listed before colorx whatever
  // the XML order.
  EXPECT_EQ(Column(packet, "gdHead"),
            (std::vector<std::string>{"bkcolor=2;colorx=1;", "bkcolor=2;colorx=1;", "bkcolor=16777215;colorx=255;msg=odd one;"}));
  int nested = platform::FindFieldMeta(packet.fields, "qryBodyColor");
  ASSERT_GE(nested, 0);
  // Detail colours come in the nested qryBodyColor field, one row per detail.
  ASSERT_EQ(packet.rows[1].nested[0].size(), 2u);  // document 0002 has S1 and S2
  int body = platform::FindFieldMeta(packet.fields[nested].nested, "gdBody1");
  // S1 matches no condition and gets the empty string. S2 matches, with bold listed after the
  // colours.
  EXPECT_EQ(packet.rows[1].nested[0][0].values[body].AsString().ToUtf8(), "");
  EXPECT_EQ(packet.rows[1].nested[0][1].values[body].AsString().ToUtf8(), "bkcolor=8;colorx=9;bold=Y;");
}

TEST_P(ServerSuite, TransactionSqlRunsOnlyAttachmentDeletes) {
  db_->UseCompany("halden");
  // The key O'Hara tests how quotes are handled in the accepted statements.
  for (const char* key : {"0001", "O'Hara", "0002"})
    db_->Execute("INSERT INTO ATTACH (Parent, KeyValues, CompanyID) VALUES ('TST01', ?, 'C01')", {key});
  std::shared_ptr<platform::WireConnection> c;
  Variant server = Server(c);
  // Sends the statements as one TransactionSQL call; the second element of the outer array is
  // empty.
  auto run = [&](std::vector<Variant> statements) {
    return OleCall(server, "TransactionSQL", {VarArrayOf({VarArrayOf(statements), ""})});
  };
  // Another table, no key, an OR, a badly quoted literal, an unknown column, another database, an
  // update, and two statements in one text.
  const char* refused[] = {
      "DELETE FROM DOCH WHERE DOC_NO = '0001'",
      "DELETE FROM ATTACH",
      "DELETE FROM ATTACH WHERE Parent = 'TST01' OR 1 = 1",
      "DELETE FROM ATTACH WHERE Parent = 'TST01' AND KeyValues = 'O'Hara'",
      "DELETE FROM ATTACH WHERE Nothing = 'x'",
      "DELETE FROM vorn..ATTACH WHERE Parent = 'TST01'",
      "UPDATE ATTACH SET Parent = 'x' WHERE Parent = 'TST01'",
      "DELETE FROM ATTACH WHERE Parent = 'TST01'; DELETE FROM DOCH WHERE DOC_NO = '0001'",
  };
  for (const char* sql : refused) EXPECT_THROW(run({sql}), platform::EWireFault) << sql;
  // A refused statement stops the ones before it as well.
  EXPECT_THROW(run({" DELETE FROM ATTACH  WHERE Parent = 'TST01'        AND KeyValues = '0001' ", "DROP TABLE DOCH"}),
               platform::EWireFault);
  EXPECT_EQ(StoredText("SELECT COUNT(*) FROM ATTACH"), "3.000000");
  // Accepted forms: extra spaces, a CompanyID condition, the $$ prefix, a doubled quote inside the
  // literal and a trailing semicolon.
  EXPECT_EQ(run({" DELETE FROM ATTACH  WHERE Parent = 'TST01'        AND CompanyID = 'C01'        AND KeyValues = '0001' ",
                 "DELETE FROM $$ATTACH WHERE KeyValues = 'O''Hara';"}).AsInteger(), 0);
  // Only 0002 is left, and DOCH is untouched.
  EXPECT_EQ(StoredText("SELECT KeyValues FROM ATTACH"), "0002");
  EXPECT_EQ(StoredText("SELECT COUNT(*) FROM DOCH"), "7.000000");
}

TEST_P(ServerSuite, CompanyServicesAreBoundToTheConnectedCompany) {
  auto connection = Open(SessionCredentialText(Token("clerk", "pw1")));
  Variant server(connection->CreateObject("MarnoSrv.Class1"));
  // CreateService needs a connected object.
  EXPECT_THROW(OleCall(server, "CreateService", {"Com_Probe"}), platform::EWireFault) << "before Connect";
  Variant args = VarArrayOf({"TST01", "clerk", "C01", "halden", true});
  OleCall(server, "Connect", {platform::ByRef(args)});
  // The service name is matched regardless of case.
  Variant probe = OleCall(server, "CreateService", {"com_probe"});
  server = Variant();  // the service keeps the session's connection
  // The service still counts halden's seven documents after the server object is released.
  EXPECT_EQ(OleCall(probe, "Who").AsString().ToUtf8(), "clerk@C01/halden:7");
  Variant again(connection->CreateObject("MarnoSrv.Class1"));
  OleCall(again, "Connect", {platform::ByRef(args)});
  // A name with no registered factory raises.
  EXPECT_THROW(OleCall(again, "CreateService", {"Com_Unknown"}), platform::EWireFault);
}

TEST_P(ServerSuite, RepeatedFailedLoginsLockTheUserOut) {
  // The address the server sees of this suite's client.
  const std::string here = server_.Tcp() ? "127.0.0.1" : "";
  // Another client address; failures counted there stay apart from this client's.
  const std::string stranger = "198.51.100.7";
  auto login = Open(LoginCredentialText("reader"));
  Variant loginObject(login->CreateObject("Corvane.Login"));
  // kMaxFailedLogins wrong passwords in a row from this client.
  for (int i = 0; i < ServerContext::kMaxFailedLogins; ++i)
    EXPECT_THROW(LogInOverWire(loginObject, "guess"), platform::EWireFault) << i;
  try {
    LogInOverWire(loginObject, "pw2");
    ADD_FAILURE() << "the right password got through the lock-out";
  } catch (const platform::EWireFault& e) {
    // Once the user is locked out, the correct password is refused with kLoginLockedOut.
    EXPECT_EQ(e.Message().ToUtf8(), kLoginLockedOut);
  }
  // A server-side login naming this client's address shares its counter, while the same user still
  // logs in from another address.
  EXPECT_EQ(server_.Context()->LogIn("reader", "pw2", here).message, kLoginLockedOut) << "counted for the client's address";
  EXPECT_TRUE(server_.Context()->LogIn("reader", "pw2", stranger).ok) << "the user is not locked out elsewhere";

  // Strangers guessing from elsewhere do not lock a user out of here.
  for (int i = 0; i < ServerContext::kMaxFailedLogins; ++i) EXPECT_FALSE(server_.Context()->LogIn("clerk", "x", stranger).ok);
  EXPECT_EQ(server_.Context()->LogIn("clerk", "pw1", stranger).message, kLoginLockedOut);
  auto clerk = Open(LoginCredentialText("clerk"));
  EXPECT_FALSE(LogInOverWire(Variant(clerk->CreateObject("Corvane.Login")), "pw1").empty());
  EXPECT_TRUE(server_.Context()->LogIn("clerk", "pw1").ok) << "nor of the host's in-process login";
}

TEST_P(ServerSuite, FailedLoginsKeepOnlyABoundedNumberOfCounters) {
  ServerSettings settings = server_.Context()->Settings();
  settings.maxLoginCounters = 8;
  // A separate ServerContext with room for eight counters, so the fixture's server is not
  // affected.
  ServerContext server(settings);
  const std::string guesser = "203.0.113.5";
  std::string longName(100000, 'x');
  for (int i = 0; i < ServerContext::kMaxFailedLoginsPerAddress; ++i) {
    // Each attempt uses a new 100,000-character user name, so each failure asks for a new counter;
    // the count must stay within 8 all the same.
    EXPECT_FALSE(server.LogIn(longName + std::to_string(i), "x", guesser).ok);
    EXPECT_LE(server.LoginCounters(), 8u) << i;
  }
  // Guessing across user codes locks the address, and only it.
  EXPECT_EQ(server.LogIn("clerk", "pw1", guesser).message, kLoginLockedOut);
  EXPECT_TRUE(server.LogIn("clerk", "pw1", "203.0.113.6").ok);
}

TEST_P(ServerSuite, UnknownUsersGetAStableSaltOnlyTheServerCanCompute) {
  auto salt = [&](const std::string& user) {
    auto login = Open(LoginCredentialText(user));
    // Challenge answers an array whose first element is the salt for the named user; unknown users
    // get one too.
    return OleCall(Variant(login->CreateObject("Corvane.Login")), "Challenge")[0].AsString().ToUtf8();
  };
  std::string ghost = salt("ghost");
  // Asking twice gives the same salt, so a repeated challenge does not reveal whether a user
  // exists.
  EXPECT_EQ(salt("ghost"), ghost) << "stable, so asking twice tells nothing";
  EXPECT_NE(salt("phantom"), ghost);
  // The same length as a real user's stored salt.
  EXPECT_EQ(ghost.size(), salt("clerk").size()) << "shaped like a stored salt";
  // Another process of the same system database shows the same salt; a
  // server with another secret another one: it depends on the secret.
  ServerContext sameDatabase(server_.Context()->Settings());
  // Another context on the same settings computes the same salt for ghost, while a context
  // differing only in loginSecret computes another.
  EXPECT_EQ(sameDatabase.StandInSalt("ghost"), ghost);
  ServerSettings otherSettings = server_.Context()->Settings();
  otherSettings.loginSecret = std::string(64, 'a');
  EXPECT_NE(ServerContext(otherSettings).StandInSalt("ghost"), ghost);
}

TEST_P(ServerSuite, AnEndedSessionStopsObjectsConnectedBeforeIt) {
  std::shared_ptr<platform::WireConnection> c;
  Variant server = Server(c);
  // A service, the session object and the messages object, all made before the log-out.
  Variant probe = OleCall(server, "CreateService", {"Com_Probe"});
  Variant me(c->CreateObject("Corvane.Session"));
  Variant messages(c->CreateObject("Corvane.Messages"));
  // The set opens while the session is live.
  ASSERT_EQ(Open(server, "All").rows.size(), 3u);
  OleCall(me, "LogOut");
  struct Call {
    const char* name;
    std::function<void()> run;
  } calls[] = {
      {"a packet", [&] { Open(server, "All"); }},
      {"SimpleSql", [&] { OleCall(server, "SimpleSql", {VarArrayOf({"SELECT NOTE FROM DOCH", "NOTE", "halden", "N"})}); }},
      {"a save", [&] { Apply(server, platform::Delta{}); }},
      {"GetRecCount", [&] { OleCall(server, "GetRecCount"); }},
      {"a scheme", [&] { OleCall(server, "DeleteConTable", {VarArrayOf({"s", "clerk", "TST01"})}); }},
      {"a service", [&] { OleCall(probe, "Who"); }},
      {"the session's user", [&] { OleCall(me, "User"); }},
      {"a message", [&] { OleCall(messages, "Text", {"E/300002"}); }},
  };
  for (const Call& call : calls) {
    try {
      call.run();
      ADD_FAILURE() << call.name << " ran after the log-out";
    } catch (const platform::EWireFault& e) {
      // Every call raises with the kSessionEnded message, whichever object it goes to.
      EXPECT_EQ(e.Message().ToUtf8(), kSessionEnded) << call.name;
    }
  }
}

TEST_P(ServerSuite, SessionsExpireAfterTheIdleTimeAndTheMaximumAge) {
  // The cases set CREATED_AT and LAST_USED_AT relative to now, the configured idle time and the
  // maximum age.
  const auto now = static_cast<std::int64_t>(std::time(nullptr));
  const SessionLimits& limits = server_.Context()->Settings().sessions;
  // "idle a while" was last used idle − 120 seconds ago, inside the idle time. "idle too long" was
  // last used idle + 60 seconds ago. "in use but too old" was used 30 seconds ago but created age
  // + 60 seconds ago.
  const std::int64_t idle = limits.idle.count(), age = limits.maxAge.count();
  struct Case {
    const char* name;
    std::int64_t createdAt, lastUsedAt;
    bool open;
  } cases[] = {
      {"fresh", now - 120, now - 120, true},
      {"idle a while", now - idle, now - idle + 120, true},
      {"idle too long", now - idle - 120, now - idle - 60, false},
      {"in use but too old", now - age - 60, now - 30, false},
  };
  for (const Case& k : cases) {
    std::shared_ptr<platform::WireConnection> c;
    std::string token = Token("clerk", "pw1");
    c = Open(SessionCredentialText(token));
    Variant server(c->CreateObject("MarnoSrv.Class1"));
    Variant args = VarArrayOf({"TST01", "clerk", "C01", "halden", true});
    OleCall(server, "Connect", {platform::ByRef(args)});
    // Sessions are stored under the SHA-256 of their token, so the row is found by hashing it.
    db_->Execute("UPDATE SYS_SESSION SET CREATED_AT = ?, LAST_USED_AT = ? WHERE TOKEN_HASH = ?",
                 {k.createdAt, k.lastUsedAt, Sha256Hex(token)});
    if (k.open) {
      // A call on an open session succeeds and moves LAST_USED_AT to now or later.
      EXPECT_EQ(OleCall(server, "GetRecCount").AsInteger(), 0) << k.name;
      auto used = db_->Execute("SELECT LAST_USED_AT FROM SYS_SESSION WHERE TOKEN_HASH = ?", {Sha256Hex(token)});
      EXPECT_GE(used.rows[0][0].AsInteger(), now) << k.name << ": the call counts as a use";
      EXPECT_NO_THROW(Open(SessionCredentialText(token))) << k.name;
    } else {
      // An expired session raises on the connected object and refuses new connections.
      EXPECT_THROW(OleCall(server, "GetRecCount"), platform::EWireFault) << k.name;
      EXPECT_THROW(Open(SessionCredentialText(token)), platform::EWireRefused) << k.name;
    }
  }
}

// The four combinations of engine and transport. Test names end in the engine's name and _Tcp or
// _InProcess.
INSTANTIATE_TEST_SUITE_P(All, ServerSuite,
                         ::testing::Values(Param{Engine::Sqlite, Transport::InProcess}, Param{Engine::Sqlite, Transport::Tcp},
                                           Param{Engine::Postgres, Transport::InProcess},
                                           Param{Engine::Postgres, Transport::Tcp}),
                         [](const auto& info) {
                           return std::string(storage::EngineName(info.param.engine)) +
                                  (info.param.transport == Transport::Tcp ? "_Tcp" : "_InProcess");
                         });

}  // namespace
}  // namespace server
