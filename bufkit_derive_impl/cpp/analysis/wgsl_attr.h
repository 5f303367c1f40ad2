// The WGSL name of a struct or field that keeps another name in Rust: `#[wgsl(name = "target_")]`, so that a
// field called `target`, a word WGSL reserves, stays `target` on the host.
#pragma once

#include <string>
#include <vector>

#include "analysis/errors.h"
#include "syntax/ast.h"

namespace bk {

struct WgslNameAttr {
  const Token* value = nullptr;  // the string literal, where errors about the name point
  std::string name;
};

// Reads the `#[wgsl(...)]` attributes among `attrs`, whose one item is `name = "..."`. Returns true with `out`
// set when they give a name; a malformed attribute, an unknown item or a second name goes into `errors` at its
// token.
bool read_wgsl_name(const std::vector<Attribute>& attrs, WgslNameAttr& out, Errors& errors);

}  // namespace bk
