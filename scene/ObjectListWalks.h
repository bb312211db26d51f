// The walks of a list of scene objects whose visited objects may change the list: an entry
// removed during a walk stays in place, skipped by the walks, until the outermost one ends.
#pragma once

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

    // Every entry of the object leaves the list: now, or at the end of the outermost walk.
    void Remove(List& _list, const CBaseSceneObject& _object)
    {
        if (m_Walks == 0)
        {
            _list.remove_if([&_object](const boost::intrusive_ptr<CBaseSceneObject>& _entry) {
                return _entry.get() == &_object;
            });
            return;
        }
        for (auto entry = _list.begin(); entry != _list.end(); ++entry)
        {
            if (entry->get() == &_object && !IsLeaving(entry))
                m_Leaving.push_back(entry);
        }
    }

    // Visits the entries from the last to the first, skipping those that are leaving. An
    // entry inserted during the walk is visited when it lands before the walk's place.
    template <typename Visitor>
    void WalkBackwards(List& _list, const Visitor& _visitor)
    {
        ++m_Walks;
        struct End
        {
            CObjectListWalks& Walks;
            List& Entries;
            ~End() { Walks.EndWalk(Entries); }
        } const end{*this, _list};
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

    void EndWalk(List& _list)
    {
        if (--m_Walks > 0 || m_Leaving.empty())
            return;
        // Taken out first: an object released here may run code that changes the list again.
        std::vector<List::iterator> leaving;
        leaving.swap(m_Leaving);
        for (const List::iterator& entry : leaving)
            _list.erase(entry);
    }

    uint32_t m_Walks = 0;                       // walks of the list in progress
    std::vector<List::iterator> m_Leaving;      // entries removed during the walks
};

}  // namespace zorn
