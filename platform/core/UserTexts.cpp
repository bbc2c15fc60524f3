/*
 * Holds one process-wide translator behind a mutex and fills the "%s" places of the translated key
 * in order.
 */
#include "platform/core/UserTexts.h"

#include <mutex>
#include <string>

namespace platform {

namespace {

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

TUserTextTranslator& Translator() {
  static TUserTextTranslator translator;
  return translator;
}

}  // namespace

void SetUserTextTranslator(TUserTextTranslator translator) {
  std::lock_guard<std::mutex> guard(Lock());
  Translator() = std::move(translator);
}

AnsiString UserText(const char* key, std::initializer_list<AnsiString> args) {
  TUserTextTranslator translator;
  {
    std::lock_guard<std::mutex> guard(Lock());
    // The translator is copied under the lock and called outside it, so a slow translator does not
    // block SetUserTextTranslator or other callers.
    translator = Translator();
  }
  return FillIn(translator ? translator(key) : AnsiString(key), args);
}

AnsiString FillIn(const AnsiString& pattern, std::initializer_list<AnsiString> args) {
  const std::string& bytes = pattern.Bytes();
  std::string out;
  auto next = args.begin();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Example: "Field '%s'" with "Name" gives "Field 'Name'"; extra arguments are ignored.
    if (bytes[i] == '%' && i + 1 < bytes.size() && bytes[i + 1] == 's' && next != args.end()) {
      out += (next++)->Bytes();
      ++i;
    } else {
      out += bytes[i];
    }
  }
  return AnsiString::FromBytes(out);
}

}  // namespace platform
