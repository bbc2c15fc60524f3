// Client data sets on one level: order (indexes, descending), clones,
// filters, Locate, bookmarks, the change log and its delta with per-row
// reconcile errors, provider parameters and the row window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/data/ClientDataSet.h"
#include "platform/data/LocalProvider.h"
#include "platform/data/RowWindow.h"
#include "testing/DataTestSupport.h"

namespace platform {
namespace {

using testing::EventLog;
using testing::Meta;
using testing::Row;
using Ids = std::vector<int>;

// Each test starts with a client data set opened through a local provider that holds five rows
// keyed by ID. Rows 2 and 4 share NAME "apple" and differ only in QTY. Row 3's NAME is "Fig" with
// a capital letter, and row 5's NAME is null. The ordering, filter and Locate cases below depend
// on these three facts.
class ClientData : public ::testing::Test {
 protected:
  void SetUp() override {
    // FLAG starts at 1 on every row. The delta test later raises one stored FLAG to stand for
    // another user's change. QTY values 30, 10, 20, 40, 50 give each row a distinct position when
    // sorted by QTY.
    provider.AddProvider("pvdFlat",
                         {Meta("ID", ftInteger, 0, mfKey), Meta("NAME", ftString, 10), Meta("QTY", ftInteger),
                          Meta("FLAG", ftInteger)},
                         {Row({1, "pear", 30, 1}), Row({2, "apple", 10, 1}), Row({3, "Fig", 20, 1}),
                          Row({4, "apple", 40, 1}), Row({5, Null(), 50, 1})});
    // The name is the prefix of the data set's error messages, as in "cdsMain: Index 'NOPE' not
    // found".
    cds.SetName("cdsMain");
    cds.SetRemoteServer(&provider);
    cds.SetProviderName("pvdFlat");
    // Opening looks the provider up by name, so the server and the provider name must both be set
    // before this call.
    cds.Open();
  }

  // The IDs in the cursor's order, read without moving.
  static Ids IdsOf(TDataSet& ds) {
    Ids ids;
    // The window reads field ID row by row in the cursor's current index and filter. A later test
    // checks that such reads fire no events.
    TRowWindow rows(ds);
    for (int r = 0; r < rows.RowCount(); ++r) ids.push_back(rows.Value(r, ds.FieldByName("ID")).AsInteger());
    return ids;
  }
  int Id() { return cds.FieldByName("ID").AsInteger(); }

