// The particle emitter: loading its description, moving and emitting particles, drawing them.
#include "framework/graphics/ParticleSystem.h"

#include "framework/core/Application.h"
#include "framework/core/LogClient.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/Settings.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/Renderer.h"
#include "framework/misc/MathUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace oxel::graphics {

namespace {

constexpr float MoveThreshold = 0.0001f;                // smaller moves do not turn the emitter
constexpr float SmallestSize = 0.00001f;                // forces divided by the size stop below it
constexpr float MinAnimationLength = 0.001f;

// A channel as drawn: clamped to 0..255 as a float, then truncated; NaN gives 0.
int32_t ToChannel(float _value)
{
    // Written as a negated test so that NaN, for which every comparison is false, leaves here too
    // and does not reach the integer cast. 254.9 is drawn as 254 and 300 as 255.
    if (!(_value > 0.0f))
        return 0;
    return static_cast<int32_t>(std::min(_value, 255.0f));
}

// A rate that reaches _delta over _time; 0 over no time.
float Rate(float _delta, float _time)
{
    return _time != 0.0f ? _delta / _time : 0.0f;
}

// Passes the channels in the constructor's red, green, blue, alpha order; ColorF stores them as
// red, green, alpha, blue.
ColorF ToColorF(const Color& _color)
{
    return ColorF(float(_color.Red), float(_color.Green), float(_color.Blue), float(_color.Alpha));
}

// Color takes alpha first, unlike ColorF. The factor undoes a scaling of the stored channels: 255
// for the variation, which SetColors keeps as a fraction, and 1 for absolute colours.
Color ToColor(const ColorF& _color, float _factor)
{
    using misc::TruncateToInteger;
    return Color(TruncateToInteger<int32_t>(_color.Alpha * _factor), TruncateToInteger<int32_t>(_color.Red * _factor),
                 TruncateToInteger<int32_t>(_color.Green * _factor), TruncateToInteger<int32_t>(_color.Blue * _factor));
}

}  // namespace

// The stored order is also the order of the channels in Particle::Color and its rates, so one loop
// over 0..3 can serve both. An index outside 0..2 reads blue.
float ColorF::operator[](int _index) const
{
    switch (_index)
    {
    case 0: return Red;
    case 1: return Green;
    case 2: return Alpha;
    default: return Blue;
    }
}

// Without an application the timer stays null. TimerTime() then gives 0 and Update() advances by
// 0, so such a system moves only through Update(_dt) or Advance().
CParticleSystem::CParticleSystem()
    : CParticleSystem(core::g_Application ? core::g_Application->GetTimeManager().AttachTimer(std::wstring(), nullptr)
                                          : nullptr)
{
}

CParticleSystem::CParticleSystem(core::CTimer* _timer) : m_Timer(_timer)
{
    // The setters are used rather than the fields because each also computes the cached unit
    // vector that belongs to its angle.
    SetWindDirection(0.0f);
    SetDirection(0.0f);
    m_PreviousPosition = m_Position;
}

CParticleSystem::~CParticleSystem() = default;

