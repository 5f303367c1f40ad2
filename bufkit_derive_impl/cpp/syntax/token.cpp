/*
 * Makes single tokens that view their text without copying it, and appends groups in two steps:
 * the opening entry, then after the contents its End, when the extent is filled in.
 */
#include "syntax/token.h"

#include "syntax/token_stream.h"

namespace bk {

std::string_view punct_text(char c) {
  const char* const chars = kPunctChars.data();
  // The view returned points into the static table, not at `c`, so it outlives the call.
  for (std::size_t k = 0; k < kPunctChars.size(); ++k)
    if (chars[k] == c) return {chars + k, 1};
  return {chars, 1};
}

Token make_ident(std::string_view text, SpanId span) {
  Token t{};
  t.text_ptr = text.data();
  t.text_len = static_cast<std::uint32_t>(text.size());
  t.span = span;
  t.extent = 1;
  t.kind = TokenKind::Ident;
  return t;
}

Token make_punct(char c, Spacing spacing, SpanId span) {
  std::string_view s = punct_text(c);
  Token t{};
  t.text_ptr = s.data();
  t.text_len = 1;
  t.span = span;
  t.extent = 1;
  t.kind = TokenKind::Punct;
  t.sub = static_cast<std::uint8_t>(spacing);
  return t;
}

Token make_literal(std::string_view text, LitKind kind, SpanId span) {
  Token t{};
  t.text_ptr = text.data();
  t.text_len = static_cast<std::uint32_t>(text.size());
  t.span = span;
  t.extent = 1;
  t.kind = TokenKind::Literal;
  t.sub = static_cast<std::uint8_t>(kind);
  return t;
}

std::size_t TokenStream::open_group(Delimiter d, SpanId open_span) {
  Token t{};
  t.text_ptr = "";
  t.span = open_span;
  // Set by close_group, which finds this entry by the returned index, still valid after the array
  // grows.
  t.extent = 0;
  t.kind = TokenKind::Group;
  t.sub = static_cast<std::uint8_t>(d);
  tokens.push_back(t);
  return tokens.size() - 1;
}

void TokenStream::close_group(std::size_t open_index, SpanId close_span) {
  Token t{};
  t.text_ptr = "";
  t.span = close_span;
  t.extent = 1;
  t.kind = TokenKind::End;
  t.sub = tokens[open_index].sub;
  tokens.push_back(t);
  // Counts both ends: opened at 2 with two leaves inside, End lands at 5, so the extent is 6 - 2 =
  // 4.
  tokens[open_index].extent = static_cast<std::uint32_t>(tokens.size() - open_index);
}

}  // namespace bk
