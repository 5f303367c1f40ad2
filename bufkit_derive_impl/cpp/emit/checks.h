// Compile-time layout assertions: the align and size check items for attribute values, and the uniform
// check element that the `ShaderType` implementation runs for each field.
#pragma once

#include <cstddef>
#include <vector>

#include "analysis/field_data.h"
#include "syntax/arena.h"
#include "syntax/ast.h"
#include "syntax/token_stream.h"

namespace bk {

// The standalone item checking that `align(N)` is at least the alignment of the field's type `ty`. Every
// token of the item carries the attribute value's span.
void generate_align_check(TokenSlice ty, const AttrValue& align, const TokenStream& lifetime_generics,
                          const TokenStream& priv, Arena& arena, TokenStream& out);

// The standalone item checking that `size(N)` is at least the size of the field's type `ty`.
void generate_size_check(TokenSlice ty, const AttrValue& size, const TokenStream& lifetime_generics,
                         const TokenStream& priv, Arena& arena, TokenStream& out);

// A standalone item can name only the struct's lifetimes. For a field whose type names one of the struct's
// type or const parameters the same check is instead a statement that `METADATA` runs where the generics
// are in scope, so that it is evaluated for each use of the struct with its concrete arguments. Its
// tokens carry the attribute value's span as well.
void generate_align_check_statement(TokenSlice ty, const AttrValue& align, const TokenStream& priv, Arena& arena,
                                    TokenStream& out);
void generate_size_check_statement(TokenSlice ty, const AttrValue& size, const TokenStream& priv, Arena& arena,
                                   TokenStream& out);

// Tells which field types name a type or const parameter of the struct (or `Self`), which a standalone
// item outside the implementations cannot name.
class GenericNames {
 public:
  explicit GenericNames(const Generics& g);
  bool named_in(TokenSlice ty) const;

 private:
  std::vector<std::string_view> names_;  // sorted
};

// The uniform check element of field `i`: its nested check, offset check and gap check, separated by
// commas (no comma after the gap check).
void generate_uniform_check(std::size_t i, const std::vector<FieldData>& fields, const TokenStream& priv, Arena& arena,
                            TokenStream& out);

}  // namespace bk
