// Every form resource linked into the slip's program creates the
// components its class declares, as the loader will ask when the form or
// data module is created: a component removed from a .form, renamed or
// given another class fails here, not in front of a user.
#include <gtest/gtest.h>

#include <vector>

#include "controls/KvSearch.h"
#include "forms/KVConfirmDate.h"
#include "forms/SetJXInfo.h"
#include "forms/ShowStatusCF.h"
#include "platform/component/ClassInfo.h"
#include "platform/component/FormResource.h"
#include "platform/component/LibModule.h"
#include "programs/vorn21/Vorn21CD.h"
#include "programs/vorn21/Vorn21CF.h"
#include "query/DocuCondition.h"
#include "query/QBEForm.h"
#include "workflow/JXInfoForm.h"

namespace {

using namespace platform;

TEST(SlipResources, EveryResourceCreatesTheComponentsItsClassDeclares) {
  // A class registers itself when its class table is first built: the
  // program's forms and data module and the dialogs they run build theirs
  // and their ancestors'.
  for (const TClassInfo* cls : {&kv::TfrmVorn21::StaticClass(), &kv::TdmVorn21::StaticClass(),
                                &kv::TQBEForm::StaticClass(), &kv::TfrmSearchDlg::StaticClass(),
                                &kv::TKVConfirmDateForm::StaticClass(), &kv::TfrmDocuCondition::StaticClass(),
                                &kv::TfrmShowStatus::StaticClass(), &kv::TfrmSetJXINFO::StaticClass(),
                                &kv::TfrmJXInfo::StaticClass()})
    ASSERT_NE(cls, nullptr);
  int withDeclaredComponents = 0;
  for (const TFormResource* r : ThisModule().Resources()) {
    SCOPED_TRACE(r->Name);
    const TClassInfo* cls = FindClass(r->Name, ThisModule());
    ASSERT_NE(cls, nullptr) << "a resource whose class is not registered";
    const TClassInfo* root = cls;
    while (root->Parent()) root = root->Parent();
    bool declares = false;
    for (const TClassInfo* c = cls; c; c = c->Parent()) declares = declares || !c->OwnComponents().empty();
    if (declares) ++withDeclaredComponents;
    const std::vector<const TFormResource*> chain = ResourceChain(*cls, *root);
    for (const AnsiString& fault : DeclaredComponentFaults(*cls, chain, *cls->Module())) ADD_FAILURE() << fault.Bytes();
  }
  // The base form, the single-table and master/detail forms, the slip's
  // form and the options dialog at least.
  EXPECT_GE(withDeclaredComponents, 5);
}

}  // namespace
