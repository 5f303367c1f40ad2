// `key = "text"` items of the derives' helper attributes, which the struct's root path (crate_path.h) and the
// WGSL names (wgsl_attr.h) are written as. Finding the attributes themselves is shader_attr.h's.
#pragma once

#include <string>
#include <string_view>

#include "syntax/ast.h"
#include "syntax/diagnostic.h"
#include "syntax/token_stream.h"

namespace bk {

// One `key = "text"` item.
struct StringItem {
  const Token* key = nullptr;    // the key's identifier
  const Token* value = nullptr;  // the string literal
  std::string text;              // the literal's value, escapes resolved
};

// Reads an item `key = "text"` at `c`, whose identifier `key` the caller has seen, up to the `,` after it or
// the end, and moves `c` there. `expected` is the message for a malformed item, at the token where reading
// stopped.
bool read_string_item(Cursor& c, StringItem& out, const char* expected, Diagnostic& err);

// Moves `c` to the next `,` of its level, or to the end.
void skip_item(Cursor& c);

}  // namespace bk