// The order of the reads matters towards the end: the capacity is worked out from the emission,
// the life times and the flags, so these must be in place before it.
void CParticleSystem::Load(const core::CSettingsGroup& _description)
{
    _description.ReadValue(L"pos", m_Position);
    // Makes the next MoveTo take its target as the previous position too, so that no particles are
    // strewn between the old place and the new one.
    m_Moved = false;
    _description.ReadValue(L"emiter_size", m_EmiterSize);
    SetDirection(_description.GetFloatValue(L"emiter_angle"));
    _description.ReadOptionalFloat(L"emission", m_Emission);
    _description.ReadOptionalFloat(L"direction", m_Direction);
    SetWindDirection(_description.GetFloatValue(L"wind_direction"));
    m_Spread = _description.GetFloatValue(L"spread");
    m_AngleShift = _description.GetFloatValue(L"angle_shift");
    m_StartSpeedMin = _description.GetFloatValue(L"start_speed_min");
    m_StartSpeedMax = _description.GetFloatValue(L"start_speed_max");
    m_LifeTimeMin = _description.GetFloatValue(L"life_time_min");
    m_LifeTimeMax = _description.GetFloatValue(L"life_time_max");
    m_GravityMin = _description.GetFloatValue(L"grav_min");
    m_GravityMax = _description.GetFloatValue(L"grav_max");
    m_WindMin = _description.GetFloatValue(L"wind_min");
    m_WindMax = _description.GetFloatValue(L"wind_max");
    m_EmiterType = _description.GetIntValue(L"emiter_type");
    m_RadialAccelerationMin = _description.GetFloatValue(L"rad_acc_min");
    m_RadialAccelerationMax = _description.GetFloatValue(L"rad_acc_max");
    m_TangentialAccelerationMin = _description.GetFloatValue(L"tang_acc_min");
    m_TangentialAccelerationMax = _description.GetFloatValue(L"tang_acc_max");
    m_SystemLifeTime = _description.GetFloatValue(L"system_life_time");
    // The array holds the keys in the order of Range5's fields and starts from the current ones,
    // so an element that the read leaves untouched keeps its value.
    float keys[5] = {m_SizeKeys.Start, m_SizeKeys.Mid, m_SizeKeys.End, m_SizeKeys.VariationFraction,
                     m_SizeKeys.VariationAmount};
    _description.ReadValue(L"size", keys);
    m_SizeKeys = Range5{keys[0], keys[1], keys[2], keys[3], keys[4]};
    float spin[5] = {m_SpinKeys.Start, m_SpinKeys.Mid, m_SpinKeys.End, m_SpinKeys.VariationFraction,
                     m_SpinKeys.VariationAmount};
    _description.ReadValue(L"spin", spin);
    m_SpinKeys = Range5{spin[0], spin[1], spin[2], spin[3], spin[4]};
    SetColors(_description.GetColorValue(L"start_color"), _description.GetColorValue(L"mid_color"),
              _description.GetColorValue(L"end_color"), _description.GetColorValue(L"var_color"),
              _description.GetColorValue(L"base_var_color"));
    const std::wstring texture_id = _description.GetStringValue(std::wstring(L"tex_id"));
    // A failed lookup leaves the previous texture, frame size and texture id in place, and the
    // rest of the description is still loaded.
    if (!SetTexture(texture_id))
        GetLog().LogFormat(core::CLogClient::Error, L"Error setting texture tex_id=%s", texture_id.c_str());
    m_Flags = static_cast<uint32_t>(_description.GetIntValue(L"flags"));
    const int32_t most_live = _description.GetIntValue(L"max_life_particles");
    m_Id = misc::CStringPoolRef(_description.GetStringValue(std::wstring(L"id")));

    // A burst keeps the factor 1, because its emission is the particle count itself and not a
    // rate.
    m_CapacityFactor = 1.0f;
    float count = 0.0f;
    if (m_AutomaticCapacity)
    {
        if ((m_Flags & FlagBurst) == 0)
        {
            // Slots needed per unit of emission: the longest time particles can pile up, in
            // seconds, with half as much again to spare. A longest life of 2000 ms gives the
            // factor 3, so 50 particles a second get 150 slots where about 100 are alive at once.
            // A system that ends sooner than its particles piles them up only for its own life
            // time.
            const float life = IsContinuous() ? m_LifeTimeMax : std::min(m_LifeTimeMax, m_SystemLifeTime);
            m_CapacityFactor = life / 1000.0f * 1.5f;
        }
        count = std::trunc(m_CapacityFactor * m_Emission);
        // max_life_particles is the upper limit of the computed count. Once it applies, or the
        // count is NaN, the factor -1 marks the capacity as fixed and SetEmission no longer grows
        // it.
        if (float(most_live) < count || std::isnan(count))
        {
            count = float(most_live);
            m_CapacityFactor = -1.0f;
        }
    }
    else
    {
        count = float(most_live);
        m_CapacityFactor = -1.0f;
    }
    // Counts below 1, negative ones from the description included, give no slots at all; EmitPass
    // then creates nothing.
    m_Capacity = count < 1.0f ? 0 : misc::TruncateToInteger<uint32_t>(count);
    if (m_Capacity > MaxCapacity)
    {
        GetLog().LogFormat(core::CLogClient::Warning, L"Particle system '%ls' asks for %u particles; it holds %u",
                           m_Id.GetString().c_str(), m_Capacity, MaxCapacity);
        m_Capacity = MaxCapacity;
        m_CapacityFactor = -1.0f;
    }
    // Resizing keeps the contents of the slots that remain, so particles already alive carry on
    // through a second Load.
    ResizeSlots(m_Capacity);
    // Live particles beyond a smaller capacity are dropped rather than left past the slots.
    m_LiveCount = std::min(m_LiveCount, m_Capacity);
}

bool CParticleSystem::SetTexture(const std::wstring& _id)
{
    core::CResourceManager* resources = core::g_Application ? core::g_Application->GetResourceManager() : nullptr;
    CAnimatedTexture* texture = resources ? resources->GetTexture(_id) : nullptr;
    if (!texture)
        return false;
    // Nothing is assigned before the lookup has succeeded, which is what lets a failed call leave
    // the system unchanged.
    m_Texture = texture;
    // An animation that shows no frame at time 0 still has a frame size.
    const CTexture* frame = texture->GetTexture(0.0f);
    m_FrameRect = frame ? misc::Rect<float>(frame->GetRect())
                        : misc::Rect<float>(0.0f, 0.0f, float(texture->GetWidth()), float(texture->GetHeight()));
    m_TextureId = misc::CStringPoolRef(_id);
    return true;
}

