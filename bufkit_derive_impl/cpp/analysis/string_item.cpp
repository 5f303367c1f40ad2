#include "analysis/string_item.h"

#include "analysis/shader_attr.h"
#include "syntax/literal.h"

namespace bk {

bool read_string_item(Cursor& c, StringItem& out, const char* expected, Diagnostic& err) {
  out.key = c.bump();
  if (!c.punct('=')) {
    err = error_at(c.span(), expected);
    return false;
  }
  c.bump();
  // A `$l:literal` or `$e:expr` fragment arrives in an invisible group.
  Cursor value = c;
  const bool wrapped = value.group(Delimiter::None);
  if (wrapped) value = unwrap_invisible(value);
  if (value.eof() || !value->is_literal() ||
      (value->lit_kind() != LitKind::Str && value->lit_kind() != LitKind::RawStr) || (wrapped && !value.next().eof())) {
    err = error_at(value.span(), expected);
    return false;
  }
  out.value = value.ptr();
  out.text.clear();
  if (!unescape_string(out.value->text(), out.text)) {
    err = error_at(out.value->span, expected);
    return false;
  }
  c.bump();
  if (!c.eof() && !c.punct(',')) {
    err = error_at(c.span(), "expected `,`");
    return false;
  }
  return true;
}

void skip_item(Cursor& c) {
  while (!c.eof() && !c.punct(',')) c.bump();
}

}  // namespace bk
