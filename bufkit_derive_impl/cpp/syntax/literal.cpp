/*
 * Turns the text of Rust literal tokens into values, and plain text back into string literals.
 * Classifying and unescaping both rely on scan_literal accepting the whole text first, so the
 * later steps index into it without checking its shape again. read_escape decodes one backslash
 * escape at a time, and unescape_string moves forward by the length it returns. Integers take a
 * separate path that builds the value digit by digit in a U128. Nothing is kept between calls;
 * results go to the return value or are appended to the caller's string.
 */
#include "syntax/literal.h"

#include "syntax/lexer.h"

namespace bk {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Does no range check of its own: the code points come from read_escape, which has already refused
// surrogates and values above 0x10FFFF. For example 0xE9 takes the two-byte branch and gives C3
// (0xC0 | 3) and A9 (0x80 | 0x29).
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Code points the compiler writes as `\u{...}` in a doc comment's string: invisible or combining ones.
bool doc_escapes(std::uint32_t cp) {
  // The other control characters, below 0x20 and 0x7F, are absent because append_string_literal
  // escapes them in both modes.
  return (cp >= 0x80 && cp <= 0x9F) || cp == 0xAD || (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x200B && cp <= 0x200F) ||
         (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x2064) || (cp >= 0xFE00 && cp <= 0xFE0F) ||
         cp == 0xFEFF;
}

Escape escape_error(std::size_t len, const char* message) {
  Escape e;
  e.len = len;
  e.error = message;
  return e;
}

}  // namespace

// Starts from a two-byte escape, and the longer forms raise `len` as they are read. On failure
// `value` stays 0, the same as for a valid `\0`, so `error` must be tested before `value` is used.
Escape read_escape(std::string_view text, QuoteKind kind) {
  Escape e;
  if (text.size() < 2) return escape_error(text.size() ? text.size() : 1, "unterminated escape");
  bool bytes = kind == QuoteKind::Byte || kind == QuoteKind::ByteStr;
  bool in_string = kind == QuoteKind::Str || kind == QuoteKind::ByteStr || kind == QuoteKind::CStr;
  e.len = 2;
  switch (text[1]) {
    case 'n': e.value = '\n'; break;
    case 'r': e.value = '\r'; break;
    case 't': e.value = '\t'; break;
    case '\\': e.value = '\\'; break;
    case '\'': e.value = '\''; break;
    case '"': e.value = '"'; break;
    case '0':
      if (kind == QuoteKind::CStr) return escape_error(2, "null characters in C string literals are not supported");
      e.value = 0;
      break;
    case 'x': {
      // The size test has to come first, since it guards the reads of text[2] and text[3].
      if (text.size() < 4 || hex_value(text[2]) < 0 || hex_value(text[3]) < 0)
        return escape_error(2, "numeric character escape is too short");
      e.len = 4;
      e.value = static_cast<std::uint32_t>(hex_value(text[2]) * 16 + hex_value(text[3]));
      // In character and string literals `\x` stands for an ASCII character, so it stops at 7F; in
      // byte and C strings it is a raw byte and may reach FF.
      if (e.value > 0x7F && (kind == QuoteKind::Char || kind == QuoteKind::Str))
        return escape_error(4, "out of range hex escape");
      if (e.value == 0 && kind == QuoteKind::CStr)
        return escape_error(4, "null characters in C string literals are not supported");
      break;
    }
    case 'u': {
      if (text.size() < 3 || text[2] != '{') return escape_error(2, "incorrect unicode escape sequence");
      std::size_t p = 3;
      std::size_t digits = 0;
      std::uint32_t v = 0;
      for (;; ++p) {
        if (p >= text.size()) return escape_error(p, "unterminated unicode escape");
        char c = text[p];
        if (c == '}') break;
        if (c == '_') {
          if (digits == 0) return escape_error(p + 1, "invalid start of unicode escape: `_`");
          continue;
        }
        int h = hex_value(c);
        if (h < 0) return escape_error(p + 1, "invalid character in unicode escape");
        // Six digits keep `v` at or below 0xFFFFFF, so it cannot overflow 32 bits before the range
        // check after the loop.
        if (++digits > 6) return escape_error(p + 1, "overlong unicode escape");
        v = v * 16 + static_cast<std::uint32_t>(h);
      }
      e.len = p + 1;
      // The checks on the value wait until the closing brace is found, so their errors cover the
      // whole escape.
      if (digits == 0) return escape_error(e.len, "empty unicode escape");
      if (bytes) return escape_error(e.len, "unicode escape in byte string");
      if (v >= 0xD800 && v <= 0xDFFF) return escape_error(e.len, "unicode escape must not be a surrogate");
      if (v > 0x10FFFF) return escape_error(e.len, "invalid unicode character escape");
      if (v == 0 && kind == QuoteKind::CStr)
        return escape_error(e.len, "null characters in C string literals are not supported");
      e.value = v;
      break;
    }
    case '\n':
    case '\r': {
      // A line continuation exists only in strings, and a carriage return counts as a line end
      // only when a newline follows it.
      if (!in_string || (text[1] == '\r' && (text.size() < 3 || text[2] != '\n')))
        return escape_error(2, "unknown character escape");
      // Starts on the line end itself and runs over all following blanks, further line ends
      // included. A backslash, a newline, four spaces and `x` give a length of 6, leaving `x` as
      // the next character.
      std::size_t p = 1;
      while (p < text.size() && (text[p] == ' ' || text[p] == '\t' || text[p] == '\n' || text[p] == '\r')) ++p;
      e.len = p;
      e.skip = true;
      break;
    }
    default: {
      std::size_t len;
      // Decoding the character makes the error span cover all its bytes instead of cutting a
      // multi-byte one in half.
      decode_utf8(text, 1, &len);
      return escape_error(1 + (len ? len : 1), "unknown character escape");
    }
  }
  return e;
}

