// The export operations of TdmSingle and TdmDouble: query results and
// detail rows to spreadsheet files, with formats through TOLEExcel and
// without through TXLSExport.
//
// Where the export departs from the letter of its rules, each a fault
// otherwise: a failure answers false and is told to the user; the
// spreadsheet object is released on every path that does not hand the file
// to the user; a workbook or file whose rows were cut short by an error is
// never saved; the stored value of a combo box is compared whole; the
// export folder is made with its missing parents (a profile without
// "c_data" could never export otherwise).
#include <algorithm>
#include <memory>
#include <vector>

#include "datamodules/DoubleCD.h"
#include "datamodules/SingleCD.h"
#include "export/ExportFile.h"
#include "export/ExportProgress.h"
#include "export/OLEExcel.h"
#include "export/XLSExport.h"
#include "kernel/CorvaneINI.h"
#include "platform/core/Installation.h"
#include "platform/core/Automation.h"
#include "platform/core/DateTime.h"
#include "platform/core/Format.h"
#include "platform/core/Paths.h"
#include "platform/core/StringList.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/FieldTypes.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Dialogs.h"

namespace kv {

using platform::AnsiString;
using platform::TDataSet;
using platform::TField;

namespace {

constexpr int kMaxDataRows = 65535;

// The visible fields of a data set, in field order.
std::vector<TField*> VisibleFields(TDataSet* dataSet) {
  std::vector<TField*> fields;
  for (TField* f : dataSet->FieldList())
    if (f->Visible()) fields.push_back(f);
  return fields;
}

// The data sets' positions and controls while an export walks them, and
// its status window: all restored and closed however the export ends.
class TExportWalk {
 public:
  TExportWalk(std::initializer_list<TDataSet*> dataSets, std::unique_ptr<TExportProgress> progress)
      : progress_(std::move(progress)) {
    for (TDataSet* ds : dataSets) {
      marks_.push_back({ds, ds->Bookmark()});
      ds->DisableControls();
    }
  }
  ~TExportWalk() {
    for (auto it = marks_.rbegin(); it != marks_.rend(); ++it) {
      try {
        if (it->first->BookmarkValid(it->second)) it->first->GotoBookmark(it->second);
      } catch (const std::exception&) {
        // The record went meanwhile: the data set stays where it is.
      }
      it->first->EnableControls();
    }
    if (progress_) progress_->CloseProgress();
  }
  TExportWalk(const TExportWalk&) = delete;
  TExportWalk& operator=(const TExportWalk&) = delete;

  void Show(const AnsiString& title, int maximum) {
    if (progress_) progress_->ShowProgress(title, 0, maximum);
  }
  void SetMaximum(int maximum) {
    if (progress_) progress_->SetMaximum(maximum);
  }
  void Step() {
    if (progress_) progress_->StepProgress();
  }