  // The module owns the provider and the data set and is declared first, so it is built before
  // them and destroyed after them.
  TComponent module{nullptr};
  TLocalProvider provider{&module};
  TClientDataSet cds{&module};
};

TEST_F(ClientData, IndexFieldNamesAndDescendingIndexDefinitions) {
  ASSERT_TRUE(cds.Locate("ID", 3));
  // NAME;QTY sorts the null name first, then compares bytes, so "Fig" ('F') comes before "apple"
  // ('a'). The two apples are then split by QTY 10 before 40, giving 5, 3, 2, 4, 1. ID 3 is
  // second, hence RecNo 2.
  cds.SetIndexFieldNames("NAME;QTY");
  EXPECT_EQ(IdsOf(cds), (Ids{5, 3, 2, 4, 1}));  // null first, then bytes: "Fig" < "apple"
  EXPECT_EQ(Id(), 3);                           // the cursor keeps its record
  EXPECT_EQ(cds.RecNo(), 2);
  // The single-table module's descending order: a definition named like
  // the field, with the descending option, selected by name.
  TIndexDef* def = cds.IndexDefs()->AddIndexDef("NAME", "NAME");
  def->SetDescFields("NAME");
  def->SetOptions({ixDescending});
  // Choosing an index by name empties IndexFieldNames, so only one of the two ordering settings is
  // ever in force.
  cds.SetIndexName("NAME");
  EXPECT_EQ(cds.IndexFieldNames(), "");
  // Descending puts the null name last. The two apples keep IDs 2 then 4, because equal keys are
  // not reversed.
  EXPECT_EQ(IdsOf(cds), (Ids{1, 2, 4, 3, 5}));  // equal keys keep their natural order
  EXPECT_EQ(cds.IndexFieldCount(), 1);
  EXPECT_EQ(cds.IndexFields(0), &cds.FieldByName("NAME"));
  // Only the listed fields descend.
  cds.IndexDefs()->AddIndexDef("MIXED", "NAME;QTY")->SetDescFields("QTY");
  cds.SetIndexName("MIXED");
  // NAME ascends while QTY descends, so the apples come out as 4 (QTY 40) before 2 (QTY 10).
  EXPECT_EQ(IdsOf(cds), (Ids{5, 3, 4, 2, 1}));
  cds.IndexDefs()->AddIndexDef("CI", "NAME", {ixCaseInsensitive});
  cds.SetIndexName("CI");
  // Case-insensitively, "apple" < "Fig" < "pear", so Fig moves behind both apples and the null
  // still leads.
  EXPECT_EQ(IdsOf(cds), (Ids{5, 2, 4, 3, 1}));
  cds.SetIndexFieldNames("");
  EXPECT_EQ(IdsOf(cds), (Ids{1, 2, 3, 4, 5}));
  // An unknown index name throws, and the message carries the data set's name as its prefix.
  try {
    cds.SetIndexName("NOPE");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "cdsMain: Index 'NOPE' not found");
  }
  // An unknown field in IndexFieldNames throws as well. The next check shows the natural order set
  // just before survives the failed call.
  EXPECT_THROW(cds.SetIndexFieldNames("NOPE"), EDatabaseError);
  EXPECT_EQ(IdsOf(cds), (Ids{1, 2, 3, 4, 5}));
}

TEST_F(ClientData, APostedRecordTakesItsPlaceInTheOrder) {
  cds.SetIndexFieldNames("QTY");
  // The appended row is posted under the QTY index. With QTY 15 it settles between QTY 10 (ID 2)
  // and QTY 20 (ID 3), and the cursor follows it to RecNo 2.
  cds.Append();
  cds.FieldByName("ID").SetAsInteger(6);
  cds.FieldByName("QTY").SetAsInteger(15);
  cds.Post();
  EXPECT_EQ(IdsOf(cds), (Ids{2, 6, 3, 1, 4, 5}));
  EXPECT_EQ(Id(), 6);
  EXPECT_EQ(cds.RecNo(), 2);
}

TEST_F(ClientData, ACloneKeepsOrderAndFilterAndMovesOnItsOwn) {
  cds.SetIndexFieldNames("QTY");
  cds.SetFilter("QTY >= 20");
  cds.SetFiltered(true);
  // The source stands on its last filtered row, ID 5, so the clone's own starting position can be
  // told apart from it.
  cds.Last();
  TClientDataSet clone(&module);
  // With false the clone takes the source's index and filter. The clone still starts on its first
  // row rather than on the source's record.
  clone.CloneCursor(&cds, false);
  EXPECT_EQ(IdsOf(clone), (Ids{3, 1, 4, 5}));
  EXPECT_EQ(clone.Filter(), "QTY >= 20");
  EXPECT_TRUE(clone.Filtered());
  EXPECT_EQ(clone.RecNo(), 1);
  clone.Next();
  EXPECT_EQ(clone.FieldByName("ID").AsInteger(), 1);
  EXPECT_EQ(Id(), 5);  // the source did not move
  // They share the rows: a change through the clone shows in the source.
  clone.Edit();
  clone.FieldByName("QTY").SetAsInteger(5);
  clone.Post();
  EXPECT_EQ(IdsOf(cds), (Ids{3, 4, 5}));
  EXPECT_EQ(cds.ChangeCount(), 1);
  // Reset: the natural order, no filter.
  TClientDataSet plain(&module);
  // With true the clone starts from the natural order with no filter, whatever the source uses.
  plain.CloneCursor(&cds, true);
  EXPECT_EQ(IdsOf(plain), (Ids{1, 2, 3, 4, 5}));
  EXPECT_FALSE(plain.Filtered());
  EXPECT_EQ(plain.IndexFieldNames(), "");
}

TEST_F(ClientData, CloningAClosedDataSetFails) {
  TClientDataSet closed(&module);
  closed.SetName("cdsClosed");
  TClientDataSet clone(&module);
  // Cloning a closed source throws and leaves the clone closed.
  EXPECT_THROW(clone.CloneCursor(&closed, false), EDatabaseError);
  EXPECT_FALSE(clone.Active());
}

// One filter text and the IDs it keeps, in natural order.
struct FilterCase {
  const char* filter;
  Ids ids;
};

TEST_F(ClientData, FilterExpressions) {
  // "ap*" matches names that begin with "ap". "<>" does not keep the null name of row 5. "_" in
  // like stands for exactly one character. "'25'" is compared against QTY as a number, so it keeps
  // QTY 30, 40 and 50.
  const std::vector<FilterCase> cases = {
      {"ID > 3", {4, 5}},
      {"NAME = 'apple'", {2, 4}},
      {"NAME = 'ap*'", {2, 4}},
      {"NAME <> 'apple'", {1, 3}},
      {"NAME like '%e%'", {1, 2, 4}},
      {"NAME like '_ig'", {3}},
      {"QTY in (10, 50)", {2, 5}},
      {"NAME is null", {5}},
      {"NAME is not null and QTY < 30", {2, 3}},
      {"not (ID = 2) and (QTY <= 20 or ID = 5)", {3, 5}},
      {"[NAME] = 'pear'", {1}},
      {"QTY > '25'", {1, 4, 5}},
  };
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(c.filter);
    cds.SetFilter(c.filter);
    cds.SetFiltered(true);
    EXPECT_EQ(IdsOf(cds), c.ids);
    // RecordCount counts only the rows that pass the filter.
    EXPECT_EQ(cds.RecordCount(), static_cast<int>(c.ids.size()));
    // Each case turns filtering off so the next case's text starts from all five rows.
    cds.SetFiltered(false);
  }
  // With the first filter option set, 'FIG' matches the stored "Fig".
  cds.SetFilterOptions({true, false});
  cds.SetFilter("NAME = 'FIG'");
  cds.SetFiltered(true);
  EXPECT_EQ(IdsOf(cds), (Ids{3}));
  cds.SetFiltered(false);
  // These texts fail to parse, and SetFilter itself rejects them.
  const std::vector<const char*> bad = {"ID >", "(ID = 1", "NAME = 'open", "ID = 1 oops", "ID @ 2"};
  for (const char* f : bad) {
    SCOPED_TRACE(f);
    EXPECT_THROW(cds.SetFilter(f), EDatabaseError);
  }
  // An unknown field name passes SetFilter and only fails once filtering is switched on.
  cds.SetFilter("NOPE = 1");
  EXPECT_THROW(cds.SetFiltered(true), EDatabaseError);
}

