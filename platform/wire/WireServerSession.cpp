/*
 * Handles each received message body of one server session and returns the reply together with
 * whether the connection ends. Before the handshake only a Hello is accepted; it is checked for
 * version, code page and credential and answered with Welcome or Refused. After that, Calls go to
 * objects of the session's handle table, or to CreateObject on handle 0, and are answered with a
 * Result or a Fault, while Releases lower the table's counts. Handles sent in a reply are counted
 * during encoding and taken back if the encoding fails.
 */
#include "platform/wire/WireServerSession.h"

#include <cassert>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/wire/WireErrors.h"

namespace platform {

namespace {

constexpr std::int32_t kUnexpected = static_cast<std::int32_t>(0x8000FFFFu);
constexpr std::int32_t kUnknownName = static_cast<std::int32_t>(0x80020006u);
constexpr std::int32_t kBadParamCount = static_cast<std::int32_t>(0x8002000Eu);
constexpr std::int32_t kInvalidClass = static_cast<std::int32_t>(0x800401F3u);  // CO_E_CLASSSTRING
constexpr const char* kSessionSource = "WireSession";
// No member or class name is longer; a longer one is refused unread.
constexpr std::size_t kMaxNameBytes = 255;
// Names quoted in error texts are cut to this, texts of errors to the
// other, so that no reply echoes unbounded input.
constexpr std::size_t kQuotedNameBytes = 64;
constexpr std::size_t kMaxFaultTextBytes = 16 * 1024;

// Never splits a double-byte character.
AnsiString Cut(const AnsiString& text, std::size_t bytes) {
  // A longer text becomes its first `bytes` bytes plus "...". For example, a 100-byte name cut to
  // 64 becomes 64 bytes followed by "...".
  if (text.Length() <= bytes) return text;
  return text.Truncated(bytes) + "...";
}

AnsiString Num(std::uint64_t n) { return AnsiString(std::to_string(n).c_str()); }

bool SameAsciiText(std::string_view a, std::string_view b) { return SameMemberName(a, b); }

// The class name and the source are cut to 255 bytes and the message to 16384 bytes, whatever
// exception they came from.
WireFault FaultOf(std::uint64_t request, const AnsiString& className, const AnsiString& message,
                  const AnsiString& source, std::int32_t code) {
  WireFault f;
  f.request = request;
  f.className = Cut(className, kMaxNameBytes);
  f.message = Cut(message, kMaxFaultTextBytes);
  f.source = Cut(source, kMaxNameBytes);
  f.code = code;
  return f;
}

}  // namespace

// The handle table. While a reply is encoded, every handle it carries
// counts one more reference for the client; if the reply cannot be sent
// those counts are taken back.
class WireServerSession::Objects final : public WireObjectMap {
 public:
  explicit Objects(std::size_t maxObjects) : max_(maxObjects) {}

  // byObject_ gives an object that is already in the table its old handle. A new object is refused
  // once max_ objects are held. Each sending raises the count by one and is recorded in sent_, so
  // that Rollback can undo it.
  WireObjectRef HandleOf(const AutoObjectPtr& object) override {
    auto found = byObject_.find(object.get());
    std::uint64_t handle;
    if (found != byObject_.end()) {
      handle = found->second;
    } else {
      if (byHandle_.size() >= max_)
        throw EWireError("The session holds " + Num(max_) + " objects, the most it may hold");
      // Handles start at 1, because 0 is the session, and rise without reuse.
      handle = next_++;
      byHandle_.emplace(handle, Entry{object, 0});
      byObject_.emplace(object.get(), handle);
    }
    ++byHandle_.at(handle).count;
    sent_.push_back(handle);
    return {handle, object->AutoClassName()};
  }

  AutoObjectPtr ObjectOf(const WireObjectRef& ref) override {
    AutoObjectPtr object = Find(ref.handle);
    // While a call is decoded this aborts decoding, and Handle then closes the session.
    if (!object) throw EWireProtocolError("The object handle " + Num(ref.handle) + " is unknown");
    return object;
  }

  // Returns null for an unknown handle, so that Call can answer with a Fault before closing.
  AutoObjectPtr Find(std::uint64_t handle) const {
    auto it = byHandle_.find(handle);
    return it == byHandle_.end() ? nullptr : it->second.object;
  }

  void Commit() { sent_.clear(); }
  void Rollback() {
    // sent_ holds one entry per counted reference, so a handle sent twice is dropped twice. A
    // handle that is new in this reply returns to zero and leaves the table.
    for (std::uint64_t handle : sent_) Drop(handle, 1);
    sent_.clear();
  }

  // False when the client gives back more references than it holds.
  bool Release(std::uint64_t handle, std::uint64_t count) {
    auto it = byHandle_.find(handle);
    // Holding 3 references, a release of 2 leaves 1, while a release of 4 is refused. An unknown
    // handle is refused as well.
    if (it == byHandle_.end() || count > it->second.count) return false;
    Drop(handle, count);
    return true;
  }

