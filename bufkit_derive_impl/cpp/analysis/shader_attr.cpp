#include "analysis/shader_attr.h"

#include <string_view>

#include "syntax/check.h"
#include "syntax/lexer.h"
#include "syntax/literal.h"

namespace bk {

Cursor unwrap_invisible(Cursor c) {
  c = c.inside();
  while (c.group(Delimiter::None) && c.next().eof()) c = c.inside();
  return c;
}

namespace {

// Words that cannot name an item even though they arrive as identifiers (edition 2021's list).
bool is_keyword(std::string_view s) {
  const Keyword k = keyword_of(s);
  return k != Keyword::None && k != Keyword::Reserved2024;
}

bool at_path_separator(const Cursor& c) {
  return c.punct(':') && c->joint() && !c.next().eof() && c.next()->is_punct(':');
}

struct LiteralRead {
  bool literal = false;  // a literal stood at the cursor (and was consumed)
  bool is_u32 = false;
  std::uint32_t value = 0;
};

bool is_numeric(const Token& t) {
  return t.is_literal() && (t.lit_kind() == LitKind::Integer || t.lit_kind() == LitKind::Float);
}

// Reads one literal: a literal token of any kind, `true` or `false`, or a minus sign followed by a
// numeric literal, possibly inside invisible groups. Moves `c` past it when there is one.
LiteralRead read_literal(Cursor& c) {
  LiteralRead r;
  Cursor at = c;
  const bool wrapped = at.group(Delimiter::None);
  if (wrapped) at = unwrap_invisible(at);
  bool negative = false;
  if (at.punct('-') && !at.next().eof() && is_numeric(*at.next())) {
    negative = true;
    at = at.next();
  }
  if (at.eof()) return r;
  const Token& lit = *at;
  if (!lit.is_literal() && !lit.is_ident("true") && !lit.is_ident("false")) return r;
  at = at.next();
  if (wrapped && !at.eof()) return r;  // the fragment holds more than one literal
  r.literal = true;
  c = wrapped ? c.next() : at;

  if (!lit.is_literal() || lit.lit_kind() != LitKind::Integer) return r;
  std::string_view text = lit.text();
  // Literals built by macro code may carry their sign in the text. Any sign makes it no u32, `-0`
  // included: the compiler refuses a minus on an unsigned value.
  if (negative || (!text.empty() && text[0] == '-')) return r;
  IntLiteral v = parse_int_literal(text);
  if (!v.ok || v.overflow || !v.value.fits_u32()) return r;
  r.is_u32 = true;
  r.value = static_cast<std::uint32_t>(v.value.low);
  return r;
}

// `runtime` as a path of exactly one plain segment. Moves `c` past it.
bool read_runtime(Cursor& c) {
  Cursor at = c;
  const bool wrapped = at.group(Delimiter::None);
  if (wrapped) at = unwrap_invisible(at);
  if (!at.ident("runtime")) return false;
  Cursor after = at.next();
  // A further segment or generic arguments make it a different path.
  if (at_path_separator(after) || after.punct('<')) return false;
  if (wrapped && !after.eof()) return false;
  c = wrapped ? c.next() : after;
  return true;
}

// One item at the cursor, with no invisible group around it.
bool parse_item(Cursor& c, ShaderAttr& out, Diagnostic& err) {
  const SpanId first = c.span();
  if (!c.ident() || is_keyword(c->text())) {
    err = error_at(first, "expected `align` or `size`");
    return false;
  }
  // Compared as written: `r#align` is not the item `align`.
  const std::string_view name = c->text();
  const bool align = name == "align";
  if (!align && name != "size") {
    err = error_at(first, "unknown shader attribute, expected `align` or `size`");
    return false;
  }
  c.bump();
  if (!c.group(Delimiter::Parenthesis)) {
    err = error_at(first, align ? "expected attribute arguments in parentheses: `align(...)`"
                                : "expected attribute arguments in parentheses: `size(...)`");
    return false;
  }
  Cursor arg = c.inside();
  out.arg_span = arg.span();
  if (align) {
    out.kind = ShaderAttr::Kind::Align;
    if (!AlignmentAttr::parse(arg, out.align, err)) return false;
  } else {
    out.kind = ShaderAttr::Kind::Size;
    if (!SizeAttr::parse(arg, out.size, err)) return false;
  }
  out.leftover = arg.eof() ? nullptr : arg.ptr();
  c.bump();
  return true;
}

}  // namespace

bool read_u32_literal(Cursor& c, std::uint32_t& value) {
  Cursor at = c;
  const LiteralRead r = read_literal(at);
  if (!r.is_u32) return false;
  value = r.value;
  c = at;
  return true;
}

bool AlignmentAttr::parse(Cursor& input, AlignmentAttr& out, Diagnostic& err) {
  Cursor c = input;
  LiteralRead r = read_literal(c);
  if (r.is_u32 && r.value != 0 && (r.value & (r.value - 1)) == 0) {
    out.value = r.value;
    input = c;
    return true;
  }
  // Where reading stopped: after a literal that is no power of two, or at a token that is no literal.
  err = error_at(c.span(), "expected a power of 2 u32 literal");
  return false;
}

bool StaticSizeAttr::parse(Cursor& input, StaticSizeAttr& out, Diagnostic& err) {
  const SpanId first = input.span();
  Cursor c = input;
  LiteralRead r = read_literal(c);
  if (!r.is_u32) {
    err = error_at(first, "expected u32 literal");
    return false;
  }
  out.value = r.value;
  input = c;
  return true;
}

bool SizeAttr::parse(Cursor& input, SizeAttr& out, Diagnostic& err) {
  const SpanId first = input.span();
  Diagnostic not_a_number;
  if (StaticSizeAttr::parse(input, out.static_size, not_a_number)) {
    out.kind = Kind::Static;
    return true;
  }
  if (read_runtime(input)) {
    out.kind = Kind::Runtime;
    return true;
  }
  err = error_at(first, "expected u32 literal or `runtime` identifier");
  return false;
}

bool ShaderAttr::parse(Cursor& input, ShaderAttr& out, Diagnostic& err) {
  out = ShaderAttr();
  if (!input.group(Delimiter::None)) return parse_item(input, out, err);
  // An item substituted by a macro: it must be all that its invisible group holds.
  Cursor c = unwrap_invisible(input);
  if (!parse_item(c, out, err)) return false;
  if (!c.eof()) {
    err = error_at(c.span(), "expected `,`");
    return false;
  }
  input.bump();
  return true;
}

bool ShaderAttrList::parse(Cursor& input, ShaderAttrList& out, Diagnostic& err) {
  out.items.clear();
  out.leftover = nullptr;
  return read_item_list(input, err, [&](Cursor& c) {
    ShaderAttr item;
    if (!parse_item(c, item, err)) return false;
    if (out.leftover == nullptr) out.leftover = item.leftover;
    out.items.push_back(item);
    return true;
  });
}

bool split_helper_attr(const Attribute& attr, std::string_view name, const Token*& path, Cursor& args) {
  if (attr.path.size() == 0 || attr.path.begin->after() != attr.path.end) return false;
  Cursor at(attr.path);
  // `#[$p(...)]` with a `$p:path` fragment.
  if (at.group(Delimiter::None)) {
    at = unwrap_invisible(at);
    if (at.eof() || !at.next().eof()) return false;
  }
  if (at.eof() || !at->is_ident() ||
      (at->text() != name && !(at->text().substr(0, 2) == "r#" && at->text().substr(2) == name)))
    return false;
  path = at.ptr();
  const SpanId close = attr.bracket != nullptr ? attr.bracket->group_end()->span : path->span;
  args = Cursor(attr.args, close);
  return true;
}

bool is_shader_attr(const Attribute& attr) {
  const Token* path = nullptr;
  Cursor args;
  return split_helper_attr(attr, "shader", path, args);
}

bool helper_attr_list(const Attribute& attr, std::string_view name, Cursor& list, Diagnostic& err) {
  const Token* path = nullptr;
  Cursor args;
  BK_CHECK(split_helper_attr(attr, name, path, args), "helper_attr_list on an attribute of another name");
  const std::string form = "#[" + std::string(name) + "(...)]";
  if (args.eof()) {
    err = error_at(path->span, "expected attribute arguments in parentheses: " + form);
    return false;
  }
  if (args.punct('=')) {
    err = error_at(args.span(), "expected parentheses: " + form);
    return false;
  }
  Cursor group = args;
  if (group.group(Delimiter::None) && group.next().eof()) group = unwrap_invisible(group);
  // Any delimiter reads alike. The compiler passes no other form of arguments, but a stream made by
  // other means might hold one.
  if (group.eof() || !group->is_group() || group.group(Delimiter::None)) {
    err = error_at(group.span(), "expected parentheses: " + form);
    return false;
  }
  if (!group.next().eof()) {
    err = error_at(group.next().span(), "expected parentheses: " + form);
    return false;
  }
  list = group.inside();
  return true;
}

bool read_shader_attr(const Attribute& attr, ShaderAttrList& out, Diagnostic& err) {
  out.items.clear();
  out.leftover = nullptr;
  Cursor list;
  if (!helper_attr_list(attr, "shader", list, err)) return false;
  if (!ShaderAttrList::parse(list, out, err)) {
    out.items.clear();
    return false;
  }
  if (out.leftover != nullptr) {
    const Token* t = out.leftover;
    err = Diagnostic{"unexpected token, expected `)`", t->span, t->is_group() ? t->group_end()->span : t->span};
    out.items.clear();
    out.leftover = nullptr;
    return false;
  }
  return true;
}

}  // namespace bk
