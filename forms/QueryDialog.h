// The query form as the program forms see it.
//
// The form itself belongs to a layer above the forms (query/); a program
// form reaches it through the factory that layer installs once at the
// program module's start (query/QBEForm.h RegisterQueryForm), so that the
// form layer does not depend on it. The factory creates the query form
// owned by the program form and gives it the program's fields (InitQuery,
// and InitDetailQuery on a master/detail form); the program form keeps it
// until it is freed with it.
#pragma once

#include "platform/core/AnsiString.h"

namespace kv {

class TfrmBase;

class TQueryDialog {
 public:
  virtual ~TQueryDialog() = default;
  // The top-row limit the user chose (500 when its text is not a number).
  virtual int GetTopRows() const = 0;
  // Selects n in the list of limits, inserting it first when it is not one.
  virtual void SetTopRows(int n) = 0;
  // Shows the form modally: true with the condition and the order after OK,
  // false (both unchanged) when the user cancelled.
  virtual bool Execute(platform::AnsiString& condition, platform::AnsiString& order) = 0;
  // Shows a saved scheme's page (0 grid, 1 advanced, 2 detail) and its
  // text on the form; false when the text cannot be read there.
  virtual bool RestoreCondition(int page, const platform::AnsiString& text) = 0;
  // The condition and order of the active page without showing the form;
  // false when the pages hold a value that is refused (told to the user).
  virtual bool ComputeCondition(platform::AnsiString& condition, platform::AnsiString& order) = 0;
};

// Creates the query form of owner (owned by it); null when it cannot.
using TQueryDialogFactory = TQueryDialog* (*)(TfrmBase& owner);

// Installs the factory (null removes it).
void InstallQueryDialog(TQueryDialogFactory factory);
bool HasQueryDialog();
// The installed factory's form for owner; null without a factory.
TQueryDialog* CreateQueryDialog(TfrmBase& owner);

// The saved query schemes belong to a user and a program: the form's user
// ID and program code, trimmed (empty without brokers).
platform::AnsiString SchemeUserOf(const TfrmBase& form);
platform::AnsiString SchemeProgramOf(const TfrmBase& form);
// Makes the form's saved scheme `stored` (its name as the database keeps
// it) of the user and program the current record of the data module's
// scheme list; false when the list is not open or holds no such scheme.
bool LocateScheme(TfrmBase& form, const platform::AnsiString& stored);

}  // namespace kv
