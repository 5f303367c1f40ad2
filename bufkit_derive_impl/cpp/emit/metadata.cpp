#include "emit/metadata.h"

#include "emit/checks.h"
#include "emit/spans.h"
#include "syntax/check.h"
#include "syntax/quote.h"

namespace bk {

namespace {

// The locals of `METADATA` and of `size`. The shorthand fields `offsets`, `paddings`, `min_size` and
// `extra` of the struct literals name these locals too.
constexpr std::string_view kLocalNames[] = {"struct_alignment", "extra",   "paddings", "offsets",
                                            "offset",           "padding", "min_size"};
const TemplateNames kLocals{kLocalNames};

// `+` and the field's extra-padding term, or nothing for a field without `size(N)`.
void plus_extra_padding(const FieldData& f, const TokenStream& priv, Arena& arena, TokenStream& out) {
  out.tokens.clear();
  out.punct('+', Spacing::Alone, kCallSite);
  if (!f.extra_padding(priv, arena, out)) out.tokens.clear();
}

}  // namespace

void generate_shader_type_impl(const DeriveContext& c, const TokenStream& generic_checks, Arena& arena,
                               TokenStream& out) {
  static const Template kPlacement(
      "offsets [ $i ] = $align . round_up ( offset ) ; "
      "let padding = $align . padding_needed_for ( offset ) ; "
      "offset += padding ; "
      "paddings [ $prev ] = padding $prev_extra ;",
      kLocals);
  static const Template kAdvance("offset += $size ;", kLocals);
  static const Template kTail("paddings [ $i ] = struct_alignment . padding_needed_for ( offset ) $own_extra ;",
                              kLocals);
  static const Template kImpl(
      "impl $impl_generics $private :: ShaderType for $ident $ty_generics "
      "where $where_predicates $field_bounds "
      "{ "
      "type ExtraMetadata = $private :: StructMetadata < $n > ; "
      "const METADATA : $private :: Metadata < Self :: ExtraMetadata > = { "
      "$generic_checks "
      "let struct_alignment = $private :: AlignmentValue :: max ( [ $alignments ] ) ; "
      "let extra = { "
      "let mut paddings = [ 0 ; $n ] ; "
      "let mut offsets = [ 0 ; $n ] ; "
      "let mut offset = 0 ; "
      "$layout_steps "
      "$private :: StructMetadata { offsets , paddings } "
      "} ; "
      "let min_size = { "
      "let mut offset = extra . offsets [ $n - 1 ] ; "
      "offset += $last_min_size ; "
      "$private :: SizeValue :: new ( struct_alignment . round_up ( offset ) ) "
      "} ; "
      "$private :: Metadata { alignment : struct_alignment , has_uniform_min_alignment : true , min_size , "
      "is_pod : false , extra , } "
      "} ; "
      "const UNIFORM_COMPAT_ASSERT : fn ( ) = || $private :: consume_zsts ( [ $uniform_checks ] ) ; "
      "const UNIFORM_FAULT : :: core :: option :: Option < $private :: UniformFault > = "
      "$private :: uniform_layout_fault ( & Self :: METADATA . extra , $struct_name , & [ $uniform_members ] ) ; "
      "fn size ( & self ) -> :: core :: num :: NonZeroU64 { "
      "let mut offset = Self :: METADATA . last_offset ( ) ; "
      "offset += $last_size ; "
      "$private :: SizeValue :: new ( Self :: METADATA . alignment ( ) . round_up ( offset ) ) . 0 "
      "} "
      "}",
      kLocals);
  // Each field's bound: "$( $ty : $private :: ShaderType + $private :: ShaderSize , )*" for every field but
  // the last, then "$last_ty : $private :: ShaderType $last_size_bound ,". The size bound's path names the
  // runtime library as `$size_private` (the same tokens, spanned apart).
  static const Template kOtherBound("$ty : $private :: ShaderType + $size_private :: ShaderSize ,");
  static const Template kLastBound("$last_ty : $private :: ShaderType $last_size_bound ,");
  static const Template kShaderSizeBound("+ $size_private :: ShaderSize");
  static const Template kMeasuredSize("$private :: ShaderType :: size ( & self . $last_field ) . get ( )", kLocals);

  const std::vector<FieldData>& fields = c.records;
  const TokenStream& priv = c.priv;
  BK_CHECK(!fields.empty(), "the intake lets only structs with fields through");
  const std::size_t n = fields.size();
  const std::size_t last = n - 1;

  // Every field's alignment term followed by a comma. The layout steps name the terms again, as slices of
  // this stream: `align_ends[i]` is where field i's term ends.
  TokenStream alignments;
  std::vector<std::size_t> align_ends;
  align_ends.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    fields[i].alignment(priv, arena, alignments);
    align_ends.push_back(alignments.size());
    alignments.punct(',', Spacing::Alone, kCallSite);
  }

