/*
 * Implements the search-dialog component, its localisable texts, the search form and the search
 * itself. Execute checks the data set, creates a TfrmSearchDlg, copies the options and visible
 * fields into it and shows it modally. The form's Next button reads the options back and calls
 * FindInGrid, which walks the grid's data set and tests each cell with SearchTextMatches. A linked
 * TKvUserIntl supplies the form's font, captions and messages; without one, the component's own
 * TKvUserMessages is used. The form holds plain pointers to the component and the grid while it is
 * shown.
 */
#include "controls/KvSearch.h"

#include <algorithm>
#include <utility>

#include "platform/component/ClassBuilder.h"
#include "platform/component/FormResource.h"
#include "platform/core/Format.h"
#include "platform/core/StringList.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

namespace kv {

using platform::AnsiString;
using platform::TClassBuilder;
using platform::TClassInfo;
using platform::TDataSet;
using platform::TDBGrid;
using platform::TObject;
using platform::TPersistent;
using platform::TTypeInfo;

const TTypeInfo& EnumTypeInfo(TSearchDirection) {
  static const TTypeInfo t = TTypeInfo::Enumeration("TSearchDirection", {"sdForward", "sdBackward"});
  return t;
}

const TTypeInfo& EnumTypeInfo(TSearchSortFields) {
  static const TTypeInfo t = TTypeInfo::Enumeration("TSearchSortFields", {"sfSortByFieldName", "sfSortByFieldNo"});
  return t;
}

const TTypeInfo& EnumTypeInfo(TSearchOrigin) {
  static const TTypeInfo t = TTypeInfo::Enumeration("TSearchOrigin", {"soFromCursor", "soFromBeginning"});
  return t;
}

// --- texts ---

const TClassInfo& TKvUserMessages::StaticClass() {
  // Only two messages are published. DataSetInactive is not, yet Assign below copies it along with
  // them.
  static const TClassInfo info =
      TClassBuilder<TKvUserMessages>("TKvUserMessages", TPersistent::StaticClass())
          .String("SearchedTextBlank", &TKvUserMessages::SearchedTextBlank, &TKvUserMessages::SetSearchedTextBlank)
          .String("SearchedTextNotFound", &TKvUserMessages::SearchedTextNotFound,
                  &TKvUserMessages::SetSearchedTextNotFound)
          .Build();
  return info;
}

void TKvUserMessages::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TKvUserMessages*>(&source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  SearchedTextBlank = other->SearchedTextBlank;
  SearchedTextNotFound = other->SearchedTextNotFound;
  DataSetInactive = other->DataSetInactive;
}

const TClassInfo& TKvUserDialogInfo::StaticClass() {
  using I = TKvUserDialogInfo;
  static const TClassInfo info = TClassBuilder<I>("TKvUserDialogInfo", TPersistent::StaticClass())
                                     .String("BtnClose", &I::BtnClose, &I::BtnClose)
                                     .String("BtnNext", &I::BtnNext, &I::BtnNext)
                                     .String("ChkCaseSentitive", &I::ChkCaseSentitive, &I::ChkCaseSentitive)
                                     .String("ChkWholeWords", &I::ChkWholeWords, &I::ChkWholeWords)
                                     .String("GrpDirection", &I::GrpDirection, &I::GrpDirection)
                                     .String("GrpFields", &I::GrpFields, &I::GrpFields)
                                     .String("GrpOptions", &I::GrpOptions, &I::GrpOptions)
                                     .String("GrpOrigin", &I::GrpOrigin, &I::GrpOrigin)
                                     .String("LblSearchText", &I::LblSearchText, &I::LblSearchText)
                                     .String("RbBackward", &I::RbBackward, &I::RbBackward)
                                     .String("RbForward", &I::RbForward, &I::RbForward)
                                     .String("RbFromBeginning", &I::RbFromBeginning, &I::RbFromBeginning)
                                     .String("RbFromCursor", &I::RbFromCursor, &I::RbFromCursor)
                                     .Build();
  return info;
}

void TKvUserDialogInfo::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TKvUserDialogInfo*>(&source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  BtnClose = other->BtnClose;
  BtnNext = other->BtnNext;
  ChkCaseSentitive = other->ChkCaseSentitive;
  ChkWholeWords = other->ChkWholeWords;
  GrpDirection = other->GrpDirection;
  GrpFields = other->GrpFields;
  GrpOptions = other->GrpOptions;
  GrpOrigin = other->GrpOrigin;
  LblSearchText = other->LblSearchText;
  RbBackward = other->RbBackward;
  RbForward = other->RbForward;
  RbFromBeginning = other->RbFromBeginning;
  RbFromCursor = other->RbFromCursor;
}

const TClassInfo& TKvUserIntl::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TKvUserIntl>("TKvUserIntl", platform::TComponent::StaticClass())
          .Object("DialogFont", &TKvUserIntl::DialogFont, &TKvUserIntl::SetDialogFont)
          .Object("UserDialogInfo", &TKvUserIntl::UserDialogInfo, &TKvUserIntl::SetUserDialogInfo)
          .Object("UserMessages", &TKvUserIntl::UserMessages, &TKvUserIntl::SetUserMessages)
          .Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TKvUserIntl);

