// Late-bound calls through a wire connection, the same over both
// transports: in-process and TCP on 127.0.0.2 (127.0.0.1 means in-process
// in this system).
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "WireTestObjects.h"
#include "platform/core/Automation.h"
#include "testing/TestSupport.h"
#include "platform/wire/InProcessWireConnection.h"
#include "platform/wire/RemoteObject.h"
#include "platform/wire/TcpWireConnection.h"
#include "platform/wire/WireErrors.h"
#include "platform/wire/WireTcpServer.h"

namespace platform {
namespace {

using testing::A;
using namespace wiretest;

// Each test runs once per value. InProcess leaves server_ null, and Options and Connect test that
// null to pick a transport.
enum class Transport { InProcess, Tcp };

class WireCallTest : public ::testing::TestWithParam<Transport> {
 protected:
  void SetUp() override {
    config_ = ServerConfig();
    // Each test gets a fresh server configuration. Its 65536-byte frame limit is what the 100 KiB
    // payloads in MessagesAboveTheFrameLimitAreRefusedWithoutClosing exceed.
    config_->limits.maxFrameBytes = 64 * 1024;
    if (GetParam() == Transport::Tcp) {
      WireTcpServerOptions options;
      options.address = "127.0.0.2";
      // Port 0 lets the server choose its port, and Options reads it back through Port().
      options.port = 0;
      options.workerThreads = 2;
      server_ = std::make_unique<WireTcpServer>(config_, options);
      server_->Start();
    }
  }

  void TearDown() override {
    // The server is stopped before the wait below, which then checks that no Calculator outlived
    // the test's sessions.
    if (server_) server_->Stop();
    // Every object of the finished sessions is gone.
    EXPECT_TRUE(Eventually([] { return Calculator::Live() == 0; })) << Calculator::Live();
  }

  // The credential defaults to kToken, and a test passes another one to see the handshake refuse
  // it. In the InProcess run the port stays 0.
  WireClientOptions Options(std::string credential = kToken) const {
    WireClientOptions options;
    options.host = "127.0.0.2";
    options.port = server_ ? server_->Port() : 0;
    options.credential = std::move(credential);
    options.callTimeout = std::chrono::seconds(10);
    return options;
  }

  // Picks TCP when a server exists; otherwise it makes an in-process connection that shares
  // config_ with the test.
  std::shared_ptr<WireConnection> Connect(const WireClientOptions& options) const {
    return server_ ? ConnectWireTcp(options) : ConnectWireInProcess(config_, options);
  }
  std::shared_ptr<WireConnection> Connect() const { return Connect(Options()); }

  // The root object of a new connection.
  Variant Root() const { return Variant(Connect()->CreateObject(kClass)); }

