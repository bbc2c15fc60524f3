/*
 * Implements the socket connection component. The class builder publishes its properties, and the
 * setters close an open connection before an endpoint setting changes. SetConnected sends requests
 * to DoConnect or DoDisconnect, or defers them to Loaded while the component is being read.
 * DoConnect builds a wire connection and creates the server's root object. Drop releases
 * appServer_ and then closes connection_; the destructor, DoConnect and DoDisconnect all use it.
 * AppServer opens the connection on demand when no connection object is held, and each provider
 * method sends one late-bound call through it and converts the Variant answer.
 */
#include "platform/data/SocketConnection.h"

#include <chrono>
#include <string>

#include "platform/core/Automation.h"
#include "platform/data/DatabaseError.h"
#include "platform/component/ClassBuilder.h"
#include "platform/wire/InProcessServer.h"
#include "platform/wire/InProcessWireConnection.h"
#include "platform/wire/SessionCredential.h"
#include "platform/wire/TcpWireConnection.h"
#include "platform/wire/WireConnection.h"
#include "platform/wire/WireErrors.h"

namespace platform {

// The Default values repeat the member initialisers in the header (211, 10000, 30000, false), so
// changing a default means changing both places. Connected is a published property too, so a
// resource that stores it reaches SetConnected while loading.
const TClassInfo& TSocketConnection::StaticClass() {
  // Built once on the first call; a function-local static is initialised only once even with
  // concurrent callers.
  static const TClassInfo info =
      TClassBuilder<TSocketConnection>("TSocketConnection", TCustomRemoteServer::StaticClass())
          .String("Address", &TSocketConnection::Address, &TSocketConnection::SetAddress)
          .String("Host", &TSocketConnection::Host, &TSocketConnection::SetHost)
          .Integer("Port", &TSocketConnection::Port, &TSocketConnection::SetPort)
          .Default(211)
          .String("ServerName", &TSocketConnection::ServerName, &TSocketConnection::SetServerName)
          .Default("MarnoSrv.Class1")
          .String("ServerGUID", &TSocketConnection::ServerGUID, &TSocketConnection::SetServerGUID)
          .Boolean("SupportCallbacks", &TSocketConnection::SupportCallbacks, &TSocketConnection::SetSupportCallbacks)
          .Default(false)
          .Reference("ObjectBroker", &TSocketConnection::ObjectBroker, &TSocketConnection::SetObjectBroker)
          .Integer("ConnectTimeout", &TSocketConnection::ConnectTimeout, &TSocketConnection::SetConnectTimeout)
          .Default(10000)
          .Integer("CallTimeout", &TSocketConnection::CallTimeout, &TSocketConnection::SetCallTimeout)
          .Default(30000)
          .Boolean("Connected", &TSocketConnection::Connected, &TSocketConnection::SetConnected)
          .Default(false)
          .Event("BeforeConnect", &TSocketConnection::BeforeConnect)
          .Event("AfterConnect", &TSocketConnection::AfterConnect)
          .Event("BeforeDisconnect", &TSocketConnection::BeforeDisconnect)
          .Event("AfterDisconnect", &TSocketConnection::AfterDisconnect)
          .Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TSocketConnection);

TSocketConnection::TSocketConnection(TComponent* owner) : TCustomRemoteServer(owner) {}

// Drop rather than DoDisconnect, so no disconnect handler runs on an object that is being
// destroyed.
TSocketConnection::~TSocketConnection() { Drop(); }

// For a component named Conn1 an error reads "Conn1: No server name is given"; an unnamed
// component gives the bare text.
AnsiString TSocketConnection::Prefix() const { return Name().IsEmpty() ? AnsiString() : Name() + ": "; }

// Goes through SetConnected so the disconnect events fire and the change is marked; nothing
// happens when no live connection exists.
void TSocketConnection::CloseForChange() {
  if (Connected()) SetConnected(false);
}

// Assigning the value already held returns before anything else, so it never drops an open
// connection.
void TSocketConnection::SetAddress(const AnsiString& address) {
  if (address == address_) return;
  CloseForChange();
  ChangeProperty(address_, address, "Address");
}

void TSocketConnection::SetHost(const AnsiString& host) {
  if (host == host_) return;
  CloseForChange();
  ChangeProperty(host_, host, "Host");
}

// No range check here: a port outside 1..65535 is refused only by DoConnect, and only for an
// endpoint that is not in-process.
void TSocketConnection::SetPort(int port) {
  if (port == port_) return;
  CloseForChange();
  ChangeProperty(port_, port, "Port");
}

void TSocketConnection::SetServerName(const AnsiString& name) {
  if (name == serverName_) return;
  CloseForChange();
  ChangeProperty(serverName_, name, "ServerName");
}

// False is accepted and ignored, because SupportCallbacks always reads false; only true raises,
// with the component prefix.
void TSocketConnection::SetSupportCallbacks(bool on) {
  if (on) throw EWireError(Prefix() + "Callbacks from the application server are not supported");
}

// The broker is only stored and reported. DoConnect never reads it, and changing it does not close
// the connection.
void TSocketConnection::SetObjectBroker(TComponent* broker) {
  if (broker == objectBroker_.get()) return;
  objectBroker_ = broker;
  MarkChanged("ObjectBroker");
}

// Unlike the endpoint setters, these neither compare nor close an open connection. The value takes
// effect at the next DoConnect, which refuses zero or below.
void TSocketConnection::SetConnectTimeout(int ms) { ChangeProperty(connectTimeout_, ms, "ConnectTimeout"); }

void TSocketConnection::SetCallTimeout(int ms) { ChangeProperty(callTimeout_, ms, "CallTimeout"); }

// Reads the live state of the wire connection, so it turns false after a loss even while
// connection_ is still held.
bool TSocketConnection::Connected() const { return connection_ && connection_->Connected(); }

void TSocketConnection::SetConnected(bool on) {
  // While reading, only the wish is remembered; Loaded applies it after reading ends, so the
  // connection never opens with a partly read endpoint.
  if (Loading()) {
    connectRequested_ = on;
    return;
  }
  // Asking for false while connection_ still holds a lost connection drops it, without disconnect
  // events or MarkChanged. Asking for true while open does nothing.
  if (on == Connected()) {
    if (!on) Drop();  // a lost connection: nothing to tell
    return;
  }
  // MarkChanged runs only when DoConnect or DoDisconnect returned; a failed connect throws past
  // it.
  if (on) DoConnect();
  else DoDisconnect();
  MarkChanged("Connected");
}

void TSocketConnection::Loaded() {
  TCustomRemoteServer::Loaded();
  // The flag is cleared before connecting, so a connect that throws leaves no pending request
  // behind.
  if (connectRequested_) {
    connectRequested_ = false;
    SetConnected(true);
  }
}

void TSocketConnection::DoConnect() {
  // Any leftovers of a lost connection are cleared first, so a failure later in this method never
  // leaves the old appServer_ in place.
  Drop();  // a connection that was lost
  BeforeConnect(this);  // may still set the endpoint
  const AnsiString endpoint = Endpoint();
  if (endpoint.IsEmpty()) throw EWireError(Prefix() + "No server address or host name is given");
  if (serverName_.IsEmpty()) throw EWireError(Prefix() + "No server name is given");
  const bool inProcess = IsInProcess();
  // The port is checked only for TCP. Port 0 with the in-process address still connects, while
  // port 70000 with a host name raises.
  if (!inProcess && (port_ < 1 || port_ > 65535))
    throw EWireError(Prefix() + "Port " + AnsiString::FromBytes(std::to_string(port_)) + " is not a valid port number");
  // Both time-outs must be above zero; 0 is refused rather than read as no limit.
  if (connectTimeout_ <= 0 || callTimeout_ <= 0) throw EWireError(Prefix() + "The time-outs must be positive");

  WireClientOptions options;
  options.host = endpoint.c_str();
  // For TCP the range check above makes this cast exact.
  options.port = static_cast<unsigned short>(port_);
  options.credential = SessionCredential();
  options.connectTimeout = std::chrono::milliseconds(connectTimeout_);
  options.callTimeout = std::chrono::milliseconds(callTimeout_);
  std::shared_ptr<WireConnection> connection;
  // The in-process path needs a server already installed in this process; when none is installed,
  // the error text names the in-process address.
  if (inProcess) {
    auto server = InProcessServer();
    if (!server)
      throw EWireError(Prefix() + "No application server is installed in this process for the address " +
                       kInProcessAddress);
    connection = ConnectWireInProcess(std::move(server), options);
  } else {
    connection = ConnectWireTcp(options);
  }
  // If creating the root object fails, the new connection is closed before the exception goes on.
  // connection_ is not assigned yet, so Connected stays false.
  try {
    appServer_ = Variant(connection->CreateObject(serverName_.c_str()));
  } catch (...) {
    connection->Close();
    throw;
  }
  // Stored only after the server object exists, so AfterConnect sees a connected component with
  // AppServer ready.
  connection_ = std::move(connection);
  AfterConnect(this);
}

void TSocketConnection::DoDisconnect() {
  // If BeforeDisconnect throws, nothing is closed and AfterDisconnect does not run.
  BeforeDisconnect(this);
  Drop();
  AfterDisconnect(this);
}

// noexcept because the destructor calls it. Running it twice in a row, as DoConnect does after a
// disconnect, is harmless because both steps do nothing on empty members.
void TSocketConnection::Drop() noexcept {
  appServer_ = Variant();  // gives the root object back first
  if (connection_) {
    connection_->Close();
    connection_.reset();
  }
}

Variant TSocketConnection::AppServer() {
  // A lost connection is not opened again behind the caller's back (the
  // server's objects and their state are gone): its calls raise
  // EWireClosed until Connected is set again.
  if (!connection_) SetConnected(true);
  return appServer_;
}

DataPacket TSocketConnection::OpenProvider(const AnsiString& provider, const ProviderRequest& request) {
  // Each provider call goes through AppServer, so the first one opens the connection;
  // DataPacketFromVariant checks the layout of the answer.
  return DataPacketFromVariant(OleCall(AppServer(), "AS_GetRecords", {Variant(provider), ToVariant(request)}));
}

DataPacket TSocketConnection::NextPacket(const AnsiString& provider, const ProviderRequest& request) {
  return DataPacketFromVariant(OleCall(AppServer(), "AS_GetNextPacket", {Variant(provider), ToVariant(request)}));
}

ReconcileAnswer TSocketConnection::ApplyDelta(const AnsiString& provider, const Delta& delta, int maxErrors) {
  return ReconcileAnswerFromVariant(
      OleCall(AppServer(), "AS_ApplyUpdates", {Variant(provider), ToVariant(delta), Variant(maxErrors)}));
}

int TSocketConnection::RecordCount(const AnsiString& provider) {
  const Variant count = OleCall(AppServer(), "AS_GetRecordCount", {Variant(provider)});
  // A non-numeric answer raises EDataPacketError naming the provider; a numeric one is converted
  // by AsInteger.
  if (!VarIsNumeric(count)) throw EDataPacketError("The record count of provider '" + provider + "' is not a number");
  return count.AsInteger();
}

std::vector<AnsiString> TSocketConnection::GetProviderNames() {
  const Variant names = OleCall(AppServer(), "AS_GetProviderNames", {});
  std::vector<AnsiString> result;
  // ElementCount and Element are given the label "provider names" for what they report; each
  // element is read as a string.
  const int count = data_detail::ElementCount(names, "provider names");
  for (int i = 0; i < count; ++i) result.push_back(data_detail::Element(names, i, "provider names").AsString());
  return result;
}

}  // namespace platform
