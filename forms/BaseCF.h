// TfrmBase: the first program form that knows about data entry.
//
// It owns the tool bar, the main menu and the status bar every program
// shows, the edit state machine (browse, edit, insert), the rules that
// enable each command (edit state, function rights, host rights, the
// record's creator and the extra component rights), the close rules, the
// required-field rules, field protection by rights and the generic halves
// of add, edit, delete and cancel. Save is declared here and implemented
// by the descendants; at this level it saves nothing and answers false.
//
// Every data operation goes to the program's data module (a TdmBase), every
// server call through the form's broker; the data module asks back through
// TDataModuleSite (EditState, CheckRequired, RecordChanged).
//
// Status bar panels: 0 the state word, 1 free, 2 "单据笔数", 3 the record
// counter ("n/total", or the total alone without a current record), 4 the
// server's address and port.
//
// Decisions where the plain rule would lose data or hide a failure:
// - DoDelete undoes the local delete when the server refuses it or the
//   apply raises (E/000007): the record stays on the screen as it stays on
//   the server, and no pending delete rides along with a later save.
// - DoCancel keeps the user's changes whenever the user declines the
//   discard question, also after a failed save.
// - DoAdd, DoDelete and the four navigation commands do nothing while the
//   main data set is being edited or inserted, so that no enabling rule (an
//   extra component right "Y" included) can drop unsaved changes, post them
//   behind the form's back or leave the edit state and the data set's state
//   out of step.
// - A browsing record takes no typing: the data module's data sources
//   auto-edit only while the form edits (SetEditState), so only the edit
//   command, with its rights and record checks, starts a change.
// - OpenMainData answers whether the data set opened; a failure is logged
//   ("knlBase-103") and leaves the data set closed, and callers see it.
//
// Not available at this level (the commands answer without effect): the
// document viewer's document-management object, the per-user settings
// document and the saved grid layouts.
#pragma once

#include <vector>

#include "datamodules/DataModuleSite.h"
#include "forms/RadicalCF.h"
#include "platform/core/AnsiString.h"
#include "platform/component/ComponentPtr.h"
#include "controls/KvSearch.h"

namespace platform {
class TClientDataSet;
class TDataSet;
class TDataSource;
class TImageList;
class TMainMenu;
class TMenuItem;
class TPanel;
class TStatusBar;
class TToolBar;
class TToolButton;
}  // namespace platform

namespace kv {

class TdmBase;
class TQueryDialog;

// A field specification: entries separated by ";", each a data-set name,
// ":" and a comma-separated field list.
struct TFieldSpecEntry {
  platform::AnsiString DataSetName;
  std::vector<platform::AnsiString> Fields;
};
// The entries of a field specification, names and fields trimmed; entries with an
// empty name or field list are left out.
std::vector<TFieldSpecEntry> ParseFieldSpec(const platform::AnsiString& spec);
// The merge rule of SetRequiredFields: entries for the same data set (case
// ignored) become one, named as the last one, its fields the earlier ones
// first, each field once.
platform::AnsiString MergeFieldSpec(const platform::AnsiString& spec);
// The fields listed for a data set (name compared without case).
std::vector<platform::AnsiString> FieldsOfSpec(const platform::AnsiString& spec, const platform::AnsiString& dataSetName);

class TfrmBase : public TfrmRadical, public TDataModuleSite {
  PLATFORM_CLASS(TfrmBase)

 public:
  explicit TfrmBase(platform::TComponent* owner);
  ~TfrmBase() override;

  // --- fields, in the order of the form's design ---
  platform::AnsiString RequiredFields;
  platform::AnsiString ProtectedColumns2;  // bits 33 (full) and 35 (read-only)
  platform::AnsiString ProtectedColumns1;  // bits 32 (full) and 34 (read-only)
  platform::AnsiString HiddenColumns1;     // disabled when SYS024 is "1" or "3"
  platform::AnsiString HiddenColumns2;     // disabled when SYS024 is "1" or "2"
  TEditState EditState = esBrowse;
  bool OneShot = false;                    // open modes 7 and 8: close after the first save
  platform::AnsiString DocumentKeyField;   // one entry: the record's managed document
  bool DocumentKeyIsItem = true;           // item code (INVMB) or employee code (CMSMV)
  bool SaveFailed = false;
  bool FocusPageOne = true;
  bool KeepOnAdd = true;
  platform::AnsiString MainWhere;          // the main data set's last condition
  platform::AnsiString MainOrder;
  // The condition and order of the list an add left (it reopens the main
  // data set empty); ListLeft while that list waits to be shown again.
  platform::AnsiString ListWhere;
  platform::AnsiString ListOrder;
  bool ListLeft = false;
  platform::AnsiString ListPlaceFields;    // the key of the record the user was on
  platform::Variant ListPlace;
  // The query form; freed on close when this form owns it.
  platform::TComponentPtr<platform::TCustomForm> QBEForm;
  bool CanAdd = false;
  bool CanQuery = false;
  bool CanEdit = false;
  bool CanDelete = false;
  bool CanConfirm = false;
  bool CanUnConfirm = false;
  bool CanPrint = false;
  bool CanSendSignOff = false;
  bool CanInvalid = false;
  bool CanFieldGroup1 = false;             // bits 32-35 and 44, read by no command
  bool CanFieldGroup2 = false;
  bool CanFieldGroup1ReadOnly = false;
  bool CanFieldGroup2ReadOnly = false;
  bool CanBit44 = false;
  bool PreviewPrint = false;

