// The emitted code's own locals and parameters (`offset`, `padding`, `writer`, ...) carry the mixed-site span,
// which keeps them apart from the user's variables but not from the struct's own const parameters: a
// `let offset` under `struct S<const offset: usize>` would try to shadow the parameter. Where a parameter has
// such a name, the derive's own uses of it take a fresh one instead.
#pragma once

#include <cstddef>

#include "syntax/arena.h"
#include "syntax/ast.h"
#include "syntax/token_stream.h"

namespace bk {

// Renames, in `out` from entry `from` on, every identifier at the mixed-site span that one of `generics`'
// const parameters also names, to a name none of its parameters has; a renamed field-init shorthand
// (`Metadata { min_size , ... }`) keeps its field's name (`min_size : __min_size`). Nothing changes for a
// struct whose const parameters are named otherwise.
void rename_locals_named_like_const_params(const Generics& generics, std::size_t from, Arena& arena, TokenStream& out);

}  // namespace bk
