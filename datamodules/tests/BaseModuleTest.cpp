// The base data module without a server: system columns on insert, edit
// and a second edit, the order of stamps, defaults and neutral values, the
// form's checks around posts and scrolls, the system-column labels and
// visibility, and the texts derived from the select statements.
#include <gtest/gtest.h>

#include <memory>

#include "testing/TestModules.h"
#include "kernel/KnlRadical.h"
#include "platform/core/Exceptions.h"
#include "testing/TestSupport.h"
#include "platform/data/Field.h"
#include "platform/data/SocketConnection.h"
#include "platform/ui/Dialogs.h"

namespace kv {
namespace {

using namespace platform;
using kv::testing::TdmFormats;
using kv::testing::TTestSite;
using platform::testing::A;

// Fixture for every test here: a test site, brokers carrying the user, company and group that the
// stamps are checked against, and a TdmFormats module whose cdsStamp data set lives only in
// memory, so each test starts from an empty local data set with no server behind it.
class BaseModuleTest : public ::testing::Test {
 protected:
  // ServerDate is the text stamped into CREATE_DATE and MODI_DATE. It is set before any record is
  // appended so the expected stamps are fixed.
  void SetUp() override {
    site_ = std::make_unique<TTestSite>(nullptr);
    brokers_ = std::make_unique<TBrokers>(nullptr);
    brokers_->UserID = "clerk";
    brokers_->CompanyID = "DEMO";
    brokers_->UserGroup = "G02";
    // The site owns the module. TearDown frees it explicitly, before the fixture's members, the
    // site among them, are destroyed.
    dm_ = CreateDataModule<TdmFormats>(site_.get());
    dm_->Brokers = brokers_.get();
    dm_->ServerDate = "20240105";
    stamp_ = dm_->cdsStamp;
    // CreateDataSet opens cdsStamp from its field definitions, so Append, Edit and Post work
    // locally without a provider.
    stamp_->CreateDataSet();
  }
  void TearDown() override {
    // Checks for null in case SetUp stopped before the module was created.
    if (dm_) dm_->Free();
  }

  AnsiString S(const char* field) { return stamp_->FieldByName(field).AsString(); }

  // A posted record with the counter given, as the server sent it.
  void StoredRecord(int id, int flag) {
    site_->State = esInsert;
    stamp_->Append();
    stamp_->FieldByName("ID").SetAsInteger(id);
    stamp_->Post();
    stamp_->Edit();
    stamp_->FieldByName("FLAG").SetAsInteger(flag);
    stamp_->FieldByName("MODIFIER").SetAsString("");
    stamp_->FieldByName("MODI_DATE").SetAsString("");
    // Browse state while posting the edit, so this change is not stamped and FLAG keeps exactly
    // the value passed in.
    site_->State = esBrowse;
    stamp_->Post();
    // Merging the change log makes the record count as stored, so the next Edit starts from an
    // unchanged record rather than a pending insert.
    stamp_->MergeChangeLog();
  }

