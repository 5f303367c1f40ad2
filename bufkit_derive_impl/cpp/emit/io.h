// The `WriteInto`, `ReadFrom` and `CreateFrom` implementations: each visits the fields in order, hands each
// to the same trait on its type, and skips the padding that `METADATA` records after it.
#pragma once

#include <string_view>
#include <vector>

#include "analysis/field_data.h"
#include "emit/context.h"
#include "syntax/arena.h"
#include "syntax/token_stream.h"

namespace bk {

enum class IoMethod { WriteInto, ReadFrom, CreateFrom };

// The statements of every field for `method`, in field order: the field's access statement, then the
// advance past its padding.
void gen_body(IoMethod method, const std::vector<FieldData>& fields, const TokenStream& priv, Arena& arena,
              TokenStream& out);

// The names the implementations declare themselves, which a struct's own generics may take first.
struct IoNames {
  // The name of the methods' buffer type parameter: `B`, unless the struct declares a `B` itself.
  std::string_view buffer_param = "B";
  // The lifetime that introduces each per-field bound: `__`, unless the struct declares a `'__` itself.
  std::string_view bound_lifetime = "__";
};

// Appends the three implementations, `WriteInto` first; a runtime-sized struct's `write_into` begins with
// the runtime-length statement.
void generate_io_impls(const DeriveContext& c, const IoNames& names, Arena& arena, TokenStream& out);

// The runtime-length statement of a runtime-sized struct.
void generate_rts_length(const TokenStream& priv, const FieldData& last, TokenStream& out);

}  // namespace bk