// The variation becomes a fraction of the way from start to mid, so a channel of 51 is stored as
// 0.2. The base variation stays in channel units, because InitParticle adds it directly to the
// colour.
void CParticleSystem::SetColors(const Color& _start, const Color& _mid, const Color& _end, const Color& _variation,
                                const Color& _base_variation)
{
    m_ColorKeys.Start = ToColorF(_start);
    m_ColorKeys.Mid = ToColorF(_mid);
    m_ColorKeys.End = ToColorF(_end);
    const ColorF variation = ToColorF(_variation);
    m_ColorKeys.Variation = ColorF(variation.Red / 255.0f, variation.Green / 255.0f, variation.Blue / 255.0f,
                                   variation.Alpha / 255.0f);
    m_ColorKeys.BaseVariation = ToColorF(_base_variation);
}

void CParticleSystem::GetColors(Color& _start, Color& _mid, Color& _end, Color& _variation,
                                Color& _base_variation) const
{
    _start = ToColor(m_ColorKeys.Start, 1.0f);
    _mid = ToColor(m_ColorKeys.Mid, 1.0f);
    _end = ToColor(m_ColorKeys.End, 1.0f);
    _variation = ToColor(m_ColorKeys.Variation, 255.0f);
    _base_variation = ToColor(m_ColorKeys.BaseVariation, 1.0f);
}

// Only the capacity and the rate change here; live particles are untouched. With the factor 3 a
// rate of 80 asks for 240 slots, and a later rate of 20 keeps those 240.
void CParticleSystem::SetEmission(float _rate)
{
    // Zero, negative and NaN rates all end up as 0, the value at which CountToEmit emits nothing.
    if (!(_rate > 0.0f))
    {
        m_Emission = 0.0f;
        return;
    }
    // With a fixed capacity, or a factor of 0 that would ask for no slots at any rate, the
    // capacity stays as it is; the slots are only brought up to it.
    if (m_CapacityFactor == -1.0f || m_CapacityFactor == 0.0f)
    {
        if (m_Particles.size() < m_Capacity)
            ResizeSlots(m_Capacity);
    }
    else
    {
        // A script's rate grows the capacity no further than a file may.
        const uint32_t count =
            std::min(misc::TruncateToInteger<uint32_t>(std::trunc(m_CapacityFactor * _rate)), MaxCapacity);
        if (count > m_Capacity)
        {
            m_Capacity = count;
            ResizeSlots(m_Capacity);
        }
    }
    m_Emission = _rate;
}

// Caches the unit vector by which EmitPass turns the birth offsets. It depends on three angles, so
// a change of the base angle or the angle shift shows in the offsets only after this has run
// again.
void CParticleSystem::SetDirection(float _emiter_angle)
{
    m_EmiterAngle = _emiter_angle;
    const float angle = m_EmiterAngle - m_BaseAngle - m_AngleShift;
    m_EmiterDirection = misc::Vector<float>(std::cos(angle), std::sin(angle));
}

// Setting the same emitter angle again recomputes the cached direction with the new base angle.
void CParticleSystem::SetBaseAngle(float _angle)
{
    m_BaseAngle = _angle;
    SetDirection(m_EmiterAngle);
}

void CParticleSystem::SetWindDirection(float _angle)
{
    m_WindAngle = _angle;
    m_WindDirection = misc::Vector<float>(std::cos(_angle), std::sin(_angle));
}

