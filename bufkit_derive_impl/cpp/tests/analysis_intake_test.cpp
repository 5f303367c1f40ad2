/*
 * Checks which parsed inputs are let through to the field analysis. Each text is parsed as a
 * derive input and handed to `get_named_struct_fields`, which gives either the field list or null
 * plus one fixed message at the call site, whatever the reason for refusal.
 */
#include <gtest/gtest.h>

#include "analysis/intake.h"
#include "analysis_fixture.h"

namespace bk {
namespace {

using testing::Parsed;

TEST(Intake, OnlyStructsWithNamedFieldsPass) {
  struct Case {
    const char* text;
    std::size_t fields;  // 0: refused
  };
  const Case cases[] = {
      {"struct S { a: u32 }", 1},
      {"pub struct S<T> where T: Copy { #[shader(align(3))] a: T, pub b: u32, }", 2},
      {"struct S;", 0},
      {"struct S(u32);", 0},
      {"struct S(#[shader(align(3))] u32, f32);", 0},
      {"struct S {}", 0},
      {"enum E { A { #[shader(align(3))] a: u32 } }", 0},
      {"enum E {}", 0},
      {"union U { #[shader(size(runtime))] a: u32, b: f32 }", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Parsed p(c.text);
    if (!p.ok) continue;
    Diagnostic err;
    const std::vector<Field>* fields = get_named_struct_fields(p.input, err);
    if (c.fields == 0) {
      EXPECT_EQ(fields, nullptr);
      EXPECT_EQ(err.message, "Only non empty structs with named fields are supported!");
      EXPECT_EQ(err.start, kCallSite);
      EXPECT_EQ(err.end, kCallSite);
    } else {
      ASSERT_NE(fields, nullptr);
      // Pointer identity, not equal contents: the result refers to the list inside `p.input`, so
      // it is usable only while `p` lives.
      EXPECT_EQ(fields, &p.input.fields);
      EXPECT_EQ(fields->size(), c.fields);
    }
  }
}

}  // namespace
}  // namespace bk
