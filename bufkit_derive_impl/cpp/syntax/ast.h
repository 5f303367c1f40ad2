// The derive input as the parser yields it. Every piece is a slice of the input's own tokens, so nothing is
// copied while parsing and every piece keeps the user's spans when it is written into the output.
#pragma once

#include <vector>

#include "syntax/token_stream.h"

namespace bk {

// `#[path args]`. When the bracket holds an invisible group (a `$m:meta`) or `unsafe( ... )`, `path` and
// `args` are read from inside it.
struct Attribute {
  TokenSlice tokens;  // `#` and the bracket group
  const Token* pound = nullptr;
  const Token* bracket = nullptr;  // the `[...]` Group entry
  TokenSlice path;                 // the path at the start of the brackets, e.g. `shader`, `doc`, `a::b`
  // What follows the path inside the brackets: empty, one delimited group (`(...)`, `[...]`, `{...}`),
  // or `= value` tokens.
  TokenSlice args;
};

// The kinds of type the language has. `Group` is an invisible group holding a whole type (a `$t:ty` of a
// macro); `shape_inner` then tells what it holds.
enum class TypeShape {
  Path,
  QualifiedPath,
  Reference,
  RawPointer,
  Array,
  Slice,
  Tuple,
  Paren,
  Never,
  Infer,
  FnPtr,
  TraitObject,
  ImplTrait,
  Macro,
  Group,
  UnsafeBinder  // `unsafe<'a> T` (nightly)
};

struct Type {
  TokenSlice tokens;
  TypeShape shape = TypeShape::Path;
  // Through any invisible groups: the shape of the type they hold.
  TypeShape shape_inner = TypeShape::Path;
  // For a path or qualified path type (seen through invisible groups): the identifier of its last segment.
  const Token* last_segment = nullptr;
  // A trait object or `impl` type with more than one bound (`dyn A + B`): must be parenthesised when put
  // after `&`, `*const`, `*mut` or `->`.
  bool needs_parens_after_prefix = false;
};

enum class GenericParamKind { Lifetime, Type, Const };

struct GenericParam {
  GenericParamKind kind = GenericParamKind::Type;
  TokenSlice tokens;             // the whole parameter as written, attributes to default
  TokenSlice attrs;              // its outer attributes
  TokenSlice name;               // `'a` (two tokens, or one invisible group), `T`, or `N` (without `const`)
  const Token* colon = nullptr;  // the `:` before the bounds or the const type, when present
  TokenSlice bounds;             // lifetime or type bounds after `:` (may be empty even with a colon: `T:`)
  TokenSlice const_type;         // the type of a const parameter
  const Token* eq = nullptr;     // the `=` before the default, when present
  TokenSlice default_value;
};

struct Generics {
  const Token* lt = nullptr;  // `<`, or null when the item has no parameter list
  const Token* gt = nullptr;  // `>`
  std::vector<GenericParam> params;
  const Token* where_token = nullptr;  // `where`, or null
  TokenSlice where_predicates;         // everything after `where` up to the body, trailing comma as written
};

struct Field {
  std::vector<Attribute> attrs;
  TokenSlice vis;                // empty for inherited visibility
  const Token* ident = nullptr;  // null for a tuple field
  const Token* colon = nullptr;
  Type ty;
  TokenSlice tokens;                    // the whole field
  const Token* unsafe_token = nullptr;  // `unsafe` before the name (nightly), or null
  const Token* eq = nullptr;            // `=` before a default value (nightly), or null
  TokenSlice default_value;
};

enum class DataKind { Struct, Enum, Union };
enum class FieldsKind { Named, Unnamed, Unit };

struct Variant {
  std::vector<Attribute> attrs;
  TokenSlice vis;  // accepted by the grammar, refused by the compiler later
  const Token* ident = nullptr;
  FieldsKind fields_kind = FieldsKind::Unit;
  const Token* body = nullptr;  // the brace or parenthesis group, when present
  std::vector<Field> fields;
  const Token* eq = nullptr;
  TokenSlice discriminant;  // the expression after `=`
  TokenSlice tokens;        // the whole variant
};

struct DeriveInput {
  std::vector<Attribute> attrs;
  TokenSlice vis;
  DataKind kind = DataKind::Struct;
  const Token* keyword = nullptr;  // `struct`, `enum` or `union`
  const Token* ident = nullptr;
  Generics generics;
  // Structs and unions: the fields (a union's are named). Enums: the variants.
  FieldsKind fields_kind = FieldsKind::Unit;
  const Token* body = nullptr;  // the brace or parenthesis group of the fields or variants, when present
  std::vector<Field> fields;
  std::vector<Variant> variants;
};

}  // namespace bk
