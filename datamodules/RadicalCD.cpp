/*
 * Provides a data module that connects to an application server over socket connections, records
 * the server's date, and supplies field event handlers for time, day, month, date, month-day,
 * year-month, year, percent, duration, date-time, code-entry and encoded-text fields. Stored forms
 * are fixed digit strings such as "HHMM" or "YYYYMMDD", or real dates. GetText handlers format
 * these with DateFormatType and DateSeparator. SetText handlers parse typed text back and write it
 * through ForceFieldText. Validate handlers refuse bad values through ShowCode and Abort. Server
 * checks go through Brokers, and Site supplies the owner's edit state and code converter. Connect
 * runs the date, look-up and nested data set steps only after the server accepts the login
 * identity.
 */
#include "datamodules/RadicalCD.h"

#include <algorithm>
#include <vector>

#include "kernel/CorvaneINI.h"
#include "kernel/KnlRadical.h"
#include "lang/CodeConverter.h"
#include "lang/LanguageController.h"
#include "platform/core/Automation.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FloatFormat.h"
#include "platform/core/Format.h"
#include "platform/core/TextSplit.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetField.h"
#include "platform/data/Field.h"
#include "platform/data/FieldTypes.h"
#include "platform/data/SocketConnection.h"
#include "platform/component/ClassBuilder.h"
#include "platform/ui/Dialogs.h"
#include "platform/component/FormResource.h"
#include "util/LibStrs.h"

PLATFORM_FORM_RESOURCE(TdmRadical);

namespace kv {

using platform::AnsiString;
using platform::TClientDataSet;
using platform::TDataSet;
using platform::TDataSetState;
using platform::TField;
using platform::Variant;


const platform::TClassInfo& TdmRadical::StaticClass() {
  // Built once as a function-local static. Published handlers are registered under their method
  // names and five handlers under explicit names, so a form can bind a field event to a handler by
  // its string name.
  static const platform::TClassInfo info =
      platform::TClassBuilder<TdmRadical>("TdmRadical", platform::TDataModule::StaticClass())
          .PUBLISHED_HANDLER(TdmRadical, DataModuleCreate)
          .PUBLISHED_HANDLER(TdmRadical, DataModuleDestroy)
          .PUBLISHED_HANDLER(TdmRadical, TimeFieldGetText)
          .PUBLISHED_HANDLER(TdmRadical, TimeFieldSetText)
          .PUBLISHED_HANDLER(TdmRadical, TimeFieldValidate)
          .PUBLISHED_HANDLER(TdmRadical, DayFieldSetText)
          .PUBLISHED_HANDLER(TdmRadical, DayFieldValidate)
          .PUBLISHED_HANDLER(TdmRadical, MonthFieldSetText)
          .PUBLISHED_HANDLER(TdmRadical, MonthFieldValidate)
          .PUBLISHED_HANDLER(TdmRadical, DateFieldGetText)
          .PUBLISHED_HANDLER(TdmRadical, DateFieldSetText)
          .PUBLISHED_HANDLER(TdmRadical, DateFieldValidate)
          .PUBLISHED_HANDLER(TdmRadical, MDFieldGetText)
          .PUBLISHED_HANDLER(TdmRadical, MDFieldSetText)
          .PUBLISHED_HANDLER(TdmRadical, MDFieldValidate)
          .PUBLISHED_HANDLER(TdmRadical, YMFieldGetText)
          .PUBLISHED_HANDLER(TdmRadical, YMFieldSetText)
          .PUBLISHED_HANDLER(TdmRadical, YMFieldValidate)
          .PUBLISHED_HANDLER(TdmRadical, YearFieldGetText)
          .PUBLISHED_HANDLER(TdmRadical, YearFieldSetText)
          .PUBLISHED_HANDLER(TdmRadical, PercentFieldGetText)
          .PUBLISHED_HANDLER(TdmRadical, PercentFieldSetText)
          .PUBLISHED_HANDLER(TdmRadical, SecondFldGetText)
          .PUBLISHED_HANDLER(TdmRadical, SecondFldSetText)
          .PUBLISHED_HANDLER(TdmRadical, DateTimeFieldGetText)
          .PUBLISHED_HANDLER(TdmRadical, DOGetText)
          .PUBLISHED_HANDLER(TdmRadical, DOSetText)
          .PUBLISHED_HANDLER(TdmRadical, TimeFieldEditMask)
          .PUBLISHED_HANDLER(TdmRadical, DayFieldEditMask)
          .PUBLISHED_HANDLER(TdmRadical, MonthFieldEditMask)
          .PUBLISHED_HANDLER(TdmRadical, DateFieldEditMask)
          .PUBLISHED_HANDLER(TdmRadical, MDFieldEditMask)
          .PUBLISHED_HANDLER(TdmRadical, YMFieldEditMask)
          .PUBLISHED_HANDLER(TdmRadical, YearFieldEditMask)
          .PUBLISHED_HANDLER(TdmRadical, PercentFieldEditMask)
          .PUBLISHED_HANDLER(TdmRadical, SecondFieldEditMask)
          .Handler<&TdmRadical::NumberFieldDisplayFormatHandler>("NumberFieldDisplayFormat")
          .Handler<&TdmRadical::NumberFieldEditFormatHandler>("NumberFieldEditFormat")
          .Handler<&TdmRadical::BarCodeFieldSetTextHandler>("BarCodeFieldSetText")
          .Handler<&TdmRadical::CostFieldSetTextHandler>("CostFieldSetText")
          .Handler<&TdmRadical::CustomerFieldSetTextHandler>("CustomerFieldSetText")
          .Build();
  return info;
}

namespace {

// Only these two types hold a real date; every other field keeps its date as a digit string.
bool IsDateField(const TField* field) {
  const auto type = field->DataType();
  return type == platform::ftDate || type == platform::ftDateTime;
}

// The first character of the separator text (none when it is empty).
AnsiString Sep(const AnsiString& separator) { return separator.IsEmpty() ? AnsiString() : separator.SubString(1, 1); }

// A trimmed integer; fallback when the text is not one.
int IntOf(const AnsiString& text, int fallback) { return platform::StrToIntDef(platform::Trim(text), fallback); }

// "made two digits": a trimmed number padded with zeros on the left.
AnsiString TwoDigits(const AnsiString& text) { return PadLeft(platform::Trim(text), 2, '0'); }

// The two pieces of a text cut at the separator (without a separator: at
// the fixed width of the first piece).
void CutTwo(const AnsiString& text, const AnsiString& sep, std::size_t firstWidth, AnsiString& a, AnsiString& b) {
  // With a separator, a text without it lands wholly in a and leaves b empty. Without a separator
  // the cut is by width: "0415" with width 2 gives "04" and "15".
  if (!sep.IsEmpty()) {
    const std::size_t at = text.Pos(sep);
    if (at == 0) {
      a = text;
      b = AnsiString();
    } else {
      a = text.SubString(1, at - 1);
      b = text.Mid(at + sep.Length());
    }
  } else {
    a = text.SubString(1, firstWidth);
    b = text.Mid(firstWidth + 1);
  }
}

AnsiString YearPartMask(int type) {
  // Types 4 and 5 show the year with two and three digits; every other type uses four.
  if (type == 4) return "99";
  if (type == 5) return "999";
  return "9999";
}

// The year as the display type shows it.
AnsiString DisplayYear(int year, int type) {
  // Types 4 and 5 show the year less 1911: for type 5, 2023 shows as "112", and for type 4, 2010
  // shows as "99".
  if (type == 4) return ZeroPad(year - 1911, 2);
  if (type == 5) return ZeroPad(year - 1911, 3);
  return ZeroPad(year, 4);
}

// A typed year part read back as the calendar year (0 when it is no number).
int TypedYear(const AnsiString& text, int type) {
  const int y = IntOf(text, -1);
  if (y < 0) return 0;
  // The reverse of DisplayYear: "112" with type 5 gives 2023, while a text that is no number gives
  // 0, which later validation refuses.
  return (type == 4 || type == 5) ? y + 1911 : y;
}

// Row 0, column 0 of a look-up answer; Unassigned when it holds no row.
Variant FirstCell(const Variant& rows) {
  // Three shapes are accepted: a 2-D array, an array of rows, and a flat array, whose first
  // element is taken. An empty bound in any dimension, or a value that is no array, gives
  // Unassigned.
  if (!platform::VarIsArray(rows)) return Variant();
  if (platform::VarArrayDimCount(rows) == 2) {
    if (platform::VarArrayHighBound(rows, 1) < platform::VarArrayLowBound(rows, 1) ||
        platform::VarArrayHighBound(rows, 2) < platform::VarArrayLowBound(rows, 2))
      return Variant();
    return rows.GetElement({platform::VarArrayLowBound(rows, 1), platform::VarArrayLowBound(rows, 2)});
  }
  if (platform::VarArrayHighBound(rows, 1) < platform::VarArrayLowBound(rows, 1)) return Variant();
  const Variant row = rows.GetElement({platform::VarArrayLowBound(rows, 1)});
  if (!platform::VarIsArray(row)) return row;
  if (platform::VarArrayHighBound(row, 1) < platform::VarArrayLowBound(row, 1)) return Variant();
  return row.GetElement({platform::VarArrayLowBound(row, 1)});
}

// The names of a comma list, trimmed, empty ones kept in their places; an
// empty list has none.
std::vector<AnsiString> SplitList(const AnsiString& list) {
  // Positions matter because BuildKeyCondition pairs the field names with the column names by
  // index.
  if (list.IsEmpty()) return {};
  return platform::SplitDelimited(list, ",", platform::TEmptyItems::Keep, platform::TItemTrim::Blanks);
}

// Disables the data set's controls for the scope.
class ControlsDisabled {
 public:
  // Pairs DisableControls with EnableControls in the destructor, so controls come back on every
  // exit, including exceptions. A null data set makes both steps do nothing.
  explicit ControlsDisabled(TDataSet* dataSet) : dataSet_(dataSet) {
    if (dataSet_) dataSet_->DisableControls();
  }
  ~ControlsDisabled() {
    if (dataSet_) dataSet_->EnableControls();
  }
  ControlsDisabled(const ControlsDisabled&) = delete;
  ControlsDisabled& operator=(const ControlsDisabled&) = delete;

