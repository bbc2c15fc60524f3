/*
 * Provides the numbered button-picture library and TGSpeedButton's glyph-by-number logic.
 * ButtonPictureLibrary answers with the library installed through SetButtonPictureLibrary, or,
 * when none is installed, with a default whose pictures come from the platform's ButtonPicture.
 * SetGlyphIndex consults it on every change of number.
 */
#include "controls/GSpdBtn.h"

#include "platform/core/Exceptions.h"
#include "platform/core/FloatFormat.h"
#include "platform/component/ClassBuilder.h"
#include "platform/ui/Dialogs.h"

namespace kv {

using namespace platform;

int TButtonPictureLibrary::GetMaxBmpID() const { return ButtonPictureCount(); }

// Numbers out of range, e.g. 0 or the highest plus one, answer false without calling
// ButtonPicture. Within range, an empty picture also counts as missing.
bool TButtonPictureLibrary::HasBmp(int number) const {
  return number >= 1 && number <= GetMaxBmpID() && !ButtonPicture(number).Empty();
}

// An empty picture raises Exception with the number in its text, so callers check HasBmp first or
// catch.
TBitmap TButtonPictureLibrary::LoadBmp(int number) const {
  TBitmap picture = ButtonPicture(number);
  if (picture.Empty()) throw Exception("Button picture " + IntToStr(number) + " cannot be read");
  return picture;
}

namespace {

const TButtonPictureLibrary* installedLibrary = nullptr;

}  // namespace

const TButtonPictureLibrary& ButtonPictureLibrary() {
  static const TButtonPictureLibrary platformPictures;
  return installedLibrary ? *installedLibrary : platformPictures;
}

// The library is held as a plain pointer, so the caller keeps it alive while it is installed and
// can restore the returned previous one later.
const TButtonPictureLibrary* SetButtonPictureLibrary(const TButtonPictureLibrary* library) {
  const TButtonPictureLibrary* previous = installedLibrary;
  installedLibrary = library;
  return previous;
}

const TClassInfo& TGSpeedButton::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TGSpeedButton>("TGSpeedButton", TSpeedButton::StaticClass())
          .Integer("GlyphIndex", &TGSpeedButton::GlyphIndex, &TGSpeedButton::SetGlyphIndex).Default(0)
          .Integer("HintIndex", &TGSpeedButton::HintIndex, &TGSpeedButton::SetHintIndex).Default(0)
          .Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TGSpeedButton);

TGSpeedButton::TGSpeedButton(TComponent* owner) : TSpeedButton(owner) {}

void TGSpeedButton::SetGlyphIndex(int n) {
  if (n == glyphIndex_) return;
  glyphIndex_ = n;
  MarkChanged("GlyphIndex");
  // The number shows until a picture replaces it; the picture of the old
  // number goes even when the new one cannot be read.
  SetCaption(IntToStr(n));
  SetGlyph(TBitmap());
  try {
    const TButtonPictureLibrary& library = ButtonPictureLibrary();
    // A number without a picture keeps showing the number.
    if (n <= 0 || n > library.GetMaxBmpID() || !library.HasBmp(n)) return;
    const TBitmap picture = library.LoadBmp(n);
    SetGlyph(picture);
    SetCaption("");
    // A strip 64 wide and 16 high gives 4 glyphs; a zero height gives 1 instead of dividing by
    // zero.
    SetNumGlyphs(picture.Height() > 0 ? picture.Width() / picture.Height() : 1);
  } catch (const Exception&) {
    // Only platform Exception is caught here; other exception types propagate to the caller.
    MessageDlg("读取 BMP 发生错误", mtError, TMsgDlgButtons{mbOK});
  }
}

}  // namespace kv
