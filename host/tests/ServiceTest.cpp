// The manager's other members, the service windows, the shell services,
// the exported files window and the calculator's parser.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "HostTestSupport.h"
#include "host/shell/Calculator.h"
#include "host/shell/ExportFilesForm.h"
#include "host/shell/LookupService.h"
#include "host/shell/ShellServices.h"
#include "platform/core/Automation.h"
#include "platform/core/ClassRegistry.h"
#include "testing/TestSupport.h"

namespace hosttest {

// Each case gives either the exact value or a fragment the error text must contain. Pos returns 0
// when the fragment is missing, so the wording and the 1-based positions in the messages are part
// of what is checked.
TEST(CalculatorTest, EvaluatesArithmeticAndRefusesEverythingElse) {
  struct Case {
    const char* expression;
    bool ok;
    double value;
    const char* errorPart;
  } cases[] = {
      {"1+2*3", true, 7, ""},
      {"(1+2)*3", true, 9, ""},
      {" 10 / 4 ", true, 2.5, ""},
      {"-3 - -2", true, -1, ""},
      {"2*(3+(4-1))/3", true, 4, ""},
      {".5+1.25", true, 1.75, ""},
      {"1.2.3", false, 0, "position 4"},
      {"", false, 0, "Enter an expression"},
      {"1+", false, 0, "ends too early"},
      {"(1+2", false, 0, "closing parenthesis"},
      {"1+2)", false, 0, "\")\" at position 4"},
      {"4/0", false, 0, "Division by zero"},
      {"4/(2-2)", false, 0, "Division by zero"},
      {"system(1)", false, 0, "\"s\" at position 1"},
      {"1e5", false, 0, "\"e\" at position 2"},
      {"2**3", false, 0, "\"*\" at position 3"},
      {"1e308*10", false, 0, "position 2"},
  };
  // Positions count from 1. In "1+2)" the stray ")" is the fourth character, and in "1.2.3" the
  // second dot is as well. "1e308*10" fails at position 2 on the "e" before any product is formed,
  // because exponent notation is not accepted.
  for (const Case& c : cases) {
    host::TCalcResult r = host::EvaluateExpression(c.expression);
    EXPECT_EQ(r.Ok, c.ok) << c.expression;
    // EXPECT_DOUBLE_EQ allows a difference of a few units in the last place, so values reached
    // through division, such as 4 from "2*(3+(4-1))/3", still match.
    if (c.ok) EXPECT_DOUBLE_EQ(r.Value, c.value) << c.expression;
    else EXPECT_NE(r.Error.Pos(c.errorPart), 0u) << c.expression << ": " << r.Error.c_str();
  }
}

// Each limit is probed on its own. The first is 200 nested parentheses around one digit. The
// second is a 2000-digit number. The third is a product of two 301-digit numbers: each operand
// fits in a double, but their product (about 10^602) does not, so the product step itself must
// report "too large".
TEST(CalculatorTest, RefusesNestingAndLengthBeyondItsLimitsAndLargeResults) {
  std::string deep(200, '(');
  deep += "1" + std::string(200, ')');
  EXPECT_NE(host::EvaluateExpression(AnsiString::FromBytes(deep)).Error.Pos("nested too deeply"), 0u);
  // Only the wording is checked, so the length limit must lie below 2000 characters, just as the
  // nesting limit lies below 200.
  std::string longText(2000, '1');
  EXPECT_NE(host::EvaluateExpression(AnsiString::FromBytes(longText)).Error.Pos("too long"), 0u);
  std::string huge = "9" + std::string(300, '9') + "*" + "9" + std::string(300, '9');
  EXPECT_NE(host::EvaluateExpression(AnsiString::FromBytes(huge)).Error.Pos("too large"), 0u);
}

// Negative zero prints without a sign, 1/3 is cut to ten decimals, and 1e20 switches to exponent
// form, so the output is not a plain default conversion.
TEST(CalculatorTest, FormatsValuesAsTheCalculatorShowsThem) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {{7, "7"}, {2.5, "2.5"}, {-0.0, "0"}, {1.0 / 3, "0.3333333333"}, {-12.125, "-12.125"}, {1e20, "1e+20"}};
  for (const Case& c : cases) EXPECT_EQ(host::FormatCalcValue(c.value), AnsiString(c.text)) << c.text;
}

