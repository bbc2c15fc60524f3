/*
 * Runs the look-up service's modal windows: a calculator, a date picker, the look-up list, the
 * phrase picker and the character picker. The dispatch table maps each automation name to a
 * method. Each method creates its window with no owner and holds it in TServiceForm so it is freed
 * on every return. The window is then run modally, and the method returns its result only when it
 * ended with OK. The list and phrase windows read their data from the work center's server
 * validator, which is Empty when no one is logged in.
 */
#include "host/shell/LookupService.h"

#include <ctime>

#include "host/shell/CharacterPicker.h"
#include "host/shell/FormBuilding.h"
#include "host/shell/HostTexts.h"
#include "host/shell/LookupWindow.h"
#include "host/shell/PhrasePicker.h"
#include "host/shell/WorkCenter.h"
#include "platform/ui/Dialogs.h"
#include "platform/component/ClassBuilder.h"
#include "platform/component/ComponentPtr.h"

namespace host {

using detail::Place;
using platform::AnsiString;
using platform::TButton;
using platform::TEdit;
using platform::TLabel;
using platform::Variant;

const platform::TClassInfo& TCalculatorForm::StaticClass() {
  static const platform::TClassInfo info =
      platform::TClassBuilder<TCalculatorForm>("TCalculatorForm", platform::TForm::StaticClass()).Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TCalculatorForm);

const platform::TClassInfo& TDatePickerForm::StaticClass() {
  static const platform::TClassInfo info =
      platform::TClassBuilder<TDatePickerForm>("TDatePickerForm", platform::TForm::StaticClass()).Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TDatePickerForm);

namespace {

// Both service forms share this button row. Cancel carries mrCancel itself, so pressing it ends
// the modal loop without a handler, while OK needs its own handler to check the input first.
void AddButtons(platform::TForm* form, TButton*& ok, TButton*& cancel, int top) {
  ok = Place<TButton>(form, form, "btnOK", 120, top, 84, 28, HostText("OK"));
  ok->SetDefault(true);
  ok->SetTabStop(true);
  cancel = Place<TButton>(form, form, "btnCancel", 212, top, 84, 28, HostText("Cancel"));
  cancel->SetCancel(true);
  cancel->SetTabStop(true);
  cancel->SetModalResult(platform::mrCancel);
}

// Returns -1 for anything that is not 1 to 6 digits after trimming. For example, " 12 " gives 12,
// "12a" gives -1 and "1234567" gives -1. Six digits at most is 999999, which cannot overflow an
// int.
int ToNumber(const AnsiString& text) {
  AnsiString t = platform::Trim(text);
  if (t.IsEmpty() || t.Length() > 6) return -1;
  int value = 0;
  for (char c : t.View()) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

AnsiString Num(int value) { return AnsiString::FromBytes(std::to_string(value)); }

// A service window shown modally and freed whatever happens (unless it
// freed itself).
template <class F>
class TServiceForm {
 public:
  explicit TServiceForm(F* form) : form_(form) {}
  ~TServiceForm() {
    if (form_) form_->Free();
  }
  TServiceForm(const TServiceForm&) = delete;
  TServiceForm& operator=(const TServiceForm&) = delete;
  // Gives access to the held form. The form must not have freed itself before this is called.
  F* operator->() const { return form_.get(); }
  // True when the window ended with OK.
  bool RunOk() { return form_->ShowModal() == platform::mrOk && form_; }

 private:
  // The pointer is checked after ShowModal returns, so a window that freed itself counts as not OK
  // and is not freed a second time.
  platform::TComponentPtr<F> form_;
};

// Runs a service window and takes its result text when it ended with OK.
template <class F>
AnsiString RunForResult(F* form) {
  TServiceForm<F> guard(form);
  // A cancelled or failed window yields an empty text, which the callers return as their
  // "cancelled" value.
  return guard.RunOk() ? guard->ResultText() : AnsiString();
}

}  // namespace

// --- calculator ---

TCalculatorForm::TCalculatorForm(platform::TComponent* owner) : TForm(owner) {
  SetName("CalculatorForm");
  SetCaption(HostText("Calculator"));
  SetBounds(0, 0, 320, 150);
  edExpression = Place<TEdit>(this, this, "edExpression", 16, 16, 280, 24);
  edExpression->SetTabStop(true);
  // Each edit re-evaluates the expression, so the label previews the value, or stays blank while
  // the expression cannot be evaluated yet.
  edExpression->OnChange = platform::TNotifyEvent::Bind<&TCalculatorForm::edExpressionChange>(this);
  lblResult = Place<TLabel>(this, this, "lblResult", 16, 52, 280, 20);
  AddButtons(this, btnOK, btnCancel, 84);
  btnOK->OnClick = platform::TNotifyEvent::Bind<&TCalculatorForm::btnOKClick>(this);
  SetActiveControl(edExpression);
}

void TCalculatorForm::edExpressionChange(platform::TObject*) {
  TCalcResult r = EvaluateExpression(edExpression->Text());
  lblResult->SetCaption(r.Ok ? "= " + FormatCalcValue(r.Value) : AnsiString());
}

void TCalculatorForm::btnOKClick(platform::TObject*) {
  TCalcResult r = EvaluateExpression(edExpression->Text());
  if (!r.Ok) {
    // An expression that does not evaluate keeps the window open and shows the evaluator's error
    // in place of the preview.
    lblResult->SetCaption(r.Error);
    return;
  }
  result_ = FormatCalcValue(r.Value);
  SetModalResult(platform::mrOk);
}

// --- date picker ---

bool IsValidDate(int year, int month, int day) {
  // Years are limited to 1 through 9999, so DateText's "%04d" always yields four digits.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // In the Gregorian rule, 2024 is a leap year and 1900 is not (divisible by 100 but not by 400),
  // while 2000 is. So 1900/2/29 is rejected and 2000/2/29 is accepted.
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int last = days[month - 1] + (month == 2 && leap ? 1 : 0);
  return day <= last;
}

AnsiString DateText(int year, int month, int day) {
  if (!IsValidDate(year, month, day)) return AnsiString();
  char buffer[16];
  // For example, 2024, 3, 5 gives "20240305". The longest output is 8 characters, which fits the
  // 16-byte buffer.
  std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", year, month, day);
  return AnsiString(buffer);
}

TDatePickerForm::TDatePickerForm(platform::TComponent* owner) : TForm(owner) {
  SetName("DatePickerForm");
  SetCaption(HostText("Date"));
  SetBounds(0, 0, 320, 170);
  Place<TLabel>(this, this, "lblDate", 16, 20, 90, 20, HostText("Year/Month/Day"));
  edYear = Place<TEdit>(this, this, "edYear", 120, 16, 60, 24);
  edMonth = Place<TEdit>(this, this, "edMonth", 188, 16, 40, 24);
  edDay = Place<TEdit>(this, this, "edDay", 236, 16, 40, 24);
  for (TEdit* e : {edYear, edMonth, edDay}) e->SetTabStop(true);
  edYear->OnChange = platform::TNotifyEvent::Bind<&TDatePickerForm::edYearChange>(this);
  lblRocYear = Place<TLabel>(this, this, "lblRocYear", 120, 48, 180, 20);
  lblRocYear->SetVisible(false);
  lblError = Place<TLabel>(this, this, "lblError", 16, 76, 280, 20);
  AddButtons(this, btnOK, btnCancel, 104);
  btnOK->OnClick = platform::TNotifyEvent::Bind<&TDatePickerForm::btnOKClick>(this);
  SetActiveControl(edYear);
}

void TDatePickerForm::SetDate(const AnsiString& yyyymmdd, bool rocYear) {
  roc_ = rocYear;
  AnsiString t = platform::Trim(yyyymmdd);
  // SubString is 1-based here: "20240305" splits into 2024, 03 and 05. Any other length gives -1,
  // which fails IsValidDate and falls back to today.
  int y = t.Length() == 8 ? ToNumber(t.SubString(1, 4)) : -1;
  int m = t.Length() == 8 ? ToNumber(t.SubString(5, 2)) : -1;
  int d = t.Length() == 8 ? ToNumber(t.SubString(7, 2)) : -1;
  if (!IsValidDate(y, m, d)) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // Falls back to today's local date. tm_year counts from 1900 and tm_mon from 0, hence the
    // corrections below.
    localtime_r(&now, &local);
    y = local.tm_year + 1900;
    m = local.tm_mon + 1;
    d = local.tm_mday;
  }
  edYear->SetText(Num(y));
  edMonth->SetText(Num(m));
  edDay->SetText(Num(d));
  lblRocYear->SetVisible(roc_);
  // Called directly so the ROC label matches the year just set.
  edYearChange(this);
}

void TDatePickerForm::edYearChange(platform::TObject*) {
  if (!roc_) return;
  int y = ToNumber(edYear->Text());
  // The ROC year is the Gregorian year minus 1911, so 2024 shows as 113. A year of 1911 or less,
  // or one that is not a number (-1), clears the label.
  lblRocYear->SetCaption(y > 1911 ? "ROC year " + Num(y - 1911) : AnsiString());
}

void TDatePickerForm::btnOKClick(platform::TObject*) {
  // A field that is not a number becomes -1, which DateText rejects, so any unusable field leads
  // to the error below.
  AnsiString text = DateText(ToNumber(edYear->Text()), ToNumber(edMonth->Text()), ToNumber(edDay->Text()));
  if (text.IsEmpty()) {
    lblError->SetCaption("This is not a valid date.");
    return;
  }
  result_ = text;
  SetModalResult(platform::mrOk);
}

// --- the service ---

const platform::DispatchTable<TLookupService>& TLookupService::AutomationMembers() {
  // The strings are the names callers use through automation. The misspelt "ShowCharaters" must
  // stay as it is to match them.
  static const auto table = platform::DispatchTable<TLookupService>("F2WindowC.Class1")
                                .Method("GetCalcValue", &TLookupService::GetCalcValue)
                                .Method("ShowInputDay", &TLookupService::ShowInputDay)
                                .Method("F2GetData", &TLookupService::F2GetData)
                                .Method("GetPhrase2", &TLookupService::GetPhrase2)
                                .Method("ShowCharaters", &TLookupService::ShowCharaters);
  return table;
}

// The window argument is not used. The expression is dereferenced because it may arrive by
// reference.
AnsiString TLookupService::GetCalcValue(Variant& expression, const Variant&) {
  auto* form = platform::CreateForm<TCalculatorForm>(nullptr);
  form->edExpression->SetText(platform::VarToStr(expression.Deref()));
  return RunForResult(form);
}

AnsiString TLookupService::ShowInputDay(const Variant& params) {
  const Variant& p = params.Deref();
  bool roc = false;
  AnsiString date;
  if (platform::VarIsArray(p)) {
    int low = platform::VarArrayLowBound(p, 1);
    int high = platform::VarArrayHighBound(p, 1);
    // Element low is the calendar flag (Empty or Null means false) and element low + 1 is the
    // starting date. A shorter or non-array argument leaves the defaults, so the picker starts at
    // today without the ROC year.
    if (low <= high) roc = !platform::VarIsEmptyOrNull(p[low]) && p[low].AsBool();
    if (low + 1 <= high) date = platform::VarToStr(p[low + 1]);
  }
  auto* form = platform::CreateForm<TDatePickerForm>(nullptr);
  form->SetDate(date, roc);
  return RunForResult(form);
}

// Asked for each window: the connection's objects belong to the login
// they were made for.
Variant TLookupService::Validator() {
  // With no work center or no login, an Empty Variant is returned. ReadLookupPage and the phrase
  // picker then report that the server cannot be reached.
  if (!center_ || !center_->LoggedIn()) return Variant();
  return center_->Accounts().ServiceObject("Validator");
}

Variant TLookupService::F2GetData(Variant& params) {
  TLookupRequest request;
  AnsiString error;
  // Bad parameters are reported before any window is created, so nothing needs freeing on this
  // path.
  if (!ReadLookupRequest(params.Deref(), request, error)) {
    HostMessageDlg(error, platform::mtError, {platform::mbOK});
    return Variant();
  }
  TServiceForm<TLookupWindowForm> form(platform::CreateForm<TLookupWindowForm>(nullptr));
  // If Open fails, the window is never shown. The guard frees it on return, and the caller gets
  // Empty.
  if (!form->Open(Validator(), request)) {
    HostMessageDlg(form->ErrorText(), platform::mtError, {platform::mbOK});
    return Variant();
  }
  return form.RunOk() ? form->Result() : Variant();
}

int TLookupService::GetPhrase2(const Variant&, const Variant&, const Variant&, Variant& text) {
  TServiceForm<TPhrasePickerForm> form(platform::CreateForm<TPhrasePickerForm>(nullptr));
  if (!form->Open(Validator(), platform::VarToStr(text.Deref()))) {
    HostMessageDlg(form->ErrorText(), platform::mtError, {platform::mbOK});
    // -2 is returned when the phrases cannot be read, and -1 when the user cancels. text is
    // assigned only on success.
    return -2;
  }
  if (!form.RunOk()) return -1;
  text = Variant(form->ResultText());
  return 0;
}

Variant TLookupService::ShowCharaters(Variant&, Variant&, Variant&, const Variant&, Variant&) {
  AnsiString picked = RunForResult(platform::CreateForm<TCharacterPickerForm>(nullptr));
  if (picked.IsEmpty()) return Variant();
  // The single chosen character is wrapped in a one-element array. An empty pick, whether
  // cancelled or blank, yields Empty.
  return platform::VarArrayOf({Variant(picked)});
}

// The service is held by shared ownership inside the Variant, so it lives as long as a caller
// keeps that Variant.
Variant CreateLookupService(TWorkCenter* center) { return Variant(std::make_shared<TLookupService>(center)); }

}  // namespace host
