/*
 * Shows the look-up window that F2GetData runs. ReadLookupRequest turns the caller's parameter
 * array into a request. ReadLookupPage asks the validator's LookupRows for a title, captions,
 * rows, a start row and optional date-column flags. Open stores the request and shows the first
 * page, and each change to the filter box reloads through the same call. In multiple mode, column
 * 0 of the grid shows marks, which are kept by code (cell 0) across reloads. OK returns the marked
 * rows, or otherwise the current row, as an array of row arrays.
 */
#include "host/shell/LookupWindow.h"

#include <algorithm>

#include "host/shell/FormBuilding.h"
#include "host/shell/HostTexts.h"
#include "platform/core/Automation.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FloatFormat.h"
#include "platform/component/ClassBuilder.h"
#include "platform/ui/TextMetrics.h"

namespace host {

using detail::Place;
using platform::AnsiString;
using platform::TButton;
using platform::Variant;
using platform::Word;

const platform::TClassInfo& TLookupWindowForm::StaticClass() {
  static const platform::TClassInfo info =
      platform::TClassBuilder<TLookupWindowForm>("TLookupWindowForm", platform::TForm::StaticClass()).Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TLookupWindowForm);

namespace {

// Column widths of the list: the text's width and room for the cell's
// margins and grid line; at least what a column had by default.
constexpr int kMinColumnWidth = 60;

// Gives the number of elements in the first dimension, or 0 for anything that is not an array.
// Callers use this as their range check.
int Count(const Variant& array) {
  if (!platform::VarIsArray(array)) return 0;
  return platform::VarArrayHighBound(array, 1) - platform::VarArrayLowBound(array, 1) + 1;
}

// i is counted from 0 whatever the array's low bound is, so callers index all arrays the same way.
Variant At(const Variant& array, int i) { return array[platform::VarArrayLowBound(array, 1) + i]; }

Variant ElementOr(const Variant& array, int i) {
  const Variant& a = array.Deref();
  if (i < 0 || i >= Count(a)) return Variant();
  return At(a, i);
}

// Turns Empty, Null or a value that cannot be read as a boolean into false instead of an
// exception.
bool Flag(const Variant& v) {
  if (platform::VarIsEmptyOrNull(v)) return false;
  try {
    return v.AsBool();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

AnsiString RowCell(const Variant& row, int i) {
  // A row shorter than i, or not an array, gives an empty cell. This lets rows of different
  // lengths fill the same grid.
  if (i < 0 || i >= Count(row)) return AnsiString();
  return platform::VarToStr(At(row, i));
}

// Only an 8-digit cell in a date column is converted. For example, "20240305" becomes 2024-03-05
// in the platform's date format, while "2024035x" or "20241340" (month 13) are shown unchanged.
AnsiString ShownCell(const AnsiString& cell, bool dateColumn) {
  if (!dateColumn || cell.Length() != 8) return cell;
  int parts[3] = {0, 0, 0};
  const int widths[3] = {4, 2, 2};
  std::size_t at = 1;
  for (int p = 0; p < 3; ++p) {
    for (int i = 0; i < widths[p]; ++i, ++at) {
      const char ch = cell[at];
      if (ch < '0' || ch > '9') return cell;
      parts[p] = parts[p] * 10 + (ch - '0');
    }
  }
  platform::TDateTime date = 0;
  if (!platform::TryEncodeDate(parts[0], parts[1], parts[2], date)) return cell;
  return platform::DateToStr(date);
}

TLookupPage ReadLookupPage(const Variant& validator, const AnsiString& table, const AnsiString& kind,
                           const AnsiString& startValue, const AnsiString& filter) {
  TLookupPage page;
  // Both an Empty validator (no login) and a non-object validator end here, before any call is
  // made.
  if (!platform::VarIsDispatch(validator)) {
    page.Error = "The look-up window cannot reach the server: the connection offers no validation service.";
    return page;
  }
  Variant answer;
  try {
    answer = platform::OleCall(validator, "LookupRows", {Variant(table), Variant(kind), Variant(startValue),
                                                         Variant(filter)});
  } catch (const platform::Exception& e) {
    page.Error = e.Message();
    return page;
  } catch (const std::exception& e) {
    page.Error = AnsiString(e.what());
    return page;
  }
  const AnsiString unreadable =
      "The server's answer for the look-up window " + table + " " + kind + " is not readable.";
  // Elements 0 to 3 are required: the title, the captions, the rows and the start row. Element 4
  // is optional.
  if (Count(answer) < 4) {
    page.Error = unreadable;
    return page;
  }
  const Variant captions = At(answer, 1);
  const Variant rows = At(answer, 2);
  if (!platform::VarIsArray(captions) || !platform::VarIsArray(rows)) {
    page.Error = unreadable;
    return page;
  }
  page.Title = platform::VarToStr(At(answer, 0));
  for (const Variant& c : platform::VarArrayElements(captions)) page.Captions.push_back(platform::VarToStr(c));
  // Element 4, when the server gives it: which columns hold dates.
  if (Count(answer) > 4) {
    const Variant dates = At(answer, 4);
    if (platform::VarIsArray(dates))
      for (const Variant& d : platform::VarArrayElements(dates)) page.DateColumns.push_back(Flag(d));
  }
  for (const Variant& r : platform::VarArrayElements(rows)) {
    // Any row that is not a non-empty array makes the whole answer unreadable. Rows already
    // collected are dropped so a failed page carries none.
    if (!platform::VarIsArray(r) || Count(r) == 0) {
      page.Error = unreadable;
      page.Rows.clear();
      return page;
    }
    page.Rows.push_back(r);
  }
  const Variant start = At(answer, 3);
  page.StartRow = platform::VarIsEmptyOrNull(start) ? 0 : start.AsInteger();
  // The start row is clamped to the rows received. With 5 rows, a start of 9 becomes 4 and -3
  // becomes 0. With no rows it is 0.
  page.StartRow = std::clamp(page.StartRow, 0, std::max(0, static_cast<int>(page.Rows.size()) - 1));
  page.Ok = true;
  return page;
}

bool ReadLookupRequest(const Variant& params, TLookupRequest& request, AnsiString& error) {
  request.Table = platform::Trim(platform::VarToStr(ElementOr(params, 0)));
  request.Kind = platform::Trim(platform::VarToStr(ElementOr(params, 1)));
  request.Multiple = Flag(ElementOr(params, 3));
  request.StartText = platform::Trim(platform::VarToStr(ElementOr(params, 4)));
  request.FilterByStart = Flag(ElementOr(params, 9));
  // Only the table and the kind are required, and both are checked after trimming. A missing
  // multiple or filter flag reads as false, and a missing start text reads as empty.
  if (request.Table.IsEmpty() || request.Kind.IsEmpty()) {
    error = "The look-up window was opened without a table and kind to look up.";
    return false;
  }
  return true;
}

// --- the window ---

TLookupWindowForm::TLookupWindowForm(platform::TComponent* owner) : TForm(owner) {
  SetName("LookupWindowForm");
  SetCaption(HostText("Look up"));
  SetBounds(0, 0, 560, 420);
  // KeyPreview lets FormKeyDown and FormKeyPress see keys before the focused control does, which
  // the Enter, Escape, arrow and Space handling depends on.
  SetKeyPreview(true);
  Place<platform::TLabel>(this, this, "lblFilter", 16, 20, 60, 20, HostText("Find"));
  edFilter = Place<platform::TEdit>(this, this, "edFilter", 80, 16, 464, 24);
  edFilter->SetTabStop(true);
  grdRows = Place<platform::TStringGrid>(this, this, "grdRows", 16, 52, 528, 280);
  grdRows->SetTabStop(true);
  grdRows->SetOptions({platform::goFixedVertLine, platform::goFixedHorzLine, platform::goVertLine,
                       platform::goHorzLine, platform::goRowSelect});
  grdRows->SetDefaultColWidth(120);
  grdRows->OnDblClick = platform::TNotifyEvent::Bind<&TLookupWindowForm::grdRowsDblClick>(this);
  lblStatus = Place<platform::TLabel>(this, this, "lblStatus", 16, 340, 528, 20);
  btnOK = Place<TButton>(this, this, "btnOK", 368, 370, 84, 28, HostText("OK"));
  btnOK->SetDefault(true);
  btnOK->SetTabStop(true);
  btnOK->OnClick = platform::TNotifyEvent::Bind<&TLookupWindowForm::btnOKClick>(this);
  btnCancel = Place<TButton>(this, this, "btnCancel", 460, 370, 84, 28, HostText("Cancel"));
  btnCancel->SetCancel(true);
  btnCancel->SetTabStop(true);
  btnCancel->SetModalResult(platform::mrCancel);
  OnKeyDown = platform::TKeyEvent::Bind<&TLookupWindowForm::FormKeyDown>(this);
  OnKeyPress = platform::TKeyPressEvent::Bind<&TLookupWindowForm::FormKeyPress>(this);
  SetActiveControl(edFilter);
}

bool TLookupWindowForm::Open(const Variant& validator, const TLookupRequest& request) {
  validator_ = validator;
  request_ = request;
  // In multiple mode, grid column 0 holds the marks and the server's cells move one column right.
  firstCell_ = request.Multiple ? 1 : 0;
  // The starting text either filters (it goes into the filter box) or
  // places the current row where that code would stand; not both.
  if (request_.FilterByStart) {
    edFilter->SetText(request_.StartText);
    request_.StartText = AnsiString();
  }
  // The filter handler is bound only now, after the filter text has been set and the request
  // stored. Otherwise setting the text would start a Reload before there is a request.
  edFilter->OnChange = platform::TNotifyEvent::Bind<&TLookupWindowForm::edFilterChange>(this);
  TLookupPage page = ReadLookupPage(validator_, request_.Table, request_.Kind, request_.StartText,
                                    platform::Trim(edFilter->Text()));
  if (!page.Ok) {
    error_ = page.Error;
    return false;
  }
  if (!page.Title.IsEmpty()) SetCaption(page.Title);
  ShowPage(page, page.StartRow);
  return true;
}

void TLookupWindowForm::Reload() {
  AnsiString filter = platform::Trim(edFilter->Text());
  TLookupPage page = ReadLookupPage(validator_, request_.Table, request_.Kind, request_.StartText, filter);
  if (!page.Ok) {
    // A failed reload shows an empty grid, then replaces the "no rows" status that ShowPage wrote
    // with the server's error. Marks are left as they were.
    page.Rows.clear();
    ShowPage(page, 0);
    statusBase_ = page.Error;
    UpdateStatus();
    return;
  }
  // A list the user narrowed starts at its first row.
  ShowPage(page, 0);
}

void TLookupWindowForm::ShowPage(const TLookupPage& page, int current) {
  rows_ = page.Rows;
  int cells = static_cast<int>(page.Captions.size());
  // The grid is as wide as the longer of the caption list and the longest row, and at least one
  // column wide.
  for (const Variant& r : rows_) cells = std::max(cells, Count(r));
  cells = std::max(cells, 1);
  // Rows are reduced to the header first, so the column and fixed-column counts can be changed
  // before the data rows are added back.
  grdRows->SetRowCount(1);
  grdRows->SetColCount(cells + firstCell_);
  grdRows->SetFixedCols(firstCell_);
  // At least one row always stays below the fixed header. When there are no rows, it is shown
  // blank.
  grdRows->SetRowCount(std::max(2, RowCount() + 1));
  grdRows->SetFixedRows(1);
  if (firstCell_) {
    grdRows->SetColWidths(0, 24);
    grdRows->SetCells(0, 0, AnsiString());
  }
  for (int c = 0; c < cells; ++c)
    grdRows->SetCells(c + firstCell_, 0, c < static_cast<int>(page.Captions.size()) ? page.Captions[c] : AnsiString());
  auto isDate = [&page](int c) { return c < static_cast<int>(page.DateColumns.size()) && page.DateColumns[c]; };
  for (int r = 0; r < std::max(1, RowCount()); ++r) {
    for (int c = 0; c < cells; ++c)
      grdRows->SetCells(c + firstCell_, r + 1, r < RowCount() ? ShownCell(RowCell(rows_[r], c), isDate(c)) : AnsiString());
    // The mark column is rebuilt from marks_, so a row marked under an earlier filter shows its
    // "*" again when it reappears.
    if (firstCell_) grdRows->SetCells(0, r + 1, r < RowCount() && Marked(r) ? AnsiString("*") : AnsiString());
  }
  detail::FitColumnWidths(grdRows, firstCell_, kMinColumnWidth);
  if (RowCount() > 0) grdRows->SetRow(std::clamp(current, 0, RowCount() - 1) + 1);

  AnsiString filter = platform::Trim(edFilter->Text());
  AnsiString status;
  if (RowCount() == 0)
    status = filter.IsEmpty() ? HostText("There are no rows to choose from.")
                              : HostText("No row has a code or name containing \"%s\".", {filter});
  else if (RowCount() >= kLookupRowLimit)
    status = HostText("Only the first %s rows are shown; type more to narrow the list.", {platform::IntToStr(RowCount())});
  else
    status = HostText(RowCount() == 1 ? "%s row." : "%s rows.", {platform::IntToStr(RowCount())});
  statusBase_ = status;
  UpdateStatus();
}

void TLookupWindowForm::UpdateStatus() {
  AnsiString status = statusBase_;
  if (request_.Multiple)
    status += " " + HostText("%s marked (Space marks).", {platform::IntToStr(static_cast<int>(marks_.size()))});
  lblStatus->SetCaption(status);
}

// Grid row 0 is the caption header, so grid row 1 is row index 0. The result is -1 when there is
// nothing to pick.
int TLookupWindowForm::CurrentRow() const { return RowCount() == 0 ? -1 : grdRows->Row() - 1; }

bool TLookupWindowForm::Marked(int index) const {
  if (index < 0 || index >= RowCount()) return false;
  AnsiString code = RowCell(rows_[index], 0);
  // Rows are compared by their code (cell 0), not by identity, because each reload brings new row
  // Variants.
  return std::any_of(marks_.begin(), marks_.end(), [&](const Variant& m) { return RowCell(m, 0) == code; });
}

void TLookupWindowForm::ToggleMark(int index) {
  if (!request_.Multiple || index < 0 || index >= RowCount()) return;
  AnsiString code = RowCell(rows_[index], 0);
  auto found = std::find_if(marks_.begin(), marks_.end(), [&](const Variant& m) { return RowCell(m, 0) == code; });
  // The full row is stored, so a marked row can be returned even if the current filter no longer
  // shows it.
  if (found == marks_.end()) marks_.push_back(rows_[index]);
  else marks_.erase(found);
  grdRows->SetCells(0, index + 1, Marked(index) ? AnsiString("*") : AnsiString());
  UpdateStatus();
}

void TLookupWindowForm::edFilterChange(platform::TObject*) { Reload(); }

void TLookupWindowForm::btnOKClick(platform::TObject*) {
  std::vector<Variant> picked;
  // Marks take precedence over the current row. Without marks, OK picks the highlighted row, and
  // with no rows it only reports in the status line.
  if (request_.Multiple && !marks_.empty()) {
    picked = marks_;
  } else if (CurrentRow() >= 0) {
    picked.push_back(rows_[CurrentRow()]);
  } else {
    lblStatus->SetCaption(HostText("There is no row to pick."));
    return;
  }
  result_ = platform::VarArrayOf(std::move(picked));
  SetModalResult(platform::mrOk);
}

void TLookupWindowForm::grdRowsDblClick(platform::TObject*) {
  if (CurrentRow() >= 0) btnOKClick(this);
}

void TLookupWindowForm::FormKeyPress(platform::TObject*, char& key) {
  // Swallows the character that follows an Enter or Space already handled in FormKeyDown, so it
  // does not reach the filter box or a button.
  if (consumedChar_ && key == consumedChar_) key = 0;
  consumedChar_ = 0;
}

void TLookupWindowForm::FormKeyDown(platform::TObject*, Word& key, platform::TShiftState shift) {
  using namespace platform;
  consumedChar_ = 0;
  const bool inFilter = ActiveControl() == edFilter;
  switch (key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
      // Arrow and page keys typed in the filter box are passed to the grid, so the user can move
      // through the list while typing.
      if (ActiveControl() != grdRows) {
        grdRows->KeyDown(key, shift);
        key = 0;
      }
      break;
    case VK_RETURN:
      // Enter on the Cancel button is left to that button, so it cancels instead of picking a row.
      if (ActiveControl() == btnCancel) break;
      key = 0;
      consumedChar_ = '\r';
      btnOKClick(this);
      break;
    case VK_ESCAPE:
      key = 0;
      SetModalResult(mrCancel);
      break;
    case VK_SPACE:
      // Space marks a row only in multiple mode and never on the buttons. In the filter box it
      // takes Ctrl+Space, so a plain Space still types into the filter.
      if (request_.Multiple && (shift.Contains(ssCtrl) || !inFilter) && ActiveControl() != btnOK &&
          ActiveControl() != btnCancel) {
        key = 0;
        consumedChar_ = ' ';
        ToggleMark(CurrentRow());
      }
      break;
    default: break;
  }
}

}  // namespace host
