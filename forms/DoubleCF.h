// TfrmDouble: the form of a document with a header (the main data set)
// and body rows (the data module's cdsBody1).
//
// Under the header pages (pgHead, aligned to the top) lies the body page
// control pgBody with the body grid gdBody1; the browse page hides the body
// and lets the header pages fill the window. On top of TfrmSingle it saves
// header and body as one document (body rows completed with the header key,
// the body check by BodyCheckMode, the number the server assigned shown and
// the document shown again under it), shows the document's status stamp
// and enables the status commands by the status, refuses to edit or
// delete a confirmed, void or not approved document, pages through the documents
// from the current one (Refresh), prints through the host, hands the
// document to the host's message centre and takes the body keys (Ctrl+Down
// into the body, Ctrl+Delete on a body row, Enter on the header's last
// control into the body).
//
// Decisions where the plain rule would lose data or hide a failure:
// - The paging condition of Refresh wraps the user's query (QueryWhere)
//   in parentheses, so that a condition with "or" cannot change which
//   documents are paged in; the conditions the form opens with itself
//   (a new document, a saved one) never narrow the paging.
// - A key of several fields is paged by the whole key (the concatenated key
//   when all its fields are texts, else "k1>v1 or k1=v1 and k2>v2 ..."):
//   comparing every field but the last with "=" would keep the list at the
//   current document's first fields and never bring the others back.
// - A save that raises while the document is completed or applied leaves
//   the document in edit, like a refused save, after the error log entry;
//   the exception goes on to the application's error dialog.
// - A confirmed, void or not approved document is not deleted even when
//   DoDelete is called directly.
// - Voiding and restoring stamp the document and advance its save counter
//   as every save does ((FLAG + 1) mod 1000 through the pending counter),
//   never (FLAG mod 999) + 1 with the stamps left out; a refused save
//   leaves the document as it is stored.
// - A void document can be restored: the void command stays enabled for
//   it (for users with the void right), its menu item ticked, and it then
//   restores the document (status "N").
// - Confirming a new document the server numbered sends the number it was
//   given (AssignedNumber) as the last key.
// - Confirming asks the approval date (TKVConfirmDateForm); a text that is
//   no date is sent as "0" and refused by the server (E/000005).
// - Body key fields that repeat a header number the server draws are not
//   required of a body row (they are filled when the server numbers the
//   document).
//
// Sign-off: when the company uses sign-off (SYS060) and the program has a
// sign-off status field, btnTessera is shown, the program's sign-off
// settings are read by document type ("****" for any type) and a status
// change they send through sign-off is offered only as a send; while the
// document is in the workflow it is neither changed nor its status. A send
// is checked by the server's transaction object first, asks the urgency and
// the related person (TfrmSetJXINFO), queues the job without pictures of
// the voucher and marks the document "S"; a queued document is not sent
// again (E/200130). A new document is sent after its first save when its
// confirmation goes through sign-off in the modes "Y" and "C".
//
// Sign-off information (miViewTessera): for a document in or through the
// workflow, the approval record the server keeps ("GetJXApprove") in
// TfrmJXInfo, one row per recipient; with the workflow's own settings
// (SYS174) its page of the job opened in the browser, only when the
// relay's answer is an http(s) address. A failed call is shown and logged.
//
// Not available at this level (their commands stay disabled): document
// copy and attachments.
#pragma once

#include <array>
#include <vector>

#include "datamodules/DoubleCD.h"
#include "forms/SingleCF.h"
#include "platform/ui/Graphics.h"
#include "workflow/SignOffInfo.h"

namespace platform {
class TImage;
class TPopupMenu;
}  // namespace platform

namespace kv {

class TKVConfirmDateForm;
class TfrmSetJXINFO;

// The file name of a document's voucher pictures for sign-off: its key
// values joined by "-", "*" as a blank, and a character that could lead
// out of the folder or match other files ("/", "\\", ":", "?", "\"", "<",
// ">", "|", control characters) as "_"; a name of dots only is prefixed
// with "_".
platform::AnsiString SignOffPictureName(const std::vector<platform::AnsiString>& keys);

class TfrmDouble : public TfrmSingle, public TDoubleModuleSite {
  PLATFORM_CLASS(TfrmDouble)