// The three parts are created here and are later only overwritten, never replaced.
TKvUserIntl::TKvUserIntl(platform::TComponent* owner)
    : platform::TComponent(owner),
      font_(std::make_unique<platform::TFont>()),
      messages_(std::make_unique<TKvUserMessages>()),
      info_(std::make_unique<TKvUserDialogInfo>()) {
  font_->SetName("MS Sans Serif");
  font_->SetSize(9);
}

TKvUserIntl::~TKvUserIntl() = default;

// A null argument is ignored and a non-null one is copied, so the objects the getters return live
// as long as this component.
void TKvUserIntl::SetDialogFont(platform::TFont* font) {
  if (font) font_->Assign(*font);
}
void TKvUserIntl::SetUserMessages(TKvUserMessages* messages) {
  if (messages) messages_->Assign(*messages);
}
void TKvUserIntl::SetUserDialogInfo(TKvUserDialogInfo* info) {
  if (info) info_->Assign(*info);
}

void TKvUserIntl::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TKvUserIntl*>(&source);
  if (!other) {
    platform::TComponent::Assign(source);
    return;
  }
  SetDialogFont(other->DialogFont());
  SetUserMessages(other->UserMessages());
  SetUserDialogInfo(other->UserDialogInfo());
}

// --- the component ---

const TClassInfo& TkvSearchDialog::StaticClass() {
  using D = TkvSearchDialog;
  // SearchGrid and UserIntl are references to other components, set through their setters.
  static const TClassInfo info =
      TClassBuilder<D>("TkvSearchDialog", platform::TwwCustomDialog::StaticClass())
          .String("Caption", &D::Caption, &D::Caption)
          .Boolean("CaseSensitive", &D::CaseSensitive, &D::CaseSensitive).Default(false)
          .Enumeration("Direction", &D::Direction, &D::Direction).Default(sdForward)
          .Reference("SearchGrid", &D::SearchGrid, &D::SetSearchGrid)
          .Boolean("ShowMessages", &D::ShowMessages, &D::ShowMessages).Default(true)
          .Enumeration("SortFields", &D::SortFields, &D::SortFields).Default(sfSortByFieldName)
          .Enumeration("Origin", &D::Origin, &D::Origin).Default(soFromCursor)
          .Reference("UserIntl", &D::UserIntl, &D::SetUserIntl)
          .Boolean("WholeWordsOnly", &D::WholeWordsOnly, &D::WholeWordsOnly).Default(false)
          .Event("AfterSearch", &D::AfterSearch)
          .Event("BeforeSearch", &D::BeforeSearch)
          .Event("OnInitDialog", &D::OnInitDialog)
          .Event("OnSelectField", &D::OnSelectField)
          .Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TkvSearchDialog);

TkvSearchDialog::TkvSearchDialog(platform::TComponent* owner) : platform::TwwCustomDialog(owner) {}

TkvSearchDialog::~TkvSearchDialog() = default;

// Returns null without a grid or data source; the data source's DataSet can still be null.
TDataSet* TkvSearchDialog::SearchDataSet() const {
  TDBGrid* grid = SearchGrid();
  if (!grid || !grid->DataSource()) return nullptr;
  return grid->DataSource()->DataSet();
}

// OnInitDialog fires only when Form() is a TfrmSearchDlg, with that form as its argument.
void TkvSearchDialog::DoInitDialog() {
  if (TfrmSearchDlg* dialog = Dialog()) OnInitDialog(dialog);
}

// The error text comes from Messages(), so a linked TKvUserIntl's DataSetInactive takes precedence
// over the component's own.
void TkvSearchDialog::CheckDataSet() const {
  TDataSet* ds = SearchDataSet();
  if (!ds || !ds->Active()) throw ESearchError(Messages().DataSetInactive);
}

