// A plain OpenGL sprite loop: the limit of this machine that the renderer's benchmark measures
// itself against. It draws into its own hidden window with its own context.
#pragma once

#include <cstdint>
#include <memory>

namespace platform::d3d9 {

// Per frame: the vertices of N textured, alpha-blended 32 by 32 quads (six 32-byte vertices
// each, as the renderer sends them) uploaded into one vertex buffer and drawn with one call,
// then the frame is shown, with at most one frame queued. Main thread only.
class CReferenceSprites
{
public:
    CReferenceSprites();
    ~CReferenceSprites();
    CReferenceSprites(const CReferenceSprites&) = delete;
    CReferenceSprites& operator=(const CReferenceSprites&) = delete;

    // False when OpenGL cannot be used here.
    bool Open(int _width, int _height, uint32_t _count);
    void Frame();
    void Close();

private:
    struct State;
    std::unique_ptr<State> m_State;
};

}  // namespace platform::d3d9
