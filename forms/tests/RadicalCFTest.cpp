// The root program form: program codes, the decoding of the rights record,
// help topics, keys through the test renderer, the look-up exchange and
// LookupAndFill, the start with its rights, and the controller driving a
// program form.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testing/DataTestSupport.h"
#include "testing/TestRenderer.h"
#include "datamodules/RadicalCD.h"
#include "forms/RadicalCF.h"
#include "kernel/DLLFunc.h"
#include "kernel/DLLMTCtrller.h"
#include "platform/core/DispatchTable.h"
#include "testing/TestSupport.h"
#include "platform/core/VarArray.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/LocalProvider.h"
#include "platform/ui/Application.h"
#include "platform/component/ClassBuilder.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBar.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/DateTime.h"

namespace kv::radicaltest {
namespace {

using namespace platform;
using platform::testing::TempFolder;

// Table tests check the free helpers that turn a module file name into a program code, a rights
// record into function-right bits, and a program code into a help base. The rest drives a test
// program form through its start, keys, look-ups, language files and controller. The doubles
// TTestManager, TTestLookup and TTestAppServer answer through dispatch tables and record what they
// were asked, so tests assert on their vectors. TdmTestProgram connects as the globals gConnect
// and gUserInfo say, and each fixture's SetUp resets both before any form starts. StandaloneStart
// sets the environment switch and registers the manager factory before it creates a form, because
// creation itself runs that start.
TFunctionRights Bits(std::initializer_list<int> bits) {
  TFunctionRights r;
  for (int b : bits) r.set(b);
  return r;
}

// Sets every bit from `from` to `to`, both ends included; Range(0, 14) sets 15 bits. A reversed
// range sets none.
TFunctionRights Range(int from, int to) {
  TFunctionRights r;
  for (int b = from; b <= to; ++b) r.set(b);
  return r;
}

// As the cases show, any directory and the extension play no part and the code comes back upper
// case: "C_PKG/Vorn21C.so" and "Vorn21C.dll" both give "VORN21". A name such as "abc.dll" yields
// an empty code, and so does an empty name.
TEST(ProgramCode, FromTheModuleFileName) {
  struct Case {
    const char* file;
    const char* code;
  } cases[] = {
      {"Vorn21C.dll", "VORN21"}, {"C_PKG/Vorn21C.so", "VORN21"}, {"AB12.dll", "AB12"},
      {"abc.dll", ""},           {"Base01C.so", "BASE01"},        {"x1y2z.tar.so", "X1Y2"},
      {"Pali05C", "PALI05"},     {"", ""},
  };
  // The streamed file name marks which case failed, since the loop runs all cases under one test.
  for (const Case& c : cases) EXPECT_EQ(ProgramCodeOfFile(c.file), c.code) << c.file;
}

TEST(FunctionRights, DecodedFromTheRightsRecord) {
  // Bits 0 to 14 come with every record in this table, whatever its fields hold.
  const TFunctionRights pages = Range(0, 14);
  struct Case {
    const char* record;
    TFunctionRights bits;
  } cases[] = {
      // Own-record rights from field 3; char 7 "R" makes group 1 read-only,
      // char 8 "Y" group 2 editable.
      {"x,N,N,NYYNNNRY", pages | Bits({37, 38, 39, 34, 33})},
      // Field 2 "Y": record-level rights, with fields 4 and 5 granting nothing.
      {"x,N,Y,NYYNNNRY,NNNNNNN,NNNNNNN", pages | Bits({31, 37, 38, 39, 34, 33})},
      {"x,N,y,NYYNNNRY", pages | Bits({31, 37, 38, 39, 34, 33})},
      // Every own-record position.
      {"x,N,N,NYYYYYYYYYNY", pages | Bits({32, 33, 36, 37, 38, 39, 40, 41, 42, 43, 45})},
      {"x,N,N,NNNNNNRR", pages | Bits({34, 35, 37})},
      // Group and other users' records count only with field 2 "Y".
      {"x,N,Y,N,NYYYYNY,NYYYYNY", pages | Bits({31, 37, 47, 48, 49, 50, 52, 54, 55, 56, 57, 59})},
      {"x,N,N,N,NYYYYNY,NYYYYNY", pages | Bits({37})},
      // Lower-case rights and other letters grant nothing; absent fields
      // count as not "Y".
      {"x,N,N,nyyyyyyyyy", pages | Bits({37})},
      {"x", pages | Bits({37})},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodePowerData(c.record), c.bits) << c.record;
  // A form starts out with every right except bits 15 to 21 and 60 to 63.
  EXPECT_EQ(InitialFunctionRights(), ~(Range(15, 21) | Range(60, 63)));
  // When no rights record applies, exactly bits 15 to 29 are set. That includes none of the page
  // bits 0 to 14 the decoded records carry.
  EXPECT_EQ(NoRecordFunctionRights(), Range(15, 29));
}

// HelpBaseOf ignores case ("palq21" works like upper case). An unknown fourth character ("PALX05")
// or a code that is too short ("ABC") gives an empty base, and the help test relies on that.
TEST(Help, BaseByTheFourthCharacter) {
  struct Case {
    const char* code;
    const char* base;
  } cases[] = {{"PALI05", "1105"}, {"palq21", "1421"}, {"ACTA07", "6407"},
               {"INVM12", "8412"}, {"PALX05", ""},     {"ABC", ""}};
  for (const Case& c : cases) EXPECT_EQ(HelpBaseOf(c.code), c.base) << c.code;
}

// An edit with an input-method name and a help topic of its own.
class TImeEdit : public TEdit {
  PLATFORM_CLASS(TImeEdit)

