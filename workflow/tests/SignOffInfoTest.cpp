// The sign-off information: the approval record read into rows, the
// GetApproveOpinion request and its answers, and the dialog that shows and
// saves the rows (headless, with the platform's scripted dialogs and shell
// handler).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/component/Component.h"
#include "platform/core/Paths.h"
#include "platform/ui/Application.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Menus.h"
#include "testing/TestSupport.h"
#include "workflow/JXInfoForm.h"
#include "workflow/SignOffInfo.h"

namespace kv::workflowtest {

using platform::AnsiString;

// One recipient entry as the server writes it (server/company/SignOff.cpp,
// ApprovalRecord): the seven elements in this order.
std::string Recipient(const std::string& received, const std::string& decided, const std::string& decision,
                      const std::string& id, const std::string& name, bool hasApprover) {
  // Builds the seven elements back to back with no wrapping element. When hasApprover is false,
  // the approver id and name elements are still written but empty, and the parser must turn them
  // into two empty fields (the trailing "||" in the expected rows).
  return "<RecTime>" + received + "</RecTime><ApproveTime>" + decided + "</ApproveTime><ApproveRet>" + decision +
         "</ApproveRet><RecPersonId>" + id + "</RecPersonId><RecPersonName>" + name + "</RecPersonName>" +
         "<ApprovePersonId>" + (hasApprover ? id : "") + "</ApprovePersonId><ApprovePersonName>" +
         (hasApprover ? name : "") + "</ApprovePersonName>";
}

// Wraps a pass number and an already-built branch text into one PassNoInfo. The caller joins
// several of these to form the pass list.
std::string Pass(const std::string& passNo, const std::string& branches) {
  return "<PassNoInfo><PassNo>" + passNo + "</PassNo><BranchInfoList>" + branches + "</BranchInfoList></PassNoInfo>";
}

// The recipients sit directly inside the branch after BranchNo and FlowRole. Several recipient
// groups can follow one another, and each becomes its own row.
std::string Branch(const std::string& branchNo, const std::string& role, const std::string& recipients) {
  return "<BranchInfo><BranchNo>" + branchNo + "</BranchNo><FlowRole>" + role + "</FlowRole>" + recipients +
         "</BranchInfo>";
}

// ErrNum defaults to "0" and ErrDis to empty, which the parser takes as success. The "an error
// answer" case shows that ErrNum 1203 makes the read fail even though a pass is present.
std::string Record(const std::string& passes, const std::string& errNum = "0", const std::string& errDis = "") {
  return "<RetVal><ApproveInfo><PassNoInfoList>" + passes + "</PassNoInfoList></ApproveInfo><RetInfo><ErrNum>" +
         errNum + "</ErrNum><ErrDis>" + errDis + "</ErrDis></RetInfo></RetVal>";
}

// Joins a row's fields with "|" so an expected row fits in one string. The order is: pass, branch,
// role, received, decided, decision, recipient id, recipient name, approver id, approver name.
// Empty fields show as adjacent bars.
std::string Joined(const TApprovalRow& row) {
  std::string text;
  for (std::size_t i = 0; i < row.size(); ++i) text += (i ? "|" : "") + row[i].Bytes();
  return text;
}

// Each case gives the whole record, whether the read succeeds, the rows in document order (pass,
// then branch, then recipient), and the exact error text.
TEST(ApprovalRecord, ReadsOneRowPerRecipientOfEveryBranchOfEveryPass) {
  struct Case {
    const char* name;
    std::string text;
    bool ok;
    std::vector<std::string> rows;
    std::string error;
  } cases[] = {
      {"two passes",
       Record(Pass("1", Branch("1", "经理", Recipient("2026-12-01 10:00:00", "2026-12-01 11:00:00", "核准", "mgr",
                                                     "王经理", true))) +
              Pass("2", Branch("1", "总经理", Recipient("2026-12-01 11:00:00", "", "", "boss", "李总", false)))),
       true,
       {"1|1|经理|2026-12-01 10:00:00|2026-12-01 11:00:00|核准|mgr|王经理|mgr|王经理",
        "2|1|总经理|2026-12-01 11:00:00|||boss|李总||"},
       ""},
      {"a branch with three recipients",
       Record(Pass("3", Branch("2", "会签", Recipient("t1", "", "", "a", "A", false) +
                                              Recipient("t2", "d2", "驳回", "b", "B", true) +
                                              Recipient("t3", "", "", "c", "C", false)))),
       true,
       {"3|2|会签|t1|||a|A||", "3|2|会签|t2|d2|驳回|b|B|b|B", "3|2|会签|t3|||c|C||"},
       ""},
      {"two branches of one pass",
       Record(Pass("1", Branch("1", "甲", Recipient("t", "", "", "a", "A", false)) +
                            Branch("2", "乙", Recipient("t", "", "", "b", "B", false)))),
       true,
       {"1|1|甲|t|||a|A||", "1|2|乙|t|||b|B||"},
       ""},
      {"no pass list",
       "<RetVal><ApproveInfo></ApproveInfo><RetInfo><ErrNum>0</ErrNum><ErrDis></ErrDis></RetInfo></RetVal>", true, {},
       ""},
      {"an error answer",
       Record(Pass("1", Branch("1", "x", Recipient("t", "", "", "a", "A", false))), "1203", "找不到表单"), false, {},
       "取签核信息失败 !\n\r错误代号: 1203\n\r错误消息: 找不到表单"},
      {"no answer element", "garbage", false, {}, "取签核信息失败 !\n\r错误代号: \n\r错误消息: "},
      {"escaped values",
       Record(Pass("1", Branch("1", "R&amp;D &lt;1&gt;", Recipient("t", "", "", "a", "&quot;A&quot; &amp; B", false)))),
       true,
       {"1|1|R&D <1>|t|||a|\"A\" & B||"},
       ""},
  };
  // Rows start with one stale entry and error with "left over". This checks that the parser
  // replaces both: a success leaves error empty, and a failure leaves rows empty.
  for (const Case& c : cases) {
    std::vector<TApprovalRow> rows(1);
    AnsiString error = "left over";
    // "garbage" has no RetVal at all, yet still fails with the same message frame, with an empty
    // code and an empty message.
    EXPECT_EQ(ParseApprovalRecord(AnsiString(c.text.c_str()), rows, error), c.ok) << c.name;
    std::vector<std::string> read;
    for (const TApprovalRow& row : rows) read.push_back(Joined(row));
    EXPECT_EQ(read, c.rows) << c.name;
    EXPECT_EQ(error.Bytes(), c.error) << c.name;
  }
}

// The record exactly as the server's ApprovalRecord writes it for a job of
// two steps, the first decided (server/company/SignOff.cpp: one branch per
// pass, BranchNo 1, the step's caption as flow role, values escaped, the
// approver only once decided). A change of that format shows here.
TEST(ApprovalRecord, ReadsTheServersOwnRecord) {
  // Pass 2's recipient has even an empty RecTime, so its row gets four bars between the role and
  // the recipient id.
  const AnsiString record =
      "<RetVal><ApproveInfo><PassNoInfoList>"
      "<PassNoInfo><PassNo>1</PassNo><BranchInfoList><BranchInfo><BranchNo>1</BranchNo><FlowRole>人事经理</FlowRole>"
      "<RecTime>2026-12-14 09:00:00</RecTime><ApproveTime>2026-12-14 09:30:00</ApproveTime><ApproveRet>核准</ApproveRet>"
      "<RecPersonId>approver</RecPersonId><RecPersonName>Approver &amp; Co</RecPersonName>"
      "<ApprovePersonId>approver</ApprovePersonId><ApprovePersonName>Approver &amp; Co</ApprovePersonName>"
      "<RecTime>2026-12-14 09:00:00</RecTime><ApproveTime></ApproveTime><ApproveRet></ApproveRet>"
      "<RecPersonId>deputy</RecPersonId><RecPersonName>Deputy</RecPersonName>"
      "<ApprovePersonId></ApprovePersonId><ApprovePersonName></ApprovePersonName>"
      "</BranchInfo></BranchInfoList></PassNoInfo>"
      "<PassNoInfo><PassNo>2</PassNo><BranchInfoList><BranchInfo><BranchNo>1</BranchNo><FlowRole>step</FlowRole>"
      "<RecTime></RecTime><ApproveTime></ApproveTime><ApproveRet></ApproveRet>"
      "<RecPersonId>admin</RecPersonId><RecPersonName>Administrator</RecPersonName>"
      "<ApprovePersonId></ApprovePersonId><ApprovePersonName></ApprovePersonName>"
      "</BranchInfo></BranchInfoList></PassNoInfo>"
      "</PassNoInfoList></ApproveInfo><RetInfo><ErrNum>0</ErrNum><ErrDis></ErrDis></RetInfo></RetVal>";
  std::vector<TApprovalRow> rows;
  AnsiString error;
  ASSERT_TRUE(ParseApprovalRecord(record, rows, error));
  std::vector<std::string> read;
  for (const TApprovalRow& row : rows) read.push_back(Joined(row));
  EXPECT_EQ(read, (std::vector<std::string>{
                      "1|1|人事经理|2026-12-14 09:00:00|2026-12-14 09:30:00|核准|approver|Approver & Co|approver|"
                      "Approver & Co",
                      "1|1|人事经理|2026-12-14 09:00:00|||deputy|Deputy||", "2|1|step||||admin|Administrator||"}));
}

// TakeElement returns the text of the first complete element with that name and cuts that element,
// tags included, out of the source. Repeated calls therefore walk same-named elements in order,
// skipping others such as b.
TEST(ApprovalRecord, ReadingAnElementRemovesItSoTheNextReadGivesTheNextOne) {
  // The final "<a>3" deliberately has no closing tag.
  AnsiString text = "<a>1</a><b>x</b><a>2</a><a>3";
  EXPECT_EQ(TakeElement(text, "a"), AnsiString("1"));
  EXPECT_EQ(text, AnsiString("<b>x</b><a>2</a><a>3"));
  EXPECT_EQ(TakeElement(text, "a"), AnsiString("2"));
  EXPECT_FALSE(HasElement(text, "a")) << "an opening tag without a closing one is no element";
  EXPECT_EQ(TakeElement(text, "a"), AnsiString());
  EXPECT_EQ(text, AnsiString("<b>x</b><a>3")) << "nothing is removed then";
  // A name is read by its whole tag, never as the start of a longer one.
  AnsiString nested = "<PassNoInfo><PassNo>7</PassNo></PassNoInfo>";
  // Searching for PassNo must not match "<PassNoInfo>". Only the inner element is cut, and the
  // outer tags stay.
  EXPECT_EQ(TakeElement(nested, "PassNo"), AnsiString("7"));
  EXPECT_EQ(nested, AnsiString("<PassNoInfo></PassNoInfo>"));
}

// The expected request is one string with no line breaks. The sender comes from
// kOpinionSenderAddress, followed by receiver, site and logon id, a fixed SystemID, and last the
// form id and sheet number inside Form.
TEST(ApproveOpinion, TheRequestIsOneLineInTheWorkflowsOrder) {
  EXPECT_EQ(ApproveOpinionRequest("10.0.0.5", "JXSITE", "admin", "FORM01", "12").Bytes(),
            std::string("<Request><RequestMethod>GetApproveOpinion</RequestMethod><LogOnInfo><SenderIP>") +
                kOpinionSenderAddress +
                "</SenderIP><ReceiverIP>10.0.0.5</ReceiverIP><JXSiteName>JXSITE</JXSiteName>"
                "<JXLogonID>admin</JXLogonID><SystemID>Orvane</SystemID ></LogOnInfo><RequestContent><ContentText>"
                "<Form><TargetFormID>FORM01</TargetFormID><TargetSheetNo>12</TargetSheetNo></Form></ContentText>"
                "</RequestContent></Request>");
}

// OpinionPageAddress returns the URL element's text with entities undone ("&amp;" becomes "&"). A
// missing URL, an unclosed one, or empty input all give an empty result.
TEST(ApproveOpinion, ReadsTheAddressAndTheStoredFormFromTheAnswers) {
  // The relay's answer (server/validator/Counter.cpp, CallWebService).
  EXPECT_EQ(OpinionPageAddress("<Response><ResponseContent><ContentText><URL>https://erp.example/signoff/job?id=3&amp;"
                               "x=1</URL></ContentText></ResponseContent></Response>"),
            AnsiString("https://erp.example/signoff/job?id=3&x=1"));
  EXPECT_EQ(OpinionPageAddress("<Response><ResponseContent/></Response>"), AnsiString());
  EXPECT_EQ(OpinionPageAddress("<Response><URL>"), AnsiString()) << "not well-formed";
  EXPECT_EQ(OpinionPageAddress(""), AnsiString());
  // The stored hand-over answer (server/company/SignOff.cpp, JXSME.ME007).
  AnsiString formId = "x", sheetNo = "x";
  // Both out-parameters start at "x", so the check shows HandOverForm overwrites them rather than
  // only filling empty ones.
  HandOverForm("<Response><ResponseContent><ContentText><Form><TargetFormID>FORM01</TargetFormID><TargetSheetNo>12"
               "</TargetSheetNo></Form></ContentText></ResponseContent></Response>",
               formId, sheetNo);
  EXPECT_EQ(formId, AnsiString("FORM01"));
  EXPECT_EQ(sheetNo, AnsiString("12"));
  // An empty answer clears both values instead of keeping "FORM01" and "12" from the previous
  // call.
  HandOverForm("", formId, sheetNo);
  EXPECT_TRUE(formId.IsEmpty() && sheetNo.IsEmpty());
}

// Only http and https are accepted, with the scheme in any case, and something must follow "//".
// Other schemes, local paths, an address with a space, and empty text are all rejected.
TEST(ApproveOpinion, OnlyWebAddressesAreOpened) {
  struct Case {
    const char* address;
    bool web;
  } cases[] = {{"http://host/signoff/job?id=1", true}, {"HTTPS://host/x", true}, {"https://", false},
               {"file:///etc/passwd", false},          {"C:\\x.exe", false},     {"javascript:alert(1)", false},
               {"http://host/a b", false},             {"", false}};
  // The address itself labels a failing case.
  for (const Case& c : cases) EXPECT_EQ(IsWebPageAddress(c.address), c.web) << c.address;
}

// The file name is the document name, "_", the keys joined with "-", then ".txt". Each character a
// file name cannot hold, including a tab, becomes "_". For example, "c:*?\"<>|" becomes "c" plus
// seven underscores, and "../x" becomes ".._x".
TEST(SignOffInfoFile, IsNamedAfterTheDocumentWithWhatAFileNameCannotHoldReplaced) {
  struct Case {
    std::vector<AnsiString> keys;
    std::string name;
  } cases[] = {
      {{"0001"}, "DOC01_0001.txt"},
      {{"A", "0002"}, "DOC01_A-0002.txt"},
      {{"../x", "a\\b", "c:*?\"<>|"}, "DOC01_.._x-a_b-c_______.txt"},
      // A double-byte character whose second byte is a backslash or "|" stays whole.
      {{AnsiString("\x81\x5C\x81\x7C")}, "DOC01_\x81\x5C\x81\x7C.txt"},
      {{AnsiString("a\tb")}, "DOC01_a_b.txt"},
  };
  // Every case uses the document name DOC01, so only the key part varies.
  for (const Case& c : cases) EXPECT_EQ(SignOffInfoFileName("DOC01", c.keys).Bytes(), c.name) << c.name;
}

// The fixture creates the dialog on a 1024x768 screen and swaps in a shell handler. That handler
// records each target and reports success only for the Open verb.
class JXInfoDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed screen size makes the height caps predictable (768 - 170 for the grid, 768 - 100 for
    // the form).
    platform::Screen().SetSize(1024, 768);
    form_ = platform::CreateForm<TfrmJXInfo>(nullptr);
    // The previous handler is kept so TearDown can restore it. Otherwise later tests would call a
    // lambda holding this destroyed fixture.
    previous_ = platform::Application().SetShellHandler([this](platform::TApplication::TShellVerb verb,
                                                               const AnsiString& target) {
      opened_.push_back(target);
      return verb == platform::TApplication::TShellVerb::Open;
    });
  }
  void TearDown() override {
    platform::Application().SetShellHandler(previous_);
    // The form is deleted before the application is reset, and after its handler is removed.
    delete form_.get();
    platform::Application().Reset();
  }
  // Values fill fields from index 0 in order. Fields past the last given value keep their default,
  // and no more values may be passed than a row holds.
  static TApprovalRow Row(std::initializer_list<const char*> values) {
    TApprovalRow row;
    int i = 0;
    for (const char* v : values) row[i++] = v;
    return row;
  }