bool U128::mul_add(std::uint32_t factor, std::uint32_t addend) {
  // Each half in 32-bit pieces, most significant first: a piece times a 32-bit factor plus a carry below
  // 2^32 fits in 64 bits.
  const std::uint64_t pieces[4] = {high >> 32, high & 0xFFFFFFFFu, low >> 32, low & 0xFFFFFFFFu};
  // Kept apart from the halves so that a carry out of the top piece can be reported with the value
  // still untouched.
  std::uint64_t result[4];
  // The addend enters as the first carry. With low = 0xFFFFFFFF, factor 16 and addend 15, the
  // lowest piece yields 0xFFFFFFFF and carries 15 into the next, giving 0xFFFFFFFFF.
  std::uint64_t carry = addend;
  for (int i = 3; i >= 0; --i) {
    const std::uint64_t v = pieces[i] * factor + carry;
    result[i] = v & 0xFFFFFFFFu;
    carry = v >> 32;
  }
  if (carry != 0) return false;
  high = result[0] << 32 | result[1];
  low = result[2] << 32 | result[3];
  return true;
}

// An early return leaves `ok` false but may already have set `negative` or `overflow`, so `ok` has
// to be read first. `suffix` is a view into `text` and lives no longer than it.
IntLiteral parse_int_literal(std::string_view text) {
  IntLiteral r;
  std::size_t p = 0;
  if (p < text.size() && text[p] == '-') {
    r.negative = true;
    ++p;
  }
  if (p >= text.size() || text[p] < '0' || text[p] > '9') return r;
  unsigned base = 10;
  if (text[p] == '0' && p + 1 < text.size()) {
    char b = text[p + 1];
    if (b == 'x') base = 16;
    if (b == 'o') base = 8;
    if (b == 'b') base = 2;
    if (base != 10) p += 2;
  }
  std::size_t digits = 0;
  for (; p < text.size(); ++p) {
    char c = text[p];
    if (c == '_') continue;
    // Decimal digits are decoded even in octal and binary, so that an 8 or 9 there is rejected
    // below and not mistaken for the start of a suffix.
    int d = base == 16 ? hex_value(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (d < 0) break;
    if (static_cast<unsigned>(d) >= base) return r;  // `0b12`, `0o8`
    ++digits;
    // After an overflow the loop goes on without accumulating, because the remaining digits and
    // the suffix must still be checked.
    if (!r.overflow && !r.value.mul_add(base, static_cast<std::uint32_t>(d))) r.overflow = true;
  }
  if (digits == 0) return r;
  std::string_view suffix = text.substr(p);
  if (!suffix.empty()) {
    // `1e3`, `1.5` and `0b1e3` are floats (the last a malformed one), never an integer with a suffix.
    if (suffix[0] == '.' || (base != 16 && (suffix[0] == 'e' || suffix[0] == 'E'))) return r;
    std::size_t len;
    if (!is_ident_start(decode_utf8(suffix, 0, &len))) return r;
    for (std::size_t i = len; i < suffix.size(); i += len)
      if (!is_ident_continue(decode_utf8(suffix, i, &len))) return r;
  }
  // Drops the partial value of the digits that did fit. The literal still counts as well formed,
  // so callers must look at `overflow` as well as `ok`.
  if (r.overflow) r.value = U128{};
  r.suffix = suffix;
  r.ok = true;
  return r;
}

// `kind` is written only on success. One minus is taken off before the scan, so `-1` passes while
// `-"a"` is refused by its kind.
bool classify_literal(std::string_view text, LitKind& kind) {
  std::string_view body = text;
  bool negative = !body.empty() && body[0] == '-';
  if (negative) body.remove_prefix(1);
  LitKind k;
  std::size_t n = scan_literal(body, k);
  if (n == 0 || n != body.size()) return false;
  if (negative && k != LitKind::Integer && k != LitKind::Float) return false;
  kind = k;
  return true;
}

void append_string_literal(std::string& out, std::string_view text, StringEscapes escapes) {
  const bool doc = escapes == StringEscapes::DocComment;
  out.push_back('"');
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    std::size_t len = 1;
    // Names and messages are mostly ASCII: those characters are read without a call.
    const std::uint32_t cp = byte < 0x80 ? byte : decode_utf8(text, i, &len);
    i += len;
    switch (cp) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r':
        // A CRLF line end inside a block comment is one line end, as the compiler reads the file.
        if (doc && i < text.size() && text[i] == '\n') break;
        out += "\\r";
        break;
      case '\t': out += "\\t"; break;
      case 0: out += "\\0"; break;
      case kBadCodePoint: out += "\\u{fffd}"; break;
      default:
        if (doc && cp == '\'') {
          out += "\\'";
        } else if (cp < 0x20 || cp == 0x7F || (doc && doc_escapes(cp))) {
          out += "\\u{";
          append_hex(out, cp);
          out.push_back('}');
        } else {
          out.append(text.data() + at, len);
        }
    }
  }
  out.push_back('"');
}

