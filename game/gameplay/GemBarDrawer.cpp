// The gem bar beside the field.
#include "game/gameplay/GemBarDrawer.h"

#include "framework/core/Application.h"
#include "framework/core/LogClient.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/Settings.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/Texture.h"
#include "framework/misc/Assert.h"
#include "game/gameplay/GameField.h"
#include "game/gameplay/GameInfo.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace brim {

namespace {

// Tracks a bar of gems through two counts: gems announced and gems that have arrived. An
// announcement writes the colour into the snapshot at once, while the arrival fills the slot that
// Draw shows and stretches the glow. Init must come first, as it sets the capacity, slot count and
// length that the slot calculations use. The images are shared by all bars, and gems are drawn
// only after LoadSettings has filled them.
const oxel::graphics::CTexture* (&GemImages())[CGemBarDrawer::ColorsCount]
{
    static const oxel::graphics::CTexture* images[CGemBarDrawer::ColorsCount] = {};
    return images;
}

constexpr float SlotX = -24.0f;                 // every slot's x, and the margin below slot 0

}  // namespace

CGemBarDrawer::CGemBarDrawer(GameInfo& _snapshot) : m_Snapshot(&_snapshot)
{
    const oxel::core::CSettingsGroup* effects =
        oxel::core::g_Application ? oxel::core::g_Application->GetSettings().GetChildRef(L"Effects") : nullptr;
    const oxel::core::CSettingsGroup* glow =
        effects ? effects->GetChildByAttributeRef(L"composite", L"id", L"GemBarEffect", true) : nullptr;
    if (glow)
        m_Glow.Load(*glow);
    m_Glow.AttachTimer(nullptr);
    m_Glow.SetPosition(oxel::misc::Vector<float>(0.0f, 0.0f));
    m_Glow.SaveEmission();
}

void CGemBarDrawer::Init(int32_t _count, int32_t _capacity, CGameField* _field, const oxel::misc::Vector<float>& _size)
{
    // More gems than the bar holds would reach past its slots.
    m_Capacity = std::max(_capacity, 0);
    // The capacity is raised to at least 0 first because std::clamp needs its lower bound not
    // above the upper one. Both counts start equal, since no gem is in flight yet.
    m_AnnouncedCount = m_VisibleCount = std::clamp(_count, 0, m_Capacity);
    m_SlotCount = std::min(m_Capacity, MaxSlots);
    m_BarLength = _size.Y;
    // With no gems this is -1, and the loops below do nothing.
    m_LastVisibleSlot = GetSlotIndex(m_VisibleCount - 1);

    GameInfo* snapshot = m_Snapshot.get();
    if (snapshot && m_LastVisibleSlot == snapshot->LastGemIndex)
    {
        for (int32_t s = 0; s <= m_LastVisibleSlot; ++s)
            m_Slots[s] = Slot{snapshot->GemColors[s], GetSlotPos(s)};
    }
    else
    {
        if (snapshot)
            snapshot->LastGemIndex = m_LastVisibleSlot;
        for (int32_t s = 0; s <= m_LastVisibleSlot; ++s)
        {
            // The random colours also go into the snapshot, so a resumed game finds the same ones.
            // Without a field each gem gets colour 0.
            const int32_t color = _field ? _field->GetRandomColor() : 0;
            if (snapshot)
                snapshot->GemColors[s] = color;
            m_Slots[s] = Slot{color, GetSlotPos(s)};
        }
    }
    UpdateGlow();
}

void CGemBarDrawer::AddGem(bool _arrived, CFieldCap::CapTypes _color)
{
    // Only the seven colours have a gem image, and a save can hold no other.
    if (_color < 0 || _color >= ColorsCount)
    {
        oxel::core::GetLog().LogFormat(oxel::core::CLogClient::Warning,
                                       L"CGemBarDrawer: a gem of colour %d is not a gem colour; not added",
                                       static_cast<int>(_color));
        return;
    }
    if (_arrived)
    {
        if (m_VisibleCount >= m_Capacity)
            return;
        ++m_VisibleCount;
        const int32_t s = GetSlotIndex(m_VisibleCount - 1);
        if (s > m_LastVisibleSlot)
            m_LastVisibleSlot = s;
        // When several gems share a slot, the latest arrival gives it its colour.
        m_Slots[m_LastVisibleSlot] = Slot{static_cast<int32_t>(_color), GetSlotPos(s)};
        UpdateGlow();
        return;
    }
    if (m_AnnouncedCount >= m_Capacity)
        return;
    // Counted even when the snapshot is gone, because GetNextGemPos works from this count.
    ++m_AnnouncedCount;
    GameInfo* snapshot = m_Snapshot.get();
    if (!snapshot)
        return;
    const int32_t s = GetSlotIndex(m_AnnouncedCount - 1);
    if (s > snapshot->LastGemIndex)
        snapshot->LastGemIndex = s;
    snapshot->GemColors[snapshot->LastGemIndex] = static_cast<int32_t>(_color);
}

