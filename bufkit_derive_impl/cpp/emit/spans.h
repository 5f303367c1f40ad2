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
  t.emit(out, TemplateSpans{span, kMixedSite, {buffer_param, bound_lifetime}}, bindings);
}

}  // namespace bk
