#include "syntax/quote.h"

#include <cstring>
#include <string>

#include "syntax/check.h"
#include "syntax/lexer.h"

namespace bk {

namespace {

// The program: a sequence of operations, each an opcode followed by its operands.
enum Op : std::uint32_t {
  kRun = 0,     // first, count: copy plain template tokens (no group entries among them)
  kOpen = 1,    // token: open a group with that template token's delimiter
  kClose = 2,   // close the innermost open group
  kHole = 3,    // slot: the bound sequence (or, inside a repetition, the current element)
  kRepeat = 4,  // separator (0 for none), body length, slot count, slots...; then the body's operations
};

constexpr std::size_t kNoIndex = static_cast<std::size_t>(-1);

std::size_t list_length(const Binding& b) {
  switch (b.kind) {
    case Binding::Kind::Streams: return b.streams->size();
    case Binding::Kind::Slices: return b.slices->size();
    default: return kNoIndex;
  }
}

bool inside(const Token* p, const TokenStream& out) {
  const auto at = reinterpret_cast<std::uintptr_t>(p);
  const auto lo = reinterpret_cast<std::uintptr_t>(out.tokens.data());
  const auto hi = reinterpret_cast<std::uintptr_t>(out.tokens.data() + out.tokens.size());
  return at >= lo && at < hi;
}

// A bound sequence that views `out`'s own storage would dangle as soon as `out` grows.
bool aliases(const Binding& b, const TokenStream& out) {
  switch (b.kind) {
    case Binding::Kind::One: return !b.one.empty() && inside(b.one.begin, out);
    case Binding::Kind::Streams:
      for (const TokenStream& s : *b.streams)
        if (&s == &out) return true;
      return false;
    case Binding::Kind::Slices:
      for (const TokenSlice& s : *b.slices)
        if (!s.empty() && inside(s.begin, out)) return true;
      return false;
  }
  return false;
}

[[noreturn]] void named_error(const char* what, std::string_view name) {
  std::string message = "template placeholder `$";
  message.append(name.data(), name.size());
  message += "` ";
  message += what;
  internal_error(message.c_str());
}

}  // namespace

Template::Template(std::string_view text) {
  LexError err;
  if (!lex(text, tokens_, nullptr, &err, 1)) {
    std::string message = "template does not lex: " + err.message;
    internal_error(message.c_str());
  }
  Token* tok = tokens_.tokens.data();
  const std::size_t n = tokens_.tokens.size();

  // A repetition's body is compiled apart, because its header lists the slots the body names.
  std::vector<std::uint32_t> body;
  std::vector<std::uint32_t> rep_slots;
  bool in_rep = false;
  std::size_t rep_end = 0;  // the End entry of the repetition's parenthesis
  std::size_t depth = 0;
  std::size_t run_first = kNoIndex;

  auto ops = [&]() -> std::vector<std::uint32_t>& { return in_rep ? body : program_; };
  auto flush = [&](std::size_t k) {
    if (run_first == kNoIndex) return;
    ops().insert(ops().end(), {kRun, static_cast<std::uint32_t>(run_first), static_cast<std::uint32_t>(k - run_first)});
    run_first = kNoIndex;
  };
  auto slot_of = [&](std::string_view name) {
    for (std::size_t s = 0; s < names_.size(); ++s)
      if (names_[s] == name) return static_cast<std::uint32_t>(s);
    BK_CHECK(names_.size() < kMaxNames, "template names too many placeholders");
    names_.push_back(name);
    return static_cast<std::uint32_t>(names_.size() - 1);
  };

  for (std::size_t k = 0; k < n; ++k) {
    const Token& t = tok[k];
    if (t.is_punct('$')) {
      flush(k);
      // The `$` disappears, so a joint punct before it must not glue to whatever replaces it.
      if (k > 0 && tok[k - 1].joint()) tok[k - 1].sub = static_cast<std::uint8_t>(Spacing::Alone);
      BK_CHECK(k + 1 < n, "template ends in `$`");
      const Token& next = tok[k + 1];
      if (next.is_ident()) {
        const std::uint32_t slot = slot_of(next.text());
        ops().insert(ops().end(), {kHole, slot});
        if (in_rep) {
          bool seen = false;
          for (std::uint32_t s : rep_slots) seen = seen || s == slot;
          if (!seen) rep_slots.push_back(slot);
        }
        ++k;
        continue;
      }
      BK_CHECK(next.is_group(Delimiter::Parenthesis), "template has `$` before neither a name nor `(`");
      BK_CHECK(!in_rep, "template nests a repetition inside another");
      in_rep = true;
      rep_end = k + 1 + next.extent - 1;
      body.clear();
      rep_slots.clear();
      ++k;  // the parenthesis itself is not emitted; its contents are the body
      continue;
    }
    if (in_rep && k == rep_end) {
      flush(k);
      std::uint32_t sep = 0;
      std::size_t last = k + 1;
      if (last < n && (tok[last].is_punct(',') || tok[last].is_punct(';'))) {
        sep = static_cast<unsigned char>(tok[last].punct_char());
        ++last;
      }
      BK_CHECK(last < n && tok[last].is_punct('*'), "template repetition is not closed by `)*`, `),*` or `);*`");
      BK_CHECK(!rep_slots.empty(), "template repetition names no placeholder");
      in_rep = false;
      program_.insert(program_.end(), {kRepeat, sep, static_cast<std::uint32_t>(body.size()),
                                       static_cast<std::uint32_t>(rep_slots.size())});
      program_.insert(program_.end(), rep_slots.begin(), rep_slots.end());
      program_.insert(program_.end(), body.begin(), body.end());
      k = last;
      continue;
    }
    if (t.is_group()) {
      flush(k);
      BK_CHECK(++depth <= kMaxDepth, "template nests groups too deeply");
      ops().insert(ops().end(), {kOpen, static_cast<std::uint32_t>(k)});
      continue;
    }
    if (t.is_end()) {
      flush(k);
      --depth;
      ops().push_back(kClose);
      continue;
    }
    if (run_first == kNoIndex) run_first = k;
  }
  flush(n);
  // The lexer balances delimiters, and a repetition's End is met before any End around it.
  BK_CHECK(!in_rep && depth == 0, "template is unbalanced");
}

void Template::run(const std::uint32_t* op, const std::uint32_t* end, const Binding* const* bound,
                   std::size_t index, TokenStream& out, SpanId span, std::size_t* stack,
                   std::size_t& depth) const {
  const Token* tok = tokens_.tokens.data();
  while (op != end) {
    switch (op[0]) {
      case kRun: {
        const std::size_t at = out.tokens.size();
        out.tokens.insert(out.tokens.end(), tok + op[1], tok + op[1] + op[2]);
        for (Token* t = out.tokens.data() + at, *e = out.tokens.data() + out.tokens.size(); t != e; ++t) {
          t->span = span;
          t->source = 0;
        }
        op += 3;
        break;
      }
      case kOpen:
        stack[depth++] = out.open_group(tok[op[1]].delimiter(), span);
        op += 2;
        break;
      case kClose:
        out.close_group(stack[--depth], span);
        op += 1;
        break;
      case kHole: {
        const Binding& b = *bound[op[1]];
        switch (b.kind) {
          case Binding::Kind::One: out.append(b.one); break;
          case Binding::Kind::Streams:
            if (index == kNoIndex) named_error("is bound to a list outside a repetition", names_[op[1]]);
            out.append((*b.streams)[index]);
            break;
          case Binding::Kind::Slices:
            if (index == kNoIndex) named_error("is bound to a list outside a repetition", names_[op[1]]);
            out.append((*b.slices)[index]);
            break;
        }
        op += 2;
        break;
      }
      case kRepeat: {
        // Bodies hold no repetition (the constructor refuses nesting), so this goes one level deep only.
        BK_CHECK(index == kNoIndex, "template repetition inside a repetition");
        const std::uint32_t sep = op[1];
        const std::uint32_t* body = op + 4 + op[3];
        const std::uint32_t* body_end = body + op[2];
        std::size_t count = kNoIndex;
        for (std::uint32_t s = 0; s < op[3]; ++s) {
          const std::uint32_t slot = op[4 + s];
          const std::size_t len = list_length(*bound[slot]);
          if (len == kNoIndex) continue;
          if (count == kNoIndex) count = len;
          if (len != count) named_error("is bound to a list of another length than its repetition's", names_[slot]);
        }
        BK_CHECK(count != kNoIndex, "template repetition names no list binding");
        for (std::size_t i = 0; i < count; ++i) {
          if (i > 0 && sep != 0) out.punct(static_cast<char>(sep), Spacing::Alone, span);
          run(body, body_end, bound, i, out, span, stack, depth);
        }
        op = body_end;
        break;
      }
      default:
        internal_error("template program is corrupt");
    }
  }
}

void Template::emit(TokenStream& out, SpanId span, std::initializer_list<Binding> bindings) const {
  const Binding* bound[kMaxNames];
  for (std::size_t s = 0; s < names_.size(); ++s) {
    bound[s] = nullptr;
    for (const Binding& b : bindings) {
      if (b.name != names_[s]) continue;
      if (bound[s] != nullptr) named_error("is bound twice", names_[s]);
      bound[s] = &b;
    }
    if (bound[s] == nullptr) named_error("has no binding", names_[s]);
    if (aliases(*bound[s], out)) named_error("is bound to tokens inside the output stream", names_[s]);
  }
  std::size_t stack[kMaxDepth];
  std::size_t depth = 0;
  run(program_.data(), program_.data() + program_.size(), bound, kNoIndex, out, span, stack, depth);
}

namespace {

Token integer(Arena& arena, std::uint64_t value, const char* suffix, SpanId span) {
  char buf[32];
  char* p = buf + 20;
  char* digits = p;
  do {
    *--digits = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  const std::size_t suffix_len = std::strlen(suffix);
  std::memcpy(p, suffix, suffix_len);
  return make_literal(arena.save({digits, static_cast<std::size_t>(p - digits) + suffix_len}), LitKind::Integer,
                      span);
}

void hex_escape(std::string& out, std::uint32_t code) {
  static const char kHex[] = "0123456789abcdef";
  char buf[8];
  int n = 0;
  do {
    buf[n++] = kHex[code & 0xF];
    code >>= 4;
  } while (code != 0);
  out += "\\u{";
  while (n > 0) out.push_back(buf[--n]);
  out.push_back('}');
}

// The length of the well-formed UTF-8 sequence at `s` (0 when it is not one): no overlong forms, no
// surrogates, nothing above U+10FFFF.
std::size_t utf8_length(const unsigned char* s, std::size_t left) {
  const unsigned char c = s[0];
  std::size_t len;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (left < len || s[1] < lo || s[1] > hi) return 0;
  for (std::size_t k = 2; k < len; ++k)
    if (s[k] < 0x80 || s[k] > 0xBF) return 0;
  return len;
}

}  // namespace

Token usize_literal(Arena& arena, std::uint64_t value, SpanId span) { return integer(arena, value, "usize", span); }
Token u64_literal(Arena& arena, std::uint64_t value, SpanId span) { return integer(arena, value, "u64", span); }
Token unsuffixed_literal(Arena& arena, std::uint64_t value, SpanId span) { return integer(arena, value, "", span); }

Token string_literal(Arena& arena, std::string_view text, SpanId span) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t k = 0; k < n;) {
    const unsigned char c = s[k];
    if (c >= 0x80) {
      // Text that is not UTF-8 cannot be a Rust string: each stray byte becomes the replacement character
      // rather than a literal the compiler would refuse.
      const std::size_t len = utf8_length(s + k, n - k);
      if (len == 0) {
        hex_escape(out, 0xFFFD);
        ++k;
      } else {
        out.append(text.data() + k, len);
        k += len;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) hex_escape(out, c);
        else out.push_back(static_cast<char>(c));
    }
    ++k;
  }
  out.push_back('"');
  return make_literal(arena.save(out), LitKind::Str, span);
}

}  // namespace bk
