/*
 * Sets up the personnel change slip's window on top of the double-document form and feeds its data
 * module. LoadSettings configures the document, and AfterStart hands the translated hint lines to
 * the module as ItemTexts. SiteChangeItemControls adapts the after value's edit, button and mask
 * to the change item; the module calls it through TVorn21Site, and DoEdit calls it again for the
 * record being edited. Key presses, F2 look-ups, the pre-post checks in CheckRequired and the
 * field colouring all depend on the change item and the current dataset state.
 */
#include "programs/vorn21/Vorn21CF.h"

#include "controls/F2Button.h"
#include "controls/FDBGrid.h"
#include "controls/KvcEdit.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FloatFormat.h"
#include "platform/core/VarArray.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/component/ClassBuilder.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/component/FormResource.h"
#include "platform/component/PropertyAccess.h"
#include "platform/ui/StdCtrls.h"

PLATFORM_FORM_RESOURCE(TfrmVorn21);

namespace kv {

using platform::AnsiString;
using platform::TDataSet;
using platform::TDataSetState;
using platform::TField;
using platform::TObject;
using platform::Variant;
using platform::Word;

namespace {

// Character code 8 is backspace; the key filter of coded items lets it through so a typed value
// can still be erased.
constexpr char kBackspace = 8;

// The after value's controls for one change item: hint lines of the edit
// and the button (-1: empty), the button's picture, whether the button
// serves, whether TE005 takes a date.
struct TItemControls {
  // One row can serve two change items that share controls; nullptr fills the unused slot.
  const char* codes[2];
  int editHint;
  int buttonHint;
  int image;
  bool button;
  bool date;
};
constexpr TItemControls kItemControls[] = {
    {{"0001", nullptr}, 0, 1, 8, true, false},  {{"0002", nullptr}, 2, 3, 78, true, false},
    {{"0003", "0010"}, 4, 5, 9, true, true},     {{"0004", nullptr}, 6, 7, 8, true, false},
    {{"0005", nullptr}, 8, 9, 8, true, false},   {{"0011", nullptr}, 18, 19, 8, true, false},
    {{"0006", "0007"}, -1, -1, 8, false, false}, {{"0008", "0009"}, -1, -1, 8, false, false},
};

// Linear search over both code slots; an unlisted code such as an empty item gives nullptr.
const TItemControls* ItemControls(const AnsiString& code) {
  for (const TItemControls& c : kItemControls)
    for (const char* item : c.codes)
      if (item && code == item) return &c;
  return nullptr;
}

// The table behind the after value's look-up window by change item.
const char* LookupTable(const AnsiString& code) {
  if (code == "0001") return "TAXMA";
  if (code == "0002") return "CMSME";
  if (code == "0004") return "CMSMJ";
  if (code == "0005") return "PALMH";
  if (code == "0011") return "PALMI";
  return nullptr;
}

// The data field a data-aware control shows ("" for other controls).
AnsiString DataFieldOf(platform::TComponent* c) {
  // The property is checked first, so a null pointer or a control without DataField gives an empty
  // string and ColourKeyFields skips it.
  if (!c || !platform::GetPropInfo(*c, "DataField")) return AnsiString();
  return platform::GetStrProp(*c, "DataField");
}

}  // namespace

const platform::TClassInfo& TfrmVorn21::StaticClass() {
  static const platform::TClassInfo info =
      platform::TClassBuilder<TfrmVorn21>("TfrmVorn21", TfrmDouble::StaticClass())
          .PUBLISHED_COMPONENT(TfrmVorn21, edTE001)
          .PUBLISHED_COMPONENT(TfrmVorn21, edTE002)
          .PUBLISHED_COMPONENT(TfrmVorn21, cboTE003)
          .PUBLISHED_COMPONENT(TfrmVorn21, edTE005)
          .PUBLISHED_COMPONENT(TfrmVorn21, DBLabel5)
          .PUBLISHED_COMPONENT(TfrmVorn21, btnTE005)
          .PUBLISHED_COMPONENT(TfrmVorn21, edTE004)
          .PUBLISHED_COMPONENT(TfrmVorn21, MemoHint)
          .PUBLISHED_COMPONENT(TfrmVorn21, edTE011)
          .PUBLISHED_COMPONENT(TfrmVorn21, edTE012)
          .PUBLISHED_COMPONENT(TfrmVorn21, edTE006)
          .PUBLISHED_COMPONENT(TfrmVorn21, cboTE010G)
          .ResourceClasses<platform::TDBText>()
          .Build();
  return info;
}

TfrmVorn21::TfrmVorn21(platform::TComponent* owner) : TfrmDouble(owner) {}

TfrmVorn21::~TfrmVorn21() = default;

const platform::TClassInfo* TfrmVorn21::DataModuleClass() const { return &TdmVorn21::StaticClass(); }

TdmVorn21* TfrmVorn21::SlipModule() const { return dynamic_cast<TdmVorn21*>(DataModule); }

AnsiString TfrmVorn21::HintLine(int index) const {
  // An index outside the memo, or a missing memo, gives an empty hint rather than failing.
  if (!MemoHint || index < 0 || index >= MemoHint->Lines()->Count()) return AnsiString();
  return (*MemoHint->Lines())[index];
}

AnsiString TfrmVorn21::ShownItem() const {
  if (!cboTE003) return AnsiString();
  const int index = cboTE003->ItemIndex();
  // The combo's selected entry comes first because it can hold a choice not yet in the field; with
  // no selection (-1), the trimmed field value is used.
  if (index >= 0) return cboTE003->StoredItem(index);
  TField* f = cboTE003->Field();
  return f ? platform::Trim(f->AsString()) : AnsiString();
}

// --- start ---

void TfrmVorn21::FormCreate(TObject* sender) {
  TfrmDouble::FormCreate(sender);
  VersionText = "20011205-2.3.1.0";
}

void TfrmVorn21::LoadSettings() {
  TfrmDouble::LoadSettings();
  // A new slip starts at the employee; an edited one (second control) starts at the after value.
  FirstEditControl = edTE001;
  SecondEditControl = edTE005;
  if (TdmVorn21* dm = SlipModule()) {
    // The change date is carried into the next new slip. There is no automatic serial, because the
    // key is employee, date and item.
    dm->SetCarryFields("TE002");
    dm->SetAutoSerial(false);
  }
  SetRequiredFields("CdsMain:TE005");
  SetConfirmField("TE010");
  SetConfirmDateField("TE011");
  SetSignOffStatusField("TE013");
  DocumentKeyIsItem = false;
  DocumentKeyField = "cdsMain:TE001";
}

void TfrmVorn21::AfterStart() {
  TfrmDouble::AfterStart();
  TdmVorn21* dm = SlipModule();
  if (!dm) return;
  AnsiString mask;
  // The data module supplies the date edit mask for the change date.
  dm->DateFieldEditMask(mask);
  if (TField* f = dm->cdsMain->FindField("TE002")) f->SetEditMask(mask);
  // The texts the data module stores are the form's, in the display
  // language (the form has been translated by now).
  if (MemoHint && MemoHint->Lines()->Count() >= 31) dm->ItemTexts = *MemoHint->Lines();
  // The grid display handler is bound here, where the module's dataset exists.
  if (TField* f = dm->cdsMain->FindField("TE010"))
    f->OnGetText = platform::TFieldGetTextEvent::Bind<&TfrmVorn21::TE010GetText>(this);
}

void TfrmVorn21::TE010GetText(TField* sender, AnsiString& text, bool displayText) {
  // The raw code stays when the text is not for display, when there is no combo, or when no stored
  // item matches the trimmed code.
  text = sender->AsString();
  if (!displayText || !cboTE010G) return;
  for (int i = 0; i < cboTE010G->Items()->Count(); ++i)
    if (cboTE010G->StoredItem(i) == platform::Trim(text)) {
      text = cboTE010G->DisplayItem(i);
      return;
    }
}

void TfrmVorn21::FormShow(TObject* sender) {
  TfrmDouble::FormShow(sender);
  if (pgHead) pgHead->SetAlign(platform::alClient);
  ColourKeyFields();
}

// --- the after value's controls ---

void TfrmVorn21::SiteChangeItemControls(const AnsiString& code) {
  // The button is enabled before the look-up, so an unlisted item leaves it enabled with hints
  // unchanged.
  if (btnTE005) btnTE005->SetEnabled(true);
  const TItemControls* c = ItemControls(code);
  if (!c) return;
  const AnsiString editHint = c->editHint < 0 ? AnsiString() : HintLine(c->editHint);
  const AnsiString buttonHint = c->buttonHint < 0 ? AnsiString() : HintLine(c->buttonHint);
  if (edTE005) edTE005->SetHint(editHint);
  if (btnTE005) {
    btnTE005->SetHint(buttonHint);
    btnTE005->SetGlyphIndex(c->image);
    btnTE005->SetEnabled(c->button);
  }
  TdmVorn21* dm = SlipModule();
  // The mask is only set for date items and never cleared here; DoEdit clears it before
  // re-applying.
  if (dm && c->date) {
    AnsiString mask;
    dm->DateFieldEditMask(mask);
    if (TField* f = dm->cdsMain->FindField("TE005")) f->SetEditMask(mask);
  }
}

bool TfrmVorn21::DoEdit() {
  if (!TfrmDouble::DoEdit()) return false;
  TdmVorn21* dm = SlipModule();
  if (!dm) return true;
  TField* after = dm->cdsMain->FindField("TE005");
  // The previous slip's date mask and disabled button must not carry over to a record with another
  // item.
  if (after) after->SetEditMask(AnsiString());
  if (btnTE005) btnTE005->SetEnabled(true);
  if (TField* item = dm->cdsMain->FindField("TE003")) SiteChangeItemControls(platform::Trim(item->AsString()));
  return true;
}

// --- checks before a slip is posted ---

bool TfrmVorn21::CheckRequired(TDataSet* dataSet) {
  const bool inherited = TfrmDouble::CheckRequired(dataSet);
  TdmVorn21* dm = SlipModule();
  // The slip's own checks only run once the inherited checks passed, on the main dataset in edit
  // or insert, with Brokers present.
  if (!inherited || !dm || !dataSet || dataSet != dm->cdsMain || !dataSet->Editing() || !Brokers) return inherited;
  const AnsiString changeDate = dataSet->FieldByName("TE002").AsString();
  // The employee left before the change date: the user decides.
  const AnsiString left = platform::Trim(dataSet->FieldByName("TE002C").AsString());
  // The dates are compared as strings. Example: leaving date "20240131" < change date "20250315"
  // gives the warning, and anything but OK keeps the slip unposted.
  if (!left.IsEmpty() && left < changeDate) {
    if (Brokers->ShowMessageCode("W", "100056", {AnsiString()}, 0) != platform::mrOk) return false;
  }
  // An approved slip of the same employee and item on or after this date.
  Variant values;
  // Look-up "02" receives employee, item and "Y". The code reads the first element of the result
  // as a count and the next as a date.
  dm->LookupCounted(&dataSet->FieldByName("TE001"), "PALTE", values,
                    platform::VarArrayOf({Variant(dataSet->FieldByName("TE001").AsString()),
                                          Variant(dataSet->FieldByName("TE003").AsString()), Variant("Y")}),
                    "02");
  if (platform::VarIsArray(values)) {
    const int low = platform::VarArrayLowBound(values, 1);
    const int count = values.GetElement({low}).AsInteger();
    if (count >= 1) {
      const Variant last = values.GetElement({low + 1});
      const AnsiString lastDate = platform::VarIsEmptyOrNull(last) ? AnsiString() : platform::Trim(last.AsString());
      // Equal dates are refused too. Example: last "20250610" with change "20240610" gives
      // E/100222. An empty last date lets any non-empty change date pass.
      if (!(changeDate > lastDate)) {
        Brokers->ShowMessageCode("E", "100222", {AnsiString()});
        return false;
      }
    }
  }
  return true;
}

// --- colours ---

void TfrmVorn21::ColourKeyFields() {
  TfrmDouble::ColourKeyFields();
  TdmVorn21* dm = SlipModule();
  if (!dm) return;
  // Required names are taken from the spec for cdsMain only, and key names from the module's key
  // list.
  const std::vector<AnsiString> required = FieldsOfSpec(RequiredFields, "cdsMain");
  const std::vector<AnsiString> keys = TdmBase::KeyEntries(dm->MainKeyFields);
  auto listed = [](const std::vector<AnsiString>& names, const AnsiString& field) {
    for (const AnsiString& n : names)
      if (platform::SameText(n, field)) return true;
    return false;
  };
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* control = dynamic_cast<platform::TControl*>(Components(i));
    const AnsiString field = DataFieldOf(control);
    if (!control || field.IsEmpty() || !platform::GetPropInfo(*control, "Color")) continue;
    const bool choice = dynamic_cast<platform::TDBComboBox*>(control) ||
                        dynamic_cast<platform::TDBRadioGroup*>(control) ||
                        dynamic_cast<platform::TDBCheckBox*>(control);
    // Choice controls skip the required colour. Key colour is applied afterwards, so a field that
    // is both key and required ends up key-coloured; cboTE003 is coloured as a key.
    if (listed(required, field) && !choice) platform::SetOrdProp(*control, "Color", kRequiredFieldColor);
    if (listed(keys, field)) platform::SetOrdProp(*control, "Color", kKeyFieldColor);
  }
  if (gdHead) gdHead->Invalidate();
}

