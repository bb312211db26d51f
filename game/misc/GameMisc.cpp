// Small helpers of the game.
#include "game/misc/GameMisc.h"

#include "framework/core/Application.h"
#include "framework/core/Settings.h"
#include "framework/graphics/Renderer.h"
#include "framework/misc/RuntimeRandom.h"
#include "platform/win32/Com.h"

#include <cmath>
#include <cwchar>

namespace brim::misc {

namespace {

// Slightly above the generator's maximum, so that the largest draw still maps below n. It must
// stay a double: as a float it rounds to 32767 and the largest draw would give n itself.
constexpr double RandomIndexDivisor = 32767.001;
constexpr float FullTurn = 6.2831855f;

}  // namespace

float Random()
{
    return static_cast<float>(oxel::misc::RuntimeRand()) / static_cast<float>(oxel::misc::RuntimeRandMax);
}

int Random(int _n)
{
    const int drawn = oxel::misc::RuntimeRand();
    // A negative count would give negative indices; no caller can use those.
    if (_n <= 0)
        return 0;
    return static_cast<int>(std::floor(drawn / RandomIndexDivisor * _n));
}

int RandomRange(int _lo, int _hi)
{
    return _lo + Random(_hi - _lo + 1);
}

oxel::misc::Vector<float> RandomVector()
{
    const float x = Random();
    const float y = Random();
    return oxel::misc::Vector<float>(x, y);
}

float AngleDistance(float _a, float _b)
{
    const float d = std::fabs(_a - _b);
    return d > FullTurn / 2.0f ? FullTurn - d : d;
}

const oxel::core::CSettingsGroup& GetConstants()
{
    if (!oxel::core::g_Application)
        return oxel::core::CSettingsGroup::GetEmptyGroup();
    return oxel::core::g_Application->GetSettings().GetChild(L"Constants");
}

void SetRendererSwitch(bool _on)
{
    oxel::core::CApplication* application = oxel::core::g_Application;
    oxel::graphics::CRenderer* renderer = application ? application->GetRenderer() : nullptr;
    if (renderer)
        renderer->SetNoClip(_on);
}

std::wstring CreateGUIDString()
{
    GUID guid{};
    CoCreateGuid(&guid);                        // on failure the zero GUID still names a profile
    return GUIDToString(guid);
}

std::wstring GUIDToString(const GUID& _guid)
{
    wchar_t text[40];
    std::swprintf(text, sizeof(text) / sizeof(text[0]), L"%x%x%x%x%x%x%x%x%x%x%x", unsigned(_guid.Data1),
                  unsigned(_guid.Data2), unsigned(_guid.Data3), unsigned(_guid.Data4[0]), unsigned(_guid.Data4[1]),
                  unsigned(_guid.Data4[2]), unsigned(_guid.Data4[3]), unsigned(_guid.Data4[4]),
                  unsigned(_guid.Data4[5]), unsigned(_guid.Data4[6]), unsigned(_guid.Data4[7]));
    return text;
}

}  // namespace brim::misc
