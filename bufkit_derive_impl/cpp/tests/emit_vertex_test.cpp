// The `VertexLayout` derive: the `#[vertex(...)]` grammar as a table of inputs with the locations they give or
// the first error and the token it is at, and the emitted items at the field types.
#include <gtest/gtest.h>

#include <string>

#include "emit_test_support.h"
#include "syntax/literal.h"

namespace bk {
namespace {

using testing_support::expand;

// The `u32` literals of the emitted locations, in order.
std::string locations(const testing_support::Expansion& e) {
  std::string out;
  for (const Token& t : e.out.tokens)
    if (t.is_literal() && t.text().size() > 3 && t.text().substr(t.text().size() - 3) == "u32")
      out += (out.empty() ? "" : " ") + std::string(t.text().substr(0, t.text().size() - 3));
  return out;
}

TEST(VertexAttributes, GiveLocationsOrTheirErrorAtTheToken) {
  const struct {
    const char* src;
    const char* locations;  // the emitted locations, or ""
    const char* message;    // the first error, or null
    const char* at;         // the token it is at
  } cases[] = {
      {"struct S { a: f32, b: f32 }", "0 1", nullptr, nullptr},
      {"#[vertex(location(3))] struct S { a: f32, b: f32 }", "3 4", nullptr, nullptr},
      {"#[vertex(instance, location(0x10),)] struct S { a: f32 }", "16", nullptr, nullptr},
      {"struct S { a: f32, #[vertex(location(7))] b: f32, c: f32 }", "0 7 8", nullptr, nullptr},
      {"struct S { #[vertex(location(2))] a: f32, #[vertex(location(0))] b: f32, c: f32 }", "2 0 1", nullptr, nullptr},
      {"#[r#vertex(location(1))] #[doc = \"x\"] struct S { #[vertex()] a: f32 }", "1", nullptr, nullptr},
      {"#[vertex(crate = \"::bufkit\")] struct S { a: f32 }", "0", nullptr, nullptr},
      {"struct S { a: f32, #[vertex(location(0))] b: f32 }", "", "location 0 is taken by field `a`", "0"},
      {"struct S { #[vertex(location(1))] a: f32, #[vertex(location(0))] b: f32, c: f32 }", "",
       "location 1 is taken by field `a`", "c"},
      {"struct S { #[vertex(location(4294967295))] a: f32, b: f32 }", "",
       "the location after 4294967295 is past the largest `u32`", "b"},
      {"#[vertex(location(1), location(2))] struct S { a: f32 }", "", "duplicate `location(X)` attribute", "2"},
      {"#[vertex(instance)] #[vertex(instance)] struct S { a: f32 }", "", "duplicate `instance` attribute", "instance"},
      {"struct S { #[vertex(location(1))] #[vertex(location(2))] a: f32 }", "", "duplicate `location(X)` attribute",
       "2"},
      {"struct S { #[vertex(instance)] a: f32 }", "", "`instance` belongs on the struct", "instance"},
      {"struct S { #[vertex(crate = \"x\")] a: f32 }", "", "`crate` belongs on the struct", "crate"},
      {"struct S { #[vertex(location(\"1\"))] a: f32 }", "", "expected u32 literal", "\"1\""},
      {"struct S { #[vertex(location(-1))] a: f32 }", "", "expected u32 literal", "-"},
      {"struct S { #[vertex(location(1, 2))] a: f32 }", "", "unexpected token, expected `)`", ","},
      {"struct S { #[vertex(location)] a: f32 }", "", "expected attribute arguments in parentheses: `location(...)`",
       "location"},
      {"struct S { #[vertex(location(1),, instance)] a: f32 }", "", "expected `location`, `instance` or `crate`", ","},
      {"struct S { #[vertex(step = 1)] a: f32 }", "",
       "unknown vertex attribute, expected `location`, `instance` or `crate`", "step"},
      {"struct S { #[vertex(location(1) instance)] a: f32 }", "", "expected `,`", "instance"},
      {"struct S { #[vertex] a: f32 }", "", "expected attribute arguments in parentheses: #[vertex(...)]", "vertex"},
      {"struct S { #[vertex = \"x\"] a: f32 }", "", "expected parentheses: #[vertex(...)]", "="},
      {"#[vertex(crate = \"a b\")] struct S { a: f32 }", "", "expected a path to the bufkit crate", "\"a b\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.src);
    auto e = expand(c.src, DeriveKind::VertexLayout);
    if (c.message == nullptr) {
      EXPECT_EQ(e->text().find("compile_error"), std::string::npos) << e->text();
      EXPECT_EQ(locations(*e), c.locations) << e->text();
      continue;
    }
    ASSERT_GE(e->out.tokens.size(), 9u) << e->text();
    std::string message;
    ASSERT_TRUE(unescape_string(e->out.tokens[8].text(), message)) << e->text();
    EXPECT_EQ(message.substr(0, std::string(c.message).size()), c.message) << e->text();
    // The last matching input token: a repeated item's second occurrence is the one reported.
    SpanId want = kCallSite;
    for (const Token& t : e->item.tokens)
      if (testing_support::Expansion::text_of(t) == c.at) want = t.span;
    EXPECT_EQ(e->out.tokens[0].span, want) << e->text();
  }
}

// A field's format is asked at its type, where a type without one is reported, and its write too.
TEST(VertexAttributes, FormatsAndWritesAreAtTheFieldTypes) {
  auto e = expand("struct S { a: f32, b: [u8; 4] }", DeriveKind::VertexLayout);
  const auto formats = e->find({"vertex_format"});
  ASSERT_EQ(formats.size(), 2u) << e->text();
  EXPECT_EQ(e->out.tokens[formats[0]].span, e->input_span("f32"));
  EXPECT_EQ(e->out.tokens[formats[1]].span, e->input_span("["));
  const auto writes = e->find({"write_attribute"});
  ASSERT_EQ(writes.size(), 2u) << e->text();
  EXPECT_EQ(e->out.tokens[writes[1]].span, e->input_span("["));
}

// `write_vertex` borrows the vertex for a lifetime of the derive's own, which a struct declaring one of the
// same name does not capture: the method's takes the next free name.
TEST(VertexAttributes, TheWriterBorrowsUnderAFreeLifetime) {
  const struct {
    const char* src;
    const char* lifetime;
  } cases[] = {
      {"struct S<'a> { a: &'a f32 }", "'__"},
      {"struct S<'__> { a: &'__ f32 }", "'__vertex"},
      {"struct S<'__, '__vertex> { a: &'__ f32, b: &'__vertex u32 }", "'__vertex1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.src);
    auto e = expand(c.src, DeriveKind::VertexLayout);
    const std::string l = c.lifetime;
    const std::string want = "fn write_vertex < " + l + " > ( & " + l + " self , out : & mut impl";
    EXPECT_NE(e->text().find(want), std::string::npos) << e->text();
    EXPECT_NE(e->text().find("VertexOut < " + l + " >"), std::string::npos) << e->text();
  }
}

}  // namespace
}  // namespace bk
