/*
 * Sorts vectors in place with a heap sort that sees its entries only as an untyped pointer and
 * positions, and finds names by binary search. Each sort passes a compare and a swap function that
 * cast that pointer back, so both must expect the type it really points to. The index sorts move
 * only `order`; the keys are read through it and stay where they are.
 */
#include "syntax/sorted_names.h"

namespace bk {

namespace {

// A heap sort of `n` entries that the caller compares and swaps by position: one copy of the algorithm for
// every kind of entry, without a template instantiated per caller.
struct HeapSort {
  bool (*less)(void* entries, std::size_t i, std::size_t j);
  void (*swap)(void* entries, std::size_t i, std::size_t j);
  void* entries;

  // Moves the entry at `i` down the max-heap `[0, n)` until both children are smaller.
  void sift_down(std::size_t i, std::size_t n) const {
    for (;;) {
      std::size_t largest = i;
      std::size_t left = 2 * i + 1;
      std::size_t right = left + 1;
      if (left < n && less(entries, largest, left)) largest = left;
      // Compared with the larger of parent and left child, so the entry swapped up is not less
      // than either of the other two.
      if (right < n && less(entries, largest, right)) largest = right;
      if (largest == i) return;
      swap(entries, i, largest);
      i = largest;
    }
  }

  void sort(std::size_t n) const {
    // Positions from n / 2 on have no children, so building the heap starts at the last parent:
    // position 1 for n = 5.
    for (std::size_t i = n / 2; i-- > 0;) sift_down(i, n);
    for (std::size_t end = n; end > 1; --end) {
      // The heap's largest entry goes to its final place, and the heap shrinks by one before it is
      // repaired.
      swap(entries, 0, end - 1);
      sift_down(0, end - 1);
    }
  }
};

template <typename T>
void swap_at(void* entries, std::size_t i, std::size_t j) {
  std::vector<T>& v = *static_cast<std::vector<T>*>(entries);
  T t = v[i];
  v[i] = v[j];
  v[j] = t;
}

bool name_less(void* entries, std::size_t i, std::size_t j) {
  const std::vector<std::string_view>& v = *static_cast<const std::vector<std::string_view>*>(entries);
  return v[i] < v[j];
}

template <typename Key>
struct IndexOrder {
  std::vector<std::size_t>* order;
  const std::vector<Key>* keys;
};

template <typename Key>
bool index_less(void* entries, std::size_t i, std::size_t j) {
  const IndexOrder<Key>& o = *static_cast<const IndexOrder<Key>*>(entries);
  // Neither index is checked, so each value in `order` must be below `keys->size()`.
  std::size_t a = (*o.order)[i], b = (*o.order)[j];
  const Key& ka = (*o.keys)[a];
  const Key& kb = (*o.keys)[b];
  if (ka < kb) return true;
  if (kb < ka) return false;
  // A heap sort is not stable, so equal keys are ordered by index: keys 7, 3, 7 give 1, 0, 2.
  return a < b;
}

template <typename Key>
void index_swap(void* entries, std::size_t i, std::size_t j) {
  swap_at<std::size_t>(static_cast<IndexOrder<Key>*>(entries)->order, i, j);
}

template <typename Key>
void sort_by_keys(std::vector<std::size_t>& order, const std::vector<Key>& keys) {
  IndexOrder<Key> o{&order, &keys};
  HeapSort{index_less<Key>, index_swap<Key>, &o}.sort(order.size());
}

}  // namespace

void sort_names(std::vector<std::string_view>& names) {
  HeapSort{name_less, swap_at<std::string_view>, &names}.sort(names.size());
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
  // `lo` is the first name not less than `name`, or the size if there is none, as in an empty
  // list.
  return lo < names.size() && names[lo] == name;
}

void sort_indices_by(std::vector<std::size_t>& order, const std::vector<std::string_view>& keys) {
  sort_by_keys(order, keys);
}

void sort_indices_by(std::vector<std::size_t>& order, const std::vector<std::uint32_t>& keys) {
  sort_by_keys(order, keys);
}

}  // namespace bk
