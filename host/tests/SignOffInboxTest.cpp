// The sign-off inbox and the voucher pictures against the real application
// server on the demo company, in this process: the clerk's slip is
// rendered as pictures by the host's work 11 and queued with them, the
// approver finds the job in the inbox window with its picture and decides
// it; the slip follows through the server's status change. Two windows
// deciding the same job: the second is told and nothing changes twice.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/print/PictureFiles.h"
#include "host/shell/HostTexts.h"
#include "host/shell/ProgramModule.h"
#include "host/shell/ServerAccountService.h"
#include "host/shell/ShellServices.h"
#include "host/shell/SignOffInboxForm.h"
#include "host/shell/WorkCenter.h"
#include "platform/core/Automation.h"
#include "platform/core/Paths.h"
#include "platform/core/VarArray.h"
#include "platform/data/SocketConnection.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/wire/SessionCredential.h"
#include "testing/DemoServer.h"
#include "testing/TestSupport.h"

namespace {

using platform::AnsiString;
using platform::Variant;

// A turns UTF-8 text into an AnsiString. U8 reinterprets a char8_t literal as char so it can be
// passed to A.
AnsiString A(const std::string& utf8) { return AnsiString::FromUtf8(utf8); }
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// ParseFormInfo splits the text into records at ";". The value of "财务部, 会计" keeps its comma, and
// the trailing ";" adds no empty line. ShownStamp gives the spaced and the colon-separated forms
// of the same stamp one shown text. It returns text that does not parse, or that has month 13,
// unchanged.
TEST(SignOffInboxText, FormInformationAndStampsAreShownReadably) {
  const std::vector<host::TFormInfoLine> lines =
      host::ParseFormInfo(A(U8(u8"员工编号,C,E00002;异动后,C,财务部, 会计;金额,N,12.5;")));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].Label, A(U8(u8"员工编号")));
  EXPECT_EQ(lines[1].Value, A(U8(u8"财务部, 会计"))) << "a value keeps its commas";
  EXPECT_EQ(lines[2].Value, AnsiString("12.5"));
  EXPECT_TRUE(host::ParseFormInfo("").empty());
  EXPECT_NE(host::ShownStamp("20261214 093005"), AnsiString("20261214 093005"));
  EXPECT_EQ(host::ShownStamp("20261214 093005"), host::ShownStamp("2026121409:30:05"));
  EXPECT_EQ(host::ShownStamp("soon"), AnsiString("soon"));
  EXPECT_EQ(host::ShownStamp("20261340 093005"), AnsiString("20261340 093005")) << "no such date";
}

class SignOffInboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The language is set first so the English texts expected by the tests are the ones produced.
    host::SetHostLanguage(host::THostLanguage::English);
    folder_.WriteRegistry("[Software\\KVT\\Corvane]\nClientPath=" + folder_.Path() + "/client\n");
    server_ = std::make_unique<kv::testing::TDemoServer>(folder_.Path(), 12);
    // The script fails the test on any dialog it was not told to expect.
    script_ = std::make_unique<platform::ScopedDialogScript>(
        [](const AnsiString& failure) { ADD_FAILURE() << failure.ToUtf8(); });
  }
  void TearDown() override {
    // Released in reverse order of use: first the dialog script, then the inbox connection and the
    // logged-in center, and the server last, since the others talk to it.
    script_.reset();
    connection_.reset();
    if (center_) center_->LogOut();
    center_.reset();
    platform::Application().Reset();
    platform::SetSessionCredential("");
    server_.reset();
  }

  // Each call logs out the previous user and builds a fresh work center. The password given is the
  // user name.
  void LogIn(const char* user) {
    if (center_) center_->LogOut();
    center_ = std::make_unique<host::TWorkCenter>(accounts_, std::vector<AnsiString>{});
    const host::TLoginResult login = center_->LogIn(user, "DEMO", user);
    ASSERT_TRUE(login.Ok) << login.Message.ToUtf8();
  }

  // Slips of employees whose slips go to the personnel managers' role
  // alone (the first employee's take a route of two steps), made waiting.
  std::vector<std::string> WaitingSlips(int count) {
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i) {
      // Takes the i-th slip in key order among employees above the lowest CMSMV code. The key is
      // the three key columns joined by "||".
      const std::string key = server_->FirstRow(
          "SELECT TE001 || '||' || TE002 || '||' || TE003 FROM PALTE WHERE TE001 > "
          "(SELECT MIN(MV001) FROM CMSMV) ORDER BY TE001, TE002, TE003 LIMIT 1 OFFSET " + std::to_string(i));
      // Resets TE010, TE012 and TE013 so the slip is waiting. These are the same three columns
      // that Slip reads back.
      server_->Execute("UPDATE PALTE SET TE010 = 'N', TE012 = '', TE013 = 'N' WHERE TE001 || '||' || TE002 || '||' || TE003 = '" +
                       key + "'");
      keys.push_back(key);
    }
    return keys;
  }

  // The host's pictures of a slip (work 11 as the program asks for them),
  // read and removed as the program does.
  std::vector<std::string> Pictures(const std::string& keyText, int& code) {
    std::vector<Variant> values;
    // Splits the key at each "||". When find returns npos, substr takes the rest, so "A||B||C"
    // yields three values.
    for (std::size_t from = 0;;) {
      const std::size_t bar = keyText.find("||", from);
      values.push_back(Variant(A(keyText.substr(from, bar - from))));
      if (bar == std::string::npos) break;
      from = bar + 2;
    }
    const AnsiString folder = host::ClientFolder() + "c_temp\\DEMO\\";
    platform::ForceDirectories(folder);
    Variant caller = platform::VarArrayOf({Variant(AnsiString("clerk")), Variant(AnsiString("DEMO")), Variant(AnsiString("VORN21"))});
    // The arguments of work 11 are the key values, 2, the output base path, 96 and an empty text,
    // passed as the program passes them.
    Variant work = platform::VarArrayOf(
        {11, 0, platform::VarArrayOf({platform::VarArrayOf(values), 2, Variant(folder + "slip"), 96, Variant(AnsiString())})});
    Variant out;
    code = platform::OleCall(center_->Manager(), "ExecWork",
                             {platform::ByRef(caller), Variant(), platform::ByRef(work), Variant(0), platform::ByRef(out)})
               .AsInteger();
    std::vector<std::string> pictures;
    // Each picture is read and then deleted, so a later call in the same folder finds only its own
    // files.
    for (const AnsiString& file : platform::FindFiles(folder, "slip-*.GIF")) {
      std::string bytes;
      EXPECT_TRUE(platform::ReadFileBytes(folder + file, bytes));
      pictures.push_back(bytes);
      platform::DeleteFile(folder + file);
    }
    return pictures;
  }

  // The clerk's slip queued as the program hands it over.
  void Send(const std::string& keys, const std::vector<std::string>& pictures) {
    auto connection = accounts_.ProgramConnection("VORN21");
    Variant counter = platform::OleCall(connection->AppServer(), "CreateService", {Variant(AnsiString("Com_Counter"))});
    // The form information carries one line, the employee number, which is the first part of the
    // key.
    const std::string formInfo = U8(u8"员工编号,C,") + keys.substr(0, keys.find("||")) + ";";
    std::vector<Variant> record = {Variant(AnsiString("clerk")), "DEMO", "VORN21", Variant(A(U8(u8"人事异动单 ") + keys)),
                                   Variant(A(formInfo)), "PALTE01", "0", "VORN21", "N", Variant(A(keys)),
                                   "TransManager.TxnManager", "VORN21", 1, Variant(AnsiString("")), Variant(AnsiString("")),
                                   "PALTE;TE001,TE002,TE003||;", Variant(A(U8(u8"M;TE001,C,员工编号")))};
    std::vector<Variant> job = {"DEMO", "VORN21", Variant(A(keys)), Variant(AnsiString("clerk")), platform::VarArrayOf(record),
                                "N", Variant(), platform::Null(), platform::Null(), Variant(), "936"};
    std::string bytes, sizes;
    // The pictures are joined into one byte string with a ";"-separated list of their sizes. For
    // example, 1200 and 800 bytes give "1200;800", from which the bytes can be split again.
    for (const std::string& p : pictures) {
      bytes += p;
      sizes += (sizes.empty() ? "" : ";") + std::to_string(p.size());
    }
    // Both fields are appended only when there are pictures, so a job without any is two elements
    // shorter before "SP7".
    if (!pictures.empty()) {
      job.push_back(platform::VarByteArrayOf(bytes));
      job.push_back(Variant(sizes.c_str()));
    }
    job.push_back("SP7");
    Variant name("INSERTJXJOB");
    Variant params = platform::VarArrayOf({platform::VarArrayOf(std::move(job))});
    // Counter "INSERTJXJOB" queues the job and returns 0 on success.
    EXPECT_EQ(platform::OleCall(counter, "GETCOUNTER", {platform::ByRef(name), platform::ByRef(params),
                                                        platform::VarArrayOf({"DEMO", "demo"})})
                  .AsInteger(),
              0);
  }

  host::TSignOffInboxForm* OpenInbox() {
    // The connection is kept in connection_ so that TearDown releases it after the form.
    connection_ = center_->Accounts().ObjectConnection("SignOff.Inbox");
    return new host::TSignOffInboxForm(nullptr, connection_->AppServer(), "DEMO", folder_.Path() + "/pictures");
  }

  std::string Slip(const std::string& keys) {
    // Returns the three status columns joined by "|", read as in the expected "Y|approver|3".
    return server_->FirstRow("SELECT TE010, TE012, TE013 FROM PALTE WHERE TE001 || '||' || TE002 || '||' || TE003 = '" +
                             keys + "'");
  }

  platform::testing::TempFolder folder_;
  std::unique_ptr<kv::testing::TDemoServer> server_;
  host::TServerAccountService accounts_;
  std::unique_ptr<host::TWorkCenter> center_;
  std::unique_ptr<platform::TSocketConnection> connection_;
  std::unique_ptr<platform::ScopedDialogScript> script_;
};

