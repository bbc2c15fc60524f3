// The look-up window, the phrase picker and the character picker behind
// Com_F2Window, driven by keys from inside their modal loops, with the rows
// answered by a validator double of the host's connection.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

#include "HostTestSupport.h"
#include "host/shell/CharacterPicker.h"
#include "host/shell/LookupWindow.h"
#include "host/shell/PhrasePicker.h"
#include "platform/core/Automation.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/TextMetrics.h"

namespace hosttest {
namespace {

using platform::TShiftState;

// One fake row. Phrase rows leave the name empty, and a single-caption table sends only the code
// cell.
struct FakeRow {
  const char* code;
  const char* name;
};

// LookupRows as the server lays it out: [title, [captions], [[cells]],
// start row]; rows ordered by code, filtered by a text the code or the
// name contains (ASCII case ignored).
class TFakeValidator : public platform::Dispatchable<TFakeValidator> {
 public:
  // Builds the dispatch table once, as a function-local static, so that OleCall on the name
  // "LookupRows" reaches the method below.
  static const platform::DispatchTable<TFakeValidator>& AutomationMembers() {
    static const auto table =
        platform::DispatchTable<TFakeValidator>("Fake.Validator").Method("LookupRows", &TFakeValidator::LookupRows);
    return table;
  }

  // Records every request as "table/kind/start/filter" so tests can check what the window asked
  // for. For example, opening departments at D02 with no filter records "CMSME/01/D02/". With
  // badAnswer set, it returns a plain string instead of the array, which the window reports as
  // "not readable".
  Variant LookupRows(const AnsiString& table, const AnsiString& kind, const Variant& start, const Variant& filter) {
    calls.push_back(table + "/" + kind + "/" + platform::VarToStr(start) + "/" + platform::VarToStr(filter));
    if (badAnswer) return Variant("not rows");
    // Points at one of the member lists. The unknown-table branch throws before this pointer is
    // used.
    const std::vector<FakeRow>* rows = nullptr;
    AnsiString title;
    std::vector<Variant> captions;
    if (table == "CMSME" && kind == "01") {
      rows = &departments;
      title = "Departments";
      captions = {Variant("Code"), Variant("Name")};
    } else if (table == "ADMPH" && kind == "01") {
      rows = &phrases;
      title = "Phrases";
      captions = {Variant("Phrase")};
    } else if (table == "CMSMV" && kind == "01") {
      // Employees: two date columns, flagged in element 4.
      std::vector<Variant> out;
      for (const auto& e : employees)
        out.push_back(platform::VarArrayOf({Variant(e[0]), Variant(e[1]), Variant(e[2]), Variant(e[3])}));
      return platform::VarArrayOf(
          {Variant("Employees"),
           platform::VarArrayOf({Variant("Code"), Variant("Name"), Variant("Date joined"), Variant("Date left")}),
           platform::VarArrayOf(std::move(out)), Variant(0),
           platform::VarArrayOf({Variant(false), Variant(false), Variant(true), Variant(true)})});
    } else {
      // This message reaches the user in the "unknown table" case. The empty-table case expects a
      // different text ("without a table and kind").
      throw platform::Exception("The server has no look-up window for " + table + " \"" + kind + "\".");
    }
    // The filter is compared upper-cased against the upper-cased code and name, and Pos returns 0
    // when the text is absent. For example, "fin" keeps Finance and Finishing. "s" keeps Sales,
    // Stores and Finishing. "d05" keeps only D05 through its code.
    AnsiString f = platform::UpperCase(platform::VarToStr(filter));
    AnsiString s = platform::VarToStr(start);
    std::vector<Variant> out;
    int startRow = -1;
    for (const FakeRow& r : *rows) {
      if (!f.IsEmpty() && platform::UpperCase(r.code).Pos(f) == 0 && platform::UpperCase(r.name).Pos(f) == 0) continue;
      // The start row is the index, within the filtered rows, of the first code that compares >=
      // the start text. Start "D02" gives 1 and "D04" gives 3. An empty start gives 0, and phrase
      // start "Moved away" gives 2.
      if (startRow < 0 && AnsiString(r.code) >= s) startRow = static_cast<int>(out.size());
      out.push_back(captions.size() > 1 ? platform::VarArrayOf({Variant(r.code), Variant(r.name)})
                                        : platform::VarArrayOf({Variant(r.code)}));
    }
    // When no code reaches the start text, the start lands one past the last row. An empty list is
    // then forced back to 0.
    if (startRow < 0) startRow = static_cast<int>(out.size());
    if (out.empty()) startRow = 0;
    // Four elements: title, captions, rows of cells, start row.
    return platform::VarArrayOf({Variant(title), platform::VarArrayOf(captions), platform::VarArrayOf(std::move(out)),
                                 Variant(startRow)});
  }

