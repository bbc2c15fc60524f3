/*
 * Implements the client side of a connection. Each call is encoded, exchanged over the transport
 * and decoded while the exchange lock is held. Objects in replies become proxies through the
 * Proxies map, which keeps one weak entry per handle. Releases from proxies are queued under their
 * own mutex and flushed by the releasing thread, or at the start or end of a call when that thread
 * already owns the exchange. A protocol violation, a failed Release send or an answer that does
 * not match its call closes the connection.
 */
#include "platform/wire/WireConnection.h"

#include <unordered_map>
#include <utility>

#include "platform/wire/RemoteObject.h"
#include "platform/wire/WireErrors.h"

namespace platform {

namespace {

AnsiString Num(std::uint64_t n) { return AnsiString(std::to_string(n).c_str()); }

}  // namespace

// The client's object map: handles the server sent become this
// connection's proxies; only such proxies can be sent back.
class WireConnection::Proxies final : public WireObjectMap {
 public:
  explicit Proxies(WireConnection& connection) : connection_(connection) {}

  WireObjectRef HandleOf(const AutoObjectPtr& object) override {
    // Only proxies of this connection pass. A local object, or one of another connection, raises
    // EWireError out of Encode before anything is sent.
    auto* remote = dynamic_cast<RemoteObject*>(object.get());
    if (!remote)
      throw EWireError("The local object of class " + object->AutoClassName() +
                       " cannot be passed to the server; only the server's own objects can");
    if (&remote->Connection() != &connection_)
      throw EWireError("An object of another server connection cannot be passed over this one");
    // The class name is left empty, which WireObjectRef allows.
    return {remote->Handle(), {}};
  }

  AutoObjectPtr ObjectOf(const WireObjectRef& ref) override {
    // Handle 0 is the session and is never handed out as an object. Invoke answers this violation
    // by closing the connection.
    if (ref.handle == kWireSessionHandle) throw EWireProtocolError("The server sent the session handle as an object");
    std::lock_guard lock(mutex_);
    // operator[] creates an empty slot for a new handle, so one lookup serves both the found case
    // and the new case.
    std::weak_ptr<RemoteObject>& slot = byHandle_[ref.handle];
    if (std::shared_ptr<RemoteObject> live = slot.lock()) {
      // The server counted one more reference for this sending, so the live proxy is reused and
      // told of it through AddReceipt.
      live->AddReceipt();
      return live;
    }
    // The proxy holds the connection through shared_from_this, so the connection must be owned by
    // a shared_ptr. The slot keeps only a weak reference, so the proxy dies when its callers drop
    // it.
    auto proxy = std::make_shared<RemoteObject>(connection_.shared_from_this(), ref.handle, ref.className);
    slot = proxy;
    return proxy;
  }

  // The proxy of the handle is gone (unless a new one took its place).
  void Forget(std::uint64_t handle) {
    std::lock_guard lock(mutex_);
    auto it = byHandle_.find(handle);
    // Only an expired slot is erased: if ObjectOf made a new proxy for the handle in the meantime,
    // that entry stays.
    if (it != byHandle_.end() && it->second.expired()) byHandle_.erase(it);
  }

