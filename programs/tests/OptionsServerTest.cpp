// The options dialog of the positions program (programs/tests) against the
// application server in this process on a demo installation: what the user
// chooses is stored, read back by the program form and its data module,
// and shown the next time.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "testing/ServerManager.h"
#include "testing/InstalledDemo.h"
#include "testing/OptionsDriver.h"
#include "testing/TestRenderer.h"
#include "custom/OptionsCF.h"
#include "datamodules/BaseCD.h"
#include "forms/OptionsDialog.h"
#include "kernel/DLLMTCtrller.h"
#include "platform/core/Automation.h"
#include "platform/core/DispatchTable.h"
#include "testing/TestSupport.h"
#include "platform/core/VarArray.h"
#include "platform/data/SocketConnection.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Render.h"
#include "platform/ui/StdCtrls.h"
#include "programs/tests/Base01CF.h"

namespace kv::optionsservertest {
namespace {

using TServerManager = kv::testing::TServerManager<kv::testing::TNoLookups>;

using platform::AnsiString;
using platform::Variant;
using platform::rendertest::TTestRenderer;

// One temporary folder and demo server serve the whole suite; each test opens the positions
// program through its own controller and drives the options dialog with driver_.
class OptionsOnTheServer : public ::testing::Test {
 protected:
  // The server is started once on the folder's path and the program form registered once, before
  // any test opens the program.
  static void SetUpTestSuite() {
    folder_ = new platform::testing::TempFolder();
    basetest::StartDemoServer(folder_->Path(), 4);
    RegisterProgramForm<base01::TfrmBase01>();
  }
  static void TearDownTestSuite() {
    basetest::StopDemoServer();
    delete folder_;
    folder_ = nullptr;
  }
  void SetUp() override { RegisterOptionsDialog(); }
  // The program is closed before the dialog is uninstalled and the application reset.
  void TearDown() override {
    CloseProgram();
    InstallOptionsDialog(nullptr);
    platform::Application().Reset();
  }

  // Logs the user in and opens the positions program as the host does.
  base01::TfrmBase01* OpenProgram(const char* user) {
    // Closing first lets a test open the program again, as the second half of the test does, with
    // a fresh controller and form.
    CloseProgram();
    std::string message;
    EXPECT_TRUE(basetest::LogInDemoUser(user, message)) << message;
    controller_ = std::make_unique<TDLLMTCtrller>();
    controller_->Manager = Variant(std::make_shared<TServerManager>(user, "BASE01"));
    controller_->ModulePath = AnsiString::FromUtf8(folder_->Path() + "/client/C_PKG/Base01C.so");
    // Each call is expected to return 0; a non-zero result is recorded as a failure but the method
    // carries on.
    EXPECT_EQ(controller_->Open(platform::VarArrayOf({Variant(AnsiString(user)), Variant(AnsiString("DEMO")),
                                                      Variant(AnsiString("demo")), Variant(0), Variant(AnsiString())})),
              0);
    EXPECT_EQ(controller_->SetAction(0, platform::kAllRights, Variant()), 0);
    // The form is only fetched after a render round following SetVisible; when it is not a
    // TfrmBase01, form_ stays null and callers stop on their ASSERT_NE.
    controller_->SetVisible(-1);
    TTestRenderer::Round();
    form_ = dynamic_cast<base01::TfrmBase01*>(controller_->Form());
    EXPECT_NE(form_, nullptr);
    return form_;
  }
  void CloseProgram() {
    // With no controller only form_ is cleared; otherwise the form is closed before the controller
    // is destroyed.
    if (controller_) {
      controller_->CloseForm(1);
      controller_.reset();
    }
    form_ = nullptr;
  }

  // Needs an open program, since form_ is dereferenced; the driver runs the user's steps inside
  // the dialog and fills choice.
  bool Run(const std::function<void(TfrmOptions&)>& user, TOptionsChoice& choice) {
    return driver_.Run(*form_, user, choice);
  }
  void Click(platform::TControl* control) { driver_.Click(control); }
  void ClickBox(TfrmOptions& d, platform::TControl* box) { driver_.ClickBox(d, box); }

