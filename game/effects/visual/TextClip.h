// A named clip with a text over the field: a level's start, the score frenzy, combos. Each plays
// its own copy of the clip once, its "text" object showing the text at the scale.
#pragma once

#include "game/effects/visual/BaseVisualFieldEffect.h"
#include "game/effects/visual/FieldText.h"

#include <memory>
#include <string>

namespace oxel::misc::anim {
class CClip;
}

namespace brim::effects::visual {

class CTextClip : public CBaseVisualFieldEffect
{
public:
    static constexpr int32_t Layer = 20;

    // The clip's prototype is loaded on the first use of its id. A non-empty text goes into the
    // prototype's "text" object, whose key states take their loaded contours times the scale;
    // the copy then plays at the position. An empty text leaves the loaded text and size. A null
    // parent hangs the own timer under the time manager's root.
    CTextClip(const std::string& _clip_id, const std::wstring& _text, const oxel::misc::Vector<float>& _position,
              float _scale, oxel::core::CTimer* _parent);
    ~CTextClip() override;

    // Finished once the own timer passes the clip's longest period: at the first update for a
    // clip without key states or objects.
    void Update() override;
    void Draw(oxel::graphics::CRenderer* _renderer) override;
    bool IsDead() const { return IsFinished(); }

    const std::string& GetClipId() const { return m_ClipId; }
    // What the clip was asked to show.
    const FieldText& GetText() const { return m_Text; }
    const oxel::misc::anim::CClip* GetClip() const { return m_Clip.get(); }
    float GetMaxTime() const { return m_MaxTime; }

    // Loads the prototype of an id not loaded yet; an id already loaded is reported.
    static void AddClip(const std::string& _clip_id);
    // The prototypes hold timers: dropped with the other effect settings, before the time
    // manager goes.
    static void ReleaseClips();
    // The loaded prototype of an id, or none.
    static const oxel::misc::anim::CClip* GetPrototype(const std::string& _clip_id);

private:
    std::string m_ClipId;
    FieldText m_Text;
    float m_MaxTime = 0.0f;                     // the clip's longest period, ms
    std::unique_ptr<oxel::misc::anim::CClip> m_Clip;
};

}  // namespace brim::effects::visual
