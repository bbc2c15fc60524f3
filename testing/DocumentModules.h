// The single-table and master/detail data modules on the demo company,
// and a program-form stand-in that answers what they ask of their form.
#pragma once

#include <map>
#include <string>

#include "testing/TestModules.h"
#include "datamodules/DoubleCD.h"

namespace kv::testing {

// The slip program (PALTE) as a single-table program.
class TdmSlipSingle : public TdmSingle {
  PLATFORM_CLASS(TdmSlipSingle)

 public:
  explicit TdmSlipSingle(platform::TComponent* owner) : TdmSingle(owner) {}
};

// The numbered document program (DOCTH with its rows DOCTD).
class TdmDocument : public TdmDouble {
  PLATFORM_CLASS(TdmDocument)

 public:
  explicit TdmDocument(platform::TComponent* owner) : TdmDouble(owner) {}
};

// A program form for the single-table and master/detail data modules.
class TDocumentSite : public TTestSite, public TSingleModuleSite, public TDoubleModuleSite {
 public:
  explicit TDocumentSite(platform::TComponent* owner) : TTestSite(owner) {}

  bool SortAllowed = true;
  bool DetailSortAllowed = true;
  bool Selected = false;
  bool BrowseShown = true;
  bool DetailVisible = false;
  platform::AnsiString CarriedDetail;
  std::map<int, std::string> Status;  // panel -> text (UTF-8)

  bool SiteColumnSortAllowed() const override { return SortAllowed; }
  bool SiteRowSelected(platform::TDataSet*) const override { return Selected; }
  bool SiteDetailColumnSortAllowed() const override { return DetailSortAllowed; }
  platform::AnsiString SiteCarriedDetailFields() const override { return CarriedDetail; }
  bool SiteBrowsePageShown() const override { return BrowseShown; }
  bool SiteDetailPagesVisible() const override { return DetailVisible; }
  void SiteStatusText(int panel, const platform::AnsiString& text) override { Status[panel] = text.ToUtf8(); }
  void SiteHeaderPosted() override { Calls.push_back("HeaderPosted"); }
};

}  // namespace kv::testing
