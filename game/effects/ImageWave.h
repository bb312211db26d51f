// The green totem's wave: one image holding one period of a wave, repeated tile by tile along a
// sine-shaped strip from a start point to an end point, of which any stretch can be drawn.
// Scripts make and draw it; positions are in the caller's drawing coordinates.
#pragma once

#include "framework/misc/Matrix.h"
#include "framework/misc/Vector.h"

namespace oxel::graphics {
class CRenderer;
class CTexture;
}

namespace brim::effects {

class CImageWave
{
public:
    // _phase is the part of the period at which the wave starts, at _a.
    CImageWave(const oxel::misc::Vector<float>& _a, const oxel::misc::Vector<float>& _b,
               const oxel::misc::Vector<float>& _scale, float _phase);

    // The part at which the wave reaches the end point.
    float GetMaxStep() const { return m_MaxPart; }
    // How many chords the construction measured to find that part.
    int GetSearchSteps() const { return m_SearchSteps; }
    // The point of the wave at a part, in drawing coordinates; the phase gives the start point.
    oxel::misc::Vector<float> GetPosByPart(float _part) const;
    // The stretch between two parts, additive; nothing when _from >= _to.
    void Draw(oxel::graphics::CRenderer* _renderer, float _from, float _to) const;

    // "Constants"/"totems_options"/"green_totem" "wave_image".
    static void LoadSettings();
    static void ReleaseSettings();

private:
    // The wave's curve in step units.
    oxel::misc::Vector<float> WavePoint(float _part) const;
    // The last part past the phase whose chord from the origin is no longer than _chord;
    // false when none lies a search step past the phase.
    bool FindLastPart(float _chord, float& _last);

    oxel::misc::Vector<float> m_Step;           // (W, H) scaled
    oxel::misc::Vector<float> m_A;
    oxel::misc::Vector<float> m_B;
    oxel::misc::Vector<float> m_Scale;
    float m_Phase;
    oxel::misc::Vector<float> m_Origin;         // WavePoint(phase)
    float m_Angle = 0.0f;
    float m_Sin = 0.0f;
    float m_Cos = 1.0f;
    float m_MaxPart;
    oxel::misc::Matrix<float> m_Rotation;       // about the origin
    oxel::misc::Matrix<float> m_ScaleMatrix;
    oxel::misc::Matrix<float> m_TileStep;       // one image width along the strip
    bool m_Drawable = false;                    // an image, and two points apart
    int m_SearchSteps = 0;
};

}  // namespace brim::effects
