// The settings tree and its loading from XML files through the framework's scanner.
#include "framework/core/Settings.h"

#include "framework/core/LogClient.h"
#include "framework/misc/Assert.h"
#include "framework/misc/XmlScanner.h"
#include "platform/win32/File.h"
#include "platform/win32/Find.h"
#include "platform/win32/Folders.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Path.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <iterator>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace oxel::core {

namespace {

constexpr char NamedObjectElement[] = "named_object";
constexpr char NameAttribute[] = "name";
constexpr DWORD CurrentFolderChars = 4096;
constexpr size_t MaxMaskChars = 500;
// The loader's caches of repeated names and values: sized by the file, so small files stay cheap.
constexpr size_t NameCacheSlots = 256;
constexpr size_t BytesPerValueSlot = 64;
constexpr size_t MinValueSlots = 256;
constexpr size_t MaxValueSlots = 16384;

const std::wstring& EmptyText()
{
    static const std::wstring empty;
    return empty;
}

bool SameName(const std::wstring& _a, const std::wstring& _b)
{
    return _a.size() == _b.size() && _a == _b;
}

}  // namespace

CSettingsGroup::CSettingsGroup() = default;

CSettingsGroup::CSettingsGroup(const std::wstring& _name)
    : m_Name(_name)
{
}

CSettingsGroup::~CSettingsGroup()
{
    // The tree goes here, a group at a time, and not through the destructors of its groups in
    // turn, which would nest as deep as the tree: a group held here alone hands its children
    // over before it goes, so that its own destructor finds none.
    const CSettingsRefCountedConstString::CReleaseBurst burst;
    std::vector<boost::shared_ptr<CSettingsGroup>> doomed;
    const auto hand_over = [&doomed](CSettingsGroup& _group) {
        // A child that someone else still holds must not walk up into a group gone.
        for (const boost::shared_ptr<CSettingsGroup>& child : _group.m_Children)
        {
            if (child->m_Parent == &_group)
                child->m_Parent = nullptr;
            --child->m_Holders;
        }
        _group.m_Values.clear();
        for (NamedChild& entry : _group.m_NamedChildren)
            doomed.push_back(std::move(entry.Group));
        _group.m_NamedChildren.clear();
        // Reversed: the first child goes first.
        std::move(_group.m_Children.rbegin(), _group.m_Children.rend(), std::back_inserter(doomed));
        _group.m_Children.clear();
    };
    hand_over(*this);
    while (!doomed.empty())
    {
        const boost::shared_ptr<CSettingsGroup> group = std::move(doomed.back());
        doomed.pop_back();
        if (group.use_count() == 1)
            hand_over(*group);
    }
}

template <class TList, class TMatch, class TDescend>
const CSettingsGroup* CSettingsGroup::Search(TList _list, TMatch _match, TDescend _descend, bool _recursive) const
{
    if (!_recursive)
    {
        for (const auto& entry : _list(*this))
            if (const CSettingsGroup* found = _match(entry))
                return found;
        return nullptr;
    }
    // Without recursion: a script may nest groups as deep as it likes. A shared group whose
    // subtree was searched once holds no match the second time.
    struct Frame
    {
        const CSettingsGroup* Group;
        size_t Next;                            // the entry of its list to take next
    };
    std::vector<Frame> pending{{this, 0}};
    std::unordered_set<const CSettingsGroup*> searched;    // shared groups only
    while (!pending.empty())
    {
        Frame& frame = pending.back();
        const auto& list = _list(*frame.Group);
        if (frame.Next == list.size())
        {
            pending.pop_back();
            continue;
        }
        const auto& entry = list[frame.Next++];
        if (const CSettingsGroup* found = _match(entry))
            return found;
        const CSettingsGroup* below = _descend(entry);
        if (below && (!below->IsShared() || searched.insert(below).second))
            pending.push_back({below, 0});
    }
    return nullptr;
}

const CSettingsGroup& CSettingsGroup::GetEmptyGroup()
{
    // Never destroyed: groups handed out at exit may still point at it.
    static const CSettingsGroup* const empty = new CSettingsGroup();
    return *empty;
}

const CSettingsGroup* CSettingsGroup::GetChildRef(const std::wstring& _name, bool _recursive) const
{
    return Search([](const CSettingsGroup& _group) -> const auto& { return _group.m_Children; },
                  [&](const boost::shared_ptr<CSettingsGroup>& _child) {
                      return SameName(_child->m_Name, _name) ? _child.get() : nullptr;
                  },
                  [](const boost::shared_ptr<CSettingsGroup>& _child) { return _child.get(); }, _recursive);
}

