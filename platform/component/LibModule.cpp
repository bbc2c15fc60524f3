/*
 * Keeps one library's tables of classes and form resources, both keyed by the upper-cased name so
 * lookups ignore ASCII case. The free FindClass tries the given library first, then the platform's
 * module.
 */
#include "platform/component/LibModule.h"

#include <cassert>

#include "platform/component/ClassInfo.h"
#include "platform/component/FormResource.h"

namespace platform {

namespace {

// Registration and lookup share this key, so "tbutton" finds what was registered as "TButton".
std::string Key(std::string_view name) { return UpperCase(AnsiString::FromBytes(name)).Bytes(); }

}  // namespace

void TLibModule::RegisterClass(const TClassInfo& classInfo) {
  // emplace keeps the first entry for a name. Registering the same class again leaves it
  // unchanged; a different class of that name trips the assert in debug builds.
  auto [it, added] = classes_.emplace(Key(classInfo.Name().View()), &classInfo);
  assert((added || it->second == &classInfo) && "two classes of one name in one library");
  (void)it;
  (void)added;
}

const TClassInfo* TLibModule::FindClass(std::string_view name) const {
  auto it = classes_.find(Key(name));
  return it == classes_.end() ? nullptr : it->second;
}

void TLibModule::RegisterResource(const TFormResource& resource) {
  auto [it, added] = resources_.emplace(Key(resource.Name), &resource);
  assert((added || it->second == &resource) && "two form resources of one name in one library");
  (void)it;
  (void)added;
}

const TFormResource* TLibModule::FindResource(std::string_view name) const {
  auto it = resources_.find(Key(name));
  return it == resources_.end() ? nullptr : it->second;
}

std::vector<const TFormResource*> TLibModule::Resources() const {
  std::vector<const TFormResource*> all;
  for (const auto& [key, resource] : resources_) all.push_back(resource);
  return all;
}

// A function-local static is built on first call, so registrations made during static
// initialisation from other files find it constructed.
TLibModule& PlatformModule() {
  static TLibModule module;
  return module;
}

const TClassInfo* FindClass(std::string_view name, const TLibModule& first) {
  if (const TClassInfo* c = first.FindClass(name)) return c;
  return PlatformModule().FindClass(name);
}

}  // namespace platform
