// A cap of the field: its colour or steel, its chain, gem and fixed flags, its bonus, and the
// cap effects drawn over it; its XML form and the process-wide cap images.
#pragma once

#include "framework/misc/LifeToken.h"

#include <cstdint>
#include <string>

namespace oxel::core {
class CSettingsGroup;
}
namespace oxel::graphics {
class CImage;
class CRenderer;
}
namespace oxel::misc {
class CXmlElement;
}

namespace brim {

namespace effects::cap {
class CBaseCapEffect;
}

namespace bonus {

enum BonusTypes : int
{
    TypeNoBonus = 0,
    TypeLightning = 1,
    TypeDynamite = 2,
    TypeScoreMul = 3,
    TypeSolidarity = 4,
    TypeTime = 5,
    TypeHint = 6,
    BonusTypesCount = 7
};

}  // namespace bonus

class CFieldCap
{
public:
    enum CapTypes : int
    {
        CapTypeEmpty = -2,                      // saved data only: the cell has no cap
        CapTypeNone = -1,                       // a new cap, its colour still to be chosen
        CapTypeGreen = 0,
        CapTypeYellow = 1,
        CapTypeRed = 2,
        CapTypeBlue = 3,
        CapTypeOrange = 4,
        CapTypeWhite = 5,
        CapTypeViolet = 6,
        CapTypeSteel = 7,
    };

    static constexpr int m_MaxEffectsCount = 5;

    CFieldCap() = default;
    // Copies what assignment copies: never the effects or the hidden flag.
    CFieldCap(const CFieldCap& _other);
    // Copies type, gem, bonus force, chain, fixed and bonus.
    CFieldCap& operator=(const CFieldCap& _other);
    ~CFieldCap();

    int GetType() const { return m_Type; }
    void SetType(int _type) { m_Type = _type; }
    bool IsColored() const { return m_Type >= CapTypeGreen && m_Type <= CapTypeViolet; }
    bool IsSteel() const { return m_Type == CapTypeSteel; }
    bool IsGem() const { return m_Gem; }
    void SetGem(bool _gem) { m_Gem = _gem; }
    bool IsChain() const { return m_Chain; }
    void SetChain(bool _chain) { m_Chain = _chain; }
    bool IsFixed() const { return m_Fixed; }
    void SetFixed(bool _fixed) { m_Fixed = _fixed; }
    bool IsHidden() const { return m_Hidden; }
    void SetHidden(bool _hidden) { m_Hidden = _hidden; }
    bonus::BonusTypes GetBonus() const { return m_Bonus; }
    void SetBonus(bonus::BonusTypes _bonus) { m_Bonus = _bonus; }
    bool HasBonus() const { return m_Bonus != bonus::TypeNoBonus; }
    // 0: the bonus fires with its item's level.
    int GetBonusForce() const { return m_BonusForce; }
    void SetBonusForce(int _force) { m_BonusForce = _force; }
    // The cap image name of the type; empty for a type without an image.
    std::wstring GetImageName() const;

    // Takes ownership and keeps the effects in ascending layer order, a new one after those of
    // its layer. A sixth effect is reported and deleted.
    void AddEffect(effects::cap::CBaseCapEffect* _effect);
    // The first effect of that name, or null.
    effects::cap::CBaseCapEffect* GetEffect(const std::string& _name) const;
    int GetEffectsCount() const { return m_EffectsCount; }
    // The effect at a position of the layer order, or null.
    effects::cap::CBaseCapEffect* GetEffectAt(int _index) const;
    // Updates every effect in order, then deletes the finished ones.
    void UpdateEffects();
    // Deletes every effect and shows the cap again.
    void ClearEffects();

    // Draws the cap image (the gem image for a gem with effects) at (0, 0) of the renderer's
    // transform; nothing while hidden or for a type without an image.
    void DrawCap(oxel::graphics::CRenderer* _renderer) const;
    // The image DrawCap draws now; null when it draws nothing.
    const oxel::graphics::CImage* GetDrawnImage() const;

    void Save(oxel::misc::CXmlElement& _element) const;
    // Input from save files and level fields: a type outside -2..7 reads as -1, a bonus
    // outside the bonus types as none.
    void Load(const oxel::core::CSettingsGroup& _group);

    // The cap images, gem images and highlight frames of the eight types, from the resource
    // manager of the application.
    static void LoadImages();

private:
    bool m_Hidden = false;                      // the image is not drawn, the effects are
    bool m_Chain = false;
    bool m_Gem = false;
    bool m_Fixed = false;
    int m_Type = CapTypeNone;
    bonus::BonusTypes m_Bonus = bonus::TypeNoBonus;
    int m_BonusForce = 0;
    effects::cap::CBaseCapEffect* m_Effects[m_MaxEffectsCount] = {};   // owned, by layer
    int m_EffectsCount = 0;
    oxel::misc::CLifeToken m_Life;              // script records of the cap watch it

    // The cell that owns a cap deletes it when it is destroyed or replaced: a script's record of
    // it reads nil from then on.
    friend std::weak_ptr<const void> TetherLiveness(const CFieldCap* _cap) { return _cap->m_Life.Watch(); }
};

}  // namespace brim
