/*
 * Base data module for program forms. When the server connection is made, it sizes the main data
 * set's packets, reads the table, key and select texts from the program settings, and opens
 * cdsMain along with an optional colour data set. While browsing, it fetches the next packet when
 * a scroll would pass the last fetched row. Number fields get OnGetText and OnSetText handlers
 * through ApplyFormats. Their decimals come, in order, from the quantity field list, the decimal
 * groups, or a currency looked up through the counter's SimpleSql and cached per code. The display
 * switches come from the user's stored NumberFieldsSetting element. Separately,
 * CheckBaseDataRights asks the application server which detail rows the user may keep.
 */
#include "datamodules/BaseCD.h"

#include <algorithm>
#include <set>
#include <string>

#include "kernel/KentraGeneratorU.h"
#include "kernel/KnlRadical.h"
#include "platform/core/Automation.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FloatFormat.h"
#include "platform/core/XmlDocument.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/FieldTypes.h"
#include "platform/data/NumericField.h"
#include "platform/data/SocketConnection.h"
#include "platform/component/ClassBuilder.h"
#include "platform/component/FormResource.h"
#include "util/LibStrs.h"
#include "util/LibXml.h"

PLATFORM_FORM_RESOURCE(TdmBase);

namespace kv {

using platform::AnsiString;
using platform::TClientDataSet;
using platform::TDataSet;
using platform::TDataSetState;
using platform::TField;
using platform::Variant;


namespace {

// The packet size of the resource, kept when MAX_RECORD gives none.
constexpr int kDesignPacketRecords = 20;
// A MAX_RECORD above this is cut to 40 rows per packet.
constexpr int kMaxPacketRecords = 40;

// Trim, then every " AS " made one blank, trimmed again.
AnsiString DropAs(const AnsiString& text) {
  // Only an upper-case " AS " with a blank on each side is dropped; both callers upper-case first.
  // For example, "A.X AS Y, B" becomes "A.X Y, B".
  return platform::Trim(platform::StringReplaceAll(platform::Trim(text), " AS ", " "));
}

// 1-based position of the first "FROM" outside parentheses; of the first
// one anywhere when none stands outside; 0 when there is none.
std::size_t FromOutsideParentheses(const AnsiString& upper) {
  // depth makes a FROM inside a parenthesised subquery column not count. For "A,(SELECT X FROM T)
  // B FROM M" it returns the position of the second FROM.
  int depth = 0;
  for (std::size_t i = 1; i <= upper.Length(); ++i) {
    const char c = upper[i];
    if (c == '(') ++depth;
    else if (c == ')') --depth;
    else if (depth == 0 && upper.SubString(i, 4) == "FROM") return i;
  }
  return upper.Pos("FROM");
}

}  // namespace

// These names are the second "||" part of the CurrencyFieldSpecs names; CurrencyDecimalsOfField
// compares them with SameText.
const char* CurrencyDigitTypeName(TCurrencyDigitType type) {
  switch (type) {
    case cdtPrice: return "cdtPrice";
    case cdtMoney: return "cdtMoney";
    case cdtUnitCost: return "cdtUnitCost";
    case cdtCostsAmount: return "cdtCostsAmount";
  }
  return "";
}

int TCurrencySetting::Digits(TCurrencyDigitType type) const {
  switch (type) {
    case cdtPrice: return PriceDigits;
    case cdtMoney: return MoneyDigits;
    case cdtUnitCost: return UnitCostDigits;
    case cdtCostsAmount: return CostsAmountDigits;
  }
  return 0;
}

// Matches only whole entries separated by CR, LF, blank, comma, colon or semicolon, with
// case-sensitive comparison. "QTY" is not found in "QTY2,X", since the character after the match
// is '2', but "QTY2" is found in "QTY,QTY2". An empty name is never found.
bool ContainsWord(const AnsiString& list, const AnsiString& name) {
  if (name.IsEmpty()) return false;
  auto bound = [](char c) { return c == '\r' || c == '\n' || c == ' ' || c == ',' || c == ':' || c == ';'; };
  for (std::size_t at = list.Pos(name); at > 0; at = list.Pos(name, at + 1)) {
    const std::size_t end = at + name.Length();
    if ((at == 1 || bound(list[at - 1])) && (end > list.Length() || bound(list[end]))) return true;
  }
  return false;
}

const platform::TClassInfo& TdmBase::StaticClass() {
  static const platform::TClassInfo info =
      platform::TClassBuilder<TdmBase>("TdmBase", TdmRadical::StaticClass())
          .PUBLISHED_HANDLER(TdmBase, DataModuleCreate)
          .PUBLISHED_HANDLER(TdmBase, DataModuleDestroy)
          .PUBLISHED_HANDLER(TdmBase, cdsMainBeforeOpen)
          .PUBLISHED_HANDLER(TdmBase, cdsMainAfterOpen)
          .PUBLISHED_HANDLER(TdmBase, cdsMainNewRecord)
          .PUBLISHED_HANDLER(TdmBase, cdsMainBeforePost)
          .PUBLISHED_HANDLER(TdmBase, cdsMainAfterEdit)
          .PUBLISHED_HANDLER(TdmBase, cdsMainBeforeScroll)
          .PUBLISHED_HANDLER(TdmBase, cdsMainAfterScroll)
          .PUBLISHED_HANDLER(TdmBase, NumberFieldSetText)
          .PUBLISHED_HANDLER(TdmBase, MoneyDisplayText)
          .PUBLISHED_HANDLER(TdmBase, QuantityDisplayText)
          .PUBLISHED_HANDLER(TdmBase, CurrencyFieldChange)
          .Build();
  return info;
}

TdmBase::TdmBase(platform::TComponent* owner) : TdmRadical(owner) {}

TdmBase::~TdmBase() {
  // The destroy handler uses this class's members: it runs while they are
  // still there.
  BeforeDestruction();
  ClearCurrencyCache();
}

void TdmBase::Loaded() {
  TdmRadical::Loaded();
  // A component missing from the resource leaves its pointer null, since dynamic_cast gives
  // nullptr.
  cdsMain = dynamic_cast<TClientDataSet*>(FindComponent("cdsMain"));
  dsMain = dynamic_cast<platform::TDataSource*>(FindComponent("dsMain"));
  cdsMainColor = dynamic_cast<TClientDataSet*>(FindComponent("cdsMainColor"));
  dsMainColor = dynamic_cast<platform::TDataSource*>(FindComponent("dsMainColor"));
}

// Splits on commas, trims each entry, and keeps the text before the first blank, so "A.KEY1 ASC,
// KEY2" gives {"A.KEY1", "KEY2"}. Empty entries are dropped.
std::vector<AnsiString> TdmBase::KeyEntries(const AnsiString& list) {
  std::vector<AnsiString> entries;
  const int n = PieceCount(list, ",");
  for (int i = 1; i <= n; ++i) {
    AnsiString entry = platform::Trim(GetToken(list, ",", i));
    if (const std::size_t blank = entry.Pos(" "); blank > 0) entry = entry.SubString(1, blank - 1);
    if (!entry.IsEmpty()) entries.push_back(entry);
  }
  return entries;
}

AnsiString TdmBase::ProgramSetting(const AnsiString& name) const {
  // Reads the name=value line from Brokers->UserInfo; without Brokers the answer is empty.
  return Brokers ? Brokers->UserInfo.Values(name) : AnsiString();
}

// --- life ---

void TdmBase::DataModuleCreate(platform::TObject* sender) {
  TdmRadical::DataModuleCreate(sender);
  FetchOnScroll = true;
  NumberFormats.Clear();
  DecimalGroups.Clear();
  CurrencyFieldSpecs.Clear();
  ClearCurrencyCache();
  // These four switches stand when no NumberFieldsSetting is stored or it cannot be read.
  MoneyAutoZero = MoneyThousand = QuantityAutoZero = QuantityThousand = true;
}

void TdmBase::DataModuleDestroy(platform::TObject* sender) {
  DecimalGroups.Clear();
  CurrencyFieldSpecs.Clear();
  ClearCurrencyCache();
  // Each data set is closed and its errors ignored before the MIDAS connection closes, so an error
  // on one does not stop the rest.
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* dataSet = dynamic_cast<TDataSet*>(Components(i))) {
      try {
        dataSet->Close();
      } catch (const std::exception&) {
        // Closing on the way out: nothing is left to tell.
      }
    }
  if (MIDAS && MIDAS->Connected()) MIDAS->Close();
  TdmRadical::DataModuleDestroy(sender);
  NumberFormats.Clear();
}

