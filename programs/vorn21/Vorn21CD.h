// TdmVorn21: the data module of the personnel change slip.
//
// One slip (table PALTE) records one change of one employee: the employee
// (TE001), the change date (TE002), the change item (TE003, codes 0001 to
// 0011), the value before the change (TE004/TE008, read from the
// employee's record), the value after it (TE005/TE009, verified against
// the base data) and remarks, plus approval data. The fields are declared
// in the resource (TdmVorn21.form) with their handlers.
//
// Look-ups go to the server's validator: CMSMV "01" (the employee: name,
// hire date at element 10, resignation date at element 11), CMSMV "03"
// (the employee's current values by item), CMSMV "10" (education), the
// base tables TAXMA, CMSME, CMSMJ and PALMH "01" for the after values,
// PALMI "01" for education, PALTE "01" for a duplicate slip and ADMMQ
// "02" for the program's sign-off route.
//
// Refusals (the value is refused, the field keeps its previous value):
//   unknown employee              E/000001 with the label of TE001
//   duplicate slip while entering E/000002 with the label of TE003
//   after value not in its table  E/000001 with the label of TE005
//   education code not in PALMI   W/000004 with the value: OK keeps it
//                                 with an empty TE009, Cancel refuses it
//   coded items 0006-0009         only their two values, silently
//   resignation or retirement     E/100181 when before the hire date
//   before the hire date
//   an invalid date               the root date validation's message
//
// The item and value names stored in TE007, TE008 and TE009 are lines of
// the form's hint list (ItemTexts, in the display language; the form
// replaces the built-in lines with its translated ones), converted back
// to the stored code page before they are written.
#pragma once

#include "platform/core/AnsiString.h"
#include "platform/core/StringList.h"

#include "datamodules/DoubleCD.h"

namespace kv {

// What the slip's data module asks of its form beyond TDoubleModuleSite.
class TVorn21Site {
 public:
  // The change item changed: the form adjusts the controls of TE005
  // (hints, look-up button, its image) for the code.
  virtual void SiteChangeItemControls(const platform::AnsiString& code) { (void)code; }

 protected:
  ~TVorn21Site() = default;
};

class TdmVorn21 : public TdmDouble {
  PLATFORM_CLASS(TdmVorn21)

 public:
  explicit TdmVorn21(platform::TComponent* owner);
  ~TdmVorn21() override;

  // The 31 hint lines (display language): lines 10-17 name the coded
  // values, lines 20-30 the change items 0001-0011.
  platform::TStringList ItemTexts;

  TVorn21Site* Vorn21Site() const;

  // The single-table defaults (the change date carries over); then today's date
  // when TE002 is still empty, TE010 "N", TE013 "N".
  void InitNewRecord() override;

  // The stored text of hint line index (converted from the display).
  platform::AnsiString StoredItemText(int index) const;
  // True for the date items 0003 and 0010.
  static bool IsDateItem(const platform::AnsiString& code);

  // --- published handlers ---
  void DataModuleCreate(platform::TObject* sender) override;
  void cdsMainTE001Validate(platform::TField* sender);
  void cdsMainTE002Validate(platform::TField* sender);
  void cdsMainTE003Validate(platform::TField* sender);
  void cdsMainTE005Validate(platform::TField* sender);
  void cdsMainTE005GetText(platform::TField* sender, platform::AnsiString& text, bool displayText);
  void cdsMainTE005SetText(platform::TField* sender, const platform::AnsiString& text);
  void cdsMainBeforePost(platform::TDataSet* dataSet);

 private:
  platform::TField& Main(const char* name) const;
  // Writes through ForceFieldText as a text.
  void Put(const char* name, const platform::AnsiString& text) const;
  // TE004/TE008: the employee's value before the change of the item code.
  void FillBeforeValue(const platform::AnsiString& code);
  // A change item chosen before the employee or the change date: the
  // duplicate check and the value before the change follow them.
  void RecheckItem();
};

}  // namespace kv
