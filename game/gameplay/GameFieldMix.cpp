// Mixing the caps when no move is left: a shuffle searched on copies by exchanging colours,
// then the real caps moved as a whole and sent gliding from their old places.
#include "game/gameplay/GameField.h"

#include "framework/core/LogClient.h"
#include "framework/misc/Assert.h"
#include "framework/misc/RuntimeRandom.h"
#include "game/effects/MixCaps.h"
#include "game/effects/visual/CompositeParticleEffect.h"
#include "game/gameplay/FieldCap.h"
#include "game/gameplay/GameplaySettings.h"
#include "game/misc/GameMath.h"

#include <memory>

namespace brim {

namespace {

constexpr int FirstPassDistance = 4;
constexpr int SwapsPerAttempt = 20;
constexpr int SwapDistance = 20;
constexpr int MinMixMoves = 5;

// misc::Random(8) without its floating point: floor(r / 32767.001 * 8) is r / 4096 for every r
// of 0..32767, since 4096k - 32767.001k / 8 stays below 1 for k up to 8.
int DrawCellIndex(int /*_n*/)
{
    return oxel::misc::RuntimeRand() >> 12;
}

bool TakesPlace(const CGameField::MixOrigin& _origin, int _x, int _y, int _min_distance)
{
    const int dx = _origin.X - _x;
    const int dy = _origin.Y - _y;
    return dx * dx + dy * dy >= _min_distance && dx * dy != 0;
}

}  // namespace

bool CGameField::AcceptsMixSwap(const CFieldCap& _a, const CFieldCap& _b) const
{
    if (!_a.IsSteel() && !_b.IsSteel())
        return true;
    const GameplaySettings& settings = *m_GameplaySettings;
    if (!settings.ChainOnSteel && ((_a.IsSteel() && _b.IsChain()) || (_b.IsSteel() && _a.IsChain())))
        return false;
    if (settings.BonusOnSteel)
        return true;
    if (_a.IsSteel() && _b.HasBonus())
        return false;
    if (!_b.IsSteel())
        return true;
    return !_a.HasBonus();
}

bool CGameField::TryRandomSwap(MixOrigins& _origins, CFieldCell (&_cells)[FieldSize][FieldSize], int _min_distance,
                               int _x, int _y, int& _tries_left)
{
    static_assert(FieldSize == 8, "DrawCellIndex draws 0..7");
    // The draws are most of a mix's time: the game's own random numbers take the short way.
    const RandomIndexFunction draw =
        m_MixRandom == static_cast<RandomIndexFunction>(&misc::Random) ? &DrawCellIndex : m_MixRandom;
    for (int tries = 0; tries < MaxSwapTries && _tries_left > 0; ++tries, --_tries_left)
    {
        // Every coordinate not given is drawn anew on each try; Q's row comes before its column.
        const int px = _x >= 0 ? _x : draw(FieldSize);
        const int py = _y >= 0 ? _y : draw(FieldSize);
        const int qy = draw(FieldSize);
        const int qx = draw(FieldSize);
        if (!TakesPlace(_origins[qx][qy], px, py, _min_distance) || !TakesPlace(_origins[px][py], qx, qy, _min_distance))
            continue;
        CFieldCap* a = _cells[px][py].GetCap();
        CFieldCap* b = _cells[qx][qy].GetCap();
        if (!a || !b || !AcceptsMixSwap(*a, *b))
            continue;
        std::swap(_origins[px][py], _origins[qx][qy]);
        const int type = a->GetType();
        a->SetType(b->GetType());
        b->SetType(type);
        return true;
    }
    return false;
}

int CGameField::CountMixMatches(CMatchFinder::MatchesT& _matches)
{
    m_MatchFinder.Recycle(_matches);
    m_MatchFinder.FindMatches(_matches);
    return static_cast<int>(_matches.size());
}

void CGameField::MixCaps()
{
    const int steel_count = m_SteelCount;
    const int chain_count = m_ChainCount;
    // Everything the attempts use is made here, so that the attempts allocate nothing.
    CMovesSearcher::MovesT moves;
    moves.reserve(FieldSize * FieldSize * 4);
    CMatchFinder::MatchesT matches;
    auto scratch = std::make_unique<CFieldCell[]>(FieldSize * FieldSize);
    auto scratch_cell = [&scratch](int _x, int _y) -> CFieldCell& { return scratch[_x * FieldSize + _y]; };
    MixOrigins origins;
    for (int x = 0; x < FieldSize; ++x)
        for (int y = 0; y < FieldSize; ++y)
            origins[x][y] = MixOrigin{x, y};

    // The field takes copies without effects; the real caps wait in the scratch cells. An
    // empty cell plays along with a random colour, and its nothing moves like a cap.
    for (int x = 0; x < FieldSize; ++x)
    {
        for (int y = 0; y < FieldSize; ++y)
        {
            CFieldCell& cell = scratch_cell(x, y);
            cell.SetCellPos(x, y);
            cell.SetCap(CreateCap(m_Cells[x][y].GetCap(), false));
            m_Cells[x][y].SwapCap(cell);
        }
    }

    bool gave_up = false;
    int res = 0;
    int moves_count = 0;
    int tries_left = MaxMixTries;
    for (int attempt = 0; attempt < MixAttempts && tries_left > 0; ++attempt)
    {
        if (attempt == 0)
            for (int x = 0; x < FieldSize; ++x)
                for (int y = 0; y < FieldSize; ++y)
                    gave_up = !TryRandomSwap(origins, m_Cells, FirstPassDistance, x, y, tries_left) || gave_up;
        for (int i = 0; i < SwapsPerAttempt; ++i)
            gave_up = !TryRandomSwap(origins, m_Cells, SwapDistance, -1, -1, tries_left) || gave_up;
        res = CountMixMatches(matches);
        moves_count = 0;
        if (res == 0)
        {
            m_MovesSearcher.Search(moves);
            moves_count = static_cast<int>(moves.size());
        }
        if (res == 0 && moves_count >= MinMixMoves)
            break;
    }
    // Without an accepted exchange the swap was skipped; the arrangement stands as it is.
    // The groups' memory stays with the finder for the next search.
    m_MatchFinder.Recycle(matches);
    if (tries_left <= 0)
    {
        // Hardly any exchange is allowed: no mix can help, and one report says so.
        oxel::core::GetLog().LogFormat(oxel::core::CLogClient::Warning,
                                       L"CGameField::MixCaps: gave up after %d refused exchanges; the caps stay "
                                       L"as they are",
                                       MaxMixTries);
    }
    else
    {
        if (gave_up)
            oxel::core::GetLog().LogFormat(oxel::core::CLogClient::Warning,
                                           L"CGameField::MixCaps: no exchange found in %d tries; swaps were skipped",
                                           MaxSwapTries);
        OXEL_ASSERT(!gave_up && "swap_found");
        OXEL_ASSERT(res == 0);
        OXEL_ASSERT(moves_count >= 5);
    }

    // The real caps take their new places; every gem leaves the field.
    for (int x = 0; x < FieldSize; ++x)
    {
        for (int y = 0; y < FieldSize; ++y)
        {
            CFieldCell& cell = m_Cells[x][y];
            const CFieldCap* copy = cell.GetCap();
            if (copy && copy->IsGem())
            {
                const oxel::misc::Vector<float> centre = cell.GetCapPos(true);
                AddVisualEffect(new effects::visual::CCompositeParticleEffect(centre.X, centre.Y, "MixGemOut",
                                                                              GetTimer()));
            }
            const MixOrigin& origin = origins[x][y];
            cell.SwapCap(scratch_cell(origin.X, origin.Y));
            CFieldCap* cap = cell.GetCap();
            if (cap && cap->IsGem())
            {
                cap->SetGem(false);
                cap->ClearEffects();
                CreateCapEffects(cap);
            }
        }
    }
    // Each cap is drawn where it stood; the mix effect brings it home.
    for (int x = 0; x < FieldSize; ++x)
    {
        for (int y = 0; y < FieldSize; ++y)
        {
            const MixOrigin& origin = origins[x][y];
            if (origin.X != x || origin.Y != y)
                m_Cells[x][y].SetCapOffset(static_cast<float>((origin.X - x) * CFieldCell::CellSize),
                                           static_cast<float>((origin.Y - y) * CFieldCell::CellSize));
            m_Cells[x][y].SetMoving(1);
        }
    }
    m_SteelCount = steel_count;
    m_ChainCount = chain_count;
    m_GemsOnField = 0;
    AddEffect(new effects::CMixCaps(this, GetTimer()));
    // The scratch cells go with the copies.
}

}  // namespace brim
