/*
 * Appends to `out` one of two Rust implementations that give a struct's shader size. The first
 * asks of every field's type that it have a fixed size; the second asks only the last field's type
 * to compute a size from an element count, and adds the struct's own layout around it. Both write
 * their bounds at the field type's span first and the rest at the call site.
 */
#include "emit/size.h"

#include "emit/spans.h"
#include "syntax/check.h"
#include "syntax/quote.h"

namespace bk {

void generate_shader_size_impl(const DeriveContext& c, TokenStream& out) {
  static const Template t(
      "impl $impl_generics $private :: ShaderSize for $ident $ty_generics "
      "where $field_bounds $where_predicates { }");
  // "$( $ty : $private :: ShaderSize , )*", each bound at its field's type, where a type of no fixed size
  // is then reported.
  static const Template kBound("$ty : $private :: ShaderSize ,");
  // Every predicate ends in its own comma, so the struct's `where_predicates` can follow directly:
  // fields of types `u32` and `f32` give two predicates, then the user's.
  auto field_bounds = [&](TokenStream& bounds) {
    TokenStream at_field;
    for (const FieldData& f : c.records) {
      const SpanId span = field_bound_span(f.ty());
      // `respan` appends, so without this the second field's bound would hold the path twice.
      at_field.tokens.clear();
      respan(c.priv.slice(), span, at_field);
      emit_template(kBound, bounds, span, {{"ty", f.ty()}, {"private", at_field}});
    }
  };
  const SplitGenerics& g = c.generics;
  emit_template(t, out, kCallSite,
                {{"impl_generics", g.impl_generics},
                 {"private", c.priv},
                 {"ident", c.ident()},
                 {"ty_generics", g.ty_generics},
                 Binding::written("field_bounds", field_bounds),
                 {"where_predicates", g.where_predicates}});
}

void generate_calculate_size_for_impl(const DeriveContext& c, TokenStream& out) {
  static constexpr std::string_view kCalculateLocals[] = {"nr_of_el", "offset"};
  // With a last offset of 16, an alignment of 16 and 12 bytes of array, `offset` becomes 28 and
  // the result 32. The `ExtraMetadata` equality makes `METADATA`'s extra part a `StructMetadata`.
  static const Template t(
      "impl $impl_generics $private :: CalculateSizeFor for $ident $ty_generics "
      "where Self : $private :: ShaderType < ExtraMetadata = $private :: StructMetadata < $n >> , "
      "$last_bound $where_predicates "
      "{ "
      "fn calculate_size_for ( nr_of_el : :: core :: primitive :: u64 ) -> :: core :: num :: NonZeroU64 { "
      "let mut offset = < Self as $private :: ShaderType > :: METADATA . last_offset ( ) ; "
      "offset += < $last_ty as $private :: CalculateSizeFor > :: calculate_size_for ( nr_of_el ) . get ( ) ; "
      "$private :: SizeValue :: new ( < Self as $private :: ShaderType > :: METADATA . alignment ( ) "
      ". round_up ( offset ) ) . 0 "
      "} "
      "}",
      {kCalculateLocals});
  // "$last_ty : $private :: CalculateSizeFor ,", at the last field's type.
  static const Template kLastBound("$last_ty : $private :: CalculateSizeFor ,");
  BK_CHECK(!c.records.empty(), "the intake lets only structs with fields through");
  const TokenSlice last_ty = c.last().ty();
  const SpanId span = field_bound_span(last_ty);
  TokenStream at_field;
  // Bound tokens keep their spans in `emit_template`, so the path must get the field's span
  // beforehand.
  respan(c.priv.slice(), span, at_field);
  TokenStream last_bound;
  emit_template(kLastBound, last_bound, span, {{"last_ty", last_ty}, {"private", at_field}});
  const SplitGenerics& g = c.generics;
  emit_template(t, out, kCallSite,
                {{"impl_generics", g.impl_generics},
                 {"private", c.priv},
                 {"ident", c.ident()},
                 {"ty_generics", g.ty_generics},
                 {"n", c.n},
                 {"last_ty", last_ty},
                 {"last_bound", last_bound},
                 {"where_predicates", g.where_predicates}});
}

}  // namespace bk
