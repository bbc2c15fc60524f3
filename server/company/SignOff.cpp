/*
 * Stores sign-off jobs in the company database and answers questions about them. QueueJob checks a
 * job against its bounds with Unbounded, then, inside one write transaction under the company's
 * sign-off lock, resolves its route with ResolveRoute. It gives the job a number above every
 * number in use and writes the job, its images, its recipients, its queue row and the hand-over
 * answer. A decision runs in the caller's transaction: ClaimStep first, then RecordDecision, which
 * moves the job's current step (JB019) on or ends the job. ReadJob, PendingJobsOf, JobRecipients
 * and ApprovalRecord only read.
 */
#include "server/company/SignOff.h"

#include <algorithm>
#include <cassert>

#include "platform/core/TextSplit.h"
#include "server/company/CompanyCatalogue.h"
#include "server/company/CompanyText.h"

namespace company {

namespace {

// Integers come out in decimal and doubles are cut toward zero by the cast (3.9 gives "3"); NULL,
// blobs and any other type give "".
std::string Text(const storage::Value& v) {
  switch (v.Type()) {
    case storage::ValueType::Text: return v.AsText();
    case storage::ValueType::Integer: return std::to_string(v.AsInteger());
    case storage::ValueType::Double: return std::to_string(static_cast<long long>(v.AsDouble()));
    default: return {};
  }
}

// The u8 literal's bytes are kept as they are and only retyped, so the result is UTF-8.
std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// An all-blank text ends up empty: find_last_not_of gives npos, npos + 1 wraps to 0, and erase(0)
// clears the string before the second step runs.
std::string TrimBlanks(std::string s) {
  s.erase(s.find_last_not_of(" \t") + 1);
  s.erase(0, s.find_first_not_of(" \t"));
  return s;
}

// Only the value is escaped; the element name goes in as given.
std::string Element(const std::string& name, const std::string& value) {
  return "<" + name + ">" + XmlEscape(value) + "</" + name + ">";
}

// "YYYYMMDDhh:mm:ss" as "YYYY-MM-DD hh:mm:ss"; other texts as they are.
std::string ShownTime(const std::string& stamp) {
  // Any 16-character text is reshaped without checking that it holds digits; the part from offset
  // 8 ("hh:mm:ss") is kept whole.
  if (stamp.size() != 16) return stamp;
  return stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2) + " " + stamp.substr(8);
}

// The lock key holds the company name, so each company has a lock of its own.
void LockSignOff(storage::Connection& db) { db.LockKey("signoff " + db.Company()); }

// The column order is the index order JobOfRow reads and the value order of QueueJob's INSERT;
// changing one means changing all three. JB026, the claim counter, is left out.
const char* const kJobColumns =
    "JB001, JB002, JB003, JB004, JB005, JB006, JB007, JB008, JB009, JB010, JB011, JB012, JB013, JB014, JB015, "
    "JB016, JB017, JB018, JB019, JB020, JB021, JB022, JB023, JB024, JB025";

// Reads a row in kJobColumns order. JB001 must be a non-NULL integer; a NULL step reads as 0.
// Images stay empty.
SignOffJob JobOfRow(const std::vector<storage::Value>& r) {
  SignOffJob j;
  j.number = r[0].AsInteger();
  j.companyId = Text(r[1]);
  j.program = Text(r[2]);
  j.keys = Text(r[3]);
  j.sender = Text(r[4]);
  j.sentDate = Text(r[5]);
  j.sentTime = Text(r[6]);
  j.formId = Text(r[7]);
  j.messageText = Text(r[8]);
  j.formInfo = Text(r[9]);
  j.action = Text(r[10]);
  j.urgency = Text(r[11]);
  j.relatedPerson = Text(r[12]);
  j.printId = Text(r[13]);
  j.voucherFormat = Text(r[14]);
  j.tables = Text(r[15]);
  j.fieldList = Text(r[16]);
  j.state = Text(r[17]);
  j.step = static_cast<int>(r[18].IsNull() ? 0 : r[18].AsInteger());
  j.variant = Text(r[19]);
  j.documentType = Text(r[20]);
  j.signOffStatus = Text(r[21]);
  j.targetObject = Text(r[22]);
  j.targetProgram = Text(r[23]);
  j.record = Text(r[24]);
  return j;
}

// The first refused bound of a job, or "".
std::string Unbounded(const SignOffJob& job) {
  // Points into the job, so it is valid only during this call.
  struct Sized {
    const char* what;
    const std::string* text;
    std::size_t size;
  };
  // Columns of a fixed size take at most that many code-page bytes; the
  // longer texts kMaxJobText.
  const Sized texts[] = {
      {"program", &job.program, 10},          {"keys", &job.keys, 255},
      {"form id", &job.formId, 20},           {"message text", &job.messageText, kMaxJobText},
      {"form information", &job.formInfo, kMaxJobText}, {"action", &job.action, 1},
      {"urgency", &job.urgency, 1},           {"related person", &job.relatedPerson, 10},
      {"print identifier", &job.printId, 60}, {"voucher format", &job.voucherFormat, 60},
      {"tables", &job.tables, kMaxJobText},   {"field list", &job.fieldList, kMaxJobText},
      {"variant", &job.variant, 4},           {"document type", &job.documentType, 255},
      {"sign-off status", &job.signOffStatus, 1}, {"target object", &job.targetObject, 60},
      {"target program", &job.targetProgram, 10},
  };
  // Each field's bound is checked in code-page bytes (DbLength), but the total adds UTF-8 sizes.
  // Five Chinese characters count 10 against a field bound and 15 toward the total.
  std::size_t total = 0;
  for (const Sized& s : texts) {
    std::size_t bytes = DbLength(*s.text);
    // Fields are checked in table order, so the reason names the first field that is too long.
    if (bytes > s.size) return std::string("the ") + s.what + " is longer than " + std::to_string(s.size) + " bytes";
    total += s.text->size();
  }
  // The record is made of the texts above; it counts towards the job's size.
  total += job.record.size();
  // This check comes after the size checks, so an overlong field is reported before a missing
  // document.
  if (job.keys.empty()) return "the job names no document";
  // An empty action passes its size bound (0 ≤ 1) but is refused here: it must be exactly one of
  // the characters 0 to 3.
  if (job.action.size() != 1 || std::string_view("0123").find(job.action[0]) == std::string_view::npos)
    return "the action is not one of 0 to 3";
  // The image count is checked before any image's size, so 65 small images are refused by count.
  if (job.images.size() > kMaxJobImages) return "more than " + std::to_string(kMaxJobImages) + " images";
  for (const std::string& image : job.images) {
    if (image.size() > kMaxJobImageBytes)
      return "an image is larger than " + std::to_string(kMaxJobImageBytes) + " bytes";
    total += image.size();
  }
  // The record has no bound of its own; it is limited only by this total of texts, record and
  // images.
  if (total > kMaxJobBytes) return "the job is larger than " + std::to_string(kMaxJobBytes) + " bytes";
  return {};
}

}  // namespace

