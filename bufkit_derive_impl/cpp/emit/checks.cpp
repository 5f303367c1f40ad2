/*
 * Writes the Rust code that checks a struct's layout while the user's crate compiles: the values
 * of align and size attributes, and the rules for uniform buffers. The attribute checks come in
 * two forms, a standalone item and a statement for use inside the implementation.
 * derive_shader_type asks GenericNames which one a field needs, and sends statements on to
 * generate_shader_type_impl. Each check fills a token template, with spans chosen so that a
 * failure shows at the user's own tokens.
 */
#include "emit/checks.h"

#include "emit/spans.h"
#include "syntax/quote.h"
#include "syntax/sorted_names.h"

namespace bk {

namespace {

// These lists hold the `let` names of the templates they are passed to, and have to follow when a
// template's locals change. Rust does not let a `let` rebind the name of a const parameter in
// scope, so such locals cannot be treated as private to the template.
constexpr std::string_view kAlignLocalNames[] = {"alignment"};
constexpr std::string_view kSizeLocalNames[] = {"size"};
constexpr std::string_view kUniformLocalNames[] = {"min_alignment", "offset", "prev_offset", "diff", "prev_size"};
const TemplateNames kAlignLocals{kAlignLocalNames};
const TemplateNames kSizeLocals{kSizeLocalNames};
const TemplateNames kUniformLocals{kUniformLocalNames};

}  // namespace

// `const _` is evaluated at compile time, which turns a failed assertion into a compile error: a
// type aligned to 16 passes with the value 16 or 32 and fails with 8. The function declares the
// struct's lifetimes again so that `ty` may name them, but not its type or const parameters; a
// field using those needs generate_align_check_statement.
void generate_align_check(TokenSlice ty, const AttrValue& align, const TokenStream& lifetime_generics,
                          const TokenStream& priv, Arena& arena, TokenStream& out) {
  static const Template t(
      "const _ : ( ) = { "
      "# [ track_caller ] # [ allow ( clippy :: extra_unused_lifetimes ) ] "
      "const fn check $lifetime_generics ( ) { "
      "let alignment = < $ty as $private :: ShaderType > :: METADATA . alignment ( ) . get ( ) ; "
      "$private :: concat_assert ! ( alignment <= $attr_value , "
      "\"shader(align) attribute value must be at least \" , alignment , \" (field's type alignment)\" ) "
      "} "
      "check ( ) ; "
      "} ;",
      kAlignLocals);
  const Token value = u64_literal(arena, align.value);
  emit_template(t, out, align.span,
                {{"lifetime_generics", lifetime_generics}, {"ty", ty}, {"private", priv}, {"attr_value", value}});
}

// Works like generate_align_check, but reads the size through `ShaderSize`, which the field's type
// must therefore implement. A type of 12 bytes accepts the value 12 or 16 and refuses 8.
void generate_size_check(TokenSlice ty, const AttrValue& size, const TokenStream& lifetime_generics,
                         const TokenStream& priv, Arena& arena, TokenStream& out) {
  static const Template t(
      "const _ : ( ) = { "
      "# [ track_caller ] # [ allow ( clippy :: extra_unused_lifetimes ) ] "
      "const fn check $lifetime_generics ( ) { "
      "let size = < $ty as $private :: ShaderSize > :: SHADER_SIZE . get ( ) ; "
      "$private :: concat_assert ! ( size <= $attr_value , "
      "\"size attribute value must be at least \" , size , \" (field's type size)\" ) "
      "} "
      "check ( ) ; "
      "} ;",
      kSizeLocals);
  const Token value = u64_literal(arena, size.value);
  emit_template(t, out, size.span,
                {{"lifetime_generics", lifetime_generics}, {"ty", ty}, {"private", priv}, {"attr_value", value}});
}

// The check is a generic `const fn` of its own, called with the field's type: a nested function cannot name
// the implementation's parameters, but its caller can, and `track_caller` puts a failure at the call, whose
// tokens carry the attribute value's span.
void generate_align_check_statement(TokenSlice ty, const AttrValue& align, const TokenStream& priv, Arena& arena,
                                    TokenStream& out) {
  // The outer braces give each `check` a scope of its own, so the statements of several fields can
  // follow one another in one body. `?Sized` lifts the bound Rust puts on type parameters by
  // default, which would refuse an unsized field type.
  static const Template t(
      "{ "
      "# [ track_caller ] "
      "const fn check < T : ? :: core :: marker :: Sized + $private :: ShaderType > ( ) { "
      "let alignment = < T as $private :: ShaderType > :: METADATA . alignment ( ) . get ( ) ; "
      "$private :: concat_assert ! ( alignment <= $attr_value , "
      "\"shader(align) attribute value must be at least \" , alignment , \" (field's type alignment)\" ) "
      "} "
      "check :: < $ty > ( ) ; "
      "}",
      kAlignLocals);
  const Token value = u64_literal(arena, align.value);
  emit_template(t, out, align.span, {{"ty", ty}, {"private", priv}, {"attr_value", value}});
}

void generate_size_check_statement(TokenSlice ty, const AttrValue& size, const TokenStream& priv, Arena& arena,
                                   TokenStream& out) {
  static const Template t(
      "{ "
      "# [ track_caller ] "
      "const fn check < T : ? :: core :: marker :: Sized + $private :: ShaderSize > ( ) { "
      "let size = < T as $private :: ShaderSize > :: SHADER_SIZE . get ( ) ; "
      "$private :: concat_assert ! ( size <= $attr_value , "
      "\"size attribute value must be at least \" , size , \" (field's type size)\" ) "
      "} "
      "check :: < $ty > ( ) ; "
      "}",
      kSizeLocals);
  const Token value = u64_literal(arena, size.value);
  emit_template(t, out, size.span, {{"ty", ty}, {"private", priv}, {"attr_value", value}});
}

// Lifetimes are left out because the standalone checks can declare them again. `Self` is put in
// because it stands for the struct with its parameters, which an item outside the implementation
// cannot name. The list has to be sorted before named_in searches it.
GenericNames::GenericNames(const Generics& g) {
  names_.reserve(g.params.size() + 1);
  names_.push_back("Self");
  for (const GenericParam& p : g.params)
    if (p.kind != GenericParamKind::Lifetime && !p.name.empty() && p.name.begin->is_ident())
      names_.push_back(unraw(p.name.begin->text()));
  sort_names(names_);
}

// Compares identifiers without resolving them, so a path segment that happens to be spelled like a
// parameter also counts and sends the check to the statement form.
bool GenericNames::named_in(TokenSlice ty) const {
  // The slice is flat, so nested groups are walked without recursion.
  for (const Token* t = ty.begin; t != ty.end; ++t)
    if (t->is_ident() && sorted_names_contain(names_, unraw(t->text()))) return true;
  return false;
}

// Appends three expressions separated by commas, with none after the last: the type's own check,
// the offset check and the check of the gap to the previous field. `i` must be a valid index, and
// `fields` must be in declaration order, since the field before is taken as the neighbour in
// memory.
void generate_uniform_check(std::size_t i, const std::vector<FieldData>& fields, const TokenStream& priv, Arena& arena,
                            TokenStream& out) {
  // The field's own checks run with the field on the path that a broken rule's message names.
  static const Template nested("$private :: check_uniform_member :: < $ty > ( $field_name )");
  // A type without a uniform minimum alignment yields `None` and is not checked. With a minimum of
  // 16, offset 32 passes and offset 20 fails.
  static const Template offset(
      "if let :: core :: option :: Option :: Some ( min_alignment ) = "
      "< $ty as $private :: ShaderType > :: METADATA . uniform_min_alignment ( ) { "
      "let offset = < Self as $private :: ShaderType > :: METADATA . offset ( $i ) ; "
      "$private :: concat_assert ! ( min_alignment . is_aligned ( offset ) , "
      "\"offset of field '\" , $field_name , \"' must be a multiple of \" , min_alignment . get ( ) , "
      "\" (current offset: \" , offset , \")\" ) "
      "}",
      kUniformLocals);
  // Here the minimum alignment is the previous field's, and its size is rounded up to it before
  // the comparison. With size 20 and alignment 16 the rounded size is 32, so offsets 0 and 24 fail
  // with a difference of 24, while 0 and 32 pass. The second `prev_size` shadows the first, so the
  // message shows the rounded value.
  static const Template gap(
      "if let :: core :: option :: Option :: Some ( min_alignment ) = "
      "< $prev_ty as $private :: ShaderType > :: METADATA . uniform_min_alignment ( ) { "
      "let prev_offset = < Self as $private :: ShaderType > :: METADATA . offset ( $i - 1 ) ; "
      "let offset = < Self as $private :: ShaderType > :: METADATA . offset ( $i ) ; "
      "let diff = offset - prev_offset ; "
      "let prev_size = < $prev_ty as $private :: ShaderSize > :: SHADER_SIZE . get ( ) ; "
      "let prev_size = min_alignment . round_up ( prev_size ) ; "
      "$private :: concat_assert ! ( diff >= prev_size , "
      "\"offset between fields '\" , $prev_field_name , \"' and '\" , $field_name , \"' must be at least \" , "
      "prev_size , \" (currently: \" , diff , \")\" ) "
      "}",
      kUniformLocals);
  static const Template first_gap("( )");

  const FieldData& f = fields[i];
  const TokenSlice ty = f.ty();
  const SpanId ident_span = f.ident().span;
  const Token index = usize_literal(arena, i);
  const Token name = string_literal(arena, f.ident().text());

  // Carries the span of the field's type, while the two checks after it carry that of the field's
  // name.
  emit_template(nested, out, ty.first_span(), {{"ty", ty}, {"private", priv}, {"field_name", name}});
  out.punct(',', Spacing::Alone, kCallSite);
  emit_template(offset, out, ident_span, {{"ty", ty}, {"private", priv}, {"i", index}, {"field_name", name}});
  out.punct(',', Spacing::Alone, kCallSite);
  // The first field has no predecessor and `$i - 1` would underflow, so a unit value keeps the
  // count at three expressions.
  if (i == 0) {
    emit_template(first_gap, out, kCallSite, {});
    return;
  }
  const FieldData& prev = fields[i - 1];
  const Token prev_name = string_literal(arena, prev.ident().text());
  emit_template(
      gap, out, ident_span,
      {{"prev_ty", prev.ty()}, {"private", priv}, {"i", index}, {"prev_field_name", prev_name}, {"field_name", name}});
}

}  // namespace bk
