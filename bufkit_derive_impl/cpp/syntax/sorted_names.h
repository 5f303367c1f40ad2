// Identifier texts sorted once and then looked up by halving, for the checks that ask again and again
// whether a struct declares a name. Written here rather than taken from <algorithm>: that header alone is
// a noticeable share of the crate's C++ build.
#pragma once

#include <string_view>
#include <vector>

namespace bk {

// Sorts `names` in place (a heap sort: n log n whatever the input).
void sort_names(std::vector<std::string_view>& names);

// Whether `names`, sorted by `sort_names`, holds `name`.
bool sorted_names_contain(const std::vector<std::string_view>& names, std::string_view name);

}  // namespace bk