 private:
  TDataSet* dataSet_;
};

// Each system column is paired with its key in the language file and with a built-in label that is
// used when the file has none.
struct SystemColumnLabel {
  const char* column;
  const char* key;
  const char* label;
};
constexpr SystemColumnLabel kSystemColumnLabels[] = {
    {"COMPANY", "sCompany", "公司编号"},   {"CREATOR", "sCreator", "录入者"},
    {"USR_GROUP", "sGroup", "组编号"},     {"CREATE_DATE", "sCreateDate", "录入日期"},
    {"MODIFIER", "sModifier", "更改者"},   {"MODI_DATE", "sModiDate", "更改日期"},
    {"FLAG", "sFlag", "标识"},
};

}  // namespace

// --- ForceFieldText ---

void ForceFieldText(TField* field, const AnsiString& text, bool asEditText) {
  // ReadOnly is lifted for the write. The Restore object puts it back on every exit, including an
  // exception from SetText or SetAsString. With asEditText, numeric edit types go through SetText
  // so the field parses the text as typed. Everything else is stored with SetAsString. The SetText
  // handlers below pass false.
  if (!field) return;
  const bool readOnly = field->ReadOnly();
  if (readOnly) field->SetReadOnly(false);
  struct Restore {
    TField* field;
    bool readOnly;
    ~Restore() {
      if (readOnly) field->SetReadOnly(true);
    }
  } restore{field, readOnly};
  const auto type = field->DataType();
  if (asEditText && platform::kEditTextNumberTypes.Contains(type)) {
    field->SetText(text);
    return;
  }
  AnsiString value = text;
  // Text fields other than memos with a positive Size are cut to that size. With Size 10, a
  // 12-character text keeps its first 10.
  if (type != platform::ftMemo && platform::kTextTypes.Contains(field->DataType()) && field->Size() > 0 &&
      value.Length() > static_cast<std::size_t>(field->Size()))
    value = value.Truncated(static_cast<std::size_t>(field->Size()));
  field->SetAsString(value);
}

// --- life ---

TdmRadical::TdmRadical(platform::TComponent* owner) : platform::TDataModule(owner) {}

TdmRadical::~TdmRadical() { BeforeDestruction(); }

void TdmRadical::Loaded() {
  platform::TDataModule::Loaded();
  // Each component is looked up by name after streaming. One that is missing, or of another type,
  // stays null, and Connect, ConnectLookup and Disconnect check for that.
  MIDAS = dynamic_cast<platform::TSocketConnection*>(FindComponent("MIDAS"));
  scLookUpData = dynamic_cast<platform::TSocketConnection*>(FindComponent("scLookUpData"));
  cdsSaveCondition = dynamic_cast<TClientDataSet*>(FindComponent("cdsSaveCondition"));
}

// This flag is sent to the server as "True" or "False" in the identity array that Connect builds.
void TdmRadical::DataModuleCreate(platform::TObject*) { SendConnectFlag = true; }

void TdmRadical::DataModuleDestroy(platform::TObject*) {}

// Null when the owner does not implement TDataModuleSite. The callers below then fall back to
// esBrowse or pass text through unconverted.
TDataModuleSite* TdmRadical::Site() const { return dynamic_cast<TDataModuleSite*>(Owner()); }

TEditState TdmRadical::SiteEditState() const {
  TDataModuleSite* site = Site();
  return site ? site->SiteEditState() : esBrowse;
}

AnsiString TdmRadical::SysParam(const char* name) const {
  // Empty without a broker. In CodeEntry an empty parameter counts as the direct-store setting for
  // every rule except bar codes.
  return Brokers ? Brokers->GetSysParam(name) : AnsiString();
}

// --- conversions ---

AnsiString TdmRadical::TextToUI(const AnsiString& text) const {
  // Without a site or a converter the text passes through unchanged; TextFromDB and TextToDB below
  // follow the same rule.
  TDataModuleSite* site = Site();
  TCodeConverter* converter = site ? site->SiteConverter() : nullptr;
  if (!converter) return text;
  return converter->ToUI(text);
}

AnsiString TdmRadical::TextFromDB(const AnsiString& text) const {
  TDataModuleSite* site = Site();
  TCodeConverter* converter = site ? site->SiteConverter() : nullptr;
  if (!converter) return text;
  return converter->FromDB(text);
}

AnsiString TdmRadical::TextToDB(const AnsiString& text) const {
  TDataModuleSite* site = Site();
  TCodeConverter* converter = site ? site->SiteConverter() : nullptr;
  if (!converter) return text;
  return converter->ToDB(text);
}

// --- messages ---

int TdmRadical::ShowCode(const AnsiString& type, const AnsiString& code,
                         std::initializer_list<platform::FormatArg> args, int abortFlag) {
  // Without a broker the message is "TYPE/code" followed by each argument. For example, ("w",
  // "000004", {"Name"}) shows "W/000004 Name". Warnings offer OK and Cancel; a cancel with a
  // non-zero abortFlag aborts the calling operation.
  if (Brokers) return Brokers->ShowMessageCode(type, code, args, abortFlag);
  // Without a broker (no program form): the code itself, in a plain dialog.
  AnsiString text = UpperCase(type) + "/" + code;
  for (const auto& arg : args) text += " " + platform::SafeFormat("%s", {arg});
  const bool warning = UpperCase(type) == "W";
  const int result = platform::MessageDlg(text, warning ? platform::mtWarning : platform::mtError,
                                          warning ? platform::mbOKCancel : platform::TMsgDlgButtons{platform::mbOK});
  if (warning && result != platform::mrOk && abortFlag != 0) platform::Abort();
  return result;
}

void TdmRadical::Refuse(const AnsiString& code) {
  // The message comes first and Abort follows, so the edit or post that called the handler stops
  // with the user informed.
  ShowCode("E", code);
  platform::Abort();
}

bool TdmRadical::ShouldValidate(TField* field) {
  // Only a data set being edited, with a non-blank value, is checked, so blank values pass every
  // Validate handler below.
  return field && field->DataSet() && field->DataSet()->Editing() && !platform::Trim(field->AsString()).IsEmpty();
}

// --- virtual operations ---

void TdmRadical::InitNewRecord() {}

// A FLAG that is already negative, as an insert leaves it, is not stamped again, and an empty FLAG
// reads as 0. Inserts stamp company, creator, creation date and group and set FLAG to -1. Edits
// stamp modifier and date and derive FLAG with PendingFlag. Other states change nothing.
void TdmRadical::SetSystemColumns(TDataSet* dataSet) {
  if (!dataSet) return;
  TField* flag = dataSet->FindField("FLAG");
  if (!flag) return;
  const int current = IntOf(flag->AsString(), 0);
  if (current < 0) return;
  auto put = [&](const char* name, const AnsiString& value) {
    if (TField* f = dataSet->FindField(name)) ForceFieldText(f, value);
  };
  const AnsiString user = Brokers ? Brokers->UserID : AnsiString();
  if (dataSet->State() == TDataSetState::dsInsert) {
    put("COMPANY", Brokers ? Brokers->CompanyID : AnsiString());
    put("CREATOR", user);
    put("CREATE_DATE", ServerDate);
    put("USR_GROUP", Brokers ? Brokers->UserGroup : AnsiString());
    ForceFieldText(flag, "-1");
  } else if (dataSet->State() == TDataSetState::dsEdit) {
    put("MODIFIER", user);
    put("MODI_DATE", ServerDate);
    ForceFieldText(flag, platform::IntToStr(PendingFlag(current)));
  }
}

bool TdmRadical::AfterConnectHook() { return false; }

bool TdmRadical::Connect() {
  // A missing broker or connection component raises an exception, while a server that refuses the
  // connection makes Connect return false.
  if (!Brokers) throw platform::Exception(Name() + ": no broker to connect with");
  if (!MIDAS) throw platform::Exception(Name() + ": no server connection component");
  // A connection that does not complete leaves no rights behind.
  Brokers->UserInfo.Clear();
  AppServer = Variant();

  TCorvaneIniC client;
  AnsiString host;
  // Without a readable address list, the host stays empty and the port keeps this default.
  // Otherwise element (0,0) gives the host and element (1,0) the port.
  int port = 211;
  if (client.ErrorCode.IsEmpty() && platform::VarIsArray(client.ServerAddresses)) {
    host = client.ServerAddresses.GetElement({0, 0}).AsString();
    port = client.ServerAddresses.GetElement({1, 0}).AsInteger();
  }
  MIDAS->Close();
  MIDAS->SetAddress(host);
  MIDAS->SetObjectBroker(nullptr);
  MIDAS->SetPort(port);
  // The in-process address reaches the server of this process without a
  // socket; either way the handshake presents the login credential.
  if (!MIDAS->Connected()) MIDAS->Open();
  AppServer = MIDAS->AppServer();
  // A server object that is not a dispatch interface ends the attempt with no rights loaded.
  if (!platform::VarIsDispatch(AppServer)) return false;

  // The identity order is program code, user, company, database, then the two flags as
  // "True"/"False" text. It is passed by reference to the server's Connect.
  Variant identity = platform::VarArrayOf({Variant(Brokers->ProgramCode), Variant(Brokers->UserID),
                                           Variant(Brokers->CompanyID), Variant(Brokers->Database),
                                           Variant(AnsiString(SendConnectFlag ? "True" : "False")),
                                           Variant(AnsiString(Brokers->ProgramFlag7 ? "True" : "False"))});
  const Variant answer = platform::OleCall(AppServer, "Connect", {platform::ByRef(identity)});
  // An empty or null answer counts as -1, so only an explicit 0 is success.
  const int status = platform::VarIsEmptyOrNull(answer) ? -1 : answer.AsInteger();
  if (status != 0) return false;

  Brokers->UserInfo.SetText(platform::OleCall(AppServer, "SvrData", {}).AsString());
  LoadServerDate();
  ConnectLookup();
  // Whatever the hook returns, Connect goes on to open the nested data sets.
  AfterConnectHook();
  OpenNestedDataSets();
  return true;
}

bool TdmRadical::ConnectLookup() {
  // With either component missing nothing is done and the result is still true. Otherwise the
  // look-up connection is pointed at the main connection's endpoint and port.
  if (!scLookUpData || !MIDAS) return true;
  scLookUpData->Close();
  scLookUpData->SetAddress(MIDAS->Endpoint());
  scLookUpData->SetPort(MIDAS->Port());
  scLookUpData->SetObjectBroker(nullptr);
  if (!scLookUpData->Connected()) scLookUpData->Open();
  return true;
}

void TdmRadical::Disconnect() {
  // The server object is dropped first; each connection is closed only when it is open.
  AppServer = Variant();
  if (scLookUpData && scLookUpData->Connected()) scLookUpData->Close();
  if (MIDAS && MIDAS->Connected()) MIDAS->Close();
}

bool TdmRadical::ApplyChanges(TClientDataSet* dataSet) { return ApplyDataSet(Brokers.get(), dataSet); }

void TdmRadical::OpenNestedDataSets() {
  // Only nested client data sets, those with a DataSetField, that are not yet active are opened;
  // top-level data sets are left for their forms.
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* cds = dynamic_cast<TClientDataSet*>(Components(i));
    if (cds && cds->DataSetField() && !cds->Active()) cds->Open();
  }
}

