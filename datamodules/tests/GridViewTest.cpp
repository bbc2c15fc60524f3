// Grid layout files: the entries written for a data set, the entries read
// back one by one, and where the per-user and shared files are.
#include "datamodules/GridView.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/FieldDefs.h"
#include "platform/data/NumericField.h"
#include "testing/TestSupport.h"

namespace {

using namespace platform;
using namespace kv;
using platform::testing::TempFolder;

// A data set as designed: CODE (text), NAME (text), QTY (float, format
// "0.0"), AMT (currency, no format).
class Layout {
 public:
  // The data set is named after the section read or written, and its field definitions are created
  // in the order CODE, NAME, QTY, AMT, which is the field order each test starts from.
  explicit Layout(const char* name) {
    cds.SetName(name);
    TFieldDefs& defs = *cds.FieldDefs();
    defs.AddFieldDef("CODE", ftString, 10);
    defs.AddFieldDef("NAME", ftString, 20);
    defs.AddFieldDef("QTY", ftFloat);
    defs.AddFieldDef("AMT", ftCurrency);
    cds.CreateDataSet();
    for (const auto& [field, width] : {std::pair{"CODE", 10}, {"NAME", 20}, {"QTY", 10}, {"AMT", 10}})
      cds.FieldByName(field).SetDisplayWidth(width);
    // Only QTY gets a format; AMT's format starts empty, which Shape shows as a trailing ":".
    Numeric("QTY").SetDisplayFormat("0.0");
  }
  // dynamic_cast to a reference throws std::bad_cast when the field is not numeric, so only QTY
  // and AMT may be passed.
  TNumericField& Numeric(const char* name) { return dynamic_cast<TNumericField&>(cds.FieldByName(name)); }
  // "NAME:width" per field in field order, a numeric field's format after
  // a further ":".
  std::string Shape() {
    std::string out;
    for (int i = 0; i < cds.FieldCount(); ++i) {
      TField* f = cds.Fields(i);
      // Fields are listed in their current index order, e.g. "CODE:10 NAME:20 QTY:10:0.0 AMT:10:"
      // for the designed layout.
      out += (i ? " " : "") + f->FieldName().ToUtf8() + ":" + std::to_string(f->DisplayWidth());
      if (auto* n = dynamic_cast<TNumericField*>(f)) out += ":" + n->DisplayFormat().ToUtf8();
    }
    return out;
  }

  TComponent owner{nullptr};
  // Declared after owner, so owner already exists when cds is constructed with it.
  TClientDataSet cds{&owner};
};

TEST(GridView, WritesOneEntryPerFieldAndKeepsFormatsWithSemicolonsWhole) {
  TempFolder folder;
  const AnsiString file = AnsiString::FromUtf8(folder.File("V.ugs"));
  Layout layout("cdsMain");
  // Moving NAME to index 0 pushes CODE to 1; the entries below expect these new positions.
  layout.cds.FieldByName("NAME").SetIndex(0);
  layout.cds.FieldByName("CODE").SetDisplayWidth(15);
  layout.Numeric("QTY").SetDisplayFormat("#,##0.00;(#,##0.00)");
  layout.Numeric("AMT").SetDisplayFormat("");
  // Each value is position;width, and numeric fields add ;format even when it is empty ("3;10;").
  WriteGridView(file, layout.cds, -1);
  struct Entry {
    const char* field;
    const char* value;
  } entries[] = {
      {"NAME", "0;20"}, {"CODE", "1;15"}, {"QTY", "2;10;#,##0.00;(#,##0.00)"}, {"AMT", "3;10;"},
  };
  TIniFile ini(file);
  TStringList keys;
  ini.ReadSection("cdsMain", keys);
  ASSERT_EQ(keys.Count(), 4) << "one entry per field, in field order";
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(entries[i].field);
    EXPECT_EQ(keys[i], AnsiString(entries[i].field));
    EXPECT_EQ(ini.ReadString("cdsMain", entries[i].field, "?"), AnsiString(entries[i].value));
  }
  // The raw file text is checked too, showing that the semicolons inside the format were written
  // as they are, not quoted.
  EXPECT_NE(folder.Read("V.ugs").find("QTY=2;10;#,##0.00;(#,##0.00)"), std::string::npos);

