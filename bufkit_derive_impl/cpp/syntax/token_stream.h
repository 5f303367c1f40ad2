// An owned, flat sequence of token trees, and the cheap views over it that the parser walks.
#pragma once

#include <cstddef>
#include <vector>

#include "syntax/token.h"

namespace bk {

// A run of whole token trees inside some token array: it never starts or ends inside a group.
struct TokenSlice {
  const Token* begin = nullptr;
  const Token* end = nullptr;

  bool empty() const { return begin == end; }
  std::size_t size() const { return static_cast<std::size_t>(end - begin); }
  // Span of the first token and of the last token tree's last entry (for errors over the whole slice).
  SpanId first_span() const { return begin == end ? kCallSite : begin->span; }
  SpanId last_span() const { return begin == end ? kCallSite : (end - 1)->span; }
};

// A position inside one level of a token array, like an iterator over the trees between two delimiters.
// Copying it is free; parsing functions take it by value and hand back the advanced copy.
class Cursor {
 public:
  Cursor() = default;
  // `end_span` is where "nothing left" errors point: the closing delimiter of the enclosing group, or the
  // call site at the top level.
  Cursor(const Token* begin, const Token* end, SpanId end_span) : p_(begin), end_(end), end_span_(end_span) {}
  explicit Cursor(TokenSlice s, SpanId end_span = kCallSite) : Cursor(s.begin, s.end, end_span) {}

  bool eof() const { return p_ == end_; }
  const Token& operator*() const { return *p_; }
  const Token* operator->() const { return p_; }
  const Token* ptr() const { return p_; }
  const Token* limit() const { return end_; }
  // The current token's span, or the end span when nothing is left.
  SpanId span() const { return eof() ? end_span_ : p_->span; }
  SpanId end_span() const { return end_span_; }

  // The cursor one token tree further (a whole group is one tree). Must not be at eof.
  Cursor next() const { return Cursor(p_->after(), end_, end_span_); }
  // Moves one token tree further and returns the tree that was current.
  const Token* bump() {
    const Token* t = p_;
    p_ = p_->after();
    return t;
  }

  // The contents of the group under the cursor. Must be at a Group entry.
  Cursor inside() const { return Cursor(p_ + 1, p_->group_end(), p_->group_end()->span); }

  // The trees from this cursor up to (not including) `later`'s position.
  TokenSlice until(const Cursor& later) const { return {p_, later.p_}; }
  TokenSlice rest() const { return {p_, end_}; }

  bool ident() const { return !eof() && p_->is_ident(); }
  bool ident(std::string_view s) const { return !eof() && p_->is_ident(s); }
  bool punct(char c) const { return !eof() && p_->is_punct(c); }
  bool group(Delimiter d) const { return !eof() && p_->is_group(d); }

 private:
  const Token* p_ = nullptr;
  const Token* end_ = nullptr;
  SpanId end_span_ = kCallSite;
};

class TokenStream {
 public:
  std::vector<Token> tokens;

  bool empty() const { return tokens.empty(); }
  std::size_t size() const { return tokens.size(); }
  TokenSlice slice() const { return {tokens.data(), tokens.data() + tokens.size()}; }
  Cursor cursor() const { return Cursor(slice(), kCallSite); }

  void push(const Token& t) { tokens.push_back(t); }
  void ident(std::string_view text, SpanId span) { tokens.push_back(make_ident(text, span)); }
  void punct(char c, Spacing spacing, SpanId span) { tokens.push_back(make_punct(c, spacing, span)); }
  void literal(std::string_view text, LitKind kind, SpanId span) { tokens.push_back(make_literal(text, kind, span)); }
  // Opens a group; returns its index, which `close_group` takes back.
  std::size_t open_group(Delimiter d, SpanId open_span);
  void close_group(std::size_t open_index, SpanId close_span);

  // Appends copies of whole trees. Extents are relative, so a copy is a plain append.
  void append(TokenSlice s) { tokens.insert(tokens.end(), s.begin, s.end); }
  void append(const TokenStream& s) { tokens.insert(tokens.end(), s.tokens.begin(), s.tokens.end()); }
};

}  // namespace bk
