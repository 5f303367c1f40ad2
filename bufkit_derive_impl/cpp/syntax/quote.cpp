#include "syntax/quote.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>

#include "syntax/check.h"
#include "syntax/literal.h"
#include "syntax/template_program.h"

namespace bk {

using namespace template_program;

namespace {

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
    case Binding::Kind::Written: return false;
  }
  return false;
}

// The two entries before `out[k]` (emitted since `from`) are `.`, or `::`.
bool after_dot_or_path(const std::vector<Token>& out, std::size_t from, std::size_t k) {
  const bool after_dot = k > from && out[k - 1].is_punct('.');
  const bool after_path = k > from + 1 && out[k - 1].is_punct(':') && out[k - 2].is_punct(':') && out[k - 2].joint();
  return after_dot || after_path;
}

// Placeholder names are short: comparing them in place is cheaper than a call.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k)
    if (a[k] != b[k]) return false;
  return true;
}

// A plain pointer to tokens, as an iterator type of this file's own. The vector's range insert is an inline
// function of which the linker keeps one copy, from whichever object it meets first, and the code that runs
// once per derive is built with less optimisation: instantiated for a type of this file's own, the insert
// is this file's, built as this file is (and it copies a short run in place, without a call).
struct TokenIter {
  using iterator_category = std::random_access_iterator_tag;
  using value_type = Token;
  using difference_type = std::ptrdiff_t;
  using pointer = const Token*;
  using reference = const Token&;
  const Token* p;
  reference operator*() const { return *p; }
  TokenIter& operator++() {
    ++p;
    return *this;
  }
  TokenIter& operator--() {
    --p;
    return *this;
  }
  TokenIter& operator+=(difference_type n) {
    p += n;
    return *this;
  }
  difference_type operator-(TokenIter o) const { return p - o.p; }
  bool operator==(TokenIter o) const { return p == o.p; }
  bool operator!=(TokenIter o) const { return p != o.p; }
};

void append(std::vector<Token>& out, const Token* begin, const Token* end) {
  out.insert(out.end(), TokenIter{begin}, TokenIter{end});
}

[[noreturn]] void named_error(const char* what, std::string_view name) {
  std::string message = "template placeholder `$";
  message.append(name.data(), name.size());
  message += "` ";
  message += what;
  internal_error(message.c_str());
}

}  // namespace

// One emit's state, shared by the walk of a repetition's body.
struct Template::Emit {
  const Binding* const* bound;
  TokenStream& stream;
  std::size_t from;  // where this emit's entries begin
  SpanId span;
  SpanId own_span;
  const std::string_view* renamed;
  std::size_t renamed_count;
  std::size_t* stack;  // indices of the open groups' entries
  std::size_t depth;
};

// The number of elements of the lists that the repetition at `op` names, all of one length.
std::size_t Template::repetitions(const std::uint32_t* op, const Binding* const* bound) const {
  std::size_t count = kNoIndex;
  for (std::uint32_t s = 0; s < op[3]; ++s) {
    const std::uint32_t slot = op[4 + s];
    const std::size_t len = list_length(*bound[slot]);
    if (len == kNoIndex) continue;
    if (count == kNoIndex) count = len;
    if (len != count) named_error("is bound to a list of another length than its repetition's", names_[slot]);
  }
  BK_CHECK(count != kNoIndex, "template repetition names no list binding");
  return count;
}

// The sequence bound to `slot`, for element `index` of a repetition (kNoIndex outside one). Empty for a
// written binding.
TokenSlice Template::bound_tokens(const Binding& b, std::uint32_t slot, std::size_t index) const {
  switch (b.kind) {
    case Binding::Kind::One: return b.one;
    case Binding::Kind::Streams:
      if (index == kNoIndex) named_error("is bound to a list outside a repetition", names_[slot]);
      return (*b.streams)[index].slice();
    case Binding::Kind::Slices:
      if (index == kNoIndex) named_error("is bound to a list outside a repetition", names_[slot]);
      return (*b.slices)[index];
    case Binding::Kind::Written: return {};
  }
  return {};
}

