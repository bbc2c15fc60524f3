// The personnel change slip's window headless, opened through the
// controller as the host opens it, against the real application server in
// this process on a demo-seeded company, on SQLite and on PostgreSQL: a
// clerk enters slips with the keyboard for each group of change items,
// the slip reaches the database, the browse page lists it, it is changed,
// deleted and cancelled; the form's own rules (the keys of a coded change
// item, the look-ups behind F2, the checks before a slip is posted, the
// colours of key and required fields) and the open modes the host asks for.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "testing/ServerManager.h"
#include "testing/DemoServer.h"
#include "testing/TestRenderer.h"
#include "controls/F2Button.h"
#include "controls/KvcEdit.h"
#include "kernel/DLLMTCtrller.h"
#include "platform/core/Automation.h"
#include "platform/core/DateTime.h"
#include "platform/core/DispatchTable.h"
#include "testing/TestSupport.h"
#include "platform/core/VarArray.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SocketConnection.h"
#include "platform/ui/Application.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Render.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ListView.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ToolBar.h"
#include "platform/wire/SessionCredential.h"
#include "programs/vorn21/Vorn21CF.h"
#include "query/DocuCondition.h"
#include "query/QBEForm.h"
#include "platform/ui/AlignGrid.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/ListBox.h"

namespace kv {
namespace {

using platform::AnsiString;
using platform::ScopedDialogScript;
using platform::TClientDataSet;
using platform::Variant;
using platform::Word;
using platform::rendertest::TTestRenderer;
using platform::testing::A;
using kv::testing::TDemoEngine;
using kv::testing::TDemoServer;

using platform::VK_F5;
using platform::VK_F7;
using platform::VK_F8;
using platform::VK_F12;

std::string u(const char8_t* utf8) { return reinterpret_cast<const char*>(utf8); }

// Whether a dialog shows the server's text of a coded message ("E/000001"):
// every part of the text between its placeholders is there.
bool Says(const platform::TShownDialog& shown, const char* code) {
  const std::string text = TDemoServer::MessageText(code);
  if (text.empty()) return false;
  const std::string dialog = shown.Text.ToUtf8();
  std::size_t from = 0;
  while (from <= text.size()) {
    std::size_t at = text.find('%', from);
    const std::string part = text.substr(from, at == std::string::npos ? std::string::npos : at - from);
    if (!part.empty() && dialog.find(part) == std::string::npos) return false;
    if (at == std::string::npos) break;
    from = at + 2;  // "%s", "%d"
  }
  return true;
}

// The host's look-up service: records what the form asks and answers by
// script.
class TLookupService : public platform::Dispatchable<TLookupService> {
 public:
  static const platform::DispatchTable<TLookupService>& AutomationMembers() {
    static const auto table = platform::DispatchTable<TLookupService>("F2Window")
                                  .Method("F2GetData", &TLookupService::F2GetData)
                                  .Method("ShowInputDay", &TLookupService::ShowInputDay)
                                  .Method("GetPhrase2", &TLookupService::GetPhrase2)
                                  .Method("GetCalcValue", &TLookupService::GetCalcValue);
    return table;
  }
  Variant F2GetData(Variant& params) {
    Calls.push_back("F2GetData " + platform::VarToStr(params[0]).ToUtf8() + " " +
                    platform::VarToStr(params[1]).ToUtf8() + " start '" + platform::VarToStr(params[4]).ToUtf8() + "'");
    if (Pick.empty()) return Variant();
    return platform::VarArrayOf({platform::VarArrayOf({Variant(AnsiString::FromUtf8(Pick))})});
  }
  Variant ShowInputDay(const Variant& args) {
    Calls.push_back("ShowInputDay " + platform::VarToStr(args[1]).ToUtf8());
    return Variant(AnsiString::FromUtf8(Day));
  }
  Variant GetPhrase2(const Variant&, const Variant&, const Variant&, Variant& text) {
    Calls.push_back("GetPhrase2");
    text = Variant(AnsiString::FromUtf8(Phrase));
    return Variant(0);
  }
  Variant GetCalcValue(Variant& expression, const Variant&) {
    Calls.push_back("GetCalcValue");
    return Variant();
  }
  std::vector<std::string> Calls;
  std::string Pick, Day = "20250102", Phrase;
};

using TServerManager = kv::testing::TServerManager<TLookupService>;

const char* EngineName(const ::testing::TestParamInfo<TDemoEngine>& info) {
  return info.param == TDemoEngine::Sqlite ? "SQLite" : "PostgreSQL";
}

// One demo company per engine for the whole suite.
class SlipForm : public ::testing::TestWithParam<TDemoEngine> {
 protected:
  static void SetUpTestSuite() {
    kv::RegisterProgramForm<TfrmVorn21>();
    kv::RegisterQueryForm();
    folder_ = new platform::testing::TempFolder;
    folder_->WriteRegistry("[Software\\KVT\\Corvane]\nClientPath=" + folder_->Path() + "/client\n");
    folder_->Write("client/CorvaneC.ini", "[Server Information]\r\nComputerName=127.0.0.1\r\nServerPort=211\r\n");
    kv::testing::InstallLanguageFiles(folder_->Path());
    servers_ = new kv::testing::TDemoServers(folder_->Path(), 30);
  }
  static void TearDownTestSuite() {
    delete servers_;
    servers_ = nullptr;
    delete folder_;
    folder_ = nullptr;
  }

  void SetUp() override {
    server_ = servers_->For(GetParam());
    if (!server_) GTEST_SKIP() << "CORVANE_PG_URL is not set";
    server_->Install(true);
  }
  void TearDown() override {
    CloseProgram();
    if (server_) server_->Install(false);
    platform::SetSessionCredential("");
    platform::Application().Reset();
  }

