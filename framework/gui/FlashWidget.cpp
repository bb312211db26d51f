// The Flash widget.
#include "framework/gui/FlashWidget.h"

#include "framework/graphics/Renderer.h"
#include "framework/graphics/Texture.h"

namespace oxel::gui {

// Plays a movie as a widget: construction loads it and sizes the widget, each update advances the
// base widget and then the movie, and drawing puts the movie's texture over what the base has
// drawn.
CFlashWidget::CFlashWidget(const std::wstring& _path, uint32_t _width, uint32_t _height,
                           const std::wstring& _sound_name, const std::wstring& _id, unsigned int _layer,
                           int _broadcast_mask)
    : CWidget(_id, _layer, _broadcast_mask), m_Flash(std::wstring(), 0, 0, std::wstring())
{
    // Not virtual from here: a class deriving from this one is not built yet.
    CFlashWidget::LoadMovie(_path, _width, _height, _sound_name);
}

CFlashWidget::~CFlashWidget() = default;

void CFlashWidget::LoadMovie(const std::wstring& _path, uint32_t _width, uint32_t _height,
                             const std::wstring& _sound_name)
{
    m_Flash.LoadMovie(_path, _width, _height, _sound_name);
    // A later SetSize changes the widget but not the movie, which is then drawn scaled.
    SetSize(static_cast<float>(_width), static_cast<float>(_height));
}

void CFlashWidget::DoDraw(graphics::CRenderer* _renderer) const
{
    CWidget::DoDraw(_renderer);
    const graphics::CTexture* texture = m_Flash.GetTexture(true);
    // Without a texture the base drawing above is all that appears.
    if (!texture)
        return;
    const misc::Vector<int> size = m_Flash.GetSize();
    const misc::Vector<float>& widget_size = GetSize();
    // The destination is the widget's own size in its local space and the source is the movie's
    // size, so a 200 by 100 movie in a 400 by 200 widget is drawn doubled.
    _renderer->RenderTexture(texture, misc::Rect<float>(0.0f, 0.0f, widget_size.X, widget_size.Y),
                             misc::Rect<int>(0, 0, size.X, size.Y), graphics::Color());
}

void CFlashWidget::DoUpdate()
{
    CWidget::DoUpdate();
    m_Flash.Update();
}

}  // namespace oxel::gui
