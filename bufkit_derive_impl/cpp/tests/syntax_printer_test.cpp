/*
 * Checks the text that to_canonical produces for token streams. A small builder turns lists of
 * short strings into a TokenStream, and a table of cases compares the printed result with exact
 * expected text. Two further tests print a slice of a stream and a very deeply nested one. Token
 * texts are views, so the vector of strings handed to the builder must outlive the stream made
 * from it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "syntax/printer.h"

namespace bk {
namespace {

// Builds a stream from a compact description, one item per entry:
//   "(" "[" "{"      open a parenthesis, bracket or brace group; ")" closes the innermost group
//   "«" "»"          open and close an invisible group, as in the other suites' source texts
//   "+j"             a joint punct '+'; "+" an alone one
//   "\"..." or a leading digit: a literal; anything else: an identifier
TokenStream build(const std::vector<std::string>& items, std::vector<std::string>& texts) {
  texts = items;  // token texts view these strings
  TokenStream s;
  std::vector<std::size_t> open;
  for (const std::string& it : texts) {
    if (it == "(" || it == "[" || it == "{" || it == "«") {
      const Delimiter d = it == "("   ? Delimiter::Parenthesis
                          : it == "[" ? Delimiter::Bracket
                          : it == "{" ? Delimiter::Brace
                                      : Delimiter::None;
      // The stack keeps what open_group returned, so a later closer ends the innermost group
      // whatever its delimiter; an unmatched closer would call back() on an empty vector.
      open.push_back(s.open_group(d, 0));
    } else if (it == ")" || it == "»") {
      s.close_group(open.back(), 0);
      open.pop_back();
    } else if (!it.empty() && (it[0] == '"' || (it[0] >= '0' && it[0] <= '9'))) {
      s.literal(it, it[0] == '"' ? LitKind::Str : LitKind::Integer, 0);
    } else if (!it.empty() && !((it[0] >= 'a' && it[0] <= 'z') || (it[0] >= 'A' && it[0] <= 'Z') || it[0] == '_')) {
      // Only the first character becomes the punct, so "->" has to be written as "-j" then ">".
      s.punct(it[0], it.size() > 1 && it[1] == 'j' ? Spacing::Joint : Spacing::Alone, 0);
    } else {
      s.ident(it, 0);
    }
  }
  return s;
}

struct PrintCase {
  const char* name;
  std::vector<std::string> items;
  const char* text;
};

TEST(Printer, CanonicalText) {
  // Visible tokens are separated by one space, except after a joint punct: "a", "-j", ">", "b"
  // gives "a -> b". A joint punct glues to an opening delimiter but not to a closing one, and
  // invisible groups add neither text nor spaces.
  const PrintCase cases[] = {
      {"empty", {}, ""},
      {"path and macro call",
       {":j", ":", "core", ":j", ":", "compile_error", "!", "{", "\"m\"", ")"},
       ":: core :: compile_error ! { \"m\" }"},
      {"empty groups", {"(", ")", "[", ")", "{", ")"}, "( ) [ ] { }"},
      {"nested groups", {"[", "(", "a", ")", "{", ")", ")"}, "[ ( a ) { } ]"},
      {"joint pairs", {"a", "-j", ">", "b", "+j", "=", "1", "<j", "=", "x", ">j", ">"}, "a -> b += 1 <= x >>"},
      {"three joint puncts", {">j", ">j", "=", "x"}, ">>= x"},
      {"lifetime", {"«", "»", "'j", "a", ":", "'j", "b"}, "'a : 'b"},
      {"joint punct before a closing delimiter", {"(", "a", "+j", ")", "b"}, "( a + ) b"},
      {"joint punct before an opening delimiter", {"#j", "[", "x", ")"}, "#[ x ]"},
      {"joint punct last", {"a", ",j"}, "a ,"},
      {"invisible group is its contents", {"Vec", "<j", "«", "u32", "»", ">"}, "Vec <u32 >"},
      {"invisible groups nested", {"a", "«", "«", "b", "»", "c", "»", "d"}, "a b c d"},
      {"leading invisible groups", {"«", "»", "«", "a", "»", "b"}, "a b"},
      {"joint punct glues into an invisible group", {"'j", "«", "a", "»"}, "'a"},
      {"joint punct at the end of an invisible group", {"«", "a", "&j", "»", "b"}, "a & b"},
      {"empty invisible group between tokens", {"a", "«", "»", "b"}, "a b"},
      {"literals as written", {"3usize", "\"a b\"", "0x1F"}, "3usize \"a b\" 0x1F"},
      {"raw identifier", {"r#type", ":", "u32"}, "r#type : u32"},
  };
  for (const PrintCase& c : cases) {
    std::vector<std::string> texts;
    const TokenStream s = build(c.items, texts);
    EXPECT_EQ(to_canonical(s), c.text) << c.name;
  }
}

TEST(Printer, SliceOfAStream) {
  std::vector<std::string> texts;
  const TokenStream s = build({"a", "(", "b", ":j", ")", "c"}, texts);
  // The entries are a, (, b, :, the group's end, c, so the range from 1 up to but excluding 5
  // holds the whole group with its end entry.
  EXPECT_EQ(to_canonical(TokenSlice{s.tokens.data() + 1, s.tokens.data() + 5}), "( b : )");
}

// Deep nesting must not cost stack: the printer walks the flat entries.
TEST(Printer, DeepNestingIsLinear) {
  const std::size_t depth = 200000;
  TokenStream s;
  std::vector<std::size_t> open;
  // Even k opens a bracket and odd k an invisible group, so an even depth of 200000 gives 100000
  // visible pairs, which the depth / 2 loops below rely on.
  for (std::size_t k = 0; k < depth; ++k) open.push_back(s.open_group(k % 2 ? Delimiter::None : Delimiter::Bracket, 0));
  s.ident("x", 0);
  while (!open.empty()) {
    s.close_group(open.back(), 0);
    open.pop_back();
  }
  const std::string text = to_canonical(s);
  std::string expected;
  for (std::size_t k = 0; k < depth / 2; ++k) expected += "[ ";
  expected += "x";
  for (std::size_t k = 0; k < depth / 2; ++k) expected += " ]";
  EXPECT_EQ(text, expected);
}

}  // namespace
}  // namespace bk
