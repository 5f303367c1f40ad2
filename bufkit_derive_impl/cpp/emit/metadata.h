// The `ShaderType` implementation: the struct's layout as a constant that the compiler evaluates, the
// uniform-buffer assertion, and the run-time `size`.
#pragma once

#include "emit/context.h"
#include "syntax/arena.h"
#include "syntax/token_stream.h"

namespace bk {

// `generic_checks` are the attribute checks that must run where the struct's generics are in scope (see
// emit/checks.h); they are placed first in `METADATA`, and are empty for almost every struct.
void generate_shader_type_impl(const DeriveContext& c, const TokenStream& generic_checks, Arena& arena,
                               TokenStream& out);

}  // namespace bk
