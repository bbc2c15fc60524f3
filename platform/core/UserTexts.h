// The platform's own texts that reach the user: the refusals of a typed
// value (a value a field's picture does not fit, a text longer than its
// field, a required field left empty).
//
// Each text is written once, in English, with "%s" for each argument in
// order; that wording is also its key. The installation gives the texts in
// the user's language by installing a translator, which answers a key with
// the text in that language (the key itself for one it does not know).
// Without a translator the English wording stands.
#pragma once

#include <functional>
#include <initializer_list>

#include "platform/core/AnsiString.h"

namespace platform {

namespace usertext {
inline constexpr const char* kInvalidInput = "Invalid input value '%s' for field '%s'";
inline constexpr const char* kTextTooLong = "The text for field '%s' is longer than the %s bytes it holds";
inline constexpr const char* kValueRequired = "Field '%s' must have a value";
}  // namespace usertext

using TUserTextTranslator = std::function<AnsiString(const char* key)>;

// Process-wide; an empty function removes the translator.
void SetUserTextTranslator(TUserTextTranslator translator);

// The text of key in the user's language with its arguments filled in.
AnsiString UserText(const char* key, std::initializer_list<AnsiString> args);

// pattern with each "%s" replaced by the next argument ("%s" beyond the
// arguments stays as it is).
AnsiString FillIn(const AnsiString& pattern, std::initializer_list<AnsiString> args);

}  // namespace platform
