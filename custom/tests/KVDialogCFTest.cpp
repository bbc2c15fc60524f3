// The dialog base: what it takes over from its program form, the empty
// date template, keys through the test renderer, the date picker and the
// look-up window filling its controls, and the validation of an edit with
// its messages.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testing/TestRenderer.h"
#include "controls/KvcEdit.h"
#include "forms/KVDialogCF.h"
#include "forms/RadicalCF.h"
#include "platform/core/DateTime.h"
#include "platform/core/DispatchTable.h"
#include "testing/TestSupport.h"
#include "platform/core/VarArray.h"
#include "platform/ui/Application.h"
#include "platform/component/ClassBuilder.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Render.h"
#include "platform/ui/StdCtrls.h"

namespace kv::dialogtest {
namespace {

using namespace platform;
using platform::rendertest::TTestRenderer;
using platform::testing::A;

// --- test doubles ---

// The look-up service: the date picker and the look-up window.
class TTestLookup : public Dispatchable<TTestLookup> {
 public:
  static const DispatchTable<TTestLookup>& AutomationMembers() {
    static const auto table = DispatchTable<TTestLookup>("Test.F2Window")
                                  .Method("ShowInputDay", &TTestLookup::ShowInputDay)
                                  .Method("F2GetData", &TTestLookup::F2GetData);
    return table;
  }
  AnsiString ShowInputDay(const Variant& request) {
    Asked.push_back(AnsiString(request[0].AsBool() ? "ROC " : "") + VarToStr(request[1]));
    return Date;
  }
  Variant F2GetData(Variant& params) {
    Asked.push_back(VarToStr(params[0]) + "/" + VarToStr(params[1]) + " from '" + VarToStr(params[4]) + "' with " +
                    VarToStr(params[2]));
    return Rows;
  }
  AnsiString Date;
  Variant Rows;
  std::vector<AnsiString> Asked;
};

// The validator: knows the employee "E001".
class TTestValidator : public Dispatchable<TTestValidator> {
 public:
  static const DispatchTable<TTestValidator>& AutomationMembers() {
    static const auto table =
        DispatchTable<TTestValidator>("Test.Validator").Method("CheckValue", &TTestValidator::CheckValue);
    return table;
  }
  bool CheckValue(const AnsiString& table, const AnsiString& code, Variant&, Variant& keys, Variant& result) {
    Asked.push_back(table + "/" + code + " " + VarToStr(keys));
    if (VarToStr(keys) != "E001") return false;
    result = VarArrayOf({Variant(A(u8"王小明")), Variant("D01")});
    return true;
  }
  std::vector<AnsiString> Asked;
};

// A dialog with an edit and its label, a second edit, a name label, a memo
// and a labelled edit; it records its F-key calls before the base's.
class TdlgTest : public TfrmKVDialog {
  PLATFORM_CLASS(TdlgTest)

 public:
  explicit TdlgTest(TComponent* owner) : TfrmKVDialog(owner) {
    SetName("dlgTest");
    lblCode = Add<TLabel>("lblCode", 10, 10);
    lblCode->SetCaption(A(u8"员工代号"));
    edCode = Add<TEdit>("edCode", 100, 10);
    lblCode->SetFocusControl(edCode);
    edDept = Add<TEdit>("edDept", 100, 40);
    lblName = Add<TLabel>("lblName", 100, 70);
    mmoNote = Add<TMemo>("mmoNote", 100, 100);
    edDate = Add<TKvDBEdit>("edDate", 100, 160);
    edDate->SetCaption(A(u8"审核日期"));
  }
  void F2Key(Word& key, TWinControl* control) override {
    Keys.push_back("F2 " + Named(control));
    TfrmKVDialog::F2Key(key, control);
  }
  void F3Key(Word& key, TWinControl* control) override { Keys.push_back("F3 " + Named(control)); }
  void F4Key(Word& key, TWinControl* control) override { Keys.push_back("F4 " + Named(control)); }

  TLabel* lblCode;
  TEdit* edCode;
  TEdit* edDept;
  TLabel* lblName;
  TMemo* mmoNote;
  TKvDBEdit* edDate;
  std::vector<std::string> Keys;

