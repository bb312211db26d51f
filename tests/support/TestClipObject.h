// A concrete clip object for tests: it stores its properties and records every applied state.
#pragma once

#include "framework/misc/animation/ClipObject.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace oxel::test {

// Stands in for a drawable clip object: the setters only store values, the getters hand them back,
// and drawing does nothing. ApplyState is the part tests look at: it writes each state and key
// time to Log, then passes them on to CClipObject. The using declarations make three base class
// members callable from tests. ApplyLimit must be set before the walk it is meant to bound.
class CTestClipObject : public misc::anim::CClipObject
{
public:
    struct Applied
    {
        misc::anim::CClipObjectState State;
        int32_t KeyTime = 0;
    };

    void Draw(graphics::CRenderer*) const override {}
    misc::Vector<float> GetPos() const override { return m_Pos; }
    void SetPoly(const misc::Poly<4>& _poly) override { m_Poly = _poly; }
    misc::Poly<4> GetPoly() const override { return m_Poly; }
    void ResetPoly() override { m_Poly = misc::Poly<4>(); }
    void SetAngle(float _angle) override { m_Angle = _angle; }
    float GetAngle() const override { return m_Angle; }
    void SetColor(const graphics::Color& _color) override { m_Color = _color; }
    graphics::Color GetColor() const override { return m_Color; }
    void SetAdditiveBlend(bool _additive) override { m_Additive = _additive; }
    bool IsAdditiveBlend() const override { return m_Additive; }
    int32_t GetFlipFlags() const override { return m_FlipFlags; }
    void SetFlipFlags(int32_t _flags) override { m_FlipFlags = _flags; }
    int32_t GetCustomFlags() const override { return m_CustomFlags; }
    void SetCustomFlags(int32_t _flags) override { m_CustomFlags = _flags; }
    const char* GetType() const override { return "test"; }
    // The copy takes all fields along, Log and ApplyLimit included, so a clone starts with the
    // entries recorded so far. It is a plain new object that somebody has to delete.
    CClipObject* Clone() const override { return new CTestClipObject(*this); }

    // Throws past ApplyLimit entries, so that a walk that never ends fails the test at once.
    void ApplyState(const misc::anim::CClipObjectState& _state, int32_t _key_time) override
    {
        // Checked before the entry is added: with a limit of 3, the fourth call throws, and Log
        // still holds 3 entries.
        if (ApplyLimit != 0 && Log.size() >= ApplyLimit)
            throw std::length_error("ApplyState without end");
        // Recorded before the base class acts, so the entry is there even if the base call throws.
        Log.push_back({_state, _key_time});
        CClipObject::ApplyState(_state, _key_time);
    }

    using CClipObject::AppendKeyState;
    using CClipObject::GetKeyA;
    using CClipObject::GetKeyB;

    std::vector<Applied> Log;                   // every ApplyState, oldest first
    size_t ApplyLimit = 0;                      // 0: no limit

protected:
    void DoSetPos(const misc::Vector<float>& _pos) override { m_Pos = _pos; }

private:
    misc::Vector<float> m_Pos;
    misc::Poly<4> m_Poly;
    float m_Angle = 0.0f;
    graphics::Color m_Color;
    bool m_Additive = false;
    int32_t m_FlipFlags = 0;
    int32_t m_CustomFlags = 0;
};

}  // namespace oxel::test
