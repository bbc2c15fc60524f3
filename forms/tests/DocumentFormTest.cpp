// The single-table and master/detail program forms headless, against the
// real application server in this process on the test demo company: the
// document program DOC01 opened through the controller as the host opens
// it, on the master/detail form (TfrmDoc01) and on the single-table form
// (TfrmDoc01Single). Keys and typing go through the render interface;
// coded-message dialogs are answered by script; what a save wrote is read
// back from the database.
#include <functional>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "testing/ServerManager.h"
#include "DocumentForm.h"
#include "testing/TestRenderer.h"
#include "controls/FDBGrid.h"
#include "testing/DemoServer.h"
#include "forms/KVConfirmDate.h"
#include "forms/OptionsDialog.h"
#include "forms/SetJXInfo.h"
#include "kernel/DLLMTCtrller.h"
#include "kernel/TransManagerC.h"
#include "kernel/UserDefINI.h"
#include "platform/core/Automation.h"
#include "platform/core/DateTime.h"
#include "platform/core/DispatchTable.h"
#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"
#include "testing/TestSupport.h"
#include "platform/core/VarArray.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/SocketConnection.h"
#include "platform/ui/Application.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Render.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBar.h"
#include "util/LibStrs.h"
#include "platform/ui/Grids.h"
#include "workflow/JXInfoForm.h"

namespace kv::doctest {

using doc01::TfrmDoc01;
using doc01::TfrmDoc01Single;
using platform::AnsiString;
using platform::ScopedDialogScript;
using platform::TClientDataSet;
using platform::TDataSetState;
using platform::Variant;
using platform::Word;
using platform::testing::A;

// Reinterprets the bytes of a u8 literal as a plain std::string without re-encoding, so expected
// captions compare directly with the UTF-8 strings that ToUtf8() returns from menu items and
// message texts.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }
using platform::rendertest::TTestRenderer;
using kv::testing::TDemoEngine;
using kv::testing::TDemoServer;

using platform::VK_F5;
using platform::VK_F7;
using platform::VK_F8;
using platform::VK_F12;
// The shift state with Ctrl alone. Ctrl+Tab and Ctrl+PageDown walk the header pages, Ctrl+Down
// moves into the body grid and Ctrl+Delete removes a body row, so most navigation in these tests
// goes through this value.
constexpr platform::TShiftState kCtrl{platform::ssCtrl};

// The host's look-up service as far as the forms use it here: the
// calculator, answering a scripted result.
class TLookupService : public platform::Dispatchable<TLookupService> {
 public:
  // The dispatch table is a function-local static, so it is built on the first call and every
  // later call returns the same table. It exposes only GetCalcValue under the dispatch name the
  // forms look up.
  static const platform::DispatchTable<TLookupService>& AutomationMembers() {
    static const auto table =
        platform::DispatchTable<TLookupService>("F2Window").Method("GetCalcValue", &TLookupService::GetCalcValue);
    return table;
  }
  // Ignores the expression when answering. Each call bumps Calls, keeps the expression as text and
  // returns Answer. A test can therefore tell whether the calculator ran at all (Calls) and with
  // which field value it ran (Expressions), while the value written back is always the scripted
  // one. The handle argument is not read.
  Variant GetCalcValue(Variant& expression, const Variant& handle) {
    ++Calls;
    Expressions.push_back(platform::VarToStr(expression));
    return Variant(Answer);
  }
  // The tests for '+' and '*' expect TH004 to become exactly this text. The tool-button test sets
  // it to "25" before clicking.
  AnsiString Answer = "42";
  int Calls = 0;
  std::vector<AnsiString> Expressions;
};

using TServerManager = kv::testing::TServerManager<TLookupService>;

// The host's manager as far as printing goes: records the work handed to
// ExecWork and answers a code.
class TPrintManager : public platform::Dispatchable<TPrintManager> {
 public:
  // Built once like the look-up service's table. The only member it exposes is ExecWork, which is
  // the one call the print path makes on the manager.
  static const platform::DispatchTable<TPrintManager>& AutomationMembers() {
    static const auto table =
        platform::DispatchTable<TPrintManager>("HaldenWorkCenter.Manager").Method("ExecWork", &TPrintManager::ExecWork);
    return table;
  }
  // Appends caller and work in call order, so a test reads back() for the latest print and the
  // whole vector for a batch. Answer is returned as the host's code: 0 lets DoPrint report
  // success, while the -1 set near the end of the print test makes DoPrint return false.
  Variant ExecWork(Variant& caller, const Variant&, Variant& work, const Variant&, Variant&) {
    Callers.push_back(caller);
    Works.push_back(work);
    return Variant(Answer);
  }
  int Answer = 0;
  std::vector<Variant> Callers, Works;
};

// The options dialog as a program module installs it, answering by script.
struct TOptionsScript {
  // Counts how many times the installed dialog ran. Each case resets the whole struct, so every
  // case expects exactly 1.
  int Shown = 0;
  // False plays the user cancelling: RunScriptedOptions then leaves the form's choice untouched
  // and returns false.
  bool Ok = true;
  // Copied into the form's choice only when Ok is true. The form applies whatever the choice then
  // holds.
  TOptionsChoice Choice;
};
// Global because the installed hook is a plain function pointer with no room for state. Each case
// of the options test resets it with TOptionsScript{} before clicking.
TOptionsScript gOptions;
// On Cancel, choice keeps the values the form passed in and the false result tells the form to
// apply nothing. The options test checks this through its "cancelled" case, where every setting
// stays as it was.
bool RunScriptedOptions(TfrmBase&, TOptionsChoice& choice) {
  ++gOptions.Shown;
  if (gOptions.Ok) choice = gOptions.Choice;
  return gOptions.Ok;
}

// A fresh demo company and its in-process server for every test, so that
// no test sees the documents another one saved.
class DocumentForm : public ::testing::TestWithParam<TDemoEngine> {
 protected:
  // A Postgres run needs a configured database, so it is skipped when none is available. The
  // folder is created before the server because the server lives in it. The registry entry and the
  // ini written afterwards point the client side at that folder's client subfolder and at the
  // local server's address and port, so the controller finds its module and its connection
  // settings there.
  void SetUp() override {
    if (GetParam() == TDemoEngine::Postgres && !TDemoServer::PostgresAvailable())
      GTEST_SKIP() << "CORVANE_PG_URL is not set";
    folder_ = std::make_unique<platform::testing::TempFolder>();
    server_ = std::make_unique<TDemoServer>(folder_->Path(), 3, GetParam());
    folder_->WriteRegistry("[Software\\KVT\\Corvane]\nClientPath=" + folder_->Path() + "/client\n");
    folder_->Write("client/CorvaneC.ini", "[Server Information]\r\nComputerName=127.0.0.1\r\nServerPort=211\r\n");
  }
  // The order matters. The program is closed while the controller and server still exist. The
  // options hook is cleared so the next test starts without a dialog, which the options test
  // relies on. The application is reset before the server goes, and the server is released before
  // the temporary folder it keeps its data in.
  void TearDown() override {
    CloseProgram();
    InstallOptionsDialog(nullptr);
    platform::Application().Reset();
    server_.reset();
    folder_.reset();
  }

  // Logs the user in and opens the document program as the host does:
  // the host's action (0 browse, 1 add, 7 add with values, 13 import) with
  // its parameter, the condition when given, then the form shown.
  template <typename Form>
  Form* Open(const char* user = "admin", int action = 0, const Variant& param = Variant(),
             const AnsiString& condition = AnsiString()) {
    // Closes any open program first, so a test may call Open again, for example once per table
    // case, and always gets a fresh controller and form. The user must be logged in on the server
    // before the controller opens with that user.
    CloseProgram();
    EXPECT_TRUE(server_->LogIn(user));
    kv::RegisterProgramForm<Form>();
    // A new manager for each open, bound to the user and the document program. Tests read its
    // Lookups and PictureRequests afterwards, so it must outlive the form and is released only in
    // CloseProgram.
    manager_ = std::make_shared<TServerManager>(user, testing::kDocumentProgram);
    controller_ = std::make_unique<TDLLMTCtrller>();
    controller_->Manager = Variant(std::static_pointer_cast<platform::AutoObject>(manager_));
    controller_->ModulePath = AnsiString::FromUtf8(folder_->Path() + "/client/C_PKG/Doc01C.so");
    // The open array the host passes: user, company code, a second text, a zero and an empty text.
    // Every open in these tests expects the result code 0.
    EXPECT_EQ(controller_->Open(platform::VarArrayOf({Variant(AnsiString(user)), Variant(AnsiString("DEMO")),
                                                      Variant(AnsiString("demo")), Variant(0), Variant(AnsiString())})),
              0);
    // The action with all rights is set before the condition and before the form is shown. This
    // order matters because the show step acts on the action: mode 1 starts a new document, 7
    // fills the host's values, 13 imports and closes.
    EXPECT_EQ(controller_->SetAction(action, platform::kAllRights, param), 0);
    if (!condition.IsEmpty()) {
      // The condition goes in as the second element of a two-element array whose first element is
      // empty. An empty condition is not sent at all, so the form uses its default list.
      EXPECT_EQ(controller_->SetCondition(platform::VarArrayOf({Variant(), Variant(condition)})), 0);
    }
    // The renderer and host are made before SetVisible(-1) so the form renders into them from its
    // first frame. One Round lets queued work from showing finish, such as a mode-1 insert or an
    // import that closes the form.
    renderer_ = std::make_unique<TTestRenderer>();
    host_ = std::make_unique<platform::TRenderHost>(*renderer_);
    controller_->SetVisible(-1);
    TTestRenderer::Round();
    form_ = dynamic_cast<TfrmSingle*>(controller_->Form());
    // Null when the controller has no form or the form is of another class. form_ is set from the
    // same form either way, so helpers such as Main() still act on what the controller shows.
    return dynamic_cast<Form*>(form_);
  }
  TfrmDoc01* OpenDocuments(const char* user = "admin") {
    // Wraps Open with an EXPECT, so a failed open is reported even in tests that go on without
    // checking the pointer.
    TfrmDoc01* form = Open<TfrmDoc01>(user);
    EXPECT_NE(form, nullptr);
    return form;
  }

  void CloseProgram() {
    // The render host and renderer are dropped before the form is closed, so closing renders
    // nothing into them. CloseForm(1) runs before the controller is destroyed. Calling this with
    // nothing open is harmless because every step checks or resets.
    host_.reset();
    renderer_.reset();
    if (controller_) {
      controller_->CloseForm(1);
      controller_.reset();
    }
    form_ = nullptr;
    manager_.reset();
  }

  // Whether the form is gone (closed and released) or hidden.
  bool FormClosed() {
    // Runs queued work first, because closing after a save in modes 7 and 13 happens through the
    // message queue. Released and merely hidden both count as closed.
    TTestRenderer::Round();
    return !controller_->Form() || !dynamic_cast<platform::TCustomForm*>(controller_->Form())->Visible();
  }

  // Requires an open form. Every later helper that reads fields goes through this data set.
  TClientDataSet& Main() { return *form_->MainDataSet(); }
  // Only meaningful on the master/detail form: on the single-table form the cast yields null.
  TClientDataSet& Body() { return *dynamic_cast<TfrmDouble*>(form_)->BodyDataSet(); }
  bool Key(Word key, platform::TShiftState shift = {}) {
    // Delivers the key to the form's instance, then runs a Round so dialogs, page switches and
    // focus changes caused by the key are settled before the test asserts. The result tells
    // whether the renderer accepted the key, not whether the form acted on it.
    bool delivered = renderer_->Key(*host_, form_->InstanceId(), key, shift);
    TTestRenderer::Round();
    return delivered;
  }
  // Characters typed where the focus is.
  bool Chars(const char* text) {
    // Stops at the first character that is not delivered and returns false without running a
    // Round. "\r" sends Enter as a character, which is how these tests press Enter inside edits.
    for (const char* c = text; *c; ++c)
      if (!renderer_->Char(*host_, form_->InstanceId(), *c)) return false;
    TTestRenderer::Round();
    return true;
  }
  bool Type(const char* control, const char8_t* utf8) {
    // A missing name, or a component that is not a control such as a menu item, gives false before
    // anything is typed. The text is handed over as UTF-8.
    auto* c = dynamic_cast<platform::TControl*>(form_->FindComponent(control));
    if (!c) return false;
    bool delivered = renderer_->Type(*host_, c->InstanceId(), reinterpret_cast<const char*>(utf8));
    TTestRenderer::Round();
    return delivered;
  }
  bool Focus(const char* control) {
    // Same lookup as Type. Focusing goes through the renderer, so the form's own focus handling
    // runs as if the user clicked.
    auto* c = dynamic_cast<platform::TControl*>(form_->FindComponent(control));
    if (!c) return false;
    bool delivered = renderer_->Focus(*host_, c->InstanceId());
    TTestRenderer::Round();
    return delivered;
  }
  platform::TComponent* Find(const char* name) { return form_->FindComponent(name); }
  // Compares by identity with ActiveControl. A name that does not exist gives a null Find, so this
  // is true only when nothing is active.
  bool Focused(const char* name) { return form_->ActiveControl() == Find(name); }
  bool Enabled(const char* name) {
    auto* c = Find(name);
    // Menu items are not controls, so they are checked through their own Enabled. Any other name,
    // including a misspelt one, fails the test instead of silently reading as disabled.
    if (auto* control = dynamic_cast<platform::TControl*>(c)) return control->Enabled();
    if (auto* item = dynamic_cast<platform::TMenuItem*>(c)) return item->Enabled();
    ADD_FAILURE() << "no component " << name;
    return false;
  }
  // Panel 0 shows the edit mode, panel 2 the label of what is being counted and panel 3 the
  // position as "current/total". For example, "1/2" means the first of the demo company's two
  // documents.
  AnsiString Panel(int i) { return form_->StatusBar1->Panels()->Items(i)->Text(); }
  AnsiString Text(const char* field) { return Main().FieldByName(field).AsString(); }
  ScopedDialogScript Script() {
    return ScopedDialogScript([](const AnsiString& failure) { ADD_FAILURE() << failure; });
  }
  static bool Shows(const platform::TShownDialog& dialog, const char8_t* text) {
    // Pos returns 0 when the text is absent. The expected text is converted with A before
    // searching, so both sides are in the same string type.
    return dialog.Text.Pos(A(text)) != 0;
  }
  // Returns the first row's columns joined by '|', as the expectations such as "20251210|two
  // rows|admin" show. Tests also pass UPDATE, DELETE and INSERT statements through it and ignore
  // the result.
  std::string Row(const std::string& sql) { return server_->FirstRow(sql); }
  // The argument is a table name optionally followed by a WHERE clause, for example "DOCTH WHERE
  // TH001 = 'A001'".
  int Rows(const std::string& where) { return server_->CountRows(where); }

  // A new document typed into the header pages (number, date, note), with
  // its body rows (item, quantity) entered through the body grid; not
  // saved.
  void EnterDocument(const char* number, const char* note, std::initializer_list<std::pair<const char*, const char*>> rows) {
    // F5 must leave the form in insert before anything is typed. Otherwise the typing would go to
    // a browse record, which takes no input.
    ASSERT_TRUE(Key(VK_F5));
    ASSERT_EQ(form_->EditState, esInsert);
    // An empty number leaves TH001 as the new record has it, which is how the numbering tests let
    // the server choose.
    if (*number) {
      ASSERT_TRUE(Type("edTH001", reinterpret_cast<const char8_t*>(number)));
    }
    ASSERT_TRUE(Type("edTH002", u8"20251210"));
    // The first Ctrl+Tab goes to the note page. The second one wraps back to page 0, because while
    // editing Ctrl+Tab on the last edit page returns to the first page, which the next assertion
    // checks.
    ASSERT_TRUE(Key(platform::VK_TAB, kCtrl));
    ASSERT_TRUE(Type("edTH003", reinterpret_cast<const char8_t*>(note)));
    ASSERT_TRUE(Key(platform::VK_TAB, kCtrl));
    ASSERT_EQ(form_->pgHead->ActivePageIndex(), 0);
    // Without rows the header stays unposted in insert, so the body-check test can save a document
    // with no rows.
    if (rows.size() == 0) return;
    // Ctrl+Down moves into the body grid. Entering the body posts the header, which is why the
    // first row already carries the typed TH001.
    ASSERT_TRUE(Key(platform::VK_DOWN, kCtrl));
    ASSERT_TRUE(Focused("gdBody1"));
    bool first = true;
    for (const auto& [item, quantity] : rows) {
      // Only rows after the first need Down: entering the body already left an inserted row to
      // type into, and Down on the last row appends the next one.
      if (!first) {
        ASSERT_TRUE(Key(platform::VK_DOWN));
      }
      first = false;
      ASSERT_EQ(Body().State(), TDataSetState::dsInsert);
      // Tab skips past the serial column, which the form numbers itself, to the item. The second
      // Tab moves on to the quantity. The last row is left in insert, unposted.
      ASSERT_TRUE(Key(platform::VK_TAB));
      ASSERT_TRUE(Chars(item));
      ASSERT_TRUE(Key(platform::VK_TAB));
      ASSERT_TRUE(Chars(quantity));
    }
  }

  // The fields are declared in dependency order and released explicitly in TearDown and
  // CloseProgram, not left to destruction order.
  std::unique_ptr<platform::testing::TempFolder> folder_;
  std::unique_ptr<TDemoServer> server_;
  std::shared_ptr<TServerManager> manager_;
  std::unique_ptr<TDLLMTCtrller> controller_;
  std::unique_ptr<TTestRenderer> renderer_;
  std::unique_ptr<platform::TRenderHost> host_;
  // Not owned: the controller owns the form. CloseProgram resets this pointer once the form is
  // closed.
  TfrmSingle* form_ = nullptr;
};

TEST_P(DocumentForm, OpensWithHeaderPagesBodyAndACleanLayout) {
  // The demo company starts with two documents, and the first one has two body rows. Several tests
  // below build on these counts.
  TfrmDoc01* form = OpenDocuments();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->EditState, esBrowse);
  EXPECT_EQ(form->pgHead->ActivePageIndex(), 0);
  const char* pages[] = {"tbsHead1", "tbsHead2", "tbsUDF", "tbsBrowse"};
  ASSERT_EQ(form->pgHead->PageCount(), 4);
  // The pages are checked by name and position. The browse page is index 3, which is why the tests
  // below select page 3 for the browse list.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(form->pgHead->Pages(i)->Name(), AnsiString(pages[i])) << i;
  EXPECT_FALSE(form->tbsUDF->TabVisible());
  EXPECT_TRUE(form->tbsBrowse->TabVisible());
  EXPECT_TRUE(form->pgBody->Visible());
  // The last control of page 0 is the amount and the last of page 1 is the note. The final
  // control, where Enter finishes, is therefore the note.
  EXPECT_EQ(form->PageLastControls.Text(), AnsiString("edTH004\r\nedTH003\r\n"));
  EXPECT_EQ(form->FinalControl, Find("edTH003"));
  EXPECT_EQ(Main().RecordCount(), 2);
  EXPECT_EQ(Body().RecordCount(), 2);  // the first document's rows
  for (const char* name : {"btnOK", "miOK", "btnCancel", "miCancel", "miOptions", "btnUnConfirm", "miUnConfirm"})
    EXPECT_FALSE(Enabled(name)) << name;
  // The first document is not confirmed: confirming and voiding it are offered.
  for (const char* name : {"btnAdd", "btnEdit", "btnDelete", "miBBSelectAll", "btnConfirm", "miConfirm", "btnInvalid"})
    EXPECT_TRUE(Enabled(name)) << name;
  // Each layout problem found on the rendered form fails the test separately, with its own text.
  for (const platform::TLayoutProblem& problem : platform::CheckLayout(*form)) ADD_FAILURE() << problem;

