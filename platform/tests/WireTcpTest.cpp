// What the TCP server does with peers that break the protocol, and what a
// client does when the server does not answer in time.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "WireTestObjects.h"
#include "platform/core/Automation.h"
#include "platform/wire/TcpWireConnection.h"
#include "platform/wire/WireCodec.h"
#include "platform/wire/WireErrors.h"
#include "platform/wire/WireFrame.h"
#include "platform/wire/WireTcpServer.h"

namespace platform {
namespace {

using namespace wiretest;

// A plain socket that sends whatever a test wants, from `from` when given
// (the server tells clients apart by their address), with a small receive
// buffer when `receiveBuffer` is not 0.
class RawPeer {
 public:
  // The source address is bound and the receive buffer sized before connect, because both must be
  // set before connecting to take effect on this connection. Port 0 in `local` lets the kernel
  // choose the source port.
  explicit RawPeer(unsigned short port, const char* from = nullptr, int receiveBuffer = 0) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (receiveBuffer) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    if (from) {
      sockaddr_in local{};
      local.sin_family = AF_INET;
      ::inet_pton(AF_INET, from, &local.sin_addr);
      ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.2", &address.sin_addr);
    // This records only whether connect succeeded. The server may still close the connection right
    // after accepting it, which is what the limit tests look for.
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawPeer() { ::close(fd_); }
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;

  bool Connected() const { return connected_; }
  void Send(const std::string& bytes) const {
    // MSG_NOSIGNAL makes a send to a connection the server already closed fail with an error
    // instead of raising SIGPIPE and killing the test process. A short or failed send fails the
    // test.
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  }
  // This uses the same framing as `Framed`: the header that `WireFrameHeader` builds for the
  // length, followed by the body.
  void SendFrame(const std::string& body) const { Send(WireFrameHeader(body.size()) + body); }

  // The body of the next message from the server, or nothing when the
  // connection closed or none came within the wait.
  std::optional<std::string> Receive(std::chrono::milliseconds wait = std::chrono::seconds(3)) {
    // The deadline is fixed once, so the whole call stays within `wait` however many recv rounds
    // it takes.
    const auto end = std::chrono::steady_clock::now() + wait;
    char buffer[4096];
    while (true) {
      // The reader is checked before polling because one recv can deliver several frames. Frames
      // not yet returned stay in `reader_` for the next call.
      if (std::optional<std::string> body = reader_.Next()) return body;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
      // `left` is in whole milliseconds, so less than 1 ms left truncates to 0 and ends the wait.
      if (left <= 0) return std::nullopt;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) return std::nullopt;
      ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      // 0 is an orderly close and a negative value is an error. Like a poll time-out, both give
      // nothing, so a caller cannot tell a close from silence.
      if (n <= 0) return std::nullopt;
      reader_.Append(buffer, static_cast<std::size_t>(n));
    }
  }

