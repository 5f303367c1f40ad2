// Reading the value of a literal token from its text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "syntax/token.h"

namespace bk {

// An unsigned 128-bit value, the widest integer type Rust has (`u128`), as two 64-bit halves: ISO C++ has no
// wider type than 64 bits, and the compilers' own 128-bit type exists on 64-bit targets of GCC and Clang only.
struct U128 {
  std::uint64_t high = 0;
  std::uint64_t low = 0;

  // `*this * factor + addend`; false, with the value left as it was, when that needs more than 128 bits.
  bool mul_add(std::uint32_t factor, std::uint32_t addend);
  bool fits_u32() const { return high == 0 && low <= 0xFFFFFFFFu; }
  bool operator==(const U128& other) const { return high == other.high && low == other.low; }
};

struct IntLiteral {
  bool ok = false;        // the text is an integer literal
  bool overflow = false;  // its digits do not fit in 128 bits
  bool negative = false;  // the text starts with `-` (a literal built by macro code); `value` is the magnitude
  U128 value;
  std::string_view suffix;  // "u32", "usize", ... or empty
};

// Parses decimal, `0x`, `0o` and `0b` integer literals with `_` separators and any suffix. `0x1f32` is the
// hex number 0x1f32 without a suffix; `1e3` and `1.0` are floats, not integers.
IntLiteral parse_int_literal(std::string_view text);

// Classifies a literal's text (the kind the lexer would give it). False when `text` is not exactly one
// well-formed literal; a leading `-` is accepted before a number.
bool classify_literal(std::string_view text, LitKind& kind);

// Which characters a string literal written by the generator escapes.
enum class StringEscapes : std::uint8_t {
  // `"`, `\`, and the control characters (so that the literal stays on one line): `\n`, `\r`, `\t`, `\0`,
  // the others as `\u{..}`.
  Plain,
  // As the compiler writes a doc comment's text: also `'`, and invisible or combining code points as
  // `\u{..}`; a CRLF line end is one `\n`.
  DocComment,
};

// Appends `text` as a Rust string literal, quotes included. Bytes that are not UTF-8 become U+FFFD, each.
void append_string_literal(std::string& out, std::string_view text, StringEscapes escapes);

// The value of a string literal token (`"..."`, `r#"..."#`, and the byte and C variants, any suffix
// ignored), escapes resolved, appended to `out`. False when `text` is not a well-formed string literal.
bool unescape_string(std::string_view text, std::string& out);

// What a backslash escape may stand for depends on the literal around it.
enum class QuoteKind : std::uint8_t { Char, Str, Byte, ByteStr, CStr };

struct Escape {
  std::size_t len = 0;          // bytes the escape covers, backslash included (on error: at least 1)
  std::uint32_t value = 0;      // the character or byte it stands for
  bool skip = false;            // a line continuation: stands for nothing
  const char* error = nullptr;  // why it is not a valid escape here
};

// Reads the escape at the start of `text` (text[0] is the backslash).
Escape read_escape(std::string_view text, QuoteKind kind);

}  // namespace bk
