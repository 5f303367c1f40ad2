// The grammar inside `#[shader(...)]`: a comma-separated list of `align(N)`, `size(N)` and `size(runtime)`.
//
// Each unit's `parse` reads from a cursor standing at the start of its tokens and, on success, leaves the
// cursor after them; on failure it returns false with `err` set at the user's token, and the cursor is
// left somewhere inside the unit. Nothing here allocates per token.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "syntax/ast.h"
#include "syntax/diagnostic.h"
#include "syntax/token_stream.h"

namespace bk {

// A power of two from 1 to 2^31.
struct AlignmentAttr {
  std::uint32_t value = 1;
  static bool parse(Cursor& input, AlignmentAttr& out, Diagnostic& err);
};

// Any u32, 0 included.
struct StaticSizeAttr {
  std::uint32_t value = 0;
  static bool parse(Cursor& input, StaticSizeAttr& out, Diagnostic& err);
};

struct SizeAttr {
  enum class Kind : std::uint8_t { Static, Runtime };
  Kind kind = Kind::Static;
  StaticSizeAttr static_size;  // for Kind::Static
  static bool parse(Cursor& input, SizeAttr& out, Diagnostic& err);
};

struct ShaderAttr {
  enum class Kind : std::uint8_t { Align, Size };
  Kind kind = Kind::Align;
  AlignmentAttr align;  // for Kind::Align
  SizeAttr size;        // for Kind::Size
  // The first token inside the item's parentheses (the closing parenthesis when they are empty): where
  // later messages about this item point.
  SpanId arg_span = kCallSite;
  // The first token tree left inside the parentheses after the argument, or null. Not an error of the
  // item: the attribute reports it only when everything else in it reads.
  const Token* leftover = nullptr;
  static bool parse(Cursor& input, ShaderAttr& out, Diagnostic& err);
};

struct ShaderAttrList {
  std::vector<ShaderAttr> items;    // in source order
  const Token* leftover = nullptr;  // the first item leftover over the whole list, or null
  // Consumes the whole input.
  static bool parse(Cursor& input, ShaderAttrList& out, Diagnostic& err);
};

// A macro that substitutes a fragment (`$l:literal`, `$p:path`, `$m:meta`) wraps its tokens in an
// invisible group, and groups nest when fragments are passed on. From a cursor at such a group, returns
// the cursor over what it holds, descending further only while a group is all that its parent holds.
Cursor unwrap_invisible(Cursor c);

// Reads a u32 literal at `c` (also inside invisible groups) and moves past it; false, leaving `c`, when
// none stands there.
bool read_u32_literal(Cursor& c, std::uint32_t& value);

// Reads a comma-separated list (a trailing comma allowed) to the end of `input`: `read_item(cursor)` reads one
// item from its first token, leaves the cursor after it and returns false with `err` set when it cannot. An
// item a macro substituted must be all that its invisible group holds.
template <class ReadItem>
bool read_item_list(Cursor& input, Diagnostic& err, const ReadItem& read_item) {
  while (!input.eof()) {
    if (input.group(Delimiter::None)) {
      Cursor c = unwrap_invisible(input);
      if (!read_item(c)) return false;
      if (!c.eof()) {
        err = error_at(c.span(), "expected `,`");
        return false;
      }
      input.bump();
    } else if (!read_item(input)) {
      return false;
    }
    if (input.eof()) break;
    if (!input.punct(',')) {
      err = error_at(input.span(), "expected `,`");
      return false;
    }
    input.bump();
  }
  return true;
}

// Whether the attribute is the helper `name` (`shader`, `vertex`): its path is the single identifier
// `name` (also written `r#name`, which the compiler resolves to the same helper), with no leading `::`, no
// further segment and no generic arguments; a path substituted by a macro may arrive in invisible groups.
// Gives the path's token and the cursor over what follows it.
bool split_helper_attr(const Attribute& attr, std::string_view name, const Token*& path, Cursor& args);

// For an attribute for which `split_helper_attr` holds: the cursor inside its parentheses, or false with
// the error of arguments in another form.
bool helper_attr_list(const Attribute& attr, std::string_view name, Cursor& list, Diagnostic& err);

// Whether the attribute is `#[shader...]`: its path is the single identifier `shader` (also written
// `r#shader`, which the compiler resolves to the same helper), with no leading `::`, no further segment
// and no generic arguments. A path substituted by a macro may arrive in invisible groups.
bool is_shader_attr(const Attribute& attr);

// Reads one attribute for which `is_shader_attr` holds into `out`, or returns false with its one error. A
// failed attribute yields none of its items.
bool read_shader_attr(const Attribute& attr, ShaderAttrList& out, Diagnostic& err);

}  // namespace bk