TEST_F(ClientData, OnFilterRecordJoinsTheExpression) {
  testing::Action<TFilterRecordEvent, TDataSet*, bool&> even{
      [](TDataSet* d, bool& accept) { accept = d->FieldByName("ID").AsInteger() % 2 == 0; }};
  // With filtering on and no filter text, the event alone decides, keeping even IDs 2 and 4.
  cds.OnFilterRecord = even.Bind();
  cds.SetFiltered(true);
  EXPECT_EQ(IdsOf(cds), (Ids{2, 4}));
  EXPECT_EQ(Id(), 2);  // filtering goes to the first row
  // Changing the filter text while Filtered is true applies it at once. Both tests must then hold,
  // and ID 2 fails QTY > 10, leaving only 4.
  cds.SetFilter("QTY > 10");
  EXPECT_EQ(IdsOf(cds), (Ids{4}));
}

TEST_F(ClientData, LocateOnSeveralFields) {
  // Several fields are given as a semicolon list, and the values as an array of the same length.
  EXPECT_TRUE(cds.Locate("NAME;QTY", VarArrayOf({"apple", 40})));
  EXPECT_EQ(Id(), 4);
  EXPECT_TRUE(cds.Locate("NAME;QTY", VarArrayOf({"apple", "10"})));  // converted to the field's type
  EXPECT_EQ(Id(), 2);
  // A failed Locate leaves the cursor on its previous record, ID 2.
  EXPECT_FALSE(cds.Locate("NAME;QTY", VarArrayOf({"apple", 20})));
  EXPECT_EQ(Id(), 2);
  EXPECT_FALSE(cds.Locate("NAME", "APPLE"));
  // The first option makes the match case-insensitive. In the next call the second option matches
  // a prefix, so "pe" finds "pear".
  EXPECT_TRUE(cds.Locate("NAME", "APPLE", {true, false}));
  EXPECT_TRUE(cds.Locate("NAME", "pe", {false, true}));
  EXPECT_EQ(Id(), 1);
  // A null value locates the row whose NAME is null.
  EXPECT_TRUE(cds.Locate("NAME", Null()));
  EXPECT_EQ(Id(), 5);
  // A value that cannot be converted to the field's type yields false rather than an error.
  EXPECT_FALSE(cds.Locate("QTY", "many"));  // no such value of the type
  // Too few values for the listed fields throws, as does an unknown field name.
  EXPECT_THROW(cds.Locate("NAME;QTY", VarArrayOf({"apple"})), EDatabaseError);
  EXPECT_THROW(cds.Locate("NOPE", 1), EDatabaseError);
  EXPECT_EQ(cds.Lookup("ID", 3, "NAME"), Variant("Fig"));
  EXPECT_EQ(cds.Lookup("ID", 3, "NAME;QTY"), VarArrayOf({"Fig", 20}));
  // A Lookup that finds nothing returns a null variant. With several result fields it returns an
  // array.
  EXPECT_EQ(VarType(cds.Lookup("ID", 9, "NAME")), varNull);
  EXPECT_EQ(Id(), 5);  // Lookup does not move
}

