// SignOff: the server's sign-off jobs in the company database — the queue
// a document is sent to ("INSERTJXJOB"), the routes that name who decides,
// the recipients and their decisions, and the approval record
// ("GetJXApprove") built from them.
//
// A job (JXJOB) keeps every element of the job record the module sends,
// its voucher images (JXJIMG) and, per step of its route, its recipients
// (JXJREC). While it is pending its queue row (JXJOBQUE, one per document)
// stands, which is what the module asks before it sends a document again;
// the row goes when the job ends (approved on its last step, or rejected).
//
// Routes (ADMMS) are per program and document type, "****" standing for
// every type without a route of its own: ordered steps (MS003), each row
// naming a user (MS004) or a role ("@" + the role; its users in ADMMT),
// MS005 the step's caption. Several rows of one step are several
// recipients; one decision of any of them decides the step. The job's
// related person is a recipient of the first step, unless it is the
// sender (nobody approves their own document).
//
// The writes run in one write transaction each and take the sign-off lock
// of the company (Connection::LockKey), so job numbers and the per-user
// bound of pending jobs hold across sessions and server processes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/storage/Connection.h"

namespace company {

// The bounds of a job: one image, all images and texts of one job, the
// number of images, one text element, the pending jobs one user has sent.
inline constexpr std::size_t kMaxJobImageBytes = 2 * 1024 * 1024;
inline constexpr std::size_t kMaxJobBytes = 8 * 1024 * 1024;
inline constexpr std::size_t kMaxJobImages = 64;
inline constexpr std::size_t kMaxJobText = 8000;
inline constexpr std::int64_t kMaxPendingJobsPerUser = 200;
// The bound of a decision's opinion and of the jobs one list answers.
inline constexpr std::size_t kMaxOpinionBytes = 2000;
inline constexpr int kMaxListedJobs = 200;

// The document type a route is looked up by when it has none of its own.
inline constexpr const char* kAnyDocumentType = "****";
// A route row names a role as this character and the role's code.
inline constexpr const char* kRolePrefix = "@";

// A sign-off job as the module hands it over (texts UTF-8).
struct SignOffJob {
  std::int64_t number = 0;
  std::string companyId, program, keys, sender, sentDate, sentTime;
  std::string formId, messageText, formInfo, action, urgency, relatedPerson;
  std::string printId, voucherFormat, tables, fieldList;
  std::string state = "P";  // P pending, A approved, R rejected
  int step = 1;
  std::string variant, documentType, signOffStatus, targetObject, targetProgram;
  std::string record;                // the job record as sent, element by element
  std::vector<std::string> images;  // the voucher images' bytes, in order
};

// One recipient of one step of a route.
struct RouteRecipient {
  std::string user, role, caption;
};
struct RouteStep {
  int step = 0;
  std::vector<RouteRecipient> recipients;
};

// The route of a program's document type (the type's own rows, else those
// of "****"), roles resolved to their users in user order, the related
// person added to the first step (unless empty, the sender, or listed
// already). Steps without any recipient are left out.
std::vector<RouteStep> ResolveRoute(storage::Connection& db, const std::string& program,
                                    const std::string& documentType, const std::string& sender,
                                    const std::string& relatedPerson);

// The document keys of a job (its "||"-joined key text), in order.
std::vector<std::string> JobKeys(const std::string& keys);

enum class QueueResult { Queued = 0, AlreadyQueued = 1, Refused = 2 };
struct QueueAnswer {
  QueueResult result = QueueResult::Refused;
  std::string reason;  // why it was refused
};

// Queues a job: checks the bounds, resolves the route and writes the job,
// its images, its recipients (the first step's received at `stamp`,
// "YYYYMMDDhh:mm:ss") and the queue row, all in one write transaction of
// db, or nothing. job.number is set. Storage failures raise.
QueueAnswer QueueJob(storage::Connection& db, SignOffJob& job, const std::string& stamp);

// A job of the company database in use; images only when asked for.
std::optional<SignOffJob> ReadJob(storage::Connection& db, std::int64_t number, bool withImages);

// The pending jobs whose current step the user is a recipient of, oldest
// first, at most kMaxListedJobs (without images).
std::vector<SignOffJob> PendingJobsOf(storage::Connection& db, const std::string& user);

struct JobRecipient {
  int step = 0;
  std::string user, role, caption, received, decision, decided, opinion;
};
std::vector<JobRecipient> JobRecipients(storage::Connection& db, std::int64_t number);

bool IsStepRecipient(storage::Connection& db, std::int64_t number, int step, const std::string& user);
bool IsJobRecipient(storage::Connection& db, std::int64_t number, const std::string& user);

// Inside the caller's write transaction: takes the step of a pending job
// for one decision. False when the job is no longer pending at that step
// (decided meanwhile by another recipient): the caller then writes nothing.
// On PostgreSQL a second decider waits for the first one's transaction and
// then finds the step taken.
bool ClaimStep(storage::Connection& db, std::int64_t number, int step);

enum class DecisionOutcome { NextStep, Approved, Rejected };
// Inside the caller's write transaction, after ClaimStep: records the
// user's decision on the step (stamp "YYYYMMDDhh:mm:ss"), then moves the
// job to its next step (its recipients receive it at stamp), or ends it
// (approved on its last step, or rejected) and removes its queue row.
DecisionOutcome RecordDecision(storage::Connection& db, std::int64_t number, int step, const std::string& user,
                               bool approve, const std::string& opinion, const std::string& stamp);

// The approval record of the latest job of a form id and message text, as
// the module's sign-off information reads it (RetVal / ApproveInfo /
// PassNoInfoList ... with one recipient entry of seven elements per
// recipient, RetInfo with ErrNum 0); "" when there is no such job.
std::string ApprovalRecord(storage::Connection& db, const std::string& formId, const std::string& messageText);

// The value of an element in an element-style text: the text between the
// first "<name>" and the first "</name>" after it; "" when absent.
std::string ElementText(const std::string& text, const std::string& name);

}  // namespace company
