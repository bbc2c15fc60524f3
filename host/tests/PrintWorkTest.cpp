// The host's print work against the real application server on the demo
// company, in this process: documents handed over the way the programs do
// (the manager's ExecWork with work code 6) are read from the server, laid
// out with the program's stored voucher format and rendered to one PDF,
// which the browser is asked to show or print. The PDF is read back with
// poppler's pdftotext and pdfinfo.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/print/VoucherRender.h"
#include "host/shell/HostTexts.h"
#include "host/shell/PrintWork.h"
#include "host/shell/ServerAccountService.h"
#include "host/shell/ShellServices.h"
#include "host/shell/WorkCenter.h"
#include "platform/core/Automation.h"
#include "platform/core/VarArray.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/wire/SessionCredential.h"
#include "testing/DemoServer.h"
#include "testing/TestSupport.h"

namespace {

using platform::AnsiString;
using platform::Variant;

// The standard output of a command; empty when it cannot run.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen((command + " 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}

// The text libraries' font caches go when every test has run.
class ReleaseFonts : public ::testing::Environment {
 public:
  void TearDown() override { hostprint::ReleaseRenderCaches(); }
};
const ::testing::Environment* const kReleaseFonts = ::testing::AddGlobalTestEnvironment(new ReleaseFonts);

bool HavePoppler() { return !Output("command -v pdftotext && command -v pdfinfo").empty(); }

std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

class PrintWorkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::SetHostLanguage(host::THostLanguage::English);
    server_ = std::make_unique<kv::testing::TDemoServer>(folder_.Path(), 40);
    center_ = std::make_unique<host::TWorkCenter>(accounts_, std::vector<AnsiString>{});
    const host::TLoginResult login = center_->LogIn("admin", "DEMO", "admin");
    ASSERT_TRUE(login.Ok) << login.Message.ToUtf8();
    previousSink_ = host::SetShellSink([this](const host::TShellRequest& r) { requests_.push_back(r); });
    // A message the test does not expect fails it (and is answered).
    script_ = std::make_unique<platform::ScopedDialogScript>(
        [](const AnsiString& failure) { ADD_FAILURE() << failure.ToUtf8(); });
  }
  void TearDown() override {
    script_.reset();
    host::SetShellSink(previousSink_);
    center_.reset();
    platform::Application().Reset();
    platform::SetSessionCredential("");
    server_.reset();
  }

  // The keys of the slips, in key order.
  std::vector<std::vector<std::string>> Slips(int count) {
    std::vector<std::vector<std::string>> keys;
    for (int i = 0; i < count; ++i) {
      const std::string row = server_->FirstRow(
          "SELECT TE001, TE002, TE003 FROM PALTE ORDER BY TE001, TE002, TE003 LIMIT 1 OFFSET " + std::to_string(i));
      std::vector<std::string> parts;
      std::size_t from = 0;
      for (std::size_t bar; (bar = row.find('|', from)) != std::string::npos; from = bar + 1)
        parts.push_back(row.substr(from, bar - from));
      parts.push_back(row.substr(from));
      keys.push_back(parts);
    }
    return keys;
  }

  // ExecWork as the program form calls it for one document.
  int Print(const char* program, const std::vector<std::string>& keys, bool preview, const std::string& format = "") {
    std::vector<Variant> values;
    for (const std::string& k : keys) values.push_back(Variant(AnsiString::FromUtf8(k)));
    Variant caller = platform::VarArrayOf(
        {Variant(AnsiString("admin")), Variant(AnsiString("DEMO")), Variant(AnsiString(program)), Variant(0)});
    Variant work = platform::VarArrayOf({Variant(6), Variant(0),
                                         platform::VarArrayOf({Variant(preview), platform::VarArrayOf(values),
                                                               Variant(AnsiString::FromUtf8(format))})});
    Variant out;
    return platform::OleCall(
               center_->Manager(), "ExecWork",
               {platform::ByRef(caller), Variant(), platform::ByRef(work), Variant(0), platform::ByRef(out)})
        .AsInteger();
  }

  platform::testing::TempFolder folder_;
  std::unique_ptr<kv::testing::TDemoServer> server_;
  host::TServerAccountService accounts_;
  std::unique_ptr<host::TWorkCenter> center_;
  host::TShellSink previousSink_;
  std::vector<host::TShellRequest> requests_;
  std::unique_ptr<platform::ScopedDialogScript> script_;
};

