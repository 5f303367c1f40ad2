// The user errors of one expansion, collected in the order they are found and rendered together.
#pragma once

#include <vector>

#include "syntax/arena.h"
#include "syntax/diagnostic.h"
#include "syntax/token_stream.h"

namespace bk {

class Errors {
 public:
  void append(Diagnostic d) { messages_.push_back(std::move(d)); }
  bool empty() const { return messages_.empty(); }
  const std::vector<Diagnostic>& messages() const { return messages_; }

  // Writes one `:: core :: compile_error ! { "message" }` per message, in append order, and empties the
  // accumulator. Returns false, writing nothing, when no error was appended.
  bool into_compile_error(TokenStream& out, Arena& arena);

 private:
  std::vector<Diagnostic> messages_;
};

// The compile-error tokens of one message: the path and `!` carry its start span, the braces and the
// string its end span.
void render_compile_error(const Diagnostic& d, TokenStream& out, Arena& arena);

}  // namespace bk
