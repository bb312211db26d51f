// The score-frenzy bar under the field: a progress image that fills with the frenzy, faces that
// light one after another as the fill passes them, dust streaming out of the fill's edge, bursts
// when the frenzy starts and faces going dark one by one as it runs out.
#pragma once

#include "framework/misc/Rect.h"
#include "framework/misc/Vector.h"
#include "game/effects/ParticleGroup.h"
#include "game/effects/visual/BaseVisualFieldEffect.h"

#include <cstdint>

namespace oxel::graphics {
class CTexture;
}

namespace brim {
class CGameField;
}

namespace brim::effects::visual {

class CSuperModeBar : public CBaseVisualFieldEffect
{
public:
    static constexpr int32_t Layer = 7;

    // "Constants"/"super_mode_bar"; every key keeps its value when absent.
    struct Settings
    {
        oxel::misc::Vector<float> Size;         // the progress area, pixels
        oxel::misc::Vector<float> Offset;       // the bar's place in field coordinates
        int32_t FacesCount = 5;
        int32_t SideOffset = 50;                // pixels from each end to the outer faces
        float FacesShowTime = 1000.0f;          // ms of the fade-in
        float FacesPreShowDelay = 1000.0f;      // ms before it
        float DustEmWidth = 2.0f;
        float DustEmHeightKoef = 1.0f;          // of Size.Y
    };

    // The field is not owned: it owns the bar through its visual effects. A null parent hangs
    // the own timer under the time manager's root; the dust's timers always hang there.
    CSuperModeBar(CGameField* _field, oxel::core::CTimer* _parent);

    // The frenzy left while it runs, else the displayed fill; 0 and below count as 0.
    void UpdateFill(float _fill);
    // On: every face lit and no dust; the faces then go dark one by one as the fill falls.
    void SetFrenzy(bool _on);
    // The bursts of a starting frenzy, added to the field's visual effects.
    void StartFrenzy();
    // Hides the bar until the pre-show delay after its construction, then fades it in.
    void ShowAppearing();

    void Update() override;
    void DrawUnderCaps(oxel::graphics::CRenderer* _renderer) override;

    // What the next draw shows.
    int GetLitFaces() const { return m_LitFaces; }
    int GetNextFaceAlpha() const { return m_NextFaceAlpha; }
    int GetProgressAlpha() const { return m_ProgressAlpha; }
    bool IsFrenzy() const { return m_Frenzy; }
    bool IsAppearing() const { return m_Appearing; }
    int GetAppearingAlpha() const { return m_AppearingAlpha; }
    const oxel::misc::Rect<float>& GetProgressDestination() const { return m_ProgressDest; }
    const oxel::misc::Rect<int>& GetProgressSource() const { return m_ProgressSource; }
    // Face i's place relative to the bar's offset.
    oxel::misc::Vector<float> GetFacePosition(int _index) const;
    // The faces drawn: at least one.
    int GetFacesCount() const { return m_FacesCount; }
    const CParticleGroup& GetDust() const { return m_Dust; }

    static void LoadSettings();
    // Back to the defaults.
    static void ReleaseSettings();
    static const Settings& GetSettings();

private:
    // A composite of the name at a point of the field, added to its visual effects.
    void AddComposite(const char* _name, const oxel::misc::Vector<float>& _position,
                      const oxel::misc::Vector<float>* _emitter_size);
    // A face's centre in field coordinates.
    oxel::misc::Vector<float> FaceCentre(int _index) const;

    CGameField* m_Field;                        // not owned
    const Settings m_Settings;                  // as loaded when the bar was made
    const oxel::graphics::CTexture* m_Progress = nullptr;
    const oxel::graphics::CTexture* m_FrenzyOn = nullptr;
    const oxel::graphics::CTexture* m_FrenzyOff = nullptr;
    oxel::misc::Vector<int> m_ProgressSize;
    oxel::misc::Vector<int> m_FaceSize;         // of the lit face
    oxel::misc::Rect<float> m_ProgressDest;
    oxel::misc::Rect<int> m_ProgressSource;
    bool m_HasBar = false;                      // a progress area of some width
    int m_FacesCount = 1;
    float m_Side = 0.0f;                        // fractions of the bar's width
    float m_Face = 0.0f;
    float m_Step = 0.0f;
    float m_SideOffsetPixels = 0.0f;
    float m_FaceStepPixels = 0.0f;
    int m_LitFaces = 0;
    int m_NextFaceAlpha = 0;                    // 0..255
    bool m_Frenzy = false;
    int m_FrenzyLitFaces = 0;                   // at the last frenzy update
    int m_ProgressAlpha = 255;                  // in the frenzy
    bool m_Appearing = false;
    int m_AppearingAlpha = 0;
    CParticleGroup m_Dust;
};

}  // namespace brim::effects::visual