  // --- components of the form's resource ---
  platform::TPanel* pnlToolBar = nullptr;
  platform::TToolBar* ToolBar1 = nullptr;
  platform::TToolButton* btnAdd = nullptr;
  platform::TToolButton* btnQuery = nullptr;
  platform::TToolButton* btnEdit = nullptr;
  platform::TToolButton* btnDelete = nullptr;
  platform::TToolButton* btnPrint = nullptr;
  platform::TToolButton* btnFirst = nullptr;
  platform::TToolButton* btnPrior = nullptr;
  platform::TToolButton* btnNext = nullptr;
  platform::TToolButton* btnLast = nullptr;
  platform::TToolButton* btnReFresh = nullptr;
  platform::TStatusBar* StatusBar1 = nullptr;
  platform::TImageList* imgBase = nullptr;  // 18 x 18, the tool bar's pictures
  platform::TMainMenu* MainMenu1 = nullptr;
  platform::TMenuItem* miAdd = nullptr;
  platform::TMenuItem* miQuery = nullptr;
  platform::TMenuItem* miEdit = nullptr;
  platform::TMenuItem* miDelete = nullptr;
  platform::TMenuItem* miViewItem = nullptr;
  platform::TMenuItem* miFirst = nullptr;
  platform::TMenuItem* miPrior = nullptr;
  platform::TMenuItem* miNext = nullptr;
  platform::TMenuItem* miLast = nullptr;
  platform::TMenuItem* NG = nullptr;
  platform::TMenuItem* miToolBar = nullptr;
  platform::TMenuItem* miManager = nullptr;
  platform::TMenuItem* mnSearch = nullptr;
  // Quick locate over the grid that has the focus, in Chinese.
  TkvSearchDialog* kvSearchDialog1 = nullptr;
  TKvUserIntl* KvUserIntl1 = nullptr;
  platform::TMenuItem* miExit = nullptr;

  // The data module as a base data module; null without one.
  TdmBase* BaseModule() const;
  // Its cdsMain; null without a data module.
  platform::TClientDataSet* MainDataSet() const;

  // --- virtual operations, in slot order ---
  // Empties the main data set (condition "1=2") and appends a record in
  // esInsert, the focus in the first editable field. False without a data
  // module, while a record is being edited or inserted, or when the main
  // data set cannot be opened.
  virtual bool DoAdd(bool reset);
  virtual bool DoEdit();
  // The focus to the first data edit or box in tab order that takes
  // input now (nothing while the form is not shown).
  void FocusFirstEditableField();
  // Deletes the current main record (and its nested rows) and applies the
  // delete; with ask, C/000001 first. Always back to esBrowse.
  virtual bool DoDelete(bool ask);
  virtual bool DoQuery() { return true; }
  virtual bool DoPrint() { return true; }
  // Hands the current document to the host's print work (work code 6):
  // the caller array [user, company, print identifier (the program code
  // without one), window] and the parameter [PreviewPrint, the key values,
  // this machine's default voucher format of voucherKey ("" without one)].
  // False when the host refused or there is none; a failure of the call is
  // shown to the user.
  bool PrintByKeys(const std::vector<platform::AnsiString>& keyValues, const platform::AnsiString& voucherKey);
  // DoPrint with PreviewPrint set for this one print (off again however
  // the print ends).
  bool PrintAs(bool preview);
  // Saves nothing at this level: false.
  virtual bool DoSave() { return false; }
  // Cancels the record and every pending change (C/000004 or C/000002
  // first when asking and something changed); false when the user keeps
  // the changes.
  virtual bool DoCancel(bool ask);
  // Closes the form; true. Named DoExitForm, since DoExit is the controls'
  // exit notification.
  virtual bool DoExitForm();
  virtual bool ViewDocument();
  virtual void LoadCommandRights();
  // Opens the main data set again with the condition and order it was
  // last opened with (the query form's, once there is one).
  virtual void Refresh();
  virtual bool ReservedHook() { return false; }
  // False (after E/000003 and the focus moved to the field) when a
  // required field of the data set is empty; true in esBrowse.
  virtual bool CheckRequired(platform::TDataSet* dataSet);
  // 1 browse, 2 edit, 3 insert: the state word in panel 0, then ApplyRights.
  virtual void ShowEditState(int kind);
  // Record-level rights of the current record, the command rights, the
  // record counter.
  virtual void RecordChanged(platform::TDataSet* dataSet);
  // The grid layouts of every data set of the data module, saved to and
  // loaded from the user's layout file of the program (datamodules/
  // GridView.h; layout name: program code + "C").
  virtual void SaveGridViews();
  virtual void LoadGridViews();
  virtual void ColourKeyFields() {}
  virtual void AdjustCondition(const platform::AnsiString& condition, platform::AnsiString& result) {
    result = condition;
  }
  virtual bool OpenColourData(const platform::AnsiString& where, const platform::AnsiString& order);
  virtual bool OpenColourDataForKey();
  virtual void ColourDataOpened() {}
  // Closes and reopens the data set through its provider with [where,
  // order] ("All" sent as ""); for the main data set MainWhere and
  // MainOrder are kept. False (logged as "knlBase-103", data set closed)
  // when it cannot be opened.
  virtual bool OpenMainData(platform::TDataSet* dataSet, const platform::AnsiString& where,
                            const platform::AnsiString& order);