const TKvUserMessages& TkvSearchDialog::Messages() const {
  if (TKvUserIntl* intl = UserIntl()) return *intl->UserMessages();
  return messages_;
}

TfrmSearchDlg* TkvSearchDialog::Dialog() const { return dynamic_cast<TfrmSearchDlg*>(Form()); }

// CheckDataSet raises before any form is created, so a missing or inactive data set never shows
// the dialog.
bool TkvSearchDialog::Execute() {
  CheckDataSet();
  platform::TComponentPtr<TfrmSearchDlg> dialog = platform::CreateForm<TfrmSearchDlg>(&platform::Application());
  // The guard's destructor frees the form on every way out of Execute, an exception included,
  // unless the pointer is empty by then.
  struct FreeDialog {
    platform::TComponentPtr<TfrmSearchDlg>& dialog;
    ~FreeDialog() {
      if (dialog) dialog->Free();
    }
  } freeDialog{dialog};
  TfrmSearchDlg& d = *dialog;
  d.SearchDialog = this;
  d.Grid = SearchGrid();

  d.cbbText->SetText(searchedText_);
  d.SetCaption(Caption);
  d.chkCase->SetChecked(CaseSensitive);
  d.chkWholeWords->SetChecked(WholeWordsOnly);
  (Direction == sdBackward ? d.rbBackward : d.rbForward)->SetChecked(true);
  (Origin == soFromBeginning ? d.rbBeginning : d.rbCursor)->SetChecked(true);

  // Display label and field name of every visible field, in data-set order
  // or sorted as the texts "label<Tab>name".
  std::vector<std::pair<AnsiString, AnsiString>> entries;
  for (platform::TField* field : SearchDataSet()->FieldList())
    if (field->Visible()) entries.emplace_back(field->DisplayLabel(), field->FieldName());
  // Sorting compares "label<Tab>name" case-insensitively and is stable. So labels "b" and "A" come
  // out "A", "b", and equal keys keep data-set order. sfSortByFieldNo leaves the data-set order
  // unsorted.
  if (SortFields == sfSortByFieldName) {
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
      return platform::CompareText(a.first + "\t" + a.second, b.first + "\t" + b.second) < 0;
    });
  }
  platform::TStringList labels;
  // FieldNames stays parallel to the combo items, so SelectedFieldName can map ItemIndex back to a
  // field name.
  d.FieldNames.clear();
  for (const auto& [label, name] : entries) {
    labels.Add(label);
    d.FieldNames.push_back(name);
  }
  d.cbbFields->SetItems(labels);
  if (!entries.empty()) d.cbbFields->SetItemIndex(0);

  const platform::TModalResult result = ShowDialog(d);
  // The typed text is kept for the next Execute when the form still exists. Only mrOk counts as
  // true.
  if (dialog) searchedText_ = dialog->cbbText->Text();
  return result == platform::mrOk;
}

// --- the search ---

bool SearchTextMatches(const AnsiString& cell, const AnsiString& text, bool wholeWords, bool caseSensitive) {
  // Only the cell is right-trimmed; the searched text keeps its spaces. Whole words means the
  // whole trimmed cell equals the text; otherwise the text may appear anywhere in it. Example,
  // case-insensitive: cell "Abc Def  " becomes "ABC DEF", which contains "DEF" and matches "def",
  // but as whole words it does not equal "DEF".
  AnsiString shown = platform::TrimRight(cell);
  AnsiString wanted = text;
  if (!caseSensitive) {
    shown = platform::UpperCase(shown);
    wanted = platform::UpperCase(wanted);
  }
  if (wholeWords) return shown == wanted;
  return shown.Pos(wanted) != 0;
}