TEST_F(ClientData, BookmarksNameRecordsNotPositions) {
  ASSERT_TRUE(cds.Locate("ID", 3));
  TBookmark three = cds.Bookmark();
  cds.First();
  TBookmark one = cds.Bookmark();
  // Changing the index does not invalidate bookmarks taken before it.
  cds.SetIndexFieldNames("QTY");
  EXPECT_TRUE(cds.BookmarkValid(three));
  // Comparison follows the current index, so ID 3 (QTY 20) is less than ID 1 (QTY 30).
  EXPECT_LT(cds.CompareBookmarks(three, one), 0);  // QTY 20 before 30
  cds.GotoBookmark(three);
  EXPECT_EQ(Id(), 3);
  cds.Delete();
  // Deleting the record invalidates its bookmark, and going to it then throws "Record not found".
  EXPECT_FALSE(cds.BookmarkValid(three));
  try {
    cds.GotoBookmark(three);
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "cdsMain: Record not found");
  }
  // Freeing a bookmark empties it, and an empty bookmark is not valid.
  cds.FreeBookmark(one);
  EXPECT_TRUE(one.IsEmpty());
  EXPECT_FALSE(cds.BookmarkValid(one));
}

TEST_F(ClientData, TheChangeLog) {
  cds.Edit();
  cds.FieldByName("QTY").SetAsInteger(31);
  cds.Post();
  cds.Next();
  // Next moved the cursor to ID 2, so this deletes ID 2. The log then holds one modify, one delete
  // and one insert.
  cds.Delete();
  cds.Append();
  cds.FieldByName("ID").SetAsInteger(6);
  cds.Post();
  EXPECT_EQ(cds.ChangeCount(), 3);
  // The cursor is still on the appended ID 6, whose status is inserted.
  EXPECT_EQ(cds.UpdateStatus(), TUpdateStatus::usInserted);
  cds.First();
  EXPECT_EQ(cds.UpdateStatus(), TUpdateStatus::usModified);
  // OldValue gives the value from before the edit, 30, while the current value is 31.
  EXPECT_EQ(cds.FieldByName("QTY").OldValue(), Variant(30));
  // The deleted row no longer appears among the rows, though it remains in the change log.
  EXPECT_EQ(IdsOf(cds), (Ids{1, 3, 4, 5, 6}));
  // RevertRecord undoes only the current record's change, so the count drops from 3 to 2.
  cds.RevertRecord();
  EXPECT_EQ(cds.FieldByName("QTY").AsInteger(), 30);
  EXPECT_EQ(cds.ChangeCount(), 2);
  // CancelUpdates discards the rest of the log: ID 2 returns and ID 6 disappears.
  cds.CancelUpdates();
  EXPECT_EQ(cds.ChangeCount(), 0);
  EXPECT_EQ(IdsOf(cds), (Ids{1, 2, 3, 4, 5}));
  cds.Last();
  cds.Delete();
  // Merging makes the deletion of ID 5 permanent, leaving nothing to send. ApplyUpdates then
  // returns 0 errors, and the provider records no delta.
  cds.MergeChangeLog();
  EXPECT_EQ(cds.ChangeCount(), 0);
  EXPECT_EQ(IdsOf(cds), (Ids{1, 2, 3, 4}));
  EXPECT_EQ(cds.GetDelta().rows.size(), 0u);
  EXPECT_EQ(cds.ApplyUpdates(0), 0);
  EXPECT_TRUE(provider.AppliedDeltas("pvdFlat").empty());  // nothing to send
}

