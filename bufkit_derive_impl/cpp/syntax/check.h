// Broken invariants inside the generator. They throw, and only the exchange's entry catches them, turning
// them into a failure that the compiler reports as the derive's error.
#pragma once

#include <stdexcept>

namespace bk {

class InternalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] void internal_error(const char* message);
// The same with the place in the generator's sources after the message, `(syntax/quote.cpp:123)`: the
// folder and file name only, so that no path of the machine that built the crate reaches a user.
[[noreturn]] void internal_error_at(const char* message, const char* file, int line);

#define BK_CHECK(cond, message)                                        \
  do {                                                                 \
    if (!(cond)) ::bk::internal_error_at(message, __FILE__, __LINE__); \
  } while (0)

}  // namespace bk
