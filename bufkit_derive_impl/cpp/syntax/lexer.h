// Source text to tokens, for the expansion tool, the templates and the tests. (The compiler lexes for
// itself; inside rustc the tokens come through the exchange.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/arena.h"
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
// Every token gets a fresh span id: `first_span` for the first, counting up (End entries included), and
// its `source` is set to its span id, as the exchange marks the compiler's input tokens.
// When `positions` is given, positions[id] receives each id's line and column (it is resized as needed).
// Doc comments become `#[doc = "..."]` (outer) and `#![doc = "..."]` (inner) attributes whose tokens all
// sit at the comment's position; their string literal is built in `arena`, so a source with doc comments
// needs one (without it, a doc comment is reported as an error rather than dropped).
// Punctuation spacing follows the compiler: a punct is Joint when a punct token follows it directly (a
// lifetime or a character literal is not a punct token); the `'` of a lifetime is always Joint.
// Returns false with `err` set on a lexical error (an unterminated literal or comment, an unbalanced or
// mismatched delimiter, a character that starts no token, a malformed literal); `out` is then left as it
// was before the call, so no half-built group escapes.
bool lex(std::string_view src, TokenStream& out, std::vector<LineCol>* positions, LexError* err, SpanId first_span = 1,
         Arena* arena = nullptr);

// The literal token at the start of `text`: its length in bytes, or 0 when no literal starts there or the
// literal there is malformed (a lifetime `'a` is not a literal). Sets `kind` when a literal is found.
std::size_t scan_literal(std::string_view text, LitKind& kind);

// The code point whose UTF-8 encoding starts at s[at], with its length in `len`; kBadCodePoint (and len 1,
// or 0 at the end) when the bytes there are not valid UTF-8.
inline constexpr std::uint32_t kBadCodePoint = 0xFFFFFFFFu;
std::uint32_t decode_utf8(std::string_view s, std::size_t at, std::size_t* len);

// Identifier characters: `_`, ASCII letters (and digits after the first), and every non-ASCII code point
// that is not whitespace, punctuation or a symbol (an approximation of XID_Start / XID_Continue that keeps
// every real identifier).
bool is_ident_start(std::uint32_t cp);
bool is_ident_continue(std::uint32_t cp);

// Appends `v` in lowercase hexadecimal digits, as few as it takes.
void append_hex(std::string& out, std::uint32_t v);

// The words that identifier tokens may spell but that are not plain names, by what they are to Rust. The
// compiler hands every one of them over as an identifier; each part of the generator that must tell them
// apart asks here.
enum class Keyword : std::uint8_t {
  None,          // a plain name
  Underscore,    // `_`
  PathStart,     // `crate`, `self`, `Self`, `super`: start a path, never name a field or an item
  Strict,        // a keyword in every edition (`fn`, `struct`, `true`, ...)
  Strict2018,    // `async`, `await`, `dyn`: plain names in edition 2015
  Reserved,      // reserved in every edition (`abstract`, `box`, `yield`, ...)
  Reserved2018,  // `try`
  Reserved2024,  // `gen`
};

// What `word` (as written: `r#fn` is a plain name) is.
Keyword keyword_of(std::string_view word);

// `_` and the path starts, which no `r#` turns into a name: `r#_`, `r#crate`, `r#self`, `r#Self`, `r#super`
// are refused by the compiler. `name` is written without the `r#`.
inline bool never_raw(std::string_view name) {
  const Keyword k = keyword_of(name);
  return k == Keyword::Underscore || k == Keyword::PathStart;
}

}  // namespace bk
