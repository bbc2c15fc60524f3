/*
 * Builds a one-sheet BIFF8 workbook. Begin opens a temporary spool to which each cell record is
 * appended as it arrives, while styles, fonts, number formats and distinct texts are gathered in
 * memory. Cells must come in row-major order, each strictly after the previous one. SaveAs first
 * computes the size of the workbook globals, the shared string table and the sheet head, because
 * the BOUNDSHEET record holds the sheet's stream offset. It then writes them, with the spooled
 * cells, as the Workbook stream of a compound file saved under a temporary name and renamed onto
 * the target.
 */
#include "XlsWriter.h"

#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>

#include "CompoundFile.h"
#include "Paths.h"

namespace platform {

namespace {

// Record types.
constexpr std::uint16_t kBof = 0x0809;
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kInterfaceHdr = 0x00E1;
constexpr std::uint16_t kMms = 0x00C1;
constexpr std::uint16_t kInterfaceEnd = 0x00E2;
constexpr std::uint16_t kCodePage = 0x0042;
constexpr std::uint16_t kWindowProtect = 0x0019;
constexpr std::uint16_t kProtect = 0x0012;
constexpr std::uint16_t kPassword = 0x0013;
constexpr std::uint16_t kWindow1 = 0x003D;
constexpr std::uint16_t kBackup = 0x0040;
constexpr std::uint16_t kHideObj = 0x008D;
constexpr std::uint16_t kDateMode = 0x0022;
constexpr std::uint16_t kPrecision = 0x000E;
constexpr std::uint16_t kBookBool = 0x00DA;
constexpr std::uint16_t kFont = 0x0031;
constexpr std::uint16_t kFormat = 0x041E;
constexpr std::uint16_t kXf = 0x00E0;
constexpr std::uint16_t kStyle = 0x0293;
constexpr std::uint16_t kBoundSheet = 0x0085;
constexpr std::uint16_t kSst = 0x00FC;
constexpr std::uint16_t kContinue = 0x003C;
constexpr std::uint16_t kExtSst = 0x00FF;
constexpr std::uint16_t kDimensions = 0x0200;
constexpr std::uint16_t kWindow2 = 0x023E;
constexpr std::uint16_t kNumber = 0x0203;
constexpr std::uint16_t kLabelSst = 0x00FD;
constexpr std::uint16_t kBlank = 0x0201;

// The largest record body BIFF8 allows. The shared string table is split into CONTINUE records at
// this size, and Record asserts it for every other record.
constexpr std::size_t kMaxRecordBody = 8224;
// Custom number formats are numbered from 164, above the built-in indices that XlsBuiltInFormat
// returns.
constexpr std::uint16_t kFirstCustomFormat = 164;
// XFs 0 to 14 are style XFs and 15 is the default cell XF (see GlobalsBeforeStrings), so the XFs
// added by Style start at 16.
constexpr std::uint16_t kFirstCellXf = 16;

void Put8(std::string& out, std::uint8_t v) { out.push_back(static_cast<char>(v)); }
// All values are written little-endian, low byte first.
void Put16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
// The IEEE-754 bit pattern is copied out and written low byte first, so the bytes do not depend on
// host byte order.
void PutDouble(std::string& out, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

// Layout: a 2-byte type, a 2-byte body length, then the body.
void Record(std::string& out, std::uint16_t type, std::string_view body) {
  assert(body.size() <= kMaxRecordBody);
  Put16(out, type);
  Put16(out, static_cast<std::uint16_t>(body.size()));
  out.append(body);
}
void Record16(std::string& out, std::uint16_t type, std::uint16_t value) {
  std::string body;
  Put16(body, value);
  Record(out, type, body);
}

// A text whose characters all lie below 0x100 is stored one byte per character with flag 0; any
// other text is stored as UTF-16 code units with flag 1.
bool Compressible(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x100; });
}
void PutChars(std::string& out, std::u16string_view text, bool high) {
  for (char16_t c : text) {
    if (high) Put16(out, c);
    else Put8(out, static_cast<std::uint8_t>(c));
  }
}
// A string with a one-byte length (font and sheet names).
void PutShortString(std::string& out, std::u16string_view text) {
  // The length is a character count, not bytes. Callers keep texts to 255 characters: font names
  // are cut there, and SetSheetName limits sheet names to 31.
  const bool high = !Compressible(text);
  Put8(out, static_cast<std::uint8_t>(text.size()));
  Put8(out, high ? 1 : 0);
  PutChars(out, text, high);
}
// A string with a two-byte length (format texts).
void PutString(std::string& out, std::u16string_view text) {
  const bool high = !Compressible(text);
  Put16(out, static_cast<std::uint16_t>(text.size()));
  Put8(out, high ? 1 : 0);
  PutChars(out, text, high);
}

// Opens a substream: kind 0x0005 is used for the globals and 0x0010 for the worksheet.
std::string Bof(std::uint16_t kind) {
  std::string body;
  Put16(body, 0x0600);  // BIFF8
  Put16(body, kind);
  Put16(body, 0x0DBB);  // build
  Put16(body, 0x07CC);  // year
  Put32(body, 0);
  Put32(body, 0x06);  // lowest version that can read the file
  std::string out;
  Record(out, kBof, body);
  return out;
}

std::string XfRecord(std::uint16_t font, std::uint16_t format, bool style) {
  std::string body;
  Put16(body, font);
  Put16(body, format);
  Put16(body, style ? 0xFFF5 : 0x0001);  // locked; a style has no parent, a cell the Normal style
  Put8(body, 0x20);                      // general alignment, bottom
  Put8(body, 0);                         // rotation
  Put8(body, 0);                         // indent, shrink, reading order
  Put8(body, style ? 0x00 : 0xFC);       // which attributes the cell sets itself
  Put32(body, 0);                        // borders
  Put32(body, 0);                        // border colours, fill pattern
  Put16(body, 0x20C0);                   // pattern colours: automatic
  std::string out;
  Record(out, kXf, body);
  return out;
}

// The palette as 0xRRGGBB; entry i is colour index i + 8.
constexpr std::uint32_t kPalette[56] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
    0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
    0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
    0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
    0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

// The shared string table as records: SST and its CONTINUE records, then
// EXTSST. emit receives the bytes in order; start is the stream offset of
// the first byte (EXTSST holds stream offsets of every eighth string).
void EmitStrings(const std::vector<const std::u16string*>& texts, std::uint64_t totalCells, std::uint64_t start,
                 const std::function<void(std::string_view)>& emit) {
  const std::size_t count = texts.size();
  // Strings per EXTSST bucket: at least 8, and enough that there are at most 128 buckets. For
  // example, 2000 texts give (2000 + 127) / 128 = 16.
  const std::size_t perBucket = std::max<std::size_t>(8, (count + 127) / 128);
  std::string extsst;
  Put16(extsst, static_cast<std::uint16_t>(perBucket));

  std::uint64_t offset = start;  // stream offset of the current record's header
  std::string record;            // the current record's body
  std::uint16_t type = kSst;
  // Emits the current body as one record. The first flush emits the SST record and each later one
  // a CONTINUE, and offset moves past each so that bucket positions stay true.
  auto flush = [&] {
    std::string out;
    Record(out, type, record);
    emit(out);
    offset += out.size();
    record.clear();
    type = kContinue;
  };
  // The SST starts with the total number of text cells, clamped to 32 bits, then the count of
  // distinct texts.
  Put32(record, static_cast<std::uint32_t>(std::min<std::uint64_t>(totalCells, 0xFFFFFFFF)));
  Put32(record, static_cast<std::uint32_t>(count));
  for (std::size_t i = 0; i < count; ++i) {
    std::u16string_view text = *texts[i];
    const bool high = !Compressible(text);
    const std::size_t width = high ? 2 : 1;
    // The string's header and its first character stay in one record.
    if (record.size() + 3 + (text.empty() ? 0 : width) > kMaxRecordBody) flush();
    // Each perBucket-th string records where its header lies: its stream offset (the record's
    // header offset, plus the 4-byte record header, plus the body bytes so far) and its offset
    // within the record.
    if (i % perBucket == 0) {
      Put32(extsst, static_cast<std::uint32_t>(offset + 4 + record.size()));
      Put16(extsst, static_cast<std::uint16_t>(4 + record.size()));
      Put16(extsst, 0);
    }
    Put16(record, static_cast<std::uint16_t>(text.size()));
    Put8(record, high ? 1 : 0);
    while (!text.empty()) {
      // room counts whole characters, so a UTF-16 character is never split between records.
      std::size_t room = (kMaxRecordBody - record.size()) / width;
      if (room == 0) {
        flush();
        Put8(record, high ? 1 : 0);  // a continued string repeats its width
        room = (kMaxRecordBody - record.size()) / width;
      }
      const std::size_t n = std::min(room, text.size());
      PutChars(record, text.substr(0, n), high);
      text.remove_prefix(n);
    }
  }
  // The last record is emitted even if only partly filled; with no texts it holds just the two
  // counts.
  flush();
  std::string out;
  Record(out, kExtSst, extsst);
  emit(out);
}

}  // namespace