  // Kept in code order, because the start-row search takes the first code not below the start
  // text.
  std::vector<FakeRow> departments = {{"D01", "Sales"},   {"D02", "Finance"}, {"D03", "Stores"},
                                      {"D04", "Finishing"}, {"D05", "Legal"}};
  // Code, name, date joined, date left. E0001's long name and empty leaving date exercise column
  // widths and blank cells.
  std::vector<std::array<const char*, 4>> employees = {
      {"E0001", "A rather long name of an employee", "20191015", ""},
      {"E0002", "Li", "20200229", "20231231"},
      {"E0003", "Wang", "2019101", "20191399"}};  // not dates: shown as they are
  std::vector<FakeRow> phrases = {{"Agreed", ""}, {"Contract ended", ""}, {"Moved away", ""}, {"Resigned", ""}};
  // Grows with every LookupRows call during one test. Each test gets a fresh fixture.
  std::vector<AnsiString> calls;
  // Makes every later answer unreadable until reset. The failure-case loop turns it back off after
  // each case.
  bool badAnswer = false;
};

// Accounts whose only service is "Validator". Resetting the validator pointer makes the window
// report that it cannot reach the server.
class TLookupAccounts : public TFakeAccounts {
 public:
  Variant ServiceObject(const AnsiString& name) override {
    // The validator is cast to AutoObject so a Variant can wrap it. Any other name, or a reset
    // pointer, yields an Empty Variant.
    if (name == "Validator" && validator) return Variant(std::static_pointer_cast<platform::AutoObject>(validator));
    return Variant();
  }
  // Shared, so a test can take the validator out and put the same object back.
  std::shared_ptr<TFakeValidator> validator = std::make_shared<TFakeValidator>();
};

class LookupWindowTest : public ::testing::Test {
 protected:
  // The center must be registered as the manager class before CreateOleObject on kManagerClassName
  // can reach it. The login then lets it answer Com_F2Window with the object every test calls.
  LookupWindowTest() : center(accounts, {AnsiString(HOST_TEST_PROGRAMS)}) {
    host::RegisterManagerClass(&center);
    EXPECT_TRUE(center.LogIn("KV", "DEMO", "secret").Ok);
    f2 = platform::OleCall(platform::CreateOleObject(host::kManagerClassName), "Com_F2Window");
  }
  // Teardown runs in reverse order. ProcessMessages lets calls queued by the log-out run before
  // the class is unregistered.
  ~LookupWindowTest() override {
    center.LogOut();
    platform::Application().ProcessMessages();
    host::RegisterManagerClass(nullptr);
  }

  // The 19-element array the module sends.
  static Variant F2Params(const char* table, const char* kind, const char* start, bool multiple, bool filterByStart) {
    // Fills elements 0 table, 1 kind, 3 multiple choice, 4 starting text and 9 filter-by-start,
    // plus 6, 8 and 18. Every other element stays Empty.
    Variant p = platform::VarArrayCreate({0, 18}, platform::varVariant);
    p.PutElement({0}, Variant(table));
    p.PutElement({1}, Variant(kind));
    p.PutElement({3}, Variant(multiple));
    p.PutElement({4}, Variant(start));
    p.PutElement({6}, Variant("demo_db"));
    p.PutElement({8}, Variant(1));
    p.PutElement({9}, Variant(filterByStart));
    p.PutElement({18}, Variant("KV"));
    return p;
  }
  // The parameters go by reference. The answer is an array of the chosen rows, each an array of
  // cells, or Empty when nothing was picked.
  Variant F2GetData(Variant params) { return platform::OleCall(f2, "F2GetData", {platform::ByRef(params)}); }
  // The text goes by reference and is replaced only on a pick. The tests expect status 0 for a
  // pick, -1 for Escape and -2 when the phrases cannot be read.
  Variant PickPhrase(Variant& text) {
    return platform::OleCall(f2, "GetPhrase2", {Variant("KV"), Variant("DEMO"), Variant(0), platform::ByRef(text)});
  }