  // --- overrides of the root form ---
  void ApplyRights() override;
  void AfterShow() override;
  void LoadRights() override;
  void AfterStart() override;
  void LoadSettings() override;
  void ApplyUserSettings() override {}
  void F2Key(platform::Word& key, platform::TWinControl* control) override;
  void F3Key(platform::Word& key, platform::TWinControl* control) override;
  void F4Key(platform::Word& key, platform::TWinControl* control) override;
  void F11Key(platform::Word& key, platform::TWinControl* control) override;
  platform::AnsiString GetHelpTopic(const platform::AnsiString& base) override;

  // --- supporting operations ---
  // Also lets typing put a record into edit only while the form edits
  // (the data module's data sources' AutoEdit).
  void SetEditState(TEditState state);
  void AllowTypingToEdit(bool allow);
  // Rebuilds RequiredFields from spec (MergeFieldSpec); nothing when spec
  // equals RequiredFields.
  void SetRequiredFields(const platform::AnsiString& spec);
  void AddRequiredFields(const platform::AnsiString& spec);
  // The first field listed for the data set that exists, is not read-only,
  // is visible, is stored and whose trimmed text is empty; null when none.
  platform::TField* FindEmptyRequiredField(platform::TDataSet* dataSet, const platform::AnsiString& spec);
  // mode "ReadOnly" or "Disabled" for the fields of spec and the controls
  // showing them.
  void RestrictFields(const platform::AnsiString& spec, const platform::AnsiString& mode);
  // The user's setting (section, name) from the server's "GetUserDefine":
  // whether the one node of that name says "True"; def on any failure.
  bool ReadUserFlag(const platform::AnsiString& section, const platform::AnsiString& name, bool def);
  // The extra component rights: "name=Y" enables, any other value
  // disables; entries without "=" or a name are skipped.
  void ApplyExtraPowers();
  // Moves the focus to the first visible control showing field, choosing
  // the tab pages on the way.
  void FocusField(platform::TField* field);

  // --- published handlers ---
  void miAddClick(platform::TObject* sender);
  void miQueryClick(platform::TObject* sender);
  void miEditClick(platform::TObject* sender);
  void miDeleteClick(platform::TObject* sender);
  void miFirstClick(platform::TObject* sender);
  void miPriorClick(platform::TObject* sender);
  void miNextClick(platform::TObject* sender);
  void miLastClick(platform::TObject* sender);
  void miViewItemClick(platform::TObject* sender);
  void miExitClick(platform::TObject* sender);
  void miToolBarClick(platform::TObject* sender);
  void miManagerClick(platform::TObject* sender);
  void NGClick(platform::TObject* sender);
  void mnSearchClick(platform::TObject* sender);
  void MenuItem11Click(platform::TObject* sender);
  void kvSearchDialog1InitDialog(TfrmSearchDlg* dialog);
  void kvSearchDialog1BeforeSearch(TfrmSearchDlg* dialog);
  void kvSearchDialog1AfterSearch(TfrmSearchDlg* dialog, bool& found);
  void kvSearchDialog1SelectField(TfrmSearchDlg* dialog, platform::AnsiString fieldName,
                                  platform::AnsiString displayLabel);
  void FormCreate(platform::TObject* sender) override;
  void FormShow(platform::TObject* sender) override;
  void FormActivate(platform::TObject* sender) {}
  void FormCloseQuery(platform::TObject* sender, bool& canClose);
  void FormKeyDown(platform::TObject* sender, platform::Word& key, platform::TShiftState shift) override;
  void FormClose(platform::TObject* sender, platform::TCloseAction& action) override;
  void DateFieldDBComboDlgExit(platform::TObject* sender);

