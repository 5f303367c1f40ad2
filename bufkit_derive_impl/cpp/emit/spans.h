// How template tokens get their spans. Every item family writes its templates through `emit_template`, which
// gives the template's own tokens the item's span, except the names of the emitted code's own locals and
// parameters: those get the mixed-site span, so that a user name (a field called `reader`, a constant used in
// a field's type) can neither capture them nor be captured by them. Token texts stay as written.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "syntax/quote.h"
#include "syntax/token_stream.h"

namespace bk {

struct OwnNames {
  // Identifiers that the template declares as locals or parameters. A listed name right after `.` or `::`
  // is a field, method or path segment and keeps the item's span.
  std::initializer_list<std::string_view> locals;
  // When not empty, the template's type parameter `B` is written with this text instead (the struct
  // itself declares a `B`).
  std::string_view buffer_param = {};
  // When not empty, the template's lifetime `'__` is written with this name instead (the struct itself
  // declares a `'__`).
  std::string_view bound_lifetime = {};
};

// Appends the filled-in template to `out`, its own tokens at `span` (locals at the mixed-site span).
// Bound sequences keep their spans.
void emit_template(const Template& t, TokenStream& out, SpanId span, const OwnNames& names,
                   std::initializer_list<Binding> bindings);

// The same without locals of its own.
inline void emit_template(const Template& t, TokenStream& out, SpanId span,
                          std::initializer_list<Binding> bindings) {
  emit_template(t, out, span, OwnNames{{}}, bindings);
}

}  // namespace bk
