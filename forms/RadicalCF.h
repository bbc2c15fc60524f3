// TfrmRadical: the root of every program window, the form the controller
// (kernel/DLLMTCtrller.h) creates and starts.
//
// It owns the broker (kernel/Brokers.h) and the program's data module,
// runs the start-up sequence (client settings, identity, services, system
// parameters, the data module's connection and the user's rights record,
// language and code-page conversion, caption), holds what the controller
// exchanges with the host (open mode and parameter, condition, result),
// decodes the rights record into FunctionRights, and maps the keys (F1
// help, F2/F3/F4/F11, Ctrl+Alt+V, Enter), the help topic and the look-up
// exchange with embedded look-up controls.
//
// Rights: the form is created with every function right but 15-21 and
// 60-63 and every host right. LoadRights takes every rights-gated function
// right away before it connects, so a connection that is refused, fails or
// raises leaves the user with none (the start then reports failure); only
// a decoded rights record grants them again.
//
// Stand-alone start: a form created outside the host (IsHosted false)
// starts itself with the fixed test identity only when the environment
// variable CORVANE_STANDALONE_START is "1" (forms/README.md); otherwise it
// waits for the controller's Open.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>

#include "forms/KvForm.h"
#include "kernel/Brokers.h"
#include "kernel/DLLBaseCtrller.h"
#include "platform/core/AnsiString.h"
#include "platform/core/Variant.h"
#include "platform/ui/Control.h"
#include "platform/ui/Form.h"

namespace platform {
class TField;
class TDataSet;
class TDataModule;
}  // namespace platform

namespace kv {

class TdmRadical;

// Function rights: bits 0..63 decoded from the rights record "POWER_DATA".
using TFunctionRights = std::bitset<64>;

// Bits named by the decoding table.
enum : int {
  frRecordLevel = 31,      // rights follow the creator of the current record
  frFieldGroup1 = 32,      // first protected field group editable
  frFieldGroup2 = 33,
  frFieldGroup1ReadOnly = 34,
  frFieldGroup2ReadOnly = 35,
  frAdd = 36,
  frQuery = 37,
  frEdit = 38,
  frDelete = 39,
  frConfirm = 40,
  frUnConfirm = 41,
  frPrint = 42,
  frSendSignOff = 43,
  frInvalid = 45,
  frGroupEdit = 47,  // 47-50, 52: records of the user's groups
  frOtherEdit = 54,  // 54-57, 59: records of all other users
};

// The rights a form is created with: every bit but 15-21 and 60-63.
TFunctionRights InitialFunctionRights();
// Bits 15-29 only: the state without a rights record.
TFunctionRights NoRecordFunctionRights();
// Decodes a non-empty "POWER_DATA" record (comma-separated fields; absent
// fields count as not "Y") into the function rights.
TFunctionRights DecodePowerData(const platform::AnsiString& powerData);

// The program code of a module file: the file name up to the last digit
// before its first ".", upper-cased; empty when there is none ("Vorn21C.so"
// gives "VORN21").
platform::AnsiString ProgramCodeOfFile(const platform::AnsiString& moduleFileName);
// The help base text of a program code: "11", "14", "64" or "84" by its 4th
// character (I, Q, A, M) followed by its last two characters; empty for
// any other program.
platform::AnsiString HelpBaseOf(const platform::AnsiString& programCode);

// The parameter object an embedded look-up control asks for.
struct TInteraParam {
  platform::Variant OpenParam;
  int DateType = 1;
  platform::AnsiString DateSeparator;
  bool FieldGroupRight1 = false;  // bit 32 or 34
  bool FieldGroupRight2 = false;  // bit 33 or 35
  bool FastInput = false;
  std::function<platform::Variant(const platform::Variant&)> ToStorage;
  std::function<platform::Variant(const platform::Variant&)> ForDisplay;
  platform::AnsiString Caption;
  platform::AnsiString CodePage;
};

// Window messages the form answers with its F-key operations (WParam: the
// control's window handle; 0x40A is the look-up button's request).
inline constexpr unsigned WM_KVF2KEY = platform::WM_USER + 0x0A;
inline constexpr unsigned WM_KVF3KEY = platform::WM_USER + 0x0B;
inline constexpr unsigned WM_KVF4KEY = platform::WM_USER + 0x0C;
inline constexpr unsigned WM_KVF11KEY = platform::WM_USER + 0x0D;

// The F-keys the form answers, by their platform names.
using platform::VK_F11;
using platform::VK_F2;
using platform::VK_F3;
using platform::VK_F4;

// The environment switch of the stand-alone start.
inline constexpr const char* kStandaloneStartSwitch = "CORVANE_STANDALONE_START";

class TfrmRadical : public TKvForm, public TBrokersSite, public TControlledForm {
  PLATFORM_CLASS(TfrmRadical)

