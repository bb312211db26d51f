// The progress bar.
#include "framework/gui/ProgressBarWidget.h"

#include "framework/core/Settings.h"
#include "framework/graphics/Image.h"
#include "framework/gui/ImageWidget.h"
#include "framework/gui/WidgetLoad.h"

#include <algorithm>
#include <cmath>

namespace oxel::gui {

namespace {

// Shows a value from 0 to 1 as a frame with a progress picture over it. Changes of value, size or
// pictures all end in UpdateProgress, which narrows the progress widget but leaves its image at
// full bar size, so the picture is cut rather than squeezed.
constexpr float NoSize = 0.001f;                // a side below it takes the progress texture's

}  // namespace

CProgressBarWidget::CProgressBarWidget()
    : CProgressBarWidget(std::wstring(), 0, 0)
{
}

CProgressBarWidget::CProgressBarWidget(const std::wstring& _id, unsigned int _layer, int _broadcast_mask)
    : CWidget(_id, _layer, _broadcast_mask),
      m_Frame(new CImageWidget(std::wstring(), std::wstring(), 0, 0)),
      m_Progress(new CImageWidget(std::wstring(), std::wstring(), 0, 0))
{
    AddWidget(m_Frame);
    AddWidget(m_Progress);
    // Without clipping the full-size image would show whole at any value.
    m_Progress->AddFlags(FlagClipDraw);
}

CProgressBarWidget::~CProgressBarWidget() = default;

void CProgressBarWidget::SetImages(const graphics::CImage& _frame, const graphics::CImage& _progress)
{
    m_Frame->SetImage(_frame);
    m_Progress->SetImage(_progress);
    m_Frame->GetImage().SetFlags(graphics::CImage::FlagBoxImage);
    m_Progress->GetImage().SetFlags(graphics::CImage::FlagBoxImage);
    UpdateProgress();
}

void CProgressBarWidget::SetValue(float _value)
{
    m_Value = std::clamp(_value, 0.0f, 1.0f);
    UpdateProgress();
}

void CProgressBarWidget::SetSize(float _width, float _height)
{
    CWidget::SetSize(_width, _height);
    m_Frame->SetSize(_width, _height);
    UpdateProgress();
}

void CProgressBarWidget::UpdateProgress()
{
    // On a bar 200 wide, a value of 0.25 makes the widget 50 wide while the image rectangle stays
    // 200.
    m_Progress->SetSize(m_Size.X * m_Value, m_Size.Y);
    m_Progress->GetImage().SetRect(misc::Rect<float>(0.0f, 0.0f, m_Size.X, m_Size.Y));
}

void CProgressBarWidget::Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates)
{
    const CWidgetLoad load(*this, _element, _templates);
    SetImages(graphics::CImage(_element.GetValue(L"frame")), graphics::CImage(_element.GetValue(L"progress")));
    CWidget::Load(_element, _templates);
    const misc::Vector<int> texture = m_Progress->GetImage().GetTextureSize();
    float width = m_Size.X;
    float height = m_Size.Y;
    // Each side falls back by itself: a 0 by 12 bar with a 200 by 20 texture becomes 200 by 12.
    if (std::fabs(width) < NoSize)
        width = static_cast<float>(texture.X);
    if (std::fabs(height) < NoSize)
        height = static_cast<float>(texture.Y);
    // Goes through this class's SetSize so that the frame and the progress take the final size
    // too.
    SetSize(width, height);
}

}  // namespace oxel::gui
