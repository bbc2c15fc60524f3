/*
 * Runs the per-user options dialog from creation to the caller's answer. FormCreate sets the
 * caption, opens the general page and hides the display panels. FormShow then loads the settings,
 * shows the chosen type's panel, draws the examples and records a snapshot of every box.
 * btnOKClick stores what differs from that snapshot and warns about failures. RunOptions shows the
 * dialog modally and copies the eight boxes into the caller's choice.
 */
#include "custom/OptionsCF.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "datamodules/BaseCD.h"
#include "forms/BaseCF.h"
#include "forms/OptionsDialog.h"
#include "lang/CodeConverter.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FloatFormat.h"
#include "platform/core/Format.h"
#include "platform/core/VarArray.h"
#include "platform/core/XmlDocument.h"
#include "platform/component/ClassBuilder.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/component/FormResource.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/StdCtrls.h"
#include "util/LibXml.h"

namespace kv {

using platform::AnsiString;
using platform::TCheckBox;
using platform::TObject;
using platform::Variant;

// Built once, on the first call, as a function-local static. It derives from the dialog base's
// class info and publishes the three handlers and the components under their own names.
const platform::TClassInfo& TfrmOptions::StaticClass() {
  static const platform::TClassInfo info = platform::TClassBuilder<TfrmOptions>("TfrmOptions", TfrmKVDialog::StaticClass())
                                               .PUBLISHED_HANDLER(TfrmOptions, lstTypeClick)
                                               .PUBLISHED_HANDLER(TfrmOptions, chkSampleClick)
                                               .PUBLISHED_HANDLER(TfrmOptions, btnOKClick)
                                               .PUBLISHED_COMPONENT(TfrmOptions, mmoMsg)
                                               .PUBLISHED_COMPONENT(TfrmOptions, pgMain)
                                               .PUBLISHED_COMPONENT(TfrmOptions, tsGeneral)
                                               .PUBLISHED_COMPONENT(TfrmOptions, chkKeepOnAdd)
                                               .PUBLISHED_COMPONENT(TfrmOptions, chkFocusPageOne)
                                               .PUBLISHED_COMPONENT(TfrmOptions, chkColorManage)
                                               .PUBLISHED_COMPONENT(TfrmOptions, chkFastInput)
                                               .PUBLISHED_COMPONENT(TfrmOptions, lblNextStart1)
                                               .PUBLISHED_COMPONENT(TfrmOptions, lblNextStart2)
                                               .PUBLISHED_COMPONENT(TfrmOptions, tsDisplay)
                                               .PUBLISHED_COMPONENT(TfrmOptions, lblNumberHint)
                                               .PUBLISHED_COMPONENT(TfrmOptions, lstType)
                                               .PUBLISHED_COMPONENT(TfrmOptions, pnlNumber)
                                               .PUBLISHED_COMPONENT(TfrmOptions, chkNumberAutoZero)
                                               .PUBLISHED_COMPONENT(TfrmOptions, chkNumberThousand)
                                               .PUBLISHED_COMPONENT(TfrmOptions, grpNumberSample)
                                               .PUBLISHED_COMPONENT(TfrmOptions, lblNumberSample)
                                               .PUBLISHED_COMPONENT(TfrmOptions, pnlMoney)
                                               .PUBLISHED_COMPONENT(TfrmOptions, chkMoneyAutoZero)
                                               .PUBLISHED_COMPONENT(TfrmOptions, chkMoneyThousand)
                                               .PUBLISHED_COMPONENT(TfrmOptions, grpMoneySample)
                                               .PUBLISHED_COMPONENT(TfrmOptions, lblMoneySample)
                                               .PUBLISHED_COMPONENT(TfrmOptions, btnOK)
                                               .PUBLISHED_COMPONENT(TfrmOptions, btnCancel)
                                               .Build();
  return info;
}
PLATFORM_FORM_RESOURCE(TfrmOptions);

namespace {

// The four number formats, in the order of the stored element.
struct TNumberSetting {
  const char* Element;
  // A pointer to member, so one constant table serves whichever dialog instance it is applied to.
  TCheckBox* TfrmOptions::*Box;
};
// LoadSettings fills values[] by this order and then sets the boxes by the same index.
constexpr TNumberSetting kNumberSettings[] = {
    {"QuantityFieldAutoZero", &TfrmOptions::chkNumberAutoZero},
    {"QuantityFieldThousand", &TfrmOptions::chkNumberThousand},
    {"MoneyFieldAutoZero", &TfrmOptions::chkMoneyAutoZero},
    {"MoneyFieldThousand", &TfrmOptions::chkMoneyThousand},
};
// Sent as the last parameter of "GetUserDefine" to ask for the stored number-format element.
constexpr const char* kNumberGroup = "NumberFieldsSetting";

// The input settings: group, element, default, whether they hold for every
// program (else for the form's program).
struct TInputSetting {
  const char* Group;
  const char* Element;
  // Passed to the owner form's ReadUserFlag as the value to use when the flag cannot be read.
  bool Default;
  // Chooses the store scope in SaveSettings: kAllProgramsScope when true, else
  // Brokers->ProgramCode.
  bool AllPrograms;
  TCheckBox* TfrmOptions::*Box;
};
constexpr TInputSetting kInputSettings[] = {
    {"InputSettings002", "IsKeepOnAdd", true, true, &TfrmOptions::chkKeepOnAdd},
    {"InputSettings001", "IsFocusPageOne", true, true, &TfrmOptions::chkFocusPageOne},
    {"InputSettings003", "IsColorManage", false, false, &TfrmOptions::chkColorManage},
    {"InputSettings004", "FastInputEnabled", true, false, &TfrmOptions::chkFastInput},
};

// The snapshot and the stored values use this same text, so SaveSettings can compare them as
// strings.
const char* BoolText(bool value) { return value ? "True" : "False"; }

// The scope of the settings that hold for every program.
constexpr const char* kAllProgramsScope = "********************";

// The sample number of the examples.
constexpr double kSampleNumber = 9999999.9;
// Quantities show three decimals in the example.
constexpr int kQuantitySampleDecimals = 3;
// Money decimals when no local currency tells them.
constexpr int kDefaultMoneyDecimals = 2;

// 9999999.9 with "," thousands separators when thousand is set and
// decimals places, padded with zeros when autoZero is set.
AnsiString NumberSampleText(int decimals, bool autoZero, bool thousand) {
  // With decimals 3, autoZero set and thousand set the format is "#,##0.000", giving
  // "9,999,999.900". With autoZero clear it is "#,##0.###", giving "9,999,999.9".
  AnsiString format = AnsiString("#") + (thousand ? "," : "") + "##0";
  // No decimal point without decimals: it would stand alone after the
  // number.
  if (decimals > 0) format += "." + AnsiString(static_cast<std::size_t>(decimals), autoZero ? '0' : '#');
  return platform::FormatFloat(format, kSampleNumber);
}

}  // namespace

TfrmOptions::TfrmOptions(platform::TComponent* owner) : TfrmKVDialog(owner) {}

TfrmOptions::~TfrmOptions() = default;

// --- create and show ---

void TfrmOptions::FormCreate(TObject* sender) {
  // The base runs first. The caption is then taken from the first line of the hidden memo, or is
  // empty when the memo has no lines.
  TfrmKVDialog::FormCreate(sender);
  // The caption is program text; the title bar shows it in the system's
  // code page.
  const AnsiString caption = mmoMsg->Lines()->Count() > 0 ? (*mmoMsg->Lines())[0] : AnsiString();
  // Without a converter the memo text is used unchanged.
  SetCaption(KvConverter ? KvConverter->FromUI(caption) : caption);
  if (KvConverter) KvConverter->ConvertFormCaption(this);
  // The dialog always opens on the general page, whatever page the resource saved.
  pgMain->SetActivePage(tsGeneral);
  // Hides every panel placed directly on the display page. ShowTypePanel, run from FormShow, shows
  // the selected type's panel again.
  for (int i = 0; i < tsDisplay->ControlCount(); ++i)
    if (auto* panel = dynamic_cast<platform::TPanel*>(tsDisplay->Controls(i))) panel->SetVisible(false);
  // Index 0 is quantities, so pnlNumber is the panel shown first.
  lstType->SetItemIndex(0);
}

void TfrmOptions::FormShow(TObject* sender) {
  TfrmKVDialog::FormShow(sender);
  LoadSettings();
  ShowTypePanel();
  RefreshSamples();
  // Taken last, after LoadSettings, so the snapshot holds the loaded states and SaveSettings
  // writes only what the user changed afterwards.
  TakeSnapshot();
}

// --- reading and writing the settings ---

void TfrmOptions::LoadSettings() {
  // Without Brokers the number boxes keep the states from the resource.
  if (Brokers) {
    try {
      // Parameters: company, user, program code, then the group name.
      Variant params = platform::VarArrayOf({Variant(Brokers->CompanyID), Variant(Brokers->UserID),
                                             Variant(Brokers->ProgramCode), Variant(AnsiString(kNumberGroup))});
      const Variant answer = Brokers->CallCounter("GetUserDefine", params);
      // An empty or null answer gives empty text, so there is no document and no root, and the
      // boxes stay unchanged.
      const AnsiString text = platform::VarIsEmptyOrNull(answer) ? AnsiString() : platform::VarToStr(answer);
      const std::unique_ptr<platform::XmlDocument> document = text.IsEmpty() ? nullptr : LoadXmlText(text);
      const platform::XmlNode root = document ? document->DocumentElement() : platform::XmlNode();
      if (root) {
        // Read all four before any box changes: a failure changes none.
        bool values[std::size(kNumberSettings)];
        for (std::size_t i = 0; i < std::size(kNumberSettings); ++i) {
          const platform::XmlNode node = root.SelectSingleNode(kNumberSettings[i].Element);
          // A missing node or a non-element node counts as checked. Otherwise the trimmed text is
          // compared without case, so " true " checks the box and "False" clears it.
          values[i] = !node || node.NodeType() != platform::XmlNodeType::Element ||
                      platform::SameText(platform::Trim(node.Text()), "True");
        }
        for (std::size_t i = 0; i < std::size(kNumberSettings); ++i)
          (this->*kNumberSettings[i].Box)->SetChecked(values[i]);
      }
    } catch (const std::exception&) {
      // The boxes stay as they were.
    }
  }
  // The input boxes are set only when the owner is a TfrmBase; with any other owner they keep
  // their resource states.
  if (auto* form = dynamic_cast<TfrmBase*>(Owner()))
    for (const TInputSetting& s : kInputSettings)
      (this->*s.Box)->SetChecked(form->ReadUserFlag(s.Group, s.Element, s.Default));
}

void TfrmOptions::TakeSnapshot() {
  // Cleared first, so a second show does not keep names from the first.
  Snapshot.Clear();
  // All eight boxes are recorded by name, and SaveSettings looks each one up with Values(name).
  for (TCheckBox* box : {chkKeepOnAdd, chkFocusPageOne, chkColorManage, chkFastInput, chkNumberAutoZero,
                         chkNumberThousand, chkMoneyAutoZero, chkMoneyThousand})
    Snapshot.Add(box->Name() + "=" + BoolText(box->Checked()));
}

std::vector<AnsiString> TfrmOptions::SaveSettings() {
  std::vector<AnsiString> failures;
  if (!Brokers) return failures;
  auto changed = [this](const TCheckBox* box) { return Snapshot.Values(box->Name()) != BoolText(box->Checked()); };
  // An unreachable server fails every store the same way: told once.
  auto fail = [&failures](const AnsiString& text) {
    // Keeps the first occurrence of each text and preserves the order in which failures arose.
    if (std::find(failures.begin(), failures.end(), text) == failures.end()) failures.push_back(text);
  };
  // The platform exception is caught before std::exception so its Message is reported. Any other
  // std::exception reports its what() text.
  auto store = [&](const AnsiString& scope, const AnsiString& path, const AnsiString& value) {
    try {
      Variant params = platform::VarArrayOf({Variant(Brokers->CompanyID), Variant(Brokers->UserID), Variant(scope),
                                             Variant(path), Variant(value)});
      const Variant answer = Brokers->CallCounter("SetUserDefine", params);
      const AnsiString error = platform::VarIsEmptyOrNull(answer) ? AnsiString() : platform::VarToStr(answer);
      // A non-blank answer counts as the server's error text. An empty, null or blank answer means
      // the value was stored.
      if (!platform::Trim(error).IsEmpty()) fail(error);
    } catch (const platform::Exception& e) {
      fail(e.Message());
    } catch (const std::exception& e) {
      fail(AnsiString(e.what()));
    }
  };
  for (const TInputSetting& s : kInputSettings) {
    const TCheckBox* box = this->*s.Box;
    if (!changed(box)) continue;
    // For example, scope "********************", path "InputSettings002/IsKeepOnAdd", value
    // "True".
    store(s.AllPrograms ? AnsiString(kAllProgramsScope) : Brokers->ProgramCode,
          AnsiString(s.Group) + "/" + s.Element, BoolText(box->Checked()));
  }
  bool numbersChanged = false;
  // The loop stops calling changed once one box differs; one change is enough.
  for (const TNumberSetting& s : kNumberSettings) numbersChanged = numbersChanged || changed(this->*s.Box);
  // The element is written whole, so the unchanged number boxes are stored again with their
  // current states.
  if (numbersChanged) {
    // The four %s are filled in the element's order: quantity auto-zero, quantity thousand, money
    // auto-zero, money thousand.
    const AnsiString element = platform::SafeFormat(
        "<NumberFieldsSetting Enabled=\"True\">  <QuantityFieldAutoZero>%s</QuantityFieldAutoZero>  "
        "<QuantityFieldThousand>%s</QuantityFieldThousand>  <MoneyFieldAutoZero>%s</MoneyFieldAutoZero>  "
        "<MoneyFieldThousand>%s</MoneyFieldThousand></NumberFieldsSetting>",
        {BoolText(chkNumberAutoZero->Checked()), BoolText(chkNumberThousand->Checked()),
         BoolText(chkMoneyAutoZero->Checked()), BoolText(chkMoneyThousand->Checked())});
    store(kAllProgramsScope, ".", element);
  }
  return failures;
}

// --- the display page ---

int TfrmOptions::MoneyDecimals() const {
  // Decimals come only from a TfrmRadical owner whose DataModule is a TdmBase. Any other owner
  // gives 2.
  const auto* form = dynamic_cast<const TfrmRadical*>(Owner());
  auto* module = form ? dynamic_cast<TdmBase*>(form->DataModule) : nullptr;
  if (!module) return kDefaultMoneyDecimals;
  // The currency code is the trimmed system parameter "SYS003", or empty without Brokers.
  const AnsiString currency = Brokers ? platform::Trim(Brokers->GetSysParam("SYS003")) : AnsiString();
  const int decimals = module->CurrencyDecimals(currency, cdtMoney);
  // Without a local currency there is nothing to follow.
  return decimals < 0 ? kDefaultMoneyDecimals : decimals;
}

void TfrmOptions::ShowTypePanel() {
  // An index of -1 (no selection) hides both panels.
  const int index = lstType->ItemIndex();
  pnlNumber->SetVisible(index == 0);
  pnlMoney->SetVisible(index == 1);
}

void TfrmOptions::RefreshSamples() {
  lblNumberSample->SetCaption(
      NumberSampleText(kQuantitySampleDecimals, chkNumberAutoZero->Checked(), chkNumberThousand->Checked()));
  // Asked on every refresh, so the money example follows the current currency settings.
  lblMoneySample->SetCaption(NumberSampleText(MoneyDecimals(), chkMoneyAutoZero->Checked(), chkMoneyThousand->Checked()));
}

void TfrmOptions::lstTypeClick(TObject* sender) { ShowTypePanel(); }

void TfrmOptions::chkSampleClick(TObject* sender) {
  // Nothing to refresh before the components are bound.
  if (lblNumberSample && lblMoneySample) RefreshSamples();
}

// --- OK ---

void TfrmOptions::btnOKClick(TObject* sender) {
  // Set before saving, so the dialog closes with OK even when a store fails. Failures only produce
  // a warning.
  SetModalResult(platform::mrOk);
  const std::vector<AnsiString> failures = SaveSettings();
  if (failures.empty()) return;
  // The choice still holds for this session; the user learns that it will
  // not come back at the next start.
  AnsiString text = mmoMsg->Lines()->Count() > 1 ? (*mmoMsg->Lines())[1] : AnsiString();
  // Each failure is placed on its own line after the memo's second line, converted for display
  // when a converter exists.
  for (const AnsiString& failure : failures) text += "\r\n" + (KvConverter ? KvConverter->ToUI(failure) : failure);
  if (KvConverter) KvConverter->ShowMessageDialog(text, platform::mtWarning, {platform::mbOK});
  else platform::MessageDlg(text, platform::mtWarning, {platform::mbOK});
}

// --- the program forms' runner ---

namespace {

bool RunOptions(TfrmBase& owner, TOptionsChoice& choice) {
  platform::TComponentPtr<TfrmOptions> dialog(platform::CreateForm<TfrmOptions>(&owner));
  // The guard frees the dialog on every return path, including an exception from ShowModal or from
  // the reads below.
  struct FreeDialog {
    platform::TComponentPtr<TfrmOptions>& dialog;
    ~FreeDialog() {
      if (dialog) dialog->Free();
    }
  } freeDialog{dialog};
  // Returns false on cancel, and also when the pointer is empty once the modal loop ends; choice
  // is left untouched in both cases.
  if (dialog->ShowModal() != platform::mrOk || !dialog) return false;
  // The answer is built fully before assignment, so choice changes only when all eight reads
  // succeed.
  TOptionsChoice answer;
  answer.KeepOnAdd = dialog->chkKeepOnAdd->Checked();
  answer.FocusPageOne = dialog->chkFocusPageOne->Checked();
  answer.ColorManage = dialog->chkColorManage->Checked();
  answer.FastInput = dialog->chkFastInput->Checked();
  answer.QuantityAutoZero = dialog->chkNumberAutoZero->Checked();
  answer.QuantityThousand = dialog->chkNumberThousand->Checked();
  answer.MoneyAutoZero = dialog->chkMoneyAutoZero->Checked();
  answer.MoneyThousand = dialog->chkMoneyThousand->Checked();
  choice = answer;
  return true;
}

}  // namespace

// Hands RunOptions to InstallOptionsDialog, which the program forms use to run the dialog.
void RegisterOptionsDialog() { InstallOptionsDialog(&RunOptions); }

}  // namespace kv
