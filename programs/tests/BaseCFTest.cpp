// The base program form headless, against the real application server in
// this process on a demo installation (SQLite): the positions program
// (TfrmBase01 on CMSMJ) opened through the controller as the host opens it,
// for the administrator, the clerk (rights by creator) and the read-only
// user of the demo data. Keys and typing go through the render interface;
// coded-message dialogs are answered by script.
#include <gtest/gtest.h>

#include <filesystem>

#include <memory>
#include <string>

#include "testing/ServerManager.h"
#include "testing/TestRenderer.h"
#include "datamodules/BaseCD.h"
#include "forms/BaseCF.h"
#include "kernel/DLLMTCtrller.h"
#include "platform/core/Automation.h"
#include "platform/core/DispatchTable.h"
#include "platform/core/IniFile.h"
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
#include "platform/ui/Menus.h"
#include "platform/ui/Render.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBar.h"
#include "testing/InstalledDemo.h"
#include "programs/tests/Base01CF.h"
#include "platform/ui/AlignGrid.h"
#include "query/QBEForm.h"

namespace kv::basetest {

using platform::AnsiString;
using platform::ScopedDialogScript;
using platform::TClientDataSet;
using platform::Variant;
using platform::Word;
using platform::testing::A;
using platform::rendertest::TTestRenderer;

using platform::VK_F5;
using platform::VK_F7;
using platform::VK_F8;
using platform::VK_F12;

// The look-up service's character picker: answers one character.
class TCharacterPicker : public platform::Dispatchable<TCharacterPicker> {
 public:
  // The table is named F2Window and maps the method ShowCharaters under that spelling; it is built
  // once, on first use.
  static const platform::DispatchTable<TCharacterPicker>& AutomationMembers() {
    static const auto table =
        platform::DispatchTable<TCharacterPicker>("F2Window").Method("ShowCharaters", &TCharacterPicker::ShowCharaters);
    return table;
  }
  // Counts each call and keeps the code argument as text. The other arguments are not read, and
  // the answer is always a one-element array holding 廿, which the F11 test later finds in MJ002.
  Variant ShowCharaters(Variant& user, Variant& company, Variant& code, const Variant& flag, Variant& handle) {
    ++Calls;
    LastCode = platform::VarToStr(code);
    return platform::VarArrayOf({Variant(A(u8"廿"))});
  }
  int Calls = 0;
  AnsiString LastCode;
};

using TServerManager = kv::testing::TServerManager<TCharacterPicker>;

// One demo installation and its in-process server for the whole suite.
class BaseProgram : public ::testing::Test {
 protected:
  // Runs once for the whole suite: the temporary folder gets a demo installation and a started
  // server, and both form classes are registered in this process. The folder is deleted only after
  // the server has stopped.
  static void SetUpTestSuite() {
    folder_ = new platform::testing::TempFolder();
    StartDemoServer(folder_->Path(), 12);
    kv::RegisterProgramForm<base01::TfrmBase01>();
    kv::RegisterQueryForm();
  }
  static void TearDownTestSuite() {
    StopDemoServer();
    delete folder_;
    folder_ = nullptr;
  }

  // Each test closes its program and resets the application object, so no program stays open into
  // the next test.
  void TearDown() override {
    CloseProgram();
    platform::Application().Reset();
  }

  // Logs the demo user in and opens the positions program as the host
  // does, with the host's rights mask; the form is shown.
  base01::TfrmBase01* OpenProgram(const char* user, int rights = platform::kAllRights) {
    // Any program still open is closed first, so a test can open several times, for example to
    // switch users.
    CloseProgram();
    std::string message;
    EXPECT_TRUE(LogInDemoUser(user, message)) << message;
    // Each opening gets a fresh server manager for the program code BASE01. It is handed to the
    // controller as an automation object, and the F11 test reads its Lookups.
    manager_ = std::make_shared<TServerManager>(user, "BASE01");
    controller_ = std::make_unique<TDLLMTCtrller>();
    controller_->Manager = Variant(std::static_pointer_cast<platform::AutoObject>(manager_));
    // The controller loads the program library from the demo installation's client package folder.
    controller_->ModulePath = AnsiString::FromUtf8(folder_->Path() + "/client/C_PKG/Base01C.so");
    // The five open arguments are the user, two demo strings, zero and an empty string; 0 is
    // expected back.
    EXPECT_EQ(controller_->Open(platform::VarArrayOf({Variant(AnsiString(user)), Variant(AnsiString("DEMO")),
                                                      Variant(AnsiString("demo")), Variant(0), Variant(AnsiString())})),
              0);
    // The rights mask under test is set before the form is made visible.
    EXPECT_EQ(controller_->SetAction(0, rights, Variant()), 0);
    controller_->SetVisible(-1);
    // The renderer and host are made after the form is shown, and one Round runs before the form
    // is fetched, so the Key and Type calls below have a rendered form to reach.
    renderer_ = std::make_unique<TTestRenderer>();
    host_ = std::make_unique<platform::TRenderHost>(*renderer_);
    TTestRenderer::Round();
    // The cast yields null if the controller's form is of another class, and the check reports
    // that.
    form_ = dynamic_cast<base01::TfrmBase01*>(controller_->Form());
    EXPECT_NE(form_, nullptr);
    return form_;
  }

  void CloseProgram() {
    // The host was built on the renderer, so it goes first. The form pointer is cleared because
    // the form is closed through the controller.
    host_.reset();
    renderer_.reset();
    if (controller_) {
      controller_->CloseForm(1);
      controller_.reset();
    }
    form_ = nullptr;
    manager_.reset();
  }

