#include "emit/io.h"

#include "emit/spans.h"
#include "syntax/quote.h"

namespace bk {

namespace {

// `writer` and `reader` are the methods' parameters: a field named like them (a local of `create_from`)
// must not shadow them.
const OwnNames kParams{{"writer", "reader"}};

}  // namespace

void gen_body(IoMethod method, const std::vector<FieldData>& fields, const TokenStream& priv, Arena& arena,
              TokenStream& out) {
  static const Template kPad("< Self as $private :: ShaderType > :: METADATA . padding ( $i )");
  static const Template kWrite("$private :: WriteInto :: write_into ( & self . $field , writer ) ;");
  static const Template kRead("$private :: ReadFrom :: read_from ( & mut self . $field , reader ) ;");
  static const Template kCreate("let $field = $private :: CreateFrom :: create_from ( reader ) ;");
  static const Template kWriterAdvance("$private :: Writer :: advance ( writer , $pad as :: core :: primitive :: usize ) ;");
  static const Template kReaderAdvance("$private :: Reader :: advance ( reader , $pad as :: core :: primitive :: usize ) ;");

  const Template& access = method == IoMethod::WriteInto ? kWrite : method == IoMethod::ReadFrom ? kRead : kCreate;
  const Template& advance = method == IoMethod::WriteInto ? kWriterAdvance : kReaderAdvance;
  TokenStream pad;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const Token index = usize_literal(arena, i);
    pad.tokens.clear();
    emit_template(kPad, pad, kCallSite, {{"private", priv}, {"i", index}});
    emit_template(access, out, kCallSite, kParams, {{"private", priv}, {"field", fields[i].ident()}});
    emit_template(advance, out, kCallSite, kParams, {{"private", priv}, {"pad", pad}});
  }
}

void generate_rts_length(const TokenStream& priv, const Token& last_field, TokenStream& out) {
  static const Template t(
      "writer . ctx . rts_array_length = :: core :: option :: Option :: Some ( "
      "$private :: RuntimeSizedArray :: len ( & self . $last_field ) as :: core :: primitive :: u32 ) ;");
  emit_template(t, out, kCallSite, kParams, {{"private", priv}, {"last_field", last_field}});
}

void generate_io_impls(const IoImplInput& in, Arena& arena, TokenStream& out) {
  static const Template kWriteInto(
      "impl $impl_generics $private :: WriteInto for $ident $ty_generics "
      "where Self : $private :: ShaderType < ExtraMetadata = $private :: StructMetadata < $n >> , "
      "$( for < '__ > $ty : $private :: WriteInto , )* $where_predicates "
      "{ "
      "# [ inline ] "
      "fn write_into < B : $private :: BufferMut > ( & self , writer : & mut $private :: Writer < B > ) { "
      "$rts_length $field_io "
      "} "
      "}");
  static const Template kReadFrom(
      "impl $impl_generics $private :: ReadFrom for $ident $ty_generics "
      "where Self : $private :: ShaderType < ExtraMetadata = $private :: StructMetadata < $n >> , "
      "$( for < '__ > $ty : $private :: ReadFrom , )* $where_predicates "
      "{ "
      "# [ inline ] "
      "fn read_from < B : $private :: BufferRef > ( & mut self , reader : & mut $private :: Reader < B > ) { "
      "$field_io "
      "} "
      "}");
  static const Template kCreateFrom(
      "impl $impl_generics $private :: CreateFrom for $ident $ty_generics "
      "where Self : $private :: ShaderType < ExtraMetadata = $private :: StructMetadata < $n >> , "
      "$( for < '__ > $ty : $private :: CreateFrom , )* $where_predicates "
      "{ "
      "# [ inline ] "
      "fn create_from < B : $private :: BufferRef > ( reader : & mut $private :: Reader < B > ) -> Self { "
      "$field_io "
      "$private :: build_struct ! ( Self , $( $field ),* ) "
      "} "
      "}");

  const std::vector<FieldData>& fields = *in.fields;
  const TokenStream& priv = *in.priv;
  std::vector<TokenSlice> types;
  std::vector<TokenSlice> idents;
  types.reserve(fields.size());
  idents.reserve(fields.size());
  for (const FieldData& f : fields) {
    types.push_back(f.ty());
    idents.push_back(TokenSlice{&f.ident(), &f.ident() + 1});
  }
  const SplitGenerics& g = *in.generics;
  // A struct that declares a `B` or a `'__` of its own gets other names for these two (see IoImplInput);
  // every other struct keeps the names as written.
  const OwnNames names{{"writer", "reader"}, in.buffer_param == "B" ? std::string_view{} : in.buffer_param,
                       in.bound_lifetime == "__" ? std::string_view{} : in.bound_lifetime};

  TokenStream body;
  gen_body(IoMethod::WriteInto, fields, priv, arena, body);
  emit_template(kWriteInto, out, kCallSite, names,
                {{"impl_generics", g.impl_generics},
                 {"private", priv},
                 {"ident", *in.ident},
                 {"ty_generics", g.ty_generics},
                 {"n", in.n},
                 {"ty", types},
                 {"where_predicates", g.where_predicates},
                 {"rts_length", *in.rts_length},
                 {"field_io", body}});
  body.tokens.clear();
  gen_body(IoMethod::ReadFrom, fields, priv, arena, body);
  emit_template(kReadFrom, out, kCallSite, names,
                {{"impl_generics", g.impl_generics},
                 {"private", priv},
                 {"ident", *in.ident},
                 {"ty_generics", g.ty_generics},
                 {"n", in.n},
                 {"ty", types},
                 {"where_predicates", g.where_predicates},
                 {"field_io", body}});
  body.tokens.clear();
  gen_body(IoMethod::CreateFrom, fields, priv, arena, body);
  emit_template(kCreateFrom, out, kCallSite, names,
                {{"impl_generics", g.impl_generics},
                 {"private", priv},
                 {"ident", *in.ident},
                 {"ty_generics", g.ty_generics},
                 {"n", in.n},
                 {"ty", types},
                 {"where_predicates", g.where_predicates},
                 {"field_io", body},
                 {"field", idents}});
}

}  // namespace bk
