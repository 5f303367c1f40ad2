// The trait-constraint items: one per field, asserting that a non-generic struct's field types implement the
// traits every other item assumes, so that a missing trait is reported at the field's type.
#pragma once

#include "emit/context.h"
#include "syntax/token_stream.h"

namespace bk {

// Appends one item per field, in field order: the full form for a struct without generic parameters, the
// inert form otherwise. `last_bound` applies to the last field, `other_bound` to the others.
void generate_field_trait_constraints(const DeriveContext& c, const TokenStream& last_bound,
                                      const TokenStream& other_bound, TokenStream& out);

}  // namespace bk
