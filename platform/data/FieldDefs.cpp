/*
 * Implements the column definitions that an in-memory client data set is created from. Each
 * TFieldDef holds a name, type, size, precision and required flag, and is registered through the
 * class builder as published properties. ToMeta turns one definition into the FieldMeta of the
 * data packet, and TFieldDefs::ToMetas converts every definition in collection order. An ftDataSet
 * definition recurses into its child definitions, so nested columns travel inside the parent's
 * meta. Name lookups ignore case and take the first match.
 */
#include "platform/data/FieldDefs.h"

#include "platform/component/ClassBuilder.h"

namespace platform {

const TClassInfo& TFieldDef::StaticClass() {
  // Registers the five settings as published properties, each with its getter and setter;
  // ChildDefs is not among them.
  static const TClassInfo info = TClassBuilder<TFieldDef>("TFieldDef", TCollectionItem::StaticClass())
                                     .String("Name", &TFieldDef::Name, &TFieldDef::SetName)
                                     .Enumeration("DataType", &TFieldDef::DataType, &TFieldDef::SetDataType)
                                     .Integer("Size", &TFieldDef::Size, &TFieldDef::SetSize)
                                     .Integer("Precision", &TFieldDef::Precision, &TFieldDef::SetPrecision)
                                     .Boolean("Required", &TFieldDef::Required, &TFieldDef::SetRequired)
                                     .Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TFieldDef);

TFieldDef::TFieldDef(TCollection* collection) : TCollectionItem(collection) {}
TFieldDef::~TFieldDef() = default;

TFieldDefs& TFieldDef::ChildDefs() {
  // Children are created on the first non-const access, so a definition that never had nested
  // columns carries no collection.
  if (!childDefs_) childDefs_ = std::make_unique<TFieldDefs>();
  return *childDefs_;
}

const TFieldDefs& TFieldDef::ChildDefs() const {
  // The const overload never allocates: without children it returns one shared empty collection,
  // which lets the const ToMeta ask any definition for its children.
  static const TFieldDefs none;
  return childDefs_ ? *childDefs_ : none;
}

FieldMeta TFieldDef::ToMeta() const {
  FieldMeta meta;
  meta.name = name_;
  meta.type = dataType_;
  meta.size = size_;
  meta.precision = precision_;
  if (required_) meta.flags |= mfRequired;
  // A fixed-length text column is marked by a flag as well as by its type.
  if (dataType_ == ftFixedChar) meta.flags |= mfFixed;
  if (dataType_ == ftDataSet) meta.nested = ChildDefs().ToMetas();
  return meta;
}

const TClassInfo& TFieldDefs::StaticClass() {
  static const TClassInfo info = TClassBuilder<TFieldDefs>("TFieldDefs", TCollection::StaticClass()).Build();
  return info;
}

TFieldDef* TFieldDefs::AddFieldDef(const AnsiString& name, TFieldType type, int size, bool required) {
  TFieldDef* def = Add();
  def->SetName(name);
  def->SetDataType(type);
  def->SetSize(size);
  def->SetRequired(required);
  return def;
}

TFieldDef* TFieldDefs::Find(const AnsiString& name) const {
  int i = IndexOf(name);
  return i < 0 ? nullptr : Items(i);
}

int TFieldDefs::IndexOf(const AnsiString& name) const {
  // A linear scan with SameText, so "Name" and "NAME" are equal; with duplicate names the lowest
  // index wins.
  for (int i = 0; i < Count(); ++i)
    if (SameText(Items(i)->Name(), name)) return i;
  return -1;
}

std::vector<FieldMeta> TFieldDefs::ToMetas() const {
  std::vector<FieldMeta> metas;
  for (int i = 0; i < Count(); ++i) metas.push_back(Items(i)->ToMeta());
  return metas;
}

}  // namespace platform
