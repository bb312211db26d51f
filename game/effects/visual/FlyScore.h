// A score that flies off a match. Until its clip comes, it shows its text at its place for
// 900 ms.
#pragma once

#include "game/effects/visual/BaseVisualFieldEffect.h"
#include "game/effects/visual/FieldText.h"

#include <string>

namespace brim::effects::visual {

class CFlyScore : public CBaseVisualFieldEffect
{
public:
    static constexpr int32_t Layer = 20;

    CFlyScore(const std::wstring& _text, float _x, float _y, float _scale, oxel::core::CTimer* _parent);

    void Update() override;
    void Draw(oxel::graphics::CRenderer* _renderer) override;

    const FieldText& GetText() const { return m_Text; }

private:
    FieldText m_Text;
};

}  // namespace brim::effects::visual
