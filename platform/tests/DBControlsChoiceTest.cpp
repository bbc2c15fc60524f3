// The data-aware combo box, radio group and memo over a client data set
// filled from the local provider: what they show of the field, and how a
// choice, typing and keys reach the field.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "testing/DataTestSupport.h"
#include "platform/core/Exceptions.h"
#include "platform/data/DataSource.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Render.h"

namespace platform::dbchoicetest {
namespace {

using namespace platform::testing;

// Turns an AnsiString into std::string so gtest can compare it with literals and print it.
std::string Str(const AnsiString& s) { return s.c_str(); }

using SetTextAction = Action<TFieldSetTextEvent, TField*, const AnsiString&>;

TStringList Lines(std::initializer_list<const char*> lines) {
  TStringList list;
  for (const char* line : lines) list.Add(line);
  return list;
}

// Three rows: KIND 0002 / 0009 / null, NOTE a two-line memo / null / "x";
// a shown form with a combo box on KIND (items mapped First 0001, Second
// 0002, Third 0003), a radio group on KIND, a memo on NOTE and a plain
// edit to move the focus to.
class DBChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    // Row 1 holds KIND 0002, row 2 holds 0009, and row 3 holds a null KIND.
    provider.AddProvider("pvdKinds", {Meta("ID", ftInteger, 0, mfKey), Meta("KIND", ftString, 4), Meta("NOTE", ftMemo)},
                         {Row({1, "0002", "first line\r\nsecond line"}), Row({2, "0009", Variant()}),
                          Row({3, Variant(), "x"})});
    cds.SetRemoteServer(&provider);
    cds.SetProviderName("pvdKinds");
    cds.Open();
    source.SetDataSet(&cds);
    form = CreateForm<TForm>(&owner);
    combo = new TDBComboBox(form);
    combo->SetParent(form);
    // With MapList on, an item "Caption\tValue" shows the caption and stores the value in the
    // field.
    combo->SetMapList(true);
    combo->SetItems(Lines({"First\t0001", "Second\t0002", "Third\t0003"}));
    combo->SetDataSource(&source);
    combo->SetDataField("KIND");
    radio = new TDBRadioGroup(form);
    radio->SetParent(form);
    radio->SetItems(Lines({"First", "Second", "0009"}));
    // The radio group has three items but only two values.
    radio->SetValues(Lines({"0001", "0002"}));  // the third button stands for its caption
    radio->SetDataSource(&source);
    radio->SetDataField("KIND");
    memo = new TDBMemo(form);
    memo->SetParent(form);
    memo->SetDataSource(&source);
    memo->SetDataField("NOTE");
    other = new TEdit(form);
    other->SetParent(form);
    form->Show();
    // The data controls start unfocused; moving the focus to other later is what makes a left
    // control write its text.
    other->SetFocus();
  }
  void TearDown() override { Application().Reset(); }

  TField& Kind() { return cds.FieldByName("KIND"); }
  TField& Note() { return cds.FieldByName("NOTE"); }
  // KeyDown takes the key by reference and may zero it, so a copy is passed.
  void Key(TWinControl& control, Word key) {
    Word k = key;
    control.KeyDown(k, {});
  }
  // KeyPress takes each character by reference, so each one is copied first.
  void Type(TWinControl& control, const char* text) {
    for (const char* p = text; *p; ++p) {
      char key = *p;
      control.KeyPress(key);
    }
  }

  TComponent owner{nullptr};
  TLocalProvider provider{&owner};
  TClientDataSet cds{&owner};
  TDataSource source{&owner};
  TForm* form = nullptr;
  TDBComboBox* combo = nullptr;
  TDBRadioGroup* radio = nullptr;
  TDBMemo* memo = nullptr;
  TEdit* other = nullptr;
};

