// The component model: ownership and creation order, names, free
// notification, the class-name chain, virtual construction and the change
// marks the renderer collects.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UiTestComponents.h"
#include "testing/TestSupport.h"
#include "platform/component/ComponentPtr.h"
#include "platform/component/LibModule.h"
#include "platform/component/PropertyAccess.h"

namespace platform::uitest {
namespace {

// Records its destruction and whether it was already marked destroying.
class TProbe : public TComponent {
 public:
  // The TComponent constructor registers the probe with its owner; the log vector must outlive
  // every probe that writes to it.
  TProbe(TComponent* owner, const char* name, std::vector<std::string>* log) : TComponent(owner), log_(log) {
    SetName(name);
  }
  // The entry records Destroying() at the moment this destructor body runs, which is what the
  // order test compares.
  ~TProbe() override { log_->push_back(Name().Bytes() + (Destroying() ? "/destroying" : "/alive")); }

 private:
  std::vector<std::string>* log_;
};

// Names come in the owner's current index order, which matches creation order until components are
// removed or moved.
std::vector<std::string> Names(const TComponent& owner) {
  std::vector<std::string> names;
  for (int i = 0; i < owner.ComponentCount(); ++i) names.push_back(owner.Components(i)->Name().Bytes());
  return names;
}

// Turns AnsiString marks into std::string so gtest can compare and print the vectors.
std::vector<std::string> Texts(const std::vector<AnsiString>& list) {
  std::vector<std::string> out;
  for (const AnsiString& s : list) out.push_back(s.Bytes());
  return out;
}

TEST(ComponentTest, OwnerListsComponentsInCreationOrderAndFindsThemByName) {
  // A stack form: the components made on it with new are freed by its destructor at the end of the
  // test.
  TTestForm form(nullptr);
  auto* a = new TTestControl(&form);
  a->SetName("btnA");
  auto* b = new TTestMemo(&form);
  b->SetName("mmoB");
  auto* c = new TTestSource(&form);
  c->SetName("srcC");

  EXPECT_EQ(Names(form), (std::vector<std::string>{"btnA", "mmoB", "srcC"}));
  EXPECT_EQ(b->Owner(), &form);
  EXPECT_EQ(b->ComponentIndex(), 1);
  // Lookup ignores case, so "MMOB" finds "mmoB"; an unknown or empty name finds nothing.
  EXPECT_EQ(form.FindComponent("MMOB"), b);
  EXPECT_EQ(form.FindComponent("mmoX"), nullptr);
  EXPECT_EQ(form.FindComponent(""), nullptr);
  // Index 3 is one past the last of three components, so Components throws EListError instead of
  // returning null.
  EXPECT_THROW(form.Components(3), EListError);

  delete b;  // an owned component may be freed by anyone: it leaves the list
  EXPECT_EQ(Names(form), (std::vector<std::string>{"btnA", "srcC"}));
  EXPECT_EQ(form.FindComponent("mmoB"), nullptr);
  // Removal closes the gap: srcC moves from index 2 to 1.
  EXPECT_EQ(c->ComponentIndex(), 1);
}

TEST(ComponentTest, OwnerDestroysItsComponentsLastCreatedFirst) {
  std::vector<std::string> log;
  {
    // The owner is destroyed at the end of the block and takes everything it owns with it.
    auto owner = std::make_unique<TProbe>(nullptr, "owner", &log);
    new TProbe(owner.get(), "first", &log);
    auto* second = new TProbe(owner.get(), "second", &log);
    // The grandchild is owned by second, so it is destroyed during second's destruction, right
    // after second's entry.
    new TProbe(second, "grandchild", &log);
    new TProbe(owner.get(), "third", &log);
  }
  // The owner's own destructor body runs before the component part marks
  // the tree destroying; its components are destroyed afterwards, each
  // already marked.
  EXPECT_EQ(log, (std::vector<std::string>{"owner/alive", "third/destroying", "second/destroying",
                                           "grandchild/destroying", "first/destroying"}));
}

TEST(ComponentTest, InsertAndRemoveMoveOwnership) {
  TTestForm first(nullptr), second(nullptr);
  auto* c = new TTestControl(&first);
  c->SetName("btnMove");
  // Inserting into second takes it out of first's list, so a component has one owner at a time.
  second.InsertComponent(c);
  EXPECT_EQ(c->Owner(), &second);
  EXPECT_EQ(first.ComponentCount(), 0);
  EXPECT_EQ(second.FindComponent("btnMove"), c);

  second.RemoveComponent(c);
  // After RemoveComponent nothing owns c, so the unique_ptr frees it at the end of the test.
  std::unique_ptr<TTestControl> own(c);  // the caller owns it now
  EXPECT_EQ(c->Owner(), nullptr);
  EXPECT_EQ(second.ComponentCount(), 0);

  auto* clash = new TTestControl(&first);
  clash->SetName("btnMove");
  // Inserting into an owner that already has a component of the same name throws, and the
  // component stays without an owner.
  EXPECT_THROW(first.InsertComponent(own.get()), EComponentError);
  EXPECT_EQ(own->Owner(), nullptr);
}

TEST(ComponentTest, NamesAreIdentifiersUniqueAmongTheOwnersComponents) {
  TTestForm form(nullptr);
  auto* a = new TTestControl(&form);
  auto* b = new TTestControl(&form);
  a->SetName("edName");
  // Each bad name throws and the name keeps its previous value, empty here.
  for (const char* bad : {"1abc", "a b", "a-b", "ed.Name", "\xB5\xA5"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(b->SetName(bad), EComponentError);
    EXPECT_EQ(b->Name(), "");
  }
  EXPECT_THROW(b->SetName("EDNAME"), EComponentError);  // unique without regard to case
  // The uniqueness check skips the component itself, so a rename that changes only case is
  // accepted.
  a->SetName("EDNAME");                                  // renaming itself is fine
  EXPECT_EQ(a->Name(), "EDNAME");
  b->SetName("_ed2");
  EXPECT_EQ(form.FindComponent("_ED2"), b);
  // Through the property table a bad name is a quiet failure when asked.
  EXPECT_EQ(SetPropValue(*b, "Name", "x y", true).Status, TPropStatus::psBadValue);
  EXPECT_EQ(b->Name(), "_ed2");
}

// Source and control have different owners, so clearing the reference relies on free notification
// reaching across owners.
TEST(ComponentTest, FreeNotificationClearsReferencesAcrossOwners) {
  auto other = std::make_unique<TTestForm>(nullptr);
  TTestForm form(nullptr);
  auto* source = new TTestSource(other.get());
  auto* control = new TTestControl(&form);
  control->SetSource(source);
  other.reset();  // destroys the source with its owner
  EXPECT_EQ(control->Source(), nullptr);
}

// With a shared owner, deleting the source notifies its siblings and the control drops its
// pointer.
TEST(ComponentTest, OwnerTellsSiblingsWhenAComponentGoes) {
  TTestForm form(nullptr);
  auto* source = new TTestSource(&form);
  auto* control = new TTestControl(&form);
  control->SetSource(source);
  delete source;
  EXPECT_EQ(control->Source(), nullptr);
}

TEST(ComponentTest, ObserverThatGoesFirstIsForgotten) {
  TTestForm form(nullptr);
  auto source = std::make_unique<TTestSource>(nullptr);
  auto* control = new TTestControl(&form);
  control->SetSource(source.get());
  delete control;  // the source must not tell it anything later
  auto* next = new TTestControl(&form);
  // next attaches after the first control is gone, so the source's destruction still has a live
  // observer to clear.
  next->SetSource(source.get());
  source.reset();
  EXPECT_EQ(next->Source(), nullptr);
}

TEST(ComponentTest, ComponentPtrClearsItselfAndCopiesObserveToo) {
  auto form = std::make_unique<TTestForm>(nullptr);
  auto* control = new TTestControl(form.get());
  TComponentPtr<TTestControl> p(control);
  // The copy observes on its own, so both pointers read null once the control is deleted.
  TComponentPtr<TTestControl> copy = p;
  EXPECT_EQ(p.get(), control);
  delete control;
  EXPECT_FALSE(p);
  EXPECT_FALSE(copy);
  {
    TComponentPtr<TComponent> shortLived(form.get());
  }  // an observer that goes first is removed from the component's list
  // last observes the form itself; resetting the unique_ptr destroys the form and the pointer
  // reads null.
  TComponentPtr<TComponent> last(form.get());
  form.reset();
  EXPECT_EQ(last.get(), nullptr);
}

TEST(ComponentTest, ClassNameChainAndClassTests) {
  TTestForm form(nullptr);
  TTestMemo memo(nullptr);
  EXPECT_STREQ(memo.ClassName(), "TTestMemo");
  std::vector<std::string> chain;
  for (const AnsiString& name : memo.ClassNameChain()) chain.push_back(name.Bytes());
  // The chain runs from the most derived class up to TObject, one entry per class.
  EXPECT_EQ(chain, (std::vector<std::string>{"TTestMemo", "TTestControl", "TComponent", "TPersistent", "TObject"}));

  EXPECT_TRUE(memo.InheritsFrom(TTestControl::StaticClass()));
  // InheritsFrom by name ignores case; a sibling class such as TTestCombo and an unrelated form
  // both fail.
  EXPECT_TRUE(memo.InheritsFrom("ttestcontrol"));
  EXPECT_FALSE(memo.InheritsFrom(TTestCombo::StaticClass()));
  EXPECT_FALSE(form.InheritsFrom(TTestControl::StaticClass()));
  // The exact class test sees only the class itself.
  EXPECT_TRUE(memo.ClassNameIs("TTestMemo"));
  EXPECT_FALSE(memo.ClassNameIs("TTestControl"));
  // ClassType returns the same object as StaticClass, so the comparison is by identity.
  EXPECT_EQ(&memo.ClassType(), &TTestMemo::StaticClass());
}

TEST(ComponentTest, ClassesAreCreatedByNameWithAnOwner) {
  TTestForm form(nullptr);
  // FindClass ignores case and searches from the given module; CreateComponent makes an instance
  // owned by its argument, so it joins the form's list.
  const TClassInfo* memoClass = FindClass("ttestmemo", ThisModule());
  ASSERT_NE(memoClass, nullptr);
  ASSERT_TRUE(memoClass->CanCreateComponent());
  TComponent* made = memoClass->CreateComponent(&form);
  EXPECT_NE(dynamic_cast<TTestMemo*>(made), nullptr);
  EXPECT_EQ(made->Owner(), &form);
  EXPECT_EQ(form.ComponentCount(), 1);

  // The platform's classes are found from any library; a library's own are
  // not visible from the platform's.
  EXPECT_EQ(FindClass("TFont", ThisModule()), &TFont::StaticClass());
  // TFont is found by name but cannot be created as a component.
  EXPECT_FALSE(TFont::StaticClass().CanCreateComponent());
  EXPECT_EQ(PlatformModule().FindClass("TTestMemo"), nullptr);
  EXPECT_EQ(FindClass("TNoSuchClass", ThisModule()), nullptr);
}

// --- change marks ---

TEST(ComponentTest, SettersMarkWhatChangedOnceUntilTaken) {
  TTestControl c(nullptr);
  c.SetCaption("a");
  c.SetCaption("b");
  // Setters compare with the current value: Left is already 0, so there is no mark, and two
  // Caption changes leave one mark.
  c.SetLeft(0);  // unchanged: no mark
  c.SetTop(5);
  EXPECT_TRUE(c.IsChanged("Caption"));
  // TakeChanges hands over the marks and clears them, so a second call returns nothing.
  EXPECT_EQ(Texts(c.TakeChanges()), (std::vector<std::string>{"Caption", "Top"}));
  EXPECT_TRUE(c.TakeChanges().empty());
  // The property table goes through the same comparison: assigning the width the control already
  // has leaves no mark.
  SetPropValue(c, "Width", "75");  // the value it has: no mark
  SetPropValue(c, "Width", "80");
  EXPECT_EQ(Texts(c.TakeChanges()), (std::vector<std::string>{"Width"}));
}

TEST(ComponentTest, SubObjectsAndListsMarkTheirOwnersProperty) {
  struct Case {
    const char* name;
    // change is a captureless lambda stored as a plain function pointer.
    void (*change)(TTestListView&, TTestMemo&);
    const char* component;
    const char* property;
  };
  const Case cases[] = {
      {"font colour", [](TTestListView& lv, TTestMemo&) { lv.Font()->SetColor(clRed); }, "lv", "Font"},
      {"font size", [](TTestListView& lv, TTestMemo&) { lv.Font()->SetSize(12); }, "lv", "Font"},
      {"column added", [](TTestListView& lv, TTestMemo&) { lv.Columns()->Add(); }, "lv", "Columns"},
      {"column caption", [](TTestListView& lv, TTestMemo&) { lv.Columns()->Items(0)->SetCaption("x"); }, "lv",
       "Columns"},
      {"line edited in place", [](TTestListView&, TTestMemo& m) { m.Lines()->SetString(0, "changed"); }, "mmo",
       "Lines"},
      {"line added", [](TTestListView&, TTestMemo& m) { m.Lines()->Add("more"); }, "mmo", "Lines"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTestForm form(nullptr);
    auto* lv = new TTestListView(&form);
    lv->SetName("lv");
    lv->Columns()->Add();
    auto* mmo = new TTestMemo(&form);
    mmo->SetName("mmo");
    mmo->Lines()->Add("first");
    // The first collect takes the marks left by building the form, so only the case's own change
    // remains.
    CollectChanges(form);  // the round trip that showed the form

    c.change(*lv, *mmo);
    const std::vector<TComponentChanges> changes = CollectChanges(form);
    ASSERT_EQ(changes.size(), 1u);
    // A change inside a font, a column or a string list is reported as a property of the component
    // that holds it, not as a change of its own.
    EXPECT_EQ(changes[0].Component->Name(), c.component);
    EXPECT_EQ(Texts(changes[0].Properties), (std::vector<std::string>{c.property}));
    // Collecting clears the marks, so a second collect returns nothing.
    EXPECT_TRUE(CollectChanges(form).empty());
  }
}

TEST(ComponentTest, ChangesOfATreeAreCollectedOncePerRoundTrip) {
  TTestForm form(nullptr);
  auto* a = new TTestControl(&form);
  a->SetName("a");
  auto* b = new TTestControl(&form);
  b->SetName("b");
  auto* untouched = new TTestControl(&form);
  untouched->SetName("c");
  // Clears the marks left by creating and naming the components.
  CollectChanges(form);

  b->SetVisible(false);
  a->SetColor(clRed);
  form.SetCaption("title");
  // Color set twice still yields one mark, and the untouched control is not reported at all.
  a->SetColor(clBlue);
  std::vector<std::string> seen;
  for (const TComponentChanges& c : CollectChanges(form))
    for (const AnsiString& p : c.Properties) seen.push_back(c.Component->Name().Bytes() + "." + p.Bytes());
  // The unnamed form comes first, then a before b although b changed first, so entries follow the
  // tree order, not the order of the setters.
  EXPECT_EQ(seen, (std::vector<std::string>{".Caption", "a.Color", "b.Visible"}));
  EXPECT_TRUE(CollectChanges(form).empty());
  // Each component gets its own instance id, which is how change entries are matched to
  // components.
  EXPECT_NE(a->InstanceId(), b->InstanceId());
}

}  // namespace
}  // namespace platform::uitest