const CSettingsGroup& CSettingsGroup::GetChild(const std::wstring& _name, bool _recursive) const
{
    const CSettingsGroup* found = GetChildRef(_name, _recursive);
    return found ? *found : GetEmptyGroup();
}

const CSettingsGroup* CSettingsGroup::GetNamedChildRef(const std::wstring& _name, bool _recursive) const
{
    return Search([](const CSettingsGroup& _group) -> const auto& { return _group.m_NamedChildren; },
                  [&](const NamedChild& _entry) {
                      return _entry.NameLength == _name.size() && SameName(_entry.Name, _name) ? _entry.Group.get()
                                                                                               : nullptr;
                  },
                  [](const NamedChild& _entry) {
                      return _entry.Group->m_Children.empty() ? nullptr : _entry.Group.get();
                  },
                  _recursive);
}

const CSettingsGroup& CSettingsGroup::GetNamedChild(const std::wstring& _name, bool _recursive) const
{
    const CSettingsGroup* found = GetNamedChildRef(_name, _recursive);
    return found ? *found : GetEmptyGroup();
}

const CSettingsGroup* CSettingsGroup::GetFirstChildRef() const
{
    return m_Children.empty() ? nullptr : m_Children.front().get();
}

const CSettingsGroup& CSettingsGroup::GetFirstChild() const
{
    const CSettingsGroup* found = GetFirstChildRef();
    return found ? *found : GetEmptyGroup();
}

const CSettingsGroup* CSettingsGroup::GetNextSiblingRef() const
{
    if (!m_Parent || m_Name.GetString().empty())
        return nullptr;
    const auto& siblings = m_Parent->m_Children;
    const size_t next = PlaceInParent() + 1;
    return next < siblings.size() ? siblings[next].get() : nullptr;
}

const CSettingsGroup& CSettingsGroup::GetNextSibling() const
{
    const CSettingsGroup* found = GetNextSiblingRef();
    return found ? *found : GetEmptyGroup();
}

const CSettingsGroup* CSettingsGroup::GetChildByAttributeRef(const std::wstring& _name, const std::wstring& _attribute,
                                                             const std::wstring& _text, bool _recursive) const
{
    return Search([](const CSettingsGroup& _group) -> const auto& { return _group.m_Children; },
                  [&](const boost::shared_ptr<CSettingsGroup>& _child) -> const CSettingsGroup* {
                      if (!SameName(_child->m_Name, _name))
                          return nullptr;
                      const Value* value = _child->FindValue(_attribute);
                      return value && SameName(value->Text.GetString(), _text) ? _child.get() : nullptr;
                  },
                  [](const boost::shared_ptr<CSettingsGroup>& _child) { return _child.get(); }, _recursive);
}

const CSettingsGroup& CSettingsGroup::GetChildByAttribute(const std::wstring& _name, const std::wstring& _attribute,
                                                          const std::wstring& _text, bool _recursive) const
{
    const CSettingsGroup* found = GetChildByAttributeRef(_name, _attribute, _text, _recursive);
    return found ? *found : GetEmptyGroup();
}

uint32_t CSettingsGroup::EnumChildren(const std::wstring& _name) const
{
    if (_name.empty())
        return static_cast<uint32_t>(m_Children.size());
    return static_cast<uint32_t>(std::count_if(m_Children.begin(), m_Children.end(),
                                               [&](const auto& _child) { return SameName(_child->m_Name, _name); }));
}

const CSettingsGroup::Value* CSettingsGroup::FindValue(const std::wstring& _name) const
{
    for (const Value& value : m_Values)
    {
        if (value.NameLength == _name.size() && SameName(value.Name, _name))
            return &value;
    }
    return nullptr;
}

bool CSettingsGroup::IsValue(const std::wstring& _name) const
{
    return FindValue(_name) != nullptr;
}

const std::wstring& CSettingsGroup::GetValue(const std::wstring& _name) const
{
    const Value* value = FindValue(_name);
    return value ? value->Text.GetString() : EmptyText();
}

uint32_t CSettingsGroup::EnumAttributes() const
{
    return static_cast<uint32_t>(m_Values.size());
}

const std::wstring& CSettingsGroup::GetAttribute(uint32_t _index) const
{
    return _index < m_Values.size() ? m_Values[_index].Name.GetString() : EmptyText();
}

