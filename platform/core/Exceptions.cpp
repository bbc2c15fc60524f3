/*
 * Abort throws EAbort with a fixed message.
 */
#include "Exceptions.h"

namespace platform {

void Abort() { throw EAbort("Operation aborted"); }

}  // namespace platform