// --- other operations ---

void TdmRadical::LoadServerDate() {
  try {
    // Each check throws so that the catch fills the date from the local clock, in the same
    // yyyymmdd form the server date is checked against.
    if (!platform::VarIsDispatch(AppServer)) throw platform::Exception("no server object");
    ServerDate = platform::OleCall(AppServer, "WhatIs", {Variant(AnsiString("TODAY"))}).AsString();
    if (!IsValidYmd(ServerDate) || ServerDate.IsEmpty()) throw platform::Exception("no server date");
  } catch (const std::exception&) {
    ServerDate = platform::FormatDateTime("yyyymmdd", platform::Date());
  }
}

bool TdmRadical::IsSystemColumn(const AnsiString& fieldName) {
  // The comparison ignores case, so "creator" matches "CREATOR".
  for (const char* column : kSystemColumns)
    if (platform::SameText(fieldName, column)) return true;
  return false;
}

void TdmRadical::ShowSystemColumns(TDataSet* dataSet, bool show) {
  if (!dataSet) return;
  // Controls stay disabled across the loop, so bound grids redraw once at the end.
  ControlsDisabled disabled(dataSet);
  for (TField* field : dataSet->FieldList()) {
    if (!IsSystemColumn(field->FieldName())) continue;
    field->SetVisible(show);
    field->SetReadOnly(show);
  }
}

