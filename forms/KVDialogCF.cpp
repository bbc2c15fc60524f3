/*
 * Serves as the base for dialogs owned by a TfrmRadical form. On create it copies that form's
 * Brokers, date format type and separator, then converts its texts. F2 to F4 reach the virtual
 * F2Key, F3Key and F4Key either from key-down or from custom window messages that carry a control
 * handle. Enter moves focus to the next control. The date helpers build an empty template and run
 * the broker's date picker. The lookup and validation helpers call broker windows and spread the
 * returned arrays over a list of controls. When the owner is not a TfrmRadical, Brokers stays
 * unset, and every helper that uses it checks it first.
 */
#include "forms/KVDialogCF.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "controls/KvcEdit.h"
#include "forms/RadicalCF.h"
#include "lang/CodeConverter.h"
#include "platform/core/DateTime.h"
#include "platform/core/VarArray.h"
#include "platform/data/DataSource.h"
#include "platform/ui/Application.h"
#include "platform/component/ClassBuilder.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/component/FormResource.h"
#include "platform/ui/Grids.h"
#include "platform/ui/StdCtrls.h"
#include "util/LibStrs.h"

namespace kv {

using platform::AnsiString;
using platform::TControl;
using platform::TObject;
using platform::TWinControl;
using platform::Variant;
using platform::Word;

const platform::TClassInfo& TfrmKVDialog::StaticClass() {
  // Built once on the first call. It registers only the two key handlers, chained under TKvForm's
  // class info.
  static const platform::TClassInfo info = platform::TClassBuilder<TfrmKVDialog>("TfrmKVDialog", TKvForm::StaticClass())
                                               .PUBLISHED_HANDLER(TfrmKVDialog, FormKeyDown)
                                               .PUBLISHED_HANDLER(TfrmKVDialog, FormKeyPress)
                                               .Build();
  return info;
}
PLATFORM_FORM_RESOURCE(TfrmKVDialog);

TfrmKVDialog::TfrmKVDialog(platform::TComponent* owner) : TKvForm(owner) {}

TfrmKVDialog::~TfrmKVDialog() = default;

// --- create and show ---

void TfrmKVDialog::FormCreate(TObject* sender) {
  TKvForm::FormCreate(sender);
  // For any other owner the dialog keeps its default date settings and no Brokers.
  auto* form = dynamic_cast<TfrmRadical*>(Owner());
  if (form) {
    Brokers = form->Brokers;
    DateFormatType = form->DateFormatType;
    DateSeparator = form->DateSeparator;
  }
  if (KvConverter) KvConverter->ConvertForm(this, true);
  // After the conversion: the form's caption is shown as it is already.
  if (form) SetCaption(form->Caption());
}

void TfrmKVDialog::FormShow(TObject* sender) {
  TKvForm::FormShow(sender);
  // The combo texts are refreshed only when the converter runs in a non-zero UI mode or a non-zero
  // DB mode.
  if (KvConverter && (KvConverter->UIMode() != 0 || KvConverter->DBMode() != 0)) RefreshComboTexts();
}

void TfrmKVDialog::RefreshComboTexts() {
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* combo = dynamic_cast<platform::TDBComboBox*>(Components(i));
    // Skips components that are not data-bound combo boxes, and bound ones that lack a data set or
    // a field name.
    if (!combo || !combo->DataSource() || !combo->DataSource()->DataSet() || combo->DataField().IsEmpty()) continue;
    try {
      const int index = combo->ItemIndex();
      // An index of -1 means no item matches, and the text is left as it is. An exception is
      // caught per box, so one failing combo does not stop the loop.
      if (index >= 0) combo->SetText(combo->DisplayItem(index));
    } catch (const std::exception&) {
      // The box keeps what it shows.
    }
  }
}

// --- keys ---

namespace {

bool InGrid(const TControl* control) {
  // Walks up the parent chain, so a control placed inside a grid counts as being in the grid.
  for (const TControl* c = control; c; c = c->Parent())
    if (dynamic_cast<const platform::TDBGrid*>(c) || dynamic_cast<const platform::TStringGrid*>(c)) return true;
  return false;
}

}  // namespace

void TfrmKVDialog::F2Key(Word& key, TWinControl* control) {
  // The base action only focuses the control, and a null or unfocusable control is ignored.
  if (control && control->CanFocus()) control->SetFocus();
}
// The call names the base version explicitly, so a subclass that overrides F2Key does not change
// what F3 and F4 do unless it overrides those too.
void TfrmKVDialog::F3Key(Word& key, TWinControl* control) { TfrmKVDialog::F2Key(key, control); }
void TfrmKVDialog::F4Key(Word& key, TWinControl* control) { TfrmKVDialog::F2Key(key, control); }

