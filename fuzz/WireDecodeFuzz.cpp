// The wire's receiving side on arbitrary bytes: the frame splitter on a
// stream cut at an arbitrary place, and the message decoder on each body.
// Nothing may crash, hang or allocate much more than the input's size;
// refusals are the typed wire errors.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/Exceptions.h"
#include "platform/wire/WireCodec.h"
#include "platform/wire/WireFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const platform::WireCodec codec(936);
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // The whole input as one message body.
  try {
    (void)codec.Decode(bytes);
  } catch (const platform::Exception&) {
  }

  // The input as a stream of frames, arriving in two pieces.
  platform::WireFrameReader reader(64 * 1024);
  const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
  try {
    reader.Append(bytes.data(), cut);
    while (auto body = reader.Next()) (void)codec.Decode(*body);
    reader.Append(bytes.data() + cut, size - cut);
    while (auto body = reader.Next()) (void)codec.Decode(*body);
  } catch (const platform::Exception&) {
  }
  return 0;
}
