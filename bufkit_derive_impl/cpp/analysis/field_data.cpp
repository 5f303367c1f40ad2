#include "analysis/field_data.h"

#include "syntax/quote.h"

namespace bk {

namespace {

// A term that reads the field type's layout lies over that type: a layout the type cannot have is a
// compile error there (the runtime library reports it to the reader), and so is an overflow in the sum.
void emit_over_type(const Template& t, TokenSlice ty, TokenStream& out, std::initializer_list<Binding> bindings) {
  const std::size_t first = out.size();
  t.emit(out, ty.last_span(), bindings);
  out.tokens[first].span = ty.first_span();
}

}  // namespace

void FieldData::alignment(const TokenStream& priv, Arena& arena, TokenStream& out) const {
  if (align_attr) {
    static const Template kAttr("$private :: AlignmentValue :: new ( $align_value )");
    Token value = u64_literal(arena, align_attr->value);
    kAttr.emit(out, kCallSite, {{"private", priv}, {"align_value", value}});
  } else {
    static const Template kType("< $ty as $private :: ShaderType > :: METADATA . alignment ( )");
    emit_over_type(kType, ty(), out, {{"ty", ty()}, {"private", priv}});
  }
}

void FieldData::size(const TokenStream& priv, Arena& arena, TokenStream& out) const {
  if (size_attr) {
    out.push(u64_literal(arena, size_attr->value));
  } else {
    static const Template kType("< $ty as $private :: ShaderSize > :: SHADER_SIZE . get ( )");
    kType.emit(out, kCallSite, {{"ty", ty()}, {"private", priv}});
  }
}

void FieldData::min_size(const TokenStream& priv, Arena& arena, TokenStream& out) const {
  if (size_attr) {
    out.push(u64_literal(arena, size_attr->value));
  } else {
    static const Template kType("< $ty as $private :: ShaderType > :: METADATA . min_size ( ) . get ( )");
    emit_over_type(kType, ty(), out, {{"ty", ty()}, {"private", priv}});
  }
}

bool FieldData::extra_padding(const TokenStream& priv, Arena& arena, TokenStream& out) const {
  if (!size_attr) return false;
  static const Template kPadding(
      "$size_value . saturating_sub ( < $ty as $private :: ShaderSize > :: SHADER_SIZE . get ( ) )");
  Token value = u64_literal(arena, size_attr->value);
  kPadding.emit(out, kCallSite, {{"size_value", value}, {"ty", ty()}, {"private", priv}});
  return true;
}

}  // namespace bk
