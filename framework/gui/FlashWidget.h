// The Flash widget: a movie stretched over the widget, drawn over its children.
#pragma once

#include "framework/graphics/Flash.h"
#include "framework/gui/Widget.h"

#include <cstdint>
#include <string>

namespace oxel::gui {

class CFlashWidget : public CWidget
{
public:
    CFlashWidget(const std::wstring& _path, uint32_t _width, uint32_t _height, const std::wstring& _sound_name,
                 const std::wstring& _id, unsigned int _layer, int _broadcast_mask);
    ~CFlashWidget() override;

    // Loads the movie; the widget takes the size (width, height) whether it loads or not.
    virtual void LoadMovie(const std::wstring& _path, uint32_t _width, uint32_t _height,
                           const std::wstring& _sound_name);
    graphics::CFlash& GetFlash() { return m_Flash; }
    const graphics::CFlash& GetFlash() const { return m_Flash; }

    // The children first, then the movie's current frame over the whole widget.
    void DoDraw(graphics::CRenderer* _renderer) const override;
    // Stops a movie that has ended.
    void DoUpdate() override;

private:
    // Drawing redraws the movie into its texture.
    mutable graphics::CFlash m_Flash;
};

}  // namespace oxel::gui