  // Opens the slip as user, with the host's action, rights and condition.
  TfrmVorn21* Open(const char* user, int action = 0, const Variant& param = Variant(),
                   const AnsiString& condition = AnsiString(), int rights = platform::kAllRights) {
    CloseProgram();
    EXPECT_TRUE(server_->LogIn(user));
    manager_ = std::make_shared<TServerManager>(user, "VORN21");
    controller_ = std::make_unique<TDLLMTCtrller>();
    controller_->Manager = Variant(std::static_pointer_cast<platform::AutoObject>(manager_));
    controller_->ModulePath = AnsiString::FromUtf8(folder_->Path() + "/client/C_PKG/Vorn21C.so");
    EXPECT_EQ(controller_->Open(platform::VarArrayOf({Variant(AnsiString(user)), Variant(AnsiString("DEMO")),
                                                      Variant(AnsiString("demo")), Variant(0), Variant(AnsiString())})),
              0);
    EXPECT_EQ(controller_->SetAction(action, rights, param), 0);
    if (!condition.IsEmpty())
      controller_->SetCondition(platform::VarArrayOf({Variant(), Variant(condition)}));
    renderer_ = std::make_unique<TTestRenderer>();
    host_ = std::make_unique<platform::TRenderHost>(*renderer_);
    controller_->SetVisible(-1);
    TTestRenderer::Round();
    // An import closes the form as soon as it is shown.
    form_ = controller_->IsClosed() ? nullptr : dynamic_cast<TfrmVorn21*>(controller_->Form());
    if (action != platform::kActionImport) EXPECT_NE(form_, nullptr);
    return form_;
  }
  void CloseProgram() {
    host_.reset();
    renderer_.reset();
    if (controller_) {
      if (!controller_->IsClosed()) controller_->CloseForm(1);
      controller_.reset();
    }
    form_ = nullptr;
    manager_.reset();
  }

  TClientDataSet& Main() { return *form_->MainDataSet(); }
  platform::TField& F(const char* name) { return Main().FieldByName(name); }
  bool Key(Word key, platform::TShiftState shift = {}) {
    const bool delivered = renderer_->Key(*host_, form_->InstanceId(), key, shift);
    TTestRenderer::Round();
    return delivered;
  }
  bool Char(char c) {
    const bool delivered = renderer_->Char(*host_, form_->InstanceId(), c);
    TTestRenderer::Round();
    return delivered;
  }
  // Focuses the control, types the text and leaves the field with Enter.
  void Enter(platform::TWinControl* control, const std::string& utf8) {
    ASSERT_NE(control, nullptr);
    renderer_->Focus(*host_, control->InstanceId());
    TTestRenderer::Round();
    renderer_->Type(*host_, control->InstanceId(), utf8);
    TTestRenderer::Round();
    Char('\r');
  }
  void ChooseItem(const char* code) {
    for (int i = 0; i < form_->cboTE003->Items()->Count(); ++i)
      if (form_->cboTE003->StoredItem(i) == AnsiString(code)) {
        renderer_->Focus(*host_, form_->cboTE003->InstanceId());
        TTestRenderer::Round();
        // The choice from the list, as the browser's adapter hands it over.
        platform::TFormBusy busy(form_);
        try {
          form_->cboTE003->UserSelect(i);
        } catch (...) {
          platform::Application().HandleException(form_->cboTE003);
        }
        TTestRenderer::Round();
        Char('\r');
        return;
      }
    ADD_FAILURE() << "no change item " << code;
  }
  ScopedDialogScript Script() {
    return ScopedDialogScript([](const AnsiString& failure) { ADD_FAILURE() << failure.ToUtf8(); });
  }
  std::string Row(const std::string& employee, const std::string& date, const char* item, const char* columns) {
    return server_->FirstRow(std::string("SELECT ") + columns + " FROM PALTE WHERE TE001 = '" + employee +
                             "' AND TE002 = '" + date + "' AND TE003 = '" + item + "'");
  }
  // An employee in service, the n-th by code.
  std::string Employee(int n, const char* column = "MV001") {
    return server_->FirstRow(std::string("SELECT ") + column +
                             " FROM CMSMV WHERE MV012 = '' ORDER BY MV001 LIMIT 1 OFFSET " + std::to_string(n));
  }

  // The slip's query form, once the first query made it.
  kv::TQBEForm* QueryForm() const {
    for (int i = 0; form_ && i < form_->ComponentCount(); ++i)
      if (auto* q = dynamic_cast<kv::TQBEForm*>(form_->Components(i))) return q;
    return nullptr;
  }
  // Runs the query command; prepare fills the query form when it is shown,
  // then OK is clicked through the renderer. Answers DoQuery.
  bool Query(const std::function<void(kv::TQBEForm&)>& prepare) {
    renderer_->WhenShown = [&](const platform::FormSnapshot& shot) {
      kv::TQBEForm* q = QueryForm();
      if (!q || shot.FormId != q->InstanceId()) return;
      prepare(*q);
      renderer_->Click(*host_, q->BBOK->InstanceId());
    };
    const bool ran = form_->DoQuery();
    renderer_->WhenShown = nullptr;
    TTestRenderer::Round();
    return ran;
  }
  // The advanced page's line of a field.
  static int FieldLine(kv::TQBEForm& q, const char* field) {
    const auto& lines = q.Model().AdvancedFields();
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].fieldName == field) return static_cast<int>(i);
    ADD_FAILURE() << "no line for " << field;
    return 0;
  }
  static void AddLine(kv::TQBEForm& q, const char* field, kv::TAdvancedOperator op, const std::string& value) {
    q.cboField->SetItemIndex(FieldLine(q, field));
    q.cboFieldChange(q.cboField);
    q.CbOperator->SetItemIndex(static_cast<int>(op));
    q.cboValue->SetText(AnsiString::FromUtf8(value));
    q.BbAssign->Click();
  }

  static platform::testing::TempFolder* folder_;
  static kv::testing::TDemoServers* servers_;
  TDemoServer* server_ = nullptr;
  std::shared_ptr<TServerManager> manager_;
  std::unique_ptr<TDLLMTCtrller> controller_;
  std::unique_ptr<TTestRenderer> renderer_;
  std::unique_ptr<platform::TRenderHost> host_;
  TfrmVorn21* form_ = nullptr;
};

