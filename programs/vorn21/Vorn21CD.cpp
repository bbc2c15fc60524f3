/*
 * Checks and fills the personnel change slip on cdsMain from server look-ups. The change item
 * TE003 chooses the path: base items check their after value against a code table, coded items
 * accept two fixed values named by hint lines, 0003 and 0010 are dates, and 0011 has look-ups of
 * its own. FillBeforeValue writes the value before the change. RecheckItem repeats that, with the
 * duplicate check, whenever the employee or the date changes after an item was chosen. Before
 * posting, a date after value is rewritten with a western year and TE013 is set from the ADMMQ
 * check.
 */
#include "programs/vorn21/Vorn21CD.h"

#include "lang/CodeConverter.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FloatFormat.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/component/ClassBuilder.h"
#include "platform/component/FormResource.h"

PLATFORM_FORM_RESOURCE(TdmVorn21);

namespace kv {

using platform::AnsiString;
using platform::TDataSet;
using platform::TDataSetState;
using platform::TField;
using platform::Variant;

namespace {

// The form's hint lines as built in (the form's translated list replaces
// them).
constexpr const char* kItemTexts[] = {
    "[F2]公司信息查询", "公司信息查询", "[F2]部门信息查询", "部门信息查询", "[F2]日期快手",   "日期快手",
    "[F2]职务编号查询", "职务编号查询", "[F2]职等信息查询", "职等信息查询", "月薪",           "日薪",
    "计全勤",           "不计全勤",     "每月发放一次",     "每月发放两次", "计加班",         "不计加班",
    "[F2]学历编号查询", "学历编号查询", "公司调动",         "部门调动",     "离职",           "职务异动",
    "职等异动",         "薪别异动",     "计全勤否异动",     "发薪方式异动", "计加班否异动",   "退休",
    "学历"};

// A change item whose after value is a code of a base table.
struct TBaseItem {
  const char* code;
  int before;      // element of the CMSMV "03" look-up for TE004
  int beforeName;  // ... for TE008
  const char* table;
  int nameColumn;  // column of the table's "01" check for TE009
};
// Example: code 0004 takes TE004 from element 6 and TE008 from element 7 of the employee look-up,
// checks its after value against CMSMJ and names it from column 1 of the answer.
constexpr TBaseItem kBaseItems[] = {
    {"0001", 1, 2, "TAXMA", 0}, {"0002", 3, 4, "CMSME", 0}, {"0004", 6, 7, "CMSMJ", 1}, {"0005", 8, 9, "PALMH", 0}};

// A change item with two coded values.
struct TCodedItem {
  const char* code;
  int before;  // element of the CMSMV "03" look-up
  const char* values[2];
  int lines[2];  // hint lines of their names
};
constexpr TCodedItem kCodedItems[] = {{"0006", 10, {"1", "2"}, {10, 11}},
                                      {"0007", 11, {"Y", "N"}, {12, 13}},
                                      {"0008", 12, {"1", "2"}, {14, 15}},
                                      {"0009", 13, {"Y", "N"}, {16, 17}}};

// Null for a code not in the table; callers then try the next kind of item.
const TBaseItem* BaseItem(const AnsiString& code) {
  for (const TBaseItem& item : kBaseItems)
    if (code == item.code) return &item;
  return nullptr;
}

const TCodedItem* CodedItem(const AnsiString& code) {
  for (const TCodedItem& item : kCodedItems)
    if (code == item.code) return &item;
  return nullptr;
}

// Element i of a counted look-up ([n, v1, ..., vn]) as text; "" beyond n.
AnsiString Element(const Variant& values, int i) {
  // Element 0 at the low bound holds n; for [2, " A ", "B"] index 1 gives "A" trimmed and index 3
  // gives "".
  if (!platform::VarIsArray(values)) return AnsiString();
  const int low = platform::VarArrayLowBound(values, 1);
  if (i < 1 || i > values.GetElement({low}).AsInteger()) return AnsiString();
  const Variant v = values.GetElement({low + i});
  return platform::VarIsEmptyOrNull(v) ? AnsiString() : platform::Trim(v.AsString());
}

// The n of a counted look-up; 0 for a non-array, which callers treat as no answer.
int Count(const Variant& values) {
  if (!platform::VarIsArray(values)) return 0;
  return values.GetElement({platform::VarArrayLowBound(values, 1)}).AsInteger();
}

// Column i of a check's answer row as text.
AnsiString Column(const Variant& row, int i) {
  // A scalar answer counts as a one-column row; indexes past the high bound give "".
  if (!platform::VarIsArray(row)) return i == 0 && !platform::VarIsEmptyOrNull(row) ? row.AsString() : AnsiString();
  const int at = platform::VarArrayLowBound(row, 1) + i;
  if (at > platform::VarArrayHighBound(row, 1)) return AnsiString();
  const Variant v = row.GetElement({at});
  return platform::VarIsEmptyOrNull(v) ? AnsiString() : v.AsString();
}

}  // namespace

const platform::TClassInfo& TdmVorn21::StaticClass() {
  static const platform::TClassInfo info =
      platform::TClassBuilder<TdmVorn21>("TdmVorn21", TdmDouble::StaticClass())
          .PUBLISHED_HANDLER(TdmVorn21, DataModuleCreate)
          .PUBLISHED_HANDLER(TdmVorn21, cdsMainTE001Validate)
          .PUBLISHED_HANDLER(TdmVorn21, cdsMainTE002Validate)
          .PUBLISHED_HANDLER(TdmVorn21, cdsMainTE003Validate)
          .PUBLISHED_HANDLER(TdmVorn21, cdsMainTE005Validate)
          .PUBLISHED_HANDLER(TdmVorn21, cdsMainTE005GetText)
          .PUBLISHED_HANDLER(TdmVorn21, cdsMainTE005SetText)
          .PUBLISHED_HANDLER(TdmVorn21, cdsMainBeforePost)
          .Build();
  return info;
}

TdmVorn21::TdmVorn21(platform::TComponent* owner) : TdmDouble(owner) {}

TdmVorn21::~TdmVorn21() { BeforeDestruction(); }

TVorn21Site* TdmVorn21::Vorn21Site() const { return dynamic_cast<TVorn21Site*>(Owner()); }

void TdmVorn21::DataModuleCreate(platform::TObject* sender) {
  // Runs after the base creation, so these built-in lines replace whatever ItemTexts held; the
  // indexes in kCodedItems and for TE007 count into this list of 31 lines.
  TdmDouble::DataModuleCreate(sender);
  ItemTexts.Clear();
  for (const char* line : kItemTexts) ItemTexts.Add(line);
}

TField& TdmVorn21::Main(const char* name) const { return cdsMain->FieldByName(name); }

void TdmVorn21::Put(const char* name, const AnsiString& text) const { ForceFieldText(&Main(name), text, false); }

// Indexes outside the list give ""; otherwise the line is passed through the site's converter when
// there is one.
AnsiString TdmVorn21::StoredItemText(int index) const {
  if (index < 0 || index >= ItemTexts.Count()) return AnsiString();
  const AnsiString shown = ItemTexts[index];
  TDataModuleSite* site = Site();
  TCodeConverter* converter = site ? site->SiteConverter() : nullptr;
  return converter ? converter->FromUI(shown) : shown;
}

bool TdmVorn21::IsDateItem(const AnsiString& code) { return code == "0003" || code == "0010"; }

// --- a new slip ---

void TdmVorn21::InitNewRecord() {
  TdmDouble::InitNewRecord();
  // The date defaults to today only when the slip has none yet; TE010 and TE013 always start as N.
  if (Main("TE002").AsString().IsEmpty())
    ForceFieldText(&Main("TE002"), platform::FormatDateTime("yyyymmdd", platform::Date()), false);
  Put("TE010", "N");
  Put("TE013", "N");
}

// --- the employee ---

void TdmVorn21::cdsMainTE001Validate(TField* sender) {
  // The names are cleared first, so an empty employee or an empty answer leaves them blank; a
  // failed look-up refuses the value with E/000001.
  Put("TE001C", AnsiString());
  Put("TE002C", AnsiString());
  if (platform::Trim(sender->AsString()).IsEmpty()) return;
  Variant values;
  if (!LookupCounted(sender, "CMSMV", values, Variant(), "01")) {
    ShowCode("E", "000001", {sender->DisplayLabel()});
    platform::Abort();
  }
  if (Count(values) == 0) return;
  // Elements 1, 11 and 10 of the counted answer; TE003C is later compared with a date after value.
  Put("TE001C", Element(values, 1));
  Put("TE002C", Element(values, 11));
  Put("TE003C", Element(values, 10));
  RecheckItem();
}

// --- the change date ---

void TdmVorn21::cdsMainTE002Validate(TField* sender) {
  DateFieldValidate(sender);
  // TE011 follows the change date, and the item is rechecked because its duplicate key includes
  // TE002.
  Put("TE011", sender->AsString());
  RecheckItem();
}

// --- the change item ---

void TdmVorn21::cdsMainTE003Validate(TField* sender) {
  const AnsiString code = platform::Trim(sender->AsString());
  TField& after = Main("TE005");
  // The mask of a previous date item is dropped first and set again only for a date item.
  after.SetEditMask(AnsiString());
  // On a new slip the same employee, date and item may not already be in PALTE.
  if (SiteEditState() == esInsert) CheckNotExists(sender, "PALTE", "E", "TE001,TE002,TE003", "01");
  Put("TE005", AnsiString());
  FillBeforeValue(code);

  if (IsDateItem(code)) {
    AnsiString mask;
    DateFieldEditMask(mask);
    after.SetEditMask(mask);
  }
  if (TVorn21Site* site = Vorn21Site()) site->SiteChangeItemControls(code);
  const int number = platform::StrToIntDef(code, 0);
  if (code.Length() == 4 && number >= 1 && number <= 11) Put("TE007", StoredItemText(19 + number));
}

void TdmVorn21::FillBeforeValue(const AnsiString& code) {
  // TE004 and TE008 are cleared first, so an empty code or an empty look-up leaves them blank.
  TField* sender = &Main("TE003");
  Put("TE004", AnsiString());
  Put("TE008", AnsiString());
  if (code.IsEmpty()) return;
  const Variant employee = platform::VarArrayOf({Variant(Main("TE001").AsString())});
  Variant values;
  // Item 0011 reads look-up 10, elements 2 and 3; all others read look-up 03 with the employee
  // code as parameter.
  if (code != "0011") {
    LookupCounted(sender, "CMSMV", values, employee, "03");
    if (Count(values) > 0) {
      if (const TBaseItem* item = BaseItem(code)) {
        Put("TE004", Element(values, item->before));
        Put("TE008", Element(values, item->beforeName));
      } else if (const TCodedItem* coded = CodedItem(code)) {
        const AnsiString before = Element(values, coded->before);
        Put("TE004", before);
        AnsiString name;
        for (int i = 0; i < 2; ++i)
          if (before == coded->values[i]) name = StoredItemText(coded->lines[i]);
        Put("TE008", name);
      } else if (code == "0003") {
        Put("TE004", Element(values, 5));
      } else if (code == "0010") {
        Put("TE004", Element(values, 14));
      }
    }
  } else {
    LookupCounted(sender, "CMSMV", values, employee, "10");
    if (Count(values) > 0) {
      Put("TE004", Element(values, 2));
      Put("TE008", Element(values, 3));
    }
  }
}

// Without this a slip whose item was chosen first would keep an empty value
// before the change and skip the duplicate check.
void TdmVorn21::RecheckItem() {
  TField& item = Main("TE003");
  const AnsiString code = platform::Trim(item.AsString());
  if (code.IsEmpty()) return;
  if (SiteEditState() == esInsert) CheckNotExists(&item, "PALTE", "E", "TE001,TE002,TE003", "01");
  FillBeforeValue(code);
}

// --- the value after the change ---

void TdmVorn21::cdsMainTE005Validate(TField* sender) {
  // TE009 is cleared first, so an empty or refused after value leaves no name.
  Put("TE009", AnsiString());
  const AnsiString value = sender->AsString();
  if (platform::Trim(value).IsEmpty()) return;
  const AnsiString code = platform::Trim(Main("TE003").AsString());
  if (const TBaseItem* item = BaseItem(code)) {
    Variant row;
    ValidateCode(sender, item->table, "E", row, Variant(), "01");  // refuses with E/000001
    // The name is written only while cdsMain is being edited.
    if (cdsMain->Editing()) Put("TE009", Column(row, item->nameColumn));
  } else if (IsDateItem(code)) {
    DateFieldValidate(sender);
    // Text comparison: a date earlier than TE003C is refused with E/100181.
    if (Main("TE003C").AsString() > sender->AsString()) {
      ShowCode("E", "100181");
      platform::Abort();
    }
  } else if (const TCodedItem* coded = CodedItem(code)) {
    for (int i = 0; i < 2; ++i)
      if (value == coded->values[i]) {
        Put("TE009", StoredItemText(coded->lines[i]));
        return;
      }
    platform::Abort();  // refused without a message
  } else if (code == "0011") {
    Variant row;
    // Mode N: a code missing from PALMI warns with W/000004 instead of refusing at once, and the
    // value stays without a name.
    if (ValidateCode(sender, "PALMI", "N", row, Variant(), "01")) {
      Put("TE009", Column(row, 0));
    } else {
      ShowCode("W", "000004", {value});  // Cancel ends in the silent abort
      Put("TE009", AnsiString());
    }
  }
}

void TdmVorn21::cdsMainTE005GetText(TField* sender, AnsiString& text, bool displayText) {
  // Date items show and take their text through the date helpers, other items as plain text.
  if (IsDateItem(platform::Trim(Main("TE003").AsString())))
    DateFieldGetText(sender, text, displayText);
  else
    text = sender->AsString();
}

void TdmVorn21::cdsMainTE005SetText(TField* sender, const AnsiString& text) {
  if (IsDateItem(platform::Trim(Main("TE003").AsString())))
    DateFieldSetText(sender, text);
  else
    sender->SetAsString(text);
}

// --- before a slip is posted ---

void TdmVorn21::cdsMainBeforePost(TDataSet* dataSet) {
  TdmDouble::cdsMainBeforePost(dataSet);
  const AnsiString code = platform::Trim(Main("TE003").AsString());
  // Example with SYS001 4: 990105 becomes 2010 followed by 0105, giving 20100105; with 5 a
  // seven-digit 1120105 becomes 20230105; other lengths stay as typed.
  if (IsDateItem(code)) {
    TField& after = Main("TE005");
    const AnsiString value = after.AsString();
    const AnsiString system = SysParam("SYS001");
    AnsiString western = value;
    if (system == "4" && value.Length() == 6)
      western = platform::IntToStr(platform::StrToIntDef(value.SubString(1, 2), 0) + 1911) + value.SubString(3, 4);
    else if (system == "5" && value.Length() == 7)
      western = platform::IntToStr(platform::StrToIntDef(value.SubString(1, 3), 0) + 1911) + value.SubString(4, 4);
    if (western != value) {
      // The stored text changes form only; its own checks follow below.
      const platform::TFieldNotifyEvent validate = after.OnValidate;
      after.OnValidate = platform::TFieldNotifyEvent();
      try {
        ForceFieldText(&after, western, false);
      } catch (...) {
        after.OnValidate = validate;
        throw;
      }
      after.OnValidate = validate;
    }
    DateFieldValidate(&after);
  }
  // TE013 becomes 0 when the ADMMQ check accepts the program code with ****, else N; it is skipped
  // without brokers or outside editing.
  if (dataSet->Editing() && Brokers) {
    Variant result;
    const bool route = Brokers->ValidateValue(
        "ADMMQ", "02", platform::VarArrayOf({Variant(Brokers->ProgramCode), Variant("****")}), result);
    Put("TE013", route ? "0" : "N");
  }
}

}  // namespace kv