void Template::run(const std::uint32_t* op, const std::uint32_t* end, std::size_t index, Emit& e) const {
  const Token* tok = tokens_.tokens.data();
  const std::uint8_t* marks = marks_.data();
  std::vector<Token>& out = e.stream.tokens;
  // Tokens are copied in blocks and then changed in place: pushed one by one, each token's store (a token
  // holds a pointer) would make the compiler reload the vector's end.
  while (op != end) {
    switch (op[0]) {
      case kRun: {
        append(out, tok + op[1], tok + op[1] + op[2]);
        if (e.span != kCallSite)
          for (Token *t = out.data() + out.size() - op[2], *stop = out.data() + out.size(); t != stop; ++t)
            t->span = e.span;
        op += 3;
        break;
      }
      case kMarkedRun: {
        append(out, tok + op[1], tok + op[1] + op[2]);
        const std::uint8_t* mark = marks + op[1];
        for (Token *t = out.data() + out.size() - op[2], *stop = out.data() + out.size(); t != stop; ++t, ++mark) {
          t->span = e.span;
          if (*mark == 0) continue;
          const std::size_t rename = *mark >> kRenameShift;
          if (rename != 0 && rename <= e.renamed_count && !e.renamed[rename - 1].empty()) {
            t->text_ptr = e.renamed[rename - 1].data();
            t->text_len = static_cast<std::uint32_t>(e.renamed[rename - 1].size());
          }
          if ((*mark & kOwn) ||
              ((*mark & kMaybeOwn) && !after_dot_or_path(out, e.from, static_cast<std::size_t>(t - out.data())))) {
            t->span = e.own_span;
          }
        }
        op += 3;
        break;
      }
      case kOpen: {
        e.stack[e.depth++] = out.size();
        out.push_back(tok[op[1]]);
        Token& t = out.back();
        t.span = e.span;
        t.extent = 0;
        op += 2;
        break;
      }
      case kClose: {
        const std::size_t open = e.stack[--e.depth];
        out.push_back(out[open]);
        Token& t = out.back();
        t.span = e.span;
        t.extent = 1;
        t.kind = TokenKind::End;
        out[open].extent = static_cast<std::uint32_t>(out.size() - open);
        op += 1;
        break;
      }
      case kHole: {
        const Binding& b = *e.bound[op[1]];
        if (b.kind == Binding::Kind::Written) {
          b.write(b.context, e.stream);
        } else {
          const TokenSlice s = bound_tokens(b, op[1], index);
          append(out, s.begin, s.end);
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
        const std::size_t count = repetitions(op, e.bound);
        for (std::size_t i = 0; i < count; ++i) {
          if (i > 0 && sep != 0) {
            out.push_back(tok[sep]);
            out.back().span = e.span;
          }
          run(body, body_end, i, e);
        }
        op = body_end;
        break;
      }
      default: internal_error("template program is corrupt");
    }
  }
}

void Template::emit(TokenStream& out, SpanId span, std::initializer_list<Binding> bindings) const {
  emit(out, TemplateSpans{span, span, {}}, bindings);
}

void Template::emit(TokenStream& out, const TemplateSpans& spans, std::initializer_list<Binding> bindings) const {
  const Binding* bound[kMaxNames];
  const std::size_t slots = names_.size();
  const Binding* given = bindings.begin();
  // Bindings are mostly listed as their placeholders first stand in the template, one for each: then the
  // binding at a slot's own position is the one, and no name can be bound twice.
  bool one_each = bindings.size() == slots;
  for (std::size_t s = 0; one_each && s < slots; ++s) {
    bound[s] = nullptr;
    if (same_name(given[s].name, names_[s])) {
      bound[s] = &given[s];
      continue;
    }
    for (const Binding& b : bindings)
      if (same_name(b.name, names_[s])) bound[s] = &b;
    one_each = bound[s] != nullptr;
  }
  for (std::size_t s = 0; !one_each && s < slots; ++s) {
    bound[s] = nullptr;
    for (const Binding& b : bindings) {
      if (!same_name(b.name, names_[s])) continue;
      if (bound[s] != nullptr) named_error("is bound twice", names_[s]);
      bound[s] = &b;
    }
    if (bound[s] == nullptr) named_error("has no binding", names_[s]);
  }
  for (std::size_t s = 0; s < slots; ++s)
    if (aliases(*bound[s], out)) named_error("is bound to tokens inside the output stream", names_[s]);
  std::size_t stack[kMaxDepth];
  Emit e{bound, out, out.tokens.size(), spans.span, spans.own_span, spans.renamed.begin(), spans.renamed.size(),
         stack, 0};
  run(program_.data(), program_.data() + program_.size(), kNoIndex, e);
}

namespace {

// The digits of a u64 (at most 20) are written backwards from the end of their room, and the suffix after
// them (at most `usize`).
constexpr std::size_t kMaxU64Digits = 20;
constexpr std::size_t kMaxSuffix = 8;

Token integer(Arena& arena, std::uint64_t value, const char* suffix, SpanId span) {
  char buf[kMaxU64Digits + kMaxSuffix];
  char* p = buf + kMaxU64Digits;
  char* digits = p;
  do {
    *--digits = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  const std::size_t suffix_len = std::strlen(suffix);
  std::memcpy(p, suffix, suffix_len);
  return make_literal(arena.save({digits, static_cast<std::size_t>(p - digits) + suffix_len}), LitKind::Integer, span);
}

}  // namespace

Token usize_literal(Arena& arena, std::uint64_t value, SpanId span) { return integer(arena, value, "usize", span); }
Token u64_literal(Arena& arena, std::uint64_t value, SpanId span) { return integer(arena, value, "u64", span); }

Token u32_literal(Arena& arena, std::uint32_t value, SpanId span) { return integer(arena, value, "u32", span); }

Token string_literal(Arena& arena, std::string_view text, SpanId span) {
  std::string out;
  out.reserve(text.size() + 2);
  append_string_literal(out, text, StringEscapes::Plain);
  return make_literal(arena.save(out), LitKind::Str, span);
}

}  // namespace bk
