#include "emit/io.h"

#include "emit/spans.h"
#include "syntax/quote.h"

namespace bk {

namespace {

// `writer` and `reader` are the methods' parameters: a field named like them (a local of `create_from`)
// must not shadow them. `'__`, the lifetime of each per-field bound, is the derive's own too: at the field's
// span it would be the user's to the compiler, whose `unused_lifetimes` then reports it at every field. The
// implementations' `B` and `'__` take other names in a struct that declares these itself (see IoNames).
constexpr std::string_view kParamNames[] = {"writer", "reader", "__"};
// Listed in the same order as the two replacement names passed to `emit_template` below; keep both
// orders alike.
constexpr std::string_view kBufferNames[] = {"B", "__"};
const TemplateNames kParams{kParamNames, kBufferNames};

}  // namespace

// Each statement pair moves the cursor over the field and then over the gap behind it. If a
// 12-byte field is followed by one aligned to 16, `METADATA` records a padding of 4 and the cursor
// ends at 16. The advance is emitted for the last field too, where it covers the struct's tail;
// after a runtime-sized array the recorded padding stays 0.
void gen_body(IoMethod method, const std::vector<FieldData>& fields, const TokenStream& priv, Arena& arena,
              TokenStream& out) {
  // Each field's access statement, then the advance past its padding.
  static const Template kWrite(
      "$private :: WriteInto :: write_into ( & self . $field , writer ) ; "
      "$private :: Writer :: advance ( writer , "
      "< Self as $private :: ShaderType > :: METADATA . padding ( $i ) as :: core :: primitive :: usize ) ;",
      kParams);
  // Reads into the existing value in place, so nothing has to be constructed and no local is named
  // after a field.
  static const Template kRead(
      "$private :: ReadFrom :: read_from ( & mut self . $field , reader ) ; "
      "$private :: Reader :: advance ( reader , "
      "< Self as $private :: ShaderType > :: METADATA . padding ( $i ) as :: core :: primitive :: usize ) ;",
      kParams);
  // Each value goes into a local named after its field, since `Self` can be built only once all of
  // them are read. Separate `let` statements also leave room to skip the padding between two
  // reads.
  static const Template kCreate(
      "let $field = $private :: CreateFrom :: create_from ( reader ) ; "
      "$private :: Reader :: advance ( reader , "
      "< Self as $private :: ShaderType > :: METADATA . padding ( $i ) as :: core :: primitive :: usize ) ;",
      kParams);

  const Template& t = method == IoMethod::WriteInto ? kWrite : method == IoMethod::ReadFrom ? kRead : kCreate;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const Token index = usize_literal(arena, i);
    emit_template(t, out, kCallSite, {{"private", priv}, {"field", fields[i].ident()}, {"i", index}});
  }
}

// Call this only when the last field is the runtime-sized array, as the statement takes
// `RuntimeSizedArray :: len` of it. The result stands ahead of the field statements in
// `write_into`, so the length is already in the writer's context when the first field is written.
void generate_rts_length(const TokenStream& priv, const FieldData& last, TokenStream& out) {
  static const Template t(
      "writer . ctx . rts_array_length = :: core :: option :: Option :: Some ( "
      "$private :: RuntimeSizedArray :: len ( & self . $last_field ) as :: core :: primitive :: u32 ) ;",
      kParams);
  // At the last field's type, path and all: a type that is no runtime-sized array is reported there.
  const SpanId span = field_bound_span(last.ty());
  // The span given to `emit_template` is for the template's own tokens. The library path is bound
  // from outside with spans of its own, so a copy is moved to the field's type first.
  TokenStream at_field;
  respan(priv.slice(), span, at_field);
  emit_template(t, out, span, {{"private", at_field}, {"last_field", last.ident()}});
}

