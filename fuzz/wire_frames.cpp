// Arbitrary bytes as a received stream, cut into pieces the way reads
// deliver them: the frame reader gives bodies within its limit or raises
// EWireProtocolError.
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "platform/wire/WireErrors.h"
#include "platform/wire/WireFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  constexpr std::size_t kLimit = 4096;
  platform::WireFrameReader reader(kLimit);
  // The first byte sets the size of the pieces.
  const std::size_t piece = 1 + data[0] % 64;
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  std::size_t left = size - 1;
  try {
    while (left > 0) {
      const std::size_t n = left < piece ? left : piece;
      reader.Append(bytes, n);
      bytes += n;
      left -= n;
      while (auto body = reader.Next()) assert(!body->empty() && body->size() <= kLimit);
    }
  } catch (const platform::EWireProtocolError&) {
  }
  return 0;
}
