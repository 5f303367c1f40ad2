// Storage for the text of tokens the generator makes (number literals, message strings). One arena lives
// for one expansion; every token view into it dies with it.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace bk {

class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena();

  // Copies `s` into the arena and returns the stable copy.
  std::string_view save(std::string_view s);

 private:
  std::vector<char*> blocks_;  // owned: released by the destructor
  char* cur_ = nullptr;
  std::size_t left_ = 0;
};

}  // namespace bk
