// Token text as written down everywhere in this project: tokens separated by single spaces, a joint
// punctuation character written against the token after it (`::`, `->`, `>>`, `'a`), groups as their
// delimiters around their contents (`( )` when empty), invisible groups as their contents alone, literals as
// their source text.
#pragma once

#include <string>

#include "syntax/token_stream.h"

namespace bk {

std::string to_canonical(TokenSlice tokens);
inline std::string to_canonical(const TokenStream& s) { return to_canonical(s.slice()); }

}  // namespace bk
