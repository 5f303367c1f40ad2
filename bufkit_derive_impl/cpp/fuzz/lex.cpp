// The lexer on arbitrary bytes: any input ends in tokens or an error, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "syntax/arena.h"
#include "syntax/lexer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view src(reinterpret_cast<const char*>(data), size);
  bk::TokenStream out;
  std::vector<bk::LineCol> positions;
  bk::LexError err;
  bk::Arena arena;
  bk::lex(src, out, &positions, &err, 1, &arena);
  return 0;
}