 public:
  // ImeName starts non-empty so the KvForm test can see the form's creation clear it.
  explicit TImeEdit(TComponent* owner) : TEdit(owner) {}
  AnsiString ImeName = "Chinese (Simplified) IME";
  // When set, this topic replaces the one derived from the bound field ("PAL|11059999" in the help
  // test).
  AnsiString HelpKeyword;
};

// Publishes both strings as properties on top of TEdit's, so the class registry and the form code
// can reach them by name.
const TClassInfo& TImeEdit::StaticClass() {
  static const TClassInfo info = TClassBuilder<TImeEdit>("TImeEdit", TEdit::StaticClass())
                                     .String("ImeName", &TImeEdit::ImeName, &TImeEdit::ImeName)
                                     .String("HelpKeyword", &TImeEdit::HelpKeyword, &TImeEdit::HelpKeyword)
                                     .Build();
  return info;
}

// --- test doubles ---

// The host's manager: version, help requests.
class TTestManager : public Dispatchable<TTestManager> {
 public:
  // The table name matches the automation class that StandaloneStart registers, so the same double
  // serves both the attached manager and the one the stand-alone start creates.
  static const DispatchTable<TTestManager>& AutomationMembers() {
    static const auto table = DispatchTable<TTestManager>("HaldenWorkCenter.Manager")
                                  .Method("DependencyVersion", &TTestManager::DependencyVersion)
                                  .Method("Connect", &TTestManager::Connect)
                                  .Method("CallHelp", &TTestManager::CallHelp);
    return table;
  }
  int DependencyVersion() { return 8000; }
  // Counts calls; the stand-alone start is expected to connect exactly once.
  bool Connect() {
    ++Connects;
    return true;
  }
  int Connects = 0;
  // Joins the first two elements of the topic array with "|". The help test's expected strings,
  // such as "PAL|11051001", use this form.
  void CallHelp(const Variant& topic) { Help.push_back(VarToStr(topic[0]) + "|" + VarToStr(topic[1])); }
  std::vector<AnsiString> Help;
};

// The look-up service: answers F2GetData with the rows given.
class TTestLookup : public Dispatchable<TTestLookup> {
 public:
  static const DispatchTable<TTestLookup>& AutomationMembers() {
    static const auto table = DispatchTable<TTestLookup>("Test.F2Window")
                                  .Method("F2GetData", &TTestLookup::F2GetData)
                                  .Method("ShowInputDay", &TTestLookup::ShowInputDay)
                                  .Method("GetPhrase2", &TTestLookup::GetPhrase2);
    return table;
  }
  // Records the date handed to the picker, prefixed "ROC " when request[0] is true. With date type
  // 4 the form sends "ROC 20240131".
  AnsiString ShowInputDay(const Variant& request) {
    Requests.push_back(AnsiString(request[0].AsBool() ? "ROC " : "") + VarToStr(request[1]));
    return Answer;
  }
  // Records the phrase passed in and overwrites it with Answer. An empty Answer returns -1, and
  // the field then keeps its text.
  int GetPhrase2(const AnsiString& user, const AnsiString& company, const Variant& handle, Variant& phrase) {
    Requests.push_back(VarToStr(phrase));
    phrase = Variant(Answer);
    return Answer.IsEmpty() ? -1 : 0;
  }
  AnsiString Answer;
  std::vector<AnsiString> Requests;
  // Records the table name from params[0] and the start text from params[4], then returns Rows
  // unchanged. An empty Rows variant stands for nothing chosen.
  Variant F2GetData(Variant& params) {
    Tables.push_back(VarToStr(params[0]));
    StartTexts.push_back(VarToStr(params[4]));
    return Rows;
  }
  Variant Rows;
  std::vector<AnsiString> Tables;
  std::vector<AnsiString> StartTexts;
};

class TTestAppServer : public Dispatchable<TTestAppServer> {
 public:
  static const DispatchTable<TTestAppServer>& AutomationMembers() {
    static const auto table = DispatchTable<TTestAppServer>("Test.AppServer").Method("WhatIs", &TTestAppServer::WhatIs);
    return table;
  }
  // Only "SQLTYPE" gets an answer, "3", which the start test expects as ServerSQLType.
  Variant WhatIs(const AnsiString& what) { return Variant(what == "SQLTYPE" ? "3" : ""); }
};

// How the data module's connection goes.
enum class TConnect { Accept, Refuse, Raise };
// Both globals are read inside Connect during Start, so each fixture SetUp resets them before a
// form starts.
TConnect gConnect = TConnect::Accept;
AnsiString gUserInfo;

class TdmTestProgram : public TdmRadical {
  PLATFORM_CLASS(TdmTestProgram)

 public:
  explicit TdmTestProgram(TComponent* owner) : TdmRadical(owner) {}
  bool IsLocalServer() override { return true; }
  // The broker is recorded before any failure, so the start test can check which broker was passed
  // in. UserInfo takes gUserInfo as CRLF-separated KEY=value lines, from which the form reads
  // USER_GROUP, POWER_DATA, GROUP_LIST and EX_POWER.
  bool Connect() override {
    ConnectedWith = Brokers.get();
    if (gConnect == TConnect::Raise) throw Exception("The application server cannot be reached.");
    if (gConnect == TConnect::Refuse) return false;
    Brokers->UserInfo.SetText(gUserInfo);
    AppServer = Variant(std::make_shared<TTestAppServer>());
    return true;
  }
  TBrokers* ConnectedWith = nullptr;
};

const TClassInfo& TdmTestProgram::StaticClass() {
  static const TClassInfo info = TClassBuilder<TdmTestProgram>("TdmTestProgram", TdmRadical::StaticClass()).Build();
  return info;
}

// A program form with a data set cdsMain (TE001, NAME), edits, a memo and
// a grid; it records its F-key calls.
class TfrmTestProgram : public TfrmRadical {
  PLATFORM_CLASS(TfrmTestProgram)

 public:
  // The provider serves a single row ("A01", "first", 1.5). The controls are created top to bottom
  // at 10, 40, 70, 100 and 160, so tab and Enter order runs edCode, edName, edPlain, mmoNote, then
  // the grid.
  explicit TfrmTestProgram(TComponent* owner) : TfrmRadical(owner) {
    SetBounds(0, 0, 500, 400);
    provider = new TLocalProvider(this);
    using platform::testing::Meta;
    using platform::testing::Row;
    provider->AddProvider("pvdMain", {Meta("TE001", ftString, 10), Meta("NAME", ftString, 20), Meta("QTY", ftFloat)},
                          {Row({"A01", "first", 1.5})});
    cdsMain = new TClientDataSet(this);
    cdsMain->SetName("cdsMain");
    cdsMain->SetRemoteServer(provider);
    cdsMain->SetProviderName("pvdMain");
    dsMain = new TDataSource(this);
    dsMain->SetName("dsMain");
    dsMain->SetDataSet(cdsMain);
    edCode = AddEdit<TDBEdit>("edCode", 10);
    edCode->SetDataSource(dsMain);
    edCode->SetDataField("TE001");
    edName = AddEdit<TDBEdit>("edName", 40);
    edName->SetDataSource(dsMain);
    edName->SetDataField("NAME");
    edPlain = AddEdit<TEdit>("edPlain", 70);
    mmoNote = AddEdit<TMemo>("mmoNote", 100);
    gdMain = AddEdit<TDBGrid>("gdMain", 160);
    gdMain->SetHeight(150);
    gdMain->SetDataSource(dsMain);
  }

