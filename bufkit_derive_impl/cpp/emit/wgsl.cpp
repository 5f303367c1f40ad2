#include "emit/wgsl.h"

#include <optional>
#include <string>

#include "analysis/wgsl_attr.h"

#include "emit/spans.h"
#include "syntax/lexer.h"
#include "syntax/quote.h"
#include "syntax/sorted_names.h"

namespace bk {

namespace {

// WGSL's keywords and reserved words, from the keyword summary of the WGSL rules (W3C Candidate
// Recommendation Draft of 9 August 2025), as naga 31's WGSL back end lists them. Each list is sorted by
// byte value, which the lookup relies on (and a test checks).
// Tables, laid out by hand.
// clang-format off
constexpr std::string_view kWgslKeywords[] = {
    "alias",    "break",   "case",   "const",  "const_assert", "continue", "continuing", "default", "diagnostic",
    "discard",  "else",    "enable", "false",  "fn",           "for",      "if",         "let",     "loop",
    "override", "requires", "return", "struct", "switch",      "true",     "var",        "while",
};

constexpr std::string_view kWgslReserved[] = {
    "NULL", "Self", "abstract", "active", "alignas", "alignof", "as", "asm", "asm_fragment", "async", "attribute",
    "auto", "await", "become", "cast", "catch", "class", "co_await", "co_return", "co_yield", "coherent",
    "column_major", "common", "compile", "compile_fragment", "concept", "const_cast", "consteval", "constexpr",
    "constinit", "crate", "debugger", "decltype", "delete", "demote", "demote_to_helper", "do", "dynamic_cast",
    "enum", "explicit", "export", "extends", "extern", "external", "fallthrough", "filter", "final", "finally",
    "friend", "from", "fxgroup", "get", "goto", "groupshared", "highp", "impl", "implements", "import", "inline",
    "instanceof", "interface", "layout", "lowp", "macro", "macro_rules", "match", "mediump", "meta", "mod",
    "module", "move", "mut", "mutable", "namespace", "new", "nil", "noexcept", "noinline", "nointerpolation",
    "non_coherent", "noncoherent", "noperspective", "null", "nullptr", "of", "operator", "package", "packoffset",
    "partition", "pass", "patch", "pixelfragment", "precise", "precision", "premerge", "priv", "protected", "pub",
    "public", "readonly", "ref", "regardless", "register", "reinterpret_cast", "require", "resource", "restrict",
    "self", "set", "shared", "sizeof", "smooth", "snorm", "static", "static_assert", "static_cast", "std",
    "subroutine", "super", "target", "template", "this", "thread_local", "throw", "trait", "try", "type",
    "typedef", "typeid", "typename", "typeof", "union", "unless", "unorm", "unsafe", "unsized", "use", "using",
    "varying", "virtual", "volatile", "wgsl", "where", "with", "writeonly", "yield",
};

// WGSL's predeclared types and type generators, as naga 31's WGSL back end lists the names it avoids for
// declarations (`BUILTIN_IDENTIFIERS` in its `src/keywords/wgsl.rs`). A struct may shadow them in WGSL, but a
// struct named `f32` or `vec4` would then be what every declaration that spells that type names, bufkit's
// own included. Sorted by byte value, as the lookup needs.
constexpr std::string_view kWgslPredeclaredTypes[] = {
    "array", "atomic", "bool", "f16", "f32", "i32", "mat2x2", "mat2x3", "mat2x4", "mat3x2", "mat3x3", "mat3x4",
    "mat4x2", "mat4x3", "mat4x4", "ptr", "sampler", "sampler_comparison", "texture_1d", "texture_2d",
    "texture_2d_array", "texture_3d", "texture_cube", "texture_cube_array", "texture_depth_2d",
    "texture_depth_2d_array", "texture_depth_cube", "texture_depth_cube_array", "texture_depth_multisampled_2d",
    "texture_external", "texture_multisampled_2d", "texture_storage_1d", "texture_storage_2d",
    "texture_storage_2d_array", "texture_storage_3d", "u32", "vec2", "vec3", "vec4",
};
// clang-format on

template <std::size_t N>
bool sorted_contains(const std::string_view (&list)[N], std::string_view name) {
  std::size_t lo = 0, hi = N;
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (list[mid] < name)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo < N && list[lo] == name;
}

// Whether `name` has the shape of an identifier (WGSL's are Unicode identifiers, as Rust's are).
bool identifier_shaped(std::string_view name) {
  for (std::size_t at = 0; at < name.size();) {
    std::size_t len = 0;
    const std::uint32_t cp = decode_utf8(name, at, &len);
    if (cp == kBadCodePoint || !(at == 0 ? is_ident_start(cp) : is_ident_continue(cp))) return false;
    at += len;
  }
  return !name.empty();
}

constexpr const char* kRename = "; rename it, or give it another name in WGSL with `#[wgsl(name = \"...\")]`";
constexpr const char* kChooseAnother = "; choose another name";

// The error for a name the shader cannot take, or an empty message. `what` says what the name names; `given`
// tells a name of `#[wgsl(name = "...")]` from a Rust identifier; `renames` says whether the derive reads that
// attribute.
std::string name_error(std::string_view name, const char* what, bool given, bool renames) {
  const std::string quoted = "`" + std::string(name) + "`";
  const char* fix = given ? kChooseAnother : renames ? kRename : "; rename it";
  if (given && !identifier_shaped(name)) return quoted + " is not a WGSL identifier and cannot name " + what + fix;
  switch (classify_wgsl_name(name)) {
    case WgslName::Valid: return {};
    case WgslName::Keyword: return quoted + " is a WGSL keyword and cannot name " + what + fix;
    case WgslName::Reserved: return quoted + " is a reserved word in WGSL and cannot name " + what + fix;
    case WgslName::Invalid: break;
  }
  return quoted + " is not a WGSL identifier (WGSL keeps names starting with `__` to itself) and cannot name " + what +
         fix;
}

// The WGSL name of a struct or field: the one its `#[wgsl(name = "...")]` gives, else its identifier's; checked
// that WGSL takes it. `span` is set to where an error about the name points.
std::string_view wgsl_name_of(const std::vector<Attribute>& attrs, const Token& ident, const char* what, bool renames,
                              Arena& arena, Errors& errors, SpanId& span) {
  WgslNameAttr attr;
  const bool given = renames && read_wgsl_name(attrs, attr, errors);
  const std::string_view name = given ? arena.save(attr.name) : unraw(ident.text());
  span = given ? attr.value->span : ident.span;
  std::string message = name_error(name, what, given, renames);
  if (!message.empty()) errors.append(error_at(span, std::move(message)));
  return name;
}

}  // namespace

bool wgsl_word_lists_sorted() {
  for (std::size_t i = 1; i < sizeof kWgslKeywords / sizeof kWgslKeywords[0]; ++i)
    if (!(kWgslKeywords[i - 1] < kWgslKeywords[i])) return false;
  for (std::size_t i = 1; i < sizeof kWgslReserved / sizeof kWgslReserved[0]; ++i)
    if (!(kWgslReserved[i - 1] < kWgslReserved[i])) return false;
  for (std::size_t i = 1; i < sizeof kWgslPredeclaredTypes / sizeof kWgslPredeclaredTypes[0]; ++i)
    if (!(kWgslPredeclaredTypes[i - 1] < kWgslPredeclaredTypes[i])) return false;
  return true;
}

bool is_predeclared_wgsl_type(std::string_view name) { return sorted_contains(kWgslPredeclaredTypes, name); }

WgslName classify_wgsl_name(std::string_view name) {
  // A WGSL identifier is a Unicode identifier as a Rust one is, but `_` alone is not one and a leading
  // `__` is kept for the implementation.
  if (name.empty() || name == "_" || name.substr(0, 2) == "__") return WgslName::Invalid;
  if (sorted_contains(kWgslKeywords, name)) return WgslName::Keyword;
  if (sorted_contains(kWgslReserved, name)) return WgslName::Reserved;
  return WgslName::Valid;
}

void check_wgsl_names(const DeriveContext& c, Arena& arena, Errors& errors, WgslNames& names, const char* derive) {
  const DeriveInput& input = c.input;
  // `WgslStruct` and `VertexLayout` (whose input struct is the shader's too) take WGSL names of their own.
  const bool renames = std::string_view(derive) == "WgslStruct" || std::string_view(derive) == "VertexLayout";
  SpanId span = kCallSite;
  names.struct_name = wgsl_name_of(input.attrs, c.ident(), "a WGSL struct", renames, arena, errors, span);
  if (is_predeclared_wgsl_type(names.struct_name)) {
    const bool given = span != c.ident().span;
    errors.append(
        error_at(span, "`" + std::string(names.struct_name) +
                           "` is a type that WGSL predeclares, and a struct of that name would stand for it in "
                           "every declaration that spells it" +
                           (given     ? kChooseAnother
                            : renames ? kRename
                                      : "; rename it")));
  }
  for (const GenericParam& p : input.generics.params) {
    if (p.kind == GenericParamKind::Lifetime) continue;
    errors.append(Diagnostic{"WGSL has no generics: `" + std::string(derive) +
                                 "` takes a struct without type or const parameters (lifetimes are fine); declare a "
                                 "struct with concrete types for the shader",
                             p.name.first_span(), p.name.last_span()});
    break;
  }
  names.members.clear();
  std::vector<SpanId> spans;
  for (const FieldData& r : c.records) {
    names.members.push_back(
        wgsl_name_of(r.field->attrs, r.ident(), "a member of a WGSL struct", renames, arena, errors, span));
    spans.push_back(span);
  }
  // Renames can make two members one name, which WGSL refuses: each later one is reported, in field order.
  std::vector<std::size_t> order(names.members.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  sort_indices_by(order, names.members);
  std::vector<std::uint8_t> repeated(order.size(), 0);
  for (std::size_t k = 1; k < order.size(); ++k)
    repeated[order[k]] = names.members[order[k]] == names.members[order[k - 1]];
  for (std::size_t i = 0; i < repeated.size(); ++i)
    if (repeated[i])
      errors.append(error_at(spans[i], "`" + std::string(names.members[i]) +
                                           "` already names a member of this WGSL struct; give this one another name"));
}

void generate_wgsl_impls(const DeriveContext& c, const WgslNames& names, Arena& arena, TokenStream& out) {
  // Written as a qualified path so that the call starts with a token of its own, at the field's type: a size
  // or an end that no shader takes is reported there. The member's offset is read at the struct's name, where
  // a struct that does not derive `ShaderType` is reported already.
  static const Template kMember(
      "< $private :: WgslMember > :: of :: < $ty > ( $name , $align , $size ) . at ( $offset )");
  static const Template kOffset("< Self as $private :: ShaderType > :: METADATA . offset ( $i )");
  static constexpr std::string_view kWgslParams[] = {"out", "declarations"};
  static const Template kImpls(
      "impl $impl_generics $private :: WgslStruct for $ident $ty_generics "
      "$where_clause "
      "{ "
      "const WGSL_NAME : & 'static str = $name ; "
      "const WGSL_MEMBERS : & 'static [ $private :: WgslMember ] = & [ $members ] ; "
      "} "
      // Marked as derived: its lifetime parameters appear once, in the type, and a crate denying
      // `single_use_lifetimes` would be told to elide them in code it cannot change.
      "# [ automatically_derived ] "
      "impl $impl_generics $private :: WgslType for $ident $ty_generics "
      "$where_clause "
      "{ "
      "fn write_wgsl_type ( out : & mut $private :: String ) { "
      "$private :: write_wgsl_struct_type :: < Self > ( out ) "
      "} "
      "fn add_wgsl_declarations ( declarations : & mut $private :: WgslDeclarations ) { "
      "$private :: WgslDeclarations :: add_struct :: < Self > ( declarations ) "
      "} "
      "fn wgsl_shape ( ) -> $private :: WgslShape { "
      "$private :: wgsl_struct_shape :: < Self > ( ) "
      "} "
      "}",
      {kWgslParams});

  static const Template kSome(":: core :: option :: Option :: Some ( $value )");
  static const Template kNone(":: core :: option :: Option :: None");

  // An attribute's value, or none; a runtime-sized last field has no `@size` in WGSL.
  auto attribute = [&](const std::optional<AttrValue>& v, TokenStream& term) {
    term.tokens.clear();
    if (v) {
      const Token value = u64_literal(arena, v->value, v->span);
      emit_template(kSome, term, v->span, {{"value", value}});
    } else {
      emit_template(kNone, term, kCallSite, {});
    }
  };
  // Each member at its field's type: a type without a WGSL spelling is reported there (the struct has no
  // type parameters, so its field types are checked here and need no bounds on the implementations).
  auto members = [&](TokenStream& list) {
    TokenStream align, size, offset;
    for (std::size_t i = 0; i < c.records.size(); ++i) {
      const FieldData& r = c.records[i];
      const Token name = string_literal(arena, names.members[i]);
      attribute(r.align_attr, align);
      attribute(r.size_attr, size);
      offset.tokens.clear();
      emit_template(kOffset, offset, c.ident().span, {{"private", c.priv}, {"i", usize_literal(arena, i)}});
      emit_template(
          kMember, list, r.ty().first_span(),
          {{"private", c.priv}, {"ty", r.ty()}, {"name", name}, {"align", align}, {"size", size}, {"offset", offset}});
      list.punct(',', Spacing::Alone, kCallSite);
    }
  };
  const Token name = string_literal(arena, names.struct_name);
  const SplitGenerics& g = c.generics;
  emit_template(kImpls, out, kCallSite,
                {{"impl_generics", g.impl_generics},
                 {"private", c.priv},
                 {"ident", c.ident()},
                 {"ty_generics", g.ty_generics},
                 {"ty", c.types},
                 {"where_clause", g.where_clause},
                 {"name", name},
                 Binding::written("members", members)});
}

}  // namespace bk