// --- keys and look-ups ---

void TfrmVorn21::FormKeyPress(TObject* sender, char& key) {
  platform::TWinControl* control = ActiveControl();
  // Enter in the remark saves the slip, and the key is consumed.
  if (key == '\r' && control && control == edTE006) {
    key = 0;
    DoSave();
    return;
  }
  if (control && control == edTE005) {
    const AnsiString item = ShownItem();
    // Items 0006 and 0008 accept only '1' and '2', and 0007 and 0009 only 'Y' and 'N', besides
    // backspace and Enter. Example: typing "3a1" leaves "1". Swallowed keys never reach the
    // inherited handler.
    if (item == "0006" || item == "0008") {
      if (key != kBackspace && key != '\r' && key != '1' && key != '2') key = 0;
    } else if (item == "0007" || item == "0009") {
      if (key != kBackspace && key != '\r' && key != 'Y' && key != 'N') key = 0;
    }
    if (key == 0) return;
  }
  TfrmDouble::FormKeyPress(sender, key);
}

void TfrmVorn21::F2Key(Word& key, platform::TWinControl* control) {
  TfrmDouble::F2Key(key, control);
  // The inherited handler may already have consumed the key (set to 0).
  if (key == 0 || !control) return;
  auto* edit = dynamic_cast<platform::TDBEdit*>(control);
  TField* field = edit ? edit->Field() : nullptr;
  TdmVorn21* dm = SlipModule();
  // Only a writable TDBEdit on a dataset in edit or insert gets a look-up, so the item combo box
  // gets none.
  if (!field || !dm || !field->DataSet() || !field->DataSet()->Editing() || edit->ReadOnly()) return;
  const AnsiString name = platform::UpperCase(field->FieldName());
  if (name == "TE001") {
    LookupField(field, Variant("CMSMV"), Variant(), Variant("01"));
  } else if (name == "TE002") {
    PickFieldDate(field);
  } else if (name == "TE005") {
    const AnsiString item = platform::Trim(dm->cdsMain->FieldByName("TE003").AsString());
    // Items with a table open their look-up with "01"; date items open the date picker instead.
    if (const char* table = LookupTable(item)) {
      LookupAndFill(field, field->FieldName(), false, false, Variant(), Variant("01"), Variant(table), false);
    } else if (TdmVorn21::IsDateItem(item)) {
      PickFieldDate(field);
    }
  } else if (name == "TE006") {
    PickFieldPhrase(field);
  }
}

}  // namespace kv