void TdmRadical::LabelSystemColumns(TDataSet* dataSet) {
  if (!dataSet) return;
  for (const auto& entry : kSystemColumnLabels) {
    TField* field = dataSet->FindField(entry.column);
    if (!field) continue;
    // The program's own text, which InstallConversionHooks converts for
    // display; a label of the language file is display text already, so it
    // is stored as the program text it stands for.
    const AnsiString fromFile = LangResourceString(dtClient, "TdmRadical", entry.key, AnsiString());
    TCodeConverter* converter = Site() ? Site()->SiteConverter() : nullptr;
    field->SetDisplayLabel(fromFile.IsEmpty() ? AnsiString(entry.label)
                                              : converter ? converter->FromUI(fromFile) : fromFile);
    if (platform::SameText(entry.column, "CREATE_DATE") || platform::SameText(entry.column, "MODI_DATE"))
      field->OnGetText = platform::TFieldGetTextEvent::Bind<&TdmRadical::DateTimeFieldGetText>(this);
  }
}

void TdmRadical::InstallConversionHooks() {
  // Labels are converted to display text once per call. Text fields get DOGetText and DOSetText
  // only where no handler is set yet, so handlers assigned earlier stay in place.
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* cds = dynamic_cast<TClientDataSet*>(Components(i));
    if (!cds) continue;
    for (TField* field : cds->FieldList()) {
      const AnsiString label = field->DisplayLabel();
      const AnsiString shown = TextToUI(label);
      if (shown != label) field->SetDisplayLabel(shown);
      if (!platform::kTextTypes.Contains(field->DataType())) continue;
      if (!field->OnGetText) field->OnGetText = platform::TFieldGetTextEvent::Bind<&TdmRadical::DOGetText>(this);
      if (!field->OnSetText) field->OnSetText = platform::TFieldSetTextEvent::Bind<&TdmRadical::DOSetText>(this);
    }
  }
}

void TdmRadical::FillNullDefaults(TDataSet* dataSet) { kv::FillNullDefaults(dataSet); }

// --- validation against the server ---

bool TdmRadical::ValidateCode(TField* field, const AnsiString& table, const AnsiString& severity, Variant& result,
                              const Variant& keyValues, const AnsiString& checkCode) {
  // An empty field passes without asking the server. The default keys are the field's own value,
  // wrapped into an array when it is a single value.
  if (!field || field->AsString().IsEmpty()) return true;
  Variant keys = keyValues;
  if (platform::VarIsEmptyOrNull(keys) || (platform::VarIsStr(keys) && keys.AsString().IsEmpty()))
    keys = field->AsString();
  if (!platform::VarIsArray(keys)) keys = platform::VarArrayOf({keys});
  if (Brokers && Brokers->ValidateValue(table, checkCode, keys, result)) return true;
  // A broker that is missing or finds no match gives a failure. "E" shows a message and aborts,
  // "W" shows a message and returns false, and any other severity returns false silently.
  const AnsiString kind = UpperCase(severity);
  if (kind == "E") {
    ShowCode("E", "000001", {field->DisplayLabel()});
    platform::Abort();
  }
  if (kind == "W") ShowCode("W", "000004", {field->DisplayLabel()});
  return false;
}