  // The browse page: the header pages fill the window, the body goes.
  ASSERT_TRUE(form->pgHead->UserSelectPage(3));
  TTestRenderer::Round();
  EXPECT_FALSE(form->pgBody->Visible());
  EXPECT_EQ(form->pgHead->Align(), platform::alClient);
  // On the browse page panel 2 labels the header count, and back on an edit page it labels the
  // body count. The position "1/2" stays the same in both.
  EXPECT_EQ(Panel(2), A(u8"单头笔数"));
  EXPECT_EQ(Panel(3), AnsiString("1/2"));
  for (const platform::TLayoutProblem& problem : platform::CheckLayout(*form)) ADD_FAILURE() << problem;
  ASSERT_TRUE(form->pgHead->UserSelectPage(0));
  TTestRenderer::Round();
  EXPECT_TRUE(form->pgBody->Visible());
  EXPECT_EQ(form->pgHead->Align(), platform::alTop);
  // Back on an edit page the header is docked to the top at the form's stored header height,
  // leaving the rest to the body.
  EXPECT_EQ(form->pgHead->Height(), form->HeadHeight);
  EXPECT_EQ(Panel(2), A(u8"单身笔数"));
  EXPECT_EQ(Panel(3), AnsiString("1/2"));

  // Open closes the master/detail form before opening the single-table form. Having no body, the
  // single-table form lets the header pages fill the window.
  TfrmDoc01Single* single = Open<TfrmDoc01Single>();
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(single->pgHead->Align(), platform::alClient);
  for (const platform::TLayoutProblem& problem : platform::CheckLayout(*single)) ADD_FAILURE() << problem;
}

TEST_P(DocumentForm, EditPagesTakeInputOnlyWhileEnteringAndWithTheirRight) {
  TfrmDoc01* form = OpenDocuments();
  ASSERT_NE(form, nullptr);
  auto* tbsHead2 = dynamic_cast<platform::TTabSheet*>(Find("tbsHead2"));
  ASSERT_NE(tbsHead2, nullptr);
  // Pages up to index 16 (beyond the fourteenth edit page), before the
  // browse page, and buttons on an edit page, on pnlHead and on the
  // browse page.
  for (int i = form->pgHead->PageCount() - 1; i < 17; ++i) {
    auto* page = new platform::TTabSheet(form);
    page->SetName(AnsiString(("tbsExtra" + std::to_string(i)).c_str()));
    page->SetPageControl(form->pgHead);
    page->SetPageIndex(form->pgHead->PageCount() - 2);
  }
  const int last = form->pgHead->PageCount() - 1;
  ASSERT_EQ(form->pgHead->Pages(last), form->tbsBrowse);
  auto* pick = new platform::TBitBtn(form);
  pick->SetParent(tbsHead2);
  auto* headButton = new platform::TSpeedButton(form);
  headButton->SetParent(form->pnlHead);
  auto* browseButton = new platform::TSpeedButton(form);
  browseButton->SetParent(form->tbsBrowse);
  platform::TTabSheet* page15 = form->pgHead->Pages(15);

  // Browsing: the record is shown on its page but no field takes input.
  form->SetEditState(esBrowse);
  // Checks only indices 0 to 14, the pages the form switches. Page 15 and the browse page are
  // checked on their own.
  for (int i = 0; i < last && i <= 14; ++i) EXPECT_FALSE(form->pgHead->Pages(i)->Enabled()) << i;
  EXPECT_TRUE(form->tbsBrowse->Enabled());
  EXPECT_FALSE(pick->Enabled());
  EXPECT_FALSE(headButton->Enabled());
  ASSERT_TRUE(form->pgHead->UserSelectPage(1));
  const AnsiString note = Text("TH003");
  // The result is not asserted. What counts is that the field and the data set are unchanged
  // afterwards.
  Type("edTH003", u8"typed while browsing");
  EXPECT_EQ(Text("TH003"), note);
  EXPECT_EQ(Main().State(), TDataSetState::dsBrowse);
  ASSERT_TRUE(form->pgHead->UserSelectPage(0));

  const struct {
    const char* name;
    // Bit 0 bars the first page together with pnlHead, and bit 1 bars the second page, as the
    // expected flags in the cases show.
    std::vector<int> barred;  // bits of FunctionRights cleared
    bool head1, head2, head;
  } cases[] = {
      {"all pages granted", {}, true, true, true},
      {"second page barred", {1}, true, false, true},
      {"first page and pnlHead barred", {0}, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rights are saved here and restored at the end of the loop, so each case clears its bits
    // from the full set and not from what an earlier case left.
    const TFunctionRights kept = form->FunctionRights;
    for (int bit : c.barred) form->FunctionRights.reset(bit);
    // Both are disabled before entering and re-enabled before leaving. If entering or leaving
    // touched them, the checks that follow would see a change.
    browseButton->SetEnabled(false);
    page15->SetEnabled(false);
    ASSERT_TRUE(Key(VK_F5));
    ASSERT_EQ(form->EditState, esInsert);
    EXPECT_EQ(form->tbsHead1->Enabled(), c.head1);
    EXPECT_EQ(tbsHead2->Enabled(), c.head2);
    EXPECT_EQ(form->pnlHead->Enabled(), c.head);
    EXPECT_FALSE(form->tbsBrowse->Enabled());
    EXPECT_TRUE(pick->Enabled());
    EXPECT_TRUE(headButton->Enabled());
    EXPECT_FALSE(browseButton->Enabled()) << "a button on the browse page is left as it is";
    EXPECT_FALSE(page15->Enabled()) << "a page beyond the fourteenth is left as it is";
    browseButton->SetEnabled(true);
    page15->SetEnabled(true);
    // DoCancel(false) leaves insert without asking. After it every page and button goes back to
    // disabled, except the two the form does not manage.
    ASSERT_TRUE(form->DoCancel(false));
    EXPECT_FALSE(form->tbsHead1->Enabled());
    EXPECT_FALSE(pick->Enabled());
    EXPECT_FALSE(headButton->Enabled());
    EXPECT_TRUE(browseButton->Enabled());
    EXPECT_TRUE(page15->Enabled());
    form->FunctionRights = kept;
  }
}

TEST_P(DocumentForm, TheBodyFollowsThePageWhicheverCommandChangesIt) {
  TfrmDoc01* form = OpenDocuments();
  ASSERT_NE(form, nullptr);
  const struct {
    const char* name;
    std::function<void()> command;
    int page;
    bool body;  // the body part shown
    // Only the query step expects a dialog. Every other step runs under a script with no answers,
    // so any dialog there fails the test.
    bool told = false;  // a message answered on the way
  } steps[] = {
      {"select all", [&] { form->miBBSelectAllClick(nullptr); }, 3, false},
      {"double click on a document", [&] {
         // Selecting the note column first makes the double click land on a document's field, not
         // on the select column.
         form->gdHead->SetSelectedField(&Main().FieldByName("TH003"));
         form->gdHeadDblClick(nullptr);
       }, 0, true},
      {"query (not in this program: said, browse page)", [&] { form->DoQuery(); }, 3, false, true},
      {"Enter on the browse grid", [&] {
         ASSERT_TRUE(Focus("gdHead"));
         ASSERT_TRUE(Key(platform::VK_RETURN));
       }, 0, true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    {
      // The script is scoped to the command, so a message the command shows must be answered
      // inside this block.
      auto script = Script();
      if (step.told) script.Answer("OK");
      step.command();
    }
    TTestRenderer::Round();
    EXPECT_EQ(form->pgHead->ActivePageIndex(), step.page);
    EXPECT_EQ(form->pgBody->Visible(), step.body);
    // With the body shown the header is docked to the top, and without it the header fills the
    // window, as the layout test showed.
    EXPECT_EQ(form->pgHead->Align(), step.body ? platform::alTop : platform::alClient);
  }
}

TEST_P(DocumentForm, F5AddsADocumentWhoseRowsAreSavedWithItInOneApply) {
  // With KeepOnAdd off the save ends in browse instead of starting the next document.
  OpenDocuments()->KeepOnAdd = false;
  ASSERT_NO_FATAL_FAILURE(EnterDocument("A001", "two rows", {{"bolt", "3"}, {"nut", "4"}}));
  EXPECT_EQ(Panel(0), A(u8"新增"));
  EXPECT_FALSE(form_->tbsBrowse->TabVisible());
  EXPECT_TRUE(Enabled("btnOK"));
  // The second row is still being typed; the first is posted.
  EXPECT_EQ(Body().State(), TDataSetState::dsInsert);
  // The second row is still in insert, with serial 0002 after the first row's 0001. Only one row
  // is posted, so the count is 1 and not 2.
  EXPECT_EQ(Body().FieldByName("TD002").AsString(), AnsiString("0002"));
  EXPECT_EQ(Body().FieldByName("TH001").AsString(), AnsiString("A001")) << "entering the body posted the header";
  EXPECT_EQ(Body().RecordCount(), 1);
  // The two demo documents are still the only ones on the server: the new header and rows live
  // only in the client until F12.
  EXPECT_EQ(Rows("DOCTH"), 2) << "nothing reaches the server before the save";

  ASSERT_TRUE(Key(VK_F12));
  EXPECT_EQ(form_->EditState, esBrowse);
  EXPECT_FALSE(form_->SaveFailed);
  // One save writes the header with the typed date and note and the logged-in user as creator.
  EXPECT_EQ(Row("SELECT TH002, TH003, CREATOR FROM DOCTH WHERE TH001 = 'A001'"), "20251210|two rows|admin");
  // Both rows are stored with serials 0001 and 0002, items bolt and nut, and a quantity sum of 3 +
  // 4 = 7. This proves the row still in insert when F12 was pressed was saved too.
  EXPECT_EQ(Row("SELECT COUNT(*), MIN(TD002), MAX(TD002), MIN(TD003), MAX(TD003), SUM(TD004) FROM DOCTD "
                "WHERE TH001 = 'A001'"),
            "2|0001|0002|bolt|nut|7");
  // No row of the document may be stored under a key beginning with '~'.
  EXPECT_EQ(Rows("DOCTD WHERE TH001 LIKE '~%'"), 0);
  // No pending change is left after the apply, and the browse shows the new document's number.
  EXPECT_EQ(Main().ChangeCount(), 0);
  EXPECT_EQ(Text("TH001"), AnsiString("A001"));
  EXPECT_TRUE(Enabled("btnEdit"));
  EXPECT_FALSE(Enabled("btnOK"));

  // A row added to the saved document is keyed and numbered from it.
  ASSERT_TRUE(Key(VK_F7));
  ASSERT_EQ(form_->EditState, esEdit);
  ASSERT_TRUE(Key(platform::VK_DOWN, kCtrl));
  // Last and then Down put the new row after the two saved ones, so its serial continues from the
  // highest: 0003.
  Body().Last();
  ASSERT_TRUE(Key(platform::VK_DOWN));
  ASSERT_EQ(Body().State(), TDataSetState::dsInsert);
  EXPECT_EQ(Body().FieldByName("TH001").AsString(), AnsiString("A001"));
  EXPECT_EQ(Body().FieldByName("TD002").AsString(), AnsiString("0003"));
  ASSERT_TRUE(Key(platform::VK_TAB));
  ASSERT_TRUE(Chars("gear"));
  ASSERT_TRUE(Key(VK_F12));
  EXPECT_EQ(form_->EditState, esBrowse);
  // The single DOCTD row with serial 0003 belongs to A001 and holds the typed item.
  EXPECT_EQ(Row("SELECT TH001, TD003 FROM DOCTD WHERE TD002 = '0003'"), "A001|gear");
}

TEST_P(DocumentForm, KeepOnAddStartsTheNextDocumentOnlyAfterANewOne) {
  const struct {
    const char* name;
    bool single;     // the single-table form
    bool keepOnAdd;
    bool edit;       // an existing document changed instead of a new one
    TEditState after;
  } cases[] = {
      {"new document, keep on add", false, true, false, esInsert},
      {"new document, keep on add off", false, false, false, esBrowse},
      {"edited document, keep on add", false, true, true, esBrowse},
      {"single form, new record, keep on add", true, true, false, esInsert},
      {"single form, new record, keep on add off", true, false, false, esBrowse},
      {"single form, edited record, keep on add", true, true, true, esBrowse},
  };
  // Numbers the new documents K1, K2 and so on across cases, so no case saves a number an earlier
  // case already used.
  int saved = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Open closes the previous case's form, so every case starts from a freshly opened form in
    // browse on document 0001.
    if (c.single) Open<TfrmDoc01Single>();
    else OpenDocuments();
    form_->KeepOnAdd = c.keepOnAdd;
    if (c.edit) {
      // The edit cases change document 0001's note, which the check after the save reads back.
      ASSERT_TRUE(Key(VK_F7));
      ASSERT_TRUE(Key(platform::VK_TAB, kCtrl));
      ASSERT_TRUE(Type("edTH003", u8"changed"));
    } else {
      const std::string number = "K" + std::to_string(++saved);
      ASSERT_TRUE(Key(VK_F5));
      ASSERT_TRUE(Type("edTH001", reinterpret_cast<const char8_t*>(number.c_str())));
      ASSERT_TRUE(Type("edTH002", u8"20251211"));
    }
    ASSERT_TRUE(Key(VK_F12));
    EXPECT_EQ(form_->EditState, c.after);
    EXPECT_EQ(Main().ChangeCount(), 0);
    // Only a new document with KeepOnAdd starts the next one, empty and on page 0 with the number
    // field focused. It is cancelled so the next case opens cleanly.
    if (c.after == esInsert) {
      EXPECT_EQ(Main().State(), TDataSetState::dsInsert);
      EXPECT_EQ(Text("TH001"), AnsiString()) << "the next document starts empty";
      EXPECT_EQ(form_->pgHead->ActivePageIndex(), 0);
      EXPECT_TRUE(Focused("edTH001"));
      ASSERT_TRUE(form_->DoCancel(false));
    }
    if (c.edit) {
      EXPECT_EQ(Row("SELECT TH003 FROM DOCTH WHERE TH001 = '0001'"), "changed");
    } else {
      EXPECT_EQ(Rows("DOCTH WHERE TH001 = 'K" + std::to_string(saved) + "'"), 1);
    }
  }
}

TEST_P(DocumentForm, AServerNumberedDocumentIsShownUnderItsNewNumber) {
  const struct {
    const char* name;
    const char* typed;  // the number typed before saving
    bool told;          // I/000006 shown
  } cases[] = {
      {"no number typed", "", true},
      {"another number typed", "0009", true},
      {"the number the server gives", "0003", false},
  };
  // Each case opens a new form and deletes 0003 at its end, so the server gives the next new
  // document 0003 again.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TfrmDoc01* form = OpenDocuments();
    form->KeepOnAdd = false;
    // Numbered makes the data module hand TH001 to the server's numbering for every new document.
    form->DocModule()->Numbered = true;
    ASSERT_NO_FATAL_FAILURE(EnterDocument(c.typed, "numbered", {{"bolt", "2"}}));
    {
      auto script = Script();
      if (c.told) script.Answer("OK");
      ASSERT_TRUE(Key(VK_F12));
      // Typing the number the server would give anyway shows no message. A missing or different
      // number shows one message naming 0003.
      ASSERT_EQ(script.Shown().size(), c.told ? 1u : 0u);
      if (c.told) {
        EXPECT_TRUE(Shows(script.Shown()[0], u8"单号 已变更为 0003")) << script.Shown()[0].Text;
      }
    }
    EXPECT_EQ(form->EditState, esBrowse);
    EXPECT_EQ(form->AssignedNumber, AnsiString("0003"));
    EXPECT_EQ(Row("SELECT H.TH003, D.TD002, D.TD003 FROM DOCTH H JOIN DOCTD D ON D.TH001 = H.TH001 "
                  "WHERE H.TH001 = '0003'"),
              "numbered|0001|bolt");
    // The typed 0009 never reaches the server: the document exists only under its assigned number.
    EXPECT_EQ(Rows("DOCTH WHERE TH001 = '0009'"), 0);
    // The browse shows the document under the number it received, among
    // the documents the user had.
    EXPECT_EQ(Main().RecordCount(), 3);
    EXPECT_EQ(Text("TH001"), AnsiString("0003"));
    EXPECT_EQ(Body().RecordCount(), 1);
    EXPECT_EQ(Body().FieldByName("TH001").AsString(), AnsiString("0003"));
    // Row is used here only to run the deletes, so the next case starts with the same two
    // documents.
    Row("DELETE FROM DOCTD WHERE TH001 = '0003'");
    Row("DELETE FROM DOCTH WHERE TH001 = '0003'");
  }
}

TEST_P(DocumentForm, ADocumentWithoutRowsIsCheckedByTheBodyCheckMode) {
  const struct {
    const char* name;
    // 0 does not check, 1 warns and lets the user choose, 2 refuses and 3 does not check, as the
    // cases expect.
    int mode;
    const char* answer;  // nullptr: no question
    bool error;          // E/000032 instead of W/100079
    bool saved;
  } cases[] = {
      {"no check", 0, nullptr, false, true},
      {"warning answered OK saves", 1, "OK", false, true},
      {"warning answered Cancel keeps editing", 1, "Cancel", false, false},
      {"refused", 2, "OK", true, false},
      {"mode 3 does not check", 3, nullptr, false, true},
  };
  // Numbers the documents B1, B2 and so on so each case saves its own.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TfrmDoc01* form = OpenDocuments();
    form->KeepOnAdd = false;
    form->BodyCheckMode = c.mode;
    const std::string number = "B" + std::to_string(++n);
    ASSERT_NO_FATAL_FAILURE(EnterDocument(number.c_str(), "no rows", {}));
    {
      auto script = Script();
      if (c.answer) script.Answer(c.answer);
      ASSERT_TRUE(Key(VK_F12));
      // Exactly one message when the mode checks. Its type tells a warning from a refusal, and
      // both use the same text about the missing rows.
      ASSERT_EQ(script.Shown().size(), c.answer ? 1u : 0u);
      if (c.answer) {
        EXPECT_EQ(script.Shown()[0].Type, c.error ? platform::mtError : platform::mtWarning);
        EXPECT_TRUE(Shows(script.Shown()[0], u8"单身没有资料")) << script.Shown()[0].Text;
      }
    }
    // A refused or cancelled save leaves nothing on the server, while the other cases store the
    // header even without rows.
    EXPECT_EQ(Rows("DOCTH WHERE TH001 = '" + number + "'"), c.saved ? 1 : 0);
    if (c.saved) {
      EXPECT_EQ(form->EditState, esBrowse);
      continue;
    }
    // The header stays in edit, nothing lost: a row added now saves it.
    EXPECT_EQ(form->EditState, esInsert);
    // SaveFailed stays set while the form keeps the unsaved header in insert for another try.
    EXPECT_TRUE(form->SaveFailed);
    EXPECT_NE(Main().State(), TDataSetState::dsBrowse);
    EXPECT_TRUE(Enabled("btnOK"));
    EXPECT_EQ(Text("TH003"), AnsiString("no rows"));
    // One row added through the body grid is enough for the second save to pass the check in every
    // mode.
    ASSERT_TRUE(Key(platform::VK_DOWN, kCtrl));
    ASSERT_TRUE(Key(platform::VK_TAB));
    ASSERT_TRUE(Chars("pin"));
    ASSERT_TRUE(Key(VK_F12));
    EXPECT_EQ(form->EditState, esBrowse);
    EXPECT_EQ(Row("SELECT H.TH003, D.TD003 FROM DOCTH H JOIN DOCTD D ON D.TH001 = H.TH001 WHERE H.TH001 = '" +
                  number + "'"),
              "no rows|pin");
  }
}

TEST_P(DocumentForm, CtrlDeleteAsksBeforeDeletingABodyRowAndOnlyWhileEditing) {
  OpenDocuments()->KeepOnAdd = false;
  // The test starts on document 0001 with its two demo rows.
  ASSERT_EQ(Text("TH001"), AnsiString("0001"));
  ASSERT_EQ(Body().RecordCount(), 2);
  // Browsing: nothing is asked, nothing goes (an unscripted dialog fails).
  {
    // The script has no answers, so if Ctrl+Delete asked anything while browsing, the test would
    // fail.
    auto script = Script();
    ASSERT_TRUE(Key(platform::VK_DOWN, kCtrl));
    EXPECT_TRUE(Focused("gdBody1"));
    ASSERT_TRUE(Key(platform::VK_DELETE, kCtrl));
  }
  EXPECT_EQ(Body().RecordCount(), 2);
  EXPECT_EQ(form_->EditState, esBrowse);

  ASSERT_TRUE(Key(VK_F7));
  ASSERT_TRUE(Key(platform::VK_DOWN, kCtrl));
  // First puts the cursor on the first row, so that is the row the question refers to.
  Body().First();
  {
    auto script = Script();
    script.Answer("Cancel");
    // Cancel must keep both rows. A second Ctrl+Delete answered with OK removes the current row.
    ASSERT_TRUE(Key(platform::VK_DELETE, kCtrl));
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_TRUE(Shows(script.Shown()[0], u8"确定删除此笔单身资料")) << script.Shown()[0].Text;
  }
  EXPECT_EQ(Body().RecordCount(), 2);
  {
    auto script = Script();
    script.Answer("OK");
    ASSERT_TRUE(Key(platform::VK_DELETE, kCtrl));
  }
  EXPECT_EQ(Body().RecordCount(), 1);
  ASSERT_TRUE(Key(VK_F12));
  EXPECT_EQ(form_->EditState, esBrowse);
  // One row is left after the save. It keeps the serial it was stored with, so the serials are not
  // renumbered from 0001.
  EXPECT_EQ(Row("SELECT COUNT(*), MIN(TD002) FROM DOCTD WHERE TH001 = '0001'"), "1|0005");
}

