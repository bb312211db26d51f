// The column of collected gems beside the field: one gem image per slot, stacked upwards from
// the bottom of the bar, with a glow along the filled part. A level asking for more gems than
// the bar has slots puts several gems in one slot. The colours live in the game's snapshot
// record, so that a resumed game shows the same bar. Scripts announce a gem when it starts its
// flight to the bar and add it when it arrives.
#pragma once

#include "framework/misc/LifeToken.h"
#include "framework/misc/Vector.h"
#include "game/effects/ParticleGroup.h"
#include "game/gameplay/FieldCap.h"

#include <cstdint>

namespace oxel::graphics {
class CRenderer;
}

namespace brim {

class CGameField;
struct GameInfo;

class CGemBarDrawer
{
public:
    static constexpr int32_t MaxSlots = 100;
    static constexpr int32_t ColorsCount = 7;
    static constexpr int32_t GlowCapacity = 20;     // smaller bars show no glow

    explicit CGemBarDrawer(GameInfo& _snapshot);

    // _count gems already collected of _capacity; _size.Y is the bar's length. A snapshot whose
    // last gem is the bar's last visible slot is a resumed game: its colours are kept.
    void Init(int32_t _count, int32_t _capacity, CGameField* _field, const oxel::misc::Vector<float>& _size);
    // Announces a gem (its colour goes into the snapshot at once) or shows one that arrived.
    void AddGem(bool _arrived, CFieldCap::CapTypes _color);
    // Where the next announced gem lands, relative to the bar's origin.
    oxel::misc::Vector<float> GetNextGemPos() const;
    int32_t GetVisibleGemsCount() const { return m_VisibleCount; }
    void Draw(oxel::graphics::CRenderer* _renderer) const;
    // True once every particle system of the glow has died.
    bool Update();

    // The slot of a gem; -1 for none.
    int32_t GetSlotIndex(int32_t _gem) const;
    oxel::misc::Vector<float> GetSlotPos(int32_t _slot) const;
    int32_t GetSlotCount() const { return m_SlotCount; }
    int32_t GetLastVisibleSlot() const { return m_LastVisibleSlot; }
    int32_t GetSlotColor(int32_t _slot) const { return m_Slots[_slot].Color; }
    const effects::CParticleGroup& GetGlow() const { return m_Glow; }

    // The gem images "screens_game_gems_gem_1" to "_7".
    static void LoadSettings();
    static void ReleaseSettings();

private:
    struct Slot
    {
        int32_t Color = 0;
        oxel::misc::Vector<float> Position;
    };

    void UpdateGlow();

    // Not owned: the game's, which goes with its field; the bar then goes on without it.
    oxel::misc::CWatchedLink<GameInfo> m_Snapshot;
    Slot m_Slots[MaxSlots];
    int32_t m_Capacity = 0;
    int32_t m_AnnouncedCount = 0;
    int32_t m_VisibleCount = 0;
    int32_t m_SlotCount = 0;
    int32_t m_LastVisibleSlot = -1;
    float m_BarLength = 600.0f;
    effects::CParticleGroup m_Glow;
};

}  // namespace brim
