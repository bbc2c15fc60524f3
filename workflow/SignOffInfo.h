// The sign-off information of a document: the approval record the server's
// "GetJXApprove" answers, read into one row per recipient, and the
// GetApproveOpinion request of the workflow's own web view with the
// addresses and numbers read from its answers.
//
// The approval record is element-style text read by name, not by a
// validating parser: the value of an element is the text between the end
// of its first opening tag and the first closing tag after it; reading
// removes that element, so reading the same name again gives the next one
// (TakeElement). The values of the rows are the element texts with the
// five predefined character references resolved, since the server writes
// them escaped so that no value ends an element early.
#pragma once

#include <array>
#include <vector>

#include "platform/core/AnsiString.h"

namespace kv {

// The first element of the name in text: its value, with the whole element
// (opening tag, value, closing tag) removed from text. Empty, and text left
// as it is, when text holds no opening tag with a closing tag after it.
platform::AnsiString TakeElement(platform::AnsiString& text, const platform::AnsiString& name);
// Whether TakeElement would find an element of the name.
bool HasElement(const platform::AnsiString& text, const platform::AnsiString& name);
// The text with "&lt;", "&gt;", "&quot;", "&apos;" and "&amp;" resolved.
platform::AnsiString XmlTextValue(const platform::AnsiString& text);

// One recipient of one branch of one pass: pass number, branch number,
// flow role, time received, time decided, decision, recipient ID and name,
// approver ID and name.
using TApprovalRow = std::array<platform::AnsiString, 10>;

// The error text of a record that reports an error ("取签核信息失败 !" with
// the error number and text, each on its own line); the form's text
// sTesseraErrorInfo translates it.
extern const char* const kTesseraErrorInfo;

// Reads an approval record into rows (cleared first), in document order:
// per pass of PassNoInfoList, per branch of its BranchInfoList, one row per
// RecPersonId of the branch. An ErrNum other than "0" gives no rows and
// errorText := errorFormat formatted with ErrNum and ErrDis; false then.
// An answer without PassNoInfoList has no rows and is no error.
bool ParseApprovalRecord(const platform::AnsiString& text, std::vector<TApprovalRow>& rows,
                         platform::AnsiString& errorText, const platform::AnsiString& errorFormat = kTesseraErrorInfo);

// The address the module names as the sender of its requests.
extern const char* const kOpinionSenderAddress;
// The GetApproveOpinion request: one line, no declaration.
platform::AnsiString ApproveOpinionRequest(const platform::AnsiString& receiverAddress,
                                           const platform::AnsiString& siteName, const platform::AnsiString& userId,
                                           const platform::AnsiString& formId, const platform::AnsiString& sheetNo);

// The text of the node path selects in an XML answer that comes without
// its declaration (the module's code page's, GB2312, is put before it);
// empty when the answer is not well-formed or has no such node.
platform::AnsiString AnswerNodeText(const platform::AnsiString& answer, const platform::AnsiString& path);
// The address of the job's page in a GetApproveOpinion answer.
platform::AnsiString OpinionPageAddress(const platform::AnsiString& answer);
// The form ID and the sheet number of the stored hand-over answer
// (JXSME.ME007).
void HandOverForm(const platform::AnsiString& answer, platform::AnsiString& formId, platform::AnsiString& sheetNo);
// Whether an address may be opened in the browser: http:// or https://
// (ASCII case ignored) followed by a host.
bool IsWebPageAddress(const platform::AnsiString& address);

// The name of the text file a document's sign-off information is saved
// to: the program code, "_", the key values joined by "-", ".txt". A
// single-byte character a file name cannot hold (a path delimiter, a
// wildcard, a quote, a colon, "<", ">", "|" or a control character) becomes
// "_"; double-byte characters are kept whole.
platform::AnsiString SignOffInfoFileName(const platform::AnsiString& programCode,
                                         const std::vector<platform::AnsiString>& keyValues);

}  // namespace kv