void TdmBase::ClearCurrencyCache() {
  // The cache owns its TCurrencySetting objects, so each is deleted before the list is emptied.
  for (int i = 0; i < CurrencyCache.Count(); ++i) delete CurrencyCache.Objects(i);
  CurrencyCache.Clear();
}

// --- virtual operations ---

bool TdmBase::IsLocalServer() { return MIDAS && MIDAS->Endpoint() == "127.0.0.1"; }

void TdmBase::SetMainKeyFields(const AnsiString& keyFields) {
  // SameText means a change in letter case alone is not stored.
  if (!platform::SameText(keyFields, MainKeyFields)) MainKeyFields = keyFields;
}

// Keeps the upper-cased columns after the first comma and up to the first FROM, with AS dropped.
// The first column is left out: "select a, b as c from t" gives "B C". No comma gives an empty
// result.
void TdmBase::SetMainSelect(const AnsiString& statement) {
  AnsiString text = UpperCase(statement);
  const std::size_t comma = text.Pos(",");
  if (comma == 0) {
    MainSelectColumns = AnsiString();
    return;
  }
  text = text.Mid(comma + 1);
  if (const std::size_t from = text.Pos("FROM"); from > 0) text = text.SubString(1, from - 1);
  MainSelectColumns = DropAs(text);
}

