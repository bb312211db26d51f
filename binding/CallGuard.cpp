#include "binding/CallGuard.h"

#include <algorithm>
#include <new>
#include <vector>

namespace tether {

namespace {

struct Pending
{
    const void* object;
    void* pointer;
    void (*destroy)(void*);
    bool release;                       // one count given back, not the object deleted
};

// Calls nest, so the objects in calls are a stack; it is a few entries deep. Plain statics (the
// guards are the main thread's): a thread-local one would register its destructor at its first
// use, which may be a finaliser run while memory is short, and glibc ends the program when that
// registration fails.
std::vector<const void*> g_InCall;
std::vector<Pending> g_Pending;

// Keeps a deletion for the end of the calls on its object. With no memory left to note it, the
// object stays: kept for good is safe, deleted under a call is not.
void Defer(const Pending& _pending) noexcept
{
    try
    {
        g_Pending.push_back(_pending);
    }
    catch (const std::bad_alloc&)
    {
    }
}

}  // namespace

bool InCall(const void* _identity)
{
    return std::find(g_InCall.begin(), g_InCall.end(), _identity) != g_InCall.end();
}

namespace impl {

void EnterCall(const void* _object)
{
    g_InCall.push_back(_object);
}

void LeaveCall(const void* _object) noexcept
{
    // Guards are scoped, so the last one taken is the one that goes.
    auto last = std::find(g_InCall.rbegin(), g_InCall.rend(), _object);
    if (last != g_InCall.rend())
        g_InCall.erase(std::next(last).base());
    // One deletion at a time, each taken out before it runs: a deleter may let other objects
    // go, which comes back here. Nothing is allocated: a guard often goes as a call ends for
    // want of memory.
    while (!InCall(_object))
    {
        const auto due = std::find_if(g_Pending.begin(), g_Pending.end(),
                                      [_object](const Pending& _pending) { return _pending.object == _object; });
        if (due == g_Pending.end())
            return;
        const Pending pending = *due;
        g_Pending.erase(due);
        pending.destroy(pending.pointer);
    }
}

void DeleteAfterCalls(const void* _object, void* _pointer, void (*_delete)(void*))
{
    if (!InCall(_object))
    {
        _delete(_pointer);
        return;
    }
    // Asked twice for one object, it is still deleted once.
    for (const Pending& pending : g_Pending)
        if (pending.object == _object && !pending.release)
            return;
    Defer({_object, _pointer, _delete, false});
}

void ReleaseAfterCalls(const void* _object, void* _pointer, void (*_release)(void*))
{
    if (!InCall(_object))
    {
        _release(_pointer);
        return;
    }
    // Every count asked for goes back.
    Defer({_object, _pointer, _release, true});
}

}  // namespace impl

}  // namespace tether
