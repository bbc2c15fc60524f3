// TDBMemo: a memo that shows and writes one field (DBCtrls.h).
#include "platform/component/ClassBuilder.h"
#include "platform/ui/DBCtrls.h"

namespace platform {

// Built once, on first call, from TMemo's class info. It adds DataField, DataSource and ReadOnly
// as published properties; unlike the other data controls, ReadOnly gets no Default here.
const TClassInfo& TDBMemo::StaticClass() {
  static const TClassInfo info = TClassBuilder<TDBMemo>("TDBMemo", TMemo::StaticClass())
                                     .String("DataField", &TDBMemo::DataField, &TDBMemo::SetDataField)
                                     .Reference("DataSource", &TDBMemo::DataSource, &TDBMemo::SetDataSource)
                                     .Boolean("ReadOnly", &TDBMemo::ReadOnly, &TDBMemo::SetReadOnly)
                                     .Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TDBMemo);

// Active and editing changes of the link both recompute the read-only state. The final
// ApplyReadOnly makes a new memo match its link from the start.
TDBMemo::TDBMemo(TComponent* owner) : TMemo(owner) {
  link_.OnDataChange = [this] { DataChange(); };
  link_.OnActiveChange = [this] { ApplyReadOnly(); };
  link_.OnEditingChange = [this] { ApplyReadOnly(); };
  link_.OnUpdateData = [this] { UpdateData(); };
  link_.OnFocusControl = [this] {
    if (CanFocus()) SetFocus();
  };
  ApplyReadOnly();
}

// Clears the link's callbacks, so the link holds no lambdas that point into a memo being
// destroyed.
TDBMemo::~TDBMemo() {
  link_.ClearCallbacks();
}

void TDBMemo::SetDataSource(TDataSource* dataSource) {
  if (dataSource == link_.DataSource()) return;
  link_.SetDataSource(dataSource);
  MarkChanged("DataSource");
}

void TDBMemo::SetDataField(const AnsiString& name) {
  if (name == link_.FieldName()) return;
  link_.SetFieldName(name);
  MarkChanged("DataField");
  // Whether the field can be modified depends on which field is named, so the read-only state is
  // recomputed.
  ApplyReadOnly();
}

// readOnly_ is only the published wish; the state the memo actually uses is set by ApplyReadOnly.
void TDBMemo::SetReadOnly(bool readOnly) {
  if (readOnly_ == readOnly) return;
  readOnly_ = readOnly;
  ApplyReadOnly();
}

// The memo is read-only when either the published flag is set or the link cannot modify. For
// example, readOnly_ false on a read-only field still gives a read-only memo.
void TDBMemo::ApplyReadOnly() { TMemo::SetReadOnly(readOnly_ || !link_.CanModify()); }

void TDBMemo::DataChange() {
  TField* field = link_.Field();
  // A memo shows the edit text: a memo field's display text is only
  // "(MEMO)".
  SetText(field && !field->IsNull() ? field->Text() : AnsiString());
  // A field change can change whether the field is modifiable, so the read-only state is refreshed
  // after the text.
  ApplyReadOnly();
}

void TDBMemo::UpdateData() {
  // Writes the whole memo text back as the field's edit text.
  if (TField* field = link_.Field()) field->SetText(Text());
}

bool TDBMemo::EnterText(const AnsiString& text) {
  // Fails when read-only or when the record cannot be put into editing.
  if (TMemo::ReadOnly() || !link_.Edit()) return false;
  const AnsiString before = Text();
  const bool taken = TMemo::EnterText(text);
  // Only a real change marks the record modified; entering the same text leaves it clean.
  if (Text() != before) link_.Modified();
  return taken;
}

void TDBMemo::KeyPress(char& key) {
  const auto byte = static_cast<unsigned char>(key);
  // These keys alter the text; other control characters are passed on untouched.
  const bool changesText = key == '\b' || byte >= 0x20 || (key == '\r' && WantReturns()) ||
                           (key == '\t' && WantTabs());
  if (changesText && !TMemo::ReadOnly() && !link_.Edit()) {
    // Without AutoEdit a browsing record takes no typing.
    key = 0;
    return;
  }
  const AnsiString before = Text();
  TMemo::KeyPress(key);
  if (Text() != before) link_.Modified();
}

// The record is posted before TMemo's exit handling. On a refusal, the exception is rethrown and
// TMemo::DoExit is skipped.
void TDBMemo::DoExit() {
  try {
    link_.UpdateRecord();
  } catch (...) {
    // The value was refused: the text stays, and so does the focus.
    if (CanFocus() && !Focused()) SetFocus();
    throw;
  }
  TMemo::DoExit();
}

}  // namespace platform
