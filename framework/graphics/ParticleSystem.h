// A particle emitter: its description, its particle slots and timer, the per-frame simulation
// and drawing; and the loader of the particle library.
#pragma once

#include "framework/core/TimeManager.h"
#include "framework/graphics/ResourceHold.h"
#include "framework/misc/Color.h"
#include "framework/misc/Matrix.h"
#include "framework/misc/Rect.h"
#include "framework/misc/StringPoolRef.h"
#include "framework/misc/Vector.h"

#include <cstdint>
#include <string>
#include <vector>

namespace oxel::core {
class CSettingsGroup;
}

namespace oxel::graphics {

class CAnimatedTexture;
class CRenderer;

// Four float channels kept in the order red, green, alpha, blue; the constructor takes them
// in the usual order red, green, blue, alpha.
struct ColorF
{
    float Red = 0.0f;
    float Green = 0.0f;
    float Alpha = 0.0f;
    float Blue = 0.0f;

    ColorF() = default;
    ColorF(float _red, float _green, float _blue, float _alpha) : Red(_red), Green(_green), Alpha(_alpha), Blue(_blue) {}

    // Channel 0..3 in the stored order.
    float operator[](int _index) const;
};

// The colour keys of a system: start, mid and end colours, the variation fraction (0..1) and
// the base variation (absolute).
struct ColorKeys
{
    ColorF Start{255.0f, 255.0f, 255.0f, 255.0f};
    ColorF Mid{255.0f, 255.0f, 255.0f, 255.0f};
    ColorF End{255.0f, 255.0f, 255.0f, 255.0f};
    ColorF Variation;
    ColorF BaseVariation;
};

// Start, mid, end, variation fraction, variation amount.
struct Range5
{
    float Start = 0.0f;
    float Mid = 0.0f;
    float End = 0.0f;
    float VariationFraction = 0.0f;
    float VariationAmount = 0.0f;
};

// A copyable value: a copy runs on a clone of the source's timer. Times are milliseconds,
// angles radians, velocities per second, spin, size and colour rates per millisecond.
class CParticleSystem
{
public:
    enum Flags : uint32_t
    {
        FlagAdditive = 0x200,
        FlagContinuous = 0x800,
        FlagBurst = 0x1000,
        FlagFollowMotion = 0x2000,                      // the emitter turns to its direction of motion
        FlagRandomPhase = 0x4000,
        FlagStopEmit = 0x8000,
        FlagDrawEmitter = 0x10000,
        FlagRandomSpin = 0x20000,
        FlagGravityBySize = 0x40000,
        FlagGravityDivBySize = 0x80000,
        FlagWind = 0x100000,
        FlagWindBySize = 0x200000,
        FlagWindDivBySize = 0x400000,
        FlagCarryParticles = 0x800000,
        FlagEmitOnOutline = 0x1000000,
        FlagAccelerateAboutEmitter = 0x2000000,
    };

    // The most particles one system holds, far above what any effect shows; a description that
    // asks for more is capped here, so that a damaged file cannot ask for gigabytes.
    static constexpr uint32_t MaxCapacity = 100000;

    struct Particle
    {
        float Angle = 0.0f;
        misc::Matrix<float> Rotation;                   // built for RotationAngle; zero in a new slot
        float RotationAngle = 0.0f;
        float SpinRate1 = 0.0f;                         // first half of the life
        float SpinRate2 = 0.0f;                         // second half
        float Size = 0.0f;                              // factor on the frame size
        float SizeRate1 = 0.0f;
        float SizeRate2 = 0.0f;
        float Gravity = 0.0f;
        float Wind = 0.0f;
        float RadialAcceleration = 0.0f;
        float TangentialAcceleration = 0.0f;
        float Life = 0.0f;
        float Age = 0.0f;
        float Color[4] = {};                            // red, green, alpha, blue; 0..255 when drawn
        float ColorRate1[4] = {};
        float ColorRate2[4] = {};
        misc::Vector<float> Position;
        misc::Vector<float> Velocity;
        misc::Vector<float> Origin;                     // the birth place, moved with the emitter
        float AnimationPhase = 0.0f;                    // added to the timer's time to pick the frame
        misc::Vector<float> Scale{1.0f, 1.0f};
    };

    // An unnamed child of the application's root timer (no timer without an application).
    CParticleSystem();
    // Takes the timer; it is destroyed with the system.
    explicit CParticleSystem(core::CTimer* _timer);
    CParticleSystem(const CParticleSystem& _other) = default;
    CParticleSystem& operator=(const CParticleSystem& _other) = default;
    ~CParticleSystem();

