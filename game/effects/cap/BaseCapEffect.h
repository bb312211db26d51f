// The base of the cap effects: an animated clip on one cap, with the name by which the cap
// finds it and a layer that orders it among the cap's effects.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace oxel::graphics {
class CRenderer;
}
namespace oxel::misc::anim {
class CClip;
}

namespace brim::effects::cap {

// Owned by its cap, which updates, draws and deletes it.
class CBaseCapEffect
{
public:
    // With a prototype, the clip is a copy of it set to time 0; without one there is no clip.
    CBaseCapEffect(const std::string& _name, int32_t _layer, const oxel::misc::anim::CClip* _prototype);
    CBaseCapEffect(const CBaseCapEffect&) = delete;
    CBaseCapEffect& operator=(const CBaseCapEffect&) = delete;

    virtual ~CBaseCapEffect();
    // Per frame: the clip's update.
    virtual void Update();
    // Restarts the clip.
    virtual void Play();
    // Before the cap's image.
    virtual void DrawUnderCap(oxel::graphics::CRenderer* /*_renderer*/) {}
    // After the cap's image: the clip.
    virtual void Draw(oxel::graphics::CRenderer* _renderer);
    // In the colour-to-offset pass.
    virtual void DrawShaderPass(oxel::graphics::CRenderer* /*_renderer*/) {}

    // Replaces the clip by a fresh copy of the prototype.
    void SetClip(const oxel::misc::anim::CClip* _base_clip);
    oxel::misc::anim::CClip* GetClip() const { return m_Clip.get(); }

    const std::string& GetName() const { return m_Name; }
    int32_t GetLayer() const { return m_Layer; }
    bool IsFinished() const { return m_Finished != 0; }
    void SetFinished(bool _finished) { m_Finished = _finished ? 1 : 0; }

protected:
    std::unique_ptr<oxel::misc::anim::CClip> m_Clip;   // may be absent

private:
    std::string m_Name;
    uint8_t m_Finished = 0;
    int32_t m_Layer;
};

}  // namespace brim::effects::cap
