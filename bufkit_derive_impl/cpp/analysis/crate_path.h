// The path through which a struct's derived code names the runtime library, when the struct gives one:
// `#[shader(crate = "engine::bufkit")]`, for a crate that reaches bufkit under another name (a renamed
// dependency, or a crate that re-exports it). Every derive of ours reads it from the same attribute, so that
// one line serves all of them on a struct.
#pragma once

#include <string_view>
#include <vector>

#include "analysis/errors.h"
#include "syntax/arena.h"
#include "syntax/ast.h"
#include "syntax/token_stream.h"

namespace bk {

// Reads the `crate = "..."` item of the struct's `#[helper(...)]` attributes (`helper` is `shader`). Other items
// of those attributes are left to others, and so are attributes that do not read as a list. Returns true and
// appends the path's tokens to `root`, at the call site (the path resolves where the derive is written, as the
// default `::bufkit` does), when the struct gives one; a malformed or repeated item goes into `errors` at its
// token. Token texts live in `arena`.
bool read_crate_path(const std::vector<Attribute>& attrs, std::string_view helper, Arena& arena, TokenStream& root,
                     Errors& errors);

}  // namespace bk