  // The base form creates its data module from this class, so every form here gets a
  // TdmTestProgram owned by the form.
  const TClassInfo* DataModuleClass() const override { return &TdmTestProgram::StaticClass(); }
  // Only counts calls; the controller test expects one after SetAction.
  void ApplyRights() override { ++ApplyCount; }
  // Each call logs the key code (113 for F2), the control name or "-" when there is none, and
  // LookupState. Only a non-zero state runs the look-up window for "CMSMJ": state 1 comes from
  // GetBaseClassParam and state 2 from SetReturn, while a key press arrives with 0.
  void F2Key(Word& key, TWinControl* control) override {
    Keys.push_back(std::to_string(key) + " " + (control ? control->Name().c_str() : "-") + " state " +
                   std::to_string(LookupState));
    if (LookupState != 0) {
      Variant result;
      LookupRows = Brokers->ShowF2Window(Variant("CMSMJ"), Variant(1), result, "", "", "", 0, "", false, false,
                                         "A", Variant());
    }
  }
  void F3Key(Word& key, TWinControl* control) override { Keys.push_back("F3 " + std::string(control->Name().c_str())); }
  void F4Key(Word& key, TWinControl* control) override { Keys.push_back("F4 " + std::string(control->Name().c_str())); }
  void F11Key(Word& key, TWinControl* control) override { Keys.push_back("F11 " + std::string(control->Name().c_str())); }

  TLocalProvider* provider;
  TClientDataSet* cdsMain;
  TDataSource* dsMain;
  TDBEdit* edCode;
  TDBEdit* edName;
  TEdit* edPlain;
  TMemo* mmoNote;
  TDBGrid* gdMain;
  int ApplyCount = 0;
  std::vector<std::string> Keys;
  Variant LookupRows;

 private:
  // Parents each control to the form at x 10, 200 by 24, with a tab stop so focus moves can reach
  // it.
  template <class T>
  T* AddEdit(const char* name, int top) {
    auto* c = new T(this);
    c->SetName(name);
    c->SetParent(this);
    c->SetBounds(10, top, 200, 24);
    c->SetTabStop(true);
    return c;
  }
};

const TClassInfo& TfrmTestProgram::StaticClass() {
  static const TClassInfo info = TClassBuilder<TfrmTestProgram>("TfrmTestProgram", TfrmRadical::StaticClass()).Build();
  return info;
}

// Start takes element 0 as user, 1 as company, 2 as database and 4 as ExtraParam. An array of only
// three elements is refused with message 000038.
Variant OpenParams() {
  return VarArrayOf({Variant("KV"), Variant("PRTest65"), Variant("PRTest65"), Variant(0), Variant("extra")});
}

class RadicalForm : public ::testing::Test {
 protected:
  // ModuleFileName is set after creation so the program code becomes "PALI05" and the help base
  // "1105". The rights record in gUserInfo decodes to the same bits as the first decoding case.
  void SetUp() override {
    gConnect = TConnect::Accept;
    gUserInfo = "USER_GROUP=G1\r\nPOWER_DATA=x,N,N,NYYNNNRY\r\nGROUP_LIST='G1','G2'\r\nEX_POWER=btnAdd=Y";
    form = CreateForm<TfrmTestProgram>(nullptr);
    form->ModuleFileName = "C_PKG/Pali05C.so";
  }
  void TearDown() override {
    if (form) form->Free();
    Application().Reset();
  }
  // Any dialog that has no scripted answer fails the running test instead of blocking it.
  static ScopedDialogScript::FailureHandler FailTest() {
    return [](const AnsiString& failure) { ADD_FAILURE() << failure.ToUtf8(); };
  }