bool TdmRadical::ValidateAndFill(TField* field, const AnsiString& table, const AnsiString& severity,
                                 const Variant& keyValues, const AnsiString& targetFields,
                                 const AnsiString& checkCode) {
  Variant result;
  const bool ok = ValidateCode(field, table, severity, result, keyValues, checkCode);
  // Targets are filled only after a successful check on a data set being edited.
  if (!ok || !field || !field->DataSet() || !field->DataSet()->Editing()) return ok;
  TDataSet* dataSet = field->DataSet();
  const std::vector<AnsiString> targets = SplitList(targetFields);
  if (field->AsString().IsEmpty()) {
    // Clearing the field also clears every named target field that exists.
    for (const AnsiString& name : targets)
      if (TField* target = dataSet->FindField(name)) ForceFieldText(target, AnsiString(), false);
  } else if (platform::VarIsArray(result)) {
    const int low = platform::VarArrayLowBound(result, 1);
    const int high = platform::VarArrayHighBound(result, 1);
    // Result elements are paired with target names by position and stop at the shorter list.
    // Targets "NAME,ADDR,TEL" with a two-element result fill only NAME and ADDR.
    for (std::size_t i = 0; i < targets.size() && low + static_cast<int>(i) <= high; ++i)
      if (TField* target = dataSet->FindField(targets[i]))
        ForceFieldText(target, result.GetElement({low + static_cast<int>(i)}).AsString());
  }
  return ok;
}

bool TdmRadical::ValidateAndFillDefault(TField* field, const AnsiString& table, const AnsiString& severity,
                                        const AnsiString& targetFields, const AnsiString& checkCode) {
  return ValidateAndFill(field, table, severity, Variant(), targetFields, checkCode);
}

bool TdmRadical::LookupValue(TField* field, const AnsiString& table, Variant& result, const Variant& keyValues,
                             const AnsiString& checkCode) {
  // Severity "N" never shows a message or aborts, so the look-up only reports success and fills
  // result.
  return ValidateCode(field, table, "N", result, keyValues, checkCode);
}

bool TdmRadical::LookupCounted(TField* field, const AnsiString& table, Variant& values, const Variant& keyValues,
                               const AnsiString& checkCode) {
  Variant result;
  const bool ok = ValidateCode(field, table, "N", result, keyValues, checkCode);
  // The answer is laid out as a count followed by the values. Three elements give [3, a, b, c], a
  // single value gives [1, x], and a failure or empty answer gives [0].
  std::vector<Variant> counted{Variant(0)};
  if (ok && platform::VarIsArray(result)) {
    const int low = platform::VarArrayLowBound(result, 1);
    const int high = platform::VarArrayHighBound(result, 1);
    for (int i = low; i <= high; ++i) counted.push_back(result.GetElement({i}));
  } else if (ok && !platform::VarIsEmptyOrNull(result)) {
    counted.push_back(result);
  }
  counted[0] = Variant(static_cast<int>(counted.size() - 1));
  values = platform::VarArrayOf(std::move(counted));
  return ok;
}

bool TdmRadical::CheckNotExists(TField* field, const AnsiString& table, const AnsiString& severity,
                                const AnsiString& keyFields, const AnsiString& checkCode) {
  // The reverse of ValidateCode: a match on the server is the failure. Without a broker, or when
  // nothing matches, the check passes.
  if (!field || !field->DataSet() || !field->DataSet()->Editing() || field->AsString().IsEmpty()) return true;
  TDataSet* dataSet = field->DataSet();
  std::vector<Variant> keys;
  const std::vector<AnsiString> names = keyFields.IsEmpty() ? std::vector<AnsiString>{field->FieldName()}
                                                            : SplitList(keyFields);
  for (const AnsiString& name : names) {
    TField* key = dataSet->FindField(name);
    // A named key field the data set lacks still takes its place in the key array as an empty
    // string.
    keys.push_back(key ? Variant(key->AsString()) : Variant(AnsiString()));
  }
  Variant result;
  if (!Brokers || !Brokers->ValidateValue(table, checkCode, platform::VarArrayOf(std::move(keys)), result))
    return true;
  const AnsiString kind = UpperCase(severity);
  if (kind == "E") {
    ShowCode("E", "000002", {field->DisplayLabel()});
    platform::Abort();
  }
  if (kind == "W") ShowCode("W", "000005", {field->DisplayLabel()});
  return false;
}

void TdmRadical::BuildKeyCondition(TDataSet* dataSet, const AnsiString& fieldList, AnsiString& condition,
                                   const AnsiString& alias, const AnsiString& columns) {
  // The condition is appended to, joined with " and ". A name such as "t.CODE" is looked up as
  // "CODE". The column comes from columns at the same position, else the field name, with alias
  // added when it has no dot. For example, CODE "O'K" and QTY 5 with alias "a" give "a.CODE='O''K'
  // and a.QTY=5".
  if (!dataSet) return;
  const std::vector<AnsiString> names = SplitList(fieldList);
  const std::vector<AnsiString> columnNames = SplitList(columns);
  for (std::size_t i = 0; i < names.size(); ++i) {
    AnsiString name = names[i];
    if (const std::size_t dot = name.Pos("."); dot > 0) name = name.Mid(dot + 1);
    TField* field = dataSet->FindField(name);
    if (!field) continue;
    AnsiString column = i < columnNames.size() && !columnNames[i].IsEmpty() ? columnNames[i] : field->FieldName();
    if (column.Pos(".") == 0 && !alias.IsEmpty()) column = alias + "." + column;
    // Numeric and date-time values go in bare as their AsString text; all others are quoted, with
    // each inner quote doubled.
    const bool bare = (platform::kNumericTypes + platform::kDateTimeTypes).Contains(field->DataType());
    const AnsiString value =
        bare ? field->AsString() : "'" + platform::StringReplaceAll(field->AsString(), "'", "''") + "'";
    condition = condition + (condition.IsEmpty() ? "" : " and ") + column + "=" + value;
  }
}

// --- Time ---

void TdmRadical::TimeFieldGetText(TField* sender, AnsiString& text, bool) {
  const AnsiString stored = sender->AsString();
  // "0930" shows as "09:30"; a value shorter than two characters shows as stored.
  text = stored.Length() >= 2 ? stored.SubString(1, 2) + ":" + stored.Mid(3) : stored;
}

void TdmRadical::TimeFieldSetText(TField* sender, const AnsiString& text) {
  // A blank entry, or one that is only a ":" amid blanks, clears the field.
  if (platform::Trim(text).IsEmpty() || platform::StringReplaceAll(text, " ", "") == ":") {
    ForceFieldText(sender, AnsiString(), false);
    return;
  }
  AnsiString hours, minutes;
  CutTwo(text, ":", 2, hours, minutes);
  // Without ":" the text is cut at width two instead, so "0930" gives "09" and "30". With ":",
  // "9:5" gives "9" and "5", which are padded to "0905".
  if (text.Pos(":") == 0) {
    hours = text.SubString(1, 2);
    minutes = text.Mid(3);
  }
  ForceFieldText(sender, TwoDigits(hours) + TwoDigits(minutes), false);
}

