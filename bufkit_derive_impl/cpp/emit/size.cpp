#include "emit/size.h"

#include "emit/spans.h"
#include "syntax/check.h"
#include "syntax/quote.h"

namespace bk {

void generate_shader_size_impl(const DeriveContext& c, TokenStream& out) {
  static const Template t(
      "impl $impl_generics $private :: ShaderSize for $ident $ty_generics "
      "where $( $ty : $private :: ShaderSize , )* $where_predicates { }");
  const SplitGenerics& g = c.generics;
  emit_template(t, out, kCallSite,
                {{"impl_generics", g.impl_generics},
                 {"private", c.priv},
                 {"ident", c.ident()},
                 {"ty_generics", g.ty_generics},
                 {"ty", c.types},
                 {"where_predicates", g.where_predicates}});
}

void generate_calculate_size_for_impl(const DeriveContext& c, TokenStream& out) {
  static const Template t(
      "impl $impl_generics $private :: CalculateSizeFor for $ident $ty_generics "
      "where Self : $private :: ShaderType < ExtraMetadata = $private :: StructMetadata < $n >> , "
      "$last_ty : $private :: CalculateSizeFor , $where_predicates "
      "{ "
      "fn calculate_size_for ( nr_of_el : :: core :: primitive :: u64 ) -> :: core :: num :: NonZeroU64 { "
      "let mut offset = < Self as $private :: ShaderType > :: METADATA . last_offset ( ) ; "
      "offset += < $last_ty as $private :: CalculateSizeFor > :: calculate_size_for ( nr_of_el ) . get ( ) ; "
      "$private :: SizeValue :: new ( < Self as $private :: ShaderType > :: METADATA . alignment ( ) "
      ". round_up ( offset ) ) . 0 "
      "} "
      "}",
      {{"nr_of_el", "offset"}});
  BK_CHECK(!c.records.empty(), "the intake lets only structs with fields through");
  const SplitGenerics& g = c.generics;
  emit_template(t, out, kCallSite,
                {{"impl_generics", g.impl_generics},
                 {"private", c.priv},
                 {"ident", c.ident()},
                 {"ty_generics", g.ty_generics},
                 {"n", c.n},
                 {"last_ty", c.last().ty()},
                 {"where_predicates", g.where_predicates}});
}

}  // namespace bk
