// Bless mode of the tests that compare against files in tests/data: with `BK_BLESS=1` (any value but empty
// or `0`) such a test first rewrites its file from what the code makes now, then compares as usual; the
// change is reviewed with `git diff`.
#pragma once

#include <cstdlib>
#include <string_view>

namespace bk {
namespace testing_support {

inline bool blessing() {
  const char* v = std::getenv("BK_BLESS");
  return v && *v && std::string_view(v) != "0";
}

}  // namespace testing_support
}  // namespace bk
