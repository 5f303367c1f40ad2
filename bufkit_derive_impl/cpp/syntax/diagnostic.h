// A user error: a message that the compiler shows from `start` to `end`.
#pragma once

#include <string>

#include "syntax/token.h"

namespace bk {

struct Diagnostic {
  std::string message;
  SpanId start = kCallSite;
  SpanId end = kCallSite;
};

inline Diagnostic error_at(SpanId span, std::string message) { return {std::move(message), span, span}; }

}  // namespace bk