TEST_F(SignOffInboxTest, TheApproverSeesTheSlipWithItsPictureAndApprovesIt) {
  LogIn("clerk");
  const std::vector<std::string> slips = WaitingSlips(1);
  ASSERT_FALSE(slips[0].empty());
  int code = 0;
  const std::vector<std::string> pictures = Pictures(slips[0], code);
  EXPECT_EQ(code, 0);
  ASSERT_EQ(pictures.size(), 1u) << "the standard format lays a slip out on one page";
  EXPECT_EQ(hostprint::KindOf(pictures[0]), hostprint::PictureKind::Gif);
  // Pictures are made only in the programs' folder for them.
  {
    Variant caller = platform::VarArrayOf({Variant(AnsiString("clerk")), Variant(AnsiString("DEMO")), Variant(AnsiString("VORN21"))});
    // A path that climbs out of c_temp with "..\\.." must be refused with a negative code.
    Variant work = platform::VarArrayOf(
        {11, 0, platform::VarArrayOf({platform::VarArrayOf({Variant(AnsiString("x"))}), 2,
                                      Variant(host::ClientFolder() + "c_temp\\..\\..\\slip"), 96, Variant(AnsiString())})});
    Variant out;
    EXPECT_LT(platform::OleCall(center_->Manager(), "ExecWork",
                                {platform::ByRef(caller), Variant(), platform::ByRef(work), Variant(0), platform::ByRef(out)})
                  .AsInteger(),
              0);
    // No "slip" file may appear at the top of the temporary folder either.
    EXPECT_TRUE(platform::FindFiles(AnsiString::FromUtf8(folder_.Path()), "slip*").empty());
  }
  Send(slips[0], pictures);

  LogIn("approver");
  host::TSignOffInboxForm* inbox = OpenInbox();
  ASSERT_EQ(inbox->Jobs().size(), 1u);
  EXPECT_EQ(inbox->Jobs()[0].Keys, A(slips[0]));
  EXPECT_EQ(inbox->Jobs()[0].Sender, AnsiString("clerk"));
  EXPECT_EQ(inbox->PageCount(), 1);
  const platform::TBitmap& shown = inbox->imgVoucher->Picture();
  // The picture is scaled to fit inside the image control yet stays wider than 100 pixels.
  EXPECT_GT(shown.Width(), 100);
  EXPECT_LE(shown.Width(), inbox->imgVoucher->Width());
  EXPECT_LE(shown.Height(), inbox->imgVoucher->Height());
  EXPECT_NE(inbox->memInfo->Text().Pos(A(U8(u8"员工编号: ") + slips[0].substr(0, slips[0].find("||")))), 0u)
      << inbox->memInfo->Text().ToUtf8();
  // Row 1, column 1 of the history grid shows the recipient's user code and the name stored for it
  // in KVTMA.
  EXPECT_EQ(inbox->grdHistory->Cells(1, 1), A(U8(u8"approver ") + server_->FirstRow("SELECT MA002 FROM KVTMA WHERE MA001 = 'approver'")))
      << "the recipient of the step";

  // The page at full size goes to the browser as it was rendered.
  {
    std::vector<host::TShellRequest> requests;
    // SetShellSink returns the previous sink, which is restored right after so later requests
    // route as before.
    host::TShellSink before = host::SetShellSink([&](const host::TShellRequest& r) { requests.push_back(r); });
    EXPECT_TRUE(inbox->ShowFullSize());
    host::SetShellSink(before);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Kind, host::TShellRequestKind::OpenDocument);
    std::string shownBytes;
    EXPECT_TRUE(platform::ReadFileBytes(requests[0].Target, shownBytes));
    // The file handed to the browser holds the exact bytes work 11 rendered, not a re-encoded copy
    // of the shown bitmap.
    EXPECT_EQ(shownBytes, pictures[0]);
    EXPECT_EQ(platform::ExtractFileExt(requests[0].Target), AnsiString(".gif"));
  }

  inbox->edOpinion->SetText(A(U8(u8"同意")));
  // Approving removes the job from the list, and with no job left the approve button is disabled.
  EXPECT_TRUE(inbox->Decide(true));
  EXPECT_TRUE(inbox->Jobs().empty());
  EXPECT_FALSE(inbox->btnApprove->Enabled());
  EXPECT_EQ(Slip(slips[0]), "Y|approver|3") << "confirmed by the approver through the status change";
  inbox->Free();
}

