#include "syntax/arena.h"

#include <cstring>

namespace bk {

std::string_view Arena::save(std::string_view s) {
  if (s.empty()) return {"", 0};
  if (s.size() > left_) {
    std::size_t size = s.size() > 2048 ? s.size() : 4096;
    blocks_.emplace_back(new char[size]);
    cur_ = blocks_.back().get();
    left_ = size;
  }
  std::memcpy(cur_, s.data(), s.size());
  std::string_view out(cur_, s.size());
  cur_ += s.size();
  left_ -= s.size();
  return out;
}

}  // namespace bk