// Splits the key text on "||", keeping empty items and no trimming and searching bytes. The number
// of keys therefore follows the delimiters, not the content.
std::vector<std::string> JobKeys(const std::string& keys) {
  std::vector<std::string> out;
  for (const platform::AnsiString& item : platform::SplitDelimited(platform::AnsiString::FromBytes(keys), "||",
                                                                  platform::TEmptyItems::Keep, platform::TItemTrim::None,
                                                                  platform::TDelimiterSearch::Bytes))
    out.push_back(item.Bytes());
  return out;
}

// The rows come sorted by step (MS003), so each step's rows arrive together and steps.back() is
// always the step being filled. The "****" lookup runs only when the type's own rows are missing
// and the type is not "****" itself.
std::vector<RouteStep> ResolveRoute(storage::Connection& db, const std::string& program,
                                    const std::string& documentType, const std::string& sender,
                                    const std::string& relatedPerson) {
  const char* sql = "SELECT MS003, MS004, MS005 FROM ADMMS WHERE MS001 = ? AND MS002 = ? ORDER BY MS003, MS004";
  storage::Result rows = db.Execute(sql, {program, documentType});
  if (rows.rows.empty() && documentType != kAnyDocumentType) rows = db.Execute(sql, {program, kAnyDocumentType});
  std::vector<RouteStep> steps;
  // Removes duplicate users within one step only; a user may still appear in several steps. The
  // first row naming a user keeps its role and caption.
  auto add = [](RouteStep& step, RouteRecipient r) {
    for (const RouteRecipient& known : step.recipients)
      if (known.user == r.user) return;
    step.recipients.push_back(std::move(r));
  };
  for (const auto& row : rows.rows) {
    int number = static_cast<int>(row[0].AsInteger());
    // A new step opens only when MS003 changes, which relies on the ORDER BY above.
    if (steps.empty() || steps.back().step != number) steps.push_back(RouteStep{number, {}});
    // The user name is trimmed, but the caption is kept as stored.
    std::string name = TrimBlanks(Text(row[1]));
    std::string caption = Text(row[2]);
    // "@X" names role X; its members from ADMMT are trimmed and added. A role with no members adds
    // nobody, and the step may then be dropped below.
    if (name.starts_with(kRolePrefix)) {
      std::string role = name.substr(1);
      auto members = db.Execute("SELECT MT002 FROM ADMMT WHERE MT001 = ? ORDER BY MT002", {role});
      for (const auto& m : members.rows) add(steps.back(), {TrimBlanks(Text(m[0])), role, caption});
    } else if (!name.empty()) {
      add(steps.back(), {name, "", caption});
    }
  }
  // Empty steps are dropped before the related person is added, so that person joins the first
  // step that has recipients. When none remain, a step of their own is created.
  std::erase_if(steps, [](const RouteStep& s) { return s.recipients.empty(); });
  std::string related = TrimBlanks(relatedPerson);
  // The trimmed related person is compared with the sender as given; when they are equal, nobody
  // is added.
  if (!related.empty() && related != sender) {
    if (steps.empty()) steps.push_back(RouteStep{1, {}});
    // The related person's caption is a fixed text, not taken from the route.
    add(steps.front(), {related, "", Utf8(u8"表单关系人")});
  }
  // Steps are numbered 1, 2, ... in route order.
  for (std::size_t i = 0; i < steps.size(); ++i) steps[i].step = static_cast<int>(i + 1);
  // The returned steps run 1, 2, ... with no gaps, matching QueueJob's start at step 1 and
  // received stamp for step 1.
  return steps;
}

