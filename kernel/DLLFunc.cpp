/*
 * Implements the exported GetController by calling the factory held in DLLControllerClass, raising
 * when none is assigned.
 */
#include "kernel/DLLFunc.h"

#include "platform/core/Exceptions.h"

namespace kv {

platform::TDLLBaseController* NewController() {
  if (!DLLControllerClass)
    throw platform::Exception("KVT DLL Internal Error :\rNot Assign \"DLLControllerClass\" varible");
  return DLLControllerClass();
}

}  // namespace kv

extern "C" __attribute__((visibility("default"))) platform::TDLLBaseController* GetController() {
  return kv::NewController();
}
