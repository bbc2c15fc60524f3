/*
 * Reads the server's approval record by cutting named elements out of byte strings, and builds and
 * reads the opinion request and its answers. ParseApprovalRecord narrows the record step by step
 * with TakeElement, from RetVal down to each branch, and passes every element text through
 * XmlTextValue into a row cell. HasElement and TakeElement share FindElement, so a loop that tests
 * with one and takes with the other always removes what it tested and ends. The answer readers go
 * through ReadXmlValue with a declaration in front.
 */
#include "workflow/SignOffInfo.h"

#include <string>
#include <string_view>

#include "platform/core/Format.h"
#include "util/LibXml.h"

namespace kv {

using platform::AnsiString;

const char* const kTesseraErrorInfo = "取签核信息失败 !\n\r错误代号: %s\n\r错误消息: %s";
const char* const kOpinionSenderAddress = "127.0.0.1";

namespace {

// Where the element of the name lies in text: the opening tag's start, the
// value's start and the closing tag's start; false without a complete one.
// Tags are ASCII, which no trail byte of the code page can be.
bool FindElement(const std::string& text, const std::string& name, std::size_t& open, std::size_t& value,
                 std::size_t& close) {
  // Only a bare opening tag matches, so an opening tag that carries attributes is not found. The
  // closing tag is searched from the value on, so a closing tag before the opening one is passed
  // over.
  const std::string openTag = "<" + name + ">";
  open = text.find(openTag);
  if (open == std::string::npos) return false;
  value = open + openTag.size();
  close = text.find("</" + name + ">", value);
  return close != std::string::npos;
}

}  // namespace

AnsiString TakeElement(AnsiString& text, const AnsiString& name) {
  std::size_t open = 0, value = 0, close = 0;
  std::string& bytes = text.MutableBytes();
  if (!FindElement(bytes, name.Bytes(), open, value, close)) return AnsiString();
  AnsiString result = AnsiString::FromBytes(std::string_view(bytes).substr(value, close - value));
  // The closing tag is the name plus 3 bytes ("</" and ">"), so for RetVal the erase ends 9 bytes
  // after close and removes the whole element.
  bytes.erase(open, close + name.Length() + 3 - open);
  return result;
}

bool HasElement(const AnsiString& text, const AnsiString& name) {
  std::size_t open = 0, value = 0, close = 0;
  return FindElement(text.Bytes(), name.Bytes(), open, value, close);
}

AnsiString XmlTextValue(const AnsiString& text) {
  static const struct {
    std::string_view reference;
    char character;
  } references[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&amp;", '&'}};
  const std::string& in = text.Bytes();
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size();) {
    bool replaced = false;
    // Each reference is resolved once, left to right: "&amp;lt;" becomes "&lt;" because scanning
    // resumes after the "&amp;". Any other '&', numeric references included, is copied unchanged.
    if (in[i] == '&')
      for (const auto& r : references)
        if (std::string_view(in).substr(i, r.reference.size()) == r.reference) {
          out += r.character;
          i += r.reference.size();
          replaced = true;
          break;
        }
    if (!replaced) out += in[i++];
  }
  return AnsiString::FromBytes(out);
}

bool ParseApprovalRecord(const AnsiString& text, std::vector<TApprovalRow>& rows, AnsiString& errorText,
                         const AnsiString& errorFormat) {
  rows.clear();
  errorText = AnsiString();
  AnsiString record = text;
  AnsiString retVal = TakeElement(record, "RetVal");
  // ApproveInfo is taken out of retVal first, so RetInfo is looked for only in what remains.
  AnsiString approveInfo = TakeElement(retVal, "ApproveInfo");
  AnsiString retInfo = TakeElement(retVal, "RetInfo");
  const AnsiString errNum = XmlTextValue(TakeElement(retInfo, "ErrNum"));
  const AnsiString errDis = XmlTextValue(TakeElement(retInfo, "ErrDis"));
  // A missing RetInfo or ErrNum leaves errNum empty, which is not "0", so such a record is an
  // error too; blanks around the number are ignored.
  if (platform::Trim(errNum) != "0") {
    errorText = platform::SafeFormat(errorFormat, {errNum, errDis});
    return false;
  }
  AnsiString passes = TakeElement(approveInfo, "PassNoInfoList");
  while (HasElement(passes, "PassNoInfo")) {
    AnsiString pass = TakeElement(passes, "PassNoInfo");
    const AnsiString passNo = XmlTextValue(TakeElement(pass, "PassNo"));
    AnsiString branches = TakeElement(pass, "BranchInfoList");
    while (HasElement(branches, "BranchInfo")) {
      AnsiString branch = TakeElement(branches, "BranchInfo");
      const AnsiString branchNo = XmlTextValue(TakeElement(branch, "BranchNo"));
      const AnsiString flowRole = XmlTextValue(TakeElement(branch, "FlowRole"));
      // One recipient per RecPersonId; each read takes one occurrence of
      // every recipient element.
      while (HasElement(branch, "RecPersonId")) {
        TApprovalRow row;
        row[0] = passNo;
        row[1] = branchNo;
        row[2] = flowRole;
        const char* names[] = {"RecTime",       "ApproveTime",     "ApproveRet",       "RecPersonId",
                               "RecPersonName", "ApprovePersonId", "ApprovePersonName"};
        // names[i] fills cell 3 + i, after the pass, branch and role. An element missing for this
        // recipient leaves its cell empty.
        for (int i = 0; i < 7; ++i) row[3 + i] = XmlTextValue(TakeElement(branch, names[i]));
        rows.push_back(row);
      }
    }
  }
  return true;
}

AnsiString ApproveOpinionRequest(const AnsiString& receiverAddress, const AnsiString& siteName, const AnsiString& userId,
                                 const AnsiString& formId, const AnsiString& sheetNo) {
  // Built by plain concatenation in this fixed element order, with kOpinionSenderAddress as the
  // sender.
  return AnsiString("<Request><RequestMethod>GetApproveOpinion</RequestMethod><LogOnInfo><SenderIP>") +
         kOpinionSenderAddress + "</SenderIP><ReceiverIP>" + receiverAddress + "</ReceiverIP>" + "<JXSiteName>" +
         siteName + "</JXSiteName>" + "<JXLogonID>" + userId + "</JXLogonID>" + "<SystemID>Orvane</SystemID >" +
         "</LogOnInfo>" + "<RequestContent>" + "<ContentText>" + "<Form>" + "<TargetFormID>" + formId +
         "</TargetFormID>" + "<TargetSheetNo>" + sheetNo + "</TargetSheetNo>" + "</Form>" + "</ContentText>" +
         "</RequestContent>" + "</Request>";
}

AnsiString AnswerNodeText(const AnsiString& answer, const AnsiString& path) {
  // The declaration tells the parser to read the answer's bytes as GB2312. The empty default means
  // a missing node and a malformed answer both give an empty text.
  return ReadXmlValue("<?xml version=\"1.0\" encoding=\"GB2312\"?>" + answer, path, AnsiString(), AnsiString());
}

AnsiString OpinionPageAddress(const AnsiString& answer) {
  return platform::Trim(AnswerNodeText(answer, "//Response/ResponseContent/ContentText/URL"));
}

void HandOverForm(const AnsiString& answer, AnsiString& formId, AnsiString& sheetNo) {
  formId = AnswerNodeText(answer, "//Response/ResponseContent/ContentText/Form/TargetFormID");
  sheetNo = AnswerNodeText(answer, "//Response/ResponseContent/ContentText/Form/TargetSheetNo");
}

bool IsWebPageAddress(const AnsiString& address) {
  for (const char* scheme : {"http://", "https://"}) {
    const AnsiString prefix(scheme);
    if (platform::StartsText(prefix, address) && address.Length() > prefix.Length()) {
      // No blank or control character: the address goes to the browser as
      // it is.
      for (unsigned char c : address.Bytes())
        if (c <= ' ' || c == 0x7F) return false;
      return true;
    }
  }
  return false;
}

AnsiString SignOffInfoFileName(const AnsiString& programCode, const std::vector<AnsiString>& keyValues) {
  AnsiString name = programCode + "_";
  for (std::size_t i = 0; i < keyValues.size(); ++i) name += (i ? "-" : "") + keyValues[i];
  std::string safe;
  // Bytes are indexed from 1. A lead byte is copied together with the byte after it, so a trail
  // byte equal to "\" or "|" is never replaced. Example: code "P1" with keys "a/b" and "c" gives
  // "P1_a_b-c.txt"; with no keys the name is "P1_.txt".
  for (std::size_t i = 1; i <= name.Length(); ++i) {
    const unsigned char c = name.ByteAt(i);
    if (name.IsLeadByteAt(i)) {
      safe += static_cast<char>(c);
      safe += static_cast<char>(name.ByteAt(++i));
    } else if (c < ' ' || c == 0x7F || std::string_view("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos) {
      safe += '_';
    } else {
      safe += static_cast<char>(c);
    }
  }
  return AnsiString::FromBytes(safe) + ".txt";
}

}  // namespace kv
