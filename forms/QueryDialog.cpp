/*
 * Keeps the installed query-form factory in a module-level pointer and forwards creation to it,
 * giving null when none is installed. The scheme helpers read the form's brokers for the trimmed
 * user ID and program code. LocateScheme pairs those with the stored name as a three-field key
 * into the data module's saved-condition list, which must be open.
 */
#include "forms/QueryDialog.h"

#include "datamodules/BaseCD.h"
#include "forms/BaseCF.h"
#include "kernel/Brokers.h"
#include "platform/core/VarArray.h"
#include "platform/data/ClientDataSet.h"

namespace kv {

namespace {
// Set once at the module's start, read on the user-interface thread.
TQueryDialogFactory gFactory = nullptr;
}  // namespace

void InstallQueryDialog(TQueryDialogFactory factory) { gFactory = factory; }

bool HasQueryDialog() { return gFactory != nullptr; }

TQueryDialog* CreateQueryDialog(TfrmBase& owner) { return gFactory ? gFactory(owner) : nullptr; }

platform::AnsiString SchemeUserOf(const TfrmBase& form) {
  return form.Brokers ? platform::Trim(form.Brokers->UserID) : platform::AnsiString();
}

platform::AnsiString SchemeProgramOf(const TfrmBase& form) {
  return form.Brokers ? platform::Trim(form.Brokers->ProgramCode) : platform::AnsiString();
}

bool LocateScheme(TfrmBase& form, const platform::AnsiString& stored) {
  TdmBase* dm = form.BaseModule();
  platform::TClientDataSet* list = dm ? dm->cdsSaveCondition : nullptr;
  if (!list || !list->Active()) return false;
  // The key values follow the order of the field list: scheme name, creator, programme.
  return list->Locate("NCONDITION;CREATOR;PROGRAMME",
                      platform::VarArrayOf({platform::Variant(stored), platform::Variant(SchemeUserOf(form)),
                                            platform::Variant(SchemeProgramOf(form))}));
}

}  // namespace kv