TEST_F(ClientData, ADeltaWithInsertModifyAndDeleteRowsAndItsRefusedRows) {
  // Collects what the reconcile handler reports, in call order.
  struct Seen {
    std::vector<std::string> messages;
    std::vector<TUpdateKind> kinds;
  } seen;
  // The handler is a plain function. The pointer to seen is passed as its data argument and cast
  // back inside.
  cds.OnReconcileError = TReconcileErrorEvent::FromFunction(
      [](void* data, TClientDataSet*, EReconcileError& e, TUpdateKind kind, TReconcileAction&) {
        auto* s = static_cast<Seen*>(data);
        s->messages.push_back(e.Message().c_str());
        s->kinds.push_back(kind);
        // Every reported error must carry a non-empty context.
        EXPECT_FALSE(e.Context().IsEmpty());
      },
      &seen);
  // Another user changed row 2 meanwhile (its FLAG moved on).
  provider.Rows("pvdFlat")[1].values[3] = 2;
  cds.Locate("ID", 2);
  cds.Edit();
  cds.FieldByName("NAME").SetAsString("apricot");
  cds.Post();
  cds.Locate("ID", 3);
  cds.Delete();
  cds.Append();
  // ID 4 already exists at the provider, so this insert is refused with a key violation.
  cds.FieldByName("ID").SetAsInteger(4);  // a key that exists
  cds.Post();
  cds.Append();
  cds.FieldByName("ID").SetAsInteger(7);
  cds.FieldByName("NAME").SetAsString("kiwi");
  cds.Post();

  // Delta rows follow the order of the changes: modify 2, delete 3, insert 4, insert 7.
  Delta delta = cds.GetDelta();
  ASSERT_EQ(delta.rows.size(), 4u);
  EXPECT_EQ(delta.rows[0].kind, TUpdateKind::ukModify);
  // Only NAME (field index 1) is flagged as changed in the modify row.
  EXPECT_EQ(delta.rows[0].changed, (std::vector<bool>{false, true, false, false}));
  EXPECT_EQ(delta.rows[1].kind, TUpdateKind::ukDelete);
  // A delete row carries the row's original values, here "Fig" for ID 3.
  EXPECT_EQ(delta.rows[1].original[1], Variant("Fig"));
  EXPECT_EQ(delta.rows[2].kind, TUpdateKind::ukInsert);
  EXPECT_EQ(delta.rows[3].kind, TUpdateKind::ukInsert);
  EXPECT_EQ(delta.rows[3].current[1], Variant("kiwi"));

  // All four rows are attempted despite the refusals, and the return value is the error count, 2.
  EXPECT_EQ(cds.ApplyUpdates(-1), 2);
  EXPECT_EQ(seen.messages, (std::vector<std::string>{"Record not found or changed by another user",
                                                      "Key violation: ID = 4"}));
  EXPECT_EQ(seen.kinds, (std::vector<TUpdateKind>{TUpdateKind::ukModify, TUpdateKind::ukInsert}));
  // The delete and the good insert were applied; the refused rows stay.
  EXPECT_EQ(cds.ChangeCount(), 2);
  const auto& stored = provider.Rows("pvdFlat");
  // Five rows remain: the original five minus ID 3 plus ID 7. ID 4 sits at index 2, kiwi is last,
  // and ID 2's name is still "apple".
  ASSERT_EQ(stored.size(), 5u);
  EXPECT_EQ(stored[1].values[1], Variant("apple"));
  EXPECT_EQ(stored[2].values[0], Variant(4));
  EXPECT_EQ(stored[4].values[1], Variant("kiwi"));
  cds.Locate("NAME", "kiwi");
  // The applied insert is no longer pending, so its status is unmodified.
  EXPECT_EQ(cds.UpdateStatus(), TUpdateStatus::usUnmodified);
}

