// Images: drawable instances of animated textures.
#include "framework/graphics/Image.h"

#include "framework/core/Application.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/Settings.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace oxel::graphics {

namespace {

// "center_x" and "center_y" of this value stand for half the frame's size.
constexpr float HalfSizeCentre = 1000000.0f;

// Gives null while there is no application or no resource manager, so an image made that early
// shows nothing until it is given a texture.
CAnimatedTexture* FindTexture(const std::wstring& _id)
{
    core::CApplication* application = core::g_Application;
    if (application == nullptr || application->GetResourceManager() == nullptr)
        return nullptr;
    return application->GetResourceManager()->GetTexture(_id);
}

}  // namespace

// The matrix is set here as well because Init returns before setting it when there is no texture.
CImage::CImage(CAnimatedTexture* _texture) : m_Texture(_texture), m_Matrix(misc::MatrixIdentity())
{
    Init();
}

CImage::CImage(const std::wstring& _texture_id) : CImage(FindTexture(_texture_id))
{
}

void CImage::Init()
{
    // The timer is settled before the return for a missing texture, so an image that loses its
    // texture also drops its timer.
    if (m_Texture == nullptr || !m_Texture->IsAnimated())
    {
        m_Timer.Reset(nullptr);
    }
    else if (Timer() != nullptr)
    {
        // A timer left from an earlier animated texture is reused and put back to the start at
        // normal speed.
        Timer()->SetTime(0.0f);
        Timer()->SetK(1.0f);
    }
    else if (core::g_Application != nullptr)
    {
        core::CTimeManager& times = core::g_Application->GetTimeManager();
        m_Timer.Reset(times.AttachTimer(std::wstring(), times.GetRoot()));
    }

    // Without a texture the rectangles, matrix, scale, colour and flags keep their values.
    if (m_Texture == nullptr)
        return;
    m_Matrix = misc::MatrixIdentity();
    m_Scale = 1.0f;
    m_Color = Color(0xFFFFFFFFu);
    // The zeros and the -1 sizes below are the markers that both setters replace with the
    // texture's own size. They need the texture and timer settled above, since SetSourceRect asks
    // for the frame shown.
    SetRect(misc::Rect<float>(0, 0, 0, 0));
    SetSourceRect(misc::Rect<int>(0, 0, -1, -1));
    m_Flags = 0;
}

bool CImage::Load(const core::CSettingsGroup& _node)
{
    // Reinitialising puts every field at its default first, so a second Load keeps nothing from
    // the previous description.
    SetTexture(_node.GetValue(L"image_id"), true);
    if (m_Texture == nullptr)
        return false;
    SetRect(misc::Rect<float>(_node.GetFloatValue(L"x"), _node.GetFloatValue(L"y"), _node.GetFloatValue(L"width"),
                              _node.GetFloatValue(L"height")));
    if (_node.IsValue(L"src_rect"))
    {
        int x = 0, y = 0, width = 0, height = 0;
        // "%i" also takes hexadecimal and octal notation, and fields that do not parse stay 0. A
        // size of -1 written here selects the whole texture, as in Init.
        std::swscanf(_node.GetValue(L"src_rect").c_str(), L"%i %i %i %i", &x, &y, &width, &height);
        SetSourceRect(misc::Rect<int>(x, y, width, height));
    }
    const float angle = _node.GetFloatValue(L"angle");
    if (angle != 0.0f)
        m_Matrix = misc::MatrixRotation(angle);
    float scale = m_Scale;
    _node.ReadOptionalFloat(L"scale", scale);
    SetScale(scale);
    if (_node.IsValue(L"color"))
        SetColor(_node.GetColorValue(L"color"));
    // The centre counts only when both keys are present.
    if (_node.IsValue(L"center_x") && _node.IsValue(L"center_y"))
    {
        float centre_x = _node.GetFloatValue(L"center_x");
        float centre_y = _node.GetFloatValue(L"center_y");
        // The exact comparison works because a float holds 1000000 exactly. For a 64 × 32 frame
        // the two markers give 32 and 16; the size comes from the texture, not from "width" and
        // "height".
        if (centre_x == HalfSizeCentre)
            centre_x = static_cast<float>(m_Texture->GetWidth()) / 2.0f;
        if (centre_y == HalfSizeCentre)
            centre_y = static_cast<float>(m_Texture->GetHeight()) / 2.0f;
        // Replaces the rotation set above, which has no centre. Without an angle the centre has no
        // effect.
        if (angle != 0.0f && (centre_x != 0.0f || centre_y != 0.0f))
            m_Matrix = misc::MatrixRotation(angle, centre_x, centre_y);
    }
    return true;
}

