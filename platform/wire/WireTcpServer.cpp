// One of the two translation units that use Boost.Asio.
#include <utility>  // before Boost.Asio with g++ 12

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>

#include "platform/wire/WireTcpServer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <optional>
#include <thread>
#include <vector>

#include "platform/wire/WireErrors.h"
#include "platform/wire/WireFrame.h"
#include "platform/wire/WireServerSession.h"

namespace platform {

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

// Size of each read buffer. A frame longer than this arrives over several reads, and the frame
// reader joins them.
constexpr std::size_t kReadChunk = 64 * 1024;
// The longest PROXY protocol version 1 line, CR LF included.
constexpr std::size_t kProxyLineBytes = 107;

// Converts a std::string into the AnsiString type that EWireError messages are built from.
AnsiString Text(const std::string& s) { return AnsiString(s.c_str()); }

}  // namespace

class WireTcpConnection;

// The acceptor gets its own strand of `io`, and the retry timer shares that strand. Accept
// callbacks, accept retries and Stop's closing of the acceptor therefore run one at a time.
struct WireTcpServer::Impl {
  Impl(std::shared_ptr<const WireServerConfig> c, WireTcpServerOptions o)
      : config(std::move(c)), options(std::move(o)), acceptor(asio::make_strand(io)), retry(acceptor.get_executor()) {}

  // Starts one asynchronous accept. Each completion starts the next one, so at most one accept is
  // pending while the acceptor is open.
  void Accept();

  // Counts a new connection from `address`; false when a bound is reached.
  bool Admit(const std::string& address);
  // One of the options' trusted balancers.
  bool Trusted(const std::string& address) const {
    // Compares the peer address as text, in the form remote_endpoint().address().to_string()
    // writes it, against each configured balancer.
    return std::find(options.trustedProxies.begin(), options.trustedProxies.end(), address) !=
           options.trustedProxies.end();
  }
  // A connection of `address` is past its handshake and not provisional.
  void Authenticated(const std::string& address);
  // Undoes Admit when a connection object is destroyed. `authenticated` says whether Authenticated
  // already took the connection out of the unauthenticated counts.
  void Left(const std::string& address, bool authenticated);

  // Runs a call of the session `key` on the workers, or queues it while
  // the session holds its most workers.
  void RunCall(const std::string& key, std::function<void()> job);
  // Posts a job whose running slot in its lane is already counted. When the job ends, the slot
  // passes to the lane's next waiting job or is given up.
  void PostCall(const std::string& key, std::function<void()> job);

  // `all` is the number of live connections from the address, and `unauthenticated` how many of
  // them are not past their handshake. An entry is erased when `all` reaches zero.
  struct AddressCount {
    std::size_t all = 0;
    std::size_t unauthenticated = 0;
  };
  // `running` counts jobs of one credential that are posted or on a worker. `waiting` holds its
  // further jobs, which run in arrival order. A lane exists only while `running` is above zero.
  struct SessionLane {
    int running = 0;
    std::deque<std::function<void()>> waiting;
  };

  std::shared_ptr<const WireServerConfig> config;
  WireTcpServerOptions options;
  asio::io_context io;
  // Keeps io.run() from returning while no operation is pending. Stop resets it only after the
  // pools are joined.
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
  // Created in Start; joined and destroyed in Stop.
  std::unique_ptr<asio::thread_pool> workers;
  std::unique_ptr<asio::thread_pool> handshakes;
  tcp::acceptor acceptor;
  asio::steady_timer retry;
  std::vector<std::thread> ioThreads;
  std::mutex mutex;
  // Weak references, so this list never keeps a connection alive. Expired entries are pruned on
  // each accept, and Stop uses the list to shut every live connection.
  std::vector<std::weak_ptr<WireTcpConnection>> connections;
  std::unordered_map<std::string, AddressCount> byAddress;  // under mutex
  // The total over all addresses, bounded by maxUnauthenticated.
  std::size_t unauthenticated = 0;                          // under mutex
  std::unordered_map<std::string, SessionLane> lanes;       // under mutex
  // Atomic because connection constructors and destructors change it outside the mutex, on
  // whatever thread drops the last reference.
  std::atomic<std::size_t> connectionCount{0};
  unsigned short port = 0;
  bool running = false;
};