 private:
  static std::string Named(const TWinControl* control) { return control ? control->Name().c_str() : "-"; }
  template <class T>
  T* Add(const char* name, int left, int top) {
    auto* c = new T(this);
    c->SetName(name);
    c->SetParent(this);
    c->SetBounds(left, top, 150, 24);
    if (auto* win = dynamic_cast<TWinControl*>(c)) win->SetTabStop(true);
    return c;
  }
};

const TClassInfo& TdlgTest::StaticClass() {
  static const TClassInfo info = TClassBuilder<TdlgTest>("TdlgTest", TfrmKVDialog::StaticClass()).Build();
  return info;
}

class DialogBase : public ::testing::Test {
 protected:
  void SetUp() override {
    owner = CreateForm<TfrmRadical>(nullptr);
    owner->SetCaption(A(u8"人事异动单[演示公司]"));
    owner->DateFormatType = 1;
    owner->DateSeparator = "/";
    owner->Brokers->F2Window = Variant(lookup);
    owner->Brokers->Validator = Variant(validator);
    dialog = CreateForm<TdlgTest>(owner.get());
  }
  void TearDown() override {
    if (owner) owner->Free();
    Application().Reset();
  }
  static ScopedDialogScript::FailureHandler FailTest() {
    return [](const AnsiString& failure) { ADD_FAILURE() << failure.ToUtf8(); };
  }

