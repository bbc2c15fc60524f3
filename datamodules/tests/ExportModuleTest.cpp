// The data modules' exports on in-memory data sets: the value each field
// type becomes, the decimals and combo texts, the header keys with detail
// rows and their row limit, and every failure the user is told about;
// the files read back by xlrd.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "datamodules/DoubleCD.h"
#include "export/OLEExcel.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/DateTime.h"
#include "platform/core/SpreadsheetApplication.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSetField.h"
#include "platform/data/Field.h"
#include "platform/data/LocalProvider.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Dialogs.h"
#include "testing/DataTestSupport.h"
#include "testing/DocumentModules.h"
#include "testing/TestSupport.h"
#include "testing/XlsReadBack.h"

namespace kv {
namespace {

using namespace platform;
using platform::testing::Meta;
using platform::testing::Row;
using platform::testing::TempFolder;

// Turns a u8 literal into a plain char string, so that expected texts can be compared with the
// std::string that ToUtf8 returns.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// Records what the status window was told.
class TProgressLog : public TExportProgress {
 public:
  explicit TProgressLog(std::vector<std::string>& log) : log_(log) {}
  void ShowProgress(const AnsiString& title, int minimum, int maximum) override {
    log_.push_back("show " + title.ToUtf8() + " " + std::to_string(minimum) + " " + std::to_string(maximum));
  }
  void SetMaximum(int maximum) override { log_.push_back("max " + std::to_string(maximum)); }
  void StepProgress() override { ++steps; }
  void CloseProgress() override { log_.push_back("close " + std::to_string(steps)); }
  int steps = 0;

 private:
  std::vector<std::string>& log_;
};

// The test site gives the data module a logging progress window and a map-list combo box for the
// CODE field only; every other field gets no combo.
class TExportSite : public kv::testing::TDocumentSite {
 public:
  explicit TExportSite(TComponent* owner) : TDocumentSite(owner), combo(new TDBComboBox(this)) {}
  TDBComboBox* combo;
  std::vector<std::string> progress;
  // Each progress window made by the export appends to the same vector, so one test sees all its
  // lines in order.
  std::unique_ptr<TExportProgress> SiteCreateProgress() override { return std::make_unique<TProgressLog>(progress); }
  TDBComboBox* SiteFieldCombo(const AnsiString& fieldName) const override {
    return fieldName == "CODE" ? combo : nullptr;
  }
};

// HIDDEN is made invisible in SetUp, so only the first six fields reach the sheet.
std::vector<FieldMeta> SlipFields() {
  return {Meta("CODE", ftString, 10), Meta("NAME", ftString, 20), Meta("FIX", ftFixedChar, 4),
          Meta("QTY", ftInteger),     Meta("AMT", ftFloat),        Meta("FLAG", ftBoolean),
          Meta("HIDDEN", ftString, 4)};
}

// Variant() and "" cells check that a field without a value gives an empty cell: the null QTY of
// row 2, the null AMT and FLAG of row 3, and the empty CODE of row 5.
std::vector<DataRow> SlipRows() {
  return {Row({"1", "甲", "AB", 7, 1234.5, true, "h"}), Row({"10", "乙", "CD", Variant(), -2.25, false, "h"}),
          Row({"Y", "丙", "EF", 0, Variant(), Variant(), "h"}), Row({"X1", "丁", "GH", 3, 0.5, true, "h"}),
          Row({"", "戊", "IJ", 4, 1.0, true, "h"})};
}

class ExportModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The registry's ClientPath points into the temporary folder, and the tests look for exported
    // files under client/c_data/U there; U matches the UserID set below.
    folder_.WriteRegistry("[Software\\KVT\\Corvane]\nClientPath=" + folder_.Path() + "/client\n");
    std::filesystem::create_directories(folder_.File("client"));
    site_ = std::make_unique<TExportSite>(nullptr);
    // Items follow the form "shown text, tab, stored value", and SetMapList(true) maps stored
    // values to the shown text; the tests expect stored 1 to show 一 even though 10 also begins
    // with 1.
    site_->combo->Items()->Add("Y:已审核\tY");
    site_->combo->Items()->Add("十\t10");
    site_->combo->Items()->Add("一\t1");
    site_->combo->SetMapList(true);
    brokers_ = std::make_unique<TBrokers>(nullptr);
    // ProgramCode becomes both the prefix of each file name ("VORN21_…") and the sheet name.
    brokers_->ProgramCode = "VORN21";
    brokers_->UserID = "U";
    dm_ = CreateDataModule<TdmDouble>(site_.get());
    dm_->Brokers = brokers_.get();
    provider_.AddProvider("pvdSlip", SlipFields(), SlipRows());
    slips_.SetRemoteServer(&provider_);
    slips_.SetProviderName("pvdSlip");
    slips_.SetPacketRecords(2);  // the export fetches the rest
    slips_.Open();
    slips_.FieldByName("HIDDEN").SetVisible(false);
    slips_.FieldByName("CODE").SetDisplayLabel("代码");
  }
  void TearDown() override { dm_->Free(); }

