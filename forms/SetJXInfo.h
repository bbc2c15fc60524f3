// TfrmSetJXINFO: the dialog that asks how a document sent for sign-off is
// handed over: its urgency (normal or urgent) and the related person, a
// user of the company (F2 and the button beside the edit look users up).
//
// Prepare(user) presets the first urgency and the sending user. OK keeps
// the dialog open when the related person is empty (E/000003 with the
// edit's label) or no user of the company (the validator's E/000001);
// otherwise Urgency (1 normal, 2 urgent, 3 the blank item) and
// RelatedPerson hold the choice.
#pragma once

#include "forms/KVDialogCF.h"

namespace platform {
class TButton;
class TComboBox;
class TEdit;
class TLabel;
class TPanel;
class TSpeedButton;
}  // namespace platform

namespace kv {

class TfrmSetJXINFO : public TfrmKVDialog {
  PLATFORM_CLASS(TfrmSetJXINFO)

 public:
  explicit TfrmSetJXINFO(platform::TComponent* owner);

  platform::TPanel* Panel1 = nullptr;
  platform::TLabel* lbl01 = nullptr;
  platform::TComboBox* cbo01 = nullptr;
  platform::TLabel* lbl02 = nullptr;
  platform::TEdit* ed02 = nullptr;
  platform::TSpeedButton* F2Button1 = nullptr;
  platform::TPanel* Panel2 = nullptr;
  platform::TButton* btnOK = nullptr;
  platform::TButton* btnCancel = nullptr;

  // The choice after OK.
  int Urgency = 1;
  platform::AnsiString RelatedPerson;

  void Prepare(const platform::AnsiString& user);
  void F2Key(platform::Word& key, platform::TWinControl* control) override;

  void btnOKClick(platform::TObject* sender);
  void F2Button1Click(platform::TObject* sender);
};

}  // namespace kv