TEST_P(DocumentForm, ConfirmedAndVoidDocumentsShowTheirStampAndCannotChange) {
  const struct {
    const char* name;
    const char* status;
    const char* stamp;
    bool change;
    // Which of confirm, unconfirm and void are enabled, per status. A void document shows the void
    // command enabled because it now restores.
    bool confirm, unconfirm, invalid;  // the status commands offered
  } cases[] = {
      {"not confirmed (empty)", "", "", true, true, false, true},
      {"not confirmed", "N", "", true, true, false, true},
      {"confirmed", "Y", "CONFIRM", false, false, true, false},
      {"void (restore offered)", "V", "INVALID", false, false, false, true},
      {"not approved", "U", "NOGOOD", false, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The status is written before the form opens, so the form reads it with the document.
    Row(std::string("UPDATE DOCTH SET TH005 = '") + c.status + "' WHERE TH001 = '0002'");
    TfrmDoc01* form = OpenDocuments();
    // Moves to document 0002, whose status the case set. Document 0001 keeps its demo status.
    form->miNextClick(nullptr);
    TTestRenderer::Round();
    ASSERT_EQ(Text("TH001"), AnsiString("0002"));
    EXPECT_EQ(form->StampName, AnsiString(c.stamp));
    // The stamp picture shows exactly when the form has a stamp name.
    EXPECT_EQ(form->ImgConfirm->Visible(), *c.stamp != 0);
    for (const char* name : {"btnEdit", "miEdit", "btnDelete", "miDelete"}) EXPECT_EQ(Enabled(name), c.change) << name;
    EXPECT_EQ(Enabled("btnConfirm"), c.confirm);
    EXPECT_EQ(Enabled("btnUnConfirm"), c.unconfirm);
    EXPECT_EQ(Enabled("btnInvalid"), c.invalid);
    EXPECT_EQ(form->miInvalid->Checked(), std::string(c.status) == "V") << "the void item is ticked";
    EXPECT_TRUE(Enabled("btnAdd"));
    // For a status that allows changes, there is nothing more to check.
    if (c.change) continue;
    // F7, DoEdit and DoDelete all refuse, and nothing leaves the server: 0002 still has its header
    // and its one row.
    ASSERT_TRUE(Key(VK_F7));
    EXPECT_EQ(form->EditState, esBrowse);
    EXPECT_FALSE(form->DoEdit());
    EXPECT_EQ(Main().State(), TDataSetState::dsBrowse);
    EXPECT_FALSE(form->DoDelete(false));
    EXPECT_EQ(Rows("DOCTH WHERE TH001 = '0002'"), 1);
    EXPECT_EQ(Rows("DOCTD WHERE TH001 = '0002'"), 1);
    // The first document is not confirmed: moving back changes the stamp.
    form->miPriorClick(nullptr);
    EXPECT_EQ(form->StampName, AnsiString());
    EXPECT_FALSE(form->ImgConfirm->Visible());
    EXPECT_TRUE(Enabled("btnEdit"));
  }
}

TEST_P(DocumentForm, EscapeAsksBeforeDiscardingWhatWasEntered) {
  const struct {
    const char* name;
    bool edit;
    const char8_t* question;
  } cases[] = {
      {"a new document", false, u8"新增资料尚未保存"},
      {"a changed document", true, u8"资料已修改"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case opens a fresh form on document 0001 in browse.
    OpenDocuments();
    if (c.edit) {
      ASSERT_TRUE(Key(VK_F7));
      ASSERT_TRUE(Key(platform::VK_TAB, kCtrl));
      ASSERT_TRUE(Type("edTH003", u8"discard me"));
    } else {
      ASSERT_NO_FATAL_FAILURE(EnterDocument("E1", "discard me", {{"bolt", "1"}}));
    }
    // The state before Escape, either insert or edit, must survive a Cancel answer unchanged.
    const TEditState state = form_->EditState;
    {
      auto script = Script();
      script.Answer("Cancel");
      ASSERT_TRUE(Key(platform::VK_ESCAPE));
      ASSERT_EQ(script.Shown().size(), 1u);
      EXPECT_TRUE(Shows(script.Shown()[0], c.question)) << script.Shown()[0].Text;
    }
    EXPECT_EQ(form_->EditState, state);
    // Moves what the edit control holds into the field, so the text read next is what the user
    // typed and not the stored value.
    Main().UpdateRecord();
    EXPECT_EQ(Text("TH003"), AnsiString("discard me"));
    {
      auto script = Script();
      script.Answer("OK");
      ASSERT_TRUE(Key(platform::VK_ESCAPE));
    }
    EXPECT_EQ(form_->EditState, esBrowse);
    EXPECT_EQ(Main().ChangeCount(), 0);
    // After OK nothing typed is on the server. The three demo rows (two of 0001 and one of 0002)
    // are all that DOCTD holds.
    EXPECT_EQ(Rows("DOCTH WHERE TH003 = 'discard me'"), 0);
    EXPECT_EQ(Rows("DOCTD"), 3);
    // Back in browse, the body grid no longer takes input.
    EXPECT_TRUE(dynamic_cast<TfrmDouble*>(form_)->gdBody1->ReadOnly());
  }
}

TEST_P(DocumentForm, CtrlTabWalksThePagesAndWrapsToPageOneWhileEditing) {
  const struct {
    const char* name;
    bool editing;
    int from;
    Word key;
    platform::TShiftState shift;
    int to;
  } cases[] = {
      {"browsing, Ctrl+Tab from the last edit page", false, 1, platform::VK_TAB, kCtrl, 3},
      {"editing, Ctrl+Tab from the last edit page", true, 1, platform::VK_TAB, kCtrl, 0},
      {"editing, Ctrl+PageDown from the last edit page", true, 1, platform::VK_NEXT, kCtrl, 0},
      {"editing, Ctrl+Tab from page 0", true, 0, platform::VK_TAB, kCtrl, 1},
      {"editing, Ctrl+Shift+Tab from page 0", true, 0, platform::VK_TAB, {platform::ssCtrl, platform::ssShift}, 1},
      {"browsing, Ctrl+PageUp from page 0", false, 0, platform::VK_PRIOR, kCtrl, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TfrmDoc01* form = OpenDocuments();
    if (c.editing) {
      ASSERT_TRUE(Key(VK_F7));
    }
    // SetActivePageIndex moves the page directly, without a key, so the key under test is the only
    // one the form handles.
    form->pgHead->SetActivePageIndex(c.from);
    ASSERT_TRUE(Key(c.key, c.shift));
    EXPECT_EQ(form->pgHead->ActivePageIndex(), c.to);
    // The body is shown on every page but the browse page.
    EXPECT_EQ(form->pgBody->Visible(), c.to != 3);
  }
}

TEST_P(DocumentForm, EnterOnThePagesLastControlsMovesOnAndFinallySavesOrEntersTheBody) {
  // The single-table form: next control, next page, then the save.
  Open<TfrmDoc01Single>()->KeepOnAdd = false;
  ASSERT_TRUE(Key(VK_F5));
  ASSERT_TRUE(Type("edTH001", u8"N1"));
  ASSERT_TRUE(Focus("edTH001"));
  // The Enter is sent as a character to the focused number field.
  ASSERT_TRUE(Chars("\r"));
  EXPECT_TRUE(Focused("edTH002"));
  ASSERT_TRUE(Type("edTH002", u8"20251212"));
  ASSERT_TRUE(Focus("edTH004"));
  // The amount is page 0's last control, so Enter there switches to page 1 and focuses the note.
  ASSERT_TRUE(Chars("\r"));
  EXPECT_EQ(form_->pgHead->ActivePageIndex(), 1);
  EXPECT_TRUE(Focused("edTH003"));
  EXPECT_EQ(form_->EditState, esInsert);
  ASSERT_TRUE(Type("edTH003", u8"by enter"));
  // The note is the final control, so Enter saves the single-table record; it has no body to go on
  // to.
  ASSERT_TRUE(Chars("\r"));
  EXPECT_EQ(form_->EditState, esBrowse);
  EXPECT_EQ(Row("SELECT TH002, TH003 FROM DOCTH WHERE TH001 = 'N1'"), "20251212|by enter");

  // The master/detail form: the last control leads into the body.
  OpenDocuments()->KeepOnAdd = false;
  ASSERT_TRUE(Key(VK_F5));
  ASSERT_TRUE(Type("edTH001", u8"N2"));
  ASSERT_TRUE(Type("edTH002", u8"20251212"));
  form_->pgHead->SetActivePageIndex(1);
  ASSERT_TRUE(Focus("edTH003"));
  // On the master/detail form, Enter on the final control leads into the body grid with a first
  // row in insert instead of saving. The server still has no N2.
  ASSERT_TRUE(Chars("\r"));
  EXPECT_TRUE(Focused("gdBody1"));
  EXPECT_EQ(form_->EditState, esInsert);
  EXPECT_EQ(Body().State(), TDataSetState::dsInsert) << "a first row to type into";
  EXPECT_EQ(Rows("DOCTH WHERE TH001 = 'N2'"), 0);
  // Enter in the body grid moves along the row like Tab, it never saves.
  auto* grid = dynamic_cast<TfrmDouble*>(form_)->gdBody1;
  // A key-down and a character both go in, as a physical Enter produces both. The pair moves the
  // grid from the serial to the item column.
  ASSERT_TRUE(Key(platform::VK_RETURN));
  ASSERT_TRUE(Chars("\r"));
  EXPECT_EQ(grid->SelectedField()->FieldName(), AnsiString("TD003"));
  ASSERT_TRUE(Chars("cam"));
  // The second Enter moves from the item to the quantity. It never saves, so the form stays in
  // insert until F12.
  ASSERT_TRUE(Key(platform::VK_RETURN));
  ASSERT_TRUE(Chars("\r"));
  EXPECT_EQ(grid->SelectedField()->FieldName(), AnsiString("TD004"));
  EXPECT_EQ(form_->EditState, esInsert);
  ASSERT_TRUE(Key(VK_F12));
  // The row typed after the two Enters is stored as serial 0001 with its item.
  EXPECT_EQ(Row("SELECT TD002, TD003 FROM DOCTD WHERE TH001 = 'N2'"), "0001|cam");
}

TEST_P(DocumentForm, ASaveThatRaisesSaysOnceThatTheSaveFailedAndKeepsTheRecord) {
  TfrmDoc01Single* form = Open<TfrmDoc01Single>();
  ASSERT_NE(form, nullptr);
  form->KeepOnAdd = false;
  ASSERT_TRUE(Key(VK_F5));
  ASSERT_TRUE(Type("edTH001", u8"R1"));
  ASSERT_TRUE(Type("edTH002", u8"20251212"));
  // The server goes away before the save reaches it.
  server_->Install(false);
  ASSERT_NE(form->DataModule, nullptr);
  form->DataModule->MIDAS->Close();
  {
    auto script = Script();
    script.Answer("OK");
    ASSERT_TRUE(Key(VK_F12));
    ASSERT_EQ(script.Shown().size(), 1u);
    // The message may show either the code E/000008 itself or its text from the server's message
    // table. An empty text only allows the code form.
    const std::string failed = TDemoServer::MessageText("E/000008");
    EXPECT_TRUE(script.Shown()[0].Text.Pos("E/000008") != 0 ||
                (!failed.empty() && Shows(script.Shown()[0], reinterpret_cast<const char8_t*>(failed.c_str()))))
        << script.Shown()[0].Text;
  }
  // The server is installed again before the checks and TearDown, which need it.
  server_->Install(true);
  EXPECT_TRUE(form->SaveFailed);
  EXPECT_EQ(form->EditState, esInsert);
  EXPECT_EQ(Text("TH001"), AnsiString("R1")) << "the typed record is kept";
  EXPECT_EQ(Rows("DOCTH WHERE TH001 = 'R1'"), 0);
}

TEST_P(DocumentForm, TheClosingDateRefusesChangingOrDeletingAnOlderDocument) {
  TfrmDoc01* form = OpenDocuments();
  ASSERT_NE(form, nullptr);
  // The closing-date check reads the date field named here, so the document's TH002 is compared
  // with the closing date.
  form->SingleModule()->DocumentDateField = "TH002";
  const AnsiString date = Text("TH002");
  ASSERT_EQ(date.Length(), 8u);
  // The document's date as an 8-character yyyymmdd text, the form YmdToDate reads.
  form->ClosingDateCheck = true;
  const struct {
    const char* name;
    AnsiString closing;
    bool refused;
  } cases[] = {
      {"closed on the document's date", date, true},
      {"closed the day before", platform::FormatDateTime("yyyymmdd", kv::YmdToDate(date) - 1), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    form->ClosingDate = c.closing;
    for (Word key : {VK_F7, VK_F8}) {
      auto script = Script();
      // A refusal shows one error for each of F7 and F8, answered OK. An allowed F8 asks before
      // deleting and is answered Cancel, so nothing is deleted. An allowed F7 shows nothing.
      if (c.refused || key == VK_F8) script.Answer(key == VK_F8 && !c.refused ? "Cancel" : "OK");
      ASSERT_TRUE(Key(key));
      if (c.refused) {
        ASSERT_EQ(script.Shown().size(), 1u) << key;
        EXPECT_TRUE(Shows(script.Shown()[0], reinterpret_cast<const char8_t*>(TDemoServer::MessageText("E/000009").c_str())) ||
                    script.Shown()[0].Text.Pos("E/000009") != 0)
            << script.Shown()[0].Text;
        EXPECT_EQ(form->EditState, esBrowse);
      } else if (key == VK_F7) {
        EXPECT_EQ(form->EditState, esEdit);
        // The allowed edit is left again so the next key starts from browse.
        ASSERT_TRUE(form->DoCancel(false));
      }
      // The current document is still on the server after every key, whichever way the check went.
      EXPECT_EQ(Rows("DOCTH WHERE TH001 = '" + std::string(Text("TH001").c_str()) + "'"), 1) << key;
    }
  }
}

TEST_P(DocumentForm, PrintingHandsTheDocumentsKeyToTheHost) {
  TfrmDoc01* form = OpenDocuments();
  ASSERT_NE(form, nullptr);
  auto printer = std::make_shared<TPrintManager>();
  // The form's manager is replaced by the recorder and restored at the end, so later steps and
  // TearDown use the real one.
  const Variant manager = form->Brokers->Manager;
  form->Brokers->Manager = Variant(std::static_pointer_cast<platform::AutoObject>(printer));
  for (bool preview : {false, true}) {
    SCOPED_TRACE(preview);
    form->PreviewPrint = preview;
    EXPECT_TRUE(form->DoPrint());
    const Variant& caller = printer->Callers.back();
    // The caller array holds the user, the company, the program code and the form's window handle
    // as an integer.
    EXPECT_EQ(platform::VarToStr(caller[0]), AnsiString("admin"));
    EXPECT_EQ(platform::VarToStr(caller[1]), AnsiString("DEMO"));
    EXPECT_EQ(platform::VarToStr(caller[2]), form->Brokers->ProgramCode);
    EXPECT_EQ(caller[3].AsInteger(), static_cast<int>(form->Handle()));
    const Variant& work = printer->Works.back();
    // The first element of the work names the host's print work. The parameter in its third
    // element holds the preview flag and an array whose first element is the document number.
    EXPECT_EQ(work[0].AsInteger(), 6) << "the host's print work";
    const Variant parameter = work[2];
    EXPECT_EQ(parameter[0].AsBool(), preview);
    EXPECT_EQ(platform::VarToStr(parameter[1][0]), Text("TH001"));
  }
  printer->Answer = -1;
  // DoPrint turns a negative host answer into false.
  EXPECT_FALSE(form->DoPrint()) << "the host refused";
  form->Brokers->Manager = manager;
}

TEST_P(DocumentForm, VoucherFormatsAreListedOnceAndEachDocumentKeepsItsOwnDefaultOnThisMachine) {
  TfrmDoc01* form = OpenDocuments();
  ASSERT_NE(form, nullptr);
  // Two format rows mention the program code and one does not. The menu built later lists only the
  // two that mention it.
  server_->Execute(reinterpret_cast<const char*>(u8"INSERT INTO WARRANT (NT001, NT002) VALUES ('DOC01_A', '标准格式')"));
  server_->Execute(reinterpret_cast<const char*>(u8"INSERT INTO WARRANT (NT001, NT002) VALUES ('XDOC01', '简易格式')"));
  server_->Execute("INSERT INTO WARRANT (NT001, NT002) VALUES ('OTHER', 'other')");
  // Without a print identifier nothing is offered.
  EXPECT_FALSE(Enabled("miVoucherFormats"));
  EXPECT_FALSE(Enabled("btnPrint"));
  form->PrintProgramCode = "DOC01";
  form->ApplyRights();
  for (const char* name : {"btnPrint", "miPrint", "miPreview", "miVoucherFormats", "miDirectPrint"})
    EXPECT_TRUE(Enabled(name)) << name;

  platform::TMenuItem* menu = form->miVoucherFormats;
  // Captions are collected into a set, so the check does not depend on the order the menu lists
  // them in.
  auto captions = [&] {
    std::set<std::string> all;
    for (int i = 0; i < menu->Count(); ++i) all.insert(menu->Items(i)->Caption().ToUtf8());
    return all;
  };
  auto ticked = [&] {
    std::string tick;
    for (int i = 0; i < menu->Count(); ++i)
      if (menu->Items(i)->Checked()) tick += menu->Items(i)->Caption().ToUtf8();
    return tick;
  };
  ASSERT_TRUE(Main().Locate("TH001", Variant(AnsiString("0001")), {}));
  // The click builds the menu for the current document, 0001, and ticks the default stored for it,
  // which is none yet.
  form->MenuItem1Click(nullptr);
  EXPECT_EQ(captions(), (std::set<std::string>{U8(u8"标准格式"), U8(u8"简易格式")}));
  EXPECT_EQ(ticked(), "");
  platform::TMenuItem* standard = nullptr;
  // Finds the item by its caption because the menu's order is not fixed.
  for (int i = 0; i < menu->Count(); ++i)
    if (menu->Items(i)->Caption().ToUtf8() == U8(u8"标准格式")) standard = menu->Items(i);
  ASSERT_NE(standard, nullptr);

  // A click on the format, the question answered; the question asked.
  auto choose = [&](const char* answer, const char8_t* question) {
    auto script = Script();
    script.Answer(answer);
    standard->Click();
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_TRUE(Shows(script.Shown()[0], question)) << script.Shown()[0].Text;
  };
  // Cancel keeps the tick as it was; OK makes it this document's default.
  choose("Cancel", u8"将格式[标准格式]设为本机默认格式?");
  EXPECT_EQ(ticked(), "");
  choose("OK", u8"将格式[标准格式]设为本机默认格式?");
  EXPECT_EQ(ticked(), U8(u8"标准格式"));
  // The default is stored on this machine per program and document number: DOC01 and 0001.
  EXPECT_EQ(kv::TUserDefIni().GetDefaultFormat("DOC01", "0001").ToUtf8(), U8(u8"标准格式"));

  // The list is read once; the tick follows the current document.
  server_->Execute("DELETE FROM WARRANT");
  ASSERT_TRUE(Main().Locate("TH001", Variant(AnsiString("0002")), {}));
  form->MenuItem1Click(nullptr);
  EXPECT_EQ(menu->Count(), 2);
  EXPECT_EQ(ticked(), "") << "another document keeps its own default";
  ASSERT_TRUE(Main().Locate("TH001", Variant(AnsiString("0001")), {}));
  // The popup handler runs before the click so the menu is prepared as when the user opens it. The
  // tick then follows document 0001 again.
  form->popPrintPopup(nullptr);
  form->MenuItem1Click(nullptr);
  EXPECT_EQ(ticked(), U8(u8"标准格式"));

  // Taking the default away; a forced rebuild without formats says so.
  choose("OK", u8"是否要取消本机默认格式?");
  EXPECT_EQ(ticked(), "");
  // Clearing the default stores the value kNewFormat for the document.
  EXPECT_EQ(kv::TUserDefIni().GetDefaultFormat("DOC01", "0001"), AnsiString(kv::kNewFormat));
  // Passing true forces a new read, which now finds no formats. The menu is left with one disabled
  // placeholder item.
  form->BuildVoucherMenu(menu, true);
  ASSERT_EQ(menu->Count(), 1);
  EXPECT_EQ(menu->Items(0)->Caption().ToUtf8(), U8(u8"<无格式>"));
  EXPECT_FALSE(menu->Items(0)->Enabled());
}

TEST_P(DocumentForm, BatchPrintHandsTheSelectedDocumentsToTheHostInSelectionOrder) {
  TfrmDoc01* form = OpenDocuments();
  ASSERT_NE(form, nullptr);
  auto printer = std::make_shared<TPrintManager>();
  const Variant manager = form->Brokers->Manager;
  form->Brokers->Manager = Variant(std::static_pointer_cast<platform::AutoObject>(printer));
  // A print identifier and the rights applied again enable the batch command once documents are
  // selected.
  form->PrintProgramCode = "DOC01";
  form->ApplyRights();
  EXPECT_FALSE(Enabled("miBBPrint")) << "nothing selected";
  for (const char* number : {"0002", "0001"}) {
    ASSERT_TRUE(Main().Locate("TH001", Variant(AnsiString(number)), {}));
    // 0002 is selected before 0001. The printed order below follows this selection order, not the
    // order of the list.
    form->gdHead->SelectedRows().SetCurrentRowSelected(true);
  }
  // The batch commands are updated explicitly after selecting rows directly through the grid.
  form->UpdateBatchCommands();
  ASSERT_TRUE(Enabled("miBBPrint"));
  form->miBBPrintClick(nullptr);
  ASSERT_EQ(printer->Works.size(), 2u);
  std::vector<std::string> printed;
  for (const Variant& work : printer->Works) {
    EXPECT_FALSE(work[2][0].AsBool()) << "printed, not previewed";
    printed.push_back(platform::VarToStr(work[2][1][0]).ToUtf8());
  }
  EXPECT_EQ(printed, (std::vector<std::string>{"0002", "0001"}));
  // The batch print clears the selection, which disables the command again.
  EXPECT_EQ(form->SelectedCount(), 0);
  EXPECT_FALSE(Enabled("miBBPrint"));

  // Preview from its menu item: the flag is set for that print only.
  form->miPreviewClick(nullptr);
  ASSERT_EQ(printer->Works.size(), 3u);
  EXPECT_TRUE(printer->Works.back()[2][0].AsBool());
  EXPECT_FALSE(form->PreviewPrint);
  form->Brokers->Manager = manager;
}

TEST_P(DocumentForm, TheMessageCentreGetsALinkToTheDocument) {
  TfrmDoc01* form = OpenDocuments();
  ASSERT_NE(form, nullptr);
  AnsiString text;
  ASSERT_TRUE(form->BuildMessageCentreText(text));
  const AnsiString number = Text("TH001");
  // The link label is the key field's display label. The host's main window parses the text as the
  // program name, a $$ separator and an HTML fragment with the link, which carries the company,
  // program code and document number.
  const AnsiString label = Main().FieldByName("TH001").DisplayLabel();
  const AnsiString expected = "VLNK:" + form->Brokers->GetProgramName() + "$$" +
                              "<font size=\"2\"><p>&nbsp</p> <A href=\"vlnk://Orvane/DEMO/" + form->Brokers->ProgramCode +
                              "/query/" + number + "\"><p>" + label + " : " + number + "</p></font></A>";
  EXPECT_EQ(text, expected);

  // The host's main window takes it; without one the user is told.
  AnsiString received;
  // Stands in for the host's main window. The handler records the text and accepts only when the
  // first argument is 0.
  platform::Application().RegisterWindowClass("KVT_Corvane_MainMenu", [&](std::uintptr_t kind, const AnsiString& t) {
    received = t;
    return kind == 0;
  });
  form->KVPagerClick(nullptr);
  EXPECT_EQ(received, expected);
  // Handing the text over minimizes the form.
  EXPECT_EQ(form->WindowState(), platform::wsMinimized);
  // With the window class unregistered the hand-over finds no target, so the user is told with one
  // message.
  platform::Application().RegisterWindowClass("KVT_Corvane_MainMenu", nullptr);
  form->SetWindowState(platform::wsNormal);
  auto script = Script();
  script.Answer("OK");
  form->KVPagerClick(nullptr);
  ASSERT_EQ(script.Shown().size(), 1u);
  EXPECT_TRUE(Shows(script.Shown()[0], u8"目标窗口没找到！")) << script.Shown()[0].Text;
}

TEST_P(DocumentForm, HeaderValuesGoDownToTheRowsAndANewRowTakesTheCarriedFields) {
  TfrmDoc01* form = OpenDocuments();
  ASSERT_NE(form, nullptr);
  ASSERT_EQ(Body().RecordCount(), 2);
  // The header's note goes into every row's item when the header is posted.
  form->DoubleModule()->HeaderToDetailMap = "TH003->TD003";
  ASSERT_TRUE(Key(VK_F7));
  ASSERT_TRUE(form->pgHead->UserSelectPage(1));
  ASSERT_TRUE(Type("edTH003", u8"lot7"));
  // The header is posted directly. Writing the rows must not put the header back into edit, which
  // the next check asserts.
  Main().Post();
  EXPECT_EQ(Main().State(), TDataSetState::dsBrowse) << "the rows written did not reopen the header";
  std::vector<std::string> items;
  for (Body().First(); !Body().Eof(); Body().Next()) items.push_back(Body().FieldByName("TD003").AsString().c_str());
  EXPECT_EQ(items, (std::vector<std::string>{"lot7", "lot7"}));
  ASSERT_TRUE(form->DoCancel(false));
  form->DoubleModule()->HeaderToDetailMap = "";

  // A new row takes the carried fields of the row above it.
  form->CarriedDetailFields = "TD003,TD004";
  ASSERT_TRUE(Key(VK_F7));
  Body().Last();
  const AnsiString item = Body().FieldByName("TD003").AsString();
  const AnsiString quantity = Body().FieldByName("TD004").AsString();
  ASSERT_FALSE(item.IsEmpty());
  Body().Append();
  EXPECT_EQ(Body().FieldByName("TD003").AsString(), item);
  EXPECT_EQ(Body().FieldByName("TD004").AsString(), quantity);
  // The appended row is cancelled, then the edit, so the document is left unchanged.
  Body().Cancel();
  ASSERT_TRUE(form->DoCancel(false));
}

TEST_P(DocumentForm, ARefreshedBodyDisplayShowsItsCounterAndStatusFields) {
  TfrmDoc01* form = OpenDocuments();
  ASSERT_NE(form, nullptr);
  // The fields whose display texts panel 1 shows for the current body row.
  form->StatusPanelFields = "TD003,TD004";
  ASSERT_EQ(form->pgHead->ActivePageIndex(), 0);
  Body().Last();
  // Both panels are set to "stale" first, so the check shows the refresh rewrote them.
  form->StatusBar1->Panels()->Items(1)->SetText("stale");
  form->StatusBar1->Panels()->Items(3)->SetText("stale");
  form->SiteRefreshDetailDisplay();
  // After Last on two rows the counter reads 2/2. Panel 1 joins the two fields' trimmed display
  // texts with one space.
  EXPECT_EQ(Panel(3), AnsiString("2/2"));
  EXPECT_EQ(Panel(1), platform::Trim(Body().FieldByName("TD003").DisplayText()) + " " +
                          platform::Trim(Body().FieldByName("TD004").DisplayText()));
}

TEST_P(DocumentForm, EnterInsideARadioGroupFollowsTheGroupsPlaceOnThePage) {
  const struct {
    const char* name;
    bool groupLast;  // the group is the last control of page 0
    int page;        // the active page afterwards
  } cases[] = {
      {"the group ends the page", true, 1},
      {"the group is not the page's last control", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TfrmDoc01* form = OpenDocuments();
    // The group is placed on page 0 with an edit inside it, so the edit can take the focus and the
    // Enter.
    auto* group = new platform::TRadioGroup(form);
    group->SetName("rgKind");
    group->SetBounds(240, 10, 120, 80);
    group->SetParent(form->tbsHead1);
    auto* inner = new platform::TEdit(form);
    inner->SetName("edKindNote");
    inner->SetBounds(8, 20, 100, 21);
    inner->SetParent(group);
    // Tab order 0 puts the group first on the page, so it is no longer the page's last control.
    if (!c.groupLast) group->SetTabOrder(0);
    // The last controls are recomputed after adding the group, as the form does on creation.
    form->FindLastControls();
    ASSERT_EQ(form->PageLastControls.IndexOf("rgKind") >= 0, c.groupLast);
    ASSERT_TRUE(Key(VK_F5));
    ASSERT_TRUE(Focus("edKindNote"));
    // From inside a group that ends the page, Enter goes to page 1. From a group that does not end
    // it, Enter moves on within page 0. Either way the form stays in insert.
    ASSERT_TRUE(Chars("\r"));
    EXPECT_EQ(form->pgHead->ActivePageIndex(), c.page);
    EXPECT_FALSE(Focused("edKindNote")) << "Enter moved on";
    EXPECT_EQ(form->EditState, esInsert);
    ASSERT_TRUE(form->DoCancel(false));
  }
}

TEST_P(DocumentForm, StatusPanelOneFollowsTheFormsWidth) {
  TfrmDoc01* form = OpenDocuments();
  ASSERT_NE(form, nullptr);
  for (int width : {900, 700, 1200}) {
    form->SetWidth(width);
    TTestRenderer::Round();
    // Panel 1 takes the form's width less 290: 900 gives 610, 700 gives 410 and 1200 gives 910.
    EXPECT_EQ(form->StatusBar1->Panels()->Items(1)->Width(), width - 290) << width;
  }
}

TEST_P(DocumentForm, DataAwareComboBoxesBecomeRequiredOutsideASimplifiedChineseDisplay) {
  const AnsiString ini = AnsiString::FromUtf8(folder_->Path() + "/client/CorvaneC.ini");
  const struct {
    const char* name;
    const char* codePage;
    const char* required;  // the main data set's required fields afterwards
  } cases[] = {
      {"English", "437", "TH003,TH002"},
      {"traditional Chinese", "950", "TH003,TH002"},
      {"simplified Chinese", "936", "TH003"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The display code page is written into the client ini before the form opens, because it is
    // read when the form is opened.
    platform::TIniFile(ini).WriteString("CodePage", "UICodePage", c.codePage);
    TfrmDoc01* form = OpenDocuments();
    ASSERT_NE(form, nullptr);
    // TH003 starts as the only required field of cdsMain.
    form->SetRequiredFields("cdsMain:TH003");
    platform::TDataSource* source = form->DataModule ? dynamic_cast<platform::TDataSource*>(
                                                           form->DataModule->FindComponent("dsMain"))
                                                     : nullptr;
    ASSERT_NE(source, nullptr);
    // Only the combo on TH002 qualifies: the others are a user-defined
    // field's, read-only, hidden, on a field already required, or on a
    // read-only field.
    struct Combo {
      const char* name;
      const char* field;
      bool readOnly, visible;
    };
    // TH005 is made read-only so the status combo is on a read-only field. It is made writable
    // again at the end of the case.
    Main().FieldByName("TH005").SetReadOnly(true);
    for (const Combo& k : {Combo{"cboDate", "TH002", false, true}, Combo{"cboUDF01", "TH004", false, true},
                           Combo{"cboAmount", "TH004", true, true}, Combo{"cboHidden", "TH004", false, false},
                           Combo{"cboNote", "TH003", false, true}, Combo{"cboStatus", "TH005", false, true}}) {
      // Six data-aware combos on page 0, each a case the form must tell apart: a plain one on
      // TH002, one on a user-defined field, a read-only one, a hidden one, one on TH003 (already
      // required) and one on the read-only TH005.
      auto* combo = new platform::TDBComboBox(form);
      combo->SetName(k.name);
      combo->SetParent(form->tbsHead1);
      combo->SetDataSource(source);
      combo->SetDataField(k.field);
      combo->SetReadOnly(k.readOnly);
      combo->SetVisible(k.visible);
    }
    // Outside the code page 936 the only combo added is the one on TH002, so the list reads
    // TH003,TH002. With 936 nothing is added.
    form->AddRequiredCombos();
    std::string fields;
    for (const AnsiString& f : FieldsOfSpec(form->RequiredFields, "cdsMain"))
      fields += (fields.empty() ? "" : ",") + std::string(f.c_str());
    EXPECT_EQ(fields, c.required);
    Main().FieldByName("TH005").SetReadOnly(false);
  }
}

TEST_P(DocumentForm, PlusInANumericFieldRunsTheCalculatorAndIsTypedInAText) {
  const struct {
    const char* name;
    const char* control;
    bool editing;
    char key;
    int calls;
    const char* amount;  // TH004 afterwards (nullptr: unchanged)
    const char* note;    // TH003 afterwards
  } cases[] = {
      {"plus in the amount", "edTH004", true, '+', 1, "42", "first"},
      {"times in the amount", "edTH004", true, '*', 1, "42", "first"},
      {"plus in the note", "edTH003", true, '+', 0, nullptr, "first+"},
      // While browsing the fields take no input; the browse grid's amount
      // is computed, nothing is written.
      {"plus in the browse grid's amount", "gdHead", false, '+', 1, nullptr, "first"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TfrmDoc01* form = OpenDocuments();
    // The manager's look-up service is the recorder, and a new one comes with each open, so Calls
    // starts at 0 in every case.
    TLookupService& calculator = *manager_->Lookups;
    if (c.editing) {
      ASSERT_TRUE(Key(VK_F7));
    }
    // The note field is on page 1, so that page must be shown before it can be focused.
    if (std::string(c.control) == "edTH003") form->pgHead->SetActivePageIndex(1);
    if (std::string(c.control) == "gdHead") {
      form->pgHead->SetActivePage(form->tbsBrowse);
      // The browse grid's amount column is selected so the '+' lands on a numeric field.
      form->gdHead->SetSelectedField(Main().FindField("TH004"));
    }
    ASSERT_TRUE(Focus(c.control));
    const AnsiString before = Text("TH004");
    const char typed[] = {c.key, 0};
    ASSERT_TRUE(Chars(typed));
    EXPECT_EQ(calculator.Calls, c.calls);
    // Outside editing there is nothing to update, and the amount must stay as it was before.
    if (c.editing) Main().UpdateRecord();
    // In the amount the operator opens the calculator once and the field takes its answer, 42. In
    // the note the '+' is typed, turning "first" into "first+". In the browse grid the calculator
    // runs but the stored amount does not change.
    EXPECT_EQ(Text("TH004"), c.amount ? AnsiString(c.amount) : before);
    EXPECT_EQ(Text("TH003"), AnsiString(c.note));
    if (c.editing) {
      ASSERT_TRUE(form->DoCancel(false));
    }
  }
  // The tool button runs it on the focused field with its value.
  TfrmDoc01* form = OpenDocuments();
  ASSERT_TRUE(Key(VK_F7));
  ASSERT_TRUE(Focus("edTH004"));
  // The typed value is the expression handed to the calculator, and the answer "25" then replaces
  // it in both the field and the edit control.
  ASSERT_TRUE(Type("edTH004", u8"12.5"));
  manager_->Lookups->Answer = "25";
  form->btnCalcClick(nullptr);
  ASSERT_EQ(manager_->Lookups->Expressions.size(), 1u);
  EXPECT_EQ(manager_->Lookups->Expressions[0], AnsiString("12.5"));
  Main().UpdateRecord();
  EXPECT_EQ(Text("TH004"), AnsiString("25"));
  EXPECT_EQ(dynamic_cast<platform::TDBEdit*>(Find("edTH004"))->Text(), AnsiString("25"));
  ASSERT_TRUE(form->DoCancel(false));
}

TEST_P(DocumentForm, OpenModeOneStartsANewDocumentWhenShown) {
  // Action 1 is the host's add.
  TfrmDoc01* form = Open<TfrmDoc01>("admin", 1);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->OpenMode, 1);
  EXPECT_EQ(form->EditState, esInsert);
  EXPECT_EQ(Main().State(), TDataSetState::dsInsert);
  EXPECT_EQ(form->pgHead->ActivePageIndex(), 0);
  // The shown form is already in insert on page 0 with the number focused, so the user types the
  // number first.
  EXPECT_TRUE(Focused("edTH001"));
}

TEST_P(DocumentForm, OpenModeSevenAddsOneDocumentWithTheHostsValuesAndReturnsIt) {
  // A 2 x 2 array: row 0 holds field names and row 1 their values, one column per field.
  Variant values = platform::VarArrayCreate({0, 1, 0, 1}, platform::varVariant);
  values.PutElement({0, 0}, Variant("TH003"));
  values.PutElement({1, 0}, Variant("from the host"));
  values.PutElement({0, 1}, Variant("TH002"));
  values.PutElement({1, 1}, Variant("20251213"));
  const struct {
    const char* name;
    bool single;
    bool save;
  } cases[] = {
      {"saved", false, true},
      {"cancelled", false, false},
      {"single form, saved", true, true},
  };
  // Numbers the documents H1, H2 and H3 so each case saves its own.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Action 7 passes the host's values as the parameter. Open closes the previous case's form
    // first.
    if (c.single) Open<TfrmDoc01Single>("admin", 7, values);
    else Open<TfrmDoc01>("admin", 7, values);
    ASSERT_NE(form_, nullptr);
    EXPECT_EQ(form_->EditState, esInsert);
    EXPECT_EQ(Text("TH003"), AnsiString("from the host"));
    EXPECT_EQ(Text("TH002"), AnsiString("20251213"));
    const std::string number = "H" + std::to_string(++n);
    ASSERT_TRUE(Type("edTH001", reinterpret_cast<const char8_t*>(number.c_str())));
    if (c.save) {
      // The master/detail form gets one body row typed in. The single-table form saves the header
      // alone.
      if (!c.single) {
        ASSERT_TRUE(Key(platform::VK_DOWN, kCtrl));
        ASSERT_TRUE(Key(platform::VK_TAB));
        ASSERT_TRUE(Chars("hook"));
      }
      ASSERT_TRUE(Key(VK_F12));
    } else {
      auto script = Script();
      script.Answer("OK");
      ASSERT_TRUE(Key(platform::VK_ESCAPE));
    }
    // Saving or cancelling closes the form in this mode, and the result code is 1 both ways.
    EXPECT_TRUE(FormClosed());
    EXPECT_EQ(controller_->ResultCode, 1);
    EXPECT_EQ(Rows("DOCTH WHERE TH001 = '" + number + "'"), c.save ? 1 : 0);
    if (!c.save) {
      // A cancelled add returns nothing.
      EXPECT_TRUE(platform::VarIsEmpty(controller_->ReturnValue));
      continue;
    }
    EXPECT_EQ(Row("SELECT TH002, TH003 FROM DOCTH WHERE TH001 = '" + number + "'"), "20251213|from the host");
    // The saved record: field names and values.
    const Variant& record = controller_->ReturnValue;
    ASSERT_TRUE(platform::VarIsArray(record));
    ASSERT_EQ(platform::VarArrayDimCount(record), 2);
    std::map<std::string, std::string> fields;
    for (int i = platform::VarArrayLowBound(record, 2); i <= platform::VarArrayHighBound(record, 2); ++i)
      fields[platform::VarToStr(record.GetElement({0, i})).ToUtf8()] = platform::VarToStr(record.GetElement({1, i})).ToUtf8();
    EXPECT_EQ(fields["TH001"], number);
    EXPECT_EQ(fields["TH003"], "from the host");
    // The select column and the body's data set are not among the returned fields.
    EXPECT_EQ(fields.count("MultiSelected"), 0u);
    EXPECT_EQ(fields.count("qryBody"), 0u);
  }
}

TEST_P(DocumentForm, OpenModeElevenImportsEachRecordOfTheDocumentAndCloses) {
  // Each rec holds one header row and its body rows. The headfields and bodyfields attributes name
  // the columns read from them.
  const AnsiString xml =
      "<dataimport headfields=\"TH001|TH002|TH003\" bodyfields=\"TD003|TD004\">"
      "<rec><head><row TH001=\"X1\" TH002=\"20251214\" TH003=\"imported one\"/></head>"
      "<body><r TD003=\"bolt\" TD004=\"2\"/><r TD003=\"nut\" TD004=\"3\"/></body></rec>"
      "<rec><head><row TH001=\"X2\" TH002=\"20251215\" TH003=\"imported two\"/></head>"
      "<body><r TD003=\"gear\" TD004=\"1\"/></body></rec>"
      "</dataimport>";
  // Action 13 passes the XML as the condition. The form imports while being shown and closes with
  // result code 2.
  Open<TfrmDoc01>("admin", 13, Variant(), xml);
  EXPECT_TRUE(FormClosed());
  EXPECT_EQ(controller_->ResultCode, 2);
  EXPECT_EQ(Row("SELECT TH002, TH003 FROM DOCTH WHERE TH001 = 'X1'"), "20251214|imported one");
  // The body rows are numbered 0001 and 0002 on import, and their quantities add to 2 + 3 = 5.
  EXPECT_EQ(Row("SELECT COUNT(*), MIN(TD002), MAX(TD002), SUM(TD004) FROM DOCTD WHERE TH001 = 'X1'"), "2|0001|0002|5");
  EXPECT_EQ(Row("SELECT TD002, TD003 FROM DOCTD WHERE TH001 = 'X2'"), "0001|gear");
}

TEST_P(DocumentForm, AnImportThatCannotBeSavedIsReportedAndTheFormCloses) {
  const struct {
    const char* name;
    const char* xml;
    int dialogs;
    const char8_t* told;  // in the last dialog
  } cases[] = {
      {"not a document", "<dataimport><rec>", 1, u8"导入的资料无法读取"},
      {"no dataimport element", "<other/>", 1, u8"导入的资料没有 dataimport 元素"},
      {"a record without its date", "<dataimport headfields=\"TH001\" bodyfields=\"TD003\"><rec><head><row TH001=\"Y1\"/>"
                                     "</head><body><r TD003=\"x\"/></body></rec></dataimport>",
       2, u8"第 1 笔资料未能导入"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case answers exactly as many messages as it expects, so an extra message fails the
    // test.
    auto script = Script();
    for (int i = 0; i < c.dialogs; ++i) script.Answer("OK");
    Open<TfrmDoc01>("admin", 13, Variant(), c.xml);
    EXPECT_TRUE(FormClosed());
    ASSERT_EQ(static_cast<int>(script.Shown().size()), c.dialogs);
    EXPECT_TRUE(Shows(script.Shown().back(), c.told)) << script.Shown().back().Text;
    // The demo data is unchanged: two headers and three rows.
    EXPECT_EQ(controller_->ResultCode, 0) << "the host learns that the import failed";
    EXPECT_EQ(Rows("DOCTH"), 2);
    EXPECT_EQ(Rows("DOCTD"), 3);
  }
}

TEST_P(DocumentForm, RefreshPagesFromTheCurrentDocumentWithinTheOpenCondition) {
  // 0003 and 0004 are added before the form opens. The condition matches 0001 ('first') and 0003
  // ('third') only.
  Row("INSERT INTO DOCTH (TH001, TH002, TH003, FLAG) VALUES ('0003', '20251103', 'third', 1)");
  Row("INSERT INTO DOCTH (TH001, TH002, TH003, FLAG) VALUES ('0004', '20251104', 'fourth', 1)");
  TfrmDoc01* form = Open<TfrmDoc01>("admin", 0, Variant(), "DOCTH.TH003 = 'first' or DOCTH.TH003 = 'third'");
  ASSERT_NE(form, nullptr);
  ASSERT_EQ(Main().RecordCount(), 2);
  form->miNextClick(nullptr);
  ASSERT_EQ(Text("TH001"), AnsiString("0003"));
  // Refreshing reads from the current document on, within the condition. From 0003 that leaves
  // only 0003.
  form->btnReFreshClick(nullptr);
  EXPECT_EQ(Main().RecordCount(), 1) << "from 0003 on, and only what the condition finds";
  EXPECT_EQ(Text("TH001"), AnsiString("0003"));
  const AnsiString condition = form->PagingCondition();
  EXPECT_NE(condition.Pos("(DOCTH.TH003 = 'first' or DOCTH.TH003 = 'third')"), 0u) << condition;
  // The paging condition starts with the key bound of the current document and keeps the user's
  // condition in parentheses.
  EXPECT_EQ(condition.Pos("DOCTH.TH001>='0003' and "), 1u) << condition;

  // Right after a save the document is read again, the list around it;
  // then paging goes on.
  ASSERT_TRUE(Key(VK_F7));
  ASSERT_TRUE(Key(platform::VK_TAB, kCtrl));
  ASSERT_TRUE(Type("edTH003", u8"third again"));
  ASSERT_TRUE(Key(VK_F12));
  ASSERT_EQ(form->EditState, esBrowse);
  // A plain save does not switch to reading by key, but the first refresh after it does. The list
  // around the document then follows the user's condition again, 0001 and 0003, and shows the
  // change made on the server.
  EXPECT_FALSE(form->RefreshByKey);
  // A change made on the server behind the form's back, which the refresh must show.
  Row("UPDATE DOCTH SET TH003 = 'third, elsewhere' WHERE TH001 = '0003'");
  form->btnReFreshClick(nullptr);
  EXPECT_TRUE(form->RefreshByKey);
  EXPECT_EQ(Main().RecordCount(), 2) << "what the user's condition finds";
  EXPECT_EQ(Text("TH003"), AnsiString("third, elsewhere"));
}

TEST_P(DocumentForm, LeavingAnAddShowsTheListTheUserHadWithRightCounters) {
  const struct {
    const char* name;
    bool single;   // the single-table form
    bool save;     // saved (else cancelled with Esc and OK)
    // Rows in the list and the current document afterwards. The counter reads position/total.
    int rows;      // in the browse list afterwards
    const char* current;
    const char* counter;
  } cases[] = {
      {"document saved", false, true, 3, "A001", "3/3"},
      {"document cancelled", false, false, 2, "0002", "2/2"},
      {"single form, record saved", true, true, 3, "A001", "3/3"},
      {"single form, record cancelled", true, false, 2, "0002", "2/2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.single) Open<TfrmDoc01Single>();
    else OpenDocuments();
    form_->KeepOnAdd = false;
    // The add starts from 0002, the second of two documents.
    form_->miNextClick(nullptr);
    ASSERT_EQ(Text("TH001"), AnsiString("0002"));
    ASSERT_TRUE(Key(VK_F5));
    ASSERT_TRUE(Type("edTH001", u8"A001"));
    ASSERT_TRUE(Type("edTH002", u8"20251211"));
    if (c.save) {
      ASSERT_TRUE(Key(VK_F12));
    } else {
      auto script = Script();
      script.Answer("OK");
      ASSERT_TRUE(Key(platform::VK_ESCAPE));
    }
    ASSERT_EQ(form_->EditState, esBrowse);
    // A saved A001 joins the list as its third and current document. A cancelled add returns to
    // 0002 at 2/2.
    EXPECT_EQ(Main().RecordCount(), c.rows);
    EXPECT_EQ(Text("TH001"), AnsiString(c.current));
    EXPECT_EQ(Panel(3), AnsiString(c.counter));
    // A001 is deleted so the next case can save the same number again.
    Row("DELETE FROM DOCTD WHERE TH001 = 'A001'");
    Row("DELETE FROM DOCTH WHERE TH001 = 'A001'");
  }

  // A delete counts one fewer; a new order numbers the current one anew.
  TfrmDoc01* form = OpenDocuments();
  form->miNextClick(nullptr);
  {
    auto script = Script();
    script.Answer("OK");
    // DoDelete(true) asks first, and the answer is OK. One document is left, so the counter reads
    // 1/1.
    ASSERT_TRUE(form->DoDelete(true));
  }
  EXPECT_EQ(Panel(3), AnsiString("1/1"));
  Row("INSERT INTO DOCTH (TH001, TH002, TH003, FLAG) VALUES ('0003', '20251103', 'alpha', 1)");
  // The refresh finds the new 0003 after 0001, giving 1/2.
  form->btnReFreshClick(nullptr);
  ASSERT_EQ(Panel(3), AnsiString("1/2"));
  ASSERT_TRUE(form->pgHead->UserSelectPage(3));
  for (std::size_t i = 0; i < form->gdHead->VisibleColumns().size(); ++i)
    if (form->gdHead->VisibleColumns()[i]->FieldName() == AnsiString("TH003")) form->gdHead->CellClick(static_cast<int>(i), -1);
  TTestRenderer::Round();
  EXPECT_EQ(Text("TH001"), AnsiString("0001"));
  EXPECT_EQ(Panel(3), AnsiString("2/2")) << "alpha comes first now";
}

TEST_P(DocumentForm, TheSelectColumnMarksDocumentsForBatchCommands) {
  TfrmDoc01* form = OpenDocuments();
  // The select column's field is owned by the data module. It is visible in browse and hidden
  // while a document is entered.
  platform::TField* select = form->DocModule()->MultiSelectedField.get();
  ASSERT_NE(select, nullptr);
  EXPECT_TRUE(select->Visible());
  ASSERT_TRUE(form->pgHead->UserSelectPage(3));
  ASSERT_TRUE(Focus("gdHead"));
  form->gdHead->SetSelectedField(select);
  // Space on the select column toggles the current document. Y marks a selected document and N an
  // unselected one.
  ASSERT_TRUE(Key(platform::VK_SPACE));
  EXPECT_EQ(form->SelectedCount(), 1);
  EXPECT_EQ(select->DisplayText(), AnsiString("Y"));
  ASSERT_TRUE(Key(platform::VK_DOWN));
  EXPECT_EQ(select->DisplayText(), AnsiString("N"));
  ASSERT_TRUE(Key(platform::VK_SPACE));
  EXPECT_EQ(form->SelectedCount(), 2);
  // A second Space on the same row unselects it, bringing the count from 2 back to 1.
  ASSERT_TRUE(Key(platform::VK_SPACE));
  EXPECT_EQ(form->SelectedCount(), 1);
  // Space on another column selects nothing.
  form->gdHead->SetSelectedField(&Main().FieldByName("TH003"));
  ASSERT_TRUE(Key(platform::VK_SPACE));
  EXPECT_EQ(form->SelectedCount(), 1);

  form->miBBSelectAllClick(nullptr);
  // Select all marks both documents, and unselect all clears every mark.
  EXPECT_EQ(form->SelectedCount(), 2);
  form->miBBUnSelectAllClick(nullptr);
  EXPECT_EQ(form->SelectedCount(), 0);
  EXPECT_EQ(select->DisplayText(), AnsiString("N"));

  // While a document is entered there is nothing to select.
  ASSERT_TRUE(Key(VK_F5));
  EXPECT_FALSE(Enabled("miBBSelectAll"));
  EXPECT_FALSE(Enabled("miBBUnSelectAll"));
  EXPECT_FALSE(select->Visible());
}

TEST_P(DocumentForm, ATitleClickOrdersTheBrowseGrid) {
  // A third document with the note 'alpha' gives the note column a clear order: alpha, first,
  // second ascending.
  Row("INSERT INTO DOCTH (TH001, TH002, TH003, FLAG) VALUES ('0003', '20251103', 'alpha', 1)");
  TfrmDoc01* form = OpenDocuments();
  ASSERT_TRUE(form->pgHead->UserSelectPage(3));
  platform::TColumn* note = nullptr;
  int noteIndex = -1;
  // The note column's index among the visible columns is needed both for the click and for reading
  // its title picture.
  for (std::size_t i = 0; i < form->gdHead->VisibleColumns().size(); ++i)
    if (form->gdHead->VisibleColumns()[i]->FieldName() == AnsiString("TH003")) {
      note = form->gdHead->VisibleColumns()[i];
      noteIndex = static_cast<int>(i);
    }
  ASSERT_NE(note, nullptr);
  const struct {
    const char* name;
    const char* first;
    const char* image;  // the note title's sort picture
  } clicks[] = {{"ascending", "alpha", "0"}, {"descending", "second", "1"}, {"ascending again", "alpha", "0"}};
  const auto& view = form->gdHead->View()->Get();
  for (const auto& c : clicks) {
    form->gdHead->CellClick(noteIndex, -1);
    TTestRenderer::Round();
    Main().First();
    EXPECT_EQ(Text("TH003"), AnsiString(c.first)) << c.name;
    ASSERT_EQ(view.TitleImages.size(), form->gdHead->VisibleColumns().size());
    EXPECT_EQ(view.TitleImages[static_cast<std::size_t>(noteIndex)], AnsiString(c.image)) << c.name;
    EXPECT_EQ(view.TitleImages[static_cast<std::size_t>(noteIndex) + 1], AnsiString("-1")) << c.name;
  }
  // The key field's title is coloured.
  for (std::size_t i = 0; i < form->gdHead->VisibleColumns().size(); ++i) {
    const bool key = form->gdHead->VisibleColumns()[i]->FieldName() == AnsiString("TH001");
    // Only the key column's title colour starts with the given colour text.
    EXPECT_EQ(view.TitleColors[i].Pos("#00C8C8 ") == 1, key) << form->gdHead->VisibleColumns()[i]->FieldName();
  }
  // The select column's title does not order.
  form->gdHead->CellClick(0, -1);
  Main().First();
  EXPECT_EQ(Text("TH003"), AnsiString("alpha"));
}

TEST_P(DocumentForm, ARefusedSaveShowsTheServersReasonAndKeepsEverything) {
  const struct {
    const char* name;
    bool single;
  } cases[] = {{"master/detail form", false}, {"single-table form", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.single) Open<TfrmDoc01Single>();
    else OpenDocuments();
    form_->KeepOnAdd = false;
    if (c.single) {
      ASSERT_TRUE(Key(VK_F5));
      // 0001 already exists on the server, so the save is refused as a duplicate.
      ASSERT_TRUE(Type("edTH001", u8"0001"));
      ASSERT_TRUE(Type("edTH002", u8"20251216"));
      ASSERT_TRUE(Key(platform::VK_TAB, kCtrl));
      ASSERT_TRUE(Type("edTH003", u8"duplicate"));
      ASSERT_TRUE(Key(platform::VK_TAB, kCtrl));
    } else {
      ASSERT_NO_FATAL_FAILURE(EnterDocument("0001", "duplicate", {{"bolt", "9"}}));
    }
    {
      auto script = Script();
      script.Answer("OK");
      script.Answer("OK");
      ASSERT_TRUE(Key(VK_F12));
      // Two messages: first the server's reason, then that the save failed.
      ASSERT_EQ(script.Shown().size(), 2u);
      EXPECT_TRUE(Shows(script.Shown()[0], u8"已存在")) << script.Shown()[0].Text;
      EXPECT_TRUE(Shows(script.Shown()[1], u8"保存失败")) << script.Shown()[1].Text;
    }
    EXPECT_EQ(form_->EditState, esInsert);
    EXPECT_TRUE(form_->SaveFailed);
    EXPECT_NE(Main().State(), TDataSetState::dsBrowse);
    EXPECT_TRUE(Enabled("btnOK"));
    // Everything typed stays in the form, and the stored 0001 keeps its demo note.
    EXPECT_EQ(Text("TH003"), AnsiString("duplicate"));
    if (!c.single) {
      EXPECT_EQ(Body().RecordCount(), 1);
    }
    EXPECT_EQ(Row("SELECT TH003 FROM DOCTH WHERE TH001 = '0001'"), "first");
    // Corrected, the same entry saves.
    ASSERT_TRUE(Type("edTH001", u8"D1"));
    ASSERT_TRUE(Key(VK_F12));
    EXPECT_EQ(form_->EditState, esBrowse);
    EXPECT_EQ(Row("SELECT TH003 FROM DOCTH WHERE TH001 = 'D1'"), "duplicate");
    if (!c.single) {
      EXPECT_EQ(Row("SELECT TD003, TD004 FROM DOCTD WHERE TH001 = 'D1'"), "bolt|9");
    }
    // D1 is deleted so the single-table case can save it again.
    Row("DELETE FROM DOCTD WHERE TH001 = 'D1'");
    Row("DELETE FROM DOCTH WHERE TH001 = 'D1'");
  }
}

TEST_P(DocumentForm, TheOptionsDialogAppliesTheUsersChoiceAtOnce) {
  OpenDocuments();
  // Without an installed dialog the options command is disabled. The second open, after installing
  // the hook, enables it.
  EXPECT_FALSE(Enabled("miOptions")) << "no dialog installed";
  InstallOptionsDialog(&RunScriptedOptions);
  TfrmDoc01* form = OpenDocuments();
  EXPECT_TRUE(Enabled("miOptions"));
  doc01::TdmDoc01& dm = *form->DocModule();
  const struct {
    const char* name;
    bool ok;
    bool keepOnAdd, focusPageOne, quantityZero, quantityThousand, moneyZero, moneyThousand;
  } cases[] = {
      {"cancelled", false, false, false, false, false, false, false},
      {"everything off", true, false, false, false, false, false, false},
      {"mixed", true, true, false, true, false, false, true},
  };
  // The expected settings start from the form's own and change only in cases answered with OK. A
  // cancelled case therefore checks that nothing changed.
  bool keep = form->KeepOnAdd, focus = form->FocusPageOne;
  bool qz = dm.QuantityAutoZero, qt = dm.QuantityThousand, mz = dm.MoneyAutoZero, mt = dm.MoneyThousand;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gOptions = TOptionsScript{};
    gOptions.Ok = c.ok;
    gOptions.Choice.KeepOnAdd = c.keepOnAdd;
    gOptions.Choice.FocusPageOne = c.focusPageOne;
    gOptions.Choice.QuantityAutoZero = c.quantityZero;
    gOptions.Choice.QuantityThousand = c.quantityThousand;
    gOptions.Choice.MoneyAutoZero = c.moneyZero;
    gOptions.Choice.MoneyThousand = c.moneyThousand;
    form->miOptionsClick(nullptr);
    TTestRenderer::Round();
    EXPECT_EQ(gOptions.Shown, 1);
    if (c.ok) {
      keep = c.keepOnAdd, focus = c.focusPageOne;
      qz = c.quantityZero, qt = c.quantityThousand, mz = c.moneyZero, mt = c.moneyThousand;
    }
    EXPECT_EQ(form->KeepOnAdd, keep);
    EXPECT_EQ(form->FocusPageOne, focus);
    EXPECT_EQ(dm.QuantityAutoZero, qz);
    EXPECT_EQ(dm.QuantityThousand, qt);
    EXPECT_EQ(dm.MoneyAutoZero, mz);
    EXPECT_EQ(dm.MoneyThousand, mt);
    // Every data source is back on its data set, the controls show the record.
    EXPECT_EQ(dm.dsMain->DataSet(), dm.cdsMain);
    EXPECT_EQ(dm.dsBody1->DataSet(), dm.cdsBody1);
    EXPECT_EQ(dynamic_cast<platform::TDBEdit*>(Find("edTH003"))->Text(), Text("TH003"));
    EXPECT_EQ(form->gdBody1->View()->RowCount(), Body().RecordCount());
  }
  // What was typed before the dialog is still there afterwards.
  ASSERT_TRUE(Key(VK_F7));
  ASSERT_TRUE(Key(platform::VK_TAB, kCtrl));
  ASSERT_TRUE(Focus("edTH003"));
  ASSERT_TRUE(Type("edTH003", u8"typed before"));
  // Default script: OK with every setting off. Applying it must not lose the note typed before the
  // dialog.
  gOptions = TOptionsScript{};
  form->miOptionsClick(nullptr);
  Main().UpdateRecord();
  EXPECT_EQ(Text("TH003"), AnsiString("typed before"));
  ASSERT_TRUE(Key(VK_F12));
  EXPECT_EQ(Row("SELECT TH003 FROM DOCTH WHERE TH001 = '0001'"), "typed before");
}

// Ctrl+F on the browse grid: the quick-locate dialog in Chinese on the
// grid's field, the form's own messages for an empty text and a failed
// search, and a found document under the grid's cursor.
TEST_P(DocumentForm, QuickLocateSearchesTheFocusedGrid) {
  TfrmDoc01* form = OpenDocuments();
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(form->pgHead->UserSelectPage(3));
  ASSERT_TRUE(Focus("gdHead"));
  form->gdHead->SetSelectedField(&Main().FieldByName("TH003"));
  ASSERT_EQ(Text("TH001"), AnsiString("0001"));
  auto script = Script();
  // Two OK answers: one for the empty text and one for the failed search.
  script.Answer("OK").Answer("OK");
  bool shown = false;
  // Queued so it runs inside the modal loop the Ctrl+F dialog starts, with the dialog as the modal
  // form.
  platform::Application().QueueCall([&] {
    auto* dialog = dynamic_cast<TfrmSearchDlg*>(platform::Application().ModalForm());
    if (!dialog) {
      ADD_FAILURE() << "no quick-locate dialog";
      return;
    }
    shown = true;
    EXPECT_EQ(dialog->Caption(), A(u8"快速定位"));
    EXPECT_EQ(dialog->btnNext->Caption(), A(u8"下一个(&N)"));
    EXPECT_EQ(dialog->rbCursor->Caption(), A(u8"从当前位置查找(&F)"));
    EXPECT_EQ(dialog->SelectedFieldName(), AnsiString("TH003"));
    // Fetching on scroll is turned off while the dialog searches and turned on again after it
    // closes.
    EXPECT_FALSE(form->DocModule()->FetchOnScroll);
    // The first search runs with an empty text, which gives a message and leaves the cursor on
    // 0001.
    EXPECT_TRUE(renderer_->Click(*host_, dialog->btnNext->InstanceId()));
    EXPECT_EQ(Text("TH001"), AnsiString("0001"));
    // "ECOND" finds 0002, whose note contains it. "nothing" matches no document, which gives the
    // second message.
    EXPECT_TRUE(renderer_->Type(*host_, dialog->cbbText->InstanceId(), "ECOND"));
    EXPECT_TRUE(renderer_->Click(*host_, dialog->btnNext->InstanceId()));
    EXPECT_EQ(Text("TH001"), AnsiString("0002"));
    EXPECT_TRUE(renderer_->Type(*host_, dialog->cbbText->InstanceId(), "nothing"));
    EXPECT_TRUE(renderer_->Click(*host_, dialog->btnNext->InstanceId()));
    EXPECT_TRUE(renderer_->Click(*host_, dialog->btnClose->InstanceId()));
  });
  ASSERT_TRUE(Key('F', kCtrl));
  EXPECT_TRUE(shown);
  EXPECT_EQ(Text("TH001"), AnsiString("0002"));
  EXPECT_TRUE(form->DocModule()->FetchOnScroll);
  ASSERT_EQ(script.Shown().size(), 2u);
  EXPECT_TRUE(Shows(script.Shown()[0], u8"查找的值不可为空。")) << script.Shown()[0].Text;
  EXPECT_TRUE(Shows(script.Shown()[1], u8"\"nothing\"没有找到")) << script.Shown()[1].Text;
}

// The application server's base-data answer for the document's rows:
// nothing of the document is permitted.
class TNothingPermitted : public platform::Dispatchable<TNothingPermitted> {
 public:
  static const platform::DispatchTable<TNothingPermitted>& AutomationMembers() {
    // Exposes only the base-data rights call under the dispatch name the data module uses on its
    // application server.
    static const auto table = platform::DispatchTable<TNothingPermitted>("MarnoSrv.Class1")
                                  .Method("GetBaseLimitedRecs", &TNothingPermitted::GetBaseLimitedRecs);
    return table;
  }
  Variant GetBaseLimitedRecs(const AnsiString& prefix, const AnsiString&, int) {
    Prefixes.push_back(prefix.ToUtf8());
    // Answers with 0 and an empty array, which the data module takes as no record permitted. The
    // prefix asked for is recorded for the test.
    return platform::VarArrayOf({0, platform::VarArrayOf({})});
  }
  std::vector<std::string> Prefixes;
};

// Edit and delete ask the data module's base-data rights check first, which
// refuses a document whose rows lie outside the user's permission.
TEST_P(DocumentForm, EditAndDeleteAskTheBaseDataRightsCheck) {
  TfrmDoc01* form = OpenDocuments();
  ASSERT_EQ(Text("TH001"), AnsiString("0001"));
  ASSERT_GT(Body().RecordCount(), 0);
  auto* dm = dynamic_cast<kv::TdmBase*>(form->DataModule);
  ASSERT_NE(dm, nullptr);
  const Variant real = dm->AppServer;
  auto server = std::make_shared<TNothingPermitted>();
  // The data module's application server is replaced by the stub and restored before the final
  // edit.
  dm->AppServer = Variant(platform::AutoObjectPtr(server));
  {
    auto script = Script();
    script.Answer("OK").Answer("OK");
    EXPECT_FALSE(form->DoEdit());
    EXPECT_EQ(Main().State(), TDataSetState::dsBrowse);
    EXPECT_FALSE(form->DoDelete(false));
    EXPECT_EQ(script.Shown().size(), 2u) << "E/200572 each time";
  }
  // Edit and delete each ask once, with the same prefix.
  EXPECT_EQ(server->Prefixes, (std::vector<std::string>{"D11_", "D11_"}));
  dm->AppServer = real;
  EXPECT_EQ(Rows("DOCTH WHERE TH001 = '0001'"), 1);
  // With the real server back the edit is allowed. It is cancelled again directly on the data set.
  EXPECT_TRUE(form->DoEdit()) << "the real server permits every row";
  Main().Cancel();
}

// Confirm, cancel, void and restore of one document through the server;
// every change advances the save counter once, as a save does.
TEST_P(DocumentForm, StatusCommandsChangeTheDocumentOnTheServer) {
  kv::RegisterTransManagerC();
  // FLAG is set to 998 so the counter can be followed: confirming makes it 999 and cancelling the
  // confirmation 1000.
  Row("UPDATE DOCTH SET TH005 = 'N', FLAG = 998 WHERE TH001 = '0001'");
  TfrmDoc01* form = OpenDocuments();
  ASSERT_EQ(Text("TH001"), AnsiString("0001"));
  const char* query = "SELECT TH005, FLAG, MODIFIER FROM DOCTH WHERE TH001 = '0001'";
  // The approval-date dialog: today (no date field), then the date typed.
  {
    auto script = Script();
    AnsiString shown;
    // Queued to run inside the approval-date dialog's modal loop. It keeps the date the dialog
    // proposed, then types another one and confirms.
    platform::Application().QueueCall([&] {
      auto* dialog = dynamic_cast<kv::TKVConfirmDateForm*>(platform::Application().ModalForm());
      ASSERT_NE(dialog, nullptr) << "the approval-date dialog is shown";
      shown = dialog->edDate01->Text();
      dialog->edDate01->SetText("2026/01/07");
      dialog->btnOK->Click();
    });
    // The button is passed as the sender, and it selects the status change.
    form->StatusCommandClick(form->btnConfirm);
    EXPECT_FALSE(shown.IsEmpty());
    EXPECT_TRUE(script.Shown().empty()) << "a success without ReturnSeq shows nothing";
  }
  EXPECT_EQ(Row(query), "Y|999|admin");
  EXPECT_EQ(form->StampName, AnsiString("CONFIRM"));
  EXPECT_TRUE(Enabled("btnUnConfirm"));
  EXPECT_FALSE(Enabled("btnEdit"));

  form->StatusCommandClick(form->btnUnConfirm);
  EXPECT_EQ(Row(query), "N|1000|admin");
  EXPECT_EQ(form->StampName, AnsiString());

  // Void after FLAG 999 (stored as the client's next counter, 0).
  Row("UPDATE DOCTH SET FLAG = 999, MODIFIER = '' WHERE TH001 = '0001'");
  // The form reads the document again after the direct server change.
  form->Refresh();
  {
    auto script = Script();
    script.Answer("OK");
    // Voiding first asks, and the question is answered OK.
    form->StatusCommandClick(form->btnInvalid);
    ASSERT_EQ(script.Shown().size(), 1u) << "C/200002 first";
  }
  // From 999 the counter goes to 0, and restoring then makes it 1.
  EXPECT_EQ(Row(query), "V|0|admin");
  EXPECT_EQ(form->StampName, AnsiString("INVALID"));
  EXPECT_TRUE(Enabled("btnInvalid")) << "restore is offered";
  {
    auto script = Script();
    script.Answer("OK");
    // The void menu item on a void document restores it.
    form->StatusCommandClick(form->miInvalid);
  }
  EXPECT_EQ(Row(query), "N|1|admin");
  EXPECT_EQ(Main().ChangeCount(), 0);

  // Answering Cancel to C/200002 changes nothing.
  {
    auto script = Script();
    script.Answer("Cancel");
    form->StatusCommandClick(form->btnInvalid);
  }
  EXPECT_EQ(Row(query), "N|1|admin");
}

// A void carries the status into every row's mirror field in the same
// save, and the restore takes it back; the server lets the rows take the
// status with it and nothing else.
TEST_P(DocumentForm, AVoidCopiesTheStatusIntoTheRowsMirrorField) {
  Row("UPDATE DOCTH SET TH005 = 'N' WHERE TH001 = '0001'");
  TfrmDoc01* form = OpenDocuments();
  ASSERT_EQ(Text("TH001"), AnsiString("0001"));
  // The rows' mirror field is TD003. Voiding copies 'V' into both rows of 0001 in the same save,
  // and restoring copies 'N' back.
  form->StatusMirrorField = "TD003";
  const char* rows = "SELECT MIN(TD003), MAX(TD003), COUNT(*) FROM DOCTD WHERE TH001 = '0001'";
  // V then N: the first click voids and the second, on the now void document, restores.
  for (const char* status : {"V", "N"}) {
    auto script = Script();
    script.Answer("OK");
    form->StatusCommandClick(form->btnInvalid);
    EXPECT_EQ(Row("SELECT TH005 FROM DOCTH WHERE TH001 = '0001'"), status);
    EXPECT_EQ(Row(rows), std::string(status) + "|" + status + "|2");
    EXPECT_EQ(Main().ChangeCount(), 0);
  }
  EXPECT_EQ(form->DoubleModule()->HeaderToDetailMap, AnsiString()) << "the map holds for the void's save only";
}

// A save by someone else in between: the server refuses the confirmation
// with its coded message, and the document stays as it is.
TEST_P(DocumentForm, AConfirmationOfAStaleDocumentIsRefused) {
  kv::RegisterTransManagerC();
  // The form opens at FLAG 4. The server is then moved to 5 behind it, so the form's copy is
  // stale.
  Row("UPDATE DOCTH SET TH005 = 'N', FLAG = 4 WHERE TH001 = '0001'");
  TfrmDoc01* form = OpenDocuments();
  Row("UPDATE DOCTH SET FLAG = 5 WHERE TH001 = '0001'");
  {
    auto script = Script();
    script.Answer("OK");
    // The approval-date dialog is accepted as it is, so the refusal comes from the server and not
    // from the dialog.
    platform::Application().QueueCall([] {
      auto* dialog = dynamic_cast<kv::TKVConfirmDateForm*>(platform::Application().ModalForm());
      ASSERT_NE(dialog, nullptr);
      dialog->btnOK->Click();
    });
    form->StatusCommandClick(form->btnConfirm);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].Type, platform::mtError);
  }
  // Neither the status nor the counter changed.
  EXPECT_EQ(Row("SELECT TH005, FLAG FROM DOCTH WHERE TH001 = '0001'"), "N|5");
}

TEST_P(DocumentForm, TheViewerIsOfferedNoStatusCommand) {
  Row("UPDATE DOCTH SET TH005 = 'N' WHERE TH001 = '0001'");
  // The viewer user opens the same program. None of the status commands are enabled, even on a
  // document that is not confirmed.
  OpenDocuments("viewer");
  for (const char* name : {"btnConfirm", "btnUnConfirm", "btnInvalid", "miConfirm"}) EXPECT_FALSE(Enabled(name)) << name;
}

// Batch confirmation over five selected documents of which two are
// confirmed already: three take part, and the summary says so.
TEST_P(DocumentForm, BatchConfirmationCountsTheDocumentsThatTakePart) {
  kv::RegisterTransManagerC();
  // 0001 and 0004 are confirmed. 0002 (empty status), 0003 and 0005 are not, so three of the five
  // take part.
  Row("UPDATE DOCTH SET TH005 = 'Y' WHERE TH001 = '0001'");
  Row("UPDATE DOCTH SET TH005 = '' WHERE TH001 = '0002'");
  for (const char* no : {"0003", "0004", "0005"})
    Row(std::string("INSERT INTO DOCTH (TH001, TH002, TH003, TH005, FLAG) VALUES ('") + no + "', '20251103', 'x', '" +
        (std::string(no) == "0004" ? "Y" : "N") + "', 1)");
  TfrmDoc01* form = OpenDocuments();
  ASSERT_EQ(Main().RecordCount(), 5);
  form->UpdateBatchCommands();
  EXPECT_FALSE(Enabled("miBBConfirm")) << "nothing selected";
  // Selects all five directly through the grid. Both batch commands become enabled once updated.
  form->gdHead->SelectedRows().SelectAll();
  form->UpdateBatchCommands();
  EXPECT_TRUE(Enabled("miBBConfirm"));
  EXPECT_TRUE(Enabled("miBBCancelConfirm"));
  {
    auto script = Script();
    script.Answer("OK");
    form->miBBConfirmClick(nullptr);
    ASSERT_EQ(script.Shown().size(), 1u) << "only the summary";
    EXPECT_NE(script.Shown()[0].Text.ToUtf8().find(reinterpret_cast<const char*>(u8"共有3笔资料,成功3笔.异常0笔.失败0笔.")),
              std::string::npos)
        << script.Shown()[0].Text.ToUtf8();
  }
  // The three taken part are confirmed, so all five documents are now confirmed.
  EXPECT_EQ(Rows("DOCTH WHERE TH005 = 'Y'"), 5);
  EXPECT_EQ(form->gdHead->SelectedRows().Count(), 0);
  EXPECT_FALSE(form->BatchMode);
}

// A program that confirms a new document after its first save: the
// confirmation names the number the server gave the document.
TEST_P(DocumentForm, ANewDocumentIsConfirmedAfterSavingUnderItsAssignedNumber) {
  kv::RegisterTransManagerC();
  TfrmDoc01* form = OpenDocuments();
  form->KeepOnAdd = false;
  // Setting 1 confirms a new document right after its first save.
  form->ConfirmAfterSave = 1;
  form->DocModule()->Numbered = true;
  ASSERT_NO_FATAL_FAILURE(EnterDocument("0009", "confirmed", {{"bolt", "2"}}));
  {
    auto script = Script();
    script.Answer("OK");  // I/000006: the number changed
    ASSERT_TRUE(Key(VK_F12));
  }
  EXPECT_EQ(form->AssignedNumber, AnsiString("0003"));
  // Saving and then confirming advance the counter to 2 for the document stored under 0003.
  EXPECT_EQ(Row("SELECT TH005, FLAG FROM DOCTH WHERE TH001 = '0003'"), "Y|2");
  EXPECT_EQ(Rows("DOCTH WHERE TH001 = '0009'"), 0);
  EXPECT_EQ(form->EditState, esBrowse);
  EXPECT_EQ(Text("TH001"), AnsiString("0003"));
  EXPECT_EQ(form->StampName, AnsiString("CONFIRM"));
}

// Cancelling the approval-date dialog ends the command without a server call.
TEST_P(DocumentForm, CancellingTheApprovalDateDialogConfirmsNothing) {
  kv::RegisterTransManagerC();
  Row("UPDATE DOCTH SET TH005 = 'N', FLAG = 3 WHERE TH001 = '0001'");
  TfrmDoc01* form = OpenDocuments();
  platform::Application().QueueCall([] {
    auto* dialog = dynamic_cast<kv::TKVConfirmDateForm*>(platform::Application().ModalForm());
    ASSERT_NE(dialog, nullptr);
    dialog->btnCancel->Click();
  });
  // Kind 3 is the confirmation. Cancelling the date dialog returns false before any call, so the
  // status and the counter stay.
  EXPECT_FALSE(form->ChangeStatus(3, true));
  EXPECT_EQ(Row("SELECT TH005, FLAG FROM DOCTH WHERE TH001 = '0001'"), "N|3");
}

// OK on a text that is no date says so and keeps the dialog open; the date
// typed then confirms the document.
TEST_P(DocumentForm, TheApprovalDateDialogKeepsATextThatIsNoDate) {
  kv::RegisterTransManagerC();
  Row("UPDATE DOCTH SET TH005 = 'N', FLAG = 3 WHERE TH001 = '0001'");
  TfrmDoc01* form = OpenDocuments();
  auto script = Script();
  script.Answer("OK");
  bool stayed = false;
  kv::TKVConfirmDateForm* dialog = nullptr;
  // The second try, once the refused close is over (its message answered,
  // the dialog's modal result cleared).
  int tries = 0;
  // Re-queues itself, up to 1000 times, while the refused close still holds a modal result. Once
  // it is cleared it checks that the dialog is still the modal form and types a real date.
  std::function<void()> again = [&] {
    if (dialog->ModalResult() != platform::mrNone && ++tries < 1000) {
      platform::Application().QueueCall(again);
      return;
    }
    stayed = platform::Application().ModalForm() == dialog && dialog->Visible();
    dialog->edDate01->SetText("2026/01/09");
    dialog->btnOK->Click();
  };
  platform::Application().QueueCall([&] {
    dialog = dynamic_cast<kv::TKVConfirmDateForm*>(platform::Application().ModalForm());
    ASSERT_NE(dialog, nullptr);
    // A text that is no date, on which OK must be refused with one message.
    dialog->edDate01->SetText("2026/13/45");
    dialog->btnOK->Click();
    platform::Application().QueueCall(again);
  });
  EXPECT_TRUE(form->ChangeStatus(3, true));
  EXPECT_TRUE(stayed) << "the dialog stayed open after the text that is no date";
  ASSERT_EQ(script.Shown().size(), 1u);
  EXPECT_TRUE(Shows(script.Shown()[0], u8"不可空白")) << script.Shown()[0].Text.c_str();
  // The second date confirms: 'Y' and the counter advanced from 3 to 4.
  EXPECT_EQ(Row("SELECT TH005, FLAG FROM DOCTH WHERE TH001 = '0001'"), "Y|4");
}

// Sign-off in use for the document program: SYS060, the program record's
// two sign-off values, and a setting for the documents of every type.
void TurnSignOffOn(TDemoServer& server, const char* type = "****", const char* values = "'Y','Y','Y','Y'") {
  // Turns on SYS060, adds the program record with both sign-off values, and adds one setting row
  // for the given type. The four quoted values go into MQ003, MQ006, MQ007 and MQ008 in that
  // order, MQ004 taking the form ID, so the first value is the confirmation's mode.
  server.Execute("UPDATE ADMSY SET SY002 = 'Y' WHERE SY001 = 'SYS060'");
  server.Execute("INSERT INTO ADMMB (MB001, MB002, MB007, MB008) VALUES ('DOC01', 'Documents', 'DOCFORM', 'DOC')");
  server.Execute(std::string("INSERT INTO ADMMQ (MQ001, MQ002, MQ004, MQ003, MQ006, MQ007, MQ008) VALUES ('DOC01', '") +
                 type + "', 'FORM01', " + values + ")");
}

TEST_P(DocumentForm, TheSignOffButtonIsShownWhenSignOffIsInUseForTheProgram) {
  struct Case {
    const char* name;
    const char* sys060;
    const char* sys174;
    const char* attr5;
    const char* attr6;
    bool shown;
  } cases[] = {
      {"sign-off off", "N", "N", "F", "C", false},
      {"program record without its values", "Y", "N", "", "", false},
      {"program record with one value", "Y", "N", "F", "", false},
      {"program record with both values", "Y", "N", "F", "C", true},
      {"the workflow's own settings", "Y", "Y", "", "", true},
  };
  // The program record exists from the start. Each case only rewrites its two values and the two
  // system settings before opening.
  server_->Execute("INSERT INTO ADMMB (MB001, MB002) VALUES ('DOC01', 'Documents')");
  for (const Case& c : cases) {
    server_->Execute(std::string("UPDATE ADMSY SET SY002 = '") + c.sys060 + "' WHERE SY001 = 'SYS060'");
    server_->Execute(std::string("UPDATE ADMSY SET SY002 = '") + c.sys174 + "' WHERE SY001 = 'SYS174'");
    server_->Execute(std::string("UPDATE ADMMB SET MB007 = '") + c.attr5 + "', MB008 = '" + c.attr6 +
                     "' WHERE MB001 = 'DOC01'");
    TfrmDoc01* form = OpenDocuments();
    ASSERT_NE(form, nullptr);
    // Both the button and SignOffOffered follow the case. Both values in the program record are
    // needed unless SYS174 turns on the workflow's own settings.
    EXPECT_EQ(form->btnTessera->Visible(), c.shown) << c.name;
    EXPECT_EQ(form->SignOffOffered(), c.shown) << c.name;
  }
  // Without a sign-off status field the button stays hidden.
  TfrmDoc01* form = OpenDocuments();
  // Clearing the field name alone is enough to take the offer away.
  form->SignOffStatusField = AnsiString();
  EXPECT_FALSE(form->SignOffOffered());
}

// Which status change needs sign-off, by the document's status, its
// sign-off status and the setting of its type.
TEST_P(DocumentForm, NeedsSignOffFollowsTheSettingTheStatusAndTheSignOffStatus) {
  TurnSignOffOn(*server_);
  TfrmDoc01* form = OpenDocuments();
  ASSERT_TRUE(form->btnTessera->Visible());
  // The single wildcard setting written by TurnSignOffOn.
  ASSERT_EQ(form->SignOffTypes.Count(), 1);
  ASSERT_EQ(Text("TH001"), AnsiString("0001"));
  struct Case {
    const char* status;
    const char* state;
    // Kinds 0 to 3 are restore, void, cancel and confirm. For example, status N with sign-off
    // state 0 needs sign-off to void and to confirm, but not with state 3, S or 1.
    bool restore, void_, cancel, confirm;  // kinds 0, 1, 2, 3
  } cases[] = {
      {"N", "N", false, true, false, true},   {"N", "0", false, true, false, true},
      {"N", "2", false, true, false, true},   {"N", "3", false, false, false, false},
      {"N", "S", false, false, false, false}, {"N", "1", false, false, false, false},
      {"N", "", false, false, false, false},  {"", "0", false, true, false, true},
      {"Y", "N", false, false, true, false},  {"Y", "0", false, false, true, false},
      {"Y", "3", false, false, true, false},  {"Y", "2", false, false, false, false},
      {"Y", "S", false, false, false, false}, {"V", "N", true, false, false, false},
      {"V", "0", true, false, false, false},  {"V", "2", false, false, false, false},
      {"V", "3", false, false, false, false}, {"U", "0", false, false, false, false},
  };
  for (const Case& c : cases) {
    // The row is rewritten and the form refreshed for every case, so each reading uses that case's
    // status alone.
    Row(std::string("UPDATE DOCTH SET TH005 = '") + c.status + "', TH006 = '" + c.state + "' WHERE TH001 = '0001'");
    form->Refresh();
    ASSERT_EQ(Text("TH001"), AnsiString("0001"));
    const std::string name = std::string("status '") + c.status + "', sign-off status '" + c.state + "'";
    EXPECT_EQ(form->NeedsSignOff(0), c.restore) << name;
    EXPECT_EQ(form->NeedsSignOff(1), c.void_) << name;
    EXPECT_EQ(form->NeedsSignOff(2), c.cancel) << name;
    EXPECT_EQ(form->NeedsSignOff(3), c.confirm) << name;
  }

  // Each change by its own setting; the confirmation by any of its modes.
  Row("UPDATE DOCTH SET TH005 = 'N', TH006 = '0' WHERE TH001 = '0001'");
  form->Refresh();
  struct Setting {
    const char* mode;
    const char* cancel;
    const char* void_;
    bool confirm, voids;
  } settings[] = {{"C", "N", "N", true, false}, {"y", "N", "Y", true, true}, {"N", "Y", "N", false, false}, {"", "N", "Y", false, true}};
  for (const Setting& s : settings) {
    server_->Execute(std::string("UPDATE ADMMQ SET MQ003 = '") + s.mode + "', MQ006 = '" + s.cancel + "', MQ007 = '" +
                     s.void_ + "' WHERE MQ001 = 'DOC01'");
    form->LoadSignOffSettings();
    // The mode is cleared before asking, so the check below shows NeedsSignOff stores the mode
    // only when the confirmation needs sign-off.
    form->SignOffMode = AnsiString();
    EXPECT_EQ(form->NeedsSignOff(3), s.confirm) << "mode '" << s.mode << "'";
    EXPECT_EQ(form->SignOffMode, AnsiString(s.confirm ? s.mode : "")) << "the mode is remembered";
    EXPECT_EQ(form->NeedsSignOff(1), s.voids) << "mode '" << s.mode << "'";
  }
  Row("UPDATE DOCTH SET TH005 = 'Y', TH006 = '3' WHERE TH001 = '0001'");
  form->Refresh();
  // Cancelling an approved document does not need sign-off here, since the last setting's cancel
  // value is 'N'.
  EXPECT_FALSE(form->NeedsSignOff(2)) << "cancelling is the last setting's 'N'";
}

// The wildcard type holds for every type without its own row; a type's own
// row wins over it.
TEST_P(DocumentForm, TheWildcardSettingHoldsForTypesWithoutTheirOwn) {
  // Only type 0002 has a setting at first. Every document is set to N with state 0.
  TurnSignOffOn(*server_, "0002", "'Y','Y','Y','Y'");
  Row("UPDATE DOCTH SET TH005 = 'N', TH006 = '0'");
  TfrmDoc01* form = OpenDocuments();
  ASSERT_EQ(Text("TH001"), AnsiString("0001"));
  EXPECT_FALSE(form->NeedsSignOff(3)) << "only document type 0002 has a setting";
  server_->Execute("INSERT INTO ADMMQ (MQ001, MQ002, MQ003, MQ004, MQ006, MQ007, MQ008) "
                   "VALUES ('DOC01', '****', 'Y', 'FORM01', 'Y', 'Y', 'Y')");
  // The type's own row turns its confirmation off while the wildcard row turns it on, so the two
  // documents answer differently.
  server_->Execute("UPDATE ADMMQ SET MQ003 = 'N' WHERE MQ002 = '0002'");
  form->LoadSignOffSettings();
  ASSERT_EQ(form->SignOffTypes.Count(), 2);
  EXPECT_TRUE(form->NeedsSignOff(3)) << "0001 takes the wildcard";
  Main().Next();
  ASSERT_EQ(Text("TH001"), AnsiString("0002"));
  EXPECT_FALSE(form->NeedsSignOff(3)) << "0002 has its own setting";
  // The workflow's own settings: restoring never goes through sign-off.
  server_->Execute("UPDATE ADMSY SET SY002 = 'Y' WHERE SY001 = 'SYS174'");
  server_->Execute("INSERT INTO JXSMC (MC001, MC002, MC006, MC007, MC008) VALUES ('DOC01', '****', 'C', 'Y', 'Y')");
  // SYS174 is also set on the brokers, because the form reads it there when loading the settings.
  form->Brokers->SetSysParam("SYS174", "Y");
  form->LoadSignOffSettings();
  // With the workflow's own settings, the one wildcard row in JXSMC is the only setting, and its
  // mode C is remembered.
  ASSERT_EQ(form->SignOffTypes.Count(), 1);
  EXPECT_TRUE(form->NeedsSignOff(3));
  EXPECT_EQ(form->SignOffMode, AnsiString("C"));
  EXPECT_TRUE(form->NeedsSignOff(1));
  Row("UPDATE DOCTH SET TH005 = 'V', TH006 = 'N' WHERE TH001 = '0002'");
  form->Refresh();
  ASSERT_EQ(Text("TH001"), AnsiString("0002"));
  EXPECT_FALSE(form->NeedsSignOff(0));
}

// A change that needs sign-off is offered only as a send; while the
// document is in the workflow nothing changes it.
TEST_P(DocumentForm, TheSignOffStatusDecidesWhichCommandsAreOffered) {
  // Cancelling and voiding are direct. MQ003 is then set to 'Y', so confirming needs sign-off.
  TurnSignOffOn(*server_, "****", "'N','N','N','N'");  // cancelling and voiding: direct
  server_->Execute("UPDATE ADMMQ SET MQ003 = 'Y' WHERE MQ001 = 'DOC01'");
  struct Case {
    const char* status;
    const char* state;
    // The commands expected on and off for each status and sign-off state of document 0001.
    std::set<std::string> enabled, disabled;
  } cases[] = {
      {"N", "0", {"miGoConfirm", "btnInvalid", "miInvalid", "btnEdit", "miViewTessera", "btnTessera"},
       {"btnConfirm", "miConfirm", "miGoInvalid", "miGoUnConfirm"}},
      {"N", "2", {"miGoConfirm", "btnEdit"}, {"btnConfirm", "miConfirm"}},
      {"Y", "3", {"btnUnConfirm", "miUnConfirm", "miViewTessera"}, {"miGoUnConfirm", "btnEdit", "miGoConfirm"}},
      {"N", "S", {"miViewTessera", "btnTessera"},
       {"btnEdit", "miEdit", "btnDelete", "miDelete", "btnConfirm", "miConfirm", "btnInvalid", "miInvalid",
        "miGoConfirm", "miGoInvalid"}},
      {"N", "1", {"miViewTessera"}, {"btnEdit", "btnDelete", "btnConfirm", "btnInvalid", "miGoConfirm"}},
      {"N", "N", {"btnConfirm", "miConfirm", "btnEdit"}, {"miGoConfirm", "miGoInvalid", "miViewTessera"}},
  };
  for (const Case& c : cases) {
    Row(std::string("UPDATE DOCTH SET TH005 = '") + c.status + "', TH006 = '" + c.state + "' WHERE TH001 = '0001'");
    // Each case opens a fresh form after the update, so the commands reflect that case's row.
    ASSERT_NE(OpenDocuments(), nullptr);
    ASSERT_EQ(Text("TH001"), AnsiString("0001"));
    const std::string name = std::string("status '") + c.status + "', sign-off status '" + c.state + "'";
    for (const std::string& n : c.enabled) EXPECT_TRUE(Enabled(n.c_str())) << name << ": " << n;
    for (const std::string& n : c.disabled) EXPECT_FALSE(Enabled(n.c_str())) << name << ": " << n;
  }
}

// The dialogs of a send answered in turn: the approval date with OK, then
// the hand-over dialog by answer (null: it must not come).
// Other modal windows (a scripted message) before them are waited out.
void AnswerSendDialogs(std::function<void(kv::TfrmSetJXINFO&)> answer, bool* infoShown = nullptr) {
  // Waits out any other modal window, such as a scripted message, by queuing itself again. It then
  // expects the approval-date dialog.
  platform::Application().QueueCall([answer, infoShown] {
    auto* date = dynamic_cast<kv::TKVConfirmDateForm*>(platform::Application().ModalForm());
    if (!date && platform::Application().ModalForm()) {
      AnswerSendDialogs(answer, infoShown);
      return;
    }
    ASSERT_NE(date, nullptr) << "the approval-date dialog comes first";
    // Queued before OK is clicked, so it runs inside the hand-over dialog's modal loop that the OK
    // leads to. Without an answer it cancels the hand-over dialog. If the dialog never comes,
    // infoShown stays false.
    platform::Application().QueueCall([answer, infoShown] {
      auto* info = dynamic_cast<kv::TfrmSetJXINFO*>(platform::Application().ModalForm());
      if (infoShown) *infoShown = info != nullptr;
      if (info && answer) answer(*info);
      else if (info) info->btnCancel->Click();
    });
    date->btnOK->Click();
  });
}

// A route for the program's documents: one step, the approver.
void RouteToApprover(TDemoServer& server) {
  // One step with the approver, for all types. The second row names TH003 of DOCTH as the field
  // handed back after a send.
  server.Execute("INSERT INTO ADMMS (MS001, MS002, MS003, MS004, MS005) VALUES ('DOC01', '****', 1, 'approver', 'step')");
  server.Execute("INSERT INTO ADMMR (MR001, MR002, MR011, MR003, MR004, MR005) "
                 "VALUES ('DOC01', '****', '0001', 'TH003', 'Note', 'DOCTH')");
}

TEST_P(DocumentForm, TheConfirmationIsSentForSignOffOnceAndTheDocumentMarkedSent) {
  kv::RegisterTransManagerC();
  TurnSignOffOn(*server_, "****", "'C','N','N','N'");
  RouteToApprover(*server_);
  // The note is set to 'first' so the field handed back after the send is known.
  Row("UPDATE DOCTH SET TH005 = 'N', TH006 = '0', TH003 = 'first' WHERE TH001 = '0001'");
  TfrmDoc01* form = OpenDocuments();
  ASSERT_EQ(Text("TH001"), AnsiString("0001"));
  ASSERT_TRUE(Enabled("miGoConfirm"));
  ASSERT_FALSE(Enabled("btnConfirm"));
  {
    auto script = Script();
    script.Answer("OK");
    bool infoShown = false;
    // Urgency item 1 and the approver are chosen. The sender must be preset with the logged-in
    // user.
    AnswerSendDialogs(
        [](kv::TfrmSetJXINFO& info) {
          EXPECT_EQ(info.ed02->Text(), AnsiString("admin")) << "the sender is preset";
          info.cbo01->SetItemIndex(1);
          info.ed02->SetText("approver");
          info.btnOK->Click();
        },
        &infoShown);
    // Passing the sign-off button as the sender runs the send.
    form->btnTesseraClick(form->btnTessera);
    EXPECT_TRUE(infoShown);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].Type, platform::mtInformation) << "I/200007";
  }
  // The queue row holds the company, program, document and sender. The job holds the form ID, the
  // action 0 (confirm), the urgency 2 and the related person.
  EXPECT_EQ(Row("SELECT JX001, JX002, JX003, JX004 FROM JXJOBQUE"), "DEMO|DOC01|0001|admin");
  // Form ID, action (confirm), urgency and related person as chosen.
  EXPECT_EQ(Row("SELECT JB008, JB011, JB012, JB013 FROM JXJOB"), "FORM01|0|2|approver");
  // The document is marked S on the server and in the form with nothing pending, so every change
  // is disabled.
  EXPECT_EQ(Row("SELECT TH005, TH006 FROM DOCTH WHERE TH001 = '0001'"), "N|S");
  EXPECT_EQ(Text("TH006"), AnsiString("S"));
  EXPECT_EQ(Main().ChangeCount(), 0);
  for (const char* name : {"btnEdit", "btnDelete", "btnConfirm", "miConfirm", "btnInvalid", "miGoConfirm"})
    EXPECT_FALSE(Enabled(name)) << name;
  // The voucher's pictures went with the job, in page order, through the
  // host's renderer at 96 dpi as GIF, and no file of them is left.
  ASSERT_EQ(manager_->PictureRequests.size(), 1u);
  // The picture requests hold the resolution in element 3 and the picture format in element 1.
  EXPECT_EQ(manager_->PictureRequests[0].GetElement({3}).AsInteger(), 96);
  EXPECT_EQ(manager_->PictureRequests[0].GetElement({1}).AsInteger(), 2) << "GIF";
  EXPECT_EQ(Row("SELECT COUNT(*), MIN(JI003) FROM JXJIMG"), "2|23") << "\"picture of 0001| page 1\"";
  // The temporary folder for the company is empty after the send.
  EXPECT_EQ(platform::FindFiles(AnsiString::FromUtf8(folder_->Path() + "/client/c_temp/DEMO/"), "*").size(), 0u);
  // The document's fields named by the setting are handed back.
  ASSERT_TRUE(platform::VarIsArray(form->ReturnValue));
  // The setting's field TH003 and its value are handed back as a name/value array.
  EXPECT_EQ(form->ReturnValue.GetElement({0, 0}).AsString(), AnsiString("TH003"));
  EXPECT_EQ(form->ReturnValue.GetElement({1, 0}).AsString(), AnsiString("first"));

  // A second send is refused: the document is queued.
  {
    auto script = Script();
    script.Answer("OK");
    // The queued document is refused by SendForSignOff directly, with one error, and no second
    // queue row.
    EXPECT_FALSE(form->SendForSignOff(3, true));
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].Type, platform::mtError) << "E/200130";
  }
  EXPECT_EQ(Rows("JXJOBQUE"), 1);
}

