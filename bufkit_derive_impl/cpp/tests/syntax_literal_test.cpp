/*
 * Checks the functions that read and write the text of literals: integers up to 128 bits, the kind
 * of a literal, quoting a string and undoing its escapes. Each test runs a table whose rows, apart
 * from those for quoting, say whether the text is acceptable, and results are compared only where
 * it is. Integer values come as two 64-bit halves, so a local long division turns them into
 * decimal digits to compare with. Quoting is also checked as a round trip through the other
 * functions.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "syntax/lexer.h"
#include "syntax/literal.h"

namespace bk {
namespace {

// Decimal digits by long division of the four 32-bit pieces, most significant first.
std::string to_string(U128 v) {
  // Each piece holds 32 bits in a 64-bit slot, which leaves room to put the remainder of the piece
  // above in front of it.
  std::uint64_t pieces[4] = {v.high >> 32, v.high & 0xFFFFFFFFu, v.low >> 32, v.low & 0xFFFFFFFFu};
  std::string s;
  for (;;) {
    std::uint64_t rest = 0;
    bool zero = true;
    for (std::uint64_t& p : pieces) {
      // The remainder is at most 9, so this stays below 10 * 2^32 and the quotient fits 32 bits
      // again. For 2^32 the third piece is 1: it becomes 0 and leaves remainder 1, the fourth then
      // divides 4294967296 into 429496729 and remainder 6, the last digit.
      const std::uint64_t cur = rest << 32 | p;
      p = cur / 10;
      rest = cur % 10;
      zero = zero && p == 0;
    }
    // Division yields the lowest digit first, so each new one goes to the front.
    s.insert(s.begin(), static_cast<char>('0' + rest));
    // Tested after the digit is stored, so that zero gives `0` and not an empty string.
    if (zero) return s;
  }
}

// Being malformed and being too large are separate results. A well-formed number above 2^128 - 1
// is still `ok`, with `overflow` set and the value 0.
TEST(Literal, ParseIntLiteral) {
  // `value` is the magnitude and `negative` the sign, so `-0x10i8` gives 16 and true. The suffix
  // comes without the underscores before it: `..._u128` gives `u128`.
  struct Case {
    const char* text;
    bool ok;
    bool overflow;
    const char* value;
    const char* suffix;
    bool negative;
  };
  // In base 16 the letters of `f32` are digits, so `0x1f32` is 4096 + 3840 + 48 + 2 = 7986 with no
  // suffix, while `1f32` is 1 with suffix `f32`. The limit is tried from both sides in several
  // bases: octal 3 followed by 42 sevens is 2 + 126 = 128 set bits and fits, octal 4 followed by
  // 42 zeros is 2^128 and overflows.
  const Case cases[] = {
      {"0", true, false, "0", "", false},
      {"42", true, false, "42", "", false},
      {"1_000u32", true, false, "1000", "u32", false},
      {"1__", true, false, "1", "", false},
      {"16u64", true, false, "16", "u64", false},
      {"0x1f32", true, false, "7986", "", false},  // hex digits, no suffix
      {"0xFFu8", true, false, "255", "u8", false},
      {"0x_1", true, false, "1", "", false},
      {"0o17", true, false, "15", "", false},
      {"0b1010_1010usize", true, false, "170", "usize", false},
      {"1f32", true, false, "1", "f32", false},  // an integer token with a float suffix
      {"7foo", true, false, "7", "foo", false},
      {"-5", true, false, "5", "", true},
      {"-0x10i8", true, false, "16", "i8", true},
      {"4294967295", true, false, "4294967295", "", false},
      {"4294967296", true, false, "4294967296", "", false},
      {"18446744073709551615", true, false, "18446744073709551615", "", false},
      {"18446744073709551616", true, false, "18446744073709551616", "", false},
      {"0xffff_ffff_ffff_ffff_ffff_ffff_ffff_fff0", true, false, "340282366920938463463374607431768211440", "", false},
      {"340282366920938463463374607431768211455", true, false, "340282366920938463463374607431768211455", "", false},
      {"340282366920938463463374607431768211456", true, true, "0", "", false},
      {"0xffffffffffffffffffffffffffffffffff", true, true, "0", "", false},
      {"0x1_0000_0000_0000_0000_0000_0000_0000_0000", true, true, "0", "", false},
      {"0b1"
       "0000000000000000000000000000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000000000000000000000000000000",
       true, true, "0", "", false},
      {"0o3777777777777777777777777777777777777777777", true, false, "340282366920938463463374607431768211455", "",
       false},
      {"0o4000000000000000000000000000000000000000000", true, true, "0", "", false},
      {"340282366920938463463374607431768211455_u128", true, false, "340282366920938463463374607431768211455", "u128",
       false},
      {"3402823669209384634633746074317682114550", true, true, "0", "", false},
      {"1e3", false, false, "0", "", false},
      {"1E3", false, false, "0", "", false},
      {"1.0", false, false, "0", "", false},
      {"1.", false, false, "0", "", false},
      {"0b1e3", false, false, "0", "", false},
      {"0x", false, false, "0", "", false},
      {"0x_", false, false, "0", "", false},
      {"0b12", false, false, "0", "", false},
      {"0o8", false, false, "0", "", false},
      {"_1", false, false, "0", "", false},
      {"abc", false, false, "0", "", false},
      {"", false, false, "0", "", false},
      {"-", false, false, "0", "", false},
      {"1 ", false, false, "0", "", false},
      {"\"1\"", false, false, "0", "", false},
      {"'1'", false, false, "0", "", false},
  };
  for (const Case& c : cases) {
    IntLiteral r = parse_int_literal(c.text);
    EXPECT_EQ(r.ok, c.ok) << c.text;
    // The other columns of a refused row are fillers.
    if (!c.ok) continue;
    EXPECT_EQ(r.overflow, c.overflow) << c.text;
    EXPECT_EQ(to_string(r.value), c.value) << c.text;
    EXPECT_EQ(r.suffix, c.suffix) << c.text;
    EXPECT_EQ(r.negative, c.negative) << c.text;
  }
}

// The whole text has to be one literal: `1..2` is refused here, although a scan from its start
// would find `1`. A leading minus is accepted before a number but not before a string. A float
// suffix does not make a float, so `1f32` is an integer, while the exponent in `1e3` does.
TEST(Literal, ClassifyLiteral) {
  struct Case {
    const char* text;
    bool ok;
    LitKind kind;
  };
  const Case cases[] = {
      {"1", true, LitKind::Integer},
      {"0x1f32", true, LitKind::Integer},
      {"16usize", true, LitKind::Integer},
      {"1_000isize", true, LitKind::Integer},
      {"2E-3f64", true, LitKind::Float},
      {"1e_3", true, LitKind::Float},
      {"1f32", true, LitKind::Integer},
      {"1e3", true, LitKind::Float},
      {"1.5f64", true, LitKind::Float},
      {"1.", true, LitKind::Float},
      {"-1", true, LitKind::Integer},
      {"-2.5", true, LitKind::Float},
      {"\"s\"", true, LitKind::Str},
      {"\"s\"sfx", true, LitKind::Str},
      {"r#\"s\"#", true, LitKind::RawStr},
      {"b\"s\"", true, LitKind::ByteStr},
      {"br\"s\"", true, LitKind::RawByteStr},
      {"c\"s\"", true, LitKind::CStr},
      {"cr#\"s\"#", true, LitKind::RawCStr},
      {"'c'", true, LitKind::Char},
      {"b'c'", true, LitKind::Byte},
      {"-\"s\"", false, LitKind::Str},
      {"'a", false, LitKind::Str},
      {"x", false, LitKind::Str},
      {"true", false, LitKind::Str},
      {"1 2", false, LitKind::Str},
      {"1..2", false, LitKind::Str},
      {"\"open", false, LitKind::Str},
      {"'\\q'", false, LitKind::Str},
      {"", false, LitKind::Str},
      {"r#x", false, LitKind::Str},
      {"0b2", false, LitKind::Str},
  };
  for (const Case& c : cases) {
    // Starts as a kind that only the `b'c'` row expects, so a call that returned true without
    // setting it would fail in the other rows.
    LitKind kind = LitKind::Byte;
    EXPECT_EQ(classify_literal(c.text, kind), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(kind, c.kind) << c.text;
    }
  }
}

// append_string_literal adds to the string it is given, so a fresh one per call holds the quoted
// text alone.
std::string quote_string(std::string_view text) {
  std::string out;
  append_string_literal(out, text, StringEscapes::Plain);
  return out;
}

TEST(Literal, QuoteString) {
  struct Case {
    // A std::string and not a pointer, because one row contains a zero byte, at which a C string
    // would end.
    std::string text;
    const char* quoted;
  };
  const Case cases[] = {
      {"", "\"\""},
      {"plain words", "\"plain words\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"it's", "\"it's\""},
      {"l1\nl2\r\t", "\"l1\\nl2\\r\\t\""},
      {std::string("nul\0x", 5), "\"nul\\0x\""},
      {"\x01\x1f\x7f", "\"\\u{1}\\u{1f}\\u{7f}\""},
      {"é 変 😀", "\"é 変 😀\""},
      {"bad \xff byte", "\"bad \\u{fffd} byte\""},
  };
  for (const Case& c : cases) {
    std::string q = quote_string(c.text);
    EXPECT_EQ(q, c.quoted) << c.text;
    // The result is one well-formed string token whose value is the text again (valid UTF-8 only).
    LitKind kind;
    EXPECT_TRUE(classify_literal(q, kind)) << q;
    EXPECT_EQ(kind, LitKind::Str) << q;
    std::string back;
    EXPECT_TRUE(unescape_string(q, back)) << q;
    // The row with the invalid byte cannot come back unchanged, since quoting has already replaced
    // that byte with U+FFFD.
    if (c.text.find('\xff') == std::string::npos) {
      EXPECT_EQ(back, c.text) << q;
    }
  }
}

// Covers cooked, raw, byte and C strings with one function. Raw forms keep their backslashes, and
// a suffix after the closing quote is dropped. Char literals, numbers, identifiers and two strings
// in a row are refused.
TEST(Literal, UnescapeString) {
  struct Case {
    const char* text;
    bool ok;
    std::string value;
  };
  const Case cases[] = {
      {"\"a\\nb\"", true, "a\nb"},
      {"\"\\x41\\u{e9}\\u{1F600}\\0\"", true, std::string("A\xC3\xA9\xF0\x9F\x98\x80\0", 8)},
      {"\"\\\"q\\\" \\\\ \\' \\t\\r\"", true, "\"q\" \\ ' \t\r"},
      {"\"cont\\\n    inued\"", true, "continued"},
      {"\"raw\nline\"", true, "raw\nline"},
      {"\"x\"suffix", true, "x"},
      {"r\"a\\n\"", true, "a\\n"},
      {"r##\"a\"#b\"##", true, "a\"#b"},
      {"b\"\\xff\\n\"", true, "\xff\n"},
      {"br#\"\\x\"#", true, "\\x"},
      {"c\"\\xff\\u{e9}\"", true, "\xff\xC3\xA9"},
      {"\"open", false, ""},
      {"\"bad \\q\"", false, ""},
      {"'c'", false, ""},
      {"1", false, ""},
      {"ident", false, ""},
      {"\"a\" \"b\"", false, ""},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(unescape_string(c.text, out), c.ok) << c.text;
    // What is left in `out` after a refusal is not checked.
    if (c.ok) {
      EXPECT_EQ(out, c.value) << c.text;
    }
  }
}

}  // namespace
}  // namespace bk
