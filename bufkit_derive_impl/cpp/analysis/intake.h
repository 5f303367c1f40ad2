// The intake check: the derive admits only a struct with at least one named field.
#pragma once

#include <vector>

#include "analysis/errors.h"
#include "syntax/ast.h"
#include "syntax/diagnostic.h"

namespace bk {

// The struct's named fields in declaration order (never empty), or null with `err` set at the call site.
const std::vector<Field>* get_named_struct_fields(const DeriveInput& input, Diagnostic& err);

// Appends an error at the `packed` of a `#[repr(packed)]` or `#[repr(packed(N))]` on the struct: the derived
// code borrows every field, which the compiler refuses for a packed struct's fields (and the shader's layout
// is WGSL's whatever Rust's is).
void check_not_packed(const DeriveInput& input, Errors& errors);

}  // namespace bk
