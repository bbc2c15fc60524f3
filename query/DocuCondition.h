// TfrmDocuCondition: the name a query scheme is saved under.
//
// The caption is the program form's; the name box takes at most 20
// characters. OK refuses a blank name (sProjNameEmpty) and, when the name
// is taken (NameTaken, the server's validator), asks whether to replace
// the scheme (sReplaceProj): OK replaces, Cancel returns to the name.
// Enter moves to the next control.
#pragma once

#include <functional>

#include "forms/KvForm.h"

namespace platform {
class TButton;
class TEdit;
class TLabel;
}  // namespace platform

namespace kv {

class TfrmDocuCondition : public TKvForm {
  PLATFORM_CLASS(TfrmDocuCondition)

 public:
  explicit TfrmDocuCondition(platform::TComponent* owner);

  platform::TLabel* lblCondition = nullptr;
  platform::TEdit* edConName = nullptr;
  platform::TButton* btnOk = nullptr;
  platform::TButton* btnCancel = nullptr;

  // Whether a scheme of that name exists; absent: none does.
  std::function<bool(const platform::AnsiString& name)> NameTaken;
  // Set when the user agreed to replace a scheme of that name.
  bool Replace = false;

  // The trimmed name.
  platform::AnsiString ConditionName() const;

  // --- published handlers ---
  virtual void btnOkClick(platform::TObject* sender);
  virtual void FormKeyDown(platform::TObject* sender, platform::Word& key, platform::TShiftState shift);
};

}  // namespace kv
