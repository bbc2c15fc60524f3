// corvane-appserver: serves the application-server objects over TCP, one
// session per connection, on the storage CorvaneS.ini names.
#include <csignal>
#include <iostream>
#include <pthread.h>

#include "platform/core/Exceptions.h"
#include "platform/wire/WireTcpServer.h"
#include "server/appserver/AppServerOptions.h"
#include "server/appserver/ServerSetup.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  server::AppServerOptionsResult parsed = server::ParseAppServerOptions(args);
  // Without options, the message is the help text (exit code 0, printed to standard output) or a
  // problem (non-zero, printed to standard error).
  if (!parsed.options) {
    (parsed.exitCode ? std::cerr : std::cout) << parsed.message << "\n";
    return parsed.exitCode;
  }
  const server::AppServerOptions& o = *parsed.options;

  // The signals are taken by sigwait below, not by whichever thread runs.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // The mask is set before any thread exists, and threads created later inherit it, so SIGINT and
  // SIGTERM stay pending for sigwait instead of ending a worker.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  try {
    auto context = server::MakeServerContext(o);
    platform::WireTcpServerOptions wire;
    wire.address = o.address;
    wire.port = o.port;
    wire.workerThreads = o.workers;
    // Zero or negative values from the options leave the wire server's own defaults in place.
    if (o.connectionsPerAddress > 0) wire.maxConnectionsPerAddress = static_cast<std::size_t>(o.connectionsPerAddress);
    if (o.unauthenticatedConnections > 0) wire.maxUnauthenticated = static_cast<std::size_t>(o.unauthenticatedConnections);
    if (o.idleMinutes > 0) wire.idleTimeout = std::chrono::minutes(o.idleMinutes);
    if (o.callsPerSession > 0) wire.maxCallsPerSession = o.callsPerSession;
    wire.trustedProxies = o.trustedProxies;
    platform::WireTcpServer tcp(server::MakeWireServerConfig(context), wire);
    tcp.Start();
    // tcp.Port() reports the port actually bound, which differs from o.port when 0 was asked for
    // and the system picked one.
    std::cout << "corvane-appserver: serving " << storage::EngineName(o.storage.engine) << " on " << o.address << ":"
              << tcp.Port() << (o.allowTestIdentity ? " (test identity allowed)" : "") << std::endl;
    int received = 0;
    // Blocks until SIGINT or SIGTERM arrives; which of the two came is not looked at.
    sigwait(&signals, &received);
    std::cout << "corvane-appserver: stopping" << std::endl;
    tcp.Stop();
  } catch (const std::exception& e) {
    // Platform exceptions carry their text in Message() and others in what(); any failure during
    // setup or serving ends with exit code 1.
    const auto* pe = dynamic_cast<const platform::Exception*>(&e);
    std::cerr << "corvane-appserver: " << (pe ? pe->Message().ToUtf8() : std::string(e.what())) << "\n";
    return 1;
  }
  return 0;
}