// Without reinitialising, the rectangles, matrix, scale, colour and flags carry over, and an
// existing timer runs on from its current time. Only an animated texture that finds no timer gets
// a new one.
void CImage::SetTexture(CAnimatedTexture* _texture, bool _reinit)
{
    m_Texture = _texture;
    if (_reinit)
    {
        Init();
    }
    else if (IsAnimated() && Timer() == nullptr && core::g_Application != nullptr)
    {
        core::CTimeManager& times = core::g_Application->GetTimeManager();
        m_Timer.Reset(times.AttachTimer(std::wstring(), times.GetRoot()));
    }
}

void CImage::SetTexture(const std::wstring& _texture_id, bool _reinit)
{
    SetTexture(FindTexture(_texture_id), _reinit);
}

bool CImage::IsAnimated() const
{
    return m_Texture != nullptr && m_Texture->IsAnimated();
}

uint32_t CImage::GetFrameCount() const
{
    return m_Texture != nullptr ? static_cast<uint32_t>(m_Texture->m_FrameMap.size()) : 0u;
}

misc::Vector<int> CImage::GetTextureSize() const
{
    if (m_Texture == nullptr)
        return misc::Vector<int>(0, 0);
    return misc::Vector<int>(m_Texture->GetWidth(), m_Texture->GetHeight());
}

// Each size is filled in on its own: 5, 5, 0, 20 with a 64 × 32 frame becomes 5, 5, 64, 20. This
// happens once, here, so the result does not follow a later change of texture.
void CImage::SetRect(const misc::Rect<float>& _rect)
{
    m_Rect = _rect;
    if (m_Texture == nullptr)
        return;
    if (m_Rect.Width == 0.0f)
        m_Rect.Width = static_cast<float>(m_Texture->GetWidth());
    if (m_Rect.Height == 0.0f)
        m_Rect.Height = static_cast<float>(m_Texture->GetHeight());
}

void CImage::SetSourceRect(const misc::Rect<int>& _rect)
{
    // The zero rectangle is what DrawTransformed takes for the whole texture, so it fits every
    // frame whatever its bounds.
    if (IsAnimated())
    {
        m_SourceRect = misc::Rect<int>(0, 0, 0, 0);
        return;
    }
    m_SourceRect = _rect;
    // One size of -1 is enough to have both replaced.
    if ((_rect.Width != -1 && _rect.Height != -1) || m_Texture == nullptr)
        return;
    m_SourceRect.Width = m_Texture->GetWidth();
    m_SourceRect.Height = m_Texture->GetHeight();
    const CTexture* shown = GetCurrentTexture();
    if (shown == nullptr)
        return;
    // The frame size can exceed the area the texture covers, so the two are intersected. A 64 × 64
    // frame from 0, 0 with bounds 4, 6, 50, 40 gives right 54 and bottom 46, so exactly those
    // bounds; DrawTransformed then counts the source as plain.
    const misc::Rect<int>& bounds = shown->GetRect();
    const int left = std::max(m_SourceRect.X, bounds.X);
    const int top = std::max(m_SourceRect.Y, bounds.Y);
    const int right = std::min(m_SourceRect.X + m_SourceRect.Width, bounds.X + bounds.Width);
    const int bottom = std::min(m_SourceRect.Y + m_SourceRect.Height, bounds.Y + bounds.Height);
    // Rectangles that do not meet would give negative sizes; they become 0.
    m_SourceRect = misc::Rect<int>(left, top, std::max(right - left, 0), std::max(bottom - top, 0));
}

