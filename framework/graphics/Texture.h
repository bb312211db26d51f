// An image made of pieces of surfaces, each piece a region placed at an offset.
#pragma once

#include "framework/misc/Rect.h"
#include "framework/misc/Vector.h"

#include <cstdint>
#include <vector>

namespace oxel::graphics {

class CSurface;

// A region of a surface placed in a texture. Each piece counts one use on its surface.
class CTexturePiece
{
public:
    explicit CTexturePiece(CSurface* _surface);
    CTexturePiece(const CTexturePiece& _other);
    CTexturePiece& operator=(const CTexturePiece& _other);
    ~CTexturePiece();

    CSurface* GetSurface() const { return m_Surface; }
    void SetSurface(CSurface* _surface);
    // Lets go of the surface without giving its use back: its owner is gone.
    void ForgetSurface() { m_Surface = nullptr; }

    misc::Rect<int> Rect;                               // the region, in surface pixels
    misc::Vector<int> Offset;                           // its top-left corner in the texture
    float TexLeft = 0.0f;                               // region edges over the surface's size
    float TexTop = 0.0f;
    float TexRight = 0.0f;
    float TexBottom = 0.0f;

private:
    CSurface* m_Surface;                                // not owned; the resource manager's
};

class CTexture
{
public:
    CTexture() = default;
    // One piece covering the whole surface.
    explicit CTexture(CSurface* _surface);

    // The pieces with their texture coordinates, sized to cover them all.
    static CTexture FromPieces(const std::vector<CTexturePiece>& _pieces);
    // The pieces with their texture coordinates in a texture of the given rectangle, which may
    // reach past them (a sheet cell only partly covered).
    static CTexture FromPieces(const std::vector<CTexturePiece>& _pieces, const misc::Rect<int>& _rect);
    void ComputeTexCoords();

    const misc::Rect<int>& GetRect() const { return m_Rect; }
    uint32_t GetPieceCount() const { return static_cast<uint32_t>(m_Pieces.size()); }
    const CTexturePiece* GetPiece(uint32_t _index) const;
    CSurface* GetSurface(uint32_t _index) const;

    // The pixel of the memory copy under the texture point, or null when no piece covers it or
    // its surface has no memory copy.
    uint32_t* GetPixelPtr(int _x, int _y) const;
    void CreateBuffer();
    void LoadBuffer();
    void CommitBits();
    void DropBuffer();
    // Every piece lets go of its surface without giving its use back: the owner is gone.
    void ForgetSurfaces();

private:
    std::vector<CSurface*> DistinctSurfaces() const;

    std::vector<CTexturePiece> m_Pieces;                // in drawing order
    misc::Rect<int> m_Rect;                             // 0, 0, width, height
};

}  // namespace oxel::graphics
