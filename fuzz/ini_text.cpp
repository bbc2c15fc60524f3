// INI texts (configuration files, the registry stand-in) on arbitrary
// bytes: parsing never fails, and what is written back parses to the same
// sections and keys.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/core/IniText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto lines = platform::ini::Parse(text);
  const auto again = platform::ini::Parse(platform::ini::Serialize(lines));
  if (again.size() < lines.size()) std::abort();
  std::size_t j = 0;
  for (const auto& line : lines) {
    if (line.kind == platform::ini::Line::Kind::Other) continue;
    while (j < again.size() && again[j].kind == platform::ini::Line::Kind::Other) ++j;
    if (j == again.size() || again[j].kind != line.kind || again[j].name != line.name ||
        again[j].value != line.value)
      std::abort();
    ++j;
  }
  return 0;
}
