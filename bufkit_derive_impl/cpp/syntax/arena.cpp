#include "syntax/arena.h"

#include <cstring>

namespace bk {

namespace {
// Texts are short (number literals, field names, messages): a block holds many of them, and is allocated
// rarely.
constexpr std::size_t kBlockBytes = 4096;
// A text longer than half a block gets a block of its own size; a shorter one that does not fit starts a
// fresh block, and the one it leaves then has less than half of its room unused.
constexpr std::size_t kOwnBlockAbove = kBlockBytes / 2;
// Blocks an expansion usually needs: their list grows without copies until then.
constexpr std::size_t kFirstBlockSlots = 8;
}  // namespace

Arena::~Arena() {
  for (char* block : blocks_) delete[] block;
}

std::string_view Arena::save(std::string_view s) {
  if (s.empty()) return {"", 0};
  if (s.size() > left_) {
    std::size_t size = s.size() > kOwnBlockAbove ? s.size() : kBlockBytes;
    // Room first: a growth that fails must not lose the new block.
    if (blocks_.size() == blocks_.capacity()) blocks_.reserve(blocks_.empty() ? kFirstBlockSlots : 2 * blocks_.size());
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
