#include "forms/QueryDialog.h"

namespace kv {

namespace {
// Set once at the module's start, read on the user-interface thread.
TQueryDialogFactory gFactory = nullptr;
}  // namespace

void InstallQueryDialog(TQueryDialogFactory factory) { gFactory = factory; }

bool HasQueryDialog() { return gFactory != nullptr; }

TQueryDialog* CreateQueryDialog(TfrmBase& owner) { return gFactory ? gFactory(owner) : nullptr; }

}  // namespace kv
