/*
 * A data-bound grid. GridLink, a TFieldDataLink subclass, forwards each data-set notification to
 * TDBGrid, which rebuilds its visible column list (shown_) from either the published Columns or
 * default columns made from the visible fields. Records chosen in multi-select are kept by
 * bookmark in TBookmarkList, and one cell at a time is edited through the grid's own buffer
 * (editText_, editorChanged_, editorMode_) until UpdateData writes it to the field. Instead of
 * painting, Invalidate builds a TDBGridView::Data snapshot of the visible row window, and
 * TDBGridView::Take flattens it into tab-separated string lists published for a renderer. Renderer
 * clicks and scrolls come back through Application().DispatchInput. The flags updating_,
 * computing_ and destroying_ stop re-entry and late callbacks.
 */
#include "platform/ui/DBGrids.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/CodePage.h"
#include "platform/data/BooleanField.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Application.h"
#include "platform/component/ClassBuilder.h"
#include "platform/ui/Form.h"

namespace platform {

const TTypeInfo& EnumTypeInfo(TDBGridOption) {
  // Built once and shared by every lookup; the set type below is built from it.
  static const TTypeInfo t = TTypeInfo::Enumeration(
      "TDBGridOption", {"dgEditing", "dgAlwaysShowEditor", "dgTitles", "dgIndicator", "dgColumnResize", "dgColLines",
                        "dgRowLines", "dgTabs", "dgRowSelect", "dgAlwaysShowSelection", "dgConfirmDelete",
                        "dgCancelOnExit", "dgMultiSelect", "dgWordWrap"});
  return t;
}

const TTypeInfo& SetTypeInfo(TDBGridOptions) {
  // The set type refers to the enumeration's info, which the call creates first if needed.
  static const TTypeInfo t = TTypeInfo::Set("TDBGridOptions", EnumTypeInfo(TDBGridOption{}));
  return t;
}

const TTypeInfo& EnumTypeInfo(TDBGridKeyOption) {
  static const TTypeInfo t =
      TTypeInfo::Enumeration("TDBGridKeyOption", {"dgEnterToTab", "dgAllowDelete", "dgAllowInsert"});
  return t;
}

const TTypeInfo& SetTypeInfo(TDBGridKeyOptions) {
  static const TTypeInfo t = TTypeInfo::Set("TDBGridKeyOptions", EnumTypeInfo(TDBGridKeyOption{}));
  return t;
}

namespace {

// A cell text as one entry of a tab-separated line.
AnsiString CellEntry(const AnsiString& text) {
  // Tabs and line breaks become spaces, so a cell can never split an entry or a line. For example,
  // "a\tb" becomes "a b".
  std::string bytes = text.Bytes();
  for (char& c : bytes)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return AnsiString::FromBytes(bytes);
}

// The tab goes only between entries. An empty vector gives an empty line, and {"x",""} gives
// "x\t".
AnsiString JoinCells(const std::vector<AnsiString>& cells) {
  AnsiString line;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i) line += '\t';
    line += cells[i];
  }
  return line;
}

AnsiString HexColor(TColor color) {
  // The low byte of the RGB value is printed first. For example, 0x00123456 gives "#563412". Eight
  // bytes hold "#" plus six digits and the terminator.
  const auto rgb = static_cast<std::uint32_t>(ColorToRGB(color));
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
  return AnsiString(buf);
}


}  // namespace

// --- TColumnTitle ---

const TClassInfo& TColumnTitle::StaticClass() {
  // Title color defaults to clBtnFace; the font is a nested object property.
  static const TClassInfo info = TClassBuilder<TColumnTitle>("TColumnTitle", TPersistent::StaticClass())
                                     .String("Caption", &TColumnTitle::Caption, &TColumnTitle::SetCaption)
                                     .Integer("Color", ColorTypeInfo(), &TColumnTitle::Color, &TColumnTitle::SetColor)
                                     .Default(clBtnFace)
                                     .Object("Font", &TColumnTitle::Font, &TColumnTitle::SetFont)
                                     .Build();
  return info;
}

// The font is owned by the title. The owner properties make changes report as the column's Title
// and the title's Font.
TColumnTitle::TColumnTitle(TColumn& column) : column_(column), font_(std::make_unique<TFont>()) {
  SetOwnerProperty(&column, "Title");
  font_->SetOwnerProperty(this, "Font");
}

TColumnTitle::~TColumnTitle() = default;

AnsiString TColumnTitle::Caption() const {
  // Once set, even an empty caption is kept. Otherwise the caption is the field's display label,
  // or the field name while no field is found (for example, an inactive data set).
  if (captionSet_) return caption_;
  TField* field = column_.Field();
  return field ? field->DisplayLabel() : column_.FieldName();
}

void TColumnTitle::SetCaption(const AnsiString& caption) {
  // The first call always marks a change, because it turns a derived caption into a fixed one even
  // when the text is equal.
  if (captionSet_ && caption_ == caption) return;
  captionSet_ = true;
  caption_ = caption;
  MarkChanged("Caption");
}

