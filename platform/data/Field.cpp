/*
 * Base class of every field: it registers the published properties, keeps the field's metadata and
 * moves values between the record and callers. Reads go through the data set's ReadField; writes
 * go through CheckFieldWritable and then WriteField. Typed subclasses change conversion by
 * overriding ConvertValue, ParseText, ValueToString and FormatText. Typed getters map a null value
 * to zero, false or empty and otherwise call virtual GetAs methods, which raise an access error
 * when a cast fails. CreateFieldOfType picks the class for a packet field type.
 */
#include "platform/data/Field.h"

#include "platform/core/FloatFormat.h"
#include "platform/core/Format.h"
#include "platform/data/BlobField.h"
#include "platform/data/BooleanField.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSetField.h"
#include "platform/data/DateTimeField.h"
#include "platform/core/UserTexts.h"
#include "platform/data/EditMask.h"
#include "platform/data/FloatField.h"
#include "platform/data/NumericField.h"
#include "platform/data/StringField.h"
#include "platform/component/ClassBuilder.h"

namespace platform {

const TClassInfo& TField::StaticClass() {
  static const TClassInfo info = TClassBuilder<TField>("TField", TComponent::StaticClass())
                                     .String("FieldName", &TField::FieldName, &TField::SetFieldName)
                                     .Enumeration("FieldKind", &TField::FieldKind, &TField::SetFieldKind)
                                     .Reference("DataSet", &TField::DataSet, &TField::SetDataSet)
                                     .String("DisplayLabel", &TField::DisplayLabel, &TField::SetDisplayLabel)
                                     .Integer("DisplayWidth", &TField::DisplayWidth, &TField::SetDisplayWidth)
                                     .Integer("Index", &TField::Index, &TField::SetIndex)
                                     .Integer("Size", &TField::Size, &TField::SetSize)
                                     .Boolean("Visible", &TField::Visible, &TField::SetVisible)
                                     .Default(true)
                                     .Boolean("ReadOnly", &TField::ReadOnly, &TField::SetReadOnly)
                                     .Default(false)
                                     .Boolean("Required", &TField::Required, &TField::SetRequired)
                                     .Default(false)
                                     .String("EditMask", &TField::EditMask, &TField::SetEditMask)
                                     .Event("OnChange", &TField::OnChange)
                                     .Event("OnGetText", &TField::OnGetText)
                                     .Event("OnSetText", &TField::OnSetText)
                                     .Event("OnValidate", &TField::OnValidate)
                                     .Build();
  return info;
}

TField::TField(TComponent* owner) : TComponent(owner) {}

TField::TField(TComponent* owner, TFieldType type) : TComponent(owner), dataType_(type) {}

TField::~TField() {
  // The field takes itself out of its data set's field list, so the set keeps no pointer to it.
  if (dataSet_) dataSet_->RemoveField(this);
}

void TField::SetDataSet(TDataSet* dataSet) {
  if (dataSet == dataSet_) return;
  // Both data sets are checked before anything changes, so moving a field while either one is open
  // fails and leaves the field where it was. Membership itself changes through RemoveField and
  // AddField.
  if (dataSet) dataSet->CheckInactive();
  if (dataSet_) {
    dataSet_->CheckInactive();
    dataSet_->RemoveField(this);
  }
  if (dataSet) dataSet->AddField(this);
}

TComponent* TField::GetParentComponent() const { return dataSet_; }

void TField::SetParentComponent(TComponent* parent) {
  // Parents that are not data sets are ignored.
  if (auto* ds = dynamic_cast<TDataSet*>(parent)) SetDataSet(ds);
}

void TField::SetFieldName(const AnsiString& name) {
  if (name == fieldName_) return;
  if (dataSet_) {
    dataSet_->CheckInactive();
    // Renaming is allowed only while the data set is inactive, and a name already used by another
    // field of the set is refused. A field without a data set takes any name.
    TField* other = dataSet_->FindField(name);
    if (other && other != this) DatabaseError("Duplicate field name '" + name + "'", dataSet_->Name());
  }
  fieldName_ = name;
  MarkChanged("FieldName");
}

void TField::SetFieldKind(TFieldKind kind) {
  if (kind == fieldKind_) return;
  if (dataSet_) dataSet_->CheckInactive();
  fieldKind_ = kind;
  MarkChanged("FieldKind");
}

int TField::FieldNo() const {
  // The 1-based slot of a data field in an open data set: slot 2 gives 3. Calculated or lookup
  // fields, closed or absent data sets and negative slots give 0.
  if (!dataSet_ || !dataSet_->Active() || fieldKind_ != TFieldKind::fkData || slot_ < 0) return 0;
  return slot_ + 1;
}

int TField::Index() const {
  if (!dataSet_) return -1;
  // Linear search of the data set's list. The result is -1 when the field has no data set or is
  // not in the list.
  const auto& list = dataSet_->FieldList();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] == this) return static_cast<int>(i);
  return -1;
}