TEST_F(DBChoice, ComboBoxShowsTheItemThatHoldsTheField) {
  struct Case {
    const char* name;
    bool mapList;
    TComboBoxStyle style;
    TStringList items;
    // ItemIndex and Text on the three rows.
    int index[3];
    const char* text[3];
  };
  const Case cases[] = {
      {"mapped list", true, csDropDownList, Lines({"First\t0001", "Second\t0002"}), {1, -1, -1}, {"Second", "", ""}},
      {"mapped drop-down shows an unknown value", true, csDropDown, Lines({"First\t0001", "Second\t0002"}),
       {1, -1, -1}, {"Second", "0009", ""}},
      {"plain items", false, csDropDown, Lines({"0001", "0002", "0009"}), {1, 2, -1}, {"0002", "0009", ""}},
      {"tabs without MapList are item text", false, csDropDownList, Lines({"Second\t0002"}), {-1, -1, -1},
       {"", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    combo->SetStyle(c.style);
    combo->SetMapList(c.mapList);
    combo->SetItems(c.items);
    // The inner loop leaves the data set at its end, so each case starts again at row 1.
    cds.First();
    for (int row = 0; row < 3; ++row) {
      SCOPED_TRACE(row + 1);
      EXPECT_EQ(combo->ItemIndex(), c.index[row]);
      EXPECT_EQ(Str(combo->Text()), c.text[row]);
      cds.Next();
    }
  }
}

TEST_F(DBChoice, ComboBoxChoiceWritesTheStoredValueAtOnce) {
  std::vector<std::string> seen;
  struct Watch {
    std::vector<std::string>* seen;
    TField* field;
    void Selected(TObject*) { seen->push_back("select " + Str(field->AsString())); }
  } watch{&seen, &Kind()};
  combo->OnSelect = TNotifyEvent::Bind<&Watch::Selected>(&watch);
  struct Case {
    const char* name;
    bool autoEdit;
    bool taken;
    TDataSetState state;
    const char* value;
    std::vector<std::string> seen;
  };
  const Case cases[] = {
      {"auto edit", true, true, TDataSetState::dsEdit, "0003", {"select 0003"}},
      {"no auto edit", false, false, TDataSetState::dsBrowse, "0002", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cancel drops the previous case's edit, so KIND reads 0002 again.
    cds.Cancel();
    seen.clear();
    source.SetAutoEdit(c.autoEdit);
    // The renderer's adapter chooses through the plain combo box.
    TComboBox* plain = combo;
    // The choice is made through a TComboBox pointer; with AutoEdit, index 2 writes 0003 at once
    // and puts the data set in edit state, while without AutoEdit it is refused.
    EXPECT_EQ(plain->UserSelect(2), c.taken);
    EXPECT_EQ(cds.State(), c.state);
    EXPECT_EQ(Str(Kind().AsString()), c.value);
    EXPECT_EQ(seen, c.seen);  // the handler sees the written value
    EXPECT_EQ(Str(combo->Value()), c.value);
  }
}

TEST_F(DBChoice, RefusedChoiceLeavesBoxAndGroupAsTheyWere) {
  struct Case {
    const char* name;
    std::function<void()> refuse;
    std::function<bool()> choose;
  };
  const std::vector<Case> cases = {
      {"combo box, abort", [] { Abort(); }, [this] { return combo->UserSelect(2); }},
      {"combo box, error", [] { throw EConvertError("'0003' is not allowed here"); },
       [this] { return combo->UserSelect(2); }},
      {"radio group, abort", [] { Abort(); }, [this] { return radio->UserSelect(0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The validator refuses every new value but 0002, so choosing 0003 or 0001 fails; Abort and an
    // EConvertError both leave the choose call as exceptions.
    FieldAction validate{[&](TField* f) {
      if (f->NewValue() != Variant("0002")) c.refuse();
    }};
    Kind().OnValidate = validate.Bind();
    EXPECT_ANY_THROW(c.choose());
    // After a refusal, the field, the box's index and caption, and the radio group all still show
    // 0002.
    EXPECT_EQ(Str(Kind().AsString()), "0002");
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(Str(combo->Text()), "Second");
    EXPECT_EQ(radio->ItemIndex(), 1);
    // Unbound before validate is destroyed at the end of the iteration.
    Kind().OnValidate = TFieldNotifyEvent();
    cds.Cancel();
  }
}

TEST_F(DBChoice, TextTypedIntoTheComboBoxIsWrittenOnExitOrPost) {
  combo->SetStyle(csDropDown);
  combo->SetFocus();
  // The typed caption "Third" selects item 2, and the data set enters edit state, but the field is
  // not written yet.
  ASSERT_TRUE(combo->UserEnterText("Third"));
  EXPECT_EQ(cds.State(), TDataSetState::dsEdit);
  EXPECT_EQ(combo->ItemIndex(), 2);
  EXPECT_EQ(Str(Kind().AsString()), "0002");  // nothing written while typing
  // Leaving the box writes the mapped value 0003.
  other->SetFocus();
  EXPECT_EQ(Str(Kind().AsString()), "0003");
  // A text no item shows is stored as typed, at Post.
  combo->SetFocus();
  // Five backspaces erase the five characters of "Third", then X9 is typed.
  Type(*combo, "\b\b\b\b\bX9");
  EXPECT_EQ(Str(combo->Text()), "X9");
  EXPECT_EQ(combo->ItemIndex(), -1);
  // A text that no item shows is written as typed when the record is posted.
  cds.Post();
  EXPECT_EQ(Str(Kind().AsString()), "X9");
  EXPECT_EQ(Str(combo->Text()), "X9");
  // A list-only box takes no typed text.
  combo->SetStyle(csDropDownList);
  EXPECT_FALSE(combo->UserEnterText("First"));
}

TEST_F(DBChoice, ComboBoxKeysStepThroughTheItemsAndTheFieldTakesTheOneLeftOn) {
  combo->SetStyle(csDropDownList);
  // DropDownCount sets the page size for Page Up and Page Down, here 2 items.
  combo->SetDropDownCount(2);
  combo->SetFocus();
  // The field refuses the middle item: stepping over it is no choice.
  FieldAction validate{[&](TField* f) {
    if (f->NewValue() == Variant("0002")) throw EConvertError("'0002' is taken");
  }};
  Kind().OnValidate = validate.Bind();
  int selected = 0;
  Action<TNotifyEvent, TObject*> select{[&](TObject*) { ++selected; }};
  combo->OnSelect = select.Bind();
  struct Case {
    const char* name;
    std::function<void()> press;
    const char* shown;  // the box's value; the field keeps "0002" meanwhile
  };
  const std::vector<Case> cases = {
      {"Home: the first item", [this] { Key(*combo, VK_HOME); }, "0001"},
      {"Down: the next item, refused or not", [this] { Key(*combo, VK_DOWN); }, "0002"},
      {"Down again", [this] { Key(*combo, VK_DOWN); }, "0003"},
      {"Down at the last item stays", [this] { Key(*combo, VK_DOWN); }, "0003"},
      {"Up", [this] { Key(*combo, VK_UP); }, "0002"},
      {"Page Up: a list's height, not past the first", [this] { Key(*combo, VK_PRIOR); }, "0001"},
      {"Page Down", [this] { Key(*combo, VK_NEXT); }, "0003"},
      {"a letter: the next item it starts", [this] { Type(*combo, "f"); }, "0001"},
      {"End: the last item", [this] { Key(*combo, VK_END); }, "0003"},
  };
  // Only the box's value moves while stepping; the field stays 0002, so the refused 0002 can be
  // passed over without the validator raising.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // From index 1, Page Up by 2 would reach -1 and stops at 0; Page Down from 0 reaches 2.
    c.press();
    EXPECT_EQ(Str(combo->Value()), c.shown);
    EXPECT_EQ(Str(Kind().AsString()), "0002");
  }
  EXPECT_EQ(cds.State(), TDataSetState::dsEdit);
  // Eight of the nine presses moved; Down at the last item did not.
  EXPECT_EQ(selected, 8) << "one selection per step that moved";
  other->SetFocus();
  EXPECT_EQ(Str(Kind().AsString()), "0003") << "taken when the box is left";

  // Left on the refused item: the message goes on, the box keeps it and the
  // focus.
  combo->SetFocus();
  Key(*combo, VK_UP);
  // Leaving on 0002 writes it, the validator throws out of SetFocus, and the focus stays in the
  // box.
  EXPECT_ANY_THROW(other->SetFocus());
  EXPECT_EQ(Str(combo->Value()), "0002");
  EXPECT_TRUE(combo->Focused());
  Kind().OnValidate = TFieldNotifyEvent();
  // The validator is unbound before it goes out of scope, and Cancel reverts the field to 0002.
  cds.Cancel();
  // Delete clears only with AllowClearKey, at once.
  Key(*combo, VK_DELETE);
  EXPECT_EQ(Str(Kind().AsString()), "0002");
  combo->SetAllowClearKey(true);
  // With AllowClearKey, Delete clears the field at once, without leaving the box.
  Key(*combo, VK_DELETE);
  EXPECT_EQ(Str(Kind().AsString()), "");
}

TEST_F(DBChoice, ReadOnlyBoxOrFieldRefusesInput) {
  struct Case {
    const char* name;
    std::function<void(bool)> lock;
  };
  const std::vector<Case> cases = {
      {"ReadOnly", [this](bool on) { combo->SetReadOnly(on); radio->SetReadOnly(on); memo->SetReadOnly(on); }},
      {"read-only fields", [this](bool on) { Kind().SetReadOnly(on); Note().SetReadOnly(on); cds.Next(); cds.Prior(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each locked control refuses choices, entered text and typed keys, and the data set stays in
    // browse state.
    c.lock(true);
    EXPECT_FALSE(combo->UserSelect(0));
    EXPECT_FALSE(radio->UserSelect(0));
    EXPECT_FALSE(memo->EnterText("new"));
    memo->SetFocus();
    Type(*memo, "y");
    EXPECT_EQ(cds.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Str(Kind().AsString()), "0002");
    EXPECT_EQ(Str(memo->Text()), "first line\r\nsecond line");
    // The memo is left before unlocking, so the refused typing is never written.
    other->SetFocus();
    // After unlocking, a choice is accepted again, and Cancel drops it for the next case.
    c.lock(false);
    EXPECT_TRUE(radio->UserSelect(0));
    cds.Cancel();
  }
}

TEST_F(DBChoice, RadioGroupFollowsTheFieldByValue) {
  // Values first, the caption of a button without a value second.
  const int expected[] = {1, 2, -1};
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row + 1);
    EXPECT_EQ(radio->ItemIndex(), expected[row]);
    cds.Next();
  }
  cds.First();
  TRadioGroup* plainGroup = radio;  // as the renderer's adapter chooses
  // Choosing the third button writes its caption, since it has no value.
  ASSERT_TRUE(plainGroup->UserSelect(2));
  EXPECT_EQ(cds.State(), TDataSetState::dsEdit);
  EXPECT_EQ(Str(Kind().AsString()), "0009");
  EXPECT_EQ(Str(radio->Value()), "0009");
  cds.Cancel();
  // Without AutoEdit, a choice is refused and the group stays on the field's value.
  source.SetAutoEdit(false);
  EXPECT_FALSE(radio->UserSelect(0));
  EXPECT_EQ(radio->ItemIndex(), 1);
  EXPECT_EQ(Str(Kind().AsString()), "0002");
  // With no data field, the group shows no selection.
  radio->SetDataField("");
  EXPECT_EQ(radio->ItemIndex(), -1);
}

TEST_F(DBChoice, MemoShowsTheTextAndWritesWhenLeftOrPosted) {
  EXPECT_EQ(memo->Lines()->Count(), 2);
  EXPECT_EQ(Str((*memo->Lines())[1]), "second line");
  std::vector<std::string> setTexts;
  // The handler records each text given to the field and writes it on.
  SetTextAction setText{[&](TField* f, const AnsiString& text) {
    setTexts.push_back(Str(text));
    f->SetAsString(text);
  }};
  Note().OnSetText = setText.Bind();
  memo->SetFocus();
  // "\r" adds a line break after the two lines, then "!" starts a third.
  Type(*memo, "\r!");
  EXPECT_EQ(cds.State(), TDataSetState::dsEdit);
  EXPECT_EQ(Str(Note().AsString()), "first line\r\nsecond line");  // nothing written while typing
  other->SetFocus();
  // Leaving the memo hands its whole text to OnSetText exactly once.
  EXPECT_EQ(setTexts, (std::vector<std::string>{"first line\r\nsecond line\r\n!"}));
  EXPECT_EQ(memo->Lines()->Count(), 3);
  memo->SetFocus();
  memo->EnterText("replaced");
  // Post writes the entered text through the same handler, the second call.
  cds.Post();
  EXPECT_EQ(Str(Note().AsString()), "replaced");
  EXPECT_EQ(setTexts.size(), 2u);
  cds.Next();
  // Row 2's NOTE is null, and the memo shows no lines.
  EXPECT_EQ(memo->Lines()->Count(), 0);  // null
  source.SetAutoEdit(false);
  // Without AutoEdit, typing neither starts an edit nor changes the memo.
  Type(*memo, "z");
  EXPECT_EQ(cds.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(memo->Lines()->Count(), 0);
  // Unbound before setText goes out of scope at the end of the test.
  Note().OnSetText = TFieldSetTextEvent();
}

TEST_F(DBChoice, NewItemsShowTheFieldsValueAtOnce) {
  // Translated texts: the stored values stay, the shown ones change.
  combo->SetStyle(csDropDownList);
  // Replacing the items looks the field up again: 0002 is now shown as its new caption.
  combo->SetItems(Lines({"Eins\t0001", "Zwei\t0002"}));
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(Str(combo->Text()), "Zwei");
  // Reversed values put 0002 on button 0.
  radio->SetValues(Lines({"0002", "0001"}));
  EXPECT_EQ(radio->ItemIndex(), 0);
  // New captions keep the value mapping, so button 0 stays selected.
  radio->SetItems(Lines({"Zwei", "Eins", "0009"}));
  EXPECT_EQ(radio->ItemIndex(), 0);
  // With no values, the buttons match by caption, and none of "Zwei", "Eins" or "0009" equals
  // 0002.
  radio->SetValues(Lines({}));  // now each button stands for its caption
  EXPECT_EQ(radio->ItemIndex(), -1);
}

TEST_F(DBChoice, RendererSeesTheShownTextOfAMappedItem) {
  const RenderProperties props = RenderPropertiesOf(*combo);
  // The renderer gets the shown caption, not the stored 0002.
  EXPECT_EQ(props.at("Text").Utf8, "Second");
  EXPECT_EQ(props.at("ItemIndex").Integer, 1);
  EXPECT_EQ(props.at("MapList").Integer, 1);
  EXPECT_EQ(props.at("DataField").Utf8, "KIND");
  // The data source is passed to the renderer as its instance id.
  EXPECT_EQ(props.at("DataSource").Integer, static_cast<std::int64_t>(source.InstanceId()));
  EXPECT_EQ(RenderPropertiesOf(*radio).at("Values").Utf8, Str(radio->Values()->Text()));
  EXPECT_EQ(RenderPropertiesOf(*memo).at("DataField").Utf8, "NOTE");
  // A choice marks the shown text for the next change set.
  combo->TakeChanges();
  combo->UserSelect(0);
  const std::vector<AnsiString> changes = combo->TakeChanges();
  EXPECT_NE(std::find(changes.begin(), changes.end(), AnsiString("Text")), changes.end());
}

}  // namespace
}  // namespace platform::dbchoicetest
