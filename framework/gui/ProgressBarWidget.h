// The progress bar: a frame over the whole bar and, in front of it, a progress image drawn at
// the bar's full size but cut off at the value's share of the width.
#pragma once

#include "framework/gui/Widget.h"

#include <boost/intrusive_ptr.hpp>

#include <string>

namespace oxel::graphics { class CImage; }

namespace oxel::gui {

class CImageWidget;

// Main thread only. Takes no input of its own and sends no events.
class CProgressBarWidget : public CWidget
{
public:
    CProgressBarWidget();
    CProgressBarWidget(const std::wstring& _id, unsigned int _layer, int _broadcast_mask);
    ~CProgressBarWidget() override;

    void SetSize(float _width, float _height) override;
    // The element gives "frame" and "progress"; without a size the bar takes the progress
    // texture's.
    void Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates) override;

    void SetImages(const graphics::CImage& _frame, const graphics::CImage& _progress);
    // Clamped into 0 .. 1.
    void SetValue(float _value);
    float GetValue() const { return m_Value; }
    void UpdateProgress();

    CImageWidget* GetFrame() const { return m_Frame.get(); }
    CImageWidget* GetProgress() const { return m_Progress.get(); }

private:
    boost::intrusive_ptr<CImageWidget> m_Frame;
    boost::intrusive_ptr<CImageWidget> m_Progress;     // clipped to its own rectangle
    float m_Value = 0.0f;
};

}  // namespace oxel::gui
