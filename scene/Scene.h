// One picture of a hidden-object level: its objects, its areas and the content list that the
// scene widget hit-tests; and the factory that makes objects from the quest file.
#pragma once

#include "framework/misc/GenericIterator.h"
#include "scene/BaseSceneObject.h"
#include "scene/ObjectListWalks.h"

#include <list>

namespace zorn {

class CLevel;

class CScene : public CTreeNode
{
public:
    using ObjectList = std::list<CBaseSceneObjectPtr>;

    CScene() = default;
    // Copies every field; the copy shares the objects and areas.
    CScene(const CScene&) = default;
    ~CScene() override;

    // Every entry of that object; asked while the scene is updated or drawn, the entries stay,
    // skipped, until that ends. The same for areas.
    virtual void RemoveObject(CBaseSceneObject& _object);
    // In front of _before, or at the end when it is null or not in the list. The content list
    // follows only at the next full load, clone or level removal.
    virtual void InsertObject(const CBaseSceneObjectPtr& _object, CBaseSceneObject* _before);
    virtual void RemoveArea(CBaseSceneObject& _area);
    virtual void InsertArea(const CBaseSceneObjectPtr& _area, CBaseSceneObject* _before);

    std::wstring GetId() const { return m_Id; }
    void SetId(const std::wstring& _id) { m_Id = _id; }
    oxel::misc::Vector<float> GetSize() const { return m_Size; }
    void SetSize(const oxel::misc::Vector<float>& _size) { m_Size = _size; }
    oxel::misc::Vector<float> GetOffset() const { return m_Offset; }
    void SetOffset(const oxel::misc::Vector<float>& _offset) { m_Offset = _offset; }
    // Not owning.
    // Null once the level is gone, whether or not it lists the scene.
    CLevel* GetParentLevel() const { return m_ParentLevel.get(); }
    void SetParentLevel(CLevel* _level);

    oxel::misc::CGenericIterator<ObjectList> GetObjects()
    {
        return oxel::misc::CGenericIterator<ObjectList>(m_Objects, m_ObjectsVersion);
    }
    oxel::misc::CConstGenericIterator<ObjectList> GetObjects() const
    {
        return oxel::misc::CConstGenericIterator<ObjectList>(m_Objects, m_ObjectsVersion);
    }
    oxel::misc::CGenericIterator<ObjectList> GetAreas()
    {
        return oxel::misc::CGenericIterator<ObjectList>(m_Areas, m_AreasVersion);
    }
    oxel::misc::CConstGenericIterator<ObjectList> GetAreas() const
    {
        return oxel::misc::CConstGenericIterator<ObjectList>(m_Areas, m_AreasVersion);
    }
    oxel::misc::CGenericIterator<ObjectList> GetContentObjects()
    {
        return oxel::misc::CGenericIterator<ObjectList>(m_ContentObjects, m_ContentVersion);
    }
    oxel::misc::CConstGenericIterator<ObjectList> GetContentObjects() const
    {
        return oxel::misc::CConstGenericIterator<ObjectList>(m_ContentObjects, m_ContentVersion);
    }
    unsigned int EnumObjects() const { return static_cast<unsigned int>(m_Objects.size()); }
    unsigned int EnumAreas() const { return static_cast<unsigned int>(m_Areas.size()); }
    unsigned int EnumContentObjects() const { return static_cast<unsigned int>(m_ContentObjects.size()); }

    // The last object (area) of that id, or null.
    CBaseSceneObject* IsContentObject(const std::wstring& _id) const;
    CBaseSceneObject* IsContentArea(const std::wstring& _id) const;
    // The objects in order, each group replaced by its children.
    void UpdateContentObjects();

    // Back to front, skipping removed objects.
    void Update();
    // Back to front, so the first object lies on top; then the areas' outlines while the
    // level's switch is on.
    void DrawGame(oxel::graphics::CRenderer* _renderer) const;

    void Load(const oxel::core::CSettingsGroup* _group, bool _state_only);
    void Save(oxel::misc::CXmlElement& _element, bool _state_only);
    // A copy with clones of the objects and areas; the caller takes it.
    CScene* Clone();

    // An "object" element by its type, a "group" element as a group; null for anything else.
    static CBaseSceneObject* CreateObject(const oxel::core::CSettingsGroup* _element, bool _state_only);
    // "image" or "clip"; null for any other type.
    static CBaseSceneObject* CreateObjectByType(const oxel::core::CSettingsGroup* _element, bool _state_only);

private:
    ObjectList m_Objects;                       // file order; the first is drawn on top
    ObjectList m_Areas;
    ObjectList m_ContentObjects;                // the objects with groups replaced by their children
    // Each list's version is told whenever an entry leaves it (when a removal is asked during a
    // walk too, though the entry leaves at the walk's end); the content list is rebuilt whole.
    oxel::misc::CListVersion m_ObjectsVersion;
    oxel::misc::CListVersion m_AreasVersion;
    oxel::misc::CListVersion m_ContentVersion;
    std::wstring m_Id;
    oxel::misc::Vector<float> m_Size;
    oxel::misc::Vector<float> m_Offset;         // kept for the scripts
    oxel::misc::CWatchedLink<CLevel> m_ParentLevel;   // not owning
    mutable CObjectListWalks m_ObjectWalks;     // drawing walks the objects and areas too
    mutable CObjectListWalks m_AreaWalks;
};

using CScenePtr = boost::intrusive_ptr<CScene>;

}  // namespace zorn
