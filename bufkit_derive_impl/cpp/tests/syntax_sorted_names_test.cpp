#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/sorted_names.h"

namespace bk {
namespace {

// The sort is checked against the standard one on orders that break simple heaps: empty, one name,
// duplicates, already sorted, reversed, and shuffled lists of many lengths.
TEST(SortedNames, SortsLikeTheStandardSortAndFindsExactlyItsNames) {
  std::vector<std::string> pool;
  for (int i = 0; i < 300; ++i) pool.push_back("T" + std::to_string(i % 97) + (i % 3 ? "a" : ""));
  std::mt19937 rng(7);
  for (std::size_t n : {0u, 1u, 2u, 3u, 7u, 8u, 9u, 64u, 300u}) {
    for (int order = 0; order < 4; ++order) {
      std::vector<std::string_view> names(pool.begin(), pool.begin() + n);
      if (order == 1) std::sort(names.begin(), names.end());
      if (order == 2) std::sort(names.rbegin(), names.rend());
      if (order == 3) std::shuffle(names.begin(), names.end(), rng);
      std::vector<std::string_view> want = names;
      std::sort(want.begin(), want.end());
      sort_names(names);
      ASSERT_EQ(names, want) << "n = " << n << ", order " << order;
      for (const std::string& s : pool)
        EXPECT_EQ(sorted_names_contain(names, s), std::binary_search(want.begin(), want.end(), s)) << s;
      EXPECT_FALSE(sorted_names_contain(names, "")) << n;
      EXPECT_FALSE(sorted_names_contain(names, "zz")) << n;
    }
  }
}

// The index sort is checked against the standard stable sort, on keys with many and with no repeats, each
// starting from the ascending, the descending and a shuffled order of the indices: equal keys must come out
// by index whatever order they went in, since the duplicate checks report each repeat after its first.
TEST(SortedNames, SortsIndicesLikeAStableSortOfTheAscendingIndices) {
  std::mt19937 rng(11);
  for (std::size_t n : {0u, 1u, 2u, 3u, 8u, 9u, 65u, 300u}) {
    for (unsigned distinct : {1u, 3u, 1000u}) {
      std::vector<std::uint32_t> keys(n);
      for (std::uint32_t& k : keys) k = rng() % distinct;
      std::vector<std::size_t> want(n);
      for (std::size_t i = 0; i < n; ++i) want[i] = i;
      std::stable_sort(want.begin(), want.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
      for (int start = 0; start < 3; ++start) {
        std::vector<std::size_t> order(n);
        for (std::size_t i = 0; i < n; ++i) order[i] = start == 1 ? n - 1 - i : i;
        if (start == 2) std::shuffle(order.begin(), order.end(), rng);
        sort_indices_by(order, keys);
        ASSERT_EQ(order, want) << "n = " << n << ", distinct keys " << distinct << ", start " << start;
      }
    }
  }
}

}  // namespace
}  // namespace bk
