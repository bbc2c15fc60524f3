// Private to host/shell: the elements of the variant arrays the server
// answers, read by position (0 is the first element, whatever the array's
// low bound).
#pragma once

#include <vector>

#include "platform/core/Variant.h"

namespace host::detail {

// The element at a position; Empty outside the array or for no array.
inline platform::Variant ElementOr(const platform::Variant& array, int position) {
  const platform::Variant& a = array.Deref();
  if (!platform::VarIsArray(a)) return platform::Variant();
  const int low = platform::VarArrayLowBound(a, 1);
  if (position < 0 || position + low > platform::VarArrayHighBound(a, 1)) return platform::Variant();
  return a[position + low];
}

// The elements of a one-dimensional array, in order; none for anything else.
inline std::vector<platform::Variant> Elements(const platform::Variant& array) {
  std::vector<platform::Variant> out;
  const platform::Variant& a = array.Deref();
  if (!platform::VarIsArray(a) || platform::VarArrayDimCount(a) != 1) return out;
  for (int i = platform::VarArrayLowBound(a, 1); i <= platform::VarArrayHighBound(a, 1); ++i) out.push_back(a[i]);
  return out;
}

}  // namespace host::detail