  TempFolder folder;  // an empty registry: no installation configured
  TComponentPtr<TfrmTestProgram> form;
};

TEST_F(RadicalForm, CreateLeavesTheFormWaitingForItsStart) {
  ASSERT_NE(form->DataModule, nullptr);
  EXPECT_EQ(form->DataModule->Owner(), form.get());
  EXPECT_NE(form->Brokers, nullptr);
  EXPECT_FALSE(form->TranslateOnShow);
  // Before Start the form holds InitialFunctionRights; Start replaces them with the decoded record
  // or with NoRecordFunctionRights.
  EXPECT_EQ(form->FunctionRights, InitialFunctionRights());
  EXPECT_EQ(form->Rights, AllProgramRights());
  EXPECT_EQ(form->LookupState, 0);
  EXPECT_TRUE(form->KeyPreview());
  EXPECT_FALSE(form->StartFailed);
  EXPECT_EQ(Application().HintPause(), 100);
  EXPECT_EQ(Application().HintHidePause(), 500000);
}

TEST_F(RadicalForm, HostedByModuleFileOrExecutablePath) {
  struct Case {
    const char* module;
    bool hosted;
  } cases[] = {{"C_PKG/Pali05C.so", true}, {"x/Test.Exe", false}, {"x/TEST.EXE", false}, {"x/Test.exe.so", true}};
  for (const Case& c : cases) {
    form->ModuleFileName = c.module;
    EXPECT_EQ(form->IsHosted(), c.hosted) << c.module;
  }
  // Without a module file, only an executable path holding "HALDEN" is a
  // host; the test binary's is not, and its path becomes the module file.
  form->ModuleFileName = "";
  EXPECT_FALSE(form->IsHosted());
  EXPECT_EQ(form->ModuleFileName, ExecutablePath());
  EXPECT_FALSE(form->IsHosted());  // the executable stays no program module
}

TEST_F(RadicalForm, StandaloneStartNeedsTheExplicitSwitch) {
  // Outside the host and without the switch nothing starts: no manager is
  // created, the broker keeps no identity.
  ::unsetenv(kStandaloneStartSwitch);
  // With the switch unset, creating the form runs no start: the manager stays empty and the user
  // is blank.
  TComponentPtr<TfrmTestProgram> other(CreateForm<TfrmTestProgram>(nullptr));
  EXPECT_TRUE(VarIsEmpty(other->Brokers->Manager));
  EXPECT_EQ(other->Brokers->UserID, "");
  EXPECT_FALSE(other->StartFailed);
  other->Free();
}

TEST_F(RadicalForm, StartConnectsAndDecodesTheRightsRecord) {
  form->Brokers->ProgramName = "Test program";
  form->Brokers->SetSysParam("KVT002", "Demo");
  form->Brokers->SetSysParam("SYS001", "3");
  form->Brokers->SetSysParam("SYS002", "-");
  // Start returns true but leaves the form hidden.
  EXPECT_TRUE(form->Start(OpenParams()));
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(form->Brokers->UserID, "KV");
  EXPECT_EQ(form->Brokers->CompanyID, "PRTest65");
  EXPECT_EQ(form->Brokers->Database, "PRTest65");
  EXPECT_EQ(form->DatabaseName, "PRTest65");
  EXPECT_EQ(form->Brokers->ProgramCode, "PALI05");
  EXPECT_EQ(VarToStr(form->ExtraParam), "extra");
  EXPECT_EQ(static_cast<TdmTestProgram*>(form->DataModule)->ConnectedWith, form->Brokers);
  EXPECT_EQ(form->Brokers->UserGroup, "G1");
  EXPECT_EQ(form->FunctionRights, Range(0, 14) | Bits({37, 38, 39, 34, 33}));
  EXPECT_EQ(form->GroupList, "'G1','G2'");
  EXPECT_EQ(form->ExtraPowers, "btnAdd=Y");
  EXPECT_EQ(form->ServerSQLType, 3);
  EXPECT_EQ(form->DateFormatType, 3);
  EXPECT_EQ(form->DataModule->DateFormatType, 3);
  EXPECT_EQ(form->DataModule->DateSeparator, "-");
  // The caption is ProgramName followed by the KVT002 system parameter in brackets.
  EXPECT_EQ(form->Caption(), "Test program[Demo]");
}

TEST_F(RadicalForm, NoConnectionLeavesNoRights) {
  // A refused connection ends the start; one that raises passes the
  // failure on. Neither keeps the rights the form was created with.
  {
    gConnect = TConnect::Refuse;
    EXPECT_FALSE(form->Start(OpenParams()));
    EXPECT_EQ(form->FunctionRights, NoRecordFunctionRights());
    EXPECT_FALSE(form->HasFunctionRight(frAdd));
    EXPECT_FALSE(form->HasFunctionRight(frEdit));
  }
  {
    // A fresh form is used, so the raising case starts from the created rights rather than those
    // the refused start left behind.
    TComponentPtr<TfrmTestProgram> other(CreateForm<TfrmTestProgram>(nullptr));
    other->ModuleFileName = "C_PKG/Pali05C.so";
    gConnect = TConnect::Raise;
    EXPECT_THROW(other->Start(OpenParams()), Exception);
    EXPECT_EQ(other->FunctionRights, NoRecordFunctionRights());
    other->Free();
  }
}

TEST_F(RadicalForm, AnEmptyRightsRecordIsToldAndGrantsNothing) {
  gUserInfo = "USER_GROUP=G1\r\nPOWER_DATA=";
  ScopedDialogScript script(FailTest());
  script.Answer("OK");
  // Start still succeeds and shows exactly one message holding 000004, then falls back to the
  // no-record rights.
  EXPECT_TRUE(form->Start(OpenParams()));
  ASSERT_EQ(script.Shown().size(), 1u);
  EXPECT_NE(script.Shown()[0].Text.Pos("000004"), 0u) << script.Shown()[0].Text;
  EXPECT_EQ(form->FunctionRights, NoRecordFunctionRights());
}

TEST_F(RadicalForm, AShortOpenArrayIsToldAndClosesTheForm) {
  ScopedDialogScript script(FailTest());
  script.Answer("OK");
  bool closed = false;
  platform::testing::Action<TCloseEvent, TObject*, TCloseAction&> onClose{[&closed](TObject*, TCloseAction&) { closed = true; }};
  form->OnClose = onClose.Bind();
  form->Start(VarArrayOf({Variant("KV"), Variant("PRTest65"), Variant("PRTest65")}));
  ASSERT_EQ(script.Shown().size(), 1u);
  EXPECT_NE(script.Shown()[0].Text.Pos("000038"), 0u);
  // The close is posted, not done at once, so it only happens once pending messages are processed.
  Application().ProcessMessages();
  EXPECT_TRUE(closed);
}


TEST_F(RadicalForm, ShowRestoresAndRunsAfterShow) {
  struct TShowForm : TfrmTestProgram {
    explicit TShowForm(TComponent* owner) : TfrmTestProgram(owner) {}
    // The window state is recorded at the time AfterShow runs; it must already be wsNormal even
    // though the form was minimized before Show.
    void AfterShow() override { StateAtAfterShow = WindowState(); ++AfterShows; }
    TWindowState StateAtAfterShow = wsMinimized;
    int AfterShows = 0;
  };
  TComponentPtr<TShowForm> shown(CreateForm<TShowForm>(nullptr));
  shown->SetWindowState(wsMinimized);
  shown->Show();
  EXPECT_EQ(shown->AfterShows, 1);
  EXPECT_EQ(shown->StateAtAfterShow, wsNormal);
  shown->Free();
}

TEST_F(RadicalForm, RebindDataSourcePointsControlsAtTheNamedSource) {
  // A source of the same name elsewhere (the data module's) takes over
  // every control bound to the form's own; other bindings stay.
  TDataSource* dsOther = new TDataSource(form.get());
  dsOther->SetName("dsOther");
  TDBEdit* edOther = new TDBEdit(form.get());
  edOther->SetParent(form.get());
  edOther->SetDataSource(dsOther);
  // The replacement lives under an unrelated owner and is matched only by its name "dsMain".
  TComponent owner(nullptr);
  TDataSource* replacement = new TDataSource(&owner);
  replacement->SetName("dsMain");
  form->RebindDataSource(replacement);
  EXPECT_EQ(form->edCode->DataSource(), replacement);
  EXPECT_EQ(form->edName->DataSource(), replacement);
  EXPECT_EQ(form->gdMain->DataSource(), replacement);
  EXPECT_EQ(edOther->DataSource(), dsOther);
}

TEST_F(RadicalForm, PackToolBarLaysVisibleButtonsOutWithoutGaps) {
  TPanel* bar = new TPanel(form.get());
  bar->SetParent(form.get());
  std::vector<TSpeedButton*> buttons;
  for (int width : {23, 30, 23, 40}) {
    auto* b = new TSpeedButton(form.get());
    b->SetParent(bar);
    b->SetBounds(100, 0, width, 22);
    buttons.push_back(b);
  }
  buttons[1]->SetVisible(false);
  // Visible buttons are placed from 0 in order, skipping hidden ones: widths 23, (30 hidden), 23,
  // 40 give lefts 0, 23 and 46.
  TfrmRadical::PackToolBar(bar);
  EXPECT_EQ(buttons[0]->Left(), 0);
  EXPECT_EQ(buttons[2]->Left(), 23);
  EXPECT_EQ(buttons[3]->Left(), 46);
}

class RadicalKeys : public RadicalForm {
 protected:
  // The manager is attached so F1 reaches CallHelp. cdsMain is opened so the data-aware edits hold
  // "A01". The form is shown and the renderer runs a round so that keys sent through it reach live
  // instances.
  void SetUp() override {
    RadicalForm::SetUp();
    manager = std::make_shared<TTestManager>();
    form->Brokers->Manager = Variant(manager);
    form->cdsMain->Open();
    form->Show();
    TTestRenderer::Round();
  }
  // Focus is set first because the form routes keys with the active control; the result is
  // whatever the renderer reports.
  bool Key(TWinControl* target, Word key, TShiftState shift = {}) {
    target->SetFocus();
    return renderer.Key(host, target->InstanceId(), key, shift);
  }

