// TdmSingle: the data module of a program that edits one main table.
//
// On top of TdmBase it knows how the master key is numbered (the server
// numbers the last key field when a new record is saved), which entered
// values carry over from one new record to the next, how to preset new
// records with values the host handed over, how to save (apply the
// changes, remember the carried values, refresh the colouring), how to
// report a record the server refused, how to order the main data set by a
// clicked column, how to mark records for batch commands (the column
// MultiSelected) and how to fill user-defined fields of a new record from
// the server.
//
// What it asks of its program form beyond TDataModuleSite comes through
// TSingleModuleSite (found like the site, by a dynamic_cast of the owner);
// a form that does not implement it allows no column sort, has no colour
// management, no selected rows, no stored user defaults and no
// user-defined field defaults.
//
// Numbering: with AutoNumber on, the last key field is not required on the
// client; the form tells the server (ServerNumbering) before it applies a
// new record and reads the number back (ReadAssignedNumber) afterwards, so
// that KeyWhere names exactly the saved record.
//
// A master key has at most ten fields (KeyValues has ten entries):
// SetMainKeyFields refuses a longer key with EKeyFieldLimit, so that a
// document is never identified by part of its key.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/AnsiString.h"
#include "platform/core/Exceptions.h"
#include "platform/core/StringList.h"
#include "platform/core/Variant.h"
#include "platform/data/DataTypes.h"
#include "platform/component/ComponentPtr.h"

#include "datamodules/BaseCD.h"
#include "export/ExportProgress.h"

namespace platform {
class TDBComboBox;
class EReconcileError;
class TClientDataSet;
class TDataSet;
class TField;
}  // namespace platform

namespace kv {

class TOLEExcel;

// A master key with more fields than KeyValues holds.
class EKeyFieldLimit : public platform::Exception {
 public:
  using platform::Exception::Exception;
  const char* ClassName() const override { return "EKeyFieldLimit"; }
};

// One user-defined field default of the program form: the
// server query filled with the texts of the source fields gives the value
// of the target field.
struct TUserFieldDefault {
  platform::AnsiString Query;
  std::vector<platform::AnsiString> SourceFields;
  platform::AnsiString TargetField;
  platform::AnsiString TargetLabel;  // shown in E/000032 when the value does not fit
};

// What a single-table data module asks of its program form beyond
// TDataModuleSite. Every operation has a neutral answer.
class TSingleModuleSite {
 public:
  // The form allows ordering the main data set by a clicked column.
  virtual bool SiteColumnSortAllowed() const { return false; }
  // Colour management is on for the form.
  virtual bool SiteColourManaged() const { return false; }
  // Reopens the colour data: for the record just inserted (forInsertedKey)
  // or with the form's MainWhere and MainOrder.
  virtual void SiteOpenColourData(bool forInsertedKey) { (void)forInsertedKey; }
  // Resets the colour settings of the form's controls.
  virtual void SiteResetColours() {}
  // Applies the colour record (the current record of the data set).
  virtual void SiteApplyColours(platform::TDataSet* colourRecord) { (void)colourRecord; }
  // The browse grid has the data set's current record selected.
  virtual bool SiteRowSelected(platform::TDataSet* dataSet) const {
    (void)dataSet;
    return false;
  }
  // Clears the browse grid's selection.
  virtual void SiteClearSelection() {}
  // The user's stored defaults for the form's controls bound to the data
  // set (the per-user settings document).
  virtual void SiteApplyUserDefaults(platform::TDataSet* dataSet) { (void)dataSet; }
  // The form's user-defined field defaults of a table ("Z01", "Z01D") and
  // mode ("N", "ALL").
  virtual std::vector<TUserFieldDefault> SiteUserFieldDefaults(const platform::AnsiString& table,
                                                               const platform::AnsiString& mode) const {
    (void)table;
    (void)mode;
    return {};
  }
  // The form was opened with an OpenCondition.
  virtual bool SiteOpenedWithCondition() const { return false; }
  // A language text of the data module's class section, ready for
  // display; the default text without a form.
  virtual platform::AnsiString SiteModuleText(const platform::AnsiString& section, const platform::AnsiString& key,
                                              const platform::AnsiString& def) {
    (void)section;
    (void)key;
    return def;
  }
  // The status window of an export (created hidden); nullptr for none.
  virtual std::unique_ptr<TExportProgress> SiteCreateProgress() { return nullptr; }
  // The form's grid combo box that shows the field's stored values
  // (items "shown<Tab>stored"); nullptr when the field has none.
  virtual platform::TDBComboBox* SiteFieldCombo(const platform::AnsiString& fieldName) const {
    (void)fieldName;
    return nullptr;
  }

 protected:
  ~TSingleModuleSite() = default;
};

class TdmSingle : public TdmBase {
  PLATFORM_CLASS(TdmSingle)

