/*
 * Reads one `key = "text"` item from a token cursor on behalf of the attribute readers.
 * read_string_item looks through an invisible group, tests the key and hands the rest to
 * read_value, which checks the literal and resolves its escapes. The caller's cursor moves on
 * after a success or an item of another key, and stays where it was after a failure.
 */
#include "analysis/string_item.h"

#include "analysis/shader_attr.h"
#include "syntax/literal.h"

namespace bk {

namespace {

// Reads `= "text"` after the key, up to the `,` after it or the end.
bool read_value(Cursor& c, StringItem& out, const char* expected, Diagnostic& err) {
  if (!c.punct('=')) {
    err = error_at(c.span(), expected);
    return false;
  }
  c.bump();
  // A `$l:literal` or `$e:expr` fragment arrives in an invisible group.
  Cursor value = c;
  const bool wrapped = value.group(Delimiter::None);
  if (wrapped) value = unwrap_invisible(value);
  // A group must hold the literal and nothing else, so an expression fragment such as `"a" + "b"`
  // is refused.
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

}  // namespace

ItemRead read_string_item(Cursor& c, std::string_view key, StringItem& out, const char* expected, Diagnostic& err) {
  const bool wrapped = c.group(Delimiter::None);
  Cursor item = wrapped ? unwrap_invisible(c) : c;
  // Set before the key is tested, because a caller reports an unknown item at this token.
  out.key = item.eof() ? nullptr : item.ptr();
  out.value = nullptr;
  const bool ours = item.ident(key);
  if (ours) {
    item.bump();
    if (!read_value(item, out, expected, err)) return ItemRead::Failed;
    c = wrapped ? c.next() : item;
  } else {
    skip_item(c);
  }
  if (!c.eof()) c.bump();
  return ours ? ItemRead::Read : ItemRead::Other;
}

void skip_item(Cursor& c) {
  while (!c.eof() && !c.punct(',')) c.bump();
}

}  // namespace bk
