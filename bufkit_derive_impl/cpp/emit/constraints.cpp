/*
 * Emits one constant per field whose closure contains a function that demands the given bound of
 * the field's type. The closure is type-checked but not called by the item, so the demand acts at
 * compile time alone.
 */
#include "emit/constraints.h"

#include "emit/spans.h"
#include "syntax/quote.h"

namespace bk {

void generate_field_trait_constraints(const DeriveContext& c, const TokenStream& last_bound,
                                      const TokenStream& other_bound, TokenStream& out) {
  static const Template kFull(
      "const _ : fn ( ) = || { "
      "# [ allow ( clippy :: extra_unused_lifetimes , clippy :: missing_const_for_fn , "
      "clippy :: extra_unused_type_parameters ) ] "
      "fn check $impl_generics ( ) $where_clause { "
      "fn assert_impl < T : ? :: core :: marker :: Sized + $bound > ( ) { } "
      "assert_impl :: < $ty > ( ) ; "
      "} "
      "check ( ) ; "
      "} ;");
  static const Template kInert("const _ : fn ( ) = || { } ;");

  const SplitGenerics& g = c.generics;
  // An empty argument list marks a struct without generic parameters; only then is the bound
  // spelled out.
  const bool full = g.ty_generics.empty();
  const std::size_t n = c.types.size();
  for (std::size_t i = 0; i < n; ++i) {
    const TokenSlice ty = c.types[i];
    // An error in the item belongs at the field's type, the way the compiler would point at it there.
    const SpanId span = ty.first_span();
    if (!full) {
      emit_template(kInert, out, span, {});
      continue;
    }
    // In a struct with one field that field counts as the last, so `other_bound` goes unused.
    const TokenStream& bound = i + 1 == n ? last_bound : other_bound;
    emit_template(kFull, out, span,
                  {{"impl_generics", g.impl_generics}, {"where_clause", g.where_clause}, {"bound", bound}, {"ty", ty}});
  }
}

}  // namespace bk
