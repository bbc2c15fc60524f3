/*
 * TBooleanField stores a Variant bool and uses its DisplayValues, a "true;false" pair, both to
 * show values and to read text back into them.
 */
#include "platform/data/BooleanField.h"

#include "platform/data/DataSet.h"
#include "platform/data/DatabaseError.h"
#include "platform/component/ClassBuilder.h"

namespace platform {

const TClassInfo& TBooleanField::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TBooleanField>("TBooleanField", TField::StaticClass())
          .String("DisplayValues", &TBooleanField::DisplayValues, &TBooleanField::SetDisplayValues)
          .Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TBooleanField);

TBooleanField::TBooleanField(TComponent* owner) : TField(owner, ftBoolean) {}

// Pos is one-based and 0 when absent. "Yes;No" gives semicolon 4, true text "Yes" and false text
// "No", while "Y" alone leaves the false text empty. Nothing is stored until the check passes, so
// ";" raises and keeps the old pair.
void TBooleanField::SetDisplayValues(const AnsiString& values) {
  std::size_t semicolon = values.Pos(";");
  AnsiString t = semicolon ? values.SubString(1, semicolon - 1) : values;
  AnsiString f = semicolon ? values.Mid(semicolon + 1) : AnsiString();
  if (t.IsEmpty() && f.IsEmpty()) DatabaseError("'" + values + "' is not a valid boolean display value");
  displayValues_ = values;
  trueText_ = t;
  falseText_ = f;
  MarkChanged("DisplayValues");
  NotifyLayoutChange();
}

Variant TBooleanField::ConvertValue(const Variant& value) const {
  // Strings go through ParseText and so follow the display texts.
  if (VarIsStr(value)) return ParseText(value.AsString());
  try {
    return Variant(value.AsBool());
  } catch (const EVariantTypeCastError&) {
    AccessError("Boolean");
  }
}

Variant TBooleanField::ParseText(const AnsiString& text) const {
  if (text.IsEmpty()) return Null();
  // A text the display text begins with (ASCII case ignored).
  auto begins = [&text](const AnsiString& word) { return !word.IsEmpty() && SameText(word.SubString(1, text.Length()), text); };
  // Each word is cut to the text's length before comparing, so "n" matches "No" but "Yess" does
  // not match "Yes". The false text is tried first, so a prefix both texts share reads as false.
  if (begins(falseText_)) return Variant(false);
  if (begins(trueText_)) return Variant(true);
  DatabaseError("'" + text + "' is not a valid boolean value for field '" + DisplayName() + "'");
}

AnsiString TBooleanField::ValueToString(const Variant& stored) const { return stored.AsBool() ? trueText_ : falseText_; }

int TBooleanField::GetAsInteger(const Variant& stored) const { return stored.AsBool() ? 1 : 0; }
double TBooleanField::GetAsFloat(const Variant& stored) const { return stored.AsBool() ? 1 : 0; }

}  // namespace platform
