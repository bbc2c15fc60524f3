// The module's one export.
//
// GetController makes a new controller of the class held in
// kv::DLLControllerClass; the host owns and frees it. Without a class it
// raises "KVT DLL Internal Error :\rNot Assign \"DLLControllerClass\"
// varible". The program module exports only this symbol (its version
// script); corvane_program_module keeps it linked.
#pragma once

#include "kernel/DLLBaseCtrller.h"

extern "C" platform::TDLLBaseController* GetController();

namespace kv {
// What GetController does, for code inside the module.
platform::TDLLBaseController* NewController();
}  // namespace kv
