// TdmRadical: the root of every program data module.
//
// It owns the connection to the application server (MIDAS) and to the
// look-up service (scLookUpData), stamps the system columns every ERP
// table carries, and offers the field behaviour shared by all programs:
// display and entry formats for dates, periods, times, percentages and
// numbers, validation of coded values against the server, look-up filling
// of code fields and the code-page conversion of text fields. A program's
// data module wires the handlers to its fields by name in its resource
// (OnGetText = DateFieldGetText) or from code.
//
// The data module is created by its program form, with the form as owner
// (CreateDataModule, DataModule.h); the form implements TDataModuleSite
// (DataModuleSite.h) and hands over its broker (Brokers) and the date
// display settings before it connects.
//
// Field formats (Type is DateFormatType, s the first character of
// DateSeparator; stored values are texts unless said otherwise):
//   Time     "HHMM"        shown HH:MM; typed "h:m" -> two digits each;
//            valid: 4 characters, 0-23 and 0-59, else E/100187
//   Day      "DD"          typed integer -> two digits; valid 1-31, E/000005
//   Month    "MM"          as Day; valid 1-12, E/100002
//   Date     "YYYYMMDD" or a date field; shown and typed by Type; valid
//            calendar date 17530101-99991231, else E/000005; an entry
//            of only separators and blanks, or "0", clears it; any entry
//            else that reads as no date is refused with E/000005 (never
//            stored as an empty date)
//   MD       "MMDD"        shown MM s DD (type 3: DD s MM); valid when the
//            current year with it is a date, else E/000005
//   YM       "YYYYMM"      shown by Type; valid year 1753-9999 (E/200820)
//            and month 1-12 (E/100002)
//   Year     "YYYY"        shown by Type (types 4, 5: year - 1911)
//   Percent  a fraction    shown "12.50%"; typed "12.5%" -> 0.125, typed
//            text that is no number (the empty mask included) -> 0
//   Second   integer seconds, shown hhhh:mm:ss with "-" when negative;
//            an entry that is no duration gives E/100187
//   DateTime a date-time field or 17 digits, shown date by Type and
//            hh:nn:ss:zzz
//   DO       text converted between the database and the display
// Validate handlers run only while the data set is edited or inserted and
// the value is not empty; a failure shows the coded message through the
// broker and ends the user's entry with the silent abort (the value is
// refused).
#pragma once

#include "kernel/Brokers.h"
#include "platform/core/AnsiString.h"
#include "platform/core/Variant.h"
#include "platform/component/ComponentPtr.h"
#include "platform/ui/DataModule.h"

#include "datamodules/DataModuleSite.h"

namespace platform {
class TClientDataSet;
class TDataSet;
class TField;
class TSocketConnection;
}  // namespace platform

namespace kv {

class TCodeConverter;

// The seven system columns, in their order.
inline constexpr const char* kSystemColumns[7] = {"COMPANY",  "CREATOR",   "USR_GROUP", "CREATE_DATE",
                                                  "MODIFIER", "MODI_DATE", "FLAG"};

// Writes text into the field even when it is read-only (the flag comes
// back afterwards). With asEditText, small-integer, integer and float
// fields take the text as their edit text; otherwise the text is assigned
// as such. A text longer than a non-memo field's size is cut to the size,
// one byte less when that would split a double-byte character.
void ForceFieldText(platform::TField* field, const platform::AnsiString& text, bool asEditText = true);

class TdmRadical : public platform::TDataModule {
  PLATFORM_CLASS(TdmRadical)

 public:
  explicit TdmRadical(platform::TComponent* owner);
  ~TdmRadical() override;

  // --- components (from the resource) ---
  platform::TSocketConnection* MIDAS = nullptr;
  platform::TSocketConnection* scLookUpData = nullptr;
  platform::TClientDataSet* cdsSaveCondition = nullptr;

