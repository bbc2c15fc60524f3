// The host's manager as a program sees it in the tests that run the real
// application server in this process: the interface version, the server's
// message texts, and the validator and counter of the logged-in user for
// the program, from the server. The look-up service (Com_F2Window) is the
// test's own automation object of type TLookups (Lookups); TNoLookups
// answers none. Of the host's works (ExecWork) it does the voucher
// pictures (work code 11) as a stand-in for the host's renderer: it writes
// PicturePages files of the base path it is given ("-1", "-2", ... with the
// extension the picture kind asks for), each holding a small text that
// names the document and the page, and keeps the request.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/AnsiString.h"
#include "platform/core/Automation.h"
#include "platform/core/DispatchTable.h"
#include "platform/core/FloatFormat.h"
#include "platform/core/Paths.h"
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
                                  .Method("Com_Counter", &TServerManager::Com_Counter)
                                  .Method("ExecWork", &TServerManager::ExecWork);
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

  int ExecWork(platform::Variant& caller, platform::Variant& parameter, platform::Variant& action,
               platform::Variant& mode, platform::Variant& result) {
    (void)caller, (void)parameter, (void)mode, (void)result;
    const platform::Variant work = Element(action, 0);
    if (platform::VarIsEmptyOrNull(work) || work.AsInteger() != 11) return -8;
    const platform::Variant request = Element(action, 2);
    PictureRequests.push_back(request);
    const bool jpeg = Element(request, 1).AsInteger() == 1;
    const platform::AnsiString base = platform::VarToStr(Element(request, 2));
    platform::AnsiString keys;
    const platform::Variant keyValues = Element(request, 0);
    for (int i = 0; platform::VarIsArray(keyValues) && i <= platform::VarArrayHighBound(keyValues, 1); ++i)
      keys += platform::VarToStr(keyValues[i]) + "|";
    for (int page = 1; page <= PicturePages; ++page)
      platform::WriteFileBytes(base + "-" + platform::IntToStr(page) + (jpeg ? ".JPG" : ".GIF"),
                               ("picture of " + keys + " page " + platform::IntToStr(page)).Bytes());
    return 0;
  }

  std::shared_ptr<TLookups> Lookups = std::make_shared<TLookups>();
  // The pictures' stand-in: how many pages a document has, and the
  // parameters of the pictures asked for.
  int PicturePages = 2;
  std::vector<platform::Variant> PictureRequests;

 private:
  static platform::Variant Element(const platform::Variant& array, int index) {
    const platform::Variant& a = array.Deref();
    if (!platform::VarIsArray(a) || index > platform::VarArrayHighBound(a, 1)) return platform::Variant();
    return a[index];
  }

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
