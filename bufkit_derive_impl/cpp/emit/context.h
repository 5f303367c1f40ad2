// The values of one derive that several emitters read. The driver builds them once per derive, after the
// struct passed every check, and every emitter of either derive takes them by reference.
#pragma once

#include <vector>

#include "analysis/field_data.h"
#include "emit/checks.h"
#include "syntax/ast.h"
#include "syntax/generics.h"
#include "syntax/token_stream.h"

namespace bk {

struct DeriveContext {
  explicit DeriveContext(const DeriveInput& in) : input(in), generic_names(in.generics) {}
  DeriveContext(const DeriveContext&) = delete;
  DeriveContext& operator=(const DeriveContext&) = delete;

  const DeriveInput& input;  // outlives the context
  const Token& ident() const { return *input.ident; }

  TokenStream priv;                // `$root :: private`
  std::vector<FieldData> records;  // one per field, in field order; at least one
  bool has_rts = false;            // the last field carries `size(runtime)`
  Token n;                         // the field count, `usize`-suffixed

  SplitGenerics generics;         // the struct's own, split for an implementation
  TokenStream lifetime_generics;  // the implementation-side list of its lifetime parameters alone
  GenericNames generic_names;     // which field types name its type or const parameters

  std::vector<TokenSlice> types;  // every field's type, in field order
  std::vector<TokenSlice> types_but_last;
  std::vector<TokenSlice> idents;  // every field's identifier, one token each

  const FieldData& last() const { return records.back(); }
};

}  // namespace bk