bool FindInGrid(TDBGrid& grid, const AnsiString& fieldName, const AnsiString& text, bool fromBeginning, bool backward,
                bool wholeWords, bool caseSensitive) {
  // With no active data set, this raises with the DataSetInactive text of a new TKvUserMessages.
  TDataSet* ds = grid.DataSource() ? grid.DataSource()->DataSet() : nullptr;
  if (!ds || !ds->Active()) throw ESearchError(TKvUserMessages().DataSetInactive);
  ds->CheckBrowseMode();
  // Edits are settled before the cursor moves, and controls are disabled so the grid does not
  // repaint for each record. back restores the starting record if its bookmark is still valid, and
  // re-enables the controls.
  ds->DisableControls();
  const platform::TBookmark mark = ds->Bookmark();
  const auto back = [&] {
    if (ds->BookmarkValid(mark)) ds->GotoBookmark(mark);
    ds->EnableControls();
  };
  bool found = false;
  try {
    // The first step passes the current record so that a repeated search does not stop on it
    // again. From the beginning, Last or First then overrides that step, and the end record is
    // tested first.
    if (backward) ds->Prior();
    else ds->Next();
    if (fromBeginning) {
      if (backward) ds->Last();
      else ds->First();
    }
    platform::TField* field = ds->FindField(fieldName);
    // A missing or invisible field raises. A field without a visible column is read through
    // DisplayText instead of the grid's cell text.
    if (!field || !field->Visible())
      throw ESearchError(platform::SafeFormat("Field '%s' not found", {fieldName}));
    const platform::TColumn* column = nullptr;
    for (const platform::TColumn* c : grid.VisibleColumns())
      if (c->Field() == field) {
        column = c;
        break;
      }
    // Going forward, stepping past the last record sets Eof and ends the loop. So a forward search
    // from the cursor on the last record tests nothing and returns false.
    while (!(backward ? ds->Bof() : ds->Eof())) {
      const AnsiString cell = column ? grid.CellText(*column) : field->DisplayText();
      if (SearchTextMatches(cell, text, wholeWords, caseSensitive)) {
        found = true;
        break;
      }
      if (backward) ds->Prior();
      else ds->Next();
    }
  } catch (...) {
    back();
    throw;
  }
  // When found, the cursor stays on the match. When not found, or on an error, the starting record
  // is restored.
  if (found) ds->EnableControls();
  else back();
  return found;
}

// --- the dialog ---

const TClassInfo& TfrmSearchDlg::StaticClass() {
  // Handlers and components are published by name so the form resource can bind to them.
  static const TClassInfo info = TClassBuilder<TfrmSearchDlg>("TfrmSearchDlg", platform::TForm::StaticClass())
                                     .PUBLISHED_HANDLER(TfrmSearchDlg, FormShow)
                                     .PUBLISHED_HANDLER(TfrmSearchDlg, FormActivate)
                                     .PUBLISHED_HANDLER(TfrmSearchDlg, cbbTextKeyDown)
                                     .PUBLISHED_HANDLER(TfrmSearchDlg, cbbFieldsChange)
                                     .PUBLISHED_HANDLER(TfrmSearchDlg, rbBeginningClick)
                                     .PUBLISHED_HANDLER(TfrmSearchDlg, btnNextClick)
                                     .PUBLISHED_HANDLER(TfrmSearchDlg, btnCloseClick)
                                     .PUBLISHED_COMPONENT(TfrmSearchDlg, lblText)
                                     .PUBLISHED_COMPONENT(TfrmSearchDlg, cbbText)
                                     .PUBLISHED_COMPONENT(TfrmSearchDlg, grpOptions)
                                     .PUBLISHED_COMPONENT(TfrmSearchDlg, chkCase)
                                     .PUBLISHED_COMPONENT(TfrmSearchDlg, chkWholeWords)
                                     .PUBLISHED_COMPONENT(TfrmSearchDlg, grpFields)
                                     .PUBLISHED_COMPONENT(TfrmSearchDlg, cbbFields)
                                     .PUBLISHED_COMPONENT(TfrmSearchDlg, grpDirection)
                                     .PUBLISHED_COMPONENT(TfrmSearchDlg, rbForward)
                                     .PUBLISHED_COMPONENT(TfrmSearchDlg, rbBackward)
                                     .PUBLISHED_COMPONENT(TfrmSearchDlg, grpOrigin)
                                     .PUBLISHED_COMPONENT(TfrmSearchDlg, rbCursor)
                                     .PUBLISHED_COMPONENT(TfrmSearchDlg, rbBeginning)
                                     .PUBLISHED_COMPONENT(TfrmSearchDlg, btnNext)
                                     .PUBLISHED_COMPONENT(TfrmSearchDlg, btnClose)
                                     .Build();
  return info;
}
PLATFORM_FORM_RESOURCE(TfrmSearchDlg);

TfrmSearchDlg::TfrmSearchDlg(platform::TComponent* owner) : platform::TForm(owner) {}

TfrmSearchDlg::~TfrmSearchDlg() = default;