 public:
  explicit TfrmDouble(platform::TComponent* owner);
  ~TfrmDouble() override;

  // --- fields ---
  // Header field holding the document status: empty or "N" not confirmed,
  // "Y" confirmed, "V" void, "U" not approved.
  platform::AnsiString ConfirmField;
  platform::AnsiString ConfirmDateField;
  platform::AnsiString SignOffStatusField;
  platform::AnsiString StatusMirrorField;
  // Up to five body field names (comma-separated) shown in status panel 1.
  platform::AnsiString StatusPanelFields;
  // Body field names (comma-separated) that a new body row takes from the
  // row above it when they are still empty (set by the program).
  platform::AnsiString CarriedDetailFields;
  int ConfirmAfterSave = 2;  // 1: confirm a new document after its first save
  int PrintAfterSave = 2;    // 1: print a new document after its first save
  // The closing-date check: when on, a document whose date field is not
  // later than ClosingDate ("YYYYMMDD") cannot be edited, deleted or saved.
  bool ClosingDateCheck = false;
  platform::AnsiString ClosingDate;
  // 0 no check, 1 warn, 2 refuse a document without body rows, 3 no check.
  int BodyCheckMode = 0;
  int HeadHeight = 0;
  bool RefreshByKey = true;
  platform::AnsiString SavedNumber;
  platform::AnsiString AssignedNumber;
  bool BatchMode = false;
  platform::AnsiString CopyTableCode = "F01";
  // The status stamp shown now: "", "CONFIRM", "INVALID" or "NOGOOD".
  platform::AnsiString StampName;
  // The approval-date dialog, made at its first use.
  platform::TComponentPtr<TKVConfirmDateForm> ConfirmDateForm;

  // --- components ---
  platform::TPanel* sprBody = nullptr;
  platform::TPageControl* pgBody = nullptr;
  platform::TTabSheet* tbsBody1 = nullptr;
  TFDBGrid* gdBody1 = nullptr;
  platform::TPanel* pnlFoot = nullptr;
  platform::TImage* ImgConfirm = nullptr;
  platform::TToolButton* btnConfirm = nullptr;
  platform::TToolButton* btnUnConfirm = nullptr;
  platform::TToolButton* btnInvalid = nullptr;
  platform::TToolButton* btnFlow = nullptr;
  platform::TToolButton* btnAttach = nullptr;
  platform::TToolButton* btnTessera = nullptr;
  platform::TMenuItem* miConfirm = nullptr;
  platform::TMenuItem* miUnConfirm = nullptr;
  platform::TMenuItem* miInvalid = nullptr;
  platform::TMenuItem* miBodyToExcel = nullptr;
  platform::TMenuItem* miBodyToExcel2 = nullptr;
  platform::TMenuItem* miBBConfirm = nullptr;
  platform::TMenuItem* miBBCancelConfirm = nullptr;
  platform::TMenuItem* KVPager = nullptr;
  platform::TMenuItem* mnuCopy = nullptr;
  platform::TMenuItem* miGoConfirm = nullptr;
  platform::TMenuItem* miGoUnConfirm = nullptr;
  platform::TMenuItem* miGoInvalid = nullptr;
  platform::TMenuItem* miViewTessera = nullptr;
  platform::TMenuItem* mConfirmErp = nullptr;
  platform::TMenuItem* mUpdateConfirm = nullptr;

  TdmDouble* DoubleModule() const;
  platform::TClientDataSet* BodyDataSet() const;

  // --- operations the program calls ---
  void SetConfirmField(const platform::AnsiString& name) { ConfirmField = name; }
  void SetConfirmDateField(const platform::AnsiString& name) { ConfirmDateField = name; }
  void SetSignOffStatusField(const platform::AnsiString& name) { SignOffStatusField = name; }

