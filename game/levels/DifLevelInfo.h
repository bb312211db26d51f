// The difficulty information of one difficulty level: how the share and the number of steel
// and chained caps grow from level to level.
#pragma once

namespace oxel::core {
class CSettingsGroup;
}

namespace brim {

class CDifLevelInfo
{
public:
    // The parameters, in the order of g_FieldGenerationKeys.
    static constexpr int CalcValuesCount = 4;

    struct ValueInfo
    {
        float Base = 0.0f;
        float Step = 0.0f;
        float Koef = 0.0f;
        float StartLevel = 0.0f;
    };

    // Reads "caps_options" of the difficulty level element.
    void Load(const oxel::core::CSettingsGroup& _element);
    // Base + Step × Koef × (level + 1 − StartLevel) for the level's running position; 0 for a
    // parameter outside 0..3.
    float GetValue(int _value, int _level) const;
    bool IsChainOnSteel() const { return m_ChainOnSteel; }
    bool IsBonusOnSteel() const { return m_BonusOnSteel; }

private:
    ValueInfo m_Values[CalcValuesCount];
    bool m_ChainOnSteel = false;
    bool m_BonusOnSteel = false;
};

}  // namespace brim