void TdmRadical::TimeFieldValidate(TField* sender) {
  if (!ShouldValidate(sender)) return;
  const AnsiString value = sender->AsString();
  int hours = -1, minutes = -1;
  // Only a four-character value is read; any other length keeps -1 and is refused. So is "2400",
  // since 24 is above 23.
  if (value.Length() == 4) {
    hours = IntOf(value.SubString(1, 2), -1);
    minutes = IntOf(value.SubString(3, 2), -1);
  }
  if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59) Refuse("100187");
}

// After the picture, "1" keeps the literal ":" in the field's text and the blank fills empty
// positions.
void TdmRadical::TimeFieldEditMask(AnsiString& mask) { mask = "99:99;1; "; }

// --- Day and Month ---

void TdmRadical::DayFieldSetText(TField* sender, const AnsiString& text) {
  if (platform::Trim(text).IsEmpty()) {
    ForceFieldText(sender, AnsiString(), false);
    return;
  }
  // A text that is no number pads to "00", which DayFieldValidate then refuses.
  ForceFieldText(sender, ZeroPad(IntOf(text, 0), 2), false);
}

void TdmRadical::DayFieldValidate(TField* sender) {
  if (!ShouldValidate(sender)) return;
  const int day = IntOf(sender->AsString(), 0);
  if (day < 1 || day > 31) Refuse("000005");
}

void TdmRadical::DayFieldEditMask(AnsiString& mask) { mask = "99;1; "; }

// Months take the same two-digit form as days; only their validation range differs.
void TdmRadical::MonthFieldSetText(TField* sender, const AnsiString& text) { DayFieldSetText(sender, text); }

void TdmRadical::MonthFieldValidate(TField* sender) {
  if (!ShouldValidate(sender)) return;
  const int month = IntOf(sender->AsString(), 0);
  if (month < 1 || month > 12) Refuse("100002");
}

void TdmRadical::MonthFieldEditMask(AnsiString& mask) { mask = "99;1; "; }

// --- Date ---

void TdmRadical::DateFieldGetText(TField* sender, AnsiString& text, bool) {
  if (sender->IsNull()) {
    text = AnsiString();
    return;
  }
  // Real dates are formatted directly. Digit strings are formatted only when YmdToDate accepts
  // them, and otherwise they are shown as stored.
  if (IsDateField(sender)) {
    text = DateToText(DateFormatType, DateSeparator, sender->AsDateTime());
    return;
  }
  const AnsiString stored = sender->AsString();
  const platform::TDateTime date = YmdToDate(stored);
  text = date > 0 ? DateToText(DateFormatType, DateSeparator, date) : stored;
}

void TdmRadical::DateFieldSetText(TField* sender, const AnsiString& text) {
  // Only an entry holding nothing but the picture's separators and blanks,
  // or a lone "0", clears the date; anything else that reads as no date is
  // refused, not turned into an empty date.
  const AnsiString rest =
      platform::Trim(platform::StringReplaceAll(platform::StringReplaceAll(text, Sep(DateSeparator), ""), "_", ""));
  const bool blank = rest.IsEmpty() || rest == "0";
  if (IsDateField(sender)) {
    // The date is checked before ReadOnly is touched. ReadOnly is then lifted by hand, since the
    // value is written as a date or cleared rather than as text, and the catch puts it back if the
    // write fails.
    const platform::TDateTime date = TextToDate(text, DateFormatType, DateSeparator);
    if (date <= 0 && !blank) Refuse("000005");
    const bool readOnly = sender->ReadOnly();
    sender->SetReadOnly(false);
    try {
      if (date <= 0) sender->Clear();
      else sender->SetAsDateTime(date);
    } catch (...) {
      sender->SetReadOnly(readOnly);
      throw;
    }
    sender->SetReadOnly(readOnly);
    return;
  }
  AnsiString ymd = TextToYmd(text, DateFormatType, Sep(DateSeparator));
  // TextToYmd gives "0" for no date, which is refused unless the entry was blank, and is then
  // stored as empty.
  if (ymd == "0" && !blank) Refuse("000005");
  if (ymd == "0") ymd = AnsiString();
  ForceFieldText(sender, ymd, false);
}

void TdmRadical::DateFieldValidate(TField* sender) {
  if (!ShouldValidate(sender)) return;
  const AnsiString ymd = IsDateField(sender) ? platform::FormatDateTime("yyyymmdd", sender->AsDateTime())
                                             : sender->AsString();
  // Real dates are turned into yyyymmdd first, so both kinds go through the same eight-character
  // check.
  if (ymd.Length() != 8 || !IsValidYmd(ymd)) Refuse("000005");
}

void TdmRadical::DateFieldEditMask(AnsiString& mask) {
  const AnsiString s = Sep(DateSeparator);
  const AnsiString year = YearPartMask(DateFormatType);
  // Types 2 and 3 put day and month before the year. With type 5 and "-", the mask is
  // "999-99-99;1; ".
  if (DateFormatType == 2 || DateFormatType == 3) mask = "99" + s + "99" + s + year + ";1; ";
  else mask = year + s + "99" + s + "99" + ";1; ";
}

// --- MD ---

void TdmRadical::MDFieldGetText(TField* sender, AnsiString& text, bool) {
  const AnsiString stored = sender->AsString();
  if (stored.Length() < 4) {
    text = stored;
    return;
  }
  const AnsiString s = Sep(DateSeparator);
  const AnsiString month = stored.SubString(1, 2), day = stored.SubString(3, 2);
  // The stored form is MMDD and type 3 shows the day first: "0415" with "/" shows as "15/04".
  text = DateFormatType == 3 ? day + s + month : month + s + day;
}

void TdmRadical::MDFieldSetText(TField* sender, const AnsiString& text) {
  const AnsiString s = Sep(DateSeparator);
  AnsiString first, second;
  CutTwo(text, s, 2, first, second);
  if (platform::Trim(first).IsEmpty() && platform::Trim(second).IsEmpty()) {
    ForceFieldText(sender, AnsiString(), false);
    return;
  }
  const AnsiString a = TwoDigits(first), b = TwoDigits(second);
  // Type 3 swaps the pieces back, so "15/4" is stored as "0415".
  ForceFieldText(sender, DateFormatType == 3 ? b + a : a + b, false);
}

void TdmRadical::MDFieldValidate(TField* sender) {
  if (!ShouldValidate(sender)) return;
  const AnsiString value = sender->AsString();
  // The year comes from the server date, else the local clock, so "0229" is valid only when that
  // year is a leap year.
  AnsiString year = ServerDate.Length() == 8 ? ServerDate.SubString(1, 4) : AnsiString();
  if (year.IsEmpty()) year = platform::FormatDateTime("yyyy", platform::Date());
  if (value.Length() != 4 || YmdToDate(year + value) <= 0) Refuse("000005");
}