// The columns before the outer FROM, minus the first, become DetailSelectColumns. DetailJoin is
// the text from the first LEFT, RIGHT or INNER after FROM up to WHERE, or up to the end, in the
// statement's own letter case, with a blank in front. Positions found in the upper-cased text
// index the original, since upper-casing and trimming keep their lengths equal.
void TdmBase::SetDetailSelect(const AnsiString& statement) {
  const AnsiString upper = UpperCase(statement);
  const std::size_t from = FromOutsideParentheses(upper);
  AnsiString columns = DropAs(from > 0 ? upper.SubString(1, from - 1) : upper);
  const std::size_t comma = columns.Pos(",");
  DetailSelectColumns = comma == 0 ? AnsiString() : platform::Trim(columns.Mid(comma + 1));

  DetailJoin = AnsiString();
  if (from == 0) return;
  const AnsiString rest = platform::Trim(upper.Mid(from + 4));
  const AnsiString restOwn = platform::Trim(statement.Mid(from + 4));
  std::size_t start = 0;
  for (const char* keyword : {"LEFT", "RIGHT", "INNER"}) {
    const std::size_t at = rest.Pos(keyword);
    if (at > 0 && (start == 0 || at < start)) start = at;
  }
  if (start == 0) return;
  std::size_t where = rest.Pos("WHERE");
  if (where == 0) where = rest.Length() + 1;
  // A WHERE standing before the join keyword gives no join.
  if (where <= start) return;
  DetailJoin = " " + restOwn.SubString(start, where - start);
}

void TdmBase::ApplyDataRights() {}


namespace {

// A row's key text for the base-data check: the texts of the key fields the
// data set has, each padded with blanks to its field size, joined by "-".
AnsiString BaseKeyText(TDataSet* dataSet, const std::vector<AnsiString>& keys) {
  // The table prefix before a dot is dropped, and key fields the data set lacks are skipped with
  // no separator. For example, CODE of size 6 holding "AB" and NO of size 3 holding "1" give "AB
  // -1  ".
  AnsiString text;
  bool first = true;
  for (AnsiString name : keys) {
    if (const std::size_t dot = name.Pos("."); dot > 0) name = name.Mid(dot + 1);
    TField* field = dataSet->FindField(name);
    if (!field) continue;
    AnsiString value = field->AsString();
    const int size = field->Size();
    if (static_cast<int>(value.Length()) < size)
      value = value + AnsiString(std::string(static_cast<std::size_t>(size) - value.Length(), ' ').c_str());
    text = text + (first ? "" : "-") + value;
    first = false;
  }
  return text;
}

}  // namespace

// Answers true with empty text when there is no active, non-empty data set, or when the server
// call fails. Otherwise, element 0 of the server's answer is the permitted count. 0 gives "ALL"
// and false. A positive count different from the row count lists up to four refused keys,
// separated by ";", and gives false. Any other count gives true.
bool TdmBase::CheckBaseDataRights(TDataSet* dataSet, const AnsiString& prefix, AnsiString& text) {
  text = AnsiString();
  if (!dataSet || !dataSet->Active() || dataSet->IsEmpty()) return true;
  AnsiString settings = prefix;
  // Settings names are read as prefix + "KEY" or "TABLE", with an underscore added when the prefix
  // has none.
  if (settings.Pos("_") == 0) settings = settings + "_";
  const AnsiString keys = ProgramSetting(settings + "KEY");
  TDataSet* parent = cdsMain;
  AnsiString parentKeys = MainKeyFields, table = ProgramSetting(settings + "TABLE");
  // A prefix starting with F, in either case, checks against the cdsBody1 row with the D11
  // settings instead of cdsMain and the main key fields.
  if (platform::UpperCase(settings.SubString(1, 1)) == "F") {
    parent = dynamic_cast<TDataSet*>(FindComponent("cdsBody1"));
    parentKeys = ProgramSetting("D11_KEY");
    table = ProgramSetting("D11_TABLE");
  }
  AnsiString condition;
  BuildKeyCondition(parent, parentKeys, condition, table, keys);
  const int rowCount = dataSet->RecordCount();
  const AnsiString log = Brokers ? Brokers->ProgramCode : AnsiString("BaseCD");
  Variant answer;
  try {
    answer = platform::OleCall(AppServer, "GetBaseLimitedRecs", {Variant(settings), Variant(condition), rowCount});
  } catch (const std::exception& e) {
    // A failing check does not block the user; the server refuses the save
    // of rows outside the permission in any case.
    WriteAlert(log, AnsiString("BaseCD-876(对单身或子单身加基础数据权限时出错):") + AnsiString(e.what()), "D");
    return true;
  }
  bool result = true;
  try {
    if (platform::VarIsEmptyOrNull(answer) || !platform::VarIsArray(answer)) return true;
    const int permitted = answer[0].AsInteger();
    if (permitted == 0) {
      text = "ALL";
      return false;
    }
    if (permitted > 0 && permitted != rowCount) {
      result = false;
      std::set<std::string> allowed;
      const Variant& list = answer[1];
      if (platform::VarIsArray(list))
        for (const Variant& key : platform::VarArrayElements(list)) allowed.insert(key.AsString().ToUtf8());
      const std::vector<AnsiString> keyList = KeyEntries(keys);
      // Controls are disabled during the walk. The catch below re-enables them before rethrowing,
      // so an error cannot leave them disabled.
      dataSet->DisableControls();
      const platform::TBookmark place = dataSet->Bookmark();
      platform::TBookmark firstRefused;
      int refused = 0;
      try {
        dataSet->First();
        while (!dataSet->Eof() && refused < 4) {
          const AnsiString key = BaseKeyText(dataSet, keyList);
          if (!allowed.count(key.ToUtf8())) {
            text = text + (refused ? ";" : "") + key;
            if (refused == 0) firstRefused = dataSet->Bookmark();
            ++refused;
          }
          dataSet->Next();
        }
        // The loop stops at four refusals, so ";..." follows whenever four are listed.
        if (refused == 4) text = text + ";...";
        // Leaves the cursor on the first refused row, or back where it was when none was found.
        dataSet->GotoBookmark(refused ? firstRefused : place);
      } catch (...) {
        dataSet->EnableControls();
        throw;
      }
      dataSet->EnableControls();
    }
  } catch (const std::exception& e) {
    WriteAlert(log, AnsiString("BaseCD-876(解读对单身或子单身加基础数据权限的结果时出错):") + AnsiString(e.what()), "D");
  }
  return result;
}

