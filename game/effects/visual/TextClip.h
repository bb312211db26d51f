// A named clip with a text over the field: a level's start, the score frenzy, combos. Until its
// clip comes, it shows its text at its place for 900 ms.
#pragma once

#include "game/effects/visual/BaseVisualFieldEffect.h"
#include "game/effects/visual/FieldText.h"

#include <string>

namespace brim::effects::visual {

class CTextClip : public CBaseVisualFieldEffect
{
public:
    static constexpr int32_t Layer = 20;

    // A null parent hangs the own timer under the time manager's root.
    CTextClip(const std::string& _clip_id, const std::wstring& _text, const oxel::misc::Vector<float>& _position,
              float _scale, oxel::core::CTimer* _parent);

    void Update() override;
    void Draw(oxel::graphics::CRenderer* _renderer) override;
    bool IsDead() const { return IsFinished(); }

    const std::string& GetClipId() const { return m_ClipId; }
    const FieldText& GetText() const { return m_Text; }

private:
    std::string m_ClipId;
    FieldText m_Text;
};

}  // namespace brim::effects::visual
