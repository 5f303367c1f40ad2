/*
 * Sorts string views in place and then finds names among them by binary search, which gives right
 * answers only on a vector already in that order.
 */
#include "syntax/sorted_names.h"

#include <cstddef>

namespace bk {

namespace {

// Moves the name at `i` down the max-heap `v[0 .. n)` until both children are smaller.
void sift_down(std::vector<std::string_view>& v, std::size_t i, std::size_t n) {
  for (;;) {
    std::size_t largest = i;
    std::size_t left = 2 * i + 1;
    std::size_t right = left + 1;
    if (left < n && v[largest] < v[left]) largest = left;
    if (right < n && v[largest] < v[right]) largest = right;
    if (largest == i) return;
    std::string_view t = v[i];
    v[i] = v[largest];
    v[largest] = t;
    i = largest;
  }
}

}  // namespace

void sort_names(std::vector<std::string_view>& names) {
  std::size_t n = names.size();
  // Entries from n / 2 on have no children, so with n = 5 the heap is built from i = 1, then 0.
  for (std::size_t i = n / 2; i-- > 0;) sift_down(names, i, n);
  for (std::size_t end = n; end > 1; --end) {
    std::string_view t = names[0];
    names[0] = names[end - 1];
    names[end - 1] = t;
    sift_down(names, 0, end - 1);
  }
}

bool sorted_names_contain(const std::vector<std::string_view>& names, std::string_view name) {
  std::size_t lo = 0, hi = names.size();
  while (lo < hi) {
    std::size_t mid = lo + (hi - lo) / 2;
    if (names[mid] < name)
      lo = mid + 1;
    else
      hi = mid;
  }
  // `lo` is the first name not less than `name`, or size() if there is none, so the bound is
  // tested first.
  return lo < names.size() && names[lo] == name;
}

}  // namespace bk
