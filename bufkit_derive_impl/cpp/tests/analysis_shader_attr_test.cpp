/*
 * Checks the grammar of a single `shader` attribute, before any rule about duplicates or field
 * position applies. The main test places each attribute of a table on the one field of a struct,
 * parses that, confirms with `is_shader_attr` that the attribute is recognised, and compares what
 * `read_shader_attr` gives: a list of items, or one message with its start and end. The remaining
 * tests cover which attribute paths are recognised, how the argument parsers move a shared cursor,
 * and literals whose own text holds a minus sign.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/shader_attr.h"
#include "analysis_fixture.h"

namespace bk {
namespace {

using testing::caret_columns;
using testing::Parsed;

// One `shader` attribute on a field, read on its own. `marks` points into `attr`: for an error, its first
// and last caret are where the message starts and ends (one caret: both); for a reading, one caret per
// item at its argument span.
struct Case {
  const char* attr;
  // Columns count from the start of `attr`, not of the struct around it; the test adds the
  // difference. An invisible group's `«` and `»` take one column each.
  const char* marks;
  // This field also selects the branch of the test: with a message, the reading must fail and
  // leave the list empty, and `items` is not looked at.
  const char* message;  // empty for a reading without error
  const char* items;    // what was read, as "align 16, size 32, size runtime"
};

// Reported where an item should begin but no usable name stands there: a literal, a group, a
// second comma, or a reserved word such as `type` or `self`.
constexpr const char* kAlign = "expected `align` or `size`";
// Reported for something that does count as an identifier but names no known item. That includes
// `union`, `gen` and raw identifiers, so `r#type(4)` gets this message while `type(4)` gets the
// one above. Even `r#align` is refused here.
constexpr const char* kUnknown = "unknown shader attribute, expected `align` or `size`";
// Points at the item's name, not at the `=`, bracket or brace that follows it.
constexpr const char* kAlignParens = "expected attribute arguments in parentheses: `align(...)`";
constexpr const char* kSizeParens = "expected attribute arguments in parentheses: `size(...)`";
// The position depends on how far the reading got. A literal is consumed before its value is
// judged, so `align(12)` is reported at the closing parenthesis in column 18 and `align(3 16)` at
// the `16`. An argument that is no literal, as in `align(x)`, is reported at its own first token.
constexpr const char* kPow2 = "expected a power of 2 u32 literal";
// Unlike the alignment message, this one stays on the first token of the argument even when a
// literal was read: `size(4294967296)` is reported in column 15, where the number starts. With
// empty parentheses that position is the closing one.
constexpr const char* kSizeArg = "expected u32 literal or `runtime` identifier";
// After an item only a comma or the end of the list may follow; the position is that of the token
// found instead.
constexpr const char* kComma = "expected `,`";
constexpr const char* kLeftover = "unexpected token, expected `)`";
// An attribute with no arguments is reported at its path, whereas the `= value` form below is
// reported at the `=`.
constexpr const char* kNoArgs = "expected attribute arguments in parentheses: #[shader(...)]";
constexpr const char* kEq = "expected parentheses: #[shader(...)]";

// A failed reading yields exactly one message, so cases with several mistakes also fix which one
// wins. Duplicates such as `size(4), size(8)` are not errors at this level: both items are kept in
// source order. When adding a case, work out the carets by column within `attr`, and for a good
// reading mark the arguments rather than the item names.
const Case kCases[] = {
    // Lists: empty, one trailing comma, a second comma starting an item.
    {"#[shader()]", "", "", ""},
    {"#[shader(align(16),)]", "               ^", "", "align 16"},
    {"#[shader(align(16),,)]", "                   ^", kAlign, ""},
    {"#[shader(,)]", "         ^", kAlign, ""},
    {"#[shader(align(16), size(32))]", "               ^         ^", "", "align 16, size 32"},
    {"#[shader(size(4), size(8), align(2))]", "              ^        ^         ^", "", "size 4, size 8, align 2"},
    {"#[shader(align(4) size(4))]", "                  ^", kComma, ""},
    {"#[shader(align(4)(5))]", "                 ^", kComma, ""},
    {"#[shader(align(4), size(4) x)]", "                           ^", kComma, ""},
    // The delimiter of the attribute itself is not checked.
    {"#[shader[align(4)]]", "               ^", "", "align 4"},
    {"#[shader{align(4), size(runtime)}]", "               ^        ^", "", "align 4, size runtime"},
    {"#[shader]", "  ^", kNoArgs, ""},
    {"#[shader = 1]", "         ^", kEq, ""},
    {"#[shader = \"align(4)\"]", "         ^", kEq, ""},

    // Item names: keywords, raw identifiers, other tokens.
    {"#[shader(alignment(4))]", "         ^", kUnknown, ""},
    {"#[shader(r#align(4))]", "         ^", kUnknown, ""},
    {"#[shader(Size(4))]", "         ^", kUnknown, ""},
    {"#[shader(union(4))]", "         ^", kUnknown, ""},
    {"#[shader(gen(4))]", "         ^", kUnknown, ""},
    {"#[shader(r#type(4))]", "         ^", kUnknown, ""},
    {"#[shader(type(4))]", "         ^", kAlign, ""},
    {"#[shader(_(4))]", "         ^", kAlign, ""},
    {"#[shader(self(4))]", "         ^", kAlign, ""},
    {"#[shader(Self(4))]", "         ^", kAlign, ""},
    {"#[shader(yield(4))]", "         ^", kAlign, ""},
    {"#[shader(true(4))]", "         ^", kAlign, ""},
    {"#[shader(4)]", "         ^", kAlign, ""},
    {"#[shader(\"align\")]", "         ^", kAlign, ""},
    {"#[shader('a)]", "         ^", kAlign, ""},
    {"#[shader((align(4)))]", "         ^", kAlign, ""},
    {"#[shader(align(4), ::size(4))]", "                   ^", kAlign, ""},
    {"#[shader(align)]", "         ^", kAlignParens, ""},
    {"#[shader(align = 4)]", "         ^", kAlignParens, ""},
    {"#[shader(align[4])]", "         ^", kAlignParens, ""},
    {"#[shader(align{4})]", "         ^", kAlignParens, ""},
    {"#[shader(align(4), size)]", "                   ^", kSizeParens, ""},
    {"#[shader(size = 4)]", "         ^", kSizeParens, ""},
    {"#[shader(size[runtime])]", "         ^", kSizeParens, ""},

    // align: u32 literals in every form, powers of two only.
    {"#[shader(align(1))]", "               ^", "", "align 1"},
    {"#[shader(align(0x100))]", "               ^", "", "align 256"},
    {"#[shader(align(2147483648))]", "               ^", "", "align 2147483648"},
    {"#[shader(align(0x8000_0000))]", "               ^", "", "align 2147483648"},
    {"#[shader(align(0o10))]", "               ^", "", "align 8"},
    {"#[shader(align(0b100))]", "               ^", "", "align 4"},
    {"#[shader(align(1_6u8))]", "               ^", "", "align 16"},
    {"#[shader(align(16usize))]", "               ^", "", "align 16"},
    {"#[shader(align(16_))]", "               ^", "", "align 16"},
    {"#[shader(align(0))]", "                ^", kPow2, ""},
    {"#[shader(align(12))]", "                 ^", kPow2, ""},
    {"#[shader(align(4294967296))]", "                         ^", kPow2, ""},
    {"#[shader(align(0x1_0000_0000))]", "                            ^", kPow2, ""},
    {"#[shader(align(-4))]", "                 ^", kPow2, ""},
    {"#[shader(align(-0))]", "                 ^", kPow2, ""},
    {"#[shader(align(4.0))]", "                  ^", kPow2, ""},
    {"#[shader(align(1e3))]", "                  ^", kPow2, ""},
    {"#[shader(align(4f32))]", "               ^", "", "align 4"},
    {"#[shader(align(true))]", "                   ^", kPow2, ""},
    {"#[shader(align(false))]", "                    ^", kPow2, ""},
    {"#[shader(align(\"16\"))]", "                   ^", kPow2, ""},
    {"#[shader(align('a'))]", "                  ^", kPow2, ""},
    {"#[shader(align(b'a'))]", "                   ^", kPow2, ""},
    {"#[shader(align(b\"ab\"))]", "                    ^", kPow2, ""},
    {"#[shader(align(x))]", "               ^", kPow2, ""},
    {"#[shader(align(- x))]", "               ^", kPow2, ""},
    {"#[shader(align((4)))]", "               ^", kPow2, ""},
    {"#[shader(align())]", "               ^", kPow2, ""},
    {"#[shader(align(3 16))]", "                 ^", kPow2, ""},
    {"#[shader(align(-4 16))]", "                  ^", kPow2, ""},
    {"#[shader(align(true 16))]", "                    ^", kPow2, ""},

    // size: any u32, or the single identifier `runtime`.
    {"#[shader(size(0))]", "              ^", "", "size 0"},
    {"#[shader(size(12))]", "              ^", "", "size 12"},
    {"#[shader(size(4294967295))]", "              ^", "", "size 4294967295"},
    {"#[shader(size(0xFFFF_FFFF))]", "              ^", "", "size 4294967295"},
    {"#[shader(size(runtime))]", "              ^", "", "size runtime"},
    {"#[shader(size(Runtime))]", "              ^", kSizeArg, ""},
    {"#[shader(size(r#runtime))]", "              ^", kSizeArg, ""},
    {"#[shader(size(runtime::x))]", "              ^", kSizeArg, ""},
    {"#[shader(size(runtime::<u8>))]", "              ^", kSizeArg, ""},
    {"#[shader(size(runtime<u8>))]", "              ^", kSizeArg, ""},
    {"#[shader(size(::runtime))]", "              ^", kSizeArg, ""},
    {"#[shader(size(4294967296))]", "              ^", kSizeArg, ""},
    {"#[shader(size(340282366920938463463374607431768211456))]", "              ^", kSizeArg, ""},
    {"#[shader(size(-4))]", "              ^", kSizeArg, ""},
    {"#[shader(size(1.5))]", "              ^", kSizeArg, ""},
    {"#[shader(size(\"4\"))]", "              ^", kSizeArg, ""},
    {"#[shader(size(true))]", "              ^", kSizeArg, ""},
    {"#[shader(size((4)))]", "              ^", kSizeArg, ""},
    {"#[shader(size())]", "              ^", kSizeArg, ""},

    // Tokens left inside an item's parentheses: reported only when the rest reads, the first one only,
    // a group as a whole.
    {"#[shader(align(8 16))]", "                 ^", kLeftover, ""},
    {"#[shader(size(8, 16))]", "               ^", kLeftover, ""},
    {"#[shader(size(runtime 5))]", "                      ^", kLeftover, ""},
    {"#[shader(size(runtime(5)))]", "                     ^ ^", kLeftover, ""},
    {"#[shader(align(8 (1, 2)))]", "                 ^    ^", kLeftover, ""},
    {"#[shader(align(8 9), size(4 5))]", "                 ^", kLeftover, ""},
    {"#[shader(align(8 9), offset(1))]", "                     ^", kUnknown, ""},
    {"#[shader(size(4 5), align(3))]", "                           ^", kPow2, ""},
    {"#[shader(align(8 9), size(4) 5)]", "                             ^", kComma, ""},

    // Fragments substituted by a macro arrive in invisible groups, written here as `« ... »`.
    {"#[shader(align(«16»))]", "               ^", "", "align 16"},
    {"#[shader(align(««16»»))]", "               ^", "", "align 16"},
    {"#[shader(align(«12»))]", "                   ^", kPow2, ""},
    {"#[shader(align(«- 4»))]", "                    ^", kPow2, ""},
    {"#[shader(align(«4 4»))]", "               ^", kPow2, ""},
    {"#[shader(align(«8» 9))]", "                   ^", kLeftover, ""},
    {"#[shader(size(«runtime»))]", "              ^", "", "size runtime"},
    {"#[shader(size(«runtime x»))]", "              ^", kSizeArg, ""},
    {"#[shader(size(«- 1»))]", "              ^", kSizeArg, ""},
    {"#[shader(«align(4)», size(8))]", "                ^         ^", "", "align 4, size 8"},
    {"#[shader(«align(4) x»)]", "                   ^", kComma, ""},
    {"#[shader(«»)]", "          ^", kAlign, ""},
    {"#[«shader(align(4))»]", "                ^", "", "align 4"},
    {"#[«shader»(align(4))]", "                 ^", "", "align 4"},
    {"#[«shader»]", "   ^", kNoArgs, ""},
};

// Prints the items in the order they were read, without merging or sorting, so repeated items stay
// visible. `kind` is checked before a value is used, because a runtime size has no number to
// print.
std::string describe(const ShaderAttrList& list) {
  std::string s;
  for (const ShaderAttr& item : list.items) {
    if (!s.empty()) s += ", ";
    if (item.kind == ShaderAttr::Kind::Align) {
      s += "align " + std::to_string(item.align.value);
    } else if (item.size.kind == SizeAttr::Kind::Runtime) {
      s += "size runtime";
    } else {
      s += "size " + std::to_string(item.size.static_size.value);
    }
  }
  return s;
}

TEST(ShaderAttrGrammar, EveryCaseGivesItsReadingOrItsMessageAtItsToken) {
  const std::string prefix = "struct S { ";
  // The prefix is 11 characters long, so the `16` of `#[shader(align(16),)]`, marked in column 16,
  // is found in column 27 of the parsed text.
  const auto offset = static_cast<std::uint32_t>(prefix.size());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.attr);
    Parsed p(prefix + c.attr + " a: u32 }");
    // `Parsed` has already recorded the failure, so the loop just goes on to the next case.
    if (!p.ok) continue;
    ASSERT_EQ(p.input.fields.size(), 1u);
    ASSERT_EQ(p.input.fields[0].attrs.size(), 1u);
    const Attribute& attr = p.input.fields[0].attrs[0];
    ASSERT_TRUE(is_shader_attr(attr));
    ShaderAttrList list;
    list.items.resize(3);  // a failed reading must not leave earlier contents behind
    Diagnostic err;
    const bool ok = read_shader_attr(attr, list, err);
    std::vector<std::uint32_t> cols = caret_columns(c.marks);
    if (*c.message == '\0') {
      ASSERT_TRUE(ok) << err.message << " at column " << p.lexed.col(err.start) - offset;
      EXPECT_EQ(describe(list), c.items);
      // Fatal, since the loop below uses the caret count to index the items.
      ASSERT_EQ(list.items.size(), cols.size());
      for (std::size_t i = 0; i < cols.size(); ++i)
        EXPECT_EQ(p.lexed.col(list.items[i].arg_span), cols[i] + offset) << "item " << i;
    } else {
      ASSERT_FALSE(ok) << describe(list);
      EXPECT_EQ(err.message, c.message);
      EXPECT_TRUE(list.items.empty());
      // `front` and `back` need at least one caret.
      ASSERT_FALSE(cols.empty());
      // A single caret serves as both ends. For `size(runtime(5))` the leftover is a whole group,
      // so the carets in columns 22 and 24 mark its two parentheses, which become 33 and 35 in the
      // struct's text.
      EXPECT_EQ(p.lexed.col(err.start), cols.front() + offset) << "start";
      EXPECT_EQ(p.lexed.col(err.end), cols.back() + offset) << "end";
    }
  }
}

// Recognition looks at the path alone: `#[shader]` counts although reading it fails later. A
// longer path is refused wherever `shader` stands in it, also when an invisible group wraps the
// path.
TEST(ShaderAttrGrammar, OnlyTheSingleIdentifierShaderIsOurs) {
  struct PathCase {
    const char* attr;
    bool ours;
  };
  const PathCase cases[] = {
      {"#[shader(align(4))]", true},
      // The compiler resolves a raw identifier to the same helper, so its items must not be lost.
      {"#[r#shader(align(4))]", true},
      {"#[shader]", true},
      {"#[::shader(align(4))]", false},
      {"#[bufkit::shader(align(4))]", false},
      {"#[shader::x(align(4))]", false},
      {"#[Shader(align(4))]", false},
      {"#[shaders(align(4))]", false},
      {"#[doc = \"shader\"]", false},
      {"#[«a::shader»(align(4))]", false},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.attr);
    Parsed p(std::string("struct S { ") + c.attr + " a: u32 }");
    if (!p.ok) continue;
    ASSERT_EQ(p.input.fields[0].attrs.size(), 1u);
    EXPECT_EQ(is_shader_attr(p.input.fields[0].attrs[0]), c.ours);
  }
}

TEST(ShaderAttrGrammar, UnitsLeaveTheCursorAfterTheirTokens) {
  Parsed p("struct S { #[x(16 runtime 7, 9)] a: u32 }");
  ASSERT_TRUE(p.ok);
  // `args` starts at the attribute's parenthesis group, and `inside` steps to its contents. The
  // three parsers below then share this one cursor: each takes a single token, `16`, `runtime` and
  // `7`, and leaves the next for its successor, with no comma needed between them.
  Cursor c = Cursor(p.input.fields[0].attrs[0].args).inside();
  Diagnostic err;
  AlignmentAttr align;
  ASSERT_TRUE(AlignmentAttr::parse(c, align, err));
  EXPECT_EQ(align.value, 16u);
  SizeAttr size;
  ASSERT_TRUE(SizeAttr::parse(c, size, err));
  EXPECT_EQ(size.kind, SizeAttr::Kind::Runtime);
  StaticSizeAttr fixed;
  ASSERT_TRUE(StaticSizeAttr::parse(c, fixed, err));
  EXPECT_EQ(fixed.value, 7u);
  EXPECT_TRUE(c.punct(','));
  c.bump();
  // `StaticSizeAttr` on its own has its own message, which `size(...)` replaces.
  Cursor bad = c.next();
  // After the comma was skipped, `c` stood on the `9`, so `bad` is at the end of the group. With
  // no token left to point at, the error takes the cursor's end span, that of the closing
  // parenthesis.
  EXPECT_FALSE(StaticSizeAttr::parse(bad, fixed, err));
  EXPECT_EQ(err.message, "expected u32 literal");
  EXPECT_EQ(err.start, bad.end_span());
}

TEST(ShaderAttrGrammar, ASignInsideALiteralMakesItNegative) {
  // Macro code can build a literal whose text carries the sign; it reads like `-` followed by the number.
  for (const char* text : {"-16", "-0"}) {
    SCOPED_TRACE(text);
    TokenStream s;
    s.literal(text, LitKind::Integer, 5);
    // The literal has span 5 and the end of input span 9, so the two positions can be told apart.
    // The cursor points into the vector of `s`, which therefore must not grow while it is in use.
    const Cursor all(s.slice(), 9);
    Cursor c = all;
    Diagnostic err;
    AlignmentAttr align;
    EXPECT_FALSE(AlignmentAttr::parse(c, align, err));
    EXPECT_EQ(err.start, 9u);  // after the literal
    // Starts again from the untouched copy, as the failed alignment reading may have moved `c`.
    c = all;
    SizeAttr size;
    EXPECT_FALSE(SizeAttr::parse(c, size, err));
    EXPECT_EQ(err.message, "expected u32 literal or `runtime` identifier");
    // The size error falls back to the literal itself, where the alignment error pointed past it.
    // `-0` is refused as well, though a plain `0` is a valid size.
    EXPECT_EQ(err.start, 5u);
  }
}

}  // namespace
}  // namespace bk