  // Codes (cell 0) of an F2GetData answer, "|"-joined; "<empty>" for Empty.
  static std::string Codes(const Variant& answer) {
    // For example, two marked rows D04 and D01 give "D04|D01".
    if (platform::VarIsEmpty(answer)) return "<empty>";
    std::string out;
    for (const Variant& row : platform::VarArrayElements(answer)) {
      if (!out.empty()) out += "|";
      out += host::RowCell(row, 0).ToUtf8();
    }
    return out;
  }

  // Declared before center, because center is constructed with a reference to it and members are
  // initialised in declaration order.
  TLookupAccounts accounts;
  host::TWorkCenter center;
  Variant f2;
};

// Runs fill on the visible service window of that class from inside its
// modal loop.
template <class F, class Fill>
void WhenShown(Fill fill) {
  // The call is queued before the OleCall that opens the window. That OleCall stays in the
  // window's modal loop, so this runs from the loop's message processing. Every fill in this file
  // ends with a key that closes the window. If no visible form of type F is found, the test fails
  // instead.
  platform::Application().QueueCall([fill] {
    for (int i = 0; i < platform::Screen().FormCount(); ++i)
      if (auto* f = dynamic_cast<F*>(platform::Screen().Forms(i)); f && f->Visible()) {
        fill(*f);
        return;
      }
    ADD_FAILURE() << "the service window is not shown";
  });
}

// Fails the test whenever DispatchKey returns false for the key.
void Key(platform::TCustomForm& form, platform::Word key, TShiftState shift = TShiftState()) {
  EXPECT_TRUE(platform::Application().DispatchKey(&form, key, shift));
}

// Start D02 puts the current row on data index 1, grid row 2 below the caption row. Down, Down, Up
// leaves index 2, so D03 (Stores) comes back, from a single server call with an empty filter.
TEST_F(LookupWindowTest, SingleChoiceStartsAtTheStartingCodeAndArrowsMoveFromTheFilterBox) {
  WhenShown<host::TLookupWindowForm>([](host::TLookupWindowForm& f) {
    EXPECT_EQ(f.Caption(), AnsiString("Departments"));
    EXPECT_EQ(f.grdRows->Cells(0, 0), AnsiString("Code"));
    EXPECT_EQ(f.grdRows->Cells(1, 0), AnsiString("Name"));
    EXPECT_EQ(f.RowCount(), 5);
    EXPECT_TRUE(f.edFilter->Text().IsEmpty());  // the starting text only places the row
    EXPECT_EQ(f.grdRows->Cells(0, f.grdRows->Row()), AnsiString("D02"));
    EXPECT_EQ(f.ActiveControl(), f.edFilter);
    Key(f, platform::VK_DOWN);
    Key(f, platform::VK_DOWN);
    Key(f, platform::VK_UP);
    EXPECT_EQ(f.CurrentRow(), 2);
    Key(f, platform::VK_RETURN);
  });
  Variant answer = F2GetData(F2Params("CMSME", "01", "D02", false, false));
  EXPECT_EQ(Codes(answer), "D03");
  // High bound 1 means the returned row carries both cells, code and name.
  ASSERT_EQ(platform::VarArrayHighBound(answer[0], 1), 1);
  EXPECT_EQ(platform::VarToStr(answer[0][1]), AnsiString("Stores"));
  ASSERT_EQ(accounts.validator->calls.size(), 1u);
  EXPECT_EQ(accounts.validator->calls[0], AnsiString("CMSME/01/D02/"));

  // Esc cancels; so does Enter on the Cancel button.
  WhenShown<host::TLookupWindowForm>([](host::TLookupWindowForm& f) { Key(f, platform::VK_ESCAPE); });
  // Escape hands back Empty.
  EXPECT_EQ(Codes(F2GetData(F2Params("CMSME", "01", "", false, false))), "<empty>");
  WhenShown<host::TLookupWindowForm>([](host::TLookupWindowForm& f) {
    f.SetActiveControl(f.btnCancel);
    Key(f, platform::VK_RETURN);
  });
  EXPECT_EQ(Codes(F2GetData(F2Params("CMSME", "01", "", false, false))), "<empty>");
}

// Under the test's date format, valid dates like 20191015 show as 2019/10/15, while 2019101 and
// 20191399 stay as stored. Every column must be wider than each of its texts, including the
// caption in row 0.
TEST_F(LookupWindowTest, ColumnsFitTheirTextsAndDatesShowInTheSystemDateFormat) {
  WhenShown<host::TLookupWindowForm>([](host::TLookupWindowForm& f) {
    ASSERT_EQ(f.RowCount(), 3);
    const struct {
      int col, row;
      const char* shown;
    } cells[] = {{2, 1, "2019/10/15"}, {3, 1, ""},         {2, 2, "2020/02/29"}, {3, 2, "2023/12/31"},
                 {2, 3, "2019101"},    {3, 3, "20191399"}, {0, 1, "E0001"}};
    for (const auto& c : cells)
      EXPECT_EQ(f.grdRows->Cells(c.col, c.row), AnsiString(c.shown)) << c.col << "," << c.row;
    // Every text fits its column, the titles included.
    for (int col = 0; col < 4; ++col)
      for (int row = 0; row <= 3; ++row) {
        // Measured with the grid's own font, so the comparison matches what the grid draws.
        const int width = platform::MeasureText(f.grdRows->Cells(col, row), *f.grdRows->Font()).Width;
        EXPECT_GT(f.grdRows->ColWidths(col), width) << f.grdRows->Cells(col, row).c_str();
      }
    Key(f, platform::VK_RETURN);
  });
  // The row handed back holds the stored values.
  Variant answer = F2GetData(F2Params("CMSMV", "01", "", false, false));
  // The grid shows the formatted date, but the answer carries the stored "20191015".
  ASSERT_EQ(Codes(answer), "E0001");
  EXPECT_EQ(platform::VarToStr(answer[0][2]), AnsiString("20191015"));
}

// With element 9 set, "fin" moves into the filter box and is sent as the filter with an empty
// start, giving "CMSME/01//fin". Each edit queries the server again (fini, zzz, d05), hence at
// least four calls. With zero rows, neither the Enter key nor its '\r' character closes the
// window, and focus stays in the filter box.
TEST_F(LookupWindowTest, TypingFiltersOnTheServerAndAnEmptyListPicksNothing) {
  WhenShown<host::TLookupWindowForm>([](host::TLookupWindowForm& f) {
    // The starting text filters when element 9 asks for it.
    EXPECT_EQ(f.edFilter->Text(), AnsiString("fin"));
    EXPECT_EQ(f.RowCount(), 2);  // Finance, Finishing
    EXPECT_EQ(f.CurrentRow(), 0);
    f.edFilter->EnterText("fini");
    ASSERT_EQ(f.RowCount(), 1);
    EXPECT_EQ(f.grdRows->Cells(1, 1), AnsiString("Finishing"));
    EXPECT_EQ(f.lblStatus->Caption(), AnsiString("1 row."));
    f.edFilter->EnterText("zzz");
    EXPECT_EQ(f.RowCount(), 0);
    EXPECT_NE(f.lblStatus->Caption().Pos("containing \"zzz\""), 0u);
    Key(f, platform::VK_RETURN);  // nothing to pick: the window stays
    platform::Application().DispatchChar(&f, '\r');
    EXPECT_EQ(f.lblStatus->Caption(), AnsiString("There is no row to pick."));
    EXPECT_TRUE(f.Visible());
    EXPECT_EQ(f.ActiveControl(), f.edFilter);
    f.edFilter->EnterText("d05");
    Key(f, platform::VK_RETURN);
  });
  EXPECT_EQ(Codes(F2GetData(F2Params("CMSME", "01", "fin", false, true))), "D05");
  const auto& calls = accounts.validator->calls;
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls.front(), AnsiString("CMSME/01//fin"));
  EXPECT_EQ(calls.back(), AnsiString("CMSME/01//d05"));