void generate_io_impls(const DeriveContext& c, const IoNames& names, Arena& arena, TokenStream& out) {
  // The bound on `Self` ties `ExtraMetadata` to the type that the `ShaderType` implementation
  // sets, with one padding entry per field, which the body then indexes. Each field bound ends in
  // its own comma, so the struct's own predicates can follow directly.
  static const Template kWriteInto(
      "impl $impl_generics $private :: WriteInto for $ident $ty_generics "
      "where Self : $private :: ShaderType < ExtraMetadata = $private :: StructMetadata < $n >> , "
      "$field_bounds $where_predicates "
      "{ "
      "# [ inline ] "
      "fn write_into < B : $private :: BufferMut > ( & self , writer : & mut $private :: Writer < B > ) { "
      "$rts_length $field_io "
      "} "
      "}",
      kParams);
  static const Template kReadFrom(
      "impl $impl_generics $private :: ReadFrom for $ident $ty_generics "
      "where Self : $private :: ShaderType < ExtraMetadata = $private :: StructMetadata < $n >> , "
      "$field_bounds $where_predicates "
      "{ "
      "# [ inline ] "
      "fn read_from < B : $private :: BufferRef > ( & mut self , reader : & mut $private :: Reader < B > ) { "
      "$field_io "
      "} "
      "}",
      kParams);
  // `build_struct !` comes after the field statements because it takes the locals they declare:
  // for fields `a` and `b` the call reads `build_struct ! ( Self , a , b )`.
  static const Template kCreateFrom(
      "impl $impl_generics $private :: CreateFrom for $ident $ty_generics "
      "where Self : $private :: ShaderType < ExtraMetadata = $private :: StructMetadata < $n >> , "
      "$field_bounds $where_predicates "
      "{ "
      "# [ inline ] "
      "fn create_from < B : $private :: BufferRef > ( reader : & mut $private :: Reader < B > ) -> Self { "
      "$field_io "
      "$private :: build_struct ! ( Self , $( $field ),* ) "
      "} "
      "}",
      kParams);

  // Each field's bound, "for < '__ > $ty : $private :: Trait ,", at the field's type, so that a type lacking
  // the trait is reported there.
  static const Template kWriteBound("for < '__ > $ty : $private :: WriteInto ,", kParams);
  static const Template kReadBound("for < '__ > $ty : $private :: ReadFrom ,", kParams);
  static const Template kCreateBound("for < '__ > $ty : $private :: CreateFrom ,", kParams);

  const std::vector<FieldData>& fields = c.records;
  const TokenStream& priv = c.priv;
  const SplitGenerics& g = c.generics;
  // A struct that declares a `B` or a `'__` of its own gets other names for these two (see IoNames); every
  // other struct keeps the names as written.
  const std::string_view buffer_param = names.buffer_param == "B" ? std::string_view{} : names.buffer_param;
  const std::string_view bound_lifetime = names.bound_lifetime == "__" ? std::string_view{} : names.bound_lifetime;
  TokenStream rts_length;
  // Stays empty for other structs, in which case `$rts_length` adds nothing to `write_into`.
  if (c.has_rts) generate_rts_length(priv, c.last(), rts_length);

  TokenStream at_field;  // `$private` at the current field's type
  // Visits the fields in order and appends one bound for each. `at_field` is scratch space shared
  // by all three traits, so it must be cleared before each copy of the path; otherwise the paths
  // of earlier fields would pile up in it.
  auto bounds = [&](const Template& t, TokenStream& into) {
    for (const FieldData& f : fields) {
      const SpanId span = field_bound_span(f.ty());
      at_field.tokens.clear();
      respan(priv.slice(), span, at_field);
      emit_template(t, into, span, buffer_param, bound_lifetime, {{"ty", f.ty()}, {"private", at_field}});
    }
  };
  // `Binding::written` is given callables that take just the target stream, so these adapters fix
  // the template for each trait.
  auto write_bounds = [&](TokenStream& into) { bounds(kWriteBound, into); };
  auto read_bounds = [&](TokenStream& into) { bounds(kReadBound, into); };
  auto create_bounds = [&](TokenStream& into) { bounds(kCreateBound, into); };

  // Each body is written where it stands in its implementation.
  auto write_body = [&](TokenStream& body) { gen_body(IoMethod::WriteInto, fields, priv, arena, body); };
  auto read_body = [&](TokenStream& body) { gen_body(IoMethod::ReadFrom, fields, priv, arena, body); };
  auto create_body = [&](TokenStream& body) { gen_body(IoMethod::CreateFrom, fields, priv, arena, body); };
  emit_template(kWriteInto, out, kCallSite, buffer_param, bound_lifetime,
                {{"impl_generics", g.impl_generics},
                 {"private", priv},
                 {"ident", c.ident()},
                 {"ty_generics", g.ty_generics},
                 {"n", c.n},
                 Binding::written("field_bounds", write_bounds),
                 {"where_predicates", g.where_predicates},
                 {"rts_length", rts_length},
                 Binding::written("field_io", write_body)});
  // No length is bound here or for `CreateFrom`: their templates have no `$rts_length`, and
  // neither reading body touches the writer's context.
  emit_template(kReadFrom, out, kCallSite, buffer_param, bound_lifetime,
                {{"impl_generics", g.impl_generics},
                 {"private", priv},
                 {"ident", c.ident()},
                 {"ty_generics", g.ty_generics},
                 {"n", c.n},
                 Binding::written("field_bounds", read_bounds),
                 {"where_predicates", g.where_predicates},
                 Binding::written("field_io", read_body)});
  // `field` is a list here, repeated by `$( $field ),*`. It must name the same identifiers as the
  // records that `gen_body` walks, or the macro would be handed locals that were never declared.
  emit_template(kCreateFrom, out, kCallSite, buffer_param, bound_lifetime,
                {{"impl_generics", g.impl_generics},
                 {"private", priv},
                 {"ident", c.ident()},
                 {"ty_generics", g.ty_generics},
                 {"n", c.n},
                 Binding::written("field_bounds", create_bounds),
                 {"where_predicates", g.where_predicates},
                 Binding::written("field_io", create_body),
                 {"field", c.idents}});
}

}  // namespace bk
