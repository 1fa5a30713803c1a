#pragma once
// Timed routines as C++20 coroutines:
//   engine::Routine Door::openSlowly() { while (...) { step(); co_await engine::WaitFrame{}; } }
//   startRoutine(openSlowly());
#include <exception>
#include <utility>

// The web toolchain's libc++ still keeps the coroutine library in std::experimental.
#if __has_include(<coroutine>)
#include <coroutine>
namespace engine::coro {
using std::coroutine_handle;
using std::suspend_always;
} // namespace engine::coro
#else
#include <experimental/coroutine>
namespace engine::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
} // namespace engine::coro
#endif

namespace engine {

/// What a suspended routine waits for.
enum class WaitKind { None, Frame, Seconds, FixedStep };

/// A timed routine. Made by calling a coroutine function; run by Behaviour::startRoutine, which runs it
/// at once up to its first wait. Move-only; owns its coroutine frame until the scheduler takes it.
class Routine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        float seconds = 0.0f;
        Routine get_return_object() {
            return Routine(coro::coroutine_handle<promise_type>::from_promise(*this));
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : m_handle(h) {}
    Routine(Routine&& o) noexcept : m_handle(std::exchange(o.m_handle, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            m_handle = std::exchange(o.m_handle, {});
        }
        return *this;
    }
    ~Routine() { reset(); }

    /// Gives up ownership of the coroutine frame (to the scheduler).
    Handle release() { return std::exchange(m_handle, {}); }
    bool valid() const { return static_cast<bool>(m_handle); }

private:
    void reset() {
        if (m_handle) m_handle.destroy();
        m_handle = {};
    }
    Handle m_handle;
};

namespace detail {
template <WaitKind K>
struct WaitAwaiter {
    float seconds = 0.0f;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = K;
        h.promise().seconds = seconds;
    }
    void await_resume() const noexcept {}
};
} // namespace detail

/// Resumes in the next frame, after every update.
struct WaitFrame : detail::WaitAwaiter<WaitKind::Frame> {};
/// Resumes after this many seconds of frame time (at least one frame later), after every update.
struct WaitSeconds : detail::WaitAwaiter<WaitKind::Seconds> {
    explicit WaitSeconds(float s) { seconds = s; }
};
/// Resumes after the next physics step and its callbacks.
struct WaitFixedStep : detail::WaitAwaiter<WaitKind::FixedStep> {};

} // namespace engine
