// The size implementation: `ShaderSize` for a struct of fixed size, `CalculateSizeFor` for a struct that
// ends in a runtime-sized array.
#pragma once

#include "emit/context.h"
#include "syntax/token_stream.h"

namespace bk {

// Empty-bodied: every item of `ShaderSize` has a default.
void generate_shader_size_impl(const DeriveContext& c, TokenStream& out);

void generate_calculate_size_for_impl(const DeriveContext& c, TokenStream& out);

}  // namespace bk
