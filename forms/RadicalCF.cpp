/*
 * Implements TfrmRadical, the program form. It creates its own broker and builds its data module
 * on create. On Start it fills the broker from the open parameters, connects the data module and
 * decodes the user's rights, and only then converts, translates and titles the form. Rights live
 * in a bitset that holds the initial set before start, the no-record set while connecting, and the
 * decoded server record after. Function keys and their window messages reach the virtual F-key
 * hooks. The look-up exchange re-enters F2Key with LookupState 1 or 2, so the hook can tell which
 * step it serves.
 */
#include "forms/RadicalCF.h"

#include <cstdlib>

#include "controls/F2Button.h"
#include "datamodules/RadicalCD.h"
#include "kernel/CorvaneINI.h"
#include "kernel/KentraGeneratorU.h"
#include "lang/CodeConverter.h"
#include "lang/LanguageController.h"
#include "lang/Language_Convert.h"
#include "platform/core/Automation.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FloatFormat.h"
#include "platform/core/Format.h"
#include "platform/core/Paths.h"
#include "platform/core/TextSplit.h"
#include "platform/core/VarArray.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/FieldTypes.h"
#include "platform/ui/Application.h"
#include "platform/component/ClassBuilder.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/component/FormResource.h"
#include "platform/ui/Grids.h"
#include "platform/component/PropertyAccess.h"
#include "platform/ui/StdCtrls.h"
#include "util/LibStrs.h"

