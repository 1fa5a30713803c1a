#pragma once
#include <cstdint>
#include <utility>
#include <vector>

namespace engine::detail {

/// Turns the set of pairs that touch after each step into enter / stay / leave lists. Pairs are two 32-bit
/// ids packed low < high into one 64-bit key; every list comes out sorted, so event order follows ids.
class PairTracker {
public:
    static std::uint64_t key(std::uint32_t a, std::uint32_t b) {
        if (b < a) std::swap(a, b);
        return (static_cast<std::uint64_t>(a) << 32) | b;
    }
    static std::uint32_t low(std::uint64_t k) { return static_cast<std::uint32_t>(k >> 32); }
    static std::uint32_t high(std::uint64_t k) { return static_cast<std::uint32_t>(k & 0xFFFFFFFFu); }

    /// Replaces the current set with `touching` (any order, duplicates allowed; it is sorted in place).
    void update(std::vector<std::uint64_t>& touching);
    /// Forgets every pair that involves `id`, without a leave: the id is gone.
    void forget(std::uint32_t id);
    void clear();

    const std::vector<std::uint64_t>& current() const { return m_current; }
    const std::vector<std::uint64_t>& entered() const { return m_entered; }
    const std::vector<std::uint64_t>& left() const { return m_left; }

private:
    std::vector<std::uint64_t> m_current;
    std::vector<std::uint64_t> m_entered;
    std::vector<std::uint64_t> m_left;
};

} // namespace engine::detail
