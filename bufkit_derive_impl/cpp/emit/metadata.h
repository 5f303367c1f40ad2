// The `ShaderType` implementation: the struct's layout as a constant that the compiler evaluates, the
// uniform-buffer assertion, and the run-time `size`.
#pragma once

#include <vector>

#include "analysis/field_data.h"
#include "syntax/arena.h"
#include "syntax/generics.h"
#include "syntax/token_stream.h"

namespace bk {

struct ShaderTypeImplInput {
  const std::vector<FieldData>* fields = nullptr;  // at least one
  bool has_rts = false;
  const TokenStream* priv = nullptr;
  const Token* ident = nullptr;
  Token n;                                  // the field count, `usize`-suffixed
  const SplitGenerics* generics = nullptr;  // the struct's own
  // Attribute checks that must run where the struct's generics are in scope (see emit/checks.h); placed
  // first in `METADATA`. Empty for almost every struct.
  const TokenStream* generic_checks = nullptr;
  // The last field's type names one of the struct's type or const parameters.
  bool generic_last_field = false;
};

void generate_shader_type_impl(const ShaderTypeImplInput& in, Arena& arena, TokenStream& out);

}  // namespace bk
