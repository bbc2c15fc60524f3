// Format texts on arbitrary bytes with a fixed set of arguments of every
// kind: a broken format raises EConvertError, nothing else happens.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/Exceptions.h"
#include "platform/core/Format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const platform::AnsiString format = platform::AnsiString::FromBytes(bytes);
  try {
    (void)platform::Format(format, {42, -7LL, 3.25, platform::AnsiString("text"), 'c', 1e300, 0});
  } catch (const platform::Exception&) {
  }
  (void)platform::SafeFormat(format, {1, "a"});
  return 0;
}
