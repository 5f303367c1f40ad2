// Source text to tokens, for the expansion tool, the templates and the tests. (The compiler lexes for
// itself; inside rustc the tokens come through the exchange.)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/token_stream.h"

namespace bk {

struct LineCol {
  std::uint32_t line = 0;  // from 1; 0 for a span that has no place in the source (the call site)
  std::uint32_t col = 0;   // from 1, counted in characters as rustc counts them
};

struct LexError {
  std::string message;
  LineCol at;
};

// Lexes `src` and appends its tokens to `out`. Token texts are views into `src`, which must outlive them.
// Outer doc comments become `#[doc = "..."]` attributes whose tokens carry the comment's position.
// Every token gets a fresh span id: `first_span` for the first, counting up (End entries included).
// When `positions` is given, positions[id] receives each id's line and column (it is resized as needed).
// Returns false with `err` set on a lexical error (an unterminated literal or comment, an unbalanced or
// mismatched delimiter, a character that starts no token).
bool lex(std::string_view src, TokenStream& out, std::vector<LineCol>* positions, LexError* err,
         SpanId first_span = 1);

}  // namespace bk
