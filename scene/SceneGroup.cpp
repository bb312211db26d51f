// Groups of scene objects as alternative states.
#include "scene/SceneGroup.h"

#include "framework/core/Settings.h"
#include "framework/misc/Assert.h"
#include "framework/misc/XmlWriter.h"
#include "scene/EffectsList.h"
#include "scene/Scene.h"

#include <algorithm>

namespace zorn {

namespace {

// Keeps a list of children as alternative states and passes updating, drawing, saving and cloning
// on to them. The group stores no current state of its own: it lives in each child's hidden flag,
// which SetCurrent and SetCurrentByNumber write and the queries read back. Updating and drawing
// walk the list through m_Walks, so a removal must go through it too and not erase from the list
// directly. The list owns the children, while their links back to the group must be cleared before
// it goes.
constexpr float FadeThresholdMs = 0.01f;

}  // namespace

// The children keep their parent pointer to the original group, and the list version and walk
// state start fresh, since only the base and the list are copied.
CSceneGroup::CSceneGroup(const CSceneGroup& _other) : CBaseSceneObject(_other), m_Childs(_other.m_Childs)
{
}

CSceneGroup::~CSceneGroup()
{
    // A child may belong to another group, as when a copy shares its list, so only links to this
    // group are cleared.
    for (const CBaseSceneObjectPtr& child : m_Childs)
        if (child && child->GetParentGroup() == this)
            child->SetParentGroup(nullptr);
}

oxel::misc::Vector<float> CSceneGroup::GetPos() const
{
    oxel::misc::Vector<float> visible_sum(0.0f, 0.0f), all_sum(0.0f, 0.0f);
    int visible = 0, all = 0;
    for (const CBaseSceneObjectPtr& child : m_Childs)
    {
        const oxel::misc::Vector<float> pos = child->GetPos();
        all_sum += pos;
        ++all;
        if (!child->ReadObjectFlag(ObjectFlagHidden))
        {
            visible_sum += pos;
            ++visible;
        }
    }
    // With visible children at (0, 0) and (10, 20) and a hidden one at (100, 100) the result is
    // (5, 10); were all three hidden, it would be about (36.67, 40).
    if (visible > 0)
        return visible_sum / static_cast<float>(visible);
    if (all > 0)
        return all_sum / static_cast<float>(all);
    return oxel::misc::Vector<float>(0.0f, 0.0f);
}

int CSceneGroup::GetType() const
{
    return GroupType;
}

void CSceneGroup::Update()
{
    m_Walks.WalkBackwards(m_Childs, m_ChildsVersion, [](CBaseSceneObject& _child) { _child.Update(); });
}

void CSceneGroup::DrawTransformed(oxel::graphics::CRenderer* _renderer) const
{
    // The list changes only by what the children's drawing asked for, once it is drawn.
    auto& version = const_cast<oxel::misc::CListVersion&>(m_ChildsVersion);
    m_Walks.WalkBackwards(const_cast<ChildList&>(m_Childs), version, [_renderer](const CBaseSceneObject& _child) {
        // A hidden child is still drawn while its fade alpha is above -1, since SetCurrent raises
        // the flag at once, when the fade has only begun.
        if (!(_child.ReadObjectFlag(ObjectFlagHidden) && _child.GetFadeAlpha() <= -1.0f))
            _child.DrawGame(_renderer);
    });
}

void CSceneGroup::Save(oxel::misc::CXmlElement& _element, bool _state_only)
{
    oxel::misc::CXmlElement group(&_element, "group");
    CBaseSceneObject::Save(group, _state_only);
    for (const CBaseSceneObjectPtr& child : m_Childs)
        child->Save(group, _state_only);
    group.Flush();
}

void CSceneGroup::Load(const oxel::core::CSettingsGroup* _group, bool _state_only)
{
    if (_group == nullptr)
        return;
    CBaseSceneObject::Load(_group, _state_only);
    // The first "object" below, then its siblings whatever their names; groups hold no groups.
    for (const oxel::core::CSettingsGroup* element = _group->GetChildRef(L"object", true); element != nullptr;
         element = element->GetNextSiblingRef())
    {
        CBaseSceneObjectPtr child(CScene::CreateObjectByType(element, _state_only));
        if (!child)
            continue;
        m_Childs.push_back(child);
        child->SetParentGroup(this);
    }
}

CBaseSceneObject* CSceneGroup::Clone()
{
    auto* copy = new CSceneGroup(*this);
    // The copy constructor shared the originals; they must leave the list before their clones go
    // in, or both groups would hold them.
    copy->m_Childs.clear();
    for (const CBaseSceneObjectPtr& child : m_Childs)
    {
        CBaseSceneObjectPtr clone(child->Clone());
        if (!clone)
            continue;
        clone->SetParentGroup(copy);
        copy->m_Childs.push_back(clone);
    }
    return copy;
}

bool CSceneGroup::CanHold(const CBaseSceneObject& _child)
{
    return dynamic_cast<const CSceneGroup*>(&_child) == nullptr;
}

void CSceneGroup::InsertChild(const CBaseSceneObjectPtr& _child, CBaseSceneObject* _before)
{
    if (_child && !OXEL_ASSERT(CanHold(*_child)))
        return;
    auto position = m_Childs.begin();
    while (position != m_Childs.end() && position->get() != _before)
        ++position;
    // A null _before would otherwise match an empty entry in the loop above; a _before not found
    // has already left the position at the end.
    if (_before == nullptr)
        position = m_Childs.end();
    // Inserting leaves a std::list's iterators valid, so the version isn't told here, unlike on
    // removal.
    m_Childs.insert(position, _child);
}

void CSceneGroup::RemoveChild(CBaseSceneObject& _child)
{
    const auto first = std::find_if(m_Childs.begin(), m_Childs.end(),
                                     [&_child](const CBaseSceneObjectPtr& _entry) { return _entry.get() == &_child; });
    if (first == m_Childs.end())
        return;
    // Held until the end: the list may hold its last reference.
    const CBaseSceneObjectPtr keep = *first;
    m_Walks.Remove(m_Childs, _child, m_ChildsVersion);
    if (_child.GetParentGroup() == this)
        _child.SetParentGroup(nullptr);
}

void CSceneGroup::SetCurrent(const std::wstring& _id, bool _keep_opaque, float _time, oxel::core::CTimer* _timer)
{
    const bool fade = _time > FadeThresholdMs;
    bool keep_opaque = _keep_opaque;
    // With A shown and B hidden after it, SetCurrent("B", true, 500, timer) meets B first: B fades
    // in with the opaque setting, then A fades out without it.
    for (auto entry = m_Childs.rbegin(); entry != m_Childs.rend(); ++entry)
    {
        const CBaseSceneObjectPtr& child = *entry;
        const bool hidden = child->ReadObjectFlag(ObjectFlagHidden);
        if (child->GetId() == _id)
        {
            if (fade && hidden)
            {
                CEffectsList::Instance().AddEffect(new CAlphaEffect(child, true, keep_opaque, _time, _timer));
                keep_opaque = false;
            }
            child->ClearObjectFlag(ObjectFlagHidden);
        }
        else
        {
            if (fade && !hidden)
            {
                CEffectsList::Instance().AddEffect(new CAlphaEffect(child, false, keep_opaque, _time, _timer));
                keep_opaque = false;
            }
            child->RaiseObjectFlag(ObjectFlagHidden);
        }
    }
}

void CSceneGroup::SetCurrentByNumber(int _number)
{
    int count = 0;
    for (const CBaseSceneObjectPtr& child : m_Childs)
    {
        // Counting before comparing makes the numbers start at 1: of three children, 2 gives
        // hidden, shown, hidden. No fade is made.
        if (++count == _number)
            child->ClearObjectFlag(ObjectFlagHidden);
        else
            child->RaiseObjectFlag(ObjectFlagHidden);
    }
}

bool CSceneGroup::IsCurrent(const std::wstring& _id) const
{
    for (const CBaseSceneObjectPtr& child : m_Childs)
        if (!child->ReadObjectFlag(ObjectFlagHidden) && child->GetId() == _id)
            return true;
    return false;
}

bool CSceneGroup::FindState(const std::wstring& _id) const
{
    return GetStateById(_id) != nullptr;
}

CBaseSceneObject* CSceneGroup::GetStateById(const std::wstring& _id) const
{
    // Hidden children count too; among equal ids the first in the list wins, while SetCurrent
    // shows them all.
    for (const CBaseSceneObjectPtr& child : m_Childs)
        if (child->GetId() == _id)
            return child.get();
    return nullptr;
}

std::wstring CSceneGroup::GetFirstVisibleState() const
{
    for (const CBaseSceneObjectPtr& child : m_Childs)
        if (!child->ReadObjectFlag(ObjectFlagHidden))
            return child->GetId();
    return std::wstring();
}

}  // namespace zorn