platform::testing::TempFolder* SlipForm::folder_ = nullptr;
kv::testing::TDemoServers* SlipForm::servers_ = nullptr;

TEST_P(SlipForm, OpensOnTheBrowsePageWithTheSlipsLaidOutAndColoured) {
  Open("admin");
  EXPECT_EQ(form_->Caption().Pos(A(u8"人事异动单")), 1u) << form_->Caption().ToUtf8();
  platform::WideString version;
  controller_->GetVersion(version);
  EXPECT_EQ(AnsiString::FromWide(version), AnsiString("20011205-2.3.1.0"));
  EXPECT_GT(Main().RecordCount(), 0) << "the demo company's slips";
  EXPECT_EQ(form_->pgHead->Align(), platform::alClient);
  EXPECT_FALSE(form_->pgBody->Visible()) << "the slip is a header-only document";
  // Key fields teal, the required after value light yellow, the combo box
  // of a key field teal as well.
  EXPECT_EQ(form_->edTE001->Color(), kKeyFieldColor);
  EXPECT_EQ(form_->edTE002->Color(), kKeyFieldColor);
  EXPECT_EQ(form_->cboTE003->Color(), kKeyFieldColor);
  EXPECT_EQ(form_->edTE005->Color(), kRequiredFieldColor);
  EXPECT_NE(form_->edTE006->Color(), kRequiredFieldColor);
  for (const platform::TLayoutProblem& problem : platform::CheckLayout(*form_)) ADD_FAILURE() << problem;
  // The approval code shows its name in the browse grid.
  form_->OpenMainData(&Main(), "PALTE.TE010='Y'", "");
  ASSERT_FALSE(Main().IsEmpty());
  EXPECT_EQ(F("TE010").DisplayText(), A(u8"Y:已审核"));
  EXPECT_EQ(form_->StampName, AnsiString("CONFIRM"));
  EXPECT_FALSE(form_->btnEdit->Enabled()) << "an approved slip is not changed";
  EXPECT_FALSE(form_->btnDelete->Enabled());
}

// (change item, after value typed, TE009 expected, TE004 source column)
TEST_P(SlipForm, AClerkEntersASlipForEachGroupOfChangeItems) {
  const std::string employee = Employee(0);
  const std::string department = server_->FirstRow("SELECT ME001, ME002 FROM CMSME ORDER BY ME001 DESC");
  const std::string education = server_->FirstRow("SELECT MI001, MI002 FROM PALMI ORDER BY MI001 DESC");
  auto code = [](const std::string& row) { return row.substr(0, row.find('|')); };
  auto text = [](const std::string& row) { return row.substr(row.find('|') + 1); };
  const std::string hired = Employee(0, "MV011");
  const std::string leaves = std::to_string(std::stoi(hired.substr(0, 4)) + 3) + "0131";
  const struct {
    const char* item;
    std::string after;   // as typed
    std::string stored;  // TE005 in the database
    std::string name;    // TE009
    const char* date;
  } cases[] = {
      {"0002", code(department), code(department), text(department), "20260105"},
      {"0003", leaves.substr(0, 4) + "/01/31", leaves, "", "20260106"},
      {"0006", "2", "2", u(u8"日薪"), "20260107"},
      {"0011", code(education), code(education), text(education), "20260108"},
  };
  Open("clerk");
  form_->KeepOnAdd = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    auto script = Script();
    ASSERT_TRUE(Key(VK_F5));
    ASSERT_EQ(form_->EditState, esInsert);
    EXPECT_EQ(form_->ActiveControl(), form_->edTE001) << "the first control of a new slip";
    Enter(form_->edTE001, employee);
    EXPECT_EQ(F("TE001C").AsString().ToUtf8(), Employee(0, "MV002"));
    Enter(form_->edTE002, c.date);
    EXPECT_EQ(F("TE002").AsString(), AnsiString(c.date));
    ChooseItem(c.item);
    EXPECT_EQ(F("TE003").AsString(), AnsiString(c.item));
    Enter(form_->edTE005, c.after);
    EXPECT_EQ(F("TE005").AsString().ToUtf8(), c.stored);
    Enter(form_->edTE006, u(u8"试用期满"));  // Enter in the remark saves
    EXPECT_EQ(form_->EditState, esBrowse);
    EXPECT_EQ(Row(employee, c.date, c.item, "TE005, TE009, TE006, CREATOR, TE010"),
              c.stored + "|" + c.name + "|" + u(u8"试用期满") + "|clerk|N");
    EXPECT_TRUE(script.Shown().empty()) << script.Shown()[0].Text.ToUtf8();
  }
  // The browse page lists them.
  form_->OpenMainData(&Main(), AnsiString::FromUtf8("PALTE.TE001='" + employee + "' AND PALTE.TE002>='20260105'"), "");
  EXPECT_EQ(Main().RecordCount(), 4);
}

