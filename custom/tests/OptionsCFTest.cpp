// The options dialog as a program form runs it, with a scripted counter
// service: what it shows from the stored settings, the examples, what it
// writes on OK (only what changed, with its scope and path), Cancel, a
// store the server refuses, and its pages and layout.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "testing/OptionsDriver.h"
#include "custom/OptionsCF.h"
#include "datamodules/BaseCD.h"
#include "forms/BaseCF.h"
#include "forms/OptionsDialog.h"
#include "platform/core/DispatchTable.h"
#include "platform/core/Exceptions.h"
#include "testing/TestSupport.h"
#include "platform/core/VarArray.h"
#include "platform/ui/Application.h"
#include "platform/component/ClassBuilder.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Layout.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Render.h"
#include "platform/ui/StdCtrls.h"

namespace kv::optionstest {
namespace {

using namespace platform;
using platform::testing::A;

// Scope expected on stores not made under the form's program code: keep-on-add, focus-page-one and
// the number formats use it, while colour management and fast input go under "PALI05".
const char* const kAll = "********************";

// The counter service: the user's settings by group, the stores it is
// asked for, and the local currency's decimals.
class TTestCounter : public Dispatchable<TTestCounter> {
 public:
  // Exposes Call under "GETCOUNTER", so the form's Brokers->Counter variant can be invoked as an
  // automation object.
  static const DispatchTable<TTestCounter>& AutomationMembers() {
    static const auto table = DispatchTable<TTestCounter>("Test.Counter").Method("GETCOUNTER", &TTestCounter::Call);
    return table;
  }
  // Dispatches on the function name and answers an empty variant for any other name. For
  // GetUserDefine, element 3 of params is the group, as LoadNumberFieldSettings sends company,
  // user, program and group. For SetUserDefine, elements 0 to 4 are kept as company, user, scope,
  // path and value.
  Variant Call(Variant& name, Variant& params, Variant) {
    const AnsiString function = VarToStr(name);
    if (function == "GetUserDefine") {
      const AnsiString group = VarToStr(params[3]);
      // Only the number-format lookup fails, so the input setting groups still load; the
      // "unreachable server" case relies on this.
      if (group == "NumberFieldsSetting" && NumbersRaise) throw Exception("The server cannot be reached.");
      auto it = Settings.find(group.c_str());
      // A group not in Settings answers an empty string, which LoadNumberFieldSettings reads as
      // nothing stored.
      return Variant(it == Settings.end() ? AnsiString() : AnsiString(it->second.c_str()));
    }
    if (function == "SetUserDefine") {
      Stores.push_back({VarToStr(params[0]), VarToStr(params[1]), VarToStr(params[2]), VarToStr(params[3]),
                        VarToStr(params[4])});
      // The store is recorded before the throw, so a failed store still counts in Stores; the
      // refusal test expects both tries there.
      if (StoreRaises) throw Exception("The connection was lost.");
      // The other tests leave StoreAnswer empty and see no message box; the refusal case puts its
      // reason here and expects it in the shown text.
      return Variant(StoreAnswer);
    }
    if (function == "SimpleSql") {
      // The currency table: price, money, unit cost and cost decimals.
      for (const char* code : {"NTD", "JPY", "KWD"})
        if (VarToStr(params[0]).Pos(AnsiString("'") + code + "'") > 0) {
          // Matches the quoted code CurrencyDecimals puts in its SQL text. Price 4, unit cost 5
          // and cost 3 are the same for every code; money is 0 for JPY, 3 for KWD and 2 for NTD. A
          // code not in the list answers empty.
          const char* money = AnsiString(code) == "JPY" ? "0" : AnsiString(code) == "KWD" ? "3" : "2";
          return VarArrayOf({VarArrayOf({Variant(code), Variant("4"), Variant(money), Variant("5"), Variant("3")})});
        }
      return Variant();
    }
    return Variant();
  }
  // Element text is returned exactly as stored; the ShowsTheStoredSettings cases replace the whole
  // map each time.
  std::map<std::string, std::string> Settings;  // group -> stored element
  bool NumbersRaise = false;
  struct Store {
    AnsiString Company, User, Scope, Path, Value;
  };
  std::vector<Store> Stores;
  AnsiString StoreAnswer;
  bool StoreRaises = false;
};

// A program form with a base data module and no server.
class TfrmOwner : public TfrmBase {
  PLATFORM_CLASS(TfrmOwner)

