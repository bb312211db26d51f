// The clip: loading from a definition, the frame update, the transport and the drawing.
#include "framework/misc/animation/Clip.h"

#include "framework/core/LogClient.h"
#include "framework/core/TimeManager.h"
#include "framework/graphics/Renderer.h"
#include "framework/misc/Matrix.h"
#include "framework/misc/Poly.h"
#include "framework/misc/StringConversions.h"
#include "framework/misc/animation/ClipViewObject.h"
#include "framework/misc/animation/ImageObject.h"
#include "framework/misc/animation/ParticleObject.h"
#include "framework/misc/animation/PathObject.h"
#include "framework/misc/animation/TextObject.h"

#include <string>
#include <vector>

namespace oxel::misc::anim {

bool g_LoadHiddenClipObjects = true;

namespace {

// Keeps an id on the list of definitions being loaded for its lifetime.
class LoadingScope
{
public:
    LoadingScope(std::vector<std::wstring>& _ids, const std::wstring& _id) : m_Ids(_ids) { m_Ids.push_back(_id); }
    ~LoadingScope() { m_Ids.pop_back(); }
    LoadingScope(const LoadingScope&) = delete;
    LoadingScope& operator=(const LoadingScope&) = delete;

private:
    std::vector<std::wstring>& m_Ids;
};

// Counts a clip update on the stack for its lifetime.
class UpdateScope
{
public:
    explicit UpdateScope(int& _depth) : m_Depth(_depth) { ++m_Depth; }
    ~UpdateScope() { --m_Depth; }
    UpdateScope(const UpdateScope&) = delete;
    UpdateScope& operator=(const UpdateScope&) = delete;

private:
    int& m_Depth;
};

// What the current outermost load has made so far, with everything nested in it.
struct LoadBudget
{
    size_t Objects = 0;
    uint64_t TimersBefore = core::CTimeManager::GetTimersMadeOnThisThread();
    bool Reported = false;

    size_t Timers() const
    {
        return static_cast<size_t>(core::CTimeManager::GetTimersMadeOnThisThread() - TimersBefore);
    }
    bool Spent() const { return Objects >= CClip::MaxObjectsPerLoad || Timers() >= CClip::MaxTimersPerLoad; }
};
LoadBudget g_LoadBudget;

const wchar_t* const ObjectsLimitText =
    L"Clip '%ls' reaches the limit of %u objects in one load; what it and the clips after it would add is left empty";
const wchar_t* const TimersLimitText =
    L"Clip '%ls' reaches the limit of %u timers in one load; what it and the clips after it would add is left empty";

// Reports the first clip that a load leaves empty for its limits; the ones after it are quiet.
void ReportLimit(const wchar_t* _format, const std::wstring& _id, size_t _limit)
{
    if (g_LoadBudget.Reported)
        return;
    g_LoadBudget.Reported = true;
    misc::GetLog().LogFormat(core::CLogClient::Error, _format, _id.c_str(), static_cast<unsigned>(_limit));
}

// Names the limit that the load has reached.
void ReportSpent(const std::wstring& _id)
{
    if (g_LoadBudget.Timers() >= CClip::MaxTimersPerLoad)
        ReportLimit(TimersLimitText, _id, CClip::MaxTimersPerLoad);
    else
        ReportLimit(ObjectsLimitText, _id, CClip::MaxObjectsPerLoad);
}

// Resolves "path" references to the clip's own path objects.
class ClipPaths : public CClipObject::LoadPathHelper
{
public:
    explicit ClipPaths(const std::vector<std::unique_ptr<CPathObject>>& _paths) : m_Paths(_paths) {}