TEST_F(ClientData, NullIsAValueInTheChangedFlags) {
  cds.Edit();
  // Clearing NAME turns "pear" into null, which counts as a change.
  cds.FieldByName("NAME").Clear();
  // QTY is assigned the value it already holds, and the changed flags leave it false. The flags
  // therefore compare values rather than recording assignments.
  cds.FieldByName("QTY").SetAsInteger(30);  // the same value again
  cds.Post();
  Delta delta = cds.GetDelta();
  ASSERT_EQ(delta.rows.size(), 1u);
  EXPECT_EQ(delta.rows[0].changed, (std::vector<bool>{false, true, false, false}));
  EXPECT_EQ(VarType(delta.rows[0].current[1]), varNull);
}

TEST_F(ClientData, TheProviderReceivesTheParametersOfTheOpening) {
  provider.SetRowSelector("pvdFlat", [](const ProviderRequest& r, const std::vector<DataRow>& rows) {
    std::vector<DataRow> out;
    // The first parameter, "3", is converted to the integer 3. With no parameter array the
    // selector keeps every row.
    int above = VarIsArray(r.params) ? r.params[0].AsInteger() : 0;
    for (const DataRow& row : rows)
      if (row.values[0].AsInteger() > above) out.push_back(row);
    return out;
  });
  cds.SetCommandText("select");
  // Only IDs above 3 come back, so the data set holds 4 and 5.
  cds.OpenWithParams(VarArrayOf({"3", "ID"}));
  EXPECT_EQ(IdsOf(cds), (Ids{4, 5}));
  const ProviderRequest& request = provider.Requests("pvdFlat").back();
  EXPECT_EQ(request.params, VarArrayOf({"3", "ID"}));
  EXPECT_EQ(request.commandText, "select");
  // The request records the parameters, the command text and a packet size of -1.
  EXPECT_EQ(request.packetRecords, -1);
  // The provider's count follows the selector's output, 2, not the five stored rows.
  EXPECT_EQ(provider.RecordCount("pvdFlat"), 2);
}

TEST_F(ClientData, AMissingProviderIsAClearError) {
  TClientDataSet none(&module);
  none.SetName("cdsNone");
  try {
    // Without a remote server, opening fails with this message and the data set stays closed.
    none.Open();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "cdsNone: Missing data provider or data packet");
  }
  EXPECT_FALSE(none.Active());
  none.SetRemoteServer(&provider);
  none.SetProviderName("pvdNope");
  // An unknown provider name also fails the opening.
  EXPECT_THROW(none.Open(), EDatabaseError);
  EXPECT_FALSE(none.Active());
}

TEST_F(ClientData, TheRowWindowReadsOtherRowsWithoutMovingOrEvents) {
  auto* label = &cds.FieldByName("NAME");
  // Display text gets a "<" prefix, while edit text stays the plain value.
  label->OnGetText = TFieldGetTextEvent::FromFunction(
      [](void*, TField* f, AnsiString& text, bool display) { text = (display ? "<" : "") + f->AsString(); }, nullptr);
  EventLog log;
  log.HookAll(cds);
  log.SetDataSet(&cds);
  cds.Next();
  // Next put the cursor on ID 2 at row 1. Clearing the log here means only the window's own
  // activity could add entries.
  log.Clear();
  TRowWindow rows(cds);
  EXPECT_EQ(rows.RowCount(), 5);
  EXPECT_EQ(rows.CurrentRow(), 1);
  EXPECT_EQ(rows.DisplayText(0, *label), "<pear");
  EXPECT_EQ(rows.Text(2, *label), "Fig");
  EXPECT_EQ(rows.Bookmark(1), cds.Bookmark());
  EXPECT_NE(rows.Bookmark(0), cds.Bookmark());
  // While the callback runs, the data set stands on row 3, and its bookmark is that row's.
  rows.Read(3, [&] { EXPECT_EQ(cds.Bookmark(), rows.Bookmark(3)); });
  rows.Read(4, [&] {
    EXPECT_EQ(cds.FieldByName("QTY").AsInteger(), 50);
    // Fields on a row being read can be read but not written.
    EXPECT_THROW(cds.FieldByName("QTY").SetAsInteger(1), EDatabaseError);
  });
  // No event fired, and the cursor is back on ID 2 after the reads.
  EXPECT_TRUE(log.entries.empty());
  EXPECT_EQ(Id(), 2);
  // Rows run from 0 to 4, so row 5 is out of range and throws.
  EXPECT_THROW(rows.Read(5, [] {}), EDatabaseError);
  // While inserting, the new record is one of the rows, where it goes.
  cds.Insert();
  cds.FieldByName("NAME").SetAsString("new");
  EXPECT_EQ(rows.RowCount(), 6);
  EXPECT_EQ(rows.CurrentRow(), 1);
  EXPECT_EQ(rows.Text(1, *label), "new");
  EXPECT_EQ(rows.Text(2, *label), "apple");
  EXPECT_TRUE(rows.Bookmark(1).IsEmpty());
  cds.Cancel();
  cds.Append();
  // An appended record is placed after the five existing rows, at row 5.
  EXPECT_EQ(rows.CurrentRow(), 5);
}

