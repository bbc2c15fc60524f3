/*
 * Serves the "SignOff.Inbox" object through which a user lists, reads and decides the sign-off
 * jobs of a company. Every method first requires a live session and then binds the session to the
 * named company with ConnectCompany, so the queries run on that company's database. Decide also
 * Connects to the job's program to get its definition and the user's current rights. It then, in
 * one write transaction, claims the step, records the decision and, on a final outcome, runs the
 * document's transaction program to set its sign-off status. Texts go in through ToDb and come out
 * through FromDb. The object holds an object slot of its session while it lives.
 */
#include "server/objects/SignOffInbox.h"

#include "platform/core/Variant.h"
#include "server/company/CompanyText.h"
#include "server/company/SignOff.h"
#include "server/core/DbText.h"
#include "server/core/Sessions.h"
#include "server/objects/TxnManager.h"

namespace server {

using platform::Variant;

namespace {

// Empty and null give "". Only spaces and tabs are trimmed, and an all-blank text ends up empty.
std::string Text(const Variant& v) {
  const Variant& d = v.Deref();
  if (d.Type() == platform::varEmpty || d.Type() == platform::varNull) return {};
  if (platform::VarIsArray(d)) throw EServerRefusal("A sign-off argument holds an array where a value belongs.");
  std::string text = ToDb(d.AsString());
  text.erase(text.find_last_not_of(" \t") + 1);
  text.erase(0, text.find_first_not_of(" \t"));
  return text;
}

// At most 15 digits, so stoll cannot overflow. A sign or inner blank is refused, and "0" is
// accepted.
std::int64_t JobNumber(const Variant& v) {
  std::string text = Text(v);
  if (text.empty() || text.size() > 15 || text.find_first_not_of("0123456789") != std::string::npos)
    throw EServerRefusal("The job number \"" + text.substr(0, 40) + "\" is not a number.");
  return std::stoll(text);
}

Variant Str(const std::string& utf8) { return Variant(FromDb(utf8)); }

// Nine fields, with date and time joined by one blank. Job appends its own fields after these.
std::vector<Variant> Summary(const company::SignOffJob& j) {
  return {Variant(j.number), Str(j.program), Str(j.keys), Str(j.formInfo), Str(j.urgency), Str(j.sender),
          Str(j.sentDate + " " + j.sentTime), Variant(j.step), Str(j.action)};
}

// The status transaction of a job's action code.
const char* ActionOf(const std::string& code) {
  if (code == "0") return "DO";
  if (code == "1") return "UNDO";
  if (code == "2") return "VOID";
  return "RESTORE";
}

}  // namespace

// TakeObjectSlot raises EServerRefusal when the session holds its maximum of objects, so
// construction fails. The slot is counted until the object goes.
SignOffInbox::SignOffInbox(std::shared_ptr<ServerContext> context, SessionIdentity identity)
    : slot_(ServerContext::TakeObjectSlot(context, identity)), session_(std::move(context), std::move(identity)) {}

const platform::DispatchTable<SignOffInbox>& SignOffInbox::AutomationMembers() {
  static const auto table = platform::DispatchTable<SignOffInbox>("SignOff.Inbox")
                                .Method("Pending", &SignOffInbox::Pending)
                                .Method("Job", &SignOffInbox::Job)
                                .Method("Decide", &SignOffInbox::Decide);
  return table;
}

// An empty array when nothing is pending.
Variant SignOffInbox::Pending(const Variant& companyId) {
  session_.RequireLiveSession();
  session_.ConnectCompany(Text(companyId));
  std::vector<Variant> rows;
  for (const company::SignOffJob& j : company::PendingJobsOf(session_.Db(), session_.User().userId))
    rows.push_back(platform::VarArrayOf(Summary(j)));
  return platform::VarArrayOf(std::move(rows));
}

// The job number is validated before any connection work.
Variant SignOffInbox::Job(const Variant& companyId, const Variant& jobNo) {
  session_.RequireLiveSession();
  std::int64_t number = JobNumber(jobNo);
  session_.ConnectCompany(Text(companyId));
  storage::Connection& db = session_.Db();
  const std::string& user = session_.User().userId;
  // First read without images, only to check visibility. A missing job and one the user may not
  // see get the same refusal.
  std::optional<company::SignOffJob> job = company::ReadJob(db, number, false);
  // Another company's job, or one of this company the user has no part in,
  // is not shown.
  if (!job || !company::SameText(job->companyId, session_.CompanyId()) ||
      (job->sender != user && !company::IsJobRecipient(db, number, user)))
    throw EServerRefusal("There is no sign-off job " + std::to_string(number) + " of yours.");
  job = company::ReadJob(db, number, true);
  std::vector<Variant> images;
  for (const std::string& bytes : job->images) images.push_back(platform::VarByteArrayOf(bytes));
  // All user names are read once and matched by exact text. A recipient with no row gets an empty
  // name, and if rows repeat, the last one wins.
  auto names = db.Execute("SELECT MA001, MA002 FROM KVTMA");
  std::vector<Variant> recipients;
  for (const company::JobRecipient& r : company::JobRecipients(db, number)) {
    std::string name;
    for (const auto& row : names.rows)
      if (row[0].AsText() == r.user) name = row[1].AsText();
    recipients.push_back(platform::VarArrayOf({Variant(r.step), Str(r.user), Str(name), Str(r.caption), Str(r.received),
                                               Str(r.decision), Str(r.decided), Str(r.opinion)}));
  }
  // The answer has 15 elements: 9 summary fields, then form id, message text, related person and
  // state, then the images and the recipients (8 fields each).
  std::vector<Variant> answer = Summary(*job);
  for (const std::string* s : {&job->formId, &job->messageText, &job->relatedPerson, &job->state})
    answer.push_back(Str(*s));
  answer.push_back(platform::VarArrayOf(std::move(images)));
  answer.push_back(platform::VarArrayOf(std::move(recipients)));
  return platform::VarArrayOf(std::move(answer));
}

Variant SignOffInbox::Decide(const Variant& companyId, const Variant& jobNo, const Variant& decision,
                             const Variant& opinion) {
  session_.RequireLiveSession();
  std::int64_t number = JobNumber(jobNo);
  // "a" and "r" are accepted too.
  std::string choice = company::UpperAscii(Text(decision));
  if (choice != "A" && choice != "R") throw EServerRefusal("A decision is \"A\" (approve) or \"R\" (reject).");
  const Variant& o = opinion.Deref();
  if (platform::VarIsArray(o)) throw EServerRefusal("The opinion must be a text.");
  // Unlike Text, the opinion is not trimmed. Its limit is counted in code-page bytes.
  std::string text = o.Type() == platform::varEmpty || o.Type() == platform::varNull ? std::string() : ToDb(o.AsString());
  session_.ConnectCompany(Text(companyId));
  const std::string user = session_.User().userId;
  if (CodePageLength(text) > company::kMaxOpinionBytes)
    return TxnAnswer(session_, TxnRefusal{"E", "200143", {std::to_string(company::kMaxOpinionBytes)}});

  std::optional<company::SignOffJob> job = company::ReadJob(session_.Db(), number, false);
  if (!job || !company::SameText(job->companyId, session_.CompanyId()))
    throw EServerRefusal("There is no sign-off job " + std::to_string(number) + ".");
  // Only a pending ("P") job can be decided, and only by a recipient of its current step.
  if (job->state != "P") return TxnAnswer(session_, TxnRefusal{"E", "200141", {}});
  if (!company::IsStepRecipient(session_.Db(), number, job->step, user))
    return TxnAnswer(session_, TxnRefusal{"E", "200142", {}});
  // The document's program, with the deciding user's rights of this moment
  // (a rejection, too, writes the document's sign-off status).
  session_.Connect(job->program, user, session_.CompanyId(), session_.Database());

  storage::Connection& db = session_.Db();
  storage::Transaction transaction = db.Begin(storage::TransactionMode::Write);
  // A step that cannot be claimed is answered like a job no longer pending.
  if (!company::ClaimStep(db, number, job->step)) {
    transaction.Rollback();
    return TxnAnswer(session_, TxnRefusal{"E", "200141", {}});
  }
  const std::string stamp = StampNow();
  company::DecisionOutcome outcome =
      company::RecordDecision(db, number, job->step, user, choice == "A", text, stamp);
  std::optional<TxnRefusal> refusal;
  // A NextStep outcome runs no document transaction; only the recorded decision is committed.
  if (outcome != company::DecisionOutcome::NextStep) {
    TxnRequest request;
    request.keys = company::JobKeys(job->keys);
    request.storedFlag = true;
    // The stamp's first 8 characters give the date.
    request.date = stamp.substr(0, 8);
    if (outcome == company::DecisionOutcome::Approved) {
      request.action = ActionOf(job->action);
      request.signOffStatus = "3";
    } else {
      request.action = "MARK";
      std::string rejected = session_.Definition().Value("SIGNOFF_REJECTED_VALUE");
      // For example a setting of "R9" gives "R", and an empty one gives "2".
      request.signOffStatus = rejected.empty() ? "2" : rejected.substr(0, 1);
    }
    if (request.keys.size() != HeaderKeyFields(session_).size()) {
      refusal = TxnRefusal{"E", "300001", {}};
    } else if (request.action != "MARK" && !session_.HasRightsRecord()) {
      refusal = TxnRefusal{"E", "000004", {}};
    } else {
      // For example program "inv01" gives "TXNINV01". targetProgram is used when it is set.
      std::string name = "TXN" + company::UpperAscii(job->targetProgram.empty() ? job->program : job->targetProgram);
      refusal = RunTransactionProgram(session_, name, request);
    }
    // A document deleted meanwhile has no status to mark: its rejection
    // still ends the job, which could otherwise never end.
    if (refusal && outcome == company::DecisionOutcome::Rejected && refusal->number == "300001") refusal.reset();
  }
  // A refusal rolls back the claim and the recorded decision together, so the step stays open.
  if (refusal) transaction.Rollback();
  else transaction.Commit();
  return TxnAnswer(session_, std::move(refusal));
}

}  // namespace server