void TColumnTitle::Assign(const TPersistent& source) {
  auto* other = dynamic_cast<const TColumnTitle*>(&source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  caption_ = other->caption_;
  // Copying the set flag keeps a source whose caption is derived still derived here.
  captionSet_ = other->captionSet_;
  color_ = other->color_;
  font_->Assign(*other->font_);
  MarkChanged("Caption");
}

// --- TColumn ---

const TClassInfo& TColumn::StaticClass() {
  // Width, Color and the title caption have no stored default: each reports a derived value until
  // it is set.
  static const TClassInfo info =
      TClassBuilder<TColumn>("TColumn", TCollectionItem::StaticClass())
          .String("FieldName", &TColumn::FieldName, &TColumn::SetFieldName)
          .Object("Title", &TColumn::Title, &TColumn::SetTitle)
          .Integer("Width", &TColumn::Width, &TColumn::SetWidth)
          .Boolean("ReadOnly", &TColumn::ReadOnly, &TColumn::SetReadOnly).Default(false)
          .Boolean("Visible", &TColumn::Visible, &TColumn::SetVisible).Default(true)
          .Integer("Color", ColorTypeInfo(), &TColumn::Color, &TColumn::SetColor)
          .String("CheckBoxValues", &TColumn::CheckBoxValues, &TColumn::SetCheckBoxValues)
          .Build();
  return info;
}

// The item joins its collection only when it is whole: joining reports a
// change, and the grid then reads every column.
TColumn::TColumn(TCollection* collection) : TCollectionItem(nullptr) {
  // The title exists before the column joins its collection, so the grid's rebuild can read it.
  title_ = std::make_unique<TColumnTitle>(*this);
  // A column added to a grid's collection starts with the grid's title font and fixed color.
  // color_ is assigned directly, so no change is reported before joining.
  if (auto* columns = dynamic_cast<TDBGridColumns*>(collection); columns && columns->Grid()) {
    title_->Font()->Assign(*columns->Grid()->TitleFont());
    title_->color_ = columns->Grid()->FixedColor();
  }
  SetCollection(collection);
}

TColumn::~TColumn() = default;

TDBGrid* TColumn::Grid() const {
  // Null while the column is outside a TDBGridColumns or that collection has no grid.
  auto* columns = dynamic_cast<TDBGridColumns*>(Collection());
  return columns ? columns->Grid() : nullptr;
}

TField* TColumn::Field() const {
  TDBGrid* grid = Grid();
  TDataSet* ds = grid ? grid->DataSet() : nullptr;
  // Null when there is no grid, no active data set, no field name, or no field of that name.
  return ds && ds->Active() && !fieldName_.IsEmpty() ? ds->FindField(fieldName_) : nullptr;
}

int TColumn::Width() const {
  if (widthSet_) return width_;
  TField* field = Field();
  // An unset width follows the field: a display width of 10 gives 10*8+4 = 84. With no field, the
  // width is 64.
  return field ? field->DisplayWidth() * 8 + 4 : 64;
}

void TColumn::SetWidth(int width) {
  // Negative widths become 0; the first call marks the width as set even when it equals the
  // derived value.
  if (width < 0) width = 0;
  if (widthSet_ && width_ == width) return;
  widthSet_ = true;
  width_ = width;
  MarkChanged("Width");
}

TColor TColumn::Color() const {
  if (colorSet_) return color_;
  TDBGrid* grid = Grid();
  // An unset color follows the grid's control color, and clWindow without a grid.
  return grid ? grid->TControl::Color() : clWindow;
}

void TColumn::SetColor(TColor color) {
  if (colorSet_ && color_ == color) return;
  colorSet_ = true;
  color_ = color;
  MarkChanged("Color");
}

bool TColumn::CheckedTexts(AnsiString& checked, AnsiString& unchecked) const {
  // The column's CheckBoxValues win over a boolean field's DisplayValues. The text splits at the
  // first ';': "Yes;No" gives "Yes" and "No", "Yes" gives "Yes" and "", and "a;b;c" gives "a" and
  // "b;c". A false result means the column draws no check box.
  if (!checkBoxValues_.IsEmpty()) {
    const std::string& v = checkBoxValues_.Bytes();
    const auto at = v.find(';');
    checked = AnsiString::FromBytes(v.substr(0, at));
    unchecked = at == std::string::npos ? AnsiString() : AnsiString::FromBytes(v.substr(at + 1));
    return true;
  }
  auto* boolean = dynamic_cast<TBooleanField*>(Field());
  if (!boolean) return false;
  const std::string& v = boolean->DisplayValues().Bytes();
  const auto at = v.find(';');
  checked = AnsiString::FromBytes(v.substr(0, at));
  unchecked = at == std::string::npos ? AnsiString() : AnsiString::FromBytes(v.substr(at + 1));
  return true;
}

bool TColumn::ShowsCheckBox() const {
  AnsiString checked, unchecked;
  return CheckedTexts(checked, unchecked);
}

AnsiString TColumn::DisplayName() const { return fieldName_.IsEmpty() ? TCollectionItem::DisplayName() : fieldName_; }

// Both the values and their set flags are copied, so derived widths and colors stay derived. A
// single "FieldName" change is reported for the whole copy.
void TColumn::Assign(const TPersistent& source) {
  auto* other = dynamic_cast<const TColumn*>(&source);
  if (!other) {
    TCollectionItem::Assign(source);
    return;
  }
  fieldName_ = other->fieldName_;
  title_->Assign(*other->title_);
  width_ = other->width_;
  widthSet_ = other->widthSet_;
  readOnly_ = other->readOnly_;
  visible_ = other->visible_;
  color_ = other->color_;
  colorSet_ = other->colorSet_;
  checkBoxValues_ = other->checkBoxValues_;
  MarkChanged("FieldName");
}

// --- TDBGridColumns ---

const TClassInfo& TDBGridColumns::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TDBGridColumns>("TDBGridColumns", TCollection::StaticClass()).Build();
  return info;
}

void TDBGridColumns::RebuildColumns() {
  // The update bracket batches the clear and the adds. One column is made per visible field, in
  // field-list order.
  BeginUpdate();
  Clear();
  if (TDataSet* ds = grid_ ? grid_->DataSet() : nullptr) {
    for (TField* field : ds->FieldList())
      if (field->Visible()) Add()->SetFieldName(field->FieldName());
  }
  EndUpdate();
}

void TDBGridColumns::Update(TCollectionItem* item) {
  // Only the published collection marks the grid's property; the default
  // columns are the grid's own.
  if (grid_ && grid_->Columns() == this) TCollection::Update(item);
  // The grid rebuilds its shown columns after every update of either collection.
  if (grid_) grid_->ColumnsChanged();
}

// --- TBookmarkList ---

bool TBookmarkList::Contains(const TBookmark& bookmark) const { return IndexOf(bookmark) >= 0; }

