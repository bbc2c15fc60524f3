// Grid layouts: what a user arranged in the grids of a program (column
// order, display widths and number formats) kept per program and user.
//
// What is stored are the fields of each data set the grids show, in an
// initialisation file per program (the layout name, ".ugs"): one section
// per data set, named by the data set (for a detail data set, "cdsBody...",
// with an index of 0 or more: name "_" index), one entry per field in field
// order:
//
//   FIELD=position;width            any other field
//   FIELD=position;width;format     numeric fields (format may be empty)
//
// position is the field's index in the data set, width its display width;
// the format is written unchanged and may itself hold ";" (section formats):
// everything after the second ";" is the format.
//
// The files live below the layout folder: the value GridViewDataPath of
// section [Client Components] of the client configuration (CorvaneC.ini),
// else the client folder's "c_Data\". The per-user file is in the folder
// named by the user, the shared one in the layout folder itself; loading
// takes the user's file when it exists, else the shared one.
#pragma once

#include "platform/core/AnsiString.h"

namespace platform {
class TDataSet;
}

namespace kv {

// The layout folder with a trailing "\"; empty when the client
// configuration names no client folder (nothing is saved or loaded then).
platform::AnsiString GridViewDataPath();
// The section of a data set: its name, or name "_" index for a detail data
// set ("CDSBODY" in its upper-cased name) with an index of 0 or more.
platform::AnsiString GridViewSection(const platform::TDataSet& dataSet, int index);

// Replaces the data set's section in the file (created when missing).
// Raises when the file cannot be written.
void WriteGridView(const platform::AnsiString& fileName, const platform::TDataSet& dataSet, int index);
// Applies the data set's section of the file, entry by entry in file
// order: display width, a numeric field's format when not blank, then the
// position (none outside the field list). An entry whose position or width
// is not a number is skipped; entries of fields the data set does not have
// are ignored; a missing file or section changes nothing.
void ReadGridView(const platform::AnsiString& fileName, platform::TDataSet& dataSet, int index);

// WriteGridView into the user's file of the layout (creating the folders);
// a data set without a name is skipped. Raises when the folder or the file
// cannot be written.
void SaveGridView(const platform::AnsiString& userFolder, const platform::AnsiString& layoutName,
                  const platform::TDataSet& dataSet, int index);
// ReadGridView from the user's file of the layout when it exists, else
// from the shared one; a data set without a name is skipped.
void LoadGridView(const platform::AnsiString& userFolder, const platform::AnsiString& layoutName,
                  platform::TDataSet& dataSet, int index);

}  // namespace kv
