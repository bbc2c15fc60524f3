// Quick locate: the non-visual component TkvSearchDialog that a program
// form places once and points at a data grid, its modal dialog
// TfrmSearchDlg (text, field, options, direction, origin, "Next" as often
// as wanted) and TKvUserIntl, the companion that replaces the dialog's
// texts and font as a whole. The search runs over the records the grid's
// data set holds and leaves its cursor on the record found.
//
// Where this departs from the letter of its design:
// - The text box is an edit (the design's combo box had no list either),
//   so that every renderer lets the user type into it.
// - The cell compared is the text the grid shows in the column of the
//   chosen field, found by the field itself rather than by its position
//   among the visible fields (a grid whose columns are ordered differently
//   would otherwise compare another column); a field the grid does not
//   show compares its display text.
// - Upper-casing for the case-insensitive search changes ASCII letters
//   only and steps over double-byte characters (platform UpperCase), and
//   a text is only found at a character boundary, never across the two
//   bytes of a double-byte character.
#pragma once

#include <vector>

#include "platform/component/Persistent.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/CustomDialog.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Font.h"
#include "platform/ui/Form.h"
#include "platform/ui/GroupCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace kv {

enum TSearchDirection { sdForward, sdBackward };
enum TSearchSortFields { sfSortByFieldName, sfSortByFieldNo };
enum TSearchOrigin { soFromCursor, soFromBeginning };
const platform::TTypeInfo& EnumTypeInfo(TSearchDirection);
const platform::TTypeInfo& EnumTypeInfo(TSearchSortFields);
const platform::TTypeInfo& EnumTypeInfo(TSearchOrigin);

// No search grid, no data source or an inactive data set.
class ESearchError : public platform::Exception {
 public:
  using platform::Exception::Exception;
  const char* ClassName() const override { return "ESearchError"; }
};

// The texts the dialog tells the user.
class TKvUserMessages : public platform::TPersistent {
  PLATFORM_CLASS(TKvUserMessages)

 public:
  TKvUserMessages() = default;
  platform::AnsiString SearchedTextBlank = "The search string cannot be blank.";
  // One text placeholder: the searched text.
  platform::AnsiString SearchedTextNotFound = "Search string \"%s\" not found";
  // Not published.
  platform::AnsiString DataSetInactive = "DataSource does not reference an active DataSet";

  void SetSearchedTextBlank(const platform::AnsiString& v) { SearchedTextBlank = v; }
  void SetSearchedTextNotFound(const platform::AnsiString& v) { SearchedTextNotFound = v; }
  // Copies all three texts.
  void Assign(const platform::TPersistent& source) override;
};

// One text per caption of the dialog.
class TKvUserDialogInfo : public platform::TPersistent {
  PLATFORM_CLASS(TKvUserDialogInfo)

 public:
  TKvUserDialogInfo() = default;
  platform::AnsiString BtnClose = "Cl&ose";
  platform::AnsiString BtnNext = "&Next";
  platform::AnsiString ChkCaseSentitive = "&Case sentitive";
  platform::AnsiString ChkWholeWords = "&Whole words only";
  platform::AnsiString GrpDirection = "Direction";
  platform::AnsiString GrpFields = "&Search Field";
  platform::AnsiString GrpOptions = "Options";
  platform::AnsiString GrpOrigin = "Origin";
  platform::AnsiString LblSearchText = "&Text to find";
  platform::AnsiString RbBackward = "&Backward";
  platform::AnsiString RbForward = "Forwar&d";
  platform::AnsiString RbFromBeginning = "From b&eginning";
  platform::AnsiString RbFromCursor = "&From cursor";

  // Copies all thirteen texts.
  void Assign(const platform::TPersistent& source) override;
};

// Replacement texts and font of the dialog; its three parts are owned and
// their setters copy.
class TKvUserIntl : public platform::TComponent {
  PLATFORM_CLASS(TKvUserIntl)

 public:
  explicit TKvUserIntl(platform::TComponent* owner);
  ~TKvUserIntl() override;

  platform::TFont* DialogFont() const { return font_.get(); }
  void SetDialogFont(platform::TFont* font);
  TKvUserMessages* UserMessages() const { return messages_.get(); }
  void SetUserMessages(TKvUserMessages* messages);
  TKvUserDialogInfo* UserDialogInfo() const { return info_.get(); }
  void SetUserDialogInfo(TKvUserDialogInfo* info);

  // Copies the three parts of another TKvUserIntl.
  void Assign(const platform::TPersistent& source) override;

 private:
  std::unique_ptr<platform::TFont> font_;
  std::unique_ptr<TKvUserMessages> messages_;
  std::unique_ptr<TKvUserDialogInfo> info_;
};

class TfrmSearchDlg;
class TkvSearchDialog;

using TKvAfterExecuteEvent = platform::TEvent<"TKvAfterExecuteEvent", TfrmSearchDlg*, bool&>;
using TKvOnInitSearchDlgEvent = platform::TEvent<"TKvOnInitSearchDlgEvent", TfrmSearchDlg*>;
using TKvSelectFieldEvent =
    platform::TEvent<"TKvSelectFieldEvent", TfrmSearchDlg*, platform::AnsiString, platform::AnsiString>;

