// The least cursor the application needs until the real one exists: the system cursor of the
// kind asked for. Custom cursor pictures come with the resources.
#pragma once

#include "framework/misc/Vector.h"

namespace oxel::graphics {
class CRenderer;
}

namespace oxel::gui {

class CMinimalCursor
{
public:
    enum CursorKind
    {
        CursorPointer = 0,
        CursorHand = 1,
        CursorText = 2,
        CursorHourglass = 3,
        CursorCustom = 4,
        CursorNone = 5,
    };

    static CMinimalCursor& Instance();

    void SetCursor(int _kind) { m_Kind = _kind; }
    int GetCursor() const { return m_Kind; }
    void SetPosition(const misc::Vector<int>& _position);
    // Sets the system cursor of the kind (none hides it).
    void Update();
    void OnSetCursor() { Update(); }
    // Only pictures are drawn, and this cursor has none.
    void Draw(graphics::CRenderer* _renderer);

private:
    int m_Kind = CursorNone;
    misc::Vector<int> m_Position;
};

}  // namespace oxel::gui