 private:
  std::vector<std::pair<TDataSet*, platform::TBookmark>> marks_;
  std::unique_ptr<TExportProgress> progress_;
};

void Warn(const AnsiString& text) {
  platform::MessageDlg(text, platform::mtWarning, platform::TMsgDlgButtons{platform::mbOK});
}

bool AskYes(const AnsiString& text) {
  return platform::MessageDlg(text, platform::mtConfirmation, platform::mbYesNo) == platform::mrYes;
}

// Hands a finished file to the user's default application for it.
void OpenDocument(const AnsiString& path) {
  platform::Application().ShellExecute(platform::TApplication::TShellVerb::Open, path);
}

// "记录数超出65535条(共：N条),系统将只输出前65535条记录！"
AnsiString RowLimitText(long long total) {
  return AnsiString("记录数超出") + "65535" + "条(共：" + AnsiString::FromBytes(std::to_string(total)) +
         "条),系统将只输出前" + "65535" + "条记录！";
}

}  // namespace

// --- supporting operations ---

void TdmSingle::FetchAll(TDataSet* dataSet) {
  if (auto* cds = dynamic_cast<platform::TClientDataSet*>(dataSet))
    while (cds->GetNextPacket() > 0) {
    }
  dataSet->First();
}

int TdmSingle::DecimalsOfField(const AnsiString& fieldName, int def) {
  for (int n = 0; n <= 10; ++n) {
    const AnsiString name = AnsiString::FromBytes(std::to_string(n));
    const int i = DecimalGroups.IndexOfName(name);
    if (i < 0 || !ContainsWord(DecimalGroups.ValueFromIndex(i), fieldName)) continue;
    if (const auto* value = dynamic_cast<const TDecimalsObject*>(DecimalGroups.Objects(i))) return value->Decimals;
    return n;
  }
  return def;
}

void TdmSingle::ComboDisplayText(TDataSet* dataSet, AnsiString& out, const AnsiString& text,
                                 const AnsiString& fieldName) {
  (void)dataSet;
  out = text;
  TSingleModuleSite* site = SingleSite();
  platform::TDBComboBox* box = site ? site->SiteFieldCombo(fieldName) : nullptr;
  if (!box) return;
  for (int i = 0; i < box->Items()->Count(); ++i)
    if (box->StoredItem(i) == text) {
      out = box->DisplayItem(i);
      return;
    }
}

AnsiString TdmSingle::ExportFolderPath() const {
  return platform::UserExportFolder(TCorvaneIniC().ProfilePath, Brokers ? Brokers->UserID : AnsiString());
}

AnsiString TdmSingle::ExportFilePath() const {
  return ExportFolderPath() + ExportFileName(Brokers ? Brokers->ProgramCode : AnsiString(), platform::Now());
}

namespace {

// What an automation export shows, translated or fixed.
struct TExcelTexts {
  AnsiString failedCreate, convertStat, createDirError, openDoc, saveAsError;
};

// One value into a cell, by the field's type. kind: 0 the export of the
// data set, 1 the detail export, 2 the plain export.
// A cell that could not be written shows "Error!" in red and the export
// goes on; when not even the mark can be written the cell stays as it is.
void MarkCellFailed(TOLEExcel& excel, int row, int column) {
  try {
    platform::Variant cell = excel.Cell(row, column);
    platform::OleSet(platform::OleGet(cell, "Font"), "ColorIndex", 3);
    platform::OleSet(cell, "Value", "Error!");
  } catch (const std::exception&) {
  }
}

void WriteExcelValue(TdmSingle& dm, TDataSet* dataSet, TField* f, int row, int column, bool typed, int kind) {
  TOLEExcel& excel = *dm.OLEExcel1;
  const platform::TFieldType type = f->DataType();
  AnsiString percentMask;
  dm.PercentFieldEditMask(percentMask);
  try {
    if (platform::kExportComboTextTypes.Contains(type)) {
      AnsiString text;
      dm.ComboDisplayText(dataSet, text, f->DisplayText(), f->FieldName());
      excel.WriteText(row, column, nullptr, true, text);
    } else if (type == platform::ftFixedChar) {
      excel.WriteText(row, column, nullptr, true, f->DisplayText());
    } else if (type == platform::ftBoolean) {
      if (!f->IsNull()) excel.WriteText(row, column, nullptr, true, f->AsBoolean() ? "Y" : "N");
    } else if (platform::kExportIntegerTypes.Contains(type)) {
      if (kind == 2) excel.WriteText(row, column, nullptr, true, f->DisplayText());
      else if (!f->IsNull()) {
        excel.Decimals = 0;
        excel.WriteInteger(row, column, true, f->AsInteger());
      }
    } else if (platform::kFloatTypes.Contains(type)) {
      if (kind == 2 || f->EditMask() == percentMask) {
        excel.WriteText(row, column, nullptr, true, f->DisplayText());
      } else if (typed) {
        if (f->IsNull()) return;
        const int d = dm.DecimalsOfField(f->FieldName(), 7);
        if (d >= 0) excel.Decimals = static_cast<std::uint16_t>(d);
        excel.WriteFloat(row, column, nullptr, d >= 0, f->AsFloat());
      } else if (kind == 0) {
        excel.WriteText(row, column, nullptr, true, f->Text());
      } else {
        platform::Variant cell = excel.Cell(row, column);
        excel.SelectCell(1, 1);
        platform::OleSet(cell, "NumberFormatLocal", platform::WideString(u"G/\u901A\u7528\u683C\u5F0F"));
        platform::OleSet(cell, "Value", f->DisplayText());
      }
    }
  } catch (const std::exception&) {
    MarkCellFailed(excel, row, column);
  }
}

void WriteExcelLabel(TOLEExcel& excel, int row, int column, const AnsiString& label) {
  try {
    excel.WriteText(row, column, nullptr, true, label);
  } catch (const std::exception&) {
    MarkCellFailed(excel, row, column);
  }
}

void ReleaseExcel(TOLEExcel& excel) {
  try {
    excel.ConnectExcel(false);
  } catch (const std::exception&) {
    // Quitting failed: the references are dropped all the same.
  }
}

// Starts the workbook; false (told, released) when that fails.
bool StartWorkbook(TdmSingle& dm, const TExcelTexts& texts) {
  try {
    dm.OLEExcel1->ConnectExcel(true);
    dm.OLEExcel1->SetExcelVisible(false);
    dm.OLEExcel1->NewWorkbook();
    dm.OLEExcel1->SetSheetName(dm.Brokers ? dm.Brokers->ProgramCode : AnsiString());
    return true;
  } catch (const std::exception&) {
    ReleaseExcel(*dm.OLEExcel1);
    Warn(texts.failedCreate);
    return false;
  }
}

// Saves the finished workbook in the export folder and offers to open it.
bool SaveWorkbook(TdmSingle& dm, const TExcelTexts& texts) {
  const AnsiString folder = dm.ExportFolderPath();
  if (!platform::DirectoryExists(folder) && !platform::ForceDirectories(folder)) {
    ReleaseExcel(*dm.OLEExcel1);
    Warn(platform::SafeFormat(texts.createDirError, {folder}));
    return false;
  }
  const AnsiString path = dm.ExportFilePath();
  try {
    dm.OLEExcel1->SaveWorkbookAs(path);
  } catch (const std::exception&) {
    ReleaseExcel(*dm.OLEExcel1);
    Warn(platform::SafeFormat(texts.saveAsError, {path}));
    return false;
  }
  // The stand-in has no window to continue in: "Yes" hands the saved file
  // to the user's application for it, and the workbook is let go either way.
  const bool open = AskYes(platform::SafeFormat(texts.openDoc, {path}));
  if (open) dm.OLEExcel1->SetExcelVisible(true);
  ReleaseExcel(*dm.OLEExcel1);
  if (open) OpenDocument(path);
  return true;
}

}  // namespace

// --- with formats ---

namespace {

bool ExportTable(TdmSingle& dm, TDataSet* dataSet, bool typed, int kind, const TExcelTexts& texts) {
  if (!dataSet || !dataSet->Active() || dataSet->IsEmpty()) return true;
  if (!StartWorkbook(dm, texts)) return false;
  AnsiString error;
  bool cut = false;
  try {
    TExportWalk walk({dataSet}, dm.SingleSite() ? dm.SingleSite()->SiteCreateProgress() : nullptr);
    walk.Show(texts.convertStat, dataSet->RecordCount());
    dm.FetchAll(dataSet);
    walk.SetMaximum(dataSet->RecordCount());
    const std::vector<TField*> fields = VisibleFields(dataSet);
    for (std::size_t c = 0; c < fields.size(); ++c)
      WriteExcelLabel(*dm.OLEExcel1, 1, static_cast<int>(c) + 1, fields[c]->DisplayLabel());
    int row = 1;
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) {
      walk.Step();
      // A sheet ends at row 65536: more records are announced, not lost
      // without a word.
      if (++row > kMaxDataRows + 1) {
        cut = true;
        break;
      }
      for (std::size_t c = 0; c < fields.size(); ++c)
        WriteExcelValue(dm, dataSet, fields[c], row, static_cast<int>(c) + 1, typed, kind);
    }
  } catch (const std::exception& e) {
    error = AnsiString(e.what());
  }
  if (!error.IsEmpty()) {
    ReleaseExcel(*dm.OLEExcel1);
    platform::MessageDlg(dm.TextToUI(error), platform::mtError, platform::TMsgDlgButtons{platform::mbOK});
    return false;
  }
  if (cut) Warn(RowLimitText(dataSet->RecordCount()));
  return SaveWorkbook(dm, texts);
}

TExcelTexts TranslatedTexts(TdmSingle& dm) {
  TSingleModuleSite* site = dm.SingleSite();
  auto text = [site](const char* key, const AnsiString& def) {
    return site ? site->SiteModuleText("TdmSingle", key, def) : def;
  };
  return {text("sFailedCreateExcell", "创建新的 EXCEL 文件"), text("sConvertStat", "查询结果转 Excel 文件进度"),
          text("sCreateDirError", "创建目录%s失败!"), text("sOpenDoc", "转出文档: \r%s\r\r是否打开文档?"),
          text("sSaveAsError", "保存为----> %s 失败!")};
}

}  // namespace

