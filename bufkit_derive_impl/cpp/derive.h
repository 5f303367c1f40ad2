// The generator's entry: one whole expansion of `#[derive(ShaderType)]`.
#pragma once

#include "syntax/arena.h"
#include "syntax/ast.h"
#include "syntax/token_stream.h"

namespace bk {

// Appends to `out` either the compile errors of the input alone or the complete expansion. `root` is the
// path of the runtime library (`::bufkit`). Token texts made here live in `arena`.
void derive_shader_type(const DeriveInput& input, TokenSlice root, Arena& arena, TokenStream& out);

// What the compiler's call does: parse `item` as a derive input, and either render the parser's error as
// a compile error or run `derive_shader_type`.
void expand_derive(TokenSlice item, TokenSlice root, Arena& arena, TokenStream& out);

}  // namespace bk
