/*
 * Registers class information for the two document test modules; each record is built once, on the
 * first call, and names its base module's class as its parent.
 */
#include "testing/DocumentModules.h"

#include "platform/component/ClassBuilder.h"

namespace kv::testing {

const platform::TClassInfo& TdmSlipSingle::StaticClass() {
  static const platform::TClassInfo info =
      platform::TClassBuilder<TdmSlipSingle>("TdmSlipSingle", TdmSingle::StaticClass()).Build();
  return info;
}

const platform::TClassInfo& TdmDocument::StaticClass() {
  static const platform::TClassInfo info =
      platform::TClassBuilder<TdmDocument>("TdmDocument", TdmDouble::StaticClass()).Build();
  return info;
}

}  // namespace kv::testing