namespace kv {

using platform::AnsiString;
using platform::TField;
using platform::Variant;

// Registers the handlers this class adds; FormCreate and FormShow come through the parent class
// info passed in.
const platform::TClassInfo& TfrmRadical::StaticClass() {
  static const platform::TClassInfo info = platform::TClassBuilder<TfrmRadical>("TfrmRadical", TKvForm::StaticClass())
                                               .PUBLISHED_HANDLER(TfrmRadical, FormClose)
                                               .PUBLISHED_HANDLER(TfrmRadical, FormDestroy)
                                               .PUBLISHED_HANDLER(TfrmRadical, FormKeyDown)
                                               .PUBLISHED_HANDLER(TfrmRadical, FormKeyPress)
                                               .PUBLISHED_HANDLER(TfrmRadical, FormPaint)
                                               .PUBLISHED_HANDLER(TfrmRadical, FormResize)
                                               .Build();
  return info;
}
PLATFORM_FORM_RESOURCE(TfrmRadical);

// --- rights ---

TFunctionRights InitialFunctionRights() {
  // Starts with every bit set, then clears bits 15 through 21 and 60 through 63; all other bits
  // stay set.
  TFunctionRights bits;
  bits.set();
  for (int i = 15; i <= 21; ++i) bits.reset(i);
  for (int i = 60; i <= 63; ++i) bits.reset(i);
  return bits;
}

// Only bits 15 through 29 are set; every other bit is clear.
TFunctionRights NoRecordFunctionRights() {
  TFunctionRights bits;
  for (int i = 15; i <= 29; ++i) bits.set(i);
  return bits;
}

namespace {

// Character n (from 1) of a field of the record is "Y".
bool CharIs(const std::vector<AnsiString>& fields, std::size_t field, int n, char c) {
  // n counts from 1, as AnsiString indexing does. A missing field, an n of 0 or an n past the end
  // of the text gives false.
  if (field >= fields.size()) return false;
  const AnsiString& f = fields[field];
  return n >= 1 && static_cast<std::size_t>(n) <= f.Length() && f[n] == c;
}

}  // namespace

// The record is split on commas with blanks trimmed and empty items kept, so field positions stay
// fixed. Field 2 is the record-level flag, field 3 a string of per-character flags for the form's
// own rights, and fields 4 and 5 flags for group and other records. Bits 0 to 14 and frQuery are
// set whatever the record says.
TFunctionRights DecodePowerData(const AnsiString& powerData) {
  TFunctionRights bits;
  for (int i = 0; i <= 14; ++i) bits.set(i);
  const std::vector<AnsiString> f =
      platform::SplitDelimited(powerData, ",", platform::TEmptyItems::Keep, platform::TItemTrim::Blanks);
  const bool recordLevel = f.size() > 2 && platform::SameText(f[2], "Y");
  if (recordLevel) bits.set(frRecordLevel);
  // Character 7 of field 3 decides field group 1 and character 8 decides field group 2: 'Y' grants
  // full access, 'R' grants read-only, and any other character grants neither.
  if (CharIs(f, 3, 7, 'Y')) bits.set(frFieldGroup1);
  if (CharIs(f, 3, 7, 'R')) bits.set(frFieldGroup1ReadOnly);
  if (CharIs(f, 3, 8, 'Y')) bits.set(frFieldGroup2);
  if (CharIs(f, 3, 8, 'R')) bits.set(frFieldGroup2ReadOnly);
  // Maps a character of field 3 to the right it grants on 'Y'. For example, field 3 "xYYxxxxxY"
  // grants frEdit (character 2), frDelete (character 3) and frAdd (character 9).
  static constexpr struct {
    int ch;
    int bit;
  } kOwn[] = {{9, frAdd}, {2, frEdit}, {3, frDelete}, {4, frConfirm}, {5, frUnConfirm},
              {6, frPrint}, {10, frSendSignOff}, {12, frInvalid}};
  for (const auto& o : kOwn)
    if (CharIs(f, 3, o.ch, 'Y')) bits.set(o.bit);
  bits.set(frQuery);
  // Group and other-record rights are read only when field 2 is "Y", case ignored.
  if (recordLevel) {
    static constexpr int kChars[] = {2, 3, 4, 5, 7};
    static constexpr int kOffsets[] = {0, 1, 2, 3, 5};
    for (int i = 0; i < 5; ++i) {
      // The same character positions serve field 4 (group) and field 5 (other). Example: field 4
      // "xYxxxxY" sets frGroupEdit+0 from character 2 and frGroupEdit+5 from character 7. Offset 4
      // is never set by these tables.
      if (CharIs(f, 4, kChars[i], 'Y')) bits.set(frGroupEdit + kOffsets[i]);
      if (CharIs(f, 5, kChars[i], 'Y')) bits.set(frOtherEdit + kOffsets[i]);
    }
  }
  return bits;
}

// Takes the file name up to its first ".", cuts it back to its last digit and upper-cases the
// result. Example: "abcd12x.dll" becomes "abcd12x", ends at the '2', and gives "ABCD12". A name
// with no digit before the dot gives an empty code.
AnsiString ProgramCodeOfFile(const AnsiString& moduleFileName) {
  if (moduleFileName.IsEmpty()) return AnsiString();
  const AnsiString name = platform::ExtractFileName(moduleFileName);
  const std::size_t pos = name.Pos(".");
  std::size_t end = pos > 0 ? pos - 1 : name.Length();  // characters before the "."
  while (end > 0 && !(name[end] >= '0' && name[end] <= '9')) --end;
  return platform::UpperCase(name.SubString(1, end));
}

// The fourth character picks a book number and the code's last two characters are appended.
// Example: "ABCI12" gives "11" + "12" = "1112". A code shorter than four characters, or a fourth
// character other than I, Q, A or M, gives an empty base, and ShowHelp then does nothing.
AnsiString HelpBaseOf(const AnsiString& programCode) {
  if (programCode.Length() < 4) return AnsiString();
  AnsiString book;
  switch (platform::UpperCase(programCode)[4]) {
    case 'I': book = "11"; break;
    case 'Q': book = "14"; break;
    case 'A': book = "64"; break;
    case 'M': book = "84"; break;
    default: return AnsiString();
  }
  return book + programCode.SubString(programCode.Length() - 1, 2);
}

// --- the form ---

TfrmRadical::TfrmRadical(platform::TComponent* owner) : TKvForm(owner) {
  // The form owns its broker; dialogs opened on this form take it over without owning it. The
  // rights set here are reset again in FormCreate.
  Brokers = new TBrokers(this);
  Brokers->SetName("Brokers");
  FunctionRights = InitialFunctionRights();
  Rights = AllProgramRights();
}

TfrmRadical::~TfrmRadical() = default;

namespace {

// The unique_ptr frees a created component that is not a data module. Once the type is confirmed,
// the pointer is released to the caller. A failing AfterConstruction frees the module before the
// exception continues.
platform::TDataModule* CreateDataModuleOf(const platform::TClassInfo& cls, platform::TComponent* owner) {
  if (!cls.CanCreateComponent())
    throw platform::Exception(platform::Format("Cannot create the data module %s.", {cls.Name()}));
  std::unique_ptr<platform::TComponent> component(cls.CreateComponent(owner));
  auto* module = dynamic_cast<platform::TDataModule*>(component.get());
  if (!module) throw platform::Exception(platform::Format("%s is not a data module.", {cls.Name()}));
  component.release();
  try {
    module->AfterConstruction();
  } catch (...) {
    module->Free();
    throw;
  }
  return module;
}

}  // namespace

// A data module is created only when none is set and DataModuleClass names one. A module of the
// wrong class is freed and an exception is raised. TranslateOnShow is cleared afterwards because
// Start loads the language itself.
void TfrmRadical::FormCreate(platform::TObject* sender) {
  if (!DataModule)
    if (const platform::TClassInfo* cls = DataModuleClass()) {
      platform::TDataModule* module = CreateDataModuleOf(*cls, this);
      DataModule = dynamic_cast<TdmRadical*>(module);
      if (!DataModule) {
        module->Free();
        throw platform::Exception(platform::Format("%s is not a program data module.", {cls->Name()}));
      }
    }
  TKvForm::FormCreate(sender);
  TranslateOnShow = false;
  FunctionRights = InitialFunctionRights();
  Rights = AllProgramRights();
  OpenCondition = AnsiString();
  OpenMode = 0;
  // Only a form that is not hosted starts itself, and only when the start switch environment
  // variable is exactly "1".
  if (!IsHosted()) {
    const char* standalone = std::getenv(kStandaloneStartSwitch);
    if (standalone && AnsiString(standalone) == "1") StartStandalone();
  }
  // The hint shows after 100 ms and stays up for 500000 ms.
  platform::Application().SetHintPause(100);
  platform::Application().SetHintHidePause(500000);
  ClearImeNames(*this);
  LookupState = 0;
}

// Creates the automation manager, connects it and runs Start with fixed parameters. Any exception
// is shown in a message box and sets StartFailed, as does a Start that returns false.
void TfrmRadical::StartStandalone() {
  try {
    Variant manager = platform::CreateOleObject("HaldenWorkCenter.Manager");
    Brokers->Manager = manager;
    platform::OleCall(manager, "Connect");
    Variant params = platform::VarArrayOf({Variant("KV"), Variant("PRTest65"), Variant("PRTest65"), Variant(0),
                                           Variant()});
    StartFailed = !Start(params);
  } catch (const platform::Exception& e) {
    platform::MessageBox(e.Message(), "Error!!", platform::MB_OK | platform::MB_ICONERROR);
    StartFailed = true;
  } catch (const std::exception& e) {
    platform::MessageBox(e.what(), "Error!!", platform::MB_OK | platform::MB_ICONERROR);
    StartFailed = true;
  }
  if (StartFailed) {
    // The form closes once the current event is over (its first paint).
    platform::TComponentPtr<TfrmRadical> self(this);
    // The queued call holds a component pointer and skips the paint when that pointer is empty.
    // Otherwise FormPaint closes the form because StartFailed is set.
    platform::Application().QueueCall([self] {
      if (self) self->FormPaint(self.get());
    });
  }
}

// When ModuleFileName is known, the form is hosted unless that file has an ".exe" extension (case
// ignored) or is the running executable. When it is unknown and the upper-cased executable path
// contains the checked marker, the form counts as hosted and ModuleFileName stays empty. Otherwise
// the executable becomes ModuleFileName, so every later call answers false from the first branch.
bool TfrmRadical::IsHosted() {
  const AnsiString exe = platform::ExecutablePath();
  // The executable itself (an ".exe", or this system's executable without
  // an extension) is no program module.
  if (!ModuleFileName.IsEmpty())
    return !platform::SameText(platform::ExtractFileExt(ModuleFileName), ".Exe") && ModuleFileName != exe;
  if (platform::UpperCase(exe).Pos("HALDEN") > 0) return true;
  ModuleFileName = exe;
  return false;
}

AnsiString TfrmRadical::GetProgramCode() const { return ProgramCodeOfFile(ModuleFileName); }

namespace {

// A non-array or an index out of range gives an empty Variant, so missing open parameters become
// empty texts in Start.
Variant ElementOr(const Variant& array, int index) {
  if (!platform::VarIsArray(array)) return Variant();
  if (index < platform::VarArrayLowBound(array, 1) || index > platform::VarArrayHighBound(array, 1)) return Variant();
  return array[index];
}

}  // namespace

// Order matters here. The broker gets the user, company and database before its services connect.
// Rights load after that, and conversion, translation and the caption follow only when the
// connection succeeded. Conversion runs once, guarded by Translated, while the language loads on
// every Start.
bool TfrmRadical::Start(const Variant& openParams) {
  Hide();
  if (IsHosted()) {
    // A hosted start needs a high bound of at least 4 (five elements). Without them, E/000038 is
    // shown and a close is posted, and the start goes on with empty values from ElementOr.
    if (!platform::VarIsArray(openParams) || platform::VarArrayHighBound(openParams, 1) < 4) {
      Brokers->ShowMessageCode("E", "000038");
      platform::Application().PostMessage(Handle(), platform::WM_CLOSE);
    } else {
      ExtraParam = openParams[4];
    }
  } else {
    // A standalone start gets an empty four-element array, bounds 0 to 3, as its extra parameter.
    ExtraParam = platform::VarArrayCreate({0, 3}, platform::varVariant);
  }
  LoadSettings();
  Brokers->UserID = platform::VarToStr(ElementOr(openParams, 0));
  Brokers->CompanyID = platform::VarToStr(ElementOr(openParams, 1));
  Brokers->Database = platform::VarToStr(ElementOr(openParams, 2));
  Brokers->ProgramCode = GetProgramCode();
  Brokers->ConnectServices();
  Brokers->LoadSysInfo();
  LoadRights();
  // A connection that was refused leaves no rights; the program does not
  // run without them.
  if (connectFailed_) return false;
  if (!Translated) {
    if (KvConverter) KvConverter->ConvertForm(this, true);
    Translated = true;
  }
  LoadLanguage(this, true);
  platform::Application().SetShowHint(false);
  platform::Application().SetShowHint(true);
  if (DataModule) {
    DataModule->InstallConversionHooks();
    LoadOwnLanguage(DataModule, true);
  }
  // The caption is program text (GB); the title bar shows it in the
  // system's code page, which ConvertFormCaption takes care of.
  SetCaption(Brokers->GetProgramName() + "[" + Brokers->GetSysParam("KVT002") + "]");
  if (KvConverter) KvConverter->ConvertFormCaption(this);
  AfterStart();
  try {
    // The host window handle is element 3 read as a 64-bit integer; an element that cannot be
    // converted leaves 0.
    HostWindow = static_cast<std::uintptr_t>(platform::VarAsType(ElementOr(openParams, 3), platform::varInt64).AsInt64());
  } catch (const platform::Exception&) {
    HostWindow = 0;
  }
  // A blank answer keeps the PrintProgramCode already set.
  const AnsiString print = platform::Trim(Brokers->GetPrintProgram());
  if (!print.IsEmpty()) PrintProgramCode = print;
  DatabaseName = Brokers->Database;
  return true;
}

// Copies three settings from a freshly read INI object. Start calls this before it fills the
// broker.
void TfrmRadical::LoadSettings() {
  TCorvaneIniC ini;
  ProfilePath = ini.ProfilePath;
  IniFileName = ini.IniFileName;
  CreateGifBeforeSendJX = ini.CreateGifBeforeSendJX;
}

// The data module works through the form's broker. The result is false without a data module or
// when its Connect fails.
bool TfrmRadical::ConnectDataModule() {
  if (!DataModule) return false;
  DataModule->Brokers = Brokers;
  return DataModule->Connect();
}

// The date display type falls back to 1 when the system parameter is not a number. Without a data
// module, the rights are left as they are and connectFailed_ stays false, so Start carries on.
void TfrmRadical::LoadRights() {
  DateFormatType = platform::StrToIntDef(Brokers->GetSysParam("SYS001"), 1);
  DateSeparator = Brokers->GetSysParam("SYS002");
  connectFailed_ = false;
  if (!DataModule) return;
  // Nothing is granted until the server's rights record is decoded: a
  // refused or failed connection (also one that raises) keeps none.
  FunctionRights = NoRecordFunctionRights();
  if (!ConnectDataModule()) {
    connectFailed_ = true;
    return;
  }
  // The user group and the three rights texts are read from the broker's UserInfo after the
  // connection succeeded.
  Brokers->UserGroup = Brokers->UserInfo.Values("USER_GROUP");
  DecodeRights(Brokers->UserInfo.Values("POWER_DATA"), Brokers->UserInfo.Values("GROUP_LIST"),
               Brokers->UserInfo.Values("EX_POWER"));
  DataModule->DateFormatType = DateFormatType;
  DataModule->DateSeparator = DateSeparator;
  // The server's SQL type is asked for only when the app server is an automation object; an answer
  // that is not a number gives 0.
  if (platform::VarIsDispatch(DataModule->AppServer)) {
    const Variant answer = platform::OleCall(DataModule->AppServer, "WhatIs", {Variant("SQLTYPE")});
    ServerSQLType = platform::StrToIntDef(platform::VarToStr(answer), 0);
  }
}

// The rights drop to the no-record set first. A blank power record therefore shows E/000004 and
// leaves only bits 15 to 29. Otherwise the decoded record replaces the set entirely.
void TfrmRadical::DecodeRights(const AnsiString& powerData, const AnsiString& groupList,
                               const AnsiString& extraPowers) {
  FunctionRights = NoRecordFunctionRights();
  GroupList = groupList;
  ExtraPowers = extraPowers;
  if (platform::Trim(powerData).IsEmpty()) {
    Brokers->ShowMessageCode("E", "000004");
    return;
  }
  FunctionRights = DecodePowerData(powerData);
}

// Passes true and the three-element array {0, 0, empty} to the broker. The broker's result Variant
// is discarded and its integer answer returned.
int TfrmRadical::RunProgram(const AnsiString& programCode, const AnsiString& parameter) {
  Variant result;
  return Brokers->RunProgram(programCode, Variant(parameter), true, result,
                             platform::VarArrayOf({Variant(0), Variant(0), Variant()}));
}

AnsiString TfrmRadical::GetProgramNameOf(const AnsiString& code) { return Brokers->GetProgramNameOf(code); }

// Returns a four-element array: user ID, company ID, program code and program name.
Variant TfrmRadical::ProgramInfo() {
  return platform::VarArrayOf({Variant(Brokers->UserID), Variant(Brokers->CompanyID), Variant(Brokers->ProgramCode),
                               Variant(Brokers->GetProgramName())});
}

void TfrmRadical::SetProgramManager(const Variant& manager) { Brokers->Manager = manager; }

// --- the broker's site ---

AnsiString TfrmRadical::SiteUICodePage() const { return UICodePage(); }
// The broker's site answers come from the form's converter and rights.
AnsiString TfrmRadical::SiteSysCodePage() const { return SysCodePage(); }
int TfrmRadical::SiteUIMode() const { return UIMode(); }
AnsiString TfrmRadical::SiteTextForDisplay(const AnsiString& text) const { return ConvertForUIMode(text, UIMode()); }
// Editing is allowed when any of the own, group or other-record edit rights is set.
bool TfrmRadical::SiteCanEdit() const { return HasFunctionRight(frEdit) || HasFunctionRight(frGroupEdit) || HasFunctionRight(frOtherEdit); }
bool TfrmRadical::SiteCanAdd() const { return HasFunctionRight(frAdd); }

// --- keys ---

bool TfrmRadical::InGrid(const platform::TControl* control) {
  // Walks up the parent chain, so a control placed inside a grid counts as being in the grid.
  for (const platform::TControl* c = control; c; c = c->Parent())
    if (dynamic_cast<const platform::TDBGrid*>(c) || dynamic_cast<const platform::TStringGrid*>(c)) return true;
  return false;
}

// The base hooks only move the focus to a grid that can take it. F3, F4 and F11 call this body
// with a qualified name, so an override of F2Key alone does not change them.
void TfrmRadical::F2Key(platform::Word& key, platform::TWinControl* control) {
  if (control && (dynamic_cast<platform::TDBGrid*>(control) || dynamic_cast<platform::TStringGrid*>(control)) &&
      control->CanFocus())
    control->SetFocus();
}
void TfrmRadical::F3Key(platform::Word& key, platform::TWinControl* control) { TfrmRadical::F2Key(key, control); }
void TfrmRadical::F4Key(platform::Word& key, platform::TWinControl* control) { TfrmRadical::F2Key(key, control); }
void TfrmRadical::F11Key(platform::Word& key, platform::TWinControl* control) { TfrmRadical::F2Key(key, control); }

// Works on a copy of the key code, so whatever a hook does to key goes back to no caller. F2
// resets LookupState to 0 so the hook sees a plain key request rather than a look-up step.
void TfrmRadical::RunFKey(platform::Word keyCode, platform::TWinControl* control) {
  platform::Word key = keyCode;
  switch (keyCode) {
    case VK_F2:
      LookupState = 0;
      F2Key(key, control);
      break;
    case VK_F3: F3Key(key, control); break;
    case VK_F4: F4Key(key, control); break;
    case VK_F11: F11Key(key, control); break;
    default: break;
  }
}

// F1 and Ctrl+Alt+V are consumed by setting key to 0. The F-key hooks get key by reference and may
// clear it themselves. Ctrl+Alt+V needs exactly Ctrl and Alt; adding Shift does nothing.
void TfrmRadical::FormKeyDown(platform::TObject* sender, platform::Word& key, platform::TShiftState shift) {
  switch (key) {
    case platform::VK_F1:
      key = 0;
      ShowHelp();
      return;
    case VK_F2:
      LookupState = 0;
      F2Key(key, ActiveControl());
      return;
    case VK_F3: F3Key(key, ActiveControl()); return;
    case VK_F4: F4Key(key, ActiveControl()); return;
    case VK_F11: F11Key(key, ActiveControl()); return;
    case 'V':
      if (shift == platform::TShiftState{platform::ssCtrl, platform::ssAlt}) {
        key = 0;
        ShowFileProperties();
      }
      return;
    default: return;
  }
}

void TfrmRadical::FormKeyPress(platform::TObject* sender, char& key) {
  if (key != '\r') return;
  platform::TWinControl* control = ActiveControl();
  // A grid keeps Enter; so does a control that takes it as input (a memo).
  if (!control || InGrid(control) || control->WantsKey(platform::VK_RETURN, {})) return;
  key = 0;
  // Moves forward to the next control that is a tab stop.
  SelectNext(control, true, true);
}

// Only the four F-key messages are taken here; every other message goes to the base. An LParam of
// zero runs the hook with no control.
void TfrmRadical::WndProc(platform::TMessage& message) {
  platform::Word keyCode = 0;
  switch (message.Msg) {
    case WM_KVF2KEY: keyCode = VK_F2; break;
    case WM_KVF3KEY: keyCode = VK_F3; break;
    case WM_KVF4KEY: keyCode = VK_F4; break;
    case WM_KVF11KEY: keyCode = VK_F11; break;
    default: TKvForm::WndProc(message); return;
  }
  platform::TWinControl* control =
      message.LParam ? platform::Application().FindControl(static_cast<platform::THandle>(message.LParam)) : nullptr;
  // The control went away while the request waited: nothing to look up.
  if (message.LParam && !control) return;
  RunFKey(keyCode, control);
}

// --- help ---

TField* TfrmRadical::FieldOfControl(platform::TControl* control) {
  // A data-aware control is recognised by its published DataSource and DataField. The result is
  // null when either is missing, the source has no data set, or the field name is not found.
  if (!control || !platform::IsPublishedProp(*control, "DataSource") || !platform::IsPublishedProp(*control, "DataField"))
    return nullptr;
  auto* source = dynamic_cast<platform::TDataSource*>(platform::GetObjectProp(*control, "DataSource"));
  if (!source || !source->DataSet()) return nullptr;
  return source->DataSet()->FindField(platform::GetStrProp(*control, "DataField"));
}

namespace {

// Help topics take characters 3 to 5 of a field name, but only from a field whose third character
// is a digit.
bool ThirdIsDigit(const AnsiString& name) { return name.Length() >= 3 && name[3] >= '0' && name[3] <= '9'; }

platform::TDBGrid* GridOf(platform::TControl* control) {
  for (platform::TControl* c = control; c; c = c->Parent())
    if (auto* grid = dynamic_cast<platform::TDBGrid*>(c)) return grid;
  return nullptr;
}

}  // namespace

// Example with base "1112" and a field "AB123X": a grid on that field gives "1112" + "2" + "123" =
// "11122123", and the same field edited from cdsMain gives "11121123". In every other case the
// topic is "11120000". A non-blank HelpKeyword on the active control wins over all of these, and
// an inactive form uses the default.
AnsiString TfrmRadical::GetHelpTopic(const AnsiString& base) {
  AnsiString topic = base + "0000";
  platform::TWinControl* control = Active() ? ActiveControl() : nullptr;
  if (!control) return topic;
  // A control that names its own help topic (a published HelpKeyword) has it.
  if (platform::IsPublishedProp(*control, "HelpKeyword")) {
    const AnsiString own = platform::Trim(platform::GetStrProp(*control, "HelpKeyword"));
    if (!own.IsEmpty()) return own;
  }
  if (platform::TDBGrid* grid = GridOf(control)) {
    if (TField* field = grid->SelectedField(); field && ThirdIsDigit(field->FieldName()))
      topic = base + "2" + field->FieldName().SubString(3, 3);
  } else if (TField* field = FieldOfControl(control)) {
    if (field->DataSet() && platform::SameText(field->DataSet()->Name(), "cdsMain") && ThirdIsDigit(field->FieldName()))
      topic = base + "1" + field->FieldName().SubString(3, 3);
  }
  return topic;
}

// Needs both a help base and an automation manager. The manager receives one array holding the
// program code's first three characters and the topic.
void TfrmRadical::ShowHelp() {
  const AnsiString code = platform::UpperCase(GetProgramCode());
  const AnsiString base = HelpBaseOf(code);
  if (base.IsEmpty() || !platform::VarIsDispatch(Brokers->Manager)) return;
  const AnsiString topic = GetHelpTopic(base);
  platform::OleCall(Brokers->Manager, "CallHelp", {platform::VarArrayOf({Variant(code.SubString(1, 3)), Variant(topic)})});
}

// Shows the module file's name, its folder and its size in bytes. A negative size produces a note
// that the file does not exist instead.
void TfrmRadical::ShowFileProperties() {
  const AnsiString path = ModuleFileName;
  const std::int64_t size = platform::FileSize(path);
  AnsiString text = "文件: " + platform::ExtractFileName(path) + "\r\n位置: " + platform::ExtractFilePath(path);
  if (size >= 0) text += platform::Format("\r\n大小: %d 字节", {static_cast<int>(size)});
  else text += "\r\n文件不存在。";
  platform::MessageDlg(text, platform::mtInformation, {platform::mbOK});
}

// --- look-up exchange ---

void TfrmRadical::GetBaseClassParam(platform::TObject* sender, TInteraParam& param) {
  // Step 1 of the look-up exchange. F2Key runs with LookupState 1 and may set LookupOpenParam,
  // which is cleared first so a hook that sets nothing passes an empty value. If the hook raises,
  // LookupState returns to 0 before the exception continues.
  LookupState = 1;
  LookupOpenParam = Variant();
  platform::Word key = VK_F2;
  try {
    F2Key(key, dynamic_cast<platform::TWinControl*>(sender));
  } catch (...) {
    LookupState = 0;
    throw;
  }
  param.OpenParam = LookupOpenParam;
  param.DateType = DateFormatType;
  param.DateSeparator = DateSeparator;
  param.FieldGroupRight1 = HasFunctionRight(frFieldGroup1) || HasFunctionRight(frFieldGroup1ReadOnly);
  param.FieldGroupRight2 = HasFunctionRight(frFieldGroup2) || HasFunctionRight(frFieldGroup2ReadOnly);
  param.FastInput = FastInput;
  // The conversion callbacks hold a component pointer to the form; once that pointer is empty they
  // return the value unchanged.
  platform::TComponentPtr<TfrmRadical> self(this);
  param.ToStorage = [self](const Variant& v) { return self ? self->ConvertForStorage(v) : v; };
  param.ForDisplay = [self](const Variant& v) { return self ? self->ConvertForDisplay(v) : v; };
  param.Caption = Caption();
  param.CodePage = UICodePage();
  LookupState = 0;
}

// Step 2 of the exchange. The chosen result waits in LookupReturnValue while F2Key runs with
// LookupState 2 to take it. LookupState is 0 again afterwards, also when an exception is raised.
void TfrmRadical::SetReturn(platform::TObject* sender, const Variant& result) {
  LookupState = 2;
  LookupReturnValue = result;
  platform::Word key = VK_F2;
  try {
    F2Key(key, dynamic_cast<platform::TWinControl*>(sender));
  } catch (...) {
    LookupState = 0;
    throw;
  }
  LookupState = 0;
}

// --- field look-up and picking ---

namespace {

}  // namespace

// Target fields default to the field itself. The start text comes from the active edit or else
// from the field's text, and is dropped when withStart is false. Element i of each returned row
// goes to target i. A row that is not an array fills only the first target, and unknown target
// names are skipped.
void TfrmRadical::LookupAndFill(TField* field, const AnsiString& targetFields, bool f1, bool f2,
                                const Variant& keyValues, const Variant& lookupKind, const Variant& table,
                                bool withStart) {
  if (!field || !field->DataSet()) return;
  platform::TDataSet* dataSet = field->DataSet();
  const std::vector<AnsiString> targets =
      platform::SplitDelimited(targetFields.IsEmpty() ? field->FieldName() : targetFields, ",",
                               platform::TEmptyItems::Keep, platform::TItemTrim::Blanks);
  // Held as a component pointer, so a freed edit is not written to. Only the first value is
  // written to the edit, after which the pointer is dropped.
  platform::TComponentPtr<platform::TEdit> edit(Active() ? dynamic_cast<platform::TEdit*>(ActiveControl()) : nullptr);
  AnsiString start;
  if (edit) {
    start = edit->Text();
    // Commas are removed for float fields, so "1,234.5" starts the look-up as "1234.5".
    if (platform::kFloatTypes.Contains(field->DataType())) start = platform::StringReplaceAll(start, ",", "");
  } else {
    start = field->AsString();
  }
  if (!withStart) start = AnsiString();
  Variant result;
  const Variant rows = Brokers->ShowF2Window(table, lookupKind, result, "", "", "", Handle(), "", f1, f2, start,
                                             keyValues);
  if (!platform::VarIsArray(rows)) return;
  const int low = platform::VarArrayLowBound(rows, 1);
  const int high = platform::VarArrayHighBound(rows, 1);
  // An empty array, with its high bound below its low bound, fills nothing.
  if (high < low) return;
  const bool several = high > low;
  for (int r = low; r <= high; ++r) {
    const Variant row = rows[r];
    try {
      const int rowLow = platform::VarIsArray(row) ? platform::VarArrayLowBound(row, 1) : 0;
      const int rowHigh = platform::VarIsArray(row) ? platform::VarArrayHighBound(row, 1) : 0;
      for (std::size_t i = 0; i < targets.size() && rowLow + static_cast<int>(i) <= rowHigh; ++i) {
        TField* target = dataSet->FindField(targets[i]);
        if (!target) continue;
        const Variant value = platform::VarIsArray(row) ? row[rowLow + static_cast<int>(i)] : row;
        const AnsiString text = platform::VarToStr(value);
        if (edit) {
          // The edit the user typed in shows the first value at once.
          edit->SetText(text);
          edit = nullptr;
        }
        // The flag passed with the text says whether the target is numeric, with autoincrement and
        // large-integer types excluded.
        ForceFieldText(target, text, platform::kNumericTypesButAutoIncLargeint.Contains(target->DataType()));
      }
      // With several rows, each row is posted and a new record appended after it, so the last row
      // also leaves an appended record open.
      if (several) {
        dataSet->Post();
        dataSet->Append();
      }
    } catch (const platform::Exception& e) {
      // The failure goes to WriteAlert with "D" and is raised again, which stops the remaining
      // rows.
      WriteAlert("Class RadicalCF-461", e.Message(), "D");
      throw;
    } catch (const std::exception& e) {
      WriteAlert("Class RadicalCF-461", AnsiString(e.what()), "D");
      throw;
    }
  }
}

void TfrmRadical::LookupField(TField* field, const Variant& table, const Variant& keyValues,
                              const Variant& lookupKind) {
  if (!field) return;
  // Fills only the field itself, with both flags false and the start text taken.
  LookupAndFill(field, field->FieldName(), false, false, keyValues, lookupKind, table);
}

// The picker starts at the field's date. For a date field that is a non-zero value. For any other
// field it is its "YYYYMMDD" text when YmdToDate gives a non-zero date. Otherwise it is today.
// Whether the display type is above 3 is passed along, and an empty answer leaves the field
// unchanged.
void TfrmRadical::PickFieldDate(TField* field) {
  if (!field) return;
  platform::TDateTime date = platform::Date();
  if (field->DataType() == platform::ftDate || field->DataType() == platform::ftDateTime) {
    if (!field->IsNull() && field->AsDateTime() != 0) date = field->AsDateTime();
  } else if (!field->IsNull()) {
    const platform::TDateTime typed = YmdToDate(field->AsString());
    if (typed != 0) date = typed;
  }
  const AnsiString answer = Brokers->PickDate(DateFormatType > 3, platform::FormatDateTime("yyyymmdd", date));
  if (!answer.IsEmpty()) field->SetAsString(answer);
}

// An empty answer leaves the field unchanged. A picked phrase is forced in with true as the flag,
// where LookupAndFill passes whether the field is numeric.
void TfrmRadical::PickFieldPhrase(TField* field) {
  if (!field) return;
  const AnsiString answer = Brokers->PickPhrase(field->AsString());
  if (!answer.IsEmpty()) ForceFieldText(field, answer, true);
}

// Points at source every component of the form whose DataSource is a different object with the
// same name, case ignored. Components already on source, or on a differently named source, keep
// their source. Nothing happens when source is not a data source.
void TfrmRadical::RebindDataSource(platform::TComponent* source) {
  auto* dataSource = dynamic_cast<platform::TDataSource*>(source);
  if (!dataSource) return;
  for (int i = 0; i < ComponentCount(); ++i) {
    platform::TComponent* c = Components(i);
    if (!platform::IsPublishedProp(*c, "DataSource")) continue;
    auto* current = dynamic_cast<platform::TComponent*>(platform::GetObjectProp(*c, "DataSource"));
    if (current && current != source && platform::SameText(current->Name(), source->Name()))
      platform::SetObjectProp(*c, "DataSource", dataSource);
  }
}

// Lays out the visible controls side by side from left 0, in the toolbar's control order; hidden
// controls take no room. Example: widths 23, 23 and 8 give lefts 0, 23 and 46.
void TfrmRadical::PackToolBar(platform::TWinControl* toolBar) {
  if (!toolBar) return;
  int left = 0;
  for (int i = 0; i < toolBar->ControlCount(); ++i) {
    platform::TControl* c = toolBar->Controls(i);
    if (!c->Visible()) continue;
    c->SetLeft(left);
    left += c->Width();
  }
}

// --- show, paint, resize, close ---

void TfrmRadical::FormShow(platform::TObject* sender) {
  // The base call translates nothing unless TranslateOnShow was set again after FormCreate cleared
  // it.
  TKvForm::FormShow(sender);
  if (WindowState() == platform::wsMinimized) SetWindowState(platform::wsNormal);
  AfterShow();
}

void TfrmRadical::FormPaint(platform::TObject* sender) {
  // Closes the form on its first paint after a failed standalone start, whether that paint comes
  // from the window or from the call StartStandalone queued.
  if (StartFailed) Close();
}

void TfrmRadical::FormResize(platform::TObject* sender) {}

void TfrmRadical::FormClose(platform::TObject* sender, platform::TCloseAction& action) {
  // The application-server and look-up connections end with the form.
  if (DataModule) DataModule->Disconnect();
}

void TfrmRadical::FormDestroy(platform::TObject* sender) {}

}  // namespace kv
