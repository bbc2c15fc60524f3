/*
 * Holds this process's demo application server in one shared context. StartDemoServer builds the
 * installation, then builds the context from the server configuration it generated. LogInDemoUser
 * logs in against that context, and StopDemoServer uninstalls the server, drops the context and
 * clears the credential.
 */
#include "testing/InstalledDemo.h"

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "platform/wire/SessionCredential.h"
#include "server/appserver/AppServerOptions.h"
#include "server/appserver/ServerSetup.h"
#include "tools/demo/DemoInstallation.h"

namespace kv::basetest {

namespace {
std::shared_ptr<server::ServerContext>& Context() {
  static std::shared_ptr<server::ServerContext> context;
  return context;
}
}  // namespace

void StartDemoServer(const std::string& folder, int employees) {
  corvane::tools::DemoInstallationOptions options;
  options.employees = employees;
  corvane::tools::CreateDemoInstallation(folder, options);
  const std::string config = (std::filesystem::path(folder) / "server" / "CorvaneS.ini").string();
  server::AppServerOptionsResult parsed = server::ParseAppServerOptions({"forms_base_tests", "--config", config});
  // A configuration error raises with the parser's message and leaves any earlier context in
  // place.
  if (!parsed.options) throw std::runtime_error(parsed.message);
  Context() = server::MakeServerContext(*parsed.options);
  server::InstallInProcessServer(Context());
}

void StopDemoServer() {
  server::InstallInProcessServer(nullptr);
  Context().reset();
  platform::SetSessionCredential("");
}

bool LogInDemoUser(const std::string& user, std::string& message) {
  if (!Context()) {
    message = "no server";
    return false;
  }
  server::LoginResult login = Context()->LogIn(user, user);
  message = login.message;
  // Only a successful login sets the credential, as the token prefixed with S1.
  if (login.ok) platform::SetSessionCredential("S1 " + login.token);
  return login.ok;
}

}  // namespace kv::basetest
