/*
 * Turns a TQueryScheme into the single text it is stored as, and reads such a text back.
 * EncodeScheme writes the top rows and a BEL, then one of two bodies. On the grid page the body is
 * each kept row's four cells. On the other pages it is the advanced text, the sort entries, the
 * detail flag and the detail text, parted by ETX. DecodeScheme is told the page by its caller,
 * because the text does not record it, and cuts the text at the same characters. It returns false
 * for text whose shape does not fit that page.
 */
#include "query/QueryScheme.h"

#include "platform/core/TextSplit.h"

namespace kv {

using platform::AnsiString;
using platform::SplitDelimited;
using platform::TEmptyItems;
using platform::TItemTrim;

namespace {

const AnsiString kBel("\x07");
const AnsiString kBs("\x08");
const AnsiString kTab("\t");
const AnsiString kEtx("\x03");
const AnsiString kCrLf("\r\n");

// The text before the first delimiter and the text after it (all of text
// and nothing when there is none).
std::pair<AnsiString, AnsiString> CutAt(const AnsiString& text, const AnsiString& delimiter) {
  // Pos is 1-based and 0 when absent, so for "200\x07rest" at is 4, the head is SubString(1, 3) =
  // "200" and the tail is Mid(5) = "rest".
  const std::size_t at = text.Pos(delimiter);
  if (at == 0) return {text, AnsiString()};
  return {text.SubString(1, at - 1), text.Mid(at + delimiter.Length())};
}

}  // namespace

AnsiString EncodeScheme(const TQueryScheme& scheme) {
  AnsiString text = scheme.topRows + kBel;
  if (scheme.page == TSchemePage::spGrid) {
    for (const TGridRow& row : scheme.rows) {
      // Only the field label and the value decide whether a row is kept; a row holding just an
      // operator or a connector, such as {"", "", "", "OR"}, is dropped.
      if (platform::Trim(row.label).IsEmpty() && platform::Trim(row.value).IsEmpty()) continue;
      // Every row ends with BS, the last one included, so decoding must drop the empty item after
      // the final BS.
      text += row.label + kCrLf + row.op + kCrLf + row.value + kCrLf + row.connector + kBs;
    }
    return text;
  }
  // The advanced and detail pages share this layout and differ only by the page number given to
  // DecodeScheme.
  text += scheme.advancedText + kEtx;
  for (const TSortEntry& entry : scheme.sortEntries)
    text += entry.line + kBs + (entry.descending ? "1" : "0") + kTab;
  // Exactly three ETX follow the advanced text, so decoding expects four ETX parts; an ETX typed
  // inside the advanced or detail text would change that count.
  text += kEtx + AnsiString(scheme.detailChecked ? "1" : "0") + kEtx + scheme.detailText;
  return text;
}

bool DecodeScheme(int page, const AnsiString& text, TQueryScheme& scheme) {
  if (page < 0 || page > 2) return false;
  // Resetting first keeps rows or entries from an earlier decode out of the result; on a false
  // return the scheme may still hold what was read before the failure.
  scheme = TQueryScheme();
  scheme.page = static_cast<TSchemePage>(page);
  auto [topRows, rest] = CutAt(text, kBel);
  scheme.topRows = topRows;
  if (scheme.page == TSchemePage::spGrid) {
    for (const AnsiString& rowText : SplitDelimited(rest, kBs, TEmptyItems::Drop, TItemTrim::SpaceTab)) {
      const std::vector<AnsiString> cells = SplitDelimited(rowText, kCrLf, TEmptyItems::Keep, TItemTrim::None);
      // Fewer than four cells are accepted; the missing trailing cells stay empty.
      if (cells.size() > 4) return false;
      TGridRow row;
      AnsiString* parts[] = {&row.label, &row.op, &row.value, &row.connector};
      for (std::size_t i = 0; i < cells.size(); ++i) *parts[i] = cells[i];
      scheme.rows.push_back(std::move(row));
    }
    return true;
  }
  const std::vector<AnsiString> parts = SplitDelimited(rest, kEtx, TEmptyItems::Keep, TItemTrim::None);
  if (parts.size() != 4) return false;
  scheme.advancedText = parts[0];
  // "line BS flag TAB line BS flag TAB": each piece after a BS holds the
  // flag of the line before it, a TAB, and the next line.
  const std::vector<AnsiString> pieces = SplitDelimited(parts[1], kBs, TEmptyItems::Keep, TItemTrim::None);
  AnsiString line = pieces.front();
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    auto [flag, next] = CutAt(pieces[i], kTab);
    const AnsiString entry = platform::Trim(line);
    if (!entry.IsEmpty()) scheme.sortEntries.push_back({entry, platform::Trim(flag) == "1"});
    line = next;
  }
  // For "A BS 1 TAB B BS 0 TAB" the pieces are "A", "1\tB" and "0\t". The last cut leaves line
  // empty, so the text is accepted. A final piece with text after its TAB has no flag and is
  // refused.
  if (!platform::Trim(line).IsEmpty()) return false;  // a line without its flag
  scheme.detailChecked = platform::Trim(parts[2]) == "1";
  scheme.detailText = parts[3];
  return true;
}

}  // namespace kv
