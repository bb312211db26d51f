// The clip widget.
#include "framework/gui/ClipWidget.h"

#include "framework/core/Settings.h"
#include "framework/graphics/Renderer.h"
#include "framework/gui/WidgetLoad.h"
#include "framework/misc/Matrix.h"
#include "framework/misc/StringConversions.h"

namespace oxel::gui {

// Lets an animation clip act as a widget by passing size, updates and drawing on to it; Load picks
// the clip and sizes the widget to match before the base class reads the element.
CClipWidget::CClipWidget(const std::wstring& _id, unsigned int _layer, int _broadcast_mask)
    : CWidget(_id, _layer, _broadcast_mask)
{
}

CClipWidget::~CClipWidget() = default;

void CClipWidget::SetSize(float _width, float _height)
{
    CWidget::SetSize(_width, _height);
    // Reads the size back, so the clip follows what the base settled on rather than the raw
    // arguments.
    m_Clip.SetSize(GetSize());
}

misc::Vector<float> CClipWidget::GetPreferredSize() const
{
    return m_Clip.GetViewSize();
}

void CClipWidget::Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates)
{
    const CWidgetLoad load(*this, _element, _templates);
    const std::wstring& clip = _element.GetValue(L"clip");
    // Without a name the present clip stays in place.
    if (!clip.empty())
        m_Clip.Load(misc::ToNarrow(clip), true);
    const misc::Vector<float> preferred = GetPreferredSize();
    SetSize(preferred.X, preferred.Y);
    CWidget::Load(_element, _templates);
}

void CClipWidget::DoDraw(graphics::CRenderer* _renderer) const
{
    const misc::Vector<float>& size = m_Clip.GetSize();
    // For a clip of 200 by 100 this moves the origin to 100, 50.
    _renderer->ApplyMatrix(misc::MatrixTranslation(size.X / 2.0f, size.Y / 2.0f));
    m_Clip.Draw(_renderer);
}

void CClipWidget::DoUpdate()
{
    m_Clip.Update();
}

void CClipWidget::SetParent(CBaseWidget* _parent)
{
    // A null parent restarts the clip too.
    m_Clip.Stop();
    m_Clip.Play();
    CWidget::SetParent(_parent);
}

}  // namespace oxel::gui