// One connection: its socket and timers live on one strand of the I/O
// threads; its session is used on the worker pool (or, until it is
// authenticated, on the handshake lane), one message at a time.
class WireTcpConnection : public std::enable_shared_from_this<WireTcpConnection> {
 public:
  // Until the handshake, the reader takes frames of at most the smaller of preLoginFrameBytes and
  // maxFrameBytes. With the defaults and a larger maxFrameBytes, that is 8192 bytes. The session
  // starts with the socket's address.
  WireTcpConnection(WireTcpServer::Impl& server, tcp::socket socket, std::string address)
      : server_(server),
        socket_(std::move(socket)),
        timer_(socket_.get_executor()),
        loginTimer_(socket_.get_executor()),
        address_(std::move(address)),
        session_(server.config, address_),
        reader_(std::min(server.options.preLoginFrameBytes, server.config->limits.maxFrameBytes)) {
    // Counted here and uncounted in the destructor, so ConnectionCount includes connections
    // already shut but still held by pending handlers.
    ++server_.connectionCount;
  }
  ~WireTcpConnection() {
    // Provisional counts as not authenticated. A provisional connection's place in the
    // unauthenticated counts is therefore given back here.
    server_.Left(address_, stage_ == Stage::Authenticated);
    --server_.connectionCount;
  }

  // Runs on the connection's strand, posted there by Accept. Because the stage is still Handshake,
  // the first NextFrame arms the frame timer.
  void Start() {
    error_code ignored;
    // Disables Nagle's algorithm so small replies go out at once; a failure is ignored.
    socket_.set_option(tcp::no_delay(true), ignored);
    if (server_.Trusted(address_)) {
      // The balancer's PROXY line comes first, under the frame time-out.
      awaitingProxy_ = true;
      Arm(Wait::Frame);
      ReadMore();
      return;
    }
    NextFrame();
  }

  asio::any_io_executor Executor() { return socket_.get_executor(); }

  // Runs on the strand, and a second call does nothing. Cancelled timers and failed reads or
  // writes reach handlers that stop. The object is freed once the last handler holding
  // shared_from_this is gone.
  void Shut() {
    if (closed_) return;
    closed_ = true;
    // Lets a job that is already queued on a worker skip Handle and report close, since workers
    // may not read closed_ off the strand.
    shut_ = true;
    error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    timer_.cancel();
    loginTimer_.cancel();
  }

 private:
  enum class Stage { Handshake, Provisional, Authenticated };
  // What the timer is waiting for.
  enum class Wait { None, Frame, Idle, Write };

  // One read is outstanding at a time. Any read error, including the end of the stream, shuts the
  // connection.
  void ReadMore() {
    if (closed_) return;
    socket_.async_read_some(asio::buffer(chunk_), [self = shared_from_this()](const error_code& ec, std::size_t n) {
      if (ec) {
        self->Shut();
        return;
      }
      if (self->awaitingProxy_) {
        self->TakeProxyLine(n);
        return;
      }
      self->reader_.Append(self->chunk_.data(), n);
      self->NextFrame();
    });
  }