  // --- fields ---
  int DateFormatType = 1;                           // SYS001, 1-5
  platform::AnsiString DateSeparator = "/";         // SYS002, first character used
  bool SendConnectFlag = true;
  platform::AnsiString ServerDate;                  // "YYYYMMDD"
  platform::Variant AppServer;                      // MIDAS's server object after Connect
  platform::TComponentPtr<platform::TField> BarCodeModeField;
  platform::TComponentPtr<TBrokers> Brokers;

  // The program form, when the owner is one.
  TDataModuleSite* Site() const;
  TEditState SiteEditState() const;

  // --- virtual operations ---
  // The program's defaults for a new main record (empty here).
  virtual void InitNewRecord();
  // Insert state with FLAG not negative: COMPANY, CREATOR, CREATE_DATE,
  // USR_GROUP stamped and FLAG -1. Edit state with FLAG f not negative:
  // MODIFIER, MODI_DATE stamped and FLAG PendingFlag(f). Otherwise (a
  // pending record, another state, no FLAG column) nothing.
  virtual void SetSystemColumns(platform::TDataSet* dataSet);
  virtual bool IsLocalServer() = 0;
  // Run by Connect once the user's rights record arrived; false here.
  virtual bool AfterConnectHook();
  // Connects MIDAS to the server of the client configuration (port 211
  // by default; "127.0.0.1" is the server in this process), presenting the
  // process's login credential, calls the server object's Connect with
  // [ProgramCode, UserID, CompanyID, Database, SendConnectFlag, flag 7 of
  // the program record] and stores SvrData's lines as the broker's
  // UserInfo; then ConnectLookup, AfterConnectHook, OpenNestedDataSets.
  // True when the server accepted the identity. A refused identity, an
  // unreachable server or a missing configuration raise (the server
  // refuses by an error); a non-zero status gives false and leaves
  // UserInfo empty, so no rights are ever read from a refused connection.
  // Without a broker it raises.
  virtual bool Connect();
  // Opens scLookUpData on the address and port of MIDAS. True; failures
  // raise.
  virtual bool ConnectLookup();
  // Closes both connections (the form's close handler); AppServer is
  // forgotten.
  void Disconnect();
  // ApplyDataSet (KnlRadical.h) with the broker.
  virtual bool ApplyChanges(platform::TClientDataSet* dataSet);
  // Opens every client data set of the module bound to a nested data-set
  // field that is not open.
  virtual void OpenNestedDataSets();

  // --- other operations ---
  // ServerDate from the server's WhatIs("TODAY"); the local date when
  // that raises or there is no server object.
  void LoadServerDate();
  static bool IsSystemColumn(const platform::AnsiString& fieldName);
  // Every system-column field: Visible and ReadOnly := show.
  void ShowSystemColumns(platform::TDataSet* dataSet, bool show);
  // Display labels of the system columns: the keys sCompany ... sFlag of
  // the language file TdmRadical.Lng, else the built-in program texts
  // (which InstallConversionHooks converts for display); CREATE_DATE and
  // MODI_DATE get DateTimeFieldGetText.
  void LabelSystemColumns(platform::TDataSet* dataSet);
  // Labels converted for display; text fields without display or entry
  // handler get DOGetText / DOSetText. Every client data set of the module.
  void InstallConversionHooks();
  void FillNullDefaults(platform::TDataSet* dataSet);