void TfrmKVDialog::RunFKey(Word keyCode, TWinControl* control) {
  // A local copy of the key, so an override that changes the key has no effect on the caller.
  Word key = keyCode;
  switch (keyCode) {
    case VK_F2: F2Key(key, control); break;
    case VK_F3: F3Key(key, control); break;
    case VK_F4: F4Key(key, control); break;
    default: break;
  }
}

void TfrmKVDialog::FormKeyDown(TObject* sender, Word& key, platform::TShiftState shift) {
  switch (key) {
    // Each F-key goes to the control that is focused at that moment.
    case VK_F2: F2Key(key, ActiveControl()); return;
    case VK_F3: F3Key(key, ActiveControl()); return;
    case VK_F4: F4Key(key, ActiveControl()); return;
    default: return;
  }
}

void TfrmKVDialog::FormKeyPress(TObject* sender, char& key) {
  if (key != '\r') return;
  TWinControl* control = ActiveControl();
  // A grid keeps Enter; so does a control that takes it as input (a memo).
  if (!control || InGrid(control) || control->WantsKey(platform::VK_RETURN, {})) return;
  // Enter is cleared before focus moves, so the control does not also act on it. SelectNext moves
  // forward, through tab stops only.
  key = 0;
  SelectNext(control, true, true);
}

void TfrmKVDialog::WndProc(platform::TMessage& message) {
  Word keyCode = 0;
  switch (message.Msg) {
    case WM_KVF2KEY: keyCode = VK_F2; break;
    case WM_KVF3KEY: keyCode = VK_F3; break;
    case WM_KVF4KEY: keyCode = VK_F4; break;
    default: TKvForm::WndProc(message); return;
  }
  // LParam carries a window handle, and zero means no control. In that case RunFKey gets null,
  // which the base F2Key ignores.
  TWinControl* control =
      message.LParam ? platform::Application().FindControl(static_cast<platform::THandle>(message.LParam)) : nullptr;
  // The control went away while the request waited: nothing to do.
  if (message.LParam && !control) return;
  RunFKey(keyCode, control);
}

// --- dates ---

AnsiString TfrmKVDialog::BlankDateText() const {
  // The year is 2 wide for type 4, 3 wide for type 5, and 4 wide for any other type. Only the
  // first character of the separator is used. For example, type 1 with "-" gives 4 spaces, "-", 2
  // spaces, "-", 2 spaces. Types 2 and 3 put the year last.
  const AnsiString year(static_cast<std::size_t>(DateFormatType == 4 ? 2 : DateFormatType == 5 ? 3 : 4), ' ');
  const AnsiString part(std::size_t{2}, ' ');
  const AnsiString s = DateSeparator.IsEmpty() ? AnsiString() : DateSeparator.SubString(1, 1);
  if (DateFormatType == 2 || DateFormatType == 3) return part + s + part + s + year;
  return year + s + part + s + part;
}

void TfrmKVDialog::PickDateInto(platform::TEdit* edit) {
  if (!edit || !Brokers) return;
  // The edit shows its date in the display type; a stored "YYYYMMDD" is
  // taken as well.
  const AnsiString text = platform::Trim(edit->Text());
  // A value of 0 means nothing has been found yet. The text is tried first in the display type,
  // then as raw YYYYMMDD, and today is the last fallback.
  platform::TDateTime start = 0;
  const AnsiString typed = TextToYmd(text, DateFormatType, DateSeparator);
  if (typed != "0" && IsValidYmd(typed)) start = YmdToDate(typed);
  if (start == 0) start = YmdToDate(text);
  if (start == 0) start = platform::Date();
  // The picker gets a flag that is true for format types above 3, plus the start date as yyyymmdd.
  // An answer that does not read as YYYYMMDD leaves the edit unchanged.
  const AnsiString answer = Brokers->PickDate(DateFormatType > 3, platform::FormatDateTime("yyyymmdd", start));
  const platform::TDateTime chosen = YmdToDate(platform::Trim(answer));
  if (chosen != 0) edit->SetText(DateToText(DateFormatType, DateSeparator, chosen));
}

// --- look-ups and validation ---

namespace {

// Gives a control a value from an answer: edits their text, labels their
// caption.
void FillControl(TControl* control, const Variant& value) {
  if (!control) return;
  const AnsiString text = platform::VarToStr(value);
  // Controls that are neither edits nor labels are left untouched.
  if (auto* edit = dynamic_cast<platform::TEdit*>(control)) edit->SetText(text);
  else if (auto* label = dynamic_cast<platform::TLabel*>(control)) label->SetCaption(text);
}

// Element i of a one-dimensional array counted from its low bound; Empty
// beyond it.
bool ElementAt(const Variant& array, int i, Variant& value) {
  if (!platform::VarIsArray(array)) return false;
  // The index counts from the low bound. With a low bound of 1, i = 0 reads element 1. A
  // non-array, a negative i, or an i past the high bound gives false.
  const int low = platform::VarArrayLowBound(array, 1);
  if (i < 0 || low + i > platform::VarArrayHighBound(array, 1)) return false;
  value = array.GetElement({low + i});
  return true;
}

}  // namespace

