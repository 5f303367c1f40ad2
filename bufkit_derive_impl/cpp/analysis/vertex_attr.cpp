/*
 * Turns the `vertex` attributes of a struct and its fields into a step mode and one shader
 * location per field. parse_item reads a single item, read_vertex_attr gathers the items of one
 * attribute, and read_vertex_layout_attrs gives them their meaning in three passes: the struct's
 * items, the numbering of the fields, then the search for shared locations. The passes depend on
 * that order, since the struct's location starts the numbering and the search needs the finished
 * numbers. Faults are collected in `errors` while reading goes on.
 */
#include "analysis/vertex_attr.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "analysis/shader_attr.h"
#include "analysis/string_item.h"
#include "syntax/sorted_names.h"

namespace bk {

namespace {

constexpr std::string_view kHelper = "vertex";

// One item at the cursor, with no invisible group around it.
bool parse_item(Cursor& c, VertexAttr& out, Diagnostic& err) {
  // Both spans start at the item's name; only `location(...)` moves arg_span on to its argument,
  // so errors about the other kinds still have a place to point.
  out.item_span = out.arg_span = c.span();
  if (!c.ident()) {
    err = error_at(c.span(), "expected `location`, `instance` or `crate`");
    return false;
  }
  // Compared as written: `r#location` is not the item `location`.
  const std::string_view name = c->text();
  if (name == "instance") {
    out.kind = VertexAttr::Kind::Instance;
    c.bump();
    return true;
  }
  if (name == "crate") {
    // Its value is read, and reported when malformed, with the struct's root path.
    out.kind = VertexAttr::Kind::Crate;
    skip_item(c);
    return true;
  }
  if (name != "location") {
    err = error_at(c.span(), "unknown vertex attribute, expected `location`, `instance` or `crate`");
    return false;
  }
  out.kind = VertexAttr::Kind::Location;
  c.bump();
  if (!c.group(Delimiter::Parenthesis)) {
    err = error_at(out.item_span, "expected attribute arguments in parentheses: `location(...)`");
    return false;
  }
  Cursor arg = c.inside();
  out.arg_span = arg.span();
  if (!read_u32_literal(arg, out.location)) {
    err = error_at(arg.span(), "expected u32 literal");
    return false;
  }
  // Whatever follows the number is an error, as in `location(1 2)`. A leftover group is marked
  // through to its closing token.
  if (!arg.eof()) {
    err =
        Diagnostic{"unexpected token, expected `)`", arg.span(), arg->is_group() ? arg->group_end()->span : arg.span()};
    return false;
  }
  c.bump();
  return true;
}

bool parse_list(Cursor& input, std::vector<VertexAttr>& out, Diagnostic& err) {
  return read_item_list(input, err, [&](Cursor& c) {
    VertexAttr item;
    if (!parse_item(c, item, err)) return false;
    out.push_back(item);
    return true;
  });
}

std::string field_name(const Field& f) { return std::string(unraw(f.ident->text())); }

}  // namespace

bool is_vertex_attr(const Attribute& attr) {
  const Token* path = nullptr;
  Cursor args;
  return split_helper_attr(attr, kHelper, path, args);
}

bool read_vertex_attr(const Attribute& attr, std::vector<VertexAttr>& out, Diagnostic& err) {
  Cursor list;
  if (!helper_attr_list(attr, kHelper, list, err)) return false;
  // Items are gathered here first, so that an attribute failing at its second item leaves `out`
  // without the first.
  std::vector<VertexAttr> items;
  if (!parse_list(list, items, err)) return false;
  out.insert(out.end(), items.begin(), items.end());
  return true;
}

// `locations` gets an entry for every field even when there are faults, so the caller has to look
// at `errors` before using the result.
VertexLayoutAttrs read_vertex_layout_attrs(const DeriveInput& input, const std::vector<Field>& fields, Errors& errors) {
  VertexLayoutAttrs result;
  auto items_of = [&](const std::vector<Attribute>& attrs) {
    std::vector<VertexAttr> items;
    Diagnostic err;
    for (const Attribute& attr : attrs) {
      if (!is_vertex_attr(attr)) continue;
      // A malformed attribute is reported and dropped, while the items of the attributes around it
      // still count.
      if (!read_vertex_attr(attr, items, err)) errors.append(std::move(err));
    }
    return items;
  };

  // The struct's: the step mode and the first location. A repeated item keeps its first value.
  std::uint64_t next = 0;
  // A flag of its own is needed because `location(0)` is a valid start and looks the same as the
  // default.
  bool start_seen = false;
  for (const VertexAttr& item : items_of(input.attrs)) {
    // read_crate_path deals with this item; derive_vertex_layout calls it before this function.
    if (item.kind == VertexAttr::Kind::Crate) continue;
    if (item.kind == VertexAttr::Kind::Instance) {
      if (result.instance)
        errors.append(error_at(item.item_span, "duplicate `instance` attribute"));
      else
        result.instance = true;
    } else if (start_seen) {
      errors.append(error_at(item.arg_span, "duplicate `location(X)` attribute"));
    } else {
      start_seen = true;
      next = item.location;
    }
  }

  // Each field's location, and where an error about it points: its own `location(N)`, else its name.
  std::vector<SpanId> at(fields.size(), kCallSite);
  // Marks the fields that got a real location, so that the placeholder 0 of a field past the limit
  // is not taken for a clash with location 0.
  std::vector<std::uint8_t> numbered(fields.size(), 0);
  result.locations.assign(fields.size(), 0);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const Field& f = fields[i];
    std::optional<VertexAttr> own;
    for (const VertexAttr& item : items_of(f.attrs)) {
      if (item.kind == VertexAttr::Kind::Instance) {
        errors.append(error_at(item.item_span,
                               "`instance` belongs on the struct: the step mode is the whole buffer's, "
                               "`#[vertex(instance)]` above `struct`"));
      } else if (item.kind == VertexAttr::Kind::Crate) {
        errors.append(error_at(item.item_span,
                               "`crate` belongs on the struct: `#[vertex(crate = \"...\")]` above "
                               "`struct`"));
      } else if (own) {
        errors.append(error_at(item.arg_span, "duplicate `location(X)` attribute"));
      } else {
        own = item;
      }
    }
    // A field's own location also restarts the count: with `location(2)` on the struct and
    // `location(7)` on the second of three fields, the locations are 2, 7 and 8.
    if (own) next = own->location;
    at[i] = own ? own->arg_span : f.ident->span;
    // `next` has 64 bits, so it can step past the limit without wrapping to 0. After a field at
    // 4294967295 the next one gets 4294967296 and is reported, as are those after it until a field
    // names its own location.
    if (next > 0xFFFFFFFFu) {
      errors.append(error_at(at[i], "the location after " + std::to_string(next - 1) +
                                        " is past the largest `u32`: give this field a `#[vertex(location(N))]`"));
    } else {
      result.locations[i] = static_cast<std::uint32_t>(next);
      numbered[i] = 1;
    }
    ++next;
  }

  // A location used twice: sorted once by location then field, the first field of a run owns it and each
  // later one is an error, reported in field order.
  std::vector<std::size_t> by_location;
  by_location.reserve(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (numbered[i]) by_location.push_back(i);
  sort_indices_by(by_location, result.locations);
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<std::size_t> owner(fields.size(), kNone);
  // Passing the owner along the run makes each message name the first field, not the neighbour.
  // For locations 0, 1, 0, 0 the sorted fields are 0, 2, 3, 1: field 2 gets owner 0, field 3 takes
  // 0 over from field 2, and field 1 has none.
  for (std::size_t k = 1; k < by_location.size(); ++k) {
    std::size_t field = by_location[k], before = by_location[k - 1];
    if (result.locations[field] == result.locations[before])
      owner[field] = owner[before] == kNone ? before : owner[before];
  }
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (owner[i] != kNone)
      errors.append(error_at(at[i], "location " + std::to_string(result.locations[i]) + " is taken by field `" +
                                        field_name(fields[owner[i]]) +
                                        "`: every attribute needs a location of its own"));
  return result;
}

}  // namespace bk
