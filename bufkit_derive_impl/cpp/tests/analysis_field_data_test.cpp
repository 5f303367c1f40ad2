#include <gtest/gtest.h>

#include <string>

#include "analysis/field_data.h"
#include "analysis/record_builder.h"
#include "analysis_fixture.h"
#include "syntax/printer.h"

namespace bk {
namespace {

using testing::Lexed;
using testing::Parsed;

struct Terms {
  std::string alignment, size, min_size, extra_padding;
};

// The four terms of the struct's first field, with `$private` spelled `:: bufkit :: private`.
Terms terms_of(const char* text) {
  Parsed p(text);
  Terms t;
  if (!p.ok) return t;
  Errors errors;
  bool has_rts = false;
  FieldData f = build_field_data(0, p.input.fields[0], errors, has_rts, p.input.fields.size() - 1);
  EXPECT_TRUE(errors.empty());
  Lexed priv(":: bufkit :: private");
  Arena arena;
  TokenStream a, s, m, e;
  f.alignment(priv.tokens, arena, a);
  f.size(priv.tokens, arena, s);
  f.min_size(priv.tokens, arena, m);
  const bool has_extra = f.extra_padding(priv.tokens, arena, e);
  EXPECT_EQ(has_extra, !e.empty());
  return {to_canonical(a), to_canonical(s), to_canonical(m), has_extra ? to_canonical(e) : "(none)"};
}

TEST(FieldDataTerms, AttributeValuesOrTheTypesMetadata) {
  struct Case {
    const char* text;
    Terms want;
  };
  const std::string ty_align = "< [ f32 ; 4 ] as :: bufkit :: private :: ShaderType > :: METADATA . alignment ( )";
  const std::string ty_size = "< [ f32 ; 4 ] as :: bufkit :: private :: ShaderSize > :: SHADER_SIZE . get ( )";
  const std::string ty_min =
      "< [ f32 ; 4 ] as :: bufkit :: private :: ShaderType > :: METADATA . min_size ( ) . get ( )";
  const Case cases[] = {
      {"struct S { a: [f32; 4] }", {ty_align, ty_size, ty_min, "(none)"}},
      {"struct S { #[shader(align(16))] a: [f32; 4] }",
       {":: bufkit :: private :: AlignmentValue :: new ( 16u64 )", ty_size, ty_min, "(none)"}},
      {"struct S { #[shader(size(24))] a: [f32; 4] }",
       {ty_align, "24u64", "24u64", "24u64 . saturating_sub ( " + ty_size + " )"}},
      {"struct S { #[shader(size(0), align(0x8000_0000))] a: [f32; 4] }",
       {":: bufkit :: private :: AlignmentValue :: new ( 2147483648u64 )", "0u64", "0u64",
        "0u64 . saturating_sub ( " + ty_size + " )"}},
      {"struct S { #[shader(size(0xFFFF_FFFF))] a: [f32; 4] }",
       {ty_align, "4294967295u64", "4294967295u64", "4294967295u64 . saturating_sub ( " + ty_size + " )"}},
      // A runtime-sized last field keeps the type-based forms.
      {"struct S { #[shader(size(runtime))] a: [f32; 4] }", {ty_align, ty_size, ty_min, "(none)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Terms got = terms_of(c.text);
    EXPECT_EQ(got.alignment, c.want.alignment);
    EXPECT_EQ(got.size, c.want.size);
    EXPECT_EQ(got.min_size, c.want.min_size);
    EXPECT_EQ(got.extra_padding, c.want.extra_padding);
  }
}

TEST(FieldDataTerms, TheTypeKeepsItsSpansAndEverythingElseIsTheCallSite) {
  Parsed p("struct S { #[shader(size(8))] a: Vec<u8> }");
  ASSERT_TRUE(p.ok);
  Errors errors;
  bool has_rts = false;
  FieldData f = build_field_data(0, p.input.fields[0], errors, has_rts, 0);
  ASSERT_TRUE(f.size_attr);
  Lexed priv(":: bufkit :: private", 1000);  // span ids apart from the struct's
  Arena arena;
  TokenStream out;
  ASSERT_TRUE(f.extra_padding(priv.tokens, arena, out));
  const TokenSlice ty = f.ty();
  std::size_t copied = 0;
  for (const Token& t : out.tokens) {
    bool from_type = false;
    for (const Token* u = ty.begin; u != ty.end; ++u) from_type |= t.span == u->span && t.text() == u->text();
    if (from_type) {
      ++copied;
    } else {
      // `$private` brings its own spans; the template's tokens and the value are the call site's.
      const bool from_priv = t.span >= 1000;
      EXPECT_TRUE(from_priv || t.span == kCallSite) << t.text();
    }
  }
  EXPECT_EQ(copied, ty.size());
  // The attribute's argument span is for the checks, not for the terms.
  EXPECT_EQ(out.tokens[0].span, kCallSite);
  EXPECT_EQ(out.tokens[0].text(), "8u64");
}

// The terms that read the type's layout lie over the type, first token to last: the runtime library reports a
// type without a layout (an empty array) where it is read, and that is then the field.
TEST(FieldDataTerms, ThatReadTheTypesLayoutLieOverTheType) {
  Parsed p("struct S { a: [u32; 0] }");
  ASSERT_TRUE(p.ok);
  Errors errors;
  bool has_rts = false;
  FieldData f = build_field_data(0, p.input.fields[0], errors, has_rts, 0);
  Lexed priv(":: bufkit :: private", 1000);
  Arena arena;
  const TokenSlice ty = f.ty();
  TokenStream a, m;
  f.alignment(priv.tokens, arena, a);
  f.min_size(priv.tokens, arena, m);
  for (const TokenStream* term : {&a, &m}) {
    ASSERT_FALSE(term->empty());
    EXPECT_EQ(term->tokens.front().span, ty.first_span()) << to_canonical(*term);
    EXPECT_EQ(term->tokens.back().span, ty.last_span()) << to_canonical(*term);
    for (const Token& t : term->tokens) EXPECT_NE(t.span, kCallSite) << t.text();
  }
}

}  // namespace
}  // namespace bk
