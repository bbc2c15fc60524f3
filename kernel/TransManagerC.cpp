/*
 * Automation object that forwards DoIt2 and DoCheck to a transaction object on the application
 * server and exposes the outcome through four properties. Both calls go through Run. Run clears
 * the previous results, picks the server object name and reuses the open socket connection when it
 * serves that name. A result array is split into the properties; an exception sets ErrorCode to
 * -1, keeps its text and drops the connection, so the next call reconnects.
 */
#include "kernel/TransManagerC.h"

#include "kernel/CorvaneINI.h"
#include "platform/core/Automation.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Exceptions.h"
#include "platform/core/VarArray.h"

namespace kv {

using platform::AnsiString;
using platform::Variant;

TTransManagerC::TTransManagerC() = default;
TTransManagerC::~TTransManagerC() = default;

const platform::DispatchTable<TTransManagerC>& TTransManagerC::AutomationMembers() {
  static const auto table = platform::DispatchTable<TTransManagerC>(kTransManagerClass)
                                .Method("DoIt2", &TTransManagerC::DoIt2)
                                .Method("DoCheck", &TTransManagerC::DoCheck)
                                .Property("ReturnSeq", &TTransManagerC::ReturnSeq)
                                .Property("ErrorCode", &TTransManagerC::ErrorCode)
                                .Property("ResultDesc", &TTransManagerC::ResultDesc)
                                .Property("ErrorDescript", &TTransManagerC::ErrorDescript)
                                .Method("CloseCOM", &TTransManagerC::CloseCOM);
  return table;
}

bool TTransManagerC::DoIt2(const Variant& args, const Variant& targetPair) { return Run("DoIt2", args, targetPair); }

bool TTransManagerC::DoCheck(const Variant& args, const Variant& targetPair) {
  return Run("DoCheck", args, targetPair);
}

void TTransManagerC::CloseCOM() {
  if (connection_) connection_->Close();
  connection_.reset();
}

bool TTransManagerC::Run(const char* member, const Variant& args, const Variant& targetPair) {
  // Cleared first so a property read after this call never shows a value left by an earlier one;
  // ReturnSeq and ErrorDescript become empty text, the other two empty variants.
  returnSeq_ = Variant("");
  errorCode_ = Variant();
  resultDesc_ = Variant();
  errorDescript_ = Variant("");
  try {
    AnsiString serverObject = "TransManager.TxnManager";
    const Variant& pair = targetPair.Deref();
    if (platform::VarIsArray(pair) && platform::VarArrayHighBound(pair, 1) >= 0) {
      const AnsiString named = platform::Trim(platform::VarToStr(pair.GetElement({platform::VarArrayLowBound(pair, 1)})));
      if (!named.IsEmpty()) serverObject = named;
    }
    // A connection serves one server object, so a call naming another closes it and the block
    // below opens a fresh one.
    if (connection_ && connection_->ServerName() != serverObject) CloseCOM();
    if (!connection_) {
      TCorvaneIniC client;
      AnsiString host;
      int port = 211;
      // Element {0,0} of the address table is the host and {1,0} the port; with a configuration
      // error or no table the host stays empty and the port 211.
      if (client.ErrorCode.IsEmpty() && platform::VarIsArray(client.ServerAddresses)) {
        host = client.ServerAddresses.GetElement({0, 0}).AsString();
        port = client.ServerAddresses.GetElement({1, 0}).AsInteger();
      }
      auto connection = std::make_unique<platform::TSocketConnection>(nullptr);
      connection->SetAddress(host);
      connection->SetPort(port);
      connection->SetServerName(serverObject);
      connection->Open();
      connection_ = std::move(connection);
    }
    Variant server = connection_->AppServer();
    const Variant result = platform::OleCall(server, member, {args.Deref(), targetPair.Deref()});
    // Indices 0 to 4 are read below: 0 the success flag, 1 the return sequence, 2 to 4 the
    // refusal's code, description and text.
    if (!platform::VarIsArray(result) || platform::VarArrayHighBound(result, 1) < 4)
      throw platform::Exception("The transaction object gave no result.");
    if (result[0].AsBool()) {
      returnSeq_ = result[1];
      return true;
    }
    errorCode_ = result[2];
    resultDesc_ = result[3];
    errorDescript_ = result[4];
  } catch (const std::exception& e) {
    // Refusals of the call itself and lost connections are failures the
    // form shows as plain text.
    errorCode_ = -1;
    errorDescript_ = Variant(AnsiString(e.what()));
    CloseCOM();
  }
  return false;
}

void RegisterTransManagerC() {
  platform::RegisterAutoClass(kTransManagerClass, [] { return std::make_shared<TTransManagerC>(); });
}

}  // namespace kv
