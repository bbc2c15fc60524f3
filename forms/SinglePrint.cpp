// Printing on the program forms: the print and preview commands, batch
// printing, and the voucher-format menus with this machine's default format
// per document.
#include <exception>

#include "controls/FDBGrid.h"
#include "forms/SingleCF.h"
#include "kernel/Brokers.h"
#include "kernel/KentraGeneratorU.h"
#include "kernel/UserDefINI.h"
#include "platform/core/Format.h"
#include "platform/core/VarArray.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"

namespace kv {

using platform::AnsiString;
using platform::TClientDataSet;
using platform::TMenuItem;
using platform::TObject;
using platform::Variant;

// Print runs PrintAs without preview and Preview with it, so both commands share one print path.
void TfrmSingle::miPrintClick(TObject*) { PrintAs(false); }

void TfrmSingle::miPreviewClick(TObject*) { PrintAs(true); }

// Does nothing unless the grid exists, the main data set is open and at least one row is selected.
// The bookmarks are copied into a local vector, so the loop does not walk the grid's live
// selection list while DoPrint runs.
void TfrmSingle::miBBPrintClick(TObject*) {
  TClientDataSet* ds = MainDataSet();
  if (!gdHead || !ds || !ds->Active() || gdHead->SelectedRows().Count() == 0) return;
  // In the order the user selected them.
  const std::vector<platform::TBookmark> marks = gdHead->SelectedRows().List();
  // Controls stay disabled while the data set jumps from record to record. If a print raises, they
  // are enabled again and the error goes on with the selection kept, so the user can retry.
  ds->DisableControls();
  try {
    for (const platform::TBookmark& mark : marks) {
      // A bookmark whose record has left the data set since it was selected is skipped rather than
      // failing the batch.
      if (!ds->BookmarkValid(mark)) continue;
      ds->GotoBookmark(mark);
      DoPrint();
    }
  } catch (...) {
    ds->EnableControls();
    throw;
  }
  // The selection is cleared only after every record was tried. UpdateBatchCommands then refreshes
  // the commands that depend on it.
  gdHead->SelectedRows().Clear();
  ds->EnableControls();
  UpdateBatchCommands();
}

AnsiString TfrmSingle::GetVoucherKey() {
  TClientDataSet* ds = MainDataSet();
  TdmSingle* dm = SingleModule();
  if (!ds || !dm) return AnsiString();
  // The name is trimmed, so a VoucherKeyField of only spaces falls back to the first entry of
  // MainKeyFields. The result is empty when there is no data set or module, no name, or no such
  // field.
  AnsiString name = platform::Trim(VoucherKeyField);
  if (name.IsEmpty()) {
    const std::vector<AnsiString> keys = TdmBase::KeyEntries(dm->MainKeyFields);
    if (!keys.empty()) name = keys.front();
  }
  platform::TField* field = name.IsEmpty() ? nullptr : ds->FindField(name);
  return field ? field->AsString() : AnsiString();
}

void TfrmSingle::BuildVoucherMenu(TMenuItem* menu, bool force) {
  if (!menu) return;
  // The server is queried only on force or for an empty menu. Opening the menu again reuses its
  // items and only re-ticks them.
  if (force || menu->Count() == 0) {
    while (menu->Count() > 0) menu->Delete(0);
    // Formats are looked up only when Brokers exists and a print program code is set. The code is
    // upper-cased and wrapped in "%", so "doc01" matches any NT001 containing "DOC01" in any case.
    if (Brokers && !PrintProgramCode.IsEmpty()) {
      const AnsiString statement =
          platform::SafeFormat("select NT001,NT002 from WARRANT where UPPER(NT001) like '%S' order by NT002",
                               {"%" + platform::UpperCase(PrintProgramCode) + "%"});
      Variant params = platform::VarArrayOf({Variant(statement), Variant(AnsiString("NT002"))});
      Variant rows;
      try {
        rows = Brokers->CallCounter("SimpleSql", params);
      } catch (const std::exception& e) {
        // No formats then: the menu says so.
        WriteAlert("SinglePrint-BuildVoucherMenu", AnsiString(e.what()), "D");
      }
      // A failed call or a result that is not an array adds no items, which leads to the
      // placeholder below.
      if (platform::VarIsArray(rows)) {
        for (int i = platform::VarArrayLowBound(rows, 1); i <= platform::VarArrayHighBound(rows, 1); ++i) {
          const Variant& row = rows[i];
          // The caption is the first element of each row, or the row itself when it is not an
          // array.
          const Variant caption = platform::VarIsArray(row) ? row[platform::VarArrayLowBound(row, 1)] : row;
          TMenuItem* item = menu->Add(ConvertForDisplay(caption).AsString());
          item->SetRadioItem(true);
          item->SetChecked(false);
          item->SetEnabled(true);
          item->OnClick = platform::TNotifyEvent::Bind<&TfrmSingle::MenuItemVoucherFormatClick>(this);
        }
      }
    }
    // The placeholder is disabled, so it can never be chosen as a default.
    if (menu->Count() == 0) {
      TMenuItem* none = menu->Add(ConvertForDisplay(Variant(AnsiString("<无格式>"))).AsString());
      none->SetRadioItem(true);
      none->SetChecked(false);
      none->SetEnabled(false);
    }
  }
  // Ticking runs on every call, even without a rebuild, because the voucher key follows the
  // current record.
  SelectDefaultFormat(menu);
}

void TfrmSingle::SelectDefaultFormat(TMenuItem* menu) {
  if (!menu || menu->Count() == 0) return;
  AnsiString chosen = kNewFormat;
  // If the default cannot be read, chosen stays kNewFormat and no item is ticked.
  try {
    chosen = TUserDefIni().GetDefaultFormat(PrintProgramCode, GetVoucherKey());
  } catch (const std::exception& e) {
    WriteAlert("SinglePrint-SelectDefaultFormat", AnsiString(e.what()), "D");
  }
  const bool none = platform::SameText(chosen, kNewFormat);
  for (int i = 0; i < menu->Count(); ++i) {
    TMenuItem* item = menu->Items(i);
    // kNewFormat is compared without regard to case, but captions must match exactly.
    item->SetChecked(!none && item->Caption() == chosen);
  }
}

void TfrmSingle::MenuItemVoucherFormatClick(TObject* sender) {
  auto* item = dynamic_cast<TMenuItem*>(sender);
  if (!item || !Brokers) return;
  const AnsiString question = item->Checked()
                                  ? LangText("TfrmSingle", "sCancelDefaultFormat", "是否要取消本机默认格式?", true)
                                  : LangText("TfrmSingle", "sSetDefaultFormat", "将格式[%s]设为本机默认格式?", true);
  const AnsiString text = platform::SafeFormat(question, {item->Caption()});
  // Anything but OK leaves both the tick and the stored default unchanged.
  if (Brokers->ShowMessageCode("W", "100079", {text}, 0) != platform::mrOk) return;
  item->SetChecked(!item->Checked());
  try {
    TUserDefIni ini;
    const AnsiString program = platform::UpperCase(PrintProgramCode);
    if (item->Checked()) ini.SetDefaultFormat(program, GetVoucherKey(), item->Caption());
    else ini.DeleteDefaultFormat(program, GetVoucherKey());
  } catch (const std::exception&) {
    item->SetChecked(!item->Checked());
    Brokers->ShowMessageCode("E", "000032", {LangText("TfrmSingle", "sUpdError", "更新失败!", true)});
  }
}

void TfrmSingle::MenuItem1Click(TObject*) { BuildVoucherMenu(miVoucherFormats, false); }

void TfrmSingle::popPrintPopup(TObject*) { BuildVoucherMenu(miVoucherFormatsPrint, false); }

}  // namespace kv
