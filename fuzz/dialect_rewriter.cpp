// The SQL dialect rewriter on arbitrary statements, for both engines: it
// answers a statement or the reason it refuses one, nothing else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "server/storage/DialectRewriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view sql(reinterpret_cast<const char*>(data), size);
  for (storage::Engine engine : {storage::Engine::Sqlite, storage::Engine::Postgres}) {
    storage::DialectRewriter rewriter({engine, "demo", nullptr});
    const storage::RewriteResult r = rewriter.Rewrite(sql);
    if (!r.ok && r.error.empty()) std::abort();
  }
  return 0;
}
