// The library main of the positions program: the program form the
// controller creates, and the alert log of the layers below the kernel.
#include "kernel/KentraGeneratorU.h"
#include "lang/FixWideCharCodepage.h"
#include "programs/tests/Base01CF.h"
#include "query/QBEForm.h"

namespace {

struct TBase01Start {
  TBase01Start() {
    kv::RegisterProgramForm<base01::TfrmBase01>();
    kv::RegisterQueryForm();
    kv::InstallAlertLog();
  }
  // On while the library is loaded, removed when it is unloaded.
  kv::TConversionFixScope conversionFix;
};
const TBase01Start start;

}  // namespace
