// The `VertexLayout` derive's implementation: the attributes (each field's format asked of its type, the
// locations the derive numbered, the offsets left to the runtime's `vertex_attributes`), the step mode, the
// names of the shader's input struct and the writer of one element.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "emit/context.h"
#include "emit/wgsl.h"
#include "syntax/arena.h"
#include "syntax/token_stream.h"

namespace bk {

// `locations` has one entry per field, in field order; `vertex_lifetime` names the borrow of the vertex in
// `write_vertex` (`__`, unless the struct declares a `'__`); `names` are the input struct's WGSL names.
void generate_vertex_layout_impl(const DeriveContext& c, const std::vector<std::uint32_t>& locations, bool instance,
                                 std::string_view vertex_lifetime, const WgslNames& names, Arena& arena,
                                 TokenStream& out);

}  // namespace bk
