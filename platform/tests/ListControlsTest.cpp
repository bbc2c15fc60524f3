// List views, tree views and list boxes: selection and its events, the
// user's input, sorting, and what the renderer and language files see.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/TestSupport.h"
#include "platform/ui/Application.h"
#include "platform/component/ComponentPtr.h"
#include "platform/ui/Form.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ListView.h"
#include "platform/component/PropertyAccess.h"
#include "platform/ui/Render.h"
#include "platform/ui/TreeView.h"

namespace platform::listcontrolstest {

using testing::A;

// Records each handler call as a line of text so a test can compare the whole order of events at
// once. The same allow flag answers both OnEditing and OnChanging, so setting it false vetoes
// caption edits and node changes alike.
struct TLog {
  std::vector<std::string> entries;
  // Starts true so every edit and selection change goes through unless a case refuses it.
  bool allow = true;
  // Left empty, the caption stays as the user typed it; any other text replaces it in OnEdited.
  AnsiString editedTo;

  void Click(TObject*) { entries.push_back("click"); }
  void DblClick(TObject*) { entries.push_back("dblclick"); }
  // Both directions are logged, so a switch from one item to another shows as "deselect beta"
  // before "select gamma".
  void SelectItem(TObject*, TListItem* item, bool selected) {
    entries.push_back(std::string(selected ? "select " : "deselect ") + item->Caption().c_str());
  }
  // Logs nothing; its only effect is the answer it gives through allowEdit.
  void Editing(TObject*, TListItem*, bool& allowEdit) { allowEdit = allow; }
  void Edited(TObject*, TListItem*, AnsiString& s) {
    if (!editedTo.IsEmpty()) s = editedTo;
  }
  // The node can be null, logged as "none"; the answer comes from allow, the same flag Editing
  // uses.
  void NodeChanging(TObject*, TTreeNode* node, bool& allowChange) {
    entries.push_back(std::string("changing to ") + (node ? node->Text().c_str() : "none"));
    allowChange = allow;
  }
  // Also takes a null node; this is how a deleted selection shows up as "change none".
  void NodeChange(TObject*, TTreeNode* node) {
    entries.push_back(std::string("change ") + (node ? node->Text().c_str() : "none"));
  }
};

// Each test gets a new shown 400 x 300 form. The controls are owned by the form, so deleting it in
// TearDown frees them before the application state is reset.
class ListControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = new TForm(nullptr);
    form_->SetBounds(0, 0, 400, 300);
    form_->Show();
  }
  void TearDown() override {
    delete form_.get();
    Application().Reset();
  }

  // Makes the form both owner and parent and sets no bounds, so list tests depend only on items
  // and events.
  template <typename T>
  T* Make(const char* name) {
    auto* c = new T(form_.get());
    c->SetName(name);
    c->SetParent(form_.get());
    return c;
  }

  // Items go in as beta, alpha, gamma, deliberately unsorted so the sort test can see them move,
  // and each gets one sub-item "sub". All five view events go to log_.
  TListView* MakeListView() {
    auto* view = Make<TListView>("lvMain");
    for (const char* caption : {"Code", "Name"}) view->Columns()->Add()->SetCaption(caption);
    for (const char* caption : {"beta", "alpha", "gamma"}) view->Items()->Add(caption)->AddSubItem("sub");
    view->OnClick = TNotifyEvent::Bind<&TLog::Click>(&log_);
    view->OnDblClick = TNotifyEvent::Bind<&TLog::DblClick>(&log_);
    view->OnSelectItem = TLVSelectItemEvent::Bind<&TLog::SelectItem>(&log_);
    view->OnEditing = TLVEditingEvent::Bind<&TLog::Editing>(&log_);
    view->OnEdited = TLVEditedEvent::Bind<&TLog::Edited>(&log_);
    return view;
  }

  TComponentPtr<TForm> form_;
  // Outlives every view made in a test, so looping tests clear its entries between cases.
  TLog log_;
};

// --- list views ---