AnsiString TfrmSearchDlg::SelectedFieldName() const {
  const int index = cbbFields->ItemIndex();
  // No selection (ItemIndex -1), or an index beyond FieldNames, gives an empty field name.
  if (index < 0 || index >= static_cast<int>(FieldNames.size())) return AnsiString();
  return FieldNames[static_cast<std::size_t>(index)];
}

// Without a linked TKvUserIntl, the captions from the form resource stay. DoInitDialog runs after
// the captions in either case.
void TfrmSearchDlg::FormShow(TObject*) {
  if (!SearchDialog) return;
  if (TKvUserIntl* intl = SearchDialog->UserIntl()) {
    Font()->Assign(*intl->DialogFont());
    const TKvUserDialogInfo& t = *intl->UserDialogInfo();
    btnClose->SetCaption(t.BtnClose);
    btnNext->SetCaption(t.BtnNext);
    chkCase->SetCaption(t.ChkCaseSentitive);
    chkWholeWords->SetCaption(t.ChkWholeWords);
    grpDirection->SetCaption(t.GrpDirection);
    grpFields->SetCaption(t.GrpFields);
    grpOptions->SetCaption(t.GrpOptions);
    grpOrigin->SetCaption(t.GrpOrigin);
    lblText->SetCaption(t.LblSearchText);
    rbBackward->SetCaption(t.RbBackward);
    rbForward->SetCaption(t.RbForward);
    rbCursor->SetCaption(t.RbFromCursor);
    rbBeginning->SetCaption(t.RbFromBeginning);
  }
  SearchDialog->DoInitDialog();
}

void TfrmSearchDlg::FormActivate(TObject*) {
  if (cbbText->CanFocus()) cbbText->SetFocus();
}

void TfrmSearchDlg::cbbTextKeyDown(TObject*, platform::Word& key, platform::TShiftState) {
  if (key == platform::VK_ESCAPE) {
    // The keys are cleared so the combo box does not handle them too. Escape acts as Close and
    // Return acts as Next.
    key = 0;
    btnClose->Click();
  } else if (key == platform::VK_RETURN) {
    key = 0;
    btnNext->Click();
  }
}

void TfrmSearchDlg::cbbFieldsChange(TObject*) {
  if (SearchDialog && SearchDialog->OnSelectField) SearchDialog->OnSelectField(this, SelectedFieldName(), cbbFields->Text());
}

void TfrmSearchDlg::rbBeginningClick(TObject*) {
  // Unchecking From beginning falls back to From cursor, so an origin stays chosen.
  if (!rbBeginning->Checked()) rbCursor->SetChecked(true);
}

void TfrmSearchDlg::btnNextClick(TObject*) {
  if (!SearchDialog || !Grid) return;
  TkvSearchDialog& search = *SearchDialog;
  // BeforeSearch runs before the blank-text check. With ShowMessages off, blank text is searched
  // for like any other text.
  search.BeforeSearch(this);
  const AnsiString text = cbbText->Text();
  if (search.ShowMessages && text.IsEmpty()) {
    platform::MessageDlg(search.Messages().SearchedTextBlank, platform::mtError, {platform::mbOK});
    if (cbbText->CanFocus()) cbbText->SetFocus();
    return;
  }
  search.CheckDataSet();
  const AnsiString field = SelectedFieldName();
  const bool backward = !rbForward->Checked();
  const bool wholeWords = chkWholeWords->Checked();
  const bool caseSensitive = chkCase->Checked();
  // From the beginning: one search runs from the first (or last) record, then the origin switches
  // to From cursor so the next click continues from the match. A match ends the click here,
  // without AfterSearch or a message. No match restores the starting record, and the search below
  // runs from there.
  if (rbBeginning->Checked()) {
    const bool found = FindInGrid(*Grid, field, text, true, backward, wholeWords, caseSensitive);
    rbBeginning->SetChecked(false);
    rbCursor->SetChecked(true);
    if (found) return;
  }
  bool found = FindInGrid(*Grid, field, text, false, backward, wholeWords, caseSensitive);
  // AfterSearch receives the result. The not-found message has the searched text inserted by
  // SafeFormat.
  search.AfterSearch(this, found);
  if (!found && search.ShowMessages) {
    platform::MessageDlg(platform::SafeFormat(search.Messages().SearchedTextNotFound, {text}),
                         platform::mtInformation, {platform::mbOK});
  }
}

void TfrmSearchDlg::btnCloseClick(TObject*) { Close(); }

}  // namespace kv