void CSettingsGroup::AddChild(const boost::shared_ptr<CSettingsGroup>& _child, const std::wstring& _name)
{
    if (!_child)
        return;
    // The child's subtree is searched, not this group's parents: a group added to two parents
    // names only the last, so a cycle through the first is not seen from below.
    if (!OXEL_ASSERT(!_child->HoldsInSubtree(this)))
        return;
    AppendChild(_child);
    if (!_name.empty())
        m_NamedChildren.push_back({misc::CStringPoolRef(_name), static_cast<uint32_t>(_name.size()), _child});
}

void CSettingsGroup::AppendChild(boost::shared_ptr<CSettingsGroup> _child)
{
    // A group added to a list that holds it already counts from its new place: a walk over the
    // siblings from there ends.
    _child->m_Parent = this;
    _child->m_Place = m_Children.size();
    ++_child->m_Holders;
    m_Children.push_back(std::move(_child));
}

size_t CSettingsGroup::PlaceInParent() const
{
    const auto& siblings = m_Parent->m_Children;
    if (OXEL_ASSERT(m_Place < siblings.size() && siblings[m_Place].get() == this))
        return m_Place;
    const auto held = std::find_if(siblings.begin(), siblings.end(),
                                   [this](const auto& _sibling) { return _sibling.get() == this; });
    return static_cast<size_t>(held - siblings.begin());
}

bool CSettingsGroup::VisitBelow(const std::function<bool(const CSettingsGroup&)>& _visit) const
{
    struct Level
    {
        const CSettingsGroup* Group;
        size_t Next;                            // the child to take next
    };
    std::vector<Level> stack{{this, 0}};
    std::unordered_set<const CSettingsGroup*> taken;   // the shared groups met so far
    while (!stack.empty())
    {
        const CSettingsGroup* group = stack.back().Group;
        const size_t next = stack.back().Next++;
        if (next < group->m_Children.size())
        {
            const CSettingsGroup* child = group->m_Children[next].get();
            if (!child->IsShared() || taken.insert(child).second)
                stack.push_back({child, 0});
            continue;
        }
        stack.pop_back();
        if (!stack.empty() && !_visit(*group))
            return false;
    }
    return true;
}

bool CSettingsGroup::HoldsInSubtree(const CSettingsGroup* _group) const
{
    if (_group == this)
        return true;
    // A group that no list holds stands in no subtree: a new root costs nothing.
    if (_group->m_Holders == 0)
        return false;
    // Without recursion, each group once.
    std::unordered_set<const CSettingsGroup*> searched;    // shared groups only
    std::vector<const CSettingsGroup*> pending{this};
    while (!pending.empty())
    {
        const CSettingsGroup* group = pending.back();
        pending.pop_back();
        for (const boost::shared_ptr<CSettingsGroup>& child : group->m_Children)
        {
            if (child.get() == _group)
                return true;
            if (!child->m_Children.empty() && (!child->IsShared() || searched.insert(child.get()).second))
                pending.push_back(child.get());
        }
    }
    return false;
}

void CSettingsGroup::AddValue(const std::wstring& _name, const std::wstring& _text)
{
    m_Values.emplace_back(misc::CStringPoolRef(_name), _text);
}

void CSettingsGroup::AddValue(const wchar_t* _name, const wchar_t* _text)
{
    m_Values.emplace_back(misc::CStringPoolRef(_name), std::wstring(_text ? _text : L""));
}

void CSettingsGroup::AddValue(const misc::CStringPoolRef& _name, const CSettingsRefCountedConstString& _text)
{
    m_Values.emplace_back(_name, _text);
}

void CSettingsGroup::RemoveChild(CSettingsGroup* _child)
{
    if (!_child)
        return;
    // A child of this group is found at its place at once; a group that another group took
    // over since (its previous parent is not told) is searched for.
    size_t place = _child->m_Parent == this ? _child->PlaceInParent() : m_Children.size();
    if (place == m_Children.size())
    {
        const auto held = std::find_if(m_Children.begin(), m_Children.end(),
                                       [&](const auto& _held) { return _held.get() == _child; });
        place = static_cast<size_t>(held - m_Children.begin());
    }
    if (place == m_Children.size())
        return;
    const auto named = std::find_if(m_NamedChildren.begin(), m_NamedChildren.end(),
                                    [&](const NamedChild& _entry) { return _entry.Group.get() == _child; });
    if (named != m_NamedChildren.end())
        m_NamedChildren.erase(named);
    // Held for the erase: the children behind it move up one place, and their places with them.
    const boost::shared_ptr<CSettingsGroup> removed = m_Children[place];
    m_Children.erase(m_Children.begin() + static_cast<std::ptrdiff_t>(place));
    --removed->m_Holders;
    for (size_t i = place; i < m_Children.size(); ++i)
    {
        CSettingsGroup& moved = *m_Children[i];
        if (moved.m_Parent == this && moved.m_Place == i + 1)
            moved.m_Place = i;
    }
    // Only this group's own child loses its parent: a group that another group took over keeps
    // the walk over its new parent's children going. A child added here twice still stands at
    // its other place, which it then counts from.
    if (_child->m_Parent == this)
    {
        const auto again = std::find_if(m_Children.rbegin(), m_Children.rend(),
                                        [&](const auto& _held) { return _held.get() == _child; });
        if (again != m_Children.rend())
            _child->m_Place = static_cast<size_t>(m_Children.rend() - again) - 1;
        else
            _child->m_Parent = nullptr;
    }
}                                               // the child dies here unless held elsewhere