    void Load(const core::CSettingsGroup& _description);
    // False, with nothing changed, when the resource manager has no texture of that id.
    bool SetTexture(const std::wstring& _id);
    void SetColors(const Color& _start, const Color& _mid, const Color& _end, const Color& _variation,
                   const Color& _base_variation);
    void GetColors(Color& _start, Color& _mid, Color& _end, Color& _variation, Color& _base_variation) const;
    // Grows the capacity with the rate when it follows the rate; never shrinks it.
    void SetEmission(float _rate);
    float GetEmission() const { return m_Emission; }
    void SetEmiterSize(const misc::Vector<float>& _size) { m_EmiterSize = _size; }
    void SetEmiterSize(float _width, float _height) { m_EmiterSize = misc::Vector<float>(_width, _height); }
    const misc::Vector<float>& GetEmiterSize() const { return m_EmiterSize; }
    void SetDirection(float _emiter_angle);
    // The size factor of every particle emitted from now on.
    void SetParticleScale(const misc::Vector<float>& _scale) { m_ParticleScale = _scale; }
    std::wstring GetTextureId() const { return m_TextureId.GetString(); }
    void SetBaseAngle(float _angle);
    float GetBaseAngle() const { return m_BaseAngle; }
    void SetWindDirection(float _angle);
    void MoveTo(float _x, float _y);
    void SetLocation(const misc::Vector<float>& _position) { MoveTo(_position.X, _position.Y); }
    void SetLocation(float _x, float _y) { MoveTo(_x, _y); }
    const misc::Vector<float>& GetLocation() const { return m_Position; }
    // The next move starts no path.
    void DropOldPos() { m_Moved = false; }
    void SetFlags(uint32_t _flags) { m_Flags = _flags; }
    uint32_t GetFlags() const { return m_Flags; }
    bool IsContinuous() const { return (m_Flags & FlagContinuous) != 0; }
    bool IsStopEmit() const { return (m_Flags & FlagStopEmit) != 0; }
    std::wstring GetId() const { return m_Id.GetString(); }
    uint32_t GetLifeParticlesCount() const { return m_LiveCount; }
    uint32_t GetCapacity() const { return m_Capacity; }
    // The live particles occupy slots 0 .. GetLifeParticlesCount() - 1.
    const Particle& GetParticle(uint32_t _index) const { return m_Particles[_index]; }
    const misc::Rect<float>& GetFrameRect() const { return m_FrameRect; }
    // Takes the timer; the one held before is destroyed.
    void SetTimer(core::CTimer* _timer) { m_Timer.Reset(_timer); }
    core::CTimer* GetTimer() const { return m_Timer.Get(); }
    void Pause(bool _pause);
    bool IsPaused() const;
    // Back to the start: timer and age 0, the burst armed, no particle.
    void Reset();
    void TriggerBurst() { m_BurstArmed = true; }
    bool IsDead() const;

    // Moves the live particles, then emits; dt in milliseconds.
    void Update(float _dt);
    // By the timer's frame delta.
    void Update();
    // Runs steps of _step ms up to _total as if the system had already run that long.
    void Advance(float _total, float _step);
    void Render(CRenderer* _renderer) const;

private:
    void MovePass(float _dt);
    void EmitPass(float _dt);
    uint32_t CountToEmit(float _dt);
    misc::Vector<float> EmitterOffset() const;
    void InitParticle(Particle& _particle, float _age, const misc::Vector<float>& _position, float _common_phase,
                      float _animation_length);
    void ResizeSlots(uint32_t _count);
    float TimerTime() const;

    std::vector<Particle> m_Particles;                  // the slots; at least m_Capacity of them
    uint32_t m_LiveCount = 0;
    core::CTimerWrapper m_Timer;
    misc::Rect<float> m_FrameRect;                      // the texture's first frame: the sprite size
    CResourceHold<CAnimatedTexture> m_Texture;
    misc::Vector<float> m_Position;
    float m_Direction = 0.0f;
    float m_Spread = 0.0f;
    float m_StartSpeedMax = 0.0f;
    float m_StartSpeedMin = 0.0f;
    float m_RadialAccelerationMax = 0.0f;
    float m_RadialAccelerationMin = 0.0f;
    float m_TangentialAccelerationMax = 0.0f;
    float m_TangentialAccelerationMin = 0.0f;
    float m_GravityMax = 0.0f;
    float m_GravityMin = 0.0f;
    float m_WindMax = 0.0f;
    float m_WindMin = 0.0f;
    float m_LifeTimeMax = 0.0f;
    float m_LifeTimeMin = 0.0f;
    uint32_t m_Capacity = 0;
    float m_Emission = 0.0f;                            // per second; a burst's particle count
    float m_EmissionRemainder = 0.0f;                   // ms not yet turned into particles
    float m_AngleThreshold = 0.0001f;
    float m_SystemLifeTime = 0.0f;
    float m_SystemAge = 0.0f;
    uint32_t m_Flags = 0;
    ColorKeys m_ColorKeys;
    Range5 m_SizeKeys;
    Range5 m_SpinKeys;
    misc::Rect<float> m_Bounds;                         // of the live positions, after each update
    misc::Vector<float> m_EmiterSize;
    float m_EmiterAngle = 0.0f;
    misc::Vector<float> m_EmiterDirection{1.0f, 0.0f};
    misc::CStringPoolRef m_TextureId;
    misc::CStringPoolRef m_Id;
    float m_BaseAngle = 0.0f;
    bool m_BurstArmed = true;
    misc::Vector<float> m_PreviousPosition;
    bool m_Moved = false;
    float m_CapacityFactor = -1.0f;                     // -1: the capacity is fixed
    bool m_SpreadAlongMotion = true;
    misc::Vector<float> m_WindDirection{1.0f, 0.0f};
    float m_WindAngle = 0.0f;
    bool m_AutomaticCapacity = true;
    float m_AngleShift = 0.0f;
    misc::Vector<float> m_ParticleScale{1.0f, 1.0f};
    int32_t m_EmiterType = 0;                           // 0 rectangle, 1 ellipse, else the point
};

// Adds the group "Particles" to the target with the descriptions of "properties\particle.xml"
// and "properties\particles\*.xml": with _single_file_first the single file, or the folder when
// it is missing; otherwise the folder, or the single file when the folder holds none.
bool LoadParticles(core::CSettingsGroup& _target, bool _single_file_first);

}  // namespace oxel::graphics
