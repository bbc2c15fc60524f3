/*
 * Implements the life, showing, modal loop, closing and focus handling of top-level forms, working
 * with the application and screen objects. Creation registers the form with the screen and hides
 * it; AfterConstruction loads resources and runs OnCreate; BeforeDestruction runs OnDestroy once
 * before any delete. Handlers called from here may free the form or a control, so the code keeps
 * TComponentPtr observers and checks them after each handler. ShowModal spins the application's
 * message loop until ModalResult is set, with CloseModal deciding whether the loop may end.
 */
#include "platform/ui/Form.h"

#include <cassert>

#include "platform/ui/Application.h"
#include "platform/component/ClassBuilder.h"
#include "platform/ui/ComCtrls.h"
#include "platform/component/FormResource.h"
#include "platform/ui/Menus.h"

namespace platform {

const TTypeInfo& EnumTypeInfo(TWindowState) {
  static const TTypeInfo t = TTypeInfo::Enumeration("TWindowState", {"wsNormal", "wsMinimized", "wsMaximized"});
  return t;
}

const TClassInfo& TCustomForm::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TCustomForm>("TCustomForm", TWinControl::StaticClass())
          .Boolean("Visible", &TCustomForm::Visible, &TCustomForm::SetVisible)
          .Default(false)
          .Boolean("KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview)
          .Default(false)
          .Reference("ActiveControl", &TCustomForm::ActiveControl, &TCustomForm::SetActiveControl)
          .Enumeration("WindowState", &TCustomForm::WindowState, &TCustomForm::SetWindowState)
          .Default(wsNormal)
          .Integer("ModalResult", &TCustomForm::ModalResult, &TCustomForm::SetModalResult)
          .Integer("ClientWidth", &TCustomForm::ClientWidth, &TCustomForm::SetClientWidth)
          .Integer("ClientHeight", &TCustomForm::ClientHeight, &TCustomForm::SetClientHeight)
          .Event("OnCreate", &TCustomForm::OnCreate)
          .Event("OnDestroy", &TCustomForm::OnDestroy)
          .Event("OnShow", &TCustomForm::OnShow)
          .Event("OnHide", &TCustomForm::OnHide)
          .Event("OnActivate", &TCustomForm::OnActivate)
          .Event("OnDeactivate", &TCustomForm::OnDeactivate)
          .Event("OnClose", &TCustomForm::OnClose)
          .Event("OnCloseQuery", &TCustomForm::OnCloseQuery)
          .Event("OnResize", &TCustomForm::OnResize)
          .Build();
  return info;
}

const TClassInfo& TForm::StaticClass() {
  static const TClassInfo info = TClassBuilder<TForm>("TForm", TCustomForm::StaticClass()).Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TForm);

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner) {
  // The base setter is called directly so the form's own override, with its OnHide and activation,
  // does not run during construction.
  TControl::SetVisible(false);
  SetTabStop(false);
  Screen().AddForm(this);
}

TCustomForm::~TCustomForm() {
  // The controls go before the members they might use.
  BeginDestroy();
  DestroyComponents();
  Application().EndModal(this);
  Screen().RemoveForm(this);
}

void TCustomForm::AfterConstruction() {
  // Guards against running the resource load and OnCreate twice for one form.
  assert(!created_);
  created_ = true;
  InitInheritedComponent(*this, TCustomForm::StaticClass());
  OnCreate(this);
}

void TCustomForm::BeforeDestruction() {
  // BeforeDestruction can be reached both from Free and from other frees, so OnDestroy runs only
  // once.
  if (destroyRun_) return;
  destroyRun_ = true;
  try {
    OnDestroy(this);
  } catch (...) {
    Application().HandleException(this);
  }
  BeginDestroy();
}

void TCustomForm::Free() {
  assert(busy_ == 0 && !modal_);
  BeforeDestruction();
  delete this;
}

void TCustomForm::Release() { Application().PostRelease(this); }

void TCustomForm::SetVisible(bool v) {
  if (v == Visible()) return;
  // While the form is loading or being destroyed only the flag changes; no show, hide or
  // activation events run.
  if (Loading() || Destroying()) {
    TControl::SetVisible(v);
    return;
  }
  // OnShow and OnHide may free the form; the observer becomes null then, and the method returns
  // without touching the freed object.
  TComponentPtr<TCustomForm> self(this);
  if (v) {
    // OnShow runs while the form is still hidden; the focus and activation follow only after the
    // flag is set.
    DoShow();
    if (!self) return;
    TControl::SetVisible(true);
    FocusFirst();
    if (!self) return;
    Screen().ActivateForm(this);
  } else {
    DoHide();
    if (!self) return;
    TControl::SetVisible(false);
    // Hiding the active form leaves the screen with no active form.
    if (Screen().ActiveForm() == this) Screen().ActivateForm(nullptr);
  }
}

void TCustomForm::Show() {
  SetVisible(true);
  // When the form was already visible, SetVisible returned early, so this call is what activates
  // it.
  if (Visible()) Screen().ActivateForm(this);
}

void TCustomForm::Hide() { SetVisible(false); }

bool TCustomForm::Active() const { return Screen().ActiveForm() == this; }

