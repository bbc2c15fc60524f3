#include "host/shell/DisconnectGuard.h"

#include <cstdio>

#include "host/shell/WorkCenter.h"
#include "platform/ui/Application.h"

namespace host {

using platform::AnsiString;

TDisconnectGuard::TDisconnectGuard(TWorkCenter& center, std::chrono::milliseconds grace)
    : center_(center), grace_(grace < std::chrono::milliseconds(0) ? std::chrono::milliseconds(0) : grace) {
  thread_ = std::thread([this] { Watch(); });
}

TDisconnectGuard::~TDisconnectGuard() {
  *self_ = nullptr;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void TDisconnectGuard::ConnectionChanged(bool connected) {
  connected_ = connected;
  {
    std::lock_guard lock(mutex_);
    // A new generation: whatever timing ran for an earlier disconnect is
    // void, also when its expiry is already queued.
    ++generation_;
    armed_ = !connected;
    deadline_ = std::chrono::steady_clock::now() + grace_;
  }
  wake_.notify_all();
}

void TDisconnectGuard::Watch() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    if (!armed_) {
      wake_.wait(lock);
      continue;
    }
    if (wake_.wait_until(lock, deadline_) != std::cv_status::timeout) continue;
    if (!armed_ || std::chrono::steady_clock::now() < deadline_) continue;
    armed_ = false;
    const unsigned generation = generation_;
    std::weak_ptr<TDisconnectGuard*> weak = self_;
    platform::Application().QueueCall([weak, generation] {
      if (auto self = weak.lock(); self && *self) (*self)->Expire(generation);
    });
  }
}

void TDisconnectGuard::Expire(unsigned generation) {
  {
    std::lock_guard lock(mutex_);
    if (generation != generation_) return;
  }
  if (connected_) return;
  ++expiries_;
  const auto programs = center_.OpenProgramStates();
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", static_cast<double>(grace_.count()) / 1000.0);
  Log(AnsiString("No browser connected for ") + seconds + " s: cancelling the open dialogs and closing " +
      AnsiString::FromBytes(std::to_string(programs.size())) + " program(s).");
  for (const auto& p : programs) {
    AnsiString name = p.Name.IsEmpty() ? p.Code : p.Code + " (" + p.Name + ")";
    Log("Closing " + name + (p.Unsaved ? ": it had unsaved changes, which are dropped." : ": no unsaved changes."));
  }
  CloseProgramsAfterUnwinding(0);
}

void TDisconnectGuard::CloseProgramsAfterUnwinding(int round) {
  // The forms are freed once the loops have returned: nothing is handled
  // inside a loop being cancelled, so a queued call runs after them. Code
  // that a cancelled loop returned to may open another dialog (a modal
  // program's close asking to save): that one is cancelled as well.
  platform::TApplication& app = platform::Application();
  platform::TCustomForm* modal = app.ModalForm();
  if (modal && modal != kept_.get() && round < 100) {
    app.CancelModalLoops(kept_.get());
    std::weak_ptr<TDisconnectGuard*> weak = self_;
    app.QueueCall([weak, round] {
      if (auto self = weak.lock(); self && *self) (*self)->CloseProgramsAfterUnwinding(round + 1);
    });
    return;
  }
  center_.CloseAllWithoutQuery();
}

void TDisconnectGuard::Log(const AnsiString& line) {
  if (OnLog) {
    OnLog(line);
    return;
  }
  std::fprintf(stderr, "HaldenWorkCenter: %s\n", line.ToUtf8().c_str());
  std::fflush(stderr);
}

}  // namespace host