// "ALL" gives an empty argument. A list "K1;K2" becomes a blank line and then one key per line.
AnsiString TdmBase::BaseRightsArgument(const AnsiString& list) {
  if (list == "ALL") return AnsiString();
  return "\r\n\r\n" + platform::StringReplaceAll(list, ";", "\r\n");
}

bool TdmBase::CanModifyRecord() { return true; }

bool TdmBase::AfterConnectHook() {
  if (!cdsMain) return false;
  const int maxRecord = Brokers ? Brokers->MaxRecordCount() : 0;
  // 0 (no setting) would fetch no rows at all: the packet size of the
  // resource stands instead. A negative setting fetches every record.
  cdsMain->SetPacketRecords(maxRecord == 0 ? kDesignPacketRecords : std::min(maxRecord, kMaxPacketRecords));
  MainTable = ProgramSetting("M11_TABLE");
  SetMainKeyFields(ProgramSetting("M11_KEY"));
  // The select texts are parsed only when SYS150 starts with Y; otherwise the column and join
  // fields keep their earlier values.
  if (SysParam("SYS150").SubString(1, 1) == "Y") {
    SetMainSelect(ProgramSetting("M11_SELECT"));
    SetDetailSelect(ProgramSetting("D11_SELECT"));
  }
  cdsMain->Open();
  LabelSystemColumns(cdsMain);
  // The result reports cdsMain alone; a colour data set that fails to open does not change it.
  const bool open = cdsMain->Active();
  if (cdsMainColor) {
    try {
      cdsMainColor->Close();
      // The colour data set fetches from the same server with the same packet size, through
      // provider "pvdColor".
      cdsMainColor->SetPacketRecords(cdsMain->PacketRecords());
      cdsMainColor->SetRemoteServer(cdsMain->RemoteServer());
      cdsMainColor->SetProviderName("pvdColor");
      cdsMainColor->Open();
    } catch (const std::exception&) {
      // Conditional colouring then has no data.
    }
  }
  return open;
}

void TdmBase::SetSystemColumnsVisible(bool show) { ShowSystemColumns(cdsMain, show); }

// --- cdsMain's events ---

void TdmBase::cdsMainBeforeOpen(TDataSet*) {}

void TdmBase::cdsMainAfterOpen(TDataSet* dataSet) {
  // The formats follow the currency of the current record.
  std::vector<TField*> done;
  // Several spec lines can share a source field, so done keeps each field to one hook and one
  // reformat. A "SYS003" key names no component and is skipped here.
  for (int i = 0; i < CurrencyFieldSpecs.Count(); ++i) {
    const AnsiString key = GetToken(CurrencyFieldSpecs.Names(i), "||", 1);
    auto* field = dynamic_cast<TField*>(FindComponent(platform::Trim(key)));
    if (!field || std::find(done.begin(), done.end(), field) != done.end()) continue;
    done.push_back(field);
    HookCurrencyField(field);
    ApplyCurrencyFormats(field->DataSet(), field, field->AsString());
  }
  if (platform::VarIsDispatch(AppServer))
    TotalRecordCount = platform::OleCall(AppServer, "GetRecCount", {}).AsInteger();
}

