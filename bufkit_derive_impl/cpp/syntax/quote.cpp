#include "syntax/quote.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>

#include "syntax/check.h"
#include "syntax/lexer.h"
#include "syntax/literal.h"

namespace bk {

namespace {

// The program: a sequence of operations, each an opcode followed by its operands.
enum Op : std::uint32_t {
  kRun = 0,        // first, count: copy template tokens (groups only whole, and only those without placeholders)
  kOpen = 1,       // token: open a group with that template token's delimiter
  kClose = 2,      // close the innermost open group
  kHole = 3,       // slot: the bound sequence (or, inside a repetition, the current element)
  kRepeat = 4,     // separator token (0 for none), body length, slot count, slots...; then the body's operations
  kMarkedRun = 5,  // first, count: as kRun, for a run that holds marked tokens (below)
};

// Marks of template tokens. An own name is told from a field, method or path segment of the same spelling
// by the two entries emitted before it; where those are bound tokens, the emit looks at them.
constexpr std::uint8_t kOwn = 1;       // an own name
constexpr std::uint8_t kMaybeOwn = 2;  // an own name unless the bound tokens before it end in `.` or `::`
constexpr unsigned kRenameShift = 2;   // above: 1 + the index of the renamable name, or 0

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
    case Binding::Kind::Written: return false;
  }
  return false;
}