void CSettingsGroup::CopyTo(CSettingsGroup& _target) const
{
    // The whole copy is made before the target changes: the target may be this group or stand
    // in its subtree. Walked without recursion; a group that stands in several places of the
    // subtree is copied once, and its copy takes each of its places.
    struct Frame
    {
        const CSettingsGroup* Source;
        CSettingsGroup* Copy;                   // null for this group: its copies go to the target
        size_t Next;                            // the child to copy next
    };
    std::vector<boost::shared_ptr<CSettingsGroup>> copied;  // the copies of this group's children
    std::vector<NamedChild> copied_names;                   // and their registrations
    std::unordered_map<const CSettingsGroup*, boost::shared_ptr<CSettingsGroup>> shared_copies;

    // A copy takes the source's registrations in their order, each for the copy of its group:
    // the registrations keep no places, and a child added twice under two names, or once with
    // a name and once without, is one group whose copy takes both places. Every lookup by name
    // then finds in the copy the copy of what it finds in the source.
    const auto name_copies = [&](const CSettingsGroup& _source,
                                 const std::vector<boost::shared_ptr<CSettingsGroup>>& _copies,
                                 std::vector<NamedChild>& _names) {
        const std::vector<NamedChild>& named = _source.m_NamedChildren;
        if (named.empty())
            return;
        // A group standing once is found among the children, at once when there are many.
        constexpr size_t FewEntries = 8;
        std::unordered_map<const CSettingsGroup*, size_t> places;
        if (named.size() > FewEntries)
            for (size_t i = 0; i < _source.m_Children.size(); ++i)
                places.try_emplace(_source.m_Children[i].get(), i);
        for (const NamedChild& entry : named)
        {
            const CSettingsGroup* group = entry.Group.get();
            boost::shared_ptr<CSettingsGroup> copy;
            if (group->IsShared())
            {
                const auto known = shared_copies.find(group);
                if (known != shared_copies.end())
                    copy = known->second;
            }
            else if (named.size() > FewEntries)
            {
                const auto place = places.find(group);
                if (place != places.end())
                    copy = _copies[place->second];
            }
            else
            {
                const auto& children = _source.m_Children;
                const auto held = std::find_if(children.begin(), children.end(),
                                               [&](const auto& _child) { return _child.get() == group; });
                if (held != children.end())
                    copy = _copies[static_cast<size_t>(held - children.begin())];
            }
            if (copy)                           // a registration without its child has no copy
                _names.push_back({entry.Name, entry.NameLength, std::move(copy)});
        }
    };

    std::vector<Frame> pending;
    pending.push_back({this, nullptr, 0});
    while (!pending.empty())
    {
        Frame& frame = pending.back();
        if (frame.Next == frame.Source->m_Children.size())
        {
            // Every child's copy exists now, though not all are filled yet.
            if (frame.Copy)
                name_copies(*frame.Source, frame.Copy->m_Children, frame.Copy->m_NamedChildren);
            else
                name_copies(*frame.Source, copied, copied_names);
            pending.pop_back();
            continue;
        }
        const boost::shared_ptr<CSettingsGroup>& child = frame.Source->m_Children[frame.Next++];
        boost::shared_ptr<CSettingsGroup> copy;
        bool made = true;
        if (child->IsShared())
        {
            boost::shared_ptr<CSettingsGroup>& known = shared_copies[child.get()];
            made = !known;
            if (made)
                known = boost::make_shared<CSettingsGroup>();
            copy = known;
        }
        else
            copy = boost::make_shared<CSettingsGroup>();
        if (frame.Copy)
            frame.Copy->AppendChild(copy);
        else
            copied.push_back(copy);
        if (made)
        {
            copy->m_Name = child->m_Name;
            copy->m_Values = child->m_Values;
            pending.push_back({child.get(), copy.get(), 0});   // frame is not used past here
        }
    }

    std::vector<Value> values = m_Values;
    _target.m_Name = m_Name;
    for (boost::shared_ptr<CSettingsGroup>& copy : copied)
        _target.AppendChild(std::move(copy));
    for (NamedChild& entry : copied_names)
        _target.m_NamedChildren.push_back(std::move(entry));
    _target.m_Values = std::move(values);
    _target.m_ValuesLife.Expire();
}