oxel::misc::Vector<float> CGemBarDrawer::GetNextGemPos() const
{
    // Gems count from 0, so the announced count is the index of the next one. Gems still in flight
    // are included, and a new gem aims past them.
    return GetSlotPos(GetSlotIndex(m_AnnouncedCount));
}

int32_t CGemBarDrawer::GetSlotIndex(int32_t _gem) const
{
    if (_gem < 0 || m_SlotCount <= 0)
        return -1;
    if (m_Capacity == m_SlotCount)
        return _gem;
    // Worked in floating point, as whole-number division would give 0 for every gem. With 250 gems
    // in 100 slots, gems 0 to 2 go to slot 0, gem 3 (1.2) to slot 1 and gem 249 (99.6) to slot 99.
    return static_cast<int32_t>(std::floor(static_cast<double>(_gem) / m_Capacity * m_SlotCount));
}

oxel::misc::Vector<float> CGemBarDrawer::GetSlotPos(int32_t _slot) const
{
    // A single slot has no step: it sits at the bottom.
    if (m_SlotCount <= 1)
        return oxel::misc::Vector<float>(SlotX, m_BarLength + SlotX);
    const float s = static_cast<float>(std::min(_slot, m_SlotCount));
    // The slots split the length into one step fewer than there are slots. A length of 600 with 11
    // slots gives steps of 60: slot 0 is at y 576 and slot 10 at -24.
    return oxel::misc::Vector<float>(SlotX, m_BarLength - s * (m_BarLength / static_cast<float>(m_SlotCount - 1)) + SlotX);
}

void CGemBarDrawer::UpdateGlow()
{
    if (m_LastVisibleSlot < 0 || m_Capacity < GlowCapacity)
    {
        m_Glow.ScaleEmission(0.0f);
        return;
    }
    const oxel::misc::Vector<float> a = GetSlotPos(0);
    const oxel::misc::Vector<float> b = GetSlotPos(m_LastVisibleSlot);
    // The glow is centred between the first and last filled slots, moved by 21 each way. For slots
    // at y 576 and 336 the centre is at 477 and the emitter is 240 + 26 = 266 high.
    m_Glow.SetPosition((a + b + oxel::misc::Vector<float>(42.0f, 42.0f)) / 2.0f);
    m_Glow.SetEmitterSize(oxel::misc::Vector<float>(26.0f, std::fabs(b.Y - a.Y) + 26.0f), true);
}

void CGemBarDrawer::Draw(oxel::graphics::CRenderer* _renderer) const
{
    if (!_renderer)
        return;
    const oxel::graphics::Color white(0xFFFFFFFFu);
    for (int32_t s = 0; s <= m_LastVisibleSlot && s < MaxSlots; ++s)
    {
        // A colour read from a save file may be anything.
        const int32_t color = m_Slots[s].Color;
        // A slot with an unknown colour or an unloaded image is skipped and leaves a gap; the
        // others keep their places.
        if (color < 0 || color >= ColorsCount || !GemImages()[color])
            continue;
        _renderer->RenderTexture(GemImages()[color], m_Slots[s].Position.X, m_Slots[s].Position.Y, white);
    }
    m_Glow.Draw(_renderer);
}

bool CGemBarDrawer::Update()
{
    return m_Glow.Update();
}

void CGemBarDrawer::LoadSettings()
{
    // Cleared first so that no earlier image pointer remains when there is no resource manager.
    ReleaseSettings();
    oxel::core::CResourceManager* res_manager =
        oxel::core::g_Application ? oxel::core::g_Application->GetResourceManager() : nullptr;
    if (!OXEL_ASSERT(res_manager))
        return;
    for (int32_t c = 0; c < ColorsCount; ++c)
    {
        // Image names count from 1 and colours from 0, so colour 0 uses "screens_game_gems_gem_1".
        oxel::graphics::CAnimatedTexture* image = res_manager->GetTexture(L"screens_game_gems_gem_" + std::to_wstring(c + 1));
        GemImages()[c] = image ? image->GetTexture(0.0f) : nullptr;
    }
}

void CGemBarDrawer::ReleaseSettings()
{
    // Only the shared pointers are reset and no texture is deleted. Until the next LoadSettings,
    // bars draw their glow without gems.
    std::fill(std::begin(GemImages()), std::end(GemImages()), nullptr);
}

}  // namespace brim
