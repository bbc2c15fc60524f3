// Test helper: the options dialog run as a program form runs it, with the
// user acting on it inside its modal loop through the test renderer.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "testing/TestRenderer.h"
#include "custom/OptionsCF.h"
#include "forms/OptionsDialog.h"
#include "platform/ui/Application.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Render.h"

namespace kv::optionstest {

class TOptionsDriver {
 public:
  // Shows the installed dialog for form; user acts on it in its modal loop
  // and must close it. What RunOptionsDialog answers.
  bool Run(TfrmBase& form, const std::function<void(TfrmOptions&)>& user, TOptionsChoice& choice) {
    platform::Application().QueueCall([user] {
      auto* dialog = dynamic_cast<TfrmOptions*>(platform::Application().ModalForm());
      if (!dialog) {
        ADD_FAILURE() << "no options dialog is shown";
        return;
      }
      user(*dialog);
      if (dialog->ModalResult() == platform::mrNone) {
        ADD_FAILURE() << "the dialog was left open";
        dialog->SetModalResult(platform::mrCancel);
      }
    });
    return RunOptionsDialog(form, choice);
  }

  void Click(platform::TControl* control) {
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(renderer.Click(host, control->InstanceId())) << control->Name();
  }
  // Clicks a box as the user does: on its page and, for a number format,
  // after choosing its type in the list.
  void ClickBox(TfrmOptions& d, platform::TControl* box) {
    ASSERT_NE(box, nullptr);
    const bool money = d.pnlMoney->ContainsControl(box);
    if (money || d.pnlNumber->ContainsControl(box)) {
      d.pgMain->UserSelectPage(d.tsDisplay->PageIndex());
      if (d.lstType->ItemIndex() != (money ? 1 : 0)) {
        EXPECT_TRUE(d.lstType->UserSelect(money ? 1 : 0));
      }
    } else {
      d.pgMain->UserSelectPage(d.tsGeneral->PageIndex());
    }
    Click(box);
  }
  void ClickBox(TfrmOptions& d, const char* name) { ClickBox(d, dynamic_cast<platform::TControl*>(d.FindComponent(name))); }

  platform::rendertest::TTestRenderer renderer;
  platform::TRenderHost host{renderer};
};

}  // namespace kv::optionstest