bool TfrmKVDialog::LookupIntoControls(std::span<TControl* const> controls, int count, const Variant& parameters,
                                      const AnsiString& table, const AnsiString& checkCode) {
  if (!Brokers || controls.empty() || !controls[0]) return false;
  Variant result;
  // The first control's current text is passed to the look-up window as its starting text.
  Variant rows = Brokers->ShowF2Window(Variant(table), Variant(checkCode), result, "", "", "", Handle(), "", false,
                                       false, controls[0]->Text(), parameters);
  if (KvConverter) rows = KvConverter->ToUI(rows);
  Variant row;
  // Only the first row of the answer is used, and it must itself be an array. An empty or
  // cancelled answer gives false without touching any control.
  if (!ElementAt(rows, 0, row) || !platform::VarIsArray(row)) return false;
  // Element i goes to controls[i], starting with controls[0]. For example, with count 3 and two
  // controls, elements 0 and 1 fill both of them.
  const int n = std::min<int>(count, static_cast<int>(controls.size()));
  for (int i = 0; i < n; ++i) {
    Variant value;
    if (ElementAt(row, i, value)) FillControl(controls[i], value);
  }
  return true;
}

bool TfrmKVDialog::LookupIntoEdit(platform::TEdit* edit, const AnsiString& table, const Variant& parameters,
                                  const AnsiString& checkCode) {
  TControl* const controls[] = {edit};
  return LookupIntoControls(controls, 1, parameters, table, checkCode);
}

AnsiString TfrmKVDialog::CaptionOf(const TControl* control) const {
  if (!control) return AnsiString();
  // The labelled controls publish their label's text as Caption; any other
  // control's Caption is its own text.
  if (auto* edit = dynamic_cast<const TKvDBEdit*>(control)) return edit->Caption();
  if (auto* combo = dynamic_cast<const TKvDBComboBox*>(control)) return combo->Caption();
  if (auto* combo = dynamic_cast<const TKvComboBox*>(control)) return combo->Caption();
  // A label stands among its control's siblings; search the whole dialog.
  std::vector<const TWinControl*> parents{this};
  while (!parents.empty()) {
    const TWinControl* parent = parents.back();
    parents.pop_back();
    for (int i = 0; i < parent->ControlCount(); ++i) {
      const TControl* child = parent->Controls(i);
      if (auto* label = dynamic_cast<const platform::TLabel*>(child); label && label->FocusControl() == control)
        return label->Caption();
      if (auto* inner = dynamic_cast<const TWinControl*>(child)) parents.push_back(inner);
    }
  }
  return AnsiString();
}

bool TfrmKVDialog::ValidateEdit(std::span<TControl* const> controls, int count, const AnsiString& severity,
                                const Variant& parameters, const AnsiString& table, const AnsiString& checkCode) {
  auto* edit = controls.empty() ? nullptr : dynamic_cast<platform::TEdit*>(controls[0]);
  assert(edit && "ValidateEdit checks an edit");
  if (!edit) return false;
  // An empty edit counts as valid, and no look-up is made.
  if (edit->Text().IsEmpty()) return true;
  Variant keys = parameters;
  if (platform::VarIsEmptyOrNull(keys) || (platform::VarIsStr(keys) && platform::Trim(platform::VarToStr(keys)).IsEmpty()))
    keys = Variant(edit->Text());
  Variant answer;
  // With no Brokers the value counts as not found, but no message can be shown.
  const bool found = Brokers && Brokers->ValidateValue(table, checkCode, keys, answer);
  if (!found) {
    // Severity is not case-sensitive. "E" shows an error and refocuses the edit, "W" only warns,
    // and any other value stays silent. All three return false.
    const AnsiString kind = platform::UpperCase(severity);
    if (kind == "E") {
      if (Brokers) Brokers->ShowMessageCode("E", "000001", {CaptionOf(edit)});
      if (edit->CanFocus()) edit->SetFocus();
    } else if (kind == "W") {
      if (Brokers) Brokers->ShowMessageCode("W", "000004", {CaptionOf(edit)});
    }
    return false;
  }
  if (KvConverter) answer = KvConverter->ToUI(answer);
  // Answer element i goes to controls[i + 1], so the edit itself is never overwritten. For
  // example, with count 3 and three controls, n is 2, and elements 0 and 1 fill controls[1] and
  // controls[2].
  const int n = std::min<int>(count, static_cast<int>(controls.size()) - 1);
  for (int i = 0; i < n; ++i) {
    Variant value;
    if (ElementAt(answer, i, value)) FillControl(controls[i + 1], value);
  }
  return true;
}

}  // namespace kv