void TField::SetIndex(int index) {
  if (dataSet_) dataSet_->MoveField(this, index);
}

void TField::SetSize(int size) {
  if (size == size_) return;
  if (dataSet_) dataSet_->CheckInactive();
  // Negative sizes are stored as 0.
  size_ = size < 0 ? 0 : size;
  MarkChanged("Size");
}

void TField::SetDisplayLabel(const AnsiString& label) {
  if (label == DisplayLabel()) return;
  // A label equal to the field name is kept as an empty string rather than as a copy of the name.
  displayLabel_ = label == fieldName_ ? AnsiString() : label;
  MarkChanged("DisplayLabel");
  if (dataSet_) dataSet_->NotifyLinks(TDataEvent::deLayoutChange);
}

void TField::SetDisplayWidth(int width) {
  if (ChangeProperty(displayWidth_, width, "DisplayWidth") && dataSet_)
    dataSet_->NotifyLinks(TDataEvent::deLayoutChange);
}

void TField::SetVisible(bool visible) {
  if (ChangeProperty(visible_, visible, "Visible") && dataSet_) dataSet_->NotifyLinks(TDataEvent::deLayoutChange);
}

void TField::SetReadOnly(bool readOnly) { ChangeProperty(readOnly_, readOnly, "ReadOnly"); }
void TField::SetRequired(bool required) { ChangeProperty(required_, required, "Required"); }
void TField::SetEditMask(const AnsiString& mask) { ChangeProperty(editMask_, mask, "EditMask"); }

bool TField::CanModify() const {
  // The field is writable only when it is not read-only, its data set allows changes and IsStored
  // is true. Nested data-set fields are never written this way.
  if (readOnly_ || !dataSet_ || !dataSet_->CanModify()) return false;
  return IsStored() && dataType_ != ftDataSet;
}

// --- values ---

const Variant& TField::Stored() const {
  static const Variant null = Null();
  // While validating_ points at a value, every read, the typed getters included, sees that value
  // instead of the record. A field without a data set reads a static Null.
  if (validating_) return *validating_;
  if (!dataSet_) return null;
  return dataSet_->ReadField(*this);
}

bool TField::IsNull() const { return VarIsEmptyOrNull(Stored()); }

Variant TField::AsVariant() const {
  const Variant& v = Stored();
  // Empty is reported as Null, so callers see one kind of missing value.
  return VarIsEmpty(v) ? Null() : v;
}

void TField::AccessError(const char* typeName) const {
  DatabaseError("Cannot access field '" + DisplayName() + "' as type " + typeName);
}

void TField::NotifyLayoutChange() {
  if (dataSet_) dataSet_->NotifyLinks(TDataEvent::deLayoutChange);
}

void TField::Write(const Variant& value) {
  if (!dataSet_) DatabaseError("Field '" + DisplayName() + "' has no dataset");
  // Writability is checked before conversion. Null and Empty skip ConvertValue and are stored as
  // Null. Other values are dereferenced first, and the subclass conversion may still refuse them.
  dataSet_->CheckFieldWritable(*this);
  Variant stored = VarIsEmptyOrNull(value) ? Null() : ConvertValue(value.Deref());
  dataSet_->WriteField(*this, stored);
}

void TField::SetAsVariant(const Variant& value) { Write(value); }

AnsiString TField::AsString() const {
  const Variant& v = Stored();
  return VarIsEmptyOrNull(v) ? AnsiString() : ValueToString(v);
}

