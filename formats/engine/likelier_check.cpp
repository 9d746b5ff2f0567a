/*
 * Runs likelier_size_warning on a helper thread, with one job object carrying the arguments over
 * and the warning back. start fills the job before the thread exists and join_into reads it only
 * after the join, so the two threads share it without a lock.
 */
#include "formats/engine/likelier_check.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "formats/files/helper_threads.hpp"
#include "formats/guess/guess_wording.hpp"

namespace rgbconv {

struct likelier_check::job {
    const std::vector<input_file>* files;  // read with pread only, as the bands are
    layout kind;
    std::string base_name;
    image_geometry geometry;
    std::size_t place;
    std::optional<std::string> warning;

    void run() { warning = likelier_size_warning(*files, kind, base_name, geometry); }
};

namespace {

extern "C" void* run_likelier_check(void* argument)
{
    static_cast<likelier_check::job*>(argument)->run();
    return nullptr;
}

}  // namespace

likelier_check::likelier_check() = default;

likelier_check::~likelier_check()
{
    wait();
}

void likelier_check::start(const image_input& in, const image_geometry& g, const std::vector<std::string>& warnings)
{
    wait();
    // The job points at in.files and holds no copy, so that vector must outlive the check.
    job_ = std::make_unique<job>(job{&in.files, in.kind, in.base_name, g, warnings.size(), std::nullopt});
    running_ = start_helper_thread(thread_, run_likelier_check, job_.get());
    if (!running_)
        job_->run();
}

void likelier_check::wait()
{
    if (running_)
        ::pthread_join(thread_, nullptr);
    running_ = false;
}

void likelier_check::join_into(std::vector<std::string>& warnings)
{
    wait();
    if (!job_)
        return;
    if (job_->warning) {
        // The list may have shrunk since the place was noted: place 3 in a list of 2 inserts at
        // the end.
        const std::size_t place = std::min(job_->place, warnings.size());
        warnings.insert(warnings.begin() + static_cast<std::ptrdiff_t>(place), std::move(*job_->warning));
    }
    job_.reset();
}

}  // namespace rgbconv
