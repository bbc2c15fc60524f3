/*
 * Implements the positions form on top of the base program form. The class registers its menu and
 * print handlers and the grid class its resource needs, and it names TdmBase01 as its data module.
 * FormCreate looks up the save and cancel controls by name, and ApplyRights enables them only
 * while a record is being entered. Query and print go through the base form's dialog, condition
 * and print helpers. Save posts the record and applies it through the data module; when the save
 * fails, the record is put back into edit and SaveFailed is set.
 */
#include "programs/tests/Base01CF.h"

#include "controls/FDBGrid.h"
#include "datamodules/BaseCD.h"
#include "forms/QueryDialog.h"
#include "kernel/Brokers.h"
#include "kernel/KentraGeneratorU.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FloatFormat.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/component/ClassBuilder.h"
#include "platform/component/FormResource.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBar.h"
#include "programs/tests/Base01CD.h"

namespace base01 {

using platform::AnsiString;
using platform::TDataSetState;

const platform::TClassInfo& TfrmBase01::StaticClass() {
  static const platform::TClassInfo info =
      platform::TClassBuilder<TfrmBase01>("TfrmBase01", kv::TfrmBase::StaticClass())
          .PUBLISHED_HANDLER(TfrmBase01, miOKClick)
          .PUBLISHED_HANDLER(TfrmBase01, miCancelClick)
          .PUBLISHED_HANDLER(TfrmBase01, btnPrintClick)
          .ResourceClasses<kv::TFDBGrid>()
          .Build();
  return info;
}
PLATFORM_FORM_RESOURCE(TfrmBase01);

TfrmBase01::TfrmBase01(platform::TComponent* owner) : TfrmBase(owner) { VersionText = "20251201-1.0.0.0"; }

const platform::TClassInfo* TfrmBase01::DataModuleClass() const { return &TdmBase01::StaticClass(); }

void TfrmBase01::FormCreate(platform::TObject* sender) {
  pnlEdit = dynamic_cast<platform::TPanel*>(FindComponent("pnlEdit"));
  btnOK = dynamic_cast<platform::TToolButton*>(FindComponent("btnOK"));
  btnCancel = dynamic_cast<platform::TToolButton*>(FindComponent("btnCancel"));
  miOK = dynamic_cast<platform::TMenuItem*>(FindComponent("miOK"));
  miCancel = dynamic_cast<platform::TMenuItem*>(FindComponent("miCancel"));
  // The controls are found before the base FormCreate runs. Required fields are written as the
  // data set name, a colon, then the field names separated by commas.
  SetRequiredFields("cdsMain:MJ001,MJ002");
  TfrmBase::FormCreate(sender);
}

void TfrmBase01::ApplyRights() {
  TfrmBase::ApplyRights();
  // Entering needs both a non-browse state and the base form's Editing; otherwise all five
  // controls are disabled. A control that was not found stays null and is skipped.
  const bool entering = EditState != kv::esBrowse && Editing();
  for (auto* b : {btnOK, btnCancel})
    if (b) b->SetEnabled(entering);
  for (auto* m : {miOK, miCancel})
    if (m) m->SetEnabled(entering);
  if (pnlEdit) pnlEdit->SetEnabled(entering);
}

bool TfrmBase01::DoPrint() {
  platform::TDataSet* ds = MainDataSet();
  kv::TdmBase* dm = BaseModule();
  if (!ds || !dm || !ds->Active() || ds->IsEmpty()) return false;
  std::vector<AnsiString> keys;
  // Takes the current record's value of each field in the module's main key list, in key order.
  // The first value, or an empty string when there are no keys, is passed as the second argument.
  for (const AnsiString& name : kv::TdmBase::KeyEntries(dm->MainKeyFields))
    keys.push_back(ds->FieldByName(name).AsString());
  return PrintByKeys(keys, keys.empty() ? AnsiString() : keys.front());
}

void TfrmBase01::btnPrintClick(platform::TObject*) { PrintAs(true); }

bool TfrmBase01::DoQuery() {
  // A query is refused unless browsing; a cancelled dialog also returns false, and then nothing is
  // reopened.
  if (EditState != kv::esBrowse) return false;
  AnsiString where, order;
  if (!ShowQueryDialog(where, order)) return false;
  AnsiString adjusted;
  AdjustCondition(where, adjusted);
  return OpenMainData(MainDataSet(), adjusted, order);
}

bool TfrmBase01::DoSave() {
  kv::TdmBase* dm = BaseModule();
  platform::TClientDataSet* ds = MainDataSet();
  if (!dm || !ds || !ds->Active() || EditState == kv::esBrowse) return false;
  const bool inserting = EditState == kv::esInsert;
  bool saved = false;
  try {
    // Only a record still in dsEdit or dsInsert is posted. If Post or ApplyChanges throws, saved
    // stays false.
    if (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert) ds->Post();
    saved = dm->ApplyChanges(ds);
  } catch (const platform::EAbort&) {
    // A required field was empty: the message was shown, the field has the
    // focus.
  } catch (const std::exception& e) {
    kv::WriteAlert("Base01CF", AnsiString(e.what()), "D");
    if (Brokers) Brokers->ShowMessageCode("E", "000032", {AnsiString(e.what())});
  }
  if (!saved) {
    // The record goes back into its state so that the user can correct it.
    if (ds->Active() && ds->State() == TDataSetState::dsBrowse && !ds->IsEmpty()) ds->Edit();
    SaveFailed = true;
    return false;
  }
  SetEditState(kv::esBrowse);
  // The positions the user had, the new one among them and current.
  if (inserting && !OneShot) ShowListAgain();
  RecordChanged(ds);
  // In one-shot use, a successful save also closes the form.
  if (OneShot) Close();
  return true;
}

void TfrmBase01::miOKClick(platform::TObject*) { DoSave(); }

void TfrmBase01::miCancelClick(platform::TObject*) { DoCancel(true); }

}  // namespace base01
