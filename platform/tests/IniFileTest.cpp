/*
 * Tests TIniFile reading and writing on files in a temporary folder, then the registry reader and
 * the export-folder path helper. The write tests use one object to write and a second one, built
 * on the same path, to read. Because that reader was made before the deletes and the erase, they
 * also expect reads to see changes made after it was constructed.
 */
#include "platform/core/IniFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/core/Exceptions.h"
#include "platform/core/Installation.h"
#include "platform/core/Registry.h"
#include "testing/TestSupport.h"

namespace platform {
namespace {

using testing::TempFolder;

TEST(IniFile, ReadsSectionsKeysAndValuesWithTheirRules) {
  TempFolder dir;
  dir.Write("a.ini",
            "; comment\r\n[Server Information]\r\n ComputerName = host1;host2; \r\n"
            "ServerPort=abc\r\nbroken line\r\n[codepage]\r\nUICodePage=950\r\n"
            "Fmt=\"  #,##0.00;-#,##0.00 \"\r\n");
  TIniFile ini(AnsiString::FromUtf8(dir.File("a.ini")));
  // Section and key names match in any case. Spaces around a value are trimmed, and a ';' inside
  // the value stays part of it.
  EXPECT_EQ(ini.ReadString("server information", "COMPUTERNAME", "x"), AnsiString("host1;host2;"));
  // A value that is not a number gives the default, just as a missing key does.
  EXPECT_EQ(ini.ReadInteger("Server Information", "ServerPort", 211), 211) << "not a number";
  EXPECT_EQ(ini.ReadInteger("Server Information", "Missing", 211), 211);
  EXPECT_EQ(ini.ReadString("CodePage", "UICodePage", ""), AnsiString("950"));
  // Quotes are removed, but the spaces inside them are kept.
  EXPECT_EQ(ini.ReadString("CodePage", "Fmt", ""), AnsiString("  #,##0.00;-#,##0.00 "));
  TStringList keys;
  ini.ReadSection("Server Information", keys);
  // "broken line" has no '=' and is not listed as a key.
  EXPECT_EQ(keys.Text(), AnsiString("ComputerName\r\nServerPort\r\n"));
}

TEST(IniFile, WritesRoundTripAndAreSeenByTheNextReader) {
  TempFolder dir;
  TIniFile ini(AnsiString::FromUtf8(dir.File("sub/u.ini")));
  // Writing does not create a missing folder; it throws instead.
  EXPECT_THROW(ini.WriteString("S", "k", "v"), EIniFileException) << "the folder is missing";
  TIniFile ok(AnsiString::FromUtf8(dir.File("u.ini")));
  ok.WriteString("VoucherFormatDef", "PRT01_A$EQUAL$B", "  lead;trail  ");
  ok.WriteString("VoucherFormatDef", "second", "2");
  // "second" and "SECOND" in the same section are one key, so the section keeps two entries and
  // the last value, "3".
  ok.WriteString("voucherformatdef", "SECOND", "3");
  TIniFile reader(AnsiString::FromUtf8(dir.File("u.ini")));
  EXPECT_EQ(reader.ReadString("VoucherFormatDef", "prt01_a$equal$b", ""), AnsiString("  lead;trail  "));
  TStringList values;
  reader.ReadSectionValues("VoucherFormatDef", values);
  EXPECT_EQ(values.Count(), 2);
  EXPECT_EQ(values.Values("second"), AnsiString("3"));
  ok.DeleteKey("VoucherFormatDef", "SECOND");
  EXPECT_FALSE(reader.ValueExists("VoucherFormatDef", "second"));
  // A CR/LF in a value or an '=' in a key is refused with an exception, and nothing is written;
  // the next check confirms no "Injected" key appeared.
  EXPECT_THROW(ok.WriteString("VoucherFormatDef", "k", "a\r\nInjected=1"), EIniFileException);
  EXPECT_THROW(ok.WriteString("VoucherFormatDef", "a=b", "v"), EIniFileException);
  EXPECT_FALSE(reader.ValueExists("VoucherFormatDef", "Injected"));
  ok.EraseSection("VoucherFormatDef");
  EXPECT_FALSE(reader.SectionExists("VoucherFormatDef"));
}

TEST(Registry, ReadsMachineValuesFromTheStandInFile) {
  TempFolder dir;
  TRegistry missing;
  // No registry entries have been written yet, so the key cannot be opened.
  EXPECT_FALSE(missing.OpenKeyReadOnly("Software\\KVT\\Corvane")) << "no registry file";
  dir.WriteRegistry(reinterpret_cast<const char*>(
      u8"[HKEY_LOCAL_MACHINE\\Software\\KVT\\Corvane]\nClientPath=/opt/客户\n"
      u8"[Classes]\nMarnoSrv.Class1=/x/MarnoSrv.so\n"));
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\KVT\\Corvane"));
  // Value names match in any case.
  EXPECT_EQ(reg.ReadString("clientpath"), testing::A(u8"/opt/客户"));
  EXPECT_FALSE(reg.ValueExists("ServerPath"));
  // Class names in the [Classes] section also match in any case.
  EXPECT_EQ(RegisteredClassLibrary("marnosrv.class1"), "/x/MarnoSrv.so");
}

TEST(Installation, UserExportFolderLiesBelowTheProfile) {
  // "c_data\U\" is added with backslashes, and a separator is inserted when the profile path has
  // no trailing one, even for a path written with '/'.
  EXPECT_EQ(UserExportFolder("D:\\kv\\Profile\\", "U"), "D:\\kv\\Profile\\c_data\\U\\");
  EXPECT_EQ(UserExportFolder("/srv/profile", "U"), "/srv/profile\\c_data\\U\\");
}

}  // namespace
}  // namespace platform
