// Templates of emitted code, written as the token text the compiler will receive:
//
//   static const Template kImpl("impl $impl_generics $private :: ShaderSize for $ident $ty_generics "
//                               "where $( $ty : $private :: ShaderSize , )* { }");
//   kImpl.emit(out, kCallSite, {{"impl_generics", g.impl_generics}, {"private", priv}, {"ty", types}, ...});
//
// `$name` is a placeholder for one token sequence. `$( ... )*` repeats its contents once per element of the
// lists that the placeholders inside it name (all of the same length); `$( ... ),*` puts a `,` between the
// repetitions. A template is lexed once, when it is made; emitting copies its tokens with the span given,
// and each bound sequence with its own spans.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "syntax/arena.h"
#include "syntax/token_stream.h"

namespace bk {

struct Binding {
  enum class Kind : std::uint8_t { One, Streams, Slices };
  std::string_view name;
  Kind kind = Kind::One;
  TokenSlice one;
  const std::vector<TokenStream>* streams = nullptr;
  const std::vector<TokenSlice>* slices = nullptr;

  Binding(std::string_view n, TokenSlice s) : name(n), kind(Kind::One), one(s) {}
  Binding(std::string_view n, const TokenStream& s) : name(n), kind(Kind::One), one(s.slice()) {}
  Binding(std::string_view n, const Token& t) : name(n), kind(Kind::One), one{&t, &t + 1} {}
  Binding(std::string_view n, const std::vector<TokenStream>& v) : name(n), kind(Kind::Streams), streams(&v) {}
  Binding(std::string_view n, const std::vector<TokenSlice>& v) : name(n), kind(Kind::Slices), slices(&v) {}
};

class Template {
 public:
  // `text` must live as long as the template (a string literal does). A malformed template is an
  // internal error.
  explicit Template(std::string_view text);

  // Appends the filled-in template to `out`; every template token carries `span` (group ends too) and no
  // source. A placeholder without a binding, a list bound to a placeholder outside any repetition, a
  // repetition that names no list, lists of different lengths in one repetition, and a bound sequence that
  // lies inside `out` itself are internal errors. Bindings that the template does not name are ignored.
  void emit(TokenStream& out, SpanId span, std::initializer_list<Binding> bindings) const;

  // Limits on a template's shape, checked when it is made; emitting then needs no heap of its own.
  static constexpr std::size_t kMaxNames = 32;  // distinct placeholder names
  static constexpr std::size_t kMaxDepth = 64;  // nesting of delimited groups

 private:
  void run(const std::uint32_t* op, const std::uint32_t* end, const Binding* const* bound, std::size_t index,
           TokenStream& out, SpanId span, std::size_t* stack, std::size_t& depth) const;

  TokenStream tokens_;                   // the template's tokens, `$` syntax included; texts view `text`
  std::vector<std::string_view> names_;  // placeholder names, indexed by slot
  std::vector<std::uint32_t> program_;   // how to walk tokens_: runs, groups, holes and repetitions
};

// Integer literals the generator interpolates.
Token usize_literal(Arena& arena, std::uint64_t value, SpanId span = kCallSite);  // "3usize"
Token u64_literal(Arena& arena, std::uint64_t value, SpanId span = kCallSite);    // "16u64"
Token unsuffixed_literal(Arena& arena, std::uint64_t value, SpanId span = kCallSite);  // "1"
// A string literal whose value is `text`.
Token string_literal(Arena& arena, std::string_view text, SpanId span = kCallSite);

}  // namespace bk
