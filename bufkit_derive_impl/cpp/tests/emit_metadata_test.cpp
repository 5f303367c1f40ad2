// The `ShaderType` implementation's where clause.
#include <gtest/gtest.h>

#include "tests/emit_test_support.h"

namespace bk {
namespace {

using testing_support::expand;

const std::string kP = ":: bufkit :: private";

TEST(ShaderTypeImpl, WhereClauseHoldsTheStructsPredicatesThenTheFieldBounds) {
  struct Case {
    const char* src;
    std::string head;
  };
  const Case cases[] = {
      {"struct S { a: u32 }", "impl " + kP + " :: ShaderType for S where u32 : " + kP + " :: ShaderType , {"},
      {"struct S<T> where T: Copy { a: T, b: u32 }",
       "impl < T > " + kP + " :: ShaderType for S < T > where T : Copy , T : " + kP + " :: ShaderType + " + kP +
           " :: ShaderSize , u32 : " + kP + " :: ShaderType , {"},
      // A trailing comma of the struct's own is not doubled.
      {"struct S<T> where T: Copy, { a: T }",
       "impl < T > " + kP + " :: ShaderType for S < T > where T : Copy , T : " + kP + " :: ShaderType , {"},
      // An empty where clause adds nothing.
      {"struct S<T> where { a: T }",
       "impl < T > " + kP + " :: ShaderType for S < T > where T : " + kP + " :: ShaderType , {"},
      // A last field with `size(N)` whose type is not one of the struct's parameters: only `ShaderType`.
      {"struct S { a: u32, #[shader(size(16))] b: u32 }",
       "where u32 : " + kP + " :: ShaderType + " + kP + " :: ShaderSize , u32 : " + kP + " :: ShaderType , {"},
      // Its padding term reads the type's `ShaderSize`, which the compiler cannot assume of a parameter.
      {"struct S<T> { a: u32, #[shader(size(16))] b: T }", "where u32 : " + kP + " :: ShaderType + " + kP +
                                                               " :: ShaderSize , T : " + kP + " :: ShaderType + " + kP +
                                                               " :: ShaderSize , {"},
  };
  for (const Case& c : cases) {
    auto e = expand(c.src);
    EXPECT_NE(e->text().find(c.head), std::string::npos) << c.src << "\n" << e->text();
  }
}

// The other implementations carry the struct's predicates after their own bounds, with one comma between.
TEST(OtherImpls, CarryTheStructsPredicatesAfterTheirOwn) {
  auto e = expand("struct S<T> where T: Copy, { a: T }");
  const std::string text = e->text();
  for (const char* tr : {"WriteInto", "ReadFrom", "CreateFrom"}) {
    const std::string bound = "for < '__ > T : " + kP + " :: " + tr + " , T : Copy , {";
    EXPECT_NE(text.find(bound), std::string::npos) << tr << "\n" << text;
  }
  EXPECT_NE(text.find("where T : " + kP + " :: ShaderSize , T : Copy , { }"), std::string::npos) << text;

  auto rts = expand("struct S<T> where T: Copy { a: T, #[shader(size(runtime))] b: Vec<u32> }");
  EXPECT_NE(rts->text().find("Vec < u32 > : " + kP + " :: CalculateSizeFor , T : Copy , {"), std::string::npos)
      << rts->text();
}

// `size(&self)` adds the last field's measured size, except for a last field with `size(N)`, which occupies N
// bytes whatever its type measures: the value's size then agrees with the bytes the writer fills.
TEST(ShaderTypeImpl, SizeMethodCountsTheLastFieldsSizeAttribute) {
  const std::string measured = "offset += " + kP + " :: ShaderType :: size ( & self . b ) . get ( ) ;";
  struct Case {
    const char* src;
    std::string added;
  };
  const Case cases[] = {
      {"struct S { a: u32, b: u32 }", measured},
      {"struct S { #[shader(size(32))] a: u32, b: u32 }", measured},
      {"struct S { a: u32, #[shader(size(runtime))] b: Vec<u32> }", measured},
      {"struct S { a: u32, #[shader(size(28))] b: u32 }", "offset += 28u64 ;"},
  };
  for (const Case& c : cases) {
    auto e = expand(c.src);
    const std::string text = e->text();
    const std::size_t method = text.find("fn size ( & self )");
    ASSERT_NE(method, std::string::npos) << c.src;
    EXPECT_EQ(text.find(c.added, method), text.find("offset +=", method)) << c.src << "\n" << text.substr(method);
    EXPECT_NE(text.find(c.added, method), std::string::npos) << c.src << "\n" << text.substr(method);
  }
}

}  // namespace
}  // namespace bk
