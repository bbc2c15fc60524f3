/*
 * Converts text between two Chinese encodings for the interface, for the database and for whole
 * forms, and sets matching Chinese fonts. LoadCodePages reads three code pages from the server or
 * client ini, depending on DesignType, and derives uiMode_ and dbMode_ from them; every value
 * method, form method and dialog method goes by those two modes. Mode 1 calls the translator's
 * BIG5toGB and mode 2 its GBtoBIG5; any other mode leaves text as it is. Going the other way,
 * FromUI and ToDB apply the reverse mode and return the input unchanged if conversion throws.
 * ConvertForm converts a form and everything it owns once per instance; ConvertFormExcept first
 * loads exclusions_, which stay set only for that one call.
 */
#include "CodeConverter.h"

#include "kernel/CorvaneINI.h"
#include "platform/core/StringList.h"
#include "platform/ui/Application.h"
#include "platform/component/ClassBuilder.h"
#include "platform/component/Collection.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Grids.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ListView.h"
#include "platform/component/PropertyAccess.h"
#include "platform/ui/TreeView.h"

using platform::AnsiString;
using platform::TComponent;
using platform::TPersistent;
using platform::Variant;

namespace kv {

namespace {

// Looks up a published property by name; null when the object does not publish it.
const platform::TPropInfo* Prop(const TPersistent& instance, const char* name) {
  return platform::GetPropInfo(instance, name);
}

// The published string property, or null when the object has none of that
// name (or it is of another kind).
const platform::TPropInfo* StringProp(const TPersistent& instance, const char* name) {
  const platform::TPropInfo* p = Prop(instance, name);
  return p && p->Kind() == platform::TTypeKind::tkString ? p : nullptr;
}

// Null when the property is missing, is not an object property, or holds an object of another
// type.
template <typename T>
T* ObjectPropAs(const TPersistent& instance, const char* name) {
  const platform::TPropInfo* p = Prop(instance, name);
  if (!p || p->Kind() != platform::TTypeKind::tkClass) return nullptr;
  return dynamic_cast<T*>(p->GetObject(instance));
}

// The selected index of a component that has one; -2 when it has none.
int SavedItemIndex(const TPersistent& instance) {
  // -2 is used because -1 is a real ItemIndex meaning no selection.
  const platform::TPropInfo* p = Prop(instance, "ItemIndex");
  if (!p || p->Kind() != platform::TTypeKind::tkInteger) return -2;
  return static_cast<int>(p->GetOrd(instance));
}

// Writes the index back only when it changed, so an unchanged selection raises no change events.
void RestoreItemIndex(TPersistent& instance, int index) {
  if (index == -2) return;
  const platform::TPropInfo* p = Prop(instance, "ItemIndex");
  if (p && p->IsWritable() && p->GetOrd(instance) != index) p->SetOrd(instance, index);
}

// Case-insensitive, so exclusion lists may spell property names in any case.
bool Listed(const std::vector<AnsiString>& names, const AnsiString& name) {
  for (const AnsiString& n : names)
    if (platform::SameText(n, name)) return true;
  return false;
}

}  // namespace

const platform::TClassInfo& TCodeConverter::StaticClass() {
  // DesignType is the only published property; its default, dtClient, makes a new converter read
  // the client ini.
  static const platform::TClassInfo info =
      platform::TClassBuilder<TCodeConverter>("TCodeConverter", TComponent::StaticClass())
          .Enumeration("DesignType", &TCodeConverter::DesignType, &TCodeConverter::SetDesignType)
          .Default(dtClient)
          .Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TCodeConverter);

TCodeConverter::TCodeConverter(TComponent* owner) : TComponent(owner) { LoadCodePages(); }

TCodeConverter::~TCodeConverter() = default;

void TCodeConverter::SetDesignType(TDesignType designType) {
  // When ChangeProperty reports no change, the ini is not read again.
  if (!ChangeProperty(designType_, designType, "DesignType")) return;
  LoadCodePages();
}

void TCodeConverter::LoadCodePages() {
  if (designType_ == dtServer) {
    TCorvaneIniS ini;
    sysCodePage_ = ini.SysCodePage;
    uiCodePage_ = ini.UICodePage;
    dbCodePage_ = ini.DBCodePage;
  } else {
    TCorvaneIniC ini;
    sysCodePage_ = ini.SysCodePage;
    uiCodePage_ = ini.UICodePage;
    dbCodePage_ = ini.DBCodePage;
  }
  // Any system code page other than "936" or "950" becomes "437"; an empty UI page then follows
  // it, and an empty database page becomes "936". For example, system "950" with the other two
  // empty gives UI "950" and database "936", so uiMode_ is 2 and dbMode_ is 2.
  if (sysCodePage_ != "936" && sysCodePage_ != "950") sysCodePage_ = "437";
  if (uiCodePage_.IsEmpty()) uiCodePage_ = sysCodePage_;
  if (dbCodePage_.IsEmpty()) dbCodePage_ = "936";

  // Mode 4 (UI "936" on system "950") converts no text, because ConvertText and ConvertValue treat
  // only 1 and 2. It still sets fonts and makes ConvertForm run.
  if (uiCodePage_ == "950") uiMode_ = 2;
  else if (uiCodePage_ == "936" && sysCodePage_ == "950") uiMode_ = 4;
  else uiMode_ = 0;
  if (uiCodePage_ == "950" && dbCodePage_ == "936") dbMode_ = 2;
  else if (uiCodePage_ == "936" && dbCodePage_ == "950") dbMode_ = 1;
  else dbMode_ = 0;

  // A BIG5 database under a simplified interface needs the library as much
  // as a traditional interface does: without it the data would be shown
  // and stored in the wrong encoding.
  if ((uiMode_ != 0 || dbMode_ != 0) && !translator_) translator_ = std::make_unique<TTranslator>();
}

// --- values ---

AnsiString TCodeConverter::ConvertText(int kind, const AnsiString& text) const {
  if (!translator_ || text.IsEmpty()) return text;
  if (kind == 1) return translator_->BIG5toGB(text);
  if (kind == 2) return translator_->GBtoBIG5(text);
  return text;
}

Variant TCodeConverter::ConvertArray(int kind, const Variant& value) const {
  // The array is converted in a copy taken from the dereferenced value, element by element.
  Variant result = value.Deref();
  // Typed arrays (bytes, numbers, wide texts of a fixed element type) keep
  // their elements; only variant arrays carry texts to convert.
  if ((platform::VarType(result) & platform::varTypeMask) != platform::varVariant) return result;
  for (Variant& element : platform::VarArrayElements(result)) {
    // Nested arrays are converted recursively; values that are neither strings nor arrays are kept
    // as they are.
    if (platform::VarIsArray(element)) element = ConvertArray(kind, element);
    else if (platform::VarIsStr(element)) element = Variant(ConvertText(kind, platform::VarToStr(element)));
  }
  return result;
}

Variant TCodeConverter::ConvertValue(int kind, const Variant& value) const {
  // Null and empty values, and modes other than 1 and 2, come back untouched.
  if ((kind != 1 && kind != 2) || !translator_ || platform::VarIsEmptyOrNull(value)) return value;
  if (platform::VarIsArray(value)) return ConvertArray(kind, value);
  // Numbers, dates and objects have no GB or BIG5 form: turning them into
  // text would only lose their kind and precision.
  if (!platform::VarIsStr(value)) return value;
  return Variant(ConvertText(kind, platform::VarToStr(value)));
}

namespace {
// Swaps 1 and 2; every other mode, 4 included, maps to 0, so the reverse of mode 4 converts
// nothing.
int Reverse(int mode) { return mode == 1 ? 2 : mode == 2 ? 1 : 0; }
}  // namespace

Variant TCodeConverter::ToUI(const Variant& value) const { return ConvertValue(uiMode_, value); }
AnsiString TCodeConverter::ToUI(const AnsiString& text) const { return ConvertText(uiMode_, text); }

Variant TCodeConverter::FromUI(const Variant& value) const {
  try {
    // A conversion that throws yields the value as given, so input from the screen is never lost.
    return ConvertValue(Reverse(uiMode_), value);
  } catch (const std::exception&) {
    return value;
  }
}
AnsiString TCodeConverter::FromUI(const AnsiString& text) const {
  try {
    return ConvertText(Reverse(uiMode_), text);
  } catch (const std::exception&) {
    return text;
  }
}

Variant TCodeConverter::FromDB(const Variant& value) const { return ConvertValue(dbMode_, value); }
AnsiString TCodeConverter::FromDB(const AnsiString& text) const { return ConvertText(dbMode_, text); }

Variant TCodeConverter::ToDB(const Variant& value) const {
  try {
    return ConvertValue(Reverse(dbMode_), value);
  } catch (const std::exception&) {
    return value;
  }
}
AnsiString TCodeConverter::ToDB(const AnsiString& text) const {
  try {
    return ConvertText(Reverse(dbMode_), text);
  } catch (const std::exception&) {
    return text;
  }
}

AnsiString TCodeConverter::BIG5toGB(const AnsiString& text) const { return ConvertText(1, text); }
AnsiString TCodeConverter::GBtoBIG5(const AnsiString& text) const { return ConvertText(2, text); }

// --- fonts and dialogs ---

void TCodeConverter::ApplyFont(int mode, platform::TFont* font) {
  if (!font) return;
  platform::TFontCharset charset;
  // Modes 0, 1 and 4 get the GB2312 charset and modes 2 and 3 get BIG5; any other mode leaves the
  // font untouched. Mode 0 still changes the face name to the Chinese font.
  if (mode == 0 || mode == 1 || mode == 4) charset = platform::GB2312_CHARSET;
  else if (mode == 2 || mode == 3) charset = platform::CHINESEBIG5_CHARSET;
  else return;
  font->SetName(kChineseFontName);
  font->SetCharset(charset);
}

platform::TModalResult TCodeConverter::ShowMessageDialog(const AnsiString& text, platform::TMsgDlgType type,
                                                         platform::TMsgDlgButtons buttons) const {
  // An empty message shows no dialog and returns mrNone.
  if (text.IsEmpty()) return platform::mrNone;
  AnsiString message = text;
  // Widens the dialog, whose width follows its text.
  if (uiCodePage_ == "936" || sysCodePage_ == "936") message += "      ";
  platform::TMessageForm* dialog = platform::CreateMessageDialog(message, type, buttons);
  // Frees the dialog on every exit from this method, including an exception from ShowModal.
  struct FreeDialog {
    platform::TMessageForm* dialog;
    ~FreeDialog() { dialog->Free(); }
  } freeDialog{dialog};
  if (auto* form = dynamic_cast<platform::TCustomForm*>(Owner())) {
    // A minimised owner is restored first, and its caption becomes the dialog's caption.
    if (form->WindowState() == platform::wsMinimized) form->SetWindowState(platform::wsNormal);
    dialog->SetCaption(form->Caption());
  }
  ApplyFont(uiMode_, dialog->Font());
  if (platform::TLabel* label = dialog->MessageLabel()) ApplyFont(uiMode_, label->Font());
  return dialog->ShowModal();
}

// --- forms ---

void TCodeConverter::ConvertFormCaption(platform::TCustomForm* form) const {
  // The caption is converted with kind 2 whenever the system code page is "950", whatever uiMode_
  // is.
  if (!form || sysCodePage_ != "950") return;
  form->SetCaption(ConvertText(2, form->Caption()));
}

const TCodeConverter::Exclusion* TCodeConverter::FindExclusion(const AnsiString& name) const {
  if (name.IsEmpty()) return nullptr;
  for (const Exclusion& e : exclusions_)
    if (platform::SameText(e.Name, name)) return &e;
  return nullptr;
}

namespace {

// Converts every line of a string list in place (objects attached to lines
// stay with them).
void ConvertLines(platform::TStringList& lines, const std::function<AnsiString(const AnsiString&)>& convert) {
  // The whole text is converted in one call. If the converted text splits into as many lines as
  // the list has, each line is taken from it; otherwise each line is converted on its own. Only
  // lines whose text changed are replaced.
  if (lines.Count() == 0) return;
  platform::TStringList converted;
  converted.SetText(convert(lines.Text()));
  const bool sameShape = converted.Count() == lines.Count();
  for (int i = 0; i < lines.Count(); ++i) {
    AnsiString line = sameShape ? converted[i] : convert(lines[i]);
    if (line != lines[i]) lines.SetString(i, line);
  }
}

}  // namespace

void TCodeConverter::ConvertComponent(TComponent* component, const Exclusion* exclusion) {
  const int kind = uiMode_;
  auto convert = [this, kind](const AnsiString& t) { return ConvertText(kind, t); };
  // A component listed without properties never reaches this method; listed properties are skipped
  // by name.
  auto wanted = [exclusion](const char* name) { return !exclusion || !Listed(exclusion->Properties, name); };

  for (const char* name : {"Font", "TitleFont"})
    if (wanted(name)) ApplyFont(uiMode_, ObjectPropAs<platform::TFont>(*component, name));

  for (const char* name : {"Caption", "Hint", "ButtonHint"}) {
    if (!wanted(name)) continue;
    const platform::TPropInfo* p = StringProp(*component, name);
    if (!p || !p->IsWritable()) continue;
    const AnsiString before = p->GetStr(*component);
    const AnsiString after = convert(before);
    if (after != before) p->SetStr(*component, after);
  }

  for (const char* name : {"Items", "Lines"}) {
    if (!wanted(name)) continue;
    platform::TStringList* lines = ObjectPropAs<platform::TStringList>(*component, name);
    if (!lines) continue;
    // The selection is saved before the lines are replaced and put back afterwards.
    const int index = SavedItemIndex(*component);
    ConvertLines(*lines, convert);
    component->MarkChanged(name);
    RestoreItemIndex(*component, index);
  }

  if (wanted("Style")) {
    if (const platform::TPropInfo* p = Prop(*component, "Style"); p && p->IsWritable()) {
      const AnsiString type = p->PropType().Name();
      const std::int64_t style = p->GetOrd(*component);
      if (platform::SameText(type, "TComboBoxStyle")) {
        std::int64_t next = style;
        // Drop-down styles become owner-drawn ones: csDropDown becomes csOwnerDrawVariable and
        // csDropDownList becomes csOwnerDrawFixed. Setting the style can move the selection, so it
        // is saved and restored around the change.
        if (style == platform::csDropDown) next = platform::csOwnerDrawVariable;
        else if (style == platform::csDropDownList) next = platform::csOwnerDrawFixed;
        if (next != style) {
          const int index = SavedItemIndex(*component);
          p->SetOrd(*component, next);
          RestoreItemIndex(*component, index);
        }
      } else if (platform::SameText(type, "TListBoxStyle") && style == platform::lbStandard) {
        p->SetOrd(*component, platform::lbOwnerDrawFixed);
      }
    }
  }

  if (wanted("Panels")) {
    if (auto* panels = ObjectPropAs<platform::TCollection>(*component, "Panels")) {
      // Only panels with a writable Text property are converted.
      for (int i = 0; i < panels->Count(); ++i) {
        TPersistent* panel = panels->Items(i);
        const platform::TPropInfo* p = StringProp(*panel, "Text");
        if (!p || !p->IsWritable()) continue;
        const AnsiString before = p->GetStr(*panel);
        const AnsiString after = convert(before);
        if (after != before) p->SetStr(*panel, after);
      }
    }
  }
}

void TCodeConverter::ConvertByClass(TComponent* component, bool deep) {
  // Menus are drawn by the program so that their texts take the menu font.
  if (component->InheritsFrom("TMenu")) platform::SetPropValue(*component, "OwnerDraw", "True", true);
  if (uiMode_ != 2) return;
  auto convert = [this](const AnsiString& t) { return ConvertText(2, t); };

  // Tab sets: the tab texts, the selected tab kept.
  if (auto* tabs = ObjectPropAs<platform::TStringList>(*component, "Tabs")) {
    const platform::TPropInfo* indexProp = Prop(*component, "TabIndex");
    // A tab set without TabIndex is read as index 0 and its index is not written back.
    const std::int64_t index = indexProp ? indexProp->GetOrd(*component) : 0;
    ConvertLines(*tabs, convert);
    component->MarkChanged("Tabs");
    if (indexProp && indexProp->IsWritable() && indexProp->GetOrd(*component) != index)
      indexProp->SetOrd(*component, index);
  }

  // Navigators: the button hints.
  if (auto* hints = ObjectPropAs<platform::TStringList>(*component, "Hints")) {
    ConvertLines(*hints, convert);
    component->MarkChanged("Hints");
  }

  if (auto* view = dynamic_cast<platform::TListView*>(component)) {
    platform::TListColumns* columns = view->Columns();
    for (int i = 0; i < columns->Count(); ++i) {
      auto* column = dynamic_cast<platform::TListColumn*>(columns->Items(i));
      if (column) column->SetCaption(convert(column->Caption()));
    }
    platform::TListItems* items = view->Items();
    for (int i = 0; i < items->Count(); ++i) {
      auto* item = dynamic_cast<platform::TListItem*>(items->Items(i));
      if (!item) continue;
      item->SetCaption(convert(item->Caption()));
      // The sub-items are copied, converted and set back as a whole.
      platform::TStringList sub(*item->SubItems());
      ConvertLines(sub, convert);
      item->SetSubItems(sub);
    }
  }

  if (auto* combo = dynamic_cast<platform::TComboBox*>(component)) {
    // Every style other than csSimple and csOwnerDrawFixed is switched to csOwnerDrawFixed,
    // keeping the selected index.
    if (combo->Style() != platform::csSimple && combo->Style() != platform::csOwnerDrawFixed) {
      const int index = combo->ItemIndex();
      combo->SetStyle(platform::csOwnerDrawFixed);
      if (combo->ItemIndex() != index) combo->SetItemIndex(index);
    }
    // A data-aware box shows its field's value; selecting an item there
    // would show a value the record does not hold.
    if (combo->ItemIndex() < 0 && combo->Items()->Count() > 0 && !combo->InheritsFrom("TDBComboBox"))
      combo->SetItemIndex(0);
  }

  // Tree nodes and grid cells are converted only when deep is set; empty cells are skipped.
  if (!deep) return;
  if (auto* tree = dynamic_cast<platform::TTreeView*>(component)) {
    platform::TTreeNodes* nodes = tree->Items();
    for (int i = 0; i < nodes->Count(); ++i) {
      platform::TTreeNode* node = nodes->Item(i);
      if (node) node->SetText(convert(node->Text()));
    }
  }
  if (auto* grid = dynamic_cast<platform::TStringGrid*>(component)) {
    for (int row = 0; row < grid->RowCount(); ++row)
      for (int col = 0; col < grid->ColCount(); ++col) {
        const AnsiString before = grid->Cells(col, row);
        if (before.IsEmpty()) continue;
        const AnsiString after = convert(before);
        if (after != before) grid->SetCells(col, row, after);
      }
  }
}

void TCodeConverter::ConvertForm(TComponent* form, bool deep) {
  // Mode 0 and a missing translator do nothing, and such a call does not mark the form as
  // converted.
  if (!form || uiMode_ == 0 || !translator_) return;
  // Once per form: a second pass would convert BIG5 text as if it were GB.
  if (!converted_.insert(form->InstanceId()).second) return;
  if (auto* f = dynamic_cast<platform::TCustomForm*>(form)) {
    ConvertFormCaption(f);
    f->SetHint(ConvertText(uiMode_, f->Hint()));
  }
  // The screen's shared fonts are set for every form converted, not once per process.
  for (const char* name : {"IconFont", "HintFont", "MenuFont"})
    ApplyFont(uiMode_, ObjectPropAs<platform::TFont>(platform::Screen(), name));
  if (platform::Application().ShowHint()) {
    // The hint window takes the new font when the hints are switched on.
    platform::Application().SetShowHint(false);
    platform::Application().SetShowHint(true);
  }

  // Everything the form owns, at every depth, except forms and data modules
  // it owns: those are converted on their own (a dialog by its owner's
  // converter, a data module's labels by the data module), and converting a
  // text twice would garble it.
  std::vector<TComponent*> owned;
  std::function<void(TComponent*)> collect = [&](TComponent* c) {
    for (int i = 0; i < c->ComponentCount(); ++i) {
      TComponent* child = c->Components(i);
      if (child->InheritsFrom("TCustomForm") || child->InheritsFrom("TDataModule")) continue;
      owned.push_back(child);
      collect(child);
    }
  };
  // Forms and data modules are skipped together with everything they own, because collect does not
  // descend into them.
  collect(form);

  std::vector<TComponent*> converted;
  for (TComponent* c : owned) {
    const Exclusion* exclusion = FindExclusion(c->Name());
    // An exclusion without properties skips the component entirely. One with properties gets
    // ParentFont set to false before the rest of it is converted.
    if (exclusion && exclusion->Properties.empty()) continue;
    if (exclusion) platform::SetPropValue(*c, "ParentFont", "False", true);
    ConvertComponent(c, exclusion);
    converted.push_back(c);
  }
  // All owned components get their property pass before any of them gets its per-class pass. The
  // per-class pass does not consult exclusion properties.
  for (TComponent* c : converted) ConvertByClass(c, deep);
}

void TCodeConverter::ConvertFormExcept(TComponent* form, const Variant& exclusions, bool deep) {
  if (!translator_) return;
  exclusions_.clear();
  // Only a one-dimensional array is read; anything else leaves no exclusions.
  if (platform::VarIsArray(exclusions) && platform::VarArrayDimCount(exclusions) == 1) {
    const int low = platform::VarArrayLowBound(exclusions, 1);
    const int high = platform::VarArrayHighBound(exclusions, 1);
    for (int i = low; i <= high; ++i) {
      const Variant element = exclusions.GetElement({i});
      Exclusion entry;
      if (platform::VarIsStr(element)) {
        // A plain string excludes the whole component; for example, VarArrayOf({"btnOk",
        // "Caption"}) instead leaves only btnOk's Caption unconverted.
        entry.Name = platform::Trim(platform::VarToStr(element));
      } else if (platform::VarIsArray(element) && platform::VarArrayDimCount(element) == 1) {
        // The component name first, then the properties to leave alone.
        const int lo = platform::VarArrayLowBound(element, 1);
        for (int j = lo; j <= platform::VarArrayHighBound(element, 1); ++j) {
          const Variant part = element.GetElement({j});
          if (!platform::VarIsStr(part)) continue;
          const AnsiString text = platform::Trim(platform::VarToStr(part));
          // The first element is the name; if it is not a string the name stays empty and the
          // entry is dropped.
          if (j == lo) entry.Name = text;
          else if (!text.IsEmpty()) entry.Properties.push_back(text);
        }
      }
      if (!entry.Name.IsEmpty()) exclusions_.push_back(std::move(entry));
    }
  }
  ConvertForm(form, deep);
  // Cleared so that later ConvertForm calls apply no exclusions.
  exclusions_.clear();
}

}  // namespace kv
