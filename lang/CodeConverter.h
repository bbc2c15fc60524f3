// TCodeConverter: GB/BIG5 conversion of a form's texts and of single values.
//
// Program texts (resource captions, literals, messages) are simplified
// Chinese in code page 936. The converter lets the same forms run with a
// traditional-Chinese user interface (code page 950) and against a database
// kept in either encoding. Every framework form owns one; dialogs use their
// owner's.
//
// Modes, from the code pages read when the converter is created (and again
// when its DesignType changes):
//   UIMode 2  user interface "950";
//          4  user interface "936" on a system whose code page is "950";
//          0  otherwise.
//   DBMode 2  user interface "950", database "936";
//          1  user interface "936", database "950";
//          0  otherwise.
// Conversion kinds: 1 BIG5 to GB, 2 GB to BIG5; any other kind leaves a
// value unchanged. The character conversion is the library Kvlanguage.so
// (TranslatorU.h), loaded when either mode is not 0: creating a converter
// then raises ETranslatorError when the library is missing or incomplete.
// With both modes 0 no library is needed and every conversion returns its
// input.
//
// The converter is used on the user-interface thread.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "lang/DesignType.h"
#include "lang/TranslatorU.h"
#include "platform/core/AnsiString.h"
#include "platform/core/Variant.h"
#include "platform/component/Component.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Font.h"
#include "platform/ui/Form.h"

namespace kv {

// The font name ApplyFont sets.
inline constexpr const char* kChineseFontName = "SimSun";

class TCodeConverter : public platform::TComponent {
  PLATFORM_CLASS(TCodeConverter)

 public:
  // Reads the client configuration's code pages and loads the library when
  // a mode needs it (raises ETranslatorError).
  explicit TCodeConverter(platform::TComponent* owner);
  ~TCodeConverter() override;

  // Which configuration gives the code pages; changing it reads them again.
  TDesignType DesignType() const { return designType_; }
  void SetDesignType(TDesignType designType);

  // Reads the code pages and derives the modes: the system code page is the
  // process code page ("936", "950", anything else "437"); UICodePage
  // (default the system's) and DBCodePage (default "936") come from section
  // CodePage of CorvaneC.ini (CorvaneS.ini with dtServer). Loads the library
  // when a mode needs it and it is not loaded yet (raises ETranslatorError;
  // the modes are then already set).
  void LoadCodePages();

  const platform::AnsiString& SysCodePage() const { return sysCodePage_; }
  const platform::AnsiString& UICodePage() const { return uiCodePage_; }
  const platform::AnsiString& DBCodePage() const { return dbCodePage_; }
  int UIMode() const { return uiMode_; }
  int DBMode() const { return dbMode_; }
  // The library's entry points; null while no mode needs them.
  TTranslator* Translator() const { return translator_.get(); }

  // --- values ---
  // Kind 1 or 2 converts text: a String or OleStr becomes the converted
  // String; a variant array (of any dimensions) is converted element by
  // element, nested arrays likewise. Other values (Empty, Null, numbers,
  // dates, objects, arrays of a fixed element type) come back unchanged:
  // a number turned into text would reach the server's conditions and
  // look-up parameters as text, where a numeric column does not compare
  // with it, and a date would take one display format.
  // Raises ETranslatorError when the library fails.
  platform::Variant ConvertValue(int kind, const platform::Variant& value) const;
  platform::AnsiString ConvertText(int kind, const platform::AnsiString& text) const;

