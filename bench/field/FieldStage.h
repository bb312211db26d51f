// The game field_frame_bench measures: the first classic level in its window, with the game's data
// and scripts, playing itself under the benchmark strategy of the constants' "benchmark". A
// simulated clock moves exactly FrameMs a frame, so the game played is the same on every device
// and machine. Run in the program's folder (the staged data). The tests play the same game.
#pragma once

#include "framework/core/TimeManager.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

struct lua_State;

namespace oxel::core {
class CApplication;
class CResourceManager;
}
namespace oxel::graphics {
class CRenderer;
}
namespace oxel::gui {
class CWindow;
}
namespace oxel::lua {
class CLua;
}

namespace brim {
class CGameField;
class CSampleGame;
}

namespace brim::bench {

constexpr double FrameMs = 1000.0 / 60.0;

// The simulated clock, from 1000 ms on: started before the application's time manager first
// reads the time, stopped (the real clock back) once the stage has gone.
void StartSimulatedClock();
void StopSimulatedClock();

// The game's outcome.
struct Outcome
{
    bool Noted = false;                         // by the benchmark as it ended
    int Score = -1;                             // of the data the field scores into; -1 without
    int Moves = 0;                              // the benchmark's blows and bonuses
    uint8_t HashBytes[256] = {};                // the field's
};

// The game as its start-up and loading leave it, then the level and the benchmark.
class CFieldStage
{
public:
    // The application holds the renderer on its device; _give_resources hands it the resource
    // manager the stage makes, whose surfaces the renderer loads. _lua_made, when given, sees the
    // scripts' state before any script runs.
    CFieldStage(oxel::core::CApplication& _application,
                const std::function<void(std::unique_ptr<oxel::core::CResourceManager>)>& _give_resources,
                const std::function<void(lua_State*)>& _lua_made = nullptr);
    ~CFieldStage();
    CFieldStage(const CFieldStage&) = delete;
    CFieldStage& operator=(const CFieldStage&) = delete;

    // The level in the window "game" and the benchmark on its field; false when it cannot start.
    bool Start();

    // The level's field; the widget keeps it for the whole run.
    CGameField* Field() const { return m_Field; }
    // The frames until the benchmark ends: the update in which its total time passes the total
    // delay, and one more for the rounding of its sum.
    int GetPlannedFrames() const { return m_PlannedFrames; }
    bool HasEnded() const { return m_Outcome.Noted; }

    // A frame of the clock, and the game's update in it.
    void Update();
    void Draw(oxel::graphics::CRenderer* _renderer);

    // The outcome noted when the benchmark ended; before its end, the game's now.
    Outcome GetOutcome() const;

private:
    oxel::core::CApplication& m_Application;
    oxel::core::CTimerWrapper m_GameTimer;
    std::unique_ptr<oxel::lua::CLua> m_Lua;
    std::filesystem::path m_Saves;
    boost::intrusive_ptr<oxel::gui::CWindow> m_Window;
    std::unique_ptr<CSampleGame> m_Game;
    CGameField* m_Field = nullptr;              // the widget's
    int m_PlannedFrames = 0;
    Outcome m_Outcome;                          // the moves as they are made, the rest at the end
};

}  // namespace brim::bench