bool TdmSingle::ExportToExcel(TDataSet* dataSet, platform::TComponent* owner, bool typedNumbers) {
  (void)owner;
  return ExportTable(*this, dataSet, typedNumbers, 0, TranslatedTexts(*this));
}

bool TdmSingle::ExportToExcelPlain(TDataSet* dataSet, platform::TComponent* owner) {
  (void)owner;
  // Fixed texts; the placeholders are the path or folder (never a "%"
  // typed by the user, since only SafeFormat fills them).
  const TExcelTexts texts{TextToUI("创建新的 EXCEL 文件"), TextToUI("查询结果转 Excel 文件进度"),
                          TextToUI("创建目录：") + "%s" + TextToUI(" 失败!"),
                          TextToUI("转出文档: \r") + "%s" + "\r\r" + TextToUI("是否打开文档?"),
                          TextToUI("保存为---->  ") + "%s" + TextToUI(" 失败!")};
  return ExportTable(*this, dataSet, false, 2, texts);
}

// --- without formats ---

namespace {

// The folder, then the writer; false (told) when either fails.
bool StartXlsFile(TdmSingle& dm, TXLSExport& xls, AnsiString& path) {
  const AnsiString folder = dm.ExportFolderPath();
  if (!platform::DirectoryExists(folder) && !platform::ForceDirectories(folder)) {
    Warn(dm.TextToUI("创建目录：") + folder + dm.TextToUI(" 失败!"));
    return false;
  }
  path = dm.ExportFilePath();
  if (!xls.CreateFile(path)) {
    platform::ShowMessage("create file: " + path + "  failed!");
    return false;
  }
  return true;
}

bool FinishXlsFile(TdmSingle& dm, TXLSExport& xls, const AnsiString& path, const AnsiString& error) {
  if (!error.IsEmpty()) {
    platform::MessageDlg(dm.TextToUI(error), platform::mtError, platform::TMsgDlgButtons{platform::mbOK});
    return false;  // the writer goes without a file
  }
  if (!xls.CloseFile()) {
    Warn(dm.TextToUI("保存为---->  ") + path + dm.TextToUI(" 失败!"));
    return false;
  }
  if (AskYes(dm.TextToUI("转出文档: \r") + path + "\r\r" + dm.TextToUI("是否打开文档?"))) OpenDocument(path);
  return true;
}

// One value into a cell of the direct file. detail: a field without a
// value is an empty text cell (the detail export's rule).
bool WriteXlsValue(TdmSingle& dm, TXLSExport& xls, TDataSet* dataSet, TField* f, int row, int column) {
  const platform::TFieldType type = f->DataType();
  if (platform::kExportNumberCellTypes.Contains(type))
    return f->IsNull() ? xls.WriteText(row, column, "") : xls.WriteNumber(row, column, f->AsFloat());
  if (type == platform::ftBoolean) return xls.WriteText(row, column, f->IsNull() ? "" : f->AsBoolean() ? "Y" : "N");
  AnsiString text;
  dm.ComboDisplayText(dataSet, text, f->DisplayText(), f->FieldName());
  return xls.WriteText(row, column, text);
}

}  // namespace

