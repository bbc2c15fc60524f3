/*
 * Builds and registers the runtime class information for the UI test components, and implements
 * the few behaviours the tests observe. Each StaticClass creates its TClassInfo once, in a
 * function-local static. Each chains to its parent's StaticClass, so published properties,
 * defaults, events and handlers carry down the hierarchy. TTestSource holds back an Active change
 * made during loading until Loaded runs. TTestControl follows its source through free
 * notifications, so the pointer is cleared when the source is destroyed. Every published form
 * handler writes "handler(sender name)" to Calls, and the tests compare that list.
 */
#include "UiTestComponents.h"

#include "platform/component/ClassBuilder.h"
#include "platform/component/FormResource.h"

namespace platform::uitest {

// Each type-info function builds its table on the first call and returns the same static object on
// every later call. The names are listed in the same order as the enumerators are declared.
const TTypeInfo& EnumTypeInfo(TTestAlign) {
  static const TTypeInfo t = TTypeInfo::Enumeration("TTestAlign", {"talNone", "talTop", "talBottom", "talClient"});
  return t;
}

const TTypeInfo& EnumTypeInfo(TTestAnchorKind) {
  static const TTypeInfo t = TTypeInfo::Enumeration("TTestAnchorKind", {"takLeft", "takTop", "takRight", "takBottom"});
  return t;
}

const TTypeInfo& SetTypeInfo(TTestAnchors) {
  // The set's type info is built on the anchor-kind enumeration, so its members carry those four
  // names.
  static const TTypeInfo t = TTypeInfo::Set("TTestAnchors", EnumTypeInfo(TTestAnchorKind{}));
  return t;
}

// --- TTestSource ---

const TClassInfo& TTestSource::StaticClass() {
  // A Default call applies to the property declared just before it. Default(false) matches the
  // starting value of active_.
  static const TClassInfo info = TClassBuilder<TTestSource>("TTestSource", TComponent::StaticClass())
                                     .Boolean("Active", &TTestSource::Active, &TTestSource::SetActive)
                                     .Default(false)
                                     .Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TTestSource);

void TTestSource::SetActive(bool on) {
  // While loading, the requested value is only remembered and the real field is left alone. Loaded
  // replays the request.
  if (Loading()) {
    activeRequested_ = on;
    return;
  }
  // activations_ grows only when ChangeProperty returns true and the new value is on. Switching
  // off never counts.
  if (ChangeProperty(active_, on, "Active") && on) ++activations_;
}

void TTestSource::Loaded() {
  // The request is replayed after the base Loaded has run. If Loading() still reported true at
  // that point, SetActive would store the request again instead of applying it.
  TComponent::Loaded();
  ++loadedCalls_;
  if (activeRequested_) SetActive(true);
}

// --- TTestControl ---

const TClassInfo& TTestControl::StaticClass() {
  // Width, Visible and Color declare defaults that match the field initializers in the header.
  // Color and Cursor also pass their own type info next to the accessors. Handle has a null
  // setter, which makes it read-only.
  static const TClassInfo info =
      TClassBuilder<TTestControl>("TTestControl", TComponent::StaticClass())
          .Integer("Left", &TTestControl::Left, &TTestControl::SetLeft)
          .Integer("Top", &TTestControl::Top, &TTestControl::SetTop)
          .Integer("Width", &TTestControl::Width, &TTestControl::SetWidth)
          .Default(75)
          .String("Caption", &TTestControl::Caption, &TTestControl::SetCaption)
          .Boolean("Visible", &TTestControl::Visible, &TTestControl::SetVisible)
          .Default(true)
          .Integer("Color", ColorTypeInfo(), &TTestControl::Color, &TTestControl::SetColor)
          .Default(clBtnFace)
          .Integer("Cursor", CursorTypeInfo(), &TTestControl::Cursor, &TTestControl::SetCursor)
          .Enumeration("Align", &TTestControl::Align, &TTestControl::SetAlign)
          .Set("Anchors", &TTestControl::Anchors, &TTestControl::SetAnchors)
          .Char("PasswordChar", &TTestControl::PasswordChar, &TTestControl::SetPasswordChar)
          .Float("Ratio", &TTestControl::Ratio, &TTestControl::SetRatio)
          .Object("Font", &TTestControl::Font, &TTestControl::SetFont)
          .Reference("Source", &TTestControl::Source, &TTestControl::SetSource)
          .Integer("Handle", &TTestControl::Handle, nullptr)
          .Event("OnClick", &TTestControl::OnClick)
          .Event("OnKeyDown", &TTestControl::OnKeyDown)
          .Event("OnKeyPress", &TTestControl::OnKeyPress)
          .Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TTestControl);

// font_ is created here, so it is never null afterwards; Font and SetFont use it without a check.
TTestControl::TTestControl(TComponent* owner) : TComponent(owner), font_(std::make_unique<TFont>()) {
  font_->SetOwnerProperty(this, "Font");
}

// Clearing the source unregisters this control from the source's free-notification list. A source
// that outlives the control then has no pointer to the destroyed control.
TTestControl::~TTestControl() { SetSource(nullptr); }

void TTestControl::SetSource(TTestSource* source) {
  // When the same pointer is passed again, the method returns early: no remove/add pair, and no
  // change is marked.
  if (source == source_) return;
  // The old source stops notifying this control before the pointer changes, and the new source
  // registers it. At most one source holds this control at a time.
  if (source_) source_->RemoveFreeNotification(this);
  source_ = source;
  if (source_) source_->FreeNotification(this);
  MarkChanged("Source");
}

void TTestControl::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // The base Notification runs first. When the referenced source is being removed, only the
  // pointer is cleared. RemoveFreeNotification is not called on an object that is going away.
  if (operation == opRemove && component == source_) source_ = nullptr;
}

