/*
 * Builds the phrase picker form and fills its list from the server's look-up rows of the phrase
 * table, showing the first cell of each row. Open stores the validator and reads once, with the
 * current text as the starting value; later reads come from filter edits and start from the top.
 * Key preview lets the form's key handlers move the list, pick or cancel while the filter box
 * keeps the focus. FormKeyDown and FormKeyPress share consumedChar_ to swallow the character of a
 * key that was already handled.
 */
#include "host/shell/PhrasePicker.h"

#include <algorithm>

#include "host/shell/FormBuilding.h"
#include "host/shell/HostTexts.h"
#include "host/shell/LookupWindow.h"
#include "platform/core/FloatFormat.h"
#include "platform/component/ClassBuilder.h"

namespace host {

using detail::Place;
using platform::AnsiString;
using platform::Variant;
using platform::Word;

const platform::TClassInfo& TPhrasePickerForm::StaticClass() {
  static const platform::TClassInfo info =
      platform::TClassBuilder<TPhrasePickerForm>("TPhrasePickerForm", platform::TForm::StaticClass()).Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TPhrasePickerForm);

TPhrasePickerForm::TPhrasePickerForm(platform::TComponent* owner) : TForm(owner) {
  SetName("PhrasePickerForm");
  SetCaption(HostText("Common phrases"));
  SetBounds(0, 0, 420, 380);
  // Keys reach FormKeyDown before the focused control, which is how the list moves while the user
  // types in the filter.
  SetKeyPreview(true);
  Place<platform::TLabel>(this, this, "lblFilter", 16, 20, 60, 20, HostText("Find"));
  edFilter = Place<platform::TEdit>(this, this, "edFilter", 80, 16, 324, 24);
  edFilter->SetTabStop(true);
  lbPhrases = Place<platform::TListBox>(this, this, "lbPhrases", 16, 52, 388, 240);
  lbPhrases->SetTabStop(true);
  lbPhrases->OnDblClick = platform::TNotifyEvent::Bind<&TPhrasePickerForm::lbPhrasesDblClick>(this);
  lblStatus = Place<platform::TLabel>(this, this, "lblStatus", 16, 300, 388, 20);
  btnOK = Place<platform::TButton>(this, this, "btnOK", 228, 330, 84, 28, HostText("OK"));
  btnOK->SetDefault(true);
  btnOK->SetTabStop(true);
  // OK has no modal result of its own; btnOKClick closes the form only once a phrase is chosen.
  btnOK->OnClick = platform::TNotifyEvent::Bind<&TPhrasePickerForm::btnOKClick>(this);
  btnCancel = Place<platform::TButton>(this, this, "btnCancel", 320, 330, 84, 28, HostText("Cancel"));
  btnCancel->SetCancel(true);
  btnCancel->SetTabStop(true);
  btnCancel->SetModalResult(platform::mrCancel);
  OnKeyDown = platform::TKeyEvent::Bind<&TPhrasePickerForm::FormKeyDown>(this);
  OnKeyPress = platform::TKeyPressEvent::Bind<&TPhrasePickerForm::FormKeyPress>(this);
  SetActiveControl(edFilter);
}

bool TPhrasePickerForm::Open(const Variant& validator, const AnsiString& currentText) {
  validator_ = validator;
  // On failure the status label already holds the server's text, and that text becomes the error.
  if (!Reload(platform::Trim(currentText))) {
    error_ = lblStatus->Caption();
    return false;
  }
  // The change handler is bound only after the first read succeeded, so filter edits reach the
  // server only once the validator is set and the list is filled.
  edFilter->OnChange = platform::TNotifyEvent::Bind<&TPhrasePickerForm::edFilterChange>(this);
  return true;
}

bool TPhrasePickerForm::Reload(const AnsiString& start) {
  AnsiString filter = platform::Trim(edFilter->Text());
  TLookupPage page = ReadLookupPage(validator_, kPhraseTable, kPhraseKind, start, filter);
  platform::TStringList items;
  // The list is replaced even when the read failed, using the page's rows as they came.
  for (const Variant& row : page.Rows) items.Add(RowCell(row, 0));
  lbPhrases->SetItems(items);
  if (!page.Ok) {
    lblStatus->SetCaption(page.Error);
    return false;
  }
  if (!page.Rows.empty()) {
    // The current text places the list where it would stand.
    lbPhrases->SetItemIndex(start.IsEmpty() ? 0 : page.StartRow);
  }
  if (page.Rows.empty())
    lblStatus->SetCaption(filter.IsEmpty() ? AnsiString("There are no common phrases yet.")
                                           : "No phrase contains \"" + filter + "\".");
  else if (static_cast<int>(page.Rows.size()) >= kLookupRowLimit)
    lblStatus->SetCaption("Only the first " + platform::IntToStr(static_cast<int>(page.Rows.size())) +
                          " phrases are shown; type more to narrow the list.");
  else
    lblStatus->SetCaption(platform::IntToStr(static_cast<int>(page.Rows.size())) +
                          (page.Rows.size() == 1 ? " phrase." : " phrases."));
  return true;
}

// A filter edit reads again without a starting value, so the first matching phrase becomes
// current.
void TPhrasePickerForm::edFilterChange(platform::TObject*) { Reload(AnsiString()); }

void TPhrasePickerForm::btnOKClick(platform::TObject*) {
  int index = lbPhrases->ItemIndex();
  // Without a current phrase the form stays open, and only the status line tells the user.
  if (index < 0 || index >= lbPhrases->Count()) {
    lblStatus->SetCaption("Choose a phrase first.");
    return;
  }
  result_ = lbPhrases->Items()->Strings(index);
  SetModalResult(platform::mrOk);
}

void TPhrasePickerForm::lbPhrasesDblClick(platform::TObject*) {
  // Picks only when an item is current.
  if (lbPhrases->ItemIndex() >= 0) btnOKClick(this);
}

void TPhrasePickerForm::FormKeyPress(platform::TObject*, char& key) {
  // Only the character directly after the key that set consumedChar_ is dropped; the mark is
  // cleared on every character.
  if (consumedChar_ && key == consumedChar_) key = 0;
  consumedChar_ = 0;
}

void TPhrasePickerForm::FormKeyDown(platform::TObject*, Word& key, platform::TShiftState shift) {
  using namespace platform;
  consumedChar_ = 0;
  const int count = lbPhrases->Count();
  const int index = lbPhrases->ItemIndex();
  const int page = 10;
  const bool inFilter = ActiveControl() == edFilter;
  // -2 means "no move", since -1 and other negative targets are real moves that the clamp below
  // turns into row 0.
  int to = -2;
  switch (key) {
    // With no current row, Up goes to the first row and PageDown goes to row 9, the end of a page
    // of 10.
    case VK_UP: to = index < 0 ? 0 : index - 1; break;
    case VK_DOWN: to = index + 1; break;
    case VK_PRIOR: to = index - page; break;
    case VK_NEXT: to = index < 0 ? page - 1 : index + page; break;
    case VK_HOME:
      // In the filter box, plain Home and End stay with the text cursor; with Ctrl, or outside the
      // box, they move the list.
      if (!inFilter || shift.Contains(ssCtrl)) to = 0;
      break;
    case VK_END:
      if (!inFilter || shift.Contains(ssCtrl)) to = count - 1;
      break;
    case VK_RETURN:
      // Enter on Cancel is left alone so that the button's own action runs.
      if (ActiveControl() == btnCancel) return;
      key = 0;
      // The Enter character that follows is swallowed by FormKeyPress, so it does not reach the
      // focused control.
      consumedChar_ = '\r';
      btnOKClick(this);
      return;
    case VK_ESCAPE:
      key = 0;
      SetModalResult(mrCancel);
      return;
    default: return;
  }
  if (to == -2) return;
  key = 0;
  // Targets are clamped to the list. At row 5 of 8, PageDown gives 15, shown as 7; at row 3,
  // PageUp gives -7, shown as 0. The key is taken even when the list is empty.
  if (count > 0) lbPhrases->SetItemIndex(std::clamp(to, 0, count - 1));
}

}  // namespace host
