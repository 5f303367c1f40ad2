// The calls of our derives in a Rust source file, found as the compiler finds them, with the tokens each
// call is handed. Shared by `bufkit-expand` and the golden tests, so that every written-out expansion is
// made the same way.
#pragma once

#include <vector>

#include "derive.h"
#include "syntax/token_stream.h"

namespace bk {
namespace tool {

// One call of `ShaderType` or `WgslStruct` on one item.
struct DeriveCall {
  DeriveKind kind = DeriveKind::ShaderType;
  const Token* name = nullptr;       // the item's name
  const Token* call_site = nullptr;  // the first token of the path naming the derive: the call's span
  TokenStream input;                 // what the derive is handed
};

// The derive's own name, as the tool prints it.
const char* derive_name(DeriveKind kind);

// Every call of our derives on a struct, enum or union carrying `#[derive(...)]`, at any depth (modules,
// function bodies, impl blocks, macro bodies alike: the file is scanned as token trees, not parsed as items).
// Items come in source order; an item's calls in the order the compiler makes them: derive attributes top
// to bottom, paths left to right, a path named twice called twice. Each call is handed the item without its
// own derive attribute and the derive attributes above it (those are expanded first); the ones below stay.
// A derive is ours when the last segment of its path is `ShaderType` or `WgslStruct`, however qualified.
std::vector<DeriveCall> find_derive_calls(const TokenStream& file);

}  // namespace tool
}  // namespace bk
