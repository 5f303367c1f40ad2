// The C entry's own checks of what the Rust half hands over: a call that it cannot serve comes back as the
// derive's internal failure, with its message in the output and no tokens, never as an exception leaving
// the entry; what the entry allocated is released by bk_free either way.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "exchange.h"
#include "syntax/lexer.h"

namespace bk {
namespace {

// The item followed by the root path, as the Rust half lays them out: one array, spans numbered on.
struct Wire {
  TokenStream tokens;
  std::size_t root_start = 0;
};

Wire wire(const char* item, const char* root) {
  Wire w;
  LexError err;
  EXPECT_TRUE(lex(item, w.tokens, nullptr, &err, 1));
  w.root_start = w.tokens.size();
  TokenStream path;
  EXPECT_TRUE(lex(root, path, nullptr, &err, static_cast<SpanId>(w.root_start + 1)));
  w.tokens.tokens.insert(w.tokens.tokens.end(), path.tokens.begin(), path.tokens.end());
  return w;
}

struct Result {
  std::string failure;
  std::size_t len = 0;
};

Result call(const Wire& w, std::size_t root_start, std::uint32_t derive) {
  BkOutput out{};
  bk_expand(w.tokens.tokens.data(), w.tokens.size(), root_start, derive, &out);
  Result r;
  if (out.failure) r.failure.assign(out.failure, out.failure_len);
  r.len = out.len;
  EXPECT_EQ(out.tokens == nullptr, out.len == 0);
  bk_free(out.owner);
  return r;
}

TEST(Exchange, TheEntryRefusesCallsItCannotServeWithItsMessage) {
  const Wire w = wire("struct A { a: u32 }", ":: bufkit");
  const Wire no_root = wire("struct A { a: u32 }", "");
  const std::size_t end = w.tokens.size();
  struct Case {
    const char* name;
    const Wire& input;
    std::size_t root_start;
    std::uint32_t derive;
    const char* failure;  // the start of the message, or null for an expansion
  };
  const Case cases[] = {
      {"ShaderType", w, w.root_start, BK_DERIVE_SHADER_TYPE, nullptr},
      {"WgslStruct", w, w.root_start, BK_DERIVE_WGSL_STRUCT, nullptr},
      {"VertexLayout", w, w.root_start, BK_DERIVE_VERTEX_LAYOUT, nullptr},
      {"a root path that starts past the input", w, end + 1, BK_DERIVE_SHADER_TYPE,
       "bufkit: internal error in the derive: the root path lies outside the input"},
      {"a root path far past the input", w, SIZE_MAX, BK_DERIVE_WGSL_STRUCT,
       "bufkit: internal error in the derive: the root path lies outside the input"},
      {"no root path", no_root, no_root.root_start, BK_DERIVE_SHADER_TYPE,
       "bufkit: internal error in the derive: the shell passed no root path"},
      // The first number that names no derive.
      {"an unknown derive", w, w.root_start, BK_DERIVE_VERTEX_LAYOUT + 1,
       "bufkit: internal error in the derive: unknown derive"},
      {"the largest derive number", w, w.root_start, UINT32_MAX,
       "bufkit: internal error in the derive: unknown derive"},
  };
  for (const Case& c : cases) {
    const Result r = call(c.input, c.root_start, c.derive);
    if (c.failure) {
      EXPECT_EQ(r.failure.rfind(c.failure, 0), 0u) << c.name << ": " << r.failure;
      EXPECT_EQ(r.len, 0u) << c.name;
    } else {
      EXPECT_EQ(r.failure, "") << c.name;
      EXPECT_GT(r.len, 0u) << c.name;
    }
  }
}

}  // namespace
}  // namespace bk
