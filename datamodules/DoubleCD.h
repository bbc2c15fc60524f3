// TdmDouble: the data module of a document program, a header record in
// cdsMain and its detail rows (the body) in cdsBody1.
//
// The detail rows are not fetched separately: the server's master provider
// delivers them inside each header record as a nested data-set field, and
// cdsBody1 is bound to that field (the program's resource may bind it to
// its persistent field; otherwise AfterConnectHook binds it to the header
// field named by the setting D11_NAME, "qryBody" when not set), so header
// and detail rows travel and are applied together, in one delta.
//
// Detail rows are tied to their header: the leading fields of
// DetailKeyFields repeat the header key (in the order of MainKeyFields),
// the last one numbers the rows of one header (SerialField). A row added
// to a header being inserted gets the placeholder of twenty "~" in its
// leading text key fields until PrepareInsertSave copies the final header
// key into every row just before the header is saved; a row of an
// existing header gets the header key at once. New rows get the next
// serial (largest + 1, zero-padded to the field size), carry the form's
// carried detail fields down from the last row, and posting or deleting a
// row puts a browsing header into edit, so the form's save becomes
// possible.
//
// A serial that would not fit its field is not written (the row then
// keeps an empty serial, which the server refuses as a duplicate key
// rather than a cut number silently repeating another row's).
#pragma once

#include "platform/core/AnsiString.h"
#include "platform/data/DataTypes.h"
#include "platform/component/ComponentPtr.h"

#include "datamodules/SingleCD.h"

namespace platform {
class TDataSource;
}

namespace kv {

// What a master/detail data module asks of its program form beyond
// TSingleModuleSite. Every operation has a neutral answer.
class TDoubleModuleSite {
 public:
  // The form allows ordering the detail rows by a clicked column.
  virtual bool SiteDetailColumnSortAllowed() const { return false; }
  // The form's carried detail fields (comma-separated).
  virtual platform::AnsiString SiteCarriedDetailFields() const { return {}; }
  // A new detail row: the detail grid makes its first column active.
  virtual void SiteDetailRowAdded() {}
  // The detail's current row or data changed (detail commands).
  virtual void SiteDetailDataChanged() {}
  // The detail display needs refreshing after a detail sort.
  virtual void SiteRefreshDetailDisplay() {}
  // The header was posted (the header-to-detail propagation step).
  virtual void SiteHeaderPosted() {}
  // The form shows its browse page / its detail pages are visible.
  virtual bool SiteBrowsePageShown() const { return true; }
  virtual bool SiteDetailPagesVisible() const { return false; }
  // Sets the text of a status bar panel.
  virtual void SiteStatusText(int panel, const platform::AnsiString& text) {
    (void)panel;
    (void)text;
  }

 protected:
  ~TDoubleModuleSite() = default;
};

// The placeholder of the header key in the rows of a header being inserted.
inline constexpr const char* kHeaderKeyPlaceholder = "~~~~~~~~~~~~~~~~~~~~";

class TdmDouble : public TdmSingle {
  PLATFORM_CLASS(TdmDouble)

 public:
  explicit TdmDouble(platform::TComponent* owner);
  ~TdmDouble() override;

  // --- components (from the resource) ---
  platform::TClientDataSet* cdsBody1 = nullptr;
  platform::TDataSource* dsBody1 = nullptr;
  platform::TDataSource* dsBodyColor = nullptr;
  platform::TClientDataSet* cdsBodyColor = nullptr;

  // --- fields ---
  platform::AnsiString DetailKeyFields;   // D11_KEY
  // "HEADER->DETAIL,..." pairs copied into the rows (approval, void).
  platform::AnsiString HeaderToDetailMap;
  bool AutoSerial = false;
  platform::AnsiString SerialField;
  // A second cursor on the detail rows (a clone of cdsBody1).
  platform::TClientDataSet* DetailCursor = nullptr;
  platform::TComponentPtr<platform::TField> DetailSortField;
  bool DetailFollowsHeader = true;
  platform::AnsiString DesignDetailOrder;  // "IndexName=..." / "IndexFieldNames=..." / ""
  platform::AnsiString DefaultDetailIndexFieldNames;

  TDoubleModuleSite* DoubleSite() const;

  // --- virtual operations ---
  virtual void InitNewDetail();
  virtual void MarkHeaderModified();
  virtual bool RestoreDetailIndex();
  // The largest serial of the data set's rows + 1, zero-padded to the
  // width of a text field; empty without the field or when it would not
  // fit.
  virtual void NextSerial(platform::TClientDataSet* dataSet, const platform::AnsiString& fieldName,
                          platform::AnsiString& text);
  // Hooks of a program: a veto before a detail row posts (true refuses),
  // a step before it posts, the detail sums.
  virtual bool DetailPostVeto(platform::TDataSet* dataSet);
  virtual void DetailBeforePost(platform::TDataSet* dataSet);
  virtual void InitDetailSums();

  bool AfterConnectHook() override;
  void SetSystemColumnsVisible(bool show) override;
  void PrepareInsertSave() override;
  platform::AnsiString GetAutoNumberField() override;
  bool CanModifyRecord() override;

  // --- other operations ---
  void SetDetailKeyFields(const platform::AnsiString& text);
  void SetAutoSerial(bool on);
  void CopyHeaderKeys();
  void FillKeyPlaceholders();
  // Writes the header values the map names into the current body row;
  // true when one differed.
  bool ApplyHeaderToDetailMap();
  void CarryDownDetail();
  bool CloneDetailCursor();
  void SortDetailByField(const platform::AnsiString& fieldName);

  // --- export of header keys with every detail row (ExportCD.cpp) ---
  // At most 65535 detail rows are written; more are announced once.
  virtual bool ExportDetailToExcel(platform::TDataSet* header, platform::TDataSet* detail, bool typedNumbers,
                                   platform::TComponent* owner);
  virtual bool ExportDetailToXlsFile(platform::TDataSet* header, platform::TDataSet* detail, bool flag,
                                     platform::TComponent* owner);
  // The header and detail record counters of the status bar.
  void ShowRecordCounters(bool detailScrolled);

  // --- published handlers ---
  void DataModuleCreate(platform::TObject* sender) override;
  void DataModuleDestroy(platform::TObject* sender) override;
  void cdsMainAfterScroll(platform::TDataSet* dataSet) override;
  void cdsMainAfterPost(platform::TDataSet* dataSet);
  void cdsBody1AfterOpen(platform::TDataSet* dataSet);
  void cdsBody1AfterEdit(platform::TDataSet* dataSet);
  void cdsBody1BeforePost(platform::TDataSet* dataSet);
  void cdsBody1AfterPost(platform::TDataSet* dataSet);
  void cdsBody1AfterDelete(platform::TDataSet* dataSet);
  void cdsBody1AfterScroll(platform::TDataSet* dataSet);
  void cdsBody1NewRecord(platform::TDataSet* dataSet);
  void cdsBody1ReconcileError(platform::TClientDataSet* dataSet, platform::EReconcileError& error,
                              platform::TUpdateKind kind, platform::TReconcileAction& action);
  void dsBody1DataChange(platform::TObject* sender, platform::TField* field);

 protected:
  void Loaded() override;

 private:
  void BindDetailField();
};

}  // namespace kv
