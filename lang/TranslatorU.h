// TTranslator: the conversion library Kvlanguage.so, loaded by name.
//
// A translator holds the library's entry points. The library is loaded once
// per process (the first translator loads it, later ones share the handle;
// loaded libraries are never unmapped). When the loader does not find it by
// name, it is looked for beside the module holding this code, beside the
// platform library, beside the executable and in the client installation
// folder.
// Creating a translator raises ETranslatorError when the library is
// missing ("Load Library Kvlanguage.so Error!") or lacks GBtoBIG5 or
// BIG5toGB ("Get Library Procedure Address Error!"), so the failure shows
// where a converter that needs it is created.
#pragma once

#include "platform/core/AnsiString.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Object.h"

namespace kv {

class ETranslatorError : public platform::Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "ETranslatorError"; }
};

// The name the library is loaded by.
inline constexpr const char* kConversionLibraryName = "Kvlanguage.so";

// The name (or path) translators load from now on; returns the previous one.
// Installations that keep the library elsewhere, and tests, change it.
platform::AnsiString SetConversionLibraryName(const platform::AnsiString& name);
platform::AnsiString ConversionLibraryName();

class TTranslator : public platform::TObject {
 public:
  // Loads the library by ConversionLibraryName(); raises ETranslatorError.
  TTranslator();
  ~TTranslator() override;
  TTranslator(const TTranslator&) = delete;
  TTranslator& operator=(const TTranslator&) = delete;
  const char* ClassName() const override { return "TTranslator"; }

  // GB byte text to BIG5 byte text and back; empty gives empty. Raises
  // ETranslatorError when the library reports a failure.
  platform::AnsiString GBtoBIG5(const platform::AnsiString& text) const;
  platform::AnsiString BIG5toGB(const platform::AnsiString& text) const;

  // The optional entry points (null when the library lacks them).
  bool HasCharLookups() const { return getBig5Data_ != nullptr && getGbData_ != nullptr; }
  unsigned GetBIG5Data(unsigned gbCode) const;  // 0 without the entry point
  unsigned GetGBData(unsigned big5Code) const;
  // Writes the character mapping file; false on failure or without the
  // entry point.
  bool SaveOrder(const platform::AnsiString& fileName) const;

 private:
  using ConvertProc = int (*)(const char*, int, char*, int);
  using CharProc = unsigned (*)(unsigned);
  using SaveOrderProc = int (*)(const char*);
  platform::AnsiString Convert(ConvertProc proc, const platform::AnsiString& text) const;

  void* handle_ = nullptr;
  ConvertProc gbToBig5_ = nullptr;
  ConvertProc big5ToGb_ = nullptr;
  CharProc getBig5Data_ = nullptr;
  CharProc getGbData_ = nullptr;
  SaveOrderProc saveOrder_ = nullptr;
};

}  // namespace kv
