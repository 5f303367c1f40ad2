// The parser and the whole generator on arbitrary bytes, lexed into tokens first: whatever lexes gets an
// expansion or compile errors, never a crash, a hang or an exception.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "derive.h"
#include "syntax/arena.h"
#include "syntax/lexer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view src(reinterpret_cast<const char*>(data), size);
  bk::TokenStream item;
  bk::LexError err;
  bk::Arena arena;
  if (!bk::lex(src, item, nullptr, &err, 1, &arena)) return 0;
  bk::TokenStream root;
  bk::lex("::bufkit", root, nullptr, &err, static_cast<bk::SpanId>(item.size() + 1));
  bk::TokenStream out;
  try {
    bk::expand_derive(item.slice(), root.slice(), arena, out);
  } catch (...) {
    // An internal failure is reported to the compiler by the exchange; it must still never happen on
    // input the compiler could hand over, so the fuzzer treats it as a finding.
    __builtin_trap();
  }
  return 0;
}
