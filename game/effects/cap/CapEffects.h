// The clips a cap shows for what it is or carries: a gem's glow, a chain and the clip of each
// kind of bonus. Each class reads its prototypes once from its entry of
// "Constants"/"effects_on_caps"; every instance plays its own copy.
#pragma once

#include "game/effects/cap/BaseCapEffect.h"

#include <memory>

namespace oxel::graphics {
class CParticleSystem;
}

namespace brim {
class CFieldCap;
}

namespace brim::effects::cap {

// One looping clip from the entry's "clip_id".
template <typename Tag>
class COneClipCapEffect : public CBaseCapEffect
{
public:
    COneClipCapEffect() : CBaseCapEffect(Tag::Name, Tag::Layer, GetPrototype()) {}

    // A second call replaces the prototype.
    static void LoadSettings();
    static void ReleaseSettings();
    // Null until LoadSettings.
    static const oxel::misc::anim::CClip* GetPrototype() { return Prototype().get(); }

private:
    static std::unique_ptr<oxel::misc::anim::CClip>& Prototype()
    {
        static std::unique_ptr<oxel::misc::anim::CClip> prototype;
        return prototype;
    }
};

struct BonusHintTag
{
    static constexpr const char* Name = "bonus_effect";
    static constexpr int32_t Layer = 10;
    static constexpr const wchar_t* Entry = L"bonus_hint";
};
struct BonusTimeTag
{
    static constexpr const char* Name = "bonus_effect";
    static constexpr int32_t Layer = 10;
    static constexpr const wchar_t* Entry = L"bonus_time";
};
struct BonusSolidarityTag
{
    static constexpr const char* Name = "bonus_effect";
    static constexpr int32_t Layer = 10;
    static constexpr const wchar_t* Entry = L"bonus_solidarity";
};
struct GemGlowTag
{
    static constexpr const char* Name = "gem_effect";
    static constexpr int32_t Layer = 10;
    static constexpr const wchar_t* Entry = L"gem_glow";
};
struct ChainTag
{
    static constexpr const char* Name = "chain_effect";
    static constexpr int32_t Layer = 15;
    static constexpr const wchar_t* Entry = L"chain";
};

class CBonusHint : public COneClipCapEffect<BonusHintTag>
{
};
class CBonusTime : public COneClipCapEffect<BonusTimeTag>
{
};
class CBonusSolidarity : public COneClipCapEffect<BonusSolidarityTag>
{
};
class CGemGlow : public COneClipCapEffect<GemGlowTag>
{
};
class CChain : public COneClipCapEffect<ChainTag>
{
};

// The clip of the bonus's force, 1 to 4, from one child element per force of Tag::Entry; with
// Tag::Particles each force has a particle system too.
template <typename Tag>
class CForceCapEffect : public CBaseCapEffect
{
public:
    static constexpr const char* EffectName = "bonus_effect";
    static constexpr int32_t EffectLayer = 10;
    static constexpr int m_ClipsCount = 4;

    // One child element per force, in order, each with "clip_id" (and "shader_id" with
    // particles); a fifth is reported. A second call replaces the prototypes.
    static void LoadSettings();
    static void ReleaseSettings();
    // Null outside 1..4 and until LoadSettings.
    static const oxel::misc::anim::CClip* GetPrototype(int _force);

protected:
    // A force outside 1..4 is reported and taken as the nearest of them.
    explicit CForceCapEffect(int _force);
    // The particle system of the force taken as the nearest of 1..4; null without one.
    static const oxel::graphics::CParticleSystem* GetParticlesPrototype(int _force);
};

struct BonusScoreMulTag
{
    static constexpr const wchar_t* Entry = L"bonus_score_mul";
    static constexpr bool Particles = false;
};
struct BonusLightningTag
{
    static constexpr const wchar_t* Entry = L"bonus_lightning";
    static constexpr bool Particles = true;
};

class CBonusScoreMul : public CForceCapEffect<BonusScoreMulTag>
{
public:
    explicit CBonusScoreMul(int _force) : CForceCapEffect(_force) {}
};

// The clip and its own particle system of the force, the particles in the shader pass.
class CBonusLightning : public CForceCapEffect<BonusLightningTag>
{
public:
    explicit CBonusLightning(int _force);
    ~CBonusLightning() override;

    void Update() override;
    void DrawShaderPass(oxel::graphics::CRenderer* _renderer) override;

    const oxel::graphics::CParticleSystem* GetParticles() const { return m_Particles.get(); }

private:
    std::unique_ptr<oxel::graphics::CParticleSystem> m_Particles;
};

// A dynamite: the clip of the cap's type in place of the cap's image, a pre clip under the
// cap, a post clip over it and particles in the shader pass.
class CBonusDynamite : public CBaseCapEffect
{
public:
    static constexpr const char* EffectName = "bonus_effect";
    static constexpr int32_t EffectLayer = 10;
    static constexpr int m_ClipsCount = 8;

    // Hides the cap's image until the cap's effects are cleared.
    explicit CBonusDynamite(CFieldCap* _cap);
    ~CBonusDynamite() override;

    void Update() override;
    void DrawUnderCap(oxel::graphics::CRenderer* _renderer) override;
    void Draw(oxel::graphics::CRenderer* _renderer) override;
    void DrawShaderPass(oxel::graphics::CRenderer* _renderer) override;

    int GetCapType() const { return m_CapType; }
    const oxel::misc::anim::CClip* GetPreClip() const { return m_PreClip.get(); }
    const oxel::misc::anim::CClip* GetPostClip() const { return m_PostClip.get(); }
    const oxel::graphics::CParticleSystem* GetParticles() const { return m_Particles.get(); }

    // "pre_clip_id", "post_clip_id", "shader_effect" and one child per cap type with "clip_id".
    static void LoadSettings();
    static void ReleaseSettings();
    static const oxel::misc::anim::CClip* GetPrototype(int _cap_type);

private:
    // The clip of the cap's type when that changed; a type outside 0..7 keeps the clip.
    void ChooseClip();

    CFieldCap* m_Cap;                           // not owned: the cap owns the effect
    int m_CapType = -1;
    std::unique_ptr<oxel::misc::anim::CClip> m_PreClip;
    std::unique_ptr<oxel::misc::anim::CClip> m_PostClip;
    std::unique_ptr<oxel::graphics::CParticleSystem> m_Particles;
};

}  // namespace brim::effects::cap
