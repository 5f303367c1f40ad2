// The `WgslStruct` derive: which names WGSL takes, the errors at the names it does not, and the spans of the
// emitted members.
#include <gtest/gtest.h>

#include <string>

#include "emit/wgsl.h"
#include "emit_test_support.h"
#include "syntax/literal.h"

namespace bk {
namespace {

using testing_support::expand;

TEST(WgslNames, TheWordListsAreSortedForTheirLookup) { EXPECT_TRUE(wgsl_word_lists_sorted()); }

TEST(WgslNames, AreClassifiedByWgslsRules) {
  const struct {
    const char* name;
    WgslName want;
  } cases[] = {
      {"position", WgslName::Valid},    {"_x", WgslName::Valid},       {"x__y", WgslName::Valid},
      {"vec3", WgslName::Valid},        {"f32", WgslName::Valid},      {"Loop", WgslName::Valid},
      {"alias", WgslName::Keyword},     {"while", WgslName::Keyword},  {"const_assert", WgslName::Keyword},
      {"loop", WgslName::Keyword},      {"type", WgslName::Reserved},  {"NULL", WgslName::Reserved},
      {"Self", WgslName::Reserved},     {"yield", WgslName::Reserved}, {"active", WgslName::Reserved},
      {"abstract", WgslName::Reserved}, {"__x", WgslName::Invalid},    {"_", WgslName::Invalid},
      {"__", WgslName::Invalid},
  };
  for (const auto& c : cases) EXPECT_EQ(classify_wgsl_name(c.name), c.want) << c.name;
}

std::string error(const std::string& message) { return ":: core :: compile_error ! { \"" + message + "\" }"; }

// Every name the shader cannot take is reported, the struct's first, each at the name itself; nothing
// else is emitted.
TEST(WgslNames, AreErrorsAtTheNames) {
  auto e = expand("struct r#type { r#loop: u32, ok: f32, __x: u32, self_: u32, active: u32 }", DeriveKind::WgslStruct);
  const std::string rename = "; rename it, or give it another name in WGSL with `#[wgsl(name = \\\"...\\\")]`";
  EXPECT_EQ(e->text(),
            error("`type` is a reserved word in WGSL and cannot name a WGSL struct" + rename) + " " +
                error("`loop` is a WGSL keyword and cannot name a member of a WGSL struct" + rename) + " " +
                error("`__x` is not a WGSL identifier (WGSL keeps names starting with `__` to itself) and cannot "
                      "name a member of a WGSL struct" +
                      rename) +
                " " + error("`active` is a reserved word in WGSL and cannot name a member of a WGSL struct" + rename));
  const SpanId at[] = {e->input_span("r#type"), e->input_span("r#loop"), e->input_span("__x"), e->input_span("active")};
  std::size_t k = 0;
  for (SpanId span : at) {
    EXPECT_EQ(e->out.tokens[k].span, span);      // `::` of `:: core :: compile_error`
    EXPECT_EQ(e->out.tokens[k + 9].span, span);  // the closing brace
    k += 10;
  }
}

// `#[wgsl(name = "...")]` gives a struct or a member its WGSL name: the emitted names are those, and a given
// name WGSL does not take, a second name, a malformed attribute or two members of one name are errors at the
// attribute's token.
TEST(WgslNames, AreGivenByTheWgslAttribute) {
  const struct {
    const char* src;
    const char* names;    // the emitted name strings in order, or ""
    const char* message;  // the first error, or null
    const char* at;       // the token it is at
  } cases[] = {
      {"#[wgsl(name = \"Light_\")] struct r#type { #[wgsl(name = \"target_\")] target: u32, b: u32 }",
       "\"Light_\" \"target_\" \"b\"", nullptr, nullptr},
      {"struct S { #[wgsl(name = r\"b\")] #[doc = \"x\"] a: u32 }", "\"S\" \"b\"", nullptr, nullptr},
      {"struct S { #[r#wgsl(name = \"b\",)] a: u32 }", "\"S\" \"b\"", nullptr, nullptr},
      {"struct S { #[wgsl(name = \"loop\")] a: u32 }", "",
       "`loop` is a WGSL keyword and cannot name a member of a WGSL struct; choose another name", "\"loop\""},
      {"struct S { #[wgsl(name = \"a b\")] a: u32 }", "",
       "`a b` is not a WGSL identifier and cannot name a member of a WGSL struct; choose another name", "\"a b\""},
      {"struct S { #[wgsl(name = \"\")] a: u32 }", "",
       "`` is not a WGSL identifier and cannot name a member of a WGSL struct; choose another name", "\"\""},
      {"struct S { #[wgsl(name = \"__b\")] a: u32 }", "",
       "`__b` is not a WGSL identifier (WGSL keeps names starting with `__` to itself) and cannot name a member of "
       "a WGSL struct; choose another name",
       "\"__b\""},
      {"struct S { a: u32, #[wgsl(name = \"a\")] b: u32 }", "",
       "`a` already names a member of this WGSL struct; give this one another name", "\"a\""},
      {"struct S { #[wgsl(name = \"x\", name = \"y\")] a: u32 }", "", "duplicate `name` attribute", "\"y\""},
      {"struct S { #[wgsl(rename = \"x\")] a: u32 }", "", "unknown wgsl attribute, expected `name = \"...\"`",
       "rename"},
      {"struct S { #[wgsl(name = x)] a: u32 }", "", "expected `name = \"...\"`: the name in WGSL, as a string", "x"},
      {"struct S { #[wgsl(name)] a: u32 }", "", "expected `name = \"...\"`: the name in WGSL, as a string", ")"},
      {"struct S { #[wgsl] a: u32 }", "", "expected attribute arguments in parentheses: #[wgsl(...)]", "wgsl"},
      {"struct S { #[wgsl = \"x\"] a: u32 }", "", "expected parentheses: #[wgsl(...)]", "="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.src);
    auto e = expand(c.src, DeriveKind::WgslStruct);
    if (c.message == nullptr) {
      std::string names;
      for (const Token& t : e->out.tokens)
        if (t.is_literal() && t.lit_kind() == LitKind::Str) names += (names.empty() ? "" : " ") + std::string(t.text());
      EXPECT_EQ(names, c.names) << e->text();
      continue;
    }
    ASSERT_GE(e->out.size(), 10u) << e->text();
    std::string message;
    ASSERT_TRUE(unescape_string(e->out.tokens[8].text(), message)) << e->text();
    EXPECT_EQ(message, c.message) << e->text();
    EXPECT_EQ(e->out.tokens[0].span, e->input_span(c.at));
  }
  // `VertexLayout`'s input struct is the shader's too, and takes the same names.
  auto vertex = expand("struct S { #[wgsl(name = \"b\")] active: u32 }", DeriveKind::VertexLayout);
  EXPECT_EQ(vertex->text().find("compile_error"), std::string::npos) << vertex->text();
  EXPECT_NE(vertex->text().find("WGSL_MEMBERS : & 'static [ & 'static :: core :: primitive :: str ] = & [ \"b\" ]"),
            std::string::npos)
      << vertex->text();
}

// A struct may not take the name of a type WGSL predeclares (the declarations spell that type by it), given
// by its identifier or by `#[wgsl(name = "...")]`; a member may.
TEST(WgslNames, PredeclaredTypesCannotNameAStruct) {
  const std::string message =
      "` is a type that WGSL predeclares, and a struct of that name would stand for it in "
      "every declaration that spells it";
  for (const char* name : {"f32", "vec4", "array", "atomic", "mat4x4", "texture_2d", "bool"}) {
    auto e = expand(std::string("struct ") + name + " { f32: u32, vec4: f32 }", DeriveKind::WgslStruct);
    EXPECT_EQ(e->text(), error(std::string("`") + name + message +
                               "; rename it, or give it another name in WGSL with `#[wgsl(name = \\\"...\\\")]`"))
        << name;
    EXPECT_EQ(e->out.tokens[0].span, e->input_span(name)) << name;
  }
  auto given = expand("#[wgsl(name = \"u32\")] struct Counts { a: u32 }", DeriveKind::WgslStruct);
  EXPECT_EQ(given->text(), error("`u32" + message + "; choose another name"));
  EXPECT_EQ(given->out.tokens[0].span, given->input_span("\"u32\""));
  for (const char* name : {"vec", "F32", "vec4f", "mat4", "Array"}) {
    auto e = expand(std::string("struct ") + name + " { a: u32 }", DeriveKind::WgslStruct);
    EXPECT_EQ(e->text().find("compile_error"), std::string::npos) << name;
  }
}

TEST(WgslNames, GenericsAreAnErrorAtTheFirstTypeOrConstParameter) {
  auto e = expand("struct S<'a, const N: usize, T> { a: [u32; N] }", DeriveKind::WgslStruct);
  ASSERT_EQ(e->out.size(), 10u) << e->text();
  EXPECT_EQ(e->out.tokens[0].span, e->input_span("N"));
  // Lifetimes alone are no generics to WGSL.
  auto ok = expand("struct S<'a> where 'a: 'a { a: u32 }", DeriveKind::WgslStruct);
  EXPECT_EQ(ok->find({"WGSL_NAME"}).size(), 1u) << ok->text();
}

// The struct's own errors are the `ShaderType` derive's: the compiler shows an error reported twice at the
// same place once.
TEST(WgslStruct, ReportsTheSameInputErrorsAsShaderType) {
  for (const char* src : {"enum E { A }", "struct S { #[shader(align(3))] a: u32, n: ArrayLength }"}) {
    auto wgsl = expand(src, DeriveKind::WgslStruct);
    auto shader = expand(src);
    EXPECT_EQ(wgsl->text(), shader->text()) << src;
  }
}

// A member's tokens carry its field type's span, and an attribute value its attribute's, so that an error
// about either (a type without a WGSL spelling, say) is shown there.
TEST(WgslStruct, MembersAreAtTheirFieldTypes) {
  auto e = expand("struct S { a: u32, #[shader(align(16))] b: Vec3<f32> }", DeriveKind::WgslStruct);
  // `< $private :: WgslMember > :: of`: the call's own tokens, the `<` that starts it among them, lie at the
  // field's type, where a size that no shader takes is reported.
  const auto members = e->find({"WgslMember", ">", ":", ":", "of"});
  ASSERT_EQ(members.size(), 2u) << e->text();
  const char* types[] = {"u32", "Vec3"};
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(e->out.tokens[members[i] + 1].span, e->input_span(types[i]));
    EXPECT_EQ(e->out.tokens[members[i] + 4].span, e->input_span(types[i]));
    std::size_t open = members[i];
    while (open > 0 && e->out.tokens[open].text() != "<") --open;
    EXPECT_EQ(e->out.tokens[open].span, e->input_span(types[i]));
  }
  const auto value = e->find({"16u64"});
  ASSERT_EQ(value.size(), 1u);
  EXPECT_EQ(e->out.tokens[value[0]].span, e->input_span("16"));
}

}  // namespace
}  // namespace bk
