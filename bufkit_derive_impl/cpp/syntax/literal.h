// Reading the value of a literal token from its text.
#pragma once

#include <cstdint>
#include <string_view>

#include "syntax/token.h"

namespace bk {

struct IntLiteral {
  bool ok = false;             // the text is an integer literal
  bool overflow = false;       // its digits do not fit in 128 bits
  unsigned __int128 value = 0;
  std::string_view suffix;     // "u32", "usize", ... or empty
};

// Parses decimal, `0x`, `0o` and `0b` integer literals with `_` separators and any suffix.
IntLiteral parse_int_literal(std::string_view text);

// Classifies a literal's text (the kind the lexer would give it).
bool classify_literal(std::string_view text, LitKind& kind);

// Writes `text` as a Rust string literal, quotes and escapes included.
std::string quote_string(std::string_view text);

}  // namespace bk
