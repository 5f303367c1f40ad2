// The generator's one entry from Rust. The Rust half hands over the compiler's tokens as a flat array of
// `Token`s (the item, then the root path), and takes the output back the same way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "syntax/token.h"

extern "C" {

struct BkOutput {
  const bk::Token* tokens;  // the expansion; valid until bk_free(owner)
  std::size_t len;
  const char* failure;      // an internal failure's message (not a user error), or null
  std::size_t failure_len;
  void* owner;
};

// Which derive runs.
enum BkDerive : std::uint32_t { BK_DERIVE_SHADER_TYPE = 0, BK_DERIVE_WGSL_STRUCT = 1 };

// `input[0 .. root_start)` is the item, `input[root_start .. input_len)` the root path. Entry k of the input
// has span id k + 1 and the output names it as `source = k + 1` when it copies it.
void bk_expand(const bk::Token* input, std::size_t input_len, std::size_t root_start, std::uint32_t derive,
               BkOutput* out) noexcept;

// Releases what `bk_expand` returned.
void bk_free(void* owner) noexcept;
}