void TdmBase::cdsMainNewRecord(TDataSet* dataSet) {
  SetSystemColumns(dataSet);
  InitNewRecord();
  FillNullDefaults(dataSet);
}

void TdmBase::cdsMainBeforePost(TDataSet* dataSet) {
  TDataModuleSite* site = Site();
  // Abort cancels the post without a message when the site's required-field check fails.
  if (site && !site->SiteCheckRequired(dataSet)) platform::Abort();
}

void TdmBase::cdsMainAfterEdit(TDataSet* dataSet) {
  if (SiteEditState() == esEdit) SetSystemColumns(dataSet);
}

void TdmBase::cdsMainBeforeScroll(TDataSet* dataSet) {
  if (!FetchOnScroll || !cdsMain || dataSet != cdsMain) return;
  // A packet is fetched only while browsing, when the server has more rows and the cursor is on
  // the last fetched row, so the scroll has a row to move to.
  if (cdsMain->State() != TDataSetState::dsBrowse || !cdsMain->HasMoreRows()) return;
  if (cdsMain->IsEmpty() || cdsMain->RecNo() < cdsMain->RecordCount()) return;
  cdsMain->DisableControls();
  platform::TNotifyEvent stateChange;
  if (dsMain) {
    stateChange = dsMain->OnStateChange;
    dsMain->OnStateChange = nullptr;
  }
  // Restore's destructor puts the state-change handler back and re-enables controls even if
  // GetNextPacket throws.
  struct Restore {
    TdmBase* self;
    platform::TNotifyEvent stateChange;
    ~Restore() {
      if (self->dsMain) self->dsMain->OnStateChange = stateChange;
      self->cdsMain->EnableControls();
    }
  } restore{this, stateChange};
  cdsMain->GetNextPacket();
}

void TdmBase::cdsMainAfterScroll(TDataSet* dataSet) {
  TDataModuleSite* site = Site();
  if (!site) return;
  try {
    site->SiteRecordChanged(dataSet);
  } catch (...) {
    // The record counter and the record rights never stop a scroll.
  }
}

// --- number formats ---

namespace {

// The data-set components a field list text names, with their field
// lists.
std::vector<std::pair<TDataSet*, AnsiString>> FieldListEntries(const platform::TComponent& module,
                                                                    const AnsiString& fieldList) {
  std::vector<std::pair<TDataSet*, AnsiString>> entries;
  const int n = PieceCount(fieldList, ";");
  for (int i = 1; i <= n; ++i) {
    const AnsiString entry = platform::Trim(GetToken(fieldList, ";", i));
    const std::size_t colon = entry.Pos(":");
    if (colon == 0) continue;
    auto* dataSet = dynamic_cast<TDataSet*>(module.FindComponent(platform::Trim(entry.SubString(1, colon - 1))));
    if (dataSet) entries.emplace_back(dataSet, entry.Mid(colon + 1));
  }
  return entries;
}

AnsiString Repeat(char c, int n) {
  return AnsiString::FromBytes(std::string(static_cast<std::size_t>(std::max(n, 0)), c));
}

// "#,##0.00": thousands when asked, d decimals, zeros kept or not. No
// decimal point for 0 decimals (it would show as a trailing point).
AnsiString DisplayFormatOf(int decimals, bool autoZero, bool thousand) {
  AnsiString format = AnsiString("#") + (thousand ? "," : "") + "##0";
  if (decimals > 0) format += "." + Repeat(autoZero ? '0' : '#', decimals);
  return format;
}

}  // namespace

// Each row holds name, precision and scale, kept as "NAME=precision.scale". The first row for a
// name wins. A failed query leaves the list as it was.
void TdmBase::LoadNumberFormats(const AnsiString& table) {
  if (table.IsEmpty() || !Brokers) return;
  try {
    Variant rows;
    if (!Brokers->QueryValue("NUMFD", "01", platform::VarArrayOf({Variant(table)}), rows)) return;
    if (!platform::VarIsArray(rows)) return;
    for (int i = platform::VarArrayLowBound(rows, 1); i <= platform::VarArrayHighBound(rows, 1); ++i) {
      const Variant row = rows.GetElement({i});
      if (!platform::VarIsArray(row) || platform::VarArrayHighBound(row, 1) - platform::VarArrayLowBound(row, 1) < 2)
        continue;
      const int low = platform::VarArrayLowBound(row, 1);
      const AnsiString name = platform::Trim(row.GetElement({low}).AsString());
      if (name.IsEmpty() || NumberFormats.IndexOfName(name) >= 0) continue;
      NumberFormats.Add(name + "=" + row.GetElement({low + 1}).AsString() + "." + row.GetElement({low + 2}).AsString());
    }
  } catch (const std::exception&) {
    // Without the column sizes numbers are not range-checked.
  }
}

