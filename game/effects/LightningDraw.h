// A lightning between two points: two strips of pieces of an animated texture, each piece
// stretched by a random scale, drawn additively and cut at both ends as the lightning grows and
// fades.
#pragma once

#include "framework/core/TimeManager.h"
#include "framework/misc/Matrix.h"
#include "framework/misc/Vector.h"

#include <vector>

namespace oxel::graphics {
class CAnimatedTexture;
class CRenderer;
}  // namespace oxel::graphics

namespace brim::effects {

class CLightningDraw
{
public:
    static constexpr int StripsCount = 2;
    static constexpr int MaxScaleDraws = 100;
    static constexpr size_t MaxPieces = 500;
    // A piece advances the drawing along the x axis by this times its scale.
    static constexpr float SegmentLength = 100.0f;

    struct LightningPiece
    {
        float FrameTime;                        // ms into the texture's animation
        float Scale;
        float Part;                             // of the whole length
        float Start;                            // of the whole length
    };

    // How a piece shows between the cuts.
    struct PieceCut
    {
        bool Drawn = false;
        bool Whole = false;
        float SourceX = 0.0f;                   // else the strip of the frame shown, in pixels
        float Width = 0.0f;
    };

    // Its timer is attached with an empty id under the parent (null: the root).
    CLightningDraw(const oxel::misc::Vector<float>& _from, const oxel::misc::Vector<float>& _to,
                   oxel::core::CTimer* _parent);
    CLightningDraw(const CLightningDraw&) = delete;
    CLightningDraw& operator=(const CLightningDraw&) = delete;

    // Both strips anew for the current points, with the runtime generator.
    void Generate();
    // Both strips, cut before the length fraction _cut_start (negative: no cut) and after
    // _cut_end (0 or less: no cut).
    void Draw(oxel::graphics::CRenderer* _renderer, float _cut_start, float _cut_end) const;

    // The piece's part between the cuts, for a frame _width pixels wide.
    static PieceCut CutPiece(const LightningPiece& _piece, float _cut_start, float _cut_end, float _width);

    const std::vector<LightningPiece>& GetStrip(int _index) const { return m_Strips[_index]; }
    const oxel::misc::Vector<float>& GetFrom() const { return m_From; }
    const oxel::misc::Matrix<float>& GetRotation() const { return m_Rotation; }

    // "Constants"/"solidarity_effect": "min_scale", "max_scale" and the texture of
    // "lightning_image". Run once after loading.
    static void LoadSettings();
    static void ReleaseSettings();
    // For tests: the strip's texture (null: none), its frame size and time taken from it.
    static void SetStripTexture(oxel::graphics::CAnimatedTexture* _texture);
    // For tests: the strip's frame size and scales without a texture.
    static void SetStripSize(float _width, float _height, float _min_scale, float _max_scale);
    // The loaded strip's texture (null: none) and its frame size.
    static oxel::graphics::CAnimatedTexture* GetTexture();
    static float GetStripWidth();
    static float GetStripHeight();

private:
    void GenerateStrip(std::vector<LightningPiece>& _strip, float _length);

    std::vector<LightningPiece> m_Strips[StripsCount];
    oxel::core::CTimerWrapper m_Timer;
    oxel::misc::Vector<float> m_From;
    oxel::misc::Vector<float> m_To;
    oxel::misc::Matrix<float> m_Rotation;
};

}  // namespace brim::effects
