/*
 * Turns Rust source text into a token stream and compares it, spelled as one compact line, with
 * tables of expected spellings. The helper behind those tables runs the lexer with a fresh stream
 * and arena and spells either the tokens or the error with its line and column, so good and bad
 * inputs share one table form. Later tests call the lexer directly to examine what that spelling
 * leaves out: spans, positions, group extents and the stream's state after a failure. The last two
 * scan single literals and lex the workspace's own crates.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "syntax/lexer.h"

namespace bk {
namespace {

// The switch has no default branch, so a kind added to LitKind without a case here falls through
// and is spelled `?`, which matches no table entry.
const char* kind_name(LitKind k) {
  switch (k) {
    case LitKind::Integer: return "Int";
    case LitKind::Float: return "Float";
    case LitKind::Str: return "Str";
    case LitKind::RawStr: return "RawStr";
    case LitKind::ByteStr: return "ByteStr";
    case LitKind::RawByteStr: return "RawByteStr";
    case LitKind::CStr: return "CStr";
    case LitKind::RawCStr: return "RawCStr";
    case LitKind::Char: return "Char";
    case LitKind::Byte: return "Byte";
  }
  return "?";
}

// One word per entry: identifiers as their text, puncts as the character and J or A, literals as
// Kind(text), groups as their delimiters.
std::string describe(const TokenStream& s) {
  std::string out;
  for (const Token& t : s.tokens) {
    // The separator goes in front of an entry, not after it, so the spelling has no trailing blank
    // and an empty stream stays an empty string.
    if (!out.empty()) out += ' ';
    switch (t.kind) {
      case TokenKind::Ident: out += t.text(); break;
      case TokenKind::Punct:
        out += t.punct_char();
        out += t.joint() ? 'J' : 'A';
        break;
      case TokenKind::Literal:
        out += kind_name(t.lit_kind());
        out += '(';
        out += t.text();
        out += ')';
        break;
      // The delimiter's number in `sub` indexes the string directly, in the order parenthesis,
      // brace, bracket. The fourth character is a space, for a delimiter with no visible form.
      case TokenKind::Group: out += "({[ "[t.sub]; break;
      case TokenKind::End: out += ")}] "[t.sub]; break;
    }
    // Takes back the space that stands for an invisible delimiter, so such an entry adds no
    // character of its own.
    if (out.back() == ' ') out.pop_back();
  }
  return out;
}

// Lexes with spans counted from 1 and without asking for positions. Tokens refer to their text by
// pointer and length, so the spelling has to be copied into a string before the arena and stream
// go out of scope here.
std::string lex_describe(const std::string& src) {
  TokenStream s;
  LexError err;
  Arena arena;
  if (!lex(src, s, nullptr, &err, 1, &arena))
    return "error " + std::to_string(err.at.line) + ":" + std::to_string(err.at.col) + " " + err.message;
  return describe(s);
}

// `tokens` is either the spelling made by describe or, for input that must fail, `error
// line:column message`.
struct Case {
  const char* src;
  const char* tokens;
};

// A punct is Joint only when another punct, or a quote, follows with nothing between. In
// `Vec<Vec<u8>>,` each `<` stands before a letter and is Alone, the first `>` touches the second,
// the second touches the comma, and the comma ends the text: `>J >J ,A`. A comment between two
// puncts separates them as a space would.
TEST(Lexer, TokensKindsAndSpacing) {
  // A dot joins a number only if neither a second dot nor an identifier follows: `1.` is a float,
  // `1..2` is an integer and two dots, and `1.e3` is an integer, a dot and the name `e3`. Doc
  // comments become `doc` attributes whose text is escaped, with the ` * ` of later block lines
  // kept. The `#` made for an inner doc comment is Alone, while a written `#!` has a Joint one.
  const Case cases[] = {
      {"", ""},
      {"  \t\n\r\n ", ""},
      {"struct S;", "struct S ;A"},
      {"a::b", "a :J :A b"},
      {"Vec<Vec<u8>>,", "Vec <A Vec <A u8 >J >J ,A"},
      {"Ok::<u8>", "Ok :J :J <A u8 >A"},
      {"fn() -> u8", "fn ( ) -J >A u8"},
      {"x >>= 1", "x >J >J =A Int(1)"},
      {"a: b", "a :A b"},
      {"a :b", "a :A b"},
      {"+ +", "+A +A"},
      {"+/**/+", "+A +A"},
      {"+// c\n+", "+A +A"},
      {"(+)", "( +A )"},
      {"$name $", "$A name $A"},
      {"# [x]", "#A [ x ]"},
      {"#[x]", "#A [ x ]"},
      {"@~?", "@J ~J ?A"},
      // Lifetimes: `'` is always Joint; what precedes it stays Alone, as a lifetime is no punct token.
      {"'a", "'J a"},
      {"'static 'a", "'J static 'J a"},
      {"'_", "'J _"},
      {"'r#fn", "'J r#fn"},
      {"&'a T", "&A 'J a T"},
      {"<'a>", "<A 'J a >A"},
      {"='x'", "=A Char('x')"},
      // Characters versus lifetimes.
      {"'x'", "Char('x')"},
      {"'\\n' '\\'' '\\\\' '\"'", "Char('\\n') Char('\\'') Char('\\\\') Char('\"')"},
      {"'\\x41' '\\u{1F600}' '\\u{10_FFFF}'", "Char('\\x41') Char('\\u{1F600}') Char('\\u{10_FFFF}')"},
      {"'é' '😀'", "Char('é') Char('😀')"},
      {"' '", "Char(' ')"},
      {"'a'suffix", "Char('a'suffix)"},
      {"b'x' b'\\xff' b'\\''", "Byte(b'x') Byte(b'\\xff') Byte(b'\\'')"},
      // Identifiers.
      {"_ _x x_1 r#type r#fn", "_ _x x_1 r#type r#fn"},
      {"café ñandú 変数 Δx", "café ñandú 変数 Δx"},
      {"true false", "true false"},
      {"b c r br cr", "b c r br cr"},
      {"bar cat rust", "bar cat rust"},
      // Numbers.
      {"0 1 1_000 0x1f32 0o17 0b1010_1010", "Int(0) Int(1) Int(1_000) Int(0x1f32) Int(0o17) Int(0b1010_1010)"},
      {"1u8 1f32 0x1u64 1_usize", "Int(1u8) Int(1f32) Int(0x1u64) Int(1_usize)"},
      {"1.5 1. 1e10 1E10 2.0e+5 1.0e-3_f64 1e3f32",
       "Float(1.5) Float(1.) Float(1e10) Float(1E10) Float(2.0e+5) Float(1.0e-3_f64) Float(1e3f32)"},
      {"1..2", "Int(1) .J .A Int(2)"},
      {"1..=2", "Int(1) .J .J =A Int(2)"},
      {"1.foo()", "Int(1) .A foo ( )"},
      {"1._x", "Int(1) .A _x"},
      {"1.e3", "Int(1) .A e3"},
      {"x.0.1", "x .A Float(0.1)"},
      {"-1", "-A Int(1)"},
      {"[u8; 4]", "[ u8 ;A Int(4) ]"},
      // Strings.
      {"\"\" \"a b\" \"q\\\"q\" \"\\\\\"", "Str(\"\") Str(\"a b\") Str(\"q\\\"q\") Str(\"\\\\\")"},
      {"\"line\nbreak\" \"cont\\\n   inued\"", "Str(\"line\nbreak\") Str(\"cont\\\n   inued\")"},
      {"\"\\u{0}\\x7f\\0\"", "Str(\"\\u{0}\\x7f\\0\")"},
      {"\"x\"sfx", "Str(\"x\"sfx)"},
      {"r\"a\\b\" r#\"a\"b\"# r##\"\"#\"##", "RawStr(r\"a\\b\") RawStr(r#\"a\"b\"#) RawStr(r##\"\"#\"##)"},
      {"b\"\\xff\" br\"x\" br#\"\"\"#", "ByteStr(b\"\\xff\") RawByteStr(br\"x\") RawByteStr(br#\"\"\"#)"},
      {"c\"é\\u{1}\" cr\"x\" cr#\"y\"#", "CStr(c\"é\\u{1}\") RawCStr(cr\"x\") RawCStr(cr#\"y\"#)"},
      // Comments.
      {"a /* b /* nested */ c */ d", "a d"},
      {"a // b\nc", "a c"},
      {"a //// not doc\nb /*** not doc */ c /**/ d", "a b c d"},
      {"/// Outer \"q\"\nx", "#A [ doc =A Str(\" Outer \\\"q\\\"\") ] x"},
      {"///it's\\", "#A [ doc =A Str(\"it\\'s\\\\\") ]"},
      {"/** block\n * doc */", "#A [ doc =A Str(\" block\\n * doc \") ]"},
      {"//! inner", "#A !A [ doc =A Str(\" inner\") ]"},
      {"/*! inner */", "#A !A [ doc =A Str(\" inner \") ]"},
      {"///\r\nx", "#A [ doc =A Str(\"\") ] x"},
      {"+/// d\n", "+A #A [ doc =A Str(\" d\") ]"},
      // Groups.
      {"{ ( [ ] ) }", "{ ( [ ] ) }"},
      {"f(a, b)", "f ( a ,A b )"},
      // File starts.
      {"\xEF\xBB\xBFx", "x"},
      {"#!/usr/bin/env run\nx", "x"},
      {"#![allow(x)]", "#J !A [ allow ( x ) ]"},
  };
  // EXPECT rather than ASSERT lets one run report each row that differs, and the source is printed
  // because the spelling alone may not identify the row.
  for (const Case& c : cases) EXPECT_EQ(lex_describe(c.src), c.tokens) << "source: " << c.src;
}

