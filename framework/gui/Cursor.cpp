// The mouse cursor: system cursors, device cursor pictures and drawn cursor images.
#include "framework/gui/Cursor.h"

#include "framework/core/Application.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/SystemIntegration.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/Surface.h"
#include "framework/graphics/dx/DX.h"
#include "framework/misc/Assert.h"
#include "framework/misc/Matrix.h"
#include "platform/d3d9/D3D9.h"
#include "platform/win32/Input.h"
#include "platform/win32/Window.h"

#include <algorithm>
#include <cmath>

namespace oxel::gui {

namespace {

// Keeps one requested cursor kind and shows it in one of three ways. Update picks the way: the
// Windows cursor while custom cursors are off or loading is unfinished, a picture handed to the
// device under Direct3D 9, and otherwise an image that Draw paints over the frame. LoadPictures
// fills the two picture maps, and m_Image points into one of them, so code that replaces that map
// must reset the pointer first. SetPosition resets the kind on a move, so a widget's request has
// to come after it and before the next Update.
constexpr int32_t PictureKinds = 5;             // pointer, hand, text, hourglass, custom

// Drawn images and device cursor textures of kinds 0 to 4; the custom kind has no name.
const wchar_t* const ImageNames[PictureKinds] = {L"gui_cursors_pointer", L"gui_cursors_hand", L"gui_cursors_text",
                                                 L"gui_cursors_hourglass", L""};
const wchar_t* const DeviceNames[PictureKinds] = {L"gui_cursors_acc_pointer_acc", L"gui_cursors_acc_hand_acc",
                                                  L"gui_cursors_acc_text_acc", L"gui_cursors_acc_hourglass_acc", L""};

// The Direct3D 9 device, when that is the device and it exists.
IDirect3DDevice9* Direct3DDevice()
{
    if (graphics::g_DX == nullptr || graphics::g_DX->GetVersion() != 9)
        return nullptr;
    // The cast holds only because the version was checked above; another version hands out a
    // different interface.
    return reinterpret_cast<IDirect3DDevice9*>(graphics::g_DX->GetDevice());
}

// Looks at the version alone, so it is true even while the device is missing. Update and Draw both
// branch on it and so agree that no image is drawn under version 9.
bool IsDirect3D9()
{
    return graphics::g_DX != nullptr && graphics::g_DX->GetVersion() == 9;
}

// Centres the image on the point it is drawn at.
void Centre(graphics::CImage& _image)
{
    const misc::Rect<float>& rect = _image.GetRect();
    // A 32 by 32 picture is moved by -16, -16. The size is read now, so an image that gets another
    // texture has to be centred again.
    _image.SetTransformationMatrix(misc::MatrixTranslation(-rect.Width / 2.0f, -rect.Height / 2.0f));
}

}  // namespace

CCursor& CCursor::Instance()
{
    static CCursor* const cursor = new CCursor();
    return *cursor;
}

CCursor::CCursor() = default;

// m_Image is left out because it would point into the other cursor's map.
CCursor::CCursor(const CCursor& _other)
    : m_Kind(_other.m_Kind),
      m_DeviceKind(_other.m_DeviceKind),
      m_CustomEnabled(_other.m_CustomEnabled),
      m_Images(_other.m_Images),
      m_CustomTexture(_other.m_CustomTexture),
      m_DeviceTextures(_other.m_DeviceTextures),
      m_Position(_other.m_Position),
      m_ReportedKinds(_other.m_ReportedKinds)
{
}

CCursor& CCursor::operator=(const CCursor& _other)
{
    if (this == &_other)
        return *this;
    // Reset before m_Images is assigned, since the assignment may destroy the element it points
    // to.
    m_Image = nullptr;
    m_Kind = _other.m_Kind;
    m_DeviceKind = _other.m_DeviceKind;
    m_CustomEnabled = _other.m_CustomEnabled;
    m_Images = _other.m_Images;
    m_CustomTexture = _other.m_CustomTexture;
    m_DeviceTextures = _other.m_DeviceTextures;
    m_Position = _other.m_Position;
    m_ReportedKinds = _other.m_ReportedKinds;
    return *this;
}

void CCursor::SetCustomCursor(graphics::CAnimatedTexture* _texture)
{
    // The texture reaches the drawn image only at the next Update, and a later SetPosition turns
    // the kind back to the pointer.
    m_Kind = CursorCustom;
    m_CustomTexture = _texture;
}

void CCursor::SetPosition(const misc::Vector<int>& _position)
{
    m_Kind = CursorPointer;
    m_Position = _position;
    // The device wants screen coordinates, so the position is asked from Windows and not taken
    // from the argument, which is in the virtual screen.
    if (IDirect3DDevice9* device = Direct3DDevice())
    {
        POINT screen{0, 0};
        GetCursorPos(&screen);
        device->SetCursorPosition(screen.x, screen.y, D3DCURSOR_IMMEDIATE_UPDATE);
    }
}

void CCursor::EnableCustomCursors(bool _enable)
{
    // Only a real change forgets the device picture, while the pictures below are loaded again
    // even when custom cursors were already on.
    if (_enable != m_CustomEnabled)
        m_DeviceKind = NoDeviceKind;
    m_CustomEnabled = _enable;
    if (_enable)
        LoadPictures();
}

void CCursor::LoadPictures()
{
    // The current image lives in the map cleared here; Update picks it again.
    m_Image = nullptr;
    m_Images.clear();
    for (int32_t kind = 0; kind < PictureKinds; ++kind)
    {
        graphics::CImage image(ImageNames[kind]);
        Centre(image);
        m_Images.emplace(kind, image);
    }
    m_DeviceTextures.clear();
    m_ReportedKinds = 0;
    // The drawn images are ready by now; without an application or its resources only the device
    // textures stay empty.
    core::CResourceManager* resources = core::g_Application ? core::g_Application->GetResourceManager() : nullptr;
    if (resources == nullptr)
        return;
    for (int32_t kind = 0; kind < PictureKinds; ++kind)
    {
        // A texture that isn't found gets no entry, so SetDevicePicture returns false for that
        // kind without reporting it.
        if (graphics::CAnimatedTexture* texture = resources->GetTexture(DeviceNames[kind]))
            m_DeviceTextures[kind] = texture;
    }
}

void CCursor::ShowSystemCursor() const
{
    // A name left null hides the cursor.
    const wchar_t* name = nullptr;
    switch (m_Kind)
    {
    case CursorHand: name = IDC_HAND; break;
    case CursorText: name = IDC_IBEAM; break;
    case CursorHourglass: name = IDC_WAIT; break;
    case CursorNone: break;
    // The custom kind and numbers outside the enum end here as the arrow, since Windows has no
    // picture for them.
    default: name = IDC_ARROW; break;
    }
    ::SetCursor(name ? LoadCursorW(nullptr, name) : nullptr);
}

void CCursor::Update()
{
    const bool loaded =
        core::g_Application != nullptr && core::g_Application->GetLoadingState() == core::CApplication::LoadingFinished;
    if (!m_CustomEnabled || !loaded)
    {
        ShowSystemCursor();
        return;
    }

    if (IsDirect3D9())
    {
        if (IDirect3DDevice9* device = Direct3DDevice())
            device->ShowCursor(TRUE);
        // The kind is recorded only after success, so a picture that could not be set is tried
        // again at each Update.
        if (m_Kind != m_DeviceKind && SetDevicePicture())
            m_DeviceKind = m_Kind;
        return;
    }

    ::SetCursor(nullptr);
    const auto found = m_Images.find(m_Kind);
    m_Image = found != m_Images.end() ? &found->second : nullptr;
    // The custom image is touched only when its texture differs, and recentred because the new
    // texture may have another size.
    if (m_Kind == CursorCustom && m_Image != nullptr && m_Image->GetTexture() != m_CustomTexture)
    {
        m_Image->SetTexture(m_CustomTexture, true);
        Centre(*m_Image);
    }
}

bool CCursor::SetDevicePicture()
{
    // The map's keys lie between 0 and 4, so a kind found here also fits the bit shift below.
    const auto found = m_DeviceTextures.find(m_Kind);
    if (found == m_DeviceTextures.end())
        return false;
    graphics::CAnimatedTexture* texture = found->second;
    // The device cursor is a still picture: only the first frame of an animated texture is used.
    graphics::CSurface* surface = texture->m_Frames.empty() ? nullptr : texture->m_Frames.front().Texture.GetSurface(0);
    graphics::DXTexture* dxtex = surface != nullptr ? surface->GetDeviceTexture() : nullptr;
    if (dxtex == nullptr)
    {
        // A picture that failed to load keeps the old one; it is reported once, not every frame.
        const uint32_t bit = 1u << m_Kind;
        if ((m_ReportedKinds & bit) == 0)
        {
            m_ReportedKinds |= bit;
            OXEL_ASSERT(dxtex);
        }
        return false;
    }
    IDirect3DDevice9* device = Direct3DDevice();
    if (device == nullptr)
        return false;
    IDirect3DSurface9* top = nullptr;
    if (FAILED(reinterpret_cast<IDirect3DTexture9*>(dxtex)->GetSurfaceLevel(0, &top)) || top == nullptr)
        return false;
    device->SetCursorProperties(0, 0, top);
    // GetSurfaceLevel added a reference, which has to be given back or the texture would never be
    // freed.
    top->Release();
    return true;
}

void CCursor::Draw(graphics::CRenderer* _renderer)
{
    if (!m_CustomEnabled || m_Image == nullptr || _renderer == nullptr || IsDirect3D9())
        return;
    POINT point{0, 0};
    GetCursorPos(&point);
    core::CSystemIntegration* shell = core::g_Application ? core::g_Application->GetSystemIntegration() : nullptr;
    // GetCursorPos answers in screen coordinates, while the active rectangle is compared in those
    // of the window.
    if (shell != nullptr && shell->GetWindow() != nullptr)
        ScreenToClient(shell->GetWindow(), &point);
    const misc::Rect<float> active = _renderer->GetActiveRect();
    const misc::Vector<float>& scale = _renderer->GetScale();
    // Clamped first, then made relative to the active area. With the area at 100 and 800 wide, a
    // mouse at 350 gives 250 and one at 50 gives 0, so the image stops at the edge.
    const float x = std::clamp(static_cast<float>(point.x), active.X, active.X + active.Width) - active.X;
    const float y = std::clamp(static_cast<float>(point.y), active.Y, active.Y + active.Height) - active.Y;
    const misc::Rect<float>& rect = m_Image->GetRect();
    // Dividing by the scale returns to virtual coordinates: 250 at scale 2 draws at 125.
    // Truncation keeps the image on whole units.
    m_Image->Draw(_renderer, misc::Rect<float>(std::trunc(x / scale.X), std::trunc(y / scale.Y), rect.Width,
                                               rect.Height));
}

}  // namespace oxel::gui
