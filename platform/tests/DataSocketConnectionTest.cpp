// The socket connection of the data modules: client data sets bound to it
// reach a provider dispatcher over both paths (in-process for the address
// 127.0.0.1, TCP for any other), the application-server object answers
// late-bound calls, and failures to connect are clear errors.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "testing/DataTestSupport.h"
#include "platform/core/Automation.h"
#include "testing/TestSupport.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetField.h"
#include "platform/data/LocalProvider.h"
#include "platform/data/ProviderDispatch.h"
#include "platform/data/RowWindow.h"
#include "platform/data/SocketConnection.h"
#include "platform/component/ClassBuilder.h"
#include "platform/component/FormResource.h"
#include "platform/component/PropertyAccess.h"
#include "platform/wire/InProcessServer.h"
#include "platform/wire/SessionCredential.h"
#include "platform/wire/WireErrors.h"
#include "platform/wire/WireTcpServer.h"

namespace platform {
namespace {

using testing::A;
using testing::HeaderFields;
using testing::HeaderRows;
using Ids = std::vector<int>;

// The authenticate callback below accepts only this exact credential; SetUp installs it for the
// client side, and a test that clears it sees the connection refused.
constexpr const char* kToken = "clerk-session-7";
// The one class name the server config offers; the last TEST_F also expects it as the connection's
// default ServerName, which is why the parameterized tests never set one.
constexpr const char* kServerClass = "MarnoSrv.Class1";

// The server side: "MarnoSrv.Class1" answers the provider protocol from a
// local provider whose "pvdMain" reads [where, order] ("ID > 1" keeps the
// rows above 1, "ID DESC" reverses the order).
struct ProviderServer {
  // The second stored row gets a non-ASCII name so the round trip of that text can be checked:
  // after Last in the first test the current row is ID 2, whose NAME must read back unchanged.
  ProviderServer() {
    std::vector<DataRow> rows = HeaderRows();
    rows[1].values[1] = A(u8"张三");
    provider.AddProvider("pvdMain", HeaderFields(), rows);
    // Only the exact strings "ID > 1" and "ID DESC" are understood, and only when params is an
    // array; any other params give all rows in stored order. With the stored IDs 1 to 5 and both
    // strings given, the result is 5, 4, 3, 2.
    provider.SetRowSelector("pvdMain", [](const ProviderRequest& r, const std::vector<DataRow>& all) {
      std::vector<DataRow> out;
      const bool above = VarIsArray(r.params) && r.params[0].AsString() == "ID > 1";
      for (const DataRow& row : all)
        if (!above || row.values[0].AsInteger() > 1) out.push_back(row);
      if (VarIsArray(r.params) && r.params[1].AsString() == "ID DESC") std::reverse(out.begin(), out.end());
      return out;
    });
    // Each new session gets its own dispatcher, but every one is bound to the same `provider`, so
    // the requests, rows and applied deltas the tests inspect are the same whichever transport
    // carried the calls. The factory keeps `this`, so this object must stay in place while
    // `config` is in use.
    config = std::make_shared<WireServerConfig>();
    config->classes.push_back({kServerClass, [this](const WireSessionContext&) -> AutoObjectPtr {
                                 auto dispatch = std::make_shared<TProviderDispatch>();
                                 dispatch->AddProvider("pvdMain", provider);
                                 return dispatch;
                               }});
    // An empty or different credential makes the server refuse the session, which the credential
    // test relies on.
    config->authenticate = [](WireSessionContext& context) { return context.credential == kToken; };
  }

  // Port 0 lets the server pick a free port, so callers read it back with Port(). The server is
  // started before it is returned, and the caller must stop it.
  std::unique_ptr<WireTcpServer> Listen(const char* address) {
    WireTcpServerOptions options;
    options.address = address;
    options.port = 0;
    options.workerThreads = 2;
    auto server = std::make_unique<WireTcpServer>(config, options);
    server->Start();
    return server;
  }

  // Holds the rows and records every request and delta; the tests read it directly to see what
  // crossed the wire.
  TLocalProvider provider;
  std::shared_ptr<WireServerConfig> config;
};

// Records the connection's events by name while it lives.
struct EventNames {
  // Event names in the order they fired, one entry per firing.
  std::vector<std::string> names;
  TSocketConnection& c;

