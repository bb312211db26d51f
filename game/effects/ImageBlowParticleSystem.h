// A cap's image cut into 32 triangular shards that fly apart, spin, fall and fade; the upper
// half of the image is drawn under the caps, the lower half over them.
#pragma once

#include "framework/core/TimeManager.h"
#include "framework/graphics/RenderVertex.h"
#include "framework/misc/Matrix.h"
#include "framework/misc/Vector.h"

#include <cstdint>
#include <string>

namespace oxel::graphics {
class CAnimatedTexture;
class CRenderer;
class CSurface;
}  // namespace oxel::graphics

namespace brim::effects {

struct BlowShard
{
    float Angle = 0.0f;
    float LastAngle = 0.0f;                     // the angle of Rotation
    float AngularSpeed = 0.0f;                  // radians per ms
    float Gravity = 0.0f;                       // pixels per second squared
    float Wind = 0.0f;
    float RadialAcceleration = 0.0f;
    float TangentialAcceleration = 0.0f;
    float LifeTime = 0.0f;                      // ms
    float Age = 0.0f;
    float Alpha = 0.0f;
    float AlphaSpeed = 0.0f;                    // per ms
    oxel::misc::Vector<float> Displacement;
    oxel::misc::Vector<float> Velocity;         // pixels per second
    oxel::misc::Matrix<float> Rotation;
    oxel::misc::Vector<float> Centroid;
    oxel::misc::Vector<float> Local[3];
    oxel::graphics::RenderVertex Vertices[3] = {};   // as last drawn, in window pixels
};

class CImageBlowParticleSystem
{
public:
    static constexpr int ShardsCount = 32;
    static constexpr int Split = 16;
    static constexpr uint32_t FlagWind = 0x100000;

    CImageBlowParticleSystem();

    // Back to the defaults, then the keys of the "particle" of the id under "Particles".
    void LoadParameters(const std::wstring& _particle_id);
    // False, with nothing changed, when the resource manager has no texture of that id.
    bool SetImage(const std::wstring& _image_id);
    // Cuts the image into shards and sends them off; without an image the blow is over at once.
    void Start();
    void Update(float _dt);
    bool IsFinished() const { return m_LiveStart >= m_LiveEnd; }
    // Appends the shards of the list positions [_from, _to) to the renderer's batch.
    void DrawRange(oxel::graphics::CRenderer* _renderer, int _from, int _to);
    void DrawUnder(oxel::graphics::CRenderer* _renderer) { DrawRange(_renderer, m_LiveStart, Split); }
    void DrawOver(oxel::graphics::CRenderer* _renderer) { DrawRange(_renderer, Split, m_LiveEnd); }

    // Takes the timer; the one held before is destroyed.
    void SetTimer(oxel::core::CTimer* _timer) { m_Timer.Reset(_timer); }
    oxel::core::CTimer* GetTimer() const { return m_Timer.Get(); }

    int GetLiveStart() const { return m_LiveStart; }
    int GetLiveEnd() const { return m_LiveEnd; }
    // The shard number at a list position.
    int GetShardAt(int _position) const { return m_Index[_position]; }
    const BlowShard& GetShard(int _number) const { return m_Shards[_number]; }
    BlowShard& GetShard(int _number) { return m_Shards[_number]; }
    const oxel::graphics::CAnimatedTexture* GetImage() const { return m_MainAnimatedTexture; }
    float GetAge() const { return m_Age; }
    uint32_t GetFlags() const { return m_Flags; }

private:
    void Kill(int& _position);

    BlowShard m_Shards[ShardsCount];
    int m_Index[ShardsCount] = {};
    int m_LiveStart = 0;
    int m_LiveEnd = 0;                          // nothing to show before Start

    float m_StartSpeedMin = 0.0f;
    float m_StartSpeedMax = 0.0f;
    float m_RadialAccelerationMin = 0.0f;
    float m_RadialAccelerationMax = 0.0f;
    float m_TangentialAccelerationMin = 0.0f;
    float m_TangentialAccelerationMax = 0.0f;
    float m_GravityMin = 0.0f;
    float m_GravityMax = 0.0f;
    float m_WindMin = 0.0f;
    float m_WindMax = 0.0f;
    float m_LifeTimeMin = 0.0f;
    float m_LifeTimeMax = 0.0f;
    float m_StartAlpha = 255.0f;
    float m_EndAlpha = 255.0f;
    float m_SpinStart = 0.0f;
    float m_SpinEnd = 0.0f;
    uint32_t m_Flags = 0;
    float m_WindAngle = 0.0f;
    oxel::misc::Vector<float> m_WindDirection{1.0f, 0.0f};
    oxel::misc::Vector<float> m_Origin;

    oxel::graphics::CAnimatedTexture* m_MainAnimatedTexture = nullptr;   // the resource manager's
    oxel::graphics::CSurface* m_MainSurface = nullptr;                     // of its first piece
    oxel::core::CTimerWrapper m_Timer;
    float m_Age = 0.0f;
};

}  // namespace brim::effects