  // Read into the data set as designed, the saved arrangement comes back;
  // writing again replaces the section.
  Layout fresh("cdsMain");
  // The format given here must survive, since the saved AMT format is blank.
  fresh.Numeric("AMT").SetDisplayFormat("0.0");
  ReadGridView(file, fresh.cds, -1);
  EXPECT_EQ(fresh.Shape(), "NAME:20 CODE:15 QTY:10:#,##0.00;(#,##0.00) AMT:10:0.0") << "a blank format changes nothing";
  layout.cds.FieldByName("AMT").SetIndex(0);
  // After AMT moves to index 0, rewriting gives it "0;10;" and still four keys, so the old entries
  // do not pile up.
  WriteGridView(file, layout.cds, -1);
  ini.ReadSection("cdsMain", keys);
  EXPECT_EQ(keys.Count(), 4);
  EXPECT_EQ(ini.ReadString("cdsMain", "AMT", "?"), AnsiString("0;10;"));
}

TEST(GridView, ReadsEachEntryOnItsOwn) {
  TempFolder folder;
  const AnsiString file = AnsiString::FromUtf8(folder.File("R.ugs"));
  struct Case {
    const char* what;
    std::vector<const char*> lines;
    const char* shape;
  } cases[] = {
      {"nothing stored", {}, "CODE:10 NAME:20 QTY:10:0.0 AMT:10:"},
      {"a text field moved and widened", {"CODE=2;15"}, "NAME:20 QTY:10:0.0 CODE:15 AMT:10:"},
      {"no \";\" changes nothing", {"CODE=2"}, "CODE:10 NAME:20 QTY:10:0.0 AMT:10:"},
      {"a position that is no number", {"CODE=x;15"}, "CODE:10 NAME:20 QTY:10:0.0 AMT:10:"},
      {"a width that is no number", {"CODE=1;wide"}, "CODE:10 NAME:20 QTY:10:0.0 AMT:10:"},
      {"a position outside the list keeps the width", {"CODE=4;15", "NAME=-1;9"}, "CODE:15 NAME:9 QTY:10:0.0 AMT:10:"},
      {"a blank format leaves the format", {"QTY=2;12;  "}, "CODE:10 NAME:20 QTY:12:0.0 AMT:10:"},
      {"a format with two sections", {"AMT=0;14;#,##0.00;-#,##0.00"}, "AMT:14:#,##0.00;-#,##0.00 CODE:10 NAME:20 QTY:10:0.0"},
      {"a format on a text field is not taken", {"NAME=0;9;0.00"}, "NAME:9 CODE:10 QTY:10:0.0 AMT:10:"},
      {"names without regard to case, unknown names ignored", {"gone=0;5", "qty=0;11;"}, "QTY:11:0.0 CODE:10 NAME:20 AMT:10:"},
      {"the saved order rebuilt in file order", {"AMT=0;10;", "QTY=1;10;", "NAME=2;20", "CODE=3;10"},
       "AMT:10: QTY:10:0.0 NAME:20 CODE:10"},
      {"a bad entry does not stop the next", {"CODE=;", "NAME=0;8"}, "NAME:8 CODE:10 QTY:10:0.0 AMT:10:"},
  };
  // Each case writes a fresh file holding just its own lines and reads it into a newly designed
  // Layout, so no case sees another's result.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The section name has to match the data set name that Layout gives it.
    std::string text = "[cdsMain]\r\n";
    for (const char* line : c.lines) text += std::string(line) + "\r\n";
    folder.Write("R.ugs", text);
    Layout layout("cdsMain");
    // Entries apply one at a time: a position outside 0..3 is ignored while the width still
    // applies; a text field takes no format; names match regardless of case; a bad entry is
    // skipped without stopping the rest.
    ReadGridView(file, layout.cds, -1);
    EXPECT_EQ(layout.Shape(), c.shape);
  }
}

