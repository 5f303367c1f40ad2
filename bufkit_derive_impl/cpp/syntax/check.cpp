#include "syntax/check.h"

namespace bk {

void internal_error(const char* message) { throw InternalError(message); }

}  // namespace bk