  // The tests expect exports in this folder; it is built from the same client path and the user U.
  std::string ExportFolder() const { return folder_.File("client/c_data/U"); }
  // Folders where the next seconds' export files would go, so that no
  // file of those names can be made.
  void BlockFileNames() const {
    // Offset s is in days, so s / 86400.0 is s seconds; for example, s = 1 blocks the name stamped
    // one second after now. This covers 30 seconds of possible export names.
    const TDateTime now = Now();
    for (int s = 0; s < 30; ++s)
      std::filesystem::create_directories(
          ExportFolder() + "/VORN21_" +
          FormatDateTime("yyyymmddhhnnss", now + s / 86400.0).ToUtf8() + ".xls");
  }
  // The one file in the export folder ("" when there is none).
  std::string ExportedFile() const {
    if (!std::filesystem::exists(ExportFolder())) return "";
    std::string found;
    for (const auto& entry : std::filesystem::directory_iterator(ExportFolder())) {
      // A second entry fails the test but the loop goes on, so the path returned is the last one
      // listed.
      EXPECT_TRUE(found.empty()) << "a second file " << entry.path();
      found = entry.path().string();
    }
    return found;
  }

  TempFolder folder_;
  std::unique_ptr<TExportSite> site_;
  std::unique_ptr<TBrokers> brokers_;
  TdmDouble* dm_ = nullptr;
  TLocalProvider provider_;
  TClientDataSet slips_{nullptr};
};

