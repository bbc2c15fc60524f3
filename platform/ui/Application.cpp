/*
 * Runs the UI message loop, tracks modal forms, windows and live controls, and routes renderer
 * input to controls. The message queue is guarded by mutex_ and wake_, so PostMessage, QueueCall,
 * PostRelease, WakeUp and Terminate can be called from any thread, while Run, HandleMessage and
 * ProcessMessages drain it on the UI thread. A form asked to be released is freed only after a
 * message has been handled, once it is not busy and not modal. CancelModalLoops sets cancelLevel_
 * so that Terminated reports true to the modal loops above a level until EndModal unwinds them.
 * DispatchInput finds the target by instance id and sends each input kind to a Dispatch method,
 * most of which go through RunInput. TScreen keeps the forms, the active form, the cursor and the
 * screen size.
 */
#include "platform/ui/Application.h"

#include <algorithm>
#include <cassert>

#include "platform/core/MessageBox.h"
#include "platform/core/Paths.h"
#include "platform/component/ClassBuilder.h"
#include "platform/ui/AlignGrid.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Grids.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ListView.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

namespace platform {

// --- TApplication ---

const TClassInfo& TApplication::StaticClass() {
  // Each published property is paired with its getter and setter, and the two events are exposed
  // by name.
  static const TClassInfo info =
      TClassBuilder<TApplication>("TApplication", TComponent::StaticClass())
          .String("Title", &TApplication::Title, &TApplication::SetTitle)
          .Boolean("ShowHint", &TApplication::ShowHint, &TApplication::SetShowHint)
          .Integer("HintPause", &TApplication::HintPause, &TApplication::SetHintPause)
          .Integer("HintHidePause", &TApplication::HintHidePause, &TApplication::SetHintHidePause)
          .Integer("HintShortPause", &TApplication::HintShortPause, &TApplication::SetHintShortPause)
          .Event("OnException", &TApplication::OnException)
          .Event("OnHint", &TApplication::OnHint)
          .Build();
  return info;
}

void TApplication::SetHint(const AnsiString& v) {
  // OnHint and the status bars are reached only when ChangeProperty returns true.
  if (!ChangeProperty(hint_, v, "Hint")) return;
  // An OnHint handler replaces the status-bar update entirely.
  if (OnHint) {
    OnHint(this);
    return;
  }
  TCustomForm* form = Screen().ActiveForm();
  if (!form || form->Destroying()) return;
  // Depth-first walk over the windowed controls of the active form, using an explicit stack. Each
  // AutoHint status bar found shows the new hint, and non-windowed controls are not searched
  // further.
  std::vector<TWinControl*> pending{form};
  while (!pending.empty()) {
    TWinControl* parent = pending.back();
    pending.pop_back();
    for (int i = 0; i < parent->ControlCount(); ++i) {
      TControl* c = parent->Controls(i);
      if (auto* bar = dynamic_cast<TStatusBar*>(c); bar && bar->AutoHint()) bar->ShowHintText(v);
      if (auto* w = dynamic_cast<TWinControl*>(c)) pending.push_back(w);
    }
  }
}

void TApplication::HintMouseMove(TControl* control) {
  // A control without a hint shows its parent's, as far up as one has it.
  while (control && control->Hint().IsEmpty()) control = control->Parent();
  // When no control up the chain has a hint, the hint is cleared.
  SetHint(control ? GetLongHint(control->Hint()) : AnsiString());
}

// uiThread_ is taken from the thread that constructs the object, which is the first caller of
// Application().
TApplication::TApplication(TComponent* owner) : TComponent(owner), uiThread_(std::this_thread::get_id()) {}

TApplication::~TApplication() {
  BeginDestroy();
  DestroyComponents();
}

TApplication& Application() {
  // Lives until the process ends: controls and forms may outlive any
  // static object.
  static TApplication* const application = new TApplication(nullptr);
  return *application;
}

void TApplication::Run() {
  assert(IsUIThread());
  while (!Terminated()) HandleMessage();
  // Inside a modal loop, the loop simply returns and the queue is left for the outer loop.
  if (ModalLevel() > 0) return;
  // The pending frees are carried out; everything else queued is dropped.
  std::deque<QueuedMessage> rest;
  {
    std::lock_guard lock(mutex_);
    // The queue is swapped out under the lock and walked without it. Anything posted while the
    // releases run is never dispatched.
    rest.swap(queue_);
  }
  for (QueuedMessage& m : rest)
    if (m.Release)
      if (auto* form = dynamic_cast<TCustomForm*>(FindControl(m.Message.Handle))) pendingReleases_.push_back(form);
  FreePendingReleases();
}

bool TApplication::TakeMessage(QueuedMessage& message) {
  std::lock_guard lock(mutex_);
  if (queue_.empty()) return false;
  message = std::move(queue_.front());
  queue_.pop_front();
  return true;
}

void TApplication::HandleMessage() {
  assert(IsUIThread());
  // Once terminated, nothing more happens inside a modal loop: every loop
  // returns first.
  if (Terminated() && ModalLevel() > 0) return;
  QueuedMessage message;
  // One message per call; pending releases are freed after each message.
  if (TakeMessage(message)) {
    try {
      Dispatch(message);
    } catch (...) {
      HandleException(this);
    }
    FreePendingReleases();
    return;
  }
  // idle_ runs once per empty turn, before blocking.
  if (idle_) {
    try {
      idle_();
    } catch (...) {
      HandleException(this);
    }
  }
  std::unique_lock lock(mutex_);
  // Blocks until a message arrives, termination is set or WakeUp is called. Resetting wakeUps_
  // means several WakeUp calls wake the loop only once.
  wake_.wait(lock, [this] { return !queue_.empty() || terminated_ || wakeUps_ > 0; });
  wakeUps_ = 0;
}

void TApplication::ProcessMessages() {
  assert(IsUIThread());
  // Only what is queued now: a message posted by a handler waits for the
  // next round.
  std::size_t count;
  {
    std::lock_guard lock(mutex_);
    // The count is fixed up front: with 3 queued messages and a handler that posts a 4th, only 3
    // are handled.
    count = queue_.size();
  }
  QueuedMessage message;
  for (; count > 0; --count) {
    if (Terminated() && ModalLevel() > 0) return;
    // A nested modal loop in a handler may drain the queue, so TakeMessage can come up empty
    // before count reaches 0.
    if (!TakeMessage(message)) break;
    try {
      Dispatch(message);
    } catch (...) {
      HandleException(this);
    }
    FreePendingReleases();
  }
}

void TApplication::Dispatch(QueuedMessage& message) {
  // A QueueCall entry has no window; its function is simply run.
  if (message.Call) {
    message.Call();
    return;
  }
  TWinControl* target = FindControl(message.Message.Handle);
  // A release request also waits in pendingReleases_ rather than freeing the form at once.
  if (!target) return;  // the window has gone
  if (message.Release) {
    if (auto* form = dynamic_cast<TCustomForm*>(target)) pendingReleases_.push_back(form);
    return;
  }
  // The target's form is marked busy while its window procedure runs, and FreePendingReleases
  // skips busy forms.
  TFormBusy busy(target->ParentForm());
  target->WndProc(message.Message);
}

void TApplication::FreePendingReleases() {
  // While cancelled modal loops unwind, nothing is freed.
  if (Terminated() && ModalLevel() > 0) return;
  while (true) {
    auto it = std::find_if(pendingReleases_.begin(), pendingReleases_.end(), [](const TComponentPtr<TCustomForm>& p) {
      // Empty pointers count as found so they are removed. The search starts over after each Free,
      // since freeing can run handlers that change the list.
      return !p || (p->BusyCount() == 0 && !p->Modal());
    });
    if (it == pendingReleases_.end()) return;
    TCustomForm* form = it->get();
    pendingReleases_.erase(it);
    if (!form) continue;
    // A form released twice is freed once.
    std::erase_if(pendingReleases_, [form](const TComponentPtr<TCustomForm>& p) { return p.get() == form; });
    form->Free();
  }
}

void TApplication::Terminate() {
  {
    std::lock_guard lock(mutex_);
    // terminated_ is written under the lock because Terminated may be read from any thread.
    terminated_ = true;
  }
  wake_.notify_all();
}

bool TApplication::Terminated() const {
  {
    std::lock_guard lock(mutex_);
    if (terminated_) return true;
  }
  // The modal loops are touched on the UI thread only.
  return IsUIThread() && cancelLevel_ >= 0 && ModalLevel() > cancelLevel_;
}

void TApplication::WakeUp() {
  {
    std::lock_guard lock(mutex_);
    // A counter rather than a flag, but the waiting loop clears it all at once.
    ++wakeUps_;
  }
  wake_.notify_all();
}

void TApplication::Reset() {
  assert(IsUIThread() && ModalLevel() == 0);
  {
    std::lock_guard lock(mutex_);
    terminated_ = false;
  }
  // Messages queued before the reset are handled; whatever they post is then dropped, along with
  // pending wake-ups.
  ProcessMessages();
  std::lock_guard lock(mutex_);
  queue_.clear();
  wakeUps_ = 0;
}

void TApplication::PostMessage(THandle window, unsigned msg, std::intptr_t wParam, std::intptr_t lParam) {
  QueuedMessage m;
  m.Message = TMessage{window, msg, wParam, lParam, 0};
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(m));
  }
  wake_.notify_all();
}