 public:
  explicit TfrmRadical(platform::TComponent* owner);
  ~TfrmRadical() override;

  // --- fields, in the order of the form's design ---
  int DateFormatType = 1;
  platform::AnsiString DateSeparator;
  platform::AnsiString VersionText;
  TFunctionRights FunctionRights;
  TProgramRights Rights;
  TdmRadical* DataModule = nullptr;
  int ServerSQLType = 0;
  platform::Variant ExtraParam;
  platform::AnsiString OpenCondition;
  platform::Variant OpenConditionData;
  int OpenMode = 0;
  platform::AnsiString PrintProgramCode;
  std::uintptr_t HostWindow = 0;
  platform::AnsiString GroupList;
  TBrokers* Brokers = nullptr;
  platform::Variant OpenParam;
  platform::Variant ReturnValue;
  std::int32_t ResultCode = 2;
  platform::AnsiString DatabaseName;
  platform::AnsiString ProfilePath;
  platform::AnsiString IniFileName;
  platform::AnsiString ModuleFileName;
  platform::AnsiString ExtraPowers;
  platform::AnsiString CreateGifBeforeSendJX;
  int LookupState = 0;  // 0 normal, 1 preparing an embedded look-up, 2 receiving its result
  bool FastInput = false;
  bool StartFailed = false;
  platform::Variant LookupOpenParam;
  platform::Variant LookupReturnValue;

  bool HasFunctionRight(int bit) const { return bit >= 0 && bit < 64 && FunctionRights.test(bit); }

  // --- virtual operations ---
  // Focus control when it is a grid that can take the focus.
  virtual void F2Key(platform::Word& key, platform::TWinControl* control);
  virtual void F3Key(platform::Word& key, platform::TWinControl* control);
  virtual void F4Key(platform::Word& key, platform::TWinControl* control);
  virtual void F11Key(platform::Word& key, platform::TWinControl* control);
  virtual void AfterShow() {}
  virtual void AfterStart() {}
  virtual void LoadRights();
  // ProfilePath, IniFileName, CreateGifBeforeSendJX from CorvaneC.ini.
  virtual void LoadSettings();
  virtual int RunProgram(const platform::AnsiString& programCode, const platform::AnsiString& parameter);
  virtual platform::AnsiString GetProgramNameOf(const platform::AnsiString& code);
  virtual void ApplyUserSettings() {}
  virtual void BindUserFields() {}
  virtual bool Start(const platform::Variant& openParams);
  virtual void ApplyRights() {}
  // The class of the program's data module; null at this level (no data
  // module). The form's create handler creates it (owner: the form) when
  // DataModule is still null.
  virtual const platform::TClassInfo* DataModuleClass() const { return nullptr; }
  virtual void AfterMessage() {}

  // --- identity and state ---
  // See the form's create: false outside the host.
  bool IsHosted();
  platform::AnsiString GetProgramCode() const;
  // The help topic for the active control (base: HelpBaseOf the program
  // code): base + "0000"; base + "1" + characters 3-5 of the field name for
  // an edit bound to a field of cdsMain whose name has a digit as its 3rd
  // character; base + "2" + those characters for the selected field of a
  // grid. A control with a published, non-empty HelpKeyword gives that.
  virtual platform::AnsiString GetHelpTopic(const platform::AnsiString& base);
  // F1: the manager's CallHelp with [first three characters of the
  // program code, topic]; nothing for a program without a help book.
  void ShowHelp();
  // Ctrl+Alt+V: the module file's name, folder, size and time.
  virtual void ShowFileProperties();
  // Decodes the rights record into FunctionRights, GroupList and
  // ExtraPowers; an empty POWER_DATA shows E/000004 and leaves bits 15-29.
  void DecodeRights(const platform::AnsiString& powerData, const platform::AnsiString& groupList,
                    const platform::AnsiString& extraPowers);