QueueAnswer QueueJob(storage::Connection& db, SignOffJob& job, const std::string& stamp) {
  // The bounds are checked before the transaction, so a refused job takes no lock.
  if (std::string why = Unbounded(job); !why.empty()) return {QueueResult::Refused, why};
  storage::Transaction t = db.Begin(storage::TransactionMode::Write);
  // The lock comes before the duplicate check, the count and the number query, so two sessions
  // queuing at once cannot both pass them.
  LockSignOff(db);
  // One queue row per company id, program and key text; a second send of the same document returns
  // AlreadyQueued.
  if (!db.Execute("SELECT 1 FROM JXJOBQUE WHERE JX001 = ? AND JX002 = ? AND JX003 = ?",
                  {job.companyId, job.program, job.keys})
           .rows.empty())
    return {QueueResult::AlreadyQueued, "the document is queued already"};
  // Counts the sender's jobs still in state 'P'. A sender with 199 pending jobs may queue one
  // more; at 200 they are refused.
  auto pending = db.Execute("SELECT COUNT(*) FROM JXJOB WHERE JB005 = ? AND JB018 = 'P'", {job.sender});
  if (pending.rows[0][0].AsInteger() >= kMaxPendingJobsPerUser)
    return {QueueResult::Refused, "the sender has " + std::to_string(kMaxPendingJobsPerUser) + " pending jobs"};
  std::vector<RouteStep> route = ResolveRoute(db, job.program, job.documentType, job.sender, job.relatedPerson);
  if (route.empty()) return {QueueResult::Refused, "no route names anybody to decide"};

  // A number is never given twice, also when jobs were removed and their
  // recipients or images were left behind.
  std::int64_t last = 0;
  // Takes the largest number found in the job, recipient and image tables. With JXJOB at 7 and a
  // leftover image numbered 9, the new job gets 10.
  for (const char* sql : {"SELECT MAX(JB001) FROM JXJOB", "SELECT MAX(JR001) FROM JXJREC", "SELECT MAX(JI001) FROM JXJIMG"}) {
    auto r = db.Execute(sql);
    if (!r.rows[0][0].IsNull()) last = std::max(last, r.rows[0][0].AsInteger());
  }
  job.number = last + 1;
  job.state = "P";
  job.step = 1;
  // A 16-character stamp "YYYYMMDDhh:mm:ss" gives sentDate "YYYYMMDD" and sentTime "hhmmss" with
  // the colons skipped. Shorter stamps leave the time empty.
  job.sentDate = stamp.substr(0, 8);
  job.sentTime = stamp.size() >= 16 ? stamp.substr(8, 2) + stamp.substr(11, 2) + stamp.substr(14, 2) : "";
  // There are 25 placeholders, one per kJobColumns entry; JB026 starts at 0 for ClaimStep to count
  // up.
  db.Execute(std::string("INSERT INTO JXJOB (") + kJobColumns +
                 ", JB026) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)",
             {job.number, job.companyId, job.program, job.keys, job.sender, job.sentDate, job.sentTime, job.formId,
              job.messageText, job.formInfo, job.action, job.urgency, job.relatedPerson, job.printId,
              job.voucherFormat, job.tables, job.fieldList, job.state, job.step, job.variant, job.documentType,
              job.signOffStatus, job.targetObject, job.targetProgram, job.record});
  // Images are numbered from 1 in JI002, and JI003 keeps each one's byte size.
  for (std::size_t i = 0; i < job.images.size(); ++i)
    db.Execute("INSERT INTO JXJIMG (JI001, JI002, JI003, JI004) VALUES (?, ?, ?, ?)",
               {job.number, static_cast<std::int64_t>(i + 1), static_cast<std::int64_t>(job.images[i].size()),
                storage::Value(storage::Blob(job.images[i].begin(), job.images[i].end()))});
  // Only first-step recipients get a received stamp now; later steps get "" until RecordDecision
  // moves the job to them.
  for (const RouteStep& step : route)
    for (const RouteRecipient& r : step.recipients)
      db.Execute("INSERT INTO JXJREC (JR001, JR002, JR003, JR004, JR005, JR006) VALUES (?, ?, ?, ?, ?, ?)",
                 {job.number, step.step, r.user, r.role, r.caption, step.step == 1 ? stamp : std::string()});
  // JX010 stores the job number, which RecordDecision uses to delete this row when the job ends.
  db.Execute("INSERT INTO JXJOBQUE (JX001, JX002, JX003, JX004, JX005, JX006, JX007, JX008, JX009, JX010) "
             "VALUES (?, ?, ?, ?, ?, 'N', ?, ?, ?, ?)",
             {job.companyId, job.program, job.keys, job.sender, job.variant, job.sentDate, job.sentTime, job.record,
              job.number});
  // The hand-over answer the module reads for the workflow's own view:
  // the program, the first five key values (further ones joined to the
  // fifth with "||") and the form id and sheet number (the job's number).
  std::vector<std::string> keys = JobKeys(job.keys);
  // Keys A to G fill A, B, C, D and "E||F||G". With fewer than five keys, the remaining slots stay
  // "".
  std::vector<std::string> five(5);
  for (std::size_t i = 0; i < keys.size(); ++i)
    five[std::min<std::size_t>(i, 4)] += (i > 4 ? "||" : "") + keys[i];
  std::string answer = "<Response><ResponseContent><ContentText><Form>" + Element("TargetFormID", job.formId) +
                       Element("TargetSheetNo", std::to_string(job.number)) +
                       "</Form></ContentText></ResponseContent></Response>";
  // The same six values serve the DELETE and, with the answer appended, the INSERT. An earlier
  // answer for this program and these keys is replaced, not added to.
  std::vector<storage::Value> where{job.program};
  for (const std::string& k : five) where.emplace_back(k);
  db.Execute("DELETE FROM JXSME WHERE ME001 = ? AND ME002 = ? AND ME003 = ? AND ME004 = ? AND ME005 = ? AND ME006 = ?",
             where);
  where.emplace_back(answer);
  db.Execute("INSERT INTO JXSME (ME001, ME002, ME003, ME004, ME005, ME006, ME007) VALUES (?, ?, ?, ?, ?, ?, ?)", where);
  // Each early return above comes before this commit.
  t.Commit();
  return {QueueResult::Queued, {}};
}

