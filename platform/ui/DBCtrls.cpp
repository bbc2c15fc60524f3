/*
 * Implements the data-aware edit, label and check box on top of their plain controls, each joined
 * to one field through a TFieldDataLink whose callbacks are set in the constructor and cleared in
 * the destructor. DataChange pulls the field's text into the control. UpdateData and Click push it
 * back through TField::SetText. Typing first asks link_.Edit to put the data set into edit, and a
 * refusal drops the key or the text.
 */
#include "platform/ui/DBCtrls.h"

#include "platform/data/EditMask.h"
#include "platform/component/ClassBuilder.h"

namespace platform {

// --- TDBEdit ---

const TClassInfo& TDBEdit::StaticClass() {
  static const TClassInfo info = TClassBuilder<TDBEdit>("TDBEdit", TEdit::StaticClass())
                                     .String("DataField", &TDBEdit::DataField, &TDBEdit::SetDataField)
                                     .Reference("DataSource", &TDBEdit::DataSource, &TDBEdit::SetDataSource)
                                     .Boolean("ReadOnly", &TDBEdit::ReadOnly, &TDBEdit::SetReadOnly)
                                     .Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TDBEdit);

TDBEdit::TDBEdit(TComponent* owner) : TEdit(owner) {
  // Each callback captures this, which is why every destructor here calls ClearCallbacks.
  link_.OnDataChange = [this] { DataChange(); };
  link_.OnActiveChange = [this] { ApplyReadOnly(); };
  link_.OnEditingChange = [this] { ApplyReadOnly(); };
  link_.OnUpdateData = [this] { UpdateData(); };
  link_.OnFocusControl = [this] {
    if (CanFocus()) SetFocus();
  };
  // Run once now so the read-only state and the text limit match the link before any field is set.
  ApplyReadOnly();
}

TDBEdit::~TDBEdit() {
  link_.ClearCallbacks();
}

void TDBEdit::SetDataSource(TDataSource* dataSource) {
  if (dataSource == link_.DataSource()) return;
  link_.SetDataSource(dataSource);
  MarkChanged("DataSource");
}

void TDBEdit::SetDataField(const AnsiString& name) {
  if (name == link_.FieldName()) return;
  link_.SetFieldName(name);
  MarkChanged("DataField");
  // A new field can change both CanModify and the field's text limit.
  ApplyReadOnly();
}

void TDBEdit::SetReadOnly(bool readOnly) {
  if (readOnly_ == readOnly) return;
  readOnly_ = readOnly;
  ApplyReadOnly();
}

void TDBEdit::ApplyReadOnly() {
  // readOnly_ keeps the asked-for value apart, so it survives the link's state changing back and
  // forth.
  TEdit::SetReadOnly(readOnly_ || !link_.CanModify());
  // The user sees the field's limit while typing instead of a refusal when
  // leaving the edit.
  TField* field = link_.Field();
  const int limit = field ? field->TypedTextLimit() : 0;
  // With a field limit of 10, a MaxLength of 0 or 20 becomes 10, while a MaxLength of 5 stays 5.
  if (limit > 0 && (MaxLength() == 0 || MaxLength() > limit)) {
    SetMaxLength(limit);
    limitFromField_ = true;
  } else if (limit == 0 && limitFromField_) {
    SetMaxLength(0);
    limitFromField_ = false;
  }
}

void TDBEdit::DataChange() {
  TField* field = link_.Field();
  AnsiString text;
  // Text is shown while focused and editing, DisplayText otherwise; with no field the edit is
  // emptied.
  if (field) text = focused_ && link_.Editing() ? field->Text() : field->DisplayText();
  TEdit::SetText(text);
  ApplyReadOnly();
}

void TDBEdit::UpdateData() {
  TField* field = link_.Field();
  if (!field) return;
  AnsiString text = Text();
  if (!field->EditMask().IsEmpty()) {
    // The edit shows no picture: a character for every position of the
    // picture, typed without its literals ("20260410"), is laid into it
    // ("2026/04/10"), as a masked edit would have placed them.
    TEditMask mask(field->EditMask());
    // The number of typeable positions is the picture's template with its literals stripped.
    const std::size_t positions = mask.StripLiterals(mask.Template()).Length();
    // Laying applies only to non-blank text that does not fit yet and has exactly one character
    // per position. The laid text is kept only if it fits; otherwise the raw text goes on for the
    // field to judge.
    if (!mask.IsBlank(text) && !mask.Fits(text) && text.Length() == positions) {
      const AnsiString laid = mask.Apply(text);
      if (mask.Fits(laid)) text = laid;
    }
  }
  // An exception from SetText propagates to the caller, which is DoExit when the edit is left.
  field->SetText(text);
}

void TDBEdit::NoteChange(const AnsiString& before) {
  if (Text() != before) link_.Modified();
}

bool TDBEdit::EnterText(const AnsiString& text) {
  // Short-circuit order means link_.Edit is not attempted on a read-only edit.
  if (TEdit::ReadOnly() || !link_.Edit()) return false;
  const AnsiString before = Text();
  const bool taken = TEdit::EnterText(text);
  NoteChange(before);
  return taken;
}

void TDBEdit::KeyPress(char& key) {
  const auto byte = static_cast<unsigned char>(key);
  // Backspace and every byte from space upward count as typing; other control keys pass through.
  const bool changesText = key == '\b' || byte >= 0x20;
  if (changesText && !TEdit::ReadOnly() && !link_.Edit()) {
    // Without AutoEdit a browsing record takes no typing.
    key = 0;
    return;
  }
  // A character the field's picture has no place for (a letter in a date)
  // is not typed.
  if (byte > 0x20 && byte < 0x80 && !TEdit::ReadOnly()) {
    if (TField* field = link_.Field(); field && !field->EditMask().IsEmpty()) {
      const char typed = key;
      if (!TEditMask(field->EditMask()).Admits(std::string_view(&typed, 1))) {
        key = 0;
        return;
      }
    }
  }
  const AnsiString before = Text();
  TEdit::KeyPress(key);
  NoteChange(before);
}

void TDBEdit::SetFocused(bool focused) {
  // The link is reset only on a real change of focus; DataChange reads focused_ to choose Text or
  // DisplayText.
  if (focused_ == focused) return;
  focused_ = focused;
  link_.Reset();
}

void TDBEdit::DoEnter() {
  SetFocused(true);
  TEdit::DoEnter();
}

void TDBEdit::DoExit() {
  // When UpdateRecord throws, focused_ stays true and the inherited DoExit (OnExit) is skipped.
  try {
    link_.UpdateRecord();
  } catch (...) {
    // The value was refused: the text stays, and so does the focus.
    if (CanFocus() && !Focused()) SetFocus();
    throw;
  }
  SetFocused(false);
  TEdit::DoExit();
}

// --- TDBText ---

const TClassInfo& TDBText::StaticClass() {
  static const TClassInfo info = TClassBuilder<TDBText>("TDBText", TLabel::StaticClass())
                                     .String("DataField", &TDBText::DataField, &TDBText::SetDataField)
                                     .Reference("DataSource", &TDBText::DataSource, &TDBText::SetDataSource)
                                     .Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TDBText);

TDBText::TDBText(TComponent* owner) : TLabel(owner) {
  // The label starts empty rather than with a default caption until a field supplies text.
  SetCaption("");
  link_.OnDataChange = [this] { DataChange(); };
}

TDBText::~TDBText() { link_.ClearCallbacks(); }

void TDBText::SetDataSource(TDataSource* dataSource) {
  if (dataSource == link_.DataSource()) return;
  link_.SetDataSource(dataSource);
  MarkChanged("DataSource");
}

void TDBText::SetDataField(const AnsiString& name) {
  if (name == link_.FieldName()) return;
  link_.SetFieldName(name);
  MarkChanged("DataField");
}

void TDBText::DataChange() {
  TField* field = link_.Field();
  SetCaption(field ? field->DisplayText() : AnsiString());
}

// --- TDBCheckBox ---

const TClassInfo& TDBCheckBox::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TDBCheckBox>("TDBCheckBox", TCheckBox::StaticClass())
          .String("DataField", &TDBCheckBox::DataField, &TDBCheckBox::SetDataField)
          .Reference("DataSource", &TDBCheckBox::DataSource, &TDBCheckBox::SetDataSource)
          .String("ValueChecked", &TDBCheckBox::ValueChecked, &TDBCheckBox::SetValueChecked)
          .String("ValueUnchecked", &TDBCheckBox::ValueUnchecked, &TDBCheckBox::SetValueUnchecked)
          .Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TDBCheckBox);

