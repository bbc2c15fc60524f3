/*
 * Emulates the automation objects registered as "Excel.Application" and writes their cells
 * straight into an XLS file through each workbook's writer_. The application hands out workbooks,
 * and each workbook has one worksheet. Range and Font objects are short-lived views that address
 * one cell by row and column. Cells are buffered one row at a time: touching a later row flushes
 * the pending row to the writer, and earlier rows can then be neither written nor read. Every
 * failure throws EOleException.
 */
#include "SpreadsheetApplication.h"

#include <cmath>

#include "ClassRegistry.h"
#include "Exceptions.h"

namespace platform {

namespace {

// Hands the class registry a factory for the name "Excel.Application" during static
// initialization.
const AutoClassRegistrar kRegistrar("Excel.Application",
                                    [] { return std::make_shared<SpreadsheetApplication>(); });

[[noreturn]] void Fail(const char* message) { throw EOleException(message, "Excel.Application"); }

constexpr int kUnderlineNone = -4142;
constexpr int kColorIndexAutomatic = -4105;
constexpr int kColorIndexNone = -4142;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

// Accepts an optional sign, digits in optional "," groups, an optional fraction and an optional
// exponent; spaces around the text are ignored. The first group has one to three digits and every
// later group exactly three. Examples: "1,234.5" gives 1234.5, ".5" gives 0.5, while "12,34",
// "1,2345", "1e" and the overflowing "1e999" give no value.
std::optional<double> SpreadsheetNumberOfText(std::u16string_view text) {
  while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  std::string plain;  // the number without group separators, for strtod
  std::size_t i = 0;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) plain += static_cast<char>(text[i++]);
  std::size_t digits = 0, group = 0;
  bool grouped = false;
  for (; i < text.size(); ++i) {
    if (IsDigit(text[i])) {
      plain += static_cast<char>(text[i]);
      ++digits;
      ++group;
    } else if (text[i] == u',' && group > 0 && (grouped ? group == 3 : group <= 3)) {
      grouped = true;
      group = 0;
    } else {
      break;
    }
  }
  if (grouped && group != 3) return std::nullopt;
  if (i < text.size() && text[i] == u'.') {
    plain += '.';
    for (++i; i < text.size() && IsDigit(text[i]); ++i, ++digits) plain += static_cast<char>(text[i]);
  }
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
    plain += 'e';
    ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) plain += static_cast<char>(text[i++]);
    std::size_t exponent = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i, ++exponent) plain += static_cast<char>(text[i]);
    if (exponent == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  const double value = std::strtod(plain.c_str(), nullptr);
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

// --- Application ---

const DispatchTable<SpreadsheetApplication>& SpreadsheetApplication::AutomationMembers() {
  static const auto table =
      DispatchTable<SpreadsheetApplication>("Excel.Application")
          .Property("Visible", &SpreadsheetApplication::GetVisible, &SpreadsheetApplication::SetVisible)
          .Property("SheetsInNewWorkbook", &SpreadsheetApplication::GetSheetsInNewWorkbook,
                    &SpreadsheetApplication::SetSheetsInNewWorkbook)
          .Property("Workbooks", &SpreadsheetApplication::Workbooks)
          .Property("ActiveWorkbook", &SpreadsheetApplication::ActiveWorkbook)
          .Property("ActiveSheet", &SpreadsheetApplication::ActiveSheet)
          .Property("Cells", &SpreadsheetApplication::Cells)
          .Method("Quit", &SpreadsheetApplication::Quit);
  return table;
}

void SpreadsheetApplication::SetSheetsInNewWorkbook(int count) {
  // The count is only stored for GetSheetsInNewWorkbook; each workbook made here still has a
  // single sheet.
  if (count < 1 || count > 255) Fail("The number must be between 1 and 255.");
  sheetsInNewWorkbook_ = count;
}

// shared_from_this requires the application itself to be held by a shared_ptr, as the registrar's
// factory makes it. Each call returns a new collection object that keeps the application alive.
AutoObjectPtr SpreadsheetApplication::Workbooks() {
  if (quit_) Fail("The application has quit.");
  return std::make_shared<SpreadsheetWorkbooks>(
      std::static_pointer_cast<SpreadsheetApplication>(shared_from_this()));
}

AutoObjectPtr SpreadsheetApplication::AddWorkbook() {
  if (quit_) Fail("The application has quit.");
  auto book = std::make_shared<SpreadsheetWorkbook>();
  // A workbook whose writer could not begin fails here and is not added to the list.
  if (!book->IsOpen()) Fail("Cannot create a new workbook: no temporary file.");
  workbooks_.push_back(book);
  return book;
}

// The most recently added workbook that is still open is the active one; closed workbooks stay in
// the list until Quit.
AutoObjectPtr SpreadsheetApplication::ActiveWorkbook() {
  for (auto it = workbooks_.rbegin(); it != workbooks_.rend(); ++it)
    if ((*it)->IsOpen()) return *it;
  Fail("No workbook is open.");
}

AutoObjectPtr SpreadsheetApplication::ActiveSheet() {
  auto book = std::static_pointer_cast<SpreadsheetWorkbook>(ActiveWorkbook());
  return book->ActiveSheet();
}

AutoObjectPtr SpreadsheetApplication::Cells(int row, int column) {
  auto sheet = std::static_pointer_cast<SpreadsheetWorksheet>(ActiveSheet());
  return sheet->Cells(row, column);
}

// After Quit, Workbooks and AddWorkbook fail and ActiveWorkbook finds nothing.
void SpreadsheetApplication::Quit() {
  for (auto& book : workbooks_) book->Close();
  workbooks_.clear();
  quit_ = true;
  visible_ = false;
}

const DispatchTable<SpreadsheetWorkbooks>& SpreadsheetWorkbooks::AutomationMembers() {
  static const auto table = DispatchTable<SpreadsheetWorkbooks>("Workbooks")
                                .Method("Add", &SpreadsheetWorkbooks::Add)
                                .Property("Count", &SpreadsheetWorkbooks::Count);
  return table;
}

// --- Workbook ---

const DispatchTable<SpreadsheetWorkbook>& SpreadsheetWorkbook::AutomationMembers() {
  static const auto table = DispatchTable<SpreadsheetWorkbook>("Workbook")
                                .Property("ActiveSheet", &SpreadsheetWorkbook::ActiveSheet)
                                .Method("SaveAs", &SpreadsheetWorkbook::SaveAs)
                                .Property("FullName", &SpreadsheetWorkbook::FullName)
                                .Property("Saved", &SpreadsheetWorkbook::Saved)
                                .Method("Close", &SpreadsheetWorkbook::Close);
  return table;
}

// Members initialize in declaration order, so writer_ must be declared before open_. The sheet
// receives a raw pointer back to this workbook.
SpreadsheetWorkbook::SpreadsheetWorkbook() : open_(writer_.Begin()) {
  sheet_ = std::make_shared<SpreadsheetWorksheet>(this);
}

// Detach is needed because callers share the sheet, so it can outlive the workbook whose raw
// pointer it holds.
SpreadsheetWorkbook::~SpreadsheetWorkbook() { sheet_->Detach(); }

AutoObjectPtr SpreadsheetWorkbook::ActiveSheet() {
  if (!open_) Fail("The workbook is closed.");
  return sheet_;
}

// Cells of the pending row that were not flushed are discarded, not written.
void SpreadsheetWorkbook::Close() {
  open_ = false;
  pending_.clear();
}

// Rows only go forward. If row 7 is pending, row 5 fails, row 7 again reuses the pending cells,
// and row 9 flushes row 7 and starts row 9. From then on lastWrittenRow_ is 7, so row 7 is
// refused.
SpreadsheetCell& SpreadsheetWorkbook::Cell(int row, int column) {
  if (!open_) Fail("The workbook is closed.");
  if (row < 1 || row > kXlsMaxRows || column < 1 || column > kXlsMaxColumns)
    Fail("The cell lies outside the sheet.");
  if (row <= lastWrittenRow_ || row < pendingRow_) Fail("The row has already been written.");
  if (row > pendingRow_) {
    Flush();
    pendingRow_ = row;
  }
  // Every access through Cell marks the workbook unsaved, including Font(), which uses Cell only
  // to check the row.
  saved_ = false;
  return pending_[column];
}

// Only cells of the pending row can be read back; cells of any other row read as absent.
const SpreadsheetCell* SpreadsheetWorkbook::FindCell(int row, int column) const {
  if (row != pendingRow_) return nullptr;
  auto it = pending_.find(column);
  return it == pending_.end() ? nullptr : &it->second;
}

// The writer counts rows and columns from zero, hence the "- 1". A cell without a value is written
// as a blank only when it has a style, so an unstyled empty cell leaves nothing in the file.
void SpreadsheetWorkbook::Flush() {
  if (pendingRow_ == 0) return;
  const int row = pendingRow_ - 1;
  for (const auto& [column, cell] : pending_) {
    const std::uint16_t style = cell.styled ? writer_.Style(cell.style) : XlsWorkbookWriter::kDefaultStyle;
    const TVarType type = cell.value.Type();
    bool ok = true;
    if (type == varEmpty || type == varNull) {
      if (cell.styled) ok = writer_.WriteBlank(row, column - 1, style);
    } else if (type == varOleStr || type == varString) {
      ok = writer_.WriteText(row, column - 1, cell.value.AsWide(), style);
    } else {
      ok = writer_.WriteNumber(row, column - 1, cell.value.AsDouble(), style);
    }
    if (!ok) Fail("Cannot write the workbook's temporary file.");
  }
  pending_.clear();
  // Set only after every cell was written, so a failing write throws with the row still pending.
  lastWrittenRow_ = pendingRow_;
}

// Flushing first puts the pending row into the saved file. That row is then closed to writing.
void SpreadsheetWorkbook::SaveAs(const AnsiString& path) {
  if (!open_) Fail("The workbook is closed.");
  Flush();
  if (!writer_.SaveAs(path)) Fail("Cannot save the workbook under that name.");
  fullName_ = path;
  saved_ = true;
}

void SpreadsheetWorkbook::SetSheetName(const WideString& name) {
  if (!open_) Fail("The workbook is closed.");
  if (!writer_.SetSheetName(name)) Fail("The sheet name is not valid.");
}

// --- Worksheet ---

const DispatchTable<SpreadsheetWorksheet>& SpreadsheetWorksheet::AutomationMembers() {
  static const auto table =
      DispatchTable<SpreadsheetWorksheet>("Worksheet")
          .Property("Name", &SpreadsheetWorksheet::GetName, &SpreadsheetWorksheet::SetName)
          .Property("Cells", &SpreadsheetWorksheet::Cells);
  return table;
}

// Every worksheet member checks here, so a closed or detached workbook turns into an
// EOleException.
SpreadsheetWorkbook& SpreadsheetWorksheet::Book() const {
  if (!book_ || !book_->IsOpen()) Fail("The workbook is closed.");
  return *book_;
}

WideString SpreadsheetWorksheet::GetName() const { return Book().SheetName(); }
void SpreadsheetWorksheet::SetName(const WideString& name) { Book().SetSheetName(name); }

// Book() is called only for its check. The range addresses its cell lazily, so the row rules apply
// when it is used, not here.
AutoObjectPtr SpreadsheetWorksheet::Cells(int row, int column) {
  Book();
  if (row < 1 || row > kXlsMaxRows || column < 1 || column > kXlsMaxColumns)
    Fail("The cell lies outside the sheet.");
  return std::make_shared<SpreadsheetRange>(
      std::static_pointer_cast<SpreadsheetWorksheet>(shared_from_this()), row, column);
}

// --- Range ---

const DispatchTable<SpreadsheetRange>& SpreadsheetRange::AutomationMembers() {
  static const auto table =
      DispatchTable<SpreadsheetRange>("Range")
          .Method("Select", &SpreadsheetRange::Select)
          .Property("Value", &SpreadsheetRange::GetValue, &SpreadsheetRange::SetValue)
          .Property("NumberFormatLocal", &SpreadsheetRange::GetNumberFormat, &SpreadsheetRange::SetNumberFormat)
          .Property("NumberFormat", &SpreadsheetRange::GetNumberFormat, &SpreadsheetRange::SetNumberFormat)
          .Property("Font", &SpreadsheetRange::Font);
  return table;
}

void SpreadsheetRange::Select() { sheet_->Book(); }

Variant SpreadsheetRange::GetValue() const {
  const SpreadsheetCell* cell = sheet_->Book().FindCell(row_, column_);
  return cell ? cell->value : Variant();
}

// Empty and null store nothing, and so does an empty text. A text that reads as a number is stored
// as a number unless the cell's format is "@". Booleans become the texts TRUE and FALSE, and the
// numeric types become doubles. Example: "1,234" stores 1234 in a General cell but stays text in a
// "@" cell.
void SpreadsheetRange::SetValue(const Variant& given) {
  const Variant& value = given.Deref();
  const TVarType type = value.Type();
  Variant stored;
  switch (type) {
    case varEmpty:
    case varNull:
      break;
    case varOleStr:
    case varString: {
      WideString text = value.AsWide();
      if (text.size() > 32767) Fail("The text is too long for a cell.");
      const bool asText = Cell().style.numberFormat == u"@";
      std::optional<double> number = asText ? std::nullopt : SpreadsheetNumberOfText(text);
      if (number) stored = Variant(*number);
      else if (!text.empty()) stored = Variant(std::move(text));
      break;
    }
    case varBoolean:
      stored = Variant(WideString(value.AsBool() ? u"TRUE" : u"FALSE"));
      break;
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64: {
      const double number = value.AsDouble();
      if (!std::isfinite(number)) Fail("The value is not a number a cell can hold.");
      stored = Variant(number);
      break;
    }
    default:
      Fail("The value cannot be put into a cell.");
  }
  // A refused non-text value throws before Cell() is reached, so it neither flushes the pending
  // row nor starts a new one.
  Cell().value = std::move(stored);
}

WideString SpreadsheetRange::GetNumberFormat() const {
  const SpreadsheetCell* cell = sheet_->Book().FindCell(row_, column_);
  return cell && !cell->style.numberFormat.empty() ? cell->style.numberFormat : WideString(u"General");
}

void SpreadsheetRange::SetNumberFormat(const WideString& format) {
  if (format.size() > 255) Fail("The number format is too long.");
  SpreadsheetCell& cell = Cell();
  // A format that XlsBuiltInFormat maps to 0 is stored as empty, which GetNumberFormat reports as
  // "General".
  cell.style.numberFormat = XlsBuiltInFormat(format) == 0 ? WideString() : format;
  cell.styled = true;
}

// The font holds the range, not the cell, so each change goes through Edit and the row rules
// again.
AutoObjectPtr SpreadsheetRange::Font() {
  Cell();  // the row must still be open
  return std::make_shared<SpreadsheetFont>(std::static_pointer_cast<SpreadsheetRange>(shared_from_this()));
}

// --- Font ---

const DispatchTable<SpreadsheetFont>& SpreadsheetFont::AutomationMembers() {
  static const auto table =
      DispatchTable<SpreadsheetFont>("Font")
          .Property("Name", &SpreadsheetFont::GetName, &SpreadsheetFont::SetName)
          .Property("FontStyle", &SpreadsheetFont::GetFontStyle, &SpreadsheetFont::SetFontStyle)
          .Property("Bold", &SpreadsheetFont::GetBold, &SpreadsheetFont::SetBold)
          .Property("Italic", &SpreadsheetFont::GetItalic, &SpreadsheetFont::SetItalic)
          .Property("Underline", &SpreadsheetFont::GetUnderline, &SpreadsheetFont::SetUnderline)
          .Property("Strikethrough", &SpreadsheetFont::GetStrikethrough, &SpreadsheetFont::SetStrikethrough)
          .Property("Size", &SpreadsheetFont::GetSize, &SpreadsheetFont::SetSize)
          .Property("Color", &SpreadsheetFont::GetColor, &SpreadsheetFont::SetColor)
          .Property("ColorIndex", &SpreadsheetFont::GetColorIndex, &SpreadsheetFont::SetColorIndex);
  return table;
}

// Marks the cell styled so that Flush writes its style, even for an empty cell.
XlsFont& SpreadsheetFont::Edit() const {
  SpreadsheetCell& cell = range_->Cell();
  cell.styled = true;
  return cell.style.font;
}

void SpreadsheetFont::SetName(const WideString& name) {
  if (name.empty() || name.size() > 31) Fail("The font name is not valid.");
  Edit().name = name;
}

WideString SpreadsheetFont::GetFontStyle() const {
  const XlsFont& f = Get();
  if (f.bold && f.italic) return u"Bold Italic";
  if (f.bold) return u"Bold";
  if (f.italic) return u"Italic";
  return u"Regular";
}

// The text is split on single spaces, and words are compared in upper case. "Bold Italic" and
// "oblique bold" both set both flags, and "Regular" clears both. Any other word fails before the
// font is changed.
void SpreadsheetFont::SetFontStyle(const AnsiString& style) {
  const std::string upper(UpperCase(style).View());
  bool bold = false, italic = false;
  std::size_t start = 0;
  while (start <= upper.size()) {
    std::size_t end = upper.find(' ', start);
    if (end == std::string::npos) end = upper.size();
    const std::string word = upper.substr(start, end - start);
    if (word == "BOLD") bold = true;
    else if (word == "ITALIC" || word == "OBLIQUE") italic = true;
    else if (!word.empty() && word != "REGULAR" && word != "NORMAL") Fail("The font style is not valid.");
    start = end + 1;
  }
  XlsFont& f = Edit();
  f.bold = bold;
  f.italic = italic;
}

void SpreadsheetFont::SetBold(bool on) { Edit().bold = on; }
void SpreadsheetFont::SetItalic(bool on) { Edit().italic = on; }
// Every value other than kUnderlineNone and 0 turns underlining on; which kind was asked for is
// not kept.
void SpreadsheetFont::SetUnderline(int kind) { Edit().underline = kind != kUnderlineNone && kind != 0; }
void SpreadsheetFont::SetStrikethrough(bool on) { Edit().strikeout = on; }

void SpreadsheetFont::SetSize(double points) {
  // The negated comparison also rejects NaN. The size is stored in twentieths of a point, so 10.5
  // points gives 210.
  if (!(points >= 1 && points <= 409)) Fail("The font size is not valid.");
  Edit().twips = static_cast<int>(std::lround(points * 20));
}

// The byte swap turns the table's 0x123456 into 0x563412. Every index outside 8 to 15 reads as 0.
int SpreadsheetFont::GetColor() const {
  // The palette's colour as 0x00BBGGRR; the automatic colour is black.
  static constexpr std::uint32_t kFirst[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF,
                                             0xFFFF00, 0xFF00FF, 0x00FFFF};
  const std::uint16_t index = Get().colour;
  const std::uint32_t rgb = index >= 8 && index < 16 ? kFirst[index - 8] : 0;
  return static_cast<int>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16));
}

// The top byte is masked off before the palette lookup.
void SpreadsheetFont::SetColor(int bgr) { Edit().colour = XlsPaletteIndex(static_cast<std::uint32_t>(bgr) & 0xFFFFFF); }

int SpreadsheetFont::GetColorIndex() const {
  const std::uint16_t index = Get().colour;
  // The public index is the palette index minus 7, so palette entry 8 reads as 1.
  return index == kXlsAutomaticColour ? kColorIndexAutomatic : index - 7;
}

// kColorIndexNone is stored as the automatic colour, so reading it back gives
// kColorIndexAutomatic.
void SpreadsheetFont::SetColorIndex(int index) {
  if (index == kColorIndexAutomatic || index == kColorIndexNone) Edit().colour = kXlsAutomaticColour;
  else if (index >= 1 && index <= 56) Edit().colour = XlsColourIndexToPalette(index);
  else Fail("The colour index is not valid.");
}

}  // namespace platform