  // --- TDataModuleSite ---
  TEditState SiteEditState() const override { return EditState; }
  bool SiteCheckRequired(platform::TDataSet* dataSet) override { return CheckRequired(dataSet); }
  void SiteRecordChanged(platform::TDataSet* dataSet) override { RecordChanged(dataSet); }
  platform::AnsiString SiteUICodePage() const override { return TfrmRadical::SiteUICodePage(); }
  TCodeConverter* SiteConverter() const override { return KvConverter; }

 protected:
  // The current main record's key as a condition: "TABLE.F=value" for each
  // key field, joined by " and ", numeric values plain and others quoted;
  // the field numberField takes number when number is not empty. Empty
  // without an open main data set.
  platform::AnsiString MainKeyCondition(const platform::AnsiString& numberField = platform::AnsiString(),
                                        const platform::AnsiString& number = platform::AnsiString()) const;
  // The key field names (";"-separated) and values (an array for several)
  // of the current main record, as Locate takes them; the field
  // numberField takes number when number is not empty. False while no
  // record is current or while it is being edited.
  bool CurrentKey(platform::AnsiString& names, platform::Variant& values,
                  const platform::AnsiString& numberField = platform::AnsiString(),
                  const platform::AnsiString& number = platform::AnsiString()) const;
  // Locate on a data set that fetches its packets when told: the packets
  // are fetched until the record is found or none is left.
  static bool LocateFetching(platform::TClientDataSet& dataSet, const platform::AnsiString& names,
                             const platform::Variant& values);
  // Reopens the main data set on where and order with the current main
  // record among the rows (its key condition joined with "or"; the field
  // numberField taking number when number is not empty) and makes that
  // record current again. MainWhere stays where: the record joins the list
  // only for this opening.
  bool ReopenWithCurrent(const platform::AnsiString& where, const platform::AnsiString& order,
                         const platform::AnsiString& numberField = platform::AnsiString(),
                         const platform::AnsiString& number = platform::AnsiString());
  // Before the next add of "keep adding": the record just saved becomes
  // the one the list shows current when the adding ends.
  void KeepSavedPlace(const platform::AnsiString& numberField = platform::AnsiString(),
                      const platform::AnsiString& number = platform::AnsiString());
  // After an add has ended (saved or cancelled): the list the user had
  // before it, with the saved record among it and current. Nothing when no
  // add left the list. The caller runs RecordChanged afterwards, as after
  // any save or cancel.
  void ShowListAgain(const platform::AnsiString& numberField = platform::AnsiString(),
                     const platform::AnsiString& number = platform::AnsiString());
  // The data source a data-aware control (of any kind) is bound to, its
  // DataField in field; null for other components.
  static platform::TDataSource* BoundSource(const platform::TComponent& component, platform::AnsiString& field);
  // Whether a key field's value stands unquoted in a condition.
  static bool IsNumericKey(const platform::TField* field);
  // A text quoted for a condition, its apostrophes doubled.
  static platform::AnsiString QuotedText(const platform::AnsiString& text);
  // The main data set is in edit or insert state.
  bool Editing() const;
  // The main data set is open and not both at its beginning and its end.
  bool HasRecords() const;
  void SetStatusText(int panel, const platform::AnsiString& text);
  // F2-F4: stop the key when the control is read-only.
  void GuardReadOnly(platform::Word& key, platform::TWinControl* control);
  // The query form (forms/QueryDialog.h), made by the first query and kept
  // with what the user entered; null when the module has none.
  TQueryDialog* QueryDialog();
  // Shows the query form, SYS151 its top-row limit: true with the
  // condition and order after OK; false when cancelled or there is none.
  bool ShowQueryDialog(platform::AnsiString& where, platform::AnsiString& order);

 private:
  void FillImages();
  void DeleteWithDetails(platform::TDataSet& dataSet);
  // The query form, owned by this form.
  platform::TComponentPtr<platform::TComponent> queryForm_;
  TQueryDialog* queryDialog_ = nullptr;
};

}  // namespace kv