TEST_F(ExportModuleTest, WithoutFormatsEveryTypeBecomesItsCell) {
  ScopedDialogScript script([](const AnsiString& f) { ADD_FAILURE() << f.ToUtf8(); });
  // The only dialog expected is the question asked after a successful export; answering No keeps
  // the file closed.
  script.Answer("No");
  slips_.Next();  // the position is restored afterwards
  const TDateTime before = Now();
  ASSERT_TRUE(dm_->ExportToXlsFile(&slips_, nullptr));
  // The export walks the whole data set, yet the test expects the current record (2 after Next) to
  // be restored.
  EXPECT_EQ(slips_.RecNo(), 2);
  ASSERT_EQ(script.Shown().size(), 1u);
  const std::string path = ExportedFile();
  const std::string name = std::filesystem::path(path).filename().string();
  // The message is built from the export folder, the file name and fixed text, with \r as the line
  // separator.
  EXPECT_EQ(script.Shown()[0].Text.ToUtf8(), U8(u8"\u8F6C\u51FA\u6587\u6863: \r") + dm_->ExportFolderPath().ToUtf8() +
                                                  name + U8(u8"\r\r\u662F\u5426\u6253\u5F00\u6587\u6863?"));
  // The name must be the prefix, 14 timestamp digits and ".xls": 7 + 14 + 4 = 25 characters.
  ASSERT_EQ(name.size(), std::string("VORN21_20011205140509.xls").size()) << name;
  EXPECT_EQ(name.substr(0, 7), "VORN21_");
  // The timestamp is compared as text, which works because yyyymmddhhnnss sorts in time order.
  EXPECT_GE(name.substr(7, 14), FormatDateTime("yyyymmddhhnnss", before).ToUtf8());
  // The window first opens with a maximum of 2, the number of records fetched so far given two
  // records per packet.
  EXPECT_EQ(site_->progress.front(), U8(u8"show \u67E5\u8BE2\u7ED3\u679C\u8F6C Excel \u6587\u4EF6\u8FDB\u5EA6 0 2"));
  EXPECT_EQ(site_->progress[1], "max 5") << "the gauge's maximum once every packet is fetched";
  EXPECT_EQ(site_->progress.back(), "close 5");

  auto read = platform::testing::ReadWithXlrd(path);
  CORVANE_REQUIRE_XLS_READER(read);
  // Six rows are expected: one label row plus the five records.
  EXPECT_EQ(read.sheet.rows, 6);
  EXPECT_EQ(read.sheet.columns, 6) << "visible fields only";
  struct Case {
    const char* what;
    int row, column;
    const char* type;
    std::string value;
  };
  const Case cases[] = {
      {"label", 0, 0, "text", U8(u8"\u4EE3\u7801")},
      {"label without a display label", 0, 5, "text", "FLAG"},
      {"stored 1 is the item of 1, not of 10", 1, 0, "text", U8(u8"\u4E00")},
      {"stored 10", 2, 0, "text", U8(u8"\u5341")},
      {"stored Y", 3, 0, "text", U8(u8"Y:\u5DF2\u5BA1\u6838")},
      {"a value no item has", 4, 0, "text", "X1"},
      {"CJK text", 1, 1, "text", U8(u8"\u7532")},
      {"fixed-length text", 1, 2, "text", "AB"},
      {"integer", 1, 3, "number", "7.0"},
      {"integer zero", 3, 3, "number", "0.0"},
      {"float", 1, 4, "number", "1234.5"},
      {"negative float", 2, 4, "number", "-2.25"},
      {"boolean true", 1, 5, "text", "Y"},
      {"boolean false", 2, 5, "text", "N"},
  };
  for (const Case& c : cases) {
    const auto* cell = read.sheet.At(c.row, c.column);
    ASSERT_NE(cell, nullptr) << c.what;
    EXPECT_EQ(cell->type, c.type) << c.what;
    EXPECT_EQ(cell->value, c.value) << c.what;
  }
  // These positions hold the null or empty values from SlipRows; xlrd may report them as missing
  // or as blank.
  for (auto [row, column] : {std::pair{2, 3}, std::pair{3, 4}, std::pair{3, 5}, std::pair{5, 0}}) {
    const auto* cell = read.sheet.At(row, column);
    EXPECT_TRUE(!cell || cell->type == "blank") << "a field without a value stays empty: " << row << "," << column;
  }
}

TEST_F(ExportModuleTest, WithFormatsNumbersKeepTheirDecimalsFormat) {
  // The group key 2 gives AMT two decimals, which the test expects as the "#,##0.00_ " format.
  dm_->DecimalGroups.Add("2=AMT");
  ScopedDialogScript script([](const AnsiString& f) { ADD_FAILURE() << f.ToUtf8(); });
  script.Answer("No");
  ASSERT_TRUE(dm_->ExportToExcel(&slips_, nullptr, true));
  // Answering No to the open question must also disconnect the spreadsheet application.
  EXPECT_FALSE(dm_->OLEExcel1->Connected()) << "No lets the workbook go";
  auto read = platform::testing::ReadWithXlrd(ExportedFile());
  CORVANE_REQUIRE_XLS_READER(read);
  EXPECT_EQ(read.sheet.name, "VORN21");
  struct Case {
    const char* what;
    int row, column;
    const char* type;
    std::string value, format;
    int colour;
  };
  const Case cases[] = {
      {"label as text", 0, 0, "text", U8(u8"\u4EE3\u7801"), "@", 0x7FFF},
      {"combo text as text", 1, 0, "text", U8(u8"\u4E00"), "@", 0x7FFF},
      {"fixed text", 1, 2, "text", "AB", "@", 0x7FFF},
      {"integer", 1, 3, "number", "7.0", "0_ ", 0x7FFF},
      {"money of group 2", 1, 4, "number", "1234.5", "#,##0.00_ ", 0x7FFF},
      {"negative money", 2, 4, "number", "-2.25", "#,##0.00_ ", 0x7FFF},
      {"boolean", 2, 5, "text", "N", "@", 0x7FFF},
  };
  for (const Case& c : cases) {
    const auto* cell = read.sheet.At(c.row, c.column);
    ASSERT_NE(cell, nullptr) << c.what;
    EXPECT_EQ(cell->type, c.type) << c.what;
    EXPECT_EQ(cell->value, c.value) << c.what;
    EXPECT_EQ(cell->format, c.format) << c.what;
    EXPECT_EQ(cell->colour, c.colour) << c.what;
  }
}

