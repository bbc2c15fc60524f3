// A small program module built by corvane_program_module: a root program
// form without data module, registered as the module's program form.
#include "forms/RadicalCF.h"
#include "lang/FixWideCharCodepage.h"
#include "platform/component/ClassBuilder.h"

namespace probe01 {

class TfrmProbe01 : public kv::TfrmRadical {
  PLATFORM_CLASS(TfrmProbe01)

 public:
  explicit TfrmProbe01(platform::TComponent* owner) : kv::TfrmRadical(owner) {
    SetName("frmProbe01");
    VersionText = "20011205-2.3.1.0";
  }
  void ApplyRights() override { ResultCode = static_cast<int>(Rights.Bits()); }
};

const platform::TClassInfo& TfrmProbe01::StaticClass() {
  static const platform::TClassInfo info =
      platform::TClassBuilder<TfrmProbe01>("TfrmProbe01", kv::TfrmRadical::StaticClass()).Build();
  return info;
}

// The library's start-up, and the code-page fix-up while it is loaded.
[[maybe_unused]] const bool registered = (kv::RegisterProgramForm<TfrmProbe01>(), true);
const kv::TConversionFixScope conversionFix;

}  // namespace probe01
