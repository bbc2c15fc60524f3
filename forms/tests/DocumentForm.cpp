/*
 * Sets up a test program, doc01, in a master/detail form and a single-table form, each paired with
 * its own data module class. Each class is registered with the class builder and a form resource.
 * A form's DataModuleClass names its module, and DocModule reaches it by cast. The modules number
 * new records when Numbered is set and label header fields TH001–TH005 after opening. The forms
 * set their required fields before the base FormCreate runs, then look up the controls to focus
 * after an add or edit.
 */
#include "DocumentForm.h"

#include "controls/FDBGrid.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/component/ClassBuilder.h"
#include "platform/component/FormResource.h"

namespace doc01 {

namespace {

// Only fields the data set has are labelled. A missing TH field is skipped silently.
void LabelHeader(platform::TDataSet* dataSet) {
  const struct {
    const char* field;
    const char* label;
  } labels[] = {{"TH001", "单号"}, {"TH002", "日期"}, {"TH003", "备注"}, {"TH004", "金额"}, {"TH005", "状态"}};
  for (const auto& l : labels)
    if (platform::TField* f = dataSet->FindField(l.field)) f->SetDisplayLabel(l.label);
}

}  // namespace

// --- data modules ---

const platform::TClassInfo& TdmDoc01::StaticClass() {
  // The class info is built once, on first use, as a function-local static. It also registers
  // cdsMainAfterOpen as a published handler.
  static const platform::TClassInfo info = platform::TClassBuilder<TdmDoc01>("TdmDoc01", kv::TdmDouble::StaticClass())
                                               .PUBLISHED_HANDLER(TdmDoc01, cdsMainAfterOpen)
                                               .Build();
  return info;
}
PLATFORM_FORM_RESOURCE(TdmDoc01);

void TdmDoc01::InitNewRecord() {
  TdmDouble::InitNewRecord();
  // Numbering is switched on after the base class has set its own defaults.
  if (Numbered) SetAutoNumber(true);
  // TH006 takes NewSignOffStatus only when that status is non-empty and the field exists.
  if (!NewSignOffStatus.IsEmpty())
    if (platform::TField* f = cdsMain->FindField("TH006")) f->SetAsString(NewSignOffStatus);
}

void TdmDoc01::cdsMainAfterOpen(platform::TDataSet* dataSet) {
  TdmDouble::cdsMainAfterOpen(dataSet);
  // The base handler runs first, and the labels are applied after it.
  LabelHeader(dataSet);
}

const platform::TClassInfo& TdmDoc01Single::StaticClass() {
  static const platform::TClassInfo info =
      platform::TClassBuilder<TdmDoc01Single>("TdmDoc01Single", kv::TdmSingle::StaticClass())
          .PUBLISHED_HANDLER(TdmDoc01Single, cdsMainAfterOpen)
          .Build();
  return info;
}
PLATFORM_FORM_RESOURCE(TdmDoc01Single);

void TdmDoc01Single::InitNewRecord() {
  TdmSingle::InitNewRecord();
  if (Numbered) SetAutoNumber(true);
}

void TdmDoc01Single::cdsMainAfterOpen(platform::TDataSet* dataSet) {
  TdmSingle::cdsMainAfterOpen(dataSet);
  LabelHeader(dataSet);
}

// --- forms ---

const platform::TClassInfo& TfrmDoc01::StaticClass() {
  static const platform::TClassInfo info =
      platform::TClassBuilder<TfrmDoc01>("TfrmDoc01", kv::TfrmDouble::StaticClass()).Build();
  return info;
}
PLATFORM_FORM_RESOURCE(TfrmDoc01);

// Null when DataModule is not a TdmDoc01.
TdmDoc01* TfrmDoc01::DocModule() const { return dynamic_cast<TdmDoc01*>(DataModule); }

const platform::TClassInfo* TfrmDoc01::DataModuleClass() const { return &TdmDoc01::StaticClass(); }

void TfrmDoc01::FormCreate(platform::TObject* sender) {
  // Each entry is "dataset:field", separated by ";". Here TH002 is required in the header and
  // TD003 in body 1. The required, confirm and sign-off fields are all set before
  // TfrmDouble::FormCreate runs.
  SetRequiredFields("cdsMain:TH002;cdsBody1:TD003");
  SetConfirmField("TH005");
  SetSignOffStatusField("TH006");
  TfrmDouble::FormCreate(sender);
  // FindComponent's result is cast, so a missing control or one that is not a TWinControl leaves
  // the pointer null.
  FirstEditControl = dynamic_cast<platform::TWinControl*>(FindComponent("edTH001"));
  SecondEditControl = dynamic_cast<platform::TWinControl*>(FindComponent("edTH002"));
}

const platform::TClassInfo& TfrmDoc01Single::StaticClass() {
  static const platform::TClassInfo info =
      platform::TClassBuilder<TfrmDoc01Single>("TfrmDoc01Single", kv::TfrmSingle::StaticClass()).Build();
  return info;
}
PLATFORM_FORM_RESOURCE(TfrmDoc01Single);

TdmDoc01Single* TfrmDoc01Single::DocModule() const { return dynamic_cast<TdmDoc01Single*>(DataModule); }

const platform::TClassInfo* TfrmDoc01Single::DataModuleClass() const { return &TdmDoc01Single::StaticClass(); }

void TfrmDoc01Single::FormCreate(platform::TObject* sender) {
  // The single form requires only the header's TH002 and sets no confirm or sign-off field.
  SetRequiredFields("cdsMain:TH002");
  TfrmSingle::FormCreate(sender);
  FirstEditControl = dynamic_cast<platform::TWinControl*>(FindComponent("edTH001"));
  SecondEditControl = dynamic_cast<platform::TWinControl*>(FindComponent("edTH002"));
}

}  // namespace doc01