  // --- virtual operations ---
  // The status stamp and the status commands by the current document's
  // ConfirmField.
  virtual void ShowStatus();
  // The current document's status ("" without records or ConfirmField).
  platform::AnsiString DocumentStatus() const;
  // True when the closing-date check refuses the current document (E/000009
  // shown).
  virtual bool ClosingDateRefuses();
  // Called after a successful save; nothing here.
  virtual void AfterSaveHook() {}
  // Whether the status commands are offered (the status display enables
  // them by the document's status and the rights).
  virtual bool StatusCommandsAvailable() const { return true; }

  // --- status changes (confirm, cancel confirmation, void, restore) ---
  // Kinds: 0 restore a void document, 1 void (both a save of the status
  // field), 2 cancel confirmation, 3 confirm (the server's transaction
  // object through "TransManagerC.Class1").
  int StatusKind = -1;
  virtual bool ChangeStatus(int kind, bool askDate);
  virtual void AfterStatusDone(int kind, const platform::Variant& args, const platform::Variant& result) {}
  virtual void AfterStatusFailed(int kind, const platform::Variant& args, const platform::Variant& result) {}
  // The transaction of kinds 2 and 3; result [ErrorCode, ResultDesc,
  // ErrorDescript] on failure, [, , ReturnSeq] on success.
  virtual bool RunStatusTransaction(int kind, platform::Variant& result, bool askDate);
  // The target pair and the transaction's argument array; false when the
  // command ends without a server call.
  virtual bool PrepareStatusTransaction(int kind, bool askDate, platform::Variant& pair, platform::Variant& args);
  virtual void GetTransactionTarget(platform::Variant& pair);
  virtual bool CheckConfirmDate(const platform::AnsiString& date) { return true; }
  virtual bool CanChangeStatus(int kind) { return true; }
  virtual platform::AnsiString GetTransactionObjectName() const { return "TransManager.TxnManager"; }
  virtual platform::AnsiString GetTransactionProgram() const;
  // The approval-date dialog (TKVConfirmDateForm, created once per form)
  // with SYS025, the date and ConfirmDateField's label; false unless OK.
  virtual bool AskConfirmDate(platform::AnsiString& date);
  // Shows a transaction's result: the ReturnSeq of a success, the coded
  // message or text of a failure. True when the failure was of kind "E".
  bool ShowStatusResult(bool done, const platform::Variant& result);
  // Confirms (kind 3) or cancels (kind 2) every selected document of the
  // browse grid and shows the summary I/200010.
  void BatchStatus(int kind);
  // The batch summary's text (sConfirmInfo / sConfirmInfo2 filled).
  platform::AnsiString BatchSummary(int total, int done, int errors, int failed,
                                           const platform::AnsiString& failedList);
  // The failed list grows by a document's key values joined by "-" and
  // ","; a line break follows every fifth failed document.
  static void AddFailedDocument(platform::AnsiString& list, int failedSoFar, const platform::AnsiString& keys);
  // The message-centre text of the current document ("VLNK:..."); false
  // without a current document.
  bool BuildMessageCentreText(platform::AnsiString& text);
  // The paging condition of Refresh from the current document onwards.
  platform::AnsiString PagingCondition() const;

