/*
 * Applies XML language files to live components by writing each attribute of a matching element
 * into the component property of the same name. ReadLanguageSetting turns a design type's
 * configured code page into a MultiLanguage subfolder and the code page used to narrow the file's
 * texts. TLanguageController picks a file from LangPackageName, loads it (or XmlText) on
 * activation and builds a TLangReader over it. The reader walks a component and everything it
 * owns, choosing a per-class reader through TReaderFactory. Translate needs an active controller;
 * changing the package or design type to a different file deactivates it.
 */
#include "LanguageController.h"

#include "kernel/CorvaneINI.h"
#include "platform/core/CodePage.h"
#include "platform/core/Format.h"
#include "platform/core/Paths.h"
#include "platform/component/ClassBuilder.h"
#include "platform/component/PropertyAccess.h"

using platform::AnsiString;
using platform::TComponent;
using platform::XmlNode;

namespace kv {

const platform::TTypeInfo& EnumTypeInfo(TDesignType) {
  // Built once on first use; the names follow the enum's order.
  static const platform::TTypeInfo t = platform::TTypeInfo::Enumeration("TDesignType", {"dtClient", "dtServer"});
  return t;
}

namespace {

// The installation folder and user-interface code page of a design type.
struct LanguageSetting {
  AnsiString Folder;  // empty: none
  // Zero means Narrow takes the node's narrow text as the platform gives it.
  unsigned TextCodePage = 0;
};

LanguageSetting ReadLanguageSetting(TDesignType designType) {
  AnsiString base, codePage;
  if (designType == dtServer) {
    kv::TCorvaneIniS ini;
    base = ini.ServerPath;
    codePage = ini.UICodePage;
  } else {
    kv::TCorvaneIniC ini;
    base = ini.ClientPath;
    codePage = ini.UICodePage;
  }
  LanguageSetting setting;
  // Texts of a language file are shown in the user interface's code page,
  // so they are narrowed in it (BIG5 for a traditional-Chinese interface
  // even on a simplified-Chinese system); other interfaces use the
  // process's.
  const AnsiString code = LanguageCodeOf(codePage);
  if (code == "CHS") setting.TextCodePage = 936;
  else if (code == "CHT") setting.TextCodePage = 950;
  // A code page with no language code leaves Folder empty.
  if (code.IsEmpty()) return setting;
  AnsiString folder = base + "MultiLanguage\\" + code + "\\";
  if (platform::DirectoryExists(folder)) setting.Folder = folder;
  return setting;
}

AnsiString Narrow(const XmlNode& node, unsigned codePage) {
  if (codePage == 0) return node.Text();
  return AnsiString::FromBytes(platform::FromWide(node.TextW(), codePage));
}

// Class names are matched through inheritance, so descendants of either class count.
bool IsFormOrDataModule(const TComponent& component) {
  return component.InheritsFrom("TCustomForm") || component.InheritsFrom("TDataModule");
}

// The first element anywhere whose tag is name; null when none (or when the
// name is no XML name).
XmlNode FindElement(const platform::XmlDocument& document, const AnsiString& name) {
  // "//" searches the whole document, so a name that appears under several elements always
  // resolves to the first one in document order.
  try {
    return document.SelectSingleNode("//" + name);
  } catch (const platform::Exception&) {
    return XmlNode();
  }
}

}  // namespace

AnsiString LanguageCodeOf(const AnsiString& codePage) {
  // Trimmed first, so " 950 " still maps to "CHT".
  const AnsiString cp = platform::Trim(codePage);
  if (cp == "936") return "CHS";
  if (cp == "950") return "CHT";
  if (cp == "437") return "ENG";
  return AnsiString();
}

AnsiString LanguageFolder(TDesignType designType) { return ReadLanguageSetting(designType).Folder; }

AnsiString LangResourceString(TDesignType designType, const AnsiString& section, const AnsiString& key,
                              const AnsiString& defaultText) {
  // Returns defaultText for an empty section or key, a missing or unloadable file, or a key
  // without a Msg attribute. Example: section "Main", key "Err1" reads the Msg attribute of the
  // first Err1 element in <folder>Main.Lng.
  const LanguageSetting setting = ReadLanguageSetting(designType);
  const AnsiString file = setting.Folder + section + ".Lng";
  if (section.IsEmpty() || key.IsEmpty() || !platform::FileExists(file)) return defaultText;
  try {
    platform::XmlDocument document;
    if (!document.Load(file)) return defaultText;
    XmlNode node = document.SelectSingleNode("//" + key + "/@Msg");
    if (node && node.NodeType() == platform::XmlNodeType::Attribute) return Narrow(node, setting.TextCodePage);
  } catch (const platform::Exception&) {
    // A key that is no XML name finds nothing.
  }
  return defaultText;
}

// --- readers ---

void TComponentRead::Apply(const XmlNode& attribute) {
  // A null component or attribute does nothing; otherwise the attribute's name is the property
  // path and its text is the value.
  if (!component_ || !attribute) return;
  try {
    platform::SetPropValueByPath(*component_, attribute.NodeName(), Narrow(attribute, textCodePage_), true);
  } catch (const std::exception&) {
    // A setter that refuses the value leaves the property as it was.
  }
}

void TComponentRead::ReadProperty(int index) { Apply(node_.AttributeAt(index)); }

void TComponentRead::ReadProperty(const AnsiString& name) { Apply(node_.AttributeNode(name)); }

void TComponentRead::ReadProperties() {
  // Every attribute of the component's element is applied, in document order.
  for (int i = 0; i < node_.AttributeCount(); ++i) ReadProperty(i);
}

void TCustomComboBoxRead::ReadProperties() {
  if (!component_ || !platform::IsPublishedProp(*component_, "ItemIndex")) {
    TComponentRead::ReadProperties();
    return;
  }
  // Writing the translated Items can move the selection, so the index read before is compared
  // afterwards and put back when it changed.
  const std::int64_t index = platform::GetOrdProp(*component_, "ItemIndex");
  TComponentRead::ReadProperties();
  try {
    if (platform::GetOrdProp(*component_, "ItemIndex") != index) platform::SetOrdProp(*component_, "ItemIndex", index);
  } catch (const std::exception&) {
    // The translated items hold no item at that place: the selection stays
    // as the items left it; nothing of the user's is lost.
  }
}

std::unique_ptr<ILangRead> TReaderFactory::CreateReader(TComponent* component) {
  std::unique_ptr<ILangRead> reader;
  // The first matching class name wins; every other component, null included, gets the plain
  // reader.
  if (component && component->InheritsFrom("TDBComboBox")) reader = std::make_unique<TwwDBCustomComboBoxRead>();
  else if (component && component->InheritsFrom("TComboBox")) reader = std::make_unique<TCustomComboBoxRead>();
  else reader = std::make_unique<TComponentRead>();
  // The component is set here; Load then adds the node and code page before ReadProperties.
  reader->SetComponent(component);
  return reader;
}

// --- TLangReader ---

TLangReader::TLangReader(const platform::XmlDocument& document, const platform::TStringList& excludeControls,
                         TLoadComponentEvent beforeLoad, TLoadComponentEvent afterLoad, platform::TObject* sender,
                         unsigned textCodePage)
    : document_(document),
      beforeLoad_(beforeLoad),
      afterLoad_(afterLoad),
      sender_(sender),
      textCodePage_(textCodePage) {
  for (int i = 0; i < excludeControls.Count(); ++i) {
    AnsiString name = platform::Trim(excludeControls[i]);
    // Names are stored trimmed and blank ones dropped; Excluded compares them case-insensitively.
    if (!name.IsEmpty()) excluded_.push_back(name);
  }
}

bool TLangReader::Excluded(const AnsiString& name) const {
  const AnsiString trimmed = platform::Trim(name);
  for (const AnsiString& e : excluded_)
    if (platform::SameText(e, trimmed)) return true;
  return false;
}

void TLangReader::Load(TComponent* component, const XmlNode& node) {
  // Both events receive the element, so a handler can inspect or change what the reader applies.
  beforeLoad_(sender_, component, node);
  std::unique_ptr<ILangRead> reader = TReaderFactory::CreateReader(component);
  reader->SetComponentNode(node);
  reader->SetTextCodePage(textCodePage_);
  reader->ReadProperties();
  afterLoad_(sender_, component, node);
}

void TLangReader::Translate(TComponent* component) { Translate(component, true); }

void TLangReader::Translate(TComponent* component, bool root) {
  if (!component) return;
  // The document element stands for the form or data module the file is
  // applied to, not for forms it owns (a dialog would take the form's
  // caption).
  XmlNode top = document_.DocumentElement();
  // A root form or data module can be loaded twice: once from the document element and, when an
  // element carries its name, again from that, which then wins.
  if (root && IsFormOrDataModule(*component) && top) Load(component, top);
  // An excluded name only skips the component's own element; the components it owns are still
  // visited.
  if (!component->Name().IsEmpty() && !Excluded(component->Name())) {
    XmlNode node = FindElement(document_, component->Name());
    if (node && node.NodeType() == platform::XmlNodeType::Element) Load(component, node);
  }
  // A handler may free components; the list is read afresh for each step.
  for (int i = 0; i < component->ComponentCount(); ++i) Translate(component->Components(i), false);
}

// --- TLanguageController ---

const platform::TClassInfo& TLanguageController::StaticClass() {
  static const platform::TClassInfo info =
      platform::TClassBuilder<TLanguageController>("TLanguageController", TComponent::StaticClass()).Build();
  return info;
}

TLanguageController::TLanguageController(TComponent* owner)
    : TComponent(owner),
      excludeControls_(std::make_unique<platform::TStringList>()),
      document_(std::make_unique<platform::XmlDocument>()) {}

TLanguageController::~TLanguageController() = default;

// Active needs both a reader and a loaded document element, so a failed Open leaves it false.
bool TLanguageController::Active() const { return reader_ != nullptr && !document_->DocumentElement().IsNull(); }

void TLanguageController::SetActive(bool active) {
  // While the component is being streamed, the request waits for Loaded so that the file name and
  // other properties are set before Open runs.
  if (Loading()) {
    activePending_ = active;
    return;
  }
  // No change means no open or close and none of their events.
  if (active == Active()) return;
  if (active) Open();
  else Close();
  MarkChanged("Active");
}

void TLanguageController::Loaded() {
  TComponent::Loaded();
  if (activePending_) {
    activePending_ = false;
    SetActive(true);
  }
}

void TLanguageController::Open() {
  BeforeOpen(this);
  // The reader holds a reference to the document, so it is dropped before the document is
  // replaced.
  reader_.reset();
  document_ = std::make_unique<platform::XmlDocument>();
  const LanguageSetting setting = ReadLanguageSetting(designType_);
  bool loaded;
  // XmlText, when set, is used instead of the file.
  if (!xmlText_.IsEmpty()) {
    loaded = document_->LoadXml(xmlText_);
  } else {
    if (fileName_.IsEmpty() || !platform::FileExists(fileName_))
      throw LanguageControllerError(platform::SafeFormat("Cannot Find File %s!", {fileName_}));
    loaded = document_->Load(fileName_);
  }
  if (!loaded) {
    AnsiString reason = document_->ParseErrorReason();
    // The half-loaded document is discarded before raising, so Active reads false afterwards.
    document_ = std::make_unique<platform::XmlDocument>();
    throw LanguageControllerError(xmlText_.IsEmpty() ? fileName_ + ": " + reason : reason);
  }
  // The reader keeps references to document_ and excludeControls_; both must outlive it, which
  // Close and Open keep by resetting the reader first.
  reader_ = std::make_unique<TLangReader>(*document_, *excludeControls_, BeforeLoadComponent, AfterLoadComponent,
                                          this, setting.TextCodePage);
  AfterOpen(this);
}

void TLanguageController::Close() {
  BeforeClose(this);
  // Reader first, then document, for the same reason as in Open.
  reader_.reset();
  document_ = std::make_unique<platform::XmlDocument>();
  AfterClose(this);
}

void TLanguageController::SelectFile() {
  // An empty package name selects no file. Example: package "Sales" gives <folder>Sales.Lng for
  // the current design type.
  const AnsiString file =
      packageName_.IsEmpty() ? AnsiString() : ReadLanguageSetting(designType_).Folder + packageName_ + ".Lng";
  // Selecting the same file again keeps the controller active.
  if (file == fileName_) return;
  fileName_ = file;
  // A new file clears XmlText and deactivates, so the next activation loads the new file.
  xmlText_ = AnsiString();
  if (Active()) SetActive(false);
}

void TLanguageController::SetLangPackageName(const AnsiString& name) {
  if (packageName_ != name) {
    packageName_ = name;
    MarkChanged("LangPackageName");
  }
  // Runs even when the name is unchanged, so a changed configuration folder is picked up.
  SelectFile();
}

void TLanguageController::SetDesignType(TDesignType designType) {
  if (!ChangeProperty(designType_, designType, "DesignType")) return;
  // The file is re-selected only when ChangeProperty reports a change.
  SelectFile();
}

void TLanguageController::SetExcludeControls(const platform::TStringList& names) {
  *excludeControls_ = names;
  MarkChanged("ExcludeControls");
}

bool TLanguageController::LanguageFileExists() const {
  return !fileName_.IsEmpty() && platform::FileExists(fileName_);
}

TLangReader& TLanguageController::Reader() {
  // Raises LanguageControllerError rather than returning a reader over an empty document.
  if (!Active()) throw LanguageControllerError("No active LanguageController!");
  return *reader_;
}

void TLanguageController::Translate(TComponent* component) { Reader().Translate(component); }

// For each name its package is selected, a missing file is skipped, and the controller is
// activated and applied; it is left on the last name's package.
void TLanguageController::TranslateClasses(TComponent* component, const std::vector<AnsiString>& classNames) {
  for (const AnsiString& name : classNames) {
    SetLangPackageName(name);
    if (!LanguageFileExists()) continue;
    SetActive(true);
    Translate(component);
  }
}

AnsiString TLanguageController::LangResourceString(const AnsiString& section, const AnsiString& key,
                                                   const AnsiString& defaultText) const {
  // Uses the controller's design type; the loaded document is not consulted.
  return kv::LangResourceString(designType_, section, key, defaultText);
}

const platform::TClassInfo& TKvLangController::StaticClass() {
  // Publishes the inherited members; Active defaults to false and DesignType to dtClient.
  static const platform::TClassInfo info =
      platform::TClassBuilder<TKvLangController>("TKvLangController", TLanguageController::StaticClass())
          .Boolean("Active", &TKvLangController::Active, &TKvLangController::SetActive)
          .Default(false)
          .Event("AfterClose", &TKvLangController::AfterClose)
          .Event("AfterOpen", &TKvLangController::AfterOpen)
          .Event("BeforeClose", &TKvLangController::BeforeClose)
          .Event("BeforeOpen", &TKvLangController::BeforeOpen)
          .Event("AfterLoadComponent", &TKvLangController::AfterLoadComponent)
          .Event("BeforeLoadComponent", &TKvLangController::BeforeLoadComponent)
          .Strings("ExcludeControls", &TKvLangController::ExcludeControls, &TKvLangController::SetExcludeControls)
          .String("LangPackageName", &TKvLangController::LangPackageName, &TKvLangController::SetLangPackageName)
          .Enumeration("DesignType", &TKvLangController::DesignType, &TKvLangController::SetDesignType)
          .Default(dtClient)
          .Build();
  return info;
}
// Registers the class under its published name.
PLATFORM_REGISTER_CLASS(TKvLangController);

}  // namespace kv
