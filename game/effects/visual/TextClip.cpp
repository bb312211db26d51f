// A text clip over the field.
#include "game/effects/visual/TextClip.h"

namespace brim::effects::visual {

CTextClip::CTextClip(const std::string& _clip_id, const std::wstring& _text,
                     const oxel::misc::Vector<float>& _position, float _scale, oxel::core::CTimer* _parent)
    : CBaseVisualFieldEffect(_parent, Layer), m_ClipId(_clip_id), m_Text{_text, _position, _scale}
{
}

void CTextClip::Update()
{
    if (!IsFinished() && GetTimer() && GetTimer()->GetTime() > FieldText::ShowMs)
        SetFinished(true);
}

void CTextClip::Draw(oxel::graphics::CRenderer* _renderer)
{
    if (!IsFinished())
        m_Text.Draw(_renderer);
}

}  // namespace brim::effects::visual
