#pragma once
// Threads beside the one that runs the conversion. Each starts with the ending signals
// blocked, so that they stay with the thread that removes the temporaries
// (signal_cleanup.hpp).

#include <pthread.h>

#include <cstddef>
#include <functional>

namespace rgbconv {

// Starts `run(argument)` in a thread of its own; false where none could be started.
bool start_helper_thread(pthread_t& thread, void* (*run)(void*), void* argument);

// Runs `job(0)` to `job(jobs - 1)` at once: job 0 in this thread, each other in a helper
// thread, or here after job 0 where its thread could not be started. Returns once all
// have ended.
void run_side_by_side(std::size_t jobs, const std::function<void(std::size_t)>& job);

}  // namespace rgbconv