  TClientDataSet& Main() { return *form_->MainDataSet(); }
  // A key goes to the form as a whole, by its instance id. One Round lets the form react before
  // the caller checks anything. The result tells whether the renderer delivered the key.
  bool Key(Word key, platform::TShiftState shift = {}) {
    bool delivered = renderer_->Key(*host_, form_->InstanceId(), key, shift);
    TTestRenderer::Round();
    return delivered;
  }
  // Typing targets a named control. An unknown name, or a component that is not a control, returns
  // false without typing. The text goes to the renderer as UTF-8 bytes.
  bool Type(const char* control, const char8_t* utf8) {
    auto* c = dynamic_cast<platform::TControl*>(form_->FindComponent(control));
    if (!c) return false;
    bool delivered = renderer_->Type(*host_, c->InstanceId(), reinterpret_cast<const char*>(utf8));
    TTestRenderer::Round();
    return delivered;
  }
  // Covers both controls and menu items, which are not TControl. A name matching neither fails the
  // test and counts as disabled.
  bool Enabled(const char* name) {
    auto* c = form_->FindComponent(name);
    if (auto* control = dynamic_cast<platform::TControl*>(c)) return control->Enabled();
    if (auto* item = dynamic_cast<platform::TMenuItem*>(c)) return item->Enabled();
    ADD_FAILURE() << "no component " << name;
    return false;
  }
  // Panel 0 holds the state word, panel 2 the counter caption, panel 3 the record counter and
  // panel 4 the server, as the opening test checks.
  AnsiString Panel(int i) { return form_->StatusBar1->Panels()->Items(i)->Text(); }
  // The positions on the server with that code (a query of their own, on
  // a fresh opening of the main data set).
  int ServerRows(const char* where) {
    // This replaces what the form shows with the rows of the condition. RecordCount counts fetched
    // rows, and the demo's first packet holds six, so the helper suits conditions that match fewer
    // rows than that.
    form_->OpenMainData(&Main(), where, "");
    return Main().RecordCount();
  }
  AnsiString ServerName(const char* code) {
    form_->OpenMainData(&Main(), AnsiString("MJ001='") + code + "'", "");
    // "(none)" stands for no row, so a failed compare shows the difference plainly.
    return Main().IsEmpty() ? AnsiString("(none)") : Main().FieldByName("MJ002").AsString();
  }
  // A position added through the form and saved, as user of the form.
  void AddPosition(const char* code, const char8_t* name) {
    // Every step is an assertion: a failed step ends only this helper, and the calling test goes
    // on with its next line.
    ASSERT_TRUE(Key(VK_F5));
    ASSERT_EQ(form_->EditState, esInsert);
    // The code is plain ASCII, so its bytes are passed on unchanged as UTF-8.
    ASSERT_TRUE(Type("edCode", reinterpret_cast<const char8_t*>(code)));
    ASSERT_TRUE(Type("edName", name));
    ASSERT_TRUE(Key(VK_F12));
    ASSERT_EQ(form_->EditState, esBrowse);
  }
  // Failures the dialog script reports to this callback become nonfatal test failures.
  ScopedDialogScript Script() {
    return ScopedDialogScript([](const AnsiString& failure) { ADD_FAILURE() << failure; });
  }