  // --- validation against the server (severity "E", "W" or "N") ---
  // keyValues: Unassigned or "" means the field's own value; a single
  // value is wrapped in a one-element array.
  bool ValidateCode(platform::TField* field, const platform::AnsiString& table, const platform::AnsiString& severity,
                    platform::Variant& result, const platform::Variant& keyValues,
                    const platform::AnsiString& checkCode);
  bool ValidateAndFill(platform::TField* field, const platform::AnsiString& table,
                       const platform::AnsiString& severity, const platform::Variant& keyValues,
                       const platform::AnsiString& targetFields, const platform::AnsiString& checkCode);
  bool ValidateAndFillDefault(platform::TField* field, const platform::AnsiString& table,
                              const platform::AnsiString& severity, const platform::AnsiString& targetFields,
                              const platform::AnsiString& checkCode);
  bool LookupValue(platform::TField* field, const platform::AnsiString& table, platform::Variant& result,
                   const platform::Variant& keyValues, const platform::AnsiString& checkCode);
  // values: [n, v1, ..., vn].
  bool LookupCounted(platform::TField* field, const platform::AnsiString& table, platform::Variant& values,
                     const platform::Variant& keyValues, const platform::AnsiString& checkCode);
  bool CheckNotExists(platform::TField* field, const platform::AnsiString& table,
                      const platform::AnsiString& severity, const platform::AnsiString& keyFields,
                      const platform::AnsiString& checkCode);
  // Appends "column=value" terms joined by " and " for each name of the
  // comma-separated field list the data set has; a "table." prefix of a
  // name is dropped for the look-up. The column is the matching entry of
  // columns (else the field name), prefixed with alias + "." unless it
  // holds a "."; numeric, date and time values stand unquoted, others in
  // apostrophes with embedded ones doubled.
  static void BuildKeyCondition(platform::TDataSet* dataSet, const platform::AnsiString& fieldList,
                                platform::AnsiString& condition, const platform::AnsiString& alias,
                                const platform::AnsiString& columns);

  // --- published field handlers ---
  void TimeFieldGetText(platform::TField* sender, platform::AnsiString& text, bool displayText);
  void TimeFieldSetText(platform::TField* sender, const platform::AnsiString& text);
  void TimeFieldValidate(platform::TField* sender);
  void TimeFieldEditMask(platform::AnsiString& mask);
  void DayFieldSetText(platform::TField* sender, const platform::AnsiString& text);
  void DayFieldValidate(platform::TField* sender);
  void DayFieldEditMask(platform::AnsiString& mask);
  void MonthFieldSetText(platform::TField* sender, const platform::AnsiString& text);
  void MonthFieldValidate(platform::TField* sender);
  void MonthFieldEditMask(platform::AnsiString& mask);
  void DateFieldGetText(platform::TField* sender, platform::AnsiString& text, bool displayText);
  void DateFieldSetText(platform::TField* sender, const platform::AnsiString& text);
  void DateFieldValidate(platform::TField* sender);
  void DateFieldEditMask(platform::AnsiString& mask);
  void MDFieldGetText(platform::TField* sender, platform::AnsiString& text, bool displayText);
  void MDFieldSetText(platform::TField* sender, const platform::AnsiString& text);
  void MDFieldValidate(platform::TField* sender);
  void MDFieldEditMask(platform::AnsiString& mask);
  void YMFieldGetText(platform::TField* sender, platform::AnsiString& text, bool displayText);
  void YMFieldSetText(platform::TField* sender, const platform::AnsiString& text);
  void YMFieldValidate(platform::TField* sender);
  void YMFieldEditMask(platform::AnsiString& mask);
  void YearFieldGetText(platform::TField* sender, platform::AnsiString& text, bool displayText);
  void YearFieldSetText(platform::TField* sender, const platform::AnsiString& text);
  void YearFieldEditMask(platform::AnsiString& mask);
  void PercentFieldGetText(platform::TField* sender, platform::AnsiString& text, bool displayText);
  void PercentFieldSetText(platform::TField* sender, const platform::AnsiString& text);
  void PercentFieldEditMask(platform::AnsiString& mask);
  void SecondFldGetText(platform::TField* sender, platform::AnsiString& text, bool displayText);
  void SecondFldSetText(platform::TField* sender, const platform::AnsiString& text);
  void SecondFieldEditMask(platform::AnsiString& mask);
  // "#,##0.#######" for 0 decimals, "#,##0." and n zeros (at most 11) for
  // n > 0; current for a negative n.
  platform::AnsiString NumberFieldDisplayFormat(int decimals, const platform::AnsiString& current = "") const;
  platform::AnsiString NumberFieldEditFormat() const { return "##0.#######"; }
  void DateTimeFieldGetText(platform::TField* sender, platform::AnsiString& text, bool displayText);
  void DOGetText(platform::TField* sender, platform::AnsiString& text, bool displayText);
  void DOSetText(platform::TField* sender, const platform::AnsiString& text);

