// TExportFilesForm: the files of the user's export folder (the folder the
// programs' exports write to, platform/core/Installation.h), newest first,
// with their size and time; "Download" (or a double click, or Enter) hands
// the chosen file to the browser as a download, so a file left in the
// folder when its export finished can be fetched later. Only files
// directly in the folder are listed; the list is read again by "Refresh".
#pragma once

#include <string>
#include <vector>

#include "platform/ui/Form.h"
#include "platform/ui/Grids.h"
#include "platform/ui/StdCtrls.h"

namespace host {

struct TExportedFile {
  platform::AnsiString Name;  // the file's name in the folder
  std::int64_t Size = 0;
  platform::AnsiString Time;  // modified, as the system shows date and time
};

// The files of a folder, newest first (by name when two have the same
// time); empty when the folder is not there.
std::vector<TExportedFile> ExportedFiles(const platform::AnsiString& folder);

class TExportFilesForm : public platform::TForm {
  PLATFORM_CLASS(TExportFilesForm)

 public:
  TExportFilesForm(platform::TComponent* owner, platform::AnsiString folder);

  // Reads the folder again.
  void Refresh();
  // Hands the current file to the browser; false (after telling the user)
  // when there is none or it is gone.
  bool DownloadCurrent();

  platform::TStringGrid* grdFiles = nullptr;
  platform::TLabel* lblFolder = nullptr;
  platform::TButton* btnDownload = nullptr;
  platform::TButton* btnRefresh = nullptr;
  platform::TButton* btnClose = nullptr;

 private:
  void btnDownloadClick(platform::TObject* sender);
  void btnRefreshClick(platform::TObject* sender);
  void FormKeyDown(platform::TObject* sender, platform::Word& key, platform::TShiftState shift);

  platform::AnsiString folder_;
  std::vector<TExportedFile> files_;
};

}  // namespace host