  // Installs one recorder per event, so a test can compare the exact sequence of connect and
  // disconnect events.
  explicit EventNames(TSocketConnection& connection) : c(connection) {
    c.BeforeConnect = Bind<0>();
    c.AfterConnect = Bind<1>();
    c.BeforeDisconnect = Bind<2>();
    c.AfterDisconnect = Bind<3>();
  }
  // The handlers point at this object, and Module::TearDown closes the connection after a test's
  // local recorder is gone; clearing them stops that late BeforeDisconnect from writing into a
  // destroyed object.
  ~EventNames() {
    c.BeforeConnect = nullptr;
    c.AfterConnect = nullptr;
    c.BeforeDisconnect = nullptr;
    c.AfterDisconnect = nullptr;
  }
  // The lambda captures nothing: the recorder travels as the data pointer and K picks the name at
  // compile time, so Bind<2>() records "BeforeDisconnect".
  template <int K>
  TNotifyEvent Bind() {
    return TNotifyEvent::FromFunction(
        [](void* data, TObject*) {
          static const char* const kNames[] = {"BeforeConnect", "AfterConnect", "BeforeDisconnect", "AfterDisconnect"};
          static_cast<EventNames*>(data)->names.push_back(kNames[K]);
        },
        this);
  }
};

class Module : public ::testing::Test {
 protected:
  // Every test starts with a valid credential; a test that wants a refusal clears it.
  void SetUp() override { SetSessionCredential(kToken); }
  // Closing first fires any disconnect events while the server still exists; then the in-process
  // server and credential are reset so no test inherits them.
  void TearDown() override {
    conn->Close();
    SetInProcessServer(nullptr);
    SetSessionCredential("");
  }

  // Declared before `module`, so the connection owned through `module` is torn down before the
  // server it points to.
  ProviderServer server;
  TComponent module{nullptr};
  TSocketConnection* conn = new TSocketConnection(&module);
};

enum class Transport { InProcess, Tcp };

// Each test runs once per Transport, with the same expectations for both paths.
class SocketConnectionTest : public Module, public ::testing::WithParamInterface<Transport> {
 protected:
  void SetUp() override {
    Module::SetUp();
    conn->SetName("MIDAS");
    if (GetParam() == Transport::InProcess) {
      SetInProcessServer(server.config);
      conn->SetAddress("127.0.0.1");
    } else {
      tcp = server.Listen("127.0.0.2");
      conn->SetAddress("127.0.0.2");
      conn->SetPort(tcp->Port());
    }
    // The data set reaches the provider only through `conn`, so opening it also opens the
    // connection.
    cds->SetName("cdsMain");
    cds->SetRemoteServer(conn);
    cds->SetProviderName("pvdMain");
  }
  // The connection is closed before the listener stops, so the close does not meet a server that
  // has already gone. `tcp` is null in the in-process case.
  void TearDown() override {
    Module::TearDown();
    if (tcp) tcp->Stop();
  }

  // Reads the ID of every row the data set holds, in order, without moving its current record.
  static Ids IdsOf(TDataSet& ds) {
    Ids ids;
    TRowWindow rows(ds);
    for (int r = 0; r < rows.RowCount(); ++r) ids.push_back(rows.Value(r, ds.FieldByName("ID")).AsInteger());
    return ids;
  }