void TApplication::QueueCall(std::function<void()> call) {
  assert(call);
  QueuedMessage m;
  m.Call = std::move(call);
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(m));
  }
  wake_.notify_all();
}

void TApplication::PostRelease(TCustomForm* form) {
  QueuedMessage m;
  // Only the handle is kept. Dispatch looks the form up again and drops the request when the
  // window has gone.
  m.Message.Handle = form->Handle();
  m.Release = true;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(m));
  }
  wake_.notify_all();
}

// --- modality ---

TCustomForm* TApplication::ModalForm() const { return modalForms_.empty() ? nullptr : modalForms_.back(); }

bool TApplication::AcceptsInput(const TCustomForm* form) const {
  // A null form never accepts input. With no modal form every form does; otherwise only the
  // topmost modal form does.
  return form && (modalForms_.empty() || modalForms_.back() == form);
}

void TApplication::BeginModal(TCustomForm* form) { modalForms_.push_back(form); }

void TApplication::EndModal(TCustomForm* form) {
  // Searching from the back removes the latest entry of that form. A form not on the stack is
  // ignored.
  auto it = std::find(modalForms_.rbegin(), modalForms_.rend(), form);
  if (it != modalForms_.rend()) modalForms_.erase(std::next(it).base());
  // The cancelled loops have all returned: the loops below go on.
  if (cancelLevel_ >= 0 && ModalLevel() <= cancelLevel_) cancelLevel_ = -1;
}

