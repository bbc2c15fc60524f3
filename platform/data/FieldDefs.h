// TFieldDef and TFieldDefs: the columns an in-memory client data set is
// created with (CreateDataSet), nested data sets included (ChildDefs of an
// ftDataSet definition).
#pragma once

#include <memory>
#include <vector>

#include "platform/core/AnsiString.h"
#include "platform/data/DataPacket.h"
#include "platform/data/DataTypes.h"
#include "platform/component/Collection.h"

namespace platform {

// Declared ahead so that TFieldDef can own its children through std::unique_ptr before TFieldDefs
// is complete.
class TFieldDefs;

class TFieldDef : public TCollectionItem {
  PLATFORM_CLASS(TFieldDef)

 public:
  explicit TFieldDef(TCollection* collection);
  // Declared here and defaulted in the .cpp, where TFieldDefs is complete, because std::unique_ptr
  // needs the complete type to delete childDefs_.
  ~TFieldDef() override;

  const AnsiString& Name() const { return name_; }
  void SetName(const AnsiString& name) { ChangeProperty(name_, name, "Name"); }
  TFieldType DataType() const { return dataType_; }
  void SetDataType(TFieldType type) { ChangeProperty(dataType_, type, "DataType"); }
  int Size() const { return size_; }
  void SetSize(int size) { ChangeProperty(size_, size, "Size"); }
  int Precision() const { return precision_; }
  void SetPrecision(int precision) { ChangeProperty(precision_, precision, "Precision"); }
  bool Required() const { return required_; }
  void SetRequired(bool required) { ChangeProperty(required_, required, "Required"); }
  // The columns of a nested data set.
  TFieldDefs& ChildDefs();
  const TFieldDefs& ChildDefs() const;

  AnsiString DisplayName() const override { return name_; }
  FieldMeta ToMeta() const;

 private:
  AnsiString name_;
  TFieldType dataType_ = ftUnknown;
  int size_ = 0;
  int precision_ = 0;
  bool required_ = false;
  // Null until ChildDefs() is first called on a non-const definition; owned by this definition and
  // freed with it.
  std::unique_ptr<TFieldDefs> childDefs_;
};

class TFieldDefs : public TCollectionOf<TFieldDef> {
  PLATFORM_CLASS(TFieldDefs)

 public:
  TFieldDefs() = default;
  // Appends a new definition whose precision stays 0 and which has no children; a name already
  // present is added again, and Find then returns the earlier one.
  TFieldDef* AddFieldDef(const AnsiString& name, TFieldType type, int size = 0, bool required = false);
  // nullptr when no definition has the name, compared without regard to case.
  TFieldDef* Find(const AnsiString& name) const;
  int IndexOf(const AnsiString& name) const;
  std::vector<FieldMeta> ToMetas() const;
};

}  // namespace platform