  platform::testing::TempFolder folder;  // an empty registry: no installation configured
  std::shared_ptr<TTestLookup> lookup = std::make_shared<TTestLookup>();
  std::shared_ptr<TTestValidator> validator = std::make_shared<TTestValidator>();
  TComponentPtr<TfrmRadical> owner;
  TComponentPtr<TdlgTest> dialog;
};

TEST_F(DialogBase, TakesOverTheProgramFormsBrokerDatesAndCaption) {
  EXPECT_EQ(dialog->Brokers.get(), owner->Brokers);
  EXPECT_EQ(dialog->DateFormatType, 1);
  EXPECT_EQ(dialog->DateSeparator, "/");
  EXPECT_EQ(dialog->Caption(), A(u8"人事异动单[演示公司]"));
  EXPECT_TRUE(dialog->KeyPreview());
  EXPECT_EQ(dialog->ClientWidth(), 394);
  EXPECT_EQ(dialog->ClientHeight(), 322);
  // Without a program form there is no broker: look-ups and checks ask
  // nobody and change nothing.
  TComponentPtr<TdlgTest> alone(CreateForm<TdlgTest>(nullptr));
  EXPECT_EQ(alone->Brokers.get(), nullptr);
  alone->edCode->SetText("E001");
  EXPECT_FALSE(alone->LookupIntoEdit(alone->edCode, "CMSMV", Variant(), "1"));
  alone->PickDateInto(alone->edCode);
  EXPECT_EQ(alone->edCode->Text(), "E001");
  alone->Free();
  // The broker is the form's: it goes with the form.
  EXPECT_TRUE(lookup->Asked.empty());
}

TEST_F(DialogBase, BlankDateTextFollowsTheDisplayType) {
  const struct {
    int type;
    const char* separator;
    const char* blank;
  } cases[] = {
      {1, "/", "    /  /  "}, {2, "/", "  /  /    "}, {3, "-", "  -  -    "},
      {4, "/", "  /  /  "},   {5, ".", "   .  .  "},  {1, "", "        "},
      {2, "//", "  /  /    "},  // the separator's first character
  };
  for (const auto& c : cases) {
    dialog->SetDateFormatType(c.type);
    dialog->SetDateSeparator(c.separator);
    EXPECT_EQ(dialog->BlankDateText(), c.blank) << c.type << " '" << c.separator << "'";
  }
}

TEST_F(DialogBase, PickDateIntoStartsAtTheShownDate) {
  const AnsiString today = FormatDateTime("yyyymmdd", Date());
  const struct {
    const char* name;
    int type;
    const char* shown;   // the edit's text before
    const char* answer;  // the picker's answer
    const char* asked;   // what the picker was given ("today": today)
    const char* after;
  } cases[] = {
      {"shown in the display type", 1, "2024/01/31", "20240202", "20240131", "2024/02/02"},
      {"stored form", 1, "20240131", "20240202", "20240131", "2024/02/02"},
      {"other calendar", 4, "113/01/31", "20240202", "ROC 20240131", "113/02/02"},
      {"empty: today", 3, "", "20240203", "today", "03/02/2024"},
      {"not a date: today", 1, "soon", "20240203", "today", "2024/02/03"},
      {"nothing chosen", 1, "2024/01/31", "", "20240131", "2024/01/31"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dialog->SetDateFormatType(c.type);
    dialog->edDate->SetText(c.shown);
    lookup->Date = c.answer;
    dialog->PickDateInto(dialog->edDate);
    ASSERT_FALSE(lookup->Asked.empty());
    EXPECT_EQ(lookup->Asked.back(), std::string(c.asked) == "today" ? today : AnsiString(c.asked));
    EXPECT_EQ(dialog->edDate->Text(), c.after);
  }
}

TEST_F(DialogBase, LookupFillsTheControlsFromTheChosenRow) {
  dialog->edCode->SetText("E0");
  lookup->Rows = VarArrayOf({VarArrayOf({Variant("E001"), Variant(A(u8"王小明")), Variant("D01")})});
  TControl* const controls[] = {dialog->edCode, dialog->lblName, dialog->edDept};
  // Two controls take a value; the third keeps its own.
  dialog->edDept->SetText("keep");
  EXPECT_TRUE(dialog->LookupIntoControls(controls, 2, Variant("Y"), "CMSMV", "1"));
  EXPECT_EQ(lookup->Asked.back(), "CMSMV/1 from 'E0' with Y");
  EXPECT_EQ(dialog->edCode->Text(), "E001");
  EXPECT_EQ(dialog->lblName->Caption(), A(u8"王小明"));
  EXPECT_EQ(dialog->edDept->Text(), "keep");

  // Nothing chosen, or a row that is no array: nothing changes.
  for (const Variant& rows : {Variant(), VarArrayOf({Variant("E009")})}) {
    lookup->Rows = rows;
    EXPECT_FALSE(dialog->LookupIntoEdit(dialog->edCode, "CMSMV", Variant(), "1"));
    EXPECT_EQ(dialog->edCode->Text(), "E001");
  }
}

TEST_F(DialogBase, ValidateEditByFoundAndSeverity) {
  ScopedDialogScript script(FailTest());
  const struct {
    const char* name;
    const char* text;
    const char* severity;
    bool found;
    const char* message;  // the code shown, "" for none
    bool focused;         // the edit has the focus afterwards
    const char8_t* filled;  // the name label afterwards
  } cases[] = {
      {"found: the name follows", "E001", "E", true, "", false, u8"王小明"},
      {"not found, error", "E999", "E", false, "E/000001", true, u8"-"},
      {"not found, warning", "E999", "W", false, "W/000004", false, u8"-"},
      {"not found, no severity", "E999", "", false, "", false, u8"-"},
      {"empty passes unasked", "", "E", true, "", false, u8"-"},
  };
  dialog->Show();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dialog->lblName->SetCaption("-");
    dialog->edCode->SetText(c.text);
    dialog->edDept->SetFocus();
    const std::size_t asked = validator->Asked.size();
    const std::size_t shown = script.Shown().size();
    if (*c.message) script.Answer("OK");
    TControl* const controls[] = {dialog->edCode, dialog->lblName};
    EXPECT_EQ(dialog->ValidateEdit(controls, 1, c.severity, Variant(), "CMSMV", "1"), c.found);
    EXPECT_EQ(validator->Asked.size(), asked + (*c.text ? 1 : 0));
    if (*c.text) EXPECT_EQ(validator->Asked.back(), AnsiString("CMSMV/1 ") + c.text);
    ASSERT_EQ(script.Shown().size(), shown + (*c.message ? 1 : 0));
    if (*c.message) {
      // The user learns which entry is wrong by its label.
      EXPECT_NE(script.Shown().back().Text.Pos(c.message), 0u) << script.Shown().back().Text;
      EXPECT_NE(script.Shown().back().Text.Pos(A(u8"员工代号")), 0u) << script.Shown().back().Text;
    }
    EXPECT_EQ(dialog->ActiveControl() == dialog->edCode, c.focused);
    EXPECT_EQ(dialog->lblName->Caption(), A(c.filled));
  }
  // Parameters of their own are sent instead of the text; a blank text
  // parameter means the text again.
  dialog->edCode->SetText("E001");
  TControl* const controls[] = {dialog->edCode};
  EXPECT_FALSE(dialog->ValidateEdit(controls, 0, "", Variant("D01"), "CMSME", "2"));
  EXPECT_EQ(validator->Asked.back(), "CMSME/2 D01");
  EXPECT_TRUE(dialog->ValidateEdit(controls, 0, "", Variant("  "), "CMSMV", "1"));
  EXPECT_EQ(validator->Asked.back(), "CMSMV/1 E001");
}

TEST_F(DialogBase, CaptionOfAnEditIsItsLabel) {
  EXPECT_EQ(dialog->CaptionOf(dialog->edCode), A(u8"员工代号"));   // the label whose focus control it is
  EXPECT_EQ(dialog->CaptionOf(dialog->edDate), A(u8"审核日期"));   // a labelled edit's own caption
  EXPECT_EQ(dialog->CaptionOf(dialog->edDept), "");                // no label
}

class DialogKeys : public DialogBase {
 protected:
  void SetUp() override {
    DialogBase::SetUp();
    dialog->Show();
    TTestRenderer::Round();
  }
  bool Key(TWinControl* target, Word key) {
    target->SetFocus();
    return renderer.Key(host, target->InstanceId(), key);
  }