  platform::TComponentPtr<TfrmJXInfo> form_;
  platform::TApplication::TShellHandler previous_;
  std::vector<AnsiString> opened_;
  // Gives each test its own directory, so saved files never meet another test's.
  platform::testing::TempFolder folder_;
};

// Fill puts a 1-based running number in column 0, then the ten fields. So Cells(0, 3) is "3" for
// the third row, and column 7 holds the second row's recipient id "deputy".
TEST_F(JXInfoDialog, ShowsOneNumberedRowPerRecipientInColumnsAsWideAsTheirTexts) {
  EXPECT_EQ(form_->Caption(), AnsiString("签核状况"));
  EXPECT_EQ(form_->N1->Caption(), AnsiString("存成文字档"));
  EXPECT_EQ(form_->btnOK->Caption(), AnsiString("确定"));
  std::vector<TApprovalRow> rows = {
      Row({"1", "1", "经理", "2026-12-01 10:00:00", "", "", "mgr", "王", "", ""}),
      Row({"1", "1", "经理", "2026-12-01 10:00:00", "2026-12-01 11:00:00", "核准", "deputy", "李", "deputy", "李"}),
      Row({"2", "1", "总经理", "", "", "", "boss", "赵", "", ""})};
  // The rows are shown in the order given, with no sorting by pass.
  form_->Fill(rows);
  platform::TStringGrid* grid = form_->StringGrid1;
  ASSERT_EQ(grid->ColCount(), 11);
  ASSERT_EQ(grid->RowCount(), 4);
  EXPECT_EQ(grid->FixedRows(), 1);
  EXPECT_EQ(grid->FixedCols(), 1);
  const char* titles[] = {"序号",     "关号",       "支号",   "流程角色",   "要求时间", "签核时间",
                          "签核状态", "收件者编号", "收件者", "签核者编号", "签核者"};
  for (int c = 0; c < 11; ++c) EXPECT_EQ(grid->Cells(c, 0), AnsiString(titles[c])) << c;
  EXPECT_EQ(grid->Cells(0, 3), AnsiString("3"));
  EXPECT_EQ(grid->Cells(7, 2), AnsiString("deputy"));
  EXPECT_EQ(grid->Cells(3, 3), AnsiString("总经理"));
  // Titles give the initial widths; a longer text widens its column.
  const int widths[] = {37, 37, 37, 69, 8 * 19 + 5, 8 * 19 + 5, 69, 85, 53, 85, 53};
  int sum = 0;
  for (int c = 0; c < 11; ++c) {
    EXPECT_EQ(grid->ColWidths(c), widths[c]) << c;
    sum += widths[c];
  }
  // Each of the 4 grid rows takes 20 pixels, plus 30. The form adds 70 in height and 10 in width
  // around the grid.
  EXPECT_EQ(grid->Height(), 20 * 4 + 30);
  EXPECT_EQ(form_->Height(), grid->Height() + 70);
  EXPECT_EQ(form_->Width(), grid->Width() + 10);
  EXPECT_GE(grid->Width(), sum) << "every column fits";
}

