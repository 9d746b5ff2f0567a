#include "formats/engine/band_pipeline.hpp"

#include <sched.h>

#include <atomic>
#include <chrono>
#include <limits>

#include "formats/files/helper_threads.hpp"

namespace rgbconv {

namespace {

constexpr std::uint64_t none = std::numeric_limits<std::uint64_t>::max();

// What the two threads tell each other. The counts only grow; each thread waits on the
// other's until it passes a value, so a 32-bit count that wraps compares as well.
struct handoff {
    std::uint64_t bands;
    const band_step& take;
    std::atomic<std::uint32_t> filled{0};  // bands filled, or given up on
    std::atomic<std::uint32_t> taken{0};   // bands taken, or given up on
    std::atomic<std::uint64_t> fill_failed_at{none};
    std::atomic<bool> take_failed{false};
    failure taking{};
};

// A moment's rest in a spinning loop, for the processor running the other thread (the
// processor's pause instruction, not the POSIX call that waits for a signal).
inline void spin_pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Waits until `count` is no longer `value`. Most waits are short, the other thread
// finishing a band. A sleep and its wake-up take long on a virtual machine, and the
// scheduler may move the thread it wakes onto the waker's processor, where the two then
// take turns: so a waiting thread spins for up to half a millisecond first, giving its
// processor now and then to a thread that shares it, and only then sleeps.
void wait_past(const std::atomic<std::uint32_t>& count, std::uint32_t value)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(500);
    do {
        for (int i = 0; i < 64; ++i) {
            if (count.load(std::memory_order_acquire) != value)
                return;
            spin_pause();
        }
        ::sched_yield();
    } while (std::chrono::steady_clock::now() < until);
    while (count.load(std::memory_order_acquire) == value)
        count.wait(value, std::memory_order_acquire);
}

void advance(std::atomic<std::uint32_t>& count)
{
    count.fetch_add(1, std::memory_order_release);
    count.notify_one();
}

extern "C" void* take_bands(void* argument)
{
    handoff& h = *static_cast<handoff*>(argument);
    for (std::uint64_t i = 0; i < h.bands; ++i) {
        wait_past(h.filled, static_cast<std::uint32_t>(i));
        if (i >= h.fill_failed_at.load(std::memory_order_acquire))
            break;
        if (failure f = h.take(i, static_cast<int>(i % 2))) {
            h.taking = f;
            h.take_failed.store(true, std::memory_order_release);
            advance(h.taken);
            break;
        }
        advance(h.taken);
    }
    return nullptr;
}

}  // namespace

failure fill_and_take(std::uint64_t bands, const band_step& fill, const band_step& take, bool overlapped)
{
    handoff h{bands, take};
    pthread_t taker{};
    bool started = false;
    if (overlapped && bands > 1)
        started = start_helper_thread(taker, take_bands, &h);
    if (!started) {
        for (std::uint64_t i = 0; i < bands; ++i) {
            if (failure f = fill(i, 0))
                return f;
            if (failure f = take(i, 0))
                return f;
        }
        return {};
    }
    failure filling;
    for (std::uint64_t i = 0; i < bands; ++i) {
        if (i >= 2)
            wait_past(h.taken, static_cast<std::uint32_t>(i - 2));
        if (h.take_failed.load(std::memory_order_acquire))
            break;
        filling = fill(i, static_cast<int>(i % 2));
        if (filling)
            h.fill_failed_at.store(i, std::memory_order_release);
        advance(h.filled);
        if (filling)
            break;
    }
    ::pthread_join(taker, nullptr);
    return h.take_failed.load(std::memory_order_acquire) ? h.taking : filling;
}

}  // namespace rgbconv