bool listed(std::string_view text, const NameList& names) {
  for (std::string_view n : names)
    if (n == text) return true;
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

// Turns a template's tokens into its program, once, when the template is made: runs of tokens copied as
// they stand, groups that hold placeholders opened and closed around their contents, holes, and
// repetitions; and the marks of the tokens that an emit changes (own names, renamable names).
struct Template::Compiler {
  // The two entries emitted before the current token are told apart as template tokens' indices, or as
  // one of these.
  static constexpr std::size_t kStart = kNoIndex;      // the emit's start: nothing emitted before
  static constexpr std::size_t kBound = kNoIndex - 1;  // bound tokens, a separator, or any of several

  Compiler(Template& t, const TemplateNames& names)
      : t_(t), given_(names), tok_(t.tokens_.tokens.data()), n_(t.tokens_.tokens.size()), dollars_(n_ + 1, 0) {
    // dollars_[k]: the `$` among the first k tokens, so that whether a group holds a placeholder is one
    // subtraction.
    for (std::size_t k = 0; k < n_; ++k) dollars_[k + 1] = dollars_[k] + tok_[k].is_punct('$');
  }

  void compile() {
    for (std::size_t k = 0; k < n_; ++k) {
      if (tok_[k].is_punct('$')) {
        k = placeholder(k);
      } else if (in_rep_ && k == rep_end_) {
        k = end_repetition(k);
      } else if (!group_operation(k)) {
        mark(k);
        if (run_first_ == kNoIndex) run_first_ = k;
        emitted(k);
      }
    }
    flush(n_);
    // The lexer balances delimiters, and a repetition's End is met before any End around it.
    BK_CHECK(!in_rep_ && depth_ == 0, "template is unbalanced");
  }

 private:
  // At a `$`: a hole for the placeholder it names, or the start of a repetition. Returns the index of the
  // last token it took.
  std::size_t placeholder(std::size_t k) {
    flush(k);
    // The `$` disappears, so a joint punct before it must not glue to whatever replaces it.
    if (k > 0 && tok_[k - 1].joint()) tok_[k - 1].sub = static_cast<std::uint8_t>(Spacing::Alone);
    BK_CHECK(k + 1 < n_, "template ends in `$`");
    const Token& next = tok_[k + 1];
    unknown();
    if (next.is_ident()) {
      const std::uint32_t slot = slot_of(next.text());
      ops().insert(ops().end(), {kHole, slot});
      if (in_rep_) {
        bool seen = false;
        for (std::uint32_t s : rep_slots_) seen = seen || s == slot;
        if (!seen) rep_slots_.push_back(slot);
      }
      return k + 1;
    }
    BK_CHECK(next.is_group(Delimiter::Parenthesis), "template has `$` before neither a name nor `(`");
    BK_CHECK(!in_rep_, "template nests a repetition inside another");
    in_rep_ = true;
    rep_end_ = k + 1 + next.extent - 1;
    body_.clear();
    rep_slots_.clear();
    return k + 1;  // the parenthesis itself is not emitted; its contents are the body
  }

  // At the End of a repetition's parenthesis: its separator and `*`, then the repetition's header and its
  // body into the program. Returns the index of the `*`.
  std::size_t end_repetition(std::size_t k) {
    flush(k);
    std::uint32_t sep = 0;
    std::size_t last = k + 1;
    if (last < n_ && (tok_[last].is_punct(',') || tok_[last].is_punct(';'))) {
      // Emitted as it is, alone: it stands before a repetition's next element, never glued to it.
      tok_[last].sub = static_cast<std::uint8_t>(Spacing::Alone);
      sep = static_cast<std::uint32_t>(last);
      ++last;
    }
    BK_CHECK(last < n_ && tok_[last].is_punct('*'), "template repetition is not closed by `)*`, `),*` or `);*`");
    BK_CHECK(!rep_slots_.empty(), "template repetition names no placeholder");
    in_rep_ = false;
    std::vector<std::uint32_t>& program = t_.program_;
    program.insert(program.end(), {kRepeat, sep, static_cast<std::uint32_t>(body_.size()),
                                   static_cast<std::uint32_t>(rep_slots_.size())});
    program.insert(program.end(), rep_slots_.begin(), rep_slots_.end());
    program.insert(program.end(), body_.begin(), body_.end());
    unknown();
    return last;
  }

  // A group's entry or End. One that holds a placeholder gets an operation of its own (true); one without
  // has the extent it has in the template and is copied with the run around it, delimiters and all (false,
  // as for any token of a run).
  bool group_operation(std::size_t k) {
    const Token& t = tok_[k];
    if (t.is_group()) {
      BK_CHECK(++depth_ <= kMaxDepth, "template nests groups too deeply");
      const bool fixed_group = dollars_[k + t.extent - 1] == dollars_[k + 1];
      fixed_groups_.push_back(fixed_group);
      if (fixed_group) return false;
      flush(k);
      ops().insert(ops().end(), {kOpen, static_cast<std::uint32_t>(k)});
      emitted(k);
      return true;
    }
    if (t.is_end()) {
      --depth_;
      const bool fixed_group = fixed_groups_.back();
      fixed_groups_.pop_back();
      if (fixed_group) return false;
      flush(k);
      ops().push_back(kClose);
      emitted(k);
      return true;
    }
    return false;
  }

  // An identifier's marks: an own name (for sure, or unless the bound tokens before it end in `.` or `::`),
  // and which renamable name it is.
  void mark(std::size_t k) {
    const Token& t = tok_[k];
    if (!t.is_ident()) return;
    std::uint8_t mark = listed(t.text(), given_.own) ? own_mark() : 0;
    std::size_t r = 0;
    for (std::string_view name : given_.renamable) {
      ++r;
      if (name == t.text()) mark = static_cast<std::uint8_t>(mark | r << kRenameShift);
    }
    t_.marks_[k] = mark;
    // A lifetime is one token to the compiler, its `'` and its name: an own lifetime's `'` takes the name's
    // span too, or the compiler would see the lifetime at the span given (a user's, whose lints then judge
    // a lifetime the derive declares).
    if ((mark & (kOwn | kMaybeOwn)) && prev1_ < kBound && tok_[prev1_].is_punct('\'') && tok_[prev1_].joint())
      t_.marks_[prev1_] = kOwn;
    // `::core` is resolved by the edition of its leading `::`: at an item's or a field's span that is the
    // user's, and in a 2015 crate `::core` names the crate's own root, which has no `core`. The `::` gets
    // the own span (the derive's edition, which finds the `core` crate), the rest keeps the span given:
    // no error of a path like this one points at its first token.
    if (t.text() == "core" && prev1_ < kBound && prev2_ < kBound && tok_[prev1_].is_punct(':') &&
        tok_[prev2_].is_punct(':') && tok_[prev2_].joint())
      t_.marks_[prev1_] = t_.marks_[prev2_] = kOwn;
  }

  // Whether an own name at this point is one: not after `.` or `::`, as far as the template tells.
  std::uint8_t own_mark() const {
    if (prev1_ == kStart) return kOwn;
    if (prev1_ == kBound) return kMaybeOwn;
    if (tok_[prev1_].is_punct('.')) return 0;
    if (!tok_[prev1_].is_punct(':') || prev2_ == kStart) return kOwn;
    if (prev2_ == kBound) return kMaybeOwn;
    return tok_[prev2_].is_punct(':') && tok_[prev2_].joint() ? 0 : kOwn;
  }

  void emitted(std::size_t k) {
    prev2_ = prev1_;
    prev1_ = k;
  }
  void unknown() { prev1_ = prev2_ = kBound; }

  // Where operations go: the repetition's body while in one.
  std::vector<std::uint32_t>& ops() { return in_rep_ ? body_ : t_.program_; }

  // Ends the current run of template tokens before `k`.
  void flush(std::size_t k) {
    if (run_first_ == kNoIndex) return;
    bool marked = false;
    for (std::size_t j = run_first_; j < k; ++j) marked = marked || t_.marks_[j] != 0;
    ops().insert(ops().end(), {marked ? kMarkedRun : kRun, static_cast<std::uint32_t>(run_first_),
                               static_cast<std::uint32_t>(k - run_first_)});
    run_first_ = kNoIndex;
  }

  std::uint32_t slot_of(std::string_view name) {
    std::vector<std::string_view>& slots = t_.names_;
    for (std::size_t s = 0; s < slots.size(); ++s)
      if (slots[s] == name) return static_cast<std::uint32_t>(s);
    BK_CHECK(slots.size() < kMaxNames, "template names too many placeholders");
    slots.push_back(name);
    return static_cast<std::uint32_t>(slots.size() - 1);
  }

  Template& t_;
  const TemplateNames& given_;  // the names the template was made with
  Token* tok_;
  const std::size_t n_;
  std::vector<std::uint32_t> dollars_;
  std::vector<bool> fixed_groups_;  // per open group: whether it holds no placeholder
  // A repetition's body is compiled apart, because its header lists the slots the body names.
  std::vector<std::uint32_t> body_;
  std::vector<std::uint32_t> rep_slots_;
  bool in_rep_ = false;
  std::size_t rep_end_ = 0;  // the End entry of the repetition's parenthesis
  std::size_t depth_ = 0;
  std::size_t run_first_ = kNoIndex;
  std::size_t prev1_ = kStart, prev2_ = kStart;
};

Template::Template(std::string_view text, const TemplateNames& names) {
  LexError err;
  if (!lex(text, tokens_, nullptr, &err, 1)) {
    std::string message = "template does not lex: " + err.message;
    internal_error(message.c_str());
  }
  BK_CHECK(names.renamable.size() <= kMaxRenamable, "template has too many renamable names");
  marks_.assign(tokens_.tokens.size(), 0);
  Compiler(*this, names).compile();
  // Emitted tokens are the template's own: no source, and group entries as a stream opens them. They are
  // kept at the call site's span, which most emits give them.
  for (Token& t : tokens_.tokens) {
    t.source = 0;
    t.span = kCallSite;
    if (t.is_group() || t.is_end()) {
      t.text_ptr = "";
      t.text_len = 0;
    }
  }
}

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
