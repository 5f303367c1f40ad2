// Sorting without <algorithm>: identifier texts sorted once and then looked up by halving, for the checks
// that ask again and again whether a struct declares a name, and indices sorted by their items, for the
// checks that find names or locations given twice. Written here rather than taken from <algorithm>: that
// header and each instantiation of its sorts are a noticeable share of the crate's C++ build, and one
// heap sort here serves every caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace bk {

// Sorts `names` in place (a heap sort: n log n whatever the input).
void sort_names(std::vector<std::string_view>& names);

// Whether `names`, sorted by `sort_names`, holds `name`.
bool sorted_names_contain(const std::vector<std::string_view>& names, std::string_view name);

// Sorts `order`, indices into `keys` (each at most once), by their keys, and indices of equal keys by their
// value: the order a stable sort of the ascending indices gives, whatever order they came in.
void sort_indices_by(std::vector<std::size_t>& order, const std::vector<std::string_view>& keys);
void sort_indices_by(std::vector<std::size_t>& order, const std::vector<std::uint32_t>& keys);

}  // namespace bk
