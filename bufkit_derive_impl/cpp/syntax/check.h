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

#define BK_CHECK(cond, message)                 \
  do {                                          \
    if (!(cond)) ::bk::internal_error(message); \
  } while (0)

}  // namespace bk