TEST_F(ListControlsTest, ListViewSelectionKeepsSingleSelectionsSingleAndReportsEveryChange) {
  // Each click pairs an item index with the shift state held during it.
  struct Case {
    const char* name;
    bool multiSelect;
    std::vector<std::pair<int, TShiftState>> clicks;
    int expectedIndex;
    int expectedCount;
    std::vector<std::string> expectedEvents;
  };
  // Traced third case: a plain click on 0 selects beta; Ctrl on 2 adds gamma and keeps beta; Ctrl
  // on 0 toggles beta off. ItemIndex ends at 2 with one selected, and the toggling click still
  // fires OnClick.
  const Case cases[] = {
      {"single", false, {{0, {}}, {2, {}}}, 2, 1, {"select beta", "click", "deselect beta", "select gamma", "click"}},
      {"Ctrl without MultiSelect replaces", false, {{0, {}}, {1, {ssCtrl}}}, 1, 1,
       {"select beta", "click", "deselect beta", "select alpha", "click"}},
      {"Ctrl adds and toggles with MultiSelect", true, {{0, {}}, {2, {ssCtrl}}, {0, {ssCtrl}}}, 2, 1,
       {"select beta", "click", "select gamma", "click", "deselect beta", "click"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TListView* view = MakeListView();
    view->SetMultiSelect(c.multiSelect);
    // Every click here is in range on an enabled view, so each must be accepted.
    for (const auto& [index, shift] : c.clicks) EXPECT_TRUE(view->UserSelectItem(index, shift));
    EXPECT_EQ(view->ItemIndex(), c.expectedIndex);
    EXPECT_EQ(view->SelCount(), c.expectedCount);
    EXPECT_EQ(log_.entries, c.expectedEvents);
    // The view goes away but log_ stays, so the next case would otherwise see this case's events.
    log_.entries.clear();
    delete view;
  }
}

TEST_F(ListControlsTest, ListViewDropsInputItCannotTakeAndLetsHandlersVetoCaptionEdits) {
  TListView* view = MakeListView();
  // Index 3 is one past the three items. None of the refused calls here may log anything, as
  // checked below.
  EXPECT_FALSE(view->UserSelectItem(3));
  EXPECT_FALSE(view->UserDblClickItem(-1));
  // A disabled view refuses user input even for a valid index.
  view->SetEnabled(false);
  EXPECT_FALSE(view->UserSelectItem(0));
  view->SetEnabled(true);
  EXPECT_TRUE(log_.entries.empty());

  // A double click selects its item first, so the log holds the selection before the dblclick.
  EXPECT_TRUE(view->UserDblClickItem(1));
  EXPECT_EQ(log_.entries, (std::vector<std::string>{"select alpha", "dblclick"}));

  const struct {
    const char* name;
    bool allow;
    bool readOnly;
    const char* editedTo;
    bool accepted;
    const char* caption;
  } edits[] = {
      {"taken", true, false, "", true, "delta"},
      {"changed by OnEdited", true, false, "epsilon", true, "epsilon"},
      {"refused by OnEditing", false, false, "", false, "alpha"},
      {"read-only view", true, true, "", false, "alpha"},
  };
  // Each case puts the caption back to "alpha" and sets allow, editedTo and ReadOnly afresh, so no
  // setting carries over from the case before.
  for (const auto& e : edits) {
    SCOPED_TRACE(e.name);
    view->Items()->Items(1)->SetCaption("alpha");
    log_.allow = e.allow;
    log_.editedTo = e.editedTo;
    view->SetReadOnly(e.readOnly);
    // The return value says whether the edit was taken; a refused or read-only edit leaves "alpha"
    // in place.
    EXPECT_EQ(view->UserEditCaption(1, "delta"), e.accepted);
    EXPECT_EQ(view->Items()->Items(1)->Caption(), e.caption);
  }
}

TEST_F(ListControlsTest, ListViewSortedByCaptionStaysSortedAndKeepsTheSelectedItem) {
  TListView* view = MakeListView();
  // Before sorting, index 0 is "beta"; after sorting the selection must follow the item, not the
  // index.
  view->SetItemIndex(0);  // "beta"
  view->SetSortType(stText);
  const auto captions = [&] {
    std::vector<std::string> out;
    for (int i = 0; i < view->Items()->Count(); ++i) out.push_back(view->Items()->Items(i)->Caption().c_str());
    return out;
  };
  EXPECT_EQ(captions(), (std::vector<std::string>{"alpha", "beta", "gamma"}));
  EXPECT_EQ(view->Selected()->Caption(), "beta");
  // Added while sorted, so "Aardvark" goes straight to the front and shifts "gamma" from 2 to 3.
  view->Items()->Add("Aardvark");
  view->Items()->Items(3)->SetCaption("zeta");  // "gamma" after the add
  EXPECT_EQ(captions(), (std::vector<std::string>{"Aardvark", "alpha", "beta", "zeta"}));
  // beta sits at 2 after the add and the rename, and the selection follows it there.
  EXPECT_EQ(view->ItemIndex(), 2);
}

// Columns and items are reached by zero-based "Name_index" paths, the same keys the renderer
// properties use.
TEST_F(ListControlsTest, ListViewReachesRendererAndLanguagePathsByIndex) {
  TListView* view = MakeListView();
  view->SetViewStyle(vsReport);
  EXPECT_TRUE(SetPropValueByPath(*view, "Columns_1.Caption", A(u8"名称")));
  EXPECT_TRUE(SetPropValueByPath(*view, "Items_2.Caption", "third"));
  // Only three items exist, so index 7 fails and changes nothing.
  EXPECT_FALSE(SetPropValueByPath(*view, "Items_7.Caption", "none", true));  // out of range: nothing set

  // The item has only sub-item 0, so setting sub-item 2 leaves an empty sub-item 1; the rendered
  // text joins each one with a CRLF after it: "sub", "", "far".
  view->Items()->Items(0)->SetSubItem(2, "far");
  const RenderProperties p = RenderPropertiesOf(*view);
  EXPECT_EQ(p.at("Columns.Count").Integer, 2);
  EXPECT_EQ(p.at("Columns_1.Caption").Text, A(u8"名称"));
  EXPECT_EQ(p.at("Items.Count").Integer, 3);
  EXPECT_EQ(p.at("Items_2.Caption").Utf8, "third");
  EXPECT_EQ(p.at("Items_0.SubItems").Text, AnsiString("sub\r\n\r\nfar\r\n"));
  EXPECT_EQ(p.at("ViewStyle").Text, "vsReport");

  // A change to an item marks the view's Items, so the change set carries
  // the collection again.
  view->TakeChanges();
  // One selection change marks both the Items collection and ItemIndex.
  view->Items()->Items(1)->SetSelected(true);
  const std::vector<AnsiString> marks = view->TakeChanges();
  EXPECT_NE(std::find(marks.begin(), marks.end(), AnsiString("Items")), marks.end());
  EXPECT_NE(std::find(marks.begin(), marks.end(), AnsiString("ItemIndex")), marks.end());
}

// --- tree views ---

TEST_F(ListControlsTest, TreeViewListsNodesInDisplayOrderAndSelectsThroughOnChanging) {
  auto* tree = Make<TTreeView>("tvMain");
  TTreeNode* root = tree->Items()->Add("root");
  TTreeNode* a = root->AddChild("a");
  a->AddChild("a1");
  root->AddChild("b");
  tree->Items()->Add("second");
  tree->OnChanging = TTVChangingEvent::Bind<&TLog::NodeChanging>(&log_);
  tree->OnChange = TTVChangedEvent::Bind<&TLog::NodeChange>(&log_);

  std::vector<std::string> order;
  // Each entry is a node's text followed by its level. The a node gives "a1" and the a1 node gives
  // "a12", which shows a depth-first order: root, a, a1, b, second.
  for (int i = 0; i < tree->Items()->Count(); ++i)
    order.push_back(tree->Items()->Item(i)->Text().c_str() + std::to_string(tree->Items()->Item(i)->Level()));
  EXPECT_EQ(order, (std::vector<std::string>{"root0", "a1", "a12", "b1", "second0"}));

  // Selecting a1 expands its parents, so the selection is shown.
  EXPECT_TRUE(tree->UserSelectNode(2));
  // Index 2 in display order is the a1 node.
  EXPECT_EQ(tree->Selected()->Text(), "a1");
  EXPECT_TRUE(root->Expanded());
  EXPECT_TRUE(a->Expanded());
  EXPECT_EQ(log_.entries, (std::vector<std::string>{"changing to a1", "change a1"}));

  log_.entries.clear();
  // With allow false, OnChanging vetoes: the call returns false, the selection stays on a1 and no
  // change event follows.
  log_.allow = false;
  EXPECT_FALSE(tree->UserSelectNode(4));
  EXPECT_EQ(tree->Selected()->Text(), "a1");
  EXPECT_EQ(log_.entries, std::vector<std::string>{"changing to second"});
  // Only indices 0 to 4 exist, so OnChanging is not even asked and the log is unchanged.
  EXPECT_FALSE(tree->UserSelectNode(5));  // out of range: dropped before asking

  // The selected node going leaves no selection.
  log_.entries.clear();
  // Deleting a also removes its child a1, taking the count from 5 to 3 and clearing the selection
  // with a null change.
  a->Delete();
  EXPECT_EQ(tree->Selected(), nullptr);
  EXPECT_EQ(log_.entries, std::vector<std::string>{"change none"});
  EXPECT_EQ(tree->Items()->Count(), 3);
}

TEST_F(ListControlsTest, TreeViewNodesReachRendererAndLanguagePaths) {
  auto* tree = Make<TTreeView>("tvMain");
  TTreeNode* root = tree->Items()->Add("root");
  root->AddChild("child");
  // Items_1 is the child in display order; Items_2 is past the two nodes, so it fails.
  EXPECT_TRUE(SetPropValueByPath(*tree, "Items_1.Text", A(u8"子项")));
  EXPECT_FALSE(SetPropValueByPath(*tree, "Items_2.Text", "none", true));
  // Selecting the child expands root, which the renderer reports as Expanded 1 on Items_0.
  tree->SetSelected(root->Item(0));
  const RenderProperties p = RenderPropertiesOf(*tree);
  EXPECT_EQ(p.at("Items.Count").Integer, 2);
  EXPECT_EQ(p.at("Items_1.Text").Text, A(u8"子项"));
  EXPECT_EQ(p.at("Items_1.Level").Integer, 1);
  EXPECT_EQ(p.at("Items_0.Expanded").Integer, 1);
  EXPECT_EQ(p.at("SelectedIndex").Integer, 1);
}

// --- list boxes ---

TEST_F(ListControlsTest, ListBoxSelectionByUserAndByCode) {
  // Each click pairs an item index with the shift state held during it; selected is the expected
  // SelectedItems text, a comma-separated list of indices.
  struct Case {
    const char* name;
    bool multiSelect;
    std::vector<std::pair<int, TShiftState>> clicks;
    const char* selected;
    int itemIndex;
  };
  // In the Ctrl case, clicking 1, then Ctrl+3, then Ctrl+1 leaves only 3 selected while ItemIndex
  // follows the last click to 1. Shift extends from ItemIndex 1 to 3, giving "1,2,3", but only
  // with MultiSelect.
  const Case cases[] = {
      {"single", false, {{1, {}}, {3, {}}}, "3", 3},
      {"Ctrl toggles with MultiSelect", true, {{1, {}}, {3, {ssCtrl}}, {1, {ssCtrl}}}, "3", 1},
      {"Shift extends from ItemIndex", true, {{1, {}}, {3, {ssShift}}}, "1,2,3", 3},
      {"Shift without MultiSelect selects one", false, {{1, {}}, {3, {ssShift}}}, "3", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* list = Make<TListBox>("lstNames");
    for (const char* s : {"a", "b", "c", "d"}) list->Items()->Add(s);
    list->SetMultiSelect(c.multiSelect);
    list->OnClick = TNotifyEvent::Bind<&TLog::Click>(&log_);
    log_.entries.clear();
    for (const auto& [index, shift] : c.clicks) EXPECT_TRUE(list->UserSelect(index, shift));
    EXPECT_EQ(list->SelectedItems(), c.selected);
    EXPECT_EQ(list->ItemIndex(), c.itemIndex);
    // One OnClick per accepted click, whatever the shift state.
    EXPECT_EQ(log_.entries.size(), c.clicks.size());
    // Index 4 is one past the four items.
    EXPECT_FALSE(list->UserSelect(4));
    delete list;
  }
}

TEST_F(ListControlsTest, ListBoxItemsEditedDirectlyReachTheNextChangeSetAndForgetLostMarks) {
  // Checks are kept apart from the selection: item 1 is checked by code and item 0 by the user,
  // giving "0,1".
  auto* list = Make<TCheckListBox>("clbDays");
  for (const char* s : {"Mon", "Tue", "Wed"}) list->Items()->Add(s);
  list->SetItemIndex(2);
  list->SetChecked(1, true);
  EXPECT_TRUE(list->UserToggleCheck(0));
  EXPECT_EQ(list->CheckedItems(), "0,1");
  // Drains the earlier marks so only the direct deletion below is seen.
  list->TakeChanges();

  // Item 2 is the selected one, so deleting it must clear ItemIndex and the selection, and the
  // render holds only the two items left.
  list->Items()->Delete(2);  // directly, as the module's code does
  const std::vector<AnsiString> marks = list->TakeChanges();
  EXPECT_NE(std::find(marks.begin(), marks.end(), AnsiString("Items")), marks.end());
  EXPECT_EQ(list->ItemIndex(), -1);  // its item has gone
  EXPECT_EQ(list->SelCount(), 0);
  EXPECT_EQ(RenderPropertiesOf(*list).at("Items").Text, AnsiString("Mon\r\nTue\r\n"));
}

}  // namespace platform::listcontrolstest