TDBCheckBox::TDBCheckBox(TComponent* owner) : TCheckBox(owner) {
  link_.OnDataChange = [this] { DataChange(); };
}

TDBCheckBox::~TDBCheckBox() { link_.ClearCallbacks(); }

void TDBCheckBox::SetDataSource(TDataSource* dataSource) {
  if (dataSource == link_.DataSource()) return;
  link_.SetDataSource(dataSource);
  MarkChanged("DataSource");
}

void TDBCheckBox::SetDataField(const AnsiString& name) {
  if (name == link_.FieldName()) return;
  link_.SetFieldName(name);
  MarkChanged("DataField");
}

void TDBCheckBox::SetValueChecked(const AnsiString& v) {
  // ChangeProperty answers false when the value is unchanged, so the box is redrawn only on a real
  // change.
  if (!ChangeProperty(valueChecked_, v, "ValueChecked")) return;
  DataChange();
}

void TDBCheckBox::SetValueUnchecked(const AnsiString& v) {
  if (!ChangeProperty(valueUnchecked_, v, "ValueUnchecked")) return;
  DataChange();
}

void TDBCheckBox::DataChange() {
  // drawing_ is set around SetState, so any DataChange reached during it returns at once.
  if (drawing_) return;
  TField* field = link_.Field();
  TCheckBoxState state = cbUnchecked;
  if (field) {
    const AnsiString text = field->Text();
    // Null is tested before the text, so null shows grayed even when its text matches a value.
    if (field->IsNull()) state = cbGrayed;
    else if (SameText(text, valueChecked_)) state = cbChecked;
    else if (SameText(text, valueUnchecked_)) state = cbUnchecked;
    else state = cbGrayed;
  }
  drawing_ = true;
  SetState(state);
  drawing_ = false;
}

void TDBCheckBox::Click() {
  TField* field = link_.Field();
  // Without a field, or when Edit is refused, nothing happens; the inherited Click is never
  // called.
  if (!field || !link_.Edit()) return;
  // A grayed or unchecked box writes ValueChecked, and a checked one writes ValueUnchecked.
  const bool check = State() != cbChecked;
  field->SetText(check ? valueChecked_ : valueUnchecked_);
}

}  // namespace platform