void TdmRadical::MDFieldEditMask(AnsiString& mask) { mask = "99" + Sep(DateSeparator) + "99;1; "; }

// --- YM ---

void TdmRadical::YMFieldGetText(TField* sender, AnsiString& text, bool) {
  const AnsiString stored = sender->AsString();
  const int year = IntOf(stored.SubString(1, 4), 0);
  const int month = IntOf(stored.SubString(5, 2), 0);
  // A year or month of zero, which is also how a non-number reads, shows as an empty text. For
  // example, "202304" with type 5 and "/" shows "112/04".
  if (year == 0 || month == 0) {
    text = AnsiString();
    return;
  }
  const AnsiString s = Sep(DateSeparator);
  const AnsiString mm = ZeroPad(month, 2);
  if (DateFormatType == 2 || DateFormatType == 3) text = mm + s + DisplayYear(year, DateFormatType);
  else text = DisplayYear(year, DateFormatType) + s + mm;
}

void TdmRadical::YMFieldSetText(TField* sender, const AnsiString& text) {
  const AnsiString s = Sep(DateSeparator);
  const bool monthFirst = DateFormatType == 2 || DateFormatType == 3;
  // This width is used only when there is no separator, to cut the year piece off the typed text.
  const std::size_t yearWidth = DateFormatType == 4 ? 2 : DateFormatType == 5 ? 3 : 4;
  AnsiString first, second;
  CutTwo(text, s, monthFirst ? 2 : yearWidth, first, second);
  if (platform::Trim(first).IsEmpty() && platform::Trim(second).IsEmpty()) {
    ForceFieldText(sender, AnsiString(), false);
    return;
  }
  const AnsiString yearText = monthFirst ? second : first;
  const AnsiString monthText = monthFirst ? first : second;
  const int year = TypedYear(yearText, DateFormatType);
  // A negative month becomes 0 and an unreadable year becomes "0000"; YMFieldValidate refuses
  // both.
  const int month = std::max(IntOf(monthText, 0), 0);
  ForceFieldText(sender, ZeroPad(year, 4) + ZeroPad(month, 2), false);
}

void TdmRadical::YMFieldValidate(TField* sender) {
  if (!ShouldValidate(sender)) return;
  const AnsiString value = sender->AsString();
  const int year = value.Length() >= 6 ? IntOf(value.SubString(1, 4), 0) : 0;
  // The year is checked before the month, so a value with both wrong reports only the year.
  if (year < 1753 || year > 9999) Refuse("200820");
  const int month = IntOf(value.SubString(5, 2), 0);
  if (month < 1 || month > 12) Refuse("100002");
}

void TdmRadical::YMFieldEditMask(AnsiString& mask) {
  const AnsiString s = Sep(DateSeparator);
  const AnsiString year = YearPartMask(DateFormatType);
  if (DateFormatType == 2 || DateFormatType == 3) mask = "99" + s + year + ";1; ";
  else mask = year + s + "99;1; ";
}

// --- Year ---

void TdmRadical::YearFieldGetText(TField* sender, AnsiString& text, bool) {
  const AnsiString stored = platform::Trim(sender->AsString());
  const int year = IntOf(stored, -1);
  // A stored text that is no number is shown unchanged rather than converted.
  text = stored.IsEmpty() || year < 0 ? stored : DisplayYear(year, DateFormatType);
}

void TdmRadical::YearFieldSetText(TField* sender, const AnsiString& text) {
  if (platform::Trim(text).IsEmpty()) {
    ForceFieldText(sender, AnsiString(), false);
    return;
  }
  // An unreadable year is stored as "0000".
  ForceFieldText(sender, ZeroPad(TypedYear(text, DateFormatType), 4), false);
}

void TdmRadical::YearFieldEditMask(AnsiString& mask) { mask = YearPartMask(DateFormatType) + ";1; "; }

// --- Percent ---

void TdmRadical::PercentFieldGetText(TField* sender, AnsiString& text, bool) {
  if (sender->IsNull()) {
    text = AnsiString();
    return;
  }
  // The field holds a fraction: 0.125 shows as "12.50%".
  text = platform::FormatFloat("0.00", RoundDecimals(2, sender->AsFloat() * 100)) + "%";
}

void TdmRadical::PercentFieldSetText(TField* sender, const AnsiString& text) {
  AnsiString number = platform::StringReplaceAll(text, " ", "");
  // Blanks and everything from "%" on are dropped, so "12.5 %" is stored as 0.125.
  if (const std::size_t percent = number.Pos("%"); percent > 0) number = number.SubString(1, percent - 1);
  // Nothing typed (the mask's blanks and point) is no number: 0, as for
  // any other text that does not read as one.
  double value = 0;
  if (!platform::TryStrToFloat(number, value)) value = 0;
  sender->SetAsFloat(value / 100);
}

void TdmRadical::PercentFieldEditMask(AnsiString& mask) { mask = "###.##%;1; "; }

// --- Second ---

void TdmRadical::SecondFldGetText(TField* sender, AnsiString& text, bool) {
  text = sender->IsNull() ? AnsiString() : SecondsToDuration(sender->AsLargeInt());
}

void TdmRadical::SecondFldSetText(TField* sender, const AnsiString& text) {
  AnsiString t = platform::Trim(text);
  // An entry of only blanks and colons leaves the field null, while "0" stores a zero duration.
  if (platform::StringReplaceAll(platform::StringReplaceAll(t, " ", ""), ":", "").IsEmpty()) {
    sender->Clear();
    return;
  }
  if (t == "0") {
    sender->SetAsInteger(0);
    return;
  }
  bool negative = false;
  // A leading "-" is removed and makes the total negative.
  if (!t.IsEmpty() && t[1] == '-') {
    negative = true;
    t = platform::Trim(t.Mid(2));
  }
  const AnsiString h = PadLeft(platform::Trim(GetToken(t, ":", 1)), 4, '0');
  const AnsiString m = PadLeft(platform::Trim(GetToken(t, ":", 2)), 2, '0');
  const AnsiString s = PadLeft(platform::Trim(GetToken(t, ":", 3)), 2, '0');
  int hours = -1, minutes = -1, seconds = -1;
  // The pieces are padded to four, two and two digits, and the combined length must be eight, so
  // an over-long piece is refused. "12:5:7" gives 12*3600+5*60+7 = 43507, while "12345:00:00" is
  // refused.
  const bool shaped = PieceCount(t, ":") == 3 && (h + m + s).Length() == 8;
  if (shaped) {
    hours = IntOf(h, -1);
    minutes = IntOf(m, -1);
    seconds = IntOf(s, -1);
  }
  if (!shaped || hours < 0 || minutes < 0 || minutes >= 60 || seconds < 0 || seconds >= 60) Refuse("100187");
  const std::int64_t total = static_cast<std::int64_t>(hours) * 3600 + minutes * 60 + seconds;
  sender->SetAsLargeInt(negative ? -total : total);
}

