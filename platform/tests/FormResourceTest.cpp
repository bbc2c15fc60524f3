// Form resources: the embedded resources of a form class and its
// descendant, the loading state, version guards, the strict reader's
// errors, and the declared components the loader fills.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UiTestComponents.h"
#include "platform/component/ClassBuilder.h"
#include "testing/TestSupport.h"
#include "platform/component/FormResource.h"
#include "platform/component/LibModule.h"
#include "platform/component/PropertyAccess.h"

namespace platform::uitest {
namespace {

using testing::A;

// A resource made from a text of the test.
struct TextResource {
  // resource points into this object's bytes, so it stays valid only while this TextResource lives
  // and is not copied or moved.
  TextResource(const char* name, std::string text) : bytes(std::move(text)) {
    resource = TFormResource{name, "test", reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
  }
  std::string bytes;
  TFormResource resource{};
};

class FormResourceTest : public ::testing::Test {
 protected:
  // Each test starts at framework version 9.0, and the destructor restores the saved value, so
  // tests that change the version do not affect later ones.
  FormResourceTest() : savedVersion_(ThisModule().FrameworkVersion()) { ThisModule().SetFrameworkVersion("9.0"); }
  ~FormResourceTest() override { ThisModule().SetFrameworkVersion(savedVersion_); }

  // The text becomes a one-element resource chain named TTestPlainForm, and errors reach the
  // caller as EResourceError carrying that name.
  static void Load(TComponent& root, const std::string& text) {
    TextResource r("TTestPlainForm", text);
    const TFormResource* chain[] = {&r.resource};
    ReadComponentResources(root, chain, ThisModule());
  }

