#include "syntax/check.h"

#include <cstring>
#include <string>

namespace bk {

void internal_error(const char* message) { throw InternalError(message); }

void internal_error_at(const char* message, const char* file, int line) {
  // Back over the file name and the folder that holds it; either separator, for Windows builds.
  const char* start = file + std::strlen(file);
  for (int separators = 0; start != file; --start) {
    if ((start[-1] == '/' || start[-1] == '\\') && ++separators == 2) break;
  }
  std::string text = message;
  text += " (";
  text += start;
  text += ':';
  text += std::to_string(line);
  text += ')';
  throw InternalError(text);
}

}  // namespace bk
