/*
 * Registers TCustomRemoteServer's class info under TComponent, with no properties of its own.
 */
#include "platform/data/RemoteServer.h"

#include "platform/component/ClassBuilder.h"

namespace platform {

const TClassInfo& TCustomRemoteServer::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TCustomRemoteServer>("TCustomRemoteServer", TComponent::StaticClass()).Build();
  return info;
}

}  // namespace platform
