// Turns one struct field into its record, applying the items of its `shader` attributes.
#pragma once

#include <cstddef>

#include "analysis/errors.h"
#include "analysis/field_data.h"
#include "syntax/ast.h"

namespace bk {

// Always yields a record; every problem goes into `errors`, in attribute and item order. Sets `has_rts`
// when the field at `last_field_index` takes `size(runtime)`. `field` must outlive the record.
FieldData build_field_data(std::size_t index, const Field& field, Errors& errors, bool& has_rts,
                           std::size_t last_field_index);

}  // namespace bk