 public:
  explicit TfrmOwner(TComponent* owner) : TfrmBase(owner) {}
  // Makes the form create a TdmBase, so SetUp can give form->DataModule the same brokers and
  // scripted counter as the form.
  const TClassInfo* DataModuleClass() const override { return &TdmBase::StaticClass(); }
};

const TClassInfo& TfrmOwner::StaticClass() {
  static const TClassInfo info = TClassBuilder<TfrmOwner>("TfrmOwner", TfrmBase::StaticClass()).Build();
  return info;
}

// Exact text expected for a number-format store: the four children in the order quantity zero,
// quantity thousand, money zero, money thousand, with two blanks before each child. The comparison
// is on the whole string, so order and spacing must match the dialog's output.
AnsiString NumberElement(const char* quantityZero, const char* quantityThousand, const char* moneyZero,
                         const char* moneyThousand) {
  return AnsiString("<NumberFieldsSetting Enabled=\"True\">  <QuantityFieldAutoZero>") + quantityZero +
         "</QuantityFieldAutoZero>  <QuantityFieldThousand>" + quantityThousand +
         "</QuantityFieldThousand>  <MoneyFieldAutoZero>" + moneyZero + "</MoneyFieldAutoZero>  <MoneyFieldThousand>" +
         moneyThousand + "</MoneyFieldThousand></NumberFieldsSetting>";
}

// The eight boxes, as the dialog answers them.
std::vector<bool> Boxes(const TOptionsChoice& c) {
  // Same order as the dialog overload below and kDefaults, because EXPECT_EQ compares the vectors
  // position by position.
  return {c.KeepOnAdd,        c.FocusPageOne,     c.ColorManage,   c.FastInput,
          c.QuantityAutoZero, c.QuantityThousand, c.MoneyAutoZero, c.MoneyThousand};
}
std::vector<bool> Boxes(const TfrmOptions& d) {
  return {d.chkKeepOnAdd->Checked(),      d.chkFocusPageOne->Checked(),   d.chkColorManage->Checked(),
          d.chkFastInput->Checked(),      d.chkNumberAutoZero->Checked(), d.chkNumberThousand->Checked(),
          d.chkMoneyAutoZero->Checked(),  d.chkMoneyThousand->Checked()};
}
// All on except colour management, matching TdmBase::DataModuleCreate, which turns the four number
// switches on.
const std::vector<bool> kDefaults = {true, true, false, true, true, true, true, true};

class OptionsDialog : public ::testing::Test {
 protected:
  // The company, user and program code become the first three parameters of every counter call.
  // SYS003 NTD gives two money decimals. Sharing Brokers with the data module routes its counter
  // calls to the same TTestCounter.
  void SetUp() override {
    RegisterOptionsDialog();
    form = CreateForm<TfrmOwner>(nullptr);
    form->Brokers->CompanyID = "DEMO";
    form->Brokers->UserID = "clerk";
    form->Brokers->ProgramCode = "PALI05";
    form->Brokers->SetSysParam("SYS003", "NTD");
    form->Brokers->Counter = Variant(counter);
    form->DataModule->Brokers = form->Brokers;
  }
  // Uninstalls the dialog registered in SetUp and resets the application, so nothing carries over
  // to the next test.
  void TearDown() override {
    if (form) form->Free();
    InstallOptionsDialog(nullptr);
    Application().Reset();
  }

  // The driver shows the dialog for the form and runs user while it is open. The tests expect true
  // after OK, when choice is filled, and false after Cancel or Esc, when choice is left as it was.
  bool Run(const std::function<void(TfrmOptions&)>& user, TOptionsChoice& choice) {
    return driver.Run(*form, user, choice);
  }
  void Click(TControl* control) { driver.Click(control); }
  void ClickBox(TfrmOptions& d, TControl* box) { driver.ClickBox(d, box); }
  void ClickBox(TfrmOptions& d, const char* name) { driver.ClickBox(d, name); }
  // Problems the dialog script reports become non-fatal gtest failures; a test expecting a message
  // box calls Answer before Run.
  ScopedDialogScript Script() {
    return ScopedDialogScript([](const AnsiString& failure) { ADD_FAILURE() << failure.ToUtf8(); });
  }

