// The containers that scripts reach: one entry each until the container ends, with its
// iterators' state, the tokens of its elements, the counts held on its elements, and the prune
// of the entries of containers that went with their objects. Main thread, as the host.
#pragma once

#include "binding/ElementTokens.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tether::impl {

class CustomLuaVariable;

// What the iterators of a bound container know about it: a change count, whether it ended, and
// the tokens that records of its elements watch.
struct ContainerState : ElementTokens
{
    uint32_t Changes = 0;
};

// What the host keeps of a container that scripts reach, until it ends: its iterators' state,
// and the counts held on the elements of a container of pointers to counted objects, so that an
// element stays alive while a script can reach it through the container.
// A container reached only through records of parts without a token of their object (a part of
// an object whose record holds it) ends when the last of the records it was reached through goes.
struct ContainerEntry
{
    std::shared_ptr<ContainerState> State;      // made by the first iterator or element record
    std::weak_ptr<const void> Life;             // the token of the object it is a part of, if any
    // The tokens of the records it was reached through, which made them for their parts; while
    // it was reached only so (Held stays false), it ends when they all expired.
    std::vector<std::weak_ptr<const void>> Through;
    bool Held = false;                          // reached otherwise: only Gone (which CHost::ContainerGone
                                                // calls) or Life ends it
    std::vector<void*> Pinned;                  // one count each
    void (*Release)(void*) = nullptr;           // gives one count back
};

class ContainerRegistry
{
public:
    ContainerRegistry() = default;
    ContainerRegistry(const ContainerRegistry&) = delete;
    ContainerRegistry& operator=(const ContainerRegistry&) = delete;

    // The state of a container that scripts iterate, reached through _through (null: by compiled
    // code, or for a container whose end is reported). _record_tag is what the tokens records make
    // for their parts point at. A container that was a part of an object that went since is taken
    // as gone: one made at its address starts anew.
    std::shared_ptr<ContainerState> Track(const void* _container, CustomLuaVariable* _through,
                                          const void* _record_tag);
    ContainerState* Tracked(const void* _container);   // null when not tracked
    // Every position and every element record of the container goes.
    void Changed(const void* _container);
    // The number of entries, those gone and not yet pruned included.
    size_t GetCount() const { return m_Entries.size(); }
    // The container ends: its iterators and element records go, the counts on its elements are given back.
    void Gone(const void* _container);
    // Ends every container left, as Gone does.
    void EndAll();
    // The counts held on a container's elements: _objects (each counted already) replace the
    // ones held before, which are given back after.
    void RenewPins(const void* _container, std::vector<void*> _objects, void (*_release)(void*));

private:
    // The container's entry, or null; an entry of a container that went with its object ends first.
    ContainerEntry* Find(const void* _container);

    std::unordered_map<const void*, ContainerEntry> m_Entries;
    size_t m_PruneAt = 64;                  // the number of entries at which gone ones are looked for
};

}  // namespace tether::impl
