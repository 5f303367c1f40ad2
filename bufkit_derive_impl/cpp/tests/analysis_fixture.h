// Shared by the analysis suites: source text lexed with positions, a parsed struct, and expected token
// positions written as carets under the text.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/arena.h"
#include "syntax/ast.h"
#include "syntax/lexer.h"
#include "syntax/parser.h"
#include "syntax/token_stream.h"

namespace bk::testing {

// Macro substitution puts fragments in invisible groups, which source text cannot spell. In these
// texts `@( ... )` stands for one: the `@` is dropped and the parenthesis group after it turns invisible.
inline TokenStream make_invisible_groups(const TokenStream& in) {
  TokenStream out;
  std::vector<std::size_t> open;  // indices in `out` of the groups being copied
  bool next_invisible = false;
  for (const Token& t : in.tokens) {
    if (t.is_punct('@')) {
      next_invisible = true;
      continue;
    }
    Token copy = t;
    if (t.is_group()) {
      if (next_invisible) copy.sub = static_cast<std::uint8_t>(Delimiter::None);
      next_invisible = false;
      open.push_back(out.size());
      out.push(copy);
    } else if (t.is_end()) {
      std::size_t g = open.back();
      open.pop_back();
      copy.sub = out.tokens[g].sub;
      out.push(copy);
      out.tokens[g].extent = static_cast<std::uint32_t>(out.size() - g);
    } else {
      out.push(copy);
    }
  }
  return out;
}

// Source text and its tokens; span ids map back to line and column.
struct Lexed {
  std::string src;
  Arena arena;  // doc comments' string literals
  TokenStream tokens;
  std::vector<LineCol> positions;

  explicit Lexed(std::string text, SpanId first_span = 1) : src(std::move(text)) {
    LexError err;
    TokenStream raw;
    bool ok = lex(src, raw, &positions, &err, first_span, &arena);
    EXPECT_TRUE(ok) << src << ": " << err.message;
    tokens = make_invisible_groups(raw);
  }

  // The column of a span on line 1, or 0 for the call site and unknown ids.
  std::uint32_t col(SpanId id) const {
    if (id == kCallSite || id >= positions.size()) return 0;
    return positions[id].col;
  }
};

// A derive input parsed from text; the text and its tokens live as long as the value.
struct Parsed {
  Lexed lexed;
  DeriveInput input;
  bool ok = false;

  explicit Parsed(std::string text) : lexed(std::move(text)) {
    Diagnostic err;
    ok = parse_derive_input(lexed.tokens.cursor(), input, err);
    EXPECT_TRUE(ok) << lexed.src << ": " << err.message;
  }
};

// Columns (from 1) of the carets in `marks`, which is written under the text it points into.
inline std::vector<std::uint32_t> caret_columns(std::string_view marks) {
  std::vector<std::uint32_t> cols;
  for (std::size_t i = 0; i < marks.size(); ++i)
    if (marks[i] == '^') cols.push_back(static_cast<std::uint32_t>(i + 1));
  return cols;
}

}  // namespace bk::testing