  std::size_t Count() const { return byHandle_.size(); }

 private:
  struct Entry {
    AutoObjectPtr object;
    std::uint64_t count;
  };

  void Drop(std::uint64_t handle, std::uint64_t count) {
    auto it = byHandle_.find(handle);
    if (it == byHandle_.end()) return;
    it->second.count -= count;
    if (it->second.count == 0) {
      // The last table reference is moved into a local that lives until the end of this block.
      AutoObjectPtr object = std::move(it->second.object);
      byObject_.erase(object.get());
      byHandle_.erase(it);
      // The object goes here, after the table is consistent again.
    }
  }

  std::size_t max_;
  std::uint64_t next_ = 1;
  std::unordered_map<std::uint64_t, Entry> byHandle_;
  std::unordered_map<const AutoObject*, std::uint64_t> byObject_;
  // The handles counted for the reply being encoded, one entry per reference.
  std::vector<std::uint64_t> sent_;
};

WireServerSession::WireServerSession(std::shared_ptr<const WireServerConfig> config, std::string peerAddress)
    : config_(std::move(config)),
      codec_(config_->codePage, config_->limits),
      objects_(std::make_unique<Objects>(config_->maxObjects)) {
  // This is checked only in builds with assertions; the configuration must supply an
  // authenticator.
  assert(config_->authenticate && "a wire server needs an authenticator");
  context_.peerAddress = std::move(peerAddress);
}

WireServerSession::~WireServerSession() = default;

std::size_t WireServerSession::ObjectCount() const { return objects_->Count(); }

WireServerSession::Outcome WireServerSession::Close(std::string reply) {
  // From now on every Handle returns an empty reply and closes.
  open_ = false;
  return {std::move(reply), true};
}

WireServerSession::Outcome WireServerSession::Handle(std::string_view body) noexcept {
  if (!open_) return {{}, true};
  try {
    // The handle table turns handles in the arguments into objects; an unknown handle raises and
    // ends the session below.
    WireMessage message = codec_.Decode(body, objects_.get());
    // Until the Welcome is sent, any message other than a Hello ends the connection without a
    // reply.
    if (!welcomed_) {
      if (auto* hello = std::get_if<WireHello>(&message)) return Hello(*hello);
      return Close();
    }
    if (auto* call = std::get_if<WireCall>(&message)) return Call(*call);
    if (auto* release = std::get_if<WireRelease>(&message)) return Release(*release);
    return Close();
  } catch (...) {
    // Undecodable, or no memory left for it: the connection ends.
    return Close();
  }
}

WireServerSession::Outcome WireServerSession::Hello(const WireHello& hello) {
  // Each refusal sends Refused and closes the session.
  auto refuse = [&](const AnsiString& text) { return Close(codec_.Encode(WireRefused{text})); };
  if (hello.version != kWireProtocolVersion)
    return refuse("The client uses wire protocol version " + Num(hello.version) + "; this server uses version " +
                  Num(kWireProtocolVersion));
  if (hello.codePage != codec_.CodePage())
    return refuse("The client's code page " + Num(hello.codePage) + " differs from the server's code page " +
                  Num(codec_.CodePage()) + "; texts would be converted wrongly");
  // The credential is stored before the authenticator runs, because the authenticator reads it
  // from the context and may record an identity there.
  context_.credential = hello.credential;
  bool accepted = false;
  try {
    accepted = config_->authenticate(context_);
  } catch (const Exception& e) {
    return refuse(e.Message());
  } catch (const std::exception& e) {
    return refuse(AnsiString(e.what()));
  }
  if (!accepted) return refuse("The session credential was not accepted");
  welcomed_ = true;
  WireWelcome welcome;
  welcome.codePage = codec_.CodePage();
  // The client lowers its send limit to this value if it is smaller than its own.
  welcome.maxFrameBytes = codec_.Limits().maxFrameBytes;
  return {codec_.Encode(welcome), false};
}

Variant WireServerSession::CreateObject(std::span<Variant> args) {
  // Exactly one argument is accepted: the class name, converted with AsString.
  if (args.size() != 1) throw EOleException("Invalid number of parameters", kSessionSource, kBadParamCount);
  const AnsiString name = args[0].AsString();
  // A name over 255 bytes is refused without being compared, and only 64 bytes of it are quoted.
  if (name.Length() > kMaxNameBytes)
    throw EOleException("The class " + Cut(name, kQuotedNameBytes) + " is not available from this server",
                        kSessionSource, kInvalidClass);
  for (const WireCreatableClass& c : config_->classes) {
    // The first allow-list entry whose name matches without regard to ASCII case wins; a factory
    // that returns null raises EOleSysError.
    if (!SameAsciiText(c.name, name.View())) continue;
    AutoObjectPtr object = c.create(context_);
    if (!object) throw EOleSysError("Class not registered");
    return Variant(std::move(object));
  }
  throw EOleException("The class " + name + " is not available from this server", kSessionSource, kInvalidClass);
}

WireServerSession::Outcome WireServerSession::Call(WireCall& call) {
  // close decides whether this Fault is the session's last message.
  auto fault = [&](WireFault f, bool close) {
    std::string reply = codec_.Encode(f);
    return close ? Close(std::move(reply)) : Outcome{std::move(reply), false};
  };

  // An over-long member name is answered as an unknown member without being looked up.
  if (call.member.Length() > kMaxNameBytes)
    return fault(FaultOf(call.request, "EOleException",
                         "Method '" + Cut(call.member, kQuotedNameBytes) + "' not supported by automation object",
                         kSessionSource, kUnknownName),
                 false);
  // An argument the decoder could not represent fails only this call, before any object runs.
  if (!call.unrepresentable.IsEmpty())
    return fault(FaultOf(call.request, "EWireError", call.unrepresentable, kSessionSource, kWireTypeMismatch), false);

  AutoObjectPtr target;
  // Handle 0 has no table entry; it is served by CreateObject below.
  if (call.object != kWireSessionHandle) {
    target = objects_->Find(call.object);
    // An unknown target handle is answered with a Fault, and the session then closes.
    if (!target)
      return fault(FaultOf(call.request, "EWireProtocolError", "The object handle " + Num(call.object) + " is unknown",
                           kSessionSource, kWireInvalidData),
                   true);
  }

  // By-reference arguments: the object writes into these variables.
  std::vector<Variant> variables(call.byRef.size());
  // Each by-reference value moves into its own variable and the argument becomes a ByRef to it, so
  // the object's writes land in variables[k]. variables is sized beforehand and never grows, so
  // those references stay valid.
  for (std::size_t k = 0; k < call.byRef.size(); ++k) {
    Variant& arg = call.args[call.byRef[k]];
    variables[k] = std::move(arg);
    arg = ByRef(variables[k]);
  }

  WireResult result;
  result.request = call.request;
  const AnsiString source = target ? target->AutoClassName() : AnsiString(kSessionSource);
  try {
    if (target) {
      Variant value = target->Invoke(call.member.View(), call.kind, call.args);
      // A returned ByRef is copied into a plain value before the arguments it may refer to are
      // cleared.
      result.result = value.Type() == (varByRef | varVariant) ? Variant(value.Deref()) : std::move(value);
    } else if (SameMemberName(call.member.View(), kWireCreateObjectMember)) {
      result.result = CreateObject(call.args);
    } else {
      throw EOleException("Method '" + call.member + "' not supported by automation object", kSessionSource,
                          kUnknownName);
    }
  } catch (const EOleException& e) {
    // An EOleException keeps its own source and code. Other failures take the target's class name
    // as their source and kUnexpected as their code. Every such Fault keeps the session open.
    return fault(FaultOf(call.request, e.ClassName(), e.Message(), e.Source(), e.ErrorCode()), false);
  } catch (const Exception& e) {
    return fault(FaultOf(call.request, e.ClassName(), e.Message(), source, kUnexpected), false);
  } catch (const std::exception& e) {
    return fault(FaultOf(call.request, "Exception", AnsiString(e.what()), source, kUnexpected), false);
  } catch (...) {
    return fault(FaultOf(call.request, "Exception", "Unknown failure", source, kUnexpected), false);
  }

  // Arguments no longer refer to the variables once the values are taken.
  call.args.clear();
  result.byRefValues.reserve(variables.size());
  for (Variant& v : variables)
    result.byRefValues.push_back(v.Type() == (varByRef | varVariant) ? Variant(v.Deref()) : std::move(v));

  try {
    // Encoding counts one reference per handle in the result; Commit keeps those counts once the
    // reply exists.
    std::string reply = codec_.Encode(result, objects_.get());
    objects_->Commit();
    return {std::move(reply), false};
  } catch (const EOleException& e) {
    // If encoding fails, for example at the object limit, the counts taken so far are undone, and
    // a Fault without handles is sent instead.
    objects_->Rollback();
    return fault(FaultOf(call.request, e.ClassName(), e.Message(), kSessionSource, e.ErrorCode()), false);
  } catch (const std::exception& e) {
    objects_->Rollback();
    return fault(FaultOf(call.request, "Exception", AnsiString(e.what()), kSessionSource, kUnexpected), false);
  }
}

WireServerSession::Outcome WireServerSession::Release(const WireRelease& release) {
  // An over-release or an unknown handle closes the session; an accepted release is answered with
  // an empty Outcome.
  if (!objects_->Release(release.object, release.count)) return Close();
  return {};
}

}  // namespace platform
