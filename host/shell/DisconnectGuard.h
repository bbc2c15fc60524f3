// TDisconnectGuard: what the host does when the browser view goes away.
//
// A disconnect answers nothing: the forms and their modal loops stay as
// they are, and a browser that connects again within the grace period
// gets fresh snapshots and carries on. When the grace period passes with
// no browser connected, the guard ends what waits for an answer nobody
// can give: it logs one line per open program (its code, its name and
// whether it held unsaved work, TProgramRun::HasUnsavedWork), makes every
// modal loop return Cancel (TApplication::CancelModalLoops; the kept form's
// loop, the login while it runs, goes on), and once they have returned
// frees every program form without close queries (CloseForm(1)). The host
// then stands at its login or its menu for the next browser.
//
// The grace period is timed on a thread of the guard; everything else
// happens on the UI thread, where ConnectionChanged must be called.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/core/AnsiString.h"
#include "platform/component/ComponentPtr.h"
#include "platform/ui/Form.h"

namespace host {

class TWorkCenter;

inline constexpr std::chrono::milliseconds kDefaultDisconnectGrace{60000};

class TDisconnectGuard {
 public:
  TDisconnectGuard(TWorkCenter& center, std::chrono::milliseconds grace = kDefaultDisconnectGrace);
  ~TDisconnectGuard();
  TDisconnectGuard(const TDisconnectGuard&) = delete;
  TDisconnectGuard& operator=(const TDisconnectGuard&) = delete;

  // The browser view connected (true) or went (false).
  void ConnectionChanged(bool connected);
  // The form whose modal loop survives an expiry (nullptr: none).
  void SetKeptForm(platform::TCustomForm* form) { kept_ = form; }
  std::chrono::milliseconds Grace() const { return grace_; }
  // How many grace periods ran out.
  int Expiries() const { return expiries_; }

  // Each line the guard logs; without a handler it goes to standard error.
  std::function<void(const platform::AnsiString& line)> OnLog;

 private:
  void Watch();
  void Expire(unsigned generation);
  void CloseProgramsAfterUnwinding(int round);
  void Log(const platform::AnsiString& line);

  TWorkCenter& center_;
  const std::chrono::milliseconds grace_;
  platform::TComponentPtr<platform::TCustomForm> kept_;
  bool connected_ = false;
  int expiries_ = 0;

  // Shared with the timing thread.
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool armed_ = false;
  unsigned generation_ = 0;
  std::chrono::steady_clock::time_point deadline_;
  std::thread thread_;

  // Queued calls hold the guard weakly: it may go before they run.
  std::shared_ptr<TDisconnectGuard*> self_ = std::make_shared<TDisconnectGuard*>(this);
};

}  // namespace host
