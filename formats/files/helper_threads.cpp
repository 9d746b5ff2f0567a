/*
 * Starts threads with the ending signals blocked, and spreads numbered jobs over such threads and
 * the caller's own.
 */
#include "formats/files/helper_threads.hpp"

#include <vector>

#include "formats/files/signal_cleanup.hpp"

namespace rgbconv {

bool start_helper_thread(pthread_t& thread, void* (*run)(void*), void* argument)
{
    // A new thread inherits the signal mask of its creator, so the block must be in place before
    // pthread_create; the caller's mask returns when `held` goes.
    const signals_held held;
    return ::pthread_create(&thread, nullptr, run, argument) == 0;
}

namespace {

struct side_job {
    const std::function<void(std::size_t)>* job;
    std::size_t index;
    pthread_t thread{};
    bool started = false;
};

extern "C" void* run_side_job(void* argument)
{
    const side_job& side = *static_cast<side_job*>(argument);
    (*side.job)(side.index);
    return nullptr;
}

}  // namespace

void run_side_by_side(std::size_t jobs, const std::function<void(std::size_t)>& job)
{
    if (jobs == 0)
        return;
    std::vector<side_job> sides;
    // Each thread gets a pointer to its element, so the vector must never reallocate; with 3 jobs,
    // room for 2 is set aside.
    sides.reserve(jobs - 1);
    for (std::size_t i = 1; i < jobs; ++i) {
        side_job& side = sides.emplace_back(side_job{&job, i});
        side.started = start_helper_thread(side.thread, run_side_job, &side);
    }
    job(0);
    for (side_job& side : sides) {
        if (side.started)
            ::pthread_join(side.thread, nullptr);
        else
            job(side.index);
    }
}

}  // namespace rgbconv
