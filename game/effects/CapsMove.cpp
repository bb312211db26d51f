// The player's swap of two neighbouring caps.
#include "game/effects/CapsMove.h"

#include "framework/core/Application.h"
#include "framework/core/ResourceManager.h"
#include "framework/graphics/Renderer.h"
#include "framework/misc/Assert.h"
#include "game/gameplay/FieldCell.h"
#include "game/gameplay/GameField.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace brim {

namespace effects {

bool g_CapsMoveDebugDraw = false;

namespace {

// The easing's half turn; the swap's curve was tuned with this value, not the full pi.
constexpr float EasingPi = 3.1415f;
// The move lingers this part of a way after it ends, taking no input of its own.
constexpr float EndLingerK = 0.9f;
// Until this part of the linger the matched cells must still be held by their destroy effects.
constexpr float EndCheckK = 0.1f;
constexpr uint32_t OverlayColor = 0xFFFFFFFF;
constexpr uint32_t OverlayBackColor = 0x00000000;

oxel::graphics::CFont* g_OverlayFont = nullptr;   // the resource manager's; null until loaded

}  // namespace

CCapsMove::CCapsMove(CFieldCell* _src_cell, CFieldCell* _dst_cell, CGameField* _field, oxel::core::CTimer* _parent)
    : CBaseFieldEffect(_parent), m_Field(_field), m_SrcCell(_src_cell), m_DstCell(_dst_cell)
{
    m_SrcCenter = m_SrcCell->GetCapPos(true);
    m_DstCenter = m_DstCell->GetCapPos(true);
    m_SrcCell->AddLock();
    m_DstCell->AddLock();
    m_SrcCell->SetMoving(true);
}

void CCapsMove::PlaceCaps(float _k)
{
    const oxel::misc::Vector<float> d = m_DstCenter - m_SrcCenter;
    const float c = std::cos(EasingPi * _k);
    m_SrcCell->SetCapOffset(d * ((1.0f - c) * 0.5f));
    m_DstCell->SetCapOffset(d * ((c - 1.0f) * 0.5f));
}

void CCapsMove::EnterEnd()
{
    if (oxel::core::CTimer* timer = GetTimer())
        timer->SetTime(0.0f);
    m_PreviousState = m_State;
    m_State = StateEnd;
}

void CCapsMove::Update()
{
    if (IsFinished())
        return;
    oxel::core::CTimer* timer = GetTimer();
    const float k = std::min((timer ? timer->GetTime() : 0.0f) / m_Duration, 1.0f);
    switch (m_State)
    {
    case StateSwap:
    {
        PlaceCaps(k);
        m_SrcCell->SetWobble(m_SrcCell->GetWobble() * (1.0f - k));
        m_DstCell->SetWobble(m_DstCell->GetWobble() * (1.0f - k));
        if (k < 1.0f)
            break;
        m_SrcCell->SwapCap(*m_DstCell);
        const oxel::misc::Vector<float> src_offset = m_SrcCell->GetCapOffset();
        const oxel::misc::Vector<float> dst_offset = m_DstCell->GetCapOffset();
        m_SrcCell->SetCapOffset(0.0f, 0.0f);
        m_DstCell->SetCapOffset(0.0f, 0.0f);
        // The field judges the move with both cells free, so the swapped caps can match.
        m_SrcCell->DecLock();
        m_DstCell->DecLock();
        if (m_Field->CheckMove(m_SrcCell, m_DstCell) == -1)
        {
            if (timer)
                timer->SetTime(0.0f);
            m_State = StateSwapBack;
            // Each cap goes home at once but is still drawn where it travelled to.
            m_SrcCell->SetCapOffset(src_offset);
            m_DstCell->SetCapOffset(dst_offset);
            m_SrcCell->SwapCap(*m_DstCell);
            m_SrcCell->SetMoving(false);
            m_DstCell->SetMoving(true);
            m_SrcCell->AddLock();
            m_DstCell->AddLock();
        }
        else
        {
            m_SrcCell->SetCapOffset(0.0f, 0.0f);
            m_DstCell->SetCapOffset(0.0f, 0.0f);
            EnterEnd();
            m_SrcCell->SetMoving(false);
            m_DstCell->SetMoving(false);
        }
        break;
    }
    case StateSwapBack:
    {
        const float back = 1.0f - k;
        PlaceCaps(back);
        if (back != 0.0f)
            break;
        m_SrcCell->DecLock();
        m_DstCell->DecLock();
        EnterEnd();
        m_SrcCell->SetMoving(false);
        m_DstCell->SetMoving(false);
        m_Field->CheckMatches(true);
        break;
    }
    case StateEnd:
        if (m_PreviousState == StateSwap && k < EndCheckK)
            OXEL_ASSERT(!(m_SrcCell->IsFree() && m_DstCell->IsFree()));
        if (k > EndLingerK)
            SetFinished(true);
        break;
    default:
        OXEL_ASSERT(false);
        break;
    }
}

void CCapsMove::Draw(oxel::graphics::CRenderer* _renderer)
{
    if (!g_CapsMoveDebugDraw || !_renderer)
        return;
    const int32_t shown = m_State == StateEnd ? m_PreviousState : m_State;
    std::wstring text = shown != StateSwap ? L"2" : L"1";
    if (m_State == StateEnd)
        text += L"(dying)";
    const oxel::graphics::Color color(OverlayColor);
    const oxel::graphics::Color back(OverlayBackColor);
    _renderer->RenderString(g_OverlayFont, text, m_SrcCenter.X, m_SrcCenter.Y, -1, -1, 1, color, back);
    _renderer->RenderString(g_OverlayFont, text, m_DstCenter.X, m_DstCenter.Y, -1, -1, 1, color, back);
}

void CCapsMove::LoadSettings()
{
    oxel::core::CResourceManager* resources =
        oxel::core::g_Application ? oxel::core::g_Application->GetResourceManager() : nullptr;
    g_OverlayFont = resources ? resources->GetFont(L"mpc_gradient_30") : nullptr;
}

void CCapsMove::ReleaseSettings()
{
    g_OverlayFont = nullptr;
}

}  // namespace effects

void CahngeTestCapsCahngeDraw()
{
    effects::g_CapsMoveDebugDraw = !effects::g_CapsMoveDebugDraw;
}

}  // namespace brim