void TdmRadical::SecondFieldEditMask(AnsiString& mask) { mask = "9999:99:99;1; "; }

// --- Number, DateTime, DO ---

AnsiString TdmRadical::NumberFieldDisplayFormat(int decimals, const AnsiString& current) const {
  // A negative count keeps the current format. Zero allows up to seven optional decimals, and any
  // other count gives that many fixed decimals, capped at 11: 3 gives "#,##0.000".
  if (decimals < 0) return current;
  if (decimals == 0) return "#,##0.#######";
  return "#,##0." + AnsiString::FromBytes(std::string(static_cast<std::size_t>(std::min(decimals, 11)), '0'));
}

void TdmRadical::DateTimeFieldGetText(TField* sender, AnsiString& text, bool) {
  if (sender->IsNull()) {
    text = AnsiString();
    return;
  }
  if (IsDateField(sender)) {
    text = DateTimeToText(DateFormatType, DateSeparator, sender->AsDateTime());
    return;
  }
  const AnsiString stored = platform::Trim(sender->AsString());
  // A stamp that carries only the date ("YYYYMMDD") shows only the date.
  if (stored.Length() == 8) {
    const platform::TDateTime date = YmdToDate(stored);
    text = date > 0 ? DateToText(DateFormatType, DateSeparator, date) : stored;
    return;
  }
  const platform::TDateTime stamp = YmdTimeToDateTime(stored);
  text = stamp != 0 ? DateTimeToText(DateFormatType, DateSeparator, stamp) : stored;
}

// Stored text is converted from the database encoding for display, and DOSetText converts typed
// text back before storing it.
void TdmRadical::DOGetText(TField* sender, AnsiString& text, bool) { text = TextFromDB(sender->AsString()); }

void TdmRadical::DOSetText(TField* sender, const AnsiString& text) {
  ForceFieldText(sender, TextToDB(text), false);
}

void TdmRadical::NumberFieldDisplayFormatHandler(int decimals, AnsiString& format) {
  format = NumberFieldDisplayFormat(decimals, format);
}

// --- code entry ---

void TdmRadical::BarCodeFieldSetText(TField* field, const AnsiString& text, const Variant& keyValues,
                                     const AnsiString& code, const AnsiString& table) {
  // The rule number picks the system parameter in CodeEntry: 0 for bar codes, 1 for costs, 2 for
  // customers, 3 for providers.
  CodeEntry(field, text, keyValues, code, table, 0);
}

void TdmRadical::CostFieldSetText(TField* field, const AnsiString& text, const Variant& keyValues,
                                  const AnsiString& code, const AnsiString& table) {
  CodeEntry(field, text, keyValues, code, table, 1);
}

void TdmRadical::CustomerFieldSetText(TField* field, const AnsiString& text, const Variant& keyValues,
                                      const AnsiString& code, const AnsiString& table) {
  CodeEntry(field, text, keyValues, code, table, 2);
}

void TdmRadical::ProviderFieldSetText(TField* field, const AnsiString& text, const Variant& keyValues,
                                      const AnsiString& code, const AnsiString& table) {
  CodeEntry(field, text, keyValues, code, table, 3);
}

void TdmRadical::CodeEntry(TField* field, const AnsiString& text, const Variant& keyValues, const AnsiString& code,
                           const AnsiString& table, int rule) {
  if (!field) return;
  static constexpr const char* kParams[] = {"SYS053", "SYS056", "SYS054", "SYS055"};
  const AnsiString param = platform::Trim(SysParam(kParams[rule]));
  // The typed text is converted to the database encoding first, and that is the value stored when
  // no look-up replaces it.
  const AnsiString typed = TextToDB(text);
  if (text.IsEmpty()) {
    ForceFieldText(field, typed, false);
    return;
  }
  // Bar codes are stored directly unless the parameter is "2" or "3". The other rules are stored
  // directly when it is "1" or empty, so a cost code with "2" goes on to the look-up.
  const bool direct = rule == 0 ? (param != "2" && param != "3") : (param == "1" || param.IsEmpty());
  if (direct || !Brokers) {
    ForceFieldText(field, typed, false);
    return;
  }
  // In bar code mode "2" a query comes first. Its first cell replaces the typed text, and a miss
  // falls through to the selection window.
  if (rule == 0 && BarCodeModeField && BarCodeModeField->AsString() == "2") {
    Variant rows;
    if (Brokers->QueryValue("INVMH", "01", platform::VarArrayOf({Variant(typed)}), rows)) {
      const Variant cell = FirstCell(rows);
      if (!platform::VarIsEmptyOrNull(cell)) {
        ForceFieldText(field, cell.AsString(), false);
        return;
      }
    }
  }
  AnsiString lookupCode = code;
  if (param == "2") {
    const int n = IntOf(code, -1);
    // With parameter "2" a numeric code is incremented at the same width, so "07" becomes "08"; a
    // code that is no number is used as it is.
    if (n >= 0) lookupCode = ZeroPad(n + 1, static_cast<int>(code.Length()));
  }
  std::vector<Variant> keys;
  if (platform::VarIsArray(keyValues)) {
    for (int i = platform::VarArrayLowBound(keyValues, 1); i <= platform::VarArrayHighBound(keyValues, 1); ++i)
      keys.push_back(Variant(TextToDB(keyValues.GetElement({i}).AsString())));
  } else if (!platform::VarIsEmptyOrNull(keyValues)) {
    keys.push_back(Variant(TextToDB(keyValues.AsString())));
  }
  Variant result;
  const Variant answer =
      Brokers->ShowF2Window(Variant(table), Variant(lookupCode), result, AnsiString(), AnsiString(), AnsiString(), 0,
                            AnsiString(), true, false, typed, platform::VarArrayOf(std::move(keys)));
  // The selection result's first cell is preferred, then the window's own answer, then the typed
  // text. Focus then returns to the field.
  Variant cell = FirstCell(result);
  if (platform::VarIsEmptyOrNull(cell)) cell = FirstCell(answer);
  ForceFieldText(field, platform::VarIsEmptyOrNull(cell) ? typed : cell.AsString(), false);
  field->FocusControl();
}

}  // namespace kv
