// Which installation side's configuration a language controller or a code
// converter reads: the client's (CorvaneC.ini, registry ClientPath) or the
// server's (CorvaneS.ini, registry ServerPath).
#pragma once

#include "platform/component/TypeInfo.h"

namespace kv {

enum TDesignType { dtClient, dtServer };
// The published type "TDesignType".
const platform::TTypeInfo& EnumTypeInfo(TDesignType);

}  // namespace kv
