// The size implementation: `ShaderSize` for a struct of fixed size, `CalculateSizeFor` for a struct that
// ends in a runtime-sized array.
#pragma once

#include <vector>

#include "analysis/field_data.h"
#include "syntax/generics.h"
#include "syntax/token_stream.h"

namespace bk {

struct SizeImplInput {
  const std::vector<FieldData>* fields = nullptr;  // at least one
  const TokenStream* priv = nullptr;
  const Token* ident = nullptr;
  Token n;
  const SplitGenerics* generics = nullptr;
};

// Empty-bodied: every item of `ShaderSize` has a default.
void generate_shader_size_impl(const SizeImplInput& in, TokenStream& out);

void generate_calculate_size_for_impl(const SizeImplInput& in, TokenStream& out);

}  // namespace bk
