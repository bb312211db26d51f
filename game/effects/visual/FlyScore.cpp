// A flying score.
#include "game/effects/visual/FlyScore.h"

namespace brim::effects::visual {

CFlyScore::CFlyScore(const std::wstring& _text, float _x, float _y, float _scale, oxel::core::CTimer* _parent)
    : CBaseVisualFieldEffect(_parent, Layer), m_Text{_text, oxel::misc::Vector<float>(_x, _y), _scale}
{
}

void CFlyScore::Update()
{
    if (!IsFinished() && GetTimer() && GetTimer()->GetTime() > FieldText::ShowMs)
        SetFinished(true);
}

void CFlyScore::Draw(oxel::graphics::CRenderer* _renderer)
{
    if (!IsFinished())
        m_Text.Draw(_renderer);
}

}  // namespace brim::effects::visual
