/*
 * Shows the sign-off rows in a string grid and saves them as a text file. Fill writes the title
 * row and one numbered row per TApprovalRow, then widens each column to its longest text and sizes
 * the grid, form and button from those widths. TextLines turns the grid back into padded text with
 * TextWidth applied to the widths Fill set. N1Click writes those lines to SaveFileName, which the
 * caller must set first.
 */
#include "workflow/JXInfoForm.h"

#include <algorithm>
#include <cmath>

#include "lang/LanguageController.h"
#include "platform/component/ClassBuilder.h"
#include "platform/component/FormResource.h"
#include "platform/core/Paths.h"
#include "platform/ui/Application.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Menus.h"
#include "util/LibStrs.h"

namespace kv {

using platform::AnsiString;
using platform::TObject;

const char* const TfrmJXInfo::kColumnTitles[kColumns] = {"序号",     "关号",     "支号",       "流程角色",
                                                         "要求时间", "签核时间", "签核状态",   "收件者编号",
                                                         "收件者",   "签核者编号", "签核者"};
const int TfrmJXInfo::kColumnWidths[kColumns] = {37, 37, 37, 69, 69, 69, 69, 85, 53, 85, 53};

// Registers the published components and the N1Click handler under their names, with TForm as the
// parent class.
const platform::TClassInfo& TfrmJXInfo::StaticClass() {
  static const platform::TClassInfo info = platform::TClassBuilder<TfrmJXInfo>("TfrmJXInfo", TForm::StaticClass())
                                               .PUBLISHED_COMPONENT(TfrmJXInfo, StringGrid1)
                                               .PUBLISHED_COMPONENT(TfrmJXInfo, PopupMenu1)
                                               .PUBLISHED_COMPONENT(TfrmJXInfo, N1)
                                               .PUBLISHED_COMPONENT(TfrmJXInfo, btnOK)
                                               .PUBLISHED_HANDLER(TfrmJXInfo, N1Click)
                                               .Build();
  return info;
}
PLATFORM_FORM_RESOURCE(TfrmJXInfo);

TfrmJXInfo::TfrmJXInfo(platform::TComponent* owner) : TForm(owner) {}

namespace {

// Looks key up among TfrmJXInfo's client texts, with defaultText passed as the default.
AnsiString FormText(const AnsiString& key, const AnsiString& defaultText) {
  return LangResourceString(dtClient, "TfrmJXInfo", key, defaultText);
}

}  // namespace

void TfrmJXInfo::Fill(const std::vector<TApprovalRow>& rows) {
  platform::TStringGrid* grid = StringGrid1;
  grid->SetColCount(kColumns);
  // A fixed row needs one row below it: an empty table shows one empty row.
  grid->SetRowCount(std::max<int>(2, static_cast<int>(rows.size()) + 1));
  grid->SetFixedRows(1);
  grid->SetFixedCols(1);
  grid->SetDefaultRowHeight(kRowHeight);
  for (int c = 0; c < kColumns; ++c) {
    grid->SetCells(c, 0, FormText("sColumn" + AnsiString(std::to_string(c).c_str()), kColumnTitles[c]));
    grid->SetColWidths(c, kColumnWidths[c]);
  }
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const int row = static_cast<int>(r) + 1;
    grid->SetCells(0, row, AnsiString(std::to_string(row).c_str()));
    // Column 0 holds the row number, so the ten values of a row go to columns 1 to 10.
    for (int c = 0; c < 10; ++c) grid->SetCells(c + 1, row, rows[r][c]);
  }
  // Every column as wide as its longest text.
  int gridWidth = 0;
  for (int c = 0; c < kColumns; ++c) {
    int width = grid->ColWidths(c);
    for (int r = 0; r < grid->RowCount(); ++r)
      width = std::max(width, 8 * static_cast<int>(grid->Cells(c, r).Length()) + 5);
    grid->SetColWidths(c, width);
    gridWidth += width;
  }
  // Room for the grid lines and a vertical scroll bar.
  gridWidth += kColumns + 20;
  const int gridHeight =
      std::min(kRowHeight * grid->RowCount() + 30, platform::Screen().Height() - 170);
  grid->SetBounds(0, 0, gridWidth, gridHeight);
  SetHeight(gridHeight + 70);
  SetWidth(gridWidth + 10);
  // The button keeps its size and is centred in the form's new width, 10 pixels below the grid.
  if (btnOK) btnOK->SetBounds((Width() - btnOK->Width()) / 2, gridHeight + 10, btnOK->Width(), btnOK->Height());
}

int TfrmJXInfo::TextWidth(int columnWidth) {
  // Inverts the rule of 8 pixels per byte plus 5 and adds 5 bytes: 85 pixels give 10 + 5 = 15
  // bytes. A column Fill sized to its longest text therefore leaves at least five blanks after
  // each cell, and those blanks separate the cells.
  return static_cast<int>(std::lround((columnWidth - 5) / 8.0)) + 5;
}

std::vector<AnsiString> TfrmJXInfo::TextLines() const {
  std::vector<AnsiString> lines;
  for (int r = 0; r < StringGrid1->RowCount(); ++r) {
    AnsiString line;
    for (int c = 0; c < StringGrid1->ColCount(); ++c)
      line += PadRight(StringGrid1->Cells(c, r), TextWidth(StringGrid1->ColWidths(c)));
    lines.push_back(line);
  }
  return lines;
}

void TfrmJXInfo::N1Click(TObject*) {
  if (SaveFileName.IsEmpty()) return;
  std::string bytes;
  for (const AnsiString& line : TextLines()) bytes += line.Bytes() + "\r\n";
  const AnsiString folder = platform::ExtractFilePath(SaveFileName);
  // A bare file name has no folder and is written as given. An existing folder is not made again,
  // and the write is tried only when the folder exists or could be made.
  const bool written = (folder.IsEmpty() || platform::DirectoryExists(folder) || platform::ForceDirectories(folder)) &&
                       platform::WriteFileBytes(SaveFileName, bytes);
  if (!written)
    platform::MessageBox(FormText("sSaveFailed", "文档保存失败 !"), "Information",
                         platform::MB_OK | platform::MB_ICONERROR);
  platform::Application().ShellExecute(platform::TApplication::TShellVerb::Open, SaveFileName);
}

}  // namespace kv