  static platform::testing::TempFolder* folder_;
  std::unique_ptr<TDLLMTCtrller> controller_;
  base01::TfrmBase01* form_ = nullptr;
  optionstest::TOptionsDriver driver_;
};

platform::testing::TempFolder* OptionsOnTheServer::folder_ = nullptr;

TEST_F(OptionsOnTheServer, WhatTheUserChoosesIsStoredAndReadBack) {
  // No message: every setting is stored.
  platform::ScopedDialogScript script([](const AnsiString& failure) { ADD_FAILURE() << failure.ToUtf8(); });
  OpenProgram("clerk");
  ASSERT_NE(form_, nullptr);
  TOptionsChoice choice;
  // Each of the three boxes is clicked once before OK; the choice then holds KeepOnAdd and
  // MoneyThousand off and ColorManage on.
  ASSERT_TRUE(Run(
      [&](TfrmOptions& d) {
        ClickBox(d, d.chkKeepOnAdd);
        ClickBox(d, d.chkColorManage);
        ClickBox(d, d.chkMoneyThousand);
        Click(d.btnOK);
      },
      choice));
  EXPECT_FALSE(choice.KeepOnAdd);
  EXPECT_TRUE(choice.ColorManage);
  EXPECT_FALSE(choice.MoneyThousand);

  // The program form and its data module read what was stored.
  EXPECT_FALSE(form_->ReadUserFlag("InputSettings002", "IsKeepOnAdd", true));
  EXPECT_TRUE(form_->ReadUserFlag("InputSettings003", "IsColorManage", false));
  EXPECT_TRUE(form_->ReadUserFlag("InputSettings004", "FastInputEnabled", true));  // untouched: nothing stored
  auto* dm = dynamic_cast<TdmBase*>(form_->DataModule);
  ASSERT_NE(dm, nullptr);
  // The data module is made to load the number switches again; only MoneyThousand was changed, the
  // other three stay on.
  dm->LoadNumberFieldSettings();
  EXPECT_TRUE(dm->QuantityAutoZero);
  EXPECT_TRUE(dm->QuantityThousand);
  EXPECT_TRUE(dm->MoneyAutoZero);
  EXPECT_FALSE(dm->MoneyThousand);

  // A program opened again starts from the stored settings, and the dialog
  // shows them; turning colour management off again is stored for this
  // program only.
  OpenProgram("clerk");
  ASSERT_NE(form_, nullptr);
  EXPECT_FALSE(form_->KeepOnAdd);
  dm = dynamic_cast<TdmBase*>(form_->DataModule);
  ASSERT_NE(dm, nullptr);
  EXPECT_FALSE(dm->MoneyThousand) << "the number switches are read at the start";
  EXPECT_TRUE(dm->MoneyAutoZero);
  std::vector<bool> shown;
  ASSERT_TRUE(Run(
      [&](TfrmOptions& d) {
        // The check states are taken before anything is clicked, so they show what the dialog
        // loaded.
        shown = {d.chkKeepOnAdd->Checked(), d.chkColorManage->Checked(), d.chkMoneyThousand->Checked(),
                 d.chkMoneyAutoZero->Checked()};
        ClickBox(d, d.chkColorManage);
        Click(d.btnOK);
      },
      choice));
  EXPECT_EQ(shown, (std::vector<bool>{false, true, false, true}));
  // Default true again, so false proves the second click was stored.
  EXPECT_FALSE(form_->ReadUserFlag("InputSettings003", "IsColorManage", true));
  // Asks the server for the same section under another program code, OTHER1; an empty answer means
  // nothing was stored there.
  Variant params = platform::VarArrayOf({Variant(AnsiString("DEMO")), Variant(AnsiString("clerk")),
                                         Variant(AnsiString("OTHER1")), Variant(AnsiString("InputSettings003"))});
  EXPECT_EQ(platform::VarToStr(form_->Brokers->CallCounter("GetUserDefine", params)), "")
      << "colour management belongs to one program";
}

}  // namespace
}  // namespace kv::optionsservertest