  // Takes the PROXY line a trusted balancer sends before the client's
  // bytes; what follows it goes to the frame reader.
  void TakeProxyLine(std::size_t n) {
    // The line may arrive split over several reads, so it is collected in proxyLine_. Bytes after
    // its CR LF in the same read already belong to the first frame.
    std::string& line = proxyLine_;
    line.append(chunk_.data(), n);
    const std::size_t end = line.find("\r\n");
    if (end == std::string::npos) {
      // With no CR LF yet, 107 or more bytes cannot become a valid line and the connection ends;
      // fewer bytes keep reading.
      if (line.size() >= kProxyLineBytes) Shut();
      else ReadMore();
      return;
    }
    // The line including CR LF must fit in 107 bytes, so `end` may be at most 105. A longer line,
    // or one ProxyLineClient rejects, gives an empty client and shuts the connection.
    const std::string client =
        end + 2 <= kProxyLineBytes ? ProxyLineClient(std::string_view(line).substr(0, end), address_) : std::string();
    if (client.empty()) {
      Shut();
      return;
    }
    // This runs before any frame has reached the session, which satisfies SetPeerAddress's
    // before-the-handshake rule.
    session_.SetPeerAddress(client);
    awaitingProxy_ = false;
    // The rest of the read goes to the frame reader. proxyLine_ is then freed, since it is not
    // used again.
    reader_.Append(line.data() + end + 2, line.size() - end - 2);
    line.clear();
    line.shrink_to_fit();
    NextFrame();
  }

  // Hands the next complete frame to the workers, or reads on.
  void NextFrame() {
    // Called after a read, after a reply was written, or after an answer with no reply. It is
    // never called while a job of this connection is out, which keeps its messages in order.
    if (closed_) return;
    std::optional<std::string> body;
    try {
      body = reader_.Next();
    } catch (const Exception&) {
      Shut();
      return;
    }
    if (!body) {
      // Before the handshake, or with part of a frame buffered, the frame timer runs; otherwise
      // the idle timer does. Arm keeps a running timer when the wait is unchanged, so a frame's
      // clock is not restarted on each read.
      Arm(stage_ == Stage::Handshake || reader_.Partial() ? Wait::Frame : Wait::Idle);
      ReadMore();
      return;
    }
    // No deadline applies while the message is being handled.
    Arm(Wait::None);
    // Runs on a worker or handshake thread and touches only session_ and shut_. The outcome is
    // posted back to the strand, where the rest of the connection's state is used.
    auto job = [self = shared_from_this(), body = std::move(*body)] {
      WireServerSession::Outcome outcome;
      if (self->shut_) outcome.close = true;
      else outcome = self->session_.Handle(body);
      asio::post(self->Executor(),
                 [self, outcome = std::move(outcome)]() mutable { self->Answered(std::move(outcome)); });
    };
    // Authenticated calls go through the credential's lane, so all connections of one credential
    // share maxCallsPerSession. Handshake and provisional messages go to the handshake pool.
    if (stage_ == Stage::Authenticated) server_.RunCall(session_.Context().credential, std::move(job));
    else asio::post(*server_.handshakes, std::move(job));
  }

  void Answered(WireServerSession::Outcome outcome) {
    if (closed_) return;
    // Leaves Handshake at most once, before the reply is written. The next frame then gets the new
    // stage's limit, lane and timer.
    if (stage_ == Stage::Handshake && session_.Welcomed() && !outcome.close) Established();
    if (outcome.reply.empty()) {
      if (outcome.close) Shut();
      else NextFrame();
      return;
    }
    // out_ must stay unchanged until the write completes, because the buffer refers to it.
    out_ = WireFrameHeader(outcome.reply.size());
    out_ += outcome.reply;
    Arm(Wait::Write);
    asio::async_write(socket_, asio::buffer(out_),
                      [self = shared_from_this(), close = outcome.close](const error_code& ec, std::size_t) {
                        // On a close outcome the whole reply is written first, then the connection
                        // is shut.
                        if (ec || close) {
                          self->Shut();
                          return;
                        }
                        // Frees the buffer so a waiting connection does not keep the memory of its
                        // largest reply.
                        self->out_.clear();
                        self->out_.shrink_to_fit();
                        self->Arm(Wait::None);
                        self->NextFrame();
                      });
  }

