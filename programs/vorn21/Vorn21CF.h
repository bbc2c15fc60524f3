// TfrmVorn21: the window of the personnel change slip.
//
// A header-only document on the master/detail form: its edit page holds
// the employee (edTE001), the change date (edTE002), the change item
// (cboTE003), the value after the change (edTE005 with its look-up button
// btnTE005), the value before it (edTE004), the approval date and approver
// (edTE011, edTE012) and the remarks (edTE006); the body stays hidden. The
// form configures the document (required after value, carried change date,
// approval fields, the employee as the managed document), lets only the
// two values of a coded change item be typed into the after value, offers
// the look-ups behind F2, adds the slip's own checks before a slip is
// posted and colours key and required fields.
//
// The hidden memo MemoHint holds the 31 texts (hints of the after value's
// controls by change item, value names, change item names) that the data
// module stores as item and value names; they are translated with the form.
//
// The show handler runs the inherited show steps (open modes from the host,
// per-user settings, number formats) before its own: the header pages
// fill the window and key and required fields are coloured.
#pragma once

#include "forms/DoubleCF.h"
#include "programs/vorn21/Vorn21CD.h"

namespace platform {
class TMemo;
class TLabel;
class TDBEdit;
class TDBComboBox;
}  // namespace platform

namespace kv {

class TKvBtnDBEdit;
class TKvDBEdit;
class TKvDBComboBox;
class TF2Button;

// The colours of required fields (red 255, green 255, blue 175) and key
// fields (red 0, green 200, blue 200).
inline constexpr platform::TColor kRequiredFieldColor = 0x00AFFFFF;
inline constexpr platform::TColor kKeyFieldColor = 0x00C8C800;

class TfrmVorn21 : public TfrmDouble, public TVorn21Site {
  PLATFORM_CLASS(TfrmVorn21)

 public:
  explicit TfrmVorn21(platform::TComponent* owner);
  ~TfrmVorn21() override;

  // --- components ---
  TKvBtnDBEdit* edTE001 = nullptr;
  TKvBtnDBEdit* edTE002 = nullptr;
  TKvDBComboBox* cboTE003 = nullptr;
  platform::TDBEdit* edTE005 = nullptr;
  platform::TLabel* DBLabel5 = nullptr;
  TF2Button* btnTE005 = nullptr;
  TKvDBEdit* edTE004 = nullptr;
  platform::TMemo* MemoHint = nullptr;
  TKvDBEdit* edTE011 = nullptr;
  TKvDBEdit* edTE012 = nullptr;
  TKvBtnDBEdit* edTE006 = nullptr;
  // On the browse page: the approval codes with their names ("Y:已审核").
  platform::TDBComboBox* cboTE010G = nullptr;

  TdmVorn21* SlipModule() const;

  const platform::TClassInfo* DataModuleClass() const override;

  // --- overrides ---
  void LoadSettings() override;
  void AfterStart() override;
  bool DoEdit() override;
  bool CheckRequired(platform::TDataSet* dataSet) override;
  void ColourKeyFields() override;
  void F2Key(platform::Word& key, platform::TWinControl* control) override;

  // --- published handlers ---
  void FormCreate(platform::TObject* sender) override;
  void FormShow(platform::TObject* sender) override;
  void FormKeyPress(platform::TObject* sender, char& key) override;
  // TE010 in the browse grid: the name cboTE010G gives the code.
  void TE010GetText(platform::TField* sender, platform::AnsiString& text, bool displayText);

  // --- TVorn21Site ---
  // Hints, picture, state and edit mask of the after value's controls.
  void SiteChangeItemControls(const platform::AnsiString& code) override;

  // Line index of MemoHint ("" outside the list).
  platform::AnsiString HintLine(int index) const;

 private:
  // The change item the combo box shows ("" when none).
  platform::AnsiString ShownItem() const;
};

}  // namespace kv
