// Quick locate over a grid of a local data set: the dialog run modally and
// driven through the test renderer as a user drives it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/KvSearch.h"
#include "testing/DataTestSupport.h"
#include "testing/TestRenderer.h"
#include "testing/TestSupport.h"
#include "platform/data/DataSource.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

namespace kv::searchtest {
namespace {

using platform::AnsiString;
using platform::TClientDataSet;
using platform::TDataSource;
using platform::TDBGrid;
using platform::Variant;
using platform::rendertest::TTestRenderer;
using namespace platform::testing;

// Six records CODE, NAME, NOTE (and the hidden HIDE); NOTE of E05 is one
// double-byte character whose second byte is the letter "a".
class Search : public ::testing::Test {
 protected:
  // Opens a TkvSearchDialog over a TDBGrid bound to six records and checks where the cursor lands
  // after each search, which messages appear, what the field list offers and which events fire.
  // Execute queues a call that runs inside the dialog's modal loop. That call finds the shown
  // dialog, lets the test act on it through the test renderer and then closes it, so every test
  // drives the dialog the way a user's clicks and keys do. Search options are set on the component
  // before each run, and the record left under the cursor is read back with Code.
  void SetUp() override {
    provider.AddProvider("pvdItems",
                         {Meta("CODE", platform::ftString, 10, platform::mfKey), Meta("NAME", platform::ftString, 20),
                          Meta("NOTE", platform::ftString, 10), Meta("HIDE", platform::ftString, 10)},
                         {Row({"A01", "Steel pipe", "", "steel"}), Row({"B02", "copper wire", "", ""}),
                          Row({"C03", "STEEL plate   ", "", ""}), Row({"D04", "螺丝钉", "", ""}),
                          Row({"E05", "brass", Variant(AnsiString::FromBytes("\x81\x61")), ""}),
                          Row({"F06", "copper", "x", ""})});
    cds.SetRemoteServer(&provider);
    cds.SetProviderName("pvdItems");
    cds.Open();
    // CODE and NOTE get the same label, so only FieldNames tells them apart; HIDE is made
    // invisible and is left out of the offered fields.
    cds.FieldByName("CODE").SetDisplayLabel("Item");
    cds.FieldByName("NAME").SetDisplayLabel("Description");
    cds.FieldByName("NOTE").SetDisplayLabel("Item");
    cds.FieldByName("HIDE").SetVisible(false);
    source.SetDataSet(&cds);
    form = platform::CreateForm<platform::TForm>(&owner);
    form->SetBounds(0, 0, 400, 300);
    grid = new TDBGrid(form);
    grid->SetParent(form);
    grid->SetBounds(0, 0, 380, 200);
    grid->SetDataSource(&source);
    form->Show();
    // The dialog component is owned by the form and searches the data set behind the grid it is
    // given.
    search = new TkvSearchDialog(form);
    search->SetSearchGrid(grid);
  }
  void TearDown() override { platform::Application().Reset(); }

  // Runs the dialog; user acts on it in its modal loop, which is then
  // closed with the close button unless user closed it.
  bool Execute(const std::function<void(TfrmSearchDlg&)>& user) {
    // QueueCall defers the body until search->Execute below is running its modal loop, so
    // ModalForm is the shown dialog by the time the body runs.
    platform::Application().QueueCall([this, user] {
      auto* dialog = dynamic_cast<TfrmSearchDlg*>(platform::Application().ModalForm());
      if (!dialog) {
        ADD_FAILURE() << "no search dialog is shown";
        return;
      }
      user(*dialog);
      // If the user code left no modal result, the close button ends the loop so Execute returns;
      // an Escape that already set mrCancel gets no extra click.
      if (dialog->ModalResult() == platform::mrNone) Click(dialog->btnClose);
    });
    return search->Execute();
  }
  // Each action goes through the renderer by instance id, as user input would, and fails the test
  // when the renderer refuses it; Key instead returns the result so the caller can check it.
  void Click(platform::TControl* control) { EXPECT_TRUE(renderer.Click(host, control->InstanceId())) << control->Name(); }
  void Type(platform::TControl* control, const char8_t* utf8) {
    EXPECT_TRUE(renderer.Type(host, control->InstanceId(), reinterpret_cast<const char*>(utf8)));
  }
  bool Key(platform::TControl* control, platform::Word key) { return renderer.Key(host, control->InstanceId(), key); }
  void Choose(TfrmSearchDlg& dialog, const char* fieldName) {
    // FieldNames runs parallel to the items of cbbFields, so the index of the name is the item to
    // pick. UserSelect picks it as a user would, and a name that is not offered is reported as a
    // failure.
    for (std::size_t i = 0; i < dialog.FieldNames.size(); ++i)
      if (dialog.FieldNames[i] == fieldName) {
        EXPECT_TRUE(dialog.cbbFields->UserSelect(static_cast<int>(i)));
        return;
      }
    ADD_FAILURE() << "no field " << fieldName << " offered";
  }
  void MoveTo(const char* code) { ASSERT_TRUE(cds.Locate("CODE", Variant(AnsiString(code)), {})); }
  std::string Code() const { return cds.FieldByName("CODE").AsString().c_str(); }

