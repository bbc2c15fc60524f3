/*
 * Lists the regular files found in a folder and shows them in a three-column grid, newest first,
 * with a readable size and the local time each was saved. ExportedFiles reads the folder into
 * files_. Refresh rebuilds the grid from files_. DownloadCurrent maps the selected grid row back
 * to files_ by skipping the title row, so the grid and files_ must both come from the same
 * Refresh. The Download button, a double click and Enter on the grid all lead to DownloadCurrent,
 * which reads the folder again when the shell cannot open the file.
 */
#include "host/shell/ExportFilesForm.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>

#include "host/shell/FormBuilding.h"
#include "host/shell/HostTexts.h"
#include "host/shell/ShellServices.h"
#include "platform/component/ClassBuilder.h"
#include "platform/core/DateTime.h"
#include "platform/core/FloatFormat.h"
#include "platform/core/Paths.h"
#include "platform/ui/Dialogs.h"

namespace host {

using detail::Place;
using platform::AnsiString;

// The class info is built once, on the first call, with TForm's class info as its parent.
const platform::TClassInfo& TExportFilesForm::StaticClass() {
  static const platform::TClassInfo info =
      platform::TClassBuilder<TExportFilesForm>("TExportFilesForm", platform::TForm::StaticClass()).Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TExportFilesForm);

namespace {

// Keeps the real modification time next to the shown record, so sorting compares times rather than
// formatted strings; only File is copied out afterwards.
struct TListed {
  TExportedFile File;
  std::filesystem::file_time_type Modified;
};

// Goes from the file clock to the system clock, then to time_t, then to local calendar fields
// through localtime_r. tm_year counts from 1900 and tm_mon from 0, hence the +1900 and +1.
// Fractions of a second are dropped because milliseconds are passed as 0.
AnsiString ShownTime(std::filesystem::file_time_type modified) {
  const auto system = std::chrono::file_clock::to_sys(modified);
  const std::time_t seconds = std::chrono::system_clock::to_time_t(system);
  std::tm local{};
  localtime_r(&seconds, &local);
  const platform::TDateTime at =
      platform::EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
      platform::EncodeTime(local.tm_hour, local.tm_min, local.tm_sec, 0);
  return platform::DateTimeToStr(at);
}

// Sizes under 1024 bytes are shown exactly. Larger sizes are shown in kilobytes rounded up: 1024
// gives 1 KB, 1025 gives (1025+1023)/1024 = 2 KB. The "#,##0" format groups thousands.
AnsiString ShownSize(std::int64_t bytes) {
  if (bytes < 1024) return platform::IntToStr(static_cast<int>(bytes)) + " B";
  const std::int64_t kb = (bytes + 1023) / 1024;
  return platform::FormatFloat("#,##0", static_cast<double>(kb)) + " KB";
}

}  // namespace

// Uses the error_code overloads, so nothing throws. A missing or unreadable folder sets the error
// at construction and returns an empty list. An error while advancing ends the listing with the
// entries read so far, which are still sorted.
std::vector<TExportedFile> ExportedFiles(const AnsiString& folder) {
  std::vector<TListed> listed;
  std::error_code error;
  const std::filesystem::path root(platform::OsPath(folder));
  for (std::filesystem::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
    std::error_code entryError;
    // Entries that are not regular files are skipped, and so is any entry whose type cannot be
    // read.
    if (!it->is_regular_file(entryError)) continue;
    TListed item;
    item.File.Name = AnsiString::FromUtf8(it->path().filename().string());
    item.File.Size = static_cast<std::int64_t>(it->file_size(entryError));
    item.Modified = it->last_write_time(entryError);
    if (entryError) continue;
    item.File.Time = ShownTime(item.Modified);
    listed.push_back(std::move(item));
  }
  // Newer times come first; files with equal times are ordered by ascending name, so the order
  // does not depend on directory order.
  std::sort(listed.begin(), listed.end(), [](const TListed& a, const TListed& b) {
    if (a.Modified != b.Modified) return a.Modified > b.Modified;
    return a.File.Name < b.File.Name;
  });
  std::vector<TExportedFile> files;
  files.reserve(listed.size());
  for (auto& item : listed) files.push_back(std::move(item.File));
  return files;
}

TExportFilesForm::TExportFilesForm(platform::TComponent* owner, AnsiString folder)
    : TForm(owner), folder_(std::move(folder)) {
  SetName("ExportFilesForm");
  SetCaption(HostText("Exported files"));
  SetBounds(0, 0, 600, 420);
  // Lets FormKeyDown see Enter before the focused grid handles it.
  SetKeyPreview(true);
  lblFolder = Place<platform::TLabel>(this, this, "lblFolder", 16, 12, 568, 20);
  grdFiles = Place<platform::TStringGrid>(this, this, "grdFiles", 16, 38, 568, 300);
  grdFiles->SetTabStop(true);
  grdFiles->SetOptions({platform::goFixedVertLine, platform::goFixedHorzLine, platform::goVertLine,
                        platform::goHorzLine, platform::goRowSelect});
  grdFiles->SetFixedCols(0);
  // A double click on a row downloads it, like the Download button.
  grdFiles->OnDblClick = platform::TNotifyEvent::Bind<&TExportFilesForm::btnDownloadClick>(this);
  btnDownload = Place<platform::TButton>(this, this, "btnDownload", 300, 350, 90, 28, HostText("Download"));
  btnDownload->SetTabStop(true);
  btnDownload->OnClick = platform::TNotifyEvent::Bind<&TExportFilesForm::btnDownloadClick>(this);
  btnRefresh = Place<platform::TButton>(this, this, "btnRefresh", 397, 350, 90, 28, HostText("Refresh"));
  btnRefresh->SetTabStop(true);
  btnRefresh->OnClick = platform::TNotifyEvent::Bind<&TExportFilesForm::btnRefreshClick>(this);
  btnClose = Place<platform::TButton>(this, this, "btnClose", 494, 350, 90, 28, HostText("Close"));
  btnClose->SetTabStop(true);
  // Escape presses this button, and its modal result closes the form when it is shown modally.
  btnClose->SetCancel(true);
  btnClose->SetModalResult(platform::mrCancel);
  OnKeyDown = platform::TKeyEvent::Bind<&TExportFilesForm::FormKeyDown>(this);
  // Runs after every control exists, because Refresh writes to lblFolder, grdFiles and
  // btnDownload.
  Refresh();
  SetActiveControl(grdFiles);
}

void TExportFilesForm::Refresh() {
  files_ = ExportedFiles(folder_);
  lblFolder->SetCaption(files_.empty() ? HostText("There are no exported files yet.")
                                       : HostText("%s files, newest first", {platform::IntToStr(static_cast<int>(files_.size()))}));
  grdFiles->SetColCount(3);
  // Keeps at least one body row under the fixed title row: 0 files give 2 rows, 5 files give 6.
  grdFiles->SetRowCount(std::max<int>(2, static_cast<int>(files_.size()) + 1));
  grdFiles->SetFixedRows(1);
  const AnsiString titles[] = {HostText("File"), HostText("Size"), HostText("Saved at")};
  for (int c = 0; c < 3; ++c) grdFiles->SetCells(c, 0, titles[c]);
  // Writes every body row, so text left from an earlier Refresh is cleared; only the single row
  // kept for an empty list gets blank cells.
  for (int r = 0; r < grdFiles->RowCount() - 1; ++r) {
    const bool there = r < static_cast<int>(files_.size());
    grdFiles->SetCells(0, r + 1, there ? files_[r].Name : AnsiString());
    grdFiles->SetCells(1, r + 1, there ? ShownSize(files_[r].Size) : AnsiString());
    grdFiles->SetCells(2, r + 1, there ? files_[r].Time : AnsiString());
  }
  // Runs after the cells are filled, since the widths are measured from their text.
  detail::FitColumnWidths(grdFiles);
  // Selects the first body row; for an empty list that row is blank, and DownloadCurrent rejects
  // it because index 0 is not below size 0.
  grdFiles->SetRow(1);
  btnDownload->SetEnabled(!files_.empty());
}

bool TExportFilesForm::DownloadCurrent() {
  // Grid row 3 maps to files_[2]; the title row gives -1, which is rejected.
  const int index = grdFiles->Row() - 1;
  if (index < 0 || index >= static_cast<int>(files_.size())) return false;
  const AnsiString path = platform::IncludeTrailingPathDelimiter(folder_) + files_[index].Name;
  // ShellOpenDocument tells the user when the file has gone meanwhile.
  if (ShellOpenDocument(path)) return true;
  // Reads the folder again so a file that could not be opened drops out of the list; this also
  // moves the selection back to row 1.
  Refresh();
  return false;
}

void TExportFilesForm::btnDownloadClick(platform::TObject*) { DownloadCurrent(); }

void TExportFilesForm::btnRefreshClick(platform::TObject*) { Refresh(); }

// Acts on Enter only while the grid has focus, so Enter on a button keeps its usual action.
// Setting key to 0 keeps the grid from handling the same key.
void TExportFilesForm::FormKeyDown(platform::TObject*, platform::Word& key, platform::TShiftState) {
  if (key == platform::VK_RETURN && ActiveControl() == grdFiles) {
    DownloadCurrent();
    key = 0;
  }
}

}  // namespace host