void TTestControl::Loaded() {
  TComponent::Loaded();
  // Counts calls to Loaded, so a test can check that loading ends exactly once per control.
  ++loadedCalls_;
}

// --- memo, combo, list view ---

const TClassInfo& TTestMemo::StaticClass() {
  static const TClassInfo info = TClassBuilder<TTestMemo>("TTestMemo", TTestControl::StaticClass())
                                     .Strings("Lines", &TTestMemo::Lines)
                                     .Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TTestMemo);

const TClassInfo& TTestCombo::StaticClass() {
  static const TClassInfo info = TClassBuilder<TTestCombo>("TTestCombo", TTestControl::StaticClass())
                                     .Strings("Items", &TTestCombo::Items)
                                     .Integer("ItemIndex", &TTestCombo::ItemIndex, &TTestCombo::SetItemIndex)
                                     .Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TTestCombo);

const TClassInfo& TTestColumn::StaticClass() {
  static const TClassInfo info = TClassBuilder<TTestColumn>("TTestColumn", TCollectionItem::StaticClass())
                                     .String("Caption", &TTestColumn::Caption, &TTestColumn::SetCaption)
                                     .Integer("Width", &TTestColumn::Width, &TTestColumn::SetWidth)
                                     .Build();
  return info;
}

// A TTestColumn source is copied through the setters, so each copied field is reported like an
// edit. Any other source goes to the base Assign.
void TTestColumn::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TTestColumn*>(&source);
  if (!other) {
    TCollectionItem::Assign(source);
    return;
  }
  SetCaption(other->caption_);
  SetWidth(other->width_);
}

const TClassInfo& TTestListView::StaticClass() {
  static const TClassInfo info = TClassBuilder<TTestListView>("TTestListView", TTestControl::StaticClass())
                                     .Object("Columns", &TTestListView::Columns)
                                     .Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TTestListView);

// The member initializer has already created columns_ when this body runs, so it can be linked to
// the "Columns" property here.
TTestListView::TTestListView(TComponent* owner) : TTestControl(owner) { columns_->SetOwnerProperty(this, "Columns"); }

// --- forms ---

