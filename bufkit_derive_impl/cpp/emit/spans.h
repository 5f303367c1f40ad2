// How template tokens get their spans. Every item family writes its templates through `emit_template`, which
// gives the template's own tokens the item's span, except the names of the emitted code's own locals and
// parameters: those get the mixed-site span, so that a user name (a field called `reader`, a constant used in
// a field's type) can neither capture them nor be captured by them. A template lists those names when it is
// made (`TemplateNames::own`), beside its text. Token texts stay as written, but for the methods' buffer type
// parameter and bound lifetime, which a struct declaring the same names gets under other names.
#pragma once

#include <initializer_list>
#include <string_view>

#include "syntax/quote.h"
#include "syntax/token.h"
#include "syntax/token_stream.h"

namespace bk {

// Appends the filled-in template to `out`, its own tokens at `span` (its own names at the mixed-site span).
// Bound sequences keep their spans.
inline void emit_template(const Template& t, TokenStream& out, SpanId span, std::initializer_list<Binding> bindings) {
  t.emit(out, TemplateSpans{span, kMixedSite, {}}, bindings);
}

// The same for a template whose renamable names are `B` and `__` (of `'__`), in this order: each is written
// with the text given when that is not empty.
inline void emit_template(const Template& t, TokenStream& out, SpanId span, std::string_view buffer_param,
                          std::string_view bound_lifetime, std::initializer_list<Binding> bindings) {
  const std::string_view renamed[] = {buffer_param, bound_lifetime};
  t.emit(out, TemplateSpans{span, kMixedSite, renamed}, bindings);
}

// Where the compiler reports an unsatisfied bound on a field's type: a where-clause predicate whose tokens
// all lie in the user's source is reported over the whole predicate, so a predicate written at the end of
// the type (its own tokens keep theirs) covers exactly the type. With any token of the derive's own the
// report would fall back to the derive attribute.
inline SpanId field_bound_span(TokenSlice ty) { return ty.last_span(); }

// Appends copies of `tokens` that all carry `span` (for a path of the derive's own inside such a predicate).
inline void respan(TokenSlice tokens, SpanId span, TokenStream& out) {
  for (const Token* t = tokens.begin; t != tokens.end; ++t) {
    Token c = *t;
    c.span = span;
    c.source = 0;
    out.push(c);
  }
}

}  // namespace bk