TEST_F(ExportModuleTest, APercentFieldAndUntypedNumbersGoAsText) {
  AnsiString percent;
  // Takes the edit mask that marks a field as a percent; with this mask on AMT, the formatted
  // export writes the shown text instead of a number.
  dm_->PercentFieldEditMask(percent);
  slips_.FieldByName("AMT").SetEditMask(percent);
  ScopedDialogScript script([](const AnsiString& f) { ADD_FAILURE() << f.ToUtf8(); });
  // Two answers are given, one for the open question of each export.
  script.Answer("No").Answer("No");
  ASSERT_TRUE(dm_->ExportToExcel(&slips_, nullptr, true));
  auto typed = platform::testing::ReadWithXlrd(ExportedFile());
  CORVANE_REQUIRE_XLS_READER(typed);
  slips_.First();
  EXPECT_EQ(typed.sheet.At(1, 4)->type, "text") << "a percent is written as it is shown";
  EXPECT_EQ(typed.sheet.At(1, 4)->value, slips_.FieldByName("AMT").DisplayText().ToUtf8());
  // The first file is removed so that ExportedFile finds only the plain export's file.
  std::filesystem::remove(ExportedFile());
  slips_.FieldByName("AMT").SetEditMask("");
  ASSERT_TRUE(dm_->ExportToExcelPlain(&slips_, nullptr));
  auto plain = platform::testing::ReadWithXlrd(ExportedFile());
  CORVANE_REQUIRE_XLS_READER(plain);
  // The plain export writes the integer 7 as the text "7", where the formatted exports give the
  // number 7.0.
  EXPECT_EQ(plain.sheet.At(1, 3)->type, "text") << "the plain export writes numbers as their text";
  EXPECT_EQ(plain.sheet.At(1, 3)->value, "7");
}

TEST_F(ExportModuleTest, DecimalsOfTheFirstGroupThatListsTheField) {
  // AMT appears only in the first group, so the expected result is 3.
  dm_->DecimalGroups.Add("3=PRICE,AMT");
  dm_->DecimalGroups.Add("1=QTY");
  TDecimalsObject tax(5);  // the list does not own its objects
  // The object's 5 is expected to win over the 2 in the key, as the TAX case shows.
  dm_->DecimalGroups.AddObject("2=TAX", &tax);
  struct Case {
    const char* field;
    int decimals;
  };
  // AM is a prefix of AMT but must not match, and NONE is in no group; both fall back to the
  // default of 7.
  for (const Case& c : {Case{"QTY", 1}, Case{"AMT", 3}, Case{"TAX", 5}, Case{"AM", 7}, Case{"NONE", 7}})
    EXPECT_EQ(dm_->DecimalsOfField(c.field, 7), c.decimals) << c.field;
}

TEST_F(ExportModuleTest, AnEmptyDataSetExportsNothing) {
  ScopedDialogScript script([](const AnsiString& f) { ADD_FAILURE() << f.ToUtf8(); });
  provider_.AddProvider("pvdEmpty", SlipFields(), {});
  TClientDataSet empty(nullptr);
  empty.SetRemoteServer(&provider_);
  empty.SetProviderName("pvdEmpty");
  empty.Open();
  TClientDataSet closed(nullptr);
  // An opened empty data set and one that was never opened are both expected to succeed with no
  // dialog, no folder and no workbook.
  for (TDataSet* ds : {static_cast<TDataSet*>(&empty), static_cast<TDataSet*>(&closed)}) {
    EXPECT_TRUE(dm_->ExportToXlsFile(ds, nullptr));
    EXPECT_TRUE(dm_->ExportToExcel(ds, nullptr, true));
  }
  EXPECT_TRUE(script.Shown().empty());
  EXPECT_FALSE(std::filesystem::exists(folder_.File("client/c_data")));
  EXPECT_FALSE(dm_->OLEExcel1->Connected());
}