bool TdmSingle::ExportToXlsFile(TDataSet* dataSet, platform::TComponent* owner) {
  (void)owner;
  if (!dataSet || !dataSet->Active() || dataSet->IsEmpty()) return true;
  TXLSExport xls;
  AnsiString path;
  if (!StartXlsFile(*this, xls, path)) return false;
  AnsiString error;
  bool cut = false;
  try {
    TExportWalk walk({dataSet}, SingleSite() ? SingleSite()->SiteCreateProgress() : nullptr);
    walk.Show(TextToUI("查询结果转 Excel 文件进度"), dataSet->RecordCount());
    FetchAll(dataSet);
    walk.SetMaximum(dataSet->RecordCount());
    const std::vector<TField*> fields = VisibleFields(dataSet);
    for (std::size_t c = 0; c < fields.size(); ++c) xls.WriteText(0, static_cast<int>(c), fields[c]->DisplayLabel());
    int row = 0;
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) {
      walk.Step();
      if (++row > kMaxDataRows) {
        cut = true;
        break;
      }
      for (std::size_t c = 0; c < fields.size(); ++c)
        if (!WriteXlsValue(*this, xls, dataSet, fields[c], row, static_cast<int>(c)))
          throw platform::Exception("The export file cannot take the row.");
    }
  } catch (const std::exception& e) {
    error = AnsiString(e.what());
  }
  if (cut) Warn(RowLimitText(dataSet->RecordCount()));
  return FinishXlsFile(*this, xls, path, error);
}

// --- header keys with detail rows ---