const TClassInfo& TTestForm::StaticClass() {
  // The PUBLISHED_HANDLER entries make the handler methods reachable by name, so form resources
  // can wire events to them. TTestDerivedForm adds btnHelpClick on top of this list.
  static const TClassInfo info = TClassBuilder<TTestForm>("TTestForm", TComponent::StaticClass())
                                     .String("Caption", &TTestForm::Caption, &TTestForm::SetCaption)
                                     .Integer("Color", ColorTypeInfo(), &TTestForm::Color, &TTestForm::SetColor)
                                     .Object("Font", &TTestForm::Font, &TTestForm::SetFont)
                                     .Event("OnShow", &TTestForm::OnShow)
                                     .Event("OnClose", &TTestForm::OnClose)
                                     .Event("OnCloseQuery", &TTestForm::OnCloseQuery)
                                     .Event("OnKeyDown", &TTestForm::OnKeyDown)
                                     .PUBLISHED_HANDLER(TTestForm, FormShow)
                                     .PUBLISHED_HANDLER(TTestForm, FormClose)
                                     .PUBLISHED_HANDLER(TTestForm, btnOKClick)
                                     .PUBLISHED_HANDLER(TTestForm, btnCancelClick)
                                     .PUBLISHED_HANDLER(TTestForm, edNameKeyDown)
                                     .Build();
  return info;
}

TTestForm::TTestForm(TComponent* owner) : TComponent(owner), font_(std::make_unique<TFont>()) {
  font_->SetOwnerProperty(this, "Font");
}

TTestForm::~TTestForm() {
  // The controls go before the members they might use.
  BeginDestroy();
  // DestroyComponents frees the owned controls inside the destructor body. Members such as font_
  // are destroyed only after the body ends, so controls still find them while they are being torn
  // down.
  DestroyComponents();
}

void TTestForm::Record(const char* handler, TObject* sender) {
  // A sender that is not a TComponent, including a null sender, is recorded as "?". For a button
  // named btnOK, a click is recorded as "btnOKClick(btnOK)".
  const auto* component = dynamic_cast<const TComponent*>(sender);
  Calls.push_back(std::string(handler) + "(" + (component ? component->Name().Bytes() : std::string("?")) + ")");
}

void TTestForm::FormShow(TObject* sender) { Record("FormShow", sender); }
void TTestForm::FormClose(TObject* sender, TCloseAction& action) {
  Record("FormClose", sender);
  // The action is overwritten whatever value the caller passed in, so the caller sees caFree after
  // this handler.
  action = caFree;
}
void TTestForm::btnOKClick(TObject* sender) { Record("btnOKClick", sender); }
void TTestForm::btnCancelClick(TObject* sender) { Record("btnCancelClick", sender); }
void TTestForm::edNameKeyDown(TObject* sender, Word& key, TShiftState shift) {
  Record("edNameKeyDown", sender);
  // If Shift, Ctrl or any other shift state is held, the key value is left unchanged.
  if (key == 13 && shift.Empty()) key = 0;  // consumes a plain Enter
}

void TTestForm::Loaded() {
  TComponent::Loaded();
  ++loadedCalls_;
}

const TClassInfo& TTestBaseForm::StaticClass() {
  // Adds nothing to TTestForm's class info. It is a separate class so that PLATFORM_FORM_RESOURCE
  // can attach a resource to it.
  static const TClassInfo info = TClassBuilder<TTestBaseForm>("TTestBaseForm", TTestForm::StaticClass()).Build();
  return info;
}
PLATFORM_FORM_RESOURCE(TTestBaseForm);

const TClassInfo& TTestDerivedForm::StaticClass() {
  // Chains to TTestBaseForm, so the derived form inherits every handler published there and adds
  // btnHelpClick.
  static const TClassInfo info = TClassBuilder<TTestDerivedForm>("TTestDerivedForm", TTestBaseForm::StaticClass())
                                     .PUBLISHED_HANDLER(TTestDerivedForm, btnHelpClick)
                                     .Build();
  return info;
}
PLATFORM_FORM_RESOURCE(TTestDerivedForm);

// Uses the protected Record, so its entries sit in the same Calls list as the inherited handlers'
// entries.
void TTestDerivedForm::btnHelpClick(TObject* sender) { Record("btnHelpClick", sender); }

const TClassInfo& TTestPlainForm::StaticClass() {
  // Adds nothing to TTestForm's class info. In this file it gets neither a form resource nor a
  // class registration macro.
  static const TClassInfo info = TClassBuilder<TTestPlainForm>("TTestPlainForm", TTestForm::StaticClass()).Build();
  return info;
}

}  // namespace platform::uitest