// Every failure is told, answers false, releases the workbook and leaves
// no file.
TEST_F(ExportModuleTest, EveryFailureIsToldAndLeavesNothing) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    bool withFormats;
    // The placeholders let the expected texts ignore the temporary folder and the timestamped file
    // name.
    std::string message;  // UTF-8; "<folder>" and "<path>" stand for the export folder and file
  };
  const std::string folder = "<folder>";
  const Case cases[] = {
      {"no spreadsheet program", [] { UnregisterAutoClass("Excel.Application"); }, true,
       U8(u8"\u521B\u5EFA\u65B0\u7684 EXCEL \u6587\u4EF6")},
      {"the folder cannot be made (formats)",
       [this] { folder_.Write("client/c_data", "a file where the folder should be"); }, true,
       U8(u8"\u521B\u5EFA\u76EE\u5F55<folder>\u5931\u8D25!")},
      {"the folder cannot be made (plain)",
       [this] { folder_.Write("client/c_data", "a file where the folder should be"); }, false,
       U8(u8"\u521B\u5EFA\u76EE\u5F55\uFF1A<folder> \u5931\u8D25!")},
      {"the workbook cannot be saved", [this] { BlockFileNames(); }, true,
       U8(u8"\u4FDD\u5B58\u4E3A----> <path> \u5931\u8D25!")},
      {"the file cannot be created", [this] { BlockFileNames(); }, false, "create file: <path>  failed!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with no export folder, so one case's blocking file or folders cannot affect
    // the next.
    std::filesystem::remove_all(folder_.File("client/c_data"));
    c.arrange();
    ScopedDialogScript script([](const AnsiString& f) { ADD_FAILURE() << f.ToUtf8(); });
    script.Answer("OK");
    const bool result = c.withFormats ? dm_->ExportToExcel(&slips_, nullptr, true) : dm_->ExportToXlsFile(&slips_, nullptr);
    EXPECT_FALSE(result);
    EXPECT_FALSE(dm_->OLEExcel1->Connected());
    ASSERT_EQ(script.Shown().size(), 1u);
    std::string shown = script.Shown()[0].Text.ToUtf8();
    const std::string folderText = dm_->ExportFolderPath().ToUtf8();
    // The folder is replaced only when the expected message mentions <folder>; otherwise the path
    // replacement below handles it.
    if (auto at = shown.find(folderText); at != std::string::npos && c.message.find("<folder>") != std::string::npos)
      shown.replace(at, folderText.size(), "<folder>");
    // The 25 characters replaced after the folder are "VORN21_", 14 digits and ".xls".
    if (auto at = shown.find(folderText + "VORN21_"); at != std::string::npos)
      shown.replace(at, folderText.size() + 25, "<path>");
    EXPECT_EQ(shown, c.message);
    // Folders left by BlockFileNames are allowed; only a file left behind fails the test.
    if (std::filesystem::is_directory(ExportFolder()))
      for (const auto& entry : std::filesystem::directory_iterator(ExportFolder()))
        EXPECT_TRUE(entry.is_directory()) << "no file may be left: " << entry.path();
    // Registering the class again at the end of each loop pass undoes the first case's removal, so
    // later cases and tests have a spreadsheet application.
    RegisterAutoClass("Excel.Application", [] { return std::make_shared<SpreadsheetApplication>(); });
  }
}

