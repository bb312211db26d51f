// Textures made of pieces of surfaces.
#include "framework/graphics/Texture.h"

#include "framework/graphics/Surface.h"

#include <algorithm>

namespace oxel::graphics {

// Builds images out of regions of surfaces and keeps the surfaces' use counts in step with the
// pieces that refer to them. A piece takes a use when it is constructed, copied or given a
// surface, and gives it back on destruction. FromPieces copies the pieces, derives their texture
// coordinates and sets the texture's rectangle; the buffer calls go through the pieces to the
// surfaces, which hold the pixels.
CTexturePiece::CTexturePiece(CSurface* _surface) : m_Surface(_surface)
{
    if (m_Surface != nullptr)
        m_Surface->AddUse();
}

CTexturePiece::CTexturePiece(const CTexturePiece& _other)
    : Rect(_other.Rect),
      Offset(_other.Offset),
      TexLeft(_other.TexLeft),
      TexTop(_other.TexTop),
      TexRight(_other.TexRight),
      TexBottom(_other.TexBottom),
      m_Surface(_other.m_Surface)
{
    if (m_Surface != nullptr)
        m_Surface->AddUse();
}

CTexturePiece& CTexturePiece::operator=(const CTexturePiece& _other)
{
    if (this == &_other)
        return *this;
    SetSurface(_other.m_Surface);
    Rect = _other.Rect;
    Offset = _other.Offset;
    TexLeft = _other.TexLeft;
    TexTop = _other.TexTop;
    TexRight = _other.TexRight;
    TexBottom = _other.TexBottom;
    return *this;
}

CTexturePiece::~CTexturePiece()
{
    // After shutdown the surfaces are gone with the resource manager.
    if (m_Surface != nullptr && CSurface::AreSurfacesAlive())
        m_Surface->ReleaseUse();
}

void CTexturePiece::SetSurface(CSurface* _surface)
{
    // The new use is taken before the old one is given back, so setting the surface already held
    // does not let its count dip: a count of 1 goes to 2 and back, not through 0.
    if (_surface != nullptr)
        _surface->AddUse();
    if (m_Surface != nullptr)
        m_Surface->ReleaseUse();
    m_Surface = _surface;
}

void CTexture::ForgetSurfaces()
{
    for (CTexturePiece& piece : m_Pieces)
        piece.ForgetSurface();
}

CTexture::CTexture(CSurface* _surface)
{
    // This piece and the copies made on the way hold uses of their own; once they are gone one use
    // remains, that of the piece in m_Pieces.
    CTexturePiece piece(_surface);
    if (_surface != nullptr)
        piece.Rect = misc::Rect<int>(0, 0, static_cast<int>(_surface->GetWidth()),
                                     static_cast<int>(_surface->GetHeight()));
    *this = FromPieces({piece});
}

CTexture CTexture::FromPieces(const std::vector<CTexturePiece>& _pieces)
{
    CTexture texture;
    texture.m_Pieces = _pieces;
    texture.ComputeTexCoords();
    // Starting from 0 gives an empty list a 0 by 0 texture. A piece 20 wide at offset 30 needs a
    // width of 50.
    int width = 0;
    int height = 0;
    for (const CTexturePiece& piece : _pieces)
    {
        width = std::max(width, piece.Offset.X + piece.Rect.Width);
        height = std::max(height, piece.Offset.Y + piece.Rect.Height);
    }
    texture.m_Rect = misc::Rect<int>(0, 0, width, height);
    return texture;
}

CTexture CTexture::FromPieces(const std::vector<CTexturePiece>& _pieces, const misc::Rect<int>& _rect)
{
    CTexture texture;
    texture.m_Pieces = _pieces;
    texture.ComputeTexCoords();
    texture.m_Rect = _rect;
    return texture;
}

void CTexture::ComputeTexCoords()
{
    for (CTexturePiece& piece : m_Pieces)
    {
        const CSurface* surface = piece.GetSurface();
        if (surface == nullptr)
            continue;
        const float width = static_cast<float>(surface->GetWidth());
        const float height = static_cast<float>(surface->GetHeight());
        // Edges become fractions of the surface: X 32 and width 16 on a surface 128 wide give 0.25
        // and 0.375. A later change to Rect or the surface needs this computed again.
        piece.TexLeft = static_cast<float>(piece.Rect.X) / width;
        piece.TexTop = static_cast<float>(piece.Rect.Y) / height;
        piece.TexRight = static_cast<float>(piece.Rect.X + piece.Rect.Width) / width;
        piece.TexBottom = static_cast<float>(piece.Rect.Y + piece.Rect.Height) / height;
    }
}

const CTexturePiece* CTexture::GetPiece(uint32_t _index) const
{
    return _index < m_Pieces.size() ? &m_Pieces[_index] : nullptr;
}

CSurface* CTexture::GetSurface(uint32_t _index) const
{
    return _index < m_Pieces.size() ? m_Pieces[_index].GetSurface() : nullptr;
}

uint32_t* CTexture::GetPixelPtr(int _x, int _y) const
{
    // The first piece in list order that covers the point decides, even if a later one overlaps it
    // or its own surface has no buffer.
    for (const CTexturePiece& piece : m_Pieces)
    {
        if (_x < piece.Offset.X || _x >= piece.Offset.X + piece.Rect.Width || _y < piece.Offset.Y ||
            _y >= piece.Offset.Y + piece.Rect.Height)
            continue;
        CSurface* surface = piece.GetSurface();
        if (surface == nullptr || surface->GetBuffer() == nullptr)
            return nullptr;
        // With offset 30 and Rect.X 8, texture x 35 is surface x 13. A negative result wraps to a
        // huge unsigned value, so the size check below refuses it as well.
        const uint32_t sx = static_cast<uint32_t>(_x - piece.Offset.X + piece.Rect.X);
        const uint32_t sy = static_cast<uint32_t>(_y - piece.Offset.Y + piece.Rect.Y);
        // A region reaching past its surface addresses nothing.
        if (sx >= surface->GetWidth() || sy >= surface->GetHeight())
            return nullptr;
        return surface->GetBuffer() + size_t(sy) * surface->GetWidth() + sx;
    }
    return nullptr;
}

std::vector<CSurface*> CTexture::DistinctSurfaces() const
{
    std::vector<CSurface*> surfaces;
    for (const CTexturePiece& piece : m_Pieces)
        if (piece.GetSurface() != nullptr)
            surfaces.push_back(piece.GetSurface());
    // std::unique drops only neighbouring duplicates, so equal pointers are brought together
    // first; the result is in address order, not drawing order.
    std::sort(surfaces.begin(), surfaces.end());
    surfaces.erase(std::unique(surfaces.begin(), surfaces.end()), surfaces.end());
    return surfaces;
}

void CTexture::CreateBuffer()
{
    for (const CTexturePiece& piece : m_Pieces)
        if (piece.GetSurface() != nullptr && piece.GetSurface()->GetBuffer() == nullptr)
            piece.GetSurface()->CreateBuffer();
}

void CTexture::LoadBuffer()
{
    for (CSurface* surface : DistinctSurfaces())
        surface->LoadBuffer();
}

void CTexture::CommitBits()
{
    for (CSurface* surface : DistinctSurfaces())
        surface->CommitBits();
}

void CTexture::DropBuffer()
{
    for (const CTexturePiece& piece : m_Pieces)
        if (piece.GetSurface() != nullptr)
            piece.GetSurface()->DropBuffer();
}

}  // namespace oxel::graphics