  std::unique_ptr<WireTcpServer> tcp;
  TClientDataSet* cds = new TClientDataSet(&module);
};

TEST_P(SocketConnectionTest, OpensWithWhereAndOrderAndFetchesFurtherPacketsOnDemand) {
  // With two records per packet and four matching rows, the data arrives in two packets.
  cds->SetPacketRecords(2);
  cds->SetProviderParams(VarArrayOf({"ID > 1", "ID DESC"}));
  cds->Open();
  // The connection was not opened explicitly; opening the data set did it.
  EXPECT_TRUE(conn->Connected());  // opened for the first packet
  // Rows above 1 reversed are 5, 4, 3, 2, and the first packet holds only the first two.
  EXPECT_EQ(IdsOf(*cds), (Ids{5, 4}));
  EXPECT_TRUE(cds->HasMoreRows());
  // The nested detail rows crossed with their header.
  cds->Locate("ID", 4);
  auto* body = dynamic_cast<TDataSetField*>(&cds->FieldByName("qryBody"));
  ASSERT_NE(body, nullptr);
  // The header's nested detail data set travels inside the packet; header 4 has three detail rows.
  EXPECT_EQ(body->NestedDataSet()->RecordCount(), 3);

  cds->Last();  // fetches the rest
  EXPECT_EQ(IdsOf(*cds), (Ids{5, 4, 3, 2}));
  EXPECT_FALSE(cds->HasMoreRows());
  EXPECT_EQ(cds->FieldByName("NAME").AsString(), A(u8"张三"));
  // With every row fetched, asking for another packet returns no records.
  EXPECT_EQ(cds->GetNextPacket(), 0);

  const auto& requests = server.provider.Requests("pvdMain");
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests[0].params, VarArrayOf({"ID > 1", "ID DESC"}));
  EXPECT_EQ(requests[0].packetRecords, 2);
  // The second request resumes after the two rows already fetched, keyed by 4, the last ID of the
  // first packet.
  EXPECT_EQ(requests[1].rowsFetched, 2);
  EXPECT_EQ(requests[1].lastKey, VarArrayOf({4}));
  // Four, the rows the opening's where clause kept, not all five stored rows.
  EXPECT_EQ(conn->RecordCount("pvdMain"), 4);
}

TEST_P(SocketConnectionTest, AppliesADeltaAndReconcilesTheRowTheServerRefused) {
  // The server refuses only a modification whose original ID is 2; every other row in the delta is
  // applied.
  server.provider.SetRowCheck(
      [](const AnsiString&, const DeltaRow& row, const std::vector<int>&) -> std::optional<AnsiString> {
        if (row.kind == TUpdateKind::ukModify && row.original[0].AsInteger() == 2) return AnsiString("Row 2 is locked");
        return std::nullopt;
      });
  std::vector<std::string> refused;
  // Collects the server's message for each refused row; the handler leaves the action as it is.
  cds->OnReconcileError = TReconcileErrorEvent::FromFunction(
      [](void* data, TClientDataSet*, EReconcileError& e, TUpdateKind, TReconcileAction&) {
        static_cast<std::vector<std::string>*>(data)->push_back(e.Message().c_str());
      },
      &refused);
  cds->Open();
  for (int id : {2, 3}) {
    ASSERT_TRUE(cds->Locate("ID", id));
    cds->Edit();
    cds->FieldByName("NAME").SetAsString(id == 2 ? "b2" : "g3");
    cds->Post();
  }

  // -1 sets no limit on errors; the result is the number of refused rows, here 1.
  EXPECT_EQ(cds->ApplyUpdates(-1), 1);
  EXPECT_EQ(refused, (std::vector<std::string>{"Row 2 is locked"}));
  EXPECT_EQ(cds->ChangeCount(), 1);  // the refused row stays in the change log
  const auto& rows = server.provider.Rows("pvdMain");
  // Row index 2 is ID 3, whose edit was applied; index 1 is ID 2, which keeps its original name.
  EXPECT_EQ(rows[2].values[1], Variant("g3"));
  EXPECT_EQ(rows[1].values[1], Variant(A(u8"张三")));
  ASSERT_EQ(server.provider.AppliedDeltas("pvdMain").size(), 1u);
  // Both edits travelled in one delta; the refusal happened row by row on the server.
  EXPECT_EQ(server.provider.AppliedDeltas("pvdMain")[0].rows.size(), 2u);
}

TEST_P(SocketConnectionTest, TheAppServerAnswersLateBoundCallsBetweenTheEvents) {
  EventNames events(*conn);
  conn->Open();
  ASSERT_TRUE(conn->Connected());
  // A dispatch variant over the server object, so members are called by name at run time.
  const Variant app = conn->AppServer();
  ASSERT_TRUE(VarIsDispatch(app));
  EXPECT_EQ(OleCall(app, "AS_GetProviderNames", {}), VarArrayOf({"pvdMain"}));
  EXPECT_EQ(conn->GetProviderNames(), (std::vector<AnsiString>{"pvdMain"}));
  try {
    OleCall(app, "AS_GetRecordCount", {"pvdNone"});
    FAIL() << "an unknown provider was answered";
  } catch (const EWireFault& e) {
    EXPECT_EQ(e.Message(), "Provider 'pvdNone' not found");
    EXPECT_EQ(e.ServerClassName(), "EDatabaseError");
  }
  EXPECT_TRUE(conn->Connected());  // an error value leaves the connection usable

  // Setting a property to the value it already has does not disconnect.
  conn->SetServerName("MarnoSrv.Class1");  // unchanged: stays open
  EXPECT_TRUE(conn->Connected());
  conn->SetPort(conn->Port() + 1);  // a changed setting closes
  EXPECT_FALSE(conn->Connected());
  // Exactly one connect pair and one disconnect pair: the failed call and the unchanged setting
  // caused no reconnect.
  EXPECT_EQ(events.names,
            (std::vector<std::string>{"BeforeConnect", "AfterConnect", "BeforeDisconnect", "AfterDisconnect"}));
}

TEST_P(SocketConnectionTest, TheServerRefusesAConnectionWithoutTheSessionCredential) {
  EventNames events(*conn);
  // Without a credential the server's authenticate callback refuses the session.
  SetSessionCredential("");
  EXPECT_THROW(conn->Open(), EWireRefused);
  EXPECT_FALSE(conn->Connected());
  // Opening the data set tries to connect again, so BeforeConnect fires a second time;
  // AfterConnect never fires for a refused session.
  EXPECT_THROW(cds->Open(), EWireRefused);
  EXPECT_EQ(events.names, (std::vector<std::string>{"BeforeConnect", "BeforeConnect"}));

  SetSessionCredential(kToken);  // after the login
  cds->Open();
  // No parameters and no packet size were set, so all five stored rows arrive.
  EXPECT_EQ(cds->RecordCount(), 5);
}

// Names each instance by its transport so a failure shows which path broke.
INSTANTIATE_TEST_SUITE_P(Paths, SocketConnectionTest, ::testing::Values(Transport::InProcess, Transport::Tcp),
                         [](const auto& info) { return info.param == Transport::InProcess ? "InProcess" : "Tcp"; });

TEST_F(Module, ALostConnectionIsNotOpenedAgainBehindTheCaller) {
  auto tcp = server.Listen("127.0.0.2");
  const unsigned short port = tcp->Port();
  conn->SetAddress("127.0.0.2");
  conn->SetPort(port);
  conn->Open();
  // Zero, because nothing has opened the provider in this session yet.
  EXPECT_EQ(OleCall(conn->AppServer(), "AS_GetRecordCount", {"pvdMain"}), Variant(0));
  tcp->Stop();
  tcp.reset();

  // The same server comes back on the same port, but the session is gone.
  WireTcpServerOptions options;
  options.address = "127.0.0.2";
  options.port = port;
  // A new server on the freed port, with the same classes but none of the old sessions.
  WireTcpServer again(server.config, options);
  again.Start();
  // The first call on the old session fails and marks the connection closed.
  EXPECT_THROW(OleCall(conn->AppServer(), "AS_GetRecordCount", {"pvdMain"}), EWireClosed);
  EXPECT_FALSE(conn->Connected());
  // A second call fails the same way instead of quietly opening a new session, and the new server
  // never saw a connection.
  EXPECT_THROW(OleCall(conn->AppServer(), "AS_GetRecordCount", {"pvdMain"}), EWireClosed);
  EXPECT_EQ(again.ConnectionCount(), 0u);

  // Only an explicit Open starts a new session.
  conn->Open();  // a new session
  EXPECT_EQ(OleCall(conn->AppServer(), "AS_GetRecordCount", {"pvdMain"}), Variant(0));
  conn->Close();
  again.Stop();
}

TEST_F(Module, ACallThatOutlastsTheCallTimeOutClosesTheConnection) {
  // Each opening now takes 400 ms, well past the 50 ms limit set below.
  server.provider.SetRowSelector("pvdMain", [](const ProviderRequest&, const std::vector<DataRow>& all) {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    return all;
  });
  auto tcp = server.Listen("127.0.0.2");
  conn->SetAddress("127.0.0.2");
  conn->SetPort(tcp->Port());
  // CallTimeout is set through the published property, by name.
  SetOrdProp(*conn, "CallTimeout", 50);
  TClientDataSet cds(&module);
  cds.SetRemoteServer(conn);
  cds.SetProviderName("pvdMain");
  // The timed-out call leaves the data set closed and the connection dropped, not waiting for the
  // late answer.
  EXPECT_THROW(cds.Open(), EWireTimeout);
  EXPECT_FALSE(cds.Active());
  EXPECT_FALSE(conn->Connected());
  tcp->Stop();
}

TEST_F(Module, TheDispatcherRefusesMalformedCallsWithClearErrors) {
  // Driven directly, without any connection, so only the dispatcher's own argument checks are
  // tested.
  auto dispatch = std::make_shared<TProviderDispatch>();
  dispatch->AddProvider("pvdMain", server.provider);
  const Variant app(dispatch);
  const Variant request = ToVariant(ProviderRequest{});
  // Opened elsewhere (another session), so the provider has rows to go on
  // with, but this dispatcher has no metadata for them.
  server.provider.OpenProvider("pvdMain", ProviderRequest{Variant(), "", 2, 0, Variant()});
  const Variant second = ToVariant(ProviderRequest{Variant(), "", 2, 2, VarArrayOf({2})});
  struct Case {
    const char* name;
    const char* member;
    std::vector<Variant> args;
    const char* text;
  };
  // The request must be an array of five elements, MaxErrors must be -1 or more, and a next packet
  // needs an opening done through this same dispatcher.
  const Case cases[] = {
      {"unknown provider", "AS_GetRecords", {"pvdNone", request}, "Provider 'pvdNone' not found"},
      {"request of three elements", "AS_GetRecords", {"pvdMain", VarArrayOf({1, 2, 3})}, "five elements"},
      {"next packet before the opening", "AS_GetNextPacket", {"PVDMAIN", second}, "before it was opened"},
      {"delta that is no delta", "AS_ApplyUpdates", {"pvdMain", "x", -1}, "Invalid data packet"},
      {"MaxErrors below -1", "AS_ApplyUpdates", {"pvdMain", ToVariant(Delta{}), -2}, "MaxErrors must be -1 or more"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Copied because OleCall takes a mutable span while the cases are const.
    std::vector<Variant> args = c.args;
    try {
      OleCall(app, c.member, std::span<Variant>(args));
      ADD_FAILURE() << "answered";
    } catch (const EOleException& e) {
      EXPECT_NE(std::string(e.Message().c_str()).find(c.text), std::string::npos) << e.Message().c_str();
    }
  }
  // None of the refused ApplyUpdates calls reached the provider.
  EXPECT_TRUE(server.provider.AppliedDeltas("pvdMain").empty());
  // Provider names are found without regard to case.
  EXPECT_EQ(OleCall(app, "as_getrecordcount", {"PVDMAIN"}), Variant(5));
  // The check works on member names alone, needing no dispatcher instance.
  EXPECT_TRUE(TProviderDispatch::IsProviderMember("as_getnextpacket"));
  EXPECT_FALSE(TProviderDispatch::IsProviderMember("SvrData"));
}

TEST_F(Module, FailuresToConnectAreClearErrorsAndLeaveTheConnectionClosed) {
  unsigned short freePort;
  {
    // Listening and then stopping yields a port number that nothing is listening on for the
    // "nobody listening" case.
    auto stopped = server.Listen("127.0.0.2");
    freePort = stopped->Port();
    stopped->Stop();
  }
  struct Case {
    const char* name;
    const char* address;
    int port;
    bool installed;
    const char* serverName;
    const char* text;  // part of the message
  };
  const Case cases[] = {
      {"no address", "", 211, true, kServerClass, "No server address or host name is given"},
      {"no in-process server", "127.0.0.1", 211, false, kServerClass, "No application server is installed"},
      {"nobody listening", "127.0.0.2", freePort, false, kServerClass, "127.0.0.2"},
      {"port out of range", "127.0.0.2", 70000, false, kServerClass, "Port 70000 is not a valid port number"},
      {"class not offered", "127.0.0.1", 211, true, "Other.Class1", "Other.Class1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetInProcessServer(c.installed ? server.config : nullptr);
    conn->SetAddress(c.address);
    conn->SetPort(c.port);
    conn->SetServerName(c.serverName);
    // Built after the settings and anew in each case, so each case records only its own Open
    // attempt.
    EventNames events(*conn);
    try {
      conn->Open();
      ADD_FAILURE() << "connected";
    } catch (const EOleException& e) {
      EXPECT_NE(std::string(e.Message().c_str()).find(c.text), std::string::npos) << e.Message().c_str();
    }
    EXPECT_FALSE(conn->Connected());
    // BeforeConnect fires before the failure is found, and nothing fires after it.
    EXPECT_EQ(events.names, (std::vector<std::string>{"BeforeConnect"}));
  }
}

TEST_F(Module, OnlyTheAddress127001IsInProcessAndTheSettingsArePublished) {
  EXPECT_EQ(GetOrdProp(*conn, "Port"), 211);
  EXPECT_EQ(GetStrProp(*conn, "ServerName"), "MarnoSrv.Class1");
  EXPECT_EQ(GetOrdProp(*conn, "SupportCallbacks"), 0);
  // Callbacks cannot be turned on; the failed set leaves the value at 0.
  EXPECT_THROW(SetOrdProp(*conn, "SupportCallbacks", 1), EWireError);
  EXPECT_EQ(GetOrdProp(*conn, "SupportCallbacks"), 0);

  // "localhost" names the same machine but is a TCP connection.
  SetInProcessServer(server.config);
  // The in-process server is installed too, yet a host name still goes over TCP, which the
  // listener's connection count shows.
  auto tcp = server.Listen("127.0.0.1");
  SetStrProp(*conn, "Host", "localhost");
  SetOrdProp(*conn, "Port", tcp->Port());
  // Setting the Connected property opens the connection, the same as Open.
  SetOrdProp(*conn, "Connected", 1);
  EXPECT_TRUE(conn->Connected());
  EXPECT_FALSE(conn->IsInProcess());
  EXPECT_EQ(tcp->ConnectionCount(), 1u);
  // Address takes precedence over Host.
  conn->SetAddress("127.0.0.1");
  EXPECT_FALSE(conn->Connected());
  conn->Open();
  EXPECT_TRUE(conn->IsInProcess());
  // Zero, because the in-process session has not opened the provider.
  EXPECT_EQ(OleCall(conn->AppServer(), "AS_GetRecordCount", {"pvdMain"}), Variant(0));
  conn->Close();
  tcp->Stop();
}

// A data module whose connection and data set come from its resource
// (Connected comes before the address it needs: it waits for Loaded).
class TdmConnectionTest : public TComponent {
  // Registers the class under its own name so resource loading can create an instance from the
  // resource text.
  PLATFORM_CLASS(TdmConnectionTest)

 public:
  explicit TdmConnectionTest(TComponent* owner) : TComponent(owner) {}
};

const TClassInfo& TdmConnectionTest::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TdmConnectionTest>("TdmConnectionTest", TComponent::StaticClass()).Build();
  return info;
}

// The resource sets no Port, so the connection keeps its default.
constexpr const char* kModuleResource = R"(object dmConnectionTest: TdmConnectionTest
  object MIDAS: TSocketConnection
    Connected = True
    Address = '127.0.0.1'
    ServerName = 'MarnoSrv.Class1'
  end
  object cdsMain: TClientDataSet
    ProviderName = 'pvdMain'
    RemoteServer = MIDAS
    PacketRecords = 2
    Active = True
  end
end
)";

TEST_F(Module, AResourceConnectsWhenLoadingEndsAndItsDataSetOpensThroughIt) {
  SetInProcessServer(server.config);
  TdmConnectionTest dm(nullptr);
  std::string text = kModuleResource;
  TFormResource resource{"TdmConnectionTest", "test", reinterpret_cast<const unsigned char*>(text.data()),
                         text.size()};
  const TFormResource* chain[] = {&resource};
  ReadComponentResources(dm, chain, ThisModule());

  auto* midas = dynamic_cast<TSocketConnection*>(dm.FindComponent("MIDAS"));
  auto* cdsMain = dynamic_cast<TClientDataSet*>(dm.FindComponent("cdsMain"));
  ASSERT_NE(midas, nullptr);
  ASSERT_NE(cdsMain, nullptr);
  EXPECT_TRUE(midas->Connected());
  EXPECT_EQ(midas->Port(), 211);
  EXPECT_EQ(cdsMain->RemoteServer(), midas);
  EXPECT_TRUE(cdsMain->Active());
  // Only the first packet of two records is fetched while loading.
  EXPECT_EQ(cdsMain->RecordCount(), 2);
  cdsMain->Close();
  midas->Close();
}

}  // namespace
}  // namespace platform