  // The layout steps of all fields, in order, written where they stand in `METADATA`.
  auto layout_steps = [&](TokenStream& steps) {
    TokenStream term;  // scratch: a size term or an extra-padding term
    const Token* terms = alignments.tokens.data();
    for (std::size_t i = 0; i < n; ++i) {
      const FieldData& f = fields[i];
      const Token index = usize_literal(arena, i);
      if (i != 0) {
        const TokenSlice align{terms + align_ends[i - 1] + 1, terms + align_ends[i]};
        const Token prev = usize_literal(arena, i - 1);
        plus_extra_padding(fields[i - 1], priv, arena, term);
        emit_template(kPlacement, steps, kCallSite,
                      {{"i", index}, {"align", align}, {"prev", prev}, {"prev_extra", term}});
      }
      if (i == last && c.has_rts) break;
      term.tokens.clear();
      f.size(priv, arena, term);
      emit_template(kAdvance, steps, kCallSite, {{"size", term}});
      if (i == last) {
        plus_extra_padding(f, priv, arena, term);
        emit_template(kTail, steps, kCallSite, {{"i", index}, {"own_extra", term}});
      }
    }
  };

  // The same checks for constant evaluation (`bufkit::assert_uniform`): each field's type and name, at its
  // type, and the struct's name for the message.
  static const Template kUniformMember("$private :: UniformMember :: of :: < $ty > ( $field_name ) ,");
  auto uniform_members = [&](TokenStream& members) {
    for (const FieldData& f : fields) {
      const Token name = string_literal(arena, f.ident().text());
      emit_template(kUniformMember, members, f.ty().first_span(),
                    {{"private", priv}, {"ty", f.ty()}, {"field_name", name}});
    }
  };
  const Token struct_name = string_literal(arena, unraw(c.ident().text()));
  // The uniform check elements of all fields, in field order, each followed by a comma.
  auto uniform_checks = [&](TokenStream& checks) {
    for (std::size_t i = 0; i < n; ++i) {
      generate_uniform_check(i, fields, priv, arena, checks);
      checks.punct(',', Spacing::Alone, kCallSite);
    }
  };

  const FieldData& last_field = fields[last];
  TokenStream last_min_size;
  last_field.min_size(priv, arena, last_min_size);
  // The last field's extra-padding term reads its type's `ShaderSize`, which the compiler cannot take for
  // granted when that type is one of the struct's parameters.
  const bool last_size_bound = last_field.size_attr && c.generic_names.named_in(last_field.ty());

  // A field type that lacks a trait is reported at the field, not at the derive. The compiler reports a bound
  // over the whole predicate when the predicate's extent holds the bound's, and over the bound's own extent
  // otherwise; of two unmet bounds at one place it reports only the stronger (`ShaderSize`, which needs
  // `ShaderType`). So where a predicate has both bounds, the `ShaderType` bound begins at the field's name
  // and covers the whole field, and the `ShaderSize` bound the type: a type that is no shader type at all is
  // reported as that too, and a runtime-sized array that is not last as what it is. A bound alone covers the
  // type.
  auto field_bounds = [&](TokenStream& bounds) {
    TokenStream at_type;   // `$private` at the field's type
    TokenStream at_field;  // `$private` from the field's name to its type
    TokenStream size_bound;
    for (std::size_t i = 0; i < n; ++i) {
      const TokenSlice ty = fields[i].ty();
      const SpanId span = field_bound_span(ty);
      at_type.tokens.clear();
      respan(priv.slice(), span, at_type);
      at_field.tokens = at_type.tokens;
      if (!at_field.tokens.empty()) at_field.tokens.front().span = fields[i].ident().span;
      const bool both = i != last || last_size_bound;
      const TokenStream& type_path = both ? at_field : at_type;
      if (i != last) {
        emit_template(kOtherBound, bounds, span, {{"ty", ty}, {"private", type_path}, {"size_private", at_type}});
        continue;
      }
      size_bound.tokens.clear();
      if (last_size_bound) emit_template(kShaderSizeBound, size_bound, span, {{"size_private", at_type}});
      emit_template(kLastBound, bounds, span,
                    {{"last_ty", ty}, {"private", type_path}, {"last_size_bound", size_bound}});
    }
  };

  // What `size` adds for the last field: its measured size, or, for a `size(N)` field, the N bytes that it
  // occupies in the struct and that the writer fills. (The measured size alone would leave out the
  // attribute's extra padding, and a buffer of that size would be too small for the struct.)
  TokenStream last_size;
  if (last_field.size_attr)
    last_field.size(priv, arena, last_size);
  else
    emit_template(kMeasuredSize, last_size, kCallSite, {{"private", priv}, {"last_field", last_field.ident()}});

  const SplitGenerics& g = c.generics;
  emit_template(kImpl, out, kCallSite,
                {{"impl_generics", g.impl_generics},
                 {"private", priv},
                 {"ident", c.ident()},
                 {"ty_generics", g.ty_generics},
                 {"where_predicates", g.where_predicates},
                 Binding::written("field_bounds", field_bounds),
                 {"n", c.n},
                 {"generic_checks", generic_checks},
                 {"alignments", alignments},
                 Binding::written("layout_steps", layout_steps),
                 {"last_min_size", last_min_size},
                 Binding::written("uniform_checks", uniform_checks),
                 Binding::written("uniform_members", uniform_members),
                 {"struct_name", struct_name},
                 {"last_size", last_size}});
}

}  // namespace bk