TEST(Lexer, Errors) {
  // Raw strings take up to 255 `#`s, as the compiler's lexer does; one more is refused at the literal.
  const std::string hashes(255, '#');
  // 255 signs on each side of the quoted text, the largest count that is still accepted, so this
  // row expects a token and not an error.
  const std::string at_limit = "r" + hashes + "\"x\"" + hashes;
  const std::string at_limit_tokens = "RawStr(" + at_limit + ")";
  // One extra `#` on each side makes 256. The leading `x ` moves the literal to column 3, which
  // shows that the error points at the literal's start and not at the start of the text.
  const std::string past_limit = "x br#" + hashes + "\"x\"#" + hashes;
  // The first two rows borrow the characters of the strings above, which therefore have to outlive
  // the table. Something left open is reported where it opens, a bad escape at its backslash and a
  // wrong digit at the digit: `0b102` fails at column 5. Columns count characters, not bytes, so
  // the backslash in `é \` is at column 3. Rows without `error` are near misses that must lex,
  // such as `r#x` beside `r# "x"#`.
  const Case cases[] = {
      {at_limit.c_str(), at_limit_tokens.c_str()},
      {past_limit.c_str(), "error 1:3 too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols"},
      {"\"abc", "error 1:1 unterminated double quote string"},
      {"x\n  b\"abc", "error 2:3 unterminated double quote string"},
      {"r#\"abc\"", "error 1:1 unterminated raw string"},
      {"r#x", "r#x"},  // not an error: a raw identifier
      {"r# \"x\"#", "error 1:3 found invalid character; only `#` is allowed in raw string delimitation"},
      {"/* a /* b */", "error 1:1 unterminated block comment"},
      {"/** a", "error 1:1 unterminated block doc-comment"},
      {"'''", "error 1:2 character constant must be escaped"},
      {"''", "error 1:1 empty character literal"},
      {"'ab'", "error 1:1 character literal may only contain one codepoint"},
      {"'a", "'J a"},
      {"'0", "error 1:1 lifetimes cannot start with a number"},
      {"' ", "error 1:1 unterminated character literal"},
      {"'\\q'", "error 1:2 unknown character escape"},
      {"'\\x80'", "error 1:2 out of range hex escape"},
      {"'\\u{110000}'", "error 1:2 invalid unicode character escape"},
      {"'\\u{D800}'", "error 1:2 unicode escape must not be a surrogate"},
      {"'\\u{1234567}'", "error 1:2 overlong unicode escape"},
      {"'\\u{}'", "error 1:2 empty unicode escape"},
      {"b\"\\u{41}\"", "error 1:3 unicode escape in byte string"},
      {"b\"é\"", "error 1:3 non-ASCII character in byte string literal"},
      {"b'é'", "error 1:3 non-ASCII character in byte literal"},
      {"c\"\\0\"", "error 1:3 null characters in C string literals are not supported"},
      {"(]", "error 1:2 mismatched closing delimiter: `]` (the `(` at 1:1 is still open)"},
      {"a)", "error 1:2 unexpected closing delimiter: `)`"},
      {"fn f() {\n  (x\n}", "error 3:1 mismatched closing delimiter: `}` (the `(` at 2:3 is still open)"},
      {"{ (x) ", "error 1:1 unclosed delimiter `{`"},
      {"a ` b", "error 1:3 unknown start of token: ```"},
      {"é \\", "error 1:3 unknown start of token: `\\`"},
      {"x \xE2\x82\xAC", "error 1:3 unknown start of token: \\u{20ac}"},
      {"😀", "error 1:1 unknown start of token: \\u{1f600}"},
      {"a\x01", "error 1:2 unknown start of token: \\u{1}"},
      {"a \xFF", "error 1:3 the source is not valid UTF-8"},
      {"0x", "error 1:1 no valid digits found for number"},
      {"0b102", "error 1:5 invalid digit for a base 2 literal"},
      {"0o8", "error 1:3 invalid digit for a base 8 literal"},
      {"0x1.5", "error 1:1 hexadecimal float literal is not supported"},
      {"1e", "error 1:1 expected at least one digit in exponent"},
      {"1e+_", "error 1:1 expected at least one digit in exponent"},
      {"r#_ ", "error 1:1 `_` cannot be a raw identifier"},
      {"r#crate", "error 1:1 `crate` cannot be a raw identifier"},
      {"/// doc", "#A [ doc =A Str(\" doc\") ]"},
  };
  for (const Case& c : cases) EXPECT_EQ(lex_describe(c.src), c.tokens) << "source: " << c.src;
}