// Shifts the particles' origins, turns the emitter against its motion if asked to, and records the
// step just made, along which EmitPass spreads the births.
void CParticleSystem::MoveTo(float _x, float _y)
{
    const misc::Vector<float> target(_x, _y);
    const misc::Vector<float> d = target - m_Position;
    const bool carry = (m_Flags & FlagCarryParticles) != 0;
    // Covers the unused slots too, which does no harm since InitParticle rewrites them. The origin
    // follows the emitter in any case; the particle itself stays where it is unless
    // FlagCarryParticles is set.
    for (Particle& particle : m_Particles)
    {
        particle.Origin += d;
        if (carry)
            particle.Position += d;
    }
    if ((m_Flags & FlagFollowMotion) != 0 && (std::fabs(d.X) > MoveThreshold || std::fabs(d.Y) > MoveThreshold))
    {
        // Y grows downwards on the screen, hence the flipped sign. The angle is measured so that
        // particles trail behind: a move to the right gives -pi/2, for which InitParticle's (sin,
        // -cos) points left, and a move down gives 0, which points up.
        misc::Vector<float> u(d.X, -d.Y);
        u.Normalize();
        const misc::Vector<float> v(0.0f, -1.0f);
        const float lengths = std::sqrt(u.X * u.X + u.Y * u.Y) * std::sqrt(v.X * v.X + v.Y * v.Y);
        // Rounding can take the quotient just past +-1, where the arc cosine has no value.
        const float cosine = misc::Clamp((u.X * v.X + u.Y * v.Y) / lengths, -1.0f, 1.0f);
        float angle = std::acos(cosine);
        // The arc cosine yields only 0..pi, so the sign of the cross product tells the two sides
        // apart.
        if (v.Y * u.X - u.Y * v.X < 0.0f)
            angle = -angle;
        SetBaseAngle(angle);
    }
    else
        SetBaseAngle(0.0f);
    // The first move after Load or DropOldPos has no starting point, so both ends of the path are
    // set to the target.
    if (!m_Moved)
    {
        m_PreviousPosition = target;
        m_Moved = true;
    }
    else
        m_PreviousPosition = m_Position;
    // Assigned last, because the shift of the particles and m_PreviousPosition both need the old
    // position.
    m_Position = target;
}

void CParticleSystem::Pause(bool _pause)
{
    if (m_Timer.Get())
        m_Timer.Get()->Pause(_pause);
}

bool CParticleSystem::IsPaused() const
{
    return m_Timer.Get() && m_Timer.Get()->IsPaused();
}

void CParticleSystem::Reset()
{
    if (m_Timer.Get())
        m_Timer.Get()->SetTime(0.0f);
    m_SystemAge = 0.0f;
    m_BurstArmed = true;
    // The slots keep their old contents; InitParticle sets each field when a slot is used again.
    m_LiveCount = 0;
}

// A burst is judged by its live particles alone, so it also counts as dead before the first Update
// has fired it. A continuous system does not die, even when FlagStopEmit is set.
bool CParticleSystem::IsDead() const
{
    if ((m_Flags & FlagBurst) != 0)
        return m_LiveCount == 0;
    if (IsContinuous())
        return false;
    return m_SystemAge > m_SystemLifeTime && m_LiveCount == 0;
}

// Moving comes first so that particles born in this step are not aged by the whole step: they
// start with their own part of it and move from the next call on.
void CParticleSystem::Update(float _dt)
{
    MovePass(_dt);
    EmitPass(_dt);
}

void CParticleSystem::Update()
{
    Update(m_Timer.Get() ? m_Timer.Get()->GetFrameDelta() : 0.0f);
}

// With a total of 10000, a step of 16 and a longest life of 1000 ms there are 624 whole steps. One
// is run, 559 are covered by a single move of 8944 ms, 64 are run in full, and the last 16 ms
// close the stretch.
void CParticleSystem::Advance(float _total, float _step)
{
    if (!(_total > 0.0f) || !(_step > 0.0f))
        return;
    core::CTimer* timer = m_Timer.Get();
    const float start = TimerTime();
    const auto run_to = [&](int64_t _steps, float _dt) {
        // The timer is set from the start and the step count, so rounding does not add up. It must
        // be set before Update, since EmitPass reads it for the animation phase.
        if (timer)
            timer->SetTime(start + static_cast<float>(double(_steps) * _step));
        Update(_dt);
    };
    // Whole steps before the last, shorter or equal one, counted: a float sum of steps stops
    // growing long before a 32-bit advance time ends.
    const int64_t whole = misc::TruncateToInteger<int64_t>(std::ceil(double(_total) / _step)) - 1;
    // Only the last longest life can still show: whatever is born before it has died by the end.
    // So after the first step, which fires a burst as a full run would, the steps up to that
    // stretch only age the system and its particles.
    const double life = std::max(m_LifeTimeMin, m_LifeTimeMax);
    const double shown_steps = std::ceil(life / _step) + 1.0;
    int64_t done = 0;
    // An infinite or NaN life skips the shortcut. The second test also bounds shown_steps by
    // whole, so the conversion to an integer below stays in range.
    if (std::isfinite(shown_steps) && double(whole) > shown_steps + 1.0)
    {
        run_to(++done, _step);
        const int64_t resume = whole - static_cast<int64_t>(shown_steps);
        if (timer)
            timer->SetTime(start + static_cast<float>(double(resume) * _step));
        // Calls MovePass alone, so nothing is born in the skipped stretch, yet m_SystemAge still
        // grows and a system with a limited life time ends when it should.
        MovePass(static_cast<float>(double(resume - done) * _step));
        done = resume;
    }
    while (done < whole)
        run_to(++done, _step);
    if (timer)
        timer->SetTime(start + _total);
    // What the whole steps leave over: more than 0 and, rounding aside, at most one step.
    Update(static_cast<float>(double(_total) - double(whole) * _step));
}