  // --- sign-off hand-over ---
  // The sign-off settings of the program by document type ("****" stands
  // for every type without its own row) and, in the same order, the nine
  // values of each: 0 confirmation mode ("Y", "C" or "y"), 1 form ID, 2-5
  // form field settings, 6 cancelling, 7 voiding, 8 restoring through
  // sign-off ("Y").
  platform::TStringList SignOffTypes;
  std::vector<std::array<platform::AnsiString, 9>> SignOffValues;
  // Value 0 of the current document's setting, remembered when its
  // confirmation needs sign-off.
  platform::AnsiString SignOffMode;
  // Reads the settings through SimpleSql: from ADMMQ/ADMMR, or from the
  // workflow's JXSMC when SYS174 is "Y".
  virtual void LoadSignOffSettings();
  // btnTessera's visibility: SYS060 "Y", a sign-off status field, and
  // either SYS174 "Y" or both sign-off values of the program record.
  bool SignOffOffered() const;
  // Whether the status change of the kind (3 confirm, 2 cancel
  // confirmation, 1 void, 0 restore) must go through sign-off for the
  // current document.
  bool NeedsSignOff(int kind);
  // The sign-off status of the current document ("" without one).
  platform::AnsiString SignOffStatus() const;
  // The sign-off items and the status commands by the sign-off status (the
  // end of every ApplyRights).
  void UpdateSignOffCommands();
  // Whether the current document waits in the sign-off queue (JXJOBQUE).
  bool IsQueued();
  // Sends the status change of the kind for sign-off: the server's check
  // of the change, the hand-over information, the job; the document's
  // sign-off status becomes "S" once its queue row is there. False when
  // nothing was sent.
  virtual bool SendForSignOff(int kind, bool showErrors);
  // The urgency and the related person ([1, user] without the dialog, for
  // a new document whose sign-off mode is "Y"); false when cancelled.
  virtual bool AskSignOffInfo(platform::Variant& info);
  // Has the host render the document's voucher as pictures in the
  // client's c_temp folder of the company, reads them into one run of
  // bytes with their sizes (";"-joined) and deletes them; false with the
  // reason when no picture came.
  bool MakeSignOffPictures(const std::vector<platform::AnsiString>& keys, const platform::AnsiString& format,
                           std::string& bytes, platform::AnsiString& sizes, platform::AnsiString& why);
  // The hand-over dialog, made at its first use.
  platform::TComponentPtr<TfrmSetJXINFO> SignOffInfoForm;
  // The current document's type for its sign-off setting: the value of the
  // header's first key field.
  platform::AnsiString DocumentType() const;
  // The current document's key values; a new document the server numbered
  // has the number it was given.
  std::vector<platform::AnsiString> DocumentKeyValues() const;
  // The document's text for messages: each key field's label and value.
  // False without a current document.
  bool DocumentMessageText(platform::AnsiString& text);
  // Writes the current document's sign-off status and saves it; false when
  // the save was refused (the data module shows the server's reason) or
  // failed (its reason shown in the error dialog and logged); the document
  // then stays as it is stored.
  bool SaveSignOffStatus(const platform::AnsiString& state);
  // Marks the current document "S" when the queue holds the document of
  // these keys. A queued document left unmarked is told and logged.
  bool MarkSentWhenQueued(const platform::AnsiString& keyText);
  // The keys of a new document sent under the number the server gave it
  // while the form still holds it under the number it was entered with.
  platform::AnsiString PendingSentMark;
  // After the save that sent it (the form in browse): the document of
  // PendingSentMark read again under its number (numberField's value
  // AssignedNumber) and marked "S", whatever the form shows next.
  void MarkPendingSent(const platform::AnsiString& numberField);

  // --- sign-off information ---
  // Shows the rows of an approval record in TfrmJXInfo (modal), its file
  // of saved rows in the user's export folder under the document's name.
  virtual void ShowSignOffInfo(const std::vector<TApprovalRow>& rows);
  // The workflow's page of the document's job, from the stored hand-over
  // answer (JXSME) and the relay ("CallWebService"), opened in the browser.
  virtual void ShowApprovalOpinion();
  // A text in the form's error dialog (E/000032).
  void ShowErrorText(const platform::AnsiString& text);

  // --- overrides ---
  bool DoAdd(bool reset) override;
  bool DoEdit() override;
  bool DoDelete(bool ask) override;
  void AfterQuery(bool ran) override;
  bool DoPrint() override;
  bool DoSave() override;
  // Every body row takes the header's keys and the values of the data
  // module's header-to-detail map (step 4 of a save, and a void).
  void CompleteBodyRows();
  bool DoCancel(bool ask) override;
  void Refresh() override;
  bool CheckRequired(platform::TDataSet* dataSet) override;
  void ShowEditState(int kind) override;
  void ApplyRights() override;
  void UpdateBatchCommands() override;
  bool SelectionOffered(bool print) const override;
  // Batch confirm (kind 3) or cancel (kind 2) before any selection.
  bool BatchStatusOffered(int kind) const;
  void LoadRights() override;
  void AfterStart() override;
  void ApplyUserSettings() override;
  void RecordChanged(platform::TDataSet* dataSet) override;
  bool OpenMainData(platform::TDataSet* dataSet, const platform::AnsiString& where,
                    const platform::AnsiString& order) override;
  void pgHeadChange(platform::TObject* sender) override;

