/*
 * Defines TPersistent's metaclass and its default copying and change reporting.
 */
#include "platform/component/Persistent.h"

#include "platform/core/Exceptions.h"
#include "platform/component/ClassBuilder.h"

namespace platform {

const TClassInfo& TPersistent::StaticClass() {
  static const TClassInfo info = TClassBuilder<TPersistent>("TPersistent", ObjectClassInfo()).Build();
  return info;
}

void TPersistent::Assign(const TPersistent& source) { source.AssignTo(*this); }

void TPersistent::AssignTo(TPersistent& dest) const {
  throw EConvertError(AnsiString("Cannot assign a ") + ClassName() + " to a " + dest.ClassName());
}

// propertyName is not passed on: the owner is told its own property changed (a Font change marks
// "Font"). Without an owner, nothing is reported.
void TPersistent::MarkChanged(const AnsiString& propertyName) {
  if (owner_) owner_->MarkChanged(ownerProperty_);
}

}  // namespace platform
