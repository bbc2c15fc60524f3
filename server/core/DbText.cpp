/*
 * Both directions pass through wide strings and the process code page, so a round trip keeps only
 * the characters that code page has.
 */
#include "server/core/DbText.h"

#include "platform/core/CodePage.h"

namespace server {

platform::AnsiString FromDb(std::string_view utf8) {
  return platform::AnsiString::FromBytes(
      platform::FromWide(platform::Utf8ToWide(utf8), platform::ProcessCodePage()));
}

std::string ToDb(const platform::AnsiString& text) {
  return platform::WideToUtf8(platform::ToWide(text.View(), platform::ProcessCodePage()));
}

std::size_t CodePageLength(std::string_view utf8) { return FromDb(utf8).Length(); }

}  // namespace server