  // The handshake was accepted: a provisional connection gets its login
  // time, any other one the full frame limit and the workers.
  void Established() {
    // loginTimer_ is separate from timer_, so it keeps running through frame, idle and write
    // waits. The connection keeps the pre-login frame limit and the handshake pool.
    if (session_.Context().provisional) {
      stage_ = Stage::Provisional;
      loginTimer_.expires_after(server_.options.loginTimeout);
      loginTimer_.async_wait([self = shared_from_this()](const error_code& ec) {
        if (!ec) self->Shut();
      });
      return;
    }
    stage_ = Stage::Authenticated;
    server_.Authenticated(address_);
    // The full frame limit applies only from here on.
    reader_.SetLimit(server_.config->limits.maxFrameBytes);
  }

  // Sets the timer for what the connection waits for now. A frame's clock
  // runs from its first byte (or, before the handshake, from the start)
  // until it is complete.
  void Arm(Wait wait) {
    // Each change of wait bumps generation_. A deadline handler that was already queued with
    // success before the cancel then sees a stale generation and does nothing.
    if (wait == waiting_) return;
    waiting_ = wait;
    ++generation_;
    timer_.cancel();
    std::chrono::milliseconds after{};
    switch (wait) {
      // Nothing is awaited: the cancelled timer stays idle.
      case Wait::None: return;
      case Wait::Frame: after = server_.options.frameTimeout; break;
      case Wait::Idle: after = server_.options.idleTimeout; break;
      case Wait::Write: after = server_.options.writeTimeout; break;
    }
    timer_.expires_after(after);
    timer_.async_wait([self = shared_from_this(), generation = generation_](const error_code& ec) {
      // A cancelled wait completes with an error, and a wait armed before the last change carries
      // an old generation.
      if (ec || generation != self->generation_) return;
      self->Shut();
    });
  }

  WireTcpServer::Impl& server_;
  tcp::socket socket_;
  asio::steady_timer timer_;
  asio::steady_timer loginTimer_;
  std::string address_;
  WireServerSession session_;
  WireFrameReader reader_;
  std::array<char, kReadChunk> chunk_{};
  std::string out_;
  std::string proxyLine_;  // a trusted balancer's PROXY line, while it arrives
  bool awaitingProxy_ = false;
  Stage stage_ = Stage::Handshake;
  Wait waiting_ = Wait::None;
  bool closed_ = false;
  std::atomic<bool> shut_{false};  // closed_, for the workers
  std::uint64_t generation_ = 0;
};

// Runs on the acceptor's strand before the connection object exists. All four bounds are checked
// together under the mutex, and a connection it admits counts as unauthenticated.
bool WireTcpServer::Impl::Admit(const std::string& address) {
  std::lock_guard lock(mutex);
  AddressCount& count = byAddress[address];
  // A balancer's connections are its clients': only the totals bound them.
  const bool balancer = Trusted(address);
  // connectionCount is the number of connections alive now. With maxConnections 1024 and 1024
  // alive, the next one is refused.
  const bool room = connectionCount.load() < options.maxConnections &&
                    (balancer || count.all < options.maxConnectionsPerAddress) &&
                    unauthenticated < options.maxUnauthenticated &&
                    (balancer || count.unauthenticated < options.maxUnauthenticatedPerAddress);
  if (!room) {
    // operator[] above may have just created the entry. Erasing it when empty leaves no trace of
    // refused addresses.
    if (count.all == 0) byAddress.erase(address);
    return false;
  }
  ++count.all;
  ++count.unauthenticated;
  ++unauthenticated;
  return true;
}

// Moves one connection of `address` out of the unauthenticated counts.
void WireTcpServer::Impl::Authenticated(const std::string& address) {
  std::lock_guard lock(mutex);
  --byAddress[address].unauthenticated;
  --unauthenticated;
}