void TApplication::CancelModalLoops(const TCustomForm* keep) {
  assert(IsUIThread());
  int level = 0;
  if (keep) {
    auto it = std::find(modalForms_.begin(), modalForms_.end(), keep);
    // The level is the number of modal forms up to and including keep. A null or absent keep gives
    // 0, which cancels every modal loop.
    if (it != modalForms_.end()) level = static_cast<int>(it - modalForms_.begin()) + 1;
  }
  if (ModalLevel() <= level) return;
  // An earlier cancel still unwinding to a lower level stays at that level.
  cancelLevel_ = cancelLevel_ >= 0 ? std::min(cancelLevel_, level) : level;
  // Wakes a loop blocked in HandleMessage so it sees Terminated.
  WakeUp();
}

// --- controls and windows ---

void TApplication::RegisterControl(TControl* control) { live_.insert(control); }

void TApplication::UnregisterControl(TControl* control) { live_.erase(control); }

THandle TApplication::AllocateHandle(TWinControl* control) {
  // Each call adds 4 to lastHandle_.
  lastHandle_ += 4;
  windows_[lastHandle_] = control;
  return lastHandle_;
}

bool TApplication::IsLive(const TControl* control) const { return control && live_.count(control) != 0; }

TControl* TApplication::FindControlById(std::uint64_t instanceId) const {
  // Linear scan over the live set.
  for (const TControl* c : live_)
    if (c->InstanceId() == instanceId) return const_cast<TControl*>(c);
  return nullptr;
}

