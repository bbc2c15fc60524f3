/*
 * Implements tool bars, tool buttons and speed buttons, and registers each class's published
 * properties and defaults. A bar keeps no button list: ButtonCount and Buttons scan its child
 * controls for TToolButton, so button indexes skip other children and follow child order. A tool
 * button finds its bar through Parent. Click, SetDown and InGroupWith together keep at most one
 * button down in each run of adjacent grouped check buttons.
 */
#include "platform/ui/ToolBar.h"

#include "platform/component/ClassBuilder.h"

namespace platform {

const TTypeInfo& EnumTypeInfo(TToolButtonStyle) {
  static const TTypeInfo t = TTypeInfo::Enumeration(
      "TToolButtonStyle", {"tbsButton", "tbsCheck", "tbsDropDown", "tbsSeparator", "tbsDivider"});
  return t;
}

// --- TToolBar ---

const TClassInfo& TToolBar::StaticClass() {
  static const TClassInfo info = TClassBuilder<TToolBar>("TToolBar", TWinControl::StaticClass())
                                     .Reference("Images", &TToolBar::Images, &TToolBar::SetImages)
                                     .Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TToolBar);

TToolBar::TToolBar(TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 150, 29); }

void TToolBar::SetImages(TImageList* images) {
  // Assigning the same list again marks nothing changed.
  if (images_.get() == images) return;
  images_ = images;
  MarkChanged("Images");
}

int TToolBar::ButtonCount() const {
  int n = 0;
  for (int i = 0; i < ControlCount(); ++i) {
    if (dynamic_cast<TToolButton*>(Controls(i))) ++n;
  }
  return n;
}

TToolButton* TToolBar::Buttons(int index) const {
  if (index < 0) return nullptr;
  for (int i = 0; i < ControlCount(); ++i) {
    if (auto* b = dynamic_cast<TToolButton*>(Controls(i))) {
      // Index counts down only at tool buttons, so index 2 returns the third tool button whatever
      // other children lie between.
      if (index-- == 0) return b;
    }
  }
  return nullptr;
}

TBitmap TToolBar::ButtonImage(const TToolButton& button) const {
  if (!images_ || button.Style() == tbsSeparator || button.Style() == tbsDivider) return TBitmap();
  return images_->Image(button.ImageIndex());
}

// --- TToolButton ---

const TClassInfo& TToolButton::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TToolButton>("TToolButton", TControl::StaticClass())
          .Integer("ImageIndex", &TToolButton::ImageIndex, &TToolButton::SetImageIndex).Default(-1)
          .Enumeration("Style", &TToolButton::Style, &TToolButton::SetStyle).Default(tbsButton)
          .Boolean("Down", &TToolButton::Down, &TToolButton::SetDown).Default(false)
          .Boolean("Grouped", &TToolButton::Grouped, &TToolButton::SetGrouped).Default(false)
          .Reference("DropdownMenu", &TToolButton::DropdownMenu, &TToolButton::SetDropdownMenu)
          .Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TToolButton);

TToolButton::TToolButton(TComponent* owner) : TControl(owner) { SetBounds(0, 0, 23, 22); }

TToolBar* TToolButton::ToolBar() const { return dynamic_cast<TToolBar*>(Parent()); }

void TToolButton::SetDropdownMenu(TPopupMenu* menu) {
  if (dropdownMenu_.get() == menu) return;
  dropdownMenu_ = menu;
  MarkChanged("DropdownMenu");
}

bool TToolButton::InGroupWith(const TToolButton& other) const {
  TToolBar* bar = ToolBar();
  // A button is never grouped with itself, nor with one on another bar or on none.
  if (!bar || other.ToolBar() != bar || &other == this) return false;
  const auto grouped = [](const TToolButton* b) { return b->style_ == tbsCheck && b->grouped_; };
  if (!grouped(this) || !grouped(&other)) return false;
  // Every button between the two must be a grouped check button as well.
  int from = -1, to = -1;
  // The first match fills from and the second fills to, so from holds the lower of the two
  // positions.
  for (int i = 0; i < bar->ButtonCount(); ++i) {
    if (bar->Buttons(i) == this || bar->Buttons(i) == &other) (from < 0 ? from : to) = i;
  }
  // A separator or plain button between them breaks the run: with grouped check buttons A and B, a
  // separator, then C, A and B group but A and C do not.
  for (int i = from; i <= to; ++i) {
    if (!grouped(bar->Buttons(i))) return false;
  }
  return true;
}

void TToolButton::SetDown(bool v) {
  // Only a change that puts this button down goes on; putting it up, or setting the value it
  // already has, touches no other button.
  if (!ChangeProperty(down_, v, "Down") || !v) return;
  if (TToolBar* bar = ToolBar()) {
    for (int i = 0; i < bar->ButtonCount(); ++i) {
      TToolButton* other = bar->Buttons(i);
      // Others are put up through ChangeProperty, not SetDown, so no further pass over the group
      // starts.
      if (InGroupWith(*other)) other->ChangeProperty(other->down_, false, "Down");
    }
  }
}

bool TToolButton::Clickable() const {
  return style_ != tbsSeparator && style_ != tbsDivider && EnabledChain();
}

void TToolButton::Click() {
  if (!Clickable()) return;
  // A grouped check button only goes down, so clicking the down one keeps it down; an ungrouped
  // one toggles.
  if (style_ == tbsCheck) SetDown(grouped_ ? true : !down_);
  // With no OnClick handler the menu takes the click and TControl::Click is skipped; with a
  // handler the menu opens only through DropDown.
  if (!OnClick.Assigned() && dropdownMenu_) {
    DropDown();
    return;
  }
  TControl::Click();
}

bool TToolButton::DropDown() {
  if (!Clickable() || !dropdownMenu_) return false;
  // A button at Left 46, Top 2 and Height 22 opens the menu at (46, 24), just under its bottom
  // edge.
  dropdownMenu_->Popup(Left(), Top() + Height());
  return true;
}

// --- TSpeedButton ---

const TClassInfo& TSpeedButton::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TSpeedButton>("TSpeedButton", TControl::StaticClass())
          .Integer("NumGlyphs", &TSpeedButton::NumGlyphs, &TSpeedButton::SetNumGlyphs).Default(1)
          .Boolean("Flat", &TSpeedButton::Flat, &TSpeedButton::SetFlat).Default(false)
          .Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TSpeedButton);

TSpeedButton::TSpeedButton(TComponent* owner) : TControl(owner) { SetBounds(0, 0, 23, 22); }

void TSpeedButton::SetGlyph(const TBitmap& glyph) {
  if (glyph_ == glyph) return;
  glyph_ = glyph;
  MarkChanged("Glyph");
}

TBitmap TSpeedButton::GlyphPart(int index) const {
  return GlyphStripPart(glyph_, numGlyphs_, index);
}

bool TSpeedButton::MakeDisabledGlyph() {
  // Only a non-empty single-picture glyph qualifies, so a second call changes nothing.
  if (glyph_.Empty() || numGlyphs_ != 1) return false;
  SetGlyph(MakeDisabledImage(glyph_));
  SetNumGlyphs(2);
  return true;
}

void TSpeedButton::Click() {
  if (!EnabledChain()) return;
  TControl::Click();
}

}  // namespace platform
