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

// What reading one item of a list found.
enum class ItemRead { Read, Other, Failed };

// Reads the item at `c` (seen through the invisible group a macro may have put around it) when it is
// `key = "text"`: `Read`, with `out` set and `c` moved past the item and its `,`; `Failed`, with `err` at the
// token where reading stopped (`expected` is the message for a malformed item); or `Other`, for an item of
// another key, with `c` moved past it and `out.key` at its first token.
ItemRead read_string_item(Cursor& c, std::string_view key, StringItem& out, const char* expected, Diagnostic& err);

// Moves `c` to the next `,` of its level, or to the end.
void skip_item(Cursor& c);

}  // namespace bk
