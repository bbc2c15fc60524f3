// The query form headless: the grid page's rows and value cells per field
// type, OK building the condition or refusing a value with a message (the
// form open, nothing lost), the advanced page's Add and sort list, and the
// top-row limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/KvcEdit.h"
#include "platform/component/ComponentPtr.h"
#include "platform/ui/AlignGrid.h"
#include "platform/ui/Application.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Render.h"
#include "query/QBEForm.h"
#include "query/QueryScheme.h"

namespace kv::qbeformtest {

using platform::AnsiString;
using platform::ScopedDialogScript;
using platform::TStringAlignGrid;
using namespace platform;  // key codes, field types, editor kinds

// The optional function pointer sets extra flags; the captureless lambdas in Context convert to
// it.
TQueryField Field(const char* name, const char* label, TFieldType type, void (*more)(TQueryField&) = nullptr) {
  TQueryField f;
  f.name = name;
  f.label = label;
  f.dataType = type;
  if (more) more(f);
  return f;
}

// TH001 is the key list, so the form's first grid row holds "Number", and the tests expect the
// sort order "TH001". The tests type dates with the "/" separator given here.
TQueryContext Context() {
  TQueryContext c;
  c.fields = {
      Field("TH001", "Number", ftString),
      Field("TH002", "Date", ftString, [](TQueryField& f) { f.isDate = true; }),
      Field("TH004", "Amount", ftFloat),
      Field("TH005", "Status", ftString, [](TQueryField& f) { f.valueList = {"Confirmed\tY", "Void\tV"}; }),
      Field("TH006", "Closed", ftString, [](TQueryField& f) { f.isCheckBox = true; }),
  };
  c.table = "DOCTH";
  c.keyList = "TH001";
  c.hideTopRow = false;
  c.dateType = 1;
  c.dateSeparator = "/";
  return c;
}

class QBEFormTest : public ::testing::Test {
 protected:
  // The grid gets focus and grid_ is kept before any test dispatches keys.
  void SetUp() override {
    form_ = CreateForm<TQBEForm>(nullptr);
    form_->InitQuery(Context());
    form_->Show();
    form_->SetActiveControl(form_->sg1);
    grid_ = form_->sg1;
  }
  void TearDown() override {
    // Resetting the application after deleting the form lets the next test start from a fresh
    // application state.
    delete form_.get();
    Application().Reset();
  }
  ScopedDialogScript Script() {
    // Any failure the script reports, such as a dialog it did not expect, becomes a non-fatal test
    // failure.
    return ScopedDialogScript([](const AnsiString& failure) { ADD_FAILURE() << failure; });
  }
  // ASSERT_TRUE in a void helper leaves only the helper, so the test goes on after a key that was
  // not dispatched.
  void Key(Word key, TShiftState shift = {}) { ASSERT_TRUE(Application().DispatchKey(form_.get(), key, shift)); }
  void Type(const std::string& text) {
    for (char c : text) ASSERT_TRUE(Application().DispatchChar(form_.get(), c));
  }
  // A new row (Down on the last row), its field chosen from the list.
  int AddRow(const char* label) {
    // The labels are read before the list is dropped. If the label is absent, nothing is picked
    // and the final EXPECT_EQ fails.
    grid_->MoveTo(TQBEForm::kFieldCol, grid_->RowCount() - 1);
    Key(VK_DOWN);
    const int row = grid_->Row();
    const auto& labels = grid_->PickListOf(TQBEForm::kFieldCol, row);
    Key(VK_DOWN, {ssAlt});
    for (std::size_t i = 0; i < labels.size(); ++i) {
      if (labels[i] == label) {
        EXPECT_TRUE(grid_->UserPick(static_cast<int>(i)));
      }
    }
    EXPECT_EQ(grid_->Cells(TQBEForm::kFieldCol, row), label);
    return row;
  }
  AnsiString OperatorDisplay(const char* code) {
    for (const TQueryOperator& op : form_->Model().Operators())
      if (op.code == code) return op.display;
    ADD_FAILURE() << "no operator " << code;
    return {};
  }
  // Picks by index in Operators(), so the grid's operator list must be in the model table's order.
  // If the code is absent, nothing is picked.
  void SetOperator(int row, const char* code) {
    grid_->MoveTo(TQBEForm::kOperatorCol, row);
    Key(VK_DOWN, {ssAlt});
    const auto& ops = form_->Model().Operators();
    for (std::size_t i = 0; i < ops.size(); ++i) {
      if (ops[i].code == code) {
        EXPECT_TRUE(grid_->UserPick(static_cast<int>(i)));
      }
    }
  }
  // F2 opens the cell editor and Enter commits what was typed.
  void TypeValue(int row, const std::string& text) {
    grid_->MoveTo(TQBEForm::kValueCol, row);
    Key(VK_F2);
    Type(text);
    Key(VK_RETURN);
  }