void TField::SetAsString(const AnsiString& text) {
  if (!dataSet_) DatabaseError("Field '" + DisplayName() + "' has no dataset");
  dataSet_->CheckFieldWritable(*this);
  // Text goes through ParseText rather than Write, so in the base class an empty text stores Null,
  // while typed fields parse the text their own way.
  dataSet_->WriteField(*this, ParseText(text));
}

int TField::AsInteger() const {
  const Variant& v = Stored();
  // Null reads as 0 here; the other typed getters likewise read it as 0, false, an empty Currency
  // or day 0.
  return VarIsEmptyOrNull(v) ? 0 : GetAsInteger(v);
}
void TField::SetAsInteger(int value) { Write(Variant(value)); }

std::int64_t TField::AsLargeInt() const {
  const Variant& v = Stored();
  return VarIsEmptyOrNull(v) ? 0 : GetAsLargeInt(v);
}
void TField::SetAsLargeInt(std::int64_t value) { Write(Variant(static_cast<long long>(value))); }

double TField::AsFloat() const {
  const Variant& v = Stored();
  return VarIsEmptyOrNull(v) ? 0.0 : GetAsFloat(v);
}
void TField::SetAsFloat(double value) { Write(Variant(value)); }

Currency TField::AsCurrency() const {
  const Variant& v = Stored();
  return VarIsEmptyOrNull(v) ? Currency() : GetAsCurrency(v);
}
void TField::SetAsCurrency(Currency value) { Write(Variant(value)); }

bool TField::AsBoolean() const {
  const Variant& v = Stored();
  return VarIsEmptyOrNull(v) ? false : GetAsBoolean(v);
}
void TField::SetAsBoolean(bool value) { Write(Variant(value)); }

TDateTime TField::AsDateTime() const {
  const Variant& v = Stored();
  return VarIsEmptyOrNull(v) ? 0.0 : GetAsDateTime(v);
}
void TField::SetAsDateTime(TDateTime value) { Write(Variant::FromDateTime(value)); }

AnsiString TField::DisplayText() const {
  if (OnGetText) {
    AnsiString text;
    // OnGetText replaces the formatting entirely. Its last argument is true for display text and
    // false for edit text.
    OnGetText(const_cast<TField*>(this), text, true);
    return text;
  }
  return FormatText(Stored(), true);
}

AnsiString TField::Text() const {
  if (OnGetText) {
    AnsiString text;
    OnGetText(const_cast<TField*>(this), text, false);
    return text;
  }
  return FormatText(Stored(), false);
}

void TField::SetText(const AnsiString& text) {
  if (!dataSet_) DatabaseError("Field '" + DisplayName() + "' has no dataset");
  // A field with its own OnSetText reads the text itself and refuses it
  // with its own message.
  if (!editMask_.IsEmpty() && !OnSetText) {
    auto* client = dynamic_cast<TClientDataSet*>(dataSet_);
    if (client && client->ValidateWithMask()) {
      TEditMask mask(editMask_);
      if (!mask.IsBlank(text) && !mask.Fits(text))
        DatabaseError(UserText(usertext::kInvalidInput, {text, DisplayName()}));
    }
  }
  // Example: a string field of Size 10 refuses an 11-character text before OnSetText or
  // SetAsString runs.
  if (const int limit = TypedTextLimit(); limit > 0 && text.Length() > static_cast<std::size_t>(limit))
    DatabaseError(UserText(usertext::kTextTooLong, {DisplayName(), IntToStr(limit)}));
  if (OnSetText) OnSetText(this, text);
  else SetAsString(text);
}

int TField::TypedTextLimit() const {
  // A result of 0 means no limit. Only string types without OnSetText or an edit mask are limited,
  // and a Size of 0 leaves them unlimited too.
  if (OnSetText || !editMask_.IsEmpty()) return 0;
  if (DataType() != ftString && DataType() != ftFixedChar && DataType() != ftWideString) return 0;
  return Size() > 0 ? Size() : 0;
}

Variant TField::OldValue() const {
  if (!dataSet_) return Null();
  return dataSet_->OldFieldValue(*this);
}

void TField::FocusControl() {
  if (dataSet_) dataSet_->NotifyLinks(TDataEvent::deFocusControl, this);
}