  static platform::testing::TempFolder* folder_;
  std::shared_ptr<TServerManager> manager_;
  std::unique_ptr<TDLLMTCtrller> controller_;
  std::unique_ptr<TTestRenderer> renderer_;
  std::unique_ptr<platform::TRenderHost> host_;
  base01::TfrmBase01* form_ = nullptr;
};

platform::testing::TempFolder* BaseProgram::folder_ = nullptr;

// MergeFieldSpec groups entries by data set name, compared without case, and keeps the last
// spelling seen. It merges fields without duplicates, compared with case, and drops blanks and
// empty names. Data sets are ordered by their last appearance: in the fifth case cdsMain appears
// last, so it follows cdsBody1.
TEST(FieldSpecs, RequiredFieldsMergeByDataSet) {
  const struct {
    const char* name;
    const char* spec;
    const char* merged;
  } cases[] = {
      {"same data set in other case", "cdsMain:A,B;cdsmain:B,C", "cdsmain:A,B,C"},
      {"blanks and empty names dropped", " cdsMain : A , ,B ;:X; cdsBody1: ;cdsBody1:C", "cdsMain:A,B;cdsBody1:C"},
      {"duplicates compared as written", "cdsMain:A,a,A", "cdsMain:A,a"},
      {"entry without colon", "cdsMain;cdsMain:A", "cdsMain:A"},
      {"two data sets kept in order", "cdsMain:A;cdsBody1:B;cdsMain:C", "cdsBody1:B;cdsMain:A,C"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MergeFieldSpec(c.spec), AnsiString(c.merged)) << c.name;
}

// Checks the design against the running form: each tool button's hint, image index and non-empty
// image, the image list width, the menu shortcuts, the status panels and the caption. Any layout
// problem found fails the test.
TEST_F(BaseProgram, OpensWithToolBarMenusAndStatusPanels) {
  OpenProgram("admin");
  // The tool bar and the menu as designed, the counter of the ten demo
  // positions (the first packet holds six), the server in the last panel.
  const struct {
    const char* button;
    const char8_t* hint;
    int image;
  } buttons[] = {{"btnAdd", u8"新增", 0},    {"btnQuery", u8"查询", 1},  {"btnEdit", u8"更改", 2},
                 {"btnDelete", u8"删除", 3}, {"btnPrint", u8"打印", 4},  {"btnFirst", u8"第一个", 5},
                 {"btnPrior", u8"上一个", 6}, {"btnNext", u8"下一个", 7}, {"btnLast", u8"最后一个", 8},
                 {"btnReFresh", u8"重取", 9}};
  for (const auto& b : buttons) {
    auto* button = dynamic_cast<platform::TToolButton*>(form_->FindComponent(b.button));
    ASSERT_NE(button, nullptr) << b.button;
    EXPECT_EQ(button->Hint(), A(b.hint)) << b.button;
    EXPECT_EQ(button->ImageIndex(), b.image) << b.button;
    EXPECT_FALSE(form_->ToolBar1->ButtonImage(*button).Empty()) << b.button;
  }
  EXPECT_EQ(form_->imgBase->Width(), 18);
  const struct {
    const char* item;
    const char* shortCut;
  } items[] = {{"miAdd", "F5"},         {"miQuery", "F6"},   {"miEdit", "F7"},      {"miDelete", "F8"},
               {"miViewItem", "F10"},   {"miFirst", "Ctrl+H"}, {"miPrior", ""},     {"miNext", ""},
               {"miLast", "Ctrl+E"},    {"miToolBar", "Ctrl+S"}, {"miManager", "Ctrl+M"}, {"mnSearch", "Ctrl+F"},
               {"miOK", "F12"}};
  for (const auto& i : items) {
    auto* item = dynamic_cast<platform::TMenuItem*>(form_->FindComponent(i.item));
    ASSERT_NE(item, nullptr) << i.item;
    EXPECT_EQ(platform::ShortCutToText(item->ShortCut()), AnsiString(i.shortCut)) << i.item;
  }
  EXPECT_FALSE(form_->miViewItem->Visible());  // no document key field
  EXPECT_EQ(Panel(0), A(u8"浏览"));
  EXPECT_EQ(Panel(2), A(u8"单据笔数"));
  EXPECT_EQ(Panel(3), AnsiString("1/10"));
  EXPECT_EQ(Panel(4), AnsiString("127.0.0.1 - 211"));
  // The counter shows the server's total of ten, while only six rows have been fetched.
  EXPECT_EQ(Main().RecordCount(), 6);
  EXPECT_EQ(form_->Caption(), A(u8"职务资料维护[科文示范]"));
  for (const platform::TLayoutProblem& problem : platform::CheckLayout(*form_)) ADD_FAILURE() << problem;
}

// Each case reopens the program and then sets its state. Empty reopens on a condition that is
// never true and recomputes rights with RecordChanged; Inserting starts an add.
TEST_F(BaseProgram, CommandsFollowStateRightsAndHostMask) {
  // (user, host mask, state) -> add, query, edit, delete, print, moving,
  // exit; the clerk's rights follow the creator (the demo positions are
  // the administrator's, of the clerk's group: change yes, delete no).
  enum TState { Records, Empty, Inserting };
  const struct {
    const char* name;
    const char* user;
    int mask;
    TState state;
    bool add, query, edit, del, print, move, exit;
  } cases[] = {
      {"admin browsing", "admin", platform::kAllRights, Records, true, true, true, true, true, true, true},
      {"admin, host grants no add nor delete", "admin", platform::kAllRights & ~(platform::kRightAdd | platform::kRightDelete),
       Records, false, true, true, false, true, true, true},
      {"admin, host mask 0", "admin", 0, Records, false, false, false, false, false, true, true},
      {"admin, nothing found", "admin", platform::kAllRights, Empty, true, true, false, false, false, false, true},
      {"admin inserting", "admin", platform::kAllRights, Inserting, false, false, false, false, false, false, false},
      {"clerk on a position of the group", "clerk", platform::kAllRights, Records, true, true, true, false, true, true, true},
      {"viewer", "viewer", platform::kAllRights, Records, false, true, false, false, true, true, true},
      {"viewer, nothing found", "viewer", platform::kAllRights, Empty, false, true, false, false, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenProgram(c.user, c.mask);
    if (c.state == Empty) {
      form_->OpenMainData(&Main(), "1=2", "");
      form_->RecordChanged(&Main());
    }
    if (c.state == Inserting) {
      ASSERT_TRUE(form_->DoAdd(true));
    }
    EXPECT_EQ(Enabled("btnAdd"), c.add);
    EXPECT_EQ(Enabled("miAdd"), c.add);
    EXPECT_EQ(Enabled("btnQuery"), c.query);
    EXPECT_EQ(Enabled("btnEdit"), c.edit);
    EXPECT_EQ(Enabled("miEdit"), c.edit);
    EXPECT_EQ(Enabled("btnDelete"), c.del);
    EXPECT_EQ(Enabled("miDelete"), c.del);
    EXPECT_EQ(Enabled("btnPrint"), c.print);
    // Moving is enabled in every case with records, and disabled when nothing is found or while
    // inserting.
    for (const char* n : {"btnFirst", "btnPrior", "btnNext", "btnLast", "miFirst", "miLast"}) EXPECT_EQ(Enabled(n), c.move) << n;
    EXPECT_EQ(Enabled("miExit"), c.exit);
  }
}

TEST_F(BaseProgram, ReadOnlyUserCannotStartAnyChangeByKeys) {
  OpenProgram("viewer");
  const AnsiString before = Main().FieldByName("MJ002").AsString();
  // Keys are sent instead of calling the Do methods, so each command has to be stopped at the key
  // by the viewer's rights.
  for (Word key : {VK_F5, VK_F7, VK_F8}) {
    Key(key);
    EXPECT_EQ(form_->EditState, esBrowse) << key;
    EXPECT_EQ(Main().State(), platform::TDataSetState::dsBrowse) << key;
  }
  EXPECT_EQ(Main().RecordCount(), 6);
  EXPECT_EQ(Main().FieldByName("MJ002").AsString(), before);
}

TEST_F(BaseProgram, RecordRightsFollowCreatorAndQuotedGroups) {
  // The clerk's record: own rights (change and delete); the administrator's
  // position of group G01: the group's rights only when the group list
  // names G01 in quotes.
  OpenProgram("clerk");
  // The clerk adds C01 and so is its creator. RecordChanged after the requery computes the rights
  // for that row.
  AddPosition("C01", u8"文员职位");
  ASSERT_EQ(ServerRows("MJ001='C01'"), 1);
  form_->RecordChanged(&Main());
  EXPECT_TRUE(form_->CanEdit);
  EXPECT_TRUE(form_->CanDelete);
  EXPECT_TRUE(form_->CanPrint);

  const struct {
    const char* name;
    const char* groupList;
    bool edit;
  } cases[] = {
      {"single quotes", "'G01'", true},
      {"double quotes", "\"G01\"", true},
      {"among others", "'G09','G01'", true},
      {"bare code", "G01", false},
      {"another group", "'G02'", false},
  };
  // J01 is one of the administrator's demo positions. Each case sets GroupList, then recomputes
  // the rights of J01.
  ASSERT_EQ(ServerRows("MJ001='J01'"), 1);
  for (const auto& c : cases) {
    form_->GroupList = c.groupList;
    form_->RecordChanged(&Main());
    EXPECT_EQ(form_->CanEdit, c.edit) << c.name;
    EXPECT_FALSE(form_->CanDelete) << c.name;
    EXPECT_TRUE(form_->CanPrint) << c.name << ": printing never depends on the creator";
  }

  // An empty creator counts as the user's own record.
  form_->GroupList = "'G02'";
  // CREATOR is cleared only in the record buffer, and Cancel drops that again, so the server row
  // keeps its creator.
  Main().Edit();
  Main().FieldByName("CREATOR").SetAsString("");
  form_->RecordChanged(&Main());
  EXPECT_TRUE(form_->CanEdit);
  EXPECT_TRUE(form_->CanDelete);
  Main().Cancel();

  // Cleaning up through the form: the clerk deletes the own position.
  ASSERT_EQ(ServerRows("MJ001='C01'"), 1);
  // The delete question is answered OK, so F8 removes C01 on the server and the test leaves no row
  // behind.
  auto script = Script();
  script.Answer("OK");
  EXPECT_TRUE(Key(VK_F8));
  EXPECT_EQ(ServerRows("MJ001='C01'"), 0);
}

TEST_F(BaseProgram, RecordCounterAndNavigation) {
  OpenProgram("admin");
  EXPECT_EQ(Panel(3), AnsiString("1/10"));
  form_->miNextClick(nullptr);
  EXPECT_EQ(Panel(3), AnsiString("2/10"));
  form_->miPriorClick(nullptr);
  form_->miPriorClick(nullptr);  // at the first record: nothing
  EXPECT_EQ(Main().RecNo(), 1);
  // The first Ctrl+E moves to the last of the six fetched rows; a second Ctrl+E there fetches the
  // next packet, bringing the count to all ten.
  ASSERT_TRUE(Key('E', {platform::ssCtrl}));  // last fetched record
  const int fetched = Main().RecordCount();
  ASSERT_TRUE(Key('E', {platform::ssCtrl}));  // at the end: the next packet instead of moving
  EXPECT_GT(Main().RecordCount(), fetched);
  EXPECT_EQ(Main().RecordCount(), 10);
  ASSERT_TRUE(Key('H', {platform::ssCtrl}));
  EXPECT_EQ(Main().RecNo(), 1);
  EXPECT_EQ(Panel(3), AnsiString("1/10"));

  // Nothing found: the total alone.
  form_->OpenMainData(&Main(), "1=2", "");
  form_->RecordChanged(&Main());
  EXPECT_EQ(Panel(3), AnsiString("0"));
}

// The positions program's query (F6): the query form over the positions'
// fields; OK reopens the positions with its condition and order.
TEST_F(BaseProgram, TheQueryKeyReopensThePositionsOfTheCondition) {
  OpenProgram("admin");
  Main().Last();
  const AnsiString last = Main().FieldByName("MJ001").AsString();
  // WhenShown runs for every form the renderer shows. It acts only on the query form, found among
  // the program form's components, so the program form itself passes through.
  renderer_->WhenShown = [&](const platform::FormSnapshot& shot) {
    kv::TQBEForm* q = nullptr;
    for (int i = 0; i < form_->ComponentCount() && !q; ++i) q = dynamic_cast<kv::TQBEForm*>(form_->Components(i));
    if (!q || shot.FormId != q->InstanceId()) return;
    // The grid's first row is the key field: its value, then OK.
    q->sg1->SetCells(kv::TQBEForm::kValueCol, 1, last);
    // kValueCol is the value column. Clicking BBOK while the query form is shown ends it with OK.
    renderer_->Click(*host_, q->BBOK->InstanceId());
  };
  ASSERT_TRUE(Key(platform::VK_F6));
  // Cleared so that later forms shown in this test are not answered.
  renderer_->WhenShown = nullptr;
  ASSERT_EQ(Main().RecordCount(), 1);
  EXPECT_EQ(Main().FieldByName("MJ001").AsString(), last);
  EXPECT_EQ(Panel(3), AnsiString("1/1"));
}

// A bad column makes the opening fail: the data set stays closed, yet MainWhere keeps the
// condition. ApplyRights then disables everything that needs a record, while adding stays
// possible.
TEST_F(BaseProgram, AFailedOpeningIsReportedAndLeavesNothingToChange) {
  OpenProgram("admin");
  EXPECT_FALSE(form_->OpenMainData(&Main(), "NOSUCHCOLUMN = 1", ""));
  EXPECT_FALSE(Main().Active());
  EXPECT_EQ(form_->MainWhere, AnsiString("NOSUCHCOLUMN = 1"));
  form_->ApplyRights();
  for (const char* name : {"btnEdit", "btnDelete", "btnPrint", "btnFirst", "miLast"}) EXPECT_FALSE(Enabled(name)) << name;
  EXPECT_TRUE(Enabled("btnAdd"));
  // "All" asks for every record.
  EXPECT_TRUE(form_->OpenMainData(&Main(), "all", ""));
  // After the "all" opening, the module's total is the demo's ten positions.
  EXPECT_EQ(form_->BaseModule()->TotalRecordCount, 10);
}

// Uses keys and typing as a user would, and ServerName or ServerRows to see what the server holds.
// Each of those reopens the form's data set on the one code.
TEST_F(BaseProgram, AddSaveEditCancelAndDeleteByKeysReachTheServer) {
  OpenProgram("admin");
  AddPosition("T01", u8"测试职位");
  EXPECT_EQ(Panel(0), A(u8"浏览"));
  // The positions the user had, the new one among them and current.
  EXPECT_EQ(Main().FieldByName("MJ001").AsString(), AnsiString("T01"));
  // Pos returns the one-based start of "/11", so "/11" ends the text exactly when Pos plus 2
  // equals Length. For "3/11", Pos is 2 and Length is 4.
  EXPECT_EQ(Panel(3).Pos("/11") + 2, Panel(3).Length()) << Panel(3) << ": all eleven counted";
  EXPECT_EQ(ServerName("T01"), A(u8"测试职位"));

  // F7 edit, a change, Esc: C/000002; Cancel keeps the change, OK drops it.
  ASSERT_TRUE(Key(VK_F7));
  EXPECT_EQ(form_->EditState, esEdit);
  EXPECT_EQ(Panel(0), A(u8"更改"));
  EXPECT_FALSE(Enabled("btnAdd"));
  ASSERT_TRUE(Type("edName", u8"改过的名称"));
  {
    auto script = Script();
    script.Answer("Cancel");
    ASSERT_TRUE(Key(platform::VK_ESCAPE));
    // Exactly one question is shown, and its text must contain the discard phrase.
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_NE(script.Shown()[0].Text.Pos(A(u8"放弃修改")), 0u) << script.Shown()[0].Text;
  }
  EXPECT_EQ(form_->EditState, esEdit);
  // The change stays where the user typed it, not yet written.
  EXPECT_EQ(dynamic_cast<platform::TDBEdit*>(form_->FindComponent("edName"))->Text(), A(u8"改过的名称"));
  {
    auto script = Script();
    script.Answer("OK");
    ASSERT_TRUE(Key(platform::VK_ESCAPE));
  }
  EXPECT_EQ(form_->EditState, esBrowse);
  EXPECT_EQ(ServerName("T01"), A(u8"测试职位"));

  // A saved change reaches the server.
  ASSERT_TRUE(Key(VK_F7));
  ASSERT_TRUE(Type("edName", u8"新名称"));
  ASSERT_TRUE(Key(VK_F12));
  EXPECT_EQ(form_->EditState, esBrowse);
  EXPECT_EQ(ServerName("T01"), A(u8"新名称"));

  // F8: C/000001 with Cancel as default; Cancel keeps the row, OK deletes it.
  {
    auto script = Script();
    script.Answer("Cancel");
    ASSERT_TRUE(Key(VK_F8));
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].DefaultButton, AnsiString("Cancel"));
  }
  EXPECT_EQ(ServerRows("MJ001='T01'"), 1);
  {
    auto script = Script();
    script.Answer("OK");
    ASSERT_TRUE(Key(VK_F8));
  }
  EXPECT_EQ(form_->EditState, esBrowse);
  EXPECT_EQ(ServerRows("MJ001='T01'"), 0);
}

// The name is left empty, so the save stops on the required fields declared in FormCreate. The
// test expects one message naming the field, the insert state kept, SaveFailed set and the focus
// on edName.
TEST_F(BaseProgram, EmptyRequiredFieldIsToldAndGetsTheFocus) {
  OpenProgram("admin");
  ASSERT_TRUE(Key(VK_F5));
  // A new record starts in its first editable field.
  EXPECT_EQ(form_->ActiveControl(), form_->FindComponent("edCode"));
  ASSERT_TRUE(Type("edCode", u8"T02"));
  {
    auto script = Script();
    script.Answer("OK");
    ASSERT_TRUE(Key(VK_F12));
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_NE(script.Shown()[0].Text.Pos(A(u8"职务名称")), 0u) << script.Shown()[0].Text;
  }
  EXPECT_EQ(form_->EditState, esInsert);
  EXPECT_TRUE(form_->SaveFailed);
  EXPECT_EQ(form_->ActiveControl(), form_->FindComponent("edName"));
  // Declining the discard question after the failed save keeps the entry.
  {
    auto script = Script();
    script.Answer("Cancel");
    ASSERT_TRUE(Key(platform::VK_ESCAPE));
  }
  EXPECT_EQ(form_->EditState, esInsert);
  EXPECT_EQ(Main().FieldByName("MJ001").AsString(), AnsiString("T02"));
  {
    auto script = Script();
    script.Answer("OK");
    ASSERT_TRUE(Key(platform::VK_ESCAPE));
  }
  EXPECT_EQ(form_->EditState, esBrowse);
  // After the discard, no T02 reached the server.
  EXPECT_EQ(ServerRows("MJ001='T02'"), 0);
}

// Each case opens the program, leaves an insert or an edit open, and closes the form with a
// scripted answer to the first question. An incomplete insert answered Yes also gets E/000003,
// answered OK.
TEST_F(BaseProgram, CloseRulesAskToSaveByState) {
  const struct {
    const char* name;
    bool edit;          // editing J01 instead of inserting T03
    bool complete;      // the record can be saved
    const char* answer;
    const char8_t* code;  // the question asked
    bool closes;
    int rowsAfter;      // T03 rows, or J01 renamed
  } cases[] = {
      {"insert, Cancel stays", false, true, "Cancel", u8"新增资料尚未保存", false, 0},
      {"insert, No closes without saving", false, true, "No", u8"新增资料尚未保存", true, 0},
      {"insert, Yes saves and closes", false, true, "Yes", u8"新增资料尚未保存", true, 1},
      {"insert, Yes with a missing field stays", false, false, "Yes", u8"新增资料尚未保存", false, 0},
      {"edit, No closes and drops the change", true, true, "No", u8"资料已修改", true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenProgram("admin");
    if (c.edit) {
      ASSERT_EQ(ServerRows("MJ001='J01'"), 1);
      ASSERT_TRUE(Key(VK_F7));
      ASSERT_TRUE(Type("edName", u8"临时名称"));
    } else {
      ASSERT_TRUE(Key(VK_F5));
      ASSERT_TRUE(Type("edCode", u8"T03"));
      if (c.complete) {
        ASSERT_TRUE(Type("edName", u8"关闭测试"));
      }
    }
    // window is checked for null before use, because closing the form may free it.
    platform::TComponentPtr<platform::TCustomForm> window(form_);
    {
      auto script = Script();
      script.Answer(c.answer);
      if (!c.complete) script.Answer("OK");  // E/000003
      form_->Close();
      TTestRenderer::Round();
      ASSERT_GE(script.Shown().size(), 1u);
      EXPECT_NE(script.Shown()[0].Text.Pos(A(c.code)), 0u) << script.Shown()[0].Text;
      EXPECT_EQ(script.Shown()[0].Buttons, (std::vector<AnsiString>{"Yes", "No", "Cancel"}));
    }
    const bool visible = window && window->Visible();
    EXPECT_EQ(visible, !c.closes);
    // A form still open holds the unsaved entry; it is cancelled with OK to the discard question,
    // so the next opening starts clean.
    if (visible) {
      auto script = Script();
      script.Answer("OK");
      form_->DoCancel(true);
    }
    CloseProgram();
    // A fresh opening reads the state the server kept after the close.
    OpenProgram("admin");
    if (c.edit) {
      EXPECT_EQ(ServerName("J01"), A(u8"总经理"));
    } else {
      EXPECT_EQ(ServerRows("MJ001='T03'"), c.rowsAfter);
    }
    // A T03 saved by the Yes case is deleted here, so the following cases start without it.
    if (ServerRows("MJ001='T03'") == 1) {
      auto script = Script();
      script.Answer("OK");
      ASSERT_TRUE(form_->DoDelete(true));
    }
  }
}

TEST_F(BaseProgram, EscapeWhileBrowsingClosesTheForm) {
  OpenProgram("admin");
  platform::TComponentPtr<platform::TCustomForm> window(form_);
  ASSERT_TRUE(Key(platform::VK_ESCAPE));
  EXPECT_TRUE(!window || !window->Visible());
}

TEST_F(BaseProgram, ExtraComponentRightsOverruleAfterEveryStateChange) {
  OpenProgram("admin");
  // ExtraPowers entries are name=Y or name=N. Entries with an empty name, without "=", or naming
  // no component change nothing. The test checks that the entries still hold after ApplyRights,
  // after a move and after an edit cancelled with Esc.
  form_->ExtraPowers = "btnDelete=N;=Y;miEdit;nothing=Y";
  form_->ApplyRights();
  EXPECT_FALSE(Enabled("btnDelete"));
  EXPECT_TRUE(Enabled("miEdit"));  // an entry without "=" is skipped
  form_->miNextClick(nullptr);
  EXPECT_FALSE(Enabled("btnDelete"));
  ASSERT_TRUE(Key(VK_F7));
  {
    auto script = Script();
    script.Answer("OK");  // the edit stamped the record: C/000002
    ASSERT_TRUE(Key(platform::VK_ESCAPE));
  }
  EXPECT_FALSE(Enabled("btnDelete"));
  EXPECT_TRUE(Enabled("btnEdit"));

  OpenProgram("viewer");
  form_->ExtraPowers = "btnDelete=Y";
  form_->ApplyRights();
  // For the viewer, an extra Y enables only the named button; the matching menu item stays
  // disabled.
  EXPECT_TRUE(Enabled("btnDelete"));
  EXPECT_FALSE(Enabled("miDelete"));
  // Even an add enabled by an extra right never drops a record being
  // entered.
  OpenProgram("admin");
  ASSERT_TRUE(Key(VK_F7));
  ASSERT_TRUE(Type("edName", u8"未保存"));
  form_->ExtraPowers = "btnAdd=Y";
  form_->ApplyRights();
  EXPECT_TRUE(Enabled("btnAdd"));
  // DoAdd refuses while an edit is open, even though btnAdd is enabled, and the form stays in
  // edit.
  EXPECT_FALSE(form_->DoAdd(true));
  EXPECT_EQ(form_->EditState, esEdit);
  // Nor does a delete or a move: the form and the record stay in edit, so
  // Esc still asks before the typing is dropped.
  form_->ExtraPowers = "btnDelete=Y;btnNext=Y;btnLast=Y;btnFirst=Y;btnPrior=Y";
  form_->ApplyRights();
  EXPECT_FALSE(form_->DoDelete(false));
  form_->miNextClick(nullptr);
  form_->miLastClick(nullptr);
  form_->miFirstClick(nullptr);
  form_->miPriorClick(nullptr);
  EXPECT_EQ(form_->EditState, esEdit);
  EXPECT_EQ(Main().State(), platform::TDataSetState::dsEdit);
  // UpdateRecord moves the editor's text into the field, so the check reads the typed name.
  Main().UpdateRecord();
  EXPECT_EQ(Main().FieldByName("MJ002").AsString(), A(u8"未保存"));
  auto script = Script();
  script.Answer("OK");
  ASSERT_TRUE(Key(platform::VK_ESCAPE));
  EXPECT_EQ(script.Shown().size(), 1u) << "the question before the typing is dropped";
  EXPECT_EQ(form_->EditState, esBrowse);
}

TEST_F(BaseProgram, RefusedDeleteLeavesTheRecordWhereTheServerKeepsIt) {
  // Another session changes the position after this form read it: the
  // server refuses the stale delete (the save counter differs).
  OpenProgram("admin");
  // The second data set uses its own connection, a separate session on the same server. It renames
  // J05 and applies, so the form's copy is stale, and the delete below shows three dialogs,
  // answered in order.
  ASSERT_EQ(ServerRows("MJ001='J05'"), 1);
  {
    // other and its connection are freed when this block ends, before the form tries the delete.
    TClientDataSet other(nullptr);
    auto connection = kv::testing::InProcessConnection("MarnoSrv.Class1");
    Variant args = platform::VarArrayOf({Variant(AnsiString("BASE01")), Variant(AnsiString("admin")),
                                         Variant(AnsiString("DEMO")), Variant(AnsiString("demo")), Variant(true)});
    platform::OleCall(connection->AppServer(), "Connect", {platform::ByRef(args)});
    other.SetRemoteServer(connection.get());
    other.SetProviderName("pvdMain");
    other.OpenWithParams(platform::VarArrayOf({Variant(AnsiString("MJ001='J05'")), Variant(AnsiString())}));
    other.Edit();
    other.FieldByName("MJ002").SetAsString(A(u8"课长甲"));
    other.Post();
    ASSERT_EQ(other.ApplyUpdates(0), 0);
  }
  auto script = Script();
  script.Answer("OK");  // C/000001
  script.Answer("OK");  // the server's reason
  script.Answer("OK");  // E/000007
  EXPECT_FALSE(form_->DoDelete(true));
  ASSERT_EQ(script.Shown().size(), 3u);
  EXPECT_NE(script.Shown()[2].Text.Pos(A(u8"删除失败")), 0u) << script.Shown()[2].Text;
  EXPECT_EQ(form_->EditState, esBrowse);
  // The form stays on J05 with no pending change, and the server keeps the other session's name.
  EXPECT_EQ(Main().RecordCount(), 1);
  EXPECT_EQ(Main().FieldByName("MJ001").AsString(), AnsiString("J05"));
  EXPECT_EQ(Main().ChangeCount(), 0);
  EXPECT_EQ(ServerName("J05"), A(u8"课长甲"));
}

TEST_F(BaseProgram, ToolBarAndSystemColumnsFollowTheirMenuMarks) {
  OpenProgram("admin");
  ASSERT_TRUE(form_->ToolBar1->Visible());
  // Ctrl+S toggles the tool bar together with its menu check; Ctrl+M toggles whether the CREATOR
  // column is visible.
  ASSERT_TRUE(Key('S', {platform::ssCtrl}));
  EXPECT_FALSE(form_->miToolBar->Checked());
  EXPECT_FALSE(form_->ToolBar1->Visible());
  ASSERT_TRUE(Key('S', {platform::ssCtrl}));
  EXPECT_TRUE(form_->ToolBar1->Visible());

  EXPECT_FALSE(Main().FieldByName("CREATOR").Visible());
  ASSERT_TRUE(Key('M', {platform::ssCtrl}));
  EXPECT_TRUE(Main().FieldByName("CREATOR").Visible());
  ASSERT_TRUE(Key('M', {platform::ssCtrl}));
  EXPECT_FALSE(Main().FieldByName("CREATOR").Visible());
}

TEST_F(BaseProgram, UserFlagsComeFromTheUsersSettings) {
  OpenProgram("clerk");
  EXPECT_TRUE(form_->KeepOnAdd);  // nothing stored: the default
  // Flags are stored on the server per company, user and program through SetUserDefine, and they
  // are read when the program opens. Each store is expected to return an empty string.
  auto set = [&](const char* path, const char* value) {
    Variant params = platform::VarArrayOf({Variant(AnsiString("DEMO")), Variant(AnsiString("clerk")),
                                           Variant(AnsiString("BASE01")), Variant(AnsiString(path)),
                                           Variant(AnsiString(value))});
    return platform::VarToStr(form_->Brokers->CallCounter("SetUserDefine", params));
  };
  ASSERT_EQ(set("InputSettings002/IsKeepOnAdd", "False"), AnsiString(""));
  ASSERT_EQ(set("InputSettings001/IsFocusPageOne", "True"), AnsiString(""));
  ASSERT_EQ(set("InputSettings003/Empty", ""), AnsiString(""));
  OpenProgram("clerk");
  EXPECT_FALSE(form_->KeepOnAdd);
  EXPECT_TRUE(form_->FocusPageOne);
  const struct {
    const char* section;
    const char* name;
    bool def;
    bool flag;
  } cases[] = {
      {"InputSettings002", "IsKeepOnAdd", true, false},
      {"InputSettings001", "IsFocusPageOne", false, true},
      {"InputSettings003", "Empty", true, false},  // one node, not "True"
      {"InputSettings002", "NoSuchFlag", true, true},
      {"NoSuchGroup", "IsKeepOnAdd", false, false},
      {"NoSuchGroup", "IsKeepOnAdd", true, true},
      {"Not<AName", "IsKeepOnAdd", true, true},  // refused by the server: the default
  };
  // ReadUserFlag is true only for a stored True and false for any other stored value. It falls
  // back to def when nothing is stored or the server refuses the name.
  for (const auto& c : cases)
    EXPECT_EQ(form_->ReadUserFlag(c.section, c.name, c.def), c.flag) << c.section << "/" << c.name;
}

// "保存视图(&G)" keeps the user's arrangement of the fields for the next
// start of the program; another user still sees the designed one.
TEST_F(BaseProgram, ASavedGridViewComesBackAtTheNextStart) {
  // The view file is kept under the user's data folder, so another user's opening does not read
  // it. It is removed before and after the test, so runs do not affect each other.
  const std::string file = folder_->Path() + "/client/c_Data/clerk/BASE01C.ugs";
  std::filesystem::remove(file);
  OpenProgram("clerk");
  const int designedIndex = Main().FieldByName("MJ002").Index();
  const int designedWidth = Main().FieldByName("MJ002").DisplayWidth();
  // The designed index must not be 0, or moving MJ002 to the front would show no change.
  ASSERT_NE(designedIndex, 0);
  Main().FieldByName("MJ002").SetIndex(0);
  Main().FieldByName("MJ002").SetDisplayWidth(designedWidth + 7);
  auto* item = dynamic_cast<platform::TMenuItem*>(form_->FindComponent("NG"));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Caption(), A(u8"保存视图(&G)"));
  // Clicking NG writes the file. The clerk's next opening restores the index and the width, while
  // admin sees the designed values.
  item->Click();
  EXPECT_TRUE(std::filesystem::exists(file));

  OpenProgram("clerk");
  EXPECT_EQ(Main().FieldByName("MJ002").Index(), 0);
  EXPECT_EQ(Main().FieldByName("MJ002").DisplayWidth(), designedWidth + 7);
  OpenProgram("admin");
  EXPECT_EQ(Main().FieldByName("MJ002").Index(), designedIndex);
  EXPECT_EQ(Main().FieldByName("MJ002").DisplayWidth(), designedWidth);
  CloseProgram();
  std::filesystem::remove(file);
}

TEST_F(BaseProgram, F11PicksACharacterForTheDocumentKeyFieldWhileEntering) {
  OpenProgram("admin");
  // The spec names MJ002 of cdsMain, the field edName edits, so F11 picks a character only while
  // edName has the focus.
  form_->DocumentKeyField = "cdsMain:MJ002";
  auto* code = dynamic_cast<platform::TWinControl*>(form_->FindComponent("edCode"));
  auto* name = dynamic_cast<platform::TWinControl*>(form_->FindComponent("edName"));
  TCharacterPicker& picker = *manager_->Lookups;
  ASSERT_TRUE(Key(VK_F7));
  const struct {
    const char* name;
    platform::TWinControl* focus;
    bool readOnly;
    int calls;
  } cases[] = {
      {"the listed field", name, false, 1},
      {"a field not listed", code, false, 0},
      {"the listed field, read-only", name, true, 0},
  };
  // F11 calls the picker only when the listed field has the focus and is writable. The third case
  // leaves MJ002 read-only, so only the first case calls.
  for (const auto& c : cases) {
    picker.Calls = 0;
    Main().FieldByName("MJ002").SetReadOnly(c.readOnly);
    form_->SetActiveControl(c.focus);
    ASSERT_TRUE(Key(VK_F11));
    EXPECT_EQ(picker.Calls, c.calls) << c.name;
  }
  // The one call received the code 2, and its answer landed in MJ002.
  EXPECT_EQ(picker.LastCode, AnsiString("2"));
  EXPECT_EQ(Main().FieldByName("MJ002").AsString(), A(u8"廿"));
  Main().FieldByName("MJ002").SetReadOnly(false);
  ASSERT_TRUE(form_->DoCancel(false));
  // While browsing a pick changes nothing.
  ASSERT_TRUE(Key(VK_F11));
  EXPECT_EQ(Main().State(), platform::TDataSetState::dsBrowse);
  EXPECT_EQ(Main().FieldByName("MJ002").AsString(), A(u8"总经理"));
}

// Only text made of the date mask's separators and blanks clears the field when the editor is
// left. A full date, or the same text under another mask, keeps the value. Any edit the exit
// started is cancelled after each case.
TEST_F(BaseProgram, DateEditorHoldingOnlySeparatorsClearsItsDate) {
  OpenProgram("admin");
  AnsiString dateMask;
  form_->DataModule->DateFieldEditMask(dateMask);
  ASSERT_FALSE(dateMask.IsEmpty());
  auto* editor = dynamic_cast<platform::TDBEdit*>(form_->FindComponent("edName"));
  platform::TField& field = Main().FieldByName("MJ002");
  const struct {
    const char* name;
    const char* text;
    bool dateMask;
    bool cleared;
  } cases[] = {
      {"only separators", "    /  /  ", true, true},
      {"a date", "2025/01/02", true, false},
      {"another mask", "    /  /  ", false, false},
  };
  for (const auto& c : cases) {
    // "!999;1; " is a mask other than the date mask, used only as the contrast.
    field.SetEditMask(c.dateMask ? dateMask : AnsiString("!999;1; "));
    editor->SetText(c.text);
    form_->DateFieldDBComboDlgExit(editor);
    EXPECT_EQ(field.AsString().IsEmpty(), c.cleared) << c.name;
    if (Main().State() != platform::TDataSetState::dsBrowse) Main().Cancel();
  }
  field.SetEditMask("");
}

TEST_F(BaseProgram, StateWordsFollowTheDisplayLanguage) {
  const AnsiString ini = AnsiString::FromUtf8(folder_->Path() + "/client/CorvaneC.ini");
  const struct {
    const char* name;
    const char* codePage;
    const char8_t* browse;
    const char8_t* insert;
  } cases[] = {
      {"English", "437", u8"Browse", u8"Insert"},
      {"simplified Chinese", "936", u8"浏览", u8"新增"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The UI code page in the client ini decides the state words: 437 gives English and 936
    // Chinese. Each case writes it before opening.
    platform::TIniFile(ini).WriteString("CodePage", "UICodePage", c.codePage);
    OpenProgram("admin");
    EXPECT_EQ(Panel(0), A(c.browse));
    ASSERT_TRUE(Key(VK_F5));
    EXPECT_EQ(Panel(0), A(c.insert));
    ASSERT_TRUE(form_->DoCancel(false));
    CloseProgram();
  }
}

TEST_F(BaseProgram, ProtectedFieldsAreRestrictedByMode) {
  OpenProgram("admin");
  // With ReadOnly, both the field and its editor become read-only and leave the tab order. F2 and
  // F4 on the editor clear the key, so no look-up runs, while F3 on the writable edCode keeps its
  // key.
  form_->RestrictFields("cdsMain:MJ002", "ReadOnly");
  EXPECT_TRUE(Main().FieldByName("MJ002").ReadOnly());
  auto* name = dynamic_cast<platform::TDBEdit*>(form_->FindComponent("edName"));
  EXPECT_TRUE(name->ReadOnly());
  EXPECT_FALSE(name->TabStop());
  // F2, F3 and F4 stop at a read-only control: the program's look-ups do
  // not run.
  for (Word fkey : {VK_F2, VK_F3, VK_F4}) {
    Word key = fkey;
    form_->F2Key(key, name);
    EXPECT_EQ(key, 0) << fkey;
    key = fkey;
    form_->F3Key(key, dynamic_cast<platform::TWinControl*>(form_->FindComponent("edCode")));
    EXPECT_EQ(key, fkey) << fkey;
  }
  Word key = VK_F4;
  form_->F4Key(key, name);
  EXPECT_EQ(key, 0);
  // Disabled matches the data set name without case and skips unknown fields and data sets. MJ001
  // becomes hidden, and its editor is unbound and disabled.
  form_->RestrictFields("CDSMAIN:MJ001,NOSUCH;cdsNone:MJ001", "Disabled");
  auto* code = dynamic_cast<platform::TDBEdit*>(form_->FindComponent("edCode"));
  EXPECT_FALSE(Main().FieldByName("MJ001").Visible());
  EXPECT_EQ(code->DataField(), AnsiString(""));
  EXPECT_FALSE(code->Enabled());
}

}  // namespace kv::basetest
