// What the application calls of Flash movies before the Flash host exists: there are no movies.
#pragma once

namespace oxel::graphics {

class CMinimalFlash
{
public:
    // Pauses or resumes every movie; the calls are counted for tests.
    static void PauseAll(bool _pause);
    static int GetPauseAllCount(bool _pause);
};

}  // namespace oxel::graphics
