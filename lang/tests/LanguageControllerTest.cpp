/*
 * Tests the language layer. LanguageFolder picks the MultiLanguage subfolder of the client or
 * server installation from that side's UICodePage. TKvLangController reads a form's .Lng XML file
 * from there and applies its attributes as property values to the form and the components it owns.
 * LangResourceString looks up a Msg attribute and falls back to a default. File texts are UTF-8
 * and reach components in the interface code page.
 */
#include "lang/LanguageController.h"

#include <gtest/gtest.h>

#include "LangTestSupport.h"
#include "platform/data/StringField.h"
#include "platform/ui/Application.h"
#include "platform/ui/DataModule.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/ListView.h"
#include "platform/ui/StdCtrls.h"

namespace kv {
namespace {

using platform::AnsiString;
using platform::ScopedCodePage;
using testing::Big5;

class LanguageTest : public ::testing::Test {
 protected:
  // Resets the global application object after each test, so forms and state from one test cannot
  // reach the next.
  void TearDown() override { platform::Application().Reset(); }
  testing::Installation inst;
};

// The folder follows UICodePage: 936, 950 and 437 give CHS, CHT and ENG. A code page without a
// language, or a language whose folder is absent, gives an empty string.
TEST_F(LanguageTest, FolderComesFromTheInterfaceCodePage) {
  struct Case {
    const char* name;
    const char* ui;
    const char* language;  // folder present; "" for none
    const char* expected;  // language of the expected folder; "" for none
  } cases[] = {
      {"simplified", "936", "CHS", "CHS"},
      {"traditional", "950", "CHT", "CHT"},
      {"English", "437", "ENG", "ENG"},
      {"a code page without language", "1252", "CHS", ""},
      {"the folder is missing", "950", "CHS", ""},
  };
  for (const Case& c : cases) {
    // Each row gets a fresh installation, so a folder made by one row cannot satisfy the next.
    testing::Installation fresh;
    fresh.CodePages(c.ui);
    if (*c.language) fresh.LanguageFolder(c.language);
    const AnsiString expected = *c.expected ? fresh.Folder("client", c.expected) : AnsiString();
    EXPECT_EQ(LanguageFolder(dtClient), expected) << c.name;
  }
  // The server side reads its own configuration and folder.
  inst.CodePages("936");
  // Client and server each read their own configuration file. The client's CHS folder was never
  // created, so the client's folder is empty.
  inst.CodePages("950", "", "server");
  inst.LanguageFolder("CHT", "server");
  EXPECT_EQ(LanguageFolder(dtServer), inst.Folder("server", "CHT"));
  EXPECT_EQ(LanguageFolder(dtClient), AnsiString());
}

// A form with a button, a combo box, a list view and a label inside a panel
// it owns; the file also names a component that does not exist.
const char8_t* const kFormFile =
    u8"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    u8"<TfrmTest Caption=\"人事異動單\" Hint=\"說明\">\n"
    u8"  <btnAdd Caption=\"新增\" Hint=\"新增資料\" Font.Name=\"MingLiU\" Bogus=\"1\" Width=\"wide\"/>\n"
    u8"  <cboKind Items_0=\"部門\" Items_2=\"薪資\" Items_5=\"其他\"/>\n"
    u8"  <lvHistory Columns_0.Caption=\"日期\" Columns_9.Caption=\"x\" Items_0.Caption=\"審核\"/>\n"
    u8"  <group><lblNested Caption=\"資料\" Font.Color=\"clRed\"/></group>\n"
    u8"  <btnGone Caption=\"已刪除\"/>\n"
    u8"  <lblSkip Caption=\"略過\"/>\n"
    u8"</TfrmTest>\n";

// The form kFormFile describes. Its components hold GB text and a numeric width that the file
// tries to overwrite with text.
struct TestForm {
  explicit TestForm(platform::TComponent* owner) {
    form = platform::CreateForm<platform::TForm>(owner);
    form->SetCaption("人事异动单");
    button = new platform::TButton(form);
    button->SetName("btnAdd");
    button->SetCaption("新增");
    button->SetWidth(75);
    combo = new platform::TComboBox(form);
    combo->SetName("cboKind");
    for (const char* item : {"部门", "职位", "薪资"}) combo->Items()->Add(item);
    // Item 2 is selected so the test can check the selection survives the file growing Items to
    // six entries.
    combo->SetItemIndex(2);
    view = new platform::TListView(form);
    view->SetName("lvHistory");
    view->Columns()->Add()->SetCaption("日期");
    view->Items()->Add("审核");
    panel = new platform::TPanel(form);
    panel->SetName("pnlHead");
    nested = new platform::TLabel(panel);
    nested->SetName("lblNested");
    // lblSkip appears in the file, but the test excludes it by name.
    skipped = new platform::TLabel(form);
    skipped->SetName("lblSkip");
    skipped->SetCaption("略过");
    dialog = new platform::TForm(form);
    dialog->SetName("frmDialog");
    dialog->SetCaption("确认");
  }
  platform::TForm* form;
  platform::TButton* button;
  platform::TComboBox* combo;
  platform::TListView* view;
  platform::TPanel* panel;
  platform::TLabel* nested;
  platform::TLabel* skipped;
  platform::TForm* dialog;
};

// Applies CHT's TfrmTest.Lng to the form. Attributes set properties by name, Items_N and
// Columns_N.Caption address list entries, and dotted names reach sub-objects such as Font. Unknown
// properties and values that do not convert are skipped.
TEST_F(LanguageTest, AFileRetitlesTheFormAndWhatItOwns) {
  ScopedCodePage system(936);
  inst.CodePages("950");
  inst.LanguageFile("CHT", "TfrmTest", kFormFile);
  platform::TComponent owner(nullptr);
  TestForm f(&owner);
  TKvLangController controller(f.form);
  // The entry is padded and upper-case yet still skips lblSkip, so exclusions match after trimming
  // and regardless of case.
  controller.ExcludeControls()->Add(" LBLSKIP ");
  std::vector<std::string> loaded;
  // Records each component BeforeLoadComponent receives, together with its element name. The form
  // has an empty name, and btnGone and lblSkip never appear in the record.
  struct Recorder {
    std::vector<std::string>* out;
    void Before(platform::TObject*, platform::TComponent* c, platform::XmlNode node) {
      out->push_back(std::string(c->Name().c_str()) + "<" + node.NodeName().c_str());
    }
  } recorder{&loaded};
  controller.BeforeLoadComponent = TLoadComponentEvent::Bind<&Recorder::Before>(&recorder);

  controller.SetLangPackageName("TfrmTest");
  ASSERT_TRUE(controller.LanguageFileExists());
  controller.SetActive(true);
  ASSERT_TRUE(controller.Active());
  controller.ApplyTo(*f.form);

  // Texts arrive in the interface's code page, BIG5 here.
  EXPECT_EQ(f.form->Caption(), Big5(u8"人事異動單"));
  EXPECT_EQ(f.form->Hint(), Big5(u8"說明"));
  EXPECT_EQ(f.button->Caption(), Big5(u8"新增"));
  EXPECT_EQ(f.button->Hint(), Big5(u8"新增資料"));
  EXPECT_EQ(f.button->Font()->Name(), AnsiString("MingLiU"));
  EXPECT_EQ(f.button->Width(), 75) << "a value that does not convert is skipped";
  // Items_5 extends the list to six entries, and position 3, which the file does not name, becomes
  // empty.
  ASSERT_EQ(f.combo->Items()->Count(), 6);
  EXPECT_EQ((*f.combo->Items())[0], Big5(u8"部門"));
  EXPECT_EQ((*f.combo->Items())[3], AnsiString());
  EXPECT_EQ((*f.combo->Items())[5], Big5(u8"其他"));
  EXPECT_EQ(f.combo->ItemIndex(), 2);
  // Columns_9 names a column that does not exist; the count stays at 1, so the file adds no
  // columns.
  EXPECT_EQ(f.view->Columns()->Count(), 1);
  EXPECT_EQ(f.view->Columns()->Items(0)->Caption(), Big5(u8"日期"));
  EXPECT_EQ(f.view->Items()->Items(0)->Caption(), Big5(u8"審核"));
  EXPECT_EQ(f.nested->Caption(), Big5(u8"資料"));
  EXPECT_EQ(f.nested->Font()->Color(), platform::clRed);
  EXPECT_EQ(f.skipped->Caption(), AnsiString("略过")) << "an excluded name";
  EXPECT_EQ(f.dialog->Caption(), AnsiString("确认")) << "the document element is the translated form only";
  EXPECT_EQ(loaded, (std::vector<std::string>{"<TfrmTest", "btnAdd<btnAdd", "cboKind<cboKind", "lvHistory<lvHistory",
                                              "lblNested<lblNested"}));
}

// TranslateClasses applies each class's file in the given order and skips names without a file
// (TfrmRadical). A later file overrides a property an earlier one set and keeps the rest: the
// caption comes from TfrmVorn21, the hint from TfrmBase.
TEST_F(LanguageTest, ClassFilesApplyFromTheMostBasicAndLaterOnesWin) {
  ScopedCodePage system(936);
  inst.CodePages("936");
  inst.LanguageFile("CHS", "TfrmBase", u8"<TfrmBase><btnAdd Caption=\"增加\" Hint=\"增加一笔\"/></TfrmBase>");
  inst.LanguageFile("CHS", "TfrmVorn21", u8"<TfrmVorn21><btnAdd Caption=\"新增异动\"/></TfrmVorn21>");
  platform::TComponent owner(nullptr);
  TestForm f(&owner);
  TKvLangController controller(f.form);
  controller.TranslateClasses(f.form, {"TfrmRadical", "TfrmBase", "TfrmVorn21"});

  EXPECT_EQ(f.button->Caption(), AnsiString("新增异动"));
  EXPECT_EQ(f.button->Hint(), AnsiString("增加一笔"));
  EXPECT_EQ(controller.LangPackageName(), AnsiString("TfrmVorn21"));
  EXPECT_TRUE(controller.Active()) << "stays on the last existing file";
}

// A data module gets its file the same way; the document element's attributes go to the module
// itself.
TEST_F(LanguageTest, DataModulesTakeTheirFileToo) {
  ScopedCodePage system(936);
  inst.CodePages("936");
  inst.LanguageFile("CHS", "TdmRadical", u8"<TdmRadical Tag=\"7\"><cdsMainTE001 DisplayLabel=\"员工编号\"/></TdmRadical>");
  platform::TDataModule module(nullptr);
  auto* field = new platform::TStringField(&module);
  field->SetName("cdsMainTE001");
  field->SetFieldName("TE001");
  TKvLangController controller(&module);
  controller.TranslateClasses(&module, {"TdmRadical"});
  EXPECT_EQ(module.Tag(), 7) << "the document element stands for the data module";
  EXPECT_EQ(field->DisplayLabel(), AnsiString("员工编号"));
}

// SetActive(true) raises LanguageControllerError naming the .Lng file when the file is missing or
// not well-formed, and the controller stays inactive. Calling Reader() while inactive raises as
// well.
TEST_F(LanguageTest, ActivationFailuresSayWhy) {
  ScopedCodePage system(936);
  inst.CodePages("936");
  inst.LanguageFile("CHS", "TfrmBroken", u8"<TfrmBroken><a></TfrmBroken>");
  TKvLangController controller(nullptr);
  struct Case {
    const char* name;
    const char* package;
    const char* expected;  // part of the message
  } cases[] = {
      {"no file", "TfrmNone", "TfrmNone.Lng!"},
      {"not well-formed", "TfrmBroken", "TfrmBroken.Lng"},
  };
  for (const Case& c : cases) {
    controller.SetLangPackageName(c.package);
    try {
      controller.SetActive(true);
      ADD_FAILURE() << c.name;
    } catch (const LanguageControllerError& e) {
      EXPECT_NE(e.Message().Bytes().find(c.expected), std::string::npos) << c.name << ": " << e.Message();
    }
    EXPECT_FALSE(controller.Active()) << c.name;
  }
  try {
    controller.Reader();
    ADD_FAILURE() << "reader while inactive";
  } catch (const LanguageControllerError& e) {
    EXPECT_EQ(e.Message(), AnsiString("No active LanguageController!"));
  }
}

// SetXmlText supplies the document in place of a file. Setting the same package name again keeps
// it, while a different name deactivates the controller and clears the text.
TEST_F(LanguageTest, InlineTextIsUsedUntilAnotherFileIsSelected) {
  ScopedCodePage system(936);
  inst.CodePages("936");
  platform::TComponent owner(nullptr);
  TestForm f(&owner);
  TKvLangController controller(f.form);
  controller.SetLangPackageName("TfrmInline");
  controller.SetXmlText("<x><btnAdd Caption=\"内嵌\"/></x>");
  controller.SetActive(true);
  controller.ApplyTo(*f.form);
  EXPECT_EQ(f.button->Caption(), AnsiString("内嵌"));

  controller.SetLangPackageName("TfrmInline");
  EXPECT_TRUE(controller.Active()) << "the same file keeps the document";
  controller.SetLangPackageName("TfrmOther");
  EXPECT_FALSE(controller.Active());
  EXPECT_TRUE(controller.XmlText().IsEmpty());
}

TEST_F(LanguageTest, ActivationWaitsUntilTheControllerIsRead) {
  // Exposes the protected Loaded so the test can finish the loading state.
  struct ReadController : TKvLangController {
    using TKvLangController::TKvLangController;
    using TKvLangController::Loaded;
  };
  ScopedCodePage system(936);
  inst.CodePages("936");
  ReadController controller(nullptr);
  controller.SetXmlText("<x/>");
  controller.SetLoadingState(true, true);
  // While the controller is still being read, activation is deferred until Loaded().
  controller.SetActive(true);
  EXPECT_FALSE(controller.Active());
  controller.Loaded();
  EXPECT_TRUE(controller.Active());
}

// The element named by the key is found anywhere in the section's file, and its Msg comes back
// with character references such as &#13;&#10; expanded. A missing Msg, key, file, or a key that
// is not an XML name, and a broken file, all give the default.
TEST_F(LanguageTest, StringsComeFromTheSectionFileOrTheDefault) {
  ScopedCodePage system(936);
  inst.CodePages("936");
  inst.LanguageFile("CHS", "TQBEForm",
                    u8"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    u8"<TQBEForm><C_Operators Msg=\"等于&#13;&#10;大于\"/><NoMsg Text=\"x\"/>"
                    u8"<deep><Cells00 Msg=\"栏位\"/></deep></TQBEForm>");
  inst.LanguageFile("CHS", "TBroken", u8"<TBroken><a Msg=\"x\"></TBroken>");
  struct Case {
    const char* name;
    const char* section;
    const char* key;
    AnsiString expected;
  } cases[] = {
      {"a key", "TQBEForm", "Cells00", AnsiString("栏位")},
      {"several lines", "TQBEForm", "C_Operators", AnsiString("等于\r\n大于")},
      {"an element without Msg", "TQBEForm", "NoMsg", AnsiString("默认")},
      {"no such key", "TQBEForm", "Missing", AnsiString("默认")},
      {"a key that is no XML name", "TQBEForm", "a b[", AnsiString("默认")},
      {"no file", "TfrmDocuCondition", "sProjNameEmpty", AnsiString("默认")},
      {"a file that is not well-formed", "TBroken", "a", AnsiString("默认")},
  };
  TKvLangController controller(nullptr);
  for (const Case& c : cases)
    EXPECT_EQ(controller.LangResourceString(c.section, c.key, "默认"), c.expected) << c.name;
}

// The client-side free function returns CHT text as BIG5 bytes, even though the system code page
// is 936.
TEST_F(LanguageTest, TraditionalStringsArriveAsBig5OnASimplifiedSystem) {
  ScopedCodePage system(936);
  inst.CodePages("950");
  inst.LanguageFile("CHT", "TfrmDouble", u8"<TfrmDouble><sNoBodyRec Msg=\"單身沒有資料\"/></TfrmDouble>");
  EXPECT_EQ(LangResourceString(dtClient, "TfrmDouble", "sNoBodyRec", "单身没有资料"), Big5(u8"單身沒有資料"));
}

// Code page 1252 has no language folder, so FileName is the bare TfrmTest.Lng in the current
// directory. The CHS file is never found, and lookups give the default.
TEST_F(LanguageTest, WithoutALanguageFolderOnlyTheCurrentDirectoryIsSearched) {
  ScopedCodePage system(936);
  inst.CodePages("1252");
  inst.LanguageFile("CHS", "TfrmTest", u8"<TfrmTest><a Msg=\"x\"/></TfrmTest>");
  TKvLangController controller(nullptr);
  controller.SetLangPackageName("TfrmTest");
  EXPECT_EQ(controller.FileName(), AnsiString("TfrmTest.Lng"));
  EXPECT_FALSE(controller.LanguageFileExists());
  EXPECT_EQ(controller.LangResourceString("TfrmTest", "a", "d"), AnsiString("d"));
}

}  // namespace
}  // namespace kv