TEST(ShellServicesTest, OnlyWebAddressesOpen) {
  struct Case {
    const char* url;
    bool ok;
  } cases[] = {{"http://example.org/a", true},   {"HTTPS://example.org", true}, {"file:///etc/passwd", false},
               {"javascript:alert(1)", false},   {"http://", false},            {"http:///x", false},
               {"http://a b", false},            {"ftp://example.org", false},  {"", false}};
  for (const Case& c : cases) EXPECT_EQ(host::IsWebAddress(c.url), c.ok) << c.url;

  // Any failure the dialog script reports is collected here. Checking that the list is empty at
  // the end confirms that every dialog shown was one the script had an answer for.
  std::vector<AnsiString> failures;
  platform::ScopedDialogScript script([&](const AnsiString& f) { failures.push_back(f); });
  // One "OK" is queued because exactly one refusal message is expected below.
  script.Answer("OK");
  // Drains requests left over from earlier tests, so the count below sees only this test's calls.
  host::TakeShellRequests();
  // Surrounding spaces are trimmed before the address is checked and queued. The kept target below
  // has none.
  EXPECT_TRUE(host::ShellOpenUrl(" https://example.org/help "));
  // A refused address queues nothing and shows the "Only web addresses" message instead.
  EXPECT_FALSE(host::ShellOpenUrl("file:///etc/passwd"));
  std::vector<host::TShellRequest> kept = host::TakeShellRequests();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].Kind, host::TShellRequestKind::OpenUrl);
  EXPECT_EQ(kept[0].Target, AnsiString("https://example.org/help"));
  ASSERT_EQ(script.Shown().size(), 1u);
  EXPECT_NE(script.Shown()[0].Text.Pos("Only web addresses"), 0u);
  EXPECT_TRUE(failures.empty());
}

TEST(ShellServicesTest, TheProgramsShellRequestsBecomeOpenRequestsOrAClearMessage) {
  using Verb = platform::TApplication::TShellVerb;
  platform::testing::TempFolder folder;
  const AnsiString document = AnsiString::FromBytes(folder.Path()) + "/report.pdf";
  std::ofstream(folder.Path() + "/report.pdf") << "%PDF";
  std::vector<AnsiString> failures;
  platform::ScopedDialogScript script([&](const AnsiString& f) { failures.push_back(f); });
  script.Answer("OK");
  // Without the host's handler nothing is opened.
  EXPECT_FALSE(platform::Application().ShellExecute(Verb::Open, document));
  // Installing the handler routes the application's ShellExecute into the host's request queue.
  // The call with false at the end removes it again, so later tests see the plain behaviour.
  host::InstallShellHandler();
  host::TakeShellRequests();
  // kind is compared only for cases that open. The missing file's empty kind is never read.
  struct Case {
    AnsiString target;
    bool opened;
    host::TShellRequestKind kind;
  } cases[] = {
      {document, true, host::TShellRequestKind::OpenDocument},
      {" HTTPS://example.org/a ", true, host::TShellRequestKind::OpenUrl},
      {AnsiString::FromBytes(folder.Path()) + "/missing.pdf", false, {}},
  };
  for (const Case& c : cases) {
    // An existing local file becomes an OpenDocument request, and a padded, upper-case web address
    // becomes OpenUrl. A missing file queues nothing and returns false.
    EXPECT_EQ(platform::Application().ShellExecute(Verb::Open, c.target), c.opened) << c.target.c_str();
    std::vector<host::TShellRequest> kept = host::TakeShellRequests();
    ASSERT_EQ(kept.size(), c.opened ? 1u : 0u) << c.target.c_str();
    if (c.opened) {
      EXPECT_EQ(kept[0].Kind, c.kind) << c.target.c_str();
    }
  }
  // Only the missing file produces a message, and that message names the bare file name rather
  // than the temporary folder path.
  ASSERT_EQ(script.Shown().size(), 1u);
  EXPECT_EQ(script.Shown()[0].Text, AnsiString("The document missing.pdf cannot be opened: the file does not exist."));
  host::InstallShellHandler(false);
  EXPECT_TRUE(failures.empty());
}

