// Private to host/shell: places controls on the host's forms, which are
// built in code. The form owns every control; parent is where it stands.
#pragma once

#include <algorithm>

#include "platform/ui/Form.h"
#include "platform/ui/Grids.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/TextMetrics.h"

namespace host::detail {

template <class T>
T* Place(platform::TCustomForm* form, platform::TWinControl* parent, const platform::AnsiString& name, int left,
         int top, int width, int height, const platform::AnsiString& caption = platform::AnsiString()) {
  auto* control = new T(form);
  control->SetName(name);
  control->SetParent(parent);
  control->SetBounds(left, top, width, height);
  if (!caption.IsEmpty()) control->SetCaption(caption);
  return control;
}

// Each column of the grid from `first` on as wide as its widest text, title
// included, measured as the screen draws it, with room on either side; at
// least minWidth.
inline void FitColumnWidths(platform::TStringGrid* grid, int first = 0, int minWidth = 0) {
  constexpr int kCellPadding = 12;
  for (int c = first; c < grid->ColCount(); ++c) {
    int widest = 0;
    for (int r = 0; r < grid->RowCount(); ++r)
      widest = std::max(widest, platform::MeasureText(grid->Cells(c, r), *grid->Font()).Width);
    grid->SetColWidths(c, std::max(minWidth, widest + kCellPadding));
  }
}

}  // namespace host::detail
