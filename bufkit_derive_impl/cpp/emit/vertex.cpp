#include "emit/vertex.h"

#include "emit/spans.h"
#include "syntax/quote.h"

namespace bk {

void generate_vertex_layout_impl(const DeriveContext& c, const std::vector<std::uint32_t>& locations, bool instance,
                                 std::string_view vertex_lifetime, const WgslNames& names, Arena& arena,
                                 TokenStream& out) {
  // The methods' own names. `'__`, the borrow of the vertex, takes another name in a struct that declares a
  // `'__` itself (lifetimes are the user's to the compiler whatever their span). The output is an `impl`
  // argument, not a type parameter that a field's type (a type named like it) could name.
  static constexpr std::string_view kOwn[] = {"out", "V", "__"};
  static constexpr std::string_view kRenamable[] = {"B", "__"};
  static const TemplateNames kParams{kOwn, kRenamable};
  static const Template kImpl(
      // Marked as derived, as the other derives' implementations are: a crate's lints on written code
      // (`single_use_lifetimes` on a struct's lifetime, say) have nothing to ask of it.
      "# [ automatically_derived ] "
      "impl $impl_generics $private :: VertexLayout for $ident $ty_generics $where_clause "
      "{ "
      "const ATTRIBUTES : & 'static [ $private :: VertexAttribute ] = "
      "& $private :: vertex_attributes ( [ $formats ] , [ $( $location ),* ] ) ; "
      "const STEP_MODE : $private :: VertexStepMode = $private :: VertexStepMode :: $step ; "
      "const WGSL_NAME : & 'static :: core :: primitive :: str = $name ; "
      "const WGSL_MEMBERS : & 'static [ & 'static :: core :: primitive :: str ] = & [ $( $member ),* ] ; "
      "# [ inline ] fn write_vertex < '__ > ( & '__ self , out : & mut impl $private :: VertexOut < '__ > ) "
      "{ $writes } "
      "fn visit_attributes < V : $private :: AttributeVisitor > ( ) -> V :: Output { "
      "V :: visit :: < Self , $n > ( ) "
      "} "
      "}",
      kParams);
  // At the field's type, where a type without a vertex format is reported.
  static const Template kFormat("$private :: vertex_format :: < $ty > ( ) ,");
  static const Template kWrite(
      "$private :: write_attribute :: < $ty , _ > ( & self . $field , out , Self :: ATTRIBUTES [ $i ] . offset ) ;",
      kParams);

  const std::string_view lifetime = vertex_lifetime == "__" ? std::string_view{} : vertex_lifetime;
  std::vector<TokenStream> location_terms(locations.size());
  std::vector<TokenStream> member_names(c.records.size());
  for (std::size_t i = 0; i < locations.size(); ++i)
    location_terms[i].tokens.push_back(u32_literal(arena, locations[i]));
  for (std::size_t i = 0; i < c.records.size(); ++i)
    member_names[i].tokens.push_back(string_literal(arena, names.members[i]));

  auto formats = [&](TokenStream& list) {
    for (const FieldData& r : c.records)
      emit_template(kFormat, list, r.ty().first_span(), {{"private", c.priv}, {"ty", r.ty()}});
  };
  auto writes = [&](TokenStream& body) {
    for (std::size_t i = 0; i < c.records.size(); ++i) {
      const FieldData& r = c.records[i];
      const Token index = usize_literal(arena, i);
      emit_template(kWrite, body, r.ty().first_span(), {}, lifetime,
                    {{"private", c.priv}, {"ty", r.ty()}, {"field", r.ident()}, {"i", index}});
    }
  };
  static const Template kVertex("Vertex");
  static const Template kInstance("Instance");
  TokenStream step;
  emit_template(instance ? kInstance : kVertex, step, kCallSite, {});
  const Token name = string_literal(arena, names.struct_name);
  const SplitGenerics& g = c.generics;
  emit_template(kImpl, out, kCallSite, {}, lifetime,
                {{"impl_generics", g.impl_generics},
                 {"private", c.priv},
                 {"ident", c.ident()},
                 {"ty_generics", g.ty_generics},
                 {"where_clause", g.where_clause},
                 Binding::written("formats", formats),
                 {"location", location_terms},
                 {"step", step},
                 {"name", name},
                 {"member", member_names},
                 Binding::written("writes", writes),
                 {"n", c.n}});
}

}  // namespace bk
