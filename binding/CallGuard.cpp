#include "binding/CallGuard.h"

#include <algorithm>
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
    if (g_Pending.empty() || InCall(_object))
        return;
    // A deleter may let other objects go, which can come back here: take ours out first.
    std::vector<Pending> due;
    for (auto it = g_Pending.begin(); it != g_Pending.end();)
    {
        if (it->object == _object)
        {
            due.push_back(*it);
            it = g_Pending.erase(it);
        }
        else
            ++it;
    }
    for (const Pending& pending : due)
        pending.destroy(pending.pointer);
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
    g_Pending.push_back({_object, _pointer, _delete, false});
}

void ReleaseAfterCalls(const void* _object, void* _pointer, void (*_release)(void*))
{
    if (!InCall(_object))
    {
        _release(_pointer);
        return;
    }
    // Every count asked for goes back.
    g_Pending.push_back({_object, _pointer, _release, true});
}

}  // namespace impl

}  // namespace tether