TEST_F(JXInfoDialog, AnEmptyTableAndAGridTallerThanTheScreen) {
  // With no rows, one blank data row still follows the title row.
  form_->Fill({});
  EXPECT_EQ(form_->StringGrid1->RowCount(), 2) << "the title row and one empty row";
  for (int c = 0; c < 11; ++c) EXPECT_TRUE(form_->StringGrid1->Cells(c, 1).IsEmpty()) << c;
  std::vector<TApprovalRow> many(100, Row({"1", "1", "x", "", "", "", "a", "A", "", ""}));
  // 100 rows would need 20 * 101 + 30 = 2050 pixels. The grid is capped at 598 (768 - 170), and
  // the form at 598 + 70 = 668 (768 - 100).
  form_->Fill(many);
  EXPECT_EQ(form_->StringGrid1->RowCount(), 101);
  EXPECT_EQ(form_->StringGrid1->Height(), 768 - 170) << "at most the screen's height less 170";
  EXPECT_EQ(form_->Height(), 768 - 100);
}

TEST_F(JXInfoDialog, SavesOneFixedWidthPerColumnAndOpensTheFile) {
  // The second row puts a two-digit number in the pass column to show left alignment within
  // fixed-width fields.
  form_->Fill({Row({"1", "1", "经理", "2026-12-01 10:00:00", "", "", "mgr", "王经理", "", ""}),
               Row({"12", "3", "x", "", "", "驳回", "a", "", "", ""})});
  // Widths from the pixel widths: round((w - 5) / 8) + 5.
  struct Case {
    int pixels, bytes;
  } widthCases[] = {{37, 9}, {69, 13}, {85, 15}, {53, 11}, {8 * 19 + 5, 24}, {40, 9}};
  // Worked examples: 37 gives 32 / 8 = 4, then 9. 157 gives 19 + 5 = 24. 40 gives 35 / 8 = 4.375,
  // which rounds to 4, then 9.
  for (const Case& c : widthCases) EXPECT_EQ(TfrmJXInfo::TextWidth(c.pixels), c.bytes) << c.pixels;
  // The test never creates the folder out, so the save must create it. The name uses a backslash
  // while the read uses a slash.
  form_->SaveFileName = folder_.Dir() + "out\\doc.txt";
  // One click writes the file and then passes its full path to the shell handler exactly once.
  form_->N1->Click();
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], form_->SaveFileName);
  const std::string written = folder_.Read("out/doc.txt");
  std::vector<std::string> lines;
  // The text is split at each CRLF, and a tail without one is dropped. Three lines therefore means
  // every line, the last included, ends in CRLF.
  for (std::size_t at = 0, end; (end = written.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(written.substr(at, end - at));
  ASSERT_EQ(lines.size(), 3u) << "the title row and the two rows";
  // Byte widths come from this fill's pixel widths. The request-time column is 24 because its
  // 19-byte time widened it. The sign-off-time column stays at its title's 13 because no row has a
  // time there.
  const int bytes[] = {9, 9, 9, 13, 24, 13, 13, 15, 11, 15, 11};
  int lineWidth = 0;
  for (int b : bytes) lineWidth += b;
  // Every line, title included, is padded with spaces to the same 142 bytes.
  for (const std::string& line : lines) EXPECT_EQ(line.size(), static_cast<std::size_t>(lineWidth)) << line;
  EXPECT_EQ(lines[0].substr(0, 18), "序号     关号     ");
  // The second data row reads "2", "12" and "3", each left-aligned in a 9-byte field.
  EXPECT_EQ(lines[2].substr(0, 27), "2        12       3        ");
  // The request-time field starts at byte 40 (9 + 9 + 9 + 13). Its 19-byte time is padded with
  // five spaces to 24.
  EXPECT_EQ(lines[1].substr(9 + 9 + 9 + 13, 24), "2026-12-01 10:00:00     ");
}

TEST_F(JXInfoDialog, AFailedWriteIsToldAndTheFileIsStillOpened) {
  form_->Fill({Row({"1", "1", "x", "", "", "", "a", "A", "", ""})});
  // The folder's place is taken by a file: nothing can be written there.
  folder_.Write("taken", "x");
  // "taken" is a file, so "taken\doc.txt" has no folder to be written into.
  form_->SaveFileName = folder_.Dir() + "taken\\doc.txt";
  {
    // Any difference between the script and the dialogs actually shown is reported as a test
    // failure. The single answer "OK" closes the one expected message box.
    platform::ScopedDialogScript script([](const AnsiString& failure) { ADD_FAILURE() << failure.ToUtf8(); });
    script.Answer("OK");
    form_->N1->Click();
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].Text, AnsiString("文档保存失败 !"));
    EXPECT_EQ(script.Shown()[0].Caption, AnsiString("Information"));
    EXPECT_EQ(script.Shown()[0].Type, platform::mtError);
  }
  // This is checked after the script's scope ends: even after the failed write, the path was still
  // passed to the shell handler once.
  EXPECT_EQ(opened_.size(), 1u);
}

}  // namespace kv::workflowtest
