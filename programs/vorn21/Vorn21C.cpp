// The library main of the personnel change slip: the program form the
// controller creates, the options and query dialogs of the program forms,
// the alert log of the layers below the kernel, and the transaction manager
// the status commands create by name.
#include "custom/OptionsCF.h"
#include "kernel/KentraGeneratorU.h"
#include "kernel/TransManagerC.h"
#include "lang/FixWideCharCodepage.h"
#include "programs/vorn21/Vorn21CF.h"
#include "query/QBEForm.h"

namespace {

struct TVorn21Start {
  TVorn21Start() {
    kv::RegisterProgramForm<kv::TfrmVorn21>();
    kv::RegisterOptionsDialog();
    kv::RegisterQueryForm();
    kv::InstallAlertLog();
    kv::RegisterTransManagerC();
  }
  // On while the library is loaded, removed when it is unloaded.
  kv::TConversionFixScope conversionFix;
};
const TVorn21Start start;

}  // namespace