void TdmBase::LoadNumberFieldSettings() {
  if (!Brokers) return;
  try {
    Variant params = platform::VarArrayOf({Variant(Brokers->CompanyID), Variant(Brokers->UserID),
                                           Variant(Brokers->ProgramCode), Variant(AnsiString("NumberFieldsSetting"))});
    const Variant answer = Brokers->CallCounter("GetUserDefine", params);
    if (platform::VarIsEmptyOrNull(answer) || answer.AsString().IsEmpty()) return;
    auto document = LoadXmlText(answer.AsString());
    if (!document) return;
    const platform::XmlNode root = document->DocumentElement();
    if (!root) return;
    // A missing element, or a node that is not an element, reads as true. Only trimmed text equal
    // to "True", in any letter case, reads as true; any other text reads as false.
    auto read = [&](const char* name) {
      const platform::XmlNode node = root.SelectSingleNode(name);
      if (!node || node.NodeType() != platform::XmlNodeType::Element) return true;
      return platform::SameText(platform::Trim(node.Text()), "True");
    };
    const bool quantityZero = read("QuantityFieldAutoZero"), quantityThousand = read("QuantityFieldThousand");
    const bool moneyZero = read("MoneyFieldAutoZero"), moneyThousand = read("MoneyFieldThousand");
    // All four are assigned only after every read succeeds, so an exception partway through
    // changes none of them.
    QuantityAutoZero = quantityZero;
    QuantityThousand = quantityThousand;
    MoneyAutoZero = moneyZero;
    MoneyThousand = moneyThousand;
  } catch (const std::exception&) {
    // The switches stay as they were.
  }
}

// An empty code gives -1; any other code is looked up once and cached. Quotes in the code are
// doubled inside the SQL text. Every returned row is cached, and a code already cached keeps its
// first entry.
int TdmBase::CurrencyDecimals(const AnsiString& code, TCurrencyDigitType type) {
  if (code.IsEmpty()) return -1;
  int at = CurrencyCache.IndexOf(code);
  if (at < 0) {
    Variant rows;
    try {
      if (Brokers) {
        Variant params =
            platform::VarArrayOf({Variant(platform::SafeFormat(
                                      "select top 1 MF001,MF003,MF004,MF005,MF006 from $$CMSMF CMSMF where MF001='%s'",
                                      {platform::StringReplaceAll(code, "'", "''")})),
                                  Variant(AnsiString("MF001,MF003,MF004,MF005,MF006")), Variant(Brokers->Database),
                                  Variant(AnsiString("N"))});
        rows = Brokers->CallCounter("SimpleSql", params);
      }
    } catch (const std::exception&) {
      rows = Variant();
    }
    bool cached = false;
    if (platform::VarIsArray(rows)) {
      for (int i = platform::VarArrayLowBound(rows, 1); i <= platform::VarArrayHighBound(rows, 1); ++i) {
        const Variant row = rows.GetElement({i});
        if (!platform::VarIsArray(row) || platform::VarArrayHighBound(row, 1) - platform::VarArrayLowBound(row, 1) < 4)
          continue;
        const int low = platform::VarArrayLowBound(row, 1);
        auto* setting = new TCurrencySetting;
        setting->CurrencyCode = platform::Trim(row.GetElement({low}).AsString());
        setting->PriceDigits = platform::StrToIntDef(row.GetElement({low + 1}).AsString(), 0);
        setting->MoneyDigits = platform::StrToIntDef(row.GetElement({low + 2}).AsString(), 0);
        setting->UnitCostDigits = platform::StrToIntDef(row.GetElement({low + 3}).AsString(), 0);
        setting->CostsAmountDigits = platform::StrToIntDef(row.GetElement({low + 4}).AsString(), 0);
        if (CurrencyCache.IndexOf(setting->CurrencyCode) >= 0) {
          delete setting;
          continue;
        }
        CurrencyCache.AddObject(setting->CurrencyCode, setting);
        cached = cached || setting->CurrencyCode == code;
      }
    }
    // A code the table does not hold is not asked for again.
    if (!cached) {
      auto* empty = new TCurrencySetting;
      empty->CurrencyCode = code;
      CurrencyCache.AddObject(code, empty);
    }
    at = CurrencyCache.IndexOf(code);
  }
  // Digits maps the type to the matching column, so cdtMoney for NTD in the test counter gives 2.
  const auto* setting = at >= 0 ? dynamic_cast<const TCurrencySetting*>(CurrencyCache.Objects(at)) : nullptr;
  return setting ? setting->Digits(type) : 0;
}