TWinControl* TApplication::FindControl(THandle handle) const {
  auto it = windows_.find(handle);
  return it == windows_.end() ? nullptr : it->second;
}

// --- input ---

TWinControl* TApplication::InputTarget(TCustomForm* form) const {
  TWinControl* target = form->ActiveControl();
  // Returns null when the active control is no longer live, belongs to another form, is hidden, or
  // is disabled up its chain. Callers then fall back to the form.
  if (!target || !IsLive(target) || target->ParentForm() != form || !target->Showing() || !target->EnabledChain())
    return nullptr;
  return target;
}

namespace {

bool FormTakesInput(const TApplication& app, TCustomForm* form) {
  return form && app.IsLive(form) && !form->Destroying() && form->Showing() && form->Enabled() &&
         app.AcceptsInput(form);
}

bool ControlTakesInput(const TApplication& app, TControl* control, const TCustomForm* form) {
  // Besides being live, showing and enabled, the control must belong to the form the input is
  // checked against.
  return app.IsLive(control) && !control->Destroying() && control->ParentForm() == form && control->Showing() &&
         control->EnabledChain();
}

TComponent* FindInTree(TComponent& component, std::uint64_t instanceId) {
  // Depth-first over owned components, checking the component itself first. This reaches
  // non-control components such as menu items.
  if (component.InstanceId() == instanceId) return &component;
  for (int i = 0; i < component.ComponentCount(); ++i)
    if (TComponent* found = FindInTree(*component.Components(i), instanceId)) return found;
  return nullptr;
}

}  // namespace

template <typename F>
bool TApplication::RunInput(TCustomForm* form, TControl* control, TObject* sender, F&& handler) {
  // Returns false before running the handler when the form or control cannot take input. Otherwise
  // it returns the handler's result, or true when the handler threw and HandleException reported
  // it.
  if (!FormTakesInput(*this, form)) return false;
  if (control && !ControlTakesInput(*this, control, form)) return false;
  TFormBusy busy(form);
  try {
    return handler();
  } catch (...) {
    HandleException(sender);
  }
  return true;
}

TComponent* TApplication::FindInputTarget(std::uint64_t instanceId, TCustomForm** form) const {
  // Live controls are tried first. Other components are then sought in the trees of visible,
  // non-destroying forms, in TScreen's form order.
  if (TControl* control = FindControlById(instanceId)) {
    if (form) {
      auto* asForm = dynamic_cast<TCustomForm*>(control);
      *form = asForm ? asForm : control->ParentForm();
    }
    return control;
  }
  const TScreen& screen = Screen();
  for (int i = 0; i < screen.FormCount(); ++i) {
    TCustomForm* f = screen.Forms(i);
    if (!f || f->Destroying() || !f->Visible()) continue;
    if (TComponent* found = FindInTree(*f, instanceId)) {
      if (form) *form = f;
      return found;
    }
  }
  return nullptr;
}