TEST_F(ClientData, DataAndSetDataCarryTheRowsAsTheyAreNow) {
  cds.Edit();
  cds.FieldByName("NAME").SetAsString("plum");
  cds.Post();
  // The packet holds the current values, including the posted "plum".
  DataPacket packet = cds.Data();
  EXPECT_EQ(packet.rows.size(), 5u);
  EXPECT_EQ(packet.rows[0].values[1], Variant("plum"));
  TClientDataSet copy(&module);
  // Loading a packet starts with an empty change log.
  copy.SetData(packet);
  EXPECT_EQ(IdsOf(copy), (Ids{1, 2, 3, 4, 5}));
  EXPECT_EQ(copy.ChangeCount(), 0);
  EXPECT_EQ(copy.FieldByName("NAME").AsString(), "plum");
  // Emptying the copy leaves no rows and still no logged changes.
  copy.EmptyDataSet();
  EXPECT_TRUE(copy.IsEmpty());
  EXPECT_EQ(copy.ChangeCount(), 0);
}

TEST_F(ClientData, FetchingOnDemandUnderAnIndexKeepsTheCursorOnItsRecord) {
  // Names run opposite to IDs, so under the NAME index each later packet sorts before the rows
  // already fetched.
  provider.AddProvider("pvdLetters", {Meta("ID", ftInteger, 0, mfKey), Meta("NAME", ftString, 10)},
                       {Row({1, "e"}), Row({2, "d"}), Row({3, "c"}), Row({4, "b"}), Row({5, "a"})});
  cds.Close();
  cds.SetProviderName("pvdLetters");
  // Two rows per packet: the first fetch brings IDs 1 ("e") and 2 ("d"), sorted as 2, 1.
  cds.SetPacketRecords(2);
  cds.SetIndexFieldNames("NAME");
  cds.Open();
  EXPECT_EQ(IdsOf(cds), (Ids{2, 1}));
  cds.Next();
  EXPECT_EQ(Id(), 1);
  // Every later packet sorts before the row the cursor stands on.
  cds.Next();
  EXPECT_EQ(Id(), 1);
  EXPECT_TRUE(cds.Eof());
  EXPECT_EQ(IdsOf(cds), (Ids{5, 4, 3, 2, 1}));
  EXPECT_EQ(cds.RecNo(), 5);
}

TEST_F(ClientData, FindKeyOnTheActiveIndex) {
  cds.SetIndexFieldNames("NAME;QTY");
  // A partial key matches the first index entry starting with it, the apple with QTY 10 (ID 2).
  EXPECT_TRUE(cds.FindKey({Variant("apple")}));
  EXPECT_EQ(Id(), 2);
  EXPECT_TRUE(cds.FindKey({Variant("apple"), Variant(40)}));
  EXPECT_EQ(Id(), 4);
  EXPECT_FALSE(cds.FindKey({Variant("banana")}));
  // In dsSetKey state, field assignments fill the search key rather than the record. GotoKey
  // searches for it and returns the data set to browse.
  cds.SetKey();
  EXPECT_EQ(cds.State(), TDataSetState::dsSetKey);
  cds.FieldByName("NAME").SetAsString("pear");
  cds.FieldByName("QTY").SetAsInteger(30);
  EXPECT_TRUE(cds.GotoKey());
  EXPECT_EQ(cds.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(Id(), 1);
}

}  // namespace
}  // namespace platform