  // --- look-up exchange with embedded look-up controls ---
  void GetBaseClassParam(platform::TObject* sender, TInteraParam& param);
  void SetReturn(platform::TObject* sender, const platform::Variant& result);

  // --- field look-up and picking ---
  // targetFields defaults to the field's own name; each row of the answer
  // fills one record (several rows: post and append after each).
  // withStart false opens the window without a starting text.
  void LookupAndFill(platform::TField* field, const platform::AnsiString& targetFields, bool f1, bool f2,
                     const platform::Variant& keyValues, const platform::Variant& lookupKind,
                     const platform::Variant& table, bool withStart = true);
  void LookupField(platform::TField* field, const platform::Variant& table, const platform::Variant& keyValues,
                   const platform::Variant& lookupKind);
  void PickFieldDate(platform::TField* field);
  void PickFieldPhrase(platform::TField* field);
  // Points every component whose DataSource has the name of source at it.
  void RebindDataSource(platform::TComponent* source);
  // Packs the visible buttons of a tool bar left to right.
  static void PackToolBar(platform::TWinControl* toolBar);

  // --- published handlers ---
  void FormCreate(platform::TObject* sender) override;
  void FormShow(platform::TObject* sender) override;
  virtual void FormClose(platform::TObject* sender, platform::TCloseAction& action);
  virtual void FormDestroy(platform::TObject* sender);
  virtual void FormKeyDown(platform::TObject* sender, platform::Word& key, platform::TShiftState shift);
  virtual void FormKeyPress(platform::TObject* sender, char& key);
  virtual void FormPaint(platform::TObject* sender);
  virtual void FormResize(platform::TObject* sender);

  void WndProc(platform::TMessage& message) override;

  // --- TBrokersSite ---
  platform::AnsiString SiteUICodePage() const override;
  platform::AnsiString SiteSysCodePage() const override;
  int SiteUIMode() const override;
  platform::AnsiString SiteTextForDisplay(const platform::AnsiString& text) const override;
  int SiteLookupState() const override { return LookupState; }
  platform::Variant SiteLookupReturnValue() const override { return LookupReturnValue; }
  void SetSiteLookupOpenParam(const platform::Variant& param) override { LookupOpenParam = param; }
  bool SiteCanEdit() const override;
  bool SiteCanAdd() const override;

  // --- TControlledForm ---
  platform::TCustomForm& ProgramForm() override { return *this; }
  platform::AnsiString ProgramVersionText() const override { return VersionText; }
  void SetProgramModuleFileName(const platform::AnsiString& fileName) override { ModuleFileName = fileName; }
  void SetProgramManager(const platform::Variant& manager) override;
  bool StartProgram(const platform::Variant& openParams) override { return Start(openParams); }
  TProgramRights ProgramRights() const override { return Rights; }
  void SetProgramRights(TProgramRights rights) override { Rights = rights; }
  void ApplyProgramRights() override { ApplyRights(); }
  void SetProgramOpenMode(int mode) override { OpenMode = mode; }
  void SetProgramOpenParam(const platform::Variant& param) override { OpenParam = param; }
  void SetProgramOpenCondition(const platform::AnsiString& condition) override { OpenCondition = condition; }
  void SetProgramOpenConditionData(const platform::Variant& data) override { OpenConditionData = data; }
  std::int32_t ProgramResultCode() const override { return ResultCode; }
  platform::Variant ProgramReturnValue() const override { return ReturnValue; }
  platform::Variant ProgramInfo() override;

 protected:
  // The data module's connection during LoadRights: hands it the broker and
  // runs its Connect. False when there is no data module or it refused.
  virtual bool ConnectDataModule();
  // The stand-alone start of the create (behind the switch).
  void StartStandalone();
  // The field an edit-like control shows (DataSource + DataField); null
  // when none.
  static platform::TField* FieldOfControl(platform::TControl* control);
  // True for a grid or a control inside one.
  static bool InGrid(const platform::TControl* control);

 private:
  void RunFKey(platform::Word keyCode, platform::TWinControl* control);
  bool connectFailed_ = false;
};

// Makes T (a TfrmRadical descendant) the program form Open creates.
template <typename T>
void RegisterProgramForm() {
  frmRadicalClass = []() -> TControlledForm* { return platform::CreateForm<T>(nullptr); };
}

}  // namespace kv