  TTestRenderer renderer;
  TRenderHost host{renderer};
};

TEST_F(DialogKeys, FunctionKeysRunTheOperationsWithTheActiveControl) {
  Key(dialog->edCode, VK_F2);
  Key(dialog->edDept, VK_F3);
  Key(dialog->mmoNote, VK_F4);
  EXPECT_EQ(dialog->Keys, (std::vector<std::string>{"F2 edCode", "F3 edDept", "F4 mmoNote"}));
  // A look-up button's request names its control by window handle; the
  // base's F2Key gives that control the focus.
  dialog->Keys.clear();
  dialog->edCode->SetFocus();
  Application().PostMessage(dialog->Handle(), WM_KVF2KEY, 0, static_cast<std::intptr_t>(dialog->edDept->Handle()));
  Application().PostMessage(dialog->Handle(), WM_KVF4KEY, 0, static_cast<std::intptr_t>(dialog->mmoNote->Handle()));
  Application().ProcessMessages();
  EXPECT_EQ(dialog->Keys, (std::vector<std::string>{"F2 edDept", "F4 mmoNote"}));
  EXPECT_EQ(dialog->ActiveControl(), dialog->edDept);
  // A control that went away while its request waited gets nothing.
  dialog->Keys.clear();
  Application().PostMessage(dialog->Handle(), WM_KVF3KEY, 0, static_cast<std::intptr_t>(dialog->edDept->Handle()));
  delete dialog->edDept;
  dialog->edDept = nullptr;
  Application().ProcessMessages();
  EXPECT_TRUE(dialog->Keys.empty());
}

TEST_F(DialogKeys, EnterMovesOnExceptInAMemo) {
  const struct {
    TWinControl* from;
    TWinControl* focusAfter;
  } cases[] = {{dialog->edCode, dialog->edDept}, {dialog->edDept, dialog->mmoNote}, {dialog->mmoNote, dialog->mmoNote}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from->Name().c_str());
    c.from->SetFocus();
    renderer.Char(host, c.from->InstanceId(), '\r');
    EXPECT_EQ(dialog->ActiveControl(), c.focusAfter);
  }
}

}  // namespace
}  // namespace kv::dialogtest
