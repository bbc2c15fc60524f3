/*
 * Implements a string field of a data set. FixedChar switches the data type between ftString and
 * ftFixedChar. Assigned and parsed values are turned into text and cut to the field's size in
 * bytes. Every typed getter reads through ValueToString, so fixed-length values lose their
 * trailing blanks before parsing. DescribeTo writes the size and fixed flag into packet metadata,
 * and TakeMeta takes a positive size back only for a default field.
 */
#include "platform/data/StringField.h"

#include "platform/core/DateTime.h"
#include "platform/core/FloatFormat.h"
#include "platform/data/DataPacket.h"
#include "platform/data/DatabaseError.h"
#include "platform/component/ClassBuilder.h"

namespace platform {

const TClassInfo& TStringField::StaticClass() {
  static const TClassInfo info = TClassBuilder<TStringField>("TStringField", TField::StaticClass())
                                     .Boolean("FixedChar", &TStringField::FixedChar, &TStringField::SetFixedChar)
                                     .Default(false)
                                     .Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TStringField);

// New fields start at 20 bytes; a size of 0 or less turns off the cut in ConvertValue.
TStringField::TStringField(TComponent* owner) : TField(owner, ftString) { SetSize(20); }

void TStringField::SetFixedChar(bool fixed) {
  // Assigning the current setting returns early, so no change is marked.
  if (fixed == FixedChar()) return;
  SetDataType(fixed ? ftFixedChar : ftString);
  MarkChanged("FixedChar");
}

Variant TStringField::ConvertValue(const Variant& value) const {
  AnsiString text;
  try {
    text = value.AsString();
  } catch (const EVariantTypeCastError&) {
    AccessError("String");
  }
  // Cut to the size in bytes, never inside a double-byte character.
  if (Size() > 0 && text.Length() > static_cast<std::size_t>(Size())) text = text.Truncated(static_cast<std::size_t>(Size()));
  return Variant(text);
}

// Text input gets the same conversion and cut as an assigned value.
Variant TStringField::ParseText(const AnsiString& text) const { return ConvertValue(Variant(text)); }

AnsiString TStringField::ValueToString(const Variant& stored) const {
  AnsiString text = stored.AsString();
  // Only fixed-length values are trimmed, and only on the right.
  return FixedChar() ? TrimRight(text) : text;
}

void TStringField::DescribeTo(FieldMeta& meta) const {
  TField::DescribeTo(meta);
  meta.size = Size();
  if (FixedChar()) meta.flags |= mfFixed;
}

void TStringField::TakeMeta(const FieldMeta& meta, bool isDefault) {
  TField::TakeMeta(meta, isDefault);
  // Otherwise the configured Size is kept, including when the metadata gives 0.
  if (isDefault && meta.size > 0) SetSize(meta.size);
}

int TStringField::GetAsInteger(const Variant& stored) const { return StrToInt(ValueToString(stored)); }

std::int64_t TStringField::GetAsLargeInt(const Variant& stored) const {
  std::int64_t v = 0;
  AnsiString text = ValueToString(stored);
  if (!TryStrToInt64(text, v)) throw EConvertError("'" + text + "' is not a valid integer value");
  return v;
}

double TStringField::GetAsFloat(const Variant& stored) const { return StrToFloat(ValueToString(stored)); }

Currency TStringField::GetAsCurrency(const Variant& stored) const {
  Currency c;
  AnsiString text = ValueToString(stored);
  // Only the currency and date getters trim both ends before parsing; the error text quotes the
  // value before trimming.
  if (!TryStrToCurr(Trim(text), c)) throw EConvertError("'" + text + "' is not a valid floating point value");
  return c;
}

bool TStringField::GetAsBoolean(const Variant& stored) const {
  AnsiString text = ValueToString(stored);
  if (text.IsEmpty()) return false;
  // Indexing is 1-based, so this is the first byte: "True", "yes" and "Y" give true, while
  // "false", "0" and "1" give false.
  char c = text[1];
  return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

TDateTime TStringField::GetAsDateTime(const Variant& stored) const {
  AnsiString text = ValueToString(stored);
  TDateTime d = 0;
  if (!TryStrToDate(Trim(text), d)) throw EConvertError("'" + text + "' is not a valid date");
  return d;
}

}  // namespace platform
