// The attribute check items and the uniform check elements: where their errors appear, and where a check of
// a field whose type names the struct's parameters runs.
#include <gtest/gtest.h>

#include "tests/emit_test_support.h"

namespace bk {
namespace {

using testing_support::expand;
using testing_support::Expansion;

// The template's tokens of a check item, all at the attribute value's span: everything but the copied type,
// `$private` (the root path and `:: private` at the call site), the value literal (call site) and the
// item's own local (mixed site).
void expect_item_at(const Expansion& e, std::size_t start, SpanId attr, std::string_view literal,
                    std::string_view local) {
  const Token* t = &e.out.tokens[start];
  const Token* brace = t + 6;  // `const _ : ( ) = {`
  ASSERT_TRUE(brace->is_group(Delimiter::Brace));
  const Token* end = brace->after() + 1;
  ASSERT_TRUE((end - 1)->is_punct(';'));
  int at_attr = 0;
  for (; t != end; ++t) {
    const std::string_view text = Expansion::text_of(*t);
    if (t->source != 0) continue;  // the copied type and the root path
    if (t->is_ident("private") || ((t + 1)->is_ident("private") || (t + 2)->is_ident("private"))) {
      EXPECT_EQ(t->span, kCallSite) << text;
    } else if (text == literal) {
      EXPECT_EQ(t->span, kCallSite) << text;
    } else if (text == local && !(t - 1)->is_punct('.')) {
      EXPECT_EQ(t->span, kMixedSite) << text;
    } else {
      EXPECT_EQ(t->span, attr) << "token `" << text << "`";
      ++at_attr;
    }
  }
  EXPECT_GT(at_attr, 40);
}

TEST(AttributeCheckItems, CarryTheAttributeValuesSpan) {
  auto e = expand("struct S { #[shader(size(8))] a: u32, #[shader(align(16))] b: [f32; 2] }");
  const auto items = e->find({"const", "_", ":", "(", ")", "=", "{"});
  ASSERT_EQ(items.size(), 2u);
  // The align check of `b` comes first, then the size check of `a`.
  EXPECT_EQ(e->find({"alignment", "<", "=", "16u64"}).size(), 1u);
  EXPECT_LT(e->find({"alignment", "<", "=", "16u64"})[0], items[1]);
  expect_item_at(*e, items[0], e->input_span("16"), "16u64", "alignment");
  expect_item_at(*e, items[1], e->input_span("8"), "8u64", "size");
}

TEST(AttributeCheckItems, DeclareOnlyTheStructsLifetimes) {
  struct Case {
    const char* src;
    const char* head;
  };
  const Case cases[] = {
      {"struct S<'a, 'b: 'a, T, const N: usize> { #[shader(align(8))] a: Ref<'a, u32>, b: [T; N] }",
       "const fn check < 'a , 'b : 'a > ( )"},
      {"struct S<T> { #[shader(size(8))] a: u32, b: T }", "const fn check ( )"},
      {"struct S { #[shader(align(8))] a: u32 }", "const fn check ( )"},
  };
  for (const Case& c : cases) {
    auto e = expand(c.src);
    EXPECT_NE(e->text().find(c.head), std::string::npos) << e->text();
  }
}

// A standalone item cannot name `T` or `N`: the check of such a field runs first thing in `METADATA`, where
// the implementation's generics are in scope; every other field keeps its standalone item.
TEST(AttributeCheckItems, OfFieldsNamingTheStructsParametersRunInMetadata) {
  auto e = expand(
      "struct S<T, const N: usize> { #[shader(align(16))] a: T, #[shader(size(32))] b: [u32; N], "
      "#[shader(align(8), size(8))] c: u32, #[shader(size(64))] d: Wrap<r#T> }");
  const std::string text = e->text();
  const std::string p = ":: bufkit :: private";
  const auto check = [&](const std::string& trait, const std::string& local, const std::string& value,
                         const std::string& message, const std::string& ty) {
    const std::string read = trait == "ShaderType" ? "> :: METADATA . alignment ( ) . get ( )"
                                                   : "> :: SHADER_SIZE . get ( )";
    return "{ # [ track_caller ] const fn check < T : ? :: core :: marker :: Sized + " + p + " :: " + trait +
           " > ( ) { let " + local + " = < T as " + p + " :: " + trait + " " + read + " ; " + p +
           " :: concat_assert ! ( " + local + " <= " + value + " , " + message + " ) } check :: < " + ty +
           " > ( ) ; } ";
  };
  const std::string metadata_start =
      "const METADATA : " + p + " :: Metadata < Self :: ExtraMetadata > = { " +
      check("ShaderType", "alignment", "16u64",
            "\"shader(align) attribute value must be at least \" , alignment , \" (field's type alignment)\"", "T") +
      check("ShaderSize", "size", "32u64", "\"size attribute value must be at least \" , size , \" (field's type size)\"",
            "[ u32 ; N ]") +
      check("ShaderSize", "size", "64u64", "\"size attribute value must be at least \" , size , \" (field's type size)\"",
            "Wrap < r#T >") +
      "let struct_alignment =";
  EXPECT_NE(text.find(metadata_start), std::string::npos) << text;
  // Only `c` has standalone items: its align check, then its size check.
  const auto items = e->find({"const", "_", ":", "(", ")", "=", "{"});
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(e->find({"alignment", "<", "=", "8u64"}).size(), 1u);
  EXPECT_EQ(e->find({"size", "<", "=", "8u64"}).size(), 1u);
  // The statements carry their attribute values' spans too, the call that reports a failure included.
  const auto call = e->find({"check", ":", ":", "<", "T", ">", "(", ")", ";"});
  ASSERT_EQ(call.size(), 1u);
  for (std::size_t k : {0, 1, 3, 5, 6, 7, 8}) EXPECT_EQ(e->out.tokens[call[0] + k].span, e->input_span("16"));
}

TEST(UniformCheckElement, PointsAtTheFieldsTypeAndIdentifier) {
  auto e = expand("struct S { a: u32, b: [f32; 2] }");
  const SpanId b_ident = e->input_span("b");
  const SpanId b_type = e->input_span("[");

  // Nested check of `b`: at its type; the comma after it at the call site.
  const auto nested = e->find({">", ":", ":", "UNIFORM_COMPAT_ASSERT", "(", ")", ","});
  ASSERT_EQ(nested.size(), 2u);
  EXPECT_EQ(e->out.tokens[nested[1] + 3].span, b_type);
  EXPECT_EQ(e->out.tokens[nested[1] + 6].span, kCallSite);

  // Offset check of `b`: its tokens at the identifier, the index literal at the call site.
  const auto offset = e->find({"offset", "(", "1usize", ")", ";"});
  ASSERT_EQ(offset.size(), 2u);  // the offset check and the gap check
  for (std::size_t k : offset) {
    EXPECT_EQ(e->out.tokens[k].span, b_ident);
    EXPECT_EQ(e->out.tokens[k + 2].span, kCallSite);
    EXPECT_EQ(e->out.tokens[k + 4].span, b_ident);
  }
  // Gap check of `b`: `1usize - 1`, the `1` at the identifier.
  const auto prev = e->find({"(", "1usize", "-", "1", ")"});
  ASSERT_EQ(prev.size(), 1u);
  EXPECT_EQ(e->out.tokens[prev[0] + 1].span, kCallSite);
  EXPECT_EQ(e->out.tokens[prev[0] + 2].span, b_ident);
  EXPECT_EQ(e->out.tokens[prev[0] + 3].span, b_ident);
  EXPECT_EQ(e->out.tokens[prev[0] + 3].lit_kind(), LitKind::Integer);

  // The first field's gap check is `( )` at the call site.
  const auto unit = e->find({",", "(", ")", ",", "<", "[", "f32"});
  ASSERT_EQ(unit.size(), 1u);
  EXPECT_EQ(e->out.tokens[unit[0] + 1].span, kCallSite);
  EXPECT_EQ(e->out.tokens[unit[0] + 2].span, kCallSite);
}

// A raw identifier is named as written.
TEST(UniformCheckElement, NamesARawFieldAsWritten) {
  auto e = expand("struct S { r#type: u32, b: u32 }");
  const std::string text = e->text();
  EXPECT_NE(text.find("\"offset of field '\" , \"r#type\" ,"), std::string::npos) << text;
  EXPECT_NE(text.find("\"offset between fields '\" , \"r#type\" , \"' and '\" , \"b\" ,"), std::string::npos);
}

}  // namespace
}  // namespace bk