// Ages and moves the live particles, keeping them packed in slots 0 .. m_LiveCount - 1, and
// rebuilds the bounds from the survivors. Forces and velocities work in seconds, the rates of
// colour, size and spin in milliseconds.
void CParticleSystem::MovePass(float _dt)
{
    const float s = _dt / 1000.0f;
    const bool about_emitter = (m_Flags & FlagAccelerateAboutEmitter) != 0;
    const bool wind = (m_Flags & FlagWind) != 0;
    const bool wind_by_size = (m_Flags & FlagWindBySize) != 0;
    const bool wind_div_by_size = wind_by_size && (m_Flags & FlagWindDivBySize) != 0;
    const bool gravity_by_size = (m_Flags & FlagGravityBySize) != 0;
    const bool gravity_div_by_size = gravity_by_size && (m_Flags & FlagGravityDivBySize) != 0;
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;

    uint32_t i = 0;
    while (i < m_LiveCount)
    {
        Particle& p = m_Particles[i];
        p.Age += _dt;
        if (p.Age > p.Life)
        {
            // The last live particle takes the slot and is processed in this pass.
            --m_LiveCount;
            if (i != m_LiveCount)
                p = m_Particles[m_LiveCount];
            // The index stays put: the particle moved in came from a higher slot, so it has not
            // been aged yet in this pass.
            continue;
        }
        // The rates of the first half lead to the mid keys and those of the second half on to the
        // end keys, as InitParticle computed them.
        const bool first_half = p.Age < p.Life / 2.0f;
        const float* color_rate = first_half ? p.ColorRate1 : p.ColorRate2;
        p.Angle += (first_half ? p.SpinRate1 : p.SpinRate2) * _dt;
        p.Size += (first_half ? p.SizeRate1 : p.SizeRate2) * _dt;
        for (int c = 0; c < 4; ++c)
            p.Color[c] += color_rate[c] * _dt;
        // Compared with the angle the matrix was built for, not with that of the last step, so a
        // very slow spin adds up until it crosses the threshold.
        if (std::fabs(p.RotationAngle - p.Angle) > m_AngleThreshold)
        {
            p.Rotation = misc::MatrixRotation(p.Angle);
            p.RotationAngle = p.Angle;
        }

        // The unit vector points away from the centre, so a positive radial acceleration pushes
        // outwards. The tangential one acts along that vector turned by a quarter: (1, 0) becomes
        // (0, 1), downwards on the screen.
        misc::Vector<float> u = p.Position - (about_emitter ? m_Position : p.Origin);
        u.Normalize();
        misc::Vector<float> force = u * p.RadialAcceleration + misc::Vector<float>(-u.Y, u.X) * p.TangentialAcceleration;
        if (wind)
        {
            // For a wind of 10 and a size of 2 the strength is 10 plain, 20 by size and 5 divided
            // by size. Dividing needs both flags, and a size near zero gets no wind instead of a
            // huge one.
            float strength = p.Wind;
            if (wind_div_by_size)
                strength = p.Size > SmallestSize ? strength / p.Size : 0.0f;
            else if (wind_by_size)
                strength *= p.Size;
            force += m_WindDirection * strength;
        }
        p.Velocity += force * s;
        if (gravity_div_by_size)
        {
            if (p.Size > SmallestSize)
                p.Velocity.Y += p.Gravity / p.Size * s;
        }
        else if (gravity_by_size)
            p.Velocity.Y += p.Gravity * p.Size * s;
        else
            p.Velocity.Y += p.Gravity * s;
        // Uses the velocity already changed in this step, so forces show in the position at once.
        p.Position += p.Velocity * s;

        // Slot 0 is refilled until a survivor sits there, so the first one to get this far starts
        // the bounds.
        if (i == 0)
        {
            left = right = p.Position.X;
            top = bottom = p.Position.Y;
        }
        else
        {
            left = std::min(left, p.Position.X);
            right = std::max(right, p.Position.X);
            top = std::min(top, p.Position.Y);
            bottom = std::max(bottom, p.Position.Y);
        }
        ++i;
    }
    m_Bounds = m_LiveCount != 0 ? misc::Rect<float>(left, top, std::fabs(right - left), std::fabs(bottom - top))
                                : misc::Rect<float>();
    // Grows before EmitPass runs. With a system life of 100 ms and steps of 50, the first step
    // emits at age 50 and the second, at age 100, no longer does.
    m_SystemAge += _dt;
}

