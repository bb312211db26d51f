// Stand-in for named events over a process-shared mutex and condition variable.
#include "platform/win32/NamedEvent.h"

#include <cerrno>
#include <ctime>
#include <pthread.h>

namespace platform {

// Keeps an event as a flag in shared memory, so that processes mapping the same block can signal
// each other. Create builds the mutex and condition variable in the block and raises Ready last;
// Open succeeds only once it sees Ready. Set, Reset and Wait fetch the block through State, give
// up when it is null, and touch Signalled only while holding the mutex.
struct CNamedEvent::Shared
{
    pthread_mutex_t Lock;                       // robust: a holder that dies does not block others
    pthread_cond_t Changed;                     // on the monotonic clock
    int Signalled;
    // Written before Ready is raised and only read afterwards; 0 makes a successful wait clear
    // Signalled.
    int ManualReset;
    int Ready;                                  // set once the creator has initialised the rest
};

namespace {

// Takes the lock, repairing it when its previous holder died while holding it.
bool Lock(pthread_mutex_t* _lock)
{
    // EOWNERDEAD still hands over the lock. It must be marked consistent before it is unlocked, or
    // the mutex becomes unusable for every process.
    const int result = pthread_mutex_lock(_lock);
    if (result == EOWNERDEAD)
        return pthread_mutex_consistent(_lock) == 0;
    return result == 0;
}

}  // namespace

CNamedEvent::Shared* CNamedEvent::State() const
{
    return static_cast<Shared*>(m_Block.Data());
}

bool CNamedEvent::Create(const std::string& _name, bool _manual_reset, bool _initially_set)
{
    if (!m_Block.Create(_name, sizeof(Shared)))
        return false;
    Shared* state = State();
    pthread_mutexattr_t lock_attributes;
    pthread_mutexattr_init(&lock_attributes);
    pthread_mutexattr_setpshared(&lock_attributes, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&lock_attributes, PTHREAD_MUTEX_ROBUST);
    const bool lock_made = pthread_mutex_init(&state->Lock, &lock_attributes) == 0;
    pthread_mutexattr_destroy(&lock_attributes);

    pthread_condattr_t condition_attributes;
    pthread_condattr_init(&condition_attributes);
    pthread_condattr_setpshared(&condition_attributes, PTHREAD_PROCESS_SHARED);
    // Has to be the clock Wait takes its deadline from, because pthread_cond_timedwait compares
    // the two directly.
    pthread_condattr_setclock(&condition_attributes, CLOCK_MONOTONIC);
    const bool condition_made = pthread_cond_init(&state->Changed, &condition_attributes) == 0;
    pthread_condattr_destroy(&condition_attributes);

    if (!lock_made || !condition_made)
    {
        // Frees the name, so that a later Create can use it again.
        m_Block.Unlink();
        return false;
    }
    state->Signalled = _initially_set ? 1 : 0;
    state->ManualReset = _manual_reset ? 1 : 0;
    // Release order pairs with the acquire load in Open: whoever reads 1 also sees the finished
    // mutex, condition and flags.
    __atomic_store_n(&state->Ready, 1, __ATOMIC_RELEASE);
    return true;
}

bool CNamedEvent::Open(const std::string& _name)
{
    if (!m_Block.Open(_name, sizeof(Shared)))
        return false;
    return __atomic_load_n(&State()->Ready, __ATOMIC_ACQUIRE) == 1;
}

void CNamedEvent::Set()
{
    Shared* state = State();
    if (!state || !Lock(&state->Lock))
        return;
    state->Signalled = 1;
    // Wakes all waiters. With an auto-reset event the first to get the lock clears the flag, and
    // the others find 0 and sleep again.
    pthread_cond_broadcast(&state->Changed);
    pthread_mutex_unlock(&state->Lock);
}

void CNamedEvent::Reset()
{
    Shared* state = State();
    if (!state || !Lock(&state->Lock))
        return;
    state->Signalled = 0;
    pthread_mutex_unlock(&state->Lock);
}

DWORD CNamedEvent::Wait(DWORD _timeout_ms)
{
    Shared* state = State();
    if (!state)
        return WAIT_FAILED;
    // An absolute deadline, so repeated wake-ups do not lengthen the wait. Starting at 5.6 s with
    // 1700 ms gives 6 s and 1300000000 ns, carried over to 7.3 s.
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += _timeout_ms / 1000;
    deadline.tv_nsec += static_cast<long>(_timeout_ms % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L)
    {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    if (!Lock(&state->Lock))
        return WAIT_FAILED;
    DWORD result = WAIT_OBJECT_0;
    // Rechecked after each wake-up, which may be spurious or come after another waiter took the
    // signal.
    while (!state->Signalled)
    {
        const int waited = _timeout_ms == INFINITE
                               ? pthread_cond_wait(&state->Changed, &state->Lock)
                               : pthread_cond_timedwait(&state->Changed, &state->Lock, &deadline);
        if (waited == EOWNERDEAD)
            pthread_mutex_consistent(&state->Lock);
        else if (waited == ETIMEDOUT)
        {
            // The lock is held again here, so a signal that arrived just as time ran out still
            // counts.
            result = state->Signalled ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
            break;
        }
    }
    if (result == WAIT_OBJECT_0 && !state->ManualReset)
        state->Signalled = 0;
    pthread_mutex_unlock(&state->Lock);
    return result;
}

}  // namespace platform