// Only fields listed in QuantityFields get quantity decimals. sys068 is read once per module, and
// blank or non-numeric text gives 3.
int TdmBase::QuantityDecimals(const AnsiString& fieldName) {
  if (!ContainsWord(QuantityFields, fieldName)) return -1;
  if (!QuantityDecimalsRead) {
    QuantityDecimalsCache = SysParam("sys068");
    QuantityDecimalsRead = true;
  }
  return platform::StrToIntDef(platform::Trim(QuantityDecimalsCache), 3);
}

// Lines read "N=F1,F2"; the first line listing the field decides. A TDecimalsObject attached to
// the line overrides N. For "2=PRICE,AMT", AMT gets 2; a non-numeric N gives -1.
int TdmBase::GroupDecimals(const AnsiString& fieldName) {
  for (int i = 0; i < DecimalGroups.Count(); ++i) {
    const AnsiString line = DecimalGroups[i];
    const std::size_t eq = line.Pos("=");
    if (eq == 0 || !ContainsWord(line.Mid(eq + 1), fieldName)) continue;
    const AnsiString name = line.SubString(1, eq - 1);
    if (const platform::TObject* object = DecimalGroups.Objects(i))
      if (const auto* value = dynamic_cast<const TDecimalsObject*>(object)) return value->Decimals;
    return platform::StrToIntDef(platform::Trim(name), -1);
  }
  return -1;
}

// Names read "source||type", with the listed fields as the value. The source is a field component
// whose current value is the currency code, or SYS003 for the local currency. The first line
// listing the field decides, and an unknown type name gives -1.
int TdmBase::CurrencyDecimalsOfField(const AnsiString& fieldName) {
  for (int i = 0; i < CurrencyFieldSpecs.Count(); ++i) {
    if (!ContainsWord(CurrencyFieldSpecs.ValueFromIndex(i), fieldName)) continue;
    const AnsiString key = CurrencyFieldSpecs.Names(i);
    const AnsiString source = platform::Trim(GetToken(key, "||", 1));
    const AnsiString typeName = platform::Trim(GetToken(key, "||", 2));
    TCurrencyDigitType type = cdtPrice;
    bool known = false;
    for (auto t : {cdtPrice, cdtMoney, cdtUnitCost, cdtCostsAmount})
      if (platform::SameText(typeName, CurrencyDigitTypeName(t))) {
        type = t;
        known = true;
      }
    if (!known) return -1;
    if (auto* field = dynamic_cast<TField*>(FindComponent(source))) return CurrencyDecimals(field->AsString(), type);
    if (platform::SameText(source, "SYS003")) return CurrencyDecimals(SysParam("SYS003"), type);
    return -1;
  }
  return -1;
}

int TdmBase::DecimalsOfNumberField(const AnsiString& fieldName) {
  if (platform::Trim(fieldName).IsEmpty()) return -1;
  // Quantity decimals take priority over groups, and groups over currency specs; -1 means none
  // applies.
  int d = QuantityDecimals(fieldName);
  if (d == -1) d = GroupDecimals(fieldName);
  if (d == -1) d = CurrencyDecimalsOfField(fieldName);
  return d;
}

void TdmBase::ApplyFormats(const AnsiString& fieldList, int decimals, bool money) {
  AnsiString editFormat = NumberFieldEditFormat();
  if (decimals >= 0) {
    // The default edit format's decimal part is replaced by d '#' signs, capped at 21. A negative
    // d keeps the default, so "#,##0.00" with 3 becomes "#,##0.###".
    editFormat = editFormat.SubString(1, editFormat.Pos(".") - 1);
    if (decimals > 0) editFormat += "." + Repeat('#', std::min(decimals, 21));
  }
  for (const auto& [dataSet, fields] : FieldListEntries(*this, fieldList)) {
    TEventSuspension suspended(*dataSet);
    const int n = PieceCount(fields, ",");
    for (int i = 1; i <= n; ++i) {
      auto* field =
          dynamic_cast<platform::TNumericField*>(dataSet->FindField(platform::Trim(GetToken(fields, ",", i))));
      if (!field || !platform::kNumericTypesButAutoInc.Contains(field->DataType())) continue;
      // Handlers a field already has are kept; only empty events get this module's display and
      // set-text handlers.
      if (!field->OnGetText)
        field->OnGetText = money ? platform::TFieldGetTextEvent::Bind<&TdmBase::MoneyDisplayText>(this)
                                 : platform::TFieldGetTextEvent::Bind<&TdmBase::QuantityDisplayText>(this);
      field->SetEditFormat(editFormat);
      if (!field->OnSetText) field->OnSetText = platform::TFieldSetTextEvent::Bind<&TdmBase::NumberFieldSetText>(this);
    }
  }
}

