#include "formats/files/signal_cleanup.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <iterator>

namespace rgbconv {

namespace {

// Names of temporaries that exist while a conversion writes, where the file system has
// no unnamed ones. A conversion has three outputs at most. Only `used` tells the
// handler that a place holds a name, and it is set last.
struct signal_slot {
    volatile std::sig_atomic_t used = 0;
    int folder = -1;
    char name[32] = {};
};
signal_slot signal_slots[4];

extern "C" void remove_named_temporaries(int signal)
{
    for (signal_slot& slot : signal_slots)
        if (slot.used)
            ::unlinkat(slot.folder, slot.name, 0);
    ::raise(signal);  // the handler was reset when it was called: the signal's own end
}

}  // namespace

void install_signal_handlers()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    for (const int signal : ending_signals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
            continue;
        struct sigaction handler {};
        handler.sa_handler = remove_named_temporaries;
        handler.sa_flags = static_cast<int>(SA_RESETHAND);
        sigemptyset(&handler.sa_mask);
        for (const int other : ending_signals)
            sigaddset(&handler.sa_mask, other);
        ::sigaction(signal, &handler, nullptr);
    }
}

kept_for_signals::kept_for_signals(int folder, const std::string& name)
{
    for (std::size_t i = 0; i < std::size(signal_slots); ++i) {
        signal_slot& slot = signal_slots[i];
        if (slot.used || name.size() >= sizeof slot.name)
            continue;
        slot.folder = folder;
        std::memcpy(slot.name, name.c_str(), name.size() + 1);
        slot.used = 1;
        slot_ = static_cast<int>(i);
        return;
    }
}

kept_for_signals& kept_for_signals::operator=(kept_for_signals&& other) noexcept
{
    if (this != &other) {
        forget();
        slot_ = other.slot_;
        other.slot_ = -1;
    }
    return *this;
}

void kept_for_signals::forget()
{
    if (slot_ >= 0)
        signal_slots[slot_].used = 0;
    slot_ = -1;
}

signals_held::signals_held()
{
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : ending_signals)
        sigaddset(&held, signal);
    ::sigprocmask(SIG_BLOCK, &held, &previous_);
}

signals_held::~signals_held()
{
    ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace rgbconv