// Images come in JI002 order; a stored value that is not a blob still takes its place as an empty
// image.
std::optional<SignOffJob> ReadJob(storage::Connection& db, std::int64_t number, bool withImages) {
  auto r = db.Execute(std::string("SELECT ") + kJobColumns + " FROM JXJOB WHERE JB001 = ?", {number});
  if (r.rows.empty()) return std::nullopt;
  SignOffJob job = JobOfRow(r.rows[0]);
  if (withImages) {
    auto images = db.Execute("SELECT JI004 FROM JXJIMG WHERE JI001 = ? ORDER BY JI002", {number});
    for (const auto& row : images.rows) {
      if (row[0].Type() == storage::ValueType::Blob) {
        const storage::Blob& b = row[0].AsBlob();
        job.images.emplace_back(b.begin(), b.end());
      } else {
        job.images.emplace_back();
      }
    }
  }
  return job;
}

// Builds "J.JB001, J.JB002, ..." by splitting kJobColumns at commas; the last piece runs to the
// end when find returns npos.
std::vector<SignOffJob> PendingJobsOf(storage::Connection& db, const std::string& user) {
  std::string columns = kJobColumns;
  std::string qualified;
  for (std::size_t at = 0; at < columns.size();) {
    std::size_t comma = columns.find(',', at);
    qualified += (qualified.empty() ? "J." : ", J.") + TrimBlanks(columns.substr(at, comma - at));
    at = comma == std::string::npos ? columns.size() : comma + 1;
  }
  // The join on JR002 = JB019 picks only recipients of the current step. ResolveRoute lists a user
  // once per step, so each job appears once.
  auto r = db.Execute("SELECT " + qualified +
                          " FROM JXJOB J JOIN JXJREC R ON R.JR001 = J.JB001 AND R.JR002 = J.JB019 "
                          "WHERE J.JB018 = 'P' AND R.JR003 = ? ORDER BY J.JB001 LIMIT " +
                          std::to_string(kMaxListedJobs),
                      {user});
  std::vector<SignOffJob> jobs;
  for (const auto& row : r.rows) jobs.push_back(JobOfRow(row));
  return jobs;
}