  // Everything the server sends until it closes the connection; false when
  // it is still open after the wait.
  bool ReadUntilClosed(std::chrono::milliseconds wait, std::string* received = nullptr) const {
    // Bytes are collected raw and not split into frames, and `reader_` is not used. Callers that
    // need the messages decode `received` with their own reader.
    const auto end = std::chrono::steady_clock::now() + wait;
    char buffer[4096];
    while (true) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
      if (left <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      // A false result on poll time-out is what lets a test assert that a connection stays open.
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
      ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) return true;  // closed (or reset) by the server
      if (received) received->append(buffer, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  // The reader keeps partial frames between Receive calls. Its 64 MiB limit is above every server
  // frame limit used here (1 MiB and 16 MiB).
  WireFrameReader reader_{64 * 1024 * 1024};
};

class WireTcpTest : public ::testing::Test {
 protected:
  // The 300 ms frame time-out is what the silent and stalled peers run into. Port 0 lets the
  // system choose a port, which is read back with Port().
  void SetUp() override {
    WireTcpServerOptions options;
    options.address = "127.0.0.2";
    options.port = 0;
    options.frameTimeout = std::chrono::milliseconds(300);
    auto config = ServerConfig();
    // This 1 MiB limit is the one the "frame above the limit" case exceeds.
    config->limits.maxFrameBytes = 1024 * 1024;
    server_ = std::make_unique<WireTcpServer>(config, options);
    server_->Start();
  }

  // The port is read from the running server, so this must be called after SetUp or Restart. The
  // 10 s call time-out means only a test that shortens it sees time-outs.
  WireClientOptions Options() const {
    WireClientOptions options;
    options.host = "127.0.0.2";
    options.port = server_->Port();
    options.credential = kToken;
    options.callTimeout = std::chrono::seconds(10);
    return options;
  }

  // The credential parameter lets tests send a wrong credential or the login credential instead of
  // the regular one.
  static std::string Hello(const char* credential = kToken) {
    WireHello hello;
    hello.codePage = ProcessCodePage();
    hello.credential = credential;
    return WireCodec().Encode(hello);
  }

  // The request number is always 1. Raw peers send one call at a time and read its answer before
  // the next, so answers need no matching.
  static std::string Call(std::uint64_t handle, const char* member, std::vector<Variant> args = {}) {
    WireCall call;
    call.request = 1;
    call.object = handle;
    call.member = member;
    call.args = std::move(args);
    return WireCodec().Encode(call);
  }

  // A server with other options, for the limits a test is about; the
  // frame time-out is long so that only the limit can close connections.
  void Restart(WireTcpServerOptions options, std::size_t maxFrameBytes = 1024 * 1024) {
    // The old server is destroyed first, so its listener and connections are gone before the new
    // server starts.
    server_.reset();
    options.address = "127.0.0.2";
    options.port = 0;
    // A time-out left at its default becomes 30 s, while one the caller changed is kept. A caller
    // who sets exactly the default value gets 30 s too.
    if (options.frameTimeout == WireTcpServerOptions{}.frameTimeout) options.frameTimeout = std::chrono::seconds(30);
    auto config = ServerConfig();
    config->limits.maxFrameBytes = maxFrameBytes;
    server_ = std::make_unique<WireTcpServer>(config, options);
    server_->Start();
  }

  // A raw connection past its handshake.
  std::unique_ptr<RawPeer> Welcomed(const char* from, const char* credential = kToken) const {
    auto peer = std::make_unique<RawPeer>(server_->Port(), from);
    peer->SendFrame(Hello(credential));
    std::optional<std::string> answer = peer->Receive();
    // nullptr covers both a close before any answer and an answer other than Welcome. Tests check
    // the pointer for truthiness.
    if (!answer || !std::holds_alternative<WireWelcome>(WireCodec().Decode(*answer))) return nullptr;
    return peer;
  }

  // A well-behaved session is served.
  void ExpectServed() const {
    // Adding 2 and 3 over a new connection shows the server still accepts, welcomes and serves a
    // new session.
    Variant calc(ConnectWireTcp(Options())->CreateObject(kClass));
    EXPECT_EQ(OleCall(calc, "Add", {2, 3}), Variant(5));
  }

  // Members are destroyed in reverse order, so `server_` goes before `registration_`.
  Registration registration_;
  std::unique_ptr<WireTcpServer> server_;
};

struct BadPeer {
  const char* name;
  std::string bytes;        // sent as they are
  // When true, the test expects at least one byte from the server before the close; when false, it
  // expects none.
  bool answered = false;    // the server answers once before it closes
};

std::string RandomBytes(std::size_t n) {
  // The fixed seed makes the bytes the same on every run, so a failure reproduces. Each 32-bit
  // draw is truncated to a char.
  std::mt19937 random(77);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// This returns the framed bytes instead of sending them, so several frames can be joined into one
// send.
std::string Framed(const std::string& body) { return WireFrameHeader(body.size()) + body; }

TEST_F(WireTcpTest, APeerThatBreaksTheProtocolIsClosedAndOthersAreServedOn) {
  // This session is opened before any bad peer and checked after each one, showing that a
  // long-lived connection survives them.
  auto good = ConnectWireTcp(Options());
  Variant calc(good->CreateObject(kClass));

  WireWelcome welcome;
  WireRelease release;
  // No handle 99 was ever created on the peer's connection.
  release.object = 99;
  const std::vector<BadPeer> cases = {
      {"random bytes", RandomBytes(300)},
      {"frame above the limit", std::string("\x7F\xFF\xFF\xFF", 4) + "xx"},
      {"empty frame", std::string(4, '\0')},
      {"undecodable body", Framed("\xC1\xC1\xC1")},
      {"random body", Framed(RandomBytes(50))},
      {"call before the handshake", Framed(Call(0, "CreateObject"))},
      {"a server's message", Framed(Hello()) + Framed(WireCodec().Encode(welcome)), true},
      {"call on an unknown handle", Framed(Hello()) + Framed(Call(12345, "Add")), true},
      {"release of an unknown handle", Framed(Hello()) + Framed(WireCodec().Encode(release)), true},
      {"wrong credential", Framed(Hello("guess")), true},
  };
  // Each case gets a new raw connection, which the RawPeer destructor closes at the end of the
  // iteration.
  for (const BadPeer& c : cases) {
    SCOPED_TRACE(c.name);
    RawPeer peer(server_->Port());
    ASSERT_TRUE(peer.Connected());
    peer.Send(c.bytes);
    std::string received;
    EXPECT_TRUE(peer.ReadUntilClosed(std::chrono::seconds(3), &received));
    EXPECT_EQ(!received.empty(), c.answered) << received.size() << " bytes";
    // Connected before, and connecting after: both are served.
    EXPECT_EQ(OleCall(calc, "Add", {1, 2}), Variant(3));
    Variant fresh(ConnectWireTcp(Options())->CreateObject(kClass));
    EXPECT_EQ(OleCall(fresh, "Add", {2, 2}), Variant(4));
  }
  // Once every raw peer and temporary connection is gone, only `good` remains. The server notices
  // closes on its own schedule, hence the polling.
  EXPECT_TRUE(Eventually([&] { return server_->ConnectionCount() == 1; })) << server_->ConnectionCount();
}

TEST_F(WireTcpTest, TheUnknownHandleIsAnsweredWithAnErrorValueBeforeTheConnectionCloses) {
  RawPeer peer(server_->Port());
  peer.SendFrame(Hello());
  // Both frames go out before anything is read. The Welcome and the Fault then arrive in one
  // buffer, split below in order. `value()` throws if fewer than two frames came back.
  peer.SendFrame(Call(12345, "Add"));
  std::string received;
  ASSERT_TRUE(peer.ReadUntilClosed(std::chrono::seconds(3), &received));
  WireFrameReader reader(1024 * 1024);
  reader.Append(received.data(), received.size());
  ASSERT_TRUE(std::holds_alternative<WireWelcome>(WireCodec().Decode(reader.Next().value())));
  WireMessage answer = WireCodec().Decode(reader.Next().value());
  ASSERT_TRUE(std::holds_alternative<WireFault>(answer));
  EXPECT_EQ(std::get<WireFault>(answer).message, AnsiString("The object handle 12345 is unknown"));
}

// `silent` sends nothing. `stalled` is welcomed, then sends a frame header and only part of its
// body. The 300 ms frame time-out from SetUp closes both.
TEST_F(WireTcpTest, SilentAndStalledPeersAreCutOffAfterTheFrameTimeOut) {
  RawPeer silent(server_->Port());
  RawPeer stalled(server_->Port());
  stalled.Send(Framed(Hello()));
  stalled.Send(std::string("\x00\x00\x00\x10" "abc", 7));  // 16 bytes announced, 3 sent
  RawPeer idle(server_->Port());
  idle.Send(Framed(Hello()));
  EXPECT_TRUE(silent.ReadUntilClosed(std::chrono::seconds(3)));
  // `stalled` receives its Welcome before the close; those bytes are read and discarded.
  EXPECT_TRUE(stalled.ReadUntilClosed(std::chrono::seconds(3)));
  // After its handshake a connection may wait between calls.
  EXPECT_FALSE(idle.ReadUntilClosed(std::chrono::milliseconds(800)));
}

TEST_F(WireTcpTest, ACallThatTimesOutClosesItsConnection) {
  WireClientOptions options = Options();
  // The 150 ms call time-out is far below the 1500 passed to Wait. Finishing under 1000 ms shows
  // the client gave up rather than waiting for the answer.
  options.callTimeout = std::chrono::milliseconds(150);
  auto connection = ConnectWireTcp(options);
  Variant calc(connection->CreateObject(kClass));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(OleCall(calc, "Wait", {1500}), EWireTimeout);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  EXPECT_FALSE(connection->Connected());
  // The timed-out connection stays closed, so a later call fails at once with EWireClosed rather
  // than reading the late answer.
  EXPECT_THROW(OleCall(calc, "Add", {1, 2}), EWireClosed);
  // The server serves new connections meanwhile.
  Variant fresh(ConnectWireTcp(Options())->CreateObject(kClass));
  EXPECT_EQ(OleCall(fresh, "Add", {2, 2}), Variant(4));
}

TEST_F(WireTcpTest, ALongCallOfOneSessionDoesNotHoldUpAnother) {
  Variant slow(ConnectWireTcp(Options())->CreateObject(kClass));
  Variant quick(ConnectWireTcp(Options())->CreateObject(kClass));
  // The lambda captures `slow` by reference, which is sound because the thread is joined before
  // the test returns.
  std::thread waiting([&] { OleCall(slow, "Wait", {600}); });
  // The 100 ms pause lets the slow call reach the server before the quick call is timed.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(OleCall(quick, "Add", {1, 1}), Variant(2));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  waiting.join();
}

TEST_F(WireTcpTest, ConnectionsAreBoundedPerAddressAndBeforeTheirHandshake) {
  WireTcpServerOptions options;
  // Restart keeps a 30 s frame time-out, so only these limits close the silent peers.
  options.maxConnectionsPerAddress = 4;
  options.maxUnauthenticatedPerAddress = 3;
  options.maxUnauthenticated = 5;
  Restart(options);
  auto closedCount = [](std::vector<std::unique_ptr<RawPeer>>& peers) {
    int closed = 0;
    // Each peer is waited on in turn for up to 300 ms. A closed peer counts 1 and one still open
    // counts 0.
    for (auto& peer : peers) closed += peer->ReadUntilClosed(std::chrono::milliseconds(300)) ? 1 : 0;
    return closed;
  };
  // Silent connections: three of one address, two more of another (five
  // unauthenticated in all); the rest are closed as they come.
  std::vector<std::unique_ptr<RawPeer>> first, second;
  for (int i = 0; i < 6; ++i) first.push_back(std::make_unique<RawPeer>(server_->Port(), "127.0.0.3"));
  EXPECT_EQ(closedCount(first), 3);
  for (int i = 0; i < 3; ++i) second.push_back(std::make_unique<RawPeer>(server_->Port(), "127.0.0.4"));
  EXPECT_EQ(closedCount(second), 1);
  EXPECT_EQ(server_->ConnectionCount(), 5u);
  // One of them goes: a well-behaved client gets its place.
  second.clear();
  ASSERT_TRUE(Eventually([&] { return server_->ConnectionCount() == 3; })) << server_->ConnectionCount();
  ExpectServed();
  // Connections past their handshake count against their address only.
  std::vector<std::unique_ptr<RawPeer>> sessions;
  for (int i = 0; i < 4; ++i) {
    sessions.push_back(Welcomed("127.0.0.5"));
    EXPECT_TRUE(sessions.back()) << i;
  }
  // The fifth handshake from that address is refused, even though slots before the handshake are
  // free.
  EXPECT_FALSE(Welcomed("127.0.0.5"));
  ExpectServed();
}

// Behind a load balancer: the balancer's PROXY line names each client, so
// the session sees the client's address (what login throttling counts) and
// the balancer's own address is not bound per address. A line that is not
// one closes the connection; from any other address the line is no frame.
TEST_F(WireTcpTest, ABalancerNamesEachClientInAProxyLine) {
  // The vector and mutex are shared pointers so the callback stored in the server's config owns
  // them. The mutex guards them because authenticate may run on server threads.
  auto seen = std::make_shared<std::vector<std::string>>();
  auto mutex = std::make_shared<std::mutex>();
  auto config = ServerConfig();
  config->authenticate = [inner = config->authenticate, seen, mutex](WireSessionContext& context) {
    std::lock_guard lock(*mutex);
    seen->push_back(context.peerAddress);
    return inner(context);
  };
  WireTcpServerOptions options;
  options.address = "127.0.0.2";
  options.port = 0;
  options.trustedProxies = {"127.0.0.3"};
  options.maxConnectionsPerAddress = 2;
  options.maxUnauthenticatedPerAddress = 1;
  // The fixture's server is destroyed before the new one is built, so its port and connections are
  // released first.
  server_.reset();
  server_ = std::make_unique<WireTcpServer>(config, options);
  server_->Start();
  auto welcomed = [](RawPeer& peer) {
    std::optional<std::string> answer = peer.Receive();
    return answer && std::holds_alternative<WireWelcome>(WireCodec().Decode(*answer));
  };

  std::vector<std::unique_ptr<RawPeer>> clients;
  for (int i = 1; i <= 3; ++i) {
    clients.push_back(std::make_unique<RawPeer>(server_->Port(), "127.0.0.3"));
    // The first address after the protocol name is the client, so client i is recorded as
    // 10.0.0.i. Each client is welcomed before the next one connects, which fixes the order in
    // `seen`.
    clients.back()->Send("PROXY TCP4 10.0.0." + std::to_string(i) + " 127.0.0.2 5000 211\r\n" + Framed(Hello()));
    EXPECT_TRUE(welcomed(*clients.back())) << i;
  }
  // The line may arrive in pieces, and an address of the other family is
  // as good.
  RawPeer split(server_->Port(), "127.0.0.3");
  // The 20 ms pause makes it likely that the line reaches the server in two reads. Together the
  // two parts name 2001:db8::7.
  split.Send("PROXY TCP6 2001:db8::");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  split.Send("7 ::1 5000 211\r\n" + Framed(Hello()));
  EXPECT_TRUE(welcomed(split));
  {
    std::lock_guard lock(*mutex);
    EXPECT_EQ(*seen, (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "10.0.0.3", "2001:db8::7"}));
  }
  // These are a malformed IPv4 address, an IPv6 address under TCP4, and a line that is not a PROXY
  // line at all. Each one closes the connection.
  for (const char* bad : {"PROXY TCP4 10.0.0.x 127.0.0.2 1 2\r\n", "PROXY TCP4 2001:db8::1 ::1 1 2\r\n",
                          "HELLO\r\n"}) {
    RawPeer peer(server_->Port(), "127.0.0.3");
    peer.Send(std::string(bad) + Framed(Hello()));
    EXPECT_TRUE(peer.ReadUntilClosed(std::chrono::seconds(3))) << bad;
  }
  RawPeer untrusted(server_->Port(), "127.0.0.4");
  untrusted.Send("PROXY TCP4 10.0.0.9 127.0.0.2 5000 211\r\n" + Framed(Hello()));
  EXPECT_TRUE(untrusted.ReadUntilClosed(std::chrono::seconds(3)));
  ExpectServed();
}

TEST(ProxyLine, NamesTheClientOfEachKindOfLine) {
  const struct {
    const char* line;
    const char* client;
  } cases[] = {
      {"PROXY TCP4 192.0.2.1 198.51.100.1 56324 443", "192.0.2.1"},
      {"PROXY TCP6 2001:db8::1 2001:db8::2 1 2", "2001:db8::1"},
      {"PROXY UNKNOWN", "fallback"},
      {"PROXY UNKNOWN ffff:f...f:ffff ffff:f...f:ffff 65535 65535", "fallback"},
      {"PROXY TCP4 2001:db8::1 2001:db8::2 1 2", ""},
      {"PROXY TCP6 192.0.2.1 198.51.100.1 1 2", ""},
      {"PROXY TCP4 192.0.2.1 198.51.100.1 56324", ""},
      {"PROXY UDP4 192.0.2.1 198.51.100.1 1 2", ""},
      {"proxy TCP4 192.0.2.1 198.51.100.1 1 2", ""},
      {"", ""},
  };
  // The lines carry no CRLF. The fallback is returned for UNKNOWN whatever follows it, and an
  // empty string for a mismatched family, missing port, unknown protocol, lower-case keyword or
  // empty line.
  for (const auto& c : cases) EXPECT_EQ(ProxyLineClient(c.line, "fallback"), c.client) << c.line;
}

TEST_F(WireTcpTest, ALoginConnectionEndsAfterItsLoginTimeAndAnIdleOneAfterTheIdleTime) {
  WireTcpServerOptions options;
  // The login time-out (400 ms) is shorter than the idle time-out (700 ms). With Restart's 30 s
  // frame time-out, neither close comes from the frame time-out.
  options.loginTimeout = std::chrono::milliseconds(400);
  options.idleTimeout = std::chrono::milliseconds(700);
  Restart(options);
  // A provisional connection that keeps calling is closed all the same.
  std::unique_ptr<RawPeer> login = Welcomed("127.0.0.3", kLoginToken);
  ASSERT_TRUE(login);
  bool closed = false;
  // One call every 50 ms keeps the connection busy. It still closes after about 400 ms, well
  // within 50 rounds, when Receive returns nothing.
  for (int i = 0; i < 50 && !closed; ++i) {
    login->SendFrame(Call(0, "CreateObject", {kClass}));
    closed = !login->Receive();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(closed);
  // An established connection left idle is closed; the next call says so
  // at once instead of waiting for an answer.
  auto idle = ConnectWireTcp(Options());
  Variant calc(idle->CreateObject(kClass));
  EXPECT_EQ(OleCall(calc, "Add", {1, 2}), Variant(3));
  // A count of 0 means both the login peer and the idle session have been closed by the server.
  EXPECT_TRUE(Eventually([&] { return server_->ConnectionCount() == 0; })) << server_->ConnectionCount();
  EXPECT_THROW(OleCall(calc, "Add", {1, 2}), EWireClosed);
  ExpectServed();
}

TEST_F(WireTcpTest, BeforeTheLoginFramesAreSmall) {
  WireTcpServerOptions options;
  options.preLoginFrameBytes = 4096;
  Restart(options);
  const std::string large = Call(0, "CreateObject", {AnsiString(std::string(20000, 'x').c_str())});
  // The header alone decides this case. With a 30 s frame time-out, a close within 3 s shows the
  // announced length was refused without waiting for the body.
  const std::string announced = std::string("\x00\x01\x00\x00", 4) + "abc";  // 64 KiB announced, 3 bytes sent
  {
    RawPeer before(server_->Port());
    before.Send(announced);
    EXPECT_TRUE(before.ReadUntilClosed(std::chrono::seconds(3)));
  }
  {
    std::unique_ptr<RawPeer> login = Welcomed("127.0.0.3", kLoginToken);
    ASSERT_TRUE(login);
    // The 20000-character argument makes this frame larger than 4096 bytes. A connection with the
    // login credential is still under the pre-login limit after its Welcome.
    login->SendFrame(large);
    EXPECT_TRUE(login->ReadUntilClosed(std::chrono::seconds(3)));
  }
  // After the handshake the server's frame limit holds; the long class
  // name comes back cut in the error.
  std::unique_ptr<RawPeer> session = Welcomed("127.0.0.3");
  ASSERT_TRUE(session);
  session->SendFrame(large);
  std::optional<std::string> answer = session->Receive();
  ASSERT_TRUE(answer);
  WireMessage fault = WireCodec().Decode(*answer);
  ASSERT_TRUE(std::holds_alternative<WireFault>(fault));
  // With the regular credential the 1 MiB limit applies, so the call reaches the server and fails
  // only with a Fault.
  EXPECT_LT(std::get<WireFault>(fault).message.Length(), 200u) << std::get<WireFault>(fault).message;
  ExpectServed();
}

TEST_F(WireTcpTest, AReplyTheClientDoesNotTakeEndsTheConnection) {
  WireTcpServerOptions options;
  options.writeTimeout = std::chrono::milliseconds(300);
  // A 16 MiB frame limit lets the server build a 12 MiB reply. The 300 ms write time-out then ends
  // the connection that does not read it.
  Restart(options, 16 * 1024 * 1024);
  // The 4096-byte receive buffer keeps the peer from taking in the reply, so the server's write
  // stalls.
  RawPeer reluctant(server_->Port(), nullptr, 4096);
  reluctant.SendFrame(Hello());
  ASSERT_TRUE(reluctant.Receive());
  reluctant.SendFrame(Call(0, "CreateObject", {kClass}));
  ASSERT_TRUE(reluctant.Receive());
  // More than any socket buffers hold, and never read.
  reluctant.SendFrame(Call(1, "Bytes", {12 * 1024 * 1024}));
  auto good = ConnectWireTcp(Options());
  Variant calc(good->CreateObject(kClass));
  // Only `good` remains once the stalled connection has been closed.
  EXPECT_TRUE(Eventually([&] { return server_->ConnectionCount() == 1; })) << server_->ConnectionCount();
  EXPECT_EQ(OleCall(calc, "Add", {1, 2}), Variant(3));
}

TEST_F(WireTcpTest, OneSessionHoldsAtMostItsShareOfTheWorkers) {
  WireTcpServerOptions options;
  options.workerThreads = 3;
  // Three workers could run all three calls at once. One call per session makes them run one after
  // another.
  options.maxCallsPerSession = 1;
  Restart(options);
  // The counters are static, so they are reset to keep earlier tests from affecting these checks.
  Calculator::ResetWaits();
  // One session over three connections: its calls take turns.
  std::vector<std::thread> calls;
  for (int i = 0; i < 3; ++i) {
    auto connection = ConnectWireTcp(Options());
    // The connection is captured by value, so each thread keeps its connection alive for its call.
    calls.emplace_back([connection] {
      Variant calc(connection->CreateObject(kClass));
      OleCall(calc, "Wait", {500});
    });
  }
  ASSERT_TRUE(Eventually([] { return Calculator::Waits().running.load() > 0; }));
  // Another session is served meanwhile.
  WireClientOptions other = Options();
  other.credential = kOtherToken;
  Variant calc(ConnectWireTcp(other)->CreateObject(kClass));
  EXPECT_EQ(OleCall(calc, "Add", {1, 1}), Variant(2));
  // Fewer than 3 Waits finished shows the other session was served while this session's calls were
  // still queued.
  EXPECT_LT(Calculator::Waits().finished.load(), 3);
  for (std::thread& t : calls) t.join();
  // `most` at 1 shows that no two Waits of the session ran at the same time.
  EXPECT_EQ(Calculator::Waits().most.load(), 1);
  EXPECT_EQ(Calculator::Waits().finished.load(), 3);
}

TEST_F(WireTcpTest, HandshakesAndLoginsDoNotWaitBehindLongCalls) {
  WireTcpServerOptions options;
  options.workerThreads = 2;
  Restart(options);
  Calculator::ResetWaits();
  // Two sessions hold both workers.
  std::vector<std::thread> calls;
  for (const char* credential : {kToken, kOtherToken}) {
    WireClientOptions o = Options();
    o.credential = credential;
    auto connection = ConnectWireTcp(o);
    calls.emplace_back([connection] {
      Variant calc(connection->CreateObject(kClass));
      OleCall(calc, "Wait", {1000});
    });
  }
  // Both workers are busy with 1000-unit Waits before the login connection is made.
  ASSERT_TRUE(Eventually([] { return Calculator::Waits().running.load() == 2; }));
  // A login connection is welcomed and served while they run.
  WireClientOptions login = Options();
  login.credential = kLoginToken;
  Variant calc(ConnectWireTcp(login)->CreateObject(kClass));
  EXPECT_EQ(OleCall(calc, "Add", {1, 1}), Variant(2));
  // No Wait has finished, so the login's handshake and its Add ran while both workers were taken.
  EXPECT_EQ(Calculator::Waits().finished.load(), 0);
  for (std::thread& t : calls) t.join();
}

TEST_F(WireTcpTest, AValueTheServerCannotHoldFailsOnlyItsCall) {
  RawPeer peer(server_->Port());
  peer.SendFrame(Hello());
  ASSERT_TRUE(peer.Receive());
  // Call [4, 1, 0, "Echo", 0, [uint64 max], []]
  peer.SendFrame(std::string("\x97\x04\x01\x00\xA4" "Echo" "\x00\x91\xCF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x90", 21));
  std::optional<std::string> answer = peer.Receive();
  ASSERT_TRUE(answer);
  WireMessage fault = WireCodec().Decode(*answer);
  ASSERT_TRUE(std::holds_alternative<WireFault>(fault));
  EXPECT_NE(std::get<WireFault>(fault).message.Bytes().find("64-bit"), std::string::npos);
  // The connection goes on: a Result [5, ...] answers the next call.
  peer.SendFrame(Call(0, "CreateObject", {kClass}));
  answer = peer.Receive();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->substr(0, 2), std::string("\x94\x05"));
}

TEST_F(WireTcpTest, ConnectingWhereNoServerListensFails) {
  WireClientOptions options = Options();
  // The port is saved before Stop. Once the server has stopped, nothing listens on it.
  const unsigned short port = server_->Port();
  server_->Stop();
  options.port = port;
  options.connectTimeout = std::chrono::milliseconds(500);
  // EWireError is expected without asserting a narrower error type, and the 500 ms connect
  // time-out bounds how long the attempt takes.
  EXPECT_THROW(ConnectWireTcp(options), EWireError);
}

}  // namespace
}  // namespace platform
