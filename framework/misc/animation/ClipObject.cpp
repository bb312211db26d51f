// The clip object base: interpolation, applying states, key sounds and the transport.
#include "framework/misc/animation/ClipObject.h"

#include "framework/misc/MathUtils.h"
#include "framework/misc/animation/ClipSounds.h"
#include "framework/misc/animation/PathObject.h"

#include <algorithm>
#include <cmath>

namespace oxel::misc::anim {

namespace {

constexpr float FlipSwitchCoef = 0.999f;        // flips take key B's bits from here on
constexpr float KeyCoefTolerance = 0.001f;      // custom flags show only this close to a key
constexpr float CoefWrapLimit = 1.001f;         // path coefficients up to this stay unwrapped

// A path coefficient folded into 0..1: whole turns dropped (values up to 1.001 stay, so 1.0 stays
// 1.0), negative values counted back from 1.
float WrapCoef(float _coef)
{
    float wrapped = std::fabs(_coef);
    if (wrapped > CoefWrapLimit)
        wrapped = wrapped - std::trunc(wrapped);
    return _coef >= 0.0f ? wrapped : 1.0f - wrapped;
}

float Lerp(float _a, float _b, float _coef)
{
    return _a + (_b - _a) * _coef;
}

// A channel between two keys, within 0..255 whatever the keys hold (a script may set any int).
int32_t LerpChannel(int32_t _a, int32_t _b, float _coef)
{
    const double value = double(_a) + (double(_b) - double(_a)) * double(_coef);
    return std::clamp(TruncateToInteger<int32_t>(value), 0, 255);
}

}  // namespace

CClipObject::CClipObject() = default;

CClipObject::CClipObject(const CClipObject& _other, WithoutOwnPath)
    : CAnimatedObject<CClipObjectState>(_other), m_Id(_other.m_Id), m_SnapToPath(_other.m_SnapToPath),
      m_Path(_other.GetPath()), m_PathAlive(_other.m_PathAlive), m_UserFlags(_other.m_UserFlags),
      m_Visible(_other.m_Visible), m_Sounds(_other.m_Sounds), m_SoundsDisabled(_other.m_SoundsDisabled)
{
}

CClipObject::CClipObject(const CClipObject& _other) : CClipObject(_other, WithoutOwnPath())
{
    // The paths of the object's own are copied with it, link by link: a script makes the chain
    // as long as it likes, and a copy that recursed per link would run out of stack. Built, this
    // object is whole, so a failing link leaves the destructor a chain to take apart.
    CClipObject* copy = this;
    for (const CClipObject* from = &_other; from->m_OwnPath; from = from->m_OwnPath.get())
    {
        copy->m_OwnPath.reset(new CPathObject(*from->m_OwnPath, WithoutOwnPath()));
        copy->m_Path = copy->m_OwnPath.get();
        copy->m_PathAlive = TetherLiveness(copy->m_Path);
        copy = copy->m_OwnPath.get();
    }
}

CClipObject::~CClipObject()
{
    StopSounds();
    // The kept paths go one after another, each without one of its own by then: released as
    // members, each would release the next inside its own destructor.
    std::unique_ptr<CPathObject> next = std::move(m_OwnPath);
    while (next)
    {
        std::unique_ptr<CPathObject> after = std::move(next->m_OwnPath);
        next = std::move(after);
    }
}

void CClipObject::InterpolateState(float _coef, CClipObjectState& _state)
{
    const KeyState* key_a = GetKeyA();
    const KeyState* key_b = GetKeyB();
    if (!key_a || !key_b)
        return;
    const CClipObjectState& a = key_a->State;
    const CClipObjectState& b = key_b->State;

    _state.Pos = a.Pos + (b.Pos - a.Pos) * _coef;
    for (int i = 0; i < 4; ++i)
        _state.Poly.Points[i] = a.Poly.Points[i] + (b.Poly.Points[i] - a.Poly.Points[i]) * _coef;
    _state.Angle = Lerp(a.Angle, b.Angle, _coef);   // no shortest way: a turn of 2 pi is a full turn

    _state.Color = graphics::Color(LerpChannel(a.Color.Alpha, b.Color.Alpha, _coef),
                                   LerpChannel(a.Color.Red, b.Color.Red, _coef),
                                   LerpChannel(a.Color.Green, b.Color.Green, _coef),
                                   LerpChannel(a.Color.Blue, b.Color.Blue, _coef));
    _state.Color.Clamp();

    _state.FlipFlags = _coef >= FlipSwitchCoef ? b.FlipFlags : a.FlipFlags;
    if (std::fabs(_coef) < KeyCoefTolerance)
        _state.CustomFlags = a.CustomFlags;
    else if (std::fabs(_coef - 1.0f) < KeyCoefTolerance)
        _state.CustomFlags = b.CustomFlags;
    else
        _state.CustomFlags = 0;             // the bits act at the keys only

    const float ca = WrapCoef(a.Coef);
    const float cb = WrapCoef(b.Coef);
    const CPathObject* path = GetPath();
    if (path && !path->IsClosed())
    {
        _state.Coef = Lerp(ca, cb, _coef);  // an open path has no way round
        return;
    }
    // Without a path (or on a closed one) the coefficient runs the shorter way round the loop,
    // backward on a tie.
    const float forward = (cb >= ca && cb <= CoefWrapLimit) ? cb - ca : 1.0f - ca + cb;
    const float backward = (ca >= cb && cb >= 0.0f) ? ca - cb : 1.0f - cb + ca;
    _state.Coef = WrapCoef(backward <= forward ? ca - backward * _coef : ca + forward * _coef);
}

void CClipObject::ApplyState(const CClipObjectState& _state, int32_t _key_time)
{
    const CPathObject* path = m_SnapToPath ? GetPath() : nullptr;
    if (path)
        DoSetPos(path->GetPathData().GetPosByCoef(_state.Coef));
    else
        DoSetPos(_state.Pos);
    SetPoly(_state.Poly);
    SetAngle(_state.Angle);
    SetColor(_state.Color);
    SetFlipFlags(_state.FlipFlags);
    SetCustomFlags(_state.CustomFlags);

    // -1 marks an interpolated state, which starts no sound.
    if (m_SoundsDisabled || _key_time == -1)
        return;
    const auto bound = m_Sounds.find(_key_time);
    if (bound == m_Sounds.end())
        return;
    const uint32_t handle = CClipSounds::Play(bound->second.Id);
    if (handle == 0)
        return;                             // refused or no sound system: nothing to keep
    m_PlayingSounds.push_back(handle);
    ForgetFinishedSounds();
}

void CClipObject::Update()
{
}

void CClipObject::SetId(const std::string& _id)
{
    m_Id = _id;
}

std::string CClipObject::GetResourceId() const
{
    return std::string();
}

void CClipObject::AddFlipFlags(int32_t _bits)
{
    SetFlipFlags(GetFlipFlags() | _bits);
}

void CClipObject::RemFlipFlags(int32_t _bits)
{
    SetFlipFlags(GetFlipFlags() & ~_bits);
}

void CClipObject::AddCustomFlags(int32_t _bits)
{
    SetCustomFlags(GetCustomFlags() | _bits);
}

void CClipObject::RemCustomFlags(int32_t _bits)
{
    SetCustomFlags(GetCustomFlags() & ~_bits);
}

void CClipObject::SnapToPath(bool _snap)
{
    if (_snap == m_SnapToPath)
        return;
    m_SnapToPath = _snap;
    SnapKeyStates();
}

void CClipObject::SetPath(CPathObject* _path)
{
    if (_path == GetPath())
        return;
    m_Path = _path;
    m_PathAlive = _path ? TetherLiveness(_path) : std::weak_ptr<const void>();
    if (m_OwnPath.get() != _path)
        m_OwnPath.reset();
    SnapKeyStates();
}

void CClipObject::AdoptPath(CPathObject* _path)
{
    std::unique_ptr<CPathObject> own(_path);
    SetPath(_path);
    m_OwnPath = std::move(own);
}

bool CClipObject::KeepsThroughOwnPaths(const CClipObject* _object) const
{
    // Every adoption that would close a loop is refused, so the chain ends.
    for (const CClipObject* kept = this; kept; kept = kept->m_OwnPath.get())
        if (kept == _object)
            return true;
    return false;
}

void CClipObject::RetargetPath(CPathObject* _path)
{
    if (m_OwnPath)
        return;
    m_Path = _path;
    m_PathAlive = _path ? TetherLiveness(_path) : std::weak_ptr<const void>();
}

void CClipObject::SnapKeyStates()
{
    // Turning snapping off keeps the coefficients; the positions never change.
    const CPathObject* path = GetPath();
    if (!m_SnapToPath || !path)
        return;
    misc::Vector<float> offset;
    for (KeyStateIteratorT keys = GetKeyStates(); !keys.IsEnd(); keys.Next())
    {
        CClipObjectState& state = keys.Get().State;
        state.Coef = path->GetPathData().GetCoefByPos(state.Pos, offset);
    }
}

misc::Location CClipObject::GetLocation() const
{
    return misc::Location(GetPos(), GetPoly(), GetAngle());
}

bool CClipObject::IsContains(const misc::Vector<float>& _point) const
{
    return GetLocation().IsContains(_point);
}

void CClipObject::Reload()
{
}

void CClipObject::DisableSounds(bool _disable)
{
    if (_disable == m_SoundsDisabled)
        return;
    m_SoundsDisabled = _disable;
    ForgetFinishedSounds();
    for (const uint32_t handle : m_PlayingSounds)
        CClipSounds::SetVolume(handle, _disable ? 0.0f : CClipSounds::GetTypeVolume(handle));
}

void CClipObject::SetTime(int32_t _time, bool _update)
{
    CAnimatedObject<CClipObjectState>::SetTime(_time, _update);
}

void CClipObject::MoveTime(int32_t _time, bool _update)
{
    CAnimatedObject<CClipObjectState>::MoveTime(_time, _update);
}

void CClipObject::Play()
{
    if (GetAnimationState() == AnimationStatePaused)
        PauseSounds(false);
    PlayAnimation();
}

void CClipObject::Pause()
{
    PauseAnimation();
    PauseSounds(true);
}

void CClipObject::Stop()
{
    StopAnimation();
    StopSounds();
}

void CClipObject::SetPos(const misc::Vector<float>& _pos)
{
    const CPathObject* snap = m_SnapToPath ? GetPath() : nullptr;
    if (snap)
    {
        const CPath& path = snap->GetPathData();
        misc::Vector<float> offset;
        DoSetPos(path.GetPosByCoef(path.GetCoefByPos(_pos, offset)));
    }
    else
    {
        DoSetPos(_pos);
    }
}

CClipObjectState CClipObject::GetState() const
{
    CClipObjectState state;
    state.Pos = GetPos();
    if (const CPathObject* path = m_SnapToPath ? GetPath() : nullptr)
    {
        misc::Vector<float> offset;
        state.Coef = path->GetPathData().GetCoefByPos(state.Pos, offset);
    }
    state.Poly = GetPoly();
    state.Angle = GetAngle();
    state.Color = GetColor();
    state.FlipFlags = GetFlipFlags();
    state.CustomFlags = GetCustomFlags();
    return state;
}

void CClipObject::SetSound(int32_t _key_time, const std::string& _sound_id)
{
    m_Sounds[_key_time].Id = _sound_id;
}

void CClipObject::UnsetSound(int32_t _key_time)
{
    m_Sounds.erase(_key_time);
}

const std::string& CClipObject::GetSound(int32_t _key_time) const
{
    static const std::string none;
    const auto bound = m_Sounds.find(_key_time);
    return bound != m_Sounds.end() ? bound->second.Id : none;
}

std::weak_ptr<const void> CClipObject::WatchSound(int32_t _key_time) const
{
    const auto bound = m_Sounds.find(_key_time);
    return bound != m_Sounds.end() ? bound->second.Life.Watch() : std::weak_ptr<const void>();
}

void CClipObject::ForgetFinishedSounds()
{
    m_PlayingSounds.remove_if([](uint32_t _handle) { return !CClipSounds::IsSound(_handle); });
}

void CClipObject::StopSounds()
{
    ForgetFinishedSounds();
    for (const uint32_t handle : m_PlayingSounds)
        CClipSounds::Stop(handle);
}

void CClipObject::PauseSounds(bool _pause)
{
    ForgetFinishedSounds();
    for (const uint32_t handle : m_PlayingSounds)
        CClipSounds::Pause(handle, _pause);
}

}  // namespace oxel::misc::anim
