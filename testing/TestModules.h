// Small data modules and a program-form stand-in for the tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "datamodules/BaseCD.h"
#include "datamodules/DataModuleSite.h"
#include "platform/data/ClientDataSet.h"
#include "platform/component/Component.h"

namespace kv::testing {

// What a data module asks of its program form, scripted.
class TTestSite : public platform::TComponent, public TDataModuleSite {
  PLATFORM_CLASS(TTestSite)

 public:
  explicit TTestSite(platform::TComponent* owner) : platform::TComponent(owner) {}

  TEditState State = esBrowse;
  bool RequiredAnswer = true;
  bool RecordChangedRaises = false;
  std::vector<std::string> Calls;

  TEditState SiteEditState() const override { return State; }
  bool SiteCheckRequired(platform::TDataSet* dataSet) override;
  void SiteRecordChanged(platform::TDataSet* dataSet) override;
  platform::AnsiString SiteUICodePage() const override { return "936"; }
  TCodeConverter* SiteConverter() const override { return nullptr; }
};

// A data module with an in-memory data set of one field per format family
// (cdsTest) and one with the system columns (cdsStamp), wired by name in
// its resource.
class TdmFormats : public TdmBase {
  PLATFORM_CLASS(TdmFormats)

 public:
  explicit TdmFormats(platform::TComponent* owner) : TdmBase(owner) {}

  platform::TClientDataSet* cdsTest = nullptr;
  platform::TClientDataSet* cdsStamp = nullptr;
  // What InitNewRecord saw and did.
  platform::AnsiString CreatorSeenByDefaults;
  platform::AnsiString FlagSeenByDefaults;
  void InitNewRecord() override;

 protected:
  void Loaded() override;
};

// The slip program's data module on the demo data: cdsMain on pvdMain,
// with a program default for new records.
class TdmSlip : public TdmBase {
  PLATFORM_CLASS(TdmSlip)

 public:
  explicit TdmSlip(platform::TComponent* owner) : TdmBase(owner) {}
  platform::AnsiString CreatorSeenByDefaults;
  void InitNewRecord() override;
};

}  // namespace kv::testing
