// TfrmKVDialog: the common base of the small modal dialogs a program form
// opens (the options dialog, the sign-off settings, the approval date).
//
// A dialog is owned by its program form (a TfrmRadical). At create it takes
// over the form's broker (observed, never owned), date display type and
// separator and caption, and converts its own texts for the user interface
// with its code converter; the first show translates it from the language
// files of its class chain (TKvForm). A dialog whose owner is no program
// form has no broker: its look-ups, validations and date picks do nothing
// and answer as the broker does without services.
//
// Keys (key preview): F2, F3 and F4 run F2Key, F3Key and F4Key with the
// active control, and so do the window messages 0x40A-0x40C with the
// control's window handle in their second parameter (a control that went
// away meanwhile gets nothing). Enter in a control that does not take it
// as input (a memo) and is not a grid moves the focus to the next control.
//
// Show: when the code converter converts (user-interface or database mode
// not 0), every data-aware combo box bound to a field with a selected item
// shows that item's text again, since the conversion of the items may have
// replaced what it showed.
#pragma once

#include <span>

#include "forms/KvForm.h"
#include "kernel/Brokers.h"
#include "platform/core/AnsiString.h"
#include "platform/core/Variant.h"
#include "platform/component/ComponentPtr.h"
#include "platform/ui/Control.h"

namespace platform {
class TEdit;
}

namespace kv {

class TfrmKVDialog : public TKvForm {
  PLATFORM_CLASS(TfrmKVDialog)

 public:
  explicit TfrmKVDialog(platform::TComponent* owner);
  ~TfrmKVDialog() override;

  // --- fields, in the order of the dialog's design ---
  int DateFormatType = 1;                     // display type 1-5 of dates
  platform::AnsiString DateSeparator;         // its separator text
  platform::TComponentPtr<TBrokers> Brokers;  // the owning program form's; null without one

  void SetDateFormatType(int value) { DateFormatType = value; }
  void SetDateSeparator(const platform::AnsiString& value) { DateSeparator = value; }

  // The empty date template of the display type: p blanks for the year
  // (four for types 1-3, two for 4, three for 5) and two for month and
  // day, joined by the separator's first character in the order of the
  // type ("  /  /    " for type 2 with "/").
  platform::AnsiString BlankDateText() const;

  // The date picker for edit, starting at the date the edit shows (in the
  // display type, or as "YYYYMMDD"), else today; the chosen date is
  // written into the edit in the display type. Nothing changes when no
  // date is chosen.
  void PickDateInto(platform::TEdit* edit);

  // The look-up window for table and check code, starting at the first
  // control's text, with the parameters; the chosen row, converted for
  // display, fills the controls in order (edits get its text, labels its
  // caption; other controls and missing values are left alone). count is
  // how many controls take a value. True when a row was chosen.
  bool LookupIntoControls(std::span<platform::TControl* const> controls, int count, const platform::Variant& parameters,
                          const platform::AnsiString& table, const platform::AnsiString& checkCode);
  bool LookupIntoEdit(platform::TEdit* edit, const platform::AnsiString& table, const platform::Variant& parameters,
                      const platform::AnsiString& checkCode);

  // Checks the text of controls[0], an edit, with the validator (table,
  // check code). An empty edit passes without asking. parameters default
  // to the edit's text (so does an empty or blank text). When the value is
  // not found: severity "E" shows E/000001 with the edit's caption and
  // gives the edit the focus; "W" shows W/000004 with it (a refusal ends
  // the operation through the silent abort); false either way. When found,
  // the next count controls take the answer's values in order (edits and
  // labels). True when found.
  bool ValidateEdit(std::span<platform::TControl* const> controls, int count, const platform::AnsiString& severity,
                    const platform::Variant& parameters, const platform::AnsiString& table,
                    const platform::AnsiString& checkCode);

  // The caption the user knows a control by: its own when it is a labelled
  // control, else the caption of the dialog's label whose focus control it
  // is; empty when there is none.
  platform::AnsiString CaptionOf(const platform::TControl* control) const;

  // --- virtual operations (F2-F4) ---
  // Focus control when it can take the focus.
  virtual void F2Key(platform::Word& key, platform::TWinControl* control);
  virtual void F3Key(platform::Word& key, platform::TWinControl* control);
  virtual void F4Key(platform::Word& key, platform::TWinControl* control);

  // --- published handlers ---
  void FormCreate(platform::TObject* sender) override;
  void FormShow(platform::TObject* sender) override;
  virtual void FormKeyDown(platform::TObject* sender, platform::Word& key, platform::TShiftState shift);
  virtual void FormKeyPress(platform::TObject* sender, char& key);

  void WndProc(platform::TMessage& message) override;

 private:
  void RunFKey(platform::Word keyCode, platform::TWinControl* control);
  void RefreshComboTexts();
};

}  // namespace kv
