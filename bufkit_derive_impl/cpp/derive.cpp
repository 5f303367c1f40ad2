// Placeholder until the driver lands: echoes nothing.
#include "derive.h"

namespace bk {

void derive_shader_type(const DeriveInput&, TokenSlice, Arena&, TokenStream&) {}

void expand_derive(TokenSlice, TokenSlice, Arena&, TokenStream&) {}

}  // namespace bk
