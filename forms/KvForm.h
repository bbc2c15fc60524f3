// TKvForm: the root of every window of the system.
//
// Adds to the platform form the language translation of its texts
// (TKvLangController: one language file per class of the form's chain),
// the code-page conversion of its texts and values (TCodeConverter), the
// English-interface font rule and generated disabled pictures for buttons
// that carry a single picture.
//
// Create (FormCreate, wired by the form's resource): for every owned
// component, "ImeName" is cleared where the component has one; on an
// English user interface (code page "437") every "Font" gets the character
// set 134 and the name "Tahoma"; speed buttons, bit buttons and the
// buttons of button edits with a single picture get the platform's
// generated disabled picture beside it. Show (FormShow) translates the
// form once when TranslateOnShow is set.
#pragma once

#include <vector>

#include "platform/core/AnsiString.h"
#include "platform/core/Variant.h"
#include "platform/component/ClassInfo.h"
#include "platform/ui/Form.h"

namespace kv {

class TCodeConverter;
class TKvLangController;

class TKvForm : public platform::TForm {
  PLATFORM_CLASS(TKvForm)

 public:
  explicit TKvForm(platform::TComponent* owner);
  ~TKvForm() override;

  // Owned by the form, named "KvConverter" and "LangController".
  TCodeConverter* KvConverter = nullptr;
  TKvLangController* LangController = nullptr;
  bool Translated = false;       // the form's texts were converted once
  bool TranslateOnShow = true;   // translate when first shown

  // Translates object with the language file of each class of its chain
  // that has one, oldest first: the classes from the object's class up to
  // (not including) the platform's classes, or only its own class when
  // withAncestors is false.
  virtual void LoadLanguage(platform::TComponent* object, bool withAncestors);
  // The same, with the walk stopping below TKvForm.
  virtual void LoadOwnLanguage(platform::TComponent* object, bool withAncestors);

  // A text of the language file of section (a class name) by key; def when
  // there is none. forDisplay converts it for the user interface first.
  platform::AnsiString LangText(const platform::AnsiString& section, const platform::AnsiString& key,
                                const platform::AnsiString& def, bool forDisplay = false);

  // The user interface's code page ("936", "950" or "437") and conversion
  // mode, from the converter.
  platform::AnsiString UICodePage() const;
  platform::AnsiString SysCodePage() const;
  int UIMode() const;

  // Values between the display and storage (KvConverter's FromUI / ToUI).
  platform::Variant ConvertForStorage(const platform::Variant& value) const;
  platform::Variant ConvertForDisplay(const platform::Variant& value) const;

  // Published handlers.
  virtual void FormCreate(platform::TObject* sender);
  // Translates the form the first time it is shown, when TranslateOnShow
  // is set.
  virtual void FormShow(platform::TObject* sender);

 private:
  bool shownTranslated_ = false;
};

// The class names whose language files translate an instance of cls,
// oldest first: the chain from cls up to the first class of the platform's
// own library (not included), stopping also below a class named stopBelow
// when given; only cls itself when withAncestors is false.
std::vector<platform::AnsiString> LanguageClassChain(const platform::TClassInfo& cls, bool withAncestors,
                                                     const char* stopBelow = nullptr);

// Sets a property by its dotted path ("Font.Charset"); an enumeration may
// be given by its identifier; a text for an integer or set property is
// trimmed first. False (and nothing raised) when it cannot be set.
bool SetPropertyByPath(platform::TPersistent& root, const platform::AnsiString& path,
                       const platform::AnsiString& value);

// The create step of TKvForm for the components owned by root.
void PrepareOwnedComponents(platform::TComponent& root, const platform::AnsiString& uiCodePage);
// Clears "ImeName" of every owned component that has one.
void ClearImeNames(platform::TComponent& root);

}  // namespace kv