  // --- published handlers ---
  void FormCreate(platform::TObject* sender) override;
  void FormShow(platform::TObject* sender) override;
  void FormKeyDown(platform::TObject* sender, platform::Word& key, platform::TShiftState shift) override;
  void FormKeyPress(platform::TObject* sender, char& key) override;
  void gdBody1Enter(platform::TObject* sender);
  void gdBody1Exit(platform::TObject* sender);
  void gdBody1KeyDown(platform::TObject* sender, platform::Word& key, platform::TShiftState shift);
  void gdBody1TitleClick(platform::TColumn* column);
  void gdBody1CalcTitleImage(platform::TObject* sender, platform::TField* field, int& image);
  void btnReFreshClick(platform::TObject* sender);
  void KVPagerClick(platform::TObject* sender);
  // The header keys with every detail row, with formats (2: without).
  void miBodyToExcelClick(platform::TObject* sender);
  void miBodyToExcel2Click(platform::TObject* sender);
  void miOpenF2WindowClick(platform::TObject* sender);
  void miOpenF3WindowClick(platform::TObject* sender);
  void miOpenF4WindowClick(platform::TObject* sender);
  void StatusCommandClick(platform::TObject* sender);
  void miBBConfirmClick(platform::TObject* sender);
  void miBBCancelConfirmClick(platform::TObject* sender);
  // Sign-off: send the confirmation, its cancellation or the void; the
  // button sends the confirmation when that is offered, else drops its menu.
  void miGoConfirmClick(platform::TObject* sender);
  void miGoUnConfirmClick(platform::TObject* sender);
  void miGoInvalidClick(platform::TObject* sender);
  void btnTesseraClick(platform::TObject* sender);
  // The sign-off information of the current document.
  void miViewTesseraClick(platform::TObject* sender);
  // A document the workflow approved ("3") is confirmed here, one whose
  // sign-off ended ("0") has its confirmation cancelled (no date dialog);
  // mUpdateConfirm puts an approved document back to "0" so that it can be
  // changed and sent again.
  void mConfirmErpClick(platform::TObject* sender);
  void mUpdateConfirmClick(platform::TObject* sender);

  // --- TDoubleModuleSite ---
  bool SiteDetailColumnSortAllowed() const override { return true; }
  void SiteDetailRowAdded() override;
  void SiteDetailDataChanged() override;
  bool SiteBrowsePageShown() const override;
  bool SiteDetailPagesVisible() const override;
  void SiteStatusText(int panel, const platform::AnsiString& text) override { SetStatusText(panel, text); }
  platform::AnsiString SiteCarriedDetailFields() const override { return CarriedDetailFields; }
  // After the header was posted: the header values named by the data
  // module's HeaderToDetailMap go into every body row.
  void SiteHeaderPosted() override;
  // After a body sort changed the rows shown: the body counter and status
  // panel 1 again.
  void SiteRefreshDetailDisplay() override;

  // The stamp pictures, by name ("CONFIRM", "INVALID", "NOGOOD").
  static platform::TBitmap StampPicture(const platform::AnsiString& name);

 private:
  // The body below the header pages (show) or the header pages alone.
  void ShowBody(bool show);
  // The body prepared for a new or edited document (DoAdd, DoEdit).
  void PrepareBody();
  void ShowStatusPanelFields();
  void SendLookupKey(unsigned message);

  bool bodyVisible_ = true;  // pgBody as the resource left it
};

}  // namespace kv
