#pragma once
// The "far likelier" check of a raw input's bytes (likelier_size_warning), run beside
// the conversion's bands instead of before them: its few hundred small reads took a
// few per cent of a 4096 x 4096 conversion while the bands waited for them. (It now
// begins with a glance of nine reads, likelier_screen.hpp, which leaves them out for
// nearly every input.) Its warning is put where it would have stood had it run first,
// and nothing of the conversion depends on it.

#include <pthread.h>

#include <memory>
#include <string>
#include <vector>

#include "formats/codec.hpp"

namespace rgbconv {

class likelier_check {
public:
    likelier_check();
    likelier_check(const likelier_check&) = delete;
    likelier_check& operator=(const likelier_check&) = delete;
    ~likelier_check();  // waits for a check still running; its warning is dropped

    // Starts the check of `in`'s files, which must stay open until it is joined. Its
    // warning will go where `warnings` ends now. Where no thread can be started, the
    // check runs here and now.
    void start(const image_input& in, const image_geometry& g, const std::vector<std::string>& warnings);

    // Waits for the check, if one was started, and puts its warning in its place.
    void join_into(std::vector<std::string>& warnings);

    struct job;

private:
    void wait();

    std::unique_ptr<job> job_;
    pthread_t thread_{};
    bool running_ = false;
};

}  // namespace rgbconv
