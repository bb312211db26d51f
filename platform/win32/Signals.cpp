// Termination signals noted by a handler that only sets a flag, which is async-signal-safe.
#include "platform/win32/Signals.h"

#include <SDL.h>

#include <atomic>
#include <csignal>

namespace platform {

namespace {

std::atomic<bool> g_TerminationRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

void OnTerminationSignal(int _signal)
{
    // A second signal while the first is still unanswered: the program is not listening.
    if (g_TerminationRequested.exchange(true))
    {
        std::signal(_signal, SIG_DFL);
        std::raise(_signal);
    }
}

}  // namespace

void CloseOnTerminationSignals()
{
    // SDL would otherwise turn them into its own quit event only while a window exists.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    struct sigaction action{};
    action.sa_handler = &OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool TakeTerminationRequest()
{
    return g_TerminationRequested.exchange(false);
}

bool IsTerminationRequested()
{
    return g_TerminationRequested.load();
}

}  // namespace platform