// Has side effects, so it must be called once per step: it disarms a burst or uses up the saved
// emission time.
uint32_t CParticleSystem::CountToEmit(float _dt)
{
    if ((m_Flags & FlagBurst) != 0)
    {
        if (!m_BurstArmed)
            return 0;
        m_BurstArmed = false;
        return misc::TruncateToInteger<uint32_t>(std::trunc(m_Emission));
    }
    if (!IsContinuous() && !(m_SystemAge < m_SystemLifeTime))
        return 0;
    // Time too short for a whole particle is carried over. At 40 a second the interval is 25 ms,
    // so steps of 16 ms give 0, 1, 0, 1 particles and leave 16, 7, 23 and 14 ms.
    m_EmissionRemainder += _dt;
    if (!(m_Emission > 0.0f) || IsStopEmit())
    {
        // Drops the saved time, so that emission does not resume with a backlog after a stop.
        m_EmissionRemainder = 0.0f;
        return 0;
    }
    const float interval = 1000.0f / m_Emission;
    const uint32_t count = misc::TruncateToInteger<uint32_t>(std::trunc(m_EmissionRemainder / interval));
    m_EmissionRemainder -= float(count) * interval;
    return count;
}

void CParticleSystem::EmitPass(float _dt)
{
    // Done before the early return below; besides clearing the base angle it refreshes the emitter
    // direction from the current angle shift.
    if ((m_Flags & FlagFollowMotion) == 0)
        SetBaseAngle(0.0f);
    const uint32_t count = CountToEmit(_dt);
    if (count == 0)
        return;
    const float length = m_Texture ? m_Texture->m_TotalTime : 0.0f;
    // Makes the timer's time plus the phase a multiple of the animation's length at birth. For a
    // length of 400 at time 1000 the phase is 200, and 1200 is three full runs. The length test
    // keeps fmod from dividing by zero.
    const float common_phase = length > MinAnimationLength ? length - std::fmod(TimerTime(), length) : 0.0f;
    // Points back to where the emitter came from. Of four births in 20 ms the ages are 0, 5, 10
    // and 15, and the older ones lie further back along the path.
    const misc::Vector<float> delta = m_PreviousPosition - m_Position;
    const bool along_motion = m_Moved && m_SpreadAlongMotion;
    const uint32_t slots = std::min<uint32_t>(m_Capacity, static_cast<uint32_t>(m_Particles.size()));

    for (uint32_t k = 0; k < count; ++k)
    {
        const float fraction = float(k) / float(count);
        // The ages rise with k: the first birth too old ends the pass, and the ones before it
        // drew the random numbers they always drew.
        const float age = fraction * _dt;
        if (age > m_LifeTimeMax)
            break;
        // When the slots are full the remaining births are lost, not postponed: CountToEmit has
        // already deducted their time.
        if (m_LiveCount >= slots)
            break;
        misc::Vector<float> offset = EmitterOffset();
        const float offset_length = std::sqrt(offset.X * offset.X + offset.Y * offset.Y);
        offset.Normalize();
        const float c = m_EmiterDirection.X;
        const float sn = m_EmiterDirection.Y;
        // Turns the offset by the emitter's direction, counterclockwise on the screen: at an angle
        // of pi/2 (1, 0) becomes (0, -1). The length taken before normalizing is put back
        // afterwards.
        const misc::Vector<float> turned(offset.X * c + offset.Y * sn, offset.Y * c - offset.X * sn);
        misc::Vector<float> position = m_Position + turned * offset_length;
        if (along_motion)
            position += delta * fraction;
        InitParticle(m_Particles[m_LiveCount++], age, position, common_phase, length);
    }
}

