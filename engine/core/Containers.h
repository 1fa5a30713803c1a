#pragma once
#include <algorithm>
#include <vector>

namespace engine {

/// Removes the first occurrence of `item` from a list of pointers, keeping the order of the rest.
template <class T>
void eraseFirst(std::vector<T*>& list, const T& item) {
    auto it = std::find(list.begin(), list.end(), &item);
    if (it != list.end()) list.erase(it);
}

} // namespace engine