// ExportedFiles orders by last write time with the newest first, not by name. The three files are
// dated 30, 1 and 10 minutes back, so name order and time order differ.
TEST(ExportFilesTest, ListsTheFolderNewestFirstAndHandsTheChosenFileToTheBrowser) {
  platform::testing::TempFolder folder;
  const AnsiString path = AnsiString::FromBytes(folder.Path()) + "/";
  // A folder that does not exist yields an empty list rather than an error.
  EXPECT_TRUE(host::ExportedFiles(path + "none/").empty()) << "a folder that is not there lists nothing";
  // Three files written at known times, and a sub-folder that is not listed.
  const auto now = std::filesystem::file_time_type::clock::now();
  const struct {
    const char* name;
    int minutesAgo;
  } written[] = {{"VORN21_20261201080000.xls", 30}, {"VORN21_20261214090000.xls", 1}, {"BASE01_20261210100000.xls", 10}};
  for (const auto& w : written) {
    std::ofstream(folder.Path() + "/" + w.name) << "x";
    // Setting the times explicitly makes the order independent of how quickly the files were
    // written.
    std::filesystem::last_write_time(folder.Path() + "/" + w.name, now - std::chrono::minutes(w.minutesAgo));
  }
  // The sub-folder must be left out, which keeps the count at three.
  std::filesystem::create_directory(folder.Path() + "/old");
  std::vector<host::TExportedFile> files = host::ExportedFiles(path);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].Name, AnsiString("VORN21_20261214090000.xls"));
  EXPECT_EQ(files[1].Name, AnsiString("BASE01_20261210100000.xls"));
  EXPECT_EQ(files[2].Name, AnsiString("VORN21_20261201080000.xls"));
  // Size is in bytes, and each file holds the single character "x".
  EXPECT_EQ(files[0].Size, 1);

  std::vector<AnsiString> failures;
  platform::ScopedDialogScript script([&](const AnsiString& f) { failures.push_back(f); });
  script.Answer("OK");
  host::InstallShellHandler();
  host::TakeShellRequests();
  auto* form = new host::TExportFilesForm(nullptr, path);
  // Row 0 of the grid is the title row, so row 2 holds the second-newest file.
  EXPECT_EQ(form->grdFiles->Cells(0, 2), AnsiString("BASE01_20261210100000.xls"));
  form->grdFiles->SetRow(2);
  // The selected file's path goes to the shell as one OpenDocument request. The check uses only
  // the file name from that path.
  EXPECT_TRUE(form->DownloadCurrent());
  std::vector<host::TShellRequest> kept = host::TakeShellRequests();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].Kind, host::TShellRequestKind::OpenDocument);
  EXPECT_EQ(platform::ExtractFileName(kept[0].Target), AnsiString("BASE01_20261210100000.xls"));
  // A file removed meanwhile is told and the list is read again.
  std::filesystem::remove(folder.Path() + "/BASE01_20261210100000.xls");
  // The file is gone, so no request is queued and one message is shown. The grid is then rebuilt
  // from the folder as it now stands.
  EXPECT_FALSE(form->DownloadCurrent());
  EXPECT_TRUE(host::TakeShellRequests().empty());
  ASSERT_EQ(script.Shown().size(), 1u);
  EXPECT_EQ(form->grdFiles->RowCount(), 3) << "two files and the title row";
  // The form was made with no owner, so the test has to release it itself.
  form->Free();
  host::InstallShellHandler(false);
  EXPECT_TRUE(failures.empty());
}

class ManagerTest : public HostFixture {};

TEST_F(ManagerTest, AnswersVersionMessagesHelpAndRefusesWorksItDoesNotOffer) {
  Variant manager = platform::CreateOleObject(host::kManagerClassName);
  // The value is compared with the exact number the test program's version check asks for.
  EXPECT_EQ(platform::OleCall(manager, "DependencyVersion").AsInteger(), 8000);
  // "T" messages are asked as "E".
  EXPECT_EQ(platform::OleCall(manager, "GetMessage", {Variant("T"), Variant("000032")}).AsString(),
            AnsiString("Start failed: %s"));
  // An unknown message number yields an empty string rather than an error.
  EXPECT_TRUE(platform::OleCall(manager, "GetMessage", {Variant("E"), Variant("999999")}).AsString().IsEmpty());

  host::TakeShellRequests();
  // The array's elements are joined with "/" into one shell target, so {"TES","11PR0000"} becomes
  // "TES/11PR0000".
  platform::OleCall(manager, "CallHelp", {platform::VarArrayOf({Variant("TES"), Variant("11PR0000")})});
  std::vector<host::TShellRequest> kept = host::TakeShellRequests();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].Target, AnsiString("TES/11PR0000"));

  struct Case {
    const char* name;
    const char* program;
    int work;
    const char* textPart;
  } cases[] = {{"internal message", "TMCI05", 0, "internal messages"}};
  std::vector<AnsiString> failures;
  platform::ScopedDialogScript script([&](const AnsiString& f) { failures.push_back(f); });
  for (const Case& c : cases) {
    script.Answer("OK");
    Variant caller = platform::VarArrayOf({Variant("KV"), Variant("DEMO"), Variant(c.program)});
    Variant parameter;
    // The first element of the action is the work number and the third is its argument. All five
    // arguments are passed by reference.
    Variant action = platform::VarArrayOf({Variant(c.work), Variant(0), Variant()});
    Variant mode = Variant(0);
    Variant out;
    Variant code = platform::OleCall(manager, "ExecWork",
                                     {platform::ByRef(caller), platform::ByRef(parameter), platform::ByRef(action),
                                      platform::ByRef(mode), platform::ByRef(out)});
    EXPECT_EQ(code.AsInteger(), host::kRunNotAvailable) << c.name;
    ASSERT_FALSE(script.Shown().empty()) << c.name;
    EXPECT_NE(script.Shown().back().Text.Pos(c.textPart), 0u) << c.name;
    EXPECT_NE(script.Shown().back().Text.Pos("not available"), 0u) << c.name;
  }
  // A print work that names no document prints nothing.
  {
    Variant caller = platform::VarArrayOf({Variant("KV"), Variant("DEMO"), Variant("TESTPRG")});
    Variant parameter;
    // Work 6 whose argument array holds only true names no document. It returns kRunNotAvailable
    // without showing anything, which the unchanged count of shown dialogs confirms.
    Variant action = platform::VarArrayOf({Variant(6), Variant(0), platform::VarArrayOf({Variant(true)})});
    Variant mode = Variant(0);
    Variant out;
    const std::size_t shown = script.Shown().size();
    EXPECT_EQ(platform::OleCall(manager, "ExecWork",
                                {platform::ByRef(caller), platform::ByRef(parameter), platform::ByRef(action),
                                 platform::ByRef(mode), platform::ByRef(out)})
                  .AsInteger(),
              host::kRunNotAvailable);
    EXPECT_EQ(script.Shown().size(), shown);
  }
  // None of the calls above opened a program through the work center.
  EXPECT_EQ(center.OpenCount(), 0);
  EXPECT_TRUE(failures.empty());
}

