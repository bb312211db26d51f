// What the application calls of Flash movies before the Flash host exists.
#include "framework/graphics/MinimalFlash.h"

namespace oxel::graphics {

namespace {

int g_Pauses = 0;                               // main thread only
int g_Resumes = 0;

}  // namespace

void CMinimalFlash::PauseAll(bool _pause)
{
    ++(_pause ? g_Pauses : g_Resumes);
}

int CMinimalFlash::GetPauseAllCount(bool _pause)
{
    return _pause ? g_Pauses : g_Resumes;
}

}  // namespace oxel::graphics