// Loading ---------------------------------------------------------------------------------------

namespace {

// Per-element state kept in the scanner's stack records.
enum StackWords
{
    StackGroup = 0,                             // CSettingsGroup* made for the element, or null
    StackNamedObject = 1,                       // 1 for a named_object
    StackPendingName = 2,                       // a named_object's "name": pooled std::wstring*
};

// A direct-mapped cache from short byte strings of the file being loaded to what they were
// turned into, so that names and values that repeat are decoded and pooled once per file. Keys
// are copied into the slots (one cache line each): comparing them touches no other memory.
template <class TValue, bool QuickHash>
class CByteCache
{
public:
    static constexpr uint32_t MaxKeyBytes = 47;

    // _slot_count is rounded up to a power of two.
    explicit CByteCache(size_t _slot_count) { Reset(_slot_count); }

    // Empties the cache. A cache of the same size is emptied by starting a new generation:
    // its slots are neither freed nor cleared.
    void Reset(size_t _slot_count)
    {
        size_t count = 1;
        while (count < _slot_count)
            count *= 2;
        if (count != m_Slots.size() || ++m_Generation == 0)
        {
            m_Slots.assign(count, Slot());
            m_Generation = 1;
        }
        m_Mask = static_cast<uint32_t>(count - 1);
    }

    // What the bytes (at most MaxKeyBytes) were cached with, or null; _slot receives where the
    // bytes belong.
    const TValue* Find(const char* _bytes, uint32_t _length, uint32_t* _slot) const
    {
        uint32_t hash = 2166136261u;
        if constexpr (QuickHash)
        {
            // A file holds few names: their length and three of their bytes tell them apart.
            if (_length > 0)
            {
                hash = (hash ^ _length) * 16777619u;
                hash = (hash ^ static_cast<unsigned char>(_bytes[0])) * 16777619u;
                hash = (hash ^ static_cast<unsigned char>(_bytes[_length / 2])) * 16777619u;
                hash = (hash ^ static_cast<unsigned char>(_bytes[_length - 1])) * 16777619u;
            }
        }
        else
        {
            // Every byte counts, eight at a time: texts such as colours differ only in their
            // middle. Never reads past the text: the last bytes go one by one.
            uint64_t wide = 0xCBF29CE484222325ull ^ _length;
            uint32_t i = 0;
            for (; i + 8 <= _length; i += 8)
            {
                uint64_t word;
                std::memcpy(&word, _bytes + i, 8);
                wide = (wide ^ word) * 0xFF51AFD7ED558CCDull;
                wide ^= wide >> 32;
            }
            for (; i < _length; ++i)
                wide = (wide ^ static_cast<unsigned char>(_bytes[i])) * 0x100000001B3ull;
            hash = static_cast<uint32_t>(wide ^ (wide >> 32));
        }
        *_slot = (hash ^ (hash >> 15)) & m_Mask;
        const Slot& slot = m_Slots[*_slot];
        if (slot.Generation != m_Generation || slot.Length != _length || std::memcmp(slot.Key, _bytes, _length) != 0)
            return nullptr;
        return &slot.Value;
    }

    // Copies the bytes (at most MaxKeyBytes) into the slot that Find named.
    void Store(uint32_t _slot, const char* _bytes, uint32_t _length, const TValue& _value)
    {
        Slot& slot = m_Slots[_slot];
        std::memcpy(slot.Key, _bytes, _length);
        slot.Generation = m_Generation;
        slot.Length = static_cast<uint8_t>(_length);
        slot.Value = _value;
    }

private:
    struct alignas(64) Slot
    {
        uint32_t Generation = 0;                // the slot is empty unless it is the cache's
        uint8_t Length = 0;                     // of the key
        char Key[MaxKeyBytes];
        TValue Value{};
    };
    std::vector<Slot> m_Slots;
    uint32_t m_Mask = 0;
    uint32_t m_Generation = 0;
};

}  // namespace

