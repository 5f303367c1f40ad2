// The tools' standard output and error in binary mode, so that lines end in LF on Windows as on every other
// system: their output is compared byte for byte and stored as text files.
#pragma once

#include <cstdio>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace bk::tool {

inline void lf_output() {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
}

}  // namespace bk::tool
