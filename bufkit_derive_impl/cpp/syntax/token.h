// Tokens as the generator sees them: one flat array of entries, where a group is an entry followed by its
// contents and closed by an End entry. The layout is shared with the Rust half of the exchange, which hands
// the compiler's tokens over and takes the output back as arrays of this very struct: exchange.h and
// src/lib.rs assert it on both sides.
#pragma once

#include <cstdint>
#include <string_view>

namespace bk {

// Identifies a source location. The exchange keeps the compiler's spans in a table indexed by these ids;
// the expansion tool keeps line and column. Id 0 is the call site of the derive.
using SpanId = std::uint32_t;
inline constexpr SpanId kCallSite = 0;
// Hygienic span for the emitted code's own local names: locals and parameters written with it cannot be
// shadowed by, or shadow, the user's names (the compiler's mixed-site hygiene).
inline constexpr SpanId kMixedSite = 0xFFFFFFFEu;

enum class TokenKind : std::uint8_t { Ident = 0, Punct = 1, Literal = 2, Group = 3, End = 4 };
enum class Delimiter : std::uint8_t { Parenthesis = 0, Brace = 1, Bracket = 2, None = 3 };
enum class Spacing : std::uint8_t { Alone = 0, Joint = 1 };
enum class LitKind : std::uint8_t { Integer = 0, Float, Str, RawStr, ByteStr, RawByteStr, CStr, RawCStr, Char, Byte };

struct Token {
  // Identifier text (with its `r#` prefix when raw), the punctuation character, or the literal's source
  // text. Empty for Group and End. Points into storage that outlives the token: the input, a template's
  // text, or the expansion's arena.
  const char* text_ptr;
  std::uint32_t text_len;
  // Group: the span of the opening delimiter. End: the span of the closing delimiter.
  SpanId span;
  // Group: the number of entries from this one to its End, both included. Every other kind: 1.
  std::uint32_t extent;
  // 1 + the index of the input entry this token was copied from, or 0 for a token the generator made.
  // The exchange turns a copy back into the compiler's own token, spans and all.
  std::uint32_t source;
  TokenKind kind;
  // Punct: Spacing. Literal: LitKind. Group and End: Delimiter.
  std::uint8_t sub;
  std::uint8_t reserved[6];

  std::string_view text() const { return {text_ptr, text_len}; }
  bool is_ident() const { return kind == TokenKind::Ident; }
  bool is_ident(std::string_view s) const { return kind == TokenKind::Ident && text() == s; }
  bool is_punct() const { return kind == TokenKind::Punct; }
  bool is_punct(char c) const { return kind == TokenKind::Punct && text_len == 1 && *text_ptr == c; }
  bool is_literal() const { return kind == TokenKind::Literal; }
  bool is_group() const { return kind == TokenKind::Group; }
  bool is_group(Delimiter d) const { return kind == TokenKind::Group && sub == static_cast<std::uint8_t>(d); }
  bool is_end() const { return kind == TokenKind::End; }
  char punct_char() const { return *text_ptr; }
  Spacing spacing() const { return static_cast<Spacing>(sub); }
  bool joint() const { return kind == TokenKind::Punct && sub == static_cast<std::uint8_t>(Spacing::Joint); }
  LitKind lit_kind() const { return static_cast<LitKind>(sub); }
  Delimiter delimiter() const { return static_cast<Delimiter>(sub); }
  // For a Group entry: the matching End entry.
  const Token* group_end() const { return this + extent - 1; }
  // The entry after this token tree (after the End of a group).
  const Token* after() const { return this + extent; }
};

// An identifier's name without the `r#` of a raw identifier: `r#type` and `type` name the same thing.
inline std::string_view unraw(std::string_view ident) { return ident.substr(0, 2) == "r#" ? ident.substr(2) : ident; }

// Every character a punctuation token can hold: the compiler's `Punct` takes these and no other.
inline constexpr std::string_view kPunctChars = "=<>!~+-*/%^&|@.,;:#$?'";
inline bool is_punct_char(char c) { return kPunctChars.find(c) != std::string_view::npos; }

// Stable storage for the text of a punctuation character (one of kPunctChars).
std::string_view punct_text(char c);

Token make_ident(std::string_view text, SpanId span);
Token make_punct(char c, Spacing spacing, SpanId span);
Token make_literal(std::string_view text, LitKind kind, SpanId span);

}  // namespace bk
