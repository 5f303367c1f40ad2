// The parser and the whole generator on arbitrary bytes, lexed into tokens first: whatever lexes gets an
// expansion or compile errors, never a crash, a hang or an exception, and the expansion is one the Rust half
// of the exchange can hand to the compiler (fuzz/output_checks.h).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "derive.h"
#include "fuzz/output_checks.h"
#include "syntax/arena.h"
#include "syntax/lexer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view src(reinterpret_cast<const char*>(data), size);
  bk::TokenStream input;
  bk::LexError err;
  bk::Arena arena;
  if (!bk::lex(src, input, nullptr, &err, 1, &arena)) return 0;
  const std::size_t item_len = input.size();
  // The root path follows the item, numbered on from it, as the exchange numbers the compiler's tokens.
  if (!bk::lex("::bufkit", input, nullptr, &err, static_cast<bk::SpanId>(item_len + 1))) __builtin_trap();
  const bk::TokenSlice all = input.slice();
  bk::fuzz::expand_every_derive_soundly(all, item_len, arena);
  return 0;
}
