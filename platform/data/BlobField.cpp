/*
 * TBlobField keeps binary content as a Variant byte array, and TMemoField, derived from it, keeps
 * text as a string Variant. Each registers its class info with its base at static initialisation.
 * Assigned values pass through ConvertValue and typed-in text through ParseText; stored values
 * come back through ValueToString, FormatText and Bytes.
 */
#include "platform/data/BlobField.h"

#include "platform/data/DataSet.h"
#include "platform/data/DatabaseError.h"
#include "platform/component/ClassBuilder.h"

namespace platform {

const TClassInfo& TBlobField::StaticClass() {
  static const TClassInfo info = TClassBuilder<TBlobField>("TBlobField", TField::StaticClass()).Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TBlobField);

TBlobField::TBlobField(TComponent* owner) : TField(owner, ftBlob) {}
TBlobField::TBlobField(TComponent* owner, TFieldType type) : TField(owner, type) {}

std::string TBlobField::Bytes() const {
  const Variant& v = Stored();
  if (VarIsEmptyOrNull(v)) return std::string();
  // The array flag is masked off so only the element type is compared. Any other stored value is
  // read through its string bytes.
  if (VarIsArray(v) && (VarType(v) & varTypeMask) == varByte) return std::string(VarArrayBytes(v));
  return v.AsString().Bytes();
}

void TBlobField::SetBytes(std::string_view bytes) { SetAsVariant(VarByteArrayOf(bytes)); }

Variant TBlobField::ConvertValue(const Variant& value) const {
  if (VarIsArray(value) && (VarType(value) & varTypeMask) == varByte) return value;
  if (VarIsStr(value)) return VarByteArrayOf(value.AsString().View());
  // Values that are neither byte arrays nor strings go to AccessError under the name Blob.
  AccessError("Blob");
}

Variant TBlobField::ParseText(const AnsiString& text) const {
  // Empty text clears the field to Null; any other text is kept as its raw bytes, without
  // conversion.
  if (text.IsEmpty()) return Null();
  return VarByteArrayOf(text.View());
}

AnsiString TBlobField::ValueToString(const Variant& stored) const {
  if (VarIsArray(stored) && (VarType(stored) & varTypeMask) == varByte) return AnsiString::FromBytes(VarArrayBytes(stored));
  return VarToStr(stored);
}

AnsiString TBlobField::FormatText(const Variant& stored, bool) const {
  // The display flag is ignored; the placeholder's case shows only whether data is present.
  return VarIsEmptyOrNull(stored) ? AnsiString("(Blob)") : AnsiString("(BLOB)");
}

const TClassInfo& TMemoField::StaticClass() {
  static const TClassInfo info = TClassBuilder<TMemoField>("TMemoField", TBlobField::StaticClass()).Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TMemoField);

TMemoField::TMemoField(TComponent* owner) : TBlobField(owner, ftMemo) {}

// A byte array is read as text made of the same bytes. Anything else must convert to a string, or
// it goes to AccessError.
Variant TMemoField::ConvertValue(const Variant& value) const {
  if (VarIsArray(value) && (VarType(value) & varTypeMask) == varByte)
    return Variant(AnsiString::FromBytes(VarArrayBytes(value)));
  try {
    return Variant(value.AsString());
  } catch (const EVariantTypeCastError&) {
    AccessError("Memo");
  }
}

// Unlike the blob, empty text is kept as an empty string rather than Null.
Variant TMemoField::ParseText(const AnsiString& text) const { return Variant(text); }

AnsiString TMemoField::ValueToString(const Variant& stored) const { return stored.AsString(); }

AnsiString TMemoField::FormatText(const Variant& stored, bool display) const {
  if (display) return VarIsEmptyOrNull(stored) ? AnsiString("(Memo)") : AnsiString("(MEMO)");
  return VarIsEmptyOrNull(stored) ? AnsiString() : stored.AsString();
}

}  // namespace platform
