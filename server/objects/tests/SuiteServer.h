// The application server a suite talks to: the objects of one context in
// this process, or behind a TCP listener on 127.0.0.2 (a port the system
// chooses), and a client connection to it with a credential.
#pragma once

#include <memory>
#include <string>

#include "platform/wire/InProcessWireConnection.h"
#include "platform/wire/TcpWireConnection.h"
#include "platform/wire/WireTcpServer.h"
#include "server/objects/ServerContext.h"

namespace server::testing {

class SuiteServer {
 public:
  // (Re)starts the server with the settings; over TCP when tcp.
  void Serve(const ServerSettings& settings, bool tcp, int workerThreads = 2) {
    tcp_.reset();
    context_ = std::make_shared<ServerContext>(settings);
    config_ = MakeWireServerConfig(context_);
    if (!tcp) return;
    platform::WireTcpServerOptions options;
    options.address = "127.0.0.2";
    options.port = 0;
    options.workerThreads = workerThreads;
    tcp_ = std::make_unique<platform::WireTcpServer>(config_, options);
    tcp_->Start();
  }

  std::shared_ptr<platform::WireConnection> Connect(const std::string& credential) const {
    platform::WireClientOptions options;
    options.credential = credential;
    if (!tcp_) return platform::ConnectWireInProcess(config_, options);
    options.host = "127.0.0.2";
    options.port = tcp_->Port();
    return platform::ConnectWireTcp(options);
  }

  const std::shared_ptr<ServerContext>& Context() const { return context_; }
  // The TCP listener; null in process.
  platform::WireTcpServer* Tcp() const { return tcp_.get(); }

 private:
  std::shared_ptr<ServerContext> context_;
  std::shared_ptr<const platform::WireServerConfig> config_;
  std::unique_ptr<platform::WireTcpServer> tcp_;
};

}  // namespace server::testing
