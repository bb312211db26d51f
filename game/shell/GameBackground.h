// The animated picture behind the game screens: one clip per background set, whose rays
// "ray01".."ray08" appear one per stage; drawn directly or, frozen, from an off-screen copy.
#pragma once

#include "framework/core/HeldSurface.h"
#include "framework/graphics/RenderVertex.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace oxel::graphics {
class CRenderer;
class CSurface;
}
namespace oxel::misc::anim {
class CClip;
class CClipObject;
}

namespace brim {

// Main thread only.
class CGameBackground
{
public:
    struct BackgroundInfo
    {
        std::string ClipId;                     // of the clip library
        std::wstring SoundGroup;
    };

    static constexpr int32_t RayCount = 8;
    static constexpr int32_t FinalRayTimeMs = 15000;

    // Makes the copy's surface at the renderer's size, when there is a renderer.
    CGameBackground();
    virtual ~CGameBackground();
    CGameBackground(const CGameBackground&) = delete;
    CGameBackground& operator=(const CGameBackground&) = delete;

    // The game's background, made on first use.
    static CGameBackground& Instance();

    // Reads "Constants/backgroud_options" and loads the clips; indexes read before stay as they were.
    void LoadSettings();
    // Shows the set's clip (the first one for a set outside the backgrounds) with the rays of
    // stages 1 to _stage (clamped to 0..8), animated directly and with its sounds muted. Nothing
    // when both equal the current ones.
    void Init(int32_t _set, int32_t _stage);
    // The next ray; after the eighth, the next background at stage 0.
    void AdvanceLevel();
    void Update();
    void Draw(oxel::graphics::CRenderer* _renderer) const;
    // Mutes the sound group, or gives it the options' sound volume of the moment.
    void DisableSounds(bool _mute);
    void SetUseClip(bool _use) { m_UseClip = _use; }
    bool IsHidden() const { return m_Hidden; }
    void SetHidden(bool _hidden) { m_Hidden = _hidden; }

    // The current clip's object "ray0<n>"; null without a clip, and reported when it has none.
    oxel::misc::anim::CClipObject* GetRay(int32_t _n) const;

    // Drops the clips and forgets the surface, while the managers they use still exist.
    void Release();

    int32_t GetSet() const { return m_Set; }
    int32_t GetStage() const { return m_Stage; }
    bool IsUsingClip() const { return m_UseClip; }
    bool IsSurfaceValid() const { return m_SurfaceValid; }
    const oxel::misc::anim::CClip* GetClip() const { return m_Clip; }
    oxel::graphics::CSurface* GetSurface() const { return m_Surface.Get(); }
    const std::map<int32_t, BackgroundInfo>& GetBackgrounds() const { return m_BackgroundsMap; }

private:
    // Replaces the surface by one of that size; it holds no picture yet.
    void CreateSurface(uint32_t _width, uint32_t _height) const;

    oxel::misc::anim::CClip* m_Clip = nullptr;                          // one of m_Clips
    std::map<int32_t, std::unique_ptr<oxel::misc::anim::CClip>> m_Clips;
    std::map<int32_t, BackgroundInfo> m_BackgroundsMap;
    int32_t m_Set = -1;
    int32_t m_Stage = -1;
    bool m_Hidden = false;
    // The copy: drawing fills it when invalid, so a const draw changes it.
    mutable oxel::core::CHeldSurface m_Surface;
    mutable bool m_SurfaceValid = false;
    mutable uint32_t m_SurfaceWidth = 0;
    mutable uint32_t m_SurfaceHeight = 0;
    mutable std::array<oxel::graphics::RenderVertex, 6> m_Quad{};       // two triangles over it, at rest
    bool m_UseClip = true;
    std::wstring m_SoundGroup;
};

}  // namespace brim