  TComponentPtr<TQBEForm> form_;
  TStringAlignGrid* grid_ = nullptr;
};

// Row 1 is the key field, with the first operator, the connector AND and the caret in the value
// column. Each case adds a row: Status offers the display parts of its value list, Amount is
// right-aligned, Closed starts unchecked, and Date is a plain text cell.
TEST_F(QBEFormTest, KeyRowsComeFirstAndEachFieldPreparesItsValueCell) {
  EXPECT_EQ(grid_->Cells(TQBEForm::kFieldCol, 1), "Number");
  EXPECT_EQ(grid_->Cells(TQBEForm::kOperatorCol, 1), form_->Model().Operators().front().display);
  EXPECT_EQ(grid_->Cells(TQBEForm::kConnectorCol, 1), "AND");
  EXPECT_EQ(grid_->Col(), TQBEForm::kValueCol);
  EXPECT_EQ(grid_->Row(), 1);
  const struct {
    const char* label;
    TCellEditorKind editor;
    TAlignment alignment;
    std::vector<AnsiString> picks;
    std::string value;
  } cases[] = {
      {"Status", ekPickList, taLeftJustify, {"Confirmed", "Void"}, ""},
      {"Amount", ekText, taRightJustify, {}, ""},
      {"Closed", ekCheckBox, taLeftJustify, {}, TStringAlignGrid::kUnchecked},
      {"Date", ekText, taLeftJustify, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const int row = AddRow(c.label);
    EXPECT_EQ(grid_->CellEditor(TQBEForm::kValueCol, row), c.editor);
    EXPECT_EQ(grid_->CellAlignment(TQBEForm::kValueCol, row), c.alignment);
    if (c.editor == ekPickList) {
      EXPECT_EQ(grid_->PickListOf(TQBEForm::kValueCol, row), c.picks);
    }
    EXPECT_EQ(grid_->Cells(TQBEForm::kValueCol, row).Bytes(), c.value);
    EXPECT_EQ(grid_->Cells(TQBEForm::kConnectorCol, row), "AND");
  }
  // Another field on a row starts its value afresh.
  grid_->MoveTo(TQBEForm::kValueCol, 2);
  Key(VK_DOWN, {ssAlt});
  EXPECT_TRUE(grid_->UserPick(1));
  EXPECT_EQ(grid_->Cells(TQBEForm::kValueCol, 2), "Void");
  grid_->MoveTo(TQBEForm::kFieldCol, 2);
  Key(VK_DOWN, {ssAlt});
  EXPECT_TRUE(grid_->UserPick(0));  // Number
  EXPECT_EQ(grid_->Cells(TQBEForm::kValueCol, 2), "");
  EXPECT_EQ(grid_->CellEditor(TQBEForm::kValueCol, 2), ekText);
}

// Four rows are built: Number = A-1, Closed checked with Space, Status set to Void, and Number IN
// "A-2,A-3". Rows are read before OK so the expected SQL can be built from the same inputs.
TEST_F(QBEFormTest, OkBuildsTheConditionOfTheGridRows) {
  TypeValue(1, "A-1");
  const int closed = AddRow("Closed");
  grid_->MoveTo(TQBEForm::kValueCol, closed);
  Key(VK_SPACE);
  const int status = AddRow("Status");
  grid_->MoveTo(TQBEForm::kValueCol, status);
  Key(VK_DOWN, {ssAlt});
  EXPECT_TRUE(grid_->UserPick(1));  // Void
  const int numbers = AddRow("Number");
  SetOperator(numbers, "IN");
  TypeValue(numbers, "A-2,A-3");
  const std::vector<TGridRow> rows = form_->GridRows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1].value, "Y");  // the check box as the model reads it