// Picks the palette entry nearest to a colour given with red in the low byte, by squared RGB
// distance; ties keep the lower entry. For example, 0x0000FF (red 255) matches entry 2 exactly and
// returns colour index 10.
std::uint16_t XlsPaletteIndex(std::uint32_t bgr) {
  const int r = static_cast<int>(bgr & 0xFF), g = static_cast<int>((bgr >> 8) & 0xFF),
            b = static_cast<int>((bgr >> 16) & 0xFF);
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < 56; ++i) {
    const int pr = static_cast<int>(kPalette[i] >> 16), pg = static_cast<int>((kPalette[i] >> 8) & 0xFF),
              pb = static_cast<int>(kPalette[i] & 0xFF);
    const long d = long(pr - r) * (pr - r) + long(pg - g) * (pg - g) + long(pb - b) * (pb - b);
    if (bestDistance < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return static_cast<std::uint16_t>(best + 8);
}

// Returns the built-in format index for a format text, or -1 if it needs a custom FORMAT record;
// empty text counts as General.
int XlsBuiltInFormat(std::u16string_view format) {
  // "G/通用格式" is how a Chinese installation names the general format.
  if (format.empty() || format == u"General" || format == u"G/\u901A\u7528\u683C\u5F0F") return 0;
  static constexpr std::pair<std::u16string_view, int> kBuiltIn[] = {
      {u"0", 1}, {u"0.00", 2}, {u"#,##0", 3}, {u"#,##0.00", 4}, {u"0%", 9}, {u"0.00%", 10}, {u"@", 49}};
  for (const auto& [text, index] : kBuiltIn)
    if (text == format) return index;
  return -1;
}

// fonts_[0] is the default font, later written as font records 0 to 3.
XlsWorkbookWriter::XlsWorkbookWriter() { fonts_.push_back(XlsFont()); }

XlsWorkbookWriter::~XlsWorkbookWriter() = default;

// Opens the spool that receives the cell records; cell writes and SaveAs need it to have
// succeeded.
bool XlsWorkbookWriter::Begin() {
  spool_.reset(std::tmpfile());
  spoolBytes_ = 0;
  return spool_ != nullptr;
}

bool XlsWorkbookWriter::SetSheetName(std::u16string_view name) {
  if (name.empty() || name.size() > 31) return false;
  if (name.find_first_of(u"[]:\\/?*") != std::u16string_view::npos) return false;
  sheetName_.assign(name);
  return true;
}

// Returns the XF index for a style, reusing the index of an equal style already added. A new font
// or custom format is appended only if it is not already present.
std::uint16_t XlsWorkbookWriter::Style(const XlsCellStyle& style) {
  for (std::size_t i = 0; i < styles_.size(); ++i)
    if (styles_[i] == style) return static_cast<std::uint16_t>(kFirstCellXf + i);
  // Font records are numbered 0..3, then from 5: index 4 does not exist.
  std::size_t fontRecord = std::find(fonts_.begin(), fonts_.end(), style.font) - fonts_.begin();
  if (fontRecord == fonts_.size()) fonts_.push_back(style.font);
  // For example, the second distinct font, fonts_[1], gets font number 5.
  const auto font = static_cast<std::uint16_t>(fontRecord == 0 ? 0 : fontRecord + 4);
  int format = XlsBuiltInFormat(style.numberFormat);
  if (format < 0) {
    std::size_t k = std::find(formats_.begin(), formats_.end(), style.numberFormat) - formats_.begin();
    if (k == formats_.size()) formats_.push_back(style.numberFormat);
    // For example, the second custom format gets 165.
    format = static_cast<int>(kFirstCustomFormat + k);
  }
  styles_.push_back(style);
  xfs_.push_back({font, static_cast<std::uint16_t>(format)});
  return static_cast<std::uint16_t>(kFirstCellXf + styles_.size() - 1);
}

// Begin must have succeeded, and the position must lie within the sheet limits and strictly after
// the last written cell in row-major order. A cell therefore cannot be written twice or out of
// order.
bool XlsWorkbookWriter::Accept(int row, int column) {
  assert(spool_ && "Begin first");
  if (!spool_) return false;
  if (row < 0 || row >= kXlsMaxRows || column < 0 || column >= kXlsMaxColumns) return false;
  if (row < lastRow_ || (row == lastRow_ && column <= lastColumn_)) return false;
  return true;
}

// Appends one record to the spool; spoolBytes_ grows only when the whole record was written.
bool XlsWorkbookWriter::Spool(std::uint16_t type, std::string_view body) {
  std::string out;
  Record(out, type, body);
  if (std::fwrite(out.data(), 1, out.size(), spool_.get()) != out.size()) return false;
  spoolBytes_ += out.size();
  return true;
}

namespace {
// The 6-byte head shared by NUMBER, LABELSST and BLANK: row, column, XF index.
std::string CellHead(int row, int column, std::uint16_t style) {
  std::string body;
  Put16(body, static_cast<std::uint16_t>(row));
  Put16(body, static_cast<std::uint16_t>(column));
  Put16(body, style);
  return body;
}
}  // namespace

bool XlsWorkbookWriter::WriteNumber(int row, int column, double value, std::uint16_t style) {
  // NaN and infinities are refused.
  if (!std::isfinite(value) || !Accept(row, column)) return false;
  std::string body = CellHead(row, column, style);
  PutDouble(body, value);
  if (!Spool(kNumber, body)) return false;
  // Written records the position only after the record reaches the spool, so a failed write leaves
  // the order check unchanged.
  return Written(row, column);
}

bool XlsWorkbookWriter::WriteText(int row, int column, std::u16string_view text, std::uint16_t style) {
  // An empty text is an empty cell, as in the spreadsheet programs (and
  // some readers refuse an empty shared string).
  if (text.empty()) return WriteBlank(row, column, style);
  if (text.size() > 32767 || !Accept(row, column)) return false;
  std::string body = CellHead(row, column, style);
  Put32(body, TextIndex(text));
  if (!Spool(kLabelSst, body)) return false;
  // Counts text cells for the SST total, which differs from the count of distinct texts.
  ++textCells_;
  return Written(row, column);
}

// Rows never decrease between writes, so the first row is set once and the exclusive end row
// follows the last row. Columns can move back on a new row, so they need a min and a max.
bool XlsWorkbookWriter::Written(int row, int column) {
  lastRow_ = row;
  lastColumn_ = column;
  if (firstRow_ < 0) firstRow_ = row;
  firstColumn_ = std::min(firstColumn_, column);
  endRow_ = row + 1;
  endColumn_ = std::max(endColumn_, column + 1);
  ++cells_;
  return true;
}

bool XlsWorkbookWriter::WriteBlank(int row, int column, std::uint16_t style) {
  if (!Accept(row, column)) return false;
  if (!Spool(kBlank, CellHead(row, column, style))) return false;
  return Written(row, column);
}

// Returns the table index of a text, adding new texts in first-seen order. textOrder_ points at
// the map's own keys, which relies on those keys keeping their address as texts_ grows.
std::uint32_t XlsWorkbookWriter::TextIndex(std::u16string_view text) {
  auto [it, added] = texts_.try_emplace(std::u16string(text), static_cast<std::uint32_t>(texts_.size()));
  if (added) textOrder_.push_back(&it->first);
  return it->second;
}

// The size of the result does not depend on sheetOffset, which is held in a fixed 4 bytes, so
// SaveAs can size it with 0 and write it with the real value.
std::string XlsWorkbookWriter::GlobalsBeforeStrings(std::uint32_t sheetOffset) const {
  std::string out = Bof(0x0005);
  Record16(out, kInterfaceHdr, 1200);
  Record16(out, kMms, 0);
  Record(out, kInterfaceEnd, {});
  Record16(out, kCodePage, 1200);  // texts are UTF-16
  Record16(out, kWindowProtect, 0);
  Record16(out, kProtect, 0);
  Record16(out, kPassword, 0);
  {
    std::string body;
    Put16(body, 0);       // left
    Put16(body, 0);       // top
    Put16(body, 0x3A98);  // width
    Put16(body, 0x2328);  // height
    Put16(body, 0x0038);  // scroll bars and sheet tabs shown
    Put16(body, 0);       // active sheet
    Put16(body, 0);       // first visible tab
    Put16(body, 1);       // selected sheets
    Put16(body, 0x0258);  // tab bar width
    Record(out, kWindow1, body);
  }
  Record16(out, kBackup, 0);
  Record16(out, kHideObj, 0);
  Record16(out, kDateMode, 0);
  Record16(out, kPrecision, 1);
  Record16(out, kBookBool, 0);
  auto font = [&out](const XlsFont& f) {
    std::string body;
    Put16(body, static_cast<std::uint16_t>(f.twips));
    // Bit 0 repeats the bold weight; readers take it from either.
    Put16(body, static_cast<std::uint16_t>((f.bold ? 0x01 : 0) | (f.italic ? 0x02 : 0) | (f.strikeout ? 0x08 : 0)));
    Put16(body, f.colour);
    Put16(body, f.bold ? 700 : 400);
    Put16(body, 0);  // no super- or subscript
    Put8(body, f.underline ? 1 : 0);
    Put8(body, 0);  // family
    Put8(body, 1);  // character set: default
    Put8(body, 0);
    PutShortString(body, f.name.substr(0, 255));
    Record(out, kFont, body);
  };
  // Four copies of the default font take records 0 to 3, matching the numbering in Style.
  for (int i = 0; i < 4; ++i) font(fonts_[0]);
  for (std::size_t i = 1; i < fonts_.size(); ++i) font(fonts_[i]);
  for (std::size_t i = 0; i < formats_.size(); ++i) {
    std::string body;
    Put16(body, static_cast<std::uint16_t>(kFirstCustomFormat + i));
    PutString(body, formats_[i]);
    Record(out, kFormat, body);
  }
  for (int i = 0; i < 15; ++i) out += XfRecord(0, 0, true);
  out += XfRecord(0, 0, false);  // 15: the default cell format
  // The cell XFs from Style follow in order, so xfs_[i] becomes XF 16 + i.
  for (const Xf& xf : xfs_) out += XfRecord(xf.font, xf.format, false);
  {
    std::string body;
    Put16(body, 0x8000);  // built-in style of XF 0
    Put8(body, 0);        // Normal
    Put8(body, 0xFF);
    Record(out, kStyle, body);
  }
  {
    std::string body;
    // The offset in the Workbook stream of the sheet's BOF record.
    Put32(body, sheetOffset);
    Put8(body, 0);  // visible
    Put8(body, 0);  // worksheet
    PutShortString(body, sheetName_);
    Record(out, kBoundSheet, body);
  }
  return out;
}

// DIMENSIONS holds the first row and column and one past the last of each; a sheet without cells
// gets all zeros.
std::string XlsWorkbookWriter::SheetHead() const {
  std::string out = Bof(0x0010);
  std::string body;
  const bool any = cells_ > 0;
  Put32(body, any ? static_cast<std::uint32_t>(firstRow_) : 0);
  Put32(body, any ? static_cast<std::uint32_t>(endRow_) : 0);
  Put16(body, any ? static_cast<std::uint16_t>(firstColumn_) : 0);
  Put16(body, any ? static_cast<std::uint16_t>(endColumn_) : 0);
  Put16(body, 0);
  Record(out, kDimensions, body);
  return out;
}

bool XlsWorkbookWriter::SaveAs(const AnsiString& path) {
  assert(spool_ && "Begin first");
  // The spool is flushed so that its records can be read back through the same stream.
  if (!spool_ || std::fflush(spool_.get()) != 0) return false;

  std::string tail;
  {
    std::string body;
    Put16(body, 0x06B6);  // grid lines, headers, zeros, outline shown; sheet selected and active
    Put16(body, 0);       // top row
    Put16(body, 0);       // left column
    Put32(body, 0x40);    // grid line colour: automatic
    Put16(body, 0);
    Put16(body, 0);
    Put32(body, 0);
    Record(tail, kWindow2, body);
    Record(tail, kEof, {});
  }
  std::string globalsEnd;
  Record(globalsEnd, kEof, {});

  // First pass: sizes only.
  const std::uint64_t headSize = GlobalsBeforeStrings(0).size();
  std::uint64_t stringsSize = 0;
  EmitStrings(textOrder_, textCells_, headSize, [&](std::string_view b) { stringsSize += b.size(); });
  // The sheet starts after the globals: their head, the strings and the globals EOF.
  const std::uint64_t sheetOffset = headSize + stringsSize + globalsEnd.size();
  const std::string sheetHead = SheetHead();
  const std::uint64_t streamSize = sheetOffset + sheetHead.size() + spoolBytes_ + tail.size();
  // BOUNDSHEET holds this offset in 32 bits.
  if (sheetOffset > 0xFFFFFFFFu) return false;

  // Folders that exist are found whatever the letter case the path gives.
  const std::string target = OsPath(path);
  std::string temporary = target + ".part";
  std::FILE* out = std::fopen(temporary.c_str(), "wb");
  if (!out) return false;
  std::FILE* spool = spool_.get();
  const std::uint64_t spoolBytes = spoolBytes_;
  // The stream size was fixed beforehand, so the writes below must produce exactly the bytes
  // counted in the first pass.
  bool ok = WriteCompoundFile(out, u"Workbook", streamSize, [&](const CompoundStreamWriter& write) {
    if (!write(GlobalsBeforeStrings(static_cast<std::uint32_t>(sheetOffset)))) return false;
    bool stringsOk = true;
    // Once a write fails, stringsOk stays false and later blocks are not written.
    EmitStrings(textOrder_, textCells_, headSize, [&](std::string_view b) { stringsOk = stringsOk && write(b); });
    if (!stringsOk || !write(globalsEnd) || !write(sheetHead)) return false;
    // The spool is rewound and copied in 64 KiB blocks; a zero read before all counted bytes
    // arrive counts as failure.
    if (std::fseek(spool, 0, SEEK_SET) != 0) return false;
    std::string buffer(1 << 16, '\0');
    std::uint64_t left = spoolBytes;
    while (left > 0) {
      const std::size_t n = std::fread(buffer.data(), 1, std::min<std::uint64_t>(left, buffer.size()), spool);
      if (n == 0 || !write(std::string_view(buffer.data(), n))) return false;
      left -= n;
    }
    return write(tail);
  });
  // Returns the spool position to its end, so cells written after SaveAs are appended after the
  // existing records.
  std::fseek(spool, 0, SEEK_END);
  // A failed fclose fails the save, since buffered bytes may not have reached the file.
  ok = (std::fclose(out) == 0) && ok;
  std::error_code ec;
  if (ok) {
    // The target is replaced only after the whole file is written; on any failure the partial file
    // is removed.
    std::filesystem::rename(temporary, target, ec);
    ok = !ec;
  }
  if (!ok) std::filesystem::remove(temporary, ec);
  return ok;
}

}  // namespace platform
