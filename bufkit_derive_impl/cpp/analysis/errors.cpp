#include "analysis/errors.h"

#include "syntax/quote.h"

namespace bk {

void render_compile_error(const Diagnostic& d, TokenStream& out, Arena& arena) {
  // The compiler shows an error from the span of the invocation's first token to the span of its last,
  // so the path carries the start and the braces carry the end.
  out.punct(':', Spacing::Joint, d.start);
  out.punct(':', Spacing::Alone, d.start);
  out.ident("core", d.start);
  out.punct(':', Spacing::Joint, d.start);
  out.punct(':', Spacing::Alone, d.start);
  out.ident("compile_error", d.start);
  out.punct('!', Spacing::Alone, d.start);
  std::size_t brace = out.open_group(Delimiter::Brace, d.end);
  out.push(string_literal(arena, d.message, d.end));
  out.close_group(brace, d.end);
}

bool Errors::into_compile_error(TokenStream& out, Arena& arena) {
  if (messages_.empty()) return false;
  for (const Diagnostic& d : messages_) render_compile_error(d, out, arena);
  messages_.clear();
  return true;
}

}  // namespace bk