  template <typename T>
  static T* Find(const TComponent& root, const char* name) {
    // The cast gives null both for a missing name and for a component of another class; the
    // failure is recorded but null is still returned, so callers ASSERT before they dereference.
    T* c = dynamic_cast<T*>(root.FindComponent(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
  }

 private:
  AnsiString savedVersion_;
};


// Forms that declare components: a memo and a button required, a source
// optional; the descendant adds a control of its own.
class TBoundForm : public TTestForm {
  PLATFORM_CLASS(TBoundForm)

 public:
  explicit TBoundForm(TComponent* owner) : TTestForm(owner) {}
  TTestMemo* mmoMsg = nullptr;
  TTestControl* btnOK = nullptr;
  TTestSource* srcOpt = nullptr;
  bool BoundWhenLoaded = false;

 protected:
  // Loaded runs after reading ends, so BoundWhenLoaded shows whether the declared members were
  // filled before this point.
  void Loaded() override {
    TTestForm::Loaded();
    BoundWhenLoaded = mmoMsg && btnOK;
  }
};

const TClassInfo& TBoundForm::StaticClass() {
  // mmoMsg and btnOK are declared required and srcOpt optional; the loader fills these fields by
  // component name and reports a missing required component or one whose class is not the
  // member's.
  static const TClassInfo info = TClassBuilder<TBoundForm>("TBoundForm", TTestForm::StaticClass())
                                     .PUBLISHED_COMPONENT(TBoundForm, mmoMsg)
                                     .Component("btnOK", &TBoundForm::btnOK)
                                     .OptionalComponent("srcOpt", &TBoundForm::srcOpt)
                                     .Build();
  return info;
}

class TBoundChildForm : public TBoundForm {
  PLATFORM_CLASS(TBoundChildForm)

 public:
  explicit TBoundChildForm(TComponent* owner) : TBoundForm(owner) {}
  TTestControl* edName = nullptr;
};

const TClassInfo& TBoundChildForm::StaticClass() {
  // The descendant adds edName as required on top of the three declarations it inherits.
  static const TClassInfo info = TClassBuilder<TBoundChildForm>("TBoundChildForm", TBoundForm::StaticClass())
                                     .PUBLISHED_COMPONENT(TBoundChildForm, edName)
                                     .Build();
  return info;
}

std::vector<std::string> Names(const TComponent& owner) {
  std::vector<std::string> names;
  // Components are listed in Components order, which the tests expect to follow the order of the
  // resource's declarations.
  for (int i = 0; i < owner.ComponentCount(); ++i) names.push_back(owner.Components(i)->Name().Bytes());
  return names;
}

TEST_F(FormResourceTest, TheClassResourceBuildsTheComponentTree) {
  TTestBaseForm form(nullptr);
  // The resources of the classes from the given stop class down to the form's own class are read
  // in turn; the call returns false when there is none to read.
  ASSERT_TRUE(InitInheritedComponent(form, TTestForm::StaticClass()));

  EXPECT_EQ(form.Name(), "frmBase");
  EXPECT_EQ(form.Caption(), A(u8"基础窗体"));
  EXPECT_EQ(form.Font()->Charset(), GB2312_CHARSET);
  EXPECT_EQ(form.Font()->Height(), -13);
  EXPECT_EQ(form.Font()->Name(), A(u8"宋体"));
  EXPECT_EQ(Names(form),
            (std::vector<std::string>{"srcMain", "btnOK", "btnCancel", "pnlHead", "edName", "lvMain", "mmoMsg", "cboKind"}));
  for (int i = 0; i < form.ComponentCount(); ++i) EXPECT_EQ(form.Components(i)->Owner(), &form);

  auto* btnOK = Find<TTestControl>(form, "btnOK");
  auto* btnCancel = Find<TTestControl>(form, "btnCancel");
  auto* pnlHead = Find<TTestControl>(form, "pnlHead");
  auto* edName = Find<TTestControl>(form, "edName");
  ASSERT_TRUE(btnOK && btnCancel && pnlHead && edName);
  EXPECT_EQ(btnOK->Caption(), A(u8"确定"));
  EXPECT_EQ(btnOK->Left(), 10);
  EXPECT_EQ(btnOK->Source(), form.FindComponent("srcMain"));
  EXPECT_EQ(btnCancel->Color(), clWindow);
  EXPECT_EQ(btnCancel->Cursor(), crHandPoint);
  EXPECT_EQ(pnlHead->Align(), talTop);
  EXPECT_EQ(edName->Anchors(), (TTestAnchors{takLeft, takTop, takRight}));
  EXPECT_EQ(edName->PasswordChar(), '*');
  EXPECT_EQ(edName->Ratio(), 0.75);
  // Nesting is the parent relation.
  EXPECT_EQ(edName->GetParentComponent(), pnlHead);
  // Nesting sets only the parent: pnlHead is edName's parent, while the form remains the owner.
  EXPECT_EQ(pnlHead->GetParentComponent(), &form);

  auto* lv = Find<TTestListView>(form, "lvMain");
  ASSERT_TRUE(lv);
  ASSERT_EQ(lv->Columns()->Count(), 2);
  EXPECT_EQ(lv->Columns()->Items(0)->Caption(), A(u8"代码"));
  EXPECT_EQ(lv->Columns()->Items(0)->Width(), 80);
  EXPECT_EQ(lv->Columns()->Items(1)->Caption(), A(u8"名称"));
  EXPECT_EQ(lv->Columns()->Items(1)->Width(), 50);

  auto* mmo = Find<TTestMemo>(form, "mmoMsg");
  ASSERT_TRUE(mmo);
  EXPECT_FALSE(mmo->Visible());
  ASSERT_EQ(mmo->Lines()->Count(), 3);
  EXPECT_EQ((*mmo->Lines())[0], A(u8"第一行"));
  EXPECT_EQ((*mmo->Lines())[1], "second 'line'");
  EXPECT_EQ((*mmo->Lines())[2], "ab\tc");
  EXPECT_EQ(form.FindComponent("cboOld"), nullptr);

  // Handlers are wired by name to the form's methods.
  form.OnShow(&form);
  btnOK->Click();
  btnCancel->Click();
  Word key = 13;
  edName->OnKeyDown(edName, key, TShiftState());
  EXPECT_EQ(key, 0);
  EXPECT_EQ(form.Calls, (std::vector<std::string>{"FormShow(frmBase)", "btnOKClick(btnOK)", "btnCancelClick(btnCancel)",
                                                  "edNameKeyDown(edName)"}));
}

TEST_F(FormResourceTest, ComponentsAreLoadingWhileReadAndLoadedOnceAfterwards) {
  TTestBaseForm form(nullptr);
  InitInheritedComponent(form, TTestForm::StaticClass());
  auto* src = Find<TTestSource>(form, "srcMain");
  ASSERT_TRUE(src);
  // Active was asked for while loading and carried out when loading ended.
  EXPECT_TRUE(src->Active());
  EXPECT_EQ(src->Activations(), 1);
  EXPECT_EQ(src->LoadedCalls(), 1);
  EXPECT_EQ(form.LoadedCalls(), 1);
  for (const char* name : {"btnOK", "btnCancel", "pnlHead", "edName", "mmoMsg"}) {
    auto* c = Find<TTestControl>(form, name);
    ASSERT_TRUE(c);
    // A positive count shows that the properties were set while the component was marked as
    // loading.
    EXPECT_GT(c->SetsWhileLoading(), 0) << name;  // its settings were made while it was loading
  }
  for (const char* name : {"btnOK", "btnCancel", "pnlHead", "edName", "lvMain", "mmoMsg", "cboKind"}) {
    SCOPED_TRACE(name);
    auto* c = Find<TTestControl>(form, name);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->LoadedCalls(), 1);
    EXPECT_FALSE(c->ComponentState().Contains(csLoading));
    EXPECT_FALSE(c->ComponentState().Contains(csReading));
  }
  EXPECT_FALSE(form.Loading());
  // Outside loading the same request is carried out at once.
  src->SetActive(false);
  // Outside loading, each activation happens at once, so the count goes from 1 to 2.
  src->SetActive(true);
  EXPECT_EQ(src->Activations(), 2);
}

TEST_F(FormResourceTest, ADescendantStatesOnlyWhatItAddsOrChanges) {
  std::vector<std::string> chain;
  // The chain is ordered ancestor first, so the descendant's resource is applied over the base
  // form's resource.
  for (const TFormResource* r : ResourceChain(TTestDerivedForm::StaticClass(), TTestForm::StaticClass()))
    chain.push_back(r->Name);
  EXPECT_EQ(chain, (std::vector<std::string>{"TTestBaseForm", "TTestDerivedForm"}));

  TTestDerivedForm form(nullptr);
  ASSERT_TRUE(InitInheritedComponent(form, TTestForm::StaticClass()));
  EXPECT_EQ(form.Name(), "frmDerived");
  EXPECT_EQ(form.Caption(), A(u8"派生窗体"));
  EXPECT_EQ(form.Font()->Name(), A(u8"宋体"));  // the ancestor's setting stays
  EXPECT_EQ(Names(form), (std::vector<std::string>{"srcMain", "btnOK", "btnCancel", "pnlHead", "edName", "lvMain",
                                                   "mmoMsg", "cboKind", "btnHelp"}));

  auto* btnOK = Find<TTestControl>(form, "btnOK");
  auto* edName = Find<TTestControl>(form, "edName");
  auto* btnHelp = Find<TTestControl>(form, "btnHelp");
  auto* lv = Find<TTestListView>(form, "lvMain");
  ASSERT_TRUE(btnOK && edName && btnHelp && lv);
  // The descendant overrides btnOK's position, while its Caption keeps the ancestor's value.
  EXPECT_EQ(btnOK->Left(), 200);
  EXPECT_EQ(btnOK->Top(), 200);
  EXPECT_EQ(btnOK->Caption(), A(u8"确定"));
  EXPECT_EQ(edName->Caption(), "x");
  EXPECT_EQ(edName->GetParentComponent(), form.FindComponent("pnlHead"));
  EXPECT_EQ(btnHelp->GetParentComponent(), &form);
  // A collection is replaced, not merged: the base resource's two columns give way to the
  // descendant's one.
  ASSERT_EQ(lv->Columns()->Count(), 1);  // a collection is restated whole
  EXPECT_EQ(lv->Columns()->Items(0)->Caption(), A(u8"只有一列"));

  btnHelp->Click();
  btnOK->Click();
  EXPECT_EQ(form.Calls, (std::vector<std::string>{"btnHelpClick(btnHelp)", "btnOKClick(btnOK)"}));
  // Read by two resources, loaded once.
  EXPECT_EQ(btnOK->LoadedCalls(), 1);
  EXPECT_EQ(form.LoadedCalls(), 1);
}

TEST_F(FormResourceTest, ASecondFormOfTheSameOwnerGetsAName) {
  TTestForm owner(nullptr);
  auto* first = new TTestBaseForm(&owner);
  auto* second = new TTestBaseForm(&owner);
  InitInheritedComponent(*first, TTestForm::StaticClass());
  InitInheritedComponent(*second, TTestForm::StaticClass());
  EXPECT_EQ(first->Name(), "frmBase");
  // The owner already holds a frmBase, so the second form gets the suffix _1.
  EXPECT_EQ(second->Name(), "frmBase_1");
  // TTestForm is itself the stop class and has no resource of its own, so nothing is read.
  EXPECT_FALSE(InitInheritedComponent(owner, TTestForm::StaticClass()));  // no resource of its own
}

TEST_F(FormResourceTest, VersionGuardsChooseTheBranchOfTheFrameworkVersion) {
  struct Case {
    const char* version;
    const char* condition;
    bool taken;
  };
  // Versions compare part by part as numbers: "9" equals "9.0", "10.1" is above 9.0, and 5.0.3 is
  // below 5.0.28 because 3 < 28; "<>" means not equal.
  const Case cases[] = {
      {"9.0", ">= 9.0", true},     {"9", ">= 9.0", true},         {"10.1", ">= 9.0", true},
      {"5.0.28", ">= 9.0", false}, {"5.0.28", "< 9", true},      {"5.0.28", "= 5.0.28", true},
      {"5.0.28", "<> 5.0.28", false}, {"5.0.3", "> 5.0.28", false}, {"9.0", "<= 9.0.0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " " + c.condition);
    ThisModule().SetFrameworkVersion(c.version);
    TTestPlainForm form(nullptr);
    Load(form, std::string("object frmPlain: TTestPlainForm\n#if version ") + c.condition +
                   "\n  Caption = 'taken'\n#else\n  Caption = 'other'\n#endif\nend\n");
    EXPECT_EQ(form.Caption(), c.taken ? "taken" : "other");
  }
  // The real base resource guards components by version, so at 5.0.28 cboOld is present and
  // cboKind is absent, the reverse of the 9.0 result.
  ThisModule().SetFrameworkVersion("5.0.28");
  TTestBaseForm old(nullptr);
  InitInheritedComponent(old, TTestForm::StaticClass());
  EXPECT_NE(old.FindComponent("cboOld"), nullptr);
  EXPECT_EQ(old.FindComponent("cboKind"), nullptr);
}

TEST_F(FormResourceTest, ReferencesMayNameComponentsDeclaredLater) {
  TTestPlainForm form(nullptr);
  Load(form,
       "object frmPlain: TTestPlainForm\n"
       "  object btnFirst: TTestControl\n"
       "    Source = srcLater\n"
       "  end\n"
       "  object srcLater: TTestSource\n"
       "  end\n"
       "end\n");
  auto* btn = Find<TTestControl>(form, "btnFirst");
  ASSERT_TRUE(btn);
  // References are resolved only after all components are read, so btnFirst can name srcLater,
  // which is declared after it.
  EXPECT_EQ(btn->Source(), form.FindComponent("srcLater"));
}

TEST_F(FormResourceTest, TheReaderRefusesWhatItDoesNotKnow) {
  struct Case {
    const char* name;
    std::string body;  // inside "object frmPlain: TTestPlainForm" ... "end", from line 2
    int line;
    const char* reason;
  };
  const Case cases[] = {
      {"unknown class", "  object x: TBogus\n  end\n", 2, "unknown class"},
      {"class that is no component", "  object f: TFont\n  end\n", 2, "cannot be created"},
      {"unknown property", "  Captoin = 'x'\n", 2, "unknown property 'Captoin'"},
      {"unknown sub-object property", "  Font.Weight = 1\n", 2, "unknown property 'Weight'"},
      {"path through a value", "  Caption.Name = 'x'\n", 2, "not a sub-object"},
      {"unknown enumeration identifier", "  object b: TTestControl\n    Align = talMiddle\n  end\n", 3,
       "unknown identifier 'talMiddle'"},
      {"enumeration given a number", "  object b: TTestControl\n    Align = 1\n  end\n", 3, "takes an identifier"},
      {"unknown colour identifier", "  Color = clBogus\n", 2, "unknown identifier 'clBogus'"},
      {"unknown set element", "  object b: TTestControl\n    Anchors = [takLeft, takUp]\n  end\n", 3,
       "unknown identifier 'takUp'"},
      {"integer out of range", "  object b: TTestControl\n    Cursor = 40000\n  end\n", 3, "out of the range"},
      {"string for an integer", "  object b: TTestControl\n    Left = 'ten'\n  end\n", 3, "takes a number"},
      {"identifier for a string", "  Caption = Title\n", 2, "takes a string"},
      {"two characters for a character", "  object b: TTestControl\n    PasswordChar = '**'\n  end\n", 3,
       "one character"},
      {"read-only property", "  object b: TTestControl\n    Handle = 1\n  end\n", 3, "read-only"},
      {"unknown handler", "  OnShow = FormHide\n", 2, "unknown handler 'FormHide'"},
      {"handler of other parameters", "  OnShow = edNameKeyDown\n", 2, "does not fit OnShow"},
      {"unknown component reference", "  object b: TTestControl\n    Source = srcNone\n  end\n", 3,
       "unknown component 'srcNone'"},
      {"reference of another class", "  object b: TTestControl\n    Source = b\n  end\n", 3, "takes a TTestSource"},
      {"lines for a collection", "  object lv: TTestListView\n    Columns = ('a')\n  end\n", 3, "takes items"},
      {"property set twice", "  Caption = 'a'\n  Caption = 'b'\n", 3, "set twice"},
      {"component declared twice", "  object b: TTestControl\n  end\n  object b: TTestControl\n  end\n", 4,
       "already exists"},
      {"inherited component missing", "  inherited btnNone: TTestControl\n  end\n", 2, "not in the ancestor"},
      {"text code page 936 lacks", "  Caption = '\xF0\x9F\x98\x80'\n", 2, "code page 936"},
      {"bytes that are not UTF-8", "  Caption = '\xB5\xA5'\n", 2, "not UTF-8"},
      {"string not closed", "  Caption = 'open\n", 2, "not closed"},
      {"non-ASCII outside quotes", "  Caption = \xE4\xB8\xAD\n", 2, "ASCII"},
      {"#if without #endif", "#if version >= 9\n  Caption = 'a'\n", 2, "#if without #endif"},
      {"#endif without #if", "#endif\n", 2, "#endif without #if"},
      {"malformed guard", "#if release >= 9\n#endif\n", 2, "version guard"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTestPlainForm form(nullptr);
    try {
      Load(form, "object frmPlain: TTestPlainForm\n" + c.body + "end\n");
      ADD_FAILURE() << "no error";
    } catch (const EResourceError& e) {
      EXPECT_EQ(e.ResourceName(), "TTestPlainForm");
      EXPECT_EQ(e.Line(), c.line) << e.Message();
      EXPECT_NE(e.Reason().Bytes().find(c.reason), std::string::npos) << e.Message();
      // The message must carry the same line number as Line(), written as "line N".
      EXPECT_NE(e.Message().Bytes().find("line " + std::to_string(c.line)), std::string::npos) << e.Message();
    }
    // After a failure, the loading state is cleared on the root and on any component already
    // created.
    EXPECT_FALSE(form.Loading());
    for (int i = 0; i < form.ComponentCount(); ++i) EXPECT_FALSE(form.Components(i)->Loading());
  }
}

TEST_F(FormResourceTest, DeclaredComponentsAreFilledBeforeLoaded) {
  struct Case {
    const char* name;
    bool child;        // a TBoundChildForm, else a TBoundForm
    std::string body;  // the components, inside the root's object ... end
    const char* reason;  // empty: loads
  };
  // These fragments are combined per case; each one creates a component whose name matches one of
  // the declared members.
  const std::string memo = "  object mmoMsg: TTestMemo\n  end\n";
  const std::string button = "  object btnOK: TTestControl\n  end\n";
  const std::string source = "  object srcOpt: TTestSource\n  end\n";
  const std::string edit = "  object edName: TTestControl\n  end\n";
  const Case cases[] = {
      {"all declared", false, memo + button + source, ""},
      {"a descendant of the member's class", false, memo + "  object btnOK: TTestMemo\n  end\n" + source, ""},
      {"optional missing", false, memo + button, ""},
      {"ancestor's and own", true, memo + button + source + edit, ""},
      {"required missing", false, memo + source, "TBoundForm declares component 'btnOK'"},
      {"own missing in a descendant", true, memo + button, "TBoundChildForm declares component 'edName'"},
      {"ancestor's missing in a descendant", true, button + edit, "TBoundForm declares component 'mmoMsg'"},
      {"of another class", false, "  object mmoMsg: TTestControl\n  end\n" + button,
       "component 'mmoMsg' is a TTestControl; TBoundForm declares it a TTestMemo"},
      {"optional of another class", false, memo + button + "  object srcOpt: TTestControl\n  end\n",
       "component 'srcOpt' is a TTestControl; TBoundForm declares it a TTestSource"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TBoundForm> form(c.child ? new TBoundChildForm(nullptr) : new TBoundForm(nullptr));
    const char* className = c.child ? "TBoundChildForm" : "TBoundForm";
    TextResource r(className, std::string("object frmBound: ") + className + "\n" + c.body + "end\n");
    const TFormResource* chain[] = {&r.resource};
    // Read without creating anything, the resource shows the same fault.
    const std::vector<AnsiString> faults = DeclaredComponentFaults(form->ClassType(), chain, ThisModule());
    if (std::string(c.reason).empty()) {
      EXPECT_TRUE(faults.empty()) << (faults.empty() ? "" : faults.front().Bytes());
    } else {
      ASSERT_EQ(faults.size(), 1u);
      EXPECT_NE(faults.front().Bytes().find(c.reason), std::string::npos) << faults.front().Bytes();
    }
    try {
      ReadComponentResources(*form, chain, ThisModule());
      EXPECT_STREQ(c.reason, "") << "loaded";
    } catch (const EResourceError& e) {
      EXPECT_NE(std::string(c.reason), "") << e.Message();
      EXPECT_EQ(e.ResourceName(), className);
      EXPECT_NE(e.Reason().Bytes().find(c.reason), std::string::npos) << e.Message();
      // On a fault, Loaded is never called and the form is not left loading.
      EXPECT_EQ(form->LoadedCalls(), 0);
      EXPECT_FALSE(form->Loading());
      continue;
    }
    EXPECT_TRUE(form->BoundWhenLoaded);
    EXPECT_EQ(form->mmoMsg, form->FindComponent("mmoMsg"));
    EXPECT_EQ(form->btnOK, form->FindComponent("btnOK"));
    EXPECT_NE(form->btnOK, nullptr);
    // srcOpt is optional, so in the "optional missing" case both sides are null.
    EXPECT_EQ(form->srcOpt, form->FindComponent("srcOpt"));
    if (c.child) {
      auto& child = static_cast<TBoundChildForm&>(*form);
      EXPECT_NE(child.edName, nullptr);
      EXPECT_EQ(child.edName, form->FindComponent("edName"));
    }
  }
}

TEST_F(FormResourceTest, TheResourceMustDescribeItsClass) {
  struct Case {
    const char* name;
    const char* text;
    int line;
    const char* reason;
  };
  // A root resource must begin with object, name the form's own class, end with a matching end,
  // and have nothing after it; an empty text fails as not beginning with object.
  const Case cases[] = {
      {"another class", "object frmPlain: TTestBaseForm\nend\n", 1, "describes class TTestBaseForm"},
      {"first resource inherited", "inherited frmPlain: TTestPlainForm\nend\n", 1, "begins with object"},
      {"no end", "object frmPlain: TTestPlainForm\n  Caption = 'a'\n", 1, "has no end"},
      {"text after the end", "object frmPlain: TTestPlainForm\nend\nend\n", 3, "after the end"},
      {"empty", "", 1, "begins with object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTestPlainForm form(nullptr);
    try {
      Load(form, c.text);
      ADD_FAILURE() << "no error";
    } catch (const EResourceError& e) {
      EXPECT_EQ(e.Line(), c.line) << e.Message();
      EXPECT_NE(e.Reason().Bytes().find(c.reason), std::string::npos) << e.Message();
    }
  }
  // With no framework version set, a version guard cannot be evaluated, so a resource that
  // contains one is refused.
  ThisModule().SetFrameworkVersion("");
  TTestPlainForm form(nullptr);
  EXPECT_THROW(Load(form, "object frmPlain: TTestPlainForm\n#if version >= 9\n#endif\nend\n"), EResourceError);
}

TEST_F(FormResourceTest, ResourcesAreEmbeddedInTheLibraryThatOwnsTheClass) {
  // The lookup ignores case, and resources belong to the module that embeds them; this module
  // holds the two test form resources, and the platform module holds neither.
  const TFormResource* base = ThisModule().FindResource("ttestbaseform");
  ASSERT_NE(base, nullptr);
  EXPECT_STREQ(base->Name, "TTestBaseForm");
  EXPECT_NE(std::string(base->SourceFile).find("data/ui/TTestBaseForm.form"), std::string::npos);
  EXPECT_EQ(base->Text().substr(0, 24), "object frmBase: TTestBas");
  EXPECT_EQ(PlatformModule().FindResource("TTestBaseForm"), nullptr);
  EXPECT_EQ(ThisModule().Resources().size(), 2u);
  for (const TFormResource* r : ThisModule().Resources()) EXPECT_EQ(ThisModule().FindResource(r->Name), r);
}

// The result is -1, 0 or 1; a missing trailing part compares as 0, so "9.0" equals "9"; ok turns
// false for an empty text, an empty part, a non-digit part or a sign.
TEST(CompareVersionsTest, PartsCompareAsNumbers) {
  bool ok = false;
  EXPECT_EQ(CompareVersions("9.0", "9", &ok), 0);
  EXPECT_TRUE(ok);
  EXPECT_EQ(CompareVersions("5.0.28", "5.0.3"), 1);
  EXPECT_EQ(CompareVersions("5.0.28", "9.0"), -1);
  for (const char* bad : {"", "9.", ".9", "9.x", "-1"}) {
    CompareVersions(bad, "1", &ok);
    EXPECT_FALSE(ok) << bad;
  }
}

}  // namespace
}  // namespace platform::uitest