// The lexer appends to whatever the stream already holds. Here it has read `a`, `(`, `b` and `c`
// before the missing `)` shows at the end of the text, so on failure it has to remove those
// entries again and leave only the earlier `kept`.
TEST(Lexer, ErrorLeavesTheStreamAsItWas) {
  TokenStream s;
  s.ident("kept", 7);
  LexError err;
  EXPECT_FALSE(lex("a (b c", s, nullptr, &err));
  ASSERT_EQ(s.size(), 1u);
  EXPECT_TRUE(s.tokens[0].is_ident("kept"));
}

TEST(Lexer, DocCommentWithoutArenaIsAnErrorNotALoss) {
  TokenStream s;
  LexError err;
  EXPECT_FALSE(lex("a\n  /// doc\nb", s, nullptr, &err));
  EXPECT_EQ(err.at.line, 2u);
  EXPECT_EQ(err.at.col, 3u);
}

// Every entry's span id, source and position; groups point at their delimiters.
TEST(Lexer, SpansAndPositions) {
  // `é` takes two bytes but one column, so the first `:` is at column 2, and the tab also counts
  // as one column. Both tokens of `'a` carry the position of the quote, and the tokens made from
  // the doc comment share the place where that comment starts.
  const std::string src = "é::x(\n\t'a 1)\n/// d\ny";
  TokenStream s;
  std::vector<LineCol> pos;
  LexError err;
  Arena arena;
  // With 10 as the first span id, token k gets span 10 + k. Positions are looked up by span id, so
  // the vector also has ten slots in front of the first token's.
  ASSERT_TRUE(lex(src, s, &pos, &err, 10, &arena)) << err.message;
  struct Want {
    const char* text;
    std::uint32_t line, col;
  };
  const Want want[] = {{"é", 1, 1}, {":", 1, 2},      {":", 1, 3}, {"x", 1, 4}, {"(", 1, 5}, {"'", 2, 2},
                       {"a", 2, 2}, {"1", 2, 5},      {")", 2, 6}, {"#", 3, 1}, {"[", 3, 1}, {"doc", 3, 1},
                       {"=", 3, 1}, {"\" d\"", 3, 1}, {"]", 3, 1}, {"y", 4, 1}};
  // Fatal, because the loop below reads `want` with the stream's indexes.
  ASSERT_EQ(s.size(), sizeof want / sizeof want[0]);
  ASSERT_EQ(pos.size(), 10 + s.size());
  for (std::size_t k = 0; k < s.size(); ++k) {
    const Token& t = s.tokens[k];
    // Opening and closing entries are compared by delimiter character, the rest by token text.
    std::string text = t.is_group() ? std::string(1, "({["[t.sub])
                       : t.is_end() ? std::string(1, ")}]"[t.sub])
                                    : std::string(t.text());
    EXPECT_EQ(text, want[k].text) << k;
    EXPECT_EQ(t.span, 10 + k) << k;
    // Tokens straight from the lexer have the same id in both fields.
    EXPECT_EQ(t.source, t.span) << k;
    EXPECT_EQ(pos[t.span].line, want[k].line) << k;
    EXPECT_EQ(pos[t.span].col, want[k].col) << k;
  }
  // An extent counts from the opening entry through the closing one: `(`, `'`, `a`, `1` and `)`
  // make 5. group_end gives the closing entry itself, index 4 + 5 - 1 = 8.
  EXPECT_EQ(s.tokens[4].extent, 5u);
  EXPECT_EQ(s.tokens[4].group_end(), &s.tokens[8]);
  EXPECT_EQ(s.tokens[10].extent, 5u);
}