// Rows are ordered by step, then user, which ApprovalRecord's grouping relies on. JR002 to JR009
// fill JobRecipient's fields in declaration order.
std::vector<JobRecipient> JobRecipients(storage::Connection& db, std::int64_t number) {
  auto r = db.Execute("SELECT JR002, JR003, JR004, JR005, JR006, JR007, JR008, JR009 FROM JXJREC WHERE JR001 = ? "
                      "ORDER BY JR002, JR003",
                      {number});
  std::vector<JobRecipient> out;
  for (const auto& row : r.rows)
    out.push_back({static_cast<int>(row[0].AsInteger()), Text(row[1]), Text(row[2]), Text(row[3]), Text(row[4]),
                   Text(row[5]), Text(row[6]), Text(row[7])});
  return out;
}

bool IsStepRecipient(storage::Connection& db, std::int64_t number, int step, const std::string& user) {
  return !db.Execute("SELECT 1 FROM JXJREC WHERE JR001 = ? AND JR002 = ? AND JR003 = ?", {number, step, user})
              .rows.empty();
}

bool IsJobRecipient(storage::Connection& db, std::int64_t number, const std::string& user) {
  return !db.Execute("SELECT 1 FROM JXJREC WHERE JR001 = ? AND JR003 = ?", {number, user}).rows.empty();
}

// The update matches only while the job is pending at this step. RecordDecision changes JB019 or
// JB018 in the same transaction, so a later claim of that step changes 0 rows and returns false.
bool ClaimStep(storage::Connection& db, std::int64_t number, int step) {
  assert(db.InTransaction());
  auto claimed =
      db.Execute("UPDATE JXJOB SET JB026 = JB026 + 1 WHERE JB001 = ? AND JB018 = 'P' AND JB019 = ?", {number, step});
  return claimed.affectedRows == 1;
}

