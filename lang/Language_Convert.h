// Character-table conversion between GB (code page 936) and BIG5 (950).
//
// Two process-wide tables, read once from the mapping file "Language" of
// the client installation (or of the executable's folder), map each GB
// character to its BIG5 counterpart and back. Characters without an entry
// are converted through the code pages instead. The program form shows the
// brokers' message texts in the workstation's script with it (the form's
// TBrokersSite::SiteTextForDisplay).
//
// The tables are loaded on the first conversion and kept for the process;
// they are used on the user-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/AnsiString.h"

namespace kv {

// GB byte text to BIG5 byte text, and back.
platform::AnsiString GbToBig5Text(const platform::AnsiString& text);
platform::AnsiString Big5ToGbText(const platform::AnsiString& text);
// A text for display by a user-interface conversion mode: mode 2 GB to
// BIG5, mode 1 BIG5 to GB, other modes unchanged.
platform::AnsiString ConvertForUIMode(const platform::AnsiString& text, int mode);

// Reads the mapping file when the tables are not loaded yet. A missing
// file shows "Can't find file Language !!" and leaves them unloaded. A file
// that cannot be read or holds a malformed code is logged once (alert log
// "Language") and the tables are loaded empty: every character then goes
// through the code pages, and messages keep showing.
void LoadCharTables();

// Position of a pair in the GB table, or -1 when none applies.
int GbIndex(unsigned char lead, unsigned char trail);
// Position of a pair in the BIG5 table (negative below the first lead byte
// 0xA1; -1 for a trail byte outside the BIG5 ranges).
int Big5Index(unsigned char lead, unsigned char trail);

// The loaded state, for tests and diagnostics.
struct CharTablesState {
  bool loaded = false;
  platform::AnsiString folder;
  std::vector<std::uint16_t> big5;  // GB code of each BIG5 character
  std::vector<std::uint16_t> gb;    // BIG5 code of each GB character
};
const CharTablesState& CharTables();
// Forgets the tables so that the next conversion loads them again (tests).
void ResetCharTables();

}  // namespace kv
