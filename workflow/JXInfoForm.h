// TfrmJXInfo: the sign-off information of a document, one grid row per
// recipient (pass, branch, flow role, the times, the decision, recipient
// and approver), with a pop-up command that saves the rows as a text file.
//
// Fill sizes everything: a column is 8 pixels per byte of its longest text
// (title included) plus 5 wide; the grid is 20 pixels per row plus 30
// high, at most the screen's height less 170; the form is the grid's
// height plus 70 high and its width plus 10 wide.
//
// N1 ("存成文字档") writes one line per grid row, the title row included:
// each cell padded with blanks to round((column width - 5) / 8) + 5 bytes,
// the cells joined without separator, lines ended by CR LF. The platform
// has no file dialog: the file is SaveFileName (its folder made when
// missing), which the caller names. A write that fails shows
// "文档保存失败 !"; the file is then opened with the system's default
// application either way.
//
// The texts are the class's language file's (TfrmJXInfo.Lng): the form's
// components by name, the column titles as sColumn0 ... sColumn10 and the
// save failure as sSaveFailed.
#pragma once

#include <vector>

#include "platform/core/AnsiString.h"
#include "platform/ui/Form.h"
#include "workflow/SignOffInfo.h"

namespace platform {
class TBitBtn;
class TMenuItem;
class TPopupMenu;
class TStringGrid;
}  // namespace platform

namespace kv {

class TfrmJXInfo : public platform::TForm {
  PLATFORM_CLASS(TfrmJXInfo)

 public:
  explicit TfrmJXInfo(platform::TComponent* owner);

  platform::TStringGrid* StringGrid1 = nullptr;
  platform::TPopupMenu* PopupMenu1 = nullptr;
  platform::TMenuItem* N1 = nullptr;
  platform::TBitBtn* btnOK = nullptr;

  // Where N1 writes the rows.
  platform::AnsiString SaveFileName;

  static constexpr int kColumns = 11;
  static constexpr int kRowHeight = 20;
  // The titles and initial widths of the columns.
  static const char* const kColumnTitles[kColumns];
  static const int kColumnWidths[kColumns];

  // The grid with the titles, the row numbers and the rows, sized.
  void Fill(const std::vector<TApprovalRow>& rows);
  // The width in bytes of a column of the pixel width in the saved text.
  static int TextWidth(int columnWidth);
  // The lines N1 writes.
  std::vector<platform::AnsiString> TextLines() const;

  void N1Click(platform::TObject* sender);
};

}  // namespace kv