  // --- code entry: typed part of a code, finished in the look-up window ---
  // Bar code (SYS053, table INVMB, code "63"), cost account (SYS056,
  // ACTMA, "66"), customer (SYS054, COPMA, "61"; "62" when the parameter is
  // "2"), supplier (SYS055, PURMA, the given code; code + 1 when "2").
  void BarCodeFieldSetText(platform::TField* field, const platform::AnsiString& text,
                           const platform::Variant& keyValues = platform::Variant(),
                           const platform::AnsiString& code = "63", const platform::AnsiString& table = "INVMB");
  void CostFieldSetText(platform::TField* field, const platform::AnsiString& text,
                        const platform::Variant& keyValues = platform::Variant(),
                        const platform::AnsiString& code = "66", const platform::AnsiString& table = "ACTMA");
  void CustomerFieldSetText(platform::TField* field, const platform::AnsiString& text,
                            const platform::Variant& keyValues = platform::Variant(),
                            const platform::AnsiString& code = "61", const platform::AnsiString& table = "COPMA");
  void ProviderFieldSetText(platform::TField* field, const platform::AnsiString& text,
                            const platform::Variant& keyValues, const platform::AnsiString& code,
                            const platform::AnsiString& table = "PURMA");

  // The number formats and the code entry with its defaults in the form of
  // handlers, published under the names above so that a resource wires
  // them like the others: the display format for decimals (format kept
  // for a negative count), the edit format, and OnSetText handlers for bar
  // code, cost and customer entry. (Supplier entry needs its look-up code
  // from the program.)
  void NumberFieldDisplayFormatHandler(int decimals, platform::AnsiString& format);
  void NumberFieldEditFormatHandler(platform::AnsiString& format) { format = NumberFieldEditFormat(); }
  void BarCodeFieldSetTextHandler(platform::TField* sender, const platform::AnsiString& text) {
    BarCodeFieldSetText(sender, text);
  }
  void CostFieldSetTextHandler(platform::TField* sender, const platform::AnsiString& text) {
    CostFieldSetText(sender, text);
  }
  void CustomerFieldSetTextHandler(platform::TField* sender, const platform::AnsiString& text) {
    CustomerFieldSetText(sender, text);
  }

  // --- published lifecycle handlers (wired in the resource) ---
  virtual void DataModuleCreate(platform::TObject* sender);
  virtual void DataModuleDestroy(platform::TObject* sender);

  // --- conversions through the form's converter (unchanged without one) ---
  platform::AnsiString TextToUI(const platform::AnsiString& text) const;
  platform::AnsiString TextFromDB(const platform::AnsiString& text) const;
  platform::AnsiString TextToDB(const platform::AnsiString& text) const;

 protected:
  void Loaded() override;
  // Shows the coded message through the broker (a plain dialog with the
  // code when there is none) and returns the modal result.
  int ShowCode(const platform::AnsiString& type, const platform::AnsiString& code,
               std::initializer_list<platform::FormatArg> args = {}, int abortFlag = 1);
  // A validation failure: the message, then the silent abort.
  [[noreturn]] void Refuse(const platform::AnsiString& code);
  // True when a Validate handler has something to check.
  static bool ShouldValidate(platform::TField* field);
  platform::AnsiString SysParam(const char* name) const;

 private:
  void CodeEntry(platform::TField* field, const platform::AnsiString& text, const platform::Variant& keyValues,
                 const platform::AnsiString& code, const platform::AnsiString& table, int rule);
};

}  // namespace kv
