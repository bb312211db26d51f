// The mouse cursor: the kind widgets ask for, shown as the system cursor or, with custom
// cursors on and the resources loaded, as a device cursor picture or an image drawn over the frame.
#pragma once

#include "framework/graphics/Image.h"
#include "framework/graphics/ResourceHold.h"
#include "framework/misc/Vector.h"

#include <cstdint>
#include <map>

namespace oxel::graphics {
class CAnimatedTexture;
class CRenderer;
}  // namespace oxel::graphics

namespace oxel::gui {

// Main thread only.
class CCursor
{
public:
    enum CursorKind : int32_t
    {
        CursorPointer = 0,
        CursorHand = 1,
        CursorText = 2,
        CursorHourglass = 3,
        CursorCustom = 4,
        CursorNone = 5,
    };

    static constexpr int32_t NoDeviceKind = 6;  // forces the next update to set the device picture

    // Made on first use and never destroyed, so it outlives everything that asks for a kind.
    static CCursor& Instance();

    CCursor();
    // A copy keeps the pictures but no current image; the next Update picks it again.
    CCursor(const CCursor& _other);
    CCursor& operator=(const CCursor& _other);

    // Widgets ask for their kind while they handle a mouse move.
    void SetCursor(int _kind) { m_Kind = _kind; }
    int GetCursor() const { return m_Kind; }
    // The texture is not owned.
    void SetCustomCursor(graphics::CAnimatedTexture* _texture);
    // Every move in the virtual screen falls back to the pointer; the widget under the mouse
    // asks again during the same move.
    void SetPosition(const misc::Vector<int>& _position);
    misc::Vector<int> GetPosition() const { return m_Position; }
    // Switching on loads the pictures again; the change shows at the next Update.
    void EnableCustomCursors(bool _enable);
    bool IsCustomCursorsEnabled() const { return m_CustomEnabled; }

    // Shows the kind asked for.
    void Update();
    void OnSetCursor() { Update(); }
    // Draws the image cursor where the device shows no cursor picture of its own.
    void Draw(graphics::CRenderer* _renderer);

    // The image Draw would draw, null when none.
    const graphics::CImage* GetImage() const { return m_Image; }
    int GetDeviceKind() const { return m_DeviceKind; }

private:
    void LoadPictures();
    void ShowSystemCursor() const;
    // Sets the device cursor picture of the kind; false leaves the device picture as it was.
    bool SetDevicePicture();

    int32_t m_Kind = CursorNone;
    int32_t m_DeviceKind = NoDeviceKind;        // the kind whose picture the device shows
    graphics::CImage* m_Image = nullptr;        // an element of m_Images, or null
    bool m_CustomEnabled = false;
    std::map<int32_t, graphics::CImage> m_Images;   // drawn pictures of kinds 0 to 4
    graphics::CResourceHold<graphics::CAnimatedTexture> m_CustomTexture;
    std::map<int32_t, graphics::CResourceHold<graphics::CAnimatedTexture>> m_DeviceTextures;
    misc::Vector<int> m_Position;               // virtual screen
    uint32_t m_ReportedKinds = 0;               // bits of kinds whose broken device picture was reported
};

}  // namespace oxel::gui