// Groups use an explicit stack: depth costs no native stack, and the extents stay right.
TEST(Lexer, DeepNestingNeedsNoRecursion) {
  const std::size_t depth = 200000;
  std::string src(depth, '(');
  src += "x";
  src.append(depth, ')');
  TokenStream s;
  LexError err;
  ASSERT_TRUE(lex(src, s, nullptr, &err)) << err.message;
  ASSERT_EQ(s.size(), 2 * depth + 1);
  // The outermost group spans the whole stream, 200000 + 1 + 200000 = 400001 entries. The
  // innermost one, at index depth - 1, holds only `x` between its two delimiters, hence 3.
  EXPECT_EQ(s.tokens[0].extent, 2 * depth + 1);
  EXPECT_EQ(s.tokens[depth - 1].extent, 3u);
  EXPECT_TRUE(s.tokens[depth].is_ident("x"));
}

// The scan covers one literal at the start of the text and returns its length, whatever comes
// after it: `12u8 x` gives 4 and `1..2` gives 1. A lifetime such as `'a ` and a raw identifier
// such as `r#x` begin like literals but must give 0.
TEST(Lexer, ScanLiteral) {
  struct LitCase {
    const char* text;
    std::size_t len;  // 0: no literal
    LitKind kind;
  };
  const LitCase cases[] = {
      {"12u8 x", 4, LitKind::Integer}, {"1..2", 1, LitKind::Integer}, {"'a' ", 3, LitKind::Char},
      {"'a ", 0, LitKind::Char},       {"r#x", 0, LitKind::Char},     {"r#\"x\"#,", 6, LitKind::RawStr},
      {"\"x", 0, LitKind::Str},        {"ident", 0, LitKind::Str},    {"2.5e3)", 5, LitKind::Float},
  };
  for (const LitCase& c : cases) {
    LitKind kind = LitKind::Str;
    std::size_t n = scan_literal(c.text, kind);
    EXPECT_EQ(n, c.len) << c.text;
    // In rows with length 0 the kind column is only a filler, so it is not compared.
    if (c.len) {
      EXPECT_EQ(kind, c.kind) << c.text;
    }
  }
}

