/*
 * Implements TKvForm's construction, its code-page and value conversion through the owned
 * converter, and its language loading through the owned language controller. The converter
 * accessors fall back to "936", mode 0 or the unchanged value when the converter pointer is null.
 * Language calls do nothing without the controller. LanguageClassChain turns the runtime class
 * chain into the list of language sections that LoadLanguage and LoadOwnLanguage hand to the
 * controller. FormCreate runs PrepareOwnedComponents over the form's own components, and FormShow
 * translates at most once, guarded by shownTranslated_.
 */
#include "forms/KvForm.h"

#include "controls/KvcEdit.h"
#include "lang/CodeConverter.h"
#include "lang/LanguageController.h"
#include "platform/ui/Buttons.h"
#include "platform/component/ClassBuilder.h"
#include "platform/component/FormResource.h"
#include "platform/component/PropertyAccess.h"
#include "platform/ui/ToolBar.h"

namespace kv {

using platform::AnsiString;
using platform::Variant;

// The class info is built once, on the first call, from the static local. It registers FormCreate
// and FormShow as published handlers so the form resource can connect them.
const platform::TClassInfo& TKvForm::StaticClass() {
  static const platform::TClassInfo info = platform::TClassBuilder<TKvForm>("TKvForm", platform::TForm::StaticClass())
                                               .PUBLISHED_HANDLER(TKvForm, FormCreate)
                                               .PUBLISHED_HANDLER(TKvForm, FormShow)
                                               .Build();
  return info;
}
PLATFORM_FORM_RESOURCE(TKvForm);

// The converter and the language controller are created with the form as their owner, under the
// names the header gives them.
TKvForm::TKvForm(platform::TComponent* owner) : platform::TForm(owner) {
  KvConverter = new TCodeConverter(this);
  KvConverter->SetName("KvConverter");
  LangController = new TKvLangController(this);
  LangController->SetName("LangController");
}

TKvForm::~TKvForm() = default;

AnsiString TKvForm::UICodePage() const { return KvConverter ? KvConverter->UICodePage() : AnsiString("936"); }
AnsiString TKvForm::SysCodePage() const { return KvConverter ? KvConverter->SysCodePage() : AnsiString("936"); }
int TKvForm::UIMode() const { return KvConverter ? KvConverter->UIMode() : 0; }

Variant TKvForm::ConvertForStorage(const Variant& value) const {
  return KvConverter ? KvConverter->FromUI(value) : value;
}

Variant TKvForm::ConvertForDisplay(const Variant& value) const {
  return KvConverter ? KvConverter->ToUI(value) : value;
}

// Walks from cls through its parents and inserts each name at the front, so the result reads
// oldest first. Example: for C derived from B, B from A, and A from a platform form, the result
// with ancestors is A, B, C. With stopBelow naming A it is B, C, and without ancestors it is only
// C. An instance of a platform class itself gives an empty list.
std::vector<AnsiString> LanguageClassChain(const platform::TClassInfo& cls, bool withAncestors,
                                           const char* stopBelow) {
  std::vector<AnsiString> names;
  const platform::TLibModule* platformModule = platform::TForm::StaticClass().Module();
  for (const platform::TClassInfo* c = &cls; c; c = c->Parent()) {
    if (c->Module() == platformModule) break;
    if (stopBelow && platform::SameText(c->Name(), stopBelow)) break;
    names.insert(names.begin(), c->Name());
    if (!withAncestors) break;
  }
  return names;
}

void TKvForm::LoadLanguage(platform::TComponent* object, bool withAncestors) {
  if (!object || !LangController) return;
  LangController->TranslateClasses(object, LanguageClassChain(object->ClassType(), withAncestors));
}

void TKvForm::LoadOwnLanguage(platform::TComponent* object, bool withAncestors) {
  if (!object || !LangController) return;
  LangController->TranslateClasses(object, LanguageClassChain(object->ClassType(), withAncestors, "TKvForm"));
}

// The default is converted before it reaches the controller, so a missing key returns the
// converted default. Without a controller, that same converted default is returned.
AnsiString TKvForm::LangText(const AnsiString& section, const AnsiString& key, const AnsiString& def,
                             bool forDisplay) {
  const AnsiString fallback = forDisplay && KvConverter ? KvConverter->ToUI(def) : def;
  if (!LangController) return fallback;
  return LangController->LangResourceString(section, key, fallback);
}

// A second try is made only when the first fails and trimming actually changes the text, so an
// already-trimmed value that cannot be set fails once without a retry.
bool SetPropertyByPath(platform::TPersistent& root, const AnsiString& path, const AnsiString& value) {
  if (platform::SetPropValueByPath(root, path, value, true)) return true;
  // An integer or set property takes the text trimmed.
  const AnsiString trimmed = platform::Trim(value);
  return trimmed != value && platform::SetPropValueByPath(root, path, trimmed, true);
}

// Only the components root owns directly are visited; components owned by those are not.
void ClearImeNames(platform::TComponent& root) {
  for (int i = 0; i < root.ComponentCount(); ++i) {
    platform::TComponent* c = root.Components(i);
    if (platform::IsPublishedProp(*c, "ImeName")) platform::SetPropValue(*c, "ImeName", "", true);
  }
}

namespace {

// Only a button carrying exactly one glyph gets a generated disabled picture. For a button edit,
// the picture goes to its F2 button when it has one.
void GiveDisabledPicture(platform::TComponent* c) {
  if (auto* speed = dynamic_cast<platform::TSpeedButton*>(c)) {
    if (speed->NumGlyphs() == 1) speed->MakeDisabledGlyph();
  } else if (auto* bit = dynamic_cast<platform::TBitBtn*>(c)) {
    if (bit->NumGlyphs() == 1) bit->MakeDisabledGlyph();
  } else if (auto* edit = dynamic_cast<TKvBtnDBEdit*>(c)) {
    if (TGSpeedButton* button = edit->F2Button(); button && button->NumGlyphs() == 1) button->MakeDisabledGlyph();
  }
}

}  // namespace

// English is an exact match with "437"; any other code page leaves fonts alone. The font settings
// go through SetPropertyByPath, so a component whose font cannot take them keeps its font without
// an error being raised.
void PrepareOwnedComponents(platform::TComponent& root, const AnsiString& uiCodePage) {
  const bool english = uiCodePage == "437";
  for (int i = 0; i < root.ComponentCount(); ++i) {
    platform::TComponent* c = root.Components(i);
    if (platform::IsPublishedProp(*c, "ImeName")) platform::SetPropValue(*c, "ImeName", "", true);
    if (english && platform::IsPublishedProp(*c, "Font")) {
      SetPropertyByPath(*c, "Font.Charset", "134");
      SetPropertyByPath(*c, "Font.Name", "Tahoma");
    }
    GiveDisabledPicture(c);
  }
}

// Uses the code page the converter reports at create time.
void TKvForm::FormCreate(platform::TObject* sender) { PrepareOwnedComponents(*this, UICodePage()); }

// shownTranslated_ is set before loading, so a later show does not translate again, even when this
// load raised. Clearing TranslateOnShow before the first show skips translation entirely.
void TKvForm::FormShow(platform::TObject* sender) {
  if (!TranslateOnShow || shownTranslated_) return;
  shownTranslated_ = true;
  LoadLanguage(this, true);
}

}  // namespace kv