// Answers the next service window from inside its modal loop.
template <class F, class Fill>
void AnswerServiceWindow(const char* name, Fill fill) {
  // QueueCall defers the lambda to the event loop, so it runs inside the modal loop that the
  // following OleCall starts. It searches every screen form for a visible one of type F with the
  // given name. F must be named explicitly at each call.
  platform::Application().QueueCall([name, fill] {
    for (int i = 0; i < platform::Screen().FormCount(); ++i)
      if (auto* f = dynamic_cast<F*>(platform::Screen().Forms(i)); f && f->Name() == name && f->Visible()) fill(*f);
  });
}

TEST_F(ManagerTest, CalculatorAndDatePickerWindowsAnswerThroughTheLookupService) {
  Variant manager = platform::CreateOleObject(host::kManagerClassName);
  // The same service object drives both the calculator window and the date picker window.
  Variant f2 = platform::OleCall(manager, "Com_F2Window");
  ASSERT_NE(f2.AsDispatch(), nullptr);

  // The expression arrives prefilled; a malformed one keeps the window.
  AnswerServiceWindow<host::TCalculatorForm>("CalculatorForm", [](host::TCalculatorForm& f) {
    EXPECT_EQ(f.edExpression->Text(), AnsiString("12*"));
    platform::Application().DispatchClick(f.btnOK);
    // A malformed expression only updates the result label and leaves the window open, so a second
    // click is needed to finish.
    EXPECT_NE(f.lblResult->Caption().Pos("ends too early"), 0u);
    f.edExpression->EnterText("12*3.5");
    platform::Application().DispatchClick(f.btnOK);
  });
  Variant expression = Variant("12*");
  // The window arrives prefilled with "12*", and the expression that is finally accepted is
  // "12*3.5". The answer 42 comes back formatted as "42".
  EXPECT_EQ(platform::OleCall(f2, "GetCalcValue", {platform::ByRef(expression), Variant(0)}).AsString(),
            AnsiString("42"));

  AnswerServiceWindow<host::TCalculatorForm>("CalculatorForm", [](host::TCalculatorForm& f) {
    platform::Application().DispatchClick(f.btnCancel);
  });
  // Cancel yields an empty string rather than the prefilled expression.
  EXPECT_TRUE(platform::OleCall(f2, "GetCalcValue", {platform::ByRef(expression), Variant(0)}).AsString().IsEmpty());

  // Date picker with the ROC year shown; an impossible date is refused.
  AnswerServiceWindow<host::TDatePickerForm>("DatePickerForm", [](host::TDatePickerForm& f) {
    EXPECT_EQ(f.edYear->Text(), AnsiString("2024"));
    EXPECT_TRUE(f.lblRocYear->Visible());
    EXPECT_EQ(f.lblRocYear->Caption(), AnsiString("ROC year 113"));
    // The starting value lies in February of a leap year. Day 30 is refused with a message while
    // the window stays open, and day 29 is accepted. The result keeps the starting year and month
    // with the new day.
    f.edDay->EnterText("30");
    platform::Application().DispatchClick(f.btnOK);
    EXPECT_EQ(f.lblError->Caption(), AnsiString("This is not a valid date."));
    f.edDay->EnterText("29");
    platform::Application().DispatchClick(f.btnOK);
  });
  // The array's second element is the starting value as yyyymmdd, and it prefills the year field.
  EXPECT_EQ(platform::OleCall(f2, "ShowInputDay",
                              {platform::VarArrayOf({Variant(true), Variant("20240215"), Variant("demo_db")})})
                .AsString(),
            AnsiString("20240229"));
}

}  // namespace hosttest