TEST_F(SignOffInboxTest, ARejectionEndsTheJobAndASecondWindowsDecisionIsToldAndTakesNothing) {
  LogIn("clerk");
  const std::vector<std::string> slips = WaitingSlips(1);
  Send(slips[0], {});
  LogIn("approver");
  host::TSignOffInboxForm* first = OpenInbox();
  // A second, separate connection and window both read the job before either one decides it.
  auto second = std::unique_ptr<platform::TSocketConnection>(center_->Accounts().ObjectConnection("SignOff.Inbox"));
  auto* other = new host::TSignOffInboxForm(nullptr, second->AppServer(), "DEMO", folder_.Path() + "/pictures");
  ASSERT_EQ(first->Jobs().size(), 1u);
  ASSERT_EQ(other->Jobs().size(), 1u);
  // A job sent without pictures shows zero pages and the message in place of a picture.
  EXPECT_EQ(first->PageCount(), 0);
  EXPECT_EQ(first->lblPage->Caption(), AnsiString("The job carries no voucher picture."));

  first->edOpinion->SetText(A(U8(u8"资料不全")));
  EXPECT_TRUE(first->Decide(false));
  // After the rejection the slip reads "N||2".
  EXPECT_EQ(Slip(slips[0]), "N||2");
  // The fixture's script is released first so that only the new one is active; it holds one "OK"
  // for the expected error.
  script_.reset();
  platform::ScopedDialogScript script([](const AnsiString& failure) { ADD_FAILURE() << failure.ToUtf8(); });
  script.Answer("OK");
  // The second decision fails, shows one error dialog, and reads the list again, which is now
  // empty.
  EXPECT_FALSE(other->Decide(true));
  ASSERT_EQ(script.Shown().size(), 1u);
  EXPECT_EQ(script.Shown()[0].Type, platform::mtError);
  EXPECT_TRUE(other->Jobs().empty()) << "the list is read again";
  EXPECT_EQ(Slip(slips[0]), "N||2") << "nothing is approved after the rejection";
  first->Free();
  other->Free();
}

}  // namespace