bool TApplication::DispatchInput(const RenderInput& input) {
  TCustomForm* form = nullptr;
  TComponent* target = FindInputTarget(input.TargetId, &form);
  if (!target) return false;
  auto* control = dynamic_cast<TControl*>(target);
  // Menu input applies only to components that are not controls.
  if (input.Kind == TRenderInputKind::Menu) return !control && DispatchMenu(target, form);
  if (!control) return false;
  // Text and focus input are refused when the target is the form itself; close and bounds input
  // are accepted only then.
  const bool isForm = control == form;
  switch (input.Kind) {
    case TRenderInputKind::Key:
      return DispatchKey(form, input.Key, input.Shift);
    case TRenderInputKind::KeyUp:
      return DispatchKeyUp(form, input.Key, input.Shift);
    case TRenderInputKind::Char:
      return DispatchChar(form, input.Char);
    case TRenderInputKind::Click:
      return DispatchClick(control);
    case TRenderInputKind::Text:
      return !isForm && DispatchText(control, input.Utf8Text);
    case TRenderInputKind::Focus:
      return !isForm && DispatchFocus(control);
    case TRenderInputKind::Close:
      return isForm && DispatchClose(form);
    case TRenderInputKind::Page:
      return DispatchPage(control, input.Index);
    case TRenderInputKind::Select:
      return DispatchSelect(control, input.Index, input.Shift);
    case TRenderInputKind::Cell:
      // A double click arrives as ssDouble in the shift state.
      return DispatchCell(control, input.X, input.Y, input.Shift.Contains(ssDouble));
    case TRenderInputKind::CellText:
      return DispatchCellText(control, input.X, input.Y, input.Utf8Text);
    case TRenderInputKind::ItemText:
      return DispatchItemText(control, input.Index, input.Utf8Text);
    case TRenderInputKind::Check: {
      auto* list = dynamic_cast<TCheckListBox*>(control);
      return list && RunInput(list->ParentForm(), control, control, [&] { return list->UserToggleCheck(input.Index); });
    }
    case TRenderInputKind::GridClick:
    case TRenderInputKind::Scroll:
    case TRenderInputKind::ScrollCols:
      return DispatchGrid(control, input);
    case TRenderInputKind::Bounds:
      return isForm && DispatchBounds(form, input.X, input.Y, input.Width, input.Height);
    case TRenderInputKind::Hover:
      return DispatchHover(control, form);
    case TRenderInputKind::Menu:
      break;
  }
  return false;
}

bool TApplication::DispatchKey(TCustomForm* form, Word key, TShiftState shift) {
  return RunInput(form, nullptr, form, [&] {
    TComponentPtr<TCustomForm> f(form);
    TComponentPtr<TWinControl> target(InputTarget(form));
    // With KeyPreview, or no focused control, the form sees the key first. The target is read
    // again after each handler because handlers can move focus or free the form.
    if (form->KeyPreview() || !target) {
      form->KeyDown(key, shift);
      if (key == 0 || !f) return true;
      target = InputTarget(form);
    }
    // Shortcuts are tried before the focused control gets the key.
    if (form->IsShortCut(key, shift) || !f) return true;
    target = InputTarget(form);
    if (target) {
      target->KeyDown(key, shift);
      if (key == 0 || !f) return true;
    }
    if (form->SelectPageForKey(key, shift) || !f) return true;
    // An unconsumed Tab without Ctrl or Alt moves focus, backwards with Shift, unless the focused
    // control claims Tab through WantsKey.
    if (key == VK_TAB && !shift.Contains(ssCtrl) && !shift.Contains(ssAlt) &&
        !(target && target->WantsKey(key, shift)))
      form->SelectNext(target.get(), !shift.Contains(ssShift), true);
    return true;
  });
}

bool TApplication::DispatchKeyUp(TCustomForm* form, Word key, TShiftState shift) {
  return RunInput(form, nullptr, form, [&] {
    TComponentPtr<TCustomForm> f(form);
    TComponentPtr<TWinControl> target(InputTarget(form));
    if (form->KeyPreview() || !target) {
      form->KeyUp(key, shift);
      if (key == 0 || !f) return true;
      target = InputTarget(form);
    }
    if (target) target->KeyUp(key, shift);
    return true;
  });
}

bool TApplication::DispatchChar(TCustomForm* form, char ch) {
  return RunInput(form, nullptr, form, [&] {
    TComponentPtr<TCustomForm> f(form);
    TComponentPtr<TWinControl> target(InputTarget(form));
    if (form->KeyPreview() || !target) {
      form->KeyPress(ch);
      if (ch == 0 || !f) return true;
      target = InputTarget(form);
    }
    if (target) {
      target->KeyPress(ch);
      if (ch == 0 || !f) return true;
    }
    // An unconsumed Enter moves to the next control unless the focused control wants Return, as an
    // editable align-grid cell does.
    if (ch == '\r' && !(target && target->WantsKey(VK_RETURN, TShiftState())))
      form->SelectNext(target.get(), true, true);
    return true;
  });
}

bool TApplication::DispatchClick(TControl* control) {
  // Liveness is checked before ParentForm is called on the control.
  if (!IsLive(control)) return false;
  return RunInput(control->ParentForm(), control, control, [&] {
    control->Click();
    return true;
  });
}

