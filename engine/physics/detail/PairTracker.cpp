/*
 * Works out which packed pairs are new and which are gone by comparing the stored sorted list with
 * the one given to update(). Removing an id keeps the lists sorted, so the next comparison still
 * holds.
 */
#include "engine/physics/detail/PairTracker.h"

#include <algorithm>
#include <iterator>

namespace engine::detail {

void PairTracker::update(std::vector<std::uint64_t>& touching) {
    std::sort(touching.begin(), touching.end());
    touching.erase(std::unique(touching.begin(), touching.end()), touching.end());
    m_entered.clear();
    m_left.clear();
    std::set_difference(touching.begin(), touching.end(), m_current.begin(), m_current.end(),
                        std::back_inserter(m_entered));
    std::set_difference(m_current.begin(), m_current.end(), touching.begin(), touching.end(),
                        std::back_inserter(m_left));
    // With {5, 7} stored and {9, 7, 9} passed, entered is {9} and left is {5}. The caller's vector
    // takes the old set, so clear it before refilling.
    m_current.swap(touching);
}

void PairTracker::forget(std::uint32_t id) {
    auto involves = [id](std::uint64_t k) { return low(k) == id || high(k) == id; };
    m_current.erase(std::remove_if(m_current.begin(), m_current.end(), involves), m_current.end());
    m_entered.erase(std::remove_if(m_entered.begin(), m_entered.end(), involves), m_entered.end());
    m_left.erase(std::remove_if(m_left.begin(), m_left.end(), involves), m_left.end());
}

void PairTracker::clear() {
    m_current.clear();
    m_entered.clear();
    m_left.clear();
}

} // namespace engine::detail