// --- conversions ---

Variant TField::ConvertValue(const Variant& value) const { return value; }

Variant TField::ParseText(const AnsiString& text) const {
  // The base parse keeps any non-empty text as a string; typed fields override this.
  if (text.IsEmpty()) return Null();
  return ConvertValue(Variant(text));
}

AnsiString TField::ValueToString(const Variant& stored) const { return VarToStr(stored); }

AnsiString TField::FormatText(const Variant& stored, bool) const {
  return VarIsEmptyOrNull(stored) ? AnsiString() : ValueToString(stored);
}

void TField::DescribeTo(FieldMeta& meta) const {
  meta.name = fieldName_;
  meta.type = dataType_;
  // Size and flags are reset first, then only Required and ReadOnly are carried into the flags.
  meta.size = 0;
  meta.flags = 0;
  if (required_) meta.flags |= mfRequired;
  if (readOnly_) meta.flags |= mfReadOnly;
}

void TField::TakeMeta(const FieldMeta& meta, bool isDefault) {
  // Packet flags apply only when isDefault is set. They can only switch Required, ReadOnly and
  // hidden on, never off, so settings already made on the field are not cleared.
  if (!isDefault) return;
  if (meta.Has(mfRequired)) required_ = true;
  if (meta.Has(mfReadOnly)) readOnly_ = true;
  if (meta.Has(mfHidden)) visible_ = false;
}

int TField::GetAsInteger(const Variant& stored) const {
  try {
    return stored.AsInteger();
  } catch (const EVariantTypeCastError&) {
    // AccessError raises through DatabaseError, so a failed cast never returns past the catch. The
    // same holds for the other GetAs methods.
    AccessError("Integer");
  }
}

std::int64_t TField::GetAsLargeInt(const Variant& stored) const {
  try {
    return stored.AsInt64();
  } catch (const EVariantTypeCastError&) {
    AccessError("Largeint");
  }
}

double TField::GetAsFloat(const Variant& stored) const {
  try {
    return stored.AsDouble();
  } catch (const EVariantTypeCastError&) {
    AccessError("Float");
  }
}

Currency TField::GetAsCurrency(const Variant& stored) const {
  try {
    return stored.AsCurrency();
  } catch (const EVariantTypeCastError&) {
    AccessError("Currency");
  }
}

bool TField::GetAsBoolean(const Variant& stored) const {
  try {
    return stored.AsBool();
  } catch (const EVariantTypeCastError&) {
    AccessError("Boolean");
  }
}

TDateTime TField::GetAsDateTime(const Variant& stored) const {
  try {
    return stored.AsDateTime();
  } catch (const EVariantTypeCastError&) {
    AccessError("DateTime");
  }
}

TField* CreateFieldOfType(TFieldType type, TComponent* owner) {
  switch (type) {
    case ftString: return new TStringField(owner);
    // A fixed-length text field is a TStringField with FixedChar set. The three binary types share
    // TBlobField, which keeps the requested type.
    case ftFixedChar: {
      auto* f = new TStringField(owner);
      f->SetFixedChar(true);
      return f;
    }
    case ftSmallint: return new TSmallintField(owner);
    case ftInteger: return new TIntegerField(owner);
    case ftWord: return new TWordField(owner);
    case ftAutoInc: return new TAutoIncField(owner);
    case ftLargeint: return new TLargeintField(owner);
    case ftFloat: return new TFloatField(owner);
    case ftCurrency: return new TCurrencyField(owner);
    case ftBCD: return new TBCDField(owner);
    case ftBoolean: return new TBooleanField(owner);
    case ftDate: return new TDateField(owner);
    case ftTime: return new TTimeField(owner);
    case ftDateTime: return new TDateTimeField(owner);
    case ftMemo: return new TMemoField(owner);
    case ftBlob:
    case ftBytes:
    case ftVarBytes: return new TBlobField(owner, type);
    case ftDataSet: return new TDataSetField(owner);
    // Types with no class here, such as ftUnknown and ftWideString, give null, so callers must
    // check the result.
    default: return nullptr;
  }
}

PLATFORM_REGISTER_CLASS(TField);

}  // namespace platform
