// TfrmOptions: the per-user options dialog of every program form (menu
// item "选项(&O)").
//
// It edits eight yes/no settings the server keeps per company and user,
// read when the dialog is shown and written back on OK, each only when its
// box differs from what was shown:
//
//   box                 group / element                           scope
//   chkKeepOnAdd        InputSettings002 / IsKeepOnAdd            all programs
//   chkFocusPageOne     InputSettings001 / IsFocusPageOne         all programs
//   chkColorManage      InputSettings003 / IsColorManage          the program
//   chkFastInput        InputSettings004 / FastInputEnabled       the program
//   chkNumberAutoZero   NumberFieldsSetting / QuantityFieldAutoZero
//   chkNumberThousand   NumberFieldsSetting / QuantityFieldThousand
//   chkMoneyAutoZero    NumberFieldsSetting / MoneyFieldAutoZero
//   chkMoneyThousand    NumberFieldsSetting / MoneyFieldThousand
//
// The input settings are read with the owning form's ReadUserFlag and
// written one by one (path "group/element", "True" or "False"); the four
// number formats are read from one "GetUserDefine" answer (an element that
// is missing counts as checked, a value as checked when it reads "True" in
// any letter case) and written together as the whole NumberFieldsSetting
// element (path "."), all programs. A stored text that cannot be read, or
// a server that cannot be reached, leaves the defaults: every box checked
// but colour management. A value the server refuses to store is told to
// the user once after OK; the dialog still answers OK with the boxes as
// they are, which the program form applies for this session.
//
// The display page shows, for the type chosen in lstType (quantities or
// money), its two boxes and an example: 9999999.9 with thousands
// separators or not and three (quantities) or the local currency's money
// decimals (money; 2 when the owner is not a program form with a base data
// module or no currency is configured) padded with zeros or not.
//
// The program form creates the dialog for each use (owner: the form) and
// frees it afterwards.
#pragma once

#include <vector>

#include "forms/KVDialogCF.h"
#include "platform/core/AnsiString.h"
#include "platform/core/StringList.h"

namespace platform {
class TButton;
class TCheckBox;
class TLabel;
class TListBox;
class TMemo;
class TPageControl;
class TPanel;
class TTabSheet;
}  // namespace platform

namespace kv {

class TfrmOptions : public TfrmKVDialog {
  PLATFORM_CLASS(TfrmOptions)

 public:
  explicit TfrmOptions(platform::TComponent* owner);
  ~TfrmOptions() override;

  // --- components of the dialog's resource ---
  platform::TMemo* mmoMsg = nullptr;  // hidden: line 1 the caption, line 2 the save failure
  platform::TPageControl* pgMain = nullptr;
  platform::TTabSheet* tsGeneral = nullptr;
  platform::TCheckBox* chkKeepOnAdd = nullptr;
  platform::TCheckBox* chkFocusPageOne = nullptr;
  platform::TCheckBox* chkColorManage = nullptr;
  platform::TCheckBox* chkFastInput = nullptr;
  platform::TLabel* lblNextStart1 = nullptr;  // "(下次开启生效)" beside colour management
  platform::TLabel* lblNextStart2 = nullptr;  // and beside fast input
  platform::TTabSheet* tsDisplay = nullptr;
  platform::TLabel* lblNumberHint = nullptr;
  platform::TListBox* lstType = nullptr;      // "数值", "金额"
  platform::TPanel* pnlNumber = nullptr;
  platform::TCheckBox* chkNumberAutoZero = nullptr;
  platform::TCheckBox* chkNumberThousand = nullptr;
  platform::TPanel* grpNumberSample = nullptr;
  platform::TLabel* lblNumberSample = nullptr;
  platform::TPanel* pnlMoney = nullptr;
  platform::TCheckBox* chkMoneyAutoZero = nullptr;
  platform::TCheckBox* chkMoneyThousand = nullptr;
  platform::TPanel* grpMoneySample = nullptr;
  platform::TLabel* lblMoneySample = nullptr;
  platform::TButton* btnOK = nullptr;
  platform::TButton* btnCancel = nullptr;

  // Each box's state when the dialog was shown: "chkKeepOnAdd=True" ...
  platform::TStringList Snapshot;

  // The decimals of the money example.
  int MoneyDecimals() const;
  // Sets the boxes from the server (see above); what cannot be read keeps
  // the boxes as they are.
  void LoadSettings();
  void TakeSnapshot();
  // Writes what differs from the snapshot; the texts of the failures (the
  // server's answer or what the call raised, each text once), empty when
  // all were stored.
  std::vector<platform::AnsiString> SaveSettings();
  // The panel of the type selected in lstType (the other hidden).
  void ShowTypePanel();
  void RefreshSamples();

  // --- published handlers ---
  void FormCreate(platform::TObject* sender) override;
  void FormShow(platform::TObject* sender) override;
  void lstTypeClick(platform::TObject* sender);
  void chkSampleClick(platform::TObject* sender);
  void btnOKClick(platform::TObject* sender);

 private:
};

// Installs the runner of the options dialog for the program forms
// (forms/OptionsDialog.h): the dialog, owned by the form, shown modally,
// its eight boxes read after OK. Called once by the program module's main.
void RegisterOptionsDialog();

}  // namespace kv
