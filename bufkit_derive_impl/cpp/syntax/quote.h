// Templates of emitted code, written as the token text the compiler will receive:
//
//   static const Template kImpl("impl $impl_generics $private :: ShaderSize for $ident $ty_generics "
//                               "where $( $ty : $private :: ShaderSize , )* { }");
//   kImpl.emit(out, kCallSite, {{"impl_generics", g.impl_generics}, {"private", priv}, {"ty", types}, ...});
//
// `$name` is a placeholder for one token sequence. `$( ... )*` repeats its contents once per element of the
// lists that the placeholders inside it name (all of the same length); `$( ... ),*` puts a `,` between the
// repetitions. A template is lexed once, when it is made, and everything that does not depend on the
// bindings is settled then too (which of its identifiers are its own names, what each token's neighbours
// are): emitting copies its tokens with the spans given, and each bound sequence with its own spans.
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
  enum class Kind : std::uint8_t { One, Streams, Slices, Written };
  std::string_view name;
  Kind kind = Kind::One;
  TokenSlice one;
  const std::vector<TokenStream>* streams = nullptr;
  const std::vector<TokenSlice>* slices = nullptr;
  void (*write)(const void* context, TokenStream& out) = nullptr;
  const void* context = nullptr;

  Binding(std::string_view n, TokenSlice s) : name(n), kind(Kind::One), one(s) {}
  Binding(std::string_view n, const TokenStream& s) : name(n), kind(Kind::One), one(s.slice()) {}
  Binding(std::string_view n, const Token& t) : name(n), kind(Kind::One), one{&t, &t + 1} {}
  Binding(std::string_view n, const std::vector<TokenStream>& v) : name(n), kind(Kind::Streams), streams(&v) {}
  Binding(std::string_view n, const std::vector<TokenSlice>& v) : name(n), kind(Kind::Slices), slices(&v) {}

  // A sequence that `write(out)` appends to the output where the placeholder stands (each time it stands
  // there), rather than one built apart and then copied in: for the long generated parts of an item.
  // `write` must outlive the emit call; it may emit other templates into `out`.
  template <class F>
  static Binding written(std::string_view n, const F& write) {
    Binding b(n, TokenSlice{});
    b.kind = Kind::Written;
    b.write = [](const void* f, TokenStream& out) { (*static_cast<const F*>(f))(out); };
    b.context = &write;
    return b;
  }
  // Only the address of `write` is kept: a temporary (a lambda written in the call) would be refused here
  // rather than read after its end.
  template <class F>
  static Binding written(std::string_view n, const F&& write) = delete;
};

// Names that the caller holds in an array of its own (a static one, for a template's names); the list only
// views it. A braced list written in the call would be a temporary array, gone before the view is read, so
// it is refused.
class NameList {
 public:
  constexpr NameList() = default;
  template <std::size_t N>
  constexpr NameList(const std::string_view (&names)[N]) : begin_(names), size_(N) {}
  template <std::size_t N>
  NameList(const std::string_view (&&names)[N]) = delete;

  const std::string_view* begin() const { return begin_; }
  const std::string_view* end() const { return begin_ + size_; }
  std::size_t size() const { return size_; }

 private:
  const std::string_view* begin_ = nullptr;
  std::size_t size_ = 0;
};

// Names that a template treats apart from its other identifiers, given when it is made.
struct TemplateNames {
  // Identifiers that the template's code declares itself (locals, parameters): an emit can give them a
  // span of their own. A listed name right after `.` or `::` is a field, method or path segment, not one of
  // them.
  NameList own = {};
  // Identifiers that an emit may write with other texts (`TemplateSpans::renamed`, in this order), wherever
  // they stand in the template.
  NameList renamable = {};
};

// What an emit gives the template's own tokens (bound sequences keep theirs).
struct TemplateSpans {
  SpanId span = kCallSite;      // every token of the template, group ends and separators included
  SpanId own_span = kCallSite;  // the template's own names (TemplateNames::own)
  // Texts for the renamable identifiers, in their order; an empty text, or none, keeps the name as written.
  // The texts must outlive the output.
  NameList renamed = {};
};

class Template {
 public:
  // `text` must live as long as the template (a string literal does); `names` is read here only. A
  // malformed template is an internal error.
  explicit Template(std::string_view text, const TemplateNames& names = {});

  // Appends the filled-in template to `out`; every template token carries `span` (group ends too, and its
  // own names) and no source. A placeholder without a binding, a list bound to a placeholder outside any
  // repetition, a repetition that names no list, lists of different lengths in one repetition, and a bound
  // sequence that lies inside `out` itself are internal errors. Bindings that the template does not name
  // are ignored.
  void emit(TokenStream& out, SpanId span, std::initializer_list<Binding> bindings) const;
  // The same with the template's own names at `spans.own_span` and its renamable identifiers renamed.
  void emit(TokenStream& out, const TemplateSpans& spans, std::initializer_list<Binding> bindings) const;

  // Limits on a template's shape, checked when it is made; emitting then needs no heap of its own.
  static constexpr std::size_t kMaxNames = 32;     // distinct placeholder names
  static constexpr std::size_t kMaxDepth = 64;     // nesting of delimited groups
  static constexpr std::size_t kMaxRenamable = 8;  // renamable identifiers

 private:
  struct Compiler;
  struct Emit;
  std::size_t repetitions(const std::uint32_t* op, const Binding* const* bound) const;
  TokenSlice bound_tokens(const Binding& b, std::uint32_t slot, std::size_t index) const;
  void run(const std::uint32_t* op, const std::uint32_t* end, std::size_t index, Emit& e) const;

  TokenStream tokens_;                   // the template's tokens, `$` syntax included; texts view `text`
  std::vector<std::uint8_t> marks_;      // per token of tokens_: own name, renamable, neighbours unknown
  std::vector<std::string_view> names_;  // placeholder names, indexed by slot
  std::vector<std::uint32_t> program_;   // how to walk tokens_: runs, groups, holes and repetitions
};

// Integer literals the generator interpolates.
Token usize_literal(Arena& arena, std::uint64_t value, SpanId span = kCallSite);  // "3usize"
Token u64_literal(Arena& arena, std::uint64_t value, SpanId span = kCallSite);    // "16u64"
Token u32_literal(Arena& arena, std::uint32_t value, SpanId span = kCallSite);    // "2u32"
// A string literal whose value is `text`.
Token string_literal(Arena& arena, std::string_view text, SpanId span = kCallSite);

}  // namespace bk
