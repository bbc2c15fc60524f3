// Browser messages: values by kind, snapshots with owners and pictures,
// browser input accepted or refused; the PNG and web-font files.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "host/web/FontFile.h"
#include "host/web/PngWriter.h"
#include "host/web/RenderJson.h"
#include "testing/TestSupport.h"
#include "platform/ui/Colors.h"

namespace hostweb {
namespace {

using nlohmann::json;
using platform::RenderValue;
using platform::testing::A;

TEST(RenderJsonTest, ValuesByKind) {
  struct Case {
    const char* name;
    RenderValue value;
    const char* expected;
  };
  const Case cases[] = {
      {"text carries UTF-8 and its code page", RenderValue::OfText(A(u8"姓名")), R"({"cp":936,"text":"姓名"})"},
      {"plain integer is a number", RenderValue::OfInteger(42, "42"), "42"},
      {"negative integer", RenderValue::OfInteger(-11, "-11"), "-11"},
      {"identifier keeps its name", RenderValue::OfInteger(5, "alClient"), R"({"int":5,"name":"alClient"})"},
      {"boolean", RenderValue::OfBoolean(true), "true"},
      // TColor is 0x00BBGGRR: blue in the high byte.
      {"colour as CSS hex", RenderValue::OfColor(0x00FF8000, "$00FF8000"), R"({"name":"$00FF8000","rgb":"#0080ff"})"},
      {"clNone stays a marker", RenderValue::OfColor(platform::clNone, "clNone"), R"({"name":"clNone","rgb":null})"},
      {"float keeps its text", RenderValue::OfFloat("1.5"), R"({"float":"1.5"})"},
      {"reference", RenderValue::OfReference(77), R"({"ref":77})"},
  };
  // Each case serializes one RenderValue and compares the exact text, so key order and spacing are
  // checked too. In the expected strings the keys are alphabetical: "cp" before "text", "int"
  // before "name". For the colour case, 0x00FF8000 read as 00 BB GG RR gives blue FF, green 80 and
  // red 00, hence "#0080ff".
  for (const Case& c : cases) EXPECT_EQ(ValueJson(c.value), c.expected) << c.name;
}

// SnapshotMessage writes the nodes in the order of snapshot.Nodes. It merges in the extras by
// instance id: the owner from Owners and extra props from Pictures.
TEST(RenderJsonTest, SnapshotCarriesOwnersAndPictures) {
  platform::FormSnapshot snapshot;
  snapshot.FormId = 10;
  platform::RenderNode form;
  form.InstanceId = 10;
  form.ClassName = "TForm";
  form.Name = "frmA";
  form.Properties["Caption"] = RenderValue::OfText(A(u8"资料"));
  platform::RenderNode list;
  list.InstanceId = 11;
  list.ClassName = "TImageList";
  list.Name = "imgs";
  snapshot.Nodes = {form, list};
  NodeExtras extras;
  // Only the image list gets an owner. The form has no entry and comes out with owner 0.
  extras.Owners[11] = 10;
  // The hash 0xABCDEF becomes the "pic" text as sixteen lowercase hex digits, zero-padded to
  // "0000000000abcdef", beside width, height and count.
  extras.Pictures[11]["Images"] = PictureRef{0xABCDEF, 16, 16, 3};

  const json j = json::parse(SnapshotMessage(snapshot, extras));
  EXPECT_EQ(j["type"], "form");
  EXPECT_EQ(j["form"], 10);
  ASSERT_EQ(j["nodes"].size(), 2u);
  EXPECT_EQ(j["nodes"][0]["owner"], 0);
  EXPECT_EQ(j["nodes"][0]["props"]["Caption"]["text"], "资料");
  EXPECT_EQ(j["nodes"][1]["owner"], 10);
  EXPECT_EQ(j["nodes"][1]["props"]["Images"], json::parse(R"({"pic":"0000000000abcdef","w":16,"h":16,"count":3})"));
}

TEST(RenderJsonTest, AGridViewCrossesAsStructuredCellsInPlaceOfItsTextLists) {
  using View = platform::TDBGridView;
  View::Data d;
  d.TopRow = 4;
  d.CurrentRow = 0;
  d.Col = 1;
  // Colours here are TColor values, so 0x0000FF (red in the low byte) is expected as "#FF0000".
  // clBtnFace is expected as "#D4D0C8", and fsBold becomes "bold": true.
  d.Columns = {{A(u8"编号"), 30, {platform::clBtnFace, 0x0000FF, {platform::fsBold}}, 2},
               {"OK", 24, {0xFFFFFF, 0x000000, {}}, -1}};
  View::Row row;
  row.Selected = true;
  // After its text, colours and styles, each cell has two texts. A non-empty third ("1") comes out
  // as "check": true and a non-empty fourth as "picture". The first cell's empty pair adds neither
  // key.
  row.Cells = {{A(u8"甲"), {0x00FF8000, 0xFFFFFF, {platform::fsItalic, platform::fsStrikeOut}}, "", ""},
               {"", {0xFFFFFF, 0x000000, {}}, "1", "pic"}};
  d.Rows = {row};
  d.BlankRows = {0x00C8C8C8};
  platform::RenderChange change;
  change.InstanceId = 8;
  // With grid state present for id 8, both View.* texts are dropped and one "View" object takes
  // their place. Width passes through, which is why props has exactly two keys.
  change.Properties["View.Cells"] = RenderValue::OfText(A(u8"甲\t\r\n"));
  change.Properties["View.TopRow"] = RenderValue::OfInteger(4, "4");
  change.Properties["Width"] = RenderValue::OfInteger(200, "200");
  platform::ChangeSet changes;
  changes.FormId = 1;
  changes.Changed = {change};
  NodeExtras extras;
  extras.Grids[8] = d;

  const json props = json::parse(ChangesMessage(changes, extras))["changed"][0]["props"];
  EXPECT_EQ(props.size(), 2u) << props.dump();  // Width and View: no View.* texts
  EXPECT_EQ(props["Width"], 200);
  const json& view = props["View"];
  EXPECT_EQ(view["top"], 4);
  EXPECT_EQ(view["current"], 0);
  EXPECT_EQ(view["col"], 1);
  EXPECT_EQ(view["columns"][0],
            json::parse(R"({"title":"编号","width":30,"image":2,"brush":"#D4D0C8","color":"#FF0000","bold":true})"));
  EXPECT_EQ(view["rows"][0]["selected"], true);
  EXPECT_EQ(view["rows"][0]["cells"][0],
            json::parse(R"({"text":"甲","brush":"#0080FF","color":"#FFFFFF","italic":true,"strikeout":true})"));
  EXPECT_EQ(view["rows"][0]["cells"][1],
            json::parse(R"({"text":"","brush":"#FFFFFF","color":"#000000","check":true,"picture":"pic"})"));
  EXPECT_EQ(view["blank"], json::parse(R"(["#C8C8C8"])"));

  // Without the grid's state the text lists go as they are.
  const json plain = json::parse(ChangesMessage(changes, NodeExtras{}))["changed"][0]["props"];
  EXPECT_TRUE(plain.contains("View.Cells"));
  EXPECT_FALSE(plain.contains("View"));
}

// A caption whose bytes are not UTF-8 must not make the whole message fail. The bad byte is
// replaced, and the destroyed list still arrives.
TEST(RenderJsonTest, BrokenTextDoesNotLoseTheMessage) {
  platform::ChangeSet changes;
  changes.FormId = 3;
  platform::RenderChange change;
  change.InstanceId = 4;
  RenderValue broken = RenderValue::OfText("x");
  // The literal is split so that \xFF does not take the following b as another hex digit.
  broken.Utf8 = "a\xFF" "b";  // not UTF-8
  change.Properties["Caption"] = broken;
  changes.Changed.push_back(change);
  changes.Destroyed.push_back(9);
  const json j = json::parse(ChangesMessage(changes, {}));
  // 0xFF becomes EF BF BD, the UTF-8 form of U+FFFD, with a and b kept on either side.
  EXPECT_EQ(j["changed"][0]["props"]["Caption"]["text"], "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(j["destroyed"], json::array({9}));
}

// An input is returned only for a known "t" whose fields have the right type and range. Ids must
// be positive numbers, and col, row, top, left and page index must not be negative. Bounds must be
// whole numbers within range, and character text must be non-empty valid UTF-8.
TEST(RenderJsonTest, BrowserInputAcceptedAndRefused) {
  struct Case {
    const char* name;
    const char* message;
    bool accepted;
  };
  const Case cases[] = {
      {"key with modifiers", R"({"t":"key","form":5,"vk":112,"ctrl":true})", true},
      {"character", R"({"t":"char","form":5,"text":"张"})", true},
      {"click", R"({"t":"click","id":8})", true},
      {"page", R"({"t":"page","id":8,"index":1})", true},
      {"hello", R"({"t":"hello","width":1280,"height":800})", true},
      {"grid click", R"({"t":"gridclick","id":8,"x":30,"y":40,"ctrl":true})", true},
      {"grid scroll", R"({"t":"scroll","id":8,"top":20})", true},
      {"item chosen", R"({"t":"select","id":8,"index":2})", true},
      {"item without index", R"({"t":"select","id":8})", false},
      {"string grid cell", R"({"t":"cell","id":8,"col":1,"row":3,"double":true})", true},
      {"cell without row", R"({"t":"cell","id":8,"col":1})", false},
      {"cell in a negative column", R"({"t":"cell","id":8,"col":-1,"row":3})", false},
      {"grid click without y", R"({"t":"gridclick","id":8,"x":30})", false},
      {"grid scroll before the first row", R"({"t":"scroll","id":8,"top":-1})", false},
      {"not JSON", "{t:key", false},
      {"not an object", "[1,2]", false},
      {"unknown kind", R"({"t":"eval","id":1})", false},
      {"kind not a text", R"({"t":5})", false},
      {"missing target", R"({"t":"click"})", false},
      {"target zero", R"({"t":"click","id":0})", false},
      {"target negative", R"({"t":"click","id":-4})", false},
      {"target a text", R"({"t":"click","id":"8"})", false},
      {"key code out of range", R"({"t":"key","form":5,"vk":4000})", false},
      {"empty character", R"({"t":"char","form":5,"text":""})", false},
      {"character not a text", R"({"t":"char","form":5,"text":65})", false},
      {"negative page", R"({"t":"page","id":8,"index":-1})", false},
      {"invalid UTF-8", "{\"t\":\"char\",\"form\":5,\"text\":\"\xFF\"}", false},
      {"sideways scroll", R"({"t":"hscroll","id":8,"left":3})", true},
      {"sideways scroll before the first column", R"({"t":"hscroll","id":8,"left":-1})", false},
      {"form bounds", R"({"t":"bounds","id":8,"left":-20,"top":10,"width":640,"height":480})", true},
      {"form bounds as texts", R"({"t":"bounds","id":8,"left":"0","top":0,"width":640,"height":480})", false},
      {"form bounds not whole", R"({"t":"bounds","id":8,"left":0,"top":0,"width":640.5,"height":480})", false},
      {"form bounds huge", R"({"t":"bounds","id":8,"left":0,"top":0,"width":1e12,"height":480})", false},
      {"form bounds negative size", R"({"t":"bounds","id":8,"left":0,"top":0,"width":-5,"height":480})", false},
      {"form bounds without height", R"({"t":"bounds","id":8,"left":0,"top":0,"width":640})", false},
      {"hover", R"({"t":"hover","id":8})", true},
      {"cell editor text", R"({"t":"celltext","id":8,"col":2,"row":1,"text":"5"})", true},
      {"cell editor text without a cell", R"({"t":"celltext","id":8,"text":"5"})", false},
      {"cell editor without text", R"({"t":"celltext","id":8,"col":2,"row":1})", false},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto input = ParseBrowserInput(c.message, error);
    EXPECT_EQ(input.has_value(), c.accepted) << c.name << ": " << error;
    if (!c.accepted) {
      // Each refused case must also leave a reason in error.
      EXPECT_FALSE(error.empty()) << c.name;
    }
  }
  // A deeply nested message is refused without exhausting the stack.
  std::string error;
  const std::string deep = std::string(30000, '[') + std::string(30000, ']');
  EXPECT_FALSE(ParseBrowserInput(deep, error));
  // A flag that is absent ("alt") reads as false, the same as one sent as false ("shift").
  const auto key = ParseBrowserInput(R"({"t":"key","form":5,"vk":112,"ctrl":true,"shift":false})", error);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->Kind, BrowserInputKind::Key);
  EXPECT_EQ(key->Target, 5u);
  EXPECT_EQ(key->Key, 112);
  EXPECT_TRUE(key->Ctrl);
  EXPECT_FALSE(key->Shift);
  EXPECT_FALSE(key->Alt);
  const auto cell = ParseBrowserInput(R"({"t":"cell","id":8,"col":1,"row":3,"double":true})", error);
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->Kind, BrowserInputKind::Cell);
  // For a cell, col and row land in X and Y.
  EXPECT_EQ(cell->X, 1);
  EXPECT_EQ(cell->Y, 3);
  EXPECT_TRUE(cell->Double);
  const auto cellText = ParseBrowserInput(R"({"t":"celltext","id":8,"col":2,"row":1,"text":"5,7"})", error);
  ASSERT_TRUE(cellText);
  EXPECT_EQ(cellText->Kind, BrowserInputKind::CellText);
  EXPECT_EQ(cellText->X, 2);
  EXPECT_EQ(cellText->Y, 1);
  // The editor text is kept as sent, comma included, with no number parsing.
  EXPECT_EQ(cellText->Text, "5,7");
}

// Reads four bytes at at as one big-endian unsigned value. Each byte goes through unsigned char
// first, so bytes of 0x80 and above are not sign-extended into the high bits.
std::uint32_t Be32(const std::string& d, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(d[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + 2])) << 8 |
         static_cast<unsigned char>(d[at + 3]);
}

TEST(PngWriterTest, PixelsAndTransparency) {
  platform::TBitmap bitmap(3, 2, platform::clWhite);
  // In BBGGRR order, 0x00FF0000 has only blue set.
  bitmap.SetPixel(0, 0, static_cast<platform::TColor>(0x00FF0000));  // blue
  bitmap.SetTransparentColor(platform::clWhite);
  const std::string png = EncodePng(bitmap);
  ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n"));
  // The 8-byte signature is followed by IHDR's 4-byte length, so its type sits at 12. Width and
  // height are its first two data fields, at 16 and 20.
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  EXPECT_EQ(Be32(png, 16), 3u);
  EXPECT_EQ(Be32(png, 20), 2u);
  // IDAT after IHDR (13 bytes + CRC): zlib header, one stored block, the rows.
  const std::size_t idat = 8 + 12 + 13;
  EXPECT_EQ(png.substr(idat + 4, 4), "IDAT");
  // The row data starts after IDAT's length and type (8), two zlib header bytes and the five-byte
  // stored-block header. It is 2 rows of 1 filter byte plus 3 RGBA pixels, which is 26 bytes.
  const std::string rows = png.substr(idat + 8 + 2 + 5, 2 * (1 + 3 * 4));
  // The filter byte 0, then R 0, G 0, B FF and A FF.
  EXPECT_EQ(rows.substr(0, 5), std::string("\0\0\0\xFF\xFF", 5)) << "blue, opaque";
  // Pixel 1 fills bytes 5 to 8 of the row, so rows[8] is its alpha. It is white, the transparent
  // colour.
  EXPECT_EQ(rows[8], '\0') << "the transparent colour has no alpha";
  platform::TBitmap opaque = bitmap;
  opaque.SetTransparent(false);
  // The copy is made after SetTransparentColor, so only the transparency switch differs and the
  // same alpha byte becomes FF.
  EXPECT_EQ(EncodePng(opaque)[idat + 8 + 2 + 5 + 8], '\xFF');
}

// A collection of two fonts sharing one table, as the CJK font files are.
std::string TwoFontCollection() {
  // Writes v as four big-endian bytes.
  auto be32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  // Each font is 28 bytes. A 12-byte header counting one table is followed by one 16-byte record
  // for "glyf", holding a checksum, the given offset and length 5.
  auto font = [&](std::uint32_t tableOffset) {
    return be32(0x00010000) + std::string("\0\x01\0\x10\0\0\0\0", 8) + "glyf" + be32(0x1234) + be32(tableOffset) +
           be32(5);
  };
  // The collection header ("ttcf", version, count 2, two offsets) is 20 bytes. So the fonts sit at
  // 20 and 48, and the shared table at 76, where both records point.
  const std::uint32_t first = 20, second = first + 28, table = second + 28;
  std::string d = "ttcf" + be32(0x00010000) + be32(2) + be32(first) + be32(second);
  // "HELLO" is exactly the 5 bytes the records declare, and the whole collection is 81 bytes.
  d += font(table) + font(table) + "HELLO";
  return d;
}

TEST(FontFileTest, CollectionGivesItsFirstFont) {
  const auto single = WebFontData(TwoFontCollection());
  ASSERT_TRUE(single);
  EXPECT_EQ(Be32(*single, 0), 0x00010000u);
  EXPECT_EQ(single->substr(12, 4), "glyf");
  // 12 + 8 is the offset field of the only table record.
  const std::uint32_t offset = Be32(*single, 12 + 8);
  // In the single font the table follows its own 28-byte directory, so its offset is rewritten
  // from 76 to 28.
  EXPECT_EQ(offset, 28u) << "the table follows the directory";
  EXPECT_EQ(single->substr(offset, 5), "HELLO");
  // 28 + 5 = 33 bytes of content, so a size that is a multiple of four means the data was padded.
  EXPECT_EQ(single->size() % 4, 0u);

  struct Case {
    const char* name;
    std::string data;
    bool accepted;
  };
  std::string outside = TwoFontCollection();
  // 20 (the first font) + 12 (its header) + 8 (the offset field) + 3 is the low byte of the first
  // table offset. 0x7F turns 76 into 127, beyond the 81-byte file.
  outside[20 + 12 + 8 + 3] = '\x7F';  // the table offset past the end
  const Case cases[] = {
      {"plain TrueType is kept", std::string("\0\x01\0\0", 4) + std::string(8, '\0'), true},
      {"not a font", "GIF89a......", false},
      {"too short", "ttcf", false},
      {"table outside the file", outside, false},
  };
  for (const Case& c : cases) EXPECT_EQ(WebFontData(c.data).has_value(), c.accepted) << c.name;
}

}  // namespace
}  // namespace hostweb