// The workspace's own Rust sources are real-world input: every file lexes, and its doc comments turn into
// attributes.
TEST(Lexer, WorkspaceSources) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(BK_TEST_DATA_DIR) / ".." / ".." / ".." / "..";
  std::size_t files = 0;
  for (const fs::directory_entry& crate : fs::directory_iterator(root)) {
    std::string name = crate.path().filename().string();
    // `rfind(..., 0) != 0` is a prefix test, as the search may match only at position 0.
    // Directories without a `src` are passed over, since the recursive walk below would throw on a
    // missing one.
    if (!crate.is_directory() || name.rfind("bufkit", 0) != 0 || !fs::is_directory(crate.path() / "src")) continue;
    for (const fs::directory_entry& f : fs::recursive_directory_iterator(crate.path() / "src")) {
      if (!f.is_regular_file() || f.path().extension() != ".rs") continue;
      // Binary mode keeps the bytes and line ends as they are on disk.
      std::ifstream in(f.path(), std::ios::binary);
      std::string src((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      TokenStream s;
      std::vector<LineCol> pos;
      LexError err;
      Arena arena;
      EXPECT_TRUE(lex(src, s, &pos, &err, 1, &arena))
          << f.path() << ":" << err.at.line << ":" << err.at.col << ": " << err.message;
      // Spans start at 1 here, so slot 0 belongs to no token and the vector is one longer than the
      // stream.
      EXPECT_EQ(pos.size(), s.size() + 1) << f.path();
      ++files;
    }
  }
  // Without this the test would pass when the path leads to a directory with few or no matching
  // crates.
  EXPECT_GT(files, 3u);
}

}  // namespace
}  // namespace bk
