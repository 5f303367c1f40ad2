/*
 * Turns Rust source text into a flat stream of numbered tokens, with delimited groups marked by an
 * opening and a closing entry, and reports the first error with its line and column. Lexer::run
 * drives the work: it checks the size and the UTF-8, then alternates between skipping trivia and
 * reading one token. Scanner recognises literals and lifetimes by byte offset without touching the
 * output, which lets scan_literal use it alone. The span id of an entry follows from its place in
 * the output, so the id must be taken before the entry is appended. On failure the output goes
 * back to the length it had at the start.
 */
#include "syntax/lexer.h"

#include <cstring>

#include "syntax/literal.h"

namespace bk {

// The length tells the caller what happened: 0 means there was no byte to read, 1 with a bad code
// point means a malformed sequence to step over, and otherwise it is the full size of the
// character. The bytes E2 82 AC start with cp = 2, then become 0x82 and finally 0x20AC, with a
// length of 3.
std::uint32_t decode_utf8(std::string_view s, std::size_t at, std::size_t* len) {
  if (at >= s.size()) {
    *len = 0;
    return kBadCodePoint;
  }
  unsigned char c = static_cast<unsigned char>(s[at]);
  if (c < 0x80) {
    *len = 1;
    return c;
  }
  std::size_t n;
  std::uint32_t cp, min;
  if ((c & 0xE0) == 0xC0) {
    n = 2, cp = c & 0x1Fu, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3, cp = c & 0x0Fu, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4, cp = c & 0x07u, min = 0x10000;
  } else {
    *len = 1;
    return kBadCodePoint;
  }
  *len = 1;
  // The subtraction cannot wrap, since the first test has put `at` below the size. A sequence cut
  // off by the end of the text is refused here, before the loop would read past it.
  if (s.size() - at < n) return kBadCodePoint;
  for (std::size_t i = 1; i < n; ++i) {
    unsigned char d = static_cast<unsigned char>(s[at + i]);
    if ((d & 0xC0) != 0x80) return kBadCodePoint;
    cp = (cp << 6) | (d & 0x3Fu);
  }
  // Well-formed bits can still spell a forbidden value. C0 80 yields 0, below the minimum of 0x80
  // for two bytes, so it is an overlong form; surrogates and values above 0x10FFFF are refused as
  // well.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kBadCodePoint;
  *len = n;
  return cp;
}

namespace {

bool is_pattern_whitespace(std::uint32_t cp) {
  return cp == ' ' || (cp >= 0x09 && cp <= 0x0D) || cp == 0x85 || cp == 0x200E || cp == 0x200F || cp == 0x2028 ||
         cp == 0x2029;
}

// Non-ASCII code points that may continue but not start an identifier: combining marks, joiners,
// connector punctuation.
bool is_continue_only(std::uint32_t cp) {
  return cp == 0xB7 || (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x1AB0 && cp <= 0x1AFF) ||
         (cp >= 0x1DC0 && cp <= 0x1DFF) || cp == 0x200C || cp == 0x200D || cp == 0x203F || cp == 0x2040 ||
         cp == 0x2054 || (cp >= 0x20D0 && cp <= 0x20FF) || (cp >= 0xFE00 && cp <= 0xFE0F) ||
         (cp >= 0xFE20 && cp <= 0xFE2F) || cp == 0xFE33 || cp == 0xFE34 || (cp >= 0xFE4D && cp <= 0xFE4F) ||
         cp == 0xFF3F;
}

// Non-ASCII code points that belong in no identifier: controls, punctuation, symbols, emoji, private use.
bool is_non_letter(std::uint32_t cp) {
  // This is a list of excluded ranges, not a full Unicode table: a code point outside them counts
  // as a letter. ASCII returns false because the callers settle it themselves first.
  if (cp < 0x80) return false;
  // Between 0x80 and 0xBF the three letters are 0xAA, 0xB5 and 0xBA. 0xB7 is let through as well,
  // because it may continue a name; is_ident_start turns it away through is_continue_only.
  if (cp <= 0xBF) return cp != 0xAA && cp != 0xB5 && cp != 0xBA && cp != 0xB7;
  if (cp == 0xD7 || cp == 0xF7) return true;
  if (cp < 0x2000) return false;
  if (cp <= 0x206F) return !is_continue_only(cp);
  if (cp >= 0x20A0 && cp <= 0x20CF) return true;
  if (cp >= 0x2190 && cp <= 0x2BFF) return true;
  if (cp >= 0x2E00 && cp <= 0x2E7F) return true;
  if ((cp >= 0x3000 && cp <= 0x3004) || (cp >= 0x3008 && cp <= 0x3020) || cp == 0x3030) return true;
  if (cp >= 0xE000 && cp <= 0xF8FF) return true;
  if ((cp >= 0xFE10 && cp <= 0xFE1F) || (cp >= 0xFE30 && cp <= 0xFE6F)) return !is_continue_only(cp);
  if (cp == 0xFEFF) return true;
  if ((cp >= 0xFF01 && cp <= 0xFF0F) || (cp >= 0xFF1A && cp <= 0xFF20) || (cp >= 0xFF3B && cp <= 0xFF40) ||
      (cp >= 0xFF5B && cp <= 0xFF65))
    return cp != 0xFF3F;
  if (cp >= 0xFFF0 && cp <= 0xFFFF) return true;
  if (cp >= 0x1F000 && cp <= 0x1FBFF) return true;
  if (cp >= 0xF0000) return true;
  return false;
}

}  // namespace

bool is_ident_start(std::uint32_t cp) {
  if (cp < 0x80) return cp == '_' || (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
  return cp != kBadCodePoint && !is_pattern_whitespace(cp) && !is_non_letter(cp) && !is_continue_only(cp);
}

namespace {

// Asked of every name the parser meets, also in code built for size rather than speed. The entries are
// ordered by length, so that a name is compared with the keywords of its own length only, mostly by one
// byte each.
struct KeywordEntry {
  const char* text;
  std::size_t len;
  Keyword kind;
};

// Tables, laid out by hand.
// clang-format off
#define BK_KEYWORD(word, kind) {word, sizeof word - 1, Keyword::kind}
constexpr KeywordEntry kKeywords[] = {
    // 1 letter
    BK_KEYWORD("_", Underscore),
    // 2 letters
    BK_KEYWORD("as", Strict), BK_KEYWORD("fn", Strict), BK_KEYWORD("if", Strict), BK_KEYWORD("in", Strict),
    BK_KEYWORD("do", Reserved),
    // 3 letters
    BK_KEYWORD("for", Strict), BK_KEYWORD("let", Strict), BK_KEYWORD("mod", Strict), BK_KEYWORD("mut", Strict),
    BK_KEYWORD("pub", Strict), BK_KEYWORD("ref", Strict), BK_KEYWORD("use", Strict),
    BK_KEYWORD("dyn", Strict2018), BK_KEYWORD("box", Reserved), BK_KEYWORD("try", Reserved2018),
    BK_KEYWORD("gen", Reserved2024),
    // 4 letters
    BK_KEYWORD("self", PathStart), BK_KEYWORD("Self", PathStart), BK_KEYWORD("else", Strict),
    BK_KEYWORD("enum", Strict), BK_KEYWORD("impl", Strict), BK_KEYWORD("loop", Strict),
    BK_KEYWORD("move", Strict), BK_KEYWORD("true", Strict), BK_KEYWORD("type", Strict),
    BK_KEYWORD("priv", Reserved),
    // 5 letters
    BK_KEYWORD("crate", PathStart), BK_KEYWORD("super", PathStart), BK_KEYWORD("break", Strict),
    BK_KEYWORD("const", Strict), BK_KEYWORD("false", Strict), BK_KEYWORD("match", Strict),
    BK_KEYWORD("trait", Strict), BK_KEYWORD("where", Strict), BK_KEYWORD("while", Strict),
    BK_KEYWORD("async", Strict2018), BK_KEYWORD("await", Strict2018), BK_KEYWORD("final", Reserved),
    BK_KEYWORD("macro", Reserved), BK_KEYWORD("yield", Reserved),
    // 6 letters
    BK_KEYWORD("extern", Strict), BK_KEYWORD("return", Strict), BK_KEYWORD("static", Strict),
    BK_KEYWORD("struct", Strict), BK_KEYWORD("unsafe", Strict), BK_KEYWORD("become", Reserved),
    BK_KEYWORD("typeof", Reserved),
    // 7 letters
    BK_KEYWORD("unsized", Reserved), BK_KEYWORD("virtual", Reserved),
    // 8 letters
    BK_KEYWORD("continue", Strict), BK_KEYWORD("abstract", Reserved), BK_KEYWORD("override", Reserved),
};
// clang-format on
#undef BK_KEYWORD

constexpr std::size_t kKeywordCount = sizeof kKeywords / sizeof kKeywords[0];
constexpr std::size_t kLongestKeyword = 8;

// first[n]: the first entry of length n or more.
struct KeywordIndex {
  // Two slots more than the longest length, so that first[n + 1] exists as the end of the range
  // even for n = 8.
  std::size_t first[kLongestKeyword + 2] = {};
};

// One pass over the sorted table fills the index. With one word of length 1 and five of length 2,
// first[1] is 0, first[2] is 1 and first[3] is 6, so the two-letter words are entries 1 to 5. The
// last slot holds the size of the table.
constexpr KeywordIndex index_keywords() {
  KeywordIndex index;
  std::size_t k = 0;
  for (std::size_t n = 0; n <= kLongestKeyword + 1; ++n) {
    while (k < kKeywordCount && kKeywords[k].len < n) ++k;
    index.first[n] = k;
  }
  return index;
}

// Both conditions matter to the index: an entry out of order would fall outside the range of its
// length and never be found, and one longer than kLongestKeyword would have no range at all. A new
// keyword must go into its length group, or the build stops.
constexpr bool ordered_by_length() {
  for (std::size_t k = 1; k < kKeywordCount; ++k)
    if (kKeywords[k - 1].len > kKeywords[k].len || kKeywords[k].len > kLongestKeyword) return false;
  return true;
}
static_assert(ordered_by_length(), "the keyword table is looked up by length");

constexpr KeywordIndex kKeywordIndex = index_keywords();

}  // namespace

Keyword keyword_of(std::string_view word) {
  const std::size_t n = word.size();
  // Lengths above the longest keyword have to leave here, as they would index past the end of the
  // table of ranges.
  if (n == 0 || n > kLongestKeyword) return Keyword::None;
  const char* const w = word.data();
  // The range holds words of exactly n letters, so memcmp over n bytes compares whole words and
  // needs no terminator in `word`. An empty range, where both bounds are equal, ends the loop at
  // once.
  for (std::size_t k = kKeywordIndex.first[n]; k != kKeywordIndex.first[n + 1]; ++k)
    if (kKeywords[k].text[0] == w[0] && std::memcmp(kKeywords[k].text, w, n) == 0) return kKeywords[k].kind;
  return Keyword::None;
}

void append_hex(std::string& out, std::uint32_t v) {
  char buf[8];
  int n = 0;
  // Digits come out lowest first and are then pushed in reverse: 0x1f fills the buffer with `f`,
  // `1` and appends `1f`. The body runs once even for zero, which gives `0`, and eight places are
  // enough for 32 bits.
  do {
    buf[n++] = "0123456789abcdef"[v & 0xF];
    v >>= 4;
  } while (v);
  while (n) out.push_back(buf[--n]);
}

bool is_ident_continue(std::uint32_t cp) {
  if (cp < 0x80) return cp == '_' || (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9');
  // Unlike is_ident_start, this leaves out the is_continue_only test, so combining marks and
  // joiners are accepted after the first character.
  return cp != kBadCodePoint && !is_pattern_whitespace(cp) && !is_non_letter(cp);
}

namespace {

bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_hex(int c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The compiler counts a raw string's `#` in one byte, and refuses more (the message below names the figure).
constexpr std::size_t kMaxRawStringHashes = 255;

// What starts at a position that may hold a literal.
struct Scan {
  // A malformed literal or lifetime still carries its kind here, with `error` set beside it.
  // Callers therefore have to look at `error` and not rely on `what` alone.
  enum What : std::uint8_t { Nothing, Literal, Lifetime } what = Nothing;
  LitKind kind = LitKind::Integer;
  std::size_t end = 0;          // one past the token (a lifetime: past its name)
  std::size_t name_begin = 0;   // a lifetime: where its name starts (after the `'`)
  const char* error = nullptr;  // a malformed token: why
  std::size_t error_at = 0;
};

// Scanning functions over the whole source: positions are byte offsets, and reading past the end gives -1.
class Scanner {
 public:
  explicit Scanner(std::string_view s) : s_(s) {}

  // The byte is widened through unsigned char, so a byte of 0x80 or more stays positive and cannot
  // be confused with the -1 for the end. Lookahead such as ch(p + 2) needs no bounds check of its
  // own.
  int ch(std::size_t p) const { return p < s_.size() ? static_cast<unsigned char>(s_[p]) : -1; }
  std::uint32_t cp(std::size_t p, std::size_t* len) const { return decode_utf8(s_, p, len); }
  bool ident_start_at(std::size_t p) const {
    std::size_t len;
    return is_ident_start(cp(p, &len));
  }

  std::size_t eat_ident_continue(std::size_t p) const {
    for (;;) {
      // ASCII is settled without decoding. A malformed sequence is not a continuing character, so
      // the loop stops in front of it, and the end of the text stops it before a zero length could
      // make it spin.
      int c = ch(p);
      if (c < 0) return p;
      if (c < 0x80) {
        if (!is_ident_continue(static_cast<std::uint32_t>(c))) return p;
        ++p;
        continue;
      }
      std::size_t len;
      if (!is_ident_continue(cp(p, &len))) return p;
      p += len;
    }
  }

  // A literal's suffix: an identifier directly after its body.
  std::size_t eat_suffix(std::size_t p) const {
    std::size_t len;
    if (!is_ident_start(cp(p, &len))) return p;
    return eat_ident_continue(p + len);
  }

  // Letters that are prefixes count as such only when the right quote or `#` follows; otherwise
  // the result is Nothing and the caller reads an identifier. `r#type` also gives Nothing, because
  // an identifier start follows the `#`, while `r#"` and `r##` go to raw().
  Scan at(std::size_t p) const {
    int c = ch(p);
    if (is_digit(c)) return number(p);
    switch (c) {
      case '"': return quoted(p, p, QuoteKind::Str, LitKind::Str);
      case '\'': return single_quote(p);
      case 'b':
        if (ch(p + 1) == '\'') return byte_char(p);
        if (ch(p + 1) == '"') return quoted(p, p + 1, QuoteKind::ByteStr, LitKind::ByteStr);
        if (ch(p + 1) == 'r' && (ch(p + 2) == '"' || ch(p + 2) == '#')) return raw(p, p + 1, LitKind::RawByteStr);
        break;
      case 'c':
        if (ch(p + 1) == '"') return quoted(p, p + 1, QuoteKind::CStr, LitKind::CStr);
        if (ch(p + 1) == 'r' && (ch(p + 2) == '"' || ch(p + 2) == '#')) return raw(p, p + 1, LitKind::RawCStr);
        break;
      case 'r':
        if (ch(p + 1) == '"' || (ch(p + 1) == '#' && !ident_start_at(p + 2))) return raw(p, p, LitKind::RawStr);
        break;
      default: break;
    }
    return {};
  }

 private:
  static Scan literal(LitKind kind, std::size_t end) {
    Scan r;
    r.what = Scan::Literal;
    r.kind = kind;
    r.end = end;
    return r;
  }
  static Scan fail(Scan r, const char* error, std::size_t at) {
    r.error = error;
    r.error_at = at;
    return r;
  }

  Scan number(std::size_t start) const {
    std::size_t p = start + 1;
    int base = 10;
    bool any = false;
    auto eat_dec = [&] {
      bool digits = false;
      for (int c = ch(p); is_digit(c) || c == '_'; c = ch(++p)) digits = digits || c != '_';
      return digits;
    };
    auto eat_hex = [&] {
      bool digits = false;
      for (int c = ch(p); is_hex(c) || c == '_'; c = ch(++p)) digits = digits || c != '_';
      return digits;
    };
    if (ch(start) == '0') {
      int f = ch(p);
      if (f == 'b' || f == 'o' || f == 'x') {
        base = f == 'b' ? 2 : f == 'o' ? 8 : 16;
        ++p;
        // Binary and octal bodies take all decimal digits here, even wrong ones, so that `0b12`
        // stays one token and gets an error at the wrong digit instead of splitting in two.
        // Underscores are eaten but do not count as digits, so `0x_` is an error.
        any = base == 16 ? eat_hex() : eat_dec();
        if (!any) {
          Scan r = literal(LitKind::Integer, eat_suffix(p));
          return fail(r, "no valid digits found for number", start);
        }
      } else {
        eat_dec();
      }
    } else {
      eat_dec();
    }
    std::size_t digits_end = p;
    bool is_float = false, empty_exponent = false;
    auto eat_exponent = [&] {
      ++p;
      if (ch(p) == '-' || ch(p) == '+') ++p;
      return eat_dec();
    };
    int f = ch(p);
    // A dot belongs to the number unless another dot or a name follows. `1..2` therefore starts
    // with the integer `1`, `1.max` leaves the dot for a method call, and `1.` alone is a float.
    if (f == '.' && ch(p + 1) != '.' && !ident_start_at(p + 1)) {
      ++p;
      is_float = true;
      if (is_digit(ch(p))) {
        eat_dec();
        if (ch(p) == 'e' || ch(p) == 'E') empty_exponent = !eat_exponent();
      }
    } else if (f == 'e' || f == 'E') {
      is_float = true;
      empty_exponent = !eat_exponent();
    }
    Scan r = literal(is_float ? LitKind::Float : LitKind::Integer, eat_suffix(p));
    // A hexadecimal body has already taken any `e` as a digit, so `0x1e3` is an integer and does
    // not get here. `0x1.5` does, through its dot, and `0b1e3` through its exponent.
    if (is_float && base != 10) {
      return fail(r,
                  base == 2   ? "binary float literal is not supported"
                  : base == 8 ? "octal float literal is not supported"
                              : "hexadecimal float literal is not supported",
                  start);
    }
    if (empty_exponent) return fail(r, "expected at least one digit in exponent", start);
    // The check starts after the two-byte prefix and stops at digits_end, so a suffix is not
    // inspected. In `0b102` at offset 0 the digit `2` gives 2 >= 2, and the error points at offset
    // 4.
    if (base == 2 || base == 8) {
      for (std::size_t i = start + 2; i < digits_end; ++i) {
        int c = ch(i);
        if (c != '_' && c - '0' >= base)
          return fail(r, base == 2 ? "invalid digit for a base 2 literal" : "invalid digit for a base 8 literal", i);
      }
    }
    return r;
  }

  // A cooked string: `open` is the opening quote, `start` the token's first byte (its prefix).
  Scan quoted(std::size_t start, std::size_t open, QuoteKind q, LitKind kind) const {
    std::size_t p = open + 1;
    for (;;) {
      int c = ch(p);
      if (c < 0) return fail(literal(kind, p), "unterminated double quote string", start);
      if (c == '"') break;
      if (c == '\\') {
        // The escape is read from its backslash on and skipped as a whole, which keeps the quote
        // in `\"` from ending the string. An error inside it is placed at the backslash.
        Escape e = read_escape(s_.substr(p), q);
        if (e.error) return fail(literal(kind, p), e.error, p);
        p += e.len;
        continue;
      }
      if (c >= 0x80 && q == QuoteKind::ByteStr)
        return fail(literal(kind, p), "non-ASCII character in byte string literal", p);
      if (c == 0 && q == QuoteKind::CStr)
        return fail(literal(kind, p), "null characters in C string literals are not supported", p);
      // Moving on by one byte is enough even within a longer character: the bytes of a multi-byte
      // UTF-8 sequence are all 0x80 or more, so none of them can look like a quote or a backslash.
      ++p;
    }
    return literal(kind, eat_suffix(p + 1));
  }

  // A raw string: `r` is the position of the `r`, `start` the token's first byte.
  Scan raw(std::size_t start, std::size_t r, LitKind kind) const {
    std::size_t p = r + 1;
    std::size_t hashes = 0;
    while (ch(p) == '#') ++p, ++hashes;
    if (hashes > kMaxRawStringHashes)
      return fail(literal(kind, p), "too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols",
                  start);
    if (ch(p) != '"')
      return fail(literal(kind, p), "found invalid character; only `#` is allowed in raw string delimitation", p);
    ++p;
    for (;;) {
      int c = ch(p);
      if (c < 0) return fail(literal(kind, p), "unterminated raw string", start);
      if (c == '"') {
        // A quote closes the string only with as many `#` after it as the opening had. In
        // `r#"a"b"#` the quote after `a` has none and is content, while the one after `b` has its
        // one. Any further `#` is left for the next token.
        std::size_t n = 0;
        while (n < hashes && ch(p + 1 + n) == '#') ++n;
        if (n == hashes) return literal(kind, eat_suffix(p + 1 + n));
      } else if (c >= 0x80 && kind == LitKind::RawByteStr) {
        return fail(literal(kind, p), "non-ASCII character in raw byte string literal", p);
      } else if (c == 0 && kind == LitKind::RawCStr) {
        return fail(literal(kind, p), "null characters in C string literals are not supported", p);
      }
      ++p;
    }
  }

  // The body of a character or byte literal after its opening quote at `open`; `one_len` is the length
  // of the first character when it is followed by the closing quote, else 0.
  Scan char_body(std::size_t start, std::size_t open, bool byte) const {
    LitKind kind = byte ? LitKind::Byte : LitKind::Char;
    QuoteKind q = byte ? QuoteKind::Byte : QuoteKind::Char;
    const char* unterminated = byte ? "unterminated byte constant" : "unterminated character literal";
    std::size_t p = open + 1;
    std::size_t len;
    std::uint32_t c1 = cp(p, &len);
    if (len == 0) return fail(literal(kind, p), unterminated, start);
    // The short way for one character followed by a quote. A backslash is kept out of it because
    // in `'\''` the quote after the backslash is part of the escape; that case goes to the loop
    // below. `'''` ends up here and is reported as needing an escape.
    if (ch(p + len) == '\'' && c1 != '\\') {
      Scan r = literal(kind, eat_suffix(p + len + 1));
      if (c1 == '\'' || c1 == '\n' || c1 == '\r' || c1 == '\t')
        return fail(r, byte ? "byte constant must be escaped" : "character constant must be escaped", p);
      if (byte && c1 >= 0x80) return fail(r, "non-ASCII character in byte literal", p);
      return r;
    }
    std::size_t count = 0;
    for (;;) {
      int c = ch(p);
      if (c == '\'') break;
      // Like the compiler, give up at what is probably a comment or the end of the line, rather than
      // swallowing the rest of the file into one literal.
      if (c < 0 || c == '/' || (c == '\n' && ch(p + 1) != '\'')) return fail(literal(kind, p), unterminated, start);
      if (c == '\\') {
        Escape e = read_escape(s_.substr(p), q);
        if (e.error) return fail(literal(kind, p), e.error, p);
        p += e.len;
      } else {
        std::uint32_t u = cp(p, &len);
        if (byte && u >= 0x80) return fail(literal(kind, p), "non-ASCII character in byte literal", p);
        p += len;
      }
      // An escape and a plain character each add one, whatever their byte length. The count is
      // judged only after the closing quote is found, so `'\n\n'` is read to its end and reported
      // once, and `''` arrives with a count of 0.
      ++count;
    }
    Scan r = literal(kind, eat_suffix(p + 1));
    if (count == 0) return fail(r, byte ? "empty byte constant" : "empty character literal", start);
    if (count > 1)
      return fail(r, byte ? "byte constant must be one character" : "character literal may only contain one codepoint",
                  start);
    return r;
  }

  Scan byte_char(std::size_t start) const { return char_body(start, start + 1, true); }

  // `'`: a lifetime or a character literal, decided the way the compiler decides it.
  Scan single_quote(std::size_t start) const {
    std::size_t q = start + 1;
    std::size_t len;
    std::uint32_t c1 = cp(q, &len);
    // The character after the first one decides: `'a'` has a quote there and is a literal, while
    // `'a` followed by anything else is tried as a lifetime. Digits are let in so that `'1a` gets
    // a message of its own below.
    bool can_be_lifetime = len != 0 && ch(q + len) != '\'' && (is_ident_start(c1) || (c1 >= '0' && c1 <= '9'));
    if (!can_be_lifetime) return char_body(start, start, false);
    Scan r;
    r.what = Scan::Lifetime;
    r.name_begin = q;
    if (c1 == 'r' && ch(q + 1) == '#' && ident_start_at(q + 2)) {
      std::size_t l2;
      cp(q + 2, &l2);
      r.end = eat_ident_continue(q + 2 + l2);
      return r;
    }
    std::size_t e = eat_ident_continue(q + len);
    // A quote after a longer name means that a character literal was intended: `'ab'` is reported
    // as holding more than one codepoint. This comes before the digit check, so `'12'` gets the
    // same message and not the one about lifetimes.
    if (ch(e) == '\'') {
      Scan lit = literal(LitKind::Char, eat_suffix(e + 1));
      return fail(lit, "character literal may only contain one codepoint", start);
    }
    r.end = e;
    if (c1 >= '0' && c1 <= '9') return fail(r, "lifetimes cannot start with a number", start);
    return r;
  }

  std::string_view s_;
};

struct OpenGroup {
  std::size_t index;  // the Group entry in the output
  char open;
  LineCol at;
};

char closing_of(char open) { return open == '(' ? ')' : open == '[' ? ']' : '}'; }

// Offsets, lines and columns are counted in 32 bits, and so is a token's text length. A doc comment's text
// grows by its escapes, at most sixfold (a control character becomes `\u{1f}`): sources below 2^29 bytes
// keep every figure below 2^32.
constexpr std::size_t kMaxSourceBytes = std::size_t{1} << 29;

class Lexer {
 public:
  Lexer(std::string_view src, TokenStream& out, std::vector<LineCol>* positions, LexError* err, SpanId first_span,
        Arena* arena)
      : src_(src), sc_(src), out_(out), positions_(positions), err_(err), first_span_(first_span), arena_(arena),
        base_(out.tokens.size()) {}

  bool run() {
    // The size limit comes first since every later offset and column relies on it. The UTF-8 check
    // follows before any token is read, so the scanning after it works on valid sequences.
    if (src_.size() >= kMaxSourceBytes) return fail(0, "the source is too large to lex");
    if (!check_utf8()) return false;
    // The counting position moves along with the reading position, so a byte order mark takes up
    // no column and the first token after it is at column 1.
    if (src_.size() >= 3 && std::memcmp(src_.data(), "\xEF\xBB\xBF", 3) == 0) pos_ = lc_pos_ = bom_ = 3;
    skip_shebang();
    for (;;) {
      bool ws = false;
      if (!skip_trivia(ws)) return false;
      int c = sc_.ch(pos_);
      if (c < 0) break;
      if (!token(c, ws)) return false;
    }
    // Reaching the end with groups still open reports the innermost one, at the place where it was
    // opened, because the end of the text would tell the user little.
    if (!stack_.empty()) {
      const OpenGroup& g = stack_.back();
      std::string m = "unclosed delimiter `";
      m.push_back(g.open);
      m += '`';
      return fail_at(g.at, std::move(m));
    }
    return true;
  }

 private:
  bool check_utf8() {
    for (std::size_t p = 0; p < src_.size();) {
      if (static_cast<unsigned char>(src_[p]) < 0x80) {
        ++p;
        continue;
      }
      std::size_t len;
      if (decode_utf8(src_, p, &len) == kBadCodePoint) return fail(p, "the source is not valid UTF-8");
      p += len;
    }
    return true;
  }

  // `#!` on the first line is an interpreter line unless it starts an inner attribute `#![...]`.
  void skip_shebang() {
    // `#!/bin/sh` is dropped up to its newline, which stays for skip_trivia, so the following
    // lines keep their numbers. In `#! [x]` the bracket is found past the blanks and nothing is
    // skipped.
    if (sc_.ch(pos_) != '#' || sc_.ch(pos_ + 1) != '!') return;
    std::size_t p = pos_ + 2;
    while (sc_.ch(p) == ' ' || sc_.ch(p) == '\t' || sc_.ch(p) == '\n' || sc_.ch(p) == '\r') ++p;
    if (sc_.ch(p) == '[') return;
    while (pos_ < src_.size() && src_[pos_] != '\n') ++pos_;
  }

  bool is_doc_line(std::size_t p) const {
    return (sc_.ch(p + 2) == '/' && sc_.ch(p + 3) != '/') || sc_.ch(p + 2) == '!';
  }
  bool is_doc_block(std::size_t p) const {
    return (sc_.ch(p + 2) == '*' && sc_.ch(p + 3) != '*' && sc_.ch(p + 3) != '/') || sc_.ch(p + 2) == '!';
  }

  // The end of the (nested) block comment starting at `p`, or npos when it never ends.
  std::size_t block_comment_end(std::size_t p) const {
    std::size_t depth = 1;
    p += 2;
    while (p + 1 < src_.size()) {
      if (src_[p] == '/' && src_[p + 1] == '*') {
        ++depth;
        p += 2;
      } else if (src_[p] == '*' && src_[p + 1] == '/') {
        p += 2;
        if (--depth == 0) return p;
      } else {
        ++p;
      }
    }
    return std::string_view::npos;
  }

  // Skips whitespace and plain comments; stops at a doc comment, which is a token.
  bool skip_trivia(bool& ws) {
    for (;;) {
      int c = sc_.ch(pos_);
      if (c == ' ' || (c >= 0x09 && c <= 0x0D)) {
        ++pos_;
        ws = true;
      } else if (c >= 0x80) {
        std::size_t len;
        if (!is_pattern_whitespace(sc_.cp(pos_, &len))) return true;
        pos_ += len;
        ws = true;
      } else if (c == '/' && sc_.ch(pos_ + 1) == '/') {
        if (is_doc_line(pos_)) return true;
        while (pos_ < src_.size() && src_[pos_] != '\n') ++pos_;
        ws = true;
      } else if (c == '/' && sc_.ch(pos_ + 1) == '*') {
        if (is_doc_block(pos_)) return true;
        std::size_t end = block_comment_end(pos_);
        if (end == std::string_view::npos) return fail(pos_, "unterminated block comment");
        pos_ = end;
        ws = true;
      } else {
        return true;
      }
    }
  }

  bool token(int c, bool ws) {
    std::size_t start = pos_;
    // Plain comments were consumed by skip_trivia, so a slash followed by a slash or a star can
    // only be a doc comment at this point.
    if (c == '/' && (sc_.ch(pos_ + 1) == '/' || sc_.ch(pos_ + 1) == '*')) return doc_comment();
    // Literals are tried before identifiers, because `b`, `c` and `r` may begin either. When the
    // scan finds nothing, control falls through to the identifier code below.
    if (is_digit(c) || c == '"' || c == '\'' || c == 'b' || c == 'c' || c == 'r') {
      Scan s = sc_.at(pos_);
      if (s.error) return fail(s.error_at, s.error);
      if (s.what == Scan::Literal) {
        if (!push(make_literal(src_.substr(start, s.end - start), s.kind, 0), start)) return false;
        pos_ = s.end;
        return true;
      }
      if (s.what == Scan::Lifetime) {
        // Not a punct token for the spacing of what precedes it, but its own `'` is always Joint.
        if (!push(make_punct('\'', Spacing::Joint, 0), start)) return false;
        // The compiler places both halves of a lifetime at its `'`.
        if (!push(make_ident(src_.substr(s.name_begin, s.end - s.name_begin), 0), start)) return false;
        pos_ = s.end;
        return true;
      }
    }
    switch (c) {
      case '(':
      case '[':
      case '{': return open(static_cast<char>(c));
      case ')':
      case ']':
      case '}': return close(static_cast<char>(c));
      default: break;
    }
    if (c >= 0 && c < 0x80 && is_punct_char(static_cast<char>(c))) {
      // A punctuation character is pushed as Alone and becomes Joint once the next one arrives
      // directly behind it: in `->` the `-` is changed when `>` is read. The entry must be the
      // latest one and belong to this run. The kNone test is needed because kNone + 1 wraps to 0,
      // which equals the size of an empty output.
      if (!ws && last_punct_ + 1 == out_.tokens.size() && last_punct_ >= base_ && last_punct_ != kNone)
        out_.tokens[last_punct_].sub = static_cast<std::uint8_t>(Spacing::Joint);
      if (!push(make_punct(static_cast<char>(c), Spacing::Alone, 0), start)) return false;
      last_punct_ = out_.tokens.size() - 1;
      ++pos_;
      return true;
    }
    std::size_t len;
    std::uint32_t u = sc_.cp(pos_, &len);
    // This has to come before the general identifier case, which would take the `r` of `r#type` as
    // a name and leave `#` and `type` as further tokens.
    if (c == 'r' && sc_.ch(pos_ + 1) == '#' && sc_.ident_start_at(pos_ + 2)) return raw_ident();
    if (is_ident_start(u)) {
      std::size_t end = sc_.eat_ident_continue(pos_ + len);
      if (!push(make_ident(src_.substr(start, end - start), 0), start)) return false;
      pos_ = end;
      return true;
    }
    std::string m = "unknown start of token: ";
    if (u > 0x20 && u < 0x7F) {
      m += '`';
      m.push_back(static_cast<char>(u));
      m += '`';
    } else {
      m += "\\u{";
      append_hex(m, u);
      m += '}';
    }
    return fail(start, std::move(m));
  }

  bool raw_ident() {
    std::size_t start = pos_;
    std::size_t len;
    sc_.cp(pos_ + 2, &len);
    std::size_t end = sc_.eat_ident_continue(pos_ + 2 + len);
    // The name is checked without its `r#`, but the token pushed below keeps the prefix, so later
    // code can tell `r#type` from the keyword.
    std::string_view name = src_.substr(start + 2, end - start - 2);
    if (never_raw(name)) {
      std::string m = "`";
      m.append(name.data(), name.size());
      m += "` cannot be a raw identifier";
      return fail(start, std::move(m));
    }
    if (!push(make_ident(src_.substr(start, end - start), 0), start)) return false;
    pos_ = end;
    return true;
  }

  bool open(char c) {
    SpanId span = 0;
    if (!next_span(span)) return false;
    Delimiter d = c == '(' ? Delimiter::Parenthesis : c == '[' ? Delimiter::Bracket : Delimiter::Brace;
    // The index is kept rather than a pointer, since the token list grows while the group is open.
    // close() passes it back to the stream to complete the group.
    std::size_t index = out_.open_group(d, span);
    out_.tokens[index].source = span;
    LineCol at = line_col(pos_);
    record(span, at);
    stack_.push_back({index, c, at});
    ++pos_;
    return true;
  }

  bool close(char c) {
    if (stack_.empty()) {
      std::string m = "unexpected closing delimiter: `";
      m.push_back(c);
      m += '`';
      return fail(pos_, std::move(m));
    }
    const OpenGroup g = stack_.back();
    // The opening delimiter is still on the stack when the kinds differ, so the message can name
    // it and its position: `(]` on the first line reports the `(` at 1:1 as still open.
    if (closing_of(g.open) != c) {
      std::string m = "mismatched closing delimiter: `";
      m.push_back(c);
      m += "` (the `";
      m.push_back(g.open);
      m += "` at ";
      m += std::to_string(g.at.line);
      m += ':';
      m += std::to_string(g.at.col);
      m += " is still open)";
      return fail(pos_, std::move(m));
    }
    SpanId span = 0;
    if (!next_span(span)) return false;
    stack_.pop_back();
    out_.close_group(g.index, span);
    out_.tokens.back().source = span;
    record(span, line_col(pos_));
    ++pos_;
    return true;
  }

  bool doc_comment() {
    std::size_t start = pos_;
    bool inner = sc_.ch(pos_ + 2) == '!';
    std::string_view content;
    if (src_[pos_ + 1] == '/') {
      std::size_t end = pos_;
      while (end < src_.size() && src_[end] != '\n') ++end;
      // The three bytes of `///` or `//!` are cut, and a blank after them stays part of the text.
      // A carriage return before the newline is not.
      content = src_.substr(pos_ + 3, end - pos_ - 3);
      if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
      pos_ = end;
    } else {
      std::size_t end = block_comment_end(pos_);
      if (end == std::string_view::npos) return fail(pos_, "unterminated block doc-comment");
      content = src_.substr(pos_ + 3, end - pos_ - 5);
      pos_ = end;
    }
    // Other token texts are slices of the source, but the quoted and escaped text of a doc comment
    // is nowhere in it. The buffer doc_text_ is reused for the next comment, so the arena has to
    // hold a copy.
    if (!arena_) return fail(start, "a doc comment here needs an arena to hold its text");
    doc_text_.clear();
    append_string_literal(doc_text_, content, StringEscapes::DocComment);
    std::string_view text = arena_->save(doc_text_);
    LineCol at = line_col(start);
    // The comment is written out as the attribute it stands for: `/// x` becomes `#[doc = " x"]`,
    // and the inner form gets a `!` after the `#`. All these entries share the position where the
    // comment starts, while each has its own span id.
    if (!push_at(make_punct('#', Spacing::Alone, 0), at)) return false;
    if (inner && !push_at(make_punct('!', Spacing::Alone, 0), at)) return false;
    SpanId open_span = 0, close_span = 0;
    if (!next_span(open_span)) return false;
    std::size_t g = out_.open_group(Delimiter::Bracket, open_span);
    out_.tokens[g].source = open_span;
    record(open_span, at);
    if (!push_at(make_ident("doc", 0), at)) return false;
    if (!push_at(make_punct('=', Spacing::Alone, 0), at)) return false;
    if (!push_at(make_literal(text, LitKind::Str, 0), at)) return false;
    if (!next_span(close_span)) return false;
    out_.close_group(g, close_span);
    out_.tokens.back().source = close_span;
    record(close_span, at);
    return true;
  }

  bool next_span(SpanId& span) {
    std::size_t k = out_.tokens.size() - base_;
    // The id is the first span plus the number of entries appended so far in this run, whatever
    // the output held before. With a first span of 1, the third entry gets 3. The sum is made in
    // 64 bits so that it cannot wrap around before it is compared with the reserved ids.
    std::uint64_t id = static_cast<std::uint64_t>(first_span_) + k;
    if (id >= kMixedSite) return fail(pos_, "too many tokens for the span ids");
    span = static_cast<SpanId>(id);
    return true;
  }

  bool push(Token t, std::size_t at) { return push_at(t, line_col(at)); }

  bool push_at(Token t, LineCol at) {
    if (!next_span(t.span)) return false;
    t.source = t.span;
    out_.tokens.push_back(t);
    record(t.span, at);
    return true;
  }

  void record(SpanId span, LineCol at) {
    if (!positions_) return;
    // The list is indexed by span id, not by token order from zero. With a first span of 1, slot 0
    // exists but is never filled here.
    if (positions_->size() <= span) positions_->resize(static_cast<std::size_t>(span) + 1);
    (*positions_)[span] = at;
  }

  // Positions are asked for in increasing order, so counting characters from the last answer keeps the
  // whole lexing linear.
  LineCol line_col(std::size_t p) {
    // A request for an earlier offset starts the count again from behind the byte order mark; the
    // result is still right, but the text is walked once more.
    if (p < lc_pos_) {
      lc_pos_ = bom_;
      lc_line_ = 1;
      lc_col_ = 1;
    }
    for (; lc_pos_ < p && lc_pos_ < src_.size(); ++lc_pos_) {
      unsigned char b = static_cast<unsigned char>(src_[lc_pos_]);
      if (b == '\n') {
        ++lc_line_;
        lc_col_ = 1;
      } else if ((b & 0xC0) != 0x80) {
        ++lc_col_;
      }
    }
    return {lc_line_, lc_col_};
  }

  bool fail(std::size_t at, std::string message) { return fail_at(line_col(at), std::move(message)); }

  bool fail_at(LineCol at, std::string message) {
    if (err_) {
      err_->message = std::move(message);
      err_->at = at;
    }
    // Tokens appended by this run are dropped and those from before it stay, so a caller that adds
    // to an existing stream gets it back as it was. Recorded positions are not taken back.
    out_.tokens.resize(base_);
    return false;
  }

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  std::string_view src_;
  Scanner sc_;
  TokenStream& out_;
  std::vector<LineCol>* positions_;
  LexError* err_;
  SpanId first_span_;
  Arena* arena_;
  // The length of the output before this run: span ids count from it, a failure cuts back to it,
  // and a punctuation character in front of it is never made Joint.
  std::size_t base_;
  std::size_t pos_ = 0;
  std::size_t bom_ = 0;
  std::size_t last_punct_ = kNone;
  std::vector<OpenGroup> stack_;
  std::string doc_text_;
  std::size_t lc_pos_ = 0;
  std::uint32_t lc_line_ = 1;
  std::uint32_t lc_col_ = 1;
};

}  // namespace

bool lex(std::string_view src, TokenStream& out, std::vector<LineCol>* positions, LexError* err, SpanId first_span,
         Arena* arena) {
  Lexer lexer(src, out, positions, err, first_span, arena);
  return lexer.run();
}

std::size_t scan_literal(std::string_view text, LitKind& kind) {
  // Only a literal at the very start counts, and text after it is not an error: `12u8 x` gives 4.
  // A caller that wants the whole text to be one literal must compare the result with its size. On
  // 0, `kind` is left as it was; `-1` gives 0, since the sign is a token of its own.
  Scan s = Scanner(text).at(0);
  if (s.what != Scan::Literal || s.error) return 0;
  kind = s.kind;
  return s.end;
}

}  // namespace bk