class TkvSearchDialog : public platform::TwwCustomDialog {
  PLATFORM_CLASS(TkvSearchDialog)

 public:
  explicit TkvSearchDialog(platform::TComponent* owner);
  ~TkvSearchDialog() override;

  // --- published ---
  platform::AnsiString Caption = "Search text";
  bool CaseSensitive = false;
  TSearchDirection Direction = sdForward;
  bool ShowMessages = true;
  TSearchSortFields SortFields = sfSortByFieldName;
  TSearchOrigin Origin = soFromCursor;
  bool WholeWordsOnly = false;
  platform::TDBGrid* SearchGrid() const { return grid_.get(); }
  void SetSearchGrid(platform::TDBGrid* grid) { grid_ = grid; }
  // Not owned.
  TKvUserIntl* UserIntl() const { return intl_.get(); }
  void SetUserIntl(TKvUserIntl* intl) { intl_ = intl; }

  TKvAfterExecuteEvent AfterSearch;
  TKvOnInitSearchDlgEvent BeforeSearch;
  TKvOnInitSearchDlgEvent OnInitDialog;
  TKvSelectFieldEvent OnSelectField;

  // --- operations ---
  // Shows the dialog over the search grid's data set (ESearchError when
  // there is none active); false, as neither button closes with OK.
  bool Execute() override;
  // The data set of the grid's data source; null without either.
  virtual platform::TDataSet* SearchDataSet() const;
  // Raises OnInitDialog with the open dialog.
  virtual void DoInitDialog();
  // ESearchError with the inactive-data-set text unless SearchDataSet is
  // there and active.
  virtual void CheckDataSet() const;

  // The messages in force: UserIntl's when set, else the component's own.
  const TKvUserMessages& Messages() const;
  // The text searched last, offered again at the next execution.
  const platform::AnsiString& SearchedText() const { return searchedText_; }
  // The dialog while Execute runs; null otherwise.
  TfrmSearchDlg* Dialog() const;

 private:
  platform::TComponentPtr<platform::TDBGrid> grid_;
  platform::TComponentPtr<TKvUserIntl> intl_;
  TKvUserMessages messages_;
  platform::AnsiString searchedText_;
};

// Whether a cell's text matches the searched text: equal (wholeWords) or
// containing it, after trailing blanks are cut from the cell; unless
// caseSensitive, ASCII letters of both count as capitals. An empty text
// matches only an empty cell, and only with whole words.
bool SearchTextMatches(const platform::AnsiString& cell, const platform::AnsiString& text, bool wholeWords,
                       bool caseSensitive);

// The search: from the record beside the cursor (or from the first record,
// the last when backward) to the end the search runs to, comparing the
// grid's text of fieldName. Found: the cursor stays on the record; not
// found, or an error (an unknown field, raised on): it goes back.
bool FindInGrid(platform::TDBGrid& grid, const platform::AnsiString& fieldName, const platform::AnsiString& text,
                bool fromBeginning, bool backward, bool wholeWords, bool caseSensitive);

class TfrmSearchDlg : public platform::TForm {
  PLATFORM_CLASS(TfrmSearchDlg)

 public:
  explicit TfrmSearchDlg(platform::TComponent* owner);
  ~TfrmSearchDlg() override;

  platform::TLabel* lblText = nullptr;
  platform::TEdit* cbbText = nullptr;
  platform::TGroupBox* grpOptions = nullptr;
  platform::TCheckBox* chkCase = nullptr;
  platform::TCheckBox* chkWholeWords = nullptr;
  platform::TGroupBox* grpFields = nullptr;
  platform::TComboBox* cbbFields = nullptr;
  platform::TGroupBox* grpDirection = nullptr;
  platform::TRadioButton* rbForward = nullptr;
  platform::TRadioButton* rbBackward = nullptr;
  platform::TGroupBox* grpOrigin = nullptr;
  platform::TRadioButton* rbCursor = nullptr;
  platform::TRadioButton* rbBeginning = nullptr;
  platform::TButton* btnNext = nullptr;
  platform::TButton* btnClose = nullptr;

  // The component that shows the dialog and its grid.
  TkvSearchDialog* SearchDialog = nullptr;
  platform::TDBGrid* Grid = nullptr;
  // The field names, parallel to cbbFields' items (display labels).
  std::vector<platform::AnsiString> FieldNames;

  // The field name of the selected item; empty when none.
  platform::AnsiString SelectedFieldName() const;

  void FormShow(platform::TObject* sender);
  void FormActivate(platform::TObject* sender);
  void cbbTextKeyDown(platform::TObject* sender, platform::Word& key, platform::TShiftState shift);
  void cbbFieldsChange(platform::TObject* sender);
  void rbBeginningClick(platform::TObject* sender);
  void btnNextClick(platform::TObject* sender);
  void btnCloseClick(platform::TObject* sender);
};

}  // namespace kv