bool TApplication::DispatchText(TControl* control, const std::string& utf8) {
  return RunInput(control->ParentForm(), control, control, [&] {
    // The text comes back in the next change set as the control holds it
    // (what the code page cannot represent included).
    // Text the user entered goes the way typing goes (read-only and length
    // checks, data-aware controls entering edit); other controls take it
    // as their text.
    const AnsiString text = AnsiString::FromUtf8(utf8);
    if (auto* edit = dynamic_cast<TEdit*>(control)) {
      edit->EnterText(text);
    } else if (auto* memo = dynamic_cast<TMemo*>(control)) {
      memo->EnterText(text);
    } else if (auto* combo = dynamic_cast<TComboBox*>(control)) {
      combo->UserEnterText(text);
    } else {
      control->SetText(text);
    }
    return true;
  });
}

bool TApplication::DispatchFocus(TControl* control) {
  auto* win = dynamic_cast<TWinControl*>(control);
  // A control that cannot take focus is refused before RunInput.
  if (!win || !win->CanFocus()) return false;
  TCustomForm* form = control->ParentForm();
  return RunInput(form, control, control, [&] {
    form->SetActiveControl(win);
    return true;
  });
}

bool TApplication::DispatchClose(TCustomForm* form) {
  return RunInput(form, nullptr, form, [&] {
    // Closing runs the form's handlers, which may open dialogs: the request
    // is handled by the loop like the close message of a window.
    PostMessage(form->Handle(), WM_CLOSE);
    return true;
  });
}

bool TApplication::DispatchPage(TControl* control, int index) {
  auto* pages = dynamic_cast<TPageControl*>(control);
  if (!pages) return false;
  return RunInput(pages->ParentForm(), pages, pages, [&] { return pages->UserSelectPage(index); });
}

bool TApplication::DispatchMenu(TComponent* component, TCustomForm* form) {
  // A pop-up menu the renderer opens on its own (a drop-down button's)
  // prepares its items first.
  if (auto* popup = dynamic_cast<TPopupMenu*>(component)) {
    return RunInput(form, nullptr, popup, [&] {
      popup->OnPopup(popup);
      return true;
    });
  }
  // Pop-up menus are handled above, so what remains must be an item.
  auto* item = dynamic_cast<TMenuItem*>(component);
  // An item that is hidden or disabled, or under one that is, is not there
  // to be chosen.
  if (!item || !item->Available()) return false;
  return RunInput(form, nullptr, item, [&] {
    item->Click();
    return true;
  });
}

bool TApplication::DispatchSelect(TControl* control, int index, TShiftState shift) {
  auto* combo = dynamic_cast<TComboBox*>(control);
  auto* list = dynamic_cast<TListBox*>(control);
  auto* group = dynamic_cast<TRadioGroup*>(control);
  auto* alignGrid = dynamic_cast<TStringAlignGrid*>(control);
  auto* view = dynamic_cast<TListView*>(control);
  // Only these five control kinds take Select input.
  if (!combo && !list && !group && !alignGrid && !view) return false;
  return RunInput(control->ParentForm(), control, control, [&] {
    // Each control's own user path refuses what the user could not choose
    // (out of range, read-only data, a grid with no list dropped down).
    if (view) return shift.Contains(ssDouble) ? view->UserDblClickItem(index) : view->UserSelectItem(index, shift);
    if (combo) return combo->UserSelect(index);
    if (list) return list->UserSelect(index, shift);
    if (alignGrid) return alignGrid->UserPick(index);
    return group->UserSelect(index);
  });
}

bool TApplication::DispatchItemText(TControl* control, int index, const std::string& utf8) {
  auto* view = dynamic_cast<TListView*>(control);
  if (!view) return false;
  return RunInput(view->ParentForm(), control, control,
                  [&] { return view->UserEditCaption(index, AnsiString::FromUtf8(utf8)); });
}