bool unescape_string(std::string_view text, std::string& out) {
  LitKind kind;
  std::size_t n = scan_literal(text, kind);
  if (n == 0 || n != text.size()) return false;
  std::size_t p = 0;
  QuoteKind q;
  switch (kind) {
    case LitKind::Str: q = QuoteKind::Str; break;
    case LitKind::ByteStr: q = QuoteKind::ByteStr, p = 1; break;
    case LitKind::CStr: q = QuoteKind::CStr, p = 1; break;
    case LitKind::RawStr:
    case LitKind::RawByteStr:
    case LitKind::RawCStr: {
      // Skips the `r`, or the two letters of `br` and `cr`. In `r#"a"b"#` the opening quote is at
      // 2 and the body at 3; the quote at 4 is followed by `b`, so the one at 6 closes and the
      // value is `a"b`.
      p = kind == LitKind::RawStr ? 1 : 2;
      std::size_t hashes = 0;
      while (text[p] == '#') ++p, ++hashes;
      std::size_t body = p + 1;
      std::size_t close = text.find('"', body);
      // The scan above found the terminator; the first quote followed by enough `#` is it.
      auto closes_here = [&](std::size_t at) {
        for (std::size_t k = 1; k <= hashes; ++k)
          if (at + k >= text.size() || text[at + k] != '#') return false;
        return true;
      };
      while (close != std::string_view::npos && !closes_here(close)) close = text.find('"', close + 1);
      if (close == std::string_view::npos) return false;
      out.append(text.data() + body, close - body);
      return true;
    }
    default: return false;
  }
  // A cooked string: the scan has validated every escape.
  for (std::size_t i = p + 1; i < text.size();) {
    char c = text[i];
    // An escaped quote is consumed with its backslash below, so a quote seen here is the closing
    // one, and any suffix after it is ignored.
    if (c == '"') return true;
    // Copying byte by byte keeps multi-byte characters intact, since no byte inside one equals a
    // quote or a backslash.
    if (c != '\\') {
      out.push_back(c);
      ++i;
      continue;
    }
    Escape e = read_escape(text.substr(i), q);
    if (e.error) return false;
    if (!e.skip) {
      if (q == QuoteKind::ByteStr || (q == QuoteKind::CStr && text[i + 1] == 'x'))
        out.push_back(static_cast<char>(e.value));
      else
        append_utf8(out, e.value);
    }
    i += e.len;
  }
  return false;
}

}  // namespace bk