  platform::testing::TempFolder folder;  // an empty registry: no installation configured
  std::shared_ptr<TTestCounter> counter = std::make_shared<TTestCounter>();
  TComponentPtr<TfrmOwner> form;
  TOptionsDriver driver;
};

TEST_F(OptionsDialog, ShowsTheStoredSettings) {
  // Reads go by trimmed, case-insensitive "True". So " true " and "TRUE" check a box, "yes" and an
  // empty element clear it, and a missing element stays checked. Text that does not parse as XML
  // leaves every default.
  const struct {
    const char* name;
    std::map<std::string, std::string> settings;
    bool numbersRaise;
    std::vector<bool> boxes;
  } cases[] = {
      {"nothing stored: the defaults", {}, false, kDefaults},
      {"number formats in any letter case, a missing one checked",
       {{"NumberFieldsSetting",
         "<NumberFieldsSetting><QuantityFieldAutoZero>False</QuantityFieldAutoZero><QuantityFieldThousand>TRUE"
         "</QuantityFieldThousand><MoneyFieldAutoZero> true </MoneyFieldAutoZero></NumberFieldsSetting>"}},
       false,
       {true, true, false, true, false, true, true, true}},
      {"any other text clears a box",
       {{"NumberFieldsSetting",
         "<NumberFieldsSetting><QuantityFieldAutoZero>yes</QuantityFieldAutoZero><QuantityFieldThousand/>"
         "<MoneyFieldAutoZero>True</MoneyFieldAutoZero><MoneyFieldThousand>False</MoneyFieldThousand>"
         "</NumberFieldsSetting>"}},
       false,
       {true, true, false, true, false, false, true, false}},
      {"malformed text: the defaults",
       {{"NumberFieldsSetting", "<NumberFieldsSetting><MoneyFieldThousand>False</MoneyFieldThousand>"}},
       false,
       kDefaults},
      {"unreachable server: the defaults", {}, true, kDefaults},
      {"input settings of the form's program",
       {{"InputSettings002", "<InputSettings002><IsKeepOnAdd>False</IsKeepOnAdd></InputSettings002>"},
        {"InputSettings001", "<InputSettings001><IsFocusPageOne>False</IsFocusPageOne></InputSettings001>"},
        {"InputSettings003", "<InputSettings003><IsColorManage>True</IsColorManage></InputSettings003>"},
        {"InputSettings004", "<InputSettings004><FastInputEnabled>False</FastInputEnabled></InputSettings004>"}},
       false,
       {false, false, true, false, true, true, true, true}},
  };
  // Stores is never cleared in this loop, so the final empty check covers every earlier case as
  // well.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    counter->Settings = c.settings;
    counter->NumbersRaise = c.numbersRaise;
    std::vector<bool> shown;
    TOptionsChoice choice;
    EXPECT_TRUE(Run(
        [&](TfrmOptions& d) {
          shown = Boxes(d);
          Click(d.btnOK);
        },
        choice));
    EXPECT_EQ(shown, c.boxes);
    EXPECT_EQ(Boxes(choice), c.boxes);
    // What was shown is what is stored: OK sends nothing.
    EXPECT_TRUE(counter->Stores.empty());
  }
}

TEST_F(OptionsDialog, ExamplesFollowTheBoxesAndTheMoneyDecimals) {
  const struct {
    const char* name;
    const char* localCurrency;  // SYS003; NTD has two money decimals, KWD three, JPY none
    std::vector<const char*> clicks;
    const char* quantity;
    const char* money;
  } cases[] = {
      {"both on", "NTD", {}, "9,999,999.900", "9,999,999.90"},
      {"quantity both off", "NTD", {"chkNumberAutoZero", "chkNumberThousand"}, "9999999.9", "9,999,999.90"},
      {"quantity thousands without zeros", "NTD", {"chkNumberAutoZero"}, "9,999,999.9", "9,999,999.90"},
      {"money without thousands", "NTD", {"chkMoneyThousand"}, "9,999,999.900", "9999999.90"},
      {"money of three decimals", "KWD", {}, "9,999,999.900", "9,999,999.900"},
      {"money of three decimals without zeros", "KWD", {"chkMoneyAutoZero"}, "9,999,999.900", "9,999,999.9"},
      {"money without decimals", "JPY", {}, "9,999,999.900", "10,000,000"},
      {"no local currency: two decimals", "", {}, "9,999,999.900", "9,999,999.90"},
  };
  // The sample is 9999999.9 with three quantity decimals. With zeros kept this shows
  // "9,999,999.900"; without them, "#" decimals drop the trailing zeros to ".9". JPY's zero money
  // decimals round it to "10,000,000". Run's result is not checked here; Cancel only closes the
  // dialog.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    form->Brokers->SetSysParam("SYS003", c.localCurrency);
    AnsiString quantity, money;
    TOptionsChoice choice;
    Run(
        [&](TfrmOptions& d) {
          for (const char* name : c.clicks) ClickBox(d, name);
          quantity = d.lblNumberSample->Caption();
          money = d.lblMoneySample->Caption();
          Click(d.btnCancel);
        },
        choice);
    EXPECT_EQ(quantity, c.quantity);
    EXPECT_EQ(money, c.money);
  }
}

