// TdmBase: the first data module that knows a program's master table.
//
// It owns the main client data set cdsMain (filled by the provider the
// program's data module names, on MIDAS), its data source dsMain, and the
// colour data set cdsMainColor (provider "pvdColor") with dsMainColor. At
// connect time it reads the program settings the server handed over with
// the user's rights record (M11_TABLE, M11_KEY, M11_SELECT, D11_SELECT,
// MAX_RECORD, ...; a missing setting reads as empty), opens cdsMain with
// packets of MAX_RECORD records, fetches the next packet when the user
// scrolls past the last fetched record, stamps the system columns of new
// and edited records, asks the form for the required fields before a
// post, tells it when the current record changed and keeps the count of
// the records the last query matched.
//
// A missing, zero or non-numeric MAX_RECORD keeps the packet size of the
// resource (20): a packet of 0 records would open the main data set with
// no rows at all. A negative MAX_RECORD (-1) fetches every record.
#pragma once

#include <array>
#include <vector>

#include "platform/core/AnsiString.h"
#include "platform/core/StringList.h"
#include "platform/core/Variant.h"

#include "datamodules/RadicalCD.h"

namespace platform {
class TDataSource;
}

namespace kv {

// The kinds of currency decimals; their names appear in the keys of
// CurrencyFieldSpecs ("cdsMainTE020||cdtMoney").
enum TCurrencyDigitType { cdtPrice = 0, cdtMoney = 1, cdtUnitCost = 2, cdtCostsAmount = 3 };
const char* CurrencyDigitTypeName(TCurrencyDigitType type);

// One currency's decimals (table CMSMF).
class TCurrencySetting : public platform::TObject {
 public:
  int UnitCostDigits = 0;            // MF005
  platform::AnsiString CurrencyCode; // MF001
  int MoneyDigits = 0;               // MF004
  int PriceDigits = 0;               // MF003
  int CostsAmountDigits = 0;         // MF006
  int Digits(TCurrencyDigitType type) const;
};

// The object a DecimalGroups line may carry: decimals overriding the
// line's own.
class TDecimalsObject : public platform::TObject {
 public:
  explicit TDecimalsObject(int decimals) : Decimals(decimals) {}
  int Decimals;
};

// True when name occurs in the list text as a whole word: bounded on each
// side by the end of the text, a line break, a blank, ",", ":" or ";".
bool ContainsWord(const platform::AnsiString& list, const platform::AnsiString& name);

class TdmBase : public TdmRadical {
  PLATFORM_CLASS(TdmBase)

 public:
  explicit TdmBase(platform::TComponent* owner);
  ~TdmBase() override;

  // --- components (from the resource) ---
  platform::TClientDataSet* cdsMain = nullptr;
  platform::TDataSource* dsMain = nullptr;
  platform::TClientDataSet* cdsMainColor = nullptr;
  platform::TDataSource* dsMainColor = nullptr;

  // --- fields ---
  platform::AnsiString MainKeyFields;        // M11_KEY
  platform::AnsiString MainSelectColumns;    // extra columns of M11_SELECT (SYS150 "Y...")
  platform::AnsiString DetailSelectColumns;  // extra columns of D11_SELECT
  platform::AnsiString DetailJoin;           // join clauses of D11_SELECT, one leading blank
  platform::TStringList NumberFormats;
  int TotalRecordCount = 0;                  // GetRecCount after cdsMain opened
  bool FetchOnScroll = true;
  platform::AnsiString QuantityFields;
  std::array<platform::Variant, 10> KeyValues;  // key values of the current main record
  platform::AnsiString MainTable;            // M11_TABLE
  platform::AnsiString AutoNumberField;
  platform::AnsiString DocumentDateField;
  bool MoneyAutoZero = true;
  bool MoneyThousand = true;
  bool QuantityAutoZero = true;
  bool QuantityThousand = true;
  platform::TStringList DecimalGroups;
  platform::AnsiString QuantityDecimalsCache;  // SYS068 once read
  bool QuantityDecimalsRead = false;
  platform::TStringList CurrencyFieldSpecs;
  platform::TStringList CurrencyCache;       // owns its TCurrencySetting objects

  // A program setting (UserInfo line) by name; empty when absent.
  platform::AnsiString ProgramSetting(const platform::AnsiString& name) const;
  // The entries of a key list (MainKeyFields, D11_KEY and other
  // comma-separated field names), each trimmed and cut at its first blank;
  // empty entries left out.
  static std::vector<platform::AnsiString> KeyEntries(const platform::AnsiString& list);

