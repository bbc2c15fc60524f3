// The options dialog as the program forms see it.
//
// The dialog itself belongs to a layer above the forms (custom/); a
// program form reaches it through the runner that layer installs once at
// the program module's start (custom/OptionsCF.h RegisterOptionsDialog),
// so that the form layer does not depend on it.
#pragma once

namespace kv {

class TfrmBase;

// What the options dialog answers after OK: the state of its eight boxes.
struct TOptionsChoice {
  bool KeepOnAdd = true;
  bool FocusPageOne = true;
  bool ColorManage = false;
  bool FastInput = true;
  bool QuantityAutoZero = true;
  bool QuantityThousand = true;
  bool MoneyAutoZero = true;
  bool MoneyThousand = true;
};

// Shows the dialog modally for owner; true after OK with choice filled.
using TOptionsDialogRunner = bool (*)(TfrmBase& owner, TOptionsChoice& choice);

// Installs the runner (null removes it).
void InstallOptionsDialog(TOptionsDialogRunner runner);
bool HasOptionsDialog();
// Shows the installed dialog modally for owner; true after OK with the
// choice filled. False when the user cancelled or no dialog is installed
// (choice unchanged).
bool RunOptionsDialog(TfrmBase& owner, TOptionsChoice& choice);

}  // namespace kv
