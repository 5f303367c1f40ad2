// The implementations' per-field bounds lie wholly in the user's source, at the field, so that the compiler
// reports a field type lacking a trait there (with a token of the derive's own in a predicate, it would report
// it at the derive).
#include <gtest/gtest.h>

#include "tests/emit_test_support.h"

namespace bk {
namespace {

using testing_support::expand;
using testing_support::Expansion;

// One field that is not last (`a`), the last (`b`, a type of several tokens, whose last one is `]`).
constexpr const char* kStruct = "struct S { a: bool, b: [f32; 4] }";

TEST(FieldBounds, OfTheShaderTypeImplementationLieAtTheField) {
  auto e = expand(kStruct);
  const SpanId a_ty = e->input_span("bool");
  const SpanId a_name = e->input_span("a");
  const SpanId b_end = e->input_span("]");
  // `bool : :: bufkit :: private :: ShaderType + :: bufkit :: private :: ShaderSize ,`: the `ShaderType`
  // path starts at the field's name, so that its error covers the whole field and is not folded into the
  // `ShaderSize` one; every other token is at the type.
  const auto a = e->find({"bool", ":", ":", ":", "bufkit"});
  ASSERT_EQ(a.size(), 5u) << e->text();  // the `ShaderType` implementation first, then the four others
  const Token* t = &e->out.tokens[a[0]];
  EXPECT_EQ(t[1].span, a_ty);    // `:`
  EXPECT_EQ(t[2].span, a_name);  // the `::` that starts `$private :: ShaderType`
  std::size_t j = 3;
  for (; !t[j].is_punct(','); ++j) {
    EXPECT_EQ(t[j].source, 0u);
    EXPECT_EQ(t[j].span, a_ty) << "token " << j << " `" << Expansion::text_of(t[j]) << "`";
  }
  EXPECT_EQ(t[j].span, a_ty);
  // The last field's bound, `ShaderType` alone, lies at its type's last token.
  const auto b = e->find({"]", ":", ":", ":", "bufkit", ":", ":", "private", ":", ":", "ShaderType", ","});
  ASSERT_EQ(b.size(), 1u);
  for (std::size_t j = 1; j < 12; ++j) EXPECT_EQ(e->out.tokens[b[0] + j].span, b_end) << "token " << j;
}

TEST(FieldBounds, OfTheOtherImplementationsLieAtTheFieldsType) {
  auto e = expand(kStruct);
  const SpanId a_ty = e->input_span("bool");
  const SpanId b_end = e->input_span("]");
  // `for < '__ > $ty : $private :: WriteInto ,` and the others: everything but the type at the type, and
  // the lifetime `'__`, which the derive declares, at the mixed site: at the user's span, a crate denying
  // `unused_lifetimes` would be told of it at every field.
  for (const char* trait : {"WriteInto", "ReadFrom", "CreateFrom"}) {
    const auto hits = e->find({"for", "<", "'", "__", ">"});
    ASSERT_EQ(hits.size(), 6u);
    std::size_t found = 0;
    for (std::size_t k : hits) {
      const Token* t = &e->out.tokens[k];
      const Token* comma = t;
      while (!comma->is_punct(',')) ++comma;
      if (!(comma - 1)->is_ident(trait)) continue;
      ++found;
      const SpanId want = t[5].is_ident("bool") ? a_ty : b_end;
      for (; t != comma + 1; ++t) {
        if (t->source == 0) {
          const bool lifetime = t->is_ident("__") || (t->is_punct('\'') && t[1].is_ident("__"));
          EXPECT_EQ(t->span, lifetime ? kMixedSite : want) << trait << " `" << Expansion::text_of(*t) << "`";
        }
      }
    }
    EXPECT_EQ(found, 2u) << trait;
  }
  // `$ty : $private :: ShaderSize ,` of the `ShaderSize` implementation.
  const auto size = e->find({"]", ":", ":", ":", "bufkit", ":", ":", "private", ":", ":", "ShaderSize", ","});
  ASSERT_EQ(size.size(), 1u);
  for (std::size_t j = 1; j < 12; ++j) EXPECT_EQ(e->out.tokens[size[0] + j].span, b_end) << "token " << j;
}

TEST(FieldBounds, OfARuntimeSizedArrayLieAtTheLastFieldsType) {
  auto e = expand("struct S { a: u32, #[shader(size(runtime))] b: Vec<u32> }");
  const SpanId b_end = e->input_span(">");
  const auto hits = e->find({">", ":", ":", ":", "bufkit", ":", ":", "private", ":", ":", "CalculateSizeFor", ","});
  ASSERT_EQ(hits.size(), 1u) << e->text();
  for (std::size_t j = 1; j < 12; ++j) EXPECT_EQ(e->out.tokens[hits[0] + j].span, b_end) << "token " << j;
  // The statement that records the array's length calls `RuntimeSizedArray::len` there too, path and all.
  const auto len = e->find({":", ":", "bufkit", ":", ":", "private", ":", ":", "RuntimeSizedArray", ":", ":", "len"});
  ASSERT_EQ(len.size(), 1u);
  for (std::size_t j = 0; j < 12; ++j) EXPECT_EQ(e->out.tokens[len[0] + j].span, b_end) << "token " << j;
}

}  // namespace
}  // namespace bk
