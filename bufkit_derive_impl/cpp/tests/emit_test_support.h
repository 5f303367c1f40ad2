// Runs whole expansions for the emitter tests and finds tokens in them, so that a test can ask which span a
// particular emitted token carries.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "derive.h"
#include "syntax/arena.h"
#include "syntax/lexer.h"
#include "syntax/printer.h"

namespace bk {
namespace testing_support {

// The root path's tokens get span ids from here on, apart from the item's.
inline constexpr SpanId kRootFirstSpan = 1000000;

struct Expansion {
  std::string src;
  TokenStream item;
  TokenStream root;
  std::unique_ptr<Arena> arena = std::make_unique<Arena>();
  TokenStream out;

  std::string text() const { return to_canonical(out); }

  // The span id of the `nth` (from 0) input token with this text.
  SpanId input_span(std::string_view text, int nth = 0) const {
    for (const Token& t : item.tokens)
      if (text_of(t) == text && nth-- == 0) return t.span;
    ADD_FAILURE() << "no input token " << text;
    return kCallSite;
  }

  // Indices of the output entries that start a run of leaf tokens with these texts (groups are written as
  // their delimiters).
  std::vector<std::size_t> find(const std::vector<std::string_view>& texts, std::size_t from = 0,
                                std::size_t to = static_cast<std::size_t>(-1)) const {
    std::vector<std::size_t> hits;
    if (to > out.tokens.size()) to = out.tokens.size();
    for (std::size_t k = from; k + texts.size() <= to; ++k) {
      bool ok = true;
      for (std::size_t j = 0; ok && j < texts.size(); ++j) ok = text_of(out.tokens[k + j]) == texts[j];
      if (ok) hits.push_back(k);
    }
    return hits;
  }

  static std::string_view text_of(const Token& t) {
    if (t.is_group() || t.is_end()) {
      static const char* const kOpen[] = {"(", "{", "[", ""};
      static const char* const kClose[] = {")", "}", "]", ""};
      return (t.is_group() ? kOpen : kClose)[t.sub & 3];
    }
    return t.text();
  }
};

inline std::unique_ptr<Expansion> expand(std::string src, DeriveKind kind = DeriveKind::ShaderType) {
  auto e = std::make_unique<Expansion>();
  e->src = std::move(src);
  LexError err;
  if (!lex(e->src, e->item, nullptr, &err, 1, e->arena.get())) ADD_FAILURE() << "does not lex: " << err.message;
  static const char kRoot[] = ":: bufkit";
  if (!lex(kRoot, e->root, nullptr, &err, kRootFirstSpan)) ADD_FAILURE() << "root does not lex";
  expand_derive(e->item.slice(), e->root.slice(), *e->arena, e->out, kind);
  return e;
}

}  // namespace testing_support
}  // namespace bk
