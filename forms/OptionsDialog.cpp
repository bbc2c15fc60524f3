#include "forms/OptionsDialog.h"

namespace kv {

namespace {
// Set once at the module's start, read on the user-interface thread.
TOptionsDialogRunner gRunner = nullptr;
}  // namespace

void InstallOptionsDialog(TOptionsDialogRunner runner) { gRunner = runner; }

bool HasOptionsDialog() { return gRunner != nullptr; }

bool RunOptionsDialog(TfrmBase& owner, TOptionsChoice& choice) { return gRunner && gRunner(owner, choice); }

}  // namespace kv
