// TfrmShowStatus: the small modeless window that shows the progress of a
// long operation (the spreadsheet exports): a title line and a gauge,
// stepped once per processed record.
//
// The window is drawn at once when shown and, while the caller steps it,
// at most every 100 ms (the steps between only move the gauge), so that a
// long export keeps the user's page current without spending its time on
// drawing. Closing it (its close button, CloseProgress) only hides it.
//
// TStatusProgress is the window as an export sees it (TExportProgress):
// it creates the window owned by the given component and frees it with
// itself.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "export/ExportProgress.h"
#include "forms/KvForm.h"
#include "platform/core/DateTime.h"

namespace platform {
class TGauge;
class TLabel;
}  // namespace platform

namespace kv {

class TfrmShowStatus : public TKvForm {
  PLATFORM_CLASS(TfrmShowStatus)

 public:
  explicit TfrmShowStatus(platform::TComponent* owner);
  ~TfrmShowStatus() override;

  platform::TLabel* Label1 = nullptr;
  platform::TGauge* StatusBar = nullptr;

  // The title in the caption (converted for the title bar) and in Label1
  // (converted for display); a range of 0 to 0 hides the gauge.
  void ShowProgress(const platform::AnsiString& title, int minimum, int maximum);
  // One more, up to the maximum.
  void StepProgress();
  void CloseProgress();

  // The clock of the drawing interval (tests set their own), and how often
  // the window was drawn for the caller.
  std::function<std::uint64_t()> Clock = platform::GetTickCount64;  // milliseconds
  int Draws = 0;

 private:
  void Draw();
  std::uint64_t lastDraw_ = 0;
};

class TStatusProgress : public TExportProgress {
 public:
  explicit TStatusProgress(platform::TComponent* owner);
  ~TStatusProgress() override;
  void ShowProgress(const platform::AnsiString& title, int minimum, int maximum) override;
  void SetMaximum(int maximum) override;
  void StepProgress() override;
  void CloseProgress() override;
  TfrmShowStatus* Window() const { return window_; }

 private:
  TfrmShowStatus* window_;
};

}  // namespace kv
