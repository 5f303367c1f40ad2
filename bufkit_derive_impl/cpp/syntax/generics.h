// The struct's generics as an implementation needs them. Every piece renders as no tokens at all when
// there is nothing to write.
#pragma once

#include "syntax/ast.h"
#include "syntax/token_stream.h"

namespace bk {

struct SplitGenerics {
  TokenStream impl_generics;     // `< 'a : 'b , T : Copy , const N : usize >`, defaults dropped
  TokenStream ty_generics;       // `< 'a , T , N >`
  TokenStream where_clause;      // `where T : Copy ,` as written, or nothing without predicates
  TokenStream where_predicates;  // the predicates alone, ending in a comma, or nothing
};

SplitGenerics split_for_impl(const Generics& g);

// The implementation-side list of the lifetime parameters alone (`< 'a , 'b : 'a >`), or nothing.
TokenStream lifetime_impl_generics(const Generics& g);

}  // namespace bk