// Gives a point relative to the emitter's centre, before it is turned. How many random numbers it
// draws depends on the shape.
misc::Vector<float> CParticleSystem::EmitterOffset() const
{
    using misc::Random;
    const float w = m_EmiterSize.X;
    const float h = m_EmiterSize.Y;
    const bool outline = (m_Flags & FlagEmitOnOutline) != 0;
    if (m_EmiterType == 0 && !outline)
        return misc::Vector<float>(Random() * w - w / 2.0f, Random() * h - h / 2.0f);
    if (m_EmiterType == 0)
    {
        // One draw picks a place on the perimeter, so longer sides get proportionally more
        // particles. For 100 by 50 it runs to 300, and 120 falls on the right side at (50, 5).
        const float p = Random() * (2.0f * w + 2.0f * h);
        if (p < w)
            return misc::Vector<float>(w / 2.0f - p, -h / 2.0f);
        if (p < w + h)
            return misc::Vector<float>(w / 2.0f, h / 2.0f - (p - w));
        if (p < 2.0f * w + h)
            return misc::Vector<float>(-w / 2.0f + (p - w - h), h / 2.0f);
        if (p < 2.0f * w + 2.0f * h)
            return misc::Vector<float>(-w / 2.0f, -h / 2.0f + (p - 2.0f * w - h));
        // Reached when the draw equals the whole perimeter, as it does for an emitter of size
        // zero.
        return misc::Vector<float>(-w / 2.0f, -h / 2.0f);
    }
    if (m_EmiterType == 1 && !outline)
    {
        const float rx = w / 2.0f;
        const float ry = h / 2.0f;
        // About 79 of 100 points in the box lie inside the ellipse, so three misses in a row
        // happen about once in a hundred times. With a width or height of 0 the quotient is NaN,
        // the test fails, and the fallback below decides.
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            const misc::Vector<float> point(Random() * w - rx, Random() * h - ry);
            if (point.X * point.X / (rx * rx) + point.Y * point.Y / (ry * ry) <= 1.0f)
                return point;
        }
        // The fallback picks a column of the ellipse and then a height between its lower and upper
        // edge, so it stays inside without another try. The absolute value matters because 3.145
        // runs slightly past pi.
        const float a = Random() * 3.145f;
        const float x = std::cos(a) * rx;
        float y = std::fabs(std::sin(a) * ry);
        y = y - Random() * 2.0f * y;
        return misc::Vector<float>(x, y);
    }
    if (m_EmiterType == 1)
    {
        // Even in the angle, not in the length of the curve, so on a flat ellipse the points
        // gather towards the ends of the long axis.
        const float a = Random() * 6.29f;
        return misc::Vector<float>(std::cos(a) * w / 2.0f, std::sin(a) * h / 2.0f);
    }
    return misc::Vector<float>();
}

// The draws after the offset come in this order: radial acceleration, gravity, wind (with the
// wind flag), tangential acceleration, the emission angle, the speed, the life, per colour
// channel (red, green, alpha, blue) the base variation and the channel, the size's variation and
// size, the spin's variation and angle, the spin's direction (random spin), the phase (random
// phase).
void CParticleSystem::InitParticle(Particle& _p, float _age, const misc::Vector<float>& _position, float _common_phase,
                                   float _animation_length)
{
    using misc::Random;
    using misc::RandomRange;
    _p.Age = _age;
    _p.Position = _position;
    _p.Origin = _position;
    _p.RadialAcceleration = RandomRange(m_RadialAccelerationMin, m_RadialAccelerationMax);
    _p.Gravity = RandomRange(m_GravityMin, m_GravityMax);
    _p.Wind = (m_Flags & FlagWind) != 0 ? RandomRange(m_WindMin, m_WindMax) : 0.0f;
    _p.TangentialAcceleration = RandomRange(m_TangentialAccelerationMin, m_TangentialAccelerationMax);

    // The spread is centred on the direction: a spread of 1 reaches half a radian to either side.
    // Angle 0 points up, as the velocity is (sin, -cos) with Y downwards.
    const float angle = m_Direction + m_BaseAngle + m_AngleShift - m_Spread / 2.0f + Random() * m_Spread;
    const float speed = RandomRange(m_StartSpeedMin, m_StartSpeedMax);
    _p.Velocity = misc::Vector<float>(std::sin(angle) * speed, -std::cos(angle) * speed);

    _p.Life = RandomRange(m_LifeTimeMin, m_LifeTimeMax);
    const float half = _p.Life / 2.0f;

    for (int c = 0; c < 4; ++c)
    {
        const float k0 = m_ColorKeys.Start[c];
        const float k1 = m_ColorKeys.Mid[c];
        const float k2 = m_ColorKeys.End[c];
        const float f = m_ColorKeys.Variation[c];
        // Drawn once per channel and carried through the whole life. With start 100, mid 200,
        // fraction 0.5 and r = 10 the colour starts within 110..160, passes 210 at half life and
        // finishes at the end key plus 10. Values beyond 255 are cut only when drawn.
        const float r = float(misc::TruncateToInteger<int32_t>(Random() * m_ColorKeys.BaseVariation[c]));
        _p.Color[c] = RandomRange(k0, k0 + (k1 - k0) * f) + r;
        _p.ColorRate1[c] = Rate(r + k1 - _p.Color[c], half);
        _p.ColorRate2[c] = Rate(k2 - k1, half);
    }
    _p.Scale = m_ParticleScale;

    const Range5& sz = m_SizeKeys;
    // Works like r for the colours: it shifts the start, mid and end sizes alike, so it is missing
    // from the second rate, where it cancels out.
    const float size_variation = Random() * sz.VariationAmount;
    _p.Size = RandomRange(sz.Start, sz.Start + (sz.Mid - sz.Start) * sz.VariationFraction) + size_variation;
    _p.SizeRate1 = Rate(size_variation + sz.Mid - _p.Size, half);
    _p.SizeRate2 = Rate(sz.End - sz.Mid, half);

    const Range5& sp = m_SpinKeys;
    // Added to the start and mid angles, so the spin keys are relative to the emitter's turn at
    // the moment of birth.
    const float base = m_BaseAngle + m_AngleShift;
    const float spin_variation = Random() * sp.VariationAmount;
    _p.Angle = RandomRange(sp.Start + base, sp.Start + (sp.Mid - sp.Start) * sp.VariationFraction + base) + spin_variation;
    _p.SpinRate1 = Rate(spin_variation + sp.Mid + base - _p.Angle, half);
    _p.SpinRate2 = Rate(sp.End - sp.Mid, half);
    // Both rates change sign together, so the spin runs the same course in the other direction.
    // Without the flag no random number is drawn.
    if ((m_Flags & FlagRandomSpin) != 0 && Random() > 0.5f)
    {
        _p.SpinRate1 = -_p.SpinRate1;
        _p.SpinRate2 = -_p.SpinRate2;
    }
    // Built at birth because MovePass renews the matrix only after a turn beyond the threshold; a
    // particle without spin keeps this one.
    _p.Rotation = misc::MatrixRotation(_p.Angle);
    _p.RotationAngle = _p.Angle;

    _p.AnimationPhase = (m_Flags & FlagRandomPhase) != 0 ? Random() * _animation_length : _common_phase;
}

