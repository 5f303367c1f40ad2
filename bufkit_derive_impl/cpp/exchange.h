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
  const char* failure;  // an internal failure's message (not a user error), or null
  std::size_t failure_len;
  void* owner;
};

// Which derive runs.
enum BkDerive : std::uint32_t { BK_DERIVE_SHADER_TYPE = 0, BK_DERIVE_WGSL_STRUCT = 1, BK_DERIVE_VERTEX_LAYOUT = 2 };

// `input[0 .. root_start)` is the item, `input[root_start .. input_len)` the root path. Entry k of the input
// has span id k + 1 and the output names it as `source = k + 1` when it copies it.
void bk_expand(const bk::Token* input, std::size_t input_len, std::size_t root_start, std::uint32_t derive,
               BkOutput* out) noexcept;

// Releases what `bk_expand` returned.
void bk_free(void* owner) noexcept;
}

// The Rust half declares these two structs again (`WireToken` and `Output` in src/lib.rs) and asserts the
// same layout there, so that a field moved on one side fails to build instead of misreading every token.
// Offsets are counted from the pointer's size: only the pointer differs between 32- and 64-bit hosts.
namespace bk::wire {
inline constexpr std::size_t kPtr = sizeof(void*);
static_assert(sizeof(std::size_t) == kPtr, "lengths cross as Rust's usize, which is pointer-sized");
static_assert(sizeof(TokenKind) == 1 && sizeof(SpanId) == 4, "the exchange relies on this layout");
static_assert(sizeof(Token) == kPtr + 24 && alignof(Token) == alignof(void*), "the exchange relies on this layout");
static_assert(offsetof(Token, text_ptr) == 0 && offsetof(Token, text_len) == kPtr &&
                  offsetof(Token, span) == kPtr + 4 && offsetof(Token, extent) == kPtr + 8 &&
                  offsetof(Token, source) == kPtr + 12 && offsetof(Token, kind) == kPtr + 16 &&
                  offsetof(Token, sub) == kPtr + 17 && offsetof(Token, reserved) == kPtr + 18,
              "the exchange relies on this layout");
static_assert(sizeof(BkOutput) == 5 * kPtr && alignof(BkOutput) == alignof(void*),
              "the exchange relies on this layout");
static_assert(offsetof(BkOutput, tokens) == 0 && offsetof(BkOutput, len) == kPtr &&
                  offsetof(BkOutput, failure) == 2 * kPtr && offsetof(BkOutput, failure_len) == 3 * kPtr &&
                  offsetof(BkOutput, owner) == 4 * kPtr,
              "the exchange relies on this layout");
}  // namespace bk::wire