TEST_P(SlipForm, TheRulesOfTheSlipRefuseWhatTheyMust) {
  const std::string employee = Employee(1);
  const std::string position = server_->FirstRow("SELECT MJ001 FROM CMSMJ ORDER BY MJ001");
  Open("admin");
  form_->KeepOnAdd = false;
  // A first slip for the duplicate below.
  {
    auto script = Script();
    ASSERT_TRUE(Key(VK_F5));
    Enter(form_->edTE001, employee);
    Enter(form_->edTE002, "20260201");
    ChooseItem("0004");
    Enter(form_->edTE005, position);
    ASSERT_TRUE(Key(VK_F12));
    ASSERT_EQ(form_->EditState, esBrowse);
  }
  struct Case {
    const char* name;
    const char* item;       // chosen before the value
    const char* field;      // control typed into
    std::string value;
    const char* answer;     // the button pressed
    const char* code;       // the message shown
    std::string kept;       // the field's value afterwards
  };
  const Case cases[] = {
      {"unknown employee", nullptr, "edTE001", "NOBODY", "OK", "E/000001", employee},
      {"duplicate slip", "0004", "cboTE003", "", "OK", "E/000002", ""},
      {"after value not a position", "0004", "edTE005", "ZZZZ", "OK", "E/000001", ""},
      {"resignation before the hire date", "0003", "edTE005", "1900/01/01", "OK", "E/100181", ""},
      {"not a date", "0003", "edTE005", "2026/02/30", "OK", "E/000005", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      auto quiet = Script();
      ASSERT_TRUE(Key(VK_F5));
      Enter(form_->edTE001, employee);
      Enter(form_->edTE002, c.item && std::string(c.code) == "E/000002" ? "20260201" : "20260202");
      if (c.item && std::string(c.code) != "E/000002") ChooseItem(c.item);
    }
    auto script = Script();
    script.Answer(c.answer);
    if (std::string(c.field) == "cboTE003") {
      ChooseItem(c.item);
      } else {
      auto* control = dynamic_cast<platform::TWinControl*>(form_->FindComponent(c.field));
      Enter(control, c.value);
    }
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_TRUE(Says(script.Shown()[0], c.code)) << c.code << ": " << script.Shown()[0].Text.ToUtf8();
    const char* fieldName = std::string(c.field) == "edTE001" ? "TE001" : std::string(c.field) == "cboTE003" ? "TE003" : "TE005";
    EXPECT_EQ(F(fieldName).AsString().ToUtf8(), c.kept);
    auto quiet = Script();
    form_->DoCancel(false);
  }
}

