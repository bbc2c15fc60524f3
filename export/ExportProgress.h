// TExportProgress: what an export asks of the status window that shows
// its progress (a title and a gauge stepped once per record). The program
// form creates the window; an export without one runs all the same.
#pragma once

#include "platform/core/AnsiString.h"

namespace kv {

class TExportProgress {
 public:
  virtual ~TExportProgress() = default;
  // Title and range; a range of 0 to 0 shows no gauge.
  virtual void ShowProgress(const platform::AnsiString& title, int minimum, int maximum) = 0;
  virtual void SetMaximum(int maximum) = 0;
  // One more; at the maximum the gauge stays full.
  virtual void StepProgress() = 0;
  virtual void CloseProgress() = 0;
};

}  // namespace kv