bool TApplication::DispatchCell(TControl* control, int col, int row, bool doubleClick) {
  // Held through TComponentPtr because select handlers may free the grid; it is checked again
  // before OnDblClick.
  TComponentPtr<TStringGrid> grid(dynamic_cast<TStringGrid*>(control));
  if (!grid) return false;
  return RunInput(grid->ParentForm(), control, control, [&] {
    // The grid's own user path refuses fixed and out-of-range cells; a
    // double click then goes to the cell it chose.
    const bool wasCurrent = grid->Col() == col && grid->Row() == row;
    // moved is true when the cell was selected or was already current.
    const bool moved = grid->UserSelectCell(col, row) || wasCurrent;
    // A click on the current check box cell of an align grid toggles it.
    if (auto* align = dynamic_cast<TStringAlignGrid*>(grid.get()); align && moved && wasCurrent && !doubleClick &&
                                                                   align->CellEditor(col, row) == ekCheckBox)
      align->UserToggle(col, row);
    // Showing and enabled state are checked again, since selecting may have hidden or disabled the
    // grid.
    if (moved && doubleClick && grid && grid->Showing() && grid->EnabledChain()) grid->OnDblClick(grid.get());
    return moved;
  });
}

bool TApplication::DispatchCellText(TControl* control, int col, int row, const std::string& utf8) {
  auto* grid = dynamic_cast<TStringAlignGrid*>(control);
  if (!grid) return false;
  return RunInput(grid->ParentForm(), grid, grid, [&] {
    // Refused unless a text editor is open on that very cell.
    return grid->UserEditText(col, row, AnsiString::FromUtf8(utf8));
  });
}

bool TApplication::DispatchGrid(TControl* control, const RenderInput& input) {
  auto* grid = dynamic_cast<TDBGrid*>(control);
  if (!grid) return false;
  return RunInput(grid->ParentForm(), grid, grid, [&] {
    // GridClick, Scroll and ScrollCols are honoured only on a TDBGrid.
    if (input.Kind == TRenderInputKind::GridClick) grid->MouseDown(input.X, input.Y, input.Shift);
    else if (input.Kind == TRenderInputKind::Scroll) grid->ScrollTo(input.Index);
    else grid->ScrollColsTo(input.Index);
    return true;
  });
}

bool TApplication::DispatchBounds(TCustomForm* form, int left, int top, int width, int height) {
  if (!form->Visible()) return false;
  // The user's numbers are fitted to the screen: the client area between
  // a small minimum and the screen, the caption bar left where it can be
  // reached (kReach pixels of it inside the screen).
  constexpr int kMinWidth = 120, kMinHeight = 40, kReach = 80;
  const TScreen& screen = Screen();
  // The screen size is raised to at least the minimums, so each std::clamp below has a low bound
  // no greater than its high bound.
  const int screenWidth = std::max(kMinWidth, screen.Width());
  const int screenHeight = std::max(kMinHeight, screen.Height());
  width = std::clamp(width, kMinWidth, screenWidth);
  height = std::clamp(height, kMinHeight, screenHeight);
  left = std::clamp(left, kReach - width, screenWidth - kReach);
  top = std::clamp(top, 0, screenHeight - kMinHeight);
  return RunInput(form, nullptr, form, [&] {
    // The platform lays out Align and Anchors for the new size.
    form->SetBounds(left, top, width, height);
    return true;
  });
}

bool TApplication::DispatchHover(TControl* control, TCustomForm* form) {
  // The mouse passes over every form, a modal one open or not: only the
  // hint follows it.
  if (!IsLive(control) || !form || form->Destroying()) return false;
  try {
    HintMouseMove(control);
  } catch (...) {
    HandleException(control);
  }
  return true;
}

// --- exceptions ---

void TApplication::HandleException(TObject* sender) {
  // Without OnException the exception is shown directly. An exception thrown by the handler is
  // shown, unless it is EAbort, which stays silent.
  auto report = [&](const Exception& e) {
    if (!OnException) {
      ShowException(e);
      return;
    }
    try {
      OnException(sender, e);
    } catch (const EAbort&) {
    } catch (const Exception& inner) {
      ShowException(inner);
    } catch (const std::exception& inner) {
      ShowException(Exception(inner.what()));
    }
  };
  try {
    // Rethrows the exception in flight, so this must be called from inside a catch handler, as
    // every caller here does.
    throw;
  } catch (const EAbort&) {
    // The silent abort.
  } catch (const Exception& e) {
    report(e);
  } catch (const std::exception& e) {
    report(Exception(e.what()));
  } catch (...) {
    report(Exception("Unknown exception"));
  }
}