  // Program text -> user interface (kind UIMode).
  platform::Variant ToUI(const platform::Variant& value) const;
  platform::AnsiString ToUI(const platform::AnsiString& text) const;
  platform::AnsiString ToUI(const char* text) const { return ToUI(platform::AnsiString(text)); }
  // User interface -> program text (UIMode 2: kind 1, 1: kind 2, else
  // unchanged). Never raises: on a failure the value comes back unchanged.
  platform::Variant FromUI(const platform::Variant& value) const;
  platform::AnsiString FromUI(const platform::AnsiString& text) const;
  platform::AnsiString FromUI(const char* text) const { return FromUI(platform::AnsiString(text)); }
  // Database -> user interface (kind DBMode).
  platform::Variant FromDB(const platform::Variant& value) const;
  platform::AnsiString FromDB(const platform::AnsiString& text) const;
  platform::AnsiString FromDB(const char* text) const { return FromDB(platform::AnsiString(text)); }
  // User interface -> database (DBMode 2: kind 1, 1: kind 2, else
  // unchanged). Never raises: on a failure the value comes back unchanged.
  platform::Variant ToDB(const platform::Variant& value) const;
  platform::AnsiString ToDB(const platform::AnsiString& text) const;
  platform::AnsiString ToDB(const char* text) const { return ToDB(platform::AnsiString(text)); }

  // Direct library calls; empty gives empty. While no mode needs the
  // library (none loaded) the text comes back unchanged.
  platform::AnsiString BIG5toGB(const platform::AnsiString& text) const;
  platform::AnsiString GBtoBIG5(const platform::AnsiString& text) const;

  // --- fonts and dialogs ---
  // Modes 0, 1, 4: SimSun with GB2312_CHARSET; modes 2, 3: SimSun with
  // CHINESEBIG5_CHARSET; other modes leave the font alone.
  static void ApplyFont(int mode, platform::TFont* font);
  static void ApplyFont(int mode, platform::TFont& font) { ApplyFont(mode, &font); }
  // The framework's message box: nothing (mrNone) for an empty text. The
  // owner form, when minimised, is restored first and gives the caption;
  // the dialog's font follows UIMode.
  platform::TModalResult ShowMessageDialog(const platform::AnsiString& text, platform::TMsgDlgType type,
                                           platform::TMsgDlgButtons buttons) const;

  // --- forms and data modules ---
  // On a system whose code page is "950" the caption becomes BIG5 (the
  // title bar is drawn in the system code page).
  void ConvertFormCaption(platform::TCustomForm* form) const;
  // Converts every visible text of a form or data module and of everything
  // it owns for the user interface: captions, hints, list lines, status
  // panels, list views, tab sets, grids (deep: tree views and string grids
  // too), fonts to the mode's character set, combo boxes and menus drawn by
  // the program. Forms and data modules it owns are left to their own
  // conversion. Nothing while UIMode is 0, and nothing for a form this
  // converter has converted before (a second pass would garble the texts).
  void ConvertForm(platform::TComponent* form, bool deep);
  void ConvertForm(platform::TComponent& form, bool deep) { ConvertForm(&form, deep); }
  // The same, leaving out what exclusions names: each String element is a
  // component name (the component is skipped); each array element is a
  // component name followed by the property names not to convert (the
  // component's other properties are converted).
  void ConvertFormExcept(platform::TComponent* form, const platform::Variant& exclusions, bool deep);

 private:
  struct Exclusion {
    platform::AnsiString Name;
    std::vector<platform::AnsiString> Properties;  // empty: the whole component
  };
  const Exclusion* FindExclusion(const platform::AnsiString& name) const;
  void ConvertComponent(platform::TComponent* component, const Exclusion* exclusion);
  void ConvertByClass(platform::TComponent* component, bool deep);
  platform::Variant ConvertArray(int kind, const platform::Variant& value) const;

  TDesignType designType_ = dtClient;
  std::unique_ptr<TTranslator> translator_;
  platform::AnsiString sysCodePage_ = "936";
  platform::AnsiString uiCodePage_ = "936";
  platform::AnsiString dbCodePage_ = "936";
  int uiMode_ = 0;
  int dbMode_ = 0;
  std::vector<Exclusion> exclusions_;
  std::set<std::uint64_t> converted_;  // instance ids of the forms converted
};

}  // namespace kv
