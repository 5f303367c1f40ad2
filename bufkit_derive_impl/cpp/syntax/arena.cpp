#include "syntax/arena.h"

#include <cstring>

namespace bk {

Arena::~Arena() {
  for (char* block : blocks_) delete[] block;
}

std::string_view Arena::save(std::string_view s) {
  if (s.empty()) return {"", 0};
  if (s.size() > left_) {
    std::size_t size = s.size() > 2048 ? s.size() : 4096;
    // Room first: a growth that fails must not lose the new block.
    if (blocks_.size() == blocks_.capacity()) blocks_.reserve(blocks_.empty() ? 8 : 2 * blocks_.size());
    cur_ = new char[size];
    blocks_.push_back(cur_);
    left_ = size;
  }
  std::memcpy(cur_, s.data(), s.size());
  std::string_view out(cur_, s.size());
  cur_ += s.size();
  left_ -= s.size();
  return out;
}

}  // namespace bk