TEST(SignOffPictures, TheFileNameOfADocumentsPicturesStaysInItsFolder) {
  const struct {
    std::vector<AnsiString> keys;
    const char* name;
  } cases[] = {
      {{"PA", "20261214", "001"}, "PA-20261214-001"},
      {{"A*", "*1"}, "A - 1"},
      {{"../..", "x"}, ".._..-x"},
      {{"a/b\\c", "d:e?f"}, "a_b_c-d_e_f"},
      {{"<x>", "\"y\"|z"}, "_x_-_y__z"},
      {{".."}, "_.."},
      {{"*"}, "_ "},
  };
  // The keys are joined with '-', and characters that cannot be part of a file name are replaced.
  // For example, {"a/b\\c", "d:e?f"} becomes "a_b_c-d_e_f".
  for (const auto& c : cases) EXPECT_EQ(kv::SignOffPictureName(c.keys), AnsiString(c.name)) << c.name;
}

TEST_P(DocumentForm, NothingIsSentWhenTheSendIsCancelledOrTheServerRefusesTheChange) {
  kv::RegisterTransManagerC();
  TurnSignOffOn(*server_, "****", "'C','N','N','N'");
  RouteToApprover(*server_);
  // FLAG 4 is set so the last part can move the server to 5 behind the form's back.
  Row("UPDATE DOCTH SET TH005 = 'N', TH006 = '0', FLAG = 4 WHERE TH001 = '0001'");
  TfrmDoc01* form = OpenDocuments();
  ASSERT_EQ(Text("TH001"), AnsiString("0001"));
  {
    // Cancel in the hand-over dialog.
    auto script = Script();
    bool infoShown = false;
    // Cancel in the hand-over dialog ends the send with no message and nothing queued.
    AnswerSendDialogs(nullptr, &infoShown);
    EXPECT_FALSE(form->SendForSignOff(3, true));
    EXPECT_TRUE(infoShown);
    EXPECT_TRUE(script.Shown().empty());
  }
  {
    // The related person must be given.
    auto script = Script();
    script.Answer("OK");
    AnswerSendDialogs([](kv::TfrmSetJXINFO& info) {
      info.ed02->SetText("");
      info.btnOK->Click();
      // An empty related person gives one error and keeps the dialog open. It is then cancelled.
      EXPECT_EQ(info.ModalResult(), platform::mrNone) << "the dialog stays open";
      info.btnCancel->Click();
    });
    EXPECT_FALSE(form->SendForSignOff(3, true));
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].Type, platform::mtError) << "E/000003";
  }
  // Saved by someone else meanwhile: the server's check refuses the change.
  Row("UPDATE DOCTH SET FLAG = 5 WHERE TH001 = '0001'");
  {
    auto script = Script();
    script.Answer("OK");
    bool infoShown = false;
    AnswerSendDialogs(nullptr, &infoShown);
    EXPECT_FALSE(form->SendForSignOff(3, true));
    // The refusal stops the send before the hand-over dialog.
    EXPECT_FALSE(infoShown) << "the send ends at the refusal";
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].Type, platform::mtError);
    // Lets the still-queued dialog handler run out now, inside this scope.
    platform::Application().ProcessMessages();
  }
  EXPECT_EQ(Rows("JXJOBQUE"), 0);
  EXPECT_EQ(Rows("JXJOB"), 0);
  // None of the three tries queued a job or changed the document.
  EXPECT_EQ(Row("SELECT TH005, TH006 FROM DOCTH WHERE TH001 = '0001'"), "N|0");
}

