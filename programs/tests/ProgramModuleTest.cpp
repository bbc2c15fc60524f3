// A program module as the host loads it: only GetController is exported,
// and the controller it returns drives the module's program form.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>
#include <vector>

#include "platform/core/CodePage.h"
#include "platform/core/DispatchTable.h"
#include "platform/core/DynLib.h"
#include "platform/component/ProgramController.h"
#include "testing/TestSupport.h"
#include "platform/core/VarArray.h"
#include "platform/ui/Application.h"

namespace {

using namespace platform;

class TManager : public Dispatchable<TManager> {
 public:
  static const DispatchTable<TManager>& AutomationMembers() {
    static const auto table =
        DispatchTable<TManager>("HaldenWorkCenter.Manager").Method("DependencyVersion", &TManager::DependencyVersion);
    return table;
  }
  int DependencyVersion() { return kControllerInterfaceVersion; }
};

struct Notifications {
  void Notified(int code, TDLLBaseController*) { Codes.push_back(code); }
  std::vector<int> Codes;
};

// Loading a module installs the code-page fix-up on a traditional-Chinese
// workstation, unloading removes it. First in this file: the other test
// keeps the module loaded for the rest of the process.
TEST(ProgramModule, InstallsTheCodePageFixWhileLoaded) {
  platform::testing::TempFolder folder;  // no UseKBIG5 setting: the fix-up is wanted
  platform::ScopedCodePage cp(950);
  ASSERT_FALSE(ExtendedBig5());
  void* module = ::dlopen(PROBE_MODULE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << ::dlerror();
  EXPECT_TRUE(ExtendedBig5());
  ::dlclose(module);
  EXPECT_FALSE(ExtendedBig5());
}

TEST(ProgramModule, ExportsOnlyGetControllerAndRunsItsProgram) {
  platform::testing::TempFolder folder;  // an empty registry
  HMODULE module = LoadLibrary(PROBE_MODULE);
  ASSERT_NE(module, nullptr) << LastLibraryError();
  auto getController = reinterpret_cast<TGetControllerProc>(GetProcAddress(module, kGetControllerName));
  ASSERT_NE(getController, nullptr);
  for (const char* hidden : {"_ZN2kv11TfrmRadical11StaticClassEv", "_ZN2kv13NewControllerEv",
                             "corvane_form_resource_TfrmRadical", "corvane_form_resource_TKvForm"})
    EXPECT_EQ(GetProcAddress(module, hidden), nullptr) << hidden;

  std::unique_ptr<TDLLBaseController> controller(getController());
  ASSERT_NE(controller, nullptr);
  Notifications notes;
  controller->Manager = Variant(std::make_shared<TManager>());
  controller->OnNotify = TControllerNotifyEvent::Bind<&Notifications::Notified>(&notes);
  EXPECT_EQ(controller->Open(VarArrayOf({Variant("KV"), Variant("DEMO"), Variant("demo"), Variant(0), Variant()})), 0);
  Variant info;
  ASSERT_EQ(controller->GetInfo(info), 0);
  EXPECT_EQ(VarToStr(info[0]), "KV");
  EXPECT_EQ(VarToStr(info[2]), "PROBE01");  // from the module's own file name
  WideString version;
  controller->GetVersion(version);
  EXPECT_EQ(version, u"20011205-2.3.1.0");
  EXPECT_EQ(controller->SetAction(4, 0x0F, Variant()), 0);
  controller->SetVisible(-1);
  EXPECT_EQ(controller->GetVisible(), -1);
  controller->CloseForm(0);
  EXPECT_TRUE(controller->IsClosed());
  EXPECT_EQ(controller->ResultCode, 0x0F);  // the rights ApplyRights saw: add, edit, query, delete
  EXPECT_EQ(notes.Codes, (std::vector<int>{kNotifyCreated, kNotifyShown, kNotifyClosing, kNotifyDestroying}));
  controller.reset();
  Application().Reset();
}

}  // namespace
