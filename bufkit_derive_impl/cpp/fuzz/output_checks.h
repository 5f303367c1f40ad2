// What the Rust half of the exchange needs of an expansion to rebuild it for the compiler without a panic
// and with every token where it belongs. A fuzz target traps on the first violation, so that the input that
// shows it is saved.
#pragma once

#include <cstddef>
#include <string_view>

#include "derive.h"
#include "syntax/arena.h"
#include "syntax/lexer.h"
#include "syntax/literal.h"
#include "syntax/token_stream.h"

namespace bk::fuzz {

inline bool is_punct_text(std::string_view s) { return s.size() == 1 && is_punct_char(s[0]); }

// A name that the compiler's `Ident::new` (or `Ident::new_raw` after `r#`) takes without a panic.
inline bool is_ident_text(std::string_view s) {
  bool raw = s.substr(0, 2) == "r#";
  if (raw) {
    s.remove_prefix(2);
    if (never_raw(s)) return false;
  }
  if (s.empty()) return false;
  if (!raw && s == "$crate") return true;
  std::size_t len = 0;
  if (!is_ident_start(decode_utf8(s, 0, &len))) return false;
  for (std::size_t i = len; i < s.size(); i += len)
    if (!is_ident_continue(decode_utf8(s, i, &len))) return false;
  return true;
}

// Checks `out` against `input`, the entries the generator was given (item and root path together, entry k
// with span id and source k + 1):
//  - groups are balanced and their extents point at their own End;
//  - a span is the call site, the mixed site or an input entry's, never a placeholder of the emitters;
//  - a copied token (source != 0) names an input entry of its kind and text, which the Rust half hands
//    back in its place;
//  - a new token can be made by the compiler: a punctuation character, a valid identifier, a literal that
//    parses as one.
inline bool output_is_sound(const TokenStream& out, TokenSlice input) {
  const std::size_t n = input.size();
  std::size_t depth = 0;
  const Token* begin = out.tokens.data();
  const Token* end = begin + out.tokens.size();
  for (const Token* t = begin; t != end; ++t) {
    if (t->span != kCallSite && t->span != kMixedSite && t->span > n) return false;
    if (t->source > n) return false;
    if (t->is_group()) {
      ++depth;
      if (t->extent < 2 || t->extent > static_cast<std::size_t>(end - t) || !t->group_end()->is_end() ||
          t->group_end()->sub != t->sub)
        return false;
      continue;
    }
    if (t->is_end()) {
      if (depth == 0) return false;
      --depth;
      continue;
    }
    if (t->source != 0) {
      const Token& from = input.begin[t->source - 1];
      if (from.kind != t->kind || from.text() != t->text()) return false;
      continue;
    }
    switch (t->kind) {
      case TokenKind::Punct:
        if (!is_punct_text(t->text())) return false;
        break;
      case TokenKind::Ident:
        if (!is_ident_text(t->text())) return false;
        break;
      case TokenKind::Literal: {
        LitKind kind;
        if (!classify_literal(t->text(), kind)) return false;
        break;
      }
      default: return false;
    }
  }
  return depth == 0;
}

// Runs every derive, each on its own, on the first `item_len` entries of `all` with the rest as the root
// path, and traps on an exception or an unsound expansion. An internal failure is reported to the compiler
// by the exchange, but no input the compiler can hand over may cause one, so the fuzzer treats it as a
// finding. `WgslStruct` shares `ShaderType`'s checks and adds its own; `VertexLayout` reads attributes of
// its own.
inline void expand_every_derive_soundly(TokenSlice all, std::size_t item_len, Arena& arena) {
  for (DeriveKind kind : {DeriveKind::ShaderType, DeriveKind::WgslStruct, DeriveKind::VertexLayout}) {
    TokenStream out;
    try {
      expand_derive({all.begin, all.begin + item_len}, {all.begin + item_len, all.end}, arena, out, kind);
    } catch (...) {
      __builtin_trap();
    }
    if (!output_is_sound(out, all)) __builtin_trap();
  }
}

}  // namespace bk::fuzz
