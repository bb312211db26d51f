// The settings tree: groups of named text values and child groups, loaded from XML files.
#pragma once

#include "framework/misc/Color.h"
#include "framework/misc/LifeToken.h"
#include "framework/misc/SettingsRefCountedConstString.h"
#include "framework/misc/StringPoolRef.h"
#include "framework/misc/Vector.h"

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace oxel::core {

// One XML element: its attributes as named text values, its child elements as child groups.
// Lookups come in pairs: the "Ref" form gives null when nothing matches, the plain form the
// shared empty group, so that chains of lookups never meet a null. Built and read on one thread.
// A group that a shared pointer owns hands out further shares of that owner, never a new one.
class CSettingsGroup : public boost::enable_shared_from_this<CSettingsGroup>
{
public:
    struct NamedChild
    {
        misc::CStringPoolRef Name;
        uint32_t NameLength;                    // characters
        boost::shared_ptr<CSettingsGroup> Group;
    };

    struct Value
    {
        Value(const misc::CStringPoolRef& _name, const CSettingsRefCountedConstString& _text)
            : Name(_name), NameLength(static_cast<uint32_t>(_name.GetString().size())), Text(_text)
        {
        }
        // Pools the text in place: no handle is copied.
        Value(const misc::CStringPoolRef& _name, const std::wstring& _text)
            : Name(_name), NameLength(static_cast<uint32_t>(_name.GetString().size())), Text(_text)
        {
        }
        // Takes over a reference from CSettingsRefCountedConstString::AcquireMany.
        Value(const misc::CStringPoolRef& _name, CSettingsRefCountedConstString::Entry* _entry,
              CSettingsRefCountedConstString::AdoptReference _adopt)
            : Name(_name), NameLength(static_cast<uint32_t>(_name.GetString().size())), Text(_entry, _adopt)
        {
        }

        misc::CStringPoolRef Name;
        uint32_t NameLength;                    // characters
        CSettingsRefCountedConstString Text;
    };

    CSettingsGroup();
    explicit CSettingsGroup(const std::wstring& _name);
    virtual ~CSettingsGroup();
    CSettingsGroup(const CSettingsGroup&) = delete;
    CSettingsGroup& operator=(const CSettingsGroup&) = delete;

    // The one empty group that the plain lookups give instead of null; it stays empty.
    static const CSettingsGroup& GetEmptyGroup();

    const std::wstring& GetName() const { return m_Name; }
    CSettingsGroup* GetParent() const { return m_Parent; }

    // Lookups. Names compare exactly, case-sensitively. Recursive searches are depth-first in
    // pre-order: a child is tested, then its subtree searched, before its next sibling.
    // A group read through a read-only one is read-only: scripts get these forms. The writable
    // forms below are for the tree's owner.
    const CSettingsGroup* GetChildRef(const std::wstring& _name, bool _recursive = false) const;
    const CSettingsGroup& GetChild(const std::wstring& _name, bool _recursive = false) const;
    const CSettingsGroup* GetNamedChildRef(const std::wstring& _name, bool _recursive = false) const;
    const CSettingsGroup& GetNamedChild(const std::wstring& _name, bool _recursive = false) const;
    const CSettingsGroup* GetFirstChildRef() const;
    const CSettingsGroup& GetFirstChild() const;
    // Null at the end of the parent's children, without a parent, and for a group with an empty
    // name.
    const CSettingsGroup* GetNextSiblingRef() const;
    const CSettingsGroup& GetNextSibling() const;
    const CSettingsGroup* GetChildByAttributeRef(const std::wstring& _name, const std::wstring& _attribute,
                                                 const std::wstring& _text, bool _recursive = false) const;

    CSettingsGroup* GetChildRef(const std::wstring& _name, bool _recursive = false)
    {
        return Writable(std::as_const(*this).GetChildRef(_name, _recursive));
    }
    CSettingsGroup* GetNamedChildRef(const std::wstring& _name, bool _recursive = false)
    {
        return Writable(std::as_const(*this).GetNamedChildRef(_name, _recursive));
    }
    CSettingsGroup* GetFirstChildRef() { return Writable(std::as_const(*this).GetFirstChildRef()); }
    CSettingsGroup* GetNextSiblingRef() { return Writable(std::as_const(*this).GetNextSiblingRef()); }
    CSettingsGroup* GetChildByAttributeRef(const std::wstring& _name, const std::wstring& _attribute,
                                           const std::wstring& _text, bool _recursive = false)
    {
        return Writable(std::as_const(*this).GetChildByAttributeRef(_name, _attribute, _text, _recursive));
    }
    const CSettingsGroup& GetChildByAttribute(const std::wstring& _name, const std::wstring& _attribute,
                                              const std::wstring& _text, bool _recursive = false) const;
    // The number of children of that name; with an empty name, of all children.
    uint32_t EnumChildren(const std::wstring& _name = std::wstring()) const;
    bool IsValue(const std::wstring& _name) const;
    // The text of the first value of that name; empty when there is none.
    const std::wstring& GetValue(const std::wstring& _name) const;
    uint32_t EnumAttributes() const;
    // The name of the value at the index; empty past the end.
    const std::wstring& GetAttribute(uint32_t _index) const;

    // Changes.
    // Makes this group the child's parent (its previous parent is not told); a non-empty name
    // also registers the child under that name for GetNamedChild. A group may stand in several
    // places, but a child whose subtree holds this group is refused with a report: the tree
    // would have no bottom. Trees of any depth and sharing are taken: the lookups, copies and
    // the release of a tree walk it without recursion and take each group once per walk.
    void AddChild(const boost::shared_ptr<CSettingsGroup>& _child, const std::wstring& _name = std::wstring());
    // Appends a value; an existing value of the same name stays in front of it.
    void AddValue(const std::wstring& _name, const std::wstring& _text);
    void AddValue(const wchar_t* _name, const wchar_t* _text);
    void AddValue(const misc::CStringPoolRef& _name, const CSettingsRefCountedConstString& _text);
    // Removes a child (and its registration under a name); nothing when it is not a child. The
    // group loses its parent only when that is this group: one that another group took over
    // since keeps its new parent.
    void RemoveChild(CSettingsGroup* _child);
    // Deep copy into the target: its name, copies of the children appended after its own, and
    // its values replaced by this group's. A group that stands in several places of this one's
    // subtree is copied once, and its copy stands in the same places of the copy.
    void CopyTo(CSettingsGroup& _target) const;
    // Hands every group below this one to _visit, each after the groups below it and children in
    // their order, following each group's own children (a group that stands in several places is
    // handed once), without recursion; stops at the first false. False when it stopped.
    bool VisitBelow(const std::function<bool(const CSettingsGroup&)>& _visit) const;

    const std::vector<boost::shared_ptr<CSettingsGroup>>& GetChildren() const { return m_Children; }
    const std::vector<NamedChild>& GetNamedChildren() const { return m_NamedChildren; }
    const std::vector<Value>& GetValues() const { return m_Values; }
    // Expires when CopyTo replaces the values and when the group goes: the texts of the old
    // values may then be freed. Script records of a value's text watch it.
    std::weak_ptr<const void> WatchValues() const { return m_ValuesLife.Watch(); }

    // Typed readers of the values. Getters give 0, false or empty for a missing value; the
    // read-if-present forms change the variable only when the value exists. A text that is
    // not a number gives 0 (getters) or keeps the variable, with a warning in the log.
    std::wstring GetStringValue(const std::wstring& _name) const;
    std::string GetStringValue(const std::string& _name) const;     // system code page
    int32_t GetIntValue(const std::wstring& _name) const;
    float GetFloatValue(const std::wstring& _name) const;
    bool GetBoolValue(const std::wstring& _name) const;             // true only for "true"
    misc::Vector<float> GetVectorValue(const std::wstring& _name) const;
    graphics::Color GetColorValue(const std::wstring& _name) const;

    void ReadValue(const std::wstring& _name, int32_t& _value) const;
    void ReadValue(const std::wstring& _name, bool& _value) const;
    void ReadOptionalFloat(const std::wstring& _name, float& _value) const;
    void ReadValue(const std::wstring& _name, misc::Vector<float>& _value) const;
    // All five are assigned when the value exists; numbers missing at its end give 0.
    void ReadValue(const std::wstring& _name, float (&_values)[5]) const;
    void ReadValue(const std::wstring& _name, std::wstring& _value) const;
    void ReadValue(const std::wstring& _name, std::string& _value) const;

private:
    friend struct SettingsLoader;               // fills the lists of groups it loads

    misc::CStringPoolRef m_Name;                // empty for a root
    CSettingsGroup* m_Parent = nullptr;         // the group whose children hold this one
    // Where this group stands in m_Parent's children (where it was added last, when it stands
    // there twice), so that a walk over siblings takes each step at once. Every change of the
    // list keeps it.
    size_t m_Place = 0;
    // The entries of children lists that hold this group. A walk keeps the groups it took only
    // where one stands in more than one place: without them, no group is met twice.
    uint32_t m_Holders = 0;
    std::vector<boost::shared_ptr<CSettingsGroup>> m_Children;  // in insertion order
    std::vector<NamedChild> m_NamedChildren;    // also in m_Children
    std::vector<Value> m_Values;                // names may repeat

    const Value* FindValue(const std::wstring& _name) const;
    // Appends a child to m_Children and makes this group its parent.
    void AppendChild(boost::shared_ptr<CSettingsGroup> _child);
    // This group's place in its parent's children; the list's size when it stands there no more.
    size_t PlaceInParent() const;
    // A group found from a writable one: every group of the tree is held writable by its parent.
    static CSettingsGroup* Writable(const CSettingsGroup* _group) { return const_cast<CSettingsGroup*>(_group); }
    bool IsShared() const { return m_Holders > 1; }
    // The first group of the lists that _list gives that _match takes; with _recursive, a
    // group's subtree is searched after the group, before its next sibling, where _descend lets.
    template <class TList, class TMatch, class TDescend>
    const CSettingsGroup* Search(TList _list, TMatch _match, TDescend _descend, bool _recursive) const;
    // Whether the group is this one or stands in its subtree.
    bool HoldsInSubtree(const CSettingsGroup* _group) const;

    misc::CLifeToken m_Life;                    // script records of the group watch it
    misc::CLifeToken m_ValuesLife;              // of the texts m_Values holds, see WatchValues

    // A script's record of a group reads nil once the group is gone (removed, or its root or
    // shared pointer collected).
    friend std::weak_ptr<const void> TetherLiveness(const CSettingsGroup* _group) { return _group->m_Life.Watch(); }
};

// A root group that loads XML files into itself: each file's root element becomes one more
// child of this group, in load order; nothing is merged.
class CSettings : public CSettingsGroup
{
public:
    CSettings();
    ~CSettings() override;

    // Relative paths start at the current folder. False, with an error in the log, when the
    // file cannot be read or has no XML declaration; the tree is then unchanged.
    bool LoadXml(const std::wstring& _path);
    // LoadXml's work on a file's bytes already in memory, without the log records.
    bool LoadXmlBytes(const char* _bytes, uint32_t _size);
    // Loads every file the mask finds (sorted by name), or when it finds none, every file the
    // fallback mask finds. Returns the number of files found.
    uint32_t LoadXmlMask(const std::wstring& _mask, const std::wstring& _fallback_mask);
    // Collects the children of the element _element_name of every file the masks find into a
    // new group _group_name added to the target. Returns true.
    static bool LoadXmlFolder(CSettingsGroup& _target, const std::wstring& _first_mask,
                              const std::wstring& _second_mask, const std::wstring& _group_name,
                              const std::wstring& _element_name, bool _first_mask_first);
};

}  // namespace oxel::core