// Header keys with every detail row; past 65535 rows one warning and the
// first 65535 rows.
TEST_F(ExportModuleTest, DetailRowsStopAtTheSheetsLimitWithOneWarning) {
  std::vector<DataRow> headers;
  std::vector<DataRow> many;
  // 69990 details here plus 10 under the second header give the 70000 that the warning must
  // report.
  for (int i = 1; i <= 69990; ++i) many.push_back(platform::testing::Detail(1, "0001", "bolt"));
  headers.push_back(platform::testing::Header(1, "alpha", std::move(many)));
  std::vector<DataRow> few;
  for (int i = 1; i <= 10; ++i) few.push_back(platform::testing::Detail(2, "0002", "nut"));
  headers.push_back(platform::testing::Header(2, "beta", std::move(few)));
  provider_.AddProvider("pvdMain", platform::testing::HeaderFields(), std::move(headers));
  TClientDataSet header(nullptr), detail(nullptr);
  header.SetRemoteServer(&provider_);
  header.SetProviderName("pvdMain");
  header.Open();
  // The detail data set reads the header's nested qryBody field, so it is expected to follow the
  // current header record.
  detail.SetDataSetField(static_cast<TDataSetField*>(&header.FieldByName("qryBody")));
  detail.Open();
  // MainKeyFields puts the header's ID column before the detail columns; this is why row 0 shows
  // ID twice.
  dm_->MainKeyFields = "ID";

  ScopedDialogScript script([](const AnsiString& f) { ADD_FAILURE() << f.ToUtf8(); });
  // The first answer closes the row-limit warning; the second declines to open the file.
  script.Answer("OK").Answer("No");
  ASSERT_TRUE(dm_->ExportDetailToXlsFile(&header, &detail, true, nullptr));
  ASSERT_EQ(script.Shown().size(), 2u);
  EXPECT_EQ(script.Shown()[0].Text.ToUtf8(),
            U8(u8"\u8BB0\u5F55\u6570\u8D85\u51FA65535\u6761(\u5171\uFF1A70000\u6761),"
               u8"\u7CFB\u7EDF\u5C06\u53EA\u8F93\u51FA\u524D65535\u6761\u8BB0\u5F55\uFF01"));
  // The progress maximum is capped at 65535 rather than the 70000 details.
  EXPECT_EQ(site_->progress[1], "max 65535");
  auto read = platform::testing::ReadWithXlrd(ExportedFile());
  CORVANE_REQUIRE_XLS_READER(read);
  // 65536 rows are expected: one label row plus 65535 detail rows.
  ASSERT_EQ(read.sheet.rows, 65536);
  EXPECT_EQ(read.sheet.At(0, 0)->value, "ID") << "the header key first";
  EXPECT_EQ(read.sheet.At(0, 1)->value, "ID");
  EXPECT_EQ(read.sheet.At(0, 3)->value, "ITEM");
  EXPECT_EQ(read.sheet.At(1, 0)->type, "text") << "header keys as their text";
  EXPECT_EQ(read.sheet.At(1, 0)->value, "1");
  // The last sheet row still belongs to header 1, because its 69990 details alone exceed the
  // limit.
  EXPECT_EQ(read.sheet.At(65535, 3)->value, "bolt");
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// More records than a sheet holds: both exports of a data set write the
// first 65535 and say so.
TEST_F(ExportModuleTest, ASheetsWorthOfRecordsMoreIsAnnounced) {
  std::vector<DataRow> rows;
  // Records hold N = 0 to 65536, two more than the limit.
  for (int i = 0; i < 65537; ++i) rows.push_back(Row({i}));
  provider_.AddProvider("pvdMany", {Meta("N", ftInteger)}, std::move(rows));
  TClientDataSet many(nullptr);
  many.SetRemoteServer(&provider_);
  many.SetProviderName("pvdMany");
  many.Open();
  const std::string warning = U8(u8"\u8BB0\u5F55\u6570\u8D85\u51FA65535\u6761(\u5171\uFF1A65537\u6761),"
                                 u8"\u7CFB\u7EDF\u5C06\u53EA\u8F93\u51FA\u524D65535\u6761\u8BB0\u5F55\uFF01");
  for (bool withFormats : {false, true}) {
    SCOPED_TRACE(withFormats ? "with formats" : "without formats");
    std::filesystem::remove_all(folder_.File("client/c_data"));
    ScopedDialogScript script([](const AnsiString& f) { ADD_FAILURE() << f.ToUtf8(); });
    script.Answer("OK").Answer("No");
    // Both the plain and the formatted export must show the same warning and stop at the same
    // limit.
    ASSERT_TRUE(withFormats ? dm_->ExportToExcel(&many, nullptr, true) : dm_->ExportToXlsFile(&many, nullptr));
    ASSERT_EQ(script.Shown().size(), 2u);
    EXPECT_EQ(script.Shown()[0].Text.ToUtf8(), warning);
    auto read = platform::testing::ReadWithXlrd(ExportedFile());
    CORVANE_REQUIRE_XLS_READER(read);
    ASSERT_EQ(read.sheet.rows, 65536);
    // Sheet row r holds record r - 1, so the last row, 65535, holds N = 65534, written as a
    // number.
    EXPECT_EQ(read.sheet.At(65535, 0)->value, "65534.0");
  }
}

}  // namespace
}  // namespace kv