  std::unique_ptr<TTestSite> site_;
  std::unique_ptr<TBrokers> brokers_;
  TdmFormats* dm_ = nullptr;
  TClientDataSet* stamp_ = nullptr;
  // Any dialog the module shows without a scripted answer reaches this callback and is recorded as
  // a test failure carrying the dialog's text.
  ScopedDialogScript unexpected_{[](const AnsiString& failure) { ADD_FAILURE() << failure.ToUtf8(); }};
};

// Under the form's insert state an Append fills the system columns from the brokers and
// ServerDate. FLAG -1 marks a new record that is not yet stored, NAME comes from the program's
// defaults and QTY gets a zero.
TEST_F(BaseModuleTest, ANewRecordIsStampedThenDefaultedThenNullFilled) {
  site_->State = esInsert;
  stamp_->Append();
  struct Case {
    const char* field;
    const char* value;
  } cases[] = {{"COMPANY", "DEMO"},        {"CREATOR", "clerk"}, {"USR_GROUP", "G02"},
               {"CREATE_DATE", "20240105"}, {"FLAG", "-1"},      {"MODIFIER", ""},
               {"NAME", "new"},            {"QTY", "0"}};
  for (const auto& c : cases) EXPECT_EQ(S(c.field), AnsiString(c.value)) << c.field;
  // The program's defaults ran after the stamps, and the neutral values
  // did not overwrite them.
  EXPECT_EQ(dm_->CreatorSeenByDefaults, AnsiString("clerk"));
  EXPECT_EQ(dm_->FlagSeenByDefaults, AnsiString("-1"));
  // QTY and MODIFIER hold real values, a zero and an empty string, rather than nulls.
  EXPECT_FALSE(stamp_->FieldByName("QTY").IsNull());
  EXPECT_FALSE(stamp_->FieldByName("MODIFIER").IsNull());
}

// The first stamped edit turns a stored counter c into the pending value -(c+1), and the server
// then receives (c+1) mod 1000. For example 5 becomes -6 and is sent as 6, while 999 becomes -1000
// and wraps to 0.
TEST_F(BaseModuleTest, AnEditStampsTheModifierOnceUntilTheCounterIsFinal) {
  struct Case {
    int flag;
    int pending;
  } cases[] = {{0, -1}, {5, -6}, {998, -999}, {999, -1000}};
  int id = 0;
  for (const auto& c : cases) {
    // Reset on every round because the second edit below switches the user.
    brokers_->UserID = "clerk";
    // The pre-increment gives each round its own ID, so the rounds never share a record.
    StoredRecord(++id, c.flag);
    site_->State = esEdit;
    stamp_->Edit();
    EXPECT_EQ(stamp_->FieldByName("FLAG").AsInteger(), c.pending) << c.flag;
    EXPECT_EQ(S("MODIFIER"), AnsiString("clerk")) << c.flag;
    EXPECT_EQ(S("MODI_DATE"), AnsiString("20240105")) << c.flag;
    EXPECT_EQ(S("CREATOR"), AnsiString("clerk")) << "the creator stays";
    stamp_->Post();

    // Changed a second time before it is sent: the first stamp stays.
    brokers_->UserID = "other";
    // The date changes as well, so a second stamp would show in MODI_DATE and not only in
    // MODIFIER.
    dm_->ServerDate = "20240106";
    stamp_->Edit();
    // The counter stays at its pending value instead of moving again on the second edit.
    EXPECT_EQ(stamp_->FieldByName("FLAG").AsInteger(), c.pending) << c.flag;
    EXPECT_EQ(S("MODIFIER"), AnsiString("clerk")) << c.flag;
    EXPECT_EQ(S("MODI_DATE"), AnsiString("20240105")) << c.flag;
    stamp_->Post();
    // Restores the date for the next round, whose first-edit checks expect the original stamp.
    dm_->ServerDate = "20240105";
    // What the server receives.
    EXPECT_EQ(FinalFlag(stamp_->FieldByName("FLAG").AsInteger()), (c.flag + 1) % 1000) << c.flag;
  }
}

// An Edit while the form browses is a change made by the program itself, so FLAG and MODIFIER keep
// the stored values.
TEST_F(BaseModuleTest, OnlyTheFormsEditStateStampsAnEdit) {
  StoredRecord(1, 4);
  site_->State = esBrowse;  // the program changes a record itself
  stamp_->Edit();
  EXPECT_EQ(stamp_->FieldByName("FLAG").AsInteger(), 4);
  EXPECT_EQ(S("MODIFIER"), AnsiString(""));
  // Cancel leaves the stored record untouched.
  stamp_->Cancel();
}

// When the form's required-field check answers false, Post raises the silent EAbort and the record
// stays in insert state. When it answers true, the same Post goes through, and the form is asked
// once per attempt.
TEST_F(BaseModuleTest, APostWaitsForTheFormsRequiredFieldCheck) {
  site_->State = esInsert;
  stamp_->Append();
  // Cleared after Append so that only the calls made by the two posts are counted.
  site_->Calls.clear();
  site_->RequiredAnswer = false;
  EXPECT_THROW(stamp_->Post(), EAbort);
  EXPECT_EQ(stamp_->State(), TDataSetState::dsInsert);
  site_->RequiredAnswer = true;
  stamp_->Post();
  EXPECT_EQ(stamp_->State(), TDataSetState::dsBrowse);
  EXPECT_EQ(site_->Calls, (std::vector<std::string>{"CheckRequired cdsStamp", "CheckRequired cdsStamp"}));
}

// Each of the two scrolls calls the form's RecordChanged once even though it raises, and the
// cursor still reaches the third record.
TEST_F(BaseModuleTest, AFailingRecordCounterNeverStopsAScroll) {
  StoredRecord(1, 1);
  StoredRecord(2, 1);
  StoredRecord(3, 1);
  stamp_->First();
  // Cleared after the setup scrolls so that only the two Next calls are counted.
  site_->Calls.clear();
  site_->RecordChangedRaises = true;
  stamp_->Next();
  stamp_->Next();
  EXPECT_EQ(stamp_->FieldByName("ID").AsInteger(), 3);
  EXPECT_EQ(site_->Calls, (std::vector<std::string>{"RecordChanged cdsStamp", "RecordChanged cdsStamp"}));
}

TEST_F(BaseModuleTest, SystemColumnsAreLabelledAndShownOrHiddenTogether) {
  // Built-in labels go only to the seven system columns. Other columns keep their field name as
  // label, as NAME shows.
  dm_->LabelSystemColumns(stamp_);
  struct Case {
    const char* field;
    const char8_t* label;
  } cases[] = {{"COMPANY", u8"公司编号"},     {"CREATOR", u8"录入者"},    {"USR_GROUP", u8"组编号"},
               {"CREATE_DATE", u8"录入日期"}, {"MODIFIER", u8"更改者"},   {"MODI_DATE", u8"更改日期"},
               {"FLAG", u8"标识"}};
  for (const auto& c : cases) EXPECT_EQ(stamp_->FieldByName(c.field).DisplayLabel(), A(c.label)) << c.field;
  EXPECT_EQ(stamp_->FieldByName("NAME").DisplayLabel(), AnsiString("NAME"));

  site_->State = esInsert;
  stamp_->Append();
  // Format 3 shows the stored year-month-day text as day/month/year with slashes.
  dm_->DateFormatType = 3;
  EXPECT_EQ(stamp_->FieldByName("CREATE_DATE").DisplayText(), AnsiString("05/01/2024"));

  // The language file's labels win over the built-in ones, key by key.
  platform::testing::TempFolder folder;
  // The registry entry points the client path into the temporary folder, where the ini file and
  // the language file for the ENG folder are then written.
  folder.WriteRegistry("[Software\\KVT\\Corvane]\nClientPath=" + folder.Path() + "/client/\n");
  folder.Write("client/CorvaneC.ini", "[CodePage]\nUICodePage=437\n");
  folder.Write("client/MultiLanguage/ENG/TdmRadical.Lng",
               "<?xml version=\"1.0\"?>\n<TdmRadical><sCompany Msg=\"Company\"/><sCreator Msg=\"Creator\"/>"
               "<sGroup Msg=\"Group\"/><sCreateDate Msg=\"Created\"/><sModifier Msg=\"Modifier\"/>"
               "<sModiDate Msg=\"Modified\"/></TdmRadical>\n");
  // The language file has keys for six labels but none for FLAG, so FLAG keeps its built-in label
  // while the other six are replaced.
  dm_->LabelSystemColumns(stamp_);
  const struct {
    const char* field;
    const char8_t* label;
  } translated[] = {{"COMPANY", u8"Company"},     {"CREATOR", u8"Creator"},   {"USR_GROUP", u8"Group"},
                    {"CREATE_DATE", u8"Created"}, {"MODIFIER", u8"Modifier"}, {"MODI_DATE", u8"Modified"},
                    {"FLAG", u8"标识"}};
  for (const auto& c : translated) EXPECT_EQ(stamp_->FieldByName(c.field).DisplayLabel(), A(c.label)) << c.field;

  // Hiding makes exactly the system columns invisible and leaves every column writable.
  dm_->ShowSystemColumns(stamp_, false);
  for (TField* field : stamp_->FieldList()) {
    const bool system = TdmRadical::IsSystemColumn(field->FieldName());
    EXPECT_EQ(field->Visible(), !system) << field->FieldName().ToUtf8();
    EXPECT_FALSE(field->ReadOnly()) << field->FieldName().ToUtf8();
  }
  // Showing makes the system columns visible and read-only, while ordinary columns such as NAME
  // stay writable.
  dm_->ShowSystemColumns(stamp_, true);
  EXPECT_TRUE(stamp_->FieldByName("FLAG").Visible());
  EXPECT_TRUE(stamp_->FieldByName("FLAG").ReadOnly());
  EXPECT_FALSE(stamp_->FieldByName("NAME").ReadOnly());
  // The name check ignores case and compares the whole name, so GROUP is not taken for USR_GROUP.
  EXPECT_TRUE(TdmRadical::IsSystemColumn("usr_group"));
  EXPECT_FALSE(TdmRadical::IsSystemColumn("GROUP"));
}

// Text fields without handlers get the module's conversion pair and TM gets the time display
// handler. ST already had a display handler, so it receives only the set-text hook, and the
// numeric QTY gets nothing.
TEST_F(BaseModuleTest, ConversionHooksGoOnlyOnTextFieldsWithoutHandlers) {
  TClientDataSet& cds = *dm_->cdsTest;
  dm_->InstallConversionHooks();
  // Events bound to the same member of the same module compare equal, which is how each field's
  // installed handler is identified.
  const auto doGet = TFieldGetTextEvent::Bind<&TdmRadical::DOGetText>(static_cast<TdmRadical*>(dm_));
  const auto doSet = TFieldSetTextEvent::Bind<&TdmRadical::DOSetText>(static_cast<TdmRadical*>(dm_));
  const auto timeGet = TFieldGetTextEvent::Bind<&TdmRadical::TimeFieldGetText>(static_cast<TdmRadical*>(dm_));
  EXPECT_TRUE(cds.FieldByName("NAME").OnGetText == doGet);
  EXPECT_TRUE(cds.FieldByName("NAME").OnSetText == doSet);
  EXPECT_TRUE(cds.FieldByName("TM").OnGetText == timeGet);
  EXPECT_TRUE(cds.FieldByName("ST").OnSetText == doSet) << "a text field with a display handler only";
  EXPECT_FALSE(cds.FieldByName("QTY").OnGetText.Assigned());
  // Without a converter the texts pass unchanged.
  cds.CreateDataSet();
  cds.Append();
  cds.FieldByName("NAME").SetText(A(u8"张三"));
  EXPECT_EQ(cds.FieldByName("NAME").AsString(), A(u8"张三"));
  EXPECT_EQ(cds.FieldByName("NAME").DisplayText(), A(u8"张三"));
}

// The main statement yields the columns that follow the table's ".*, ", upper-cased and without
// AS. For example "a.mv002 as te001c" becomes "A.MV002 TE001C". A statement without extra columns,
// or an empty one, gives "".
TEST_F(BaseModuleTest, SelectStatementsGiveTheExtraColumnsAndTheJoins) {
  struct Main {
    const char* statement;
    const char* columns;
  } mains[] = {
      {"select palte.*, a.mv002 as te001c from palte left join cmsmv a on a.mv001=palte.te001", "A.MV002 TE001C"},
      {"SELECT PALTE.*, A.MV002 AS TE001C, B.MA002 AS TE012C FROM PALTE LEFT JOIN CMSMV A ON 1=1",
       "A.MV002 TE001C, B.MA002 TE012C"},
      {"SELECT T.* FROM T", ""},
      {"SELECT T.*, X", "X"},
      {"", ""},
  };
  for (const auto& m : mains) {
    dm_->SetMainSelect(m.statement);
    EXPECT_EQ(dm_->MainSelectColumns, AnsiString(m.columns)) << m.statement;
  }

  // For a detail statement a nested select stays whole in the columns. The join text runs from the
  // first join keyword up to WHERE, or to the end of the statement, keeping its original case and
  // spaces.
  struct Detail {
    const char* statement;
    const char* columns;
    const char* join;
  } details[] = {
      {"SELECT D.*, (SELECT MAX(X) FROM Y) AS MX, E.NAME FROM PALTZ D Left Join EMP E ON E.ID=D.ID WHERE D.K=1",
       "(SELECT MAX(X) FROM Y) MX, E.NAME", " Left Join EMP E ON E.ID=D.ID "},
      {"select d.*, e.name from paltz d inner join emp e on e.id=d.id right join x on 1=1",
       "E.NAME", " inner join emp e on e.id=d.id right join x on 1=1"},
      {"SELECT PALTZ.* FROM PALTZ", "", ""},
      {"SELECT PALTZ.*, Z.A FROM PALTZ WHERE 1=1", "Z.A", ""},
  };
  for (const auto& d : details) {
    // A stale value beforehand shows that a statement without a join clears DetailJoin rather than
    // leaving the old text.
    dm_->DetailJoin = "stale";
    dm_->SetDetailSelect(d.statement);
    EXPECT_EQ(dm_->DetailSelectColumns, AnsiString(d.columns)) << d.statement;
    EXPECT_EQ(dm_->DetailJoin, AnsiString(d.join)) << d.statement;
  }

  dm_->MainKeyFields = "TE001,TE002";
  // The same list in another case leaves the stored text unchanged. A different list replaces it.
  dm_->SetMainKeyFields("te001,te002");
  EXPECT_EQ(dm_->MainKeyFields, AnsiString("TE001,TE002")) << "the same list, other case";
  dm_->SetMainKeyFields("TE001");
  EXPECT_EQ(dm_->MainKeyFields, AnsiString("TE001"));
}

// The components and their settings come from the module's resource: cdsMain fetches 20 records
// per packet, does not fetch on demand and validates with masks.
TEST_F(BaseModuleTest, TheResourceGivesTheComponentsAndTheirSettings) {
  ASSERT_NE(dm_->MIDAS, nullptr);
  ASSERT_NE(dm_->scLookUpData, nullptr);
  ASSERT_NE(dm_->cdsSaveCondition, nullptr);
  ASSERT_NE(dm_->cdsMain, nullptr);
  ASSERT_NE(dm_->dsMain, nullptr);
  EXPECT_EQ(dm_->MIDAS->ServerName(), AnsiString("MarnoSrv.Class1"));
  EXPECT_EQ(dm_->scLookUpData->ServerName(), AnsiString("F2WindowS.Class1"));
  EXPECT_EQ(dm_->cdsSaveCondition->ProviderName(), AnsiString("pvdConSave"));
  EXPECT_EQ(dm_->cdsMain->RemoteServer(), dm_->MIDAS);
  EXPECT_EQ(dm_->cdsMain->PacketRecords(), 20);
  EXPECT_FALSE(dm_->cdsMain->FetchOnDemand());
  EXPECT_TRUE(dm_->cdsMain->ValidateWithMask());
  EXPECT_TRUE(dm_->FetchOnScroll);
  EXPECT_TRUE(dm_->SendConnectFlag);
  EXPECT_TRUE(dm_->CanModifyRecord());
  // IsLocalServer follows the connection's address, true for the loopback address and false for
  // any other host name.
  dm_->MIDAS->SetAddress("127.0.0.1");
  EXPECT_TRUE(dm_->IsLocalServer());
  dm_->MIDAS->SetAddress("db.example");
  EXPECT_FALSE(dm_->IsLocalServer());
}

// Deleting the owner destroys the module without Free. The guarded pointer to cdsStamp is cleared
// once the data set has gone with the module.
TEST(BaseModuleLife, AnOwnerThatDeletesTheDataModuleRunsItsDestroyHandler) {
  auto owner = std::make_unique<TComponent>(nullptr);
  auto* dm = CreateDataModule<TdmFormats>(owner.get());
  // A cached setting and a format entry give the destroy handler something to release.
  dm->CurrencyCache.AddObject("USD", new TCurrencySetting);
  dm->NumberFormats.Add("X=1");
  dm->cdsStamp->CreateDataSet();
  TComponentPtr<TClientDataSet> stamp(dm->cdsStamp);
  owner.reset();  // deletes the data module without Free
  EXPECT_FALSE(stamp);
}

// Creating by class reference gives a module owned by the given owner, named from its resource. A
// class that is not a data module raises EComponentError and adds nothing to the owner.
TEST(BaseModuleLife, ADataModuleIsCreatedByItsClassWithItsResources) {
  auto owner = std::make_unique<TComponent>(nullptr);
  TDataModule* module = CreateDataModule(TdmFormats::StaticClass(), owner.get());
  auto* dm = dynamic_cast<TdmFormats*>(module);
  ASSERT_NE(dm, nullptr);
  EXPECT_EQ(dm->Owner(), owner.get());
  EXPECT_NE(dm->cdsStamp, nullptr);
  EXPECT_NE(dm->cdsMain, nullptr);
  EXPECT_EQ(dm->Name(), AnsiString("dmFormats"));
  EXPECT_THROW(CreateDataModule(TTestSite::StaticClass(), owner.get()), EComponentError);
  EXPECT_EQ(owner->ComponentCount(), 1) << "nothing is left of the refused class";
}

// Free closes the data sets while the module still exists, so the AfterClose handler runs before
// anything is destroyed.
TEST(BaseModuleLife, FreeClosesTheDataSetsFirst) {
  auto* dm = CreateDataModule<TdmFormats>(nullptr);
  dm->cdsStamp->CreateDataSet();
  bool closedWhileAlive = false;
  // The plain function gets the flag's address through the data pointer, so no capturing lambda is
  // needed.
  dm->cdsStamp->AfterClose = TDataSetNotifyEvent::FromFunction(
      [](void* data, TDataSet*) { *static_cast<bool*>(data) = true; }, &closedWhileAlive);
  dm->CurrencyCache.AddObject("USD", new TCurrencySetting);
  dm->Free();
  EXPECT_TRUE(closedWhileAlive);
}

}  // namespace
}  // namespace kv
