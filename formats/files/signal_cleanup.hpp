#pragma once
// The signals that end a program from a terminal or a service manager, and what the
// outputs do about them: a temporary that has a name while a conversion writes is
// removed by the signal's handler before the signal ends the program as it would have,
// and the commit holds the signals back until it is over.

#include <csignal>
#include <string>

namespace rgbconv {

inline constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Installs, once, the handler that removes the kept names, for each ending signal that
// would end the program; a signal that is ignored or handled already is left as it is.
void install_signal_handlers();

// A file's name in a folder, kept for the signal handler while this lives. A name that
// finds no free place, or is too long for one, is not kept.
class kept_for_signals {
public:
    kept_for_signals() = default;
    kept_for_signals(int folder, const std::string& name);
    kept_for_signals(kept_for_signals&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
    kept_for_signals& operator=(kept_for_signals&& other) noexcept;
    ~kept_for_signals() { forget(); }
    // The handler no longer removes the name.
    void forget();

private:
    int slot_ = -1;
};

// The ending signals wait while this lives.
class signals_held {
public:
    signals_held();
    ~signals_held();
    signals_held(const signals_held&) = delete;
    signals_held& operator=(const signals_held&) = delete;

private:
    sigset_t previous_;
};

}  // namespace rgbconv
