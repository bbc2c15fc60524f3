// Events: handler values bound in code and wired by name, compared for
// identity, read and written by published name, saved, cleared and
// restored; event types of other parameters.
#include <gtest/gtest.h>

#include <vector>

#include "UiTestComponents.h"
#include "platform/component/PropertyAccess.h"

namespace platform::uitest {
namespace {

// Equality compares both the bound object and the method, so only a second binding of btnOKClick
// to the same form matches; another object, another method or an empty event all differ.
TEST(EventTest, IdentityIsTheSameMethodOfTheSameObject) {
  TTestForm a(nullptr), b(nullptr);
  const TNotifyEvent okOnA = TNotifyEvent::Bind<&TTestForm::btnOKClick>(&a);
  struct Case {
    const char* name;
    TNotifyEvent other;
    bool same;
  };
  const Case cases[] = {
      {"bound again", TNotifyEvent::Bind<&TTestForm::btnOKClick>(&a), true},
      {"other object", TNotifyEvent::Bind<&TTestForm::btnOKClick>(&b), false},
      {"other method", TNotifyEvent::Bind<&TTestForm::btnCancelClick>(&a), false},
      {"no handler", TNotifyEvent(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(okOnA == c.other, c.same);
    // The raw TMethod values must agree with the typed comparison, because GetMethodProp and
    // SetMethodProp below work only on TMethod.
    EXPECT_EQ(okOnA.Method() == c.other.Method(), c.same);
  }
  EXPECT_TRUE(okOnA.Assigned());
  EXPECT_FALSE(TNotifyEvent().Assigned());
  // An empty event yields the default TMethod, which is the value used later to clear a handler by
  // name.
  EXPECT_EQ(TNotifyEvent().Method(), TMethod());
}

TEST(EventTest, HandlersRunOnTheirObjectAndMayChangeVarParameters) {
  TTestForm form(nullptr);
  auto* ed = new TTestControl(&form);
  ed->SetName("edName");
  ed->OnKeyDown = TKeyEvent::Bind<&TTestForm::edNameKeyDown>(&form);

  Word enter = 13;
  // The key is passed by reference, so the handler can change it: plain Enter comes back as 0,
  // while Enter with ssShift is left at 13.
  ed->OnKeyDown(ed, enter, TShiftState());
  EXPECT_EQ(enter, 0);  // consumed
  Word shifted = 13;
  ed->OnKeyDown(ed, shifted, TShiftState{ssShift});
  EXPECT_EQ(shifted, 13);
  // Calls gets one entry per handler run, named after the sender, whether or not the handler
  // changed the key.
  EXPECT_EQ(form.Calls, (std::vector<std::string>{"edNameKeyDown(edName)", "edNameKeyDown(edName)"}));

  TCloseAction action = caHide;
  form.OnClose = TCloseEvent::Bind<&TTestForm::FormClose>(&form);
  // The action is also passed by reference; FormClose turns caHide into caFree.
  form.OnClose(&form, action);
  EXPECT_EQ(action, caFree);

  TTestControl idle(nullptr);
  idle.Click();  // no handler: nothing happens
  // The three entries are the two key-down calls and FormClose; Click on a control with no handler
  // adds nothing.
  EXPECT_EQ(form.Calls.size(), 3u);
}

TEST(EventTest, EventsAreSavedClearedAndRestoredByPublishedName) {
  TTestForm form(nullptr);
  auto* btn = new TTestControl(&form);
  btn->SetName("btn");
  btn->OnClick = TNotifyEvent::Bind<&TTestForm::btnOKClick>(&form);
  btn->OnKeyDown = TKeyEvent::Bind<&TTestForm::edNameKeyDown>(&form);
  const char* const names[] = {"OnClick", "OnKeyDown", "OnKeyPress"};

  std::vector<TMethod> saved;
  // OnKeyPress was never assigned, so its saved value is the empty TMethod; restoring it must
  // leave the event unassigned, as checked further down.
  for (const char* n : names) saved.push_back(GetMethodProp(*btn, n));
  // Writing the default TMethod by name clears each handler, so the Click that follows reaches no
  // form method.
  for (const char* n : names) SetMethodProp(*btn, n, TMethod());
  EXPECT_FALSE(btn->OnClick.Assigned());
  EXPECT_FALSE(btn->OnKeyDown.Assigned());
  btn->Click();
  EXPECT_TRUE(form.Calls.empty());

  for (std::size_t i = 0; i < saved.size(); ++i) SetMethodProp(*btn, names[i], saved[i]);
  for (std::size_t i = 0; i < saved.size(); ++i) EXPECT_EQ(GetMethodProp(*btn, names[i]), saved[i]) << names[i];
  EXPECT_EQ(btn->OnClick, TNotifyEvent::Bind<&TTestForm::btnOKClick>(&form));
  EXPECT_FALSE(btn->OnKeyPress.Assigned());
  btn->Click();
  EXPECT_EQ(form.Calls, (std::vector<std::string>{"btnOKClick(btn)"}));
}

TEST(EventTest, AHandlerOfOtherParametersIsRefused) {
  TTestForm form(nullptr);
  TTestControl btn(nullptr);
  btn.OnKeyDown = TKeyEvent::Bind<&TTestForm::edNameKeyDown>(&form);
  const TMethod click = TNotifyEvent::Bind<&TTestForm::btnOKClick>(&form).Method();
  // A TNotifyEvent method does not fit the TKeyEvent signature, so the write throws and leaves the
  // existing key handler in place.
  EXPECT_THROW(SetMethodProp(btn, "OnKeyDown", click), EPropertyConvertError);
  EXPECT_EQ(btn.OnKeyDown, TKeyEvent::Bind<&TTestForm::edNameKeyDown>(&form));
  // A property that is not an event and an unknown name both raise EPropertyError.
  EXPECT_THROW(SetMethodProp(btn, "Caption", click), EPropertyError);
  EXPECT_THROW(GetMethodProp(btn, "OnNothing"), EPropertyError);
}

TEST(EventTest, PublishedHandlersAreFoundByNameAndInherited) {
  TTestDerivedForm form(nullptr);
  const TClassInfo& cls = form.ClassType();
  // The lookup ignores case and searches ancestor classes: btnOKClick is found through TTestForm,
  // but TTestForm cannot see btnHelpClick, which the descendant adds.
  const THandlerInfo* ok = cls.FindHandler("BTNOKCLICK");  // declared by TTestForm
  const THandlerInfo* help = cls.FindHandler("btnHelpClick");
  ASSERT_NE(ok, nullptr);
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(cls.FindHandler("btnNothing"), nullptr);
  EXPECT_EQ(TTestForm::StaticClass().FindHandler("btnHelpClick"), nullptr);

  // Wired by name or bound in code, the value is the same.
  const TMethod byName = ok->Bind(form);
  EXPECT_EQ(byName, TNotifyEvent::Bind<&TTestForm::btnOKClick>(&form).Method());
  EXPECT_EQ(cls.HandlerName(byName), "btnOKClick");
  // HandlerName maps a bound method back to its published name; the empty method has no name.
  EXPECT_EQ(cls.HandlerName(TMethod()), "");

  TTestControl btn(nullptr);
  // A handler bound from class info can be wired to a control the form does not own; the sender
  // name is read when the handler runs, so renaming afterwards still logs btnHelp.
  SetMethodProp(btn, "OnClick", help->Bind(form));
  btn.SetName("btnHelp");
  btn.Click();
  EXPECT_EQ(form.Calls, (std::vector<std::string>{"btnHelpClick(btnHelp)"}));
}

// An event type declared by a layer for its own purposes.
using TCountEvent = TEvent<"TCountEvent", TObject*, int&>;

// Counter is a plain struct, not a TObject; Bind accepts any member function whose parameters
// match the event's.
struct Counter {
  int step = 1;
  void Count(TObject*, int& total) { total += step; }
};

TEST(EventTest, NewEventTypesAreDeclaredByNameAndParameters) {
  EXPECT_EQ(TCountEvent::TypeInfo().Name(), "TCountEvent");
  EXPECT_EQ(TCountEvent::TypeInfo().Kind(), TTypeKind::tkMethod);
  EXPECT_EQ(TNotifyEvent::TypeInfo().Name(), "TNotifyEvent");
  EXPECT_FALSE(*TCountEvent::TypeInfo().Signature() == *TNotifyEvent::TypeInfo().Signature());

  Counter byTwo{2};
  TCountEvent e = TCountEvent::Bind<&Counter::Count>(&byTwo);
  int total = 1;
  e(nullptr, total);
  e(nullptr, total);
  // total starts at 1 and each call adds step 2, giving 1 + 2 + 2 = 5.
  EXPECT_EQ(total, 5);
  // Fits checks the method against an event type's signature, so (TObject*, int&) is refused for
  // TNotifyEvent.
  EXPECT_TRUE(e.Method().Fits(*TCountEvent::TypeInfo().Signature()));
  EXPECT_FALSE(e.Method().Fits(*TNotifyEvent::TypeInfo().Signature()));
  EXPECT_EQ(TCountEvent::FromMethod(e.Method()), e);
}

}  // namespace
}  // namespace platform::uitest
