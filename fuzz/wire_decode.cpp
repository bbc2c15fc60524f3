// Arbitrary bytes as a wire message body and as a single value: the
// decoder either gives a message or raises EWireError, never more.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/wire/WireCodec.h"
#include "platform/wire/WireErrors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::WireLimits limits;
  limits.maxFrameBytes = 64 * 1024;
  limits.maxValues = 10'000;
  const platform::WireCodec codec(0, limits);
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    platform::WireMessage message = codec.Decode(bytes);
    // What was decoded encodes again (objects aside, which need a map).
    try {
      (void)codec.Encode(message);
    } catch (const platform::EWireError&) {
    }
  } catch (const platform::EWireError&) {
  }
  try {
    (void)codec.DecodeValue(bytes);
  } catch (const platform::EWireError&) {
  }
  return 0;
}