 private:
  WireConnection& connection_;
  std::mutex mutex_;
  std::unordered_map<std::uint64_t, std::weak_ptr<RemoteObject>> byHandle_;
};

// Holds the exchange lock for one call and marks the thread as its owner,
// so that a proxy released during the call queues its release instead of
// waiting for the lock.
struct WireConnection::CallGuard {
  // owner_ is set after io_ is locked and cleared in the destructor body, before the lock member
  // is destroyed. So owner_ names a thread only while that thread holds io_.
  explicit CallGuard(WireConnection& c) : connection(c), lock(c.io_) { c.owner_ = std::this_thread::get_id(); }
  ~CallGuard() { connection.owner_ = std::thread::id(); }
  WireConnection& connection;
  std::lock_guard<std::mutex> lock;
};

// sendLimit_ starts at the client's own frame limit; Handshake may lower it to the server's.
WireConnection::WireConnection(const WireClientOptions& options)
    : codec_(options.codePage, options.limits), sendLimit_(options.limits.maxFrameBytes), proxies_(std::make_unique<Proxies>(*this)) {}

WireConnection::~WireConnection() = default;

void WireConnection::Handshake(const std::string& credential) {
  CallGuard guard(*this);
  WireHello hello;
  hello.codePage = codec_.CodePage();
  hello.credential = credential;
  WireMessage answer;
  try {
    // A malformed answer closes the connection before the error is passed on.
    answer = codec_.Decode(Exchange(codec_.Encode(hello)));
  } catch (const EWireProtocolError&) {
    CloseLocked();
    throw;
  }
  if (auto* refused = std::get_if<WireRefused>(&answer)) {
    CloseLocked();
    throw EWireRefused("The server refused the connection: " + refused->message);
  }
  auto* welcome = std::get_if<WireWelcome>(&answer);
  if (!welcome) {
    CloseLocked();
    throw EWireProtocolError("The server did not answer the handshake");
  }
  // Version and code page must both match exactly. The refusal text names the values of both
  // sides.
  if (welcome->version != kWireProtocolVersion || welcome->codePage != codec_.CodePage()) {
    CloseLocked();
    throw EWireRefused("The server uses wire protocol version " + Num(welcome->version) + " and code page " +
                       Num(welcome->codePage) + "; this client uses version " + Num(kWireProtocolVersion) +
                       " and code page " + Num(codec_.CodePage()));
  }
  // The smaller limit wins. For example, a client limit of 1048576 and a server limit of 65536
  // leave 65536 for every later call.
  if (welcome->maxFrameBytes < sendLimit_) sendLimit_ = static_cast<std::size_t>(welcome->maxFrameBytes);
}

AutoObjectPtr WireConnection::CreateObject(std::string_view className) {
  // The class name travels as the single String argument of the session's CreateObject.
  std::vector<Variant> args{Variant(AnsiString(className.data(), className.size()))};
  Variant object = Invoke(kWireSessionHandle, kWireCreateObjectMember, InvokeKind::Method, args);
  if (!VarIsDispatch(object)) throw EWireProtocolError("The server answered CreateObject with no object");
  return object.AsDispatch();
}

void WireConnection::Close() {
  // A thread that already holds io_, such as one releasing a proxy inside its own call, closes
  // directly, because std::mutex may not be locked twice by the same thread.
  if (owner_.load() == std::this_thread::get_id()) {
    CloseLocked();
    return;
  }
  CallGuard guard(*this);
  CloseLocked();
}

void WireConnection::CloseLocked() noexcept {
  // open_ is cleared first, so that calls and releases racing with the close see it as closed.
  open_ = false;
  Disconnect();
}

Variant WireConnection::Invoke(std::uint64_t handle, std::string_view member, InvokeKind kind,
                               std::span<Variant> args) {
  WireCall call;
  call.object = handle;
  call.member = AnsiString(member.data(), member.size());
  call.kind = kind;
  call.args.reserve(args.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    // Only by-reference Variant arguments are recorded; a ByRef of any other type travels as a
    // plain value and is not written back.
    if (args[i].Type() == (varByRef | varVariant)) call.byRef.push_back(static_cast<std::uint32_t>(i));
    // The encoder reads the caller's values where they are.
    call.args.push_back(ByRef(args[i]));
  }

  WireMessage answer;
  {
    CallGuard guard(*this);
    // This is checked under the lock, so a Close from another thread cannot slip in between the
    // check and the exchange.
    if (!open_) throw EWireClosed("The connection to the server is closed");
    FlushReleasesLocked();
    // Request numbers start at 1 and rise by one per call; the answer must carry the same number.
    call.request = ++lastRequest_;
    std::string body = codec_.Encode(call, proxies_.get());
    // Nothing has been sent yet, so the connection stays open.
    if (body.size() > sendLimit_)
      throw EWireError("A call of " + Num(body.size()) + " bytes exceeds the server's frame limit of " +
                       Num(sendLimit_) + " bytes");
    std::string reply = Exchange(body);
    try {
      answer = codec_.Decode(reply, proxies_.get());
    } catch (const EWireProtocolError&) {
      CloseLocked();
      throw;
    }
    // An answer matches only if it has the same request number and, for a Result, exactly one new
    // value per by-reference position. Any other message leaves replies unpaired with calls, so
    // the connection closes.
    bool matches = false;
    if (auto* result = std::get_if<WireResult>(&answer))
      matches = result->request == call.request && result->byRefValues.size() == call.byRef.size();
    else if (auto* fault = std::get_if<WireFault>(&answer))
      matches = fault->request == call.request;
    if (!matches) {
      CloseLocked();
      throw EWireProtocolError("The server's answer does not belong to the call of " + call.member);
    }
    // Releases queued by this thread while it held the lock go out now.
    FlushReleasesLocked();
  }
  // Outside the lock: replacing the caller's values may release proxies.
  if (auto* fault = std::get_if<WireFault>(&answer))
    throw EWireFault(std::move(fault->message), std::move(fault->source), fault->code, std::move(fault->className));
  // Only a Result can reach this point, because matches ruled out every other kind.
  auto& result = std::get<WireResult>(answer);
  // This fails only this call, and the by-reference arguments keep their old values.
  if (!result.unrepresentable.IsEmpty())
    throw EWireError("The answer to " + call.member + " cannot be received: " + result.unrepresentable);
  // byRefValues[k] belongs to position byRef[k]; the sizes were matched above.
  for (std::size_t k = 0; k < call.byRef.size(); ++k)
    args[call.byRef[k]].Deref() = std::move(result.byRefValues[k]);
  return std::move(result.result);
}

void WireConnection::Release(std::uint64_t handle, std::uint64_t count) noexcept {
  // After a close nothing is queued; the server lets go of the session's objects itself.
  if (!open_) return;
  {
    std::lock_guard lock(pendingMutex_);
    pendingReleases_.emplace_back(handle, count);
  }
  // A release during this thread's own call goes out at the call's end.
  if (owner_.load() == std::this_thread::get_id()) return;
  // The thread waits here for any running call, then flushes the queue, its own entry included.
  // Failures are swallowed because this function is noexcept and is called from destructors.
  try {
    CallGuard guard(*this);
    FlushReleasesLocked();
  } catch (...) {
    // Nothing to do: the server lets go of the objects when the session ends.
  }
}

void WireConnection::FlushReleasesLocked() noexcept {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> releases;
  {
    std::lock_guard lock(pendingMutex_);
    // The queue is swapped out, so other threads can add releases while these are sent.
    releases.swap(pendingReleases_);
  }
  for (const auto& [handle, count] : releases) {
    // Once the connection is closed, whether by a failed send below or elsewhere, the rest of the
    // batch is dropped.
    if (!open_) return;
    try {
      WireRelease release;
      release.object = handle;
      release.count = count;
      Send(codec_.Encode(release));
    } catch (...) {
      // A failed Release send closes the connection; later calls then raise EWireClosed.
      CloseLocked();
      return;
    }
  }
}

void WireConnection::ForgetProxy(std::uint64_t handle) { proxies_->Forget(handle); }

}  // namespace platform