  // --- virtual operations ---
  bool IsLocalServer() override;
  virtual void SetMainKeyFields(const platform::AnsiString& keyFields);
  // The extra columns of a master select: upper case, after the first ","
  // and before the first "FROM", " AS " made one blank.
  virtual void SetMainSelect(const platform::AnsiString& statement);
  // The extra columns and the join clauses of a detail select: the first
  // "FROM" outside parentheses ends the column list; the joins run from
  // the first LEFT, RIGHT or INNER to "WHERE", in the statement's own
  // letter case.
  virtual void SetDetailSelect(const platform::AnsiString& statement);
  virtual void ApplyDataRights();
  // NumberFormats lines "FIELD=precision.scale" of the table's numeric
  // columns (validator query NUMFD/01); a field already listed keeps its
  // line; failures load nothing.
  virtual void LoadNumberFormats(const platform::AnsiString& table);
  // The formats of the fields that follow a currency: the currency field
  // alone, or (without one) every currency field of CurrencyFieldSpecs in
  // the data set (any data set when none is given); the code is the given
  // one, or the currency field's text.
  virtual void ApplyCurrencyFormats(platform::TDataSet* dataSet, platform::TField* currencyField,
                                    const platform::AnsiString& currency);
  // A currency field without change handler re-applies the formats when
  // its value changes.
  virtual void HookCurrencyField(platform::TField* field);
  // Asks the server (GetBaseLimitedRecs) whether every row of the data set
  // lies within the user's base-data rights. Refused: false, with text
  // "ALL" when no row is permitted, else the key texts of the first four
  // refused rows joined by ";" (";..." after the fourth), the data set
  // standing on the first of them. A failing call counts as permitted and
  // is written to the alert log ("BaseCD-876"): the server refuses the
  // save of such rows in any case.
  virtual bool CheckBaseDataRights(platform::TDataSet* dataSet, const platform::AnsiString& prefix,
                                   platform::AnsiString& text);
  // The message argument of a refused check: two line breaks and the list
  // one row per line; empty for "ALL".
  static platform::AnsiString BaseRightsArgument(const platform::AnsiString& list);
  virtual bool CanModifyRecord();

  // Packet size from MAX_RECORD, program settings, SYS150 selects, opens
  // cdsMain (what the open raises passes on), labels the system columns,
  // opens the colour data set (its failure is ignored). True when cdsMain
  // is open.
  bool AfterConnectHook() override;
  virtual void SetSystemColumnsVisible(bool show);

  // --- number formats ---
  // The user's four display switches (GetUserDefine "NumberFieldsSetting");
  // failures leave them as they are.
  void LoadNumberFieldSettings();
  // Decimals of a currency (CMSMF, cached; an unknown code gives 0), of a
  // quantity field (SYS068, 3 when not a number), of a decimal group, of a
  // field that follows a currency, and of any number field (quantity, then
  // group, then currency). -1 when nothing is configured.
  int CurrencyDecimals(const platform::AnsiString& code, TCurrencyDigitType type);
  int QuantityDecimals(const platform::AnsiString& fieldName);
  int GroupDecimals(const platform::AnsiString& fieldName);
  int CurrencyDecimalsOfField(const platform::AnsiString& fieldName);
  int DecimalsOfNumberField(const platform::AnsiString& fieldName);
  // Edit format with d decimals and the display and entry handlers for the
  // numeric fields of a field list text ("cdsMain:F1,F2;cdsBody1:F3");
  // a field keeps display and entry handlers it already has.
  void ApplyFormats(const platform::AnsiString& fieldList, int decimals, bool money);

  // --- published handlers ---
  void DataModuleCreate(platform::TObject* sender) override;
  void DataModuleDestroy(platform::TObject* sender) override;
  void cdsMainBeforeOpen(platform::TDataSet* dataSet);
  void cdsMainAfterOpen(platform::TDataSet* dataSet);
  // System columns, then InitNewRecord, then the neutral values of the
  // fields still null.
  void cdsMainNewRecord(platform::TDataSet* dataSet);
  // The form's required-field check; a refusal aborts the post silently.
  void cdsMainBeforePost(platform::TDataSet* dataSet);
  void cdsMainAfterEdit(platform::TDataSet* dataSet);
  // On the last fetched record while browsing: the next packet.
  void cdsMainBeforeScroll(platform::TDataSet* dataSet);
  // The form's RecordChanged; what it raises is swallowed.
  void cdsMainAfterScroll(platform::TDataSet* dataSet);
  // A typed number: "," dropped, not a number 0, rounded to the field's
  // decimals; beyond the column's precision E/100280 or E/100288 and 0.
  void NumberFieldSetText(platform::TField* sender, const platform::AnsiString& text);
  void MoneyDisplayText(platform::TField* sender, platform::AnsiString& text, bool displayText);
  void QuantityDisplayText(platform::TField* sender, platform::AnsiString& text, bool displayText);
  void CurrencyFieldChange(platform::TField* sender);

 protected:
  void Loaded() override;

 private:
  void ClearCurrencyCache();
};

}  // namespace kv
