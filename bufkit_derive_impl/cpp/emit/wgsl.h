// The `WgslStruct` derive's items: the struct's WGSL name and its members, each with its name, its
// `@align` and `@size`, and its type's WGSL spelling, which the runtime library knows for every type it
// supports. The runtime writes the declarations from these; the generator only names things and checks
// that the names are WGSL's.
#pragma once

#include <string_view>
#include <vector>

#include "analysis/errors.h"
#include "emit/context.h"
#include "syntax/arena.h"
#include "syntax/token_stream.h"

namespace bk {

// What a name is to WGSL: one it takes, a keyword, a reserved word, or one its identifier rules refuse.
enum class WgslName { Valid, Keyword, Reserved, Invalid };

// `name` is an identifier's text without `r#`.
WgslName classify_wgsl_name(std::string_view name);

// Whether `name` is a type or type generator that WGSL predeclares (`f32`, `vec4`, `array`): a name a struct
// may not take, though a member may.
bool is_predeclared_wgsl_type(std::string_view name);

// Whether the word lists behind `classify_wgsl_name` are in the order its lookup needs.
bool wgsl_word_lists_sorted();

// The struct's and its members' names in WGSL: their `#[wgsl(name = "...")]`, or their Rust identifiers.
struct WgslNames {
  std::string_view struct_name;
  std::vector<std::string_view> members;  // in field order
};

// Reads the WGSL names into `names` (texts in `arena`) and appends an error at every name the shader cannot
// take (at its `#[wgsl(name = "...")]` string when it has one): the struct's, then its fields' in field
// order, then every member whose name an earlier member has; and at the first type or const parameter, since
// WGSL has no generics (lifetimes are fine: they are not in the shader). `derive` names the derive in that
// message.
void check_wgsl_names(const DeriveContext& c, Arena& arena, Errors& errors, WgslNames& names,
                      const char* derive = "WgslStruct");

// Appends the `WgslStruct` and `WgslType` implementations, under the names `check_wgsl_names` read.
void generate_wgsl_impls(const DeriveContext& c, const WgslNames& names, Arena& arena, TokenStream& out);

}  // namespace bk
