// One record per struct field: the field, and its accepted `align(N)` and `size(N)` values. The record is
// the one place that decides whether a layout term reads the type's metadata or the attribute's number.
#pragma once

#include <cstdint>
#include <optional>

#include "syntax/arena.h"
#include "syntax/ast.h"
#include "syntax/token_stream.h"

namespace bk {

struct AttrValue {
  std::uint32_t value = 0;
  SpanId span = kCallSite;  // the argument token inside `align(...)` or `size(...)`
};

struct FieldData {
  const Field* field = nullptr;  // points into the derive input, which outlives the records
  std::optional<AttrValue> size_attr;
  std::optional<AttrValue> align_attr;

  const Token& ident() const { return *field->ident; }
  TokenSlice ty() const { return field->ty.tokens; }

  // The four layout terms, appended to `out` (`priv` is the `$root :: private` path).
  void alignment(const TokenStream& priv, Arena& arena, TokenStream& out) const;
  void size(const TokenStream& priv, Arena& arena, TokenStream& out) const;
  void min_size(const TokenStream& priv, Arena& arena, TokenStream& out) const;
  // Appends nothing and returns false when the field has no `size(N)`.
  bool extra_padding(const TokenStream& priv, Arena& arena, TokenStream& out) const;
};

}  // namespace bk
