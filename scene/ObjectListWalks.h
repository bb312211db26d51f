// The walks of a list of scene objects whose visited objects may change the list: an entry
// removed during a walk stays in place, skipped by the walks, until the outermost one ends.
#pragma once

#include "framework/misc/GenericIterator.h"
#include "scene/BaseSceneObject.h"

#include <boost/intrusive_ptr.hpp>

#include <algorithm>
#include <cstdint>
#include <list>
#include <vector>

namespace zorn {

class CObjectListWalks
{
public:
    using List = std::list<boost::intrusive_ptr<CBaseSceneObject>>;

    CObjectListWalks() = default;
    // A copy walks its own list: it starts with no walk and no marks.
    CObjectListWalks(const CObjectListWalks&) {}
    CObjectListWalks& operator=(const CObjectListWalks&) { return *this; }

    // Every entry of the object leaves the list: now, or at the end of the outermost walk. The
    // list's positions on such an entry go now, and again when it is erased.
    void Remove(List& _list, const CBaseSceneObject& _object, oxel::misc::CListVersion& _version)
    {
        for (auto entry = _list.begin(); entry != _list.end();)
        {
            if (entry->get() != &_object)
                ++entry;
            else if (m_Walks == 0)
                entry = _version.Erase(_list, entry);
            else
            {
                _version.Removed(&*entry);
                if (!IsLeaving(entry))
                    m_Leaving.push_back(entry);
                ++entry;
            }
        }
    }

    // Visits the entries from the last to the first, skipping those that are leaving. An
    // entry inserted during the walk is visited when it lands before the walk's place.
    template <typename Visitor>
    void WalkBackwards(List& _list, oxel::misc::CListVersion& _version, const Visitor& _visitor)
    {
        ++m_Walks;
        struct End
        {
            CObjectListWalks& Walks;
            List& Entries;
            oxel::misc::CListVersion& Version;
            ~End() { Walks.EndWalk(Entries, Version); }
        } const end{*this, _list, _version};
        // A plain iterator: a reverse one reads the node before the one it keeps, so an entry
        // inserted between them would take the walk's place.
        for (auto entry = _list.end(); entry != _list.begin();)
        {
            --entry;
            if (!IsLeaving(entry))
                _visitor(**entry);
        }
    }

private:
    bool IsLeaving(List::const_iterator _entry) const
    {
        return std::find(m_Leaving.begin(), m_Leaving.end(), _entry) != m_Leaving.end();
    }

    void EndWalk(List& _list, oxel::misc::CListVersion& _version)
    {
        if (--m_Walks > 0 || m_Leaving.empty())
            return;
        // Taken out first: an object released here may run code that changes the list again.
        std::vector<List::iterator> leaving;
        leaving.swap(m_Leaving);
        for (const List::iterator& entry : leaving)
            _version.Erase(_list, entry);
    }

    uint32_t m_Walks = 0;                       // walks of the list in progress
    std::vector<List::iterator> m_Leaving;      // entries removed during the walks
};

}  // namespace zorn
