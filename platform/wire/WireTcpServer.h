// WireTcpServer: serves wire sessions over TCP, one session per
// connection (WireServerSession).
//
// Its I/O threads only accept connections and cut the byte streams into
// frames; every message is handled on a pool of worker threads, the
// messages of one connection one after the other in the order they came
// (the next frame of a connection is taken only after the previous one was
// answered). A frame that breaks the protocol (too large, empty, not
// decodable, the wrong kind, an unknown handle) closes that connection
// only.
//
// A connection is unauthenticated until its handshake is done, and stays
// so when the authenticator marks it provisional (a connection that may
// only log in). Unauthenticated connections have their own small lane of
// threads, so a handshake or a login never waits behind long calls; they
// may send only small frames; a provisional connection is closed when its
// login time is over. Connections in all, per client address, and
// unauthenticated ones (in all and per address) are bounded: one more is
// closed as it comes. Calls of one session (one credential, over any
// number of connections) hold at most `maxCallsPerSession` workers; its
// further calls wait without holding one. A connection must complete its
// handshake, and each frame whose first bytes arrived, within the frame
// time-out; a reply the client does not take within the write time-out,
// and a connection idle for the idle time-out, end the connection.
//
// Behind a load balancer every client seems to come from the balancer's
// address. A connection from one of `trustedProxies` must therefore begin
// with a PROXY protocol line (version 1: "PROXY TCP4 <client> <server>
// <client port> <server port>" and CR LF, at most 107 bytes) naming the
// client; the session sees that client's address, and the per-address
// bounds do not count the balancer's own address. A connection from any
// other address that sends such a line breaks the protocol like any frame
// that cannot be decoded.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wire/WireServerConfig.h"

namespace platform {

struct WireTcpServerOptions {
  std::string address = "0.0.0.0";  // name or address to listen on
  unsigned short port = 211;         // 0: any free port (Port() tells which)
  int ioThreads = 1;
  int workerThreads = 4;
  std::chrono::milliseconds frameTimeout{30000};
  std::size_t maxConnections = 1024;  // more are closed as they come
  std::size_t maxConnectionsPerAddress = 64;
  // Connections not yet past their handshake, or provisional.
  std::size_t maxUnauthenticated = 128;
  std::size_t maxUnauthenticatedPerAddress = 8;
  // Largest frame before the handshake and on provisional connections.
  std::size_t preLoginFrameBytes = 8 * 1024;
  // How long a provisional connection may stay after its handshake.
  std::chrono::milliseconds loginTimeout{30000};
  // An established connection with no call for this long is closed.
  std::chrono::milliseconds idleTimeout{30 * 60 * 1000};
  // A reply the client has not taken within this time ends the connection.
  std::chrono::milliseconds writeTimeout{30000};
  // Workers one session's calls may hold at a time.
  int maxCallsPerSession = 2;
  // Threads serving handshakes and provisional (login) connections.
  int handshakeThreads = 2;
  // Addresses of load balancers that announce each client's address in a
  // PROXY protocol line (see above).
  std::vector<std::string> trustedProxies;
};

// The client address of a PROXY protocol version 1 line (without its CR
// LF): the source address of "PROXY TCP4|TCP6 ...", `fallback` for "PROXY
// UNKNOWN ...", empty when the line is not one.
std::string ProxyLineClient(std::string_view line, const std::string& fallback);

class WireTcpServer {
 public:
  WireTcpServer(std::shared_ptr<const WireServerConfig> config, WireTcpServerOptions options = {});
  // Stops the server.
  ~WireTcpServer();
  WireTcpServer(const WireTcpServer&) = delete;
  WireTcpServer& operator=(const WireTcpServer&) = delete;

  // Starts listening and serving; raises EWireError when the address
  // cannot be listened on.
  void Start();
  // Stops accepting, closes every connection and waits for calls in
  // progress to end. Not to be called from a server object's call.
  void Stop();

  unsigned short Port() const;
  // Connections open now.
  std::size_t ConnectionCount() const;

 private:
  struct Impl;
  friend class WireTcpConnection;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