TEST_P(SlipForm, ACodedChangeItemTakesOnlyItsTwoValuesFromTheKeyboard) {
  Open("admin");
  auto script = Script();
  ASSERT_TRUE(Key(VK_F5));
  Enter(form_->edTE001, Employee(2));
  const struct {
    const char* item;
    std::string typed;
    const char* kept;
  } cases[] = {
      {"0006", "3a1", "1"}, {"0008", "x2", "2"}, {"0007", "yY", "Y"}, {"0009", "nN", "N"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    ChooseItem(c.item);
    renderer_->Focus(*host_, form_->edTE005->InstanceId());
    TTestRenderer::Round();
    for (char ch : c.typed) Char(ch);
    EXPECT_EQ(form_->edTE005->Text(), AnsiString(c.kept));
    // Neither a look-up button nor F2 for these items.
    EXPECT_FALSE(form_->btnTE005->Enabled());
    manager_->Lookups->Calls.clear();
    Key(platform::VK_F1 + 1);
    EXPECT_TRUE(manager_->Lookups->Calls.empty());
  }
  form_->DoCancel(false);
}

TEST_P(SlipForm, F2OpensTheLookUpOfEachField) {
  Open("admin");
  auto script = Script();
  ASSERT_TRUE(Key(VK_F5));
  const std::string employee = Employee(3);
  auto& lookups = *manager_->Lookups;
  // The employee from the look-up window, starting at the code typed.
  renderer_->Focus(*host_, form_->edTE001->InstanceId());
  TTestRenderer::Round();
  renderer_->Type(*host_, form_->edTE001->InstanceId(), employee.substr(0, 3));
  TTestRenderer::Round();
  lookups.Pick = employee;
  Key(platform::VK_F1 + 1);
  ASSERT_EQ(lookups.Calls.size(), 1u);
  EXPECT_EQ(lookups.Calls[0], "F2GetData CMSMV 01 start '" + employee.substr(0, 3) + "'");
  EXPECT_EQ(F("TE001").AsString().ToUtf8(), employee);
  EXPECT_EQ(F("TE001C").AsString().ToUtf8(), Employee(3, "MV002"));
  // The change date from the date picker.
  lookups.Calls.clear();
  renderer_->Focus(*host_, form_->edTE002->InstanceId());
  TTestRenderer::Round();
  lookups.Day = "20260301";
  Key(platform::VK_F1 + 1);
  ASSERT_EQ(lookups.Calls.size(), 1u);
  EXPECT_EQ(lookups.Calls[0].rfind("ShowInputDay ", 0), 0u);
  EXPECT_EQ(F("TE002").AsString(), AnsiString("20260301"));
  // The after value of a department change from the departments, without
  // a starting text; through the look-up button as well.
  ChooseItem("0002");
  const std::string department = server_->FirstRow("SELECT ME001 FROM CMSME ORDER BY ME001");
  lookups.Calls.clear();
  lookups.Pick = department;
  renderer_->Focus(*host_, form_->edTE005->InstanceId());
  TTestRenderer::Round();
  renderer_->Type(*host_, form_->edTE005->InstanceId(), "X");
  TTestRenderer::Round();
  ASSERT_TRUE(form_->btnTE005->Enabled());
  renderer_->Click(*host_, form_->btnTE005->InstanceId());
  TTestRenderer::Round();
  ASSERT_EQ(lookups.Calls.size(), 1u);
  EXPECT_EQ(lookups.Calls[0], "F2GetData CMSME 01 start ''");
  EXPECT_EQ(F("TE005").AsString().ToUtf8(), department);
  // The remark from the common phrases.
  lookups.Calls.clear();
  lookups.Phrase = u(u8"调岗");
  renderer_->Focus(*host_, form_->edTE006->InstanceId());
  TTestRenderer::Round();
  Key(platform::VK_F1 + 1);
  EXPECT_EQ(lookups.Calls, std::vector<std::string>{"GetPhrase2"});
  EXPECT_EQ(F("TE006").AsString(), A(u8"调岗"));
  form_->DoCancel(false);
}

TEST_P(SlipForm, TheChecksBeforeASlipIsPosted) {
  // An employee who has left: a change after the leaving date warns.
  const std::string left = server_->FirstRow("SELECT MV001 FROM CMSMV WHERE MV012 <> '' ORDER BY MV001");
  const std::string leftOn = server_->FirstRow("SELECT MV012 FROM CMSMV WHERE MV001 = '" + left + "'");
  ASSERT_FALSE(left.empty());
  const std::string later = std::to_string(std::stoi(leftOn.substr(0, 4)) + 1) + "0315";
  Open("admin");
  form_->KeepOnAdd = false;
  for (const char* answer : {"Cancel", "OK"}) {
    SCOPED_TRACE(answer);
    {
      auto quiet = Script();
      if (form_->EditState == esBrowse) ASSERT_TRUE(Key(VK_F5));
      Enter(form_->edTE001, left);
      Enter(form_->edTE002, later);
      ChooseItem("0007");
      Enter(form_->edTE005, "N");
    }
    auto script = Script();
    script.Answer(answer);
    Key(VK_F12);
    ASSERT_GE(script.Shown().size(), 1u);
    EXPECT_TRUE(Says(script.Shown()[0], "W/100056")) << script.Shown()[0].Text.ToUtf8();
    EXPECT_EQ(form_->EditState, std::string(answer) == "OK" ? esBrowse : esInsert);
  }
  EXPECT_EQ(Row(left, later, "0007", "TE005"), "N");

  // An approved slip of the same employee and item on a later date: the
  // slip is refused.
  const std::string approved = server_->FirstRow(
      "SELECT TE001 || '|' || TE003 || '|' || TE002 FROM PALTE WHERE TE010 = 'Y' AND TE003 IN ('0002', '0004', "
      "'0005', '0006') ORDER BY TE002 DESC");
  ASSERT_FALSE(approved.empty());
  const std::string who = approved.substr(0, approved.find('|'));
  const std::string item = approved.substr(approved.find('|') + 1, 4);
  const std::string when = approved.substr(approved.rfind('|') + 1);
  const std::string after = item == "0006"   ? std::string("1")
                            : item == "0002" ? server_->FirstRow("SELECT ME001 FROM CMSME ORDER BY ME001")
                            : item == "0004" ? server_->FirstRow("SELECT MJ001 FROM CMSMJ ORDER BY MJ001")
                                             : server_->FirstRow("SELECT MH001 FROM PALMH ORDER BY MH001");
  {
    auto quiet = Script();
    ASSERT_TRUE(Key(VK_F5));
    Enter(form_->edTE001, who);
    // A year before the approved slip: not after it.
    Enter(form_->edTE002, std::to_string(std::stoi(when.substr(0, 4)) - 1) + when.substr(4));
    ChooseItem(item.c_str());
    Enter(form_->edTE005, after);
  }
  auto script = Script();
  script.Answer("OK");
  Key(VK_F12);
  ASSERT_GE(script.Shown().size(), 1u);
  bool refused = false;
  for (const auto& shown : script.Shown()) refused = refused || Says(shown, "E/100222");
  EXPECT_TRUE(refused);
  EXPECT_EQ(form_->EditState, esInsert) << "the slip stays on the screen";
  form_->DoCancel(false);
}

TEST_P(SlipForm, ASlipIsChangedDeletedAndCancelledAndTheChangeDateCarriedOver) {
  const std::string employee = Employee(4);
  Open("admin");
  ASSERT_TRUE(form_->KeepOnAdd);
  {
    auto script = Script();
    ASSERT_TRUE(Key(VK_F5));
    Enter(form_->edTE001, employee);
    Enter(form_->edTE002, "20260410");
    ChooseItem("0009");
    Enter(form_->edTE005, "Y");
    Key(VK_F12);
    // KeepOnAdd: the next slip starts with the same change date.
    EXPECT_EQ(form_->EditState, esInsert);
    EXPECT_EQ(F("TE002").AsString(), AnsiString("20260410"));
    EXPECT_TRUE(F("TE001").AsString().IsEmpty());
    Key(platform::VK_ESCAPE);  // nothing typed: no question
    EXPECT_EQ(form_->EditState, esBrowse);
    EXPECT_TRUE(script.Shown().empty());
  }
  form_->OpenMainData(&Main(), AnsiString::FromUtf8("PALTE.TE001='" + employee + "' AND PALTE.TE002='20260410'"), "");
  ASSERT_EQ(Main().RecordCount(), 1);
  // F7 changes the remark; the key fields cannot be changed meanwhile.
  ASSERT_TRUE(Key(VK_F7));
  ASSERT_EQ(form_->EditState, esEdit);
  EXPECT_EQ(form_->ActiveControl(), form_->edTE005);
  EXPECT_FALSE(form_->edTE001->Enabled());
  EXPECT_FALSE(form_->edTE002->Enabled());
  EXPECT_FALSE(form_->cboTE003->Enabled()) << "a key field chosen from a list is fixed as well";
  Enter(form_->edTE006, u(u8"补登"));
  EXPECT_EQ(form_->EditState, esBrowse);
  EXPECT_EQ(Row(employee, "20260410", "0009", "TE006, MODIFIER"), u(u8"补登") + "|admin");
  // Esc after a change asks; declining keeps the change on the screen.
  ASSERT_TRUE(Key(VK_F7));
  renderer_->Type(*host_, form_->edTE006->InstanceId(), "x");
  {
    auto script = Script();
    script.Answer("Cancel");
    Key(platform::VK_ESCAPE);
    EXPECT_EQ(form_->EditState, esEdit);
  }
  {
    auto script = Script();
    script.Answer("OK");
    Key(platform::VK_ESCAPE);
    EXPECT_EQ(form_->EditState, esBrowse);
  }
  EXPECT_EQ(Row(employee, "20260410", "0009", "TE006"), u(u8"补登"));
  // F8 deletes after the question.
  {
    auto script = Script();
    script.Answer("OK");
    ASSERT_TRUE(Key(VK_F8));
  }
  EXPECT_EQ(Row(employee, "20260410", "0009", "TE001"), "");
}

// Typing into a field while browsing changes nothing: neither the record on
// the screen nor, with the next move or save, the stored slip. Only F7 edits,
// with its rights (the viewer has none).
TEST_P(SlipForm, TypingWhileBrowsingChangesNothing) {
  Open("viewer");
  ASSERT_FALSE(Main().IsEmpty());
  Main().First();
  const std::string employee = F("TE001").AsString().ToUtf8();
  const std::string date = F("TE002").AsString().ToUtf8();
  const std::string item = F("TE003").AsString().ToUtf8();
  const std::string stored = Row(employee, date, item.c_str(), "TE006");
  const AnsiString shown = F("TE006").AsString();
  form_->pgHead->SetActivePage(form_->tbsHead1);
  TTestRenderer::Round();
  if (renderer_->Focus(*host_, form_->edTE006->InstanceId())) {
    TTestRenderer::Round();
    renderer_->Type(*host_, form_->edTE006->InstanceId(), "typed while browsing");
    TTestRenderer::Round();
  }
  EXPECT_EQ(form_->EditState, esBrowse);
  EXPECT_EQ(Main().State(), platform::TDataSetState::dsBrowse);
  EXPECT_EQ(F("TE006").AsString(), shown);
  Key(VK_F12);
  Main().Next();
  TTestRenderer::Round();
  EXPECT_EQ(Row(employee, date, item.c_str(), "TE006"), stored);
}

// Refresh reads the slips from the current one onwards in the order of the
// whole key (employee, change date, change item), not only the current
// employee's slips of that date.
TEST_P(SlipForm, RefreshPagesFromTheCurrentSlipOnwardsByTheWholeKey) {
  Open("admin");
  ASSERT_GT(Main().RecordCount(), 3);
  Main().First();
  Main().Next();
  Main().Next();
  const std::string e = F("TE001").AsString().ToUtf8(), d = F("TE002").AsString().ToUtf8(),
                    i = F("TE003").AsString().ToUtf8();
  form_->btnReFreshClick(nullptr);
  TTestRenderer::Round();
  EXPECT_EQ(F("TE001").AsString().ToUtf8() + F("TE002").AsString().ToUtf8() + F("TE003").AsString().ToUtf8(),
            e + d + i) << "the current slip comes first";
  const std::string onwards = server_->FirstRow(
      "SELECT count(*) FROM PALTE WHERE TE001 > '" + e + "' OR (TE001 = '" + e + "' AND TE002 > '" + d +
      "') OR (TE001 = '" + e + "' AND TE002 = '" + d + "' AND TE003 >= '" + i + "')");
  EXPECT_GT(std::stoi(onwards), 1);
  EXPECT_EQ(std::to_string(form_->BaseModule()->TotalRecordCount), onwards);
}

// A change item chosen before the employee follows the employee: the value
// before the change is the employee's, and a duplicate slip is refused when
// the employee comes last.
TEST_P(SlipForm, AnItemChosenBeforeTheEmployeeFollowsTheEmployee) {
  const std::string employee = Employee(5);
  const std::string position = Employee(5, "MV005");
  const std::string other = server_->FirstRow("SELECT MJ001 FROM CMSMJ WHERE MJ001 <> '" + position + "' ORDER BY MJ001");
  Open("admin");
  form_->KeepOnAdd = false;
  {
    auto script = Script();
    ASSERT_TRUE(Key(VK_F5));
    Enter(form_->edTE002, "20260301");
    ChooseItem("0004");
    Enter(form_->edTE001, employee);
    EXPECT_EQ(F("TE004").AsString().ToUtf8(), position);
    Enter(form_->edTE005, other);
    ASSERT_TRUE(Key(VK_F12));
    ASSERT_EQ(form_->EditState, esBrowse);
  }
  EXPECT_EQ(Row(employee, "20260301", "0004", "TE004"), position);
  {
    auto quiet = Script();
    ASSERT_TRUE(Key(VK_F5));
    Enter(form_->edTE002, "20260301");
    ChooseItem("0004");
  }
  {
    auto script = Script();
    script.Answer("OK");
    Enter(form_->edTE001, employee);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_TRUE(Says(script.Shown()[0], "E/000002")) << script.Shown()[0].Text.ToUtf8();
  }
  EXPECT_TRUE(F("TE001").AsString().IsEmpty());
  auto quiet = Script();
  form_->DoCancel(false);
}

TEST_P(SlipForm, TheOpenModesOfTheHost) {
  const std::string employee = Employee(5);
  // Mode 1: a new slip as soon as the form is shown.
  Open("admin", 1);
  EXPECT_EQ(form_->EditState, esInsert);
  CloseProgram();

  // Mode 7: a slip preset with the host's values, closed after the save.
  const std::string department = server_->FirstRow("SELECT ME001 FROM CMSME ORDER BY ME001");
  Variant values = platform::VarArrayCreate({0, 1, 0, 1}, platform::varVariant);
  values.PutElement({0, 0}, Variant("TE001"));
  values.PutElement({1, 0}, Variant(AnsiString::FromUtf8(employee)));
  values.PutElement({0, 1}, Variant("TE002"));
  values.PutElement({1, 1}, Variant("20260501"));
  Open("admin", 7, values);
  ASSERT_EQ(form_->EditState, esInsert);
  EXPECT_EQ(F("TE001").AsString().ToUtf8(), employee);
  {
    auto script = Script();
    ChooseItem("0002");
    Enter(form_->edTE005, department);
    Key(VK_F12);
    EXPECT_TRUE(script.Shown().empty());
  }
  TTestRenderer::Round();
  EXPECT_TRUE(controller_->IsClosed());
  EXPECT_EQ(controller_->ResultCode, 1);
  EXPECT_EQ(Row(employee, "20260501", "0002", "TE005"), department);

  // Mode 11: slips imported from the host's document, the form closes.
  const std::string xml = "<dataimport headfields=\"TE001|TE002|TE003|TE005|TE006\" bodyfields=\"\">"
                          "<rec><head><row TE001=\"" + employee + "\" TE002=\"2026/05/02\" TE003=\"0007\" TE005=\"N\" TE006=\"import\"/></head></rec>"
                          "<rec><head><row TE001=\"" + employee + "\" TE002=\"2026/05/03\" TE003=\"0009\" TE005=\"Y\"/></head></rec>"
                          "</dataimport>";
  {
    auto script = Script();
    Open("admin", 13, Variant(), AnsiString::FromUtf8(xml));
    TTestRenderer::Round();
  }
  EXPECT_TRUE(controller_->IsClosed());
  EXPECT_EQ(Row(employee, "20260502", "0007", "TE005, TE006"), "N|import");
  EXPECT_EQ(Row(employee, "20260503", "0009", "TE005"), "Y");
}

// The query form opens the slips of one employee in a date range, newest
// first, and Refresh keeps that condition.
TEST_P(SlipForm, AQueryOpensTheSlipsOfOneEmployeeInADateRangeNewestFirst) {
  const std::string employee =
      server_->FirstRow("SELECT TE001 FROM PALTE GROUP BY TE001 ORDER BY count(*) DESC, TE001 LIMIT 1");
  const std::string from = server_->FirstRow("SELECT TE002 FROM PALTE WHERE TE001 = '" + employee +
                                             "' ORDER BY TE002 LIMIT 1 OFFSET 1");
  const std::string to = server_->FirstRow("SELECT max(TE002) FROM PALTE WHERE TE001 = '" + employee + "'");
  const std::string range = " FROM PALTE WHERE TE001 = '" + employee + "' AND TE002 >= '" + from +
                            "' AND TE002 <= '" + to + "'";
  const int expected = std::stoi(server_->FirstRow("SELECT count(*)" + range));
  ASSERT_GT(expected, 0);
  ASSERT_LT(expected, std::stoi(server_->FirstRow("SELECT count(*) FROM PALTE")));
  Open("admin");
  auto script = Script();
  ASSERT_TRUE(Query([&](kv::TQBEForm& q) {
    q.ExtPageControl1->SetActivePage(q.TabSheet2);
    AddLine(q, "TE001", kv::TAdvancedOperator::aoEqual, employee);
    AddLine(q, "TE002", kv::TAdvancedOperator::aoGreaterEqual, from);
    AddLine(q, "TE002", kv::TAdvancedOperator::aoLessEqual, to);
    q.ListBox1->SetItemIndex(FieldLine(q, "TE002"));
    q.SpeedButton1Click(nullptr);
    q.ListBox2->SetChecked(0, true);
  }));
  EXPECT_TRUE(script.Shown().empty());
  EXPECT_EQ(form_->EditState, esBrowse);
  EXPECT_EQ(form_->pgHead->ActivePage(), form_->tbsBrowse);
  const auto check = [&](const char* when, bool all) {
    SCOPED_TRACE(when);
    if (all) {
      EXPECT_EQ(Main().RecordCount(), expected);
      EXPECT_EQ(form_->BaseModule()->TotalRecordCount, expected);
    }
    EXPECT_GT(Main().RecordCount(), 0);
    std::string last = "99999999";
    for (Main().First(); !Main().Eof(); Main().Next()) {
      EXPECT_EQ(F("TE001").AsString().ToUtf8(), employee);
      const std::string date = F("TE002").AsString().ToUtf8();
      EXPECT_GE(date, from);
      EXPECT_LE(date, to);
      EXPECT_LE(date, last) << "newest first";
      last = date;
    }
  };
  check("after the query", true);
  // Refresh pages on from the current slip, within the query's condition.
  Main().First();
  form_->btnReFreshClick(nullptr);
  TTestRenderer::Round();
  check("after Refresh", false);
}

// A value that is not one of its field's type is refused with a message:
// the query form stays open with the value as typed, nothing is opened,
// and Cancel leaves the slips as they were. The slip's grid page offers no
// numeric field, so the number goes to the system column FLAG on the
// advanced page (the grid's IN list: query/tests/QBEFormTest.cpp).
TEST_P(SlipForm, AnInjectionTypedAsANumberIsRefusedAndNothingOpens) {
  Open("admin");
  const int before = Main().RecordCount();
  ASSERT_GT(before, 0);
  const std::string first = F("TE001").AsString().ToUtf8() + F("TE002").AsString().ToUtf8();
  auto script = Script();
  script.Answer("OK");
  bool keptOpen = false;
  renderer_->WhenShown = [&](const platform::FormSnapshot& shot) {
    kv::TQBEForm* q = QueryForm();
    if (!q || shot.FormId != q->InstanceId()) return;
    q->ExtPageControl1->SetActivePage(q->TabSheet2);
    AddLine(*q, "FLAG", kv::TAdvancedOperator::aoEqual, "5) or (1=1");
    keptOpen = q->Visible() && q->cboValue->Text() == "5) or (1=1";
    renderer_->Click(*host_, q->BBCancel->InstanceId());
  };
  EXPECT_FALSE(form_->DoQuery());
  renderer_->WhenShown = nullptr;
  TTestRenderer::Round();
  ASSERT_EQ(script.Shown().size(), 1u);
  EXPECT_EQ(script.Shown()[0].Type, platform::mtError);
  EXPECT_TRUE(keptOpen) << "nothing lost";
  kv::TQBEForm* q = QueryForm();
  ASSERT_NE(q, nullptr);
  EXPECT_TRUE(q->Memo1->Text().IsEmpty());
  EXPECT_EQ(Main().RecordCount(), before);
  Main().First();
  EXPECT_EQ(F("TE001").AsString().ToUtf8() + F("TE002").AsString().ToUtf8(), first);
}

// A clerk's query kept as a scheme: saved from the query form under a
// name (the name dialog), listed in the panel and the query button's menu,
// recalled from the menu after the program was closed and opened again,
// renamed in the panel's list and deleted; the server keeps each step.
TEST_P(SlipForm, AQuerySavedAsASchemeIsRecalledRenamedAndDeleted) {
  const std::string employee =
      server_->FirstRow("SELECT TE001 FROM PALTE GROUP BY TE001 ORDER BY count(*) DESC, TE001 LIMIT 1");
  const int expected = std::stoi(server_->FirstRow("SELECT count(*) FROM PALTE WHERE TE001 = '" + employee + "'"));
  const auto utf8 = [](const char8_t* text) { return std::string(reinterpret_cast<const char*>(text)); };
  const AnsiString name = AnsiString::FromUtf8(utf8(u8"本月离职"));
  const AnsiString renamed = AnsiString::FromUtf8(utf8(u8"一名员工"));
  const auto schemes = [&] {
    return server_->FirstRow("SELECT count(*) FROM DOCUS WHERE CREATOR = 'admin' AND PROGRAMME = 'VORN21'");
  };
  Open("admin");
  EXPECT_EQ(form_->btnQuery->Style(), platform::tbsButton) << "no scheme, no arrow";
  auto script = Script();
  // Input given from the renderer's callback is queued: the name dialog is
  // answered when it shows, and OK of the query form follows its close.
  renderer_->WhenShown = [&](const platform::FormSnapshot& shot) {
    kv::TQBEForm* q = QueryForm();
    if (q && shot.FormId == q->InstanceId()) {
      q->ExtPageControl1->SetActivePage(q->TabSheet2);
      AddLine(*q, "TE001", kv::TAdvancedOperator::aoEqual, employee);
      renderer_->Click(*host_, q->btnInsert->InstanceId());
      return;
    }
    for (int i = 0; q && i < q->ComponentCount(); ++i) {
      auto* dialog = dynamic_cast<kv::TfrmDocuCondition*>(q->Components(i));
      if (!dialog || shot.FormId != dialog->InstanceId()) continue;
      EXPECT_EQ(dialog->Caption(), form_->Caption());
      renderer_->Type(*host_, dialog->edConName->InstanceId(), utf8(u8"本月离职"));
      renderer_->Click(*host_, dialog->btnOk->InstanceId());
      renderer_->Click(*host_, q->BBOK->InstanceId());
    }
  };
  ASSERT_TRUE(form_->DoQuery());
  renderer_->WhenShown = nullptr;
  TTestRenderer::Round();
  kv::TQBEForm* listed = QueryForm();
  ASSERT_NE(listed, nullptr);
  ASSERT_EQ(listed->lstCondition->Items()->Count(), 1);
  EXPECT_EQ(listed->lstCondition->Items()->Items(0)->Caption(), name);
  EXPECT_TRUE(script.Shown().empty());
  EXPECT_EQ(schemes(), "1");
  EXPECT_EQ(Main().RecordCount(), expected);
  ASSERT_EQ(form_->btnQuery->Style(), platform::tbsDropDown);
  ASSERT_EQ(form_->mnCondition->Items()->Count(), 1);

  // Another day: the program opens with every slip, the scheme from the menu.
  Open("admin");
  ASSERT_GT(Main().RecordCount(), expected);
  ASSERT_EQ(form_->mnCondition->Items()->Count(), 1);
  platform::TMenuItem* item = form_->mnCondition->Items()->Items(0);
  EXPECT_EQ(item->Caption(), name);
  platform::RenderInput choose;
  choose.Kind = platform::TRenderInputKind::Menu;
  choose.TargetId = item->InstanceId();
  ASSERT_TRUE(host_->Apply(choose));
  TTestRenderer::Round();
  EXPECT_EQ(Main().RecordCount(), expected);
  EXPECT_EQ(form_->pgHead->ActivePage(), form_->tbsBrowse);
  for (Main().First(); !Main().Eof(); Main().Next()) EXPECT_EQ(F("TE001").AsString().ToUtf8(), employee);

  // Renamed in the panel's list of the query form: the server, the list and
  // the menu follow; a name of 21 bytes is refused with its message and
  // changes nothing. Then deleted after the question: the list, the menu and
  // the arrow go.
  bool panelDone = false;
  renderer_->WhenShown = [&](const platform::FormSnapshot& shot) {
    kv::TQBEForm* q = QueryForm();
    if (!q || shot.FormId != q->InstanceId()) return;
    ASSERT_EQ(q->lstCondition->Items()->Count(), 1);
    script.Answer("OK");
    EXPECT_TRUE(q->lstCondition->UserEditCaption(0, AnsiString(std::string(21, 'n').c_str())));
    EXPECT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(q->lstCondition->Items()->Items(0)->Caption(), name);
    EXPECT_TRUE(q->lstCondition->UserEditCaption(0, renamed));
    EXPECT_EQ(q->lstCondition->Items()->Items(0)->Caption(), renamed);
    EXPECT_EQ(form_->mnCondition->Items()->Items(0)->Caption(), renamed);
    EXPECT_EQ(server_->FirstRow("SELECT NCONDITION FROM DOCUS WHERE CREATOR = 'admin' AND PROGRAMME = 'VORN21'"),
              utf8(u8"一名员工"));
    script.Answer("Yes");
    EXPECT_TRUE(q->lstCondition->UserSelectItem(0));
    q->btnDeleteClick(nullptr);
    EXPECT_EQ(schemes(), "0");
    EXPECT_EQ(q->lstCondition->Items()->Count(), 0);
    panelDone = true;
    renderer_->Click(*host_, q->BBCancel->InstanceId());
  };
  EXPECT_FALSE(form_->DoQuery()) << "cancelled";
  renderer_->WhenShown = nullptr;
  TTestRenderer::Round();
  EXPECT_TRUE(panelDone);
  EXPECT_EQ(form_->mnCondition->Items()->Count(), 0);
  EXPECT_EQ(form_->btnQuery->Style(), platform::tbsButton);
}

INSTANTIATE_TEST_SUITE_P(Engines, SlipForm, ::testing::Values(TDemoEngine::Sqlite, TDemoEngine::Postgres), EngineName);

}  // namespace
}  // namespace kv