void CParticleSystem::Render(CRenderer* _renderer) const
{
    if (!_renderer)
        return;
    const float time = TimerTime();
    CRenderStateGuard guard(_renderer);
    _renderer->SetBlendMode((m_Flags & FlagAdditive) != 0 ? BlendAdditive : BlendNormal);
    // Goes from the last live slot down to 0, so lower slots are drawn over higher ones. The test
    // comes before the decrement, so the unsigned index works with no live particles too.
    for (uint32_t i = m_LiveCount; i-- > 0;)
    {
        const Particle& p = m_Particles[i];
        // The size rates can carry a size below zero; such particles, and those whose size is NaN,
        // are not drawn but live on.
        if (!(p.Size >= 0.0f))
            continue;
        const float width = m_FrameRect.Width * p.Scale.X * p.Size;
        const float height = m_FrameRect.Height * p.Scale.Y * p.Size;
        const misc::Rect<float> destination(p.Position.X - width / 2.0f, p.Position.Y - height / 2.0f, width, height);
        // Color takes alpha first, while the particle keeps alpha at index 2 and blue at 3.
        const Color color(ToChannel(p.Color[2]), ToChannel(p.Color[0]), ToChannel(p.Color[1]), ToChannel(p.Color[3]));
        _renderer->PushState();
        // Moves the particle's centre to the origin, turns it and moves it back, so the sprite
        // turns about its own centre.
        _renderer->ApplyMatrix(misc::MatrixTranslation(-p.Position.X, -p.Position.Y) * p.Rotation *
                               misc::MatrixTranslation(p.Position.X, p.Position.Y));
        if (m_Texture)
            _renderer->RenderTexture(m_Texture->GetTexture(time + p.AnimationPhase), destination, misc::Rect<int>(),
                                     color);
        _renderer->PopState();
    }
    // Draws the emitter's box whatever the emitter type, turned by the emitter angle alone,
    // without the base angle or the angle shift.
    if ((m_Flags & FlagDrawEmitter) != 0)
    {
        _renderer->PushState();
        _renderer->ApplyMatrix(misc::MatrixRotation(-m_EmiterAngle, m_Position.X, m_Position.Y));
        const float left = m_Position.X - m_EmiterSize.X / 2.0f;
        const float top = m_Position.Y - m_EmiterSize.Y / 2.0f;
        const float right = left + m_EmiterSize.X;
        const float bottom = top + m_EmiterSize.Y;
        const Color white;
        _renderer->RenderLine(misc::Vector<float>(left, top), misc::Vector<float>(right, top), white);
        _renderer->RenderLine(misc::Vector<float>(right, top), misc::Vector<float>(right, bottom), white);
        _renderer->RenderLine(misc::Vector<float>(right, bottom), misc::Vector<float>(left, bottom), white);
        _renderer->RenderLine(misc::Vector<float>(left, bottom), misc::Vector<float>(left, top), white);
        _renderer->PopState();
    }
}

void CParticleSystem::ResizeSlots(uint32_t _count)
{
    m_Particles.resize(_count);
}

float CParticleSystem::TimerTime() const
{
    return m_Timer.Get() ? m_Timer.Get()->GetTime() : 0.0f;
}

bool LoadParticles(core::CSettingsGroup& _target, bool _single_file_first)
{
    return core::CSettings::LoadXmlFolder(_target, L"properties\\particle.xml", L"properties\\particles\\*.xml",
                                          L"Particles", L"Particles", _single_file_first);
}

}  // namespace oxel::graphics
