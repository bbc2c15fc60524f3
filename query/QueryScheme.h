// QueryScheme: the text a saved query scheme is stored as.
//
// Control characters part the pieces (their values are fixed by the
// schemes already stored):
//   grid page (0):        top rows BEL { label CRLF operator CRLF value CRLF connector BS }
//   advanced/detail (1/2): top rows BEL advanced ETX { line BS flag TAB } ETX detail flag ETX detail
// where a sort line's flag is "1" for descending and the detail flag "1"
// when the detail filter was checked. A grid row with neither field nor
// value is not stored.
//
// Decoding cuts at the same characters. A grid row whose field cell was
// empty starts with its CR LF; only blanks are trimmed from a row, so the
// row keeps its value in the value cell (trimming line breaks too would
// move the operator into the field cell).
#pragma once

#include <vector>

#include "platform/core/AnsiString.h"
#include "query/QueryModel.h"

namespace kv {

enum class TSchemePage { spGrid = 0, spAdvanced = 1, spDetail = 2 };

// What one scheme holds: the grid rows on the grid page, the memos, sort
// lines and detail flag on the others.
struct TQueryScheme {
  TSchemePage page = TSchemePage::spGrid;
  platform::AnsiString topRows;
  std::vector<TGridRow> rows;
  platform::AnsiString advancedText;
  std::vector<TSortEntry> sortEntries;
  bool detailChecked = false;
  platform::AnsiString detailText;
};

platform::AnsiString EncodeScheme(const TQueryScheme& scheme);
// False when text is not a scheme of that page (page out of range, a grid
// row of more than four lines, an advanced text without its parts).
bool DecodeScheme(int page, const platform::AnsiString& text, TQueryScheme& scheme);

}  // namespace kv