  auto script = Script();
  form_->BBOK->Click();
  EXPECT_TRUE(script.Shown().empty());
  EXPECT_EQ(form_->ModalResult(), mrOk);
  const TQuerySql expected =
      GridConditionSql(rows, form_->Model().GridFieldList(), form_->Model().Operators(), form_->Model().Context());
  ASSERT_TRUE(expected.ok);
  EXPECT_EQ(form_->Model().GetCondition(), expected.sql);
  // TH005 = 'V' shows that the code of the chosen value, not its display text, is written, and IN
  // splits its list into quoted items.
  for (const char* part : {"'A-1'", "TH006 = 'Y'", "TH005 = 'V'", "IN ('A-2','A-3')"})
    EXPECT_NE(expected.sql.Pos(part), 0u) << part << " in " << expected.sql.ToUtf8();
  EXPECT_EQ(form_->Model().ExecuteAnswer().order, "TH001");
}

TEST_F(QBEFormTest, ARefusedValueIsToldAndTheFormKeepsEverything) {
  TypeValue(1, "A-1");
  const int amount = AddRow("Amount");
  SetOperator(amount, "IN");
  // The amount is numeric, so this IN value must be refused rather than written into the
  // condition.
  TypeValue(amount, "5) or (1=1");
  const std::vector<TGridRow> before = form_->GridRows();
  auto script = Script();
  script.Answer("OK");
  form_->BBOK->Click();
  // One error dialog names the field. The form stays open with no condition, and every row keeps
  // its value.
  ASSERT_EQ(script.Shown().size(), 1u);
  EXPECT_EQ(script.Shown()[0].Type, mtError);
  EXPECT_NE(script.Shown()[0].Text.Pos("Amount"), 0u);
  EXPECT_EQ(form_->ModalResult(), mrNone);
  EXPECT_TRUE(form_->Model().GetCondition().IsEmpty());
  const std::vector<TGridRow> after = form_->GridRows();
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].value, before[i].value);
}

TEST_F(QBEFormTest, ADateThatIsNoDateKeepsItsEditorOpen) {
  const int date = AddRow("Date");
  grid_->MoveTo(TQBEForm::kValueCol, date);
  Key(VK_F2);
  // Month 13 and day 45 do not form a date.
  Type("2026/13/45");
  auto script = Script();
  script.Answer("OK");
  Key(VK_RETURN);
  ASSERT_EQ(script.Shown().size(), 1u);
  EXPECT_TRUE(grid_->EditorMode());
  EXPECT_EQ(grid_->Cells(TQBEForm::kValueCol, date), "");
  // Ten backspaces erase the ten characters typed, since the editor is still open with them.
  for (int i = 0; i < 10; ++i) Type("\b");
  Type("2026/01/31");
  Key(VK_RETURN);
  EXPECT_FALSE(grid_->EditorMode());
  EXPECT_EQ(grid_->Cells(TQBEForm::kValueCol, date), "2026/01/31");
}

TEST_F(QBEFormTest, AdvancedPageAddsLinesAndSortsByTheChosenFields) {
  form_->ExtPageControl1->SetActivePage(form_->TabSheet2);
  int amountLine = -1;
  const auto& lines = form_->Model().AdvancedFields();
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].fieldName == "TH004") amountLine = static_cast<int>(i);
  ASSERT_GE(amountLine, 0);
  // cboFieldChange is called directly after setting the index, as the test's way to prepare the
  // value list for the chosen line.
  form_->cboField->SetItemIndex(amountLine);
  form_->cboFieldChange(form_->cboField);
  form_->CbOperator->SetItemIndex(static_cast<int>(TAdvancedOperator::aoGreater));
  form_->cboValue->SetText("5) or (1=1");
  {
    auto script = Script();
    script.Answer("OK");
    // The numeric line refuses the same text with one dialog and adds nothing, and rgLogic stays
    // disabled while the memo is empty.
    form_->BbAssign->Click();
    EXPECT_EQ(script.Shown().size(), 1u);
  }
  EXPECT_TRUE(form_->Memo1->Text().IsEmpty());
  EXPECT_FALSE(form_->rgLogic->Enabled());
  form_->cboValue->SetText("5");
  form_->BbAssign->Click();
  // The memo must hold exactly what LineSql builds for the same line, operator and value; rgLogic
  // is enabled once the memo has a line.
  const TQuerySql line = form_->Model().LineSql(amountLine, TAdvancedOperator::aoGreater, "5", false);
  ASSERT_TRUE(line.ok);
  EXPECT_EQ(platform::Trim(form_->Memo1->Text()), platform::Trim(line.sql));
  EXPECT_TRUE(form_->rgLogic->Enabled());

  // The sort list takes a line once; a checked line sorts descending.
  form_->ListBox1->SetItemIndex(amountLine);
  form_->SpeedButton1Click(nullptr);
  form_->SpeedButton1Click(nullptr);
  ASSERT_EQ(form_->ListBox2->Items()->Count(), 1);
  form_->ListBox2->SetChecked(0, true);
  auto script = Script();
  form_->BBOK->Click();
  EXPECT_EQ(form_->ModalResult(), mrOk);
  EXPECT_EQ(form_->Model().GetOrder(),
            OrderSql({{form_->ListBox2->Items()->Strings(0), true}}, "DOCTH", form_->Model().SelectText()));
  EXPECT_NE(form_->Model().GetOrder().Pos(" desc"), 0u);
}