    CPathObject* GetPathObject(const std::wstring& _id) override
    {
        if (_id.empty())
            return nullptr;
        const std::string id = misc::ToNarrow(_id);
        for (const auto& path : m_Paths)
            if (path->GetId() == id)
                return path.get();
        return nullptr;
    }

private:
    const std::vector<std::unique_ptr<CPathObject>>& m_Paths;
};

// A new object of the kind the element names; null for any other name.
CClipObject* MakeObject(const std::wstring& _kind)
{
    const std::string kind = misc::ToNarrow(_kind);
    if (kind == CImageObject::GetClassType())
        return new CImageObject();
    if (kind == CParticleObject::GetClassType())
        return new CParticleObject();
    if (kind == CClipViewObject::GetClassType())
        return new CClipViewObject();
    if (kind == CTextObject::GetClassType())
        return new CTextObject();
    return nullptr;
}

}  // namespace

CClip::CClip()
{
    g_ClipLibrary.RegisterClip(this);
}

CClip::CClip(const CClip& _other)
    : m_DesignRect(_other.m_DesignRect), m_Pos(_other.m_Pos), m_Size(_other.m_Size), m_Angle(_other.m_Angle),
      m_Color(_other.m_Color), m_AdditiveBlend(_other.m_AdditiveBlend), m_FlipFlags(_other.m_FlipFlags),
      m_SoundsDisabled(_other.m_SoundsDisabled)
{
    m_Paths.reserve(_other.m_Paths.size());
    for (const auto& path : _other.m_Paths)
        m_Paths.emplace_back(new CPathObject(*path));
    // The clones still point at the source's path objects: give them ours of the same index,
    // so that the copy outlives its source.
    auto own_path = [this, &_other](CPathObject* _path) -> CPathObject* {
        for (size_t i = 0; i < _other.m_Paths.size(); ++i)
            if (_other.m_Paths[i].get() == _path)
                return m_Paths[i].get();
        return nullptr;
    };
    for (const auto& path : m_Paths)
        if (path->GetPath())
            path->RetargetPath(own_path(path->GetPath()));
    m_Objects.reserve(_other.m_Objects.size());
    for (const CClipObject* object : _other.m_Objects)
    {
        CClipObject* clone = object->Clone();
        if (clone->GetPath())
            clone->RetargetPath(own_path(clone->GetPath()));
        m_Objects.push_back(clone);
    }
    g_ClipLibrary.RegisterClip(this);
}

CClip::~CClip()
{
    Clear();
    g_ClipLibrary.UnregisterClip(this);
}

void CClip::SetLoadHiddenObjects(bool _load)
{
    g_LoadHiddenClipObjects = _load;
}

void CClip::Clear()
{
    for (CClipObject* object : m_Objects)
        delete object;
    m_Objects.clear();
    m_Paths.clear();
}

void CClip::Load(const std::string& _id, bool _reset)
{
    Load(g_ClipLibrary.FindClip(_id), _reset);
}

void CClip::Load(const core::CSettingsGroup& _element, bool _reset)
{
    Clear();
    const std::wstring& id = _element.GetValue(L"id");
    g_ClipLibrary.SetClipId(this, id);

    // A clip nested in itself through clip-view objects would recurse until the stack runs out;
    // one nested too deep, or past the objects one load may make, would take minutes.
    const size_t depth = g_ClipLibrary.m_LoadingIds.size();
    if (depth == 0)
        g_LoadBudget = LoadBudget();
    const bool cycle = g_ClipLibrary.IsBeingLoaded(id);
    const bool too_deep = depth >= MaxNestingDepth;
    const bool spent = g_LoadBudget.Spent() ||
                       g_LoadBudget.Objects + _element.EnumChildren(L"path") > MaxObjectsPerLoad;
    if (cycle)
        misc::GetLog().LogFormat(core::CLogClient::Error, L"Clip '%ls' contains itself; it is left empty",
                                 id.c_str());
    else if (too_deep)
        ReportLimit(L"Clip '%ls' is nested deeper than %u clips; it is left empty", id, MaxNestingDepth);
    else if (spent)
        ReportSpent(id);
    const core::CSettingsGroup& element =
        cycle || too_deep || spent ? core::CSettingsGroup::GetEmptyGroup() : _element;
    LoadingScope scope(g_ClipLibrary.m_LoadingIds, id);

    element.ReadOptionalFloat(L"x", m_DesignRect.X);
    element.ReadOptionalFloat(L"y", m_DesignRect.Y);
    element.ReadOptionalFloat(L"w", m_DesignRect.Width);
    element.ReadOptionalFloat(L"h", m_DesignRect.Height);

    const uint32_t path_count = element.EnumChildren(L"path");
    for (uint32_t i = 0; i < path_count; ++i)
        m_Paths.emplace_back(new CPathObject());
    g_LoadBudget.Objects += path_count;
    m_Objects.reserve(element.EnumChildren() - path_count);

    ClipPaths resolver(m_Paths);
    size_t next_path = 0;
    for (const auto& child : element.GetChildren())
    {
        const std::wstring& name = child->GetName();
        if (name == L"path")
        {
            m_Paths[next_path++]->Load(*child, resolver);
            continue;
        }
        if (!g_LoadHiddenClipObjects && child->GetValue(L"vis") != L"true")
            continue;
        if (g_LoadBudget.Spent())
        {
            ReportSpent(id);
            break;
        }
        CClipObject* object = MakeObject(name);
        if (!object)
            continue;
        ++g_LoadBudget.Objects;
        m_Objects.push_back(object);
        object->Load(*child, resolver);
    }

    if (_reset)
    {
        m_Pos = misc::Vector<float>();
        m_Size = GetViewSize();
        m_Angle = 0.0f;
        m_Color = graphics::Color();
        m_AdditiveBlend = false;
        m_FlipFlags = 0;
        m_SoundsDisabled = false;
    }
    Play();
}

void CClip::Update()
{
    {
        UpdateScope scope(g_ClipLibrary.m_UpdateDepth);
        for (CClipObject* object : m_Objects)
        {
            object->Update();
            object->UpdateState();
        }
    }
    // A reload remakes the objects of every live clip, this one's and those of the clips around
    // it included: only the outermost update runs it, once no object is being updated, and
    // nothing of this clip is touched after it.
    if (g_ClipLibrary.m_UpdateDepth == 0)
        g_ClipLibrary.CheckFiles();
}

void CClip::Draw(graphics::CRenderer* _renderer) const
{
    // A zero design size cannot be scaled to any displayed size.
    if (!_renderer || m_DesignRect.Width == 0.0f || m_DesignRect.Height == 0.0f)
        return;
    graphics::CRenderStateGuard guard(_renderer);

    const float sx = (m_FlipFlags & FlipHorizontal) ? -1.0f : 1.0f;
    const float sy = (m_FlipFlags & FlipVertical) ? -1.0f : 1.0f;
    const misc::Matrix<float> centre = misc::MatrixTranslation(-m_DesignRect.X - m_DesignRect.Width / 2.0f,
                                                               -m_DesignRect.Y - m_DesignRect.Height / 2.0f);
    const misc::Matrix<float> scale =
        misc::MatrixScale(m_Size.X / m_DesignRect.Width * sx, m_Size.Y / m_DesignRect.Height * sy);
    _renderer->ApplyMatrix(centre * scale * misc::MatrixRotation(m_Angle) * misc::MatrixTranslation(m_Pos.X, m_Pos.Y));
    _renderer->SetClipPoly(misc::Poly4FromRect(m_DesignRect));
    _renderer->SetColor(_renderer->GetColor() * m_Color);
    if (m_AdditiveBlend)
        _renderer->SetBlendMode(graphics::BlendAdditive);
    for (const CClipObject* object : m_Objects)
        object->Draw(_renderer);
}

void CClip::Play()
{
    for (CClipObject* object : m_Objects)
        object->Play();
}

void CClip::Pause()
{
    for (CClipObject* object : m_Objects)
        object->Pause();
}

void CClip::Stop()
{
    for (CClipObject* object : m_Objects)
        object->Stop();
}

void CClip::SetTime(int32_t _time)
{
    for (CClipObject* object : m_Objects)
        object->SetTime(_time, true);
}

void CClip::MoveTime(int32_t _time)
{
    for (CClipObject* object : m_Objects)
        object->MoveTime(_time, true);
}

misc::Vector<float> CClip::GetViewSize() const
{
    return misc::Vector<float>(m_DesignRect.Width, m_DesignRect.Height);
}

void CClip::DisableSounds(bool _disable)
{
    m_SoundsDisabled = _disable;
    for (CClipObject* object : m_Objects)
        object->DisableSounds(_disable);
}

CClipObject* CClip::FindObject(const char* _id) const
{
    if (!_id)
        return nullptr;
    for (CClipObject* object : m_Objects)
        if (object->GetId() == _id)
            return object;
    return nullptr;
}

void CClip::ReloadResources()
{
    for (CClipObject* object : m_Objects)
        object->Reload();
    for (const auto& path : m_Paths)
        path->Reload();
}

CPathObject* CClip::GetPathObject(uint32_t _index) const
{
    return _index < m_Paths.size() ? m_Paths[_index].get() : nullptr;
}

}  // namespace oxel::misc::anim
