#include <gtest/gtest.h>

#include <string>

#include "marked_source.h"
#include "syntax/arena.h"
#include "syntax/generics.h"
#include "syntax/lexer.h"
#include "syntax/parser.h"
#include "syntax/printer.h"

namespace bk {
namespace {

struct Input {
  explicit Input(const std::string& src) : text(src) {
    LexError lex_err;
    lexed = lex(text, tokens, nullptr, &lex_err, 1, &arena);
    if (lexed) parsed = parse_derive_input(tokens.cursor(), input, err);
  }
  std::string text;
  Arena arena;
  TokenStream tokens;
  DeriveInput input;
  Diagnostic err;
  bool lexed = false, parsed = false;
};

TEST(Generics, SplitForImpl) {
  struct Case {
    const char* src;
    const char* impl_generics;
    const char* ty_generics;
    const char* where_clause;
    const char* where_predicates;
    const char* lifetimes;
  };
  const Case cases[] = {
      {"struct S;", "", "", "", "", ""},
      {"struct S<> { a: u8 }", "", "", "", "", ""},
      {"struct S<'a, T, const N: usize> { a: &'a [T; N] }", "< 'a , T , const N : usize >", "< 'a , T , N >", "", "",
       "< 'a >"},
      {"struct S<T> { t: T }", "< T >", "< T >", "", "", ""},
      // Defaults dropped, bounds kept, `?Sized` and binders kept.
      {"struct S<'a: 'b, 'b, T: Copy + 'a = u8, U: ?Sized + for<'x> Fn(&'x u8) = dyn Fn(&u8), const N: usize = 3>"
       "(T, &'a U);",
       "< 'a : 'b , 'b , T : Copy + 'a , U : ? Sized + for < 'x > Fn ( & 'x u8 ) , const N : usize >",
       "< 'a , 'b , T , U , N >", "", "", "< 'a : 'b , 'b >"},
      // Parameter attributes are not in scope on an impl, so they are not written there.
      {"struct S<#[helper] 'a, #[helper(x)] T, /** doc */ const N: usize>(&'a [T; N]);", "< 'a , T , const N : usize >",
       "< 'a , T , N >", "", "", "< 'a >"},
      // Empty bound lists and trailing pluses stay as written, and so does the user's spacing: a `:` or `+`
      // that the source followed by `,` or `>` is joint (the compiler sees its own token there anyway).
      {"struct S<'a:, T:, U: Copy +>(T, U, &'a u8);", "< 'a :, T :, U : Copy +>", "< 'a , T , U >", "", "", "< 'a :>"},
      {"struct S<T: Into<Vec<u8>>=Vec<u8>>(T);", "< T : Into < Vec < u8 >>>", "< T >", "", "", ""},
      {"struct S<r#in, 'r#fn>(r#in, &'r#fn u8);", "< r#in , 'r#fn >", "< r#in , 'r#fn >", "", "", "< 'r#fn >"},
      // Lifetimes keep their declaration order wherever they stand.
      {"struct S<T, 'a, const N: usize, 'b: 'a>(T);", "< T , 'a , const N : usize , 'b : 'a >", "< T , 'a , N , 'b >",
       "", "", "< 'a , 'b : 'a >"},
      // Where clauses: as written for the clause, with exactly one trailing comma for the predicates.
      {"struct S<T>(T) where T: Copy;", "< T >", "< T >", "where T : Copy", "T : Copy ,", ""},
      {"struct S<T>(T) where T: Copy,;", "< T >", "< T >", "where T : Copy ,", "T : Copy ,", ""},
      {"struct S<T> where T: Copy, for<'a> &'a T: Tr, { t: T }", "< T >", "< T >",
       "where T : Copy , for < 'a > & 'a T : Tr ,", "T : Copy , for < 'a > & 'a T : Tr ,", ""},
      {"struct S where u8: Copy { a: u8 }", "", "", "where u8 : Copy", "u8 : Copy ,", ""},
      {"struct S<T> where { t: T }", "< T >", "< T >", "", "", ""},
      {"struct S where;", "", "", "", "", ""},
      {"struct S<T>(T) where T: Into<Vec<u8>>;", "< T >", "< T >", "where T : Into < Vec < u8 >>",
       "T : Into < Vec < u8 >>,", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    Input in(c.src);
    ASSERT_TRUE(in.lexed);
    ASSERT_TRUE(in.parsed) << in.err.message;
    SplitGenerics s = split_for_impl(in.input.generics);
    EXPECT_EQ(to_canonical(s.impl_generics), c.impl_generics);
    EXPECT_EQ(to_canonical(s.ty_generics), c.ty_generics);
    EXPECT_EQ(to_canonical(s.where_clause), c.where_clause);
    EXPECT_EQ(to_canonical(s.where_predicates), c.where_predicates);
    EXPECT_EQ(to_canonical(lifetime_impl_generics(in.input.generics)), c.lifetimes);
  }
}

// Nothing is rendered as no tokens at all, not as an empty `< >`.
TEST(Generics, NothingIsNoTokens) {
  for (const char* src : {"struct S;", "struct S<> where;", "struct S<T>(T);"}) {
    SCOPED_TRACE(src);
    Input in(src);
    ASSERT_TRUE(in.parsed) << in.err.message;
    SplitGenerics s = split_for_impl(in.input.generics);
    EXPECT_TRUE(s.where_clause.empty());
    EXPECT_TRUE(s.where_predicates.empty());
    EXPECT_TRUE(lifetime_impl_generics(in.input.generics).empty());
    if (in.input.generics.params.empty()) {
      EXPECT_TRUE(s.impl_generics.empty());
      EXPECT_TRUE(s.ty_generics.empty());
    }
  }
}

// Copied tokens keep every field of the user's token (the exchange turns them back into the compiler's own
// tokens, spans and all); the brackets and commas the split adds are new tokens at the call site.
TEST(Generics, CopiesKeepTheUsersTokensAndNewTokensAreAtTheCallSite) {
  Input in("struct S<'a, #[helper] T: Copy = u8, const N: usize>(T) where T: Clone;");
  ASSERT_TRUE(in.parsed) << in.err.message;
  // Make the input look as the exchange hands it over: every token knows where it came from.
  for (std::size_t i = 0; i < in.tokens.tokens.size(); ++i)
    in.tokens.tokens[i].source = static_cast<std::uint32_t>(i + 1);
  SplitGenerics s = split_for_impl(in.input.generics);
  TokenStream lts = lifetime_impl_generics(in.input.generics);
  for (const TokenStream* out : {&s.impl_generics, &s.ty_generics, &s.where_clause, &s.where_predicates, &lts}) {
    ASSERT_FALSE(out->empty());
    for (const Token& t : out->tokens) {
      if (t.source == 0) {
        EXPECT_TRUE(t.is_punct('<') || t.is_punct('>') || t.is_punct(',')) << t.text();
        EXPECT_EQ(t.span, kCallSite);
        continue;
      }
      const Token& orig = in.tokens.tokens[t.source - 1];
      EXPECT_EQ(t.span, orig.span);
      EXPECT_EQ(t.text(), orig.text());
      EXPECT_EQ(t.kind, orig.kind);
      EXPECT_EQ(t.sub, orig.sub);
    }
  }
  // The where predicates end in a comma of ours, since the user wrote none.
  EXPECT_EQ(s.where_predicates.tokens.back().source, 0u);
}

// Invisible groups in the generics (a `$lt:lifetime`, a `$t:ty` default) are copied whole, never opened.
TEST(Generics, InvisibleGroupsAreCopiedWhole) {
  testing::MarkedSource src("struct S<«'x», T = «u8»>(T);");
  ASSERT_TRUE(src.ok) << src.error.message;
  TokenStream& in = src.tokens;
  DeriveInput di;
  Diagnostic err;
  ASSERT_TRUE(parse_derive_input(in.cursor(), di, err)) << err.message;
  SplitGenerics s = split_for_impl(di.generics);
  EXPECT_EQ(to_canonical(s.impl_generics), "< 'x , T >");
  EXPECT_EQ(to_canonical(s.ty_generics), "< 'x , T >");
  ASSERT_GE(s.ty_generics.tokens.size(), 2u);
  EXPECT_TRUE(s.ty_generics.tokens[1].is_group(Delimiter::None));
  TokenStream lts = lifetime_impl_generics(di.generics);
  EXPECT_EQ(to_canonical(lts), "< 'x >");
  EXPECT_TRUE(lts.tokens[1].is_group(Delimiter::None));
}

TEST(Generics, ThousandParameters) {
  std::string src = "struct S<";
  std::string impl = "<", ty = "<", lts = "<";
  for (int i = 0; i < 500; ++i) {
    std::string n = std::to_string(i);
    src += "'l" + n + ": 'static, T" + n + ": Copy = u8, ";
    impl += std::string(i ? " ," : "") + " 'l" + n + " : 'static , T" + n + " : Copy";
    ty += std::string(i ? " ," : "") + " 'l" + n + " , T" + n;
    lts += std::string(i ? " ," : "") + " 'l" + n + " : 'static";
  }
  src += ">(u8);";
  impl += " >";
  ty += " >";
  lts += " >";
  Input in(src);
  ASSERT_TRUE(in.parsed) << in.err.message;
  ASSERT_EQ(in.input.generics.params.size(), 1000u);
  SplitGenerics s = split_for_impl(in.input.generics);
  EXPECT_EQ(to_canonical(s.impl_generics), impl);
  EXPECT_EQ(to_canonical(s.ty_generics), ty);
  EXPECT_EQ(to_canonical(lifetime_impl_generics(in.input.generics)), lts);
}

}  // namespace
}  // namespace bk