 public:
  explicit TdmSingle(platform::TComponent* owner);
  ~TdmSingle() override;

  // --- fields ---
  bool AutoNumber = false;
  // "FIELD=value " lines: every value carries one trailing blank, so an
  // empty value keeps its line.
  platform::TStringList CarryFields;
  platform::TComponentPtr<platform::TField> SortField;
  platform::TComponentPtr<platform::TField> MultiSelectedField;
  int KeyFieldCount = 0;
  // Two-row array: row 0 field names, row 1 values.
  platform::Variant PresetValues;
  platform::AnsiString DefaultIndexFieldNames;
  bool MultiSelectedVisible = false;
  // The number the server gave the record saved last (WhatIs "SEQNO").
  platform::AnsiString AssignedNumber;

  TSingleModuleSite* SingleSite() const;

  // --- virtual operations ---
  // On: the last key field becomes AutoNumberField and is not required.
  virtual void SetAutoNumber(bool on);
  virtual void ApplyPresetValues();
  virtual platform::AnsiString GetAutoNumberField();
  // Run by the form in esInsert before it posts; nothing here.
  virtual void PrepareInsertSave();
  virtual void ApplySystemCurrencyFormats();

  void InitNewRecord() override;
  // Raises EKeyFieldLimit for more than ten names.
  void SetMainKeyFields(const platform::AnsiString& keyFields) override;
  bool CanModifyRecord() override;
  // The root apply; then, for a saved new record, RememberCarryValues;
  // then the colour refresh (whatever the result).
  bool ApplyChanges(platform::TClientDataSet* dataSet) override;

  // --- numbering ---
  // Tells the server whether it numbers new records (SetIsSeq).
  void ServerNumbering(bool on);
  // AssignedNumber from the server's WhatIs("SEQNO"); the number.
  platform::AnsiString ReadAssignedNumber();

  // --- export to spreadsheets (ExportCD.cpp) ---
  // The automation writer, owned by the data module.
  TOLEExcel* OLEExcel1 = nullptr;
  // The owner argument is accepted and not used. An empty or closed data
  // set exports nothing and answers true; a failure is told to the user
  // and answers false, with nothing left open and no file written.
  virtual bool ExportToXlsFile(platform::TDataSet* dataSet, platform::TComponent* owner);
  virtual bool ExportToExcel(platform::TDataSet* dataSet, platform::TComponent* owner, bool typedNumbers);
  virtual bool ExportToExcelPlain(platform::TDataSet* dataSet, platform::TComponent* owner);
  // Fetches every packet the server still holds, then goes to the first record.
  virtual void FetchAll(platform::TDataSet* dataSet);
  // The decimals of the first decimal group (0..10) that lists the field;
  // def without one.
  virtual int DecimalsOfField(const platform::AnsiString& fieldName, int def);
  // The shown text of the form's combo box item whose stored value is
  // text exactly; text itself otherwise.
  virtual void ComboDisplayText(platform::TDataSet* dataSet, platform::AnsiString& out,
                                const platform::AnsiString& text, const platform::AnsiString& fieldName);
  // The user's export folder and a new file's full path in it.
  platform::AnsiString ExportFolderPath() const;
  platform::AnsiString ExportFilePath() const;

  // --- carried values ---
  void SetCarryFields(const platform::AnsiString& list);
  void RememberCarryValues();
  void ApplyCarryValues();
  void ResetCarryValues();

  // --- keys ---
  void SaveKeyValues();
  // "TABLE.F = 'v' and ..." of the current main record; true while
  // cdsMain browses and the text is not empty.
  bool KeyWhere(platform::AnsiString& text);

  // --- order and selection ---
  void SortByField(const platform::AnsiString& fieldName);
  static bool IsAscending(platform::TClientDataSet* dataSet);
  void SetMultiSelectedVisible(bool on);

  // --- user-defined fields and colours ---
  void FillUDFDefaults(platform::TDataSet* dataSet, const std::vector<TUserFieldDefault>& fields);
  void ApplyColourRecord();

  // --- published handlers ---
  void DataModuleCreate(platform::TObject* sender) override;
  void DataModuleDestroy(platform::TObject* sender) override;
  void cdsMainReconcileError(platform::TClientDataSet* dataSet, platform::EReconcileError& error,
                             platform::TUpdateKind kind, platform::TReconcileAction& action);
  void cdsMainBeforeOpen(platform::TDataSet* dataSet);
  virtual void cdsMainAfterScroll(platform::TDataSet* dataSet);
  void MultiSelectedGetText(platform::TField* sender, platform::AnsiString& text, bool displayText);

 protected:
  // True when the field can order a data set.
  static bool CanIndex(platform::TField* field);
  // Orders the data set by the field: ascending, or descending through an
  // index definition named like the field.
  static void OrderBy(platform::TClientDataSet* dataSet, platform::TField* field, bool descending);
};

}  // namespace kv
