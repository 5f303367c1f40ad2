// Source text for the tests that spells what only a macro's expansion holds. `«` opens and `»` closes an
// invisible group, as `macro_rules` puts one around a substituted fragment (`$t:ty`, `$l:literal`, ...);
// `$crate` becomes the one identifier the compiler hands over for it.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/arena.h"
#include "syntax/lexer.h"
#include "syntax/token_stream.h"

namespace bk::testing {

class MarkedSource {
 public:
  // Lexes `text` as `lex` does (span ids from `first_span`, positions kept), with the marks made into what
  // they stand for. A mark takes one column, as the character it is, and one span id: its place is the
  // invisible group's opening or closing span. The texts hold no `@` of their own (the marks are lexed as
  // one).
  explicit MarkedSource(std::string_view text, SpanId first_span = 1) {
    std::vector<bool> opens;  // per mark, in order: `«` or `»`
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text.compare(i, kOpenMark.size(), kOpenMark) == 0 || text.compare(i, kCloseMark.size(), kCloseMark) == 0) {
        opens.push_back(text.compare(i, kOpenMark.size(), kOpenMark) == 0);
        lexable_ += '@';
        i += kOpenMark.size() - 1;
      } else if (text.compare(i, kDollarCrate.size(), kDollarCrate) == 0) {
        lexable_ += kDollarCrateStandIn;  // as wide, so that the columns after it stay
        i += kDollarCrate.size() - 1;
      } else {
        lexable_ += text[i];
      }
    }
    ok = lex(lexable_, lexed, &positions, &error, first_span, &arena);
    if (!ok) return;
    std::vector<std::size_t> open;
    std::size_t mark = 0;
    for (Token& t : lexed.tokens) {
      if (t.is_punct('@')) {
        if (mark == opens.size()) {
          ADD_FAILURE() << "a text with `«` `»` marks uses `@` of its own: " << text;
          ok = false;
          return;
        }
        const bool opening = opens[mark++];
        t.text_ptr = opening ? kOpenMark.data() : kCloseMark.data();
        t.text_len = static_cast<std::uint32_t>(kOpenMark.size());
        if (opening) {
          open_group(Delimiter::None, t, open);
        } else {
          close_group(t, open);
        }
      } else if (t.is_group()) {
        open_group(t.delimiter(), t, open);
      } else if (t.is_end()) {
        close_group(t, open);
      } else {
        if (t.is_ident(kDollarCrateStandIn)) {
          t.text_ptr = kDollarCrate.data();
          t.text_len = static_cast<std::uint32_t>(kDollarCrate.size());
        }
        tokens.push(t);
      }
    }
    if (!open.empty()) {
      ADD_FAILURE() << "unbalanced `«` `»` marks: " << text;
      ok = false;
    }
  }

  MarkedSource(const MarkedSource&) = delete;
  MarkedSource& operator=(const MarkedSource&) = delete;

  bool ok = false;
  LexError error;
  TokenStream tokens;  // invisible groups made; every token keeps its span and source
  // The tokens as lexed, a mark as one token whose text is the mark: `lexed.tokens[id - first_span]` is
  // what span id `id` points at.
  TokenStream lexed;
  std::vector<LineCol> positions;  // of every span id
  Arena arena;                     // doc comments' texts

 private:
  static constexpr std::string_view kOpenMark = "«";
  static constexpr std::string_view kCloseMark = "»";
  static constexpr std::string_view kDollarCrate = "$crate";
  static constexpr std::string_view kDollarCrateStandIn = "__bkdc";

  void open_group(Delimiter d, const Token& at, std::vector<std::size_t>& open) {
    open.push_back(tokens.open_group(d, at.span));
    tokens.tokens.back().source = at.source;
  }

  void close_group(const Token& at, std::vector<std::size_t>& open) {
    if (open.empty()) {
      ADD_FAILURE() << "a `»` mark closes nothing";
      return;
    }
    tokens.close_group(open.back(), at.span);
    tokens.tokens.back().source = at.source;
    open.pop_back();
  }

  std::string lexable_;  // the texts of the tokens view it
};

}  // namespace bk::testing