DecisionOutcome RecordDecision(storage::Connection& db, std::int64_t number, int step, const std::string& user,
                               bool approve, const std::string& opinion, const std::string& stamp) {
  assert(db.InTransaction());
  // Only the deciding user's row gets the decision; the other recipients of the step stay
  // undecided.
  db.Execute("UPDATE JXJREC SET JR007 = ?, JR008 = ?, JR009 = ? WHERE JR001 = ? AND JR002 = ? AND JR003 = ?",
             {approve ? "A" : "R", stamp, opinion, number, step, user});
  auto endJob = [&](const char* state) {
    db.Execute("UPDATE JXJOB SET JB018 = ? WHERE JB001 = ?", {state, number});
    db.Execute("DELETE FROM JXJOBQUE WHERE JX010 = ?", {number});
  };
  // A rejection ends the job at once, whatever steps remain.
  if (!approve) {
    endJob("R");
    return DecisionOutcome::Rejected;
  }
  // The next step is the smallest recipient step above this one. All of its recipients get the
  // stamp as their received time.
  auto next = db.Execute("SELECT MIN(JR002) FROM JXJREC WHERE JR001 = ? AND JR002 > ?", {number, step});
  if (!next.rows[0][0].IsNull()) {
    std::int64_t following = next.rows[0][0].AsInteger();
    db.Execute("UPDATE JXJOB SET JB019 = ? WHERE JB001 = ?", {following, number});
    db.Execute("UPDATE JXJREC SET JR006 = ? WHERE JR001 = ? AND JR002 = ?", {stamp, number, following});
    return DecisionOutcome::NextStep;
  }
  endJob("A");
  return DecisionOutcome::Approved;
}

// "Latest" means the highest job number with this form id and message text.
std::string ApprovalRecord(storage::Connection& db, const std::string& formId, const std::string& messageText) {
  auto latest = db.Execute("SELECT JB001 FROM JXJOB WHERE JB008 = ? AND JB009 = ? ORDER BY JB001 DESC LIMIT 1",
                           {formId, messageText});
  if (latest.rows.empty()) return {};
  std::vector<JobRecipient> recipients = JobRecipients(db, latest.rows[0][0].AsInteger());
  if (recipients.empty()) return {};
  // All user names are read once and searched linearly by trimmed MA001; an unknown user gets an
  // empty name.
  auto names = db.Execute("SELECT MA001, MA002 FROM KVTMA");
  auto nameOf = [&](const std::string& user) {
    for (const auto& row : names.rows)
      if (TrimBlanks(Text(row[0])) == user) return Text(row[1]);
    return std::string();
  };
  std::string passes;
  // The outer loop never advances i itself; the inner loop walks all recipients of one step. Steps
  // 1, 1, 2 give two PassNoInfo entries, the first with two recipient entries in one branch.
  for (std::size_t i = 0; i < recipients.size();) {
    int step = recipients[i].step;
    // One branch per pass; its flow role is the step's caption.
    std::string branch = Element("BranchNo", "1") + Element("FlowRole", recipients[i].caption);
    for (; i < recipients.size() && recipients[i].step == step; ++i) {
      const JobRecipient& r = recipients[i];
      // An undecided recipient gets empty approver elements and an empty result; "A" and "R" map
      // to fixed texts.
      bool decided = !r.decision.empty();
      branch += Element("RecTime", ShownTime(r.received)) + Element("ApproveTime", ShownTime(r.decided)) +
                Element("ApproveRet", r.decision == "A" ? Utf8(u8"核准") : r.decision == "R" ? Utf8(u8"驳回") : "") +
                Element("RecPersonId", r.user) + Element("RecPersonName", nameOf(r.user)) +
                Element("ApprovePersonId", decided ? r.user : "") +
                Element("ApprovePersonName", decided ? nameOf(r.user) : "");
    }
    passes += "<PassNoInfo>" + Element("PassNo", std::to_string(step)) + "<BranchInfoList><BranchInfo>" + branch +
              "</BranchInfo></BranchInfoList></PassNoInfo>";
  }
  // The record always reports ErrNum 0 and an empty ErrDis.
  return "<RetVal><ApproveInfo><PassNoInfoList>" + passes + "</PassNoInfoList></ApproveInfo><RetInfo>" +
         Element("ErrNum", "0") + Element("ErrDis", "") + "</RetInfo></RetVal>";
}

// A plain text search: "<name attr>" is not found, nesting is not followed, and the value comes
// back without unescaping. ("<a><b>1</b></a>", "b") gives "1".
std::string ElementText(const std::string& text, const std::string& name) {
  std::string open = "<" + name + ">", close = "</" + name + ">";
  std::size_t b = text.find(open);
  if (b == std::string::npos) return {};
  b += open.size();
  std::size_t e = text.find(close, b);
  if (e == std::string::npos) return {};
  return text.substr(b, e - b);
}

}  // namespace company