void TApplication::ShowException(const Exception& e) { ShowMessage(e.Message()); }

AnsiString TApplication::ExeName() const { return ExecutablePath(); }

void TApplication::Beep() {
  // Beeps are counted even when no handler is set.
  ++beeps_;
  if (beepHandler_) beepHandler_();
}

TApplication::TShellHandler TApplication::SetShellHandler(TShellHandler handler) {
  TShellHandler previous = std::move(shellHandler_);
  shellHandler_ = std::move(handler);
  // The previous handler is returned so a caller can put it back.
  return previous;
}

bool TApplication::ShellExecute(TShellVerb verb, const AnsiString& target) {
  // With no handler set, nothing is opened and the result is false.
  return shellHandler_ ? shellHandler_(verb, target) : false;
}

void TApplication::RegisterWindowClass(const AnsiString& className, TCopyDataHandler handler) {
  // Names compare with SameText. Registering a name again replaces its handler, and an empty
  // handler just removes the entry.
  auto it = std::find_if(windowClasses_.begin(), windowClasses_.end(),
                         [&](const auto& entry) { return SameText(entry.first, className); });
  if (it != windowClasses_.end()) windowClasses_.erase(it);
  if (handler) windowClasses_.emplace_back(className, std::move(handler));
}

bool TApplication::SendCopyData(const AnsiString& className, std::uintptr_t dataKind, const AnsiString& text) {
  for (const auto& [name, handler] : windowClasses_)
    if (SameText(name, className)) return handler(dataKind, text);
  return false;
}

// --- TScreen ---

const TClassInfo& TScreen::StaticClass() {
  static const TClassInfo info = TClassBuilder<TScreen>("TScreen", TComponent::StaticClass())
                                     .Integer("Cursor", CursorTypeInfo(), &TScreen::Cursor, &TScreen::SetCursor)
                                     .Build();
  return info;
}

TScreen::TScreen(TComponent* owner) : TComponent(owner) {}

TScreen& Screen() {
  // Never deleted, like the application object.
  static TScreen* const screen = new TScreen(nullptr);
  return *screen;
}

TWinControl* TScreen::ActiveControl() const { return activeForm_ ? activeForm_->ActiveControl() : nullptr; }

TCustomForm* TScreen::Forms(int index) const {
  assert(index >= 0 && index < FormCount());
  return forms_[static_cast<std::size_t>(index)];
}

void TScreen::SetSize(int width, int height) {
  ChangeProperty(width_, width, "Width");
  ChangeProperty(height_, height, "Height");
}

void TScreen::AddForm(TCustomForm* form) { forms_.push_back(form); }

void TScreen::RemoveForm(TCustomForm* form) {
  std::erase(forms_, form);
  if (activeForm_.get() == form) {
    activeForm_ = nullptr;
    // Removing the active form passes activation to another form.
    ActivateForm(nullptr);
  }
}

void TScreen::ActivateForm(TCustomForm* form) {
  if (!form) {
    // The search runs from the newest form back to the oldest, for a visible, non-destroying form
    // other than the current one.
    for (auto it = forms_.rbegin(); it != forms_.rend(); ++it)
      if (*it != activeForm_.get() && (*it)->Visible() && !(*it)->Destroying()) {
        form = *it;
        break;
      }
  }
  if (form == activeForm_.get()) return;
  // previous is held through TComponentPtr so it is not used once freed. Activate runs only if
  // Deactivate's handlers did not activate some other form meanwhile.
  TComponentPtr<TCustomForm> previous = activeForm_;
  activeForm_ = form;
  if (previous && !previous->Destroying()) previous->Deactivate();
  if (form && activeForm_.get() == form) form->Activate();
}

// Saves the current cursor and sets a new one; the destructor puts the saved cursor back.
TScreenCursor::TScreenCursor(TCursor cursor) : saved_(Screen().Cursor()) { Screen().SetCursor(cursor); }

TScreenCursor::~TScreenCursor() { Screen().SetCursor(saved_); }

}  // namespace platform
