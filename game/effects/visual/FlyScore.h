// A score that flies off a match: a copy of the fly clip whose "text" object shows the points,
// at the score's scale.
#pragma once

#include "framework/misc/Poly.h"
#include "game/effects/visual/BaseVisualFieldEffect.h"
#include "game/effects/visual/FieldText.h"

#include <memory>
#include <string>
#include <vector>

namespace oxel::misc::anim {
class CClip;
class CTextObject;
}  // namespace oxel::misc::anim

namespace brim::effects::visual {

class CFlyScore : public CBaseVisualFieldEffect
{
public:
    static constexpr int32_t Layer = 20;

    // The prototype's text object gets the text and every key state's loaded contour times the
    // scale, then the copy plays at (x, y). Without a loaded clip and text object (reported by
    // LoadSettings) the score ends at its first update.
    CFlyScore(const std::wstring& _text, float _x, float _y, float _scale, oxel::core::CTimer* _parent);
    ~CFlyScore() override;

    // Finished once the own timer passes the clip's longest period.
    void Update() override;
    void Draw(oxel::graphics::CRenderer* _renderer) override;

    const FieldText& GetText() const { return m_Text; }
    const oxel::misc::anim::CClip* GetClip() const { return m_Clip.get(); }

    // "Constants"/"fly_score_options" "font" and "fly_clip_id".
    static void LoadSettings();
    static void ReleaseSettings();
    static const oxel::misc::anim::CClip* GetPrototype();
    static float GetMaxTime();

private:
    FieldText m_Text;
    std::unique_ptr<oxel::misc::anim::CClip> m_Clip;
};

}  // namespace brim::effects::visual