// Builds groups for the scanner's callbacks. An element's values are gathered until its
// attributes end and then stored at once, so that the value list grows exactly once.
struct SettingsLoader
{
    using NameCache = CByteCache<misc::CStringPoolRef, true>;
    using ValueCache = CByteCache<const CSettingsRefCountedConstString*, false>;

    struct PendingValue
    {
        misc::CStringPoolRef Name;
        const CSettingsRefCountedConstString* Cached;   // or null: the text is in Texts
        bool Cacheable;                                 // short enough to be cached
        uint32_t KeyLength;
        uint32_t Slot;
        char Key[ValueCache::MaxKeyBytes];              // the value's bytes as the scanner gave them
    };

    // What a thread keeps from file to file: pooled names live for the whole run, and the
    // buffers keep their capacity.
    struct Scratch
    {
        NameCache Names{NameCacheSlots};
        ValueCache Values{MinValueSlots};       // emptied for each file
        std::wstring Name;                      // conversion buffers
        std::wstring Text;
        std::vector<PendingValue> Pending;
        std::vector<std::wstring> Texts;
        std::vector<const std::wstring*> ToPool;   // per pending value: its text, or null when cached
        std::vector<CSettingsRefCountedConstString::Entry*> Pooled;
    };

    SettingsLoader(CSettings* _root, misc::XmlTextEncoding _encoding, size_t _file_bytes, Scratch& _scratch)
        : Root(_root), Encoding(_encoding), Name(_scratch.Name), Text(_scratch.Text), Names(_scratch.Names),
          Values(_scratch.Values), Pending(_scratch.Pending), Texts(_scratch.Texts), ToPool(_scratch.ToPool),
          Pooled(_scratch.Pooled)
    {
        Values.Reset(std::clamp<size_t>(_file_bytes / BytesPerValueSlot, MinValueSlots, MaxValueSlots));
    }

    CSettings* Root;
    // The values' encoding, as the saved-file check reads the declaration too.
    misc::XmlTextEncoding Encoding;
    std::wstring& Name;
    std::wstring& Text;
    NameCache& Names;
    // Points at values already stored in this file's groups: a group's value list is filled
    // once, at its exact size, so the pointers stay valid while the file loads.
    ValueCache& Values;
    CSettingsGroup* PendingGroup = nullptr;     // the element whose attributes come now
    std::vector<PendingValue>& Pending;
    std::vector<std::wstring>& Texts;           // decoded values of the pending attributes
    std::vector<const std::wstring*>& ToPool;
    std::vector<CSettingsRefCountedConstString::Entry*>& Pooled;
    size_t PendingCount = 0;

    misc::CStringPoolRef PooledName(const char* _bytes, uint32_t _length);
    void StorePendingValues();
    static void OnElement(void* _context, misc::XmlStackEntry* _stack, int _depth);
    static void OnAttribute(void* _context, misc::XmlStackEntry* _stack, int _depth, const char* _name,
                            uint32_t _name_length, const char* _value, uint32_t _value_length, bool _utf8);
};

namespace {

bool IsNamedObject(const char* _name, uint32_t _length)
{
    if (_length != sizeof(NamedObjectElement) - 1)
        return false;
    for (uint32_t i = 0; i < _length; ++i)
    {
        if (std::tolower(static_cast<unsigned char>(_name[i])) != NamedObjectElement[i])
            return false;
    }
    return true;
}

bool IsNameAttribute(const char* _name, uint32_t _length)
{
    if (_length != sizeof(NameAttribute) - 1)
        return false;
    for (uint32_t i = 0; i < _length; ++i)
    {
        if (std::tolower(static_cast<unsigned char>(_name[i])) != NameAttribute[i])
            return false;
    }
    return true;
}

}  // namespace

misc::CStringPoolRef SettingsLoader::PooledName(const char* _bytes, uint32_t _length)
{
    uint32_t slot = 0;
    const bool cacheable = _length <= NameCache::MaxKeyBytes;
    if (cacheable)
    {
        if (const misc::CStringPoolRef* cached = Names.Find(_bytes, _length, &slot))
            return *cached;
    }
    // Names are of ASCII letters, digits and '_' only: the same text in every encoding.
    misc::DecodeXmlText(misc::XmlTextEncoding::SystemCodePage, _bytes, _length, Name);
    const misc::CStringPoolRef pooled(Name);
    if (cacheable)
        Names.Store(slot, _bytes, _length, pooled);
    return pooled;
}

