#include "analysis/record_builder.h"

#include "analysis/shader_attr.h"

namespace bk {

FieldData build_field_data(std::size_t index, const Field& field, Errors& errors, bool& has_rts,
                           std::size_t last_field_index) {
  FieldData record;
  record.field = &field;
  ShaderAttrList list;
  Diagnostic err;
  for (const Attribute& attr : field.attrs) {
    if (!is_shader_attr(attr)) continue;
    if (!read_shader_attr(attr, list, err)) {
      errors.append(std::move(err));
      continue;
    }
    for (const ShaderAttr& item : list.items) {
      const SpanId at = item.arg_span;
      if (item.kind == ShaderAttr::Kind::Align) {
        // The first value stays, so that later checks still see the one the user wrote first.
        if (record.align_attr) {
          errors.append(error_at(at, "duplicate `align(X)` attribute"));
        } else {
          record.align_attr = AttrValue{item.align.value, at};
        }
        continue;
      }
      // Only the last field can have set `has_rts`, so here it means this field already took `runtime`.
      if (record.size_attr || has_rts) {
        errors.append(error_at(at, "duplicate `size(X)` attribute"));
      } else if (item.size.kind == SizeAttr::Kind::Static) {
        record.size_attr = AttrValue{item.size.static_size.value, at};
      } else if (index == last_field_index) {
        has_rts = true;
      } else {
        errors.append(error_at(at, "only the last field can be `size(runtime)`"));
      }
    }
  }
  return record;
}

}  // namespace bk
