// The struct's root path: `#[shader(crate = "...")]` read into tokens at the call site, and every malformed
// form reported at its token.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/crate_path.h"
#include "analysis_fixture.h"
#include "syntax/printer.h"

namespace bk {
namespace {

using testing::caret_columns;
using testing::Parsed;

// Reported where the value should start: `crate = gpu` is marked at `gpu` (column 18), while a
// bare `crate` has nothing after it and is marked at the closing parenthesis (column 15).
constexpr const char* kExpected = "expected `crate = \"...\"`: the path of the bufkit crate, as a string";
// For a value that is a string but whose text is no plain path: empty, a trailing `::`, generics,
// a keyword, or `crate` after the first segment. The mark is on the string itself, not inside it.
constexpr const char* kNotAPath =
    "expected a path to the bufkit crate, such as \"::bufkit\", \"my_bufkit\" or \"my_engine::bufkit\"";

struct Case {
  const char* text;
  // Independent of `message`: the duplicate case keeps the first path, `a`, and still expects an
  // error.
  const char* root;     // the path read, as printed, or "" for none
  const char* message;  // the one error, or null
  // Counted against the unescaped text, where `\"` is one character, so carets do not line up with
  // the literals in the table below.
  const char* marks;    // a caret under the error's token
};

TEST(CratePath, IsReadFromTheStructsShaderAttribute) {
  const std::vector<Case> cases = {
      {"struct S { a: u32 }", "", nullptr, ""},
      {"#[shader(crate = \"::engine::bufkit\")] struct S { a: u32 }", ":: engine :: bufkit", nullptr, ""},
      {"#[shader(crate = \"gpu\")] struct S { a: u32 }", "gpu", nullptr, ""},
      {"#[shader(crate = r\"crate::gpu\")] struct S { a: u32 }", "crate :: gpu", nullptr, ""},
      {"#[shader(crate = \"super::super::gpu\")] struct S { a: u32 }", "super :: super :: gpu", nullptr, ""},
      {"#[shader(crate = \"r#type::bufkit\")] struct S { a: u32 }", "r#type :: bufkit", nullptr, ""},
      // Other items, and attributes that are no list, stay someone else's.
      {"#[shader(other, crate = \"gpu\")] #[shader] #[derive(X)] struct S { a: u32 }", "gpu", nullptr, ""},
      {"#[r#shader(crate = \"gpu\")] struct S { a: u32 }", "gpu", nullptr, ""},
      {"#[doc = \"crate\"] struct S { a: u32 }", "", nullptr, ""},
      // A macro's fragments arrive in invisible groups.
      {"#[shader(crate = «\"gpu\"»)] struct S { a: u32 }", "gpu", nullptr, ""},
      {"#[shader(«crate = \"gpu\"»)] struct S { a: u32 }", "gpu", nullptr, ""},
      {"#[shader(crate)] struct S { a: u32 }", "", kExpected, "              ^"},
      {"#[shader(crate = gpu)] struct S { a: u32 }", "", kExpected, "                 ^"},
      {"#[shader(crate = \"gpu\" x)] struct S { a: u32 }", "", "expected `,`", "                       ^"},
      {"#[shader(crate = \"\")] struct S { a: u32 }", "", kNotAPath, "                 ^"},
      {"#[shader(crate = \"gpu::\")] struct S { a: u32 }", "", kNotAPath, "                 ^"},
      {"#[shader(crate = \"gpu<T>\")] struct S { a: u32 }", "", kNotAPath, "                 ^"},
      {"#[shader(crate = \"fn\")] struct S { a: u32 }", "", kNotAPath, "                 ^"},
      {"#[shader(crate = \"a::crate\")] struct S { a: u32 }", "", kNotAPath, "                 ^"},
      {"#[shader(crate = \"a b\")] struct S { a: u32 }", "", kNotAPath, "                 ^"},
      {"#[shader(crate = \"\\\"\")] struct S { a: u32 }", "", kNotAPath, "                 ^"},
      {"#[shader(crate = \"a\", crate = \"b\")] struct S { a: u32 }", "a", "duplicate `crate` attribute",
       "                              ^"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Parsed p(c.text);
    Arena arena;
    TokenStream root;
    Errors errors;
    // The result tells whether a path was read, not whether the input was free of errors.
    const bool given = read_crate_path(p.input.attrs, "shader", arena, root, errors);
    EXPECT_EQ(given, std::string(c.root) != "");
    EXPECT_EQ(to_canonical(root), c.root);
    // The path's tokens must count as generated: a nonzero `source` would make the exchange put
    // back one of the user's own tokens.
    for (const Token& t : root.tokens) {
      EXPECT_EQ(t.span, kCallSite);
      EXPECT_EQ(t.source, 0u);
    }
    if (c.message == nullptr) {
      // The streamed message is evaluated only when the check fails, so `[0]` is never read from
      // an empty list.
      EXPECT_TRUE(errors.empty()) << errors.messages()[0].message;
      continue;
    }
    // ASSERT leaves the whole test, skipping the remaining cases, because the lines below index
    // the first message.
    ASSERT_EQ(errors.messages().size(), 1u);
    EXPECT_EQ(errors.messages()[0].message, c.message);
    // `col` gives 0 for the call site and carets count from 1, so an error without a real position
    // fails here.
    EXPECT_EQ(p.lexed.col(errors.messages()[0].start), caret_columns(c.marks).at(0));
  }
}

}  // namespace
}  // namespace bk