// A new document is sent after its first save in the modes "Y" (without
// the hand-over dialog) and "C"; with "y" it is not.
TEST_P(DocumentForm, ANewDocumentIsSentForSignOffAfterItsFirstSaveByTheMode) {
  kv::RegisterTransManagerC();
  TurnSignOffOn(*server_, "****", "'Y','N','N','N'");
  RouteToApprover(*server_);
  struct Case {
    const char* mode;
    const char* number;
    bool sent;
  } cases[] = {{"Y", "A001", true}, {"y", "A002", false}};
  for (const Case& c : cases) {
    server_->Execute(std::string("UPDATE ADMMQ SET MQ003 = '") + c.mode + "'");
    TfrmDoc01* form = OpenDocuments();
    form->KeepOnAdd = false;
    // A new document starts with sign-off state 0, which is what lets the send happen.
    form->DocModule()->NewSignOffStatus = "0";
    ASSERT_NO_FATAL_FAILURE(EnterDocument(c.number, "new", {{"bolt", "3"}}));
    auto script = Script();
    if (c.sent) script.Answer("OK");
    bool infoShown = false;
    if (c.sent) AnswerSendDialogs(nullptr, &infoShown);
    ASSERT_TRUE(Key(VK_F12));
    EXPECT_FALSE(form->SaveFailed) << c.mode;
    EXPECT_FALSE(infoShown) << c.mode;
    const std::string where = std::string(" WHERE TH001 = '") + c.number + "'";
    EXPECT_EQ(Rows("JXJOBQUE WHERE JX003 = '" + std::string(c.number) + "'"), c.sent ? 1 : 0) << c.mode;
    EXPECT_EQ(Row("SELECT TH006 FROM DOCTH" + where), c.sent ? "S" : "0") << c.mode;
  }
}

