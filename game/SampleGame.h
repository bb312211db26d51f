// The level played on the demo's field window (the scripts start the game's own levels): the
// catalogue's first classic level, on a copy of the current player's campaign data.
#pragma once

#include <memory>

namespace oxel::gui {
class CWindow;
}

namespace brim {

class CProfileDataClassic;
struct GameplaySettings;

class CSampleGame
{
public:
    CSampleGame();
    ~CSampleGame();
    CSampleGame(const CSampleGame&) = delete;
    CSampleGame& operator=(const CSampleGame&) = delete;

    // Starts the level on the window's widget "field" and makes it the scripts' "game.field";
    // false when there is no such widget, level or player. The catalogue must be built. Nothing
    // of its play reaches the player's profile.
    bool Start(oxel::gui::CWindow& _window);
    // Takes the field from the scripts, before it goes.
    static void TakeFieldFromScripts();

private:
    std::unique_ptr<CProfileDataClassic> m_Data;      // the field's; the field must go first
    std::shared_ptr<GameplaySettings> m_Settings;     // the field's; the field must go first
};

}  // namespace brim
