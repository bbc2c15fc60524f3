/*
 * Gives TBitBtn, a button with a bitmap glyph and a kind, its published description and behaviour.
 * A kind other than bkCustom fills in the caption, modal result and default and cancel flags from
 * kRoles, a table indexed by the kind. The glyph is published as text from GlyphId, a hex form of
 * its content hash, and a glyph holding NumGlyphs images is cut up by GlyphPart. A bkClose button
 * closes its parent form after the ordinary click handling has run.
 */
#include "platform/ui/Buttons.h"

#include <cstdio>

#include "platform/component/ClassBuilder.h"
#include "platform/ui/Form.h"

namespace platform {

const TTypeInfo& EnumTypeInfo(TBitBtnKind) {
  // The names must stay in the order of TBitBtnKind's values, since kRoles is indexed by those
  // same values.
  static const TTypeInfo t = TTypeInfo::Enumeration(
      "TBitBtnKind", {"bkCustom", "bkOK", "bkCancel", "bkHelp", "bkYes", "bkNo", "bkClose", "bkAbort", "bkRetry",
                      "bkIgnore", "bkAll"});
  return t;
}

const TTypeInfo& EnumTypeInfo(TButtonLayout) {
  static const TTypeInfo t =
      TTypeInfo::Enumeration("TButtonLayout", {"blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom"});
  return t;
}

namespace {

// Caption and modal result that SetKind gives a button of one kind.
struct TKindRole {
  const char* caption;
  TModalResult result;
};

// Indexed by TBitBtnKind.
constexpr TKindRole kRoles[] = {
    {"", mrNone},          {"OK", mrOk},         {"Cancel", mrCancel},  {"&Help", mrNone},
    {"&Yes", mrYes},       {"&No", mrNo},        {"&Close", mrNone},    {"Abort", mrAbort},
    {"&Retry", mrRetry},   {"&Ignore", mrIgnore}, {"&All", mrAll},
};

}  // namespace

const TClassInfo& TBitBtn::StaticClass() {
  // Glyph has no setter, so its text from GlyphId can be read through the property but not set
  // through it.
  static const TClassInfo info =
      TClassBuilder<TBitBtn>("TBitBtn", TButton::StaticClass())
          .String("Glyph", &TBitBtn::GlyphId, nullptr)
          .Integer("NumGlyphs", &TBitBtn::NumGlyphs, &TBitBtn::SetNumGlyphs).Default(1)
          .Enumeration("Kind", &TBitBtn::Kind, &TBitBtn::SetKind).Default(bkCustom)
          .Enumeration("Layout", &TBitBtn::Layout, &TBitBtn::SetLayout).Default(blGlyphLeft)
          .Integer("Spacing", &TBitBtn::Spacing, &TBitBtn::SetSpacing).Default(4)
          .Integer("Margin", &TBitBtn::Margin, &TBitBtn::SetMargin).Default(-1)
          .Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TBitBtn);

TBitBtn::TBitBtn(TComponent* owner) : TButton(owner) {}

void TBitBtn::SetGlyph(const TBitmap& glyph) {
  // An equal glyph returns early, so no change is marked.
  if (glyph_ == glyph) return;
  glyph_ = glyph;
  MarkChanged("Glyph");
}

AnsiString TBitBtn::GlyphId() const {
  if (glyph_.Empty()) return AnsiString();
  char text[17];
  // Sixteen hex digits plus the terminating null fill the 17 chars; for example, a hash of 0x1F
  // gives "000000000000001f".
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(glyph_.ContentHash()));
  return AnsiString(text);
}

TBitmap TBitBtn::GlyphPart(int index) const {
  return GlyphStripPart(glyph_, numGlyphs_, index);
}

// The call succeeds once at most: afterwards NumGlyphs is 2, so a second call returns false.
bool TBitBtn::MakeDisabledGlyph() {
  if (glyph_.Empty() || numGlyphs_ != 1) return false;
  SetGlyph(MakeDisabledImage(glyph_));
  SetNumGlyphs(2);
  return true;
}

void TBitBtn::SetKind(TBitBtnKind v) {
  // An out-of-range value becomes bkCustom, which keeps kRoles[v] in bounds.
  if (v < bkCustom || v > bkAll) v = bkCustom;
  // Nothing is applied when the kind is unchanged, while loading (values read from the resource
  // stand), or for bkCustom, which keeps the current caption.
  if (!ChangeProperty(kind_, v, "Kind") || Loading() || v == bkCustom) return;
  const TKindRole& role = kRoles[v];
  SetCaption(role.caption);
  SetModalResult(role.result);
  // For example, bkYes makes the button the default and bkNo makes it the cancel button.
  SetDefault(v == bkOK || v == bkYes);
  SetCancel(v == bkCancel || v == bkNo);
}

void TBitBtn::Click() {
  // The handler may destroy the button; when self is empty afterwards, kind_ is not read.
  TComponentPtr<TBitBtn> self(this);
  TButton::Click();
  if (!self || kind_ != bkClose) return;
  if (TCustomForm* form = ParentForm()) form->Close();
}

}  // namespace platform