// A new document the server numbered differently is sent and marked under
// its number; the document of the number it was entered with is left alone.
TEST_P(DocumentForm, ARenumberedNewDocumentIsMarkedSentUnderItsOwnNumber) {
  kv::RegisterTransManagerC();
  TurnSignOffOn(*server_, "****", "'Y','N','N','N'");
  RouteToApprover(*server_);
  Row("UPDATE DOCTH SET TH005 = 'N', TH006 = '0'");
  TfrmDoc01* form = OpenDocuments();
  form->KeepOnAdd = false;
  form->DocModule()->Numbered = true;
  form->DocModule()->NewSignOffStatus = "0";
  ASSERT_NO_FATAL_FAILURE(EnterDocument("0002", "renumbered", {{"bolt", "1"}}));
  {
    auto script = Script();
    script.Answer("OK");
    script.Answer("OK");
    AnswerSendDialogs(nullptr);
    ASSERT_TRUE(Key(VK_F12));
    // Two messages: the changed number, then the hand-over.
    EXPECT_EQ(script.Shown().size(), 2u) << "the new number, then the hand-over";
  }
  EXPECT_EQ(form->AssignedNumber, AnsiString("0003"));
  // The job and the mark S go to 0003, the number the server gave. 0002 keeps its demo note and
  // state 0.
  EXPECT_EQ(Row("SELECT JX003 FROM JXJOBQUE"), "0003");
  EXPECT_EQ(Row("SELECT TH003, TH006 FROM DOCTH WHERE TH001 = '0003'"), "renumbered|S");
  EXPECT_EQ(Row("SELECT TH003, TH006 FROM DOCTH WHERE TH001 = '0002'"), "second|0");
  EXPECT_EQ(Text("TH001"), AnsiString("0003"));
  EXPECT_EQ(Text("TH006"), AnsiString("S"));
  EXPECT_FALSE(Enabled("btnEdit"));
}