TEST_F(OptionsDialog, OkWithoutAChangeSendsNothing) {
  // Stored colour management True makes all eight boxes start checked, so the expected choice is
  // all true.
  counter->Settings["InputSettings003"] = "<InputSettings003><IsColorManage>True</IsColorManage></InputSettings003>";
  TOptionsChoice choice;
  EXPECT_TRUE(Run(
      [&](TfrmOptions& d) {
        // A box changed and changed back is no change.
        ClickBox(d, d.chkKeepOnAdd);
        ClickBox(d, d.chkKeepOnAdd);
        ClickBox(d, d.chkMoneyAutoZero);
        ClickBox(d, d.chkMoneyAutoZero);
        Click(d.btnOK);
      },
      choice));
  EXPECT_TRUE(counter->Stores.empty());
  EXPECT_EQ(Boxes(choice), (std::vector<bool>{true, true, true, true, true, true, true, true}));
}

// Input settings go as "group/element" with "True" or "False". The number boxes send the whole
// element under path "." with all four current values. For example, chkMoneyThousand on an
// otherwise default dialog gives True, True, True, False.
TEST_F(OptionsDialog, OnlyWhatChangedIsWrittenWithItsScopeAndPath) {
  const struct {
    const char* box;
    const char* scope;
    const char* path;
    AnsiString value;
  } cases[] = {
      {"chkKeepOnAdd", kAll, "InputSettings002/IsKeepOnAdd", "False"},
      {"chkFocusPageOne", kAll, "InputSettings001/IsFocusPageOne", "False"},
      {"chkColorManage", "PALI05", "InputSettings003/IsColorManage", "True"},
      {"chkFastInput", "PALI05", "InputSettings004/FastInputEnabled", "False"},
      // The number formats go as the whole element.
      {"chkMoneyThousand", kAll, ".", NumberElement("True", "True", "True", "False")},
      {"chkNumberAutoZero", kAll, ".", NumberElement("False", "True", "True", "True")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    // Nothing is stored in Settings, so each click flips a default and is the only change.
    counter->Stores.clear();
    TOptionsChoice choice;
    EXPECT_TRUE(Run(
        [&](TfrmOptions& d) {
          ClickBox(d, c.box);
          Click(d.btnOK);
        },
        choice));
    ASSERT_EQ(counter->Stores.size(), 1u);
    const TTestCounter::Store& s = counter->Stores[0];
    EXPECT_EQ(s.Company, "DEMO");
    EXPECT_EQ(s.User, "clerk");
    EXPECT_EQ(s.Scope, c.scope);
    EXPECT_EQ(s.Path, c.path);
    EXPECT_EQ(s.Value, c.value);
  }
  // Several changes: each input setting once, the number formats once.
  counter->Stores.clear();
  TOptionsChoice choice;
  EXPECT_TRUE(Run(
      [&](TfrmOptions& d) {
        for (TControl* box : {d.chkFastInput, d.chkNumberThousand, d.chkMoneyAutoZero, d.chkKeepOnAdd}) ClickBox(d, box);
        Click(d.btnOK);
      },
      choice));
  std::vector<AnsiString> paths;
  for (const auto& s : counter->Stores) paths.push_back(s.Path);
  // The order is KeepOnAdd, FastInput, then the number element. It follows the dialog's own order,
  // not the order of the clicks.
  EXPECT_EQ(paths, (std::vector<AnsiString>{"InputSettings002/IsKeepOnAdd", "InputSettings004/FastInputEnabled", "."}));
  EXPECT_EQ(counter->Stores.back().Value, NumberElement("True", "False", "False", "True"));
  // Four boxes were flipped from the defaults: KeepOnAdd, FastInput, NumberThousand and
  // MoneyAutoZero.
  EXPECT_EQ(Boxes(choice), (std::vector<bool>{false, true, false, false, true, false, false, true}));
}

TEST_F(OptionsDialog, CancelWritesNothingAndAnswersNothing) {
  TOptionsChoice choice;
  // After Cancel both fields keep what they held before Run, even though the dialog showed and
  // flipped them.
  choice.KeepOnAdd = false;  // the caller's values stay
  EXPECT_FALSE(Run(
      [&](TfrmOptions& d) {
        ClickBox(d, d.chkKeepOnAdd);
        ClickBox(d, d.chkMoneyThousand);
        Click(d.btnCancel);
      },
      choice));
  EXPECT_TRUE(counter->Stores.empty());
  EXPECT_FALSE(choice.KeepOnAdd);
  EXPECT_TRUE(choice.MoneyThousand);
  // Esc is Cancel too.
  EXPECT_FALSE(Run(
      [&](TfrmOptions& d) {
        // Focuses a box and sends VK_ESCAPE through the renderer, so the dialog's own key handling
        // closes it instead of a button.
        driver.renderer.Focus(driver.host, d.chkFastInput->InstanceId());
        driver.renderer.Key(driver.host, d.chkFastInput->InstanceId(), VK_ESCAPE);
      },
      choice));
  EXPECT_TRUE(counter->Stores.empty());
}

TEST_F(OptionsDialog, AStoreTheServerDoesNotTakeIsToldOnce) {
  const struct {
    const char* name;
    const char* answer;
    bool raises;
    const char* reason;
  } cases[] = {
      {"refused", "The setting has an empty or too long name.", false, "too long name"},
      {"connection lost", "", true, "connection was lost"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    counter->Stores.clear();
    counter->StoreAnswer = c.answer;
    counter->StoreRaises = c.raises;
    // Each case scripts one OK answer for the single expected message box.
    ScopedDialogScript script = Script();
    script.Answer("OK");
    TOptionsChoice choice;
    // The choice still holds for this session.
    EXPECT_TRUE(Run(
        [&](TfrmOptions& d) {
          ClickBox(d, d.chkKeepOnAdd);
          ClickBox(d, d.chkMoneyThousand);
          Click(d.btnOK);
        },
        choice));
    EXPECT_FALSE(choice.KeepOnAdd);
    EXPECT_FALSE(choice.MoneyThousand);
    // Two changed settings mean two store calls; the first failure does not stop the second, yet
    // only one message is shown.
    EXPECT_EQ(counter->Stores.size(), 2u);  // both were tried
    ASSERT_EQ(script.Shown().size(), 1u);
    const AnsiString text = script.Shown()[0].Text;
    EXPECT_NE(text.Pos(A(u8"未能保存")), 0u) << text;
    EXPECT_NE(text.Pos(c.reason), 0u) << text;
  }
}

// General is the first page. On Display, type list item 0 shows only the number panel and item 1
// only the money panel. Layout is checked on General and on Display with each panel showing.
TEST_F(OptionsDialog, PagesTypeListAndLayout) {
  AnsiString caption;
  std::vector<bool> panels;
  std::vector<std::string> problems;
  TOptionsChoice choice;
  Run(
      [&](TfrmOptions& d) {
        caption = d.Caption();
        EXPECT_EQ(d.pgMain->ActivePage(), d.tsGeneral);
        for (const TLayoutProblem& p : CheckLayout(d)) problems.push_back(p.Text.ToUtf8());
        d.pgMain->SetActivePage(d.tsDisplay);
        EXPECT_EQ(d.lstType->ItemIndex(), 0);
        panels.push_back(d.pnlNumber->Visible());
        panels.push_back(d.pnlMoney->Visible());
        for (const TLayoutProblem& p : CheckLayout(d)) problems.push_back(p.Text.ToUtf8());
        EXPECT_TRUE(d.lstType->UserSelect(1));
        panels.push_back(d.pnlNumber->Visible());
        panels.push_back(d.pnlMoney->Visible());
        for (const TLayoutProblem& p : CheckLayout(d)) problems.push_back(p.Text.ToUtf8());
        EXPECT_TRUE(d.lstType->UserSelect(0));
        panels.push_back(d.pnlNumber->Visible());
        panels.push_back(d.pnlMoney->Visible());
        Click(d.btnCancel);
      },
      choice);
  EXPECT_EQ(caption, A(u8"选项"));
  EXPECT_EQ(panels, (std::vector<bool>{true, false, false, true, true, false}));
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

TEST_F(OptionsDialog, WithoutAnInstalledDialogNothingIsShown) {
  EXPECT_TRUE(HasOptionsDialog());
  InstallOptionsDialog(nullptr);
  EXPECT_FALSE(HasOptionsDialog());
  TOptionsChoice choice;
  choice.FastInput = false;
  // With no installed dialog, RunOptionsDialog answers false and leaves the choice untouched.
  EXPECT_FALSE(RunOptionsDialog(*form, choice));
  EXPECT_FALSE(choice.FastInput);
}

}  // namespace
}  // namespace kv::optionstest