void WireTcpServer::Impl::Left(const std::string& address, bool authenticated) {
  std::lock_guard lock(mutex);
  auto it = byAddress.find(address);
  // No entry means there is nothing to undo.
  if (it == byAddress.end()) return;
  if (!authenticated) {
    --it->second.unauthenticated;
    --unauthenticated;
  }
  if (--it->second.all == 0) byAddress.erase(it);
}

void WireTcpServer::Impl::RunCall(const std::string& key, std::function<void()> job) {
  std::lock_guard lock(mutex);
  SessionLane& lane = lanes[key];
  // A maxCallsPerSession below 1 counts as 1. With 2, a third call of a credential while two are
  // running waits in the deque without holding a worker.
  if (lane.running < std::max(1, options.maxCallsPerSession)) {
    ++lane.running;
    PostCall(key, std::move(job));
  } else {
    lane.waiting.push_back(std::move(job));
  }
}

void WireTcpServer::Impl::PostCall(const std::string& key, std::function<void()> job) {
  // Captures `this`. Stop joins the workers before the pool or the Impl goes.
  asio::post(*workers, [this, key, job = std::move(job)] {
    job();
    std::function<void()> next;
    {
      std::lock_guard lock(mutex);
      auto it = lanes.find(key);
      // A waiting job is posted into the same slot, so `running` stays unchanged. Otherwise the
      // slot is released, and the lane goes with its last slot.
      if (!it->second.waiting.empty()) {
        next = std::move(it->second.waiting.front());
        it->second.waiting.pop_front();
        PostCall(key, std::move(next));
      } else if (--it->second.running == 0) {
        lanes.erase(it);
      }
    }
  });
}

void WireTcpServer::Impl::Accept() {
  // Each accepted socket gets a new strand of its own, which its timers share through the socket's
  // executor.
  acceptor.async_accept(asio::make_strand(io), [this](const error_code& ec, tcp::socket socket) {
    // A closed acceptor means Stop ran: the chain of accepts ends here.
    if (!acceptor.is_open()) return;
    if (ec) {
      // Out of descriptors or the like: try again shortly.
      retry.expires_after(std::chrono::milliseconds(50));
      retry.async_wait([this](const error_code& e) {
        if (!e) Accept();
      });
      return;
    }
    error_code peerError;
    const tcp::endpoint peer = socket.remote_endpoint(peerError);
    std::string address = peerError ? std::string() : peer.address().to_string();
    // A peer whose address cannot be read is closed without being counted.
    if (peerError || !Admit(address)) {
      error_code ignored;
      socket.close(ignored);
    } else {
      auto connection = std::make_shared<WireTcpConnection>(*this, std::move(socket), std::move(address));
      {
        std::lock_guard lock(mutex);
        std::erase_if(connections, [](const std::weak_ptr<WireTcpConnection>& w) { return w.expired(); });
        connections.push_back(connection);
      }
      // Start runs on the connection's own strand rather than on the acceptor's.
      asio::post(connection->Executor(), [connection] { connection->Start(); });
    }
    // Re-armed whether the connection was admitted or refused.
    Accept();
  });
}

std::string ProxyLineClient(std::string_view line, const std::string& fallback) {
  std::vector<std::string_view> words;
  while (!line.empty()) {
    const std::size_t space = line.find(' ');
    words.push_back(line.substr(0, space));
    if (space == std::string_view::npos) break;
    line.remove_prefix(space + 1);
  }
  if (words.size() < 2 || words[0] != "PROXY") return {};
  if (words[1] == "UNKNOWN") return fallback;
  // Only the word count and the source address are checked; the ports and destination are not
  // parsed.
  if (words.size() != 6 || (words[1] != "TCP4" && words[1] != "TCP6")) return {};
  error_code ec;
  const asio::ip::address client = asio::ip::make_address(std::string(words[2]), ec);
  // The family must match the protocol word. The address is returned in the form to_string writes.
  if (ec || client.is_v4() != (words[1] == "TCP4")) return {};
  return client.to_string();
}

