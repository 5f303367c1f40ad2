// The intake check: the derive admits only a struct with at least one named field.
#pragma once

#include <vector>

#include "syntax/ast.h"
#include "syntax/diagnostic.h"

namespace bk {

// The struct's named fields in declaration order (never empty), or null with `err` set at the call site.
const std::vector<Field>* get_named_struct_fields(const DeriveInput& input, Diagnostic& err);

}  // namespace bk