int TBookmarkList::IndexOf(const TBookmark& bookmark) const {
  // Linear search by bookmark equality; -1 when absent.
  auto it = std::find(items_.begin(), items_.end(), bookmark);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

bool TBookmarkList::CurrentRowSelected() const {
  TDataSet* ds = grid_.DataSet();
  // False without an active data set.
  return ds && ds->Active() && Contains(ds->Bookmark());
}

void TBookmarkList::SetCurrentRowSelected(bool selected) {
  TDataSet* ds = grid_.DataSet();
  if (!ds || !ds->Active()) return;
  Select(ds->Bookmark(), selected);
}

void TBookmarkList::Select(const TBookmark& bookmark, bool selected) {
  // Empty bookmarks are ignored. Adding a present one or removing an absent one changes nothing
  // and does not redraw.
  if (bookmark.IsEmpty()) return;
  const int at = IndexOf(bookmark);
  if (selected == (at >= 0)) return;
  if (selected) items_.push_back(bookmark);
  else items_.erase(items_.begin() + at);
  grid_.Invalidate();
}

void TBookmarkList::Clear() {
  if (items_.empty()) return;
  items_.clear();
  grid_.Invalidate();
}

void TBookmarkList::SelectAll() {
  TDataSet* ds = grid_.DataSet();
  if (!ds || !ds->Active()) return;
  // A client data set first fetches every packet, so all records get selected. The loop ends when
  // no rows remain or a packet brings none.
  if (auto* cds = dynamic_cast<TClientDataSet*>(ds))
    while (cds->HasMoreRows() && cds->GetNextPacket() > 0) {
    }
  TRowWindow window(*ds);
  items_.clear();
  for (int row = 0; row < window.RowCount(); ++row) {
    const TBookmark b = window.Bookmark(row);
    // Rows without a bookmark are left out of the selection.
    if (!b.IsEmpty()) items_.push_back(b);
  }
  grid_.Invalidate();
}

// Drops bookmarks the data set no longer accepts, and all of them when there is no active data
// set. It does not redraw; the result tells whether anything went.
bool TBookmarkList::Refresh() {
  TDataSet* ds = grid_.DataSet();
  const std::size_t before = items_.size();
  items_.erase(std::remove_if(items_.begin(), items_.end(),
                              [ds](const TBookmark& b) { return !ds || !ds->Active() || !ds->BookmarkValid(b); }),
               items_.end());
  return items_.size() != before;
}

// --- TDBGridView ---

const TClassInfo& TDBGridView::StaticClass() {
  // Every property is read-only (no setter). The list properties are the flattened lines that Take
  // builds.
  static const TClassInfo info = TClassBuilder<TDBGridView>("TDBGridView", TPersistent::StaticClass())
                                     .Integer("TopRow", &TDBGridView::TopRow, nullptr)
                                     .Integer("LeftCol", &TDBGridView::LeftCol, nullptr)
                                     .Integer("RowCount", &TDBGridView::RowCount, nullptr)
                                     .Integer("VisibleRows", &TDBGridView::VisibleRows, nullptr)
                                     .Integer("CurrentRow", &TDBGridView::CurrentRow, nullptr)
                                     .Integer("Col", &TDBGridView::Col, nullptr)
                                     .Boolean("EditorMode", &TDBGridView::EditorMode, nullptr)
                                     .String("EditText", &TDBGridView::EditText, nullptr)
                                     .Strings("Titles", &TDBGridView::Titles)
                                     .Strings("TitleColors", &TDBGridView::TitleColors)
                                     .Strings("TitleImages", &TDBGridView::TitleImages)
                                     .Strings("ColWidths", &TDBGridView::ColWidths)
                                     .Strings("Cells", &TDBGridView::Cells)
                                     .Strings("CellColors", &TDBGridView::CellColors)
                                     .Strings("CellChecks", &TDBGridView::CellChecks)
                                     .Strings("CellPictures", &TDBGridView::CellPictures)
                                     .Strings("Selection", &TDBGridView::Selection)
                                     .Strings("BlankRowColors", &TDBGridView::BlankRowColors)
                                     .Build();
  return info;
}

TDBGridView::TDBGridView() = default;

namespace {

// Gives "brush font style", with style letters b, i, u, s. For bold italic the style is "bi"; with
// no style, the text ends in a space.
AnsiString LookText(const TDBGridView::CellLook& look) {
  AnsiString style;
  if (look.Style.Contains(fsBold)) style += 'b';
  if (look.Style.Contains(fsItalic)) style += 'i';
  if (look.Style.Contains(fsUnderline)) style += 'u';
  if (look.Style.Contains(fsStrikeOut)) style += 's';
  return HexColor(look.Brush) + " " + HexColor(look.FontColor) + " " + style;
}

AnsiString NumberText(int n) { return AnsiString::FromBytes(std::to_string(n)); }

template <typename F>
AnsiString RowText(const TDBGridView::Row& row, F entry) {
  std::vector<AnsiString> entries;
  for (const TDBGridView::Cell& cell : row.Cells) entries.push_back(entry(cell));
  return JoinCells(entries);
}

}  // namespace

AnsiString TDBGridView::ColorText(TColor color) { return HexColor(color); }

bool TDBGridView::Take(Data data) {
  // The derived string lists are rebuilt from Columns, Rows and BlankRows before the comparison,
  // so equal data always means equal lists.
  data.Titles.clear();
  data.TitleColors.clear();
  data.TitleImages.clear();
  data.ColWidths.clear();
  for (const Column& column : data.Columns) {
    data.Titles.push_back(column.Title);
    data.TitleColors.push_back(LookText(column.Look));
    data.TitleImages.push_back(NumberText(column.Image));
    data.ColWidths.push_back(NumberText(column.Width));
  }
  data.Cells.clear();
  data.CellColors.clear();
  data.CellChecks.clear();
  data.CellPictures.clear();
  data.Selection.clear();
  for (const Row& row : data.Rows) {
    data.Cells.push_back(RowText(row, [](const Cell& c) { return c.Text; }));
    data.CellColors.push_back(RowText(row, [](const Cell& c) { return LookText(c.Look); }));
    data.CellChecks.push_back(RowText(row, [](const Cell& c) { return c.Check; }));
    data.CellPictures.push_back(RowText(row, [](const Cell& c) { return c.Picture; }));
    data.Selection.push_back(row.Selected ? "1" : "0");
  }
  data.BlankRowColors.clear();
  for (TColor color : data.BlankRows) data.BlankRowColors.push_back(HexColor(color));
  // An unchanged snapshot returns false and marks nothing, so redrawing the same state is not
  // reported.
  if (data == data_) return false;
  data_ = std::move(data);
  const std::vector<AnsiString>* sources[] = {&data_.Titles, &data_.TitleColors, &data_.TitleImages,
                                              &data_.ColWidths, &data_.Cells, &data_.CellColors,
                                              &data_.CellChecks, &data_.CellPictures, &data_.Selection,
                                              &data_.BlankRowColors};
  // lists_[i] is refilled from sources[i]; 10 is the length of sources.
  for (int i = 0; i < 10; ++i) {
    lists_[i].Clear();
    for (const AnsiString& line : *sources[i]) lists_[i].Add(line);
  }
  // Any change is reported under the one name "Cells".
  MarkChanged("Cells");
  return true;
}

// --- the grid's link ---

class TDBGrid::GridLink : public TFieldDataLink {
 public:
  // Every link notification goes to the grid. Scrolls, record changes and data-set changes all go
  // through LinkDataChanged, and a destroyed data set is handled like an activity change.
  explicit GridLink(TDBGrid& grid) : grid_(grid) {}

 protected:
  void ActiveChanged() override { grid_.LinkActive(); }
  void EditingChanged() override { grid_.LinkEditingChanged(); }
  void DataSetChanged() override { grid_.LinkDataChanged(); }
  void DataSetScrolled(int) override { grid_.LinkDataChanged(); }
  void RecordChanged(TField*) override { grid_.LinkDataChanged(); }
  void LayoutChanged() override { grid_.LinkLayoutChanged(); }
  void UpdateData() override { grid_.LinkUpdateData(); }
  void DataSetDestroyed() override { grid_.LinkActive(); }
  // Selects the first visible column that shows the field and focuses the grid. A field in no
  // visible column, or a null field, changes nothing.
  void FocusControl(TField* field) override {
    if (!field) return;
    const auto& shown = grid_.VisibleColumns();
    for (std::size_t i = 0; i < shown.size(); ++i)
      if (shown[i]->Field() == field) {
        grid_.SetSelectedIndex(static_cast<int>(i));
        if (grid_.CanFocus()) grid_.SetFocus();
        return;
      }
  }

 private:
  TDBGrid& grid_;
};

// --- TDBGrid ---

const TClassInfo& TDBGrid::StaticClass() {
  // View is published as a read-only object that holds the drawn state.
  static const TClassInfo info =
      TClassBuilder<TDBGrid>("TDBGrid", TWinControl::StaticClass())
          .Reference("DataSource", &TDBGrid::DataSource, &TDBGrid::SetDataSource)
          .Object("Columns", &TDBGrid::Columns, &TDBGrid::SetColumns)
          .Set("Options", &TDBGrid::Options, &TDBGrid::SetOptions)
          .Set("KeyOptions", &TDBGrid::KeyOptions, &TDBGrid::SetKeyOptions)
          .Boolean("ReadOnly", &TDBGrid::ReadOnly, &TDBGrid::SetReadOnly).Default(false)
          .Integer("DefaultRowHeight", &TDBGrid::DefaultRowHeight, &TDBGrid::SetDefaultRowHeight).Default(18)
          .Integer("FixedColor", ColorTypeInfo(), &TDBGrid::FixedColor, &TDBGrid::SetFixedColor).Default(clBtnFace)
          .Object("TitleFont", &TDBGrid::TitleFont, &TDBGrid::SetTitleFont)
          .Reference("TitleImages", &TDBGrid::TitleImages, &TDBGrid::SetTitleImages)
          .Integer("SelectedIndex", &TDBGrid::SelectedIndex, &TDBGrid::SetSelectedIndex)
          .Object("View", &TDBGrid::View)
          .Event("OnTitleClick", &TDBGrid::OnTitleClick)
          .Event("OnTitleButtonClick", &TDBGrid::OnTitleButtonClick)
          .Event("OnCalcCellColors", &TDBGrid::OnCalcCellColors)
          .Event("OnCalcTitleAttributes", &TDBGrid::OnCalcTitleAttributes)
          .Event("OnCalcTitleImage", &TDBGrid::OnCalcTitleImage)
          .Event("OnBlankAreaClick", &TDBGrid::OnBlankAreaClick)
          .Event("OnColEnter", &TDBGrid::OnColEnter)
          .Event("OnColExit", &TDBGrid::OnColExit)
          .Event("OnCellClick", &TDBGrid::OnCellClick)
          .Event("OnDblClick", &TDBGrid::OnDblClick)
          .Build();
  return info;
}
PLATFORM_REGISTER_CLASS(TDBGrid);

// selected_ keeps a reference to the grid; the grid owns the link, both column collections, the
// view and the title font.
TDBGrid::TDBGrid(TComponent* owner)
    : TWinControl(owner),
      link_(std::make_unique<GridLink>(*this)),
      columns_(std::make_unique<TDBGridColumns>(this)),
      defaultColumns_(std::make_unique<TDBGridColumns>(this)),
      selected_(*this),
      view_(std::make_unique<TDBGridView>()),
      titleFont_(std::make_unique<TFont>()) {
  columns_->SetOwnerProperty(this, "Columns");
  view_->SetOwnerProperty(this, "View");
  titleFont_->SetOwnerProperty(this, "TitleFont");
  // The default option set; dgMultiSelect, dgRowSelect, dgEnterToTab and dgAlwaysShowEditor are
  // off.
  options_ = TDBGridOptions{dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs,
                            dgConfirmDelete, dgCancelOnExit};
  keyOptions_ = TDBGridKeyOptions{dgAllowDelete, dgAllowInsert};
  SetColor(clWindow);
  SetTabStop(true);
  SetBounds(0, 0, 320, 120);
  // Builds the first, empty snapshot for the view.
  Invalidate();
}

TDBGrid::~TDBGrid() {
  // The link calls back into the grid; detach it while the grid is whole,
  // without drawing again.
  destroying_ = true;
  // destroying_, set first, makes LinkActive, ColumnsChanged and Invalidate return at once while
  // the link detaches.
  link_->SetDataSource(nullptr);
  link_.reset();
  // The image list is no longer asked to notify this grid.
  if (titleImages_) titleImages_->RemoveFreeNotification(this);
}

// link_ is null once the destructor has reset it.
TDataSource* TDBGrid::DataSource() const { return link_ ? link_->DataSource() : nullptr; }

TDataSet* TDBGrid::DataSet() const {
  TDataSet* ds = link_ ? link_->DataSet() : nullptr;
  // An inactive data set is reported as none, so every caller handles both cases alike.
  return ds && ds->Active() ? ds : nullptr;
}

void TDBGrid::SetDataSource(TDataSource* dataSource) {
  if (dataSource == link_->DataSource()) return;
  link_->SetDataSource(dataSource);
  MarkChanged("DataSource");
}

void TDBGrid::SetColumns(TDBGridColumns* columns) {
  // The given collection is copied into the grid's own. Null, or the grid's own collection, is
  // ignored; the caller keeps ownership.
  if (columns && columns != columns_.get()) columns_->Assign(*columns);
}

void TDBGrid::SetOptions(TDBGridOptions options) {
  if (!ChangeProperty(options_, options, "Options")) return;
  // Turning multi-select off also drops the selected records.
  if (!options_.Contains(dgMultiSelect)) selected_.Clear();
  Invalidate();
}

void TDBGrid::SetReadOnly(bool on) {
  if (!ChangeProperty(readOnly_, on, "ReadOnly")) return;
  // Turning read-only on closes the editor, and unwritten text is discarded.
  if (on) HideEditor();
}

void TDBGrid::SetDefaultRowHeight(int height) {
  // The height is at least 1, so the divisions by rowHeight_ never divide by zero.
  if (ChangeProperty(rowHeight_, std::max(1, height), "DefaultRowHeight")) Invalidate();
}

void TDBGrid::SetFixedColor(TColor color) {
  if (ChangeProperty(fixedColor_, color, "FixedColor")) Invalidate();
}

void TDBGrid::SetTitleImages(TImageList* images) {
  if (titleImages_ == images) return;
  if (titleImages_) titleImages_->RemoveFreeNotification(this);
  titleImages_ = images;
  // The free notification lets Notification clear the pointer when the image list goes away.
  if (titleImages_) titleImages_->FreeNotification(this);
  MarkChanged("TitleImages");
  Invalidate();
}

void TDBGrid::Notification(TComponent* component, TOperation operation) {
  TWinControl::Notification(component, operation);
  // A freed image list leaves the grid with no title images.
  if (operation == opRemove && component == titleImages_) {
    titleImages_ = nullptr;
    Invalidate();
  }
}

void TDBGrid::Loaded() {
  TWinControl::Loaded();
  // Columns are first resolved after streaming; SetSelectedIndex only stores the index while
  // loading.
  RebuildShown();
}

void TDBGrid::Resize() {
  ColIntoView();
  Invalidate();
}

void TDBGrid::MarkChanged(const AnsiString& propertyName) {
  TWinControl::MarkChanged(propertyName);
  // Color and font changes redraw, because the snapshot carries brush and font colors.
  if (propertyName == "Color" || propertyName == "Font") Invalidate();
}

// --- columns ---

void TDBGrid::ColumnsChanged() {
  // updating_ is true while RebuildShown refills the default columns, whose updates call back
  // here.
  if (updating_ || destroying_) return;
  RebuildShown();
}

void TDBGrid::RebuildShown() {
  if (destroying_) return;
  updating_ = true;
  // Default columns are compared name by name with the visible fields and rebuilt only when they
  // differ, so unchanged default columns keep their objects. For example, fields A and B against
  // defaults A and B match; hiding B gives {A}, the counts differ, and the defaults are rebuilt.
  if (columns_->Count() == 0) {
    // The default columns follow the field list.
    bool same = static_cast<int>(defaultColumns_->Count()) > 0 || !DataSet();
    TDataSet* ds = DataSet();
    if (ds) {
      std::vector<AnsiString> names;
      for (TField* field : ds->FieldList())
        if (field->Visible()) names.push_back(field->FieldName());
      same = static_cast<int>(names.size()) == defaultColumns_->Count();
      for (int i = 0; same && i < defaultColumns_->Count(); ++i)
        same = defaultColumns_->Items(i)->FieldName() == names[static_cast<std::size_t>(i)];
    } else {
      same = defaultColumns_->Count() == 0;
    }
    if (!same) {
      if (ds) defaultColumns_->RebuildColumns();
      else defaultColumns_->Clear();
    }
  } else if (defaultColumns_->Count() > 0) {
    defaultColumns_->Clear();
  }
  updating_ = false;
  TDBGridColumns& source = columns_->Count() > 0 ? *columns_ : *defaultColumns_;
  shown_.clear();
  for (int i = 0; i < source.Count(); ++i)
    if (source.Items(i)->Visible()) shown_.push_back(source.Items(i));
  // The selected index stays inside the shown columns: with 5 shown, col_ 7 becomes 4; with none
  // shown, 0.
  if (col_ >= static_cast<int>(shown_.size())) col_ = std::max(0, static_cast<int>(shown_.size()) - 1);
  ColIntoView();
  Invalidate();
}

void TDBGrid::SetSelectedIndex(int index) {
  // During loading the raw index is stored unchecked and left for Loaded.
  if (Loading()) {
    col_ = index;
    return;
  }
  if (shown_.empty()) return;
  index = std::clamp(index, 0, static_cast<int>(shown_.size()) - 1);
  if (index == col_) return;
  // The pending edit is written first, so a refused text throws before the column changes.
  UpdateData();
  SetCol(index);
}

void TDBGrid::SetCol(int col) {
  // The order is OnColExit, close the editor, switch, report SelectedIndex, scroll, redraw, then
  // OnColEnter. There is no clamping here. HideEditor discards text, so callers write it
  // beforehand.
  if (col == col_) return;
  OnColExit(this);
  HideEditor();
  col_ = col;
  MarkChanged("SelectedIndex");
  ColIntoView();
  Invalidate();
  OnColEnter(this);
}

TColumn* TDBGrid::SelectedColumn() const {
  // Null when no column is shown.
  return col_ >= 0 && col_ < static_cast<int>(shown_.size()) ? shown_[static_cast<std::size_t>(col_)] : nullptr;
}

TField* TDBGrid::SelectedField() const {
  TColumn* column = SelectedColumn();
  return column ? column->Field() : nullptr;
}

void TDBGrid::SetSelectedField(TField* field) {
  if (!field) return;
  // The first visible column showing the field is selected; a null or unshown field changes
  // nothing.
  for (std::size_t i = 0; i < shown_.size(); ++i)
    if (shown_[i]->Field() == field) {
      SetSelectedIndex(static_cast<int>(i));
      return;
    }
}

// --- link notifications ---

void TDBGrid::LinkActive() {
  if (destroying_) return;
  // On activation or deactivation the editor closes and the view goes back to the first row. The
  // selection is cleared only once no data set is active.
  HideEditor();
  topRow_ = 0;
  if (!DataSet()) selected_.Clear();
  RebuildShown();
  FollowCursor();
}

void TDBGrid::LinkLayoutChanged() {
  RebuildShown();
  FollowCursor();
}

void TDBGrid::LinkDataChanged() {
  // Records that went (deleted, filtered out) leave the selection.
  selected_.Refresh();
  FollowCursor();
}

void TDBGrid::LinkEditingChanged() {
  // Leaving edit or insert state (post or cancel) closes the editor; unwritten text is discarded.
  if (!link_->Editing()) HideEditor();
  Invalidate();
}

void TDBGrid::LinkUpdateData() {
  // Writes a changed edit text when the link asks for the record's data. Unlike UpdateData, this
  // leaves the editor open.
  if (!editorMode_ || !editorChanged_) return;
  TField* field = SelectedField();
  if (!field) return;
  field->SetText(editText_);
  editorChanged_ = false;
}

// --- geometry and scrolling ---

int TDBGrid::TitleHeight() const { return options_.Contains(dgTitles) ? rowHeight_ : 0; }

// Only whole rows count: height 120, titles on and row height 18 give (120-18)/18 = 5.
int TDBGrid::RowCapacity() const { return std::max(0, (Height() - TitleHeight()) / rowHeight_); }

int TDBGrid::CurrentWindowRow() const {
  TDataSet* ds = DataSet();
  // -1 without an active data set.
  return ds ? TRowWindow(*ds).CurrentRow() : -1;
}

void TDBGrid::FetchFor(int lastRow) {
  auto* cds = dynamic_cast<TClientDataSet*>(DataSet());
  // Only client data sets fetch. Packets are fetched until the window holds the 0-based row
  // lastRow, no rows remain, or a packet brings none.
  if (!cds) return;
  while (TRowWindow(*cds).RowCount() <= lastRow && cds->HasMoreRows())
    if (cds->GetNextPacket() <= 0) break;
}

void TDBGrid::FollowCursor() {
  const int current = CurrentWindowRow();
  // At least 1, so a grid shorter than one row still follows the cursor.
  const int capacity = std::max(1, RowCapacity());
  if (current >= 0) {
    // The current row is kept inside the visible rows. With capacity 5, topRow_ 0 and current row
    // 7, topRow_ becomes 3.
    if (current < topRow_) topRow_ = current;
    else if (current >= topRow_ + capacity) topRow_ = current - capacity + 1;
  }
  TDataSet* ds = DataSet();
  const int rows = ds ? TRowWindow(*ds).RowCount() : 0;
  // The top is clamped so no blank rows show when data could fill them. With 6 rows and capacity
  // 5, the top can be at most 1.
  topRow_ = std::clamp(topRow_, 0, std::max(0, rows - capacity));
  Invalidate();
}

void TDBGrid::ScrollTo(int topRow) {
  TDataSet* ds = DataSet();
  if (!ds) return;
  const int capacity = std::max(1, RowCapacity());
  // Rows beyond the last fetched one come with the next packets.
  FetchFor(std::max(0, topRow) + capacity - 1);
  // Rows are counted again after fetching, so the clamp covers the new rows.
  const int rows = TRowWindow(*ds).RowCount();
  topRow_ = std::clamp(topRow, 0, std::max(0, rows - capacity));
  Invalidate();
}

int TDBGrid::MaxLeftCol() const {
  // The first column of the last ones that fill the width: scrolling
  // further would only leave blank space on the right.
  const int room = Width() - (options_.Contains(dgIndicator) ? IndicatorWidth : 0);
  int used = 0;
  int first = static_cast<int>(shown_.size());
  // Columns are added from the right while they fit. With room 200 and widths 100, 80, 60, the
  // loop takes 60 and 80 (140 used); adding 100 would make 240, so it stops with first = 1.
  while (first > 0 && used + shown_[static_cast<std::size_t>(first - 1)]->Width() <= room) {
    used += shown_[static_cast<std::size_t>(first - 1)]->Width();
    --first;
  }
  // Never past the last column, and 0 when none is shown.
  return std::min(first, std::max(0, static_cast<int>(shown_.size()) - 1));
}

void TDBGrid::ColIntoView() {
  // The selected column is drawn whole when it fits; a column wider than
  // the grid is drawn from its left edge.
  if (shown_.empty()) {
    leftCol_ = 0;
    return;
  }
  const int room = Width() - (options_.Contains(dgIndicator) ? IndicatorWidth : 0);
  const int col = std::clamp(col_, 0, static_cast<int>(shown_.size()) - 1);
  // Scrolling left is done by jumping straight to the selected column.
  if (col < leftCol_) leftCol_ = col;
  auto span = [&] {
    int w = 0;
    for (int i = leftCol_; i <= col; ++i) w += shown_[static_cast<std::size_t>(i)]->Width();
    return w;
  };
  while (leftCol_ < col && span() > room) ++leftCol_;
  leftCol_ = std::max(0, std::min(leftCol_, MaxLeftCol()));
}

void TDBGrid::ScrollColsTo(int leftCol) {
  // Clamped to the columns that can be first; an unchanged value does not redraw.
  const int left = std::clamp(leftCol, 0, MaxLeftCol());
  if (left == leftCol_) return;
  leftCol_ = left;
  Invalidate();
}

TDBGrid::GridCoord TDBGrid::MouseCoord(int x, int y) const {
  GridCoord c;
  // A point outside the grid returns the coordinate as default-constructed.
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return c;
  // Row -1 is the title row. Other rows are visible-row indexes, which may be beyond the data:
  // with titles at height 18, y 40 gives row (40-18)/18 = 1.
  if (y < TitleHeight()) c.Row = -1;
  else c.Row = (y - TitleHeight()) / rowHeight_;
  int left = options_.Contains(dgIndicator) ? IndicatorWidth : 0;
  // Col -1 is the indicator strip.
  if (x < left) {
    c.Col = -1;
    return c;
  }
  for (std::size_t i = static_cast<std::size_t>(std::max(0, leftCol_)); i < shown_.size(); ++i) {
    const int w = shown_[i]->Width();
    if (x < left + w) {
      c.Col = static_cast<int>(i);
      return c;
    }
    left += w;
  }
  // -2 means right of the last column.
  c.Col = -2;
  return c;
}

// --- selection of records and navigation ---

bool TDBGrid::MoveToRow(int row) {
  // Returns true when the row is already current. Returns false for no data set, an out-of-range
  // row, an empty bookmark, or a target that is gone after the post or cancel.
  TDataSet* ds = DataSet();
  if (!ds) return false;
  TRowWindow window(*ds);
  if (row < 0 || row >= window.RowCount()) return false;
  if (row == window.CurrentRow()) return true;
  const TBookmark target = window.Bookmark(row);
  if (target.IsEmpty()) return false;
  // Leaving the record posts or cancels it, which can renumber the rows:
  // the target is found again by its bookmark.
  ds->CheckBrowseMode();
  if (!ds->BookmarkValid(target)) return false;
  const int now = window.CurrentRow();
  int at = -1;
  for (int r = 0; r < window.RowCount(); ++r)
    if (window.Bookmark(r) == target) {
      at = r;
      break;
    }
  if (at < 0) return false;
  // The cursor moves by the difference from the current row, found again after the post or cancel.
  if (at != now) ds->MoveBy(at - now);
  return true;
}

void TDBGrid::MoveRecord(int distance, TShiftState shift) {
  TDataSet* ds = DataSet();
  if (!ds || distance == 0) return;
  // The pending edit is written before the cursor moves.
  UpdateData();
  // With multi-select and Shift, both the row left and the row reached are selected.
  const bool extend = options_.Contains(dgMultiSelect) && shift.Contains(ssShift);
  if (extend) selected_.SetCurrentRowSelected(true);
  if (distance < 0 && ds->State() == TDataSetState::dsInsert && !ds->Modified() && ds->Eof()) {
    // Up from an untouched appended record only drops it.
    ds->Cancel();
    return;
  }
  // Moving past the rows fetched is the data set's business (fetch on
  // demand, or its BeforeScroll handler).
  const int moved = ds->MoveBy(distance);
  if (extend) selected_.SetCurrentRowSelected(true);
  // Down on the last row (nothing moved) appends a record when browsing and inserting is allowed.
  if (distance == 1 && moved == 0 && ds->State() == TDataSetState::dsBrowse && CanInsert()) ds->Append();
}

void TDBGrid::MoveColumn(int delta, bool wrap) {
  if (shown_.empty()) return;
  UpdateData();
  const int last = static_cast<int>(shown_.size()) - 1;
  int col = col_ + delta;
  // With wrap, stepping past an edge moves to the next or previous record at its first or last
  // column. When the record does not change and no insert started (for example, the last record
  // with inserts off), nothing moves.
  if (col < 0 || col > last) {
    if (!wrap) return;
    TDataSet* ds = DataSet();
    if (!ds) return;
    const int before = CurrentWindowRow();
    MoveRecord(delta > 0 ? 1 : -1, {});
    if (CurrentWindowRow() == before && ds->State() != TDataSetState::dsInsert) return;
    col = delta > 0 ? 0 : last;
  }
  SetCol(col);
}

void TDBGrid::MouseDown(int x, int y, TShiftState shift) {
  const GridCoord c = MouseCoord(x, y);
  // A click outside the grid does nothing.
  if (c.Row == -2) return;
  CellClick(c.Col, c.Row, shift);
  // The second press of a double click: the handler sees the record and
  // column the first press selected.
  if (shift.Contains(ssDouble)) OnDblClick(this);
}

void TDBGrid::CellClick(int col, int row, TShiftState shift) {
  // The grid takes the focus even for clicks that do nothing else.
  if (CanFocus() && !Focused()) SetFocus();
  if (col == -2) return;  // right of the columns
  TColumn* column = col >= 0 && col < static_cast<int>(shown_.size()) ? shown_[static_cast<std::size_t>(col)] : nullptr;
  if (row == -1) {
    if (!options_.Contains(dgTitles) || !column) return;
    // The title click's handler may change the columns (a field shown or
    // hidden rebuilds them): the clicked one's field name is taken first.
    const AnsiString field = column->FieldName();
    OnTitleClick(column);
    OnTitleButtonClick(this, field);
    return;
  }
  TDataSet* ds = DataSet();
  if (!ds) return;
  const int windowRow = topRow_ + row;
  // A click below the last record in a column, or on the indicator while columns exist, writes the
  // edit and goes to OnBlankAreaClick.
  if (row >= 0 && windowRow >= TRowWindow(*ds).RowCount()) {
    if (col >= 0 || (col == -1 && !shown_.empty())) {
      UpdateData();
      BlankAreaClick(column);
    }
    return;
  }
  UpdateData();
  if (options_.Contains(dgMultiSelect)) {
    // A plain click clears the multi-selection before moving.
    if (!shift.Contains(ssCtrl) && !shift.Contains(ssShift)) selected_.Clear();
  }
  // Only a click on the cell that is already current toggles a check box.
  const bool sameCell = windowRow == CurrentWindowRow() && col == col_;
  // A failed move leaves the column unchanged and fires no OnCellClick.
  if (!MoveToRow(windowRow)) return;
  // Ctrl toggles the reached record; Shift adds it.
  if (options_.Contains(dgMultiSelect) && shift.Contains(ssCtrl))
    selected_.SetCurrentRowSelected(!selected_.CurrentRowSelected());
  else if (options_.Contains(dgMultiSelect) && shift.Contains(ssShift))
    selected_.SetCurrentRowSelected(true);
  if (column) {
    SetCol(col);
    if (sameCell && column->ShowsCheckBox()) ToggleCheckBox();
  }
  OnCellClick(this);
}

void TDBGrid::BlankAreaClick(TColumn* column) { OnBlankAreaClick(this, column); }

// --- cell editor ---

bool TDBGrid::CanInsert() const {
  TDataSet* ds = DataSet();
  // Appends need an active, modifiable data set, dgEditing, dgAllowInsert, and a grid that is not
  // read-only.
  return ds && ds->CanModify() && options_.Contains(dgEditing) && keyOptions_.Contains(dgAllowInsert) && !readOnly_;
}

bool TDBGrid::CanEditCell() const {
  TDataSet* ds = DataSet();
  TColumn* column = SelectedColumn();
  TField* field = column ? column->Field() : nullptr;
  // Row selection turns cell editing off; the grid, column, field, and data set must each allow
  // changes.
  return ds && field && options_.Contains(dgEditing) && !options_.Contains(dgRowSelect) && !readOnly_ &&
         !column->ReadOnly() && !field->ReadOnly() && field->CanModify() && ds->CanModify();
}

bool TDBGrid::EditCell() {
  if (!CanEditCell()) return false;
  if (!link_->Editing()) {
    // Editing is started through the data source. The result checks the state that was reached, so
    // an edit that did not start returns false.
    if (TDataSource* source = link_->DataSource()) source->Edit();
  }
  return link_->DataSet() && (link_->DataSet()->State() == TDataSetState::dsEdit ||
                              link_->DataSet()->State() == TDataSetState::dsInsert);
}

bool TDBGrid::ShowEditor() {
  if (editorMode_) return true;
  if (!EditCell()) return false;
  editorMode_ = true;
  editorChanged_ = false;
  // The editor starts from the field's edit text, not its display text.
  editText_ = SelectedField()->Text();
  Invalidate();
  return true;
}

void TDBGrid::HideEditor() {
  // Any unwritten text is discarded.
  if (!editorMode_) return;
  editorMode_ = false;
  editorChanged_ = false;
  editText_ = AnsiString();
  Invalidate();
}

void TDBGrid::UpdateData() {
  if (!editorMode_) return;
  // Unchanged text is not written back to the field.
  if (editorChanged_) {
    TField* field = SelectedField();
    // An exception (the field refusing the text) keeps the editor open.
    if (field) field->SetText(editText_);
    editorChanged_ = false;
  }
  HideEditor();
}

void TDBGrid::ToggleCheckBox() {
  TColumn* column = SelectedColumn();
  AnsiString checked, unchecked;
  if (!column || !column->CheckedTexts(checked, unchecked) || !EditCell()) return;
  TField* field = column->Field();
  // The comparison ignores case, and anything other than the checked text becomes checked. With
  // "Yes;No", a field holding "yes" becomes "No", and an empty field becomes "Yes".
  field->SetText(SameText(field->Text(), checked) ? unchecked : checked);
}

AnsiString TDBGrid::CellText(const TColumn& column) const {
  // The cell being edited shows the editor buffer instead of the field.
  if (editorMode_ && &column == SelectedColumn()) return editText_;
  TField* field = column.Field();
  return field ? field->DisplayText() : AnsiString();
}

// --- keys ---

bool TDBGrid::WantsKey(Word key, TShiftState shift) const {
  // Tab is taken with dgTabs unless Ctrl is held, and Enter only while editing or with
  // dgEnterToTab; other keys are left to the form.
  if (key == VK_TAB) return options_.Contains(dgTabs) && !shift.Contains(ssCtrl);
  if (key == VK_RETURN) return editorMode_ || keyOptions_.Contains(dgEnterToTab);
  return false;
}

void TDBGrid::KeyDown(Word& key, TShiftState shift) {
  // Keys the base handler consumes (set to 0) are not processed here, and nothing happens without
  // an active data set.
  TWinControl::KeyDown(key, shift);
  if (key == 0) return;
  TDataSet* ds = DataSet();
  if (!ds) return;
  const bool ctrl = shift.Contains(ssCtrl);
  switch (key) {
    case VK_UP: MoveRecord(-1, shift); break;
    case VK_DOWN: MoveRecord(1, shift); break;
    // Page keys move by one visible page of records, at least one.
    case VK_PRIOR: MoveRecord(-std::max(1, RowCapacity()), shift); break;
    case VK_NEXT: MoveRecord(std::max(1, RowCapacity()), shift); break;
    // While editing, Left and Right stay with the editor, and the key is not consumed.
    case VK_LEFT:
      if (editorMode_) return;
      MoveColumn(-1, false);
      break;
    case VK_RIGHT:
      if (editorMode_) return;
      MoveColumn(1, false);
      break;
    case VK_HOME:
      // Ctrl+Home and Ctrl+End write the edit and jump to the first or last record; without Ctrl
      // they select the first or last column.
      if (ctrl) {
        UpdateData();
        ds->First();
      } else if (!editorMode_) {
        SetSelectedIndex(0);
      } else {
        return;
      }
      break;
    case VK_END:
      if (ctrl) {
        UpdateData();
        ds->Last();
      } else if (!editorMode_) {
        SetSelectedIndex(static_cast<int>(shown_.size()) - 1);
      } else {
        return;
      }
      break;
    case VK_TAB:
      if (!options_.Contains(dgTabs) || ctrl) return;
      MoveColumn(shift.Contains(ssShift) ? -1 : 1, true);
      break;
    case VK_F1 + 1:  // F2
      if (editorMode_) UpdateData();
      else ShowEditor();
      break;
    // Escape first discards the editor, then cancels the record; otherwise the key is left
    // unhandled.
    case VK_ESCAPE:
      if (editorMode_) HideEditor();
      else if (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert) ds->Cancel();
      else return;
      break;
    default: return;
  }
  // Only handled keys reach here and are consumed.
  key = 0;
}

void TDBGrid::KeyPress(char& key) {
  TWinControl::KeyPress(key);
  if (key == 0 || !DataSet()) return;
  const auto byte = static_cast<unsigned char>(key);
  if (key == '\r') {
    // With dgEnterToTab, Enter moves to the next column, wrapping to the next record. Otherwise it
    // writes the edit and closes the editor.
    if (editorMode_ || keyOptions_.Contains(dgEnterToTab)) {
      key = 0;
      if (keyOptions_.Contains(dgEnterToTab)) MoveColumn(1, true);
      else UpdateData();
    }
    return;
  }
  TColumn* column = SelectedColumn();
  // Space toggles a check-box cell when no editor is open.
  if (key == ' ' && column && column->ShowsCheckBox() && !editorMode_) {
    key = 0;
    ToggleCheckBox();
    return;
  }
  // Control characters other than backspace are left to others.
  if (key != '\b' && byte < 0x20) return;
  key = 0;
  // The first key opens the editor with empty text. Typing "7" on a cell showing "12" gives "7",
  // and a first backspace clears the cell.
  if (!editorMode_) {
    if (!EditCell()) return;
    editorMode_ = true;
    // Typing replaces the cell's text.
    editText_ = AnsiString();
  }
  if (byte == '\b') {
    // Characters are added and removed one byte at a time.
    if (!editText_.IsEmpty()) editText_ = editText_.Truncated(editText_.Length() - 1);
  } else {
    editText_ += static_cast<char>(byte);
  }
  // Any key here marks the text for writing, even a backspace on empty text.
  editorChanged_ = true;
  Invalidate();
}

void TDBGrid::DoExit() {
  // Leaving the grid writes the cell being edited; a refused text keeps
  // the focus.
  try {
    // On a refusal the exception is rethrown and TWinControl::DoExit is skipped.
    UpdateData();
  } catch (...) {
    if (CanFocus() && !Focused()) SetFocus();
    throw;
  }
  TWinControl::DoExit();
}

// --- drawing ---

AnsiString TDBGrid::FormatColor(TColor color) const { return HexColor(color); }

void TDBGrid::CalcCellColors(const CellInfo& cell, TFont& font, TColor& brush) {
  // The base brush is the column's color, or the grid's when there is no column.
  brush = cell.Column ? cell.Column->Color() : TControl::Color();
  // Selected records, and the current row under row selection, are highlighted.
  const bool highlight = cell.Selected || (cell.Current && options_.Contains(dgRowSelect));
  if (highlight) {
    brush = clHighlight;
    font.SetColor(clHighlightText);
  }
  // The handler runs last, so it can override both colors.
  OnCalcCellColors(this, cell.Field, cell.State, highlight, &font, brush);
}

// The default picture is just the check state; the cell and the width are not used.
AnsiString TDBGrid::CheckPicture(const CellInfo&, bool checked, int) const { return checked ? "1" : "0"; }

// The default list is empty: blank rows get no colors.
std::vector<TColor> TDBGrid::BlankRowColorList(int, int) const { return {}; }

void TDBGrid::Invalidate() {
  // computing_ stops a handler from starting another rebuild during this one; nothing is built
  // during destruction.
  if (computing_ || destroying_ || !view_) return;
  computing_ = true;
  TDBGridView::Data d;
  d.TopRow = topRow_;
  d.LeftCol = leftCol_;
  // -1 when no column is shown.
  d.Col = shown_.empty() ? -1 : col_;
  d.EditorMode = editorMode_;
  d.EditText = editText_;
  TDataSet* ds = DataSet();
  try {
    for (TColumn* column : shown_) {
      TField* field = column->Field();
      TDBGridView::Column shown;
      shown.Title = CellEntry(column->Title()->Caption());
      shown.Width = column->Width();
      TFont font;
      font.Assign(*column->Title()->Font());
      TColor brush = column->Title()->Color();
      int image = -1;
      // Title handlers run only while a data set is active.
      if (ds) {
        OnCalcTitleAttributes(this, field, &font, brush);
        OnCalcTitleImage(this, field, image);
      }
      // An image index without a title image list, or beyond its count, is dropped to -1.
      if (image >= 0 && (!titleImages_ || image >= titleImages_->Count())) image = -1;
      shown.Look = {brush, font.Color(), font.Style()};
      shown.Image = image;
      d.Columns.push_back(std::move(shown));
    }
    if (ds) {
      TRowWindow window(*ds);
      d.RowCount = window.RowCount();
      const int current = window.CurrentRow();
      const int capacity = RowCapacity();
      const int last = std::min(d.RowCount, topRow_ + capacity);
      // Only window rows that fit are built. CurrentRow is set only when the cursor row is among
      // them.
      d.VisibleRows = std::max(0, last - topRow_);
      for (int r = topRow_; r < last; ++r) {
        const int visible = r - topRow_;
        if (r == current) d.CurrentRow = visible;
        const TBookmark bookmark = window.Bookmark(r);
        const bool selected = !bookmark.IsEmpty() && selected_.Contains(bookmark);
        TDBGridView::Row row;
        row.Selected = selected;
        // Read evaluates the fields for row r, so the field values inside the callback are those
        // of that row.
        window.Read(r, [&] {
          for (std::size_t c = 0; c < shown_.size(); ++c) {
            TColumn* column = shown_[c];
            TField* field = column->Field();
            CellInfo cell;
            cell.Column = column;
            cell.Field = field;
            cell.Row = visible;
            // RecNo counts window rows from 1.
            cell.RecNo = r + 1;
            cell.Current = r == current;
            cell.Selected = selected;
            // Only the current row gets focus: the selected cell, or every cell under row
            // selection.
            if (cell.Current && (static_cast<int>(c) == col_ || options_.Contains(dgRowSelect)))
              cell.State.Include(gdFocused);
            if (selected || (cell.Current && options_.Contains(dgRowSelect))) cell.State.Include(gdSelected);
            AnsiString checked, unchecked;
            const bool checkBox = column->CheckedTexts(checked, unchecked);
            AnsiString text;
            if (cell.Current && editorMode_ && static_cast<int>(c) == col_) text = editText_;
            else if (field) text = field->DisplayText();
            TFont font;
            font.Assign(*Font());
            TColor brush = clWindow;
            CalcCellColors(cell, font, brush);
            TDBGridView::Cell shownCell;
            shownCell.Look = {brush, font.Color(), font.Style()};
            // A check-box cell carries its state and picture, and its text is left blank.
            if (checkBox && field) {
              const bool isChecked = SameText(field->Text(), checked);
              shownCell.Check = isChecked ? "1" : "0";
              shownCell.Picture = CheckPicture(cell, isChecked, column->Width());
              text = AnsiString();
            }
            shownCell.Text = CellEntry(text);
            row.Cells.push_back(std::move(shownCell));
          }
        });
        d.Rows.push_back(std::move(row));
      }
      // Blank rows fill the rest of the capacity: capacity 5 with 3 rows gives 2.
      d.BlankRows = BlankRowColorList(std::max(0, capacity - d.VisibleRows), d.VisibleRows);
    }
  } catch (...) {
    // computing_ is reset before reporting, so later redraws can run; the view keeps its previous
    // snapshot.
    computing_ = false;
    // A drawing handler that fails must not break the data-set command
    // that asked for the drawing.
    Application().HandleException(this);
    return;
  }
  computing_ = false;
  // The view ignores a snapshot equal to the last one.
  view_->Take(std::move(d));
}

// --- renderer input ---

namespace {

// The grid is addressed by its id; Index carries the scroll target. Returns the application's
// dispatch result.
bool DispatchGridInput(TRenderInputKind kind, std::uint64_t gridId, int x, int y, int index, TShiftState shift) {
  RenderInput input;
  input.Kind = kind;
  input.TargetId = gridId;
  input.X = x;
  input.Y = y;
  input.Index = index;
  input.Shift = shift;
  return Application().DispatchInput(input);
}

}  // namespace

bool DispatchGridMouseDown(std::uint64_t gridId, int x, int y, TShiftState shift) {
  // Index is unused (0) for clicks.
  return DispatchGridInput(TRenderInputKind::GridClick, gridId, x, y, 0, shift);
}

bool DispatchGridScroll(std::uint64_t gridId, int topRow) {
  // The requested top row travels in Index; coordinates and shift are empty.
  return DispatchGridInput(TRenderInputKind::Scroll, gridId, 0, 0, topRow, {});
}

bool DispatchGridScrollCols(std::uint64_t gridId, int leftCol) {
  // The requested first column travels in Index.
  return DispatchGridInput(TRenderInputKind::ScrollCols, gridId, 0, 0, leftCol, {});
}

}  // namespace platform
