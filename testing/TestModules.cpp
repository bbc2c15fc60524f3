/*
 * Implements the scripted site and two test data modules. The site appends each required check and
 * record change to Calls, with the data set's name, then answers or raises as its flags say. The
 * modules record what their new-record hook saw.
 */
#include "testing/TestModules.h"

#include "platform/core/Exceptions.h"
#include "platform/data/Field.h"
#include "platform/component/ClassBuilder.h"

namespace kv::testing {

const platform::TClassInfo& TTestSite::StaticClass() {
  static const platform::TClassInfo info =
      platform::TClassBuilder<TTestSite>("TTestSite", platform::TComponent::StaticClass()).Build();
  return info;
}

bool TTestSite::SiteCheckRequired(platform::TDataSet* dataSet) {
  Calls.push_back("CheckRequired " + dataSet->Name().ToUtf8());
  return RequiredAnswer;
}

void TTestSite::SiteRecordChanged(platform::TDataSet* dataSet) {
  Calls.push_back("RecordChanged " + dataSet->Name().ToUtf8());
  // Raises only after logging, so the call shows in Calls even when it fails.
  if (RecordChangedRaises) throw platform::Exception("record counter failed");
}

const platform::TClassInfo& TdmFormats::StaticClass() {
  static const platform::TClassInfo info =
      platform::TClassBuilder<TdmFormats>("TdmFormats", TdmBase::StaticClass()).Build();
  return info;
}

void TdmFormats::Loaded() {
  TdmBase::Loaded();
  // Looked up once the resource has loaded; a missing component leaves its pointer null.
  cdsTest = dynamic_cast<platform::TClientDataSet*>(FindComponent("cdsTest"));
  cdsStamp = dynamic_cast<platform::TClientDataSet*>(FindComponent("cdsStamp"));
}

void TdmFormats::InitNewRecord() {
  // Acts only while cdsStamp is inserting; otherwise the Seen fields keep their earlier values.
  if (!cdsStamp || cdsStamp->State() != platform::TDataSetState::dsInsert) return;
  CreatorSeenByDefaults = cdsStamp->FieldByName("CREATOR").AsString();
  FlagSeenByDefaults = cdsStamp->FieldByName("FLAG").AsString();
  cdsStamp->FieldByName("NAME").SetAsString("new");
}

const platform::TClassInfo& TdmSlip::StaticClass() {
  static const platform::TClassInfo info = platform::TClassBuilder<TdmSlip>("TdmSlip", TdmBase::StaticClass()).Build();
  return info;
}

void TdmSlip::InitNewRecord() {
  CreatorSeenByDefaults = cdsMain->FieldByName("CREATOR").AsString();
  cdsMain->FieldByName("TE013").SetAsString("N");
}

}  // namespace kv::testing
