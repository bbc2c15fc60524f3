/*
 * Builds an allow-list entry whose factory creates the named class from the class registry,
 * ignoring the context.
 */
#include "platform/wire/WireServerConfig.h"

#include "platform/core/ClassRegistry.h"

namespace platform {

WireCreatableClass RegisteredWireClass(std::string name) {
  std::string className = name;
  return {std::move(name), [className](const WireSessionContext&) { return CreateAutoObject(className); }};
}

}  // namespace platform