TModalResult TCustomForm::ShowModal() {
  // Raises for a form that is already showing, already modal, or disabled.
  if (Visible() || modal_ || !Enabled()) throw EInvalidOperation("Cannot make a visible window modal");
  TApplication& app = Application();
  // The busy count keeps the application from freeing the form while the nested loop runs.
  TFormBusy busy(this);
  modal_ = true;
  SetModalResult(mrNone);
  app.BeginModal(this);
  // Ends the modal state on every exit from here, including an exception from Show or
  // HandleMessage; it runs after Hide, so the form is hidden while still modal.
  struct EndModal {
    TCustomForm* form;
    ~EndModal() {
      form->modal_ = false;
      Application().EndModal(form);
    }
  } endModal{this};
  Show();
  while (true) {
    // Termination sets mrCancel directly, bypassing SetModalResult, and leaves without asking the
    // form to close.
    if (app.Terminated()) {
      modalResult_ = mrCancel;
      break;
    }
    if (modalResult_ != mrNone) {
      CloseModal();
      // CloseModal clears the result when the close is refused or the action is caNone, and the
      // loop goes on.
      if (modalResult_ != mrNone) break;
    }
    app.HandleMessage();
  }
  const TModalResult result = modalResult_;
  Hide();
  return result;
}

void TCustomForm::CloseModal() {
  TCloseAction action = caNone;
  // A refused query leaves action at caNone. caHide and caMinimize keep the result, so the loop
  // ends and ShowModal hides the form; caFree also posts a release.
  if (CloseQuery()) {
    action = caHide;
    DoClose(action);
  }
  if (action == caNone) SetModalResult(mrNone);
  else if (action == caFree) Release();
}

void TCustomForm::Close() {
  // A modal form only records mrCancel; its loop then runs the close query and OnClose.
  if (modal_) {
    SetModalResult(mrCancel);
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  DoClose(action);
  switch (action) {
    case caNone:
      break;
    case caHide:
      Hide();
      break;
    case caMinimize:
      SetWindowState(wsMinimized);
      break;
    case caFree:
      Hide();
      Release();
      break;
  }
}

bool TCustomForm::CloseQuery() {
  // With no handler the answer stays true; a handler refuses by setting canClose to false.
  bool canClose = true;
  OnCloseQuery(this, canClose);
  return canClose;
}

void TCustomForm::SetActiveControl(TWinControl* control) {
  if (control == activeControl_.get()) return;
  assert(!control || (control != this && control->ParentForm() == this));
  // Before the form shows, the control is only remembered, without the CanFocus check or enter and
  // exit events.
  if (!Visible() || Loading()) {
    activeControl_ = control;
    MarkChanged("ActiveControl");
    return;
  }
  if (control && !control->CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  // Observers, because OnExit or OnEnter may free either control.
  TComponentPtr<TWinControl> previous = activeControl_;
  TComponentPtr<TWinControl> next(control);
  // OnExit already sees the control the focus goes to.
  activeControl_ = control;
  MarkChanged("ActiveControl");
  if (previous) previous->DoExit();
  // OnEnter runs only if OnExit did not move the focus somewhere else.
  if (next && activeControl_.get() == next.get()) next->DoEnter();
}

void TCustomForm::SelectNext(TWinControl* current, bool goForward, bool checkTabStop) {
  if (TWinControl* next = FindNextControl(current, goForward, checkTabStop)) SetActiveControl(next);
}

void TCustomForm::FocusFirst() {
  TWinControl* target = activeControl_.get();
  if (!target || !target->CanFocus()) target = FindNextControl(nullptr, true, true);
  // Cleared first so that SetActiveControl does not return early for the remembered control and
  // runs no OnExit for it, only OnEnter.
  activeControl_ = nullptr;
  if (target) SetActiveControl(target);
}

void TCustomForm::SetModalResult(TModalResult v) {
  ChangeProperty(modalResult_, v, "ModalResult");
  // The wake-up lets the nested loop in ShowModal get past HandleMessage and see the new result.
  if (modal_ && v != mrNone) Application().WakeUp();
}

bool TCustomForm::IsShortCut(Word& key, TShiftState shift) {
  // A key of 0 was already consumed.
  if (key == 0) return false;
  // The focused control's own pop-up menu first, then its parents' (the
  // menu nearest the focus wins), then the form's menus.
  for (TControl* c = activeControl_.get(); c && c != this; c = c->Parent()) {
    TPopupMenu* menu = c->PopupMenu();
    if (menu && menu->IsShortCut(key, shift)) {
      key = 0;
      return true;
    }
  }
  return DispatchMenuShortCut(*this, key, shift);
}

bool TCustomForm::SelectPageForKey(Word& key, TShiftState shift) {
  // Only Ctrl without Alt qualifies. Shift reverses Tab, but with PageDown or PageUp it
  // disqualifies the key: Ctrl+Shift+Tab goes back, Ctrl+Shift+PageDown returns false.
  if (!shift.Contains(ssCtrl) || shift.Contains(ssAlt)) return false;
  bool goForward;
  if (key == VK_TAB) goForward = !shift.Contains(ssShift);
  else if ((key == VK_NEXT || key == VK_PRIOR) && !shift.Contains(ssShift)) goForward = key == VK_NEXT;
  else return false;
  // The page control nearest the focus: the focused one, or the one whose
  // page holds the focused control.
  for (TControl* c = activeControl_.get(); c && c != this; c = c->Parent()) {
    if (auto* pages = dynamic_cast<TPageControl*>(c)) {
      key = 0;
      pages->SelectNextPage(goForward);
      return true;
    }
  }
  return false;
}

void TCustomForm::Resize() {
  TWinControl::Resize();
  OnResize(this);
}

void TCustomForm::WndProc(TMessage& message) {
  if (message.Msg == WM_CLOSE) Close();
}

void TCustomForm::Notification(TComponent* component, TOperation operation) {
  TWinControl::Notification(component, operation);
}

}  // namespace platform
