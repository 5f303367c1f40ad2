// Shared by the analysis suites: source text lexed with positions, a parsed struct, and expected token
// positions written as carets under the text.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "marked_source.h"
#include "syntax/arena.h"
#include "syntax/ast.h"
#include "syntax/lexer.h"
#include "syntax/parser.h"
#include "syntax/token_stream.h"

namespace bk::testing {

// Source text and its tokens (invisible groups and `$crate` spelled as marked_source.h says); span ids
// map back to line and column.
struct Lexed {
  std::string src;
  MarkedSource marked;
  TokenStream& tokens = marked.tokens;

  explicit Lexed(std::string text, SpanId first_span = 1) : src(std::move(text)), marked(src, first_span) {
    EXPECT_TRUE(marked.ok) << src << ": " << marked.error.message;
  }

  // The column of a span on line 1, or 0 for the call site and unknown ids.
  std::uint32_t col(SpanId id) const {
    if (id == kCallSite || id >= marked.positions.size()) return 0;
    return marked.positions[id].col;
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
