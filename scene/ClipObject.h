// A scene object that shows a clip of the clip library, scaled to its size; optionally hit only
// on the opaque pixels of the clip's images.
#pragma once

#include "framework/misc/animation/Clip.h"
#include "scene/Object.h"

namespace zorn {

class CClipObject : public CObject
{
public:
    CClipObject() = default;
    // Copies the clip, its id and the pixel test switch.
    CClipObject(const CClipObject& _other);
    ~CClipObject() override;

    std::wstring GetSourceId() const override { return m_ClipId; }
    oxel::misc::Vector<float> GetPos() const override { return m_Pos; }
    void SetPos(const oxel::misc::Vector<float>& _pos) override { m_Pos = _pos; }
    float GetAngle() const override { return m_Angle; }
    void SetAngle(float _angle) override { m_Angle = _angle; }
    // The colour is the clip's.
    oxel::graphics::Color GetColor() const override { return m_Clip.GetColor(); }
    void SetColor(const oxel::graphics::Color& _color) override { m_Clip.SetColor(_color); }
    // Sounds follow the hidden state of the object and its group, then the clip runs.
    void Update() override;
    void Draw(oxel::graphics::CRenderer* _renderer) const override;
    bool HitTest(const oxel::misc::Vector<float>& _point) const override;
    void Save(oxel::misc::CXmlElement& _element, bool _state_only) override;
    void Load(const oxel::core::CSettingsGroup* _group, bool _state_only) override;
    CBaseSceneObject* Clone() override;

    // Loads the clip of that id, the objects its definition hides included.
    void SetClipId(const std::wstring& _id);
    // The longest period of the play-once objects; -1 without one.
    float GetClipTime() const;
    void Play() { m_Clip.Play(); }
    void Stop() { m_Clip.Stop(); }
    void Pause() { m_Clip.Pause(); }
    // Lasts until the next update, which sets the sounds by the hidden state again.
    void DisableSounds(bool _disable);
    void UseAlpha(bool _use) { m_UseAlpha = _use; }
    bool IsUsingAlpha() const { return m_UseAlpha; }

    // Whether a visible image of the clip (or of a clip it shows) has an opaque pixel at the
    // point, in the clip's design coordinates.
    static bool HitTestClip(const oxel::misc::anim::CClip& _clip, const oxel::misc::Vector<float>& _point);

    const oxel::misc::anim::CClip& GetClip() const { return m_Clip; }

private:
    oxel::misc::anim::CClip m_Clip;
    std::wstring m_ClipId;
    bool m_UseAlpha = false;
};

}  // namespace zorn
