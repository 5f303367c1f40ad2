// The generator's entry: one whole expansion of `#[derive(ShaderType)]`.
#pragma once

#include "syntax/arena.h"
#include "syntax/ast.h"
#include "syntax/token_stream.h"

namespace bk {

// Appends to `out` either the compile errors of the input alone or the complete expansion. `root` is the
// path of the runtime library (`::bufkit`). Token texts made here live in `arena`.
void derive_shader_type(const DeriveInput& input, TokenSlice root, Arena& arena, TokenStream& out);

// The same for `#[derive(WgslStruct)]`: the struct's WGSL name and members. The struct is checked as for
// `ShaderType` (the same errors, which the compiler shows once when both derives report them), and its
// names must be ones WGSL takes.
void derive_wgsl_struct(const DeriveInput& input, TokenSlice root, Arena& arena, TokenStream& out);

// The same for `#[derive(VertexLayout)]`: the struct's vertex attributes (formats from the field types,
// locations from its `#[vertex(...)]` attributes), its writer and its shader input struct.
void derive_vertex_layout(const DeriveInput& input, TokenSlice root, Arena& arena, TokenStream& out);

enum class DeriveKind { ShaderType, WgslStruct, VertexLayout };

// What the compiler's call does: parse `item` as a derive input, and either render the parser's error as
// a compile error or run the derive.
void expand_derive(TokenSlice item, TokenSlice root, Arena& arena, TokenStream& out,
                   DeriveKind kind = DeriveKind::ShaderType);

}  // namespace bk