WireTcpServer::WireTcpServer(std::shared_ptr<const WireServerConfig> config, WireTcpServerOptions options)
    : impl_(std::make_unique<Impl>(std::move(config), std::move(options))) {}

WireTcpServer::~WireTcpServer() { Stop(); }

// Binds the first endpoint resolved. With port 0, the system picks a port, which is read back. On
// failure the acceptor is closed and `running` stays false, so Start may be called again.
void WireTcpServer::Start() {
  Impl& s = *impl_;
  if (s.running) return;
  const AnsiString where = Text(s.options.address) + ":" + Text(std::to_string(s.options.port));
  try {
    tcp::resolver resolver(s.io);
    auto endpoints = resolver.resolve(s.options.address, std::to_string(s.options.port),
                                      tcp::resolver::passive | tcp::resolver::numeric_service);
    if (endpoints.empty()) throw EWireError("Cannot listen on " + where + ": no such address");
    tcp::endpoint endpoint = endpoints.begin()->endpoint();
    s.acceptor.open(endpoint.protocol());
    s.acceptor.set_option(tcp::acceptor::reuse_address(true));
    s.acceptor.bind(endpoint);
    s.acceptor.listen();
    s.port = s.acceptor.local_endpoint().port();
  } catch (const boost::system::system_error& e) {
    error_code ignored;
    s.acceptor.close(ignored);
    throw EWireError("Cannot listen on " + where + ": " + Text(e.code().message()));
  }
  s.running = true;
  s.work.emplace(s.io.get_executor());
  s.workers = std::make_unique<asio::thread_pool>(static_cast<std::size_t>(std::max(1, s.options.workerThreads)));
  s.handshakes =
      std::make_unique<asio::thread_pool>(static_cast<std::size_t>(std::max(1, s.options.handshakeThreads)));
  // Posted to the acceptor's strand, so Accept runs there along with the retry timer and Stop's
  // close.
  asio::post(s.acceptor.get_executor(), [&s] { s.Accept(); });
  // Option values below 1 count as 1 for I/O, worker and handshake threads.
  for (int i = 0; i < std::max(1, s.options.ioThreads); ++i) s.ioThreads.emplace_back([&s] { s.io.run(); });
}

void WireTcpServer::Stop() {
  Impl& s = *impl_;
  if (!s.running) return;
  s.running = false;
  // Closing the acceptor on its strand cannot race a running accept handler. The pending accept
  // then completes and, seeing the acceptor closed, does not re-arm.
  asio::post(s.acceptor.get_executor(), [&s] {
    error_code ignored;
    s.acceptor.close(ignored);
    s.retry.cancel();
  });
  // A connection may go with the last reference taken here, and its going
  // takes the mutex: the references are dropped only after it is released.
  std::vector<std::shared_ptr<WireTcpConnection>> open;
  {
    std::lock_guard lock(s.mutex);
    for (auto& weak : s.connections)
      if (auto connection = weak.lock()) open.push_back(std::move(connection));
    s.connections.clear();
  }
  // Each Shut runs on its connection's strand; the connection's pending handlers then complete
  // with errors.
  for (auto& connection : open) asio::post(connection->Executor(), [connection] { connection->Shut(); });
  open.clear();
  // Calls in progress end; then the I/O threads run out of work.
  s.handshakes->join();
  s.workers->join();
  // Once the work guard is gone, io.run returns after the remaining handlers finish, and the I/O
  // threads can be joined.
  s.work.reset();
  for (std::thread& t : s.ioThreads) t.join();
  s.ioThreads.clear();
  s.workers.reset();
  s.handshakes.reset();
  // Lets a later Start run io again.
  s.io.restart();
}

unsigned short WireTcpServer::Port() const { return impl_->port; }

std::size_t WireTcpServer::ConnectionCount() const { return impl_->connectionCount.load(); }

}  // namespace platform
