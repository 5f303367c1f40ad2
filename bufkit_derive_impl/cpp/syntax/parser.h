// The parser of derive inputs: whatever the compiler accepts as a struct, enum or union is read, and
// anything else gets a diagnostic at the token where reading stopped.
#pragma once

#include "syntax/ast.h"
#include "syntax/diagnostic.h"

namespace bk {

// Nesting deeper than this (groups, generic arguments, types) is refused with a diagnostic naming the limit.
inline constexpr int kMaxNesting = 256;

// Parses the whole of `input` as one derive input. The tokens that `input` views must outlive `out`.
bool parse_derive_input(Cursor input, DeriveInput& out, Diagnostic& err);

}  // namespace bk
