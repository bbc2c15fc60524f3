// What a program data module asks of the program form that owns it.
//
// The data module finds its site by a dynamic_cast of its Owner(); a data
// module without a site (a test, a tool) behaves as if its form were
// browsing: no required-field check refuses a post, record changes go
// unreported, texts are shown in the process code page and converted by
// nobody.
#pragma once

#include "platform/core/AnsiString.h"

namespace platform {
class TDataSet;
}

namespace kv {

class TCodeConverter;

// The edit state of a program form, shown in its status bar.
enum TEditState { esBrowse = 0, esEdit = 1, esInsert = 2 };

class TDataModuleSite {
 public:
  virtual TEditState SiteEditState() const = 0;
  // False refuses the post; the form has shown its message (E/000003).
  virtual bool SiteCheckRequired(platform::TDataSet* dataSet) = 0;
  // The current record of the data set changed (record rights, counter).
  virtual void SiteRecordChanged(platform::TDataSet* dataSet) = 0;
  // "936", "950" or "437".
  virtual platform::AnsiString SiteUICodePage() const = 0;
  // The form's converter between display, program and database texts;
  // nullptr when there is none (no conversion).
  virtual TCodeConverter* SiteConverter() const = 0;

 protected:
  ~TDataModuleSite() = default;
};

}  // namespace kv
