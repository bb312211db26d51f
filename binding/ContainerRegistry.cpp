// The containers that scripts reach: their entries, the prune, the counts on their elements.
#include "binding/ContainerRegistry.h"

#include "binding/CustomLuaVariable.h"

#include <algorithm>
#include <utility>

namespace tether::impl {

namespace {

// A part of an object that compiled code deleted, which no finaliser reports: its object's token
// tells, and whatever is at its address now is another container. One reached only through
// records that made their tokens for their parts went with the last of them.
bool WentWithItsObject(const ContainerEntry& _entry)
{
    if (IsToken(_entry.Life))
        return _entry.Life.expired();
    if (_entry.Held || _entry.Through.empty())
        return false;
    for (const std::weak_ptr<const void>& through : _entry.Through)
        if (!through.expired())
            return false;
    return true;
}

// Remembers how the container was reached through the record at _through (none: by compiled
// code, which ends it itself).
void NoteReach(ContainerEntry& _entry, CustomLuaVariable* _record, const void* _record_tag)
{
    if (!_record || _record->IsOwned() || !_record->IsTethered())
    {
        // An owned record ends it in its finaliser; a record without a token is compiled code's.
        _entry.Held = true;
        return;
    }
    const std::shared_ptr<const void> life = _record->GetLiveness().lock();
    if (life && life.get() != _record_tag)
    {
        // A part of an object with a token: that token ends it.
        if (!IsToken(_entry.Life))
            _entry.Life = life;
        return;
    }
    if (!life || _entry.Held || IsToken(_entry.Life))
        return;
    for (const std::weak_ptr<const void>& through : _entry.Through)
        if (!through.owner_before(life) && !life.owner_before(through))
            return;
    // The ones already gone make room, so that the list stays as long as the records that reach it.
    if (_entry.Through.size() >= 8 && (_entry.Through.size() & (_entry.Through.size() - 1)) == 0)
    {
        auto& through = _entry.Through;
        through.erase(std::remove_if(through.begin(), through.end(),
                                     [](const std::weak_ptr<const void>& _token) { return _token.expired(); }),
                      through.end());
    }
    _entry.Through.push_back(life);
}

}  // namespace

ContainerEntry* ContainerRegistry::Find(const void* _container)
{
    const auto found = m_Entries.find(_container);
    if (found == m_Entries.end())
        return nullptr;
    if (!WentWithItsObject(found->second))
        return &found->second;
    Gone(_container);
    return nullptr;
}

std::shared_ptr<ContainerState> ContainerRegistry::Track(const void* _container, CustomLuaVariable* _through,
                                                         const void* _record_tag)
{
    ContainerEntry* entry = Find(_container);
    if (!entry && m_Entries.size() >= m_PruneAt)
    {
        // Now and again, the containers that went with their objects are let go of.
        std::vector<const void*> gone;
        for (const auto& [container, kept] : m_Entries)
            if (WentWithItsObject(kept))
                gone.push_back(container);
        for (const void* container : gone)
            Gone(container);
        m_PruneAt = m_Entries.size() * 2 + 64;
    }
    entry = entry ? entry : &m_Entries[_container];
    NoteReach(*entry, _through, _record_tag);
    if (!entry->State)
        entry->State = std::make_shared<ContainerState>();
    return entry->State;
}

ContainerState* ContainerRegistry::Tracked(const void* _container)
{
    ContainerEntry* entry = Find(_container);
    return entry ? entry->State.get() : nullptr;
}

void ContainerRegistry::Changed(const void* _container)
{
    if (ContainerState* state = Tracked(_container))
    {
        ++state->Changes;
        state->Changed();
    }
}

void ContainerRegistry::Gone(const void* _container)
{
    const auto found = m_Entries.find(_container);
    if (found == m_Entries.end())
        return;
    const ContainerEntry gone = std::move(found->second);
    m_Entries.erase(found);
    if (gone.State)
        gone.State->End();
    // Given back once the map is settled: a release may end an object whose destructor comes back here.
    for (void* object : gone.Pinned)
        gone.Release(object);
}

void ContainerRegistry::RenewPins(const void* _container, std::vector<void*> _objects, void (*_release)(void*))
{
    ContainerEntry* entry = Find(_container);
    if (!entry && _objects.empty())
        return;
    entry = entry ? entry : &m_Entries[_container];
    const std::vector<void*> old = std::exchange(entry->Pinned, std::move(_objects));
    void (*const release)(void*) = std::exchange(entry->Release, _release);
    if (!entry->State && entry->Pinned.empty())
        m_Entries.erase(_container);
    // Given back once the map is settled, as above.
    for (void* object : old)
        release(object);
}

void ContainerRegistry::EndAll()
{
    while (!m_Entries.empty())
        Gone(m_Entries.begin()->first);
}

}  // namespace tether::impl
