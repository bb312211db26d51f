// Scenes and the object factory.
#include "scene/Scene.h"

#include "framework/core/Settings.h"
#include "framework/graphics/Renderer.h"
#include "framework/misc/XmlWriter.h"
#include "scene/Area.h"
#include "scene/ClipObject.h"
#include "scene/ImageObject.h"
#include "scene/Level.h"
#include "scene/SceneGroup.h"

namespace zorn {

namespace {

// Inserts ahead of _before, or at the end when _before is null or not in the list. With A, B, C
// and _before = B the result is A, new, B, C.
void InsertBefore(CScene::ObjectList& _list, const CBaseSceneObjectPtr& _entry, CBaseSceneObject* _before)
{
    auto position = _list.begin();
    while (_before != nullptr && position != _list.end() && position->get() != _before)
        ++position;
    // Needed because the loop does not run for null and leaves the position at the front.
    if (_before == nullptr)
        position = _list.end();
    _list.insert(position, _entry);
}

// Searches from the back, so with the ids a, b, a the third entry is found. Entries are
// dereferenced untested, so the list must hold no nulls.
CBaseSceneObject* FindLast(const CScene::ObjectList& _list, const std::wstring& _id)
{
    for (auto entry = _list.rbegin(); entry != _list.rend(); ++entry)
        if ((*entry)->GetId() == _id)
            return entry->get();
    return nullptr;
}

}  // namespace

CScene::~CScene() = default;

// Null is accepted: DrawGame then shows no areas.
void CScene::SetParentLevel(CLevel* _level)
{
    m_ParentLevel = _level;
}

// Goes through the walker that Update and DrawGame use, so a removal asked for by an object during
// its own update or drawing is left to that walker.
void CScene::RemoveObject(CBaseSceneObject& _object)
{
    m_ObjectWalks.Remove(m_Objects, _object, m_ObjectsVersion);
}

// The position also decides the drawing order: DrawGame goes backwards, so an object inserted
// before another is drawn over it.
void CScene::InsertObject(const CBaseSceneObjectPtr& _object, CBaseSceneObject* _before)
{
    InsertBefore(m_Objects, _object, _before);
}

void CScene::RemoveArea(CBaseSceneObject& _area)
{
    m_AreaWalks.Remove(m_Areas, _area, m_AreasVersion);
}

void CScene::InsertArea(const CBaseSceneObjectPtr& _area, CBaseSceneObject* _before)
{
    InsertBefore(m_Areas, _area, _before);
}

// Looks through m_Objects, not m_ContentObjects: a group is found by its id, its children are not.
CBaseSceneObject* CScene::IsContentObject(const std::wstring& _id) const
{
    return FindLast(m_Objects, _id);
}

CBaseSceneObject* CScene::IsContentArea(const std::wstring& _id) const
{
    return FindLast(m_Areas, _id);
}

// Rebuilds the flat list in which a group is replaced by its children: image A, group G with B and
// C, clip D gives A, B, C, D. Load and Clone call it once their lists are filled.
void CScene::UpdateContentObjects()
{
    m_ContentObjects.clear();
    m_ContentVersion.Change();
    for (const CBaseSceneObjectPtr& object : m_Objects)
    {
        const int type = object->GetType();
        if (type == CBaseSceneObject::ObjectType)
        {
            m_ContentObjects.push_back(object);
        }
        else if (type == CBaseSceneObject::GroupType)
        {
            if (const auto* group = dynamic_cast<const CSceneGroup*>(object.get()))
                for (auto child = group->GetChilds(); !child.IsEnd(); child.Next())
                    m_ContentObjects.push_back(child.Get());
        }
    }
}

void CScene::Update()
{
    // The flag is read when an object's turn comes, so one marked as removed earlier in the same
    // walk is skipped.
    m_ObjectWalks.WalkBackwards(m_Objects, m_ObjectsVersion, [](CBaseSceneObject& _object) {
        if (!_object.ReadObjectFlag(CBaseSceneObject::ObjectFlagRemoved))
            _object.Update();
    });
}

void CScene::DrawGame(oxel::graphics::CRenderer* _renderer) const
{
    if (_renderer == nullptr)
        return;
    // Created after the null test, since it takes the renderer, and kept until the areas are drawn
    // too.
    oxel::graphics::CRenderStateGuard guard(_renderer);
    // The lists change only by what the drawing asked for, once they are drawn.
    auto& objects_version = const_cast<oxel::misc::CListVersion&>(m_ObjectsVersion);
    // The walker takes changeable lists, hence the casts in this const method.
    auto& objects = const_cast<ObjectList&>(m_Objects);
    m_ObjectWalks.WalkBackwards(objects, objects_version, [_renderer](const CBaseSceneObject& _object) {
        // A hidden object is still drawn until its fade value reaches -1: at -0.5 it is drawn, at
        // -1.0 it is skipped.
        if (_object.ReadObjectFlag(CBaseSceneObject::ObjectFlagHidden) && _object.GetFadeAlpha() <= -1.0f)
            return;
        if (!_object.ReadObjectFlag(CBaseSceneObject::ObjectFlagRemoved))
            _object.DrawGame(_renderer);
    });
    // Drawn after the objects, so the areas appear on top of them.
    if (m_ParentLevel != nullptr && m_ParentLevel->GetShowChildSceneAreas())
    {
        auto& areas_version = const_cast<oxel::misc::CListVersion&>(m_AreasVersion);
        m_AreaWalks.WalkBackwards(const_cast<ObjectList&>(m_Areas), areas_version,
                                  [_renderer](const CBaseSceneObject& _area) { _area.Draw(_renderer); });
    }
}

// With _state_only, size, offset and the content list keep their values. Loaded objects and areas
// are appended to the lists.
void CScene::Load(const oxel::core::CSettingsGroup* _group, bool _state_only)
{
    if (_group == nullptr)
        return;
    _group->ReadValue(L"id", m_Id);
    if (!_state_only)
    {
        _group->ReadValue(L"size", m_Size);
        _group->ReadValue(L"offset", m_Offset);
    }
    if (const oxel::core::CSettingsGroup* objects = _group->GetChildRef(L"objects"))
    {
        for (const auto& element : objects->GetChildren())
        {
            // The smart pointer takes over the new object at once; an unknown element gives null
            // and is skipped.
            CBaseSceneObjectPtr object(CreateObject(element.get(), _state_only));
            if (object)
                m_Objects.push_back(object);
        }
    }
    if (const oxel::core::CSettingsGroup* areas = _group->GetChildRef(L"areas", true))
    {
        for (const oxel::core::CSettingsGroup* element = areas->GetChildRef(L"area", true); element != nullptr;
             element = element->GetNextSiblingRef())
        {
            CBaseSceneObjectPtr area(new CArea());
            area->Load(element, _state_only);
            m_Areas.push_back(area);
        }
    }
    if (!_state_only)
        UpdateContentObjects();
}

// Writes what Load reads, with size and offset left out for a state.
void CScene::Save(oxel::misc::CXmlElement& _element, bool _state_only)
{
    _element.Attr("id", m_Id);
    if (!_state_only)
    {
        _element.Attr("size", m_Size);
        _element.Attr("offset", m_Offset);
    }
    {
        // The block ends this element before the areas element begins, so the two do not nest.
        oxel::misc::CXmlElement objects(&_element, "objects");
        for (const CBaseSceneObjectPtr& object : m_Objects)
            object->Save(objects, _state_only);
    }
    {
        oxel::misc::CXmlElement areas(&_element, "areas");
        for (const CBaseSceneObjectPtr& area : m_Areas)
            area->Save(areas, _state_only);
    }
}

// Returns a new scene with objects and areas of its own. The copied lists still point to the
// original's entries, so they are cleared and refilled with clones; a null clone is left out.
CScene* CScene::Clone()
{
    auto* copy = new CScene(*this);
    copy->m_Areas.clear();
    for (const CBaseSceneObjectPtr& area : m_Areas)
        if (CBaseSceneObjectPtr clone{area->Clone()})
            copy->m_Areas.push_back(clone);
    copy->m_Objects.clear();
    for (const CBaseSceneObjectPtr& object : m_Objects)
        if (CBaseSceneObjectPtr clone{object->Clone()})
            copy->m_Objects.push_back(clone);
    // Must come last: until then the copy's content list does not match its new objects.
    copy->UpdateContentObjects();
    return copy;
}

// Chooses by element name and returns a new object that the caller must take over, or null for
// other names.
CBaseSceneObject* CScene::CreateObject(const oxel::core::CSettingsGroup* _element, bool _state_only)
{
    if (_element == nullptr)
        return nullptr;
    if (_element->GetName() == L"object")
        return CreateObjectByType(_element, _state_only);
    if (_element->GetName() == L"group")
    {
        auto* group = new CSceneGroup();
        group->Load(_element, _state_only);
        return group;
    }
    return nullptr;
}

// The type value decides the class before Load runs, and an unknown type creates nothing.
CBaseSceneObject* CScene::CreateObjectByType(const oxel::core::CSettingsGroup* _element, bool _state_only)
{
    if (_element == nullptr)
        return nullptr;
    const std::wstring& type = _element->GetValue(L"type");
    CBaseSceneObject* object = nullptr;
    if (type == L"image")
        object = new CImageObject();
    else if (type == L"clip")
        object = new CClipObject();
    else
        return nullptr;
    object->Load(_element, _state_only);
    return object;
}

}  // namespace zorn
