#pragma once
// Scratch values kept from step to step, one per nesting depth. Physics callbacks may re-enter the world
// (move a controller, destroy objects, start overlaps) while an outer list is still being walked, so a
// nested user takes the next value instead of clobbering the one in use.
#include <cstddef>
#include <memory>
#include <vector>

namespace engine::detail {

template <typename T>
class ScratchPool {
public:
    /// The value for one nesting level, returned to the pool when the lease ends. Lists come cleared but
    /// keep their storage, so once every depth in use has been warmed nothing is allocated.
    class Lease {
    public:
        explicit Lease(ScratchPool& pool) : m_pool(pool), m_value(pool.acquire()) {}
        ~Lease() { m_pool.release(m_value); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        T& operator*() { return m_value; }
        T* operator->() { return &m_value; }

    private:
        ScratchPool& m_pool;
        T& m_value;
    };

private:
    T& acquire() {
        // Held by pointer: growing the pool must not move values an outer lease still holds.
        if (m_depth == m_values.size()) m_values.push_back(std::make_unique<T>());
        return *m_values[m_depth++];
    }
    void release(T& value) {
        // Emptied now, so stale handles and events do not linger until the next use.
        if constexpr (requires { value.clear(); }) value.clear();
        --m_depth;
    }

    std::vector<std::unique_ptr<T>> m_values;
    std::size_t m_depth = 0;
};

} // namespace engine::detail
