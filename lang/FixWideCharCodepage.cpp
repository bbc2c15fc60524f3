/*
 * Switches the platform's extended BIG5 mapping on at module load when this machine wants it, and
 * remembers that it did so that unload switches it off only in that case. The two conversion
 * wrappers pass their arguments straight to the platform layer, which applies the mapping while it
 * is on.
 */
#include "FixWideCharCodepage.h"

#include "platform/core/CodePage.h"
#include "platform/core/Registry.h"

namespace kv {

bool ConversionFixWanted() {
  // On any other process code page the registry is never read, so a UseKBIG5 value has no effect
  // there.
  if (platform::ProcessCodePage() != 950) return false;
  platform::TRegistry reg;
  if (!reg.OpenKeyReadOnly("Software\\KVT\\Corvane")) return true;
  if (!reg.ValueExists("UseKBIG5")) return true;
  // Any stored text other than "0" keeps the fix-up on.
  return reg.ReadString("UseKBIG5") != "0";
}

namespace {
// Whether InstallConversionFix switched the fix-up on; removal at unload
// reads no setting again (the registry may be gone by then).
bool g_installed = false;
}  // namespace

void InstallConversionFix() {
  if (!ConversionFixWanted()) return;
  platform::SetExtendedBig5(true);
  g_installed = true;
}

void RemoveConversionFix() {
  if (!g_installed) return;
  platform::SetExtendedBig5(false);
  g_installed = false;
}

int FixedMultiByteToWideChar(unsigned codePage, unsigned flags, const char* bytes, int byteCount,
                             char16_t* out, int outSize) {
  return platform::MultiByteToWideChar(codePage, flags, bytes, byteCount, out, outSize);
}

int FixedWideCharToMultiByte(unsigned codePage, unsigned flags, const char16_t* text, int charCount,
                             char* out, int outSize, const char* defaultChar, int* usedDefault) {
  return platform::WideCharToMultiByte(codePage, flags, text, charCount, out, outSize, defaultChar,
                                       usedDefault);
}

}  // namespace kv
