#include "TranslatorU.h"

#include <map>
#include <string>

#include "kernel/CorvaneINI.h"
#include "kernel/KentraGeneratorU.h"
#include "platform/core/DynLib.h"
#include "platform/core/Format.h"
#include "platform/core/Paths.h"

using platform::AnsiString;

namespace kv {

namespace {

AnsiString& LibraryName() {
  static AnsiString name = kConversionLibraryName;
  return name;
}

// Libraries loaded so far, by name: each is opened once per process and
// stays loaded (the loader never unmaps it).
std::map<std::string, platform::HMODULE>& LoadedLibraries() {
  static std::map<std::string, platform::HMODULE> loaded;
  return loaded;
}

platform::HMODULE LoadConversionLibrary(const AnsiString& name) {
  auto& loaded = LoadedLibraries();
  auto it = loaded.find(name.Bytes());
  if (it != loaded.end()) return it->second;
  // The loader's search, then the folders of the module that holds this
  // code, of the platform library, of the executable, and the client
  // installation folder.
  platform::HMODULE handle = platform::LoadLibrary(name);
  const AnsiString bases[] = {
      platform::ModuleFileName(reinterpret_cast<const void*>(&LoadConversionLibrary)),
      platform::ModuleFileName(reinterpret_cast<const void*>(&platform::LoadLibrary)),
      platform::ExecutablePath(),
      TCorvaneIniC().ClientPath,
  };
  for (const AnsiString& base : bases)
    if (!handle && !base.IsEmpty()) handle = platform::LoadLibrary(name, base);
  if (handle) loaded.emplace(name.Bytes(), handle);
  return handle;
}

}  // namespace

AnsiString SetConversionLibraryName(const AnsiString& name) {
  AnsiString previous = LibraryName();
  LibraryName() = name;
  return previous;
}

AnsiString ConversionLibraryName() { return LibraryName(); }

TTranslator::TTranslator() {
  const AnsiString name = LibraryName();
  handle_ = LoadConversionLibrary(name);
  if (!handle_) {
    // The user sees the short text; the loader's reason goes to the alert
    // log for whoever installs the library.
    WriteAlert("CodeConverter", "Load Library " + name + " Error: " + platform::LastLibraryError());
    throw ETranslatorError(platform::SafeFormat("Load Library %s Error!", {name}));
  }
  gbToBig5_ = reinterpret_cast<ConvertProc>(platform::GetProcAddress(handle_, "GBtoBIG5"));
  big5ToGb_ = reinterpret_cast<ConvertProc>(platform::GetProcAddress(handle_, "BIG5toGB"));
  getBig5Data_ = reinterpret_cast<CharProc>(platform::GetProcAddress(handle_, "GetBIG5Data"));
  getGbData_ = reinterpret_cast<CharProc>(platform::GetProcAddress(handle_, "GetGBData"));
  saveOrder_ = reinterpret_cast<SaveOrderProc>(platform::GetProcAddress(handle_, "SaveOrder"));
  if (!gbToBig5_ || !big5ToGb_) throw ETranslatorError("Get Library Procedure Address Error!");
}

// The library stays loaded for the process (other translators share it).
TTranslator::~TTranslator() = default;

AnsiString TTranslator::Convert(ConvertProc proc, const AnsiString& text) const {
  if (text.IsEmpty()) return AnsiString();
  const std::string& in = text.Bytes();
  const int length = static_cast<int>(in.size());
  std::string out(in.size() * 2 + 2, '\0');
  int size = proc(in.data(), length, out.data(), static_cast<int>(out.size()));
  if (size > static_cast<int>(out.size())) {
    out.assign(static_cast<std::size_t>(size), '\0');
    size = proc(in.data(), length, out.data(), static_cast<int>(out.size()));
  }
  if (size < 0 || size > static_cast<int>(out.size()))
    throw ETranslatorError("The GB/BIG5 conversion of " + LibraryName() + " failed.");
  out.resize(static_cast<std::size_t>(size));
  return AnsiString::FromBytes(out);
}

AnsiString TTranslator::GBtoBIG5(const AnsiString& text) const { return Convert(gbToBig5_, text); }

AnsiString TTranslator::BIG5toGB(const AnsiString& text) const { return Convert(big5ToGb_, text); }

unsigned TTranslator::GetBIG5Data(unsigned gbCode) const { return getBig5Data_ ? getBig5Data_(gbCode) : 0; }

unsigned TTranslator::GetGBData(unsigned big5Code) const { return getGbData_ ? getGbData_(big5Code) : 0; }

bool TTranslator::SaveOrder(const AnsiString& fileName) const {
  if (!saveOrder_) return false;
  return saveOrder_(platform::OsPathLiteral(fileName).c_str()) == 0;
}

}  // namespace kv
