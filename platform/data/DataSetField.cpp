/*
 * Gives a field of kind ftDataSet whose value is a set of nested rows, with the nested column
 * metadata and the cursors bound to it. NestedDataSet hands out a client data set over those rows:
 * a non-clone TClientDataSet already among the bound cursors, otherwise one the field creates and
 * owns, opened only while the master data set is active. The field's value cannot be written and
 * shows as "(DATASET)" in text. The nested metadata travels with DescribeTo and TakeMeta, and when
 * the field is destroyed each bound cursor loses its master.
 */
#include "platform/data/DataSetField.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSet.h"
#include "platform/data/DatabaseError.h"
#include "platform/component/ClassBuilder.h"

namespace platform {

const TClassInfo& TDataSetField::StaticClass() {
  static const TClassInfo info = TClassBuilder<TDataSetField>("TDataSetField", TField::StaticClass()).Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TDataSetField);

TDataSetField::TDataSetField(TComponent* owner) : TField(owner, ftDataSet) {}

TDataSetField::~TDataSetField() {
  BeginDestroy();
  // The cursors on the nested rows lose their master.
  std::vector<TDataSet*> cursors = cursors_;
  for (TDataSet* c : cursors) c->DropMasterField();
  cursors_.clear();
}

TClientDataSet* TDataSetField::NestedDataSet() {
  // Clone bindings are skipped, so a clone is never handed out as the nested data set.
  for (TDataSet* c : cursors_)
    if (!c->cloneBinding_)
      if (auto* client = dynamic_cast<TClientDataSet*>(c)) {
        if (!client->Active() && DataSet() && DataSet()->Active()) client->Open();
        return client;
      }
  // The own data set is created once, owned by this field and bound to it, and is reused on later
  // calls.
  if (!own_) {
    own_ = new TClientDataSet(this);
    own_->SetDataSetField(this);
  }
  if (!own_->Active() && DataSet() && DataSet()->Active()) own_->Open();
  return own_;
}

const std::vector<FieldMeta>& TDataSetField::NestedFields() const { return nestedFields_; }

// Any write through this field raises, so the function never returns a value.
Variant TDataSetField::ConvertValue(const Variant&) const {
  DatabaseError("Field '" + DisplayName() + "' cannot be modified");
}

AnsiString TDataSetField::ValueToString(const Variant&) const { return AnsiString(); }

AnsiString TDataSetField::FormatText(const Variant&, bool) const { return "(DATASET)"; }

void TDataSetField::DescribeTo(FieldMeta& meta) const {
  TField::DescribeTo(meta);
  // The nested column list is copied into the metadata, so the layout of the nested rows survives
  // a describe and take round trip.
  meta.nested = nestedFields_;
}

void TDataSetField::TakeMeta(const FieldMeta& meta, bool isDefault) {
  TField::TakeMeta(meta, isDefault);
  nestedFields_ = meta.nested;
}

}  // namespace platform

