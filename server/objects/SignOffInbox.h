// SignOffInbox: the server object "SignOff.Inbox", through which a user
// decides the sign-off jobs sent to them (server/company/SignOff.h).
//
//   Pending(CompanyID)  the pending jobs whose current step the session's
//       user is a recipient of, oldest first, at most kMaxListedJobs: an
//       array of [JobNo, ProgramCode, KeyValues, FormInfo, Urgency, Sender,
//       SentAt "YYYYMMDD hhmmss", Step, Action] (empty array when none).
//   Job(CompanyID, JobNo)  one job of the company, for its sender or a
//       recipient of any of its steps: [JobNo, ProgramCode, KeyValues,
//       FormInfo, Urgency, Sender, SentAt, Step, Action, FormID,
//       MessageText, RelatedPerson, State, [image bytes, ...],
//       [[Step, UserID, UserName, Caption, Received, Decision, Decided,
//       Opinion], ...]].
//   Decide(CompanyID, JobNo, Decision, Opinion)  "A" approves, "R"
//       rejects; answers the transaction result array of DoIt2 ([done,
//       ReturnSeq, ErrorCode, ResultDesc, ErrorDescript]).
//
// A decision is one write transaction: the step is claimed (a second
// decider of the same step gets E/200141), the decision is stamped with
// the user and the server's time, and an approval on the last step runs
// the document's status transaction for the job's action (confirm "DO",
// cancel "UNDO", void, restore; TxnManager's transaction programs, with
// the deciding user's rights of the program) and sets the document's
// sign-off status (SIGNOFF_STATUS_FIELD) to "3"; a rejection sets it to
// SIGNOFF_REJECTED_VALUE ("2" when not set). A refused transaction leaves
// the job pending and writes nothing (a rejection of a job whose document
// is gone still ends it). Only a recipient of the current step
// decides (E/200142); an opinion longer than kMaxOpinionBytes is refused
// (E/200143). Arguments of another shape, a company not granted, a job
// that is not the company's raise (the error value of the call).
#pragma once

#include <memory>

#include "platform/core/DispatchTable.h"
#include "server/objects/ServerSession.h"

namespace server {

class SignOffInbox : public platform::Dispatchable<SignOffInbox> {
 public:
  SignOffInbox(std::shared_ptr<ServerContext> context, SessionIdentity identity);
  static const platform::DispatchTable<SignOffInbox>& AutomationMembers();

  platform::Variant Pending(const platform::Variant& companyId);
  platform::Variant Job(const platform::Variant& companyId, const platform::Variant& jobNo);
  platform::Variant Decide(const platform::Variant& companyId, const platform::Variant& jobNo,
                           const platform::Variant& decision, const platform::Variant& opinion);

 private:
  std::shared_ptr<void> slot_;
  ServerSession session_;
};

}  // namespace server
