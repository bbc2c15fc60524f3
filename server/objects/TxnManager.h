// TxnManager: the server's transaction object "TransManager.TxnManager",
// which confirms and cancels the confirmation of documents.
//
// DoIt2(args, targetPair) runs the transaction program the arguments name
// in one write transaction; DoCheck(args, targetPair) runs the same checks
// and writes nothing. Both answer the result array
//   [done (boolean), ReturnSeq, ErrorCode, ResultDesc, ErrorDescript]
// where a refusal leaves done false, ErrorCode 1, ResultDesc the coded
// message [kind, number, [arguments]] and ErrorDescript its text.
//
// args (10 values): 0 "TXN" + transaction program, 1 CompanyID, 2 "S",
// 3 UserID, 4 "", 5 the parameters, 6 and 7 code pages, 8 a flag, 9 unused.
// The parameters, with k the program's key fields (M11_KEY): 0 "", 1 "N",
// 2 the action ("DO", "UNDO"; "" only for DoCheck), 3 .. k + 2 the key
// values, k + 3 FLAG as read, k + 4 "", k + 5 the confirmation date
// (YYYYMMDD, "DO" only), k + 6 the program code. targetPair is
// ["TransManager.TxnManager", transaction program].
//
// Who may: the user must be the session's, the company's database granted
// to them, the program defined; "DO" needs the program's confirm right
// (POWER_DATA character 4), "UNDO" its cancel right (character 5), on the
// stored row when record-level rights are on. Arguments that are not of
// this shape and identities that are not the session's are the error value
// of the call (EServerRefusal), never a result.
//
// Transaction programs are registered by name ("TXNVORN21"), and one runs
// for the program "TXN" + program code, or for a program whose record
// (ADMMB, MB005) names it; a program
// without one gets the generic status transaction, which needs the
// program setting CONFIRM_FIELD (and writes CONFIRM_DATE_FIELD and
// CONFIRMER_FIELD when they are set). Every program checks FLAG against
// the stored row in the statement that writes it (a stale FLAG is refused
// with E/300002), advances FLAG and the row version as a save does, and
// stamps MODIFIER and MODI_DATE. A document outside the user's base-data
// rights (BaseRights.h) is refused with E/200571.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/DispatchTable.h"
#include "server/objects/ServerSession.h"

namespace server {

// A refusal of a transaction: a coded message (kind "E", number, arguments).
struct TxnRefusal {
  std::string kind = "E";
  std::string number;
  std::vector<std::string> arguments;
};

// What a transaction program is given.
struct TxnRequest {
  // "DO", "UNDO", or "" (a check only); the server's own transactions of
  // sign-off also "VOID" (status "N" to "V"), "RESTORE" ("V" to "N") and
  // "MARK" (only the sign-off status written: a rejected job).
  std::string action;
  std::vector<std::string> keys;      // the header key values, in M11_KEY order
  long long flag = 0;                 // FLAG as the client read it
  bool storedFlag = false;            // the server's own transaction: FLAG as stored
  std::string date;                   // the confirmation date (DO)
  bool write = true;                  // false: DoCheck
  // Written into the column the program setting SIGNOFF_STATUS_FIELD names
  // (when it names one of the table) in the statement that writes the
  // status; "" leaves it.
  std::string signOffStatus;
};

// A transaction program: runs inside the write transaction of the call on
// the session's connection; returns a refusal, or nothing when done. It
// must write nothing when request.write is false.
using TxnProgram = std::function<std::optional<TxnRefusal>(ServerSession&, const TxnRequest&)>;

// The registered transaction program of a name ("TXNVORN21"; ASCII case
// ignored); empty when none is registered.
TxnProgram FindTxnProgram(std::string_view name);

// The generic status transaction of a program (settings CONFIRM_FIELD,
// CONFIRM_DATE_FIELD, CONFIRMER_FIELD).
std::optional<TxnRefusal> GenericStatusTransaction(ServerSession& session, const TxnRequest& request);

// The personnel change slip's transaction program (PALTE): DO writes the
// value after the change (TE005) into the employee's record, UNDO the
// value before it (TE004); the column by change item (TE003) is
// Vorn21MasterColumn's.
std::optional<TxnRefusal> Vorn21Transaction(ServerSession& session, const TxnRequest& request);
// The employee column (CMSMV) a change item writes; "" for an unknown item.
std::string Vorn21MasterColumn(std::string_view changeItem);

// The columns that hold the status of a program's documents.
struct StatusColumns {
  std::string status;   // "" when the documents have no status
  std::string signOff;  // the sign-off state, or ""
};
// The settings CONFIRM_FIELD and SIGNOFF_STATUS_FIELD of the session's program, or
// else the columns of the transaction program it runs (its own, "TXN" +
// program code, or the one its program record names); the slip's are TE010
// and TE013. Upper case.
StatusColumns DocumentStatusColumns(ServerSession& session);

// The key fields of the connected program's header (M11_KEY, else the
// key of M11_TABLE).
std::vector<std::string> HeaderKeyFields(ServerSession& session);

// Runs the transaction program `name` ("TXN" + program) for the connected
// program inside the caller's transaction: the registered program of the
// name or the generic status transaction. Raises EServerRefusal when the
// name is neither "TXN" + the program code nor the one its record names.
std::optional<TxnRefusal> RunTransactionProgram(ServerSession& session, const std::string& name,
                                                const TxnRequest& request);

// The result array [done, ReturnSeq, ErrorCode, ResultDesc, ErrorDescript]
// of a transaction's outcome, the message text filled with its arguments.
platform::Variant TxnAnswer(ServerSession& session, std::optional<TxnRefusal> refusal);

class TxnManager : public platform::Dispatchable<TxnManager> {
 public:
  TxnManager(std::shared_ptr<ServerContext> context, SessionIdentity identity);
  static const platform::DispatchTable<TxnManager>& AutomationMembers();

  platform::Variant DoIt2(const platform::Variant& args, const platform::Variant& targetPair);
  platform::Variant DoCheck(const platform::Variant& args, const platform::Variant& targetPair);

 private:
  platform::Variant Run(const platform::Variant& args, const platform::Variant& targetPair, bool write);
  std::shared_ptr<void> slot_;
  ServerSession session_;
};

}  // namespace server