  // A list the user narrows starts at its first row, wherever the
  // starting code stood.
  WhenShown<host::TLookupWindowForm>([](host::TLookupWindowForm& f) {
    // Start D04 places data row 3. Typing "s" narrows the list to three rows and resets the
    // current row to 0, so Enter picks D01.
    EXPECT_EQ(f.CurrentRow(), 3);
    f.edFilter->EnterText("s");
    EXPECT_EQ(f.RowCount(), 3);  // Sales, Stores, Finishing
    EXPECT_EQ(f.CurrentRow(), 0);
    Key(f, platform::VK_RETURN);
  });
  EXPECT_EQ(Codes(F2GetData(F2Params("CMSME", "01", "D04", false, false))), "D01");
}

// Multiple choice adds a fixed mark column, so grid column 0 holds "*" and grid row 4 is data row
// 3. From start D02, Down Down reaches D04, which Space marks. Space twice on D03 toggles it off
// again.
TEST_F(LookupWindowTest, MultipleChoiceHandsBackTheMarkedRowsAcrossFilterChanges) {
  WhenShown<host::TLookupWindowForm>([](host::TLookupWindowForm& f) {
    EXPECT_EQ(f.grdRows->FixedCols(), 1);  // the mark column
    f.SetActiveControl(f.grdRows);
    Key(f, platform::VK_DOWN);
    Key(f, platform::VK_DOWN);
    Key(f, platform::VK_SPACE);  // D04
    EXPECT_TRUE(f.Marked(3));
    EXPECT_EQ(f.grdRows->Cells(0, 4), AnsiString("*"));
    Key(f, platform::VK_UP);
    Key(f, platform::VK_SPACE);  // D03
    Key(f, platform::VK_SPACE);  // and unmarked again
    EXPECT_FALSE(f.Marked(2));
    // In the filter box Space types; Ctrl+Space marks.
    f.SetActiveControl(f.edFilter);
    // After filtering to "sales", D01 is data row 0. Ctrl+Space marks it, and the status still
    // counts D04, which the filter now hides.
    f.edFilter->EnterText("sales");
    EXPECT_FALSE(f.Marked(0));
    Key(f, platform::VK_SPACE, TShiftState{platform::ssCtrl});
    platform::Application().DispatchChar(&f, ' ');  // the key's character types nothing
    EXPECT_EQ(f.edFilter->Text(), AnsiString("sales"));
    EXPECT_TRUE(f.Marked(0));
    EXPECT_NE(f.lblStatus->Caption().Pos("2 marked"), 0u);
    Key(f, platform::VK_RETURN);
  });
  // The marks survive the filter change and come back in the order made here, D04 before D01.
  EXPECT_EQ(Codes(F2GetData(F2Params("CMSME", "01", "D02", true, false))), "D04|D01");

  // Without marks the current row is the choice.
  WhenShown<host::TLookupWindowForm>([](host::TLookupWindowForm& f) { Key(f, platform::VK_RETURN); });
  // Start D05 is the current row and no row is marked, so D05 alone is returned.
  EXPECT_EQ(Codes(F2GetData(F2Params("CMSME", "01", "D05", true, false))), "D05");

  // Single choice has no marks: Space does not mark.
  WhenShown<host::TLookupWindowForm>([](host::TLookupWindowForm& f) {
    // Without the mark column, Space does nothing. The empty start leaves row 0, so D01 is picked.
    EXPECT_EQ(f.grdRows->FixedCols(), 0);
    f.SetActiveControl(f.grdRows);
    Key(f, platform::VK_SPACE);
    EXPECT_FALSE(f.Marked(0));
    Key(f, platform::VK_RETURN);
  });
  EXPECT_EQ(Codes(F2GetData(F2Params("CMSME", "01", "", false, false))), "D01");
}

// Each case must return Empty and show a dialog containing its text. The script answers the dialog
// with "OK", and anything the script reports goes into failures, which must stay empty.
TEST_F(LookupWindowTest, WindowsThatCannotBeShownSayWhyAndAnswerNothing) {
  struct Case {
    const char* name;
    const char* table;
    const char* kind;
    bool noValidator;
    bool badAnswer;
    const char* textPart;
  } cases[] = {
      {"unknown table", "XXXXX", "01", false, false, "no look-up window for XXXXX \"01\""},
      {"no table", "", "01", false, false, "without a table and kind"},
      {"no validator", "CMSME", "01", true, false, "cannot reach the server"},
      {"unreadable answer", "CMSME", "01", false, true, "not readable"},
  };
  std::vector<AnsiString> failures;
  platform::ScopedDialogScript script([&](const AnsiString& f) { failures.push_back(f); });
  for (const Case& c : cases) {
    // The object is kept aside so the "no validator" case can be undone, and badAnswer is set on
    // it even while it is detached.
    auto saved = accounts.validator;
    if (c.noValidator) accounts.validator.reset();
    saved->badAnswer = c.badAnswer;
    script.Answer("OK");
    EXPECT_TRUE(platform::VarIsEmpty(F2GetData(F2Params(c.table, c.kind, "", false, false)))) << c.name;
    ASSERT_FALSE(script.Shown().empty()) << c.name;
    EXPECT_NE(script.Shown().back().Text.Pos(c.textPart), 0u) << c.name << ": " << script.Shown().back().Text.ToUtf8();
    accounts.validator = saved;
    saved->badAnswer = false;
  }
  EXPECT_TRUE(failures.empty());
}

// The current text "Moved away" is both the sent start and the selected item (index 2). Down then
// Enter returns status 0 and the text "Resigned".
TEST_F(LookupWindowTest, PhrasePickerReadsTheServersPhrasesAndLeavesTheTextWhenCancelled) {
  WhenShown<host::TPhrasePickerForm>([](host::TPhrasePickerForm& f) {
    EXPECT_EQ(f.lbPhrases->Count(), 4);
    EXPECT_EQ(f.lbPhrases->ItemIndex(), 2);  // the current text, "Moved away"
    Key(f, platform::VK_DOWN);
    Key(f, platform::VK_RETURN);
  });
  Variant text = Variant("Moved away");
  Variant status = PickPhrase(text);
  EXPECT_EQ(status.AsInteger(), 0);
  EXPECT_EQ(text.AsString(), AnsiString("Resigned"));
  EXPECT_EQ(accounts.validator->calls.back(), AnsiString("ADMPH/01/Moved away/"));

  WhenShown<host::TPhrasePickerForm>([](host::TPhrasePickerForm& f) {
    // Filtering to "contract" leaves one phrase, selected at index 0.
    f.edFilter->EnterText("contract");
    ASSERT_EQ(f.lbPhrases->Count(), 1);
    EXPECT_EQ(f.lbPhrases->ItemIndex(), 0);
    Key(f, platform::VK_RETURN);
  });
  text = Variant("");
  status = PickPhrase(text);
  EXPECT_EQ(status.AsInteger(), 0);
  EXPECT_EQ(text.AsString(), AnsiString("Contract ended"));

  WhenShown<host::TPhrasePickerForm>([](host::TPhrasePickerForm& f) {
    // Ctrl+End selects the last phrase, index 3. Escape then returns -1 and leaves the typed text
    // alone.
    Key(f, platform::VK_END, TShiftState{platform::ssCtrl});
    EXPECT_EQ(f.lbPhrases->ItemIndex(), 3);
    Key(f, platform::VK_ESCAPE);
  });
  text = Variant("typed text");
  status = PickPhrase(text);
  EXPECT_EQ(status.AsInteger(), -1);
  EXPECT_EQ(text.AsString(), AnsiString("typed text"));

  // The phrases cannot be read: the user is told, the text stays.
  accounts.validator->badAnswer = true;
  std::vector<AnsiString> failures;
  platform::ScopedDialogScript script([&](const AnsiString& f) { failures.push_back(f); });
  script.Answer("OK");
  // Returns -2 after one dialog naming the table ADMPH, and the text is kept.
  status = PickPhrase(text);
  EXPECT_EQ(status.AsInteger(), -2);
  EXPECT_EQ(text.AsString(), AnsiString("typed text"));
  ASSERT_EQ(script.Shown().size(), 1u);
  EXPECT_NE(script.Shown()[0].Text.Pos("ADMPH"), 0u);
  EXPECT_TRUE(failures.empty());
}

// The list must span more than one grid row. Each entry must be two bytes, free of "?", and
// distinct by bytes.
TEST_F(LookupWindowTest, CharacterPickerHandsBackTheChosenCharacter) {
  const auto& chars = host::PickerCharacters();
  ASSERT_GT(chars.size(), static_cast<std::size_t>(host::kCharacterColumns));
  // Every character exists in the module's code page and appears once.
  std::set<std::string> seen;
  for (const AnsiString& c : chars) {
    EXPECT_EQ(c.Length(), 2u) << c.ToUtf8();
    EXPECT_EQ(c.Pos("?"), 0u) << c.ToUtf8();
    EXPECT_TRUE(seen.insert(c.Bytes()).second) << c.ToUtf8();
  }

  // Queues the keys, then opens the picker with arguments by reference. The call returns once the
  // keys close it.
  auto pick = [&](std::vector<platform::Word> keys) {
    WhenShown<host::TCharacterPickerForm>([keys](host::TCharacterPickerForm& f) {
      for (platform::Word k : keys) Key(f, k);
    });
    Variant user = Variant("KV"), company = Variant("DEMO"), code = Variant(2), window = Variant(0);
    return platform::OleCall(f2, "ShowCharaters", {platform::ByRef(user), platform::ByRef(company),
                                                   platform::ByRef(code), Variant(0), platform::ByRef(window)});
  };
  // From index 0, Right then Down reaches column 1 of row 1, index kCharacterColumns + 1. Escape
  // returns Empty.
  Variant answer = pick({platform::VK_RIGHT, platform::VK_DOWN, platform::VK_RETURN});
  ASSERT_TRUE(platform::VarIsArray(answer));
  EXPECT_EQ(platform::VarToStr(answer[0]), chars[host::kCharacterColumns + 1]);
  EXPECT_TRUE(platform::VarIsEmpty(pick({platform::VK_RIGHT, platform::VK_ESCAPE})));

  // The enlarged character follows the keys; a cell past the last one
  // picks nothing.
  WhenShown<host::TCharacterPickerForm>([&chars](host::TCharacterPickerForm& f) {
    Key(f, platform::VK_RIGHT);
    EXPECT_EQ(f.lblCurrent->Caption(), chars[1]);
    // When the count is not a multiple of the column count, the last cell of the bottom row holds
    // no character. Enter there keeps the picker open.
    int last = static_cast<int>(chars.size());
    if (last % host::kCharacterColumns != 0) {
      f.grdChars->MoveTo(host::kCharacterColumns - 1, f.grdChars->RowCount() - 1);
      Key(f, platform::VK_RETURN);
      EXPECT_TRUE(f.Visible());
    }
    Key(f, platform::VK_ESCAPE);
  });
  Variant user = Variant("KV"), company = Variant("DEMO"), code = Variant(2), window = Variant(0);
  EXPECT_TRUE(platform::VarIsEmpty(platform::OleCall(
      f2, "ShowCharaters",
      {platform::ByRef(user), platform::ByRef(company), platform::ByRef(code), Variant(0), platform::ByRef(window)})));
}

}  // namespace
}  // namespace hosttest