// Sends document 0001 for confirmation through sign-off (mode "C", the
// hand-over dialog answered with its presets); false when it was not
// queued.
bool SendFirstDocument(TfrmDoc01& form) {
  // Its own script, because it is called outside the fixture. True only when the one message was
  // the hand-over's information.
  ScopedDialogScript script([](const AnsiString& failure) { ADD_FAILURE() << failure; });
  script.Answer("OK");
  AnswerSendDialogs([](kv::TfrmSetJXINFO& info) { info.btnOK->Click(); });
  form.btnTesseraClick(form.btnTessera);
  return script.Shown().size() == 1u && script.Shown()[0].Type == platform::mtInformation;
}

// A document that was never sent, or is on its way, has no sign-off
// information; once its recipient decided through the server's inbox the
// dialog shows who received it and who decided.
TEST_P(DocumentForm, TheSignOffInformationShowsTheRecipientsOfASentDocument) {
  kv::RegisterTransManagerC();
  TurnSignOffOn(*server_, "****", "'C','N','N','N'");
  RouteToApprover(*server_);
  Row("UPDATE DOCTH SET TH005 = 'N', TH006 = '0' WHERE TH001 = '0001'");
  TfrmDoc01* form = OpenDocuments();
  ASSERT_EQ(Text("TH001"), AnsiString("0001"));
  // Checks the error shown when there is no sign-off information. The menu item stays enabled, so
  // the click reaches the form.
  auto nothingToShow = [&](const char* state) {
    ASSERT_TRUE(Enabled("miViewTessera")) << state;
    auto script = Script();
    script.Answer("OK");
    form->miViewTessera->Click();
    ASSERT_EQ(script.Shown().size(), 1u) << state;
    EXPECT_EQ(script.Shown()[0].Type, platform::mtError) << state;
    EXPECT_TRUE(Shows(script.Shown()[0], u8"表单未送签或在传送中，无签核信息 !")) << script.Shown()[0].Text.ToUtf8();
  };
  nothingToShow("0");
  ASSERT_TRUE(SendFirstDocument(*form));
  ASSERT_EQ(Text("TH006"), AnsiString("S"));
  // A queued document with state S has no information to show either.
  nothingToShow("S");

  // The approver decides in the server's inbox.
  const std::string job = Row("SELECT JB001 FROM JXJOB");
  ASSERT_FALSE(job.empty());
  // The decision is made as the approver through the server's inbox, with the job number read from
  // JXJOB. It confirms the document and sets its state to 3.
  ASSERT_TRUE(server_->LogIn("approver"));
  {
    platform::TSocketConnection connection(nullptr);
    connection.SetAddress("127.0.0.1");
    connection.SetServerName("SignOff.Inbox");
    connection.Open();
    const Variant inbox = connection.AppServer();
    platform::OleCall(inbox, "Decide", {Variant(AnsiString("DEMO")), Variant(std::stoll(job)), Variant(AnsiString("A")),
                                        Variant(AnsiString("ok"))});
  }
  ASSERT_EQ(Row("SELECT TH005, TH006 FROM DOCTH WHERE TH001 = '0001'"), "Y|3");
  // Logged back in as admin and refreshed, so the form reads the approved state.
  ASSERT_TRUE(server_->LogIn("admin"));
  form->Refresh();
  ASSERT_EQ(Text("TH006"), AnsiString("3"));

  std::vector<std::vector<AnsiString>> cells;
  bool shown = false;
  // Queued so it reads the information grid inside the dialog's modal loop, then closes it.
  platform::Application().QueueCall([&cells, &shown] {
    auto* info = dynamic_cast<kv::TfrmJXInfo*>(platform::Application().ModalForm());
    shown = info != nullptr;
    if (!info) return;
    for (int r = 0; r < info->StringGrid1->RowCount(); ++r) {
      cells.emplace_back();
      for (int c = 0; c < info->StringGrid1->ColCount(); ++c) cells.back().push_back(info->StringGrid1->Cells(c, r));
    }
    info->btnOK->Click();
  });
  {
    auto script = Script();
    form->miViewTessera->Click();
    EXPECT_TRUE(script.Shown().empty());
  }
  ASSERT_TRUE(shown) << "TfrmJXInfo";
  // The grid has a title row and one recipient row with 11 columns. The recipient and the decider
  // are both the approver, with the user name read from the server.
  ASSERT_EQ(cells.size(), 2u) << "the titles and the one recipient";
  EXPECT_EQ(cells[0][7], A(u8"收件者编号"));
  const std::vector<AnsiString>& row = cells[1];
  ASSERT_EQ(row.size(), 11u);
  const AnsiString name = AnsiString::FromUtf8(Row("SELECT MA002 FROM KVTMA WHERE MA001 = 'approver'"));
  EXPECT_EQ(row[0], AnsiString("1"));
  EXPECT_EQ(row[1], AnsiString("1")) << "the pass";
  EXPECT_EQ(row[2], AnsiString("1")) << "the branch";
  EXPECT_EQ(row[3], AnsiString("step")) << "the step's caption";
  EXPECT_FALSE(row[4].IsEmpty()) << "received";
  EXPECT_FALSE(row[5].IsEmpty()) << "decided";
  EXPECT_EQ(row[6], A(u8"核准"));
  EXPECT_EQ(row[7], AnsiString("approver"));
  EXPECT_EQ(row[8], name);
  EXPECT_EQ(row[9], AnsiString("approver"));
  EXPECT_EQ(row[10], name);
}

