// The field runner's self-play.
#include "tools/field_sim/Autoplay.h"

#include "game/effects/visual/TextClip.h"
#include "game/gameplay/FieldCap.h"
#include "game/gameplay/FieldCell.h"
#include "game/gameplay/GameField.h"
#include "tools/field_sim/Simulation.h"
#include "tools/field_sim/Transcript.h"
#include "tools/field_text/FieldText.h"

#include <random>
#include <sstream>
#include <vector>

namespace brim::field_sim {

namespace {

// Plays a seeded series of swaps on the simulation's field and fails at the first broken check.
// RunAutoplay seeds the simulation, makes the field and hands over to CAutoplay::Run, which
// chooses each swap, plays it by pointer input and advances the field through Frames. Frames also
// keeps a snapshot of the rows from the last frame with a match check, and CheckRest later
// compares the rows at rest with it. Timers are counted before the first move and after the last
// one, and the two counts must be equal.
constexpr int MaxRestFrames = 3750;
constexpr int CheckEveryMoves = 10;
constexpr int MaxGapFrames = 30;
constexpr int BadSwapOneIn = 8;

struct Swap
{
    int SourceX, SourceY, TargetX, TargetY;
};

class CAutoplay
{
public:
    CAutoplay(CSimulation& _simulation, CTranscript& _transcript, uint32_t _seed)
        : m_Simulation(_simulation), m_Transcript(_transcript), m_Random(_seed)
    {
    }

    bool Run(int _moves, std::string& _error);

private:
    // Dereferences without a test: Run turns down a simulation without a field before anything
    // here is called.
    CGameField& Field() { return *m_Simulation.GetField(); }
    // 0..n-1 from the player's own generator, apart from the field's.
    int Pick(int _n) { return static_cast<int>(m_Random() % static_cast<uint32_t>(_n)); }
    void Frames(int _count);
    bool AtRest();
    bool WaitForRest(std::string& _error);
    bool CheckRest(int _move, std::string& _error);
    bool ChooseSwap(Swap& _swap, bool& _bad);
    void Play(const Swap& _swap, int _move, bool _bad);
    std::vector<std::string> Rows() const;
    size_t CountTimersBesideCapEffects();

