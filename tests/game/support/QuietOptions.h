// The game's options over files only, for tests that read and write them without a window.
#pragma once

#include "game/GameOptions.h"

#include <cstdint>
#include <string>

namespace brim::test {

// Options that change neither the screen, the cursor nor the sound.
class CQuietOptions : public CGameOptions
{
protected:
    bool ChangeScreenMode(bool, bool, uint32_t, uint32_t) override { return true; }
    bool IsRendererFullScreen() const override { return false; }
    void SetCustomCursors(bool) override {}
    void SetGroupVolume(const std::wstring&, float) override {}
};

} // namespace brim::test
