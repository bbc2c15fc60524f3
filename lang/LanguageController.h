// Language files and the language controller.
//
// The user interface is written in simplified Chinese; other languages come
// from language files: one XML file per class ("TfrmBase.Lng"), in one
// folder per language under the installation's "MultiLanguage" folder. A
// file serves two purposes:
//
// - Form translation: the document element stands for the form or data
//   module itself, and the first element anywhere whose tag is a
//   component's Name stands for that component; each attribute is one
//   property assignment, the attribute name a property path
//   ("Caption", "Font.Name", "Items_3", "Columns_1.Caption", "Items_2.Text"),
//   the value the new value as text. Names, properties and indexes the
//   file has but the component does not are skipped; so is a value that does
//   not convert. Combo boxes keep their selected index.
// - Language strings: the first element whose tag is the key holds the text
//   in its attribute "Msg" (several lines are written with character
//   references, since a parser turns literal line breaks in attribute values
//   into blanks).
//
// A form or data module is translated with the files of its class and of
// every ancestor class, the most basic first, so later files override
// earlier ones (TranslateClasses).
//
// Texts from a file are narrowed in the user interface's code page (936 for
// CHS, 950 for CHT, the process's otherwise), the encoding a converted form
// shows (CodeConverter.h).
//
// Everything here runs on the user-interface thread.
#pragma once

#include <memory>
#include <vector>

#include "lang/DesignType.h"
#include "platform/core/AnsiString.h"
#include "platform/core/Exceptions.h"
#include "platform/core/StringList.h"
#include "platform/core/Xml.h"
#include "platform/component/Component.h"
#include "platform/component/Event.h"

namespace kv {

class LanguageControllerError : public platform::Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "LanguageControllerError"; }
};

// (Sender, xComponent: the component, xComponentNode: its element)
using TLoadComponentEvent =
    platform::TEvent<"TLoadComponentEvent", platform::TObject*, platform::TComponent*, platform::XmlNode>;

// The language code of a user-interface code page: "936" CHS, "950" CHT,
// "437" ENG; empty for any other.
platform::AnsiString LanguageCodeOf(const platform::AnsiString& codePage);

// The language folder of the design type: the installation folder
// (ClientPath, or ServerPath with dtServer) + "MultiLanguage\" + the code of
// the configured UICodePage + "\". Empty when the code page has no language
// or the folder does not exist, so a bare file name is then looked for in
// the current directory.
platform::AnsiString LanguageFolder(TDesignType designType);

// The text of key in the language file of section (language folder +
// section + ".Lng"), in the user interface's code page (936 for CHS, 950
// for CHT, else the process's); defaultText when there is no file, no such element or
// no Msg attribute, or the file cannot be read or parsed. The file is read
// afresh on every call.
platform::AnsiString LangResourceString(TDesignType designType, const platform::AnsiString& section,
                                        const platform::AnsiString& key, const platform::AnsiString& defaultText);

// How one component is read from its element.
class ILangRead {
 public:
  virtual ~ILangRead() = default;
  virtual platform::TComponent* GetComponent() const = 0;
  virtual platform::XmlNode GetComponentNode() const = 0;
  virtual void SetComponent(platform::TComponent* component) = 0;
  virtual void SetComponentNode(const platform::XmlNode& node) = 0;
  // The code page attribute values are narrowed in (0: the process's).
  virtual void SetTextCodePage(unsigned codePage) = 0;
  // Applies one attribute of the element (by position or by name); a path
  // that cannot be walked or a value that does not convert assigns nothing.
  virtual void ReadProperty(int index) = 0;
  virtual void ReadProperty(const platform::AnsiString& name) = 0;
  // Applies every attribute in document order.
  virtual void ReadProperties() = 0;
};

// Plain components.
class TComponentRead : public ILangRead {
 public:
  platform::TComponent* GetComponent() const override { return component_; }
  platform::XmlNode GetComponentNode() const override { return node_; }
  void SetComponent(platform::TComponent* component) override { component_ = component; }
  void SetComponentNode(const platform::XmlNode& node) override { node_ = node; }
  void SetTextCodePage(unsigned codePage) override { textCodePage_ = codePage; }
  void ReadProperty(int index) override;
  void ReadProperty(const platform::AnsiString& name) override;
  void ReadProperties() override;

 protected:
  void Apply(const platform::XmlNode& attribute);

  platform::TComponent* component_ = nullptr;
  platform::XmlNode node_;
  unsigned textCodePage_ = 0;
};

// Combo boxes: the selected index survives the whole element.
class TCustomComboBoxRead : public TComponentRead {
 public:
  void ReadProperties() override;
};

// Data-aware combo boxes: the same.
class TwwDBCustomComboBoxRead : public TCustomComboBoxRead {};

