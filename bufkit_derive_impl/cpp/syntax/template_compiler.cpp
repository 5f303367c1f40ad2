// A template's compiler: it runs once per template and process, when the template is made, and is built with
// the once-per-derive code (cpp/once-per-derive.txt), apart from the emit it prepares.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "syntax/check.h"
#include "syntax/lexer.h"
#include "syntax/quote.h"
#include "syntax/template_program.h"

namespace bk {

using namespace template_program;

namespace {

bool listed(std::string_view text, const NameList& names) {
  for (std::string_view n : names)
    if (n == text) return true;
  return false;
}

}  // namespace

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
      fixed_groups_.push_back(fixed_group ? 1 : 0);
      if (fixed_group) return false;
      flush(k);
      ops().insert(ops().end(), {kOpen, static_cast<std::uint32_t>(k)});
      emitted(k);
      return true;
    }
    if (t.is_end()) {
      --depth_;
      const bool fixed_group = fixed_groups_.back() != 0;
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
  std::vector<std::uint8_t> fixed_groups_;  // per open group: whether it holds no placeholder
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

}  // namespace bk
