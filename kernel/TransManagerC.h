// TransManagerC: "TransManagerC.Class1", the client's transaction manager,
// which the status commands create by name to confirm and cancel documents.
//
// It reaches the application server the way the data modules do (the first
// server address of CorvaneC.ini; "127.0.0.1" is the server of this
// process) with the process's session credential, creates there the
// object the target pair names (element 0, "TransManager.TxnManager" when
// blank) and hands it the arguments (server/objects/TxnManager.h).
//
// Members:
//   DoIt2(args, targetPair) -> boolean: the status change was made
//   DoCheck(args, targetPair) -> boolean: it would be allowed
//   ReturnSeq (after success), ErrorCode, ResultDesc ([kind, number,
//   [arguments]] for a refusal the server explains), ErrorDescript (its
//   text) after a failure; a call the server refuses as malformed or a
//   connection that cannot be made is a failure with ErrorDescript the
//   error's text and ResultDesc empty
//   CloseCOM: closes the connection (the next call opens it again)
#pragma once

#include <memory>

#include "platform/core/DispatchTable.h"
#include "platform/data/SocketConnection.h"

namespace kv {

class TTransManagerC : public platform::Dispatchable<TTransManagerC> {
 public:
  TTransManagerC();
  ~TTransManagerC() override;
  static const platform::DispatchTable<TTransManagerC>& AutomationMembers();

  bool DoIt2(const platform::Variant& args, const platform::Variant& targetPair);
  bool DoCheck(const platform::Variant& args, const platform::Variant& targetPair);
  platform::Variant ReturnSeq() const { return returnSeq_; }
  platform::Variant ErrorCode() const { return errorCode_; }
  platform::Variant ResultDesc() const { return resultDesc_; }
  platform::Variant ErrorDescript() const { return errorDescript_; }
  void CloseCOM();

 private:
  bool Run(const char* member, const platform::Variant& args, const platform::Variant& targetPair);
  std::unique_ptr<platform::TSocketConnection> connection_;
  platform::Variant returnSeq_, errorCode_, resultDesc_, errorDescript_;
};

inline constexpr const char* kTransManagerClass = "TransManagerC.Class1";

// Makes "TransManagerC.Class1" creatable by name in this process.
void RegisterTransManagerC();

}  // namespace kv
