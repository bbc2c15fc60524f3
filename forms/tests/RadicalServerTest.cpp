// The program start against the real application server, installed in this
// process on a demo-seeded SQLite database: the data module connects with
// the identity of the open parameter array, the user's rights record comes
// back and is decoded; an identity the server refuses leaves no rights.
#include <gtest/gtest.h>

#include <memory>

#include "datamodules/RadicalCD.h"
#include "platform/data/SocketConnection.h"
#include "forms/RadicalCF.h"
#include "testing/TestSupport.h"
#include "platform/core/VarArray.h"
#include "platform/ui/Application.h"
#include "platform/component/ClassBuilder.h"
#include "platform/wire/SessionCredential.h"
#include "server/appserver/ServerSetup.h"
#include "server/core/Sessions.h"
#include "server/demo/DemoData.h"
#include "server/objects/Credential.h"
#include "server/objects/ServerContext.h"
#include "server/storage/OpenStorage.h"

namespace kv::radicalservertest {
namespace {

using namespace platform;

class TdmServerProgram : public TdmRadical {
  PLATFORM_CLASS(TdmServerProgram)

 public:
  explicit TdmServerProgram(TComponent* owner) : TdmRadical(owner) {}
  bool IsLocalServer() override { return true; }
};

const TClassInfo& TdmServerProgram::StaticClass() {
  static const TClassInfo info = TClassBuilder<TdmServerProgram>("TdmServerProgram", TdmRadical::StaticClass()).Build();
  return info;
}

class TfrmServerProgram : public TfrmRadical {
  PLATFORM_CLASS(TfrmServerProgram)

 public:
  explicit TfrmServerProgram(TComponent* owner) : TfrmRadical(owner) {}
  const TClassInfo* DataModuleClass() const override { return &TdmServerProgram::StaticClass(); }
};

const TClassInfo& TfrmServerProgram::StaticClass() {
  static const TClassInfo info = TClassBuilder<TfrmServerProgram>("TfrmServerProgram", TfrmRadical::StaticClass()).Build();
  return info;
}

class ServerStart : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.WriteRegistry("[Software\\KVT\\Corvane]\nClientPath=" + folder.Path() + "/client/\n");
    folder.Write("client/CorvaneC.ini", "[Server Information]\nComputerName=127.0.0.1\n");
    server::AppServerOptions options;
    options.storage.engine = storage::Engine::Sqlite;
    options.storage.target = folder.File("corvane.db");
    db = storage::OpenStorage(options.storage);
    server::InstallInProcessServer(server::MakeServerContext(options));
    demo::SeedDemo(*db);
  }
  void TearDown() override {
    if (form) form->Free();
    server::InstallInProcessServer(nullptr);
    SetSessionCredential("");
    Application().Reset();
  }

  // Starts the slip program as user in company.
  bool StartAs(const std::string& user, const char* company = "DEMO", const char* database = "demo") {
    SetSessionCredential(server::SessionCredentialText(server::OpenSession(*db, user)));
    form = CreateForm<TfrmServerProgram>(nullptr);
    form->ModuleFileName = "C_PKG/Vorn21C.so";
    return form->Start(VarArrayOf({Variant(user.c_str()), Variant(company), Variant(database), Variant(0), Variant()}));
  }

  platform::testing::TempFolder folder;
  std::unique_ptr<storage::Connection> db;
  TComponentPtr<TfrmServerProgram> form;
};

TEST_F(ServerStart, EveryDemoUserGetsTheRightsOfTheirRecord) {
  for (const demo::DemoUser& user : demo::DemoUsers()) {
    SCOPED_TRACE(user.userId);
    ASSERT_TRUE(StartAs(user.userId));
    EXPECT_EQ(form->Brokers->ProgramCode, "VORN21");
    EXPECT_EQ(form->FunctionRights, DecodePowerData(AnsiString(user.powerData.c_str())));
    EXPECT_EQ(form->Brokers->UserGroup, AnsiString(user.group.c_str()));
    EXPECT_TRUE(VarIsDispatch(form->DataModule->AppServer));
    // Closing the form ends both connections of its data module.
    ASSERT_TRUE(form->DataModule->MIDAS->Connected());
    form->Close();
    EXPECT_FALSE(form->DataModule->MIDAS->Connected());
    EXPECT_FALSE(form->DataModule->scLookUpData->Connected());
    form->Free();
  }
}

TEST_F(ServerStart, AnIdentityTheServerRefusesLeavesNoRights) {
  // admin is logged in; the open parameters name a company admin may not use.
  try {
    StartAs("admin", "NOSUCH", "nosuch");
    ADD_FAILURE() << "the server accepted a company the user has no grant for";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().Pos("nosuch"), 0u) << e.Message();
  }
  EXPECT_EQ(form->FunctionRights, NoRecordFunctionRights());
  EXPECT_FALSE(form->HasFunctionRight(frAdd));
}

}  // namespace
}  // namespace kv::radicalservertest
