/*
 * Tests TCodeConverter. The converter picks an interface mode and a database mode from the system
 * code page and the installation's UICodePage and DBCodePage settings. It loads the GB/BIG5
 * library only when one of those modes needs it, and converts strings, variants and whole forms
 * between the two encodings. Each test first pins the system code page with ScopedCodePage, then
 * writes the client configuration through the Installation fixture, and only then builds the
 * converter, whose modes and library it checks. The last two tests call the library directly
 * through TTranslator.
 */
#include "lang/CodeConverter.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "LangTestSupport.h"
#include "language/LanguageTable.h"
#include "platform/data/StringField.h"
#include "platform/ui/Application.h"
#include "platform/ui/DataModule.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ListView.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

namespace kv {
namespace {

using platform::AnsiString;
using platform::ScopedCodePage;
using platform::Variant;
using testing::Big5;
using testing::Gb;

class CodeConverterTest : public ::testing::Test {
 protected:
  // Resets the global application object after each test, so one test's changes to it cannot reach
  // the next.
  void TearDown() override { platform::Application().Reset(); }
  // Each test gets its own temporary installation. CodePages rewrites the client's CorvaneC.ini,
  // so a test can change the configured code pages before building another converter.
  testing::Installation inst;
};

TEST_F(CodeConverterTest, ModesFollowTheSystemInterfaceAndDatabaseCodePages) {
  struct Case {
    const char* name;
    unsigned system;
    const char* ui;  // "" keeps the default (the system's)
    const char* db;
    // SysCodePage reports the system code page as text; the last row shows that 1252 is reported
    // as "437".
    const char* sysText;
    // Expected UIMode and DBMode. In these rows the library is loaded exactly when one of the two
    // is nonzero, and a simplified-only configuration gives 0 for both.
    int uiMode;
    int dbMode;
    bool library;
  } cases[] = {
      {"simplified everywhere", 936, "936", "936", "936", 0, 0, false},
      {"defaults on a simplified system", 936, "", "", "936", 0, 0, false},
      {"traditional interface, GB database", 936, "950", "936", "936", 2, 2, true},
      {"traditional everywhere", 950, "950", "950", "950", 2, 0, true},
      {"simplified interface on a traditional system", 950, "936", "936", "950", 4, 0, true},
      {"simplified interface, BIG5 database", 936, "936", "950", "936", 0, 1, true},
      {"other system code pages count as 437", 1252, "", "", "437", 0, 0, false},
  };
  // Every row writes its configuration before constructing the converter. The row's ScopedCodePage
  // restores the system code page when the iteration ends.
  for (const Case& c : cases) {
    ScopedCodePage system(c.system);
    inst.CodePages(c.ui, c.db);
    // No form is attached; the modes and the library checked here are fixed by the code pages
    // alone.
    TCodeConverter converter(nullptr);
    EXPECT_EQ(converter.SysCodePage(), AnsiString(c.sysText)) << c.name;
    EXPECT_EQ(converter.UIMode(), c.uiMode) << c.name;
    EXPECT_EQ(converter.DBMode(), c.dbMode) << c.name;
    // A null Translator() means no conversion library was loaded for this configuration.
    EXPECT_EQ(converter.Translator() != nullptr, c.library) << c.name;
  }
}

// With 936 for the system, the interface and the database, every conversion is the identity, and
// ConvertForm leaves even the label font's charset as it was created.
TEST_F(CodeConverterTest, SimplifiedEverywhereChangesNothing) {
  ScopedCodePage system(936);
  inst.CodePages("936", "936");
  platform::TComponent owner(nullptr);
  auto* form = platform::CreateForm<platform::TForm>(&owner);
  form->SetCaption("审核单据");
  auto* label = new platform::TLabel(form);
  label->SetName("lblTitle");
  label->SetCaption("员工");
  TCodeConverter converter(form);

  const AnsiString text = "审核";
  EXPECT_EQ(converter.ToUI(text), text);
  EXPECT_EQ(converter.FromUI(text), text);
  EXPECT_EQ(converter.FromDB(text), text);
  EXPECT_EQ(converter.ToDB(Variant(text)), Variant(text));
  converter.ConvertForm(*form, true);
  EXPECT_EQ(form->Caption(), AnsiString("审核单据"));
  EXPECT_EQ(label->Caption(), AnsiString("员工"));
  // DEFAULT_CHARSET shows the font was not touched, unlike the BIG5 interface, where it becomes
  // CHINESEBIG5_CHARSET.
  EXPECT_EQ(label->Font()->Charset(), platform::DEFAULT_CHARSET);
}

// BIG5 interface and GB database: ToUI and FromDB convert GB to BIG5, FromUI and ToDB convert BIG5
// to GB, and the direct GBtoBIG5 and BIG5toGB calls must give the same bytes.
TEST_F(CodeConverterTest, TraditionalInterfaceConvertsValuesBothWays) {
  ScopedCodePage system(936);
  inst.CodePages("950", "936");
  TCodeConverter converter(nullptr);

  // The Taiwan forms: 审核 stays the word a traditional reader expects.
  struct Case {
    const char* name;
    AnsiString gb;
    AnsiString big5;
  } cases[] = {
      {"审核", Gb(u8"审核"), Big5(u8"審核")},
      {"mixed with ASCII", Gb(u8"员工 A01 资料"), Big5(u8"員工 A01 資料")},
      {"ASCII only", AnsiString("TE001"), AnsiString("TE001")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(converter.ToUI(c.gb), c.big5) << c.name;
    EXPECT_EQ(converter.FromDB(Variant(c.gb)), Variant(c.big5)) << c.name;
    EXPECT_EQ(converter.FromUI(c.big5), c.gb) << c.name;
    EXPECT_EQ(converter.ToDB(Variant(c.big5)), Variant(c.gb)) << c.name;
    EXPECT_EQ(converter.GBtoBIG5(c.gb), c.big5) << c.name;
    EXPECT_EQ(converter.BIG5toGB(c.big5), c.gb) << c.name;
  }
  // An empty string comes back empty from the interface conversion.
  EXPECT_EQ(converter.ToUI(AnsiString()), AnsiString());
}

// GB interface over a BIG5 database: only the database direction converts, so ToUI returns GB text
// unchanged while FromDB and ToDB switch encodings.
TEST_F(CodeConverterTest, BIG5DatabaseUnderASimplifiedInterfaceIsConvertedBothWays) {
  ScopedCodePage system(936);
  inst.CodePages("936", "950");
  TCodeConverter converter(nullptr);
  ASSERT_EQ(converter.UIMode(), 0);
  EXPECT_EQ(converter.FromDB(Big5(u8"審核資料")), Gb(u8"审核资料"));
  EXPECT_EQ(converter.ToDB(Variant(Gb(u8"员工"))), Variant(Big5(u8"員工")));
  EXPECT_EQ(converter.ToUI(Gb(u8"员工")), Gb(u8"员工"));
}

// Conversion walks variant arrays element by element, including arrays nested inside arrays, and
// changes only strings. Numbers, Null and Empty come back with their own type.
TEST_F(CodeConverterTest, ValuesOtherThanTextKeepTheirKind) {
  ScopedCodePage system(936);
  inst.CodePages("950", "936");
  TCodeConverter converter(nullptr);

  // A two-dimensional variant array with bounds 0..1 in both dimensions, holding a mix of strings,
  // an integer and Null.
  Variant grid = platform::VarArrayCreate({0, 1, 0, 1}, platform::varVariant);
  grid.PutElement({0, 0}, Variant(Gb(u8"员工")));
  grid.PutElement({1, 0}, Variant(12));
  grid.PutElement({0, 1}, platform::Null());
  grid.PutElement({1, 1}, Variant(Gb(u8"审核")));
  const Variant converted = converter.ToUI(grid);
  EXPECT_EQ(converted.GetElement({0, 0}), Variant(Big5(u8"員工")));
  EXPECT_EQ(converted.GetElement({1, 0}), Variant(12));
  EXPECT_TRUE(platform::VarIsNull(converted.GetElement({0, 1})));
  EXPECT_EQ(converted.GetElement({1, 1}), Variant(Big5(u8"審核")));

  const Variant nested = platform::VarArrayOf({Variant(Gb(u8"资料")), platform::VarArrayOf({Variant(Gb(u8"员工"))})});
  EXPECT_EQ(converter.ToUI(nested),
            platform::VarArrayOf({Variant(Big5(u8"資料")), platform::VarArrayOf({Variant(Big5(u8"員工"))})}));

  EXPECT_TRUE(platform::VarIsNull(converter.ToUI(platform::Null())));
  EXPECT_TRUE(platform::VarIsEmpty(converter.FromDB(Variant())));
  // A double with many digits: FromDB must return the same value with type varDouble, not a
  // changed or retyped one.
  const Variant amount(1234.5678901234);
  EXPECT_EQ(platform::VarType(converter.FromDB(amount)), platform::varDouble);
  EXPECT_EQ(converter.FromDB(amount), amount);
}

// A form with one of each kind of text the converter handles.
struct SampleForm {
  // Builds under owner a form holding GB text in one component of each kind the converter handles.
  // It adds a label owned by a panel, an owned dialog form and a data module with a field, so
  // tests can check what a conversion reaches and what it skips.
  explicit SampleForm(platform::TComponent* owner) {
    form = platform::CreateForm<platform::TForm>(owner);
    form->SetCaption("人事异动单");
    form->SetHint("说明");
    // Sets each component's name and returns it with its own type. Exclusion lists match
    // components by these names.
    auto add = [this](auto* c, const char* name) {
      c->SetName(name);
      return c;
    };
    label = add(new platform::TLabel(form), "lblEmployee");
    label->SetCaption("员工");
    button = add(new platform::TButton(form), "btnAdd");
    button->SetCaption("新增");
    button->SetHint("新增资料");
    combo = add(new platform::TComboBox(form), "cboKind");
    for (const char* item : {"部门", "职位", "薪资"}) combo->Items()->Add(item);
    // Item 1 is selected so the tests can check that the selection survives the Items being
    // rewritten.
    combo->SetItemIndex(1);
    combo->SetHint("异动项目");
    // Left without a selection (ItemIndex -1) to show how each mode treats a box with nothing
    // chosen.
    emptyCombo = add(new platform::TComboBox(form), "cboEmpty");
    for (const char* item : {"是", "否"}) emptyCombo->Items()->Add(item);
    memo = add(new platform::TMemo(form), "mmoRemark");
    memo->Lines()->Add("备注");
    list = add(new platform::TListBox(form), "lstNames");
    list->Items()->Add("资料");
    status = add(new platform::TStatusBar(form), "sbStatus");
    status->Panels()->Add()->SetText("浏览");
    view = add(new platform::TListView(form), "lvHistory");
    view->Columns()->Add()->SetCaption("日期");
    // A list view row with one sub-item, so both the row caption and its SubItems are covered.
    platform::TListItem* item = view->Items()->Add("审核");
    platform::TStringList sub;
    sub.Add("员工");
    item->SetSubItems(sub);
    menuItem = add(new platform::TMenuItem(form), "miAdd");
    menuItem->SetCaption("新增");
    panel = add(new platform::TPanel(form), "pnlHead");
    nested = add(new platform::TLabel(panel), "lblNested");
    nested->SetCaption("资料");
    dialog = add(new platform::TForm(form), "frmDialog");
    dialog->SetCaption("确认");
    module = add(new platform::TDataModule(form), "dmMain");
    field = add(new platform::TStringField(module), "cdsMainTE001");
    field->SetDisplayLabel("员工");
  }

  platform::TForm* form;
  platform::TLabel* label;
  platform::TButton* button;
  platform::TComboBox* combo;
  platform::TComboBox* emptyCombo;
  platform::TMemo* memo;
  platform::TListBox* list;
  platform::TStatusBar* status;
  platform::TListView* view;
  platform::TMenuItem* menuItem;
  platform::TPanel* panel;
  platform::TLabel* nested;
  platform::TForm* dialog;
  platform::TDataModule* module;
  platform::TStringField* field;
};

// BIG5 interface on a GB system. Every text becomes BIG5 except the form's own caption, owned
// forms and the data module's labels. Fonts get CHINESEBIG5_CHARSET and SimSun, and the combo and
// list boxes become owner-drawn fixed.
TEST_F(CodeConverterTest, TraditionalInterfaceConvertsAWholeFormAndBack) {
  ScopedCodePage system(936);
  inst.CodePages("950", "936");
  platform::TComponent owner(nullptr);
  SampleForm f(&owner);
  TCodeConverter converter(f.form);
  // The form's components hold GB text at this point, so this first pass converts them.
  converter.ConvertForm(*f.form, true);

  // The title bar is drawn in the system code page, simplified here.
  EXPECT_EQ(f.form->Caption(), AnsiString("人事异动单"));
  EXPECT_EQ(f.form->Hint(), Big5(u8"說明"));
  EXPECT_EQ(f.label->Caption(), Big5(u8"員工"));
  EXPECT_EQ(f.label->Font()->Charset(), platform::CHINESEBIG5_CHARSET);
  EXPECT_EQ(f.label->Font()->Name(), AnsiString("SimSun"));
  EXPECT_EQ(f.button->Caption(), Big5(u8"新增"));
  EXPECT_EQ(f.button->Hint(), Big5(u8"新增資料"));
  EXPECT_EQ((*f.combo->Items())[2], Big5(u8"薪資"));
  EXPECT_EQ(f.combo->ItemIndex(), 1) << "the selection survives the new texts";
  EXPECT_EQ(f.combo->Style(), platform::csOwnerDrawFixed);
  EXPECT_EQ(f.emptyCombo->ItemIndex(), 0) << "a box without selection shows its first item";
  EXPECT_EQ((*f.memo->Lines())[0], Big5(u8"備註"));
  EXPECT_EQ((*f.list->Items())[0], Big5(u8"資料"));
  EXPECT_EQ(f.list->Style(), platform::lbOwnerDrawFixed);
  EXPECT_EQ(f.status->Panels()->Items(0)->Text(), Big5(u8"瀏覽"));
  EXPECT_EQ(f.view->Columns()->Items(0)->Caption(), Big5(u8"日期"));
  EXPECT_EQ(f.view->Items()->Items(0)->Caption(), Big5(u8"審核"));
  EXPECT_EQ((*f.view->Items()->Items(0)->SubItems())[0], Big5(u8"員工"));
  EXPECT_EQ(f.menuItem->Caption(), Big5(u8"新增"));
  EXPECT_EQ(f.nested->Caption(), Big5(u8"資料")) << "components owned by components";
  EXPECT_EQ(f.dialog->Caption(), AnsiString("确认")) << "an owned form is converted on its own";
  EXPECT_EQ(f.field->DisplayLabel(), AnsiString("员工")) << "so are a data module's labels";

  // A second pass leaves the BIG5 texts alone.
  converter.ConvertForm(*f.form, true);
  EXPECT_EQ(f.label->Caption(), Big5(u8"員工"));

  // What the user typed goes back to program text.
  EXPECT_EQ(converter.FromUI(f.label->Caption()), AnsiString("员工"));
  EXPECT_EQ(converter.FromUI(f.button->Hint()), AnsiString("新增资料"));
}

// GB interface on a BIG5 system (UIMode 4). Control texts keep their GB bytes and only their look
// changes: the GB2312 charset and an owner-drawn variable combo. The unselected combo stays at -1
// here, unlike the BIG5 interface, and the title bar alone is converted to BIG5 for the system.
TEST_F(CodeConverterTest, SimplifiedInterfaceOnATraditionalSystemOnlyAdjustsTheLook) {
  ScopedCodePage system(950);
  inst.CodePages("936", "936");
  platform::TComponent owner(nullptr);
  SampleForm f(&owner);
  // The original bytes are captured before the converter exists, so the later checks compare
  // against untouched text.
  const AnsiString gbCaption = f.form->Caption();
  const AnsiString gbLabel = f.label->Caption();
  TCodeConverter converter(f.form);
  ASSERT_EQ(converter.UIMode(), 4);
  converter.ConvertForm(*f.form, true);

  EXPECT_EQ(f.label->Caption(), gbLabel);
  EXPECT_EQ(f.label->Font()->Charset(), platform::GB2312_CHARSET);
  EXPECT_EQ(f.combo->Style(), platform::csOwnerDrawVariable);
  EXPECT_EQ(f.combo->ItemIndex(), 1);
  EXPECT_EQ(f.emptyCombo->ItemIndex(), -1);
  // The title bar is drawn in code page 950.
  TCodeConverter direct(nullptr);
  // A second converter without a form serves as the reference GB-to-BIG5 conversion.
  EXPECT_EQ(f.form->Caption(), direct.GBtoBIG5(gbCaption));
  // Guards against the reference conversion being an identity, which would let the previous check
  // pass for nothing.
  EXPECT_NE(f.form->Caption(), gbCaption);
}

// ConvertFormExcept takes a variant array. A bare string names a component to skip whole, matched
// regardless of case as "LBLEMPLOYEE" shows. A nested array names a component followed by the
// properties of it to leave alone.
TEST_F(CodeConverterTest, ExclusionsLeaveComponentsOrNamedPropertiesAlone) {
  ScopedCodePage system(936);
  inst.CodePages("950", "936");
  platform::TComponent owner(nullptr);
  SampleForm f(&owner);
  TCodeConverter converter(f.form);
  const Variant exclusions = platform::VarArrayOf(
      {Variant("LBLEMPLOYEE"), platform::VarArrayOf({Variant("cboKind"), Variant("Caption"), Variant("Hint")})});
  converter.ConvertFormExcept(f.form, exclusions, false);

  EXPECT_EQ(f.label->Caption(), AnsiString("员工")) << "a bare name skips the component";
  EXPECT_EQ(f.label->Font()->Charset(), platform::DEFAULT_CHARSET);
  EXPECT_EQ(f.combo->Hint(), AnsiString("异动项目")) << "a named property is left alone";
  EXPECT_EQ((*f.combo->Items())[0], Big5(u8"部門")) << "the other properties are converted";
  EXPECT_EQ(f.button->Caption(), Big5(u8"新增"));
  // The list applies to that call only.
  SampleForm other(&owner);
  converter.ConvertForm(*other.form, false);
  EXPECT_EQ(other.label->Caption(), Big5(u8"員工"));
}

// ShowMessageDialog titles the message form with the owner form's caption and gives it the
// interface charset. It pads the text with six blanks, restores a minimized owner form, and shows
// nothing for an empty message.
TEST_F(CodeConverterTest, MessageDialogTakesTheFormsCaptionAndTheInterfaceFont) {
  ScopedCodePage system(936);
  inst.CodePages("950", "936");
  platform::TComponent owner(nullptr);
  auto* form = platform::CreateForm<platform::TForm>(&owner);
  form->SetCaption("人事异动单");
  form->SetWindowState(platform::wsMinimized);
  TCodeConverter converter(form);

  std::vector<std::string> seen;
  // Any script failure is reported through this callback as a test failure. Answer expects one
  // dialog, runs the checks on it and answers Yes.
  platform::ScopedDialogScript script([&](const AnsiString& failure) { ADD_FAILURE() << failure; });
  script.Answer("Yes", [&](platform::TMessageForm& dialog) {
    EXPECT_EQ(dialog.Caption(), AnsiString("人事异动单"));
    EXPECT_EQ(dialog.Font()->Charset(), platform::CHINESEBIG5_CHARSET);
    // Six blanks widen the dialog on a simplified-Chinese system.
    EXPECT_EQ(dialog.MessageText(), Big5(u8"確定刪除?") + "      ");
  });
  EXPECT_EQ(converter.ShowMessageDialog(Big5(u8"確定刪除?"), platform::mtConfirmation, platform::mbYesNo),
            platform::mrYes);
  // Showing the dialog returned the minimized owner form to normal.
  EXPECT_EQ(form->WindowState(), platform::wsNormal);
  // An empty message returns mrNone; Shown() staying at one proves no second dialog appeared.
  EXPECT_EQ(converter.ShowMessageDialog(AnsiString(), platform::mtError, {platform::mbOK}), platform::mrNone);
  EXPECT_EQ(script.Shown().size(), 1u);
}

// A library that cannot be loaded, or that lacks the entry points, makes the constructor throw
// ETranslatorError with a fixed message. A configuration that needs no conversion must not load
// the library at all.
TEST_F(CodeConverterTest, AMissingOrIncompleteLibraryFailsClearlyWhenItIsNeeded) {
  struct Case {
    const char* name;
    const char* library;
    const char* message;
  } cases[] = {
      {"missing", "NoSuchKvlanguage.so", "Load Library NoSuchKvlanguage.so Error!"},
      {"without the entry points", "libplatform_core.so", "Get Library Procedure Address Error!"},
  };
  ScopedCodePage system(936);
  for (const Case& c : cases) {
    // The previous name is kept so each row can restore it at its end.
    const AnsiString previous = SetConversionLibraryName(c.library);
    // A BIG5 interface on a GB system needs the library, so construction must throw.
    inst.CodePages("950", "936");
    try {
      TCodeConverter converter(nullptr);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const ETranslatorError& e) {
      EXPECT_EQ(e.Message(), AnsiString(c.message)) << c.name;
    }
    // Only the missing-library row checks the log: an Alert_CodeConverter_ file under client/Log
    // must contain the loader's message, which names the library.
    if (std::string(c.name) == "missing") {
      std::string log;
      // rfind(prefix, 0) == 0 is true only when the file name starts with the prefix. If several
      // files match, the last one iterated is read.
      for (const auto& entry : std::filesystem::directory_iterator(inst.dir.File("client/Log")))
        if (entry.path().filename().string().rfind("Alert_CodeConverter_", 0) == 0)
          log = inst.dir.Read("client/Log/" + entry.path().filename().string());
      EXPECT_NE(log.find("NoSuchKvlanguage.so"), std::string::npos) << "the loader's reason is logged";
    }
    // Nothing to convert, nothing to load.
    inst.CodePages("936", "936");
    // With everything on 936 the bad library name is never loaded, so ConvertForm on a null form
    // does nothing and raises nothing.
    EXPECT_NO_THROW(TCodeConverter(nullptr).ConvertForm(nullptr, true)) << c.name;
    SetConversionLibraryName(previous);
  }
}

// TTranslator's single-character lookups take and return two-byte codes packed as lead byte * 256
// + trail byte.
TEST_F(CodeConverterTest, LibraryLooksUpSingleCharacters) {
  ScopedCodePage system(936);
  TTranslator translator;
  ASSERT_TRUE(translator.HasCharLookups());
  const std::string gb = Gb(u8"审").Bytes();
  const std::string big5 = Big5(u8"審").Bytes();
  // Packs a two-byte character as lead << 8 | trail. The unsigned char casts keep bytes of 0x80
  // and above from sign-extending into negative values.
  auto code = [](const std::string& pair) {
    return static_cast<unsigned>(static_cast<unsigned char>(pair[0]) << 8 | static_cast<unsigned char>(pair[1]));
  };
  EXPECT_EQ(translator.GetBIG5Data(code(gb)), code(big5));
  EXPECT_EQ(translator.GetGBData(code(big5)), code(gb));
  // 'A' is a single-byte code, so the lookup returns 0.
  EXPECT_EQ(translator.GetBIG5Data('A'), 0u) << "no double-byte character";
}

// The library's mapping file is the one the installation tools write.
TEST_F(CodeConverterTest, LibraryWritesTheInstallationsMappingFile) {
  ScopedCodePage system(936);
  TTranslator translator;
  const std::string file = inst.dir.File("Language");
  // SaveOrder returns true when the library wrote the file. The file must equal, byte for byte,
  // the text the installation tools build from their own tables.
  ASSERT_TRUE(translator.SaveOrder(AnsiString::FromUtf8(file)));
  EXPECT_EQ(inst.dir.Read("Language"),
            corvane::tools::LanguageFileText(corvane::tools::BuildLanguageTables()));
  // A path under a folder that does not exist cannot be written, so the library's failure comes
  // back as false.
  EXPECT_FALSE(translator.SaveOrder(AnsiString::FromUtf8(inst.dir.File("missing/folder/Language"))));
}

}  // namespace
}  // namespace kv
