/*
 * Implements the progress window's behaviour and the wrapper an export talks to. ShowProgress puts
 * the title into the caption and the label, sets the gauge's range or hides it, and then shows and
 * draws the window at once. StepProgress moves the gauge one step and draws only after at least
 * 100 clock units since the last draw. Draw pumps the application's message queue and records the
 * time and the count of draws. TStatusProgress passes each progress call to a window that it
 * creates and frees.
 */
#include "forms/ShowStatusCF.h"

#include "lang/CodeConverter.h"
#include "platform/component/ClassBuilder.h"
#include "platform/component/FormResource.h"
#include "platform/ui/Application.h"
#include "platform/ui/Gauges.h"
#include "platform/ui/StdCtrls.h"

namespace kv {

using platform::AnsiString;

const platform::TClassInfo& TfrmShowStatus::StaticClass() {
  // Built once, on the first call, and returned to every later caller. It names TKvForm as the
  // base and publishes the two controls by name.
  static const platform::TClassInfo info = platform::TClassBuilder<TfrmShowStatus>("TfrmShowStatus", TKvForm::StaticClass())
                                               .PUBLISHED_COMPONENT(TfrmShowStatus, Label1)
                                               .PUBLISHED_COMPONENT(TfrmShowStatus, StatusBar)
                                               .Build();
  return info;
}
PLATFORM_FORM_RESOURCE(TfrmShowStatus);
PLATFORM_REGISTER_CLASS(TfrmShowStatus);

TfrmShowStatus::TfrmShowStatus(platform::TComponent* owner) : TKvForm(owner) {}

TfrmShowStatus::~TfrmShowStatus() = default;

void TfrmShowStatus::ShowProgress(const AnsiString& title, int minimum, int maximum) {
  SetCaption(title);
  // Without KvConverter the title is shown exactly as given, both in the caption and in the label.
  if (KvConverter) KvConverter->ConvertFormCaption(this);
  if (Label1) {
    Label1->SetCaption(KvConverter ? KvConverter->ToUI(title) : title);
    if (KvConverter) TCodeConverter::ApplyFont(KvConverter->UIMode(), Label1->Font());
  }
  if (StatusBar) {
    // Any nonzero bound, even a negative one, counts as a range. For example, (title, 0, 0) hides
    // the gauge, while (title, 0, 50) shows it at 0 of 50.
    const bool gauge = minimum != 0 || maximum != 0;
    if (gauge) {
      StatusBar->SetMinValue(minimum);
      StatusBar->SetMaxValue(maximum);
      // Starting at the minimum resets a gauge still filled from an earlier run.
      StatusBar->SetProgress(minimum);
    }
    StatusBar->SetVisible(gauge);
  }
  Show();
  Draw();
}

void TfrmShowStatus::StepProgress() {
  if (!StatusBar) return;
  // Steps past the maximum leave the gauge full instead of overrunning it.
  if (StatusBar->Progress() < StatusBar->MaxValue()) StatusBar->SetProgress(StatusBar->Progress() + 1);
  // Example: after a draw at 1000, steps at 1050 only move the gauge, and a step at 1100 draws and
  // sets lastDraw_ to 1100.
  if (Clock() - lastDraw_ >= 100) Draw();
}

void TfrmShowStatus::CloseProgress() { Close(); }

void TfrmShowStatus::Draw() {
  // The queued messages carry the changes to the user's page.
  platform::Application().ProcessMessages();
  // The time is taken after the queue was processed, so the interval counts from the end of a
  // draw.
  lastDraw_ = Clock();
  ++Draws;
}

TStatusProgress::TStatusProgress(platform::TComponent* owner)
    : window_(platform::CreateForm<TfrmShowStatus>(owner)) {}

// The wrapper owns the window, so each window lives exactly as long as its TStatusProgress.
TStatusProgress::~TStatusProgress() { window_->Free(); }

void TStatusProgress::ShowProgress(const AnsiString& title, int minimum, int maximum) {
  window_->ShowProgress(title, minimum, maximum);
}
void TStatusProgress::SetMaximum(int maximum) {
  // Only the upper bound changes; the current position stays, and nothing is drawn until a step
  // qualifies.
  if (window_->StatusBar) window_->StatusBar->SetMaxValue(maximum);
}
void TStatusProgress::StepProgress() { window_->StepProgress(); }
void TStatusProgress::CloseProgress() { window_->CloseProgress(); }

}  // namespace kv
