// The host's manager as a program sees it in the tests that run the real
// application server in this process: the interface version, the server's
// message texts, and the validator and counter of the logged-in user for
// the program, from the server. The look-up service (Com_F2Window) is the
// test's own automation object of type TLookups (Lookups); TNoLookups
// answers none.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

#include "platform/core/AnsiString.h"
#include "platform/core/Automation.h"
#include "platform/core/DispatchTable.h"
#include "platform/component/ProgramController.h"
#include "platform/core/VarArray.h"
#include "platform/core/Variant.h"
#include "platform/data/SocketConnection.h"

namespace kv::testing {

// A connection to a server object of the application server in this
// process.
inline std::unique_ptr<platform::TSocketConnection> InProcessConnection(const char* serverName) {
  auto c = std::make_unique<platform::TSocketConnection>(nullptr);
  c->SetAddress(platform::kInProcessAddress);
  c->SetServerName(serverName);
  c->SetConnected(true);
  return c;
}

// A manager without a look-up service.
struct TNoLookups {};

template <typename TLookups>
class TServerManager : public platform::Dispatchable<TServerManager<TLookups>> {
 public:
  TServerManager(platform::AnsiString user, platform::AnsiString program)
      : user_(std::move(user)), program_(std::move(program)) {}

  static const platform::DispatchTable<TServerManager>& AutomationMembers() {
    static const auto table = platform::DispatchTable<TServerManager>("HaldenWorkCenter.Manager")
                                  .Method("DependencyVersion", &TServerManager::DependencyVersion)
                                  .Method("Connect", &TServerManager::Connect)
                                  .Method("GetMessage", &TServerManager::GetMessage)
                                  .Method("Com_Validator", &TServerManager::Com_Validator)
                                  .Method("Com_F2Window", &TServerManager::Com_F2Window)
                                  .Method("Com_Counter", &TServerManager::Com_Counter);
    return table;
  }
  int DependencyVersion() { return platform::kControllerInterfaceVersion; }
  bool Connect() { return true; }
  // A "T" message is asked for as "E".
  platform::AnsiString GetMessage(const platform::AnsiString& type, const platform::AnsiString& code) {
    if (!messages_) messages_ = InProcessConnection("Corvane.Messages");
    const platform::AnsiString kind = platform::UpperCase(type) == "T" ? platform::AnsiString("E") : platform::UpperCase(type);
    return platform::VarToStr(
        platform::OleCall(messages_->AppServer(), "Text", {platform::Variant(kind + "/" + code)}));
  }
  platform::Variant Com_Validator() { return Service("Com_Validator"); }
  platform::Variant Com_Counter() { return Service("Com_Counter"); }
  platform::Variant Com_F2Window() {
    if constexpr (std::is_base_of_v<platform::AutoObject, TLookups>)
      return platform::Variant(std::static_pointer_cast<platform::AutoObject>(Lookups));
    else
      return platform::Variant();
  }

  std::shared_ptr<TLookups> Lookups = std::make_shared<TLookups>();

 private:
  platform::Variant Service(const char* name) {
    if (!server_) {
      server_ = InProcessConnection("MarnoSrv.Class1");
      platform::Variant args = platform::VarArrayOf({platform::Variant(program_), platform::Variant(user_),
                                                     platform::Variant(platform::AnsiString("DEMO")),
                                                     platform::Variant(platform::AnsiString("demo")),
                                                     platform::Variant(true)});
      platform::OleCall(server_->AppServer(), "Connect", {platform::ByRef(args)});
    }
    return platform::OleCall(server_->AppServer(), "CreateService", {platform::Variant(platform::AnsiString(name))});
  }

  platform::AnsiString user_;
  platform::AnsiString program_;
  std::unique_ptr<platform::TSocketConnection> messages_;
  std::unique_ptr<platform::TSocketConnection> server_;
};

}  // namespace kv::testing
