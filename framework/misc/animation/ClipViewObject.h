// The clip object that shows a whole other clip, so that clips nest.
#pragma once

#include "framework/misc/animation/Clip.h"
#include "framework/misc/animation/ClipObject.h"

#include <string>

namespace oxel::misc::anim {

class CClipViewObject : public CClipObject
{
public:
    CClipViewObject() = default;
    explicit CClipViewObject(const std::string& _clip_id);
    // The inner clip is copied with the clip's copy constructor.
    CClipViewObject(const CClipViewObject& _other) = default;

    static const char* GetClassType() { return "clip"; }

    // Loads the inner clip, placed at its own origin, sized to its design and playing from 0.
    void SetClip(const std::string& _clip_id);
    const std::string& GetClipId() const { return m_ClipId; }
    CClip& GetClip() { return m_Clip; }
    const CClip& GetClip() const { return m_Clip; }

    void Draw(graphics::CRenderer* _renderer) const override;
    void Update() override;
    std::string GetResourceId() const override { return m_ClipId; }
    misc::Vector<float> GetPos() const override { return m_Clip.GetPos(); }
    // The inner clip's size becomes the contour's diagonal, without its sign.
    void SetPoly(const misc::Poly<4>& _poly) override;
    misc::Poly<4> GetPoly() const override;
    void ResetPoly() override;
    void SetAngle(float _angle) override { m_Clip.SetAngle(_angle); }
    float GetAngle() const override { return m_Clip.GetAngle(); }
    void SetColor(const graphics::Color& _color) override { m_Clip.SetColor(_color); }
    graphics::Color GetColor() const override { return m_Clip.GetColor(); }
    void SetAdditiveBlend(bool _additive) override { m_Clip.SetAdditiveBlend(_additive); }
    bool IsAdditiveBlend() const override { return m_Clip.IsAdditiveBlend(); }
    int32_t GetFlipFlags() const override { return m_Clip.GetFlipFlags(); }
    void SetFlipFlags(int32_t _flags) override { m_Clip.SetFlipFlags(_flags); }
    void AddFlipFlags(int32_t _bits) override { m_Clip.SetFlipFlags(m_Clip.GetFlipFlags() | _bits); }
    void RemFlipFlags(int32_t _bits) override { m_Clip.SetFlipFlags(m_Clip.GetFlipFlags() & ~_bits); }
    int32_t GetCustomFlags() const override { return 0; }
    void SetCustomFlags(int32_t) override {}
    void Reload() override { m_Clip.ReloadResources(); }
    void Load(const core::CSettingsGroup& _element, LoadPathHelper& _paths) override;
    const char* GetType() const override { return GetClassType(); }
    CClipObject* Clone() const override { return new CClipViewObject(*this); }
    void DisableSounds(bool _disable) override;
    void SetTime(int32_t _time, bool _update) override;
    void MoveTime(int32_t _time, bool _update) override;
    void Play() override;
    void Pause() override;
    void Stop() override;
    // "clip_id" comes before the base's attributes.
    void SaveAttributes(misc::CXmlElement& _element) const override;

protected:
    void DoSetPos(const misc::Vector<float>& _pos) override { m_Clip.SetPos(_pos); }

private:
    std::string m_ClipId;
    CClip m_Clip;
};

}  // namespace oxel::misc::anim