TEST_F(PrintWorkTest, ABatchOfSlipsBecomesOnePdfWithASlipPerPageInTheOrderHandedOver) {
  if (!HavePoppler()) GTEST_SKIP() << "pdftotext and pdfinfo (poppler-utils) are not installed";
  const auto slips = Slips(3);
  for (const auto& k : slips) {
    ASSERT_EQ(k.size(), 3u) << k[0];
  }
  for (const auto& keys : {slips[2], slips[0], slips[1]}) EXPECT_EQ(Print("VORN21", keys, false), 0);
  EXPECT_TRUE(requests_.empty()) << "printed once the input is done";
  platform::Application().ProcessMessages();
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(requests_[0].Kind, host::TShellRequestKind::PrintDocument);
  const std::string pdf = requests_[0].Target.ToUtf8();
  EXPECT_NE(Output("pdfinfo '" + pdf + "'").find("Pages:           3"), std::string::npos)
      << Output("pdfinfo '" + pdf + "'");

  // Each page is its slip, with the employee's name and the item's name in
  // words.
  const std::vector<std::vector<std::string>> order = {slips[2], slips[0], slips[1]};
  for (int page = 1; page <= 3; ++page) {
    const std::string text =
        Output("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf + "' -");
    const auto& keys = order[static_cast<std::size_t>(page - 1)];
    const std::string name = server_->FirstRow("SELECT MV002 FROM CMSMV WHERE MV001 = '" + keys[0] + "'");
    const std::string item = server_->FirstRow("SELECT TE007 FROM PALTE WHERE TE001 = '" + keys[0] + "' AND TE002 = '" +
                                               keys[1] + "' AND TE003 = '" + keys[2] + "'");
    SCOPED_TRACE(page);
    EXPECT_NE(text.find(keys[0]), std::string::npos) << text;
    EXPECT_NE(text.find(name), std::string::npos) << name << "\n" << text;
    EXPECT_NE(text.find(item), std::string::npos) << item << "\n" << text;
    EXPECT_NE(text.find(U8(u8"人事异动单")), std::string::npos) << text;
  }
}

TEST_F(PrintWorkTest, APreviewOpensThePdfAndTheChosenFormatIsUsed) {
  if (!HavePoppler()) GTEST_SKIP() << "pdftotext and pdfinfo (poppler-utils) are not installed";
  const auto slip = Slips(1)[0];
  ASSERT_EQ(Print("VORN21", slip, true, U8(u8"简易格式")), 0);
  ASSERT_EQ(Print("VORN21", slip, true), 0);
  platform::Application().ProcessMessages();
  // A different format is a document of its own.
  ASSERT_EQ(requests_.size(), 2u);
  for (const auto& r : requests_) EXPECT_EQ(r.Kind, host::TShellRequestKind::OpenDocument);
  const std::string simple = Output("pdftotext '" + requests_[0].Target.ToUtf8() + "' -");
  const std::string standard = Output("pdftotext '" + requests_[1].Target.ToUtf8() + "' -");
  EXPECT_NE(simple, standard);
  // The pictures of the two formats for the documentation, on request.
  if (const char* shots = std::getenv("CORVANE_SCREENSHOT_DIR")) {
    Output("pdftoppm -png -r 72 -singlefile '" + requests_[0].Target.ToUtf8() + "' '" + shots + "/voucher-simple'");
    Output("pdftoppm -png -r 72 -singlefile '" + requests_[1].Target.ToUtf8() + "' '" + shots + "/voucher-standard'");
  }
  EXPECT_NE(standard.find(U8(u8"异动前")), std::string::npos) << standard;
}

TEST_F(PrintWorkTest, ADocumentThatIsNotThereIsToldAndNothingIsPrinted) {
  platform::ScopedDialogScript& script = *script_;
  script.Answer("OK");
  ASSERT_EQ(Print("VORN21", {"NOBODY", "20260101", "01"}, false), 0);
  platform::Application().ProcessMessages();
  EXPECT_TRUE(requests_.empty());
  ASSERT_EQ(script.Shown().size(), 1u);
  EXPECT_NE(script.Shown()[0].Text.ToUtf8().find("NOBODY-20260101-01 to print was not found"), std::string::npos)
      << script.Shown()[0].Text.ToUtf8();

  // Another user's print is refused.
  Variant caller = platform::VarArrayOf(
      {Variant(AnsiString("clerk")), Variant(AnsiString("DEMO")), Variant(AnsiString("VORN21")), Variant(0)});
  Variant work =
      platform::VarArrayOf({Variant(6), Variant(0),
                            platform::VarArrayOf({Variant(false), platform::VarArrayOf({Variant(AnsiString("x"))})})});
  Variant out;
  EXPECT_LT(
      platform::OleCall(center_->Manager(), "ExecWork",
                        {platform::ByRef(caller), Variant(), platform::ByRef(work), Variant(0), platform::ByRef(out)})
          .AsInteger(),
      0);
}

}  // namespace
