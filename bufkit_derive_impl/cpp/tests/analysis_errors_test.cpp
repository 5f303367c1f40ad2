/*
 * Checks how collected diagnostics become `compile_error!` invocations in a token stream. An
 * `Errors` value takes diagnostics through `append` and is emptied by `into_compile_error`, which
 * returns false and writes nothing when there is nothing to report. `render_compile_error` is
 * tested on its own for token layout, spans and quoting.
 */
#include <gtest/gtest.h>

#include "analysis/errors.h"
#include "syntax/literal.h"
#include "syntax/printer.h"

namespace bk {
namespace {

TEST(Errors, NothingAppendedRendersNothing) {
  Errors errors;
  Arena arena;
  TokenStream out;
  EXPECT_FALSE(errors.into_compile_error(out, arena));
  EXPECT_TRUE(out.empty());
}

TEST(Errors, EachMessageIsOneInvocationInAppendOrder) {
  Errors errors;
  errors.append(error_at(7, "first"));
  errors.append(Diagnostic{"second", 3, 9});
  Arena arena;
  TokenStream out;
  ASSERT_TRUE(errors.into_compile_error(out, arena));
  EXPECT_EQ(to_canonical(out), ":: core :: compile_error ! { \"first\" } :: core :: compile_error ! { \"second\" }");
  // The accumulator is consumed.
  EXPECT_TRUE(errors.empty());
  TokenStream again;
  EXPECT_FALSE(errors.into_compile_error(again, arena));
}

TEST(Errors, PathCarriesTheStartAndTheBracesTheEnd) {
  Arena arena;
  TokenStream out;
  render_compile_error(Diagnostic{"m", 11, 22}, out, arena);
  // Ten entries: `:` `:` `core` `:` `:` `compile_error` `!` make seven, then the brace group adds
  // its opening entry, the literal and its end entry. The group's extent of 3 leads from index 7
  // to just past index 9.
  ASSERT_EQ(out.size(), 10u);
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(out.tokens[i].span, 11u) << i;
  for (std::size_t i = 7; i < 10; ++i) EXPECT_EQ(out.tokens[i].span, 22u) << i;
  EXPECT_TRUE(out.tokens[7].is_group(Delimiter::Brace));
  EXPECT_EQ(out.tokens[7].extent, 3u);
  EXPECT_EQ(out.tokens[8].lit_kind(), LitKind::Str);
  EXPECT_TRUE(out.tokens[9].is_end());
  // New tokens, not copies of input tokens.
  for (const Token& t : out.tokens) EXPECT_EQ(t.source, 0u);
}

TEST(Errors, MessageTextIsQuotedAsAStringLiteral) {
  const char* message = "a \"quoted\" \\ back`slash`\nline";
  Arena arena;
  TokenStream out;
  render_compile_error(error_at(1, message), out, arena);
  ASSERT_EQ(out.size(), 10u);
  std::string quoted;
  append_string_literal(quoted, message, StringEscapes::Plain);
  EXPECT_EQ(out.tokens[8].text(), quoted);
}

}  // namespace
}  // namespace bk
