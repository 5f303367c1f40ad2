// The `WgslStruct` derive's items: the struct's WGSL name and its members, each with its name, its
// `@align` and `@size`, and its type's WGSL spelling, which the runtime library knows for every type it
// supports. The runtime writes the declarations from these; the generator only names things and checks
// that the names are WGSL's.
#pragma once

#include <string_view>

#include "analysis/errors.h"
#include "emit/context.h"
#include "syntax/arena.h"
#include "syntax/token_stream.h"

namespace bk {

// What a name is to WGSL: one it takes, a keyword, a reserved word, or one its identifier rules refuse.
enum class WgslName { Valid, Keyword, Reserved, Invalid };

// `name` is an identifier's text without `r#`.
WgslName classify_wgsl_name(std::string_view name);

// Whether the word lists behind `classify_wgsl_name` are in the order its lookup needs.
bool wgsl_word_lists_sorted();

// Appends an error at every name the shader cannot take: the struct's, then its fields' in field order; and
// at the first type or const parameter, since WGSL has no generics (lifetimes are fine: they are not in
// the shader). `derive` names the derive in that message.
void check_wgsl_names(const DeriveContext& c, Errors& errors, const char* derive = "WgslStruct");

// Appends the `WgslStruct` and `WgslType` implementations.
void generate_wgsl_impls(const DeriveContext& c, Arena& arena, TokenStream& out);

}  // namespace bk
