// Upper-casing of byte text that is not in the process code page (UTF-8 of
// the server and its databases, SQL keywords): every byte a..z becomes
// A..Z, every other byte stays as it is. For text in the process code page
// use UpperCase (AnsiString.h), which steps over double-byte characters.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string UpperAscii(std::string_view bytes);

}  // namespace platform
