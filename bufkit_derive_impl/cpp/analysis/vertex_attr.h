// The grammar inside `#[vertex(...)]`, the helper attribute of `VertexLayout`: a comma-separated list of
// `location(N)` (on the struct: the first field's location; on a field: its own), `instance` (on the
// struct: one element per instance) and `crate = "..."` (on the struct: the path of bufkit, which
// crate_path.h reads), and what the attributes of one struct mean together: every field's
// shader location, each used once.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/errors.h"
#include "syntax/ast.h"
#include "syntax/diagnostic.h"

namespace bk {

struct VertexAttr {
  enum class Kind : std::uint8_t { Location, Instance, Crate };
  Kind kind = Kind::Location;
  std::uint32_t location = 0;    // for Kind::Location
  SpanId item_span = kCallSite;  // the item's name
  SpanId arg_span = kCallSite;   // the argument inside `location(...)`, else the name
};

// Whether the attribute is `#[vertex...]` (as `is_shader_attr` decides for `shader`).
bool is_vertex_attr(const Attribute& attr);

// Reads one attribute for which `is_vertex_attr` holds, appending its items to `out`, or returns false
// with its one error (appending none of them).
bool read_vertex_attr(const Attribute& attr, std::vector<VertexAttr>& out, Diagnostic& err);

// What the `#[vertex(...)]` attributes of a struct and its fields give it.
struct VertexLayoutAttrs {
  bool instance = false;
  std::vector<std::uint32_t> locations;  // one per field, in field order
};

// Reads the struct's and every field's `#[vertex(...)]` and numbers the fields' locations: from the
// struct's `location(N)` or 0, each field one after the field before unless it names its own. Every
// fault goes into `errors` at the user's token: a malformed attribute, an item where it means nothing,
// a duplicate item, a location taken by an earlier field, a location past the largest `u32`.
VertexLayoutAttrs read_vertex_layout_attrs(const DeriveInput& input, const std::vector<Field>& fields, Errors& errors);

}  // namespace bk
