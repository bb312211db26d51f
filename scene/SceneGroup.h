// A group of scene objects whose children are its alternative states: the scripts show one and
// hide the others, with or without a fade.
#pragma once

#include "framework/misc/GenericIterator.h"
#include "scene/BaseSceneObject.h"
#include "scene/ObjectListWalks.h"

#include <list>

namespace oxel::core {
class CTimer;
}

namespace zorn {

class CSceneGroup : public CBaseSceneObject
{
public:
    using ChildList = std::list<CBaseSceneObjectPtr>;

    CSceneGroup() = default;
    // The copy shares the children.
    CSceneGroup(const CSceneGroup& _other);
    // Children that still point back at the group forget it.
    ~CSceneGroup() override;

    // The mean position of the visible children, else of all; (0, 0) without children.
    oxel::misc::Vector<float> GetPos() const override;
    int GetType() const override;
    // Every child, last to first, whatever its flags.
    void Update() override;
    // Every child that is shown or fading, last to first; the group adds no transformation.
    void DrawTransformed(oxel::graphics::CRenderer* _renderer) const override;
    void Save(oxel::misc::CXmlElement& _element, bool _state_only) override;
    void Load(const oxel::core::CSettingsGroup* _group, bool _state_only) override;
    // A copy with a clone of every child.
    CBaseSceneObject* Clone() override;

    oxel::misc::CGenericIterator<ChildList> GetChilds()
    {
        return oxel::misc::CGenericIterator<ChildList>(m_Childs, m_ChildsVersion);
    }
    oxel::misc::CConstGenericIterator<ChildList> GetChilds() const
    {
        return oxel::misc::CConstGenericIterator<ChildList>(m_Childs, m_ChildsVersion);
    }
    unsigned int EnumChilds() const { return static_cast<unsigned int>(m_Childs.size()); }
    // In front of _before, or at the end when it is null or not a child; the parent is not set.
    // A group is refused with a report: groups hold no groups, as in the quest file, and so
    // never themselves.
    void InsertChild(const CBaseSceneObjectPtr& _child, CBaseSceneObject* _before);
    // Every entry of that object; its parent pointer is cleared when it points here. Asked
    // while the children are updated or drawn, the entries stay, skipped, until that ends.
    void RemoveChild(CBaseSceneObject& _child);
    // False for what a group cannot hold: a group.
    static bool CanHold(const CBaseSceneObject& _child);
    // Shows the children with the id and hides the others, fading over _time milliseconds (more
    // than 0.01) under _timer; only the first fade made keeps _keep_opaque.
    void SetCurrent(const std::wstring& _id, bool _keep_opaque, float _time, oxel::core::CTimer* _timer);
    // Shows the n-th child, counted from 1, and hides the others; any other n hides all.
    void SetCurrentByNumber(int _number);
    bool IsCurrent(const std::wstring& _id) const;
    bool FindState(const std::wstring& _id) const;
    CBaseSceneObject* GetStateById(const std::wstring& _id) const;
    std::wstring GetFirstVisibleState() const;

private:
    ChildList m_Childs;
    oxel::misc::CListVersion m_ChildsVersion;   // told whenever a child leaves the list
    mutable CObjectListWalks m_Walks;           // drawing walks the children too
};

using CSceneGroupPtr = boost::intrusive_ptr<CSceneGroup>;

}  // namespace zorn