    CSimulation& m_Simulation;
    CTranscript& m_Transcript;
    // The choices draw from here in a fixed order, so one draw more or less shifts the choices
    // after it.
    std::mt19937 m_Random;
    int m_Frame = 0;
    std::vector<std::string> m_CheckedRows;     // the caps at the field's last match check
};

std::vector<std::string> CAutoplay::Rows() const
{
    std::vector<std::string> rows;
    for (int y = 0; y < CGameField::FieldSize; ++y)
        rows.push_back(field_text::FormatRow(*m_Simulation.GetField(), y));
    return rows;
}

// The caps' own clips and particles hold timers, as many as the caps on the field call for;
// they are made afresh around the count. The clips of the texts a game shows hold timers once
// first shown, for the rest of the run: they are loaded before the count.
size_t CAutoplay::CountTimersBesideCapEffects()
{
    for (const char* clip_id : {"combo_x11", "combo_x7", "combo_x5", "score_frenzy01"})
        if (!effects::visual::CTextClip::GetPrototype(clip_id))
            effects::visual::CTextClip::AddClip(clip_id);
    for (int x = 0; x < CGameField::FieldSize; ++x)
        for (int y = 0; y < CGameField::FieldSize; ++y)
            if (CFieldCap* cap = Field().GetCell(x, y)->GetCap())
                cap->ClearEffects();
    const size_t count = m_Simulation.CountGameTimers();
    Field().CreateAllCapEffects();
    return count;
}

void CAutoplay::Frames(int _count)
{
    for (int i = 0; i < _count; ++i)
    {
        // The field asks for a check and runs it within one update: the count tells it ran.
        const uint64_t checks = Field().GetMatchChecksRun();
        m_Transcript.SetHeader("frame " + std::to_string(++m_Frame));
        m_Simulation.Frame();
        m_Simulation.Report();
        if (Field().GetMatchChecksRun() != checks)
            m_CheckedRows = Rows();
    }
    m_Transcript.ClearHeader();
}

// No effect runs, no check or refill is due.
bool CAutoplay::AtRest()
{
    if (Field().IsEffectsOnField() || Field().IsMatchCheckRequested())
        return false;
    for (int x = 0; x < CGameField::FieldSize; ++x)
        for (int y = 0; y < CGameField::FieldSize; ++y)
            if (!Field().GetCell(x, y)->GetCap())
                return false;
    return true;
}

bool CAutoplay::WaitForRest(std::string& _error)
{
    // Tests before it steps, so a field already at rest costs no frame. At 16 ms a frame, 3750
    // frames are 60 seconds of play.
    for (int frame = 0; frame < MaxRestFrames; ++frame)
    {
        if (AtRest())
            return true;
        Frames(1);
    }
    _error = "the field did not come to rest within " + std::to_string(MaxRestFrames) + " frames";
    return false;
}

// A ready match at rest is allowed only where chains broke since the last check: nothing fell, so
// nothing asked for one.
bool CAutoplay::CheckRest(int _move, std::string& _error)
{
    if (Field().CheckMatches(false) == 0)
        return true;
    const std::vector<std::string> rows = Rows();
    for (size_t y = 0; y < rows.size(); ++y)
    {
        std::istringstream now(rows[y]);
        std::istringstream then(y < m_CheckedRows.size() ? m_CheckedRows[y] : std::string());
        std::string a;
        std::string b;
        while (now >> a)
        {
            then >> b;
            // Taking one 'c' out of the old word gives what the cell reads once its chain is gone:
            // "3c" then and "3" now passes, while "3" then and "4" or "3c" now fails.
            std::string unchained = b;
            const size_t chain = unchained.find('c');
            if (chain != std::string::npos)
                unchained.erase(chain, 1);
            if (a != b && a != unchained)
            {
                _error = "a ready match at rest after move " + std::to_string(_move) + " where caps changed";
                return false;
            }
        }
    }
    return true;
}

bool CAutoplay::ChooseSwap(Swap& _swap, bool& _bad)
{
    const CMovesSearcher::MovesT& moves = Field().GetPossibleMoves();
    // With no possible move the swap is random without a draw; otherwise Pick(8) gives 0, and so a
    // random swap, about one time in eight. Below, a false _bad means the list is not empty, which
    // Pick needs as it divides by the size.
    _bad = moves.empty() || Pick(BadSwapOneIn) == 0;
    if (!_bad)
    {
        const MoveInfo& move = moves[static_cast<size_t>(Pick(static_cast<int>(moves.size())))];
        const oxel::misc::Vector<int> source = move.SourceCell->GetCellPos();
        const oxel::misc::Vector<int> target = move.TargetCell->GetCellPos();
        _swap = {source.X, source.Y, target.X, target.Y};
        return true;
    }
    // Any two neighbours that can be selected; the swap may or may not match.
    const int x = Pick(CGameField::FieldSize);
    const int y = Pick(CGameField::FieldSize);
    static const int Steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    const int* step = Steps[Pick(4)];
    const int tx = x + step[0];
    const int ty = y + step[1];
    // The target only has to exist: (0, 3) with the step {-1, 0} gives tx = -1, and this null test
    // is the only one that can turn it down. The source must also hold a cap, tested before
    // IsChain is called on it. False costs the caller one frame and a new draw.
    if (!Field().GetCell(tx, ty) || !Field().CanSelectCell(x, y) || !Field().GetCell(x, y)->GetCap() ||
        Field().GetCell(x, y)->GetCap()->IsChain())
        return false;
    _swap = {x, y, tx, ty};
    return true;
}

void CAutoplay::Play(const Swap& _swap, int _move, bool _bad)
{
    // A drag holds the button from the source to the target; a click lets go and presses again on
    // the target. Either way 0 to 2 frames pass in between, so the field may change halfway
    // through the swap.
    const bool drag = Pick(2) == 0;
    m_Transcript.Line("move " + std::to_string(_move) + (drag ? " drag " : " click ") + "(" +
                      std::to_string(_swap.SourceX) + ", " + std::to_string(_swap.SourceY) + ") -> (" +
                      std::to_string(_swap.TargetX) + ", " + std::to_string(_swap.TargetY) + ")" +
                      (_bad ? " at random" : ""));
    m_Simulation.Press(_swap.SourceX, _swap.SourceY);
    if (!drag)
        m_Simulation.Release();
    Frames(Pick(3));
    if (drag)
    {
        m_Simulation.Move(_swap.TargetX, _swap.TargetY);
    }
    else
    {
        m_Simulation.Press(_swap.TargetX, _swap.TargetY);
    }
    m_Simulation.Release();
    m_Simulation.Report();
}

bool CAutoplay::Run(int _moves, std::string& _error)
{
    if (!m_Simulation.GetField())
    {
        _error = "no field";
        return false;
    }
    // The snapshot needs a start value, as Frames may not have seen a match check by the first
    // CheckRest.
    m_CheckedRows = Rows();
    if (!WaitForRest(_error))
        return false;
    Frames(MaxRestFrames / 10);                 // the start's visual effects end
    const size_t timers = CountTimersBesideCapEffects();
    for (int move = 1; move <= _moves; ++move)
    {
        Frames(Pick(MaxGapFrames));
        Swap swap{};
        bool bad = false;
        int tries = 0;
        // The count is tested first, so tries reaches MaxRestFrames only when every attempt
        // failed; a swap found on the last attempt leaves it one lower.
        for (; tries < MaxRestFrames && !ChooseSwap(swap, bad); ++tries)
            Frames(1);                          // nothing to take now: let the field move on
        if (tries == MaxRestFrames)
        {
            _error = "no cell to move for " + std::to_string(MaxRestFrames) + " frames (move " +
                     std::to_string(move) + ")";
            return false;
        }
        Play(swap, move, bad);
        // With 25 moves the field is checked after moves 10 and 20; the other moves may follow
        // while effects still run.
        if (move % CheckEveryMoves != 0)
            continue;
        if (!WaitForRest(_error) || !CheckRest(move, _error))
        {
            _error += " (move " + std::to_string(move) + ")";
            return false;
        }
    }
    if (!WaitForRest(_error))
        return false;
    // The first count was taken before any press, so a selection left by the last moves is dropped
    // before the second.
    Field().ClearSelection();
    // The frenzy bar stays with the field.
    const int lasting = Field().GetSuperModeBar() ? 1 : 0;
    // Running out of frames here is no error in itself; the comparison of the timers below
    // decides.
    for (int frame = 0; frame < MaxRestFrames && Field().GetEffectLists().GetVisualEffectsCount() > lasting; ++frame)
        Frames(1);
    Frames(2);
    const size_t left = CountTimersBesideCapEffects();
    m_Transcript.Line("autoplay: " + std::to_string(_moves) + " moves, " + std::to_string(timers) +
                      " timers before, " + std::to_string(left) + " after");
    if (left != timers)
    {
        _error = "the timers were " + std::to_string(timers) + " before the first move and " +
                 std::to_string(left) + " at the end";
        return false;
    }
    return true;
}

}  // namespace

bool RunAutoplay(CSimulation& _simulation, CTranscript& _transcript, int _moves, uint32_t _seed, std::string& _error)
{
    // Seeded before the field is made, so that random numbers drawn in the making come from this
    // seed too. The player gets the same number for a generator of its own.
    _simulation.Seed(_seed);
    if (!_simulation.MakeAutoplayField(_error))
        return false;
    CAutoplay autoplay(_simulation, _transcript, _seed);
    return autoplay.Run(_moves, _error);
}

}  // namespace brim::field_sim