void CImage::SetTime(float _time)
{
    if (Timer() != nullptr)
        Timer()->SetTime(_time);
}

float CImage::GetTime() const
{
    return Timer() != nullptr ? Timer()->GetTime() : 0.0f;
}

// Works by moving the timer to the start time of that position, so an image without a timer
// ignores it.
void CImage::SetFrame(uint32_t _position)
{
    if (Timer() != nullptr && m_Texture != nullptr)
        SetTime(m_Texture->GetFrameTime(_position));
}

void CImage::PauseAnimation(bool _pause)
{
    if (Timer() != nullptr)
        Timer()->Pause(_pause);
}

void CImage::SetAnimationK(float _k)
{
    if (Timer() != nullptr)
        Timer()->SetK(_k);
}

float CImage::GetAnimationK() const
{
    return Timer() != nullptr ? Timer()->GetK() : 1.0f;
}

CTexture* CImage::GetCurrentTexture() const
{
    if (m_Texture == nullptr)
        return nullptr;
    // A still image has no timer and shows the frame at time 0.
    return m_Texture->GetTexture(Timer() != nullptr ? Timer()->GetTime() : 0.0f);
}

void CImage::Draw(CRenderer* _renderer) const
{
    DrawTransformed(_renderer, m_Rect, m_Matrix);
}

void CImage::Draw(CRenderer* _renderer, const misc::Rect<float>& _rect) const
{
    DrawTransformed(_renderer, _rect, m_Matrix);
}

void CImage::DrawTransformed(CRenderer* _renderer, const misc::Matrix<float>& _matrix) const
{
    DrawTransformed(_renderer, m_Rect, _matrix);
}

// The other draw methods all end here; they differ only in whether the rectangle and the matrix
// are the image's own or the caller's.
void CImage::DrawTransformed(CRenderer* _renderer, const misc::Rect<float>& _rect, const misc::Matrix<float>& _matrix) const
{
    const CTexture* texture = GetCurrentTexture();
    if (texture == nullptr || _renderer == nullptr)
        return;
    const misc::Rect<int>& bounds = texture->GetRect();
    // An empty size counts as the natural one, which matters when a caller passes its own
    // rectangle: SetRect has filled in only the image's.
    const bool size_plain = (_rect.Width == 0.0f && _rect.Height == 0.0f) ||
                            (_rect.Width == static_cast<float>(bounds.Width) && _rect.Height == static_cast<float>(bounds.Height));
    const bool source_plain = m_SourceRect == misc::Rect<int>(0, 0, 0, 0) || m_SourceRect == bounds;
    const bool plain = m_Scale == 1.0f && size_plain && source_plain;

    // The scale stretches the size only; the top left corner stays where it is.
    misc::Rect<float> destination(_rect.X, _rect.Y, _rect.Width * m_Scale, _rect.Height * m_Scale);
    // Must come before ApplyMatrix, so that the matrix lasts for this draw alone.
    CRenderStateGuard guard(_renderer);
    _renderer->ApplyMatrix(_matrix);
    // Cuts toward zero, after scaling and each value on its own: X 1.6 with width 2.6 becomes 1
    // and 2, so the right edge lands on 3.
    if ((m_Flags & FlagIntDest) != 0)
        destination = misc::Rect<float>(std::trunc(destination.X), std::trunc(destination.Y),
                                        std::trunc(destination.Width), std::trunc(destination.Height));
    // The box flag goes first, so even an image of natural size is tiled. The plain branch passes
    // only a position, which is enough because neither size nor source differs from the texture's.
    if ((m_Flags & FlagBoxImage) != 0)
        _renderer->RenderTextureBox(texture, destination, m_SourceRect, m_Color);
    else if (plain)
        _renderer->RenderTexture(texture, destination.X, destination.Y, m_Color);
    else
        _renderer->RenderTexture(texture, destination, m_SourceRect, m_Color);
}

}  // namespace oxel::graphics