void TdmBase::ApplyCurrencyFormats(TDataSet* dataSet, TField* currencyField, const AnsiString& currency) {
  std::vector<TField*> fields;
  // A given currency field is reformatted alone, and only when it belongs to dataSet or no dataSet
  // is given. Otherwise every source field in the specs is reformatted, except the SYS003 entries.
  if (currencyField) {
    if (!dataSet || currencyField->DataSet() == dataSet) fields.push_back(currencyField);
  } else {
    for (int i = 0; i < CurrencyFieldSpecs.Count(); ++i) {
      const AnsiString key = platform::Trim(GetToken(CurrencyFieldSpecs.Names(i), "||", 1));
      if (platform::SameText(key, "SYS003")) continue;
      auto* field = dynamic_cast<TField*>(FindComponent(key));
      if (!field || (dataSet && field->DataSet() != dataSet)) continue;
      if (std::find(fields.begin(), fields.end(), field) == fields.end()) fields.push_back(field);
    }
  }
  for (TField* field : fields) {
    // An empty currency argument uses the field's own value. An empty code gives -1 decimals,
    // which makes ApplyFormats keep the default edit format.
    const AnsiString code = currency.IsEmpty() ? field->AsString() : currency;
    for (auto type : {cdtPrice, cdtMoney, cdtUnitCost, cdtCostsAmount}) {
      const AnsiString fieldList =
          platform::Trim(CurrencyFieldSpecs.Values(field->Name() + "||" + CurrencyDigitTypeName(type)));
      if (!fieldList.IsEmpty()) ApplyFormats(fieldList, CurrencyDecimals(code, type), true);
    }
  }
}

void TdmBase::HookCurrencyField(TField* field) {
  // An existing OnChange is kept, so a field with its own handler is not reformatted on change.
  if (field && !field->OnChange)
    field->OnChange = platform::TFieldNotifyEvent::Bind<&TdmBase::CurrencyFieldChange>(this);
}

void TdmBase::CurrencyFieldChange(TField* sender) {
  ApplyCurrencyFormats(sender->DataSet(), sender, sender->AsString());
}

void TdmBase::MoneyDisplayText(TField* sender, AnsiString& text, bool) {
  if (sender->IsNull() || !platform::kNumericTypesButAutoInc.Contains(sender->DataType())) {
    text = sender->AsString();
    return;
  }
  const int d = CurrencyDecimalsOfField(sender->FieldName());
  if (d < 0) {
    text = sender->AsString();
    return;
  }
  // The value is rounded to d before formatting. With 0 decimals, 9999999.9 shows as "10,000,000".
  text = platform::FormatFloat(DisplayFormatOf(d, MoneyAutoZero, MoneyThousand), RoundDecimals(d, sender->AsFloat()));
}

void TdmBase::QuantityDisplayText(TField* sender, AnsiString& text, bool) {
  if (sender->IsNull() || !platform::kNumericTypesButAutoInc.Contains(sender->DataType())) {
    text = sender->AsString();
    return;
  }
  int d = QuantityDecimals(sender->FieldName());
  if (d == -1) d = GroupDecimals(sender->FieldName());
  if (d < 0) {
    text = sender->AsString();
    return;
  }
  // Quantities are not rounded beforehand; FormatFloat applies the format's decimals directly.
  text = platform::FormatFloat(DisplayFormatOf(d, QuantityAutoZero, QuantityThousand), sender->AsFloat());
}

void TdmBase::NumberFieldSetText(TField* sender, const AnsiString& text) {
  double value = 0;
  // Thousands commas are removed before parsing. Unparsable text gives 0, and so does empty text.
  const AnsiString plain = platform::Trim(platform::StringReplaceAll(platform::Trim(text), ",", ""));
  if (!plain.IsEmpty() && !platform::TryStrToFloat(plain, value)) value = 0;
  const int d = DecimalsOfNumberField(sender->FieldName());
  if (d >= 0) value = RoundDecimals(d, value);
  const AnsiString size = NumberFormats.Values(sender->FieldName());
  const int precision = platform::StrToIntDef(GetToken(size, ".", 1), 0);
  const int scale = platform::StrToIntDef(GetToken(size, ".", 2), 0);
  // The range check applies only when NumberFormats has a size for the field with precision above
  // scale. Decimals are the smaller of the configured decimals and the scale. For "8.2" with 3
  // configured decimals, the limit is 999999.99.
  if (!size.IsEmpty() && precision - scale > 0) {
    // Without configured decimals the column's own scale bounds the value.
    const int decimals = std::min(d < 0 ? scale : d, scale);
    AnsiString largest = Repeat('9', precision - scale);
    if (decimals > 0) largest += "." + Repeat('9', decimals);
    const double limit = platform::StrToFloat(largest);
    // The 1e-10 margin keeps a value equal to the limit after float conversion from counting as
    // over it; a value out of range is reported and stored as 0.
    if (value > limit + 1e-10) {
      ShowCode("E", "100280", {sender->DisplayLabel(), largest});
      value = 0;
    } else if (value < -limit - 1e-10) {
      ShowCode("E", "100288", {sender->DisplayLabel(), "-" + largest});
      value = 0;
    }
  }
  sender->SetAsFloat(value);
}

}  // namespace kv