TEST(GridView, SectionsOfDetailDataSetsCarryTheIndex) {
  struct Case {
    const char* name;
    int index;
    const char* section;
  } cases[] = {
      {"cdsBody1", 2, "cdsBody1_2"}, {"cdsBody1", -1, "cdsBody1"}, {"CDSBODY2", 0, "CDSBODY2_0"},
      {"cdsMain", 2, "cdsMain"},
  };
  for (const Case& c : cases) {
    Layout layout(c.name);
    // cdsBody1 and CDSBODY2 take "_index" when the index is 0 or more; cdsMain takes no suffix
    // even with index 2, and -1 adds none.
    EXPECT_EQ(GridViewSection(layout.cds, c.index), AnsiString(c.section)) << c.name << " " << c.index;
  }
}

// The layout folder of the client configuration: the user's file wins over
// the shared one once saved; without the key the client folder's c_Data.
TEST(GridView, TheUsersFileWinsOverTheSharedOne) {
  TempFolder folder;
  // The registry value gives the client folder, which is where the client configuration file is
  // looked for.
  folder.WriteRegistry("[Software\\KVT\\Corvane]\nClientPath=" + folder.Path() + "/client/\n");
  const std::string server = "[Server Information]\r\nComputerName=127.0.0.1\r\nServerPort=211\r\n";
  folder.Write("client/CorvaneC.ini", server + "[Client Components]\r\nGridViewDataPath=" + folder.Path() + "/layouts\r\n");
  // The folder comes from GridViewDataPath in the client file and is returned with a backslash
  // appended.
  EXPECT_EQ(GridViewDataPath(), AnsiString::FromUtf8(folder.Path() + "/layouts\\"));
  folder.Write("layouts/VORN21C.ugs", "[cdsMain]\r\nNAME=0;30\r\n");

  Layout shared("cdsMain");
  // clerk has no file of their own yet, so the shared layouts/VORN21C.ugs applies and NAME becomes
  // 30 wide at index 0.
  LoadGridView("clerk", "VORN21C", shared.cds, -1);
  EXPECT_EQ(shared.Shape(), "NAME:30 CODE:10 QTY:10:0.0 AMT:10:") << "no file of the user: the shared one";

  Layout mine("cdsMain");
  mine.cds.FieldByName("AMT").SetIndex(0);
  // Saving goes into a subfolder named after the user, which is created when needed.
  SaveGridView("clerk", "VORN21C", mine.cds, -1);
  EXPECT_TRUE(FileExists(AnsiString::FromUtf8(folder.Path() + "/layouts/clerk/VORN21C.ugs")));
  Layout again("cdsMain");
  // The user's file is now read in preference to the shared one, which still holds NAME=0;30.
  LoadGridView("clerk", "VORN21C", again.cds, -1);
  EXPECT_EQ(again.Shape(), "AMT:10: CODE:10 NAME:20 QTY:10:0.0");

  Layout unnamed("");
  // With no data set name there is no section to write, so the user's folder is not even created.
  SaveGridView("nobody", "VORN21C", unnamed.cds, -1);
  EXPECT_FALSE(DirectoryExists(AnsiString::FromUtf8(folder.Path() + "/layouts/nobody"))) << "a data set without a name";

  // Without GridViewDataPath the layout folder falls back to c_Data under the client folder.
  folder.Write("client/CorvaneC.ini", server);
  EXPECT_EQ(GridViewDataPath(), AnsiString::FromUtf8(folder.Path() + "/client/c_Data\\"));
  // An empty user name saves straight into the layout folder, with no user subfolder.
  SaveGridView("", "VORN21C", mine.cds, -1);
  EXPECT_TRUE(FileExists(AnsiString::FromUtf8(folder.Path() + "/client/c_Data/VORN21C.ugs"))) << "no user folder";
}

}  // namespace