class TReaderFactory {
 public:
  // The reader for the component's class.
  static std::unique_ptr<ILangRead> CreateReader(platform::TComponent* component);
};

// Applies a loaded document to components.
class TLangReader {
 public:
  // The document must outlive the reader. Attribute values are narrowed in
  // textCodePage (0: the process code page).
  TLangReader(const platform::XmlDocument& document, const platform::TStringList& excludeControls,
              TLoadComponentEvent beforeLoad, TLoadComponentEvent afterLoad, platform::TObject* sender,
              unsigned textCodePage = 0);

  // Translates component and everything it owns, recursively: component,
  // when it is a form or data module, takes the document element's
  // attributes; it and every component it owns, when named and not
  // excluded, the attributes of the element of that name.
  void Translate(platform::TComponent* component);
  // Whether a component name is in the exclusion list (trimmed, ASCII case
  // ignored).
  bool Excluded(const platform::AnsiString& name) const;

 private:
  void Load(platform::TComponent* component, const platform::XmlNode& node);
  void Translate(platform::TComponent* component, bool root);

  const platform::XmlDocument& document_;
  std::vector<platform::AnsiString> excluded_;
  TLoadComponentEvent beforeLoad_;
  TLoadComponentEvent afterLoad_;
  platform::TObject* sender_;
  unsigned textCodePage_;
};

// The language controller: one language file at a time, selected by its
// package name (a class or section name).
class TLanguageController : public platform::TComponent {
  PLATFORM_CLASS(TLanguageController)

 public:
  explicit TLanguageController(platform::TComponent* owner);
  ~TLanguageController() override;

  // True while a document with a document element is loaded. Setting it
  // loads or unloads; while the component is read from a resource the
  // request waits until loading ends. Loading raises
  // LanguageControllerError: "Cannot Find File %s!" without a file name,
  // the parser's reason for a file that is missing or not well-formed.
  bool Active() const;
  void SetActive(bool active);

  // Selects the file language folder + name + ".Lng"; when the path
  // changes, the inline text is forgotten and the controller unloaded.
  const platform::AnsiString& LangPackageName() const { return packageName_; }
  void SetLangPackageName(const platform::AnsiString& name);
  TDesignType DesignType() const { return designType_; }
  void SetDesignType(TDesignType designType);
  // Component names never translated.
  platform::TStringList* ExcludeControls() const { return excludeControls_.get(); }
  void SetExcludeControls(const platform::TStringList& names);

  // The selected file, and whether it exists.
  const platform::AnsiString& FileName() const { return fileName_; }
  bool LanguageFileExists() const;
  // An XML text loaded instead of the file while it is not empty.
  const platform::AnsiString& XmlText() const { return xmlText_; }
  void SetXmlText(const platform::AnsiString& text) { xmlText_ = text; }
  // The loaded document (empty while inactive).
  const platform::XmlDocument& Document() const { return *document_; }

  // The reader of the loaded document; raises LanguageControllerError "No
  // active LanguageController!" while inactive.
  TLangReader& Reader();
  // Applies the loaded document to component and everything it owns.
  void Translate(platform::TComponent* component);
  void ApplyTo(platform::TComponent& component) { Translate(&component); }
  // For each class name (the most basic first): selects its file and, when
  // it exists, activates the controller and translates component. The
  // controller stays on the last existing file. Raises what activating
  // raises (a file that is not well-formed).
  void TranslateClasses(platform::TComponent* component, const std::vector<platform::AnsiString>& classNames);

  // The language string of section and key, with the controller's design
  // type.
  platform::AnsiString LangResourceString(const platform::AnsiString& section, const platform::AnsiString& key,
                                          const platform::AnsiString& defaultText) const;

  platform::TNotifyEvent AfterClose;
  platform::TNotifyEvent AfterOpen;
  platform::TNotifyEvent BeforeClose;
  platform::TNotifyEvent BeforeOpen;
  TLoadComponentEvent AfterLoadComponent;
  TLoadComponentEvent BeforeLoadComponent;

 protected:
  void Loaded() override;

 private:
  void Open();
  void Close();
  void SelectFile();

  platform::AnsiString packageName_;
  platform::AnsiString fileName_;
  platform::AnsiString xmlText_;
  TDesignType designType_ = dtClient;
  std::unique_ptr<platform::TStringList> excludeControls_;
  std::unique_ptr<platform::XmlDocument> document_;
  std::unique_ptr<TLangReader> reader_;
  bool activePending_ = false;
};

// The framework's controller: the published class forms own.
class TKvLangController : public TLanguageController {
  PLATFORM_CLASS(TKvLangController)

 public:
  explicit TKvLangController(platform::TComponent* owner) : TLanguageController(owner) {}
};

}  // namespace kv
