// The `WgslStruct` derive: which names WGSL takes, the errors at the names it does not, and the spans of the
// emitted members.
#include <gtest/gtest.h>

#include <string>

#include "emit/wgsl.h"
#include "emit_test_support.h"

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
  EXPECT_EQ(e->text(),
            error("`type` is a reserved word in WGSL and cannot name a WGSL struct; rename it") + " " +
                error("`loop` is a WGSL keyword and cannot name a member of a WGSL struct; rename it") + " " +
                error("`__x` is not a WGSL identifier (WGSL keeps names starting with `__` to itself) and cannot "
                      "name a member of a WGSL struct; rename it") +
                " " +
                error("`active` is a reserved word in WGSL and cannot name a member of a WGSL struct; rename it"));
  const SpanId at[] = {e->input_span("r#type"), e->input_span("r#loop"), e->input_span("__x"), e->input_span("active")};
  std::size_t k = 0;
  for (SpanId span : at) {
    EXPECT_EQ(e->out.tokens[k].span, span);      // `::` of `:: core :: compile_error`
    EXPECT_EQ(e->out.tokens[k + 9].span, span);  // the closing brace
    k += 10;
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
  const auto members = e->find({"WgslMember", ":", ":", "of"});
  ASSERT_EQ(members.size(), 2u) << e->text();
  EXPECT_EQ(e->out.tokens[members[0]].span, e->input_span("u32"));
  EXPECT_EQ(e->out.tokens[members[1]].span, e->input_span("Vec3"));
  const auto value = e->find({"16u64"});
  ASSERT_EQ(value.size(), 1u);
  EXPECT_EQ(e->out.tokens[value[0]].span, e->input_span("16"));
}

}  // namespace
}  // namespace bk
