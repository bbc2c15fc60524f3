// XML documents (language files, per-user settings, format documents) on
// arbitrary bytes: a document either loads or says why it does not.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/core/Exceptions.h"
#include "platform/core/XmlDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  platform::XmlDocument document;
  try {
    const bool loaded = document.LoadXml(platform::AnsiString::FromBytes(bytes));
    if (!loaded && document.ParseErrorReason().IsEmpty()) std::abort();
    if (loaded) (void)document.Xml();
  } catch (const platform::Exception&) {
  }
  return 0;
}