  platform::TComponent owner{nullptr};
  platform::TLocalProvider provider{&owner};
  TClientDataSet cds{&owner};
  TDataSource source{&owner};
  platform::TForm* form = nullptr;
  TDBGrid* grid = nullptr;
  TkvSearchDialog* search = nullptr;
  TTestRenderer renderer;
  platform::TRenderHost host{renderer};
};

struct TSearchCase {
  const char* name;
  const char* field;
  const char8_t* text;
  const char* start;
  std::vector<const char*> after;  // the record after each press of Next
  // The flags default to a forward, case-insensitive search from the cursor that matches anywhere
  // in a cell.
  bool caseSensitive = false;
  bool wholeWords = false;
  bool backward = false;
  bool fromBeginning = false;
};

// Whole-word matching compares the entire cell after trailing blanks are dropped. For example,
// "steel" does not match "Steel pipe", but "steel plate" matches "STEEL plate   ".
TEST_F(Search, NextMovesTheCursorAsTheOptionsSay) {
  // A repeated code in after means the press found nothing and the cursor stayed put. From the
  // beginning only governs the first press; later presses go on from the found record, as A01
  // followed by C03 shows.
  const std::vector<TSearchCase> cases = {
      {"forward from the cursor skips the current record", "NAME", u8"steel", "A01", {"C03", "C03"}},
      {"from the beginning checks the first record first", "NAME", u8"steel", "C03", {"A01", "C03"}, false, false,
       false, true},
      {"from the beginning backward checks the last record first", "NAME", u8"copper", "A01", {"F06", "B02", "B02"},
       false, false, true, true},
      {"backward from the cursor", "NAME", u8"copper", "F06", {"B02"}, false, false, true},
      {"forward on the last record finds nothing", "NAME", u8"copper", "F06", {"F06"}},
      {"case sensitive", "NAME", u8"STEEL", "A01", {"C03", "C03"}, true},
      {"case sensitive from the beginning", "NAME", u8"Steel", "F06", {"A01", "A01"}, true, false, false, true},
      {"small letters find capitals inside a cell", "NAME", u8"eel pl", "A01", {"C03"}},
      {"whole words skip a cell that only begins with the text", "NAME", u8"copper", "A01", {"F06"}, false, true},
      {"whole words ignore trailing blanks", "NAME", u8"steel plate", "A01", {"C03"}, false, true},
      {"whole words need the whole cell", "NAME", u8"steel", "A01", {"A01"}, false, true},
      {"a double-byte text", "NAME", u8"丝", "A01", {"D04"}},
      {"a letter is not found in the second byte of a double-byte character", "NOTE", u8"a", "A01", {"A01"}},
      {"capitals do not change a double-byte character", "NOTE", u8"\u4e04", "A01", {"A01"}},
      {"another field", "CODE", u8"e0", "A01", {"E05"}},
  };
  // Not-found messages are switched off, so cases that find nothing need no scripted answer.
  search->ShowMessages = false;
  for (const TSearchCase& c : cases) {
    SCOPED_TRACE(c.name);
    search->CaseSensitive = c.caseSensitive;
    search->WholeWordsOnly = c.wholeWords;
    search->Direction = c.backward ? sdBackward : sdForward;
    search->Origin = c.fromBeginning ? soFromBeginning : soFromCursor;
    MoveTo(c.start);
    std::vector<std::string> seen;
    // The text is typed before the field is chosen, and each Next records the code under the
    // cursor right after the click.
    Execute([&](TfrmSearchDlg& dialog) {
      Type(dialog.cbbText, c.text);
      Choose(dialog, c.field);
      for (std::size_t i = 0; i < c.after.size(); ++i) {
        Click(dialog.btnNext);
        seen.push_back(Code());
      }
    });
    EXPECT_EQ(seen, std::vector<std::string>(c.after.begin(), c.after.end()));
  }
}

TEST_F(Search, MessagesKeysAndPresets) {
  // Three OK answers are queued, one for each message box in order; the callback turns any script
  // failure into a test failure.
  platform::ScopedDialogScript script([](const AnsiString& failure) { ADD_FAILURE() << failure; });
  script.Answer("OK").Answer("OK").Answer("OK");
  MoveTo("A01");
  std::vector<AnsiString> labels;
  Execute([&](TfrmSearchDlg& dialog) {
    EXPECT_EQ(dialog.Caption(), AnsiString("Search text"));
    for (int i = 0; i < dialog.cbbFields->Items()->Count(); ++i) labels.push_back((*dialog.cbbFields->Items())[i]);
    // The labels Description, Item, Item belong to NAME, CODE, NOTE; HIDE is missing because it is
    // invisible.
    EXPECT_EQ(dialog.FieldNames, (std::vector<AnsiString>{"NAME", "CODE", "NOTE"}));
    EXPECT_TRUE(dialog.rbForward->Checked());
    EXPECT_TRUE(dialog.rbCursor->Checked());
    // Enter in the empty text box: the blank message, nothing moves.
    EXPECT_TRUE(Key(dialog.cbbText, platform::VK_RETURN));
    Type(dialog.cbbText, u8"zzz");
    Click(dialog.btnNext);
    Type(dialog.cbbText, u8"brass");
    // Going backward from A01 there is nothing before it, so "brass" gives the third message even
    // though E05 holds it. Switching back to forward and pressing Enter then finds E05.
    Click(dialog.rbBackward);
    EXPECT_FALSE(dialog.rbForward->Checked());
    Click(dialog.btnNext);  // backward from A01: nothing before it
    Click(dialog.rbForward);
    EXPECT_TRUE(Key(dialog.cbbText, platform::VK_RETURN));
    EXPECT_EQ(Code(), "E05");
    // Escape closes the dialog.
    EXPECT_TRUE(Key(dialog.cbbText, platform::VK_ESCAPE));
    // Escape sets mrCancel, so the Execute helper adds no close click.
    EXPECT_EQ(dialog.ModalResult(), platform::mrCancel);
  });
  EXPECT_EQ(labels, (std::vector<AnsiString>{"Description", "Item", "Item"}));
  // Exactly three boxes were shown, one per queued answer, in the order of the actions above.
  ASSERT_EQ(script.Shown().size(), 3u);
  EXPECT_EQ(script.Shown()[0].Text, AnsiString("The search string cannot be blank."));
  EXPECT_EQ(script.Shown()[0].Type, platform::mtError);
  EXPECT_EQ(script.Shown()[1].Text, AnsiString("Search string \"zzz\" not found"));
  EXPECT_EQ(script.Shown()[1].Type, platform::mtInformation);
  EXPECT_EQ(script.Shown()[2].Text, AnsiString("Search string \"brass\" not found"));
  // Closing the dialog leaves the cursor where the last search put it.
  EXPECT_EQ(Code(), "E05");

  // The next execution offers the last text again; field numbers order
  // the list in data-set order without the hidden field.
  search->SortFields = sfSortByFieldNo;
  Execute([&](TfrmSearchDlg& dialog) {
    // The text box starts with the previous run's text.
    EXPECT_EQ(dialog.cbbText->Text(), AnsiString("brass"));
    EXPECT_EQ(dialog.FieldNames, (std::vector<AnsiString>{"CODE", "NAME", "NOTE"}));
  });
}

TEST_F(Search, EventsAndTheUserTextsTakePart) {
  struct TLog {
    std::vector<std::string> events;
    // Each handler appends a line, so the vector gives the order of the events. Init also records
    // the Next button's caption, which shows the user texts are in place when the event fires.
    void Init(TfrmSearchDlg* d) { events.push_back("init " + std::string(d->btnNext->Caption().c_str())); }
    void Before(TfrmSearchDlg*) { events.push_back("before"); }
    void After(TfrmSearchDlg*, bool& found) {
      events.push_back(found ? "after found" : "after not found");
      found = true;  // the handler reported it itself
    }
    void Select(TfrmSearchDlg*, AnsiString field, AnsiString label) {
      events.push_back("select " + std::string(field.c_str()) + " " + label.c_str());
    }
  } log;
  // No answers are queued, so any message box would fail the test. Only the After handler setting
  // found to true keeps the not-found message away.
  platform::ScopedDialogScript script([](const AnsiString& failure) { ADD_FAILURE() << failure; });
  TKvUserIntl* intl = new TKvUserIntl(form);
  intl->UserDialogInfo()->BtnNext = "Go";
  intl->UserMessages()->SearchedTextNotFound = "no %s";
  search->SetUserIntl(intl);
  search->OnInitDialog = TKvOnInitSearchDlgEvent::Bind<&TLog::Init>(&log);
  search->BeforeSearch = TKvOnInitSearchDlgEvent::Bind<&TLog::Before>(&log);
  search->AfterSearch = TKvAfterExecuteEvent::Bind<&TLog::After>(&log);
  search->OnSelectField = TKvSelectFieldEvent::Bind<&TLog::Select>(&log);
  MoveTo("A01");
  Execute([&](TfrmSearchDlg& dialog) {
    // Close was not given a user text and keeps its default caption.
    EXPECT_EQ(dialog.btnClose->Caption(), AnsiString("Cl&ose"));
    Choose(dialog, "CODE");
    Type(dialog.cbbText, u8"nothing");
    Click(dialog.btnNext);  // not found, but the handler says found: no message
  });
  // The events come in this order: init when the dialog opens, select with CODE and its label,
  // then before and after around the search, where after sees found as false.
  EXPECT_EQ(log.events, (std::vector<std::string>{"init Go", "select CODE Item", "before", "after not found"}));
  EXPECT_EQ(Code(), "A01");

  // Without a data set nothing is shown.
  cds.Close();
  // Execute refuses to open with a closed data set and also with no grid, throwing ESearchError
  // both times.
  EXPECT_THROW(search->Execute(), ESearchError);
  search->SetSearchGrid(nullptr);
  EXPECT_THROW(search->Execute(), ESearchError);
}

}  // namespace
}  // namespace kv::searchtest