  // Declared before config_ and server_, so it is constructed before them and destroyed after
  // them.
  Registration registration_;
  std::shared_ptr<WireServerConfig> config_;
  std::unique_ptr<WireTcpServer> server_;
};

TEST_P(WireCallTest, MembersAreCalledByNameWithTheirResults) {
  Variant calc = Root();
  EXPECT_EQ(OleCall(calc, "Add", {2, 3}), Variant(5));
  EXPECT_EQ(OleCall(calc, "aDD", {-2, 3}), Variant(1));  // names ignore ASCII case
  OleSet(calc, "Label", A(u8"人事异动单"));
  Variant label = OleGet(calc, "Label");
  // Text keeps its kind over the wire: varString set here comes back as varString, and the
  // WideString sent to Echo comes back as varOleStr.
  EXPECT_EQ(label.Type(), varString);
  EXPECT_EQ(label.AsString(), A(u8"人事异动单"));
  Variant wide = OleCall(calc, "Echo", {WideString(u"\u7C3D\u6838")});
  EXPECT_EQ(wide.Type(), varOleStr);
  EXPECT_EQ(wide.AsWide(), WideString(u"\u7C3D\u6838"));
  // Inside an array, Null and Unassigned stay distinct from each other.
  Variant twoNulls = OleCall(calc, "Echo", {VarArrayOf({Null(), Unassigned()})});
  EXPECT_TRUE(VarIsNull(twoNulls[0]));
  EXPECT_TRUE(VarIsEmpty(twoNulls[1]));
}

TEST_P(WireCallTest, ByReferenceArgumentsReceiveTheServersValues) {
  Variant calc = Root();
  Variant a = A(u8"甲");
  Variant b = 7;
  // Swap exchanges its two by-reference arguments, so a becomes 7 and b becomes the text.
  OleCall(calc, "Swap", {ByRef(a), ByRef(b)});
  EXPECT_EQ(a, Variant(7));
  EXPECT_EQ(b.AsString(), A(u8"甲"));

  // A value argument stays the caller's own.
  Variant c = 1;
  // Here a holds 7 and c holds 1. Swap writes 1 into a, but the server's write to the value
  // argument never reaches c.
  OleCall(calc, "Swap", {ByRef(a), c});
  EXPECT_EQ(a, Variant(1));
  EXPECT_EQ(c, Variant(1));

  Variant rows;
  // Fill returns true and fills rows with a two-dimensional array whose second dimension runs 1 to
  // 3; the element at {1, 3} is 13.
  EXPECT_EQ(OleCall(calc, "Fill", {ByRef(rows)}), Variant(true));
  ASSERT_EQ(VarArrayDimCount(rows), 2);
  EXPECT_EQ(VarArrayLowBound(rows, 2), 1);
  EXPECT_EQ(VarArrayHighBound(rows, 2), 3);
  EXPECT_EQ(rows.GetElement({1, 3}), Variant(13));
}

TEST_P(WireCallTest, ServerErrorsArriveAsErrorValuesAndTheConnectionGoesOn) {
  Variant calc = Root();
  try {
    // A server exception reaches the caller as EWireFault, carrying its message, the server-side
    // class name and the created class as source.
    OleCall(calc, "Fail", {A(u8"日期错误!")});
    ADD_FAILURE() << "no error";
  } catch (const EWireFault& e) {
    EXPECT_EQ(e.Message(), A(u8"日期错误!"));
    EXPECT_EQ(e.ServerClassName(), AnsiString("EConvertError"));
    EXPECT_EQ(e.Source(), AnsiString(kClass));
  }
  try {
    // An unknown member raises EOleException, with the member named in the message.
    OleCall(calc, "Nope");
    ADD_FAILURE() << "no error";
  } catch (const EOleException& e) {
    EXPECT_EQ(e.Message(), AnsiString("Method 'Nope' not supported by automation object"));
  }
  // Add with one argument fails, yet the next call on the same object still succeeds, so the
  // connection outlived all three errors.
  EXPECT_THROW(OleCall(calc, "Add", {1}), EOleException);
  EXPECT_EQ(OleCall(calc, "Add", {1, 1}), Variant(2));
}

TEST_P(WireCallTest, WholeNumberFloatsAndWideIntegersComeBackWithTheirKinds) {
  Variant calc = Root();
  // Each value is checked for kind as well as equality: 3e9 and 2.0 must stay doubles, and 2^31
  // and -5e9 must stay 64-bit integers.
  for (const Variant& value : {Variant(3000000000.0), Variant(2.0), Variant(2147483648LL), Variant(-5000000000LL)}) {
    SCOPED_TRACE(VarToStr(value).ToUtf8());
    Variant back = OleCall(calc, "Echo", {value});
    EXPECT_EQ(back.Type(), value.Type());
    EXPECT_EQ(back, value);
  }
}

TEST_P(WireCallTest, ErrorsDoNotEchoLongNames) {
  Variant calc = Root();
  // The member name is 50000 characters long. The error must quote part of it ("nnnn") yet stay
  // under 200 bytes.
  const AnsiString name(std::string(50000, 'n').c_str());
  try {
    OleCall(calc, name.View());
    ADD_FAILURE() << "no error";
  } catch (const EOleException& e) {
    EXPECT_NE(e.Message().Bytes().find("nnnn"), std::string::npos) << e.Message();
    EXPECT_LT(e.Message().Length(), 200u);
  }
  EXPECT_EQ(OleCall(calc, "Add", {1, 1}), Variant(2));
}

TEST_P(WireCallTest, OnlyOfferedClassesCanBeCreated) {
  auto connection = Connect();
  try {
    connection->CreateObject(kHiddenClass);
    ADD_FAILURE() << "created";
  } catch (const EWireFault& e) {
    EXPECT_EQ(e.Message(), "The class " + AnsiString(kHiddenClass) + " is not available from this server");
  }
  // A class the server does not offer is refused the same way.
  EXPECT_THROW(connection->CreateObject("Excel.Application"), EWireFault);
  // Class names match regardless of case: this spelling creates the class, and AutoClassName
  // reports kClass.
  Variant calc(connection->CreateObject("wiretest.CALCULATOR"));
  EXPECT_EQ(calc.AsDispatch()->AutoClassName(), AnsiString(kClass));
}

TEST_P(WireCallTest, ObjectsCrossAsHandlesAndAreReleasedWithTheirLastReference) {
  Variant calc = Root();
  Variant child = OleCall(calc, "Child");
  ASSERT_TRUE(VarIsDispatch(child));
  EXPECT_EQ(OleCall(child, "Add", {20, 1}), Variant(21));
  // Sent back, a handle is the server's own object again.
  EXPECT_EQ(OleCall(calc, "Holds", {child}), Variant(true));
  // Two live Calculators: the root and its child.
  EXPECT_EQ(Calculator::Live(), 2);
  // Dropping the last reference releases the server object, but not necessarily at once, hence
  // Eventually.
  child = Variant();
  EXPECT_TRUE(Eventually([] { return Calculator::Live() == 1; }));

  // The same object twice is the same proxy; the server keeps it while any
  // reference is left.
  Variant self = OleCall(calc, "Self");
  // The server returns calc itself, and the client hands back the proxy it already has, so the
  // dispatch pointers are equal.
  EXPECT_EQ(self.AsDispatch(), calc.AsDispatch());
  self = Variant();
  // Releasing self must not release the object that calc still refers to.
  EXPECT_EQ(OleCall(calc, "Add", {1, 2}), Variant(3));
  calc = Variant();
  EXPECT_TRUE(Eventually([] { return Calculator::Live() == 0; }));
}

TEST_P(WireCallTest, LocalObjectsAreNotPassedToTheServer) {
  Variant calc = Root();
  // This Calculator is created in this process, not through the connection.
  Variant local(std::make_shared<Calculator>());
  try {
    OleCall(calc, "Holds", {local});
    ADD_FAILURE() << "sent";
  } catch (const EWireError& e) {
    EXPECT_NE(e.Message().Bytes().find("local object"), std::string::npos) << e.Message();
  }
  // Another connection's object is not this connection's either.
  Variant other = Root();
  // A proxy from a second connection is refused by this one, and calc stays usable afterwards.
  EXPECT_THROW(OleCall(calc, "Holds", {other}), EWireError);
  EXPECT_EQ(OleCall(calc, "Add", {2, 2}), Variant(4));
}

TEST_P(WireCallTest, MessagesAboveTheFrameLimitAreRefusedWithoutClosing) {
  Variant calc = Root();
  // The server's limit (64 KiB) is smaller than the client's own: the
  // client keeps to the one the handshake announced.
  EXPECT_THROW(OleCall(calc, "Echo", {VarByteArrayOf(std::string(100 * 1024, 'x'))}), EWireError);
  // Here the oversized value is the server's result. The caller gets an EWireFault from the server
  // instead of the client-side EWireError above.
  EXPECT_THROW(OleCall(calc, "Bytes", {100 * 1024}), EWireFault);
  // A 1000-byte result fits, with bounds 0 to 999.
  EXPECT_EQ(VarArrayHighBound(OleCall(calc, "Bytes", {1000}), 1), 999);
}

TEST_P(WireCallTest, HandshakeRefusesAWrongCredentialAndAnotherCodePage) {
  try {
    Connect(Options("guessed"));
    ADD_FAILURE() << "connected";
  } catch (const EWireRefused& e) {
    EXPECT_NE(e.Message().Bytes().find("credential was not accepted"), std::string::npos) << e.Message();
  }
  WireClientOptions big5 = Options();
  // Any code page other than the process's: 936 when the process uses 950, otherwise 950.
  big5.codePage = ProcessCodePage() == 950 ? 936 : 950;
  try {
    Connect(big5);
    ADD_FAILURE() << "connected";
  } catch (const EWireRefused& e) {
    const std::string text = e.Message().Bytes();
    // The refusal names both the client's code page and the server's.
    EXPECT_NE(text.find("code page " + std::to_string(big5.codePage)), std::string::npos) << text;
    EXPECT_NE(text.find("code page " + std::to_string(ProcessCodePage())), std::string::npos) << text;
  }
}

TEST_P(WireCallTest, AClosedConnectionRefusesCallsAndTheServerLetsGoOfItsObjects) {
  auto connection = Connect();
  Variant calc(connection->CreateObject(kClass));
  connection->Close();
  EXPECT_FALSE(connection->Connected());
  // After Close, calls through an existing proxy throw EWireClosed instead of reaching the server.
  EXPECT_THROW(OleCall(calc, "Add", {1, 2}), EWireClosed);
  // The server side then releases the root object of the closed connection.
  EXPECT_TRUE(Eventually([] { return Calculator::Live() == 0; }));
}

TEST_P(WireCallTest, CallsFromSeveralThreadsTakeTurnsOnOneConnection) {
  Variant calc = Root();
  // Atomic because all four threads increment it.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  // 4 threads times 40 iterations make 160 children in all; once they finish, only the root should
  // be live.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 40; ++i) {
        // Children made and dropped on every thread: their releases
        // interleave with the other threads' calls.
        Variant child = OleCall(calc, "Child");
        if (OleCall(child, "Add", {t, i}) != Variant(t + i)) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_TRUE(Eventually([] { return Calculator::Live() == 1; })) << Calculator::Live();
}

// Names the runs by transport, giving test names such as Transports/WireCallTest.X/Tcp and
// Transports/WireCallTest.X/InProcess.
INSTANTIATE_TEST_SUITE_P(Transports, WireCallTest, ::testing::Values(Transport::InProcess, Transport::Tcp),
                         [](const ::testing::TestParamInfo<Transport>& info) {
                           return info.param == Transport::Tcp ? "Tcp" : "InProcess";
                         });

}  // namespace
}  // namespace platform
