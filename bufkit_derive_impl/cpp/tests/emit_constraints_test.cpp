// The constraint items point the compiler's unsatisfied-bound errors at the field's type.
#include <gtest/gtest.h>

#include "tests/emit_test_support.h"

namespace bk {
namespace {

using testing_support::expand;

// Every token of a full-form item is the template's, at the type's span, except the bound (the call site and
// the root path), the `::` before `core` and the copied type.
TEST(ConstraintItem, CarriesTheFieldTypesSpan) {
  auto e = expand("struct S { a: u32, b: [f32; 4] }");
  const auto starts = e->find({"const", "_", ":", "fn"});
  ASSERT_EQ(starts.size(), 2u);
  const SpanId type_span[] = {e->input_span("u32"), e->input_span("[")};
  for (std::size_t f = 0; f < 2; ++f) {
    const Token* t = &e->out.tokens[starts[f]];
    // `const _ : fn ( ) = || { ... } ;`
    const Token* brace = t + 9;
    ASSERT_TRUE(brace->is_group(Delimiter::Brace));
    const Token* end = brace->after() + 1;
    ASSERT_TRUE((end - 1)->is_punct(';'));
    bool in_bound = false;
    int checked = 0;
    for (; t != end; ++t) {
      if (t->source != 0) continue;  // the copied type and the root path
      if (t->is_ident("Sized")) {
        EXPECT_EQ(t->span, type_span[f]);
        EXPECT_TRUE((t + 1)->is_punct('+'));
        EXPECT_EQ((t + 1)->span, type_span[f]);
        ++t;
        in_bound = true;
        continue;
      }
      if (in_bound && t->is_punct('>')) in_bound = false;
      // The `::` of `::core` is at the derive's own span, which resolves it in the derive's edition.
      if (t->is_punct(':') && ((t + 1)->is_ident("core") || ((t + 1)->is_punct(':') && (t + 2)->is_ident("core")))) {
        EXPECT_EQ(t->span, kMixedSite);
        continue;
      }
      EXPECT_EQ(t->span, in_bound ? kCallSite : type_span[f])
          << "field " << f << ", token `" << testing_support::Expansion::text_of(*t) << "`";
      ++checked;
    }
    EXPECT_GT(checked, 40);
  }
}

TEST(ConstraintItem, ChoosesTheBoundByPositionAndForm) {
  struct Case {
    const char* src;
    std::vector<const char*> last_bounds;  // the trait after `ShaderType +` in each full item
    std::size_t inert;                     // the number of inert items
  };
  const Case cases[] = {
      {"struct S { a: u32, b: u32, c: u32 }", {"ShaderSize", "ShaderSize", "ShaderSize"}, 0},
      {"struct S { a: u32, b: u32, #[shader(size(runtime))] c: Vec<u32> }",
       {"ShaderSize", "ShaderSize", "RuntimeSizedArray"},
       0},
      {"struct S { #[shader(size(runtime))] c: [u32] }", {"RuntimeSizedArray"}, 0},
      {"struct S<'a> { a: u32, b: u32 }", {}, 2},
      {"struct S<T> { a: T, b: u32, c: u32 }", {}, 3},
      {"struct S<const N: usize> { a: [u32; N] }", {}, 1},
  };
  for (const Case& c : cases) {
    auto e = expand(c.src);
    const auto impls = e->find({"impl"});
    ASSERT_FALSE(impls.empty()) << c.src;
    // The constraint items are all that precedes the first implementation here.
    const auto hits = e->find({"ShaderType", "+", ":", ":", "bufkit", ":", ":", "private", ":", ":"}, 0, impls[0]);
    const auto inert = e->find({"const", "_", ":", "fn", "(", ")", "=", "|", "|", "{", "}", ";"}, 0, impls[0]);
    EXPECT_EQ(inert.size(), c.inert) << c.src;
    if (c.inert) {
      EXPECT_TRUE(hits.empty()) << c.src;
      continue;
    }
    ASSERT_EQ(hits.size(), c.last_bounds.size()) << c.src;
    for (std::size_t i = 0; i < hits.size(); ++i)
      EXPECT_EQ(e->out.tokens[hits[i] + 10].text(), c.last_bounds[i]) << c.src << " field " << i;
  }
}

// Without generic parameters the full form is used, and a where clause of the struct sits between `check`'s
// empty parameter list and its body.
TEST(ConstraintItem, RepeatsTheWhereClauseOfANonGenericStruct) {
  auto e = expand("struct S where u32: Copy { a: u32 }");
  EXPECT_NE(e->text().find("fn check ( ) where u32 : Copy"), std::string::npos) << e->text();
}

}  // namespace
}  // namespace bk