void SettingsLoader::StorePendingValues()
{
    if (PendingGroup && PendingCount > 0)
    {
        std::vector<CSettingsGroup::Value>& values = PendingGroup->m_Values;
        values.reserve(values.size() + PendingCount);
        // The element's new texts enter the pool under one lock; no step below can throw
        // (the list has its room), so none of those references is lost.
        ToPool.resize(PendingCount);
        Pooled.resize(PendingCount);
        for (size_t i = 0; i < PendingCount; ++i)
            ToPool[i] = Pending[i].Cached ? nullptr : &Texts[i];
        CSettingsRefCountedConstString::AcquireMany(ToPool.data(), PendingCount, Pooled.data());
        for (size_t i = 0; i < PendingCount; ++i)
        {
            const PendingValue& pending = Pending[i];
            if (pending.Cached)
                values.emplace_back(pending.Name, *pending.Cached);
            else
            {
                values.emplace_back(pending.Name, Pooled[i], CSettingsRefCountedConstString::AdoptReference());
                if (pending.Cacheable)
                    Values.Store(pending.Slot, pending.Key, pending.KeyLength, &values.back().Text);
            }
        }
    }
    PendingGroup = nullptr;
    PendingCount = 0;
}

void SettingsLoader::OnElement(void* _context, misc::XmlStackEntry* _stack, int _depth)
{
    auto* context = static_cast<SettingsLoader*>(_context);
    context->StorePendingValues();
    misc::XmlStackEntry& entry = _stack[_depth];
    entry.User[StackGroup] = 0;
    entry.User[StackNamedObject] = 0;
    entry.User[StackPendingName] = 0;
    if (IsNamedObject(entry.Name, entry.NameLength))
    {
        entry.User[StackNamedObject] = 1;
        return;
    }

    boost::shared_ptr<CSettingsGroup> group = boost::make_shared<CSettingsGroup>();
    group->m_Name = context->PooledName(entry.Name, entry.NameLength);
    entry.User[StackGroup] = reinterpret_cast<uintptr_t>(group.get());
    context->PendingGroup = group.get();

    // The parent is the nearest enclosing element that made a group; below a named_object the
    // child is registered under that object's name.
    CSettingsGroup* parent = context->Root;
    const std::wstring* registered_name = nullptr;
    for (int depth = _depth - 1; depth >= 0; --depth)
    {
        const misc::XmlStackEntry& above = _stack[depth];
        if (above.User[StackGroup])
        {
            parent = reinterpret_cast<CSettingsGroup*>(above.User[StackGroup]);
            break;
        }
        if (above.User[StackNamedObject] && !registered_name)
            registered_name = reinterpret_cast<const std::wstring*>(above.User[StackPendingName]);
        if (!above.User[StackNamedObject])
            break;
    }
    if (registered_name && !registered_name->empty())
        parent->m_NamedChildren.push_back({misc::CStringPoolRef(*registered_name),
                                           static_cast<uint32_t>(registered_name->size()), group});
    parent->AppendChild(std::move(group));
}

void SettingsLoader::OnAttribute(void* _context, misc::XmlStackEntry* _stack, int _depth, const char* _name,
                                 uint32_t _name_length, const char* _value, uint32_t _value_length, bool)
{
    auto* context = static_cast<SettingsLoader*>(_context);
    misc::XmlStackEntry& entry = _stack[_depth];
    if (entry.User[StackNamedObject])
    {
        if (IsNameAttribute(_name, _name_length))
        {
            misc::DecodeXmlText(context->Encoding, _value, _value_length, context->Text);
            entry.User[StackPendingName] = reinterpret_cast<uintptr_t>(&misc::CStringPoolRef::Intern(context->Text));
        }
        return;
    }
    auto* group = reinterpret_cast<CSettingsGroup*>(entry.User[StackGroup]);
    if (!group || group != context->PendingGroup)
        return;
    if (context->PendingCount == context->Pending.size())
    {
        context->Pending.emplace_back();
        context->Texts.emplace_back();
    }
    SettingsLoader::PendingValue& pending = context->Pending[context->PendingCount];
    pending.Name = context->PooledName(_name, _name_length);
    pending.Cached = nullptr;
    pending.Cacheable = _value_length <= ValueCache::MaxKeyBytes;
    if (pending.Cacheable)
    {
        const CSettingsRefCountedConstString* const* cached = context->Values.Find(_value, _value_length, &pending.Slot);
        pending.Cached = cached ? *cached : nullptr;
    }
    if (!pending.Cached)
    {
        misc::DecodeXmlText(context->Encoding, _value, _value_length, context->Texts[context->PendingCount]);
        // Copied: a value decoded from references lives in the scanner's scratch buffer, which
        // the next attribute overwrites before the values are stored.
        if (pending.Cacheable)
        {
            std::memcpy(pending.Key, _value, _value_length);
            pending.KeyLength = _value_length;
        }
    }
    ++context->PendingCount;
}

