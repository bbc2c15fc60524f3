// Splitting a delimited list ("a, b,,c") into its items: the one splitter
// of the module, the server and the platform.
//
// Each caller states its rule for empty items and for the blanks around an
// item instead of writing a loop of its own.
#pragma once

#include <vector>

#include "platform/core/AnsiString.h"

namespace platform {

// What happens to an item that is empty (after trimming).
enum class TEmptyItems {
  Keep,  // n delimiters give n + 1 items; an empty text gives one empty item
  Drop,  // empty items are left out; an empty text gives no item
};

// The bytes cut from both ends of every item.
enum class TItemTrim {
  None,        // items as they stand between the delimiters
  Blanks,      // every byte up to ' ' (control characters and space), as Trim
  SpaceTab,    // ' ' and '\t' only
  Whitespace,  // ' ', '\t', '\r' and '\n' only
};

// How the delimiter is searched for.
enum class TDelimiterSearch {
  // At character boundaries of the process code page: a trail byte such as
  // the "|" of a Chinese character never counts as a delimiter. For text in
  // the process code page (AnsiString's own text).
  Characters,
  // At every byte: for UTF-8 and other text that is not in the process code
  // page, where an ASCII byte is always a character of its own.
  Bytes,
};

// The items of text between occurrences of delimiter (one or more bytes; an
// empty delimiter never matches, so the whole text is the only item).
std::vector<AnsiString> SplitDelimited(const AnsiString& text, const AnsiString& delimiter, TEmptyItems empties,
                                       TItemTrim trim, TDelimiterSearch search = TDelimiterSearch::Characters);

}  // namespace platform