// With the workflow's own settings the job's page of the relay's answer is
// opened in the browser.
TEST_P(DocumentForm, WithTheWorkflowsOwnSettingsTheJobsPageIsOpened) {
  kv::RegisterTransManagerC();
  TurnSignOffOn(*server_, "****", "'C','N','N','N'");
  RouteToApprover(*server_);
  Row("UPDATE DOCTH SET TH005 = 'N', TH006 = '0' WHERE TH001 = '0001'");
  ASSERT_TRUE(SendFirstDocument(*OpenDocuments()));
  const std::string job = Row("SELECT JB001 FROM JXJOB");
  ASSERT_FALSE(job.empty());
  // SYS174 and the company's relay settings are written after the send, so the view goes to the
  // page instead of the grid.
  server_->Execute("UPDATE ADMSY SET SY002 = 'Y' WHERE SY001 = 'SYS174'");
  server_->Execute("UPDATE KVTMB SET MB008 = 'http://jx/ws', MB009 = 'x', MB010 = 'SITE', MB011 = '10.0.0.5' "
                   "WHERE MB001 = 'DEMO'");
  // State 1 is a document on its way, for which the workflow's page is opened.
  Row("UPDATE DOCTH SET TH006 = '1' WHERE TH001 = '0001'");
  TfrmDoc01* form = OpenDocuments();
  ASSERT_EQ(Text("TH006"), AnsiString("1"));
  std::vector<AnsiString> opened;
  // The shell handler records the opened target instead of opening it. The previous handler is
  // restored afterwards.
  auto previous = platform::Application().SetShellHandler(
      [&opened](platform::TApplication::TShellVerb, const AnsiString& target) {
        opened.push_back(target);
        return true;
      });
  {
    auto script = Script();
    form->miViewTessera->Click();
    EXPECT_TRUE(script.Shown().empty());
  }
  platform::Application().SetShellHandler(previous);
  // One target: the job page for the job sent earlier.
  EXPECT_EQ(opened, std::vector<AnsiString>{AnsiString(testing::kJobPageBase) + "/signoff/job?id=" + job.c_str()});
}

// With "keep on add" the form goes straight on to a fresh document after
// the save; the renumbered document it sent is marked all the same.
TEST_P(DocumentForm, ARenumberedDocumentSentWhileKeepingOnAddingIsMarkedSent) {
  kv::RegisterTransManagerC();
  TurnSignOffOn(*server_, "****", "'Y','N','N','N'");
  RouteToApprover(*server_);
  Row("UPDATE DOCTH SET TH005 = 'N', TH006 = '0'");
  TfrmDoc01* form = OpenDocuments();
  form->KeepOnAdd = true;
  form->DocModule()->Numbered = true;
  form->DocModule()->NewSignOffStatus = "0";
  ASSERT_NO_FATAL_FAILURE(EnterDocument("0002", "renumbered", {{"bolt", "1"}}));
  {
    auto script = Script();
    script.Answer("OK");
    script.Answer("OK");
    AnswerSendDialogs(nullptr);
    ASSERT_TRUE(Key(VK_F12));
    EXPECT_EQ(script.Shown().size(), 2u) << "the new number, then the hand-over";
  }
  EXPECT_EQ(Row("SELECT JX003 FROM JXJOBQUE"), "0003");
  EXPECT_EQ(Row("SELECT TH003, TH006 FROM DOCTH WHERE TH001 = '0003'"), "renumbered|S");
  EXPECT_EQ(Row("SELECT TH003, TH006 FROM DOCTH WHERE TH001 = '0002'"), "second|0");
  // The form has already moved on to a fresh document in insert, while the saved one was marked
  // under 0003.
  EXPECT_EQ(form->EditState, kv::esInsert) << "a fresh document";
  EXPECT_EQ(Main().State(), TDataSetState::dsInsert);
}

// The job is queued but the document's mark "S" is not saved: refused
// (someone else saved the document while the hand-over was told) or
// failed (the session ended meanwhile). Either way the user is told the
// server's reason and the log names the document.
TEST_P(DocumentForm, AQueuedDocumentLeftUnmarkedIsToldAndLogged) {
  kv::RegisterTransManagerC();
  TurnSignOffOn(*server_, "****", "'C','N','N','N'");
  RouteToApprover(*server_);
  struct Case {
    const char* name;
    std::function<void()> meanwhile;
  } cases[] = {
      {"refused", [this] { server_->Execute("UPDATE DOCTH SET TH003 = 'other', FLAG = FLAG + 1 WHERE TH001 = '0001'"); }},
      {"failed",
       [] {
         platform::TSocketConnection session(nullptr);
         session.SetAddress("127.0.0.1");
         session.SetServerName("Corvane.Session");
         session.Open();
         platform::OleCall(session.AppServer(), "LogOut", {});
       }},
  };
  for (const Case& c : cases) {
    // The queue is emptied and 0001 reset each case so the same send can happen again.
    server_->Execute("DELETE FROM JXJOBQUE");
    Row("UPDATE DOCTH SET TH005 = 'N', TH006 = '0', TH003 = 'first' WHERE TH001 = '0001'");
    TfrmDoc01* form = OpenDocuments();
    ASSERT_EQ(Text("TH001"), AnsiString("0001"));
    const std::string logFile =
        "client/Log/Alert_SignOff_" + std::string(platform::FormatDateTime("yyyymmdd", platform::Date()).c_str()) + ".log";
    // The day's log file is created empty, so what it holds afterwards comes from this case.
    folder_->Write(logFile, "");
    {
      auto script = Script();
      // The first OK runs the case's interference while the hand-over message is up, between
      // queuing and marking.
      script.Answer("OK", [&c](platform::TMessageForm&) { c.meanwhile(); });
      script.Answer("OK");
      AnswerSendDialogs([](kv::TfrmSetJXINFO& info) { info.btnOK->Click(); });
      form->btnTesseraClick(form->btnTessera);
      ASSERT_EQ(script.Shown().size(), 2u) << c.name << ": the hand-over, then why the mark is missing";
      EXPECT_EQ(script.Shown()[0].Type, platform::mtInformation) << c.name;
      EXPECT_EQ(script.Shown()[1].Type, platform::mtError) << c.name;
      EXPECT_FALSE(script.Shown()[1].Text.IsEmpty()) << c.name;
    }
    // The job stays queued, the document keeps state 0 with nothing pending, and the log names
    // 0001.
    EXPECT_EQ(Rows("JXJOBQUE"), 1) << c.name;
    EXPECT_EQ(Row("SELECT TH006 FROM DOCTH WHERE TH001 = '0001'"), "0") << c.name;
    EXPECT_EQ(Main().ChangeCount(), 0) << c.name;
    const std::string log = folder_->Read(logFile);
    EXPECT_NE(log.find("0001"), std::string::npos) << c.name << ": " << log;
    // Each case closes its form before the next case resets the document.
    CloseProgram();
  }
}

// A document the workflow approved is confirmed from the sign-off menu, or
// put back to be changed and sent again; once its sign-off ended its
// confirmation can be cancelled there.
TEST_P(DocumentForm, ADocumentTheWorkflowApprovedIsConfirmedOrReopenedFromTheSignOffMenu) {
  kv::RegisterTransManagerC();
  TurnSignOffOn(*server_, "****", "'C','N','N','N'");
  // Both documents are approved by the workflow (state 3) but not confirmed, at counter 2.
  Row("UPDATE DOCTH SET TH005 = 'N', TH006 = '3', FLAG = 2 WHERE TH001 = '0001'");
  Row("UPDATE DOCTH SET TH005 = 'N', TH006 = '3', FLAG = 2 WHERE TH001 = '0002'");
  TfrmDoc01* form = OpenDocuments();
  ASSERT_EQ(Text("TH001"), AnsiString("0001"));
  EXPECT_TRUE(Enabled("mConfirmErp"));
  EXPECT_TRUE(Enabled("mUpdateConfirm"));
  EXPECT_EQ(form->mConfirmErp->Caption(), A(u8"审核'已核准'单据"));
  {
    auto script = Script();
    // Confirming an approved document from this menu asks nothing and needs no date.
    form->mConfirmErpClick(form->mConfirmErp);
    EXPECT_TRUE(script.Shown().empty()) << "no approval-date dialog, no message";
  }
  EXPECT_EQ(Row("SELECT TH005, TH006 FROM DOCTH WHERE TH001 = '0001'"), "Y|3");
  // After the confirmation both menu commands are disabled.
  EXPECT_FALSE(Enabled("mConfirmErp")) << "the approval is not cancelled here";
  EXPECT_FALSE(Enabled("mUpdateConfirm"));

  // Ended with "0": the confirmation can be cancelled from the menu.
  Row("UPDATE DOCTH SET TH006 = '0' WHERE TH001 = '0001'");
  // With state 0 the same menu item cancels the confirmation, which its caption shows.
  form->Refresh();
  ASSERT_EQ(Text("TH001"), AnsiString("0001"));
  EXPECT_EQ(form->mConfirmErp->Caption(), A(u8"取消审核'未处理'单据"));
  ASSERT_TRUE(Enabled("mConfirmErp"));
  form->mConfirmErpClick(form->mConfirmErp);
  EXPECT_EQ(Row("SELECT TH005, TH006 FROM DOCTH WHERE TH001 = '0001'"), "N|0");
  EXPECT_FALSE(Enabled("mUpdateConfirm")) << "only an approved document is put back";

  // The other approved document put back: it can be changed and sent again.
  Main().Next();
  ASSERT_EQ(Text("TH001"), AnsiString("0002"));
  ASSERT_TRUE(Enabled("mUpdateConfirm"));
  EXPECT_FALSE(Enabled("miGoConfirm"));
  // Putting back sets the status to N and the state to 0, and advances the counter to 3. Editing
  // and sending are offered again.
  form->mUpdateConfirmClick(form->mUpdateConfirm);
  EXPECT_EQ(Row("SELECT TH005, TH006, FLAG FROM DOCTH WHERE TH001 = '0002'"), "N|0|3");
  EXPECT_EQ(Main().ChangeCount(), 0);
  EXPECT_TRUE(Enabled("miGoConfirm"));
  EXPECT_TRUE(Enabled("btnEdit"));
  EXPECT_FALSE(Enabled("mUpdateConfirm"));
}

TEST(BatchFailedList, BreaksTheLineAfterEveryFifthDocument) {
  AnsiString list;
  // Each document is followed by a comma, and a line break follows every fifth. Seven entries give
  // D0 to D4, a break, then D5 and D6.
  for (int i = 0; i < 7; ++i) TfrmDouble::AddFailedDocument(list, i, AnsiString(("D" + std::to_string(i)).c_str()));
  EXPECT_EQ(list, AnsiString("D0,D1,D2,D3,D4,\r\nD5,D6,"));
}

// Each test runs on both engines. The names make the engine visible in the test's name, and the
// Postgres run skips when not configured.
INSTANTIATE_TEST_SUITE_P(Engines, DocumentForm, ::testing::Values(TDemoEngine::Sqlite, TDemoEngine::Postgres),
                         [](const ::testing::TestParamInfo<TDemoEngine>& info) {
                           return info.param == TDemoEngine::Sqlite ? "SQLite" : "PostgreSQL";
                         });

}  // namespace kv::doctest

