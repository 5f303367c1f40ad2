// Whole expansions, as canonical text, against the emitted code written out by hand: every item of a
// successful derive for structs of one to three fields, generic and runtime-sized structs, attributes; and
// every user error of the driver and the intake, which replace the whole output.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "derive.h"
#include "syntax/arena.h"
#include "syntax/lexer.h"
#include "syntax/parser.h"
#include "syntax/printer.h"

namespace bk {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot read " << path;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Expected expansions are written one statement a line, with `//` comment lines, and `$private` standing for
// the path through which the emitted code names the runtime library. Tokens are compared as canonical text.
std::string normalize(std::string_view text) {
  std::string joined;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view line = text.substr(pos, eol - pos);
    pos = eol + 1;
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos || line.substr(first, 2) == "//") continue;
    joined.append(line);
    joined.push_back(' ');
  }
  std::string out;
  for (std::size_t k = 0; k < joined.size();) {
    if (joined.compare(k, 8, "$private") == 0) {
      out += ":: bufkit :: private";
      k += 8;
      continue;
    }
    const char c = joined[k++];
    const bool blank = c == ' ' || c == '\t' || c == '\r';
    if (blank) {
      if (!out.empty() && out.back() != ' ') out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The two texts around where they part, which a long expansion would otherwise hide.
std::string first_difference(const std::string& got, const std::string& want) {
  std::size_t k = 0;
  while (k < got.size() && k < want.size() && got[k] == want[k]) ++k;
  const std::size_t from = k > 120 ? k - 120 : 0;
  return "\nfirst difference at " + std::to_string(k) + ":\n  got:  ..." + got.substr(from, 240) +
         "\n  want: ..." + want.substr(from, 240);
}

struct Expanded {
  std::string text;
  bool lexed = false;
};

Expanded expand(const std::string& src) {
  Expanded r;
  Arena arena;
  TokenStream item;
  LexError err;
  if (!lex(src, item, nullptr, &err, 1, &arena)) {
    ADD_FAILURE() << "fixture does not lex: " << err.message;
    return r;
  }
  TokenStream root;
  const std::string root_text = ":: bufkit";
  EXPECT_TRUE(lex(root_text, root, nullptr, &err, 1000000));
  TokenStream out;
  expand_derive(item.slice(), root.slice(), arena, out);
  r.text = to_canonical(out);
  r.lexed = true;
  return r;
}

std::string data_path(const std::string& name) { return std::string(BK_TEST_DATA_DIR) + "/golden/" + name; }

class GoldenExpansion : public ::testing::TestWithParam<const char*> {};

TEST_P(GoldenExpansion, EqualsTheEmittedCodeWrittenOut) {
  const std::string name = GetParam();
  const std::string src = read_file(data_path(name + ".rs"));
  const std::string expected = normalize(read_file(data_path(name + ".expanded")));
  ASSERT_FALSE(expected.empty());
  const Expanded got = expand(src);
  ASSERT_TRUE(got.lexed);
  EXPECT_EQ(got.text, expected) << first_difference(got.text, expected);
}

INSTANTIATE_TEST_SUITE_P(Structs, GoldenExpansion,
                         ::testing::Values("one_field", "two_fields", "three_fields_attributes", "generic",
                                           "runtime_sized", "runtime_sized_one_field"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

std::string compile_error(std::string_view message) {
  return ":: core :: compile_error ! { \"" + std::string(message) + "\" }";
}

constexpr std::string_view kIntake = "Only non empty structs with named fields are supported!";
constexpr std::string_view kNeedsRuntimeArray =
    "`ArrayLength` type can only be used within a struct containing a runtime-sized array marked as "
    "`#[shader(size(runtime))]`!";
constexpr std::string_view kOnlyOne = "only one field can use the `ArrayLength` type!";

struct ErrorCase {
  const char* name;
  const char* src;
  std::vector<std::string_view> messages;  // the whole output, in order
};

class ErrorExpansion : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorExpansion, IsTheCompileErrorsAlone) {
  const ErrorCase& c = GetParam();
  std::string expected;
  for (std::string_view m : c.messages) {
    if (!expected.empty()) expected += ' ';
    expected += compile_error(m);
  }
  const Expanded got = expand(c.src);
  ASSERT_TRUE(got.lexed);
  EXPECT_EQ(got.text, expected);
}

const ErrorCase kErrorCases[] = {
    {"Enum", "enum E { A, B(u32) }", {kIntake}},
    {"TupleStruct", "struct S(u32, f32);", {kIntake}},
    {"UnitStruct", "struct S;", {kIntake}},
    {"EmptyStruct", "struct S {}", {kIntake}},
    {"Union", "union U { a: u32, b: f32 }", {kIntake}},
    // The intake comes first: faulty attributes of a struct it refuses are never read.
    {"TupleStructWithFaultyAttributes", "struct S(#[shader(align(3))] u32, #[shader(size(runtime))] u32);",
     {kIntake}},
    {"ArrayLengthWithoutRuntimeArray", "struct S { a: u32, n: ArrayLength }", {kNeedsRuntimeArray}},
    // Only the first matching field can get the message about the runtime-sized array.
    {"TwoArrayLengthsWithoutRuntimeArray", "struct S { a: ArrayLength, b: bufkit::ArrayLength, c: u32 }",
     {kNeedsRuntimeArray, kOnlyOne}},
    {"TwoArrayLengthsWithRuntimeArray",
     "struct S { a: ArrayLength, b: ArrayLength, #[shader(size(runtime))] c: Vec<u32> }", {kOnlyOne}},
    {"ThreeArrayLengthsWithRuntimeArray",
     "struct S { a: ArrayLength, b: ArrayLength, c: ::bufkit::ArrayLength, #[shader(size(runtime))] d: [u32] }",
     {kOnlyOne, kOnlyOne}},
    // Longer paths, generic arguments on the last segment and qualified paths count; references, arrays,
    // slices, tuples and parenthesised types do not.
    {"ArrayLengthPathForms",
     "struct S { a: &ArrayLength, b: [ArrayLength; 2], c: [ArrayLength], d: (ArrayLength,), "
     "e: (ArrayLength), f: a::b::ArrayLength<u8>, g: <X as Y>::ArrayLength, h: ArrayLengthX }",
     {kNeedsRuntimeArray, kOnlyOne}},
    // Attribute errors of all fields come first, in field order, then the ArrayLength errors.
    {"AttributeErrorsBeforeArrayLength",
     "struct S { #[shader(align(8))] #[shader(align(16))] a: u32, n: ArrayLength, "
     "#[shader(size(runtime))] b: u32, c: ArrayLength, d: u32 }",
     {"duplicate `align(X)` attribute", "only the last field can be `size(runtime)`", kNeedsRuntimeArray,
      kOnlyOne}},
};

INSTANTIATE_TEST_SUITE_P(Errors, ErrorExpansion, ::testing::ValuesIn(kErrorCases),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// An item that is no derive input gets the parser's own error, at the parser's location, and nothing else.
TEST(ParseFailure, IsTheParserErrorAlone) {
  const std::string src = "struct S { a u32 }";
  TokenStream item;
  LexError lex_err;
  ASSERT_TRUE(lex(src, item, nullptr, &lex_err, 1));
  DeriveInput input;
  Diagnostic parse_err;
  ASSERT_FALSE(parse_derive_input(Cursor(item.slice(), kCallSite), input, parse_err));

  TokenStream root;
  ASSERT_TRUE(lex(":: bufkit", root, nullptr, &lex_err, 1000000));
  Arena arena;
  TokenStream out;
  expand_derive(item.slice(), root.slice(), arena, out);
  EXPECT_EQ(to_canonical(out), compile_error(parse_err.message));
  ASSERT_EQ(out.size(), 10u);
  EXPECT_EQ(out.tokens[0].span, parse_err.start);
  EXPECT_EQ(out.tokens[9].span, parse_err.end);
}

}  // namespace
}  // namespace bk

namespace bk {
namespace {

// The driver's own errors run over the whole field type: from its first token to its last.
TEST(ArrayLengthErrors, SpanTheFieldsWholeType) {
  const std::string src = "struct S { a: u32, n: bufkit::ArrayLength<u8>, m: ArrayLength }";
  Arena arena;
  TokenStream item;
  LexError err;
  ASSERT_TRUE(lex(src, item, nullptr, &err, 1, &arena));
  TokenStream root;
  ASSERT_TRUE(lex(":: bufkit", root, nullptr, &err, 1000000));
  TokenStream out;
  expand_derive(item.slice(), root.slice(), arena, out);
  ASSERT_EQ(out.size(), 20u) << to_canonical(out);

  auto span_of = [&](std::string_view text, int nth) {
    for (const Token& t : item.tokens)
      if (t.is_punct() || t.is_ident())
        if (t.text() == text && nth-- == 0) return t.span;
    ADD_FAILURE() << text;
    return kCallSite;
  };
  const SpanId n_first = span_of("bufkit", 0);
  const SpanId n_last = span_of(">", 0);
  const SpanId m_only = span_of("ArrayLength", 1);
  for (int k = 0; k < 7; ++k) EXPECT_EQ(out.tokens[k].span, n_first) << k;  // `:: core :: compile_error !`
  for (int k = 7; k < 10; ++k) EXPECT_EQ(out.tokens[k].span, n_last) << k;  // `{ "..." }`
  for (int k = 10; k < 20; ++k) EXPECT_EQ(out.tokens[k].span, m_only) << k;
}

// Large structs and long generic lists expand in one pass, without recursion: every field gets its items.
TEST(LargeInputs, ExpandCompletely) {
  std::string src = "struct S<";
  for (int i = 0; i < 1000; ++i) src += "T" + std::to_string(i) + ", ";
  src += "B> {";
  const int fields = 5000;
  for (int i = 0; i < fields; ++i) src += " #[shader(align(16))] f" + std::to_string(i) + ": [T7; 2],";
  src += " #[shader(size(runtime))] last: Vec<u32> }";
  Arena arena;
  TokenStream item;
  LexError err;
  ASSERT_TRUE(lex(src, item, nullptr, &err, 1, &arena));
  TokenStream root;
  ASSERT_TRUE(lex(":: bufkit", root, nullptr, &err, 100000000));
  TokenStream out;
  expand_derive(item.slice(), root.slice(), arena, out);
  std::size_t inert = 0, checks = 0, advances = 0, renamed = 0;
  for (std::size_t k = 0; k + 2 < out.tokens.size(); ++k) {
    const Token& t = out.tokens[k];
    if (t.is_ident("write_into") && out.tokens[k + 1].is_punct('<') && out.tokens[k + 2].is_ident("__B")) ++renamed;
    if (t.is_ident("UNIFORM_COMPAT_ASSERT") && out.tokens[k + 1].is_group(Delimiter::Parenthesis)) ++checks;
    if (t.is_ident("advance") && out.tokens[k + 1].is_group(Delimiter::Parenthesis)) ++advances;
    if (t.is_punct('|') && out.tokens[k + 1].is_punct('|') && out.tokens[k + 2].is_group(Delimiter::Brace) &&
        out.tokens[k + 2].extent == 2)
      ++inert;
  }
  EXPECT_EQ(inert, fields + 1u);          // one inert constraint item per field
  EXPECT_EQ(checks, fields + 1u);         // one nested uniform check per field
  EXPECT_EQ(advances, 3u * (fields + 1));  // write, read and create
  // The struct's `B` is taken: the buffer parameter gets another name.
  EXPECT_EQ(renamed, 1u);
}

}  // namespace
}  // namespace bk
