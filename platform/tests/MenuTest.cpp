// Menus and shortcut keys, tool bars and picture buttons, image lists, the
// numbered button pictures and the generated disabled image.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <algorithm>
#include <vector>

#include "platform/ui/Form.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ToolBar.h"

namespace platform::menutest {

// Records what was clicked or popped up, by caption (menu items, buttons)
// or by a fixed text.
struct TLog {
  // One text per call, in order.
  std::vector<std::string> entries;
  // The pop-up menu that Popped looks at and changes; with null, Popped only logs.
  TPopupMenu* watched = nullptr;

  // A menu item logs its caption with the accelerator mark left in, as in "&Open". Any other
  // control logs its caption, and anything else logs "?".
  void Clicked(TObject* sender) {
    if (auto* item = dynamic_cast<TMenuItem*>(sender)) entries.push_back(item->Caption().c_str());
    else if (auto* control = dynamic_cast<TControl*>(sender)) entries.push_back(control->Caption().c_str());
    else entries.push_back("?");
  }
  // Logs whether the menu was already open when OnPopup ran; the tests expect plain "popup", so
  // the handler runs before the menu opens.
  void Popped(TObject* sender) {
    entries.push_back(watched && watched->IsOpen() ? "popup (already open)" : "popup");
    // The handler may change the menu before it opens.
    if (watched) watched->Items()->Items(0)->SetEnabled(false);
  }
  // Binds Clicked to this log, so the log must stay alive while anything holding the handler can
  // still click.
  TNotifyEvent Click() { return TNotifyEvent::Bind<&TLog::Clicked>(this); }
};

// --- shortcuts ---

TEST(ShortCutText, RoundTripsAndKeyValues) {
  // Each case must go from text to shortcut and back to the same text, and split into the same key
  // and shift. F5 is given as VK_F1 + 4, so the function keys run in order from VK_F1.
  const struct {
    const char* text;
    Word key;
    TShiftState shift;
  } cases[] = {
      {"F5", static_cast<Word>(VK_F1 + 4), {}},
      {"Ctrl+F1", VK_F1, {ssCtrl}},
      {"Shift+F2", static_cast<Word>(VK_F1 + 1), {ssShift}},
      {"Alt+X", 'X', {ssAlt}},
      {"Ctrl+Shift+A", 'A', {ssCtrl, ssShift}},
      {"F12", VK_F12, {}},
      {"Ctrl+Del", VK_DELETE, {ssCtrl}},
      {"Enter", VK_RETURN, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const TShortCut s = TextToShortCut(c.text);
    EXPECT_EQ(s, ShortCut(c.key, c.shift));
    EXPECT_EQ(std::string(ShortCutToText(s).c_str()), c.text);
    Word key = 0;
    TShiftState shift;
    ShortCutToKey(s, key, shift);
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(shift, c.shift);
  }
}

// The parser ignores case, modifier order and outer spaces, and the result is the modifier flags
// or-ed with the key code, as scCtrl | VK_F1 shows. Every bad text gives scNone: no key, an
// unknown name or modifier, F0 or F13, or two letters.
TEST(ShortCutText, ReadsModifiersInAnyOrderAndCaseAndRefusesWhatNamesNoKey) {
  EXPECT_EQ(TextToShortCut("shift+ctrl+a"), TextToShortCut("Ctrl+Shift+A"));
  EXPECT_EQ(TextToShortCut(" ctrl+f1 "), static_cast<TShortCut>(scCtrl | VK_F1));
  for (const char* bad : {"", "Ctrl+", "+", "F13", "F0", "Hyper+X", "Ctrl+Foo", "AB", "Ctrl++"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(TextToShortCut(bad), scNone);
  }
  EXPECT_EQ(std::string(ShortCutToText(scNone).c_str()), "");
  // Key code 7 has no name, so the text is empty even with Ctrl set.
  EXPECT_EQ(std::string(ShortCutToText(scCtrl | 0x07).c_str()), "");  // a key without a name
}

// The hotkey is the letter after a single & in upper case, as "Save &as" gives 'A'. A doubled &&
// is a literal ampersand and a trailing & has no letter, so both give 0.
TEST(MenuCaption, AcceleratorCharacter) {
  EXPECT_EQ(GetHotkey("&File"), 'F');
  EXPECT_EQ(GetHotkey("Save &as"), 'A');
  EXPECT_EQ(GetHotkey("A&&B"), 0);
  EXPECT_EQ(GetHotkey("End&"), 0);
  EXPECT_EQ(GetHotkey("Plain"), 0);
  EXPECT_EQ(std::string(StripHotkey("&Save && close").c_str()), "Save & close");
}

// --- menus ---

// A form with a main menu and a pop-up menu, both owned by the form.
class MenuFormTest : public ::testing::Test {
 protected:
  // File holds Open (Ctrl+O) and Save (Ctrl+S), and Tools holds Find (F5). The pop-up menu also
  // has an F5 item, so the same key can test which menu wins. All four items log to log.
  MenuFormTest() {
    form = new TForm(&owner);
    mainMenu = new TMainMenu(form);
    TMenuItem* file = mainMenu->Items()->Add("&File");
    open = file->Add("&Open", TextToShortCut("Ctrl+O"));
    save = file->Add("&Save", TextToShortCut("Ctrl+S"));
    hiddenTop = mainMenu->Items()->Add("&Tools");
    hiddenFind = hiddenTop->Add("&Find", TextToShortCut("F5"));
    popup = new TPopupMenu(form);
    popupFind = popup->Items()->Add("Find again", TextToShortCut("F5"));
    for (TMenuItem* item : {open, save, hiddenFind, popupFind}) item->OnClick = log.Click();
  }

  // Declared first, so it exists before the constructor body passes its address to the form.
  TComponent owner{nullptr};
  TForm* form;
  TMainMenu* mainMenu;
  TPopupMenu* popup;
  TMenuItem *open, *save, *hiddenTop, *hiddenFind, *popupFind;
  TLog log;
};

// Save is disabled and Tools is hidden before the cases run. A hidden parent hides Find, so F5
// falls through to the pop-up menu's item. Extra Shift keeps Ctrl+O from matching.
TEST_F(MenuFormTest, ShortCutClicksTheAvailableItemOnly) {
  save->SetEnabled(false);
  hiddenTop->SetVisible(false);
  const struct {
    const char* name;
    Word key;
    TShiftState shift;
    bool consumed;
    std::vector<std::string> clicked;
  } cases[] = {
      {"enabled item", 'O', {ssCtrl}, true, {"&Open"}},
      {"disabled item", 'S', {ssCtrl}, false, {}},
      {"child of a hidden item: the pop-up menu's item", static_cast<Word>(VK_F1 + 4), {}, true, {"Find again"}},
      {"other modifiers", 'O', {ssCtrl, ssShift}, false, {}},
      {"no shortcut", 'Q', {}, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.entries.clear();
    Word key = c.key;
    EXPECT_EQ(DispatchMenuShortCut(*form, key, c.shift), c.consumed);
    // A consumed key is zeroed; otherwise the caller gets it back unchanged.
    EXPECT_EQ(key, c.consumed ? 0 : c.key);
    EXPECT_EQ(log.entries, c.clicked);
  }
}

TEST_F(MenuFormTest, MainMenuComesBeforePopupMenu) {
  // Here Tools is visible, so the main menu's Find takes F5 and the pop-up item is never clicked.
  Word key = VK_F1 + 4;
  EXPECT_TRUE(DispatchMenuShortCut(*form, key, TShiftState()));
  EXPECT_EQ(log.entries, std::vector<std::string>{"&Find"});
  EXPECT_FALSE(popup->IsShortCut('O', TShiftState{ssCtrl}));  // each menu only knows its own items
}

TEST_F(MenuFormTest, FreedItemsLeaveTheTree) {
  TMenuItem* file = open->Parent();
  ASSERT_EQ(file->Count(), 2);
  // Deleting an item removes it from its parent, so Save moves to index 0.
  delete open;
  ASSERT_EQ(file->Count(), 1);
  EXPECT_EQ(file->Items(0), save);
  EXPECT_TRUE(file->Delete(0));
  // Delete returns false once nothing is left at that index.
  EXPECT_FALSE(file->Delete(0));
  EXPECT_EQ(file->Count(), 0);
  Word key = 'O';
  // Ctrl+O no longer finds an item once Open is gone.
  EXPECT_FALSE(DispatchMenuShortCut(*form, key, TShiftState{ssCtrl}));
}

TEST_F(MenuFormTest, PopupRunsOnPopupBeforeItOpens) {
  log.watched = popup;
  popup->OnPopup = TNotifyEvent::Bind<&TLog::Popped>(&log);
  EXPECT_FALSE(popup->IsOpen());
  // Records the position and runs OnPopup, whose handler disables the first item before the menu
  // is open.
  popup->Popup(40, 50);
  EXPECT_EQ(log.entries, std::vector<std::string>{"popup"});
  EXPECT_TRUE(popup->IsOpen());
  EXPECT_EQ(popup->PopupX(), 40);
  EXPECT_EQ(popup->PopupY(), 50);
  EXPECT_FALSE(popupFind->Enabled());  // changed by the handler
  // Click on the now disabled item must leave the log at its one "popup" entry.
  popupFind->Click();                  // a disabled item does not run OnClick
  EXPECT_EQ(log.entries.size(), 1u);
}

// a and b keep the same group index and Sorted is moved to group 1, while Status bar is no radio
// item at all. Checking b must then uncheck a only.
TEST(MenuItem, RadioItemsUncheckTheirGroupOnly) {
  TMainMenu menu(nullptr);
  TMenuItem* view = menu.Items()->Add("View");
  TMenuItem* a = view->Add("Large");
  TMenuItem* b = view->Add("Small");
  TMenuItem* other = view->Add("Sorted");  // another group
  TMenuItem* plain = view->Add("Status bar");  // not a radio item
  a->SetRadioItem(true);
  b->SetRadioItem(true);
  other->SetRadioItem(true);
  other->SetGroupIndex(1);
  for (TMenuItem* i : {a, other, plain}) i->SetChecked(true);
  b->SetChecked(true);
  EXPECT_FALSE(a->Checked());
  EXPECT_TRUE(b->Checked());
  EXPECT_TRUE(other->Checked());
  EXPECT_TRUE(plain->Checked());
}

// --- tool bars ---

TEST(ToolButton, DropDownMenuAndClick) {
  TComponent owner(nullptr);
  auto* bar = new TToolBar(&owner);
  auto* menu = new TPopupMenu(&owner);
  TLog log;
  log.watched = menu;
  menu->Items()->Add("Recent");
  menu->OnPopup = TNotifyEvent::Bind<&TLog::Popped>(&log);

  auto* button = new TToolButton(&owner);
  button->SetParent(bar);
  button->SetCaption("Open");
  button->SetStyle(tbsDropDown);
  button->SetDropdownMenu(menu);
  // The button's left is 10 and its bottom is 2 + 22 = 24, which is where DropDown opens the menu.
  button->SetBounds(10, 2, 23, 22);
  button->OnClick = log.Click();

  // With an OnClick handler, a click runs only the handler and leaves the menu closed.
  button->Click();  // the button part runs its handler only
  EXPECT_EQ(log.entries, std::vector<std::string>{"Open"});
  EXPECT_FALSE(menu->IsOpen());

  EXPECT_TRUE(button->DropDown());  // the arrow opens the menu below the button
  EXPECT_EQ(log.entries, (std::vector<std::string>{"Open", "popup"}));
  EXPECT_TRUE(menu->IsOpen());
  EXPECT_EQ(menu->PopupX(), 10);
  EXPECT_EQ(menu->PopupY(), 24);

  menu->CloseUp();
  button->OnClick = nullptr;
  // With OnClick cleared, a click falls back to opening the drop-down menu.
  button->Click();  // without a handler a click opens the menu
  EXPECT_TRUE(menu->IsOpen());

  menu->CloseUp();
  log.entries.clear();
  // The bar being disabled is enough: DropDown returns false and Click neither logs nor opens the
  // menu.
  bar->SetEnabled(false);  // a disabled bar disables its buttons
  EXPECT_FALSE(button->DropDown());
  button->Click();
  EXPECT_TRUE(log.entries.empty());
  EXPECT_FALSE(menu->IsOpen());

  delete menu;  // the button lets go of a freed menu
  EXPECT_EQ(button->DropdownMenu(), nullptr);
}

TEST(ToolButton, GroupedCheckButtonsAndSeparators) {
  TComponent owner(nullptr);
  auto* bar = new TToolBar(&owner);
  // Each button gets its caption, style and grouped flag; order of creation is order on the bar.
  const auto add = [&](const char* caption, TToolButtonStyle style, bool grouped) {
    auto* b = new TToolButton(&owner);
    b->SetParent(bar);
    b->SetCaption(caption);
    b->SetStyle(style);
    b->SetGrouped(grouped);
    return b;
  };
  TToolButton* left = add("Left", tbsCheck, true);
  TToolButton* center = add("Center", tbsCheck, true);
  TToolButton* separator = add("", tbsSeparator, false);
  TToolButton* bold = add("Bold", tbsCheck, true);
  TToolButton* italic = add("Italic", tbsCheck, false);
  // The separator counts as a button; Buttons past the last index returns null.
  ASSERT_EQ(bar->ButtonCount(), 5);
  EXPECT_EQ(bar->Buttons(2), separator);
  EXPECT_EQ(bar->Buttons(5), nullptr);

  // Left and Center form one group; the separator ends it, so Bold is alone in the next group.
  // Clicking Center raises Left but does not touch Bold.
  left->Click();
  bold->Click();  // past the separator: another group
  center->Click();
  EXPECT_FALSE(left->Down());
  EXPECT_TRUE(center->Down());
  EXPECT_TRUE(bold->Down());
  // Clicking the down button of a group does not raise it.
  center->Click();  // the down button of a group stays down
  EXPECT_TRUE(center->Down());
  italic->Click();
  // Italic is not grouped, so two clicks bring it back up.
  italic->Click();  // an ungrouped check button toggles
  EXPECT_FALSE(italic->Down());
  TLog log;
  separator->OnClick = log.Click();
  // A separator does not run its OnClick.
  separator->Click();
  EXPECT_TRUE(log.entries.empty());
}

// --- pictures ---

TBitmap Square(int size, TColor color) {
  // Fuchsia is the see-through colour, matching the border of the other test pictures.
  TBitmap b(size, size, color);
  b.SetTransparentColor(clFuchsia);
  return b;
}

TEST(ImageList, IndicesAndToolBarPictures) {
  TComponent owner(nullptr);
  auto* images = new TImageList(&owner);
  // Add returns the new image's index, starting at 0.
  EXPECT_EQ(images->Add(Square(16, clRed)), 0);
  EXPECT_EQ(images->Add(Square(16, clGreen)), 1);
  // The 8 x 8 square is fitted to the list's 16 x 16 size; its pixel (7, 7) is still blue.
  EXPECT_EQ(images->Add(Square(8, clBlue)), 2);  // fitted to 16 x 16
  EXPECT_EQ(images->Count(), 3);
  EXPECT_EQ(images->Image(1).ContentHash(), Square(16, clGreen).ContentHash());
  EXPECT_EQ(images->Image(2).Width(), 16);
  EXPECT_EQ(images->Image(2).Pixel(7, 7), clBlue);
  // Out-of-range indices on either side give an empty bitmap rather than failing.
  EXPECT_TRUE(images->Image(3).Empty());
  EXPECT_TRUE(images->Image(-1).Empty());

  TBitmap strip(32, 16, clYellow);
  strip.FillRect(16, 0, 32, 16, clNavy);
  // The 32 x 16 strip is cut into two 16-wide images. Add returns the first new index, 3, and
  // image 4 is the navy right half.
  EXPECT_EQ(images->AddStrip(strip), 3);
  EXPECT_EQ(images->Count(), 5);
  EXPECT_EQ(images->Image(4).Pixel(0, 0), clNavy);
  // A strip 15 wide is refused with -1.
  EXPECT_EQ(images->AddStrip(TBitmap(15, 16)), -1);

  auto* bar = new TToolBar(&owner);
  bar->SetImages(images);
  auto* button = new TToolButton(&owner);
  button->SetParent(bar);
  button->SetImageIndex(1);
  EXPECT_EQ(bar->ButtonImage(*button), Square(16, clGreen));
  // Index 9 has no image, so the button gets an empty picture.
  button->SetImageIndex(9);
  EXPECT_TRUE(bar->ButtonImage(*button).Empty());
  // Freeing the image list clears the bar's reference to it.
  delete images;
  EXPECT_EQ(bar->Images(), nullptr);
}

// Only the numbers listed have pictures; every other number from 1 to ButtonPictureCount must be
// empty. Each picture must come out identical on every call, be opaque at its centre, be
// see-through at its bottom-left corner, and differ from the others.
TEST(ButtonPictures, LookupPictureExistsAndDiffersFromTheOthers) {
  const TBitmap lookup = ButtonPicture(kLookupPicture);
  EXPECT_EQ(kLookupPicture, 8);
  ASSERT_FALSE(lookup.Empty());
  EXPECT_EQ(lookup.Width(), 16);
  EXPECT_EQ(lookup.Height(), 16);
  std::set<std::uint64_t> hashes;
  const std::vector<int> numbers = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 39, 78};
  for (int n = 1; n <= ButtonPictureCount(); ++n) {
    if (std::find(numbers.begin(), numbers.end(), n) == numbers.end()) {
      EXPECT_TRUE(ButtonPicture(n).Empty()) << n;
    }
  }
  for (int n : numbers) {
    SCOPED_TRACE(n);
    const TBitmap picture = ButtonPicture(n);
    ASSERT_FALSE(picture.Empty());
    EXPECT_EQ(picture, ButtonPicture(n));  // the same picture every time
    EXPECT_NE(picture.Pixel(8, 8), clNone);
    EXPECT_EQ(picture.TransparentColor(), picture.Pixel(0, 15));  // see-through corner
    hashes.insert(picture.ContentHash());
  }
  // Equal sizes mean no two of the 14 pictures share a content hash.
  EXPECT_EQ(hashes.size(), numbers.size());
  // Numbering starts at 1, so 0 is empty, and so is one past the count.
  EXPECT_TRUE(ButtonPicture(0).Empty());
  EXPECT_TRUE(ButtonPicture(ButtonPictureCount() + 1).Empty());
}

// The fixture: a 5 x 5 bitmap, a 3 x 3 block of white in a transparent
// border, its centre pixel the case's colour. T transparent, W white, C the
// centre; in the disabled half F button face, H highlight, S shadow.
TBitmap Fixture(TColor centre) {
  // Fuchsia is the border and the transparent colour; fill stops at 4, so the white block covers 1
  // to 3.
  TBitmap b(5, 5, clFuchsia);
  b.FillRect(1, 1, 4, 4, clWhite);
  b.SetPixel(2, 2, centre);
  return b;
}

// The right half is the disabled picture. Only the centre pixel's letter differs between the
// cases: RGB(128, 128, 128) sums to 384 and keeps its letter, while RGB(127, 128, 128) sums to 383
// and turns to S. So a pixel counts as dark when its channel sum is below 384.
TEST(DisabledImage, DarkAndEdgePixelsBecomeTheEmbossedMask) {
  const struct {
    const char* name;
    TColor centre;
    std::vector<std::string> disabled;
  } cases[] = {
      // Every white pixel but the centre touches the transparent border.
      {"bright centre stays button face", clWhite, {"FFFFF", "FSSSF", "FSHSH", "FSSSH", "FFHHH"}},
      {"sum 384 is not dark", RGB(128, 128, 128), {"FFFFF", "FSSSF", "FSHSH", "FSSSH", "FFHHH"}},
      {"sum 383 is dark", RGB(127, 128, 128), {"FFFFF", "FSSSF", "FSSSH", "FSSSH", "FFHHH"}},
  };
  const std::map<char, TColor> colours = {
      {'F', ColorToRGB(clBtnFace)}, {'H', ColorToRGB(clBtnHighlight)}, {'S', ColorToRGB(clBtnShadow)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TBitmap original = Fixture(c.centre);
    const TBitmap result = MakeDisabledImage(original);
    // The result puts the original and the disabled picture side by side: twice as wide, same
    // height.
    ASSERT_EQ(result.Width(), 10);
    ASSERT_EQ(result.Height(), 5);
    EXPECT_EQ(result.TransparentColor(), clFuchsia);
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 5; ++x) {
        SCOPED_TRACE(::testing::Message() << "x " << x << " y " << y);
        // The left half is the original, copied pixel for pixel.
        EXPECT_EQ(result.Pixel(x, y), original.Pixel(x, y));
        EXPECT_EQ(result.Pixel(5 + x, y), colours.at(c.disabled[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]));
      }
    }
  }
  // An empty bitmap gives an empty result.
  EXPECT_TRUE(MakeDisabledImage(TBitmap()).Empty());
}

TEST(SpeedButton, SinglePictureGlyphGetsItsDisabledPicture) {
  TComponent owner(nullptr);
  auto* button = new TSpeedButton(&owner);
  // With no glyph there is nothing to make, so it returns false.
  EXPECT_FALSE(button->MakeDisabledGlyph());  // no glyph
  const TBitmap lookup = ButtonPicture(kLookupPicture);
  button->SetGlyph(lookup);
  // A single 16-wide glyph gets its disabled picture appended, making two parts in a 32-wide
  // glyph.
  ASSERT_TRUE(button->MakeDisabledGlyph());
  EXPECT_EQ(button->NumGlyphs(), 2);
  EXPECT_EQ(button->Glyph().Width(), 32);
  EXPECT_EQ(button->GlyphPart(0), lookup);
  TBitmap disabled = MakeDisabledImage(lookup);
  // Part 1's pixel (8, 8) matches pixel (16 + 8, 8) of MakeDisabledImage's output, the same point
  // in its right half.
  EXPECT_EQ(button->GlyphPart(1).Pixel(8, 8), disabled.Pixel(24, 8));
  EXPECT_TRUE(button->GlyphPart(2).Empty());
  // With two parts already there, it makes nothing more and the width stays 32.
  EXPECT_FALSE(button->MakeDisabledGlyph());  // two pictures already
  EXPECT_EQ(button->Glyph().Width(), 32);
}

}  // namespace platform::menutest
