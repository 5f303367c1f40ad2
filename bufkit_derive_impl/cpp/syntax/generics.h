// The struct's generics as an implementation needs them. Every piece renders as no tokens at all when
// there is nothing to write.
#pragma once

#include "syntax/ast.h"
#include "syntax/token_stream.h"

namespace bk {

// Copied pieces are the user's own tokens, fields and all; the angle brackets and the commas between
// parameters (and the one that may end the predicates) are new tokens at the call site.
struct SplitGenerics {
  // `< 'a : 'b , T : Copy , const N : usize >`: bounds kept; defaults and parameter attributes dropped
  // (a default is an error on an impl, and a helper attribute is not in scope there).
  TokenStream impl_generics;
  TokenStream ty_generics;       // `< 'a , T , N >`: the names alone
  TokenStream where_clause;      // `where` and the predicates as written, or nothing without predicates
  TokenStream where_predicates;  // the predicates alone, ending in exactly one comma, or nothing
};

SplitGenerics split_for_impl(const Generics& g);

// The implementation-side list of the lifetime parameters alone, in declaration order with their bounds
// and without attributes (`< 'a , 'b : 'a >`), or nothing.
TokenStream lifetime_impl_generics(const Generics& g);

}  // namespace bk
