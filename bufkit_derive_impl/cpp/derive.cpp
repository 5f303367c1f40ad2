#include "derive.h"

#include <string>
#include <string_view>
#include <vector>

#include "analysis/crate_path.h"
#include "analysis/errors.h"
#include "analysis/field_data.h"
#include "analysis/intake.h"
#include "analysis/record_builder.h"
#include "analysis/vertex_attr.h"
#include "emit/checks.h"
#include "emit/constraints.h"
#include "emit/context.h"
#include "emit/io.h"
#include "emit/locals.h"
#include "emit/metadata.h"
#include "emit/size.h"
#include "emit/spans.h"
#include "emit/vertex.h"
#include "emit/wgsl.h"
#include "syntax/check.h"
#include "syntax/generics.h"
#include "syntax/parser.h"
#include "syntax/quote.h"
#include "syntax/sorted_names.h"

namespace bk {

namespace {

// Output room made once spares the copies of a growing buffer on a large struct. An expansion holds some 700
// to 800 tokens per field and some 1000 of the struct's own (the generator benchmark's structs: 5,800
// tokens for 6.6 fields on average); the room errs on the large side.
constexpr std::size_t kOutputTokensPerField = 800;
constexpr std::size_t kOutputTokensPerStruct = 1000;

// The identifier of a generic parameter's name: `T`, `N`, or the `a` of `'a` (also inside an invisible
// group), or empty.
std::string_view param_name(const GenericParam& p) {
  for (const Token* t = p.name.begin; t != p.name.end; ++t)
    if (t->is_ident()) return unraw(t->text());
  return {};
}

// `base` when the struct declares no such parameter, else the first of `prefix`, `prefix` + "1", ... that
// it does not declare either.
std::string_view fresh_name(const Generics& g, bool lifetime, std::string_view base, std::string_view prefix,
                            Arena& arena) {
  // The declared names, sorted once: each candidate is then one lookup, however many the struct declares.
  std::vector<std::string_view> declared;
  for (const GenericParam& p : g.params)
    if ((p.kind == GenericParamKind::Lifetime) == lifetime) declared.push_back(param_name(p));
  sort_names(declared);
  auto declares = [&](std::string_view name) { return sorted_names_contain(declared, name); };
  if (!declares(base)) return base;
  std::string name(prefix);
  for (std::size_t k = 1; declares(name); ++k) name = std::string(prefix) + std::to_string(k);
  return arena.save(name);
}

// The runtime library's fields that give the runtime-sized array its length, `ArrayLength` (written from the
// array) and `AtomicCount` (a count a shader bumps), matched by the identifier of the path's last segment:
// that identifier, or empty for any other type.
std::string_view length_field(const Type& ty) {
  if ((ty.shape_inner != TypeShape::Path && ty.shape_inner != TypeShape::QualifiedPath) || !ty.last_segment ||
      !ty.last_segment->is_ident())
    return {};
  const std::string_view name = unraw(ty.last_segment->text());
  return name == "ArrayLength" || name == "AtomicCount" ? name : std::string_view{};
}

Diagnostic error_over(TokenSlice tokens, std::string message) {
  return Diagnostic{std::move(message), tokens.first_span(), tokens.last_span()};
}

// Checks the struct and builds the values that the emitters share. Returns false after writing the
// compile errors of the input alone, when there is any.
bool build_context(TokenSlice root, Arena& arena, DeriveContext& c, TokenStream& out) {
  static const Template kPrivate("$root :: private");
  const DeriveInput& input = c.input;

  Diagnostic intake_error;
  const std::vector<Field>* fields = get_named_struct_fields(input, intake_error);
  if (!fields) {
    render_compile_error(intake_error, out, arena);
    return false;
  }
  BK_CHECK(!fields->empty(), "the intake let a struct without fields through");
  const std::size_t count = fields->size();
  const std::size_t last_field_index = count - 1;
  Errors errors;
  check_not_packed(input, errors);

  // The struct's own root path, when it gives one, in place of the shell's.
  TokenStream given_root;
  const bool own_root = read_crate_path(input.attrs, "shader", arena, given_root, errors);
  emit_template(kPrivate, c.priv, kCallSite, {{"root", own_root ? given_root.slice() : root}});

  c.records.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    c.records.push_back(build_field_data(i, (*fields)[i], errors, c.has_rts, last_field_index));

  // A struct has one field that gives its array's length; the first one needs the array.
  std::string_view length_seen;
  for (const Field& f : *fields) {
    const std::string_view length = length_field(f.ty);
    if (length.empty()) continue;
    if (!length_seen.empty()) {
      errors.append(error_over(f.ty.tokens, length == length_seen
                                                ? "only one field can use the `" + std::string(length) + "` type!"
                                                : std::string("only one field can give the runtime-sized array its "
                                                              "length: an `ArrayLength` or an `AtomicCount`")));
    } else {
      if (!c.has_rts)
        errors.append(error_over(f.ty.tokens, "`" + std::string(length) +
                                                  "` type can only be used within a struct containing a "
                                                  "runtime-sized array marked as `#[shader(size(runtime))]`!"));
      length_seen = length;
    }
  }
  if (errors.into_compile_error(out, arena)) return false;

  c.n = usize_literal(arena, count);
  c.generics = split_for_impl(input.generics);
  c.lifetime_generics = lifetime_impl_generics(input.generics);
  c.types.reserve(count);
  c.types_but_last.reserve(last_field_index);
  c.idents.reserve(count);
  for (const FieldData& r : c.records) {
    c.types.push_back(r.ty());
    c.idents.push_back(TokenSlice{&r.ident(), &r.ident() + 1});
  }
  c.types_but_last.assign(c.types.begin(), c.types.end() - 1);
  return true;
}

}  // namespace

void derive_shader_type(const DeriveInput& input, TokenSlice root, Arena& arena, TokenStream& out) {
  static const Template kSizedBound("$private :: ShaderType + $private :: ShaderSize");
  static const Template kRuntimeBound("$private :: ShaderType + $private :: RuntimeSizedArray");

  DeriveContext c(input);
  if (!build_context(root, arena, c, out)) return;
  const TokenStream& priv = c.priv;
  const std::size_t start = out.size();

  out.tokens.reserve(out.tokens.size() + kOutputTokensPerStruct + kOutputTokensPerField * c.records.size());

  TokenStream other_bound;
  emit_template(kSizedBound, other_bound, kCallSite, {{"private", priv}});
  TokenStream last_bound;
  emit_template(c.has_rts ? kRuntimeBound : kSizedBound, last_bound, kCallSite, {{"private", priv}});
  generate_field_trait_constraints(c, last_bound, other_bound, out);

  // Attribute checks: standalone items, except for fields whose types name the struct's type or const
  // parameters, whose checks `METADATA` runs (emit/checks.h).
  TokenStream generic_checks;
  for (const FieldData& r : c.records)
    if (r.align_attr) {
      if (c.generic_names.named_in(r.ty()))
        generate_align_check_statement(r.ty(), *r.align_attr, priv, arena, generic_checks);
      else
        generate_align_check(r.ty(), *r.align_attr, c.lifetime_generics, priv, arena, out);
    }
  for (const FieldData& r : c.records)
    if (r.size_attr) {
      if (c.generic_names.named_in(r.ty()))
        generate_size_check_statement(r.ty(), *r.size_attr, priv, arena, generic_checks);
      else
        generate_size_check(r.ty(), *r.size_attr, c.lifetime_generics, priv, arena, out);
    }

  generate_shader_type_impl(c, generic_checks, arena, out);

  IoNames names;
  names.buffer_param = fresh_name(input.generics, false, "B", "__B", arena);
  names.bound_lifetime = fresh_name(input.generics, true, "__", "__bound", arena);
  generate_io_impls(c, names, arena, out);

  if (c.has_rts)
    generate_calculate_size_for_impl(c, out);
  else
    generate_shader_size_impl(c, out);
  rename_locals_named_like_const_params(input.generics, start, arena, out);
}

void derive_wgsl_struct(const DeriveInput& input, TokenSlice root, Arena& arena, TokenStream& out) {
  DeriveContext c(input);
  if (!build_context(root, arena, c, out)) return;
  Errors errors;
  WgslNames names;
  check_wgsl_names(c, arena, errors, names);
  if (errors.into_compile_error(out, arena)) return;
  generate_wgsl_impls(c, names, arena, out);
}

void derive_vertex_layout(const DeriveInput& input, TokenSlice root, Arena& arena, TokenStream& out) {
  static const Template kPrivate("$root :: private");
  DeriveContext c(input);
  Diagnostic intake_error;
  const std::vector<Field>* fields = get_named_struct_fields(input, intake_error);
  if (!fields) {
    render_compile_error(intake_error, out, arena);
    return;
  }
  BK_CHECK(!fields->empty(), "the intake let a struct without fields through");
  Errors errors;
  // The struct's own root path: its `#[vertex(crate = "...")]`, else the `#[shader(crate = "...")]` that a
  // struct deriving the other derives too gives all of them.
  TokenStream given_root;
  const bool own_root = read_crate_path(input.attrs, "vertex", arena, given_root, errors) ||
                        read_crate_path(input.attrs, "shader", arena, given_root, errors);
  emit_template(kPrivate, c.priv, kCallSite, {{"root", own_root ? given_root.slice() : root}});
  // The fields' records without their `shader` attributes, which mean nothing to a vertex buffer (a struct
  // deriving `ShaderType` too has them checked there).
  c.records.reserve(fields->size());
  for (const Field& f : *fields) {
    FieldData r;
    r.field = &f;
    c.records.push_back(r);
  }
  const VertexLayoutAttrs attrs = read_vertex_layout_attrs(input, *fields, errors);
  WgslNames names;
  check_wgsl_names(c, arena, errors, names, "VertexLayout");
  if (errors.into_compile_error(out, arena)) return;
  c.n = usize_literal(arena, fields->size());
  c.generics = split_for_impl(input.generics);
  const std::string_view vertex_lifetime = fresh_name(input.generics, true, "__", "__vertex", arena);
  generate_vertex_layout_impl(c, attrs.locations, attrs.instance, vertex_lifetime, names, arena, out);
}

void expand_derive(TokenSlice item, TokenSlice root, Arena& arena, TokenStream& out, DeriveKind kind) {
  DeriveInput input;
  Diagnostic err;
  if (!parse_derive_input(Cursor(item, kCallSite), input, err)) {
    render_compile_error(err, out, arena);
    return;
  }
  BK_CHECK(!root.empty(), "the shell passed no root path");
  switch (kind) {
    case DeriveKind::WgslStruct: derive_wgsl_struct(input, root, arena, out); return;
    case DeriveKind::VertexLayout: derive_vertex_layout(input, root, arena, out); return;
    case DeriveKind::ShaderType: break;
  }
  derive_shader_type(input, root, arena, out);
}

}  // namespace bk