TEST_F(QBEFormTest, TopRowLimitSelectsOrInsertsTheGivenNumber) {
  const struct {
    int given;
    std::string text;
    int index;
    int count;
  } cases[] = {{1000, "1000", 4, 6}, {300, "300", 0, 7}, {300, "300", 0, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    form_->SetTopRows(c.given);
    EXPECT_EQ(form_->cbTopRow->Text().Bytes(), c.text);
    EXPECT_EQ(form_->cbTopRow->ItemIndex(), c.index);
    EXPECT_EQ(form_->cbTopRow->Items()->Count(), c.count);
    EXPECT_EQ(form_->GetTopRows(), c.given);
  }
  // A blank top-row text reads as 500.
  form_->cbTopRow->SetText("");
  EXPECT_EQ(form_->GetTopRows(), 500);
}

// The stored texts of schemes: their control characters in the places
// the schemes already stored have them, and each page read back as written.
TEST(QuerySchemeText, EachPageIsWrittenWithItsSeparatorsAndReadBack) {
  TQueryScheme grid;
  grid.topRows = "200";
  // The second row has neither field nor value and is dropped. The third has a value but no field,
  // so its text starts with CR LF.
  grid.rows = {{"Number", "=", "A1", "AND"}, {"", "", "", "OR"}, {"", "=", "only a value", "AND"}};
  const AnsiString gridText = EncodeScheme(grid);
  // The row with neither field nor value is left out.
  EXPECT_EQ(std::string(gridText.c_str()), "200\x07Number\r\n=\r\nA1\r\nAND\x08\r\n=\r\nonly a value\r\nAND\x08");
  TQueryScheme back;
  ASSERT_TRUE(DecodeScheme(0, gridText, back));
  EXPECT_EQ(back.topRows, "200");
  ASSERT_EQ(back.rows.size(), 2u);
  EXPECT_EQ(back.rows[0].label, "Number");
  EXPECT_EQ(back.rows[0].value, "A1");
  // A row saved without its field keeps its value in the value cell.
  EXPECT_EQ(back.rows[1].label, "");
  EXPECT_EQ(back.rows[1].op, "=");
  EXPECT_EQ(back.rows[1].value, "only a value");

  TQueryScheme advanced;
  // Page 2 (detail) uses the same layout as the advanced page.
  advanced.page = TSchemePage::spDetail;
  advanced.topRows = "500";
  advanced.advancedText = "(DOCTH.TH001 = 'A')\r\nAND (DOCTH.TH004 > 3)";
  advanced.sortEntries = {{"Date          \tDOCTH.TH002", true}, {"Number        \tDOCTH.TH001", false}};
  advanced.detailChecked = true;
  advanced.detailText = "(DOCTD.TD003 = 'x')";
  const AnsiString advancedText = EncodeScheme(advanced);
  // Each sort flag appears after the BS that ends its line, and the TAB before the next line; the
  // last entry ends with "0\t" before ETX.
  EXPECT_EQ(std::string(advancedText.c_str()),
            "500\x07(DOCTH.TH001 = 'A')\r\nAND (DOCTH.TH004 > 3)\x03"
            "Date          \tDOCTH.TH002\x08"
            "1\tNumber        \tDOCTH.TH001\x08"
            "0\t\x03"
            "1\x03(DOCTD.TD003 = 'x')");
  ASSERT_TRUE(DecodeScheme(2, advancedText, back));
  EXPECT_EQ(back.page, TSchemePage::spDetail);
  EXPECT_EQ(back.advancedText, advanced.advancedText);
  ASSERT_EQ(back.sortEntries.size(), 2u);
  EXPECT_EQ(back.sortEntries[0].line, "Date          \tDOCTH.TH002");
  EXPECT_TRUE(back.sortEntries[0].descending);
  EXPECT_EQ(back.sortEntries[1].line, "Number        \tDOCTH.TH001");
  EXPECT_FALSE(back.sortEntries[1].descending);
  EXPECT_TRUE(back.detailChecked);
  EXPECT_EQ(back.detailText, advanced.detailText);

  // What is not a scheme of its page.
  EXPECT_FALSE(DecodeScheme(3, gridText, back));
  EXPECT_FALSE(DecodeScheme(1, "500\x07only a memo", back));
  EXPECT_FALSE(DecodeScheme(0, "500\x07" "a\r\nb\r\nc\r\nd\r\ne\x08", back));
}

// The panel's page round trip on the form: a grid scheme brings back its
// rows with each value cell prepared for its field (a check box as a check
// box), an advanced scheme its memo, its sort lines with their marks.
TEST_F(QBEFormTest, ASchemeRestoresThePageItWasSavedFrom) {
  // The new Closed row is the last row; its check box and row 1's value are set directly in the
  // cells.
  AddRow("Closed");
  const int closed = grid_->RowCount() - 1;
  grid_->SetCells(TQBEForm::kValueCol, closed, TStringAlignGrid::kChecked);
  grid_->SetCells(TQBEForm::kValueCol, 1, "A1");
  form_->cbTopRow->SetText("100");
  const TQueryScheme saved = form_->CurrentScheme();
  const AnsiString gridText = EncodeScheme(saved);

  // The same form becomes an advanced scheme: a memo line and the second sort line, marked
  // descending.
  form_->ExtPageControl1->SetActivePage(form_->TabSheet2);
  form_->Memo1->SetText("(DOCTH.TH001 = 'A1')");
  form_->ListBox1->SetItemIndex(1);
  form_->SpeedButton1Click(nullptr);
  form_->ListBox2->SetChecked(0, true);
  const AnsiString advancedText = EncodeScheme(form_->CurrentScheme());
  const AnsiString sortLine = form_->ListBox2->Items()->Strings(0);

  // Everything cleared, then each scheme restored.
  form_->Memo1->SetText("");
  form_->ListBox2->SetItems(TStringList());
  ASSERT_TRUE(form_->RestoreCondition(0, gridText));
  EXPECT_EQ(form_->ExtPageControl1->ActivePage(), form_->TabSheet1);
  EXPECT_EQ(form_->cbTopRow->Text(), "100");
  ASSERT_EQ(grid_->RowCount(), closed + 1);
  EXPECT_EQ(grid_->Cells(TQBEForm::kValueCol, 1), "A1");
  EXPECT_EQ(grid_->CellEditor(TQBEForm::kValueCol, closed), ekCheckBox);
  EXPECT_EQ(grid_->Cells(TQBEForm::kValueCol, closed), TStringAlignGrid::kChecked);
  AnsiString condition, order;
  ASSERT_TRUE(form_->ComputeCondition(condition, order));
  EXPECT_NE(condition.Pos("'A1'"), 0u) << condition.c_str();
  EXPECT_NE(condition.Pos("TH006 = 'Y'"), 0u) << condition.c_str();

  ASSERT_TRUE(form_->RestoreCondition(1, advancedText));
  EXPECT_EQ(form_->ExtPageControl1->ActivePage(), form_->TabSheet2);
  EXPECT_EQ(form_->Memo1->Text(), "(DOCTH.TH001 = 'A1')");
  ASSERT_EQ(form_->ListBox2->Items()->Count(), 1);
  // Decoding trims sort lines, so the saved line is compared trimmed.
  EXPECT_EQ(form_->ListBox2->Items()->Strings(0), platform::Trim(sortLine));
  EXPECT_TRUE(form_->ListBox2->Checked(0));
  ASSERT_TRUE(form_->ComputeCondition(condition, order));
  EXPECT_NE(order.Pos("desc"), 0u) << order.c_str();

  // A text with no BEL or ETX is not an advanced scheme and is refused.
  EXPECT_FALSE(form_->RestoreCondition(1, "no parts"));
}

}  // namespace kv::qbeformtest