namespace {

// The header fields named in the key list, in field order.
std::vector<TField*> HeaderKeyFields(TdmDouble& dm, TDataSet* header) {
  const std::vector<AnsiString> keys = TdmBase::KeyEntries(dm.MainKeyFields);
  std::vector<TField*> fields;
  for (TField* f : header->FieldList())
    if (std::any_of(keys.begin(), keys.end(), [f](const AnsiString& k) { return platform::SameText(k, f->FieldName()); }))
      fields.push_back(f);
  return fields;
}

long long CountDetailRows(TDataSet* header, TDataSet* detail) {
  long long total = 0;
  for (header->First(); !header->Eof(); header->Next()) total += detail->RecordCount();
  return total;
}

}  // namespace

bool TdmDouble::ExportDetailToExcel(TDataSet* header, TDataSet* detail, bool typedNumbers,
                                    platform::TComponent* owner) {
  (void)owner;
  if (!header || !header->Active() || header->IsEmpty() || !detail || !detail->Active()) return true;
  const TExcelTexts texts = TranslatedTexts(*this);
  if (!StartWorkbook(*this, texts)) return false;
  AnsiString error;
  try {
    TExportWalk walk({header, detail}, SingleSite() ? SingleSite()->SiteCreateProgress() : nullptr);
    walk.Show(texts.convertStat, header->RecordCount());
    FetchAll(header);
    const long long total = CountDetailRows(header, detail);
    walk.SetMaximum(static_cast<int>(std::min<long long>(total, kMaxDataRows)));
    if (total > kMaxDataRows) Warn(RowLimitText(total));
    const std::vector<TField*> keys = HeaderKeyFields(*this, header);
    const std::vector<TField*> fields = VisibleFields(detail);
    int column = 0;
    for (TField* f : keys) WriteExcelLabel(*OLEExcel1, 1, ++column, f->DisplayLabel());
    for (TField* f : fields) WriteExcelLabel(*OLEExcel1, 1, ++column, f->DisplayLabel());
    int row = 1;
    for (header->First(); !header->Eof() && row <= kMaxDataRows; header->Next()) {
      for (detail->First(); !detail->Eof() && row <= kMaxDataRows; detail->Next()) {
        walk.Step();
        ++row;
        column = 0;
        for (TField* f : keys) WriteExcelValue(*this, header, f, row, ++column, typedNumbers, 1);
        for (TField* f : fields) WriteExcelValue(*this, detail, f, row, ++column, typedNumbers, 1);
      }
    }
  } catch (const std::exception& e) {
    error = AnsiString(e.what());
  }
  if (!error.IsEmpty()) {
    ReleaseExcel(*OLEExcel1);
    platform::MessageDlg(TextToUI(error), platform::mtError, platform::TMsgDlgButtons{platform::mbOK});
    return false;
  }
  return SaveWorkbook(*this, texts);
}

bool TdmDouble::ExportDetailToXlsFile(TDataSet* header, TDataSet* detail, bool flag, platform::TComponent* owner) {
  (void)flag;
  (void)owner;
  if (!header || !header->Active() || header->IsEmpty() || !detail || !detail->Active()) return true;
  TXLSExport xls;
  AnsiString path;
  if (!StartXlsFile(*this, xls, path)) return false;
  AnsiString error;
  try {
    TExportWalk walk({header, detail}, SingleSite() ? SingleSite()->SiteCreateProgress() : nullptr);
    walk.Show(TextToUI("查询结果转 Excel 文件进度"), header->RecordCount());
    FetchAll(header);
    const long long total = CountDetailRows(header, detail);
    walk.SetMaximum(static_cast<int>(std::min<long long>(total, kMaxDataRows)));
    if (total > kMaxDataRows) Warn(RowLimitText(total));
    const std::vector<TField*> keys = HeaderKeyFields(*this, header);
    const std::vector<TField*> fields = VisibleFields(detail);
    int column = 0;
    for (TField* f : keys) xls.WriteText(0, column++, f->DisplayLabel());
    for (TField* f : fields) xls.WriteText(0, column++, f->DisplayLabel());
    int row = 0;
    for (header->First(); !header->Eof() && row < kMaxDataRows; header->Next()) {
      for (detail->First(); !detail->Eof() && row < kMaxDataRows; detail->Next()) {
        walk.Step();
        ++row;
        column = 0;
        bool ok = true;
        for (TField* f : keys) ok = xls.WriteText(row, column++, f->AsString()) && ok;
        for (TField* f : fields) ok = WriteXlsValue(*this, xls, detail, f, row, column++) && ok;
        if (!ok) throw platform::Exception("The export file cannot take the row.");
      }
    }
  } catch (const std::exception& e) {
    error = AnsiString(e.what());
  }
  return FinishXlsFile(*this, xls, path, error);
}

}  // namespace kv