CSettings::CSettings() = default;

CSettings::~CSettings() = default;

bool CSettings::LoadXml(const std::wstring& _path)
{
    std::wstring full_path = _path;
    if (PathIsRelativeW(_path.c_str()))
    {
        wchar_t folder[CurrentFolderChars];
        const DWORD length = GetCurrentDirectoryW(CurrentFolderChars, folder);
        if (length > 0 && length < CurrentFolderChars)
        {
            full_path.assign(folder, length);
            PathAppendW(full_path, _path);
        }
    }
    GetLog().LogFormat(CLogClient::Trace, L"CSettings::LoadXml loading %s", _path.c_str());

    bool loaded = false;
    HANDLE file = CreateFileW(full_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE)
    {
        DWORD size_high = 0;
        const DWORD size = GetFileSize(file, &size_high);
        if (size != INVALID_FILE_SIZE && size_high == 0)
        {
            // An empty file cannot be mapped: it fails here like a missing one.
            HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
            if (mapping)
            {
                if (const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0))
                {
                    loaded = LoadXmlBytes(static_cast<const char*>(view), size);
                    UnmapViewOfFile(view);
                }
                CloseHandle(mapping);
            }
        }
        CloseHandle(file);
    }
    if (!loaded)
        GetLog().LogFormat(CLogClient::Error, L"CSettings::LoadXml failed on file %s", _path.c_str());
    return loaded;
}

bool CSettings::LoadXmlBytes(const char* _bytes, uint32_t _size)
{
    thread_local SettingsLoader::Scratch scratch;
    SettingsLoader loader(this, misc::XmlDeclaredEncoding(_bytes, _size), _size, scratch);
    const bool loaded =
        misc::ScanXml(_bytes, _size, &loader, &SettingsLoader::OnElement, &SettingsLoader::OnAttribute) != 0;
    loader.StorePendingValues();
    return loaded;
}

uint32_t CSettings::LoadXmlMask(const std::wstring& _mask, const std::wstring& _fallback_mask)
{
    auto list_files = [](const std::wstring& _file_mask) {
        std::vector<std::wstring> files;
        std::wstring mask = _file_mask.substr(0, MaxMaskChars);
        std::replace(mask.begin(), mask.end(), L'/', L'\\');
        std::wstring folder = mask;
        const size_t separator = folder.find_last_of(L'\\');
        folder = separator == std::wstring::npos ? std::wstring() : folder.substr(0, separator);
        if (!folder.empty() && folder.back() != L'\\')
            folder += L'\\';
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW(mask.c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return files;
        do
            files.push_back(folder + found.cFileName);
        while (FindNextFileW(search, &found));
        FindClose(search);
        return files;
    };

    std::vector<std::wstring> files = list_files(_mask);
    if (files.empty())
        files = list_files(_fallback_mask);
    for (const std::wstring& file : files)
        LoadXml(file);
    return static_cast<uint32_t>(files.size());
}

bool CSettings::LoadXmlFolder(CSettingsGroup& _target, const std::wstring& _first_mask,
                              const std::wstring& _second_mask, const std::wstring& _group_name,
                              const std::wstring& _element_name, bool _first_mask_first)
{
    CSettings loaded;
    if (_first_mask_first)
        loaded.LoadXmlMask(_first_mask, _second_mask);
    else
        loaded.LoadXmlMask(_second_mask, _first_mask);

    boost::shared_ptr<CSettingsGroup> group(new CSettingsGroup(_group_name));
    _target.AddChild(group);
    for (const boost::shared_ptr<CSettingsGroup>& file_root : loaded.GetChildren())
    {
        if (!SameName(file_root->GetName(), _element_name))
            continue;
        for (const boost::shared_ptr<CSettingsGroup>& child : file_root->GetChildren())
        {
            boost::shared_ptr<CSettingsGroup> copy(new CSettingsGroup());
            child->CopyTo(*copy);
            group->AddChild(copy);
        }
    }
    return true;
}

}  // namespace oxel::core