  using TTestRenderer = rendertest::TTestRenderer;
  TTestRenderer renderer;
  TRenderHost host{renderer};
  std::shared_ptr<TTestManager> manager;
};

TEST_F(RadicalKeys, FunctionKeysRunTheFormsOperationsWithTheActiveControl) {
  // Although the state is set to 2, the logged F2 shows state 0: a key press reaches F2Key with
  // LookupState 0, so no look-up window opens.
  form->LookupState = 2;
  Key(form->edCode, VK_F2);
  Key(form->edName, VK_F3);
  Key(form->edPlain, VK_F4);
  Key(form->edCode, VK_F11);
  EXPECT_EQ(form->Keys, (std::vector<std::string>{"113 edCode state 0", "F3 edName", "F4 edPlain", "F11 edCode"}));
  // The look-up button's request names its control by window handle.
  form->Keys.clear();
  // lParam carries the control's window handle and the form finds the control from it; the
  // messages only act after ProcessMessages.
  Application().PostMessage(form->Handle(), WM_KVF2KEY, 0, static_cast<std::intptr_t>(form->edName->Handle()));
  Application().PostMessage(form->Handle(), WM_KVF4KEY, 0, static_cast<std::intptr_t>(form->edPlain->Handle()));
  Application().ProcessMessages();
  EXPECT_EQ(form->Keys, (std::vector<std::string>{"113 edName state 0", "F4 edPlain"}));
}

TEST_F(RadicalKeys, CtrlAltVShowsTheModuleFileOnlyWithExactlyThoseModifiers) {
  ScopedDialogScript script(FailTest());
  // Ctrl+Shift+V and Ctrl+V must show nothing. The answer is queued only afterwards, so any dialog
  // here would fail the test through FailTest.
  Key(form->edCode, 'V', {ssCtrl, ssShift});
  Key(form->edCode, 'V', {ssCtrl});
  EXPECT_TRUE(script.Shown().empty());
  script.Answer("OK");
  Key(form->edCode, 'V', {ssCtrl, ssAlt});
  ASSERT_EQ(script.Shown().size(), 1u);
  EXPECT_NE(script.Shown()[0].Text.Pos("Pali05C.so"), 0u);
}

TEST_F(RadicalKeys, EnterMovesOnExceptInGridsAndMemos) {
  struct Case {
    TWinControl* from;
    TWinControl* focusAfter;
  } cases[] = {
      {form->edCode, form->edName}, {form->edName, form->edPlain}, {form->mmoNote, form->mmoNote}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from->Name().c_str());
    c.from->SetFocus();
    renderer.Char(host, c.from->InstanceId(), '\r');
    EXPECT_EQ(form->ActiveControl(), c.focusAfter);
  }
  // In a grid Enter keeps the grid's meaning: here, the next column.
  form->gdMain->SetKeyOptions(TDBGridKeyOptions{dgEnterToTab});
  form->gdMain->SetFocus();
  form->gdMain->SetSelectedIndex(0);
  renderer.Char(host, form->gdMain->InstanceId(), '\r');
  EXPECT_EQ(form->ActiveControl(), form->gdMain);
  EXPECT_EQ(form->gdMain->SelectedIndex(), 1);
}

TEST_F(RadicalKeys, HelpTopicFollowsTheActiveField) {
  form->provider->AddProvider("pvdOther", {platform::testing::Meta("TE001", ftString, 10)}, {platform::testing::Row({"x"})});
  TClientDataSet* other = new TClientDataSet(form.get());
  other->SetName("cdsOther");
  other->SetRemoteServer(form->provider);
  other->SetProviderName("pvdOther");
  other->Open();
  TDataSource* dsOther = new TDataSource(form.get());
  dsOther->SetDataSet(other);
  TDBEdit* edOther = new TDBEdit(form.get());
  edOther->SetName("edOther");
  edOther->SetParent(form.get());
  edOther->SetBounds(250, 10, 100, 24);
  edOther->SetDataSource(dsOther);
  edOther->SetDataField("TE001");
  TImeEdit* edOwnTopic = new TImeEdit(form.get());
  edOwnTopic->SetParent(form.get());
  edOwnTopic->SetBounds(250, 40, 100, 24);
  // This digit string is kept as given; it overrides any topic from a field.
  edOwnTopic->HelpKeyword = "11059999";
  struct Case {
    std::function<void()> focus;
    const char* topic;
  } cases[] = {
      {[&] { form->edCode->SetFocus(); }, "PAL|11051001"},   // cdsMain.TE001
      {[&] { form->edName->SetFocus(); }, "PAL|11050000"},   // no digit in NAME
      {[&] { form->edPlain->SetFocus(); }, "PAL|11050000"},  // not bound
      {[&] { edOther->SetFocus(); }, "PAL|11050000"},        // not cdsMain
      {[&] { edOwnTopic->SetFocus(); }, "PAL|11059999"},     // the control's own topic
      {[&] {
         // The grid case gives "PAL|11052001" for the same TE001 field that edCode gives as
         // "PAL|11051001".
         form->gdMain->SetFocus();
         form->gdMain->SetSelectedField(form->cdsMain->FindField("TE001"));
       },
       "PAL|11052001"},
  };
  for (const Case& c : cases) {
    manager->Help.clear();
    c.focus();
    Key(form->ActiveControl(), VK_F1);
    ASSERT_EQ(manager->Help.size(), 1u);
    EXPECT_EQ(manager->Help[0], c.topic);
  }
  // A program without a help book asks for no help.
  manager->Help.clear();
  // HelpBaseOf("PALX05") is empty, so F1 sends no help request.
  form->ModuleFileName = "C_PKG/Palx05C.so";
  Key(form->edCode, VK_F1);
  EXPECT_TRUE(manager->Help.empty());
}

TEST_F(RadicalKeys, LookupExchangeWithAnEmbeddedControl) {
  form->DateFormatType = 4;
  form->DateSeparator = "-";
  // Bits 34 and 33 alone are enough to set both field-group flags in the exchange parameters.
  form->FunctionRights = Bits({34, 33});
  form->FastInput = true;
  TInteraParam param;
  // The form calls F2Key with LookupState 1, then clears it back to 0.
  form->GetBaseClassParam(form->edCode, param);
  EXPECT_EQ(form->Keys, (std::vector<std::string>{"113 edCode state 1"}));
  ASSERT_TRUE(VarIsArray(param.OpenParam));
  EXPECT_EQ(VarToStr(param.OpenParam[0]), "CMSMJ");
  EXPECT_EQ(param.DateType, 4);
  EXPECT_EQ(param.DateSeparator, "-");
  EXPECT_TRUE(param.FieldGroupRight1);
  EXPECT_TRUE(param.FieldGroupRight2);
  EXPECT_TRUE(param.FastInput);
  // With no installation configured, the exchange reports code page "936".
  EXPECT_EQ(param.CodePage, "936");
  EXPECT_EQ(VarToStr(param.ToStorage(Variant("abc"))), "abc");
  EXPECT_EQ(form->LookupState, 0);

  form->Keys.clear();
  // The returned rows reach F2Key with state 2 and are kept in LookupReturnValue. The state then
  // goes back to 0.
  form->SetReturn(form->edCode, VarArrayOf({VarArrayOf({Variant("A02"), Variant("second")})}));
  EXPECT_EQ(form->Keys, (std::vector<std::string>{"113 edCode state 2"}));
  EXPECT_EQ(form->LookupState, 0);
  EXPECT_EQ(VarToStr(form->LookupReturnValue[0][0]), "A02");
}

TEST_F(RadicalKeys, LookupAndFillSingleAndSeveralRows) {
  auto lookup = std::make_shared<TTestLookup>();
  form->Brokers->F2Window = Variant(lookup);
  TClientDataSet* cds = form->cdsMain;
  struct Case {
    const char* name;
    Variant rows;
    std::vector<std::string> codes;  // TE001 of every record afterwards
    std::vector<std::string> names;
  } cases[] = {
      {"one row", VarArrayOf({VarArrayOf({Variant("B01"), Variant("bolt"), Variant("ignored")})}), {"B01"}, {"bolt"}},
      {"two rows", VarArrayOf({VarArrayOf({Variant("B01"), Variant("bolt")}), VarArrayOf({Variant("N02"), Variant("nut")})}),
       {"B01", "N02", ""}, {"bolt", "nut", ""}},
      {"nothing chosen", Variant(), {"A01"}, {"first"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Close and Open reload the provider's single "A01" row, so each case starts from the same
    // data.
    cds->Close();
    cds->Open();
    cds->Edit();
    lookup->Rows = c.rows;
    form->edCode->SetFocus();
    // The columns fill the listed fields in order; "MISSING" matches no field and a surplus third
    // column ("ignored") is dropped. With two rows the first fills the current record and the
    // second goes into an appended one. The data set is then left on a further blank record, which
    // the Post below saves as the trailing empty record.
    form->LookupAndFill(cds->FindField("TE001"), "TE001,NAME,MISSING", false, false, Variant(), Variant(1),
                        Variant("INVMB"));
    // One row leaves the record in edit and two rows leave an insert, while nothing chosen may
    // leave it browsing; only pending changes are posted.
    if (cds->State() != TDataSetState::dsBrowse) cds->Post();
    std::vector<std::string> codes, names;
    for (cds->First(); !cds->Eof(); cds->Next()) {
      codes.push_back(cds->FindField("TE001")->AsString().c_str());
      names.push_back(cds->FindField("NAME")->AsString().c_str());
    }
    EXPECT_EQ(codes, c.codes);
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(lookup->Tables.back(), "INVMB");
    // The look-up starts from the focused edit's text, which is still "A01" before the fill.
    EXPECT_EQ(lookup->StartTexts.back(), "A01");  // the text of the active edit
  }
}


TEST_F(RadicalKeys, PickFieldDateAndPhrase) {
  auto lookup = std::make_shared<TTestLookup>();
  form->Brokers->F2Window = Variant(lookup);
  TField* code = form->cdsMain->FindField("TE001");
  const AnsiString today = FormatDateTime("yyyymmdd", Date());
  struct Case {
    const char* value;   // the field's text before
    int dateType;
    const char* answer;  // the picker's answer
    const char* asked;   // what the picker was given
    const char* after;
  } cases[] = {
      {"20240131", 1, "20240202", "20240131", "20240202"},
      {"20240131", 4, "20240202", "ROC 20240131", "20240202"},
      {"", 1, "20240203", "today", "20240203"},
      {"bogus", 1, "", "today", "bogus"},  // no answer: unchanged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    form->cdsMain->Edit();
    code->SetAsString(c.value);
    form->DateFormatType = c.dateType;
    lookup->Answer = c.answer;
    form->PickFieldDate(code);
    const AnsiString asked = std::string(c.asked) == "today" ? today : AnsiString(c.asked);
    EXPECT_EQ(lookup->Requests.back(), asked);
    EXPECT_EQ(code->AsString(), c.after);
    // Cancel drops the edit so the next case starts from the stored "A01".
    form->cdsMain->Cancel();
  }
  form->cdsMain->Edit();
  code->SetAsString("old");
  lookup->Answer = "phrase";
  form->PickFieldPhrase(code);
  EXPECT_EQ(lookup->Requests.back(), "old");
  EXPECT_EQ(code->AsString(), "phrase");
  // With an empty answer GetPhrase2 returns -1, and the field keeps "phrase".
  lookup->Answer = "";
  form->PickFieldPhrase(code);
  EXPECT_EQ(code->AsString(), "phrase");
  form->cdsMain->Cancel();
}


TEST_F(RadicalKeys, AFailedFillIsLoggedAndRaised) {
  // A client path in the registry gives the failure log a place; under the empty registry there
  // would be no file to read.
  folder.WriteRegistry("[Software\\KVT\\Corvane]\nClientPath=" + folder.Path() + "/client/\n");
  auto lookup = std::make_shared<TTestLookup>();
  form->Brokers->F2Window = Variant(lookup);
  lookup->Rows = VarArrayOf({VarArrayOf({Variant("B01")})});
  // A browsing data set takes no value.
  std::string error;
  try {
    // cdsMain is browsing here, so setting TE001 fails and LookupField raises after logging. The
    // field keeps "A01".
    form->LookupField(form->cdsMain->FindField("TE001"), Variant("INVMB"), Variant(), Variant(1));
  } catch (const Exception& e) {
    error = e.Message().c_str();
  }
  ASSERT_FALSE(error.empty());
  EXPECT_EQ(form->cdsMain->FindField("TE001")->AsString(), "A01");
  const std::string log =
      folder.Read("client/Log/Alert_Class RadicalCF-461_" + std::string(FormatDateTime("yyyymmdd", Date()).c_str()) + ".log");
  EXPECT_NE(log.find(error), std::string::npos) << log;

  // Any failure, not only the platform's own: a change handler that
  // raises a standard exception.
  struct Refuser {
    void Change(TField*) { throw std::runtime_error("refused by the change handler"); }
  } refuser;
  TField* code = form->cdsMain->FindField("TE001");
  // The handler raises on the first change, and the standard exception must pass through with its
  // own type and still be logged.
  code->OnChange = TFieldNotifyEvent::Bind<&Refuser::Change>(&refuser);
  form->cdsMain->Edit();
  EXPECT_THROW(form->LookupField(code, Variant("INVMB"), Variant(), Variant(1)), std::runtime_error);
  // The handler is unbound before Cancel, so the field does not keep a binding to the local
  // refuser after this scope.
  code->OnChange = TFieldNotifyEvent();
  form->cdsMain->Cancel();
  const std::string after =
      folder.Read("client/Log/Alert_Class RadicalCF-461_" + std::string(FormatDateTime("yyyymmdd", Date()).c_str()) + ".log");
  EXPECT_NE(after.find("refused by the change handler"), std::string::npos) << after;
}

// --- the stand-alone start behind its switch ---

class StandaloneStart : public ::testing::Test {
 protected:
  void SetUp() override {
    gConnect = TConnect::Accept;
    // This record grants frEdit, and the stand-alone test checks that right after creation.
    gUserInfo = "POWER_DATA=x,N,N,NYYNNNNN";
    // Creation asks for "HaldenWorkCenter.Manager" by name, and this factory captures the instance
    // it creates so the test can count Connect calls.
    RegisterAutoClass("HaldenWorkCenter.Manager", [this] {
      manager = std::make_shared<TTestManager>();
      return AutoObjectPtr(manager);
    });
    ::setenv(kStandaloneStartSwitch, "1", 1);
  }
  // The switch is cleared and the factory removed, so later tests create forms without a
  // stand-alone start.
  void TearDown() override {
    ::unsetenv(kStandaloneStartSwitch);
    UnregisterAutoClass("HaldenWorkCenter.Manager");
    Application().Reset();
  }
  static ScopedDialogScript::FailureHandler FailTest() {
    return [](const AnsiString& failure) { ADD_FAILURE() << failure.ToUtf8(); };
  }
  TempFolder folder;
  std::shared_ptr<TTestManager> manager;
};

TEST_F(StandaloneStart, RunsWithTheFixedIdentityOnlyWhenSwitchedOn) {
  TComponentPtr<TfrmTestProgram> form(CreateForm<TfrmTestProgram>(nullptr));
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->Connects, 1);
  EXPECT_FALSE(form->StartFailed);
  EXPECT_EQ(form->Brokers->UserID, "KV");
  EXPECT_EQ(form->Brokers->CompanyID, "PRTest65");
  EXPECT_EQ(form->Brokers->Database, "PRTest65");
  // ExtraParam has four elements, indices 0 to 3.
  EXPECT_EQ(VarArrayHighBound(form->ExtraParam, 1), 3);
  EXPECT_TRUE(form->HasFunctionRight(frEdit));
  form->Free();
}

TEST_F(StandaloneStart, AFailedStartIsShownAndClosesTheForm) {
  gConnect = TConnect::Raise;
  ScopedDialogScript script(FailTest());
  script.Answer("OK");
  TComponentPtr<TfrmTestProgram> form(CreateForm<TfrmTestProgram>(nullptr));
  ASSERT_EQ(script.Shown().size(), 1u);
  // The exception text from Connect is shown unchanged under the caption "Error!!".
  EXPECT_EQ(script.Shown()[0].Caption, "Error!!");
  EXPECT_EQ(script.Shown()[0].Text, "The application server cannot be reached.");
  EXPECT_TRUE(form->StartFailed);
  EXPECT_FALSE(form->HasFunctionRight(frEdit));
  bool closed = false;
  platform::testing::Action<TCloseEvent, TObject*, TCloseAction&> onClose{[&closed](TObject*, TCloseAction&) { closed = true; }};
  form->OnClose = onClose.Bind();
  // As in the short-array case, the close is posted, and ProcessMessages makes it happen.
  Application().ProcessMessages();
  EXPECT_TRUE(closed);
  if (form) form->Free();
}

// --- TKvForm: create and language ---

class TfrmKvTest : public TKvForm {
  PLATFORM_CLASS(TfrmKvTest)

 public:
  explicit TfrmKvTest(TComponent* owner) : TKvForm(owner) {
    SetName("frmKvTest");
    lblName = new TLabel(this);
    lblName->SetName("lblName");
    lblName->SetParent(this);
    lblName->SetCaption("name");
    btnOne = new TSpeedButton(this);
    btnOne->SetName("btnOne");
    btnOne->SetParent(this);
    // btnOne has one 16-wide picture. Creation turns it into two pictures 32 wide, while btnTwo,
    // already 32 wide with two pictures, is left as it is.
    btnOne->SetGlyph(TBitmap(16, 16, clRed));
    btnTwo = new TSpeedButton(this);
    btnTwo->SetName("btnTwo");
    btnTwo->SetParent(this);
    btnTwo->SetGlyph(TBitmap(32, 16, clRed));
    btnTwo->SetNumGlyphs(2);
    edIme = new TImeEdit(this);
    edIme->SetName("edIme");
    edIme->SetParent(this);
  }
  TLabel* lblName;
  TSpeedButton* btnOne;
  TSpeedButton* btnTwo;
  TImeEdit* edIme;
};

const TClassInfo& TfrmKvTest::StaticClass() {
  static const TClassInfo info = TClassBuilder<TfrmKvTest>("TfrmKvTest", TKvForm::StaticClass()).Build();
  return info;
}

class KvForm : public ::testing::Test {
 protected:
  // Points the client path at the temporary folder and writes the UI code page into CorvaneC.ini,
  // where form creation reads it.
  void Install(const char* uiCodePage) {
    folder.WriteRegistry("[Software\\KVT\\Corvane]\nClientPath=" + folder.Path() + "/client/\n");
    folder.Write("client/CorvaneC.ini", std::string("[CodePage]\nUICodePage=") + uiCodePage + "\n");
  }
  void TearDown() override { Application().Reset(); }
  TempFolder folder;
};

TEST_F(KvForm, CreatePreparesTheComponents) {
  struct Case {
    const char* uiCodePage;
    int charset;
    const char* fontName;
  } cases[] = {{"936", -1, nullptr}, {"437", 134, "Tahoma"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uiCodePage);
    Install(c.uiCodePage);
    TComponentPtr<TfrmKvTest> form(CreateForm<TfrmKvTest>(nullptr));
    EXPECT_EQ(form->UICodePage(), c.uiCodePage);
    // Creation clears the IME name the edit set for itself.
    EXPECT_EQ(form->edIme->ImeName, "");
    EXPECT_EQ(form->btnOne->NumGlyphs(), 2);
    EXPECT_EQ(form->btnOne->Glyph().Width(), 32);
    EXPECT_EQ(form->btnTwo->NumGlyphs(), 2);
    EXPECT_EQ(form->btnTwo->Glyph().Width(), 32);  // already had its pictures
    if (c.fontName) {
      EXPECT_EQ(form->lblName->Font()->Charset(), c.charset);
      EXPECT_EQ(form->lblName->Font()->Name(), c.fontName);
    } else {
      EXPECT_NE(form->lblName->Font()->Name(), "Tahoma");
    }
    form->Free();
  }
}

TEST_F(KvForm, LanguageFilesOfTheClassChainOldestFirst) {
  Install("936");
  // Files under CHS apply because the code page is 936. The ancestor's file is applied first, then
  // the form's own, so its "Name" overrides "base" while the hint comes only from the ancestor.
  folder.Write("client/MultiLanguage/CHS/TKvForm.Lng",
               "<?xml version=\"1.0\"?>\n<TKvForm Hint=\"base hint\"><lblName Caption=\"base\"/></TKvForm>\n");
  folder.Write("client/MultiLanguage/CHS/TfrmKvTest.Lng",
               "<?xml version=\"1.0\"?>\n<TfrmKvTest Caption=\"Translated\"><lblName Caption=\"Name\"/>"
               "<sHello Msg=\"hello\"/></TfrmKvTest>\n");
  TComponentPtr<TfrmKvTest> form(CreateForm<TfrmKvTest>(nullptr));
  form->Show();  // TranslateOnShow
  EXPECT_EQ(form->Caption(), "Translated");
  EXPECT_EQ(form->lblName->Caption(), "Name");
  EXPECT_EQ(form->Hint(), "base hint");
  // LangText falls back to the given default when the message or the whole class is missing.
  EXPECT_EQ(form->LangText("TfrmKvTest", "sHello", "default"), "hello");
  EXPECT_EQ(form->LangText("TfrmKvTest", "sMissing", "default"), "default");
  EXPECT_EQ(form->LangText("TNoSuchForm", "sHello", "default"), "default");
  // Only the first show translates.
  form->lblName->SetCaption("changed");
  form->Hide();
  form->Show();
  EXPECT_EQ(form->lblName->Caption(), "changed");
  form->Free();

  // Without ancestors, and with the walk stopping below TKvForm.
  TComponentPtr<TfrmKvTest> own(CreateForm<TfrmKvTest>(nullptr));
  // Only the form's own file is applied here, so the label is translated but the ancestor's hint
  // is not.
  own->LoadOwnLanguage(own.get(), true);
  EXPECT_EQ(own->lblName->Caption(), "Name");
  EXPECT_EQ(own->Hint(), "");
  own->Free();
  EXPECT_EQ(LanguageClassChain(TfrmKvTest::StaticClass(), true), (std::vector<AnsiString>{"TKvForm", "TfrmKvTest"}));
  EXPECT_EQ(LanguageClassChain(TfrmKvTest::StaticClass(), false), (std::vector<AnsiString>{"TfrmKvTest"}));
  // A stop class leaves it and the classes above it out of the chain.
  EXPECT_EQ(LanguageClassChain(TfrmKvTest::StaticClass(), true, "TKvForm"), (std::vector<AnsiString>{"TfrmKvTest"}));
}

// --- the controller with a program form ---

TEST_F(RadicalForm, ControllerDrivesTheProgramForm) {
  // The fixture's form is freed first, since the controller creates its own form through the
  // registered factory.
  form->Free();
  // The global factory is saved and restored at the end, so later tests build forms with the
  // original class.
  TProgramFormFactory saved = frmRadicalClass;
  RegisterProgramForm<TfrmTestProgram>();
  std::unique_ptr<TDLLMTCtrller> controller(static_cast<TDLLMTCtrller*>(GetController()));
  controller->ModulePath = "C_PKG/Pali05C.so";
  auto manager = std::make_shared<TTestManager>();
  controller->Manager = Variant(manager);
  std::vector<int> codes;
  platform::testing::Action<TControllerNotifyEvent, int, TDLLBaseController*> notified{
      [&codes](int code, TDLLBaseController*) { codes.push_back(code); }};
  controller->OnNotify = notified.Bind();
  EXPECT_EQ(controller->Open(OpenParams()), 0);
  auto* program = dynamic_cast<TfrmTestProgram*>(controller->Form());
  ASSERT_NE(program, nullptr);
  EXPECT_TRUE(VarIsDispatch(program->Brokers->Manager));
  EXPECT_EQ(program->ModuleFileName, "C_PKG/Pali05C.so");
  // Mode 10 with mask 0x1F, which has five bits set, leaves OpenMode 9 and five rights, and runs
  // ApplyRights once.
  EXPECT_EQ(controller->SetAction(10, 0x1F, Variant("p")), 0);
  EXPECT_EQ(program->OpenMode, 9);
  EXPECT_EQ(VarToStr(program->OpenParam), "p");
  EXPECT_EQ(program->Rights, (TProgramRights{prAdd, prDelete, prQuery, prEdit, prPrint}));
  EXPECT_EQ(program->ApplyCount, 1);
  // Element 1 of the condition array carries the condition text, and the form keeps "cond".
  EXPECT_EQ(controller->SetCondition(VarArrayOf({Variant(0), VarArrayOf({Variant("cond"), Variant(5)})})), 0);
  EXPECT_EQ(program->OpenCondition, "cond");
  Variant info;
  // The info array returns user, company and program code in that order.
  EXPECT_EQ(controller->GetInfo(info), 0);
  EXPECT_EQ(VarToStr(info[0]), "KV");
  EXPECT_EQ(VarToStr(info[1]), "PRTest65");
  EXPECT_EQ(VarToStr(info[2]), "PALI05");
  program->ResultCode = 1;
  program->ReturnValue = Variant("saved");
  controller->SetVisible(-1);
  controller->CloseForm(0);
  // Open, SetAction, SetVisible and CloseForm together raise these four notification codes in this
  // order.
  EXPECT_EQ(codes, (std::vector<int>{0x100, 0x110, 0x140, 0x130}));
  EXPECT_EQ(controller->ResultCode, 1);
  // The form's result code and return value are copied to the controller when it closes the form.
  EXPECT_EQ(VarToStr(controller->ReturnValue), "saved");
  frmRadicalClass = saved;
}

}  // namespace
}  // namespace kv::radicaltest
