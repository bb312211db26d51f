// The graphics unit as scripts see it: "oxel.graphics" against the table of its names, the colour
// arithmetic, the small texture and image functions, the list of display modes, and nil objects
// refused before any drawing.
#include "framework/lua/RegisterFramework.h"

#include "binding/Containers.h"
#include "framework/core/Settings.h"
#include "framework/core/TimeManager.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/Flash.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/ParticleSystem.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/Surface.h"
#include "framework/graphics/Texture.h"
#include "framework/lua/Lua.h"
#include "framework/misc/LifeToken.h"
#include "framework/misc/Matrix.h"
#include "framework/misc/Poly.h"
#include "framework/misc/Rect.h"
#include "framework/misc/Vector.h"
#include "tests/framework/lua/ApiTable.h"
#include "tests/framework/lua/ReportingLua.h"
#include "tests/support/RecordingDX.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdlib>
#include <list>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

namespace oxel::graphics {
namespace {

using namespace test;
using FV = misc::Vector<float>;
using IV = misc::Vector<int>;
using FR = misc::Rect<float>;
using IR = misc::Rect<int>;
using FM = misc::Matrix<float>;
using Poly4 = misc::Poly<4>;
using Mode = CRenderer::Resolution;
using Modes = std::list<Mode>;
using It = tether::impl::STLIteratorHolder<Modes, false, false>;
using CIt = tether::impl::STLIteratorHolder<Modes, true, false>;
using RIt = tether::impl::STLIteratorHolder<Modes, false, true>;
using CRIt = tether::impl::STLIteratorHolder<Modes, true, true>;
using core::CSettingsGroup;
using core::CTimer;
using std::wstring;

// Lists what scripts must find in "oxel.graphics", one row for each class, constructor, overload,
// operator, property and constant. One test compares the rows with the registered unit, another
// calls them with sample arguments, so a change to the registration needs the same change here.
// The remaining tests run Lua chunks on C++ objects made global by SetGlobal, then check the
// returned text, the objects themselves and the messages gathered in m_Lua.Reports. The drawing
// tests add a renderer on a recording device, whose counted calls show whether anything was drawn.
std::vector<ApiRow> GraphicsRows()
{
    // The template arguments are the parameter types and the last text is the result type.
    // Overloads share a path and differ in their parameters: Color.__mul has one row for a colour
    // factor and one for a float factor.
    std::vector<ApiRow> rows = {
        Function<>("oxel.graphics.GetLog", "CSubSystemLogClient&"),
        Function<CRenderer*, const FR&, const Color&>("oxel.graphics.RenderRect", "void"),
        Function<core::CSettings&, bool>("oxel.graphics.LoadParticles", "bool"),

        Class("oxel.graphics.Color"),
        Ctor<>("oxel.graphics.Color"),
        Ctor<unsigned>("oxel.graphics.Color"),
        Ctor<int, int, int>("oxel.graphics.Color"),
        Ctor<int, int, int, int>("oxel.graphics.Color"),
        Ctor<const Color&>("oxel.graphics.Color"),
        Operator<const Color&>("oxel.graphics.Color.__mul", "Color"),
        Operator<float>("oxel.graphics.Color.__mul", "Color"),
        Operator<const Color&>("oxel.graphics.Color.__sub", "Color"),
        Operator<const Color&>("oxel.graphics.Color.__add", "Color"),
        Property("oxel.graphics.Color.Red"),
        Property("oxel.graphics.Color.Green"),
        Property("oxel.graphics.Color.Blue"),
        Property("oxel.graphics.Color.Alpha"),
        Method<>("oxel.graphics.Color.Clamp", NonConst, "void"),
        Operator<const Color&>("oxel.graphics.Color.__eq", "bool"),

        Class("oxel.graphics.CFont"),
        Method<const wstring&>("oxel.graphics.CFont.GetStringWidth", Const, "unsigned"),
        Property("oxel.graphics.CFont.PixHeight"),
        Property("oxel.graphics.CFont.SpaceWidth"),
        Property("oxel.graphics.CFont.LineSpacing"),
        Property("oxel.graphics.CFont.Texture"),

        Class("oxel.graphics.CRenderer"),
        Constant("oxel.graphics.CRenderer.BlendNormal", 0),
        Constant("oxel.graphics.CRenderer.BlendAdditive", 1),
        Method<bool, bool, unsigned, unsigned>("oxel.graphics.CRenderer.InitWindow", NonConst, "bool"),
        Method<>("oxel.graphics.CRenderer.UpdateWindowInfo", NonConst, "void"),
        Method<bool>("oxel.graphics.CRenderer.InitDDraw", NonConst, "bool"),
        Method<bool>("oxel.graphics.CRenderer.ReleaseDDraw", NonConst, "void"),
        Method<int, int>("oxel.graphics.CRenderer.SetSourceResolution", NonConst, "void"),
        Method<>("oxel.graphics.CRenderer.GetSourceResolution", Const, "IntVector"),
        Method<CSurface&, bool>("oxel.graphics.CRenderer.CreateSurface", NonConst, "bool"),
        Method<const CSurface&, CSurface&, int, int>("oxel.graphics.CRenderer.CreateSurfaceCopy", NonConst, "bool"),
        Method<const CSurface&, CSurface&>("oxel.graphics.CRenderer.CreateSurfaceCopy", NonConst, "bool"),
        Method<const FV&, const FV&, const Color&>("oxel.graphics.CRenderer.RenderLine", Const, "void"),
        Method<const Poly4&, const Color&>("oxel.graphics.CRenderer.RenderFilledPoly4", Const, "void"),
        Method<const CFont*, const wstring&, float, float, int, int, float, const Color&, const Color&>(
            "oxel.graphics.CRenderer.RenderString", Const, "void"),
        Method<const CTexture*, float, float, const Color&>("oxel.graphics.CRenderer.RenderTexture", Const, "void"),
        Method<const CTexture*, const FR&, const IR&, const Color&>("oxel.graphics.CRenderer.RenderTexture", Const,
                                                                   "void"),
        Method<const CTexture*, const FR&, const IR&, const Color&>("oxel.graphics.CRenderer.RenderTextureBox",
                                                                   Const, "void"),
        Method<>("oxel.graphics.CRenderer.BeginScene", NonConst, "bool"),
        Method<>("oxel.graphics.CRenderer.EndScene", NonConst, "bool"),
        Method<BlendModes>("oxel.graphics.CRenderer.SetBlendMode", NonConst, "void"),
        Method<const Color&>("oxel.graphics.CRenderer.SetColor", NonConst, "void"),
        Method<>("oxel.graphics.CRenderer.GetColor", Const, "const Color&"),
        Method<const FM&>("oxel.graphics.CRenderer.ApplyMatrix", NonConst, "void"),
        Method<>("oxel.graphics.CRenderer.GetMatrix", Const, "const FloatMatrix&"),
        Method<const Poly4&>("oxel.graphics.CRenderer.SetClipPoly", NonConst, "void"),
        Method<>("oxel.graphics.CRenderer.PushState", NonConst, "void"),
        Method<>("oxel.graphics.CRenderer.PopState", NonConst, "void"),
        Method<>("oxel.graphics.CRenderer.GetWidth", Const, "unsigned"),
        Method<>("oxel.graphics.CRenderer.GetHeight", Const, "unsigned"),
        Method<>("oxel.graphics.CRenderer.Is32BPP", Const, "bool"),
        Method<>("oxel.graphics.CRenderer.IsFullscreen", Const, "bool"),
        Method<>("oxel.graphics.CRenderer.GetActiveRect", Const, "FloatRect"),
        Method<>("oxel.graphics.CRenderer.GetScale", Const, "const FloatVector&"),
        Method<Modes&>("oxel.graphics.CRenderer.GetAvailableResolutions", Const, "void"),

        Class("oxel.graphics.CRenderer.Resolution"),
        Ctor<>("oxel.graphics.CRenderer.Resolution"),
        Property("oxel.graphics.CRenderer.Resolution.Width"),
        Property("oxel.graphics.CRenderer.Resolution.Height"),
        Property("oxel.graphics.CRenderer.Resolution.Bpp32"),

        Class("oxel.graphics.CRenderer.ResolutionsT"),
        Ctor<>("oxel.graphics.CRenderer.ResolutionsT"),
        Ctor<const Modes&>("oxel.graphics.CRenderer.ResolutionsT"),
        Method<unsigned, const Mode&>("oxel.graphics.CRenderer.ResolutionsT.assign", NonConst, "void"),
        Method<const It&, const It&>("oxel.graphics.CRenderer.ResolutionsT.assign", NonConst, "void"),
        Method<const CIt&, const CIt&>("oxel.graphics.CRenderer.ResolutionsT.assign", NonConst, "void"),
        Method<const RIt&, const RIt&>("oxel.graphics.CRenderer.ResolutionsT.assign", NonConst, "void"),
        Method<const CRIt&, const CRIt&>("oxel.graphics.CRenderer.ResolutionsT.assign", NonConst, "void"),
        Method<>("oxel.graphics.CRenderer.ResolutionsT.back", NonConst, "Resolution&"),
        Method<>("oxel.graphics.CRenderer.ResolutionsT.back", Const, "const Resolution&"),
        Method<>("oxel.graphics.CRenderer.ResolutionsT.front", NonConst, "Resolution&"),
        Method<>("oxel.graphics.CRenderer.ResolutionsT.front", Const, "const Resolution&"),
        Method<const It&, unsigned, const Mode&>("oxel.graphics.CRenderer.ResolutionsT.insert", NonConst, "void"),
        Method<const It&, const Mode&>("oxel.graphics.CRenderer.ResolutionsT.insert", NonConst, "iterator"),
        Method<>("oxel.graphics.CRenderer.ResolutionsT.max_size", Const, "unsigned"),
        Method<Modes&>("oxel.graphics.CRenderer.ResolutionsT.merge", NonConst, "void"),
        Method<>("oxel.graphics.CRenderer.ResolutionsT.pop_back", NonConst, "void"),
        Method<>("oxel.graphics.CRenderer.ResolutionsT.pop_front", NonConst, "void"),
        Method<const Mode&>("oxel.graphics.CRenderer.ResolutionsT.push_back", NonConst, "void"),
        Method<const Mode&>("oxel.graphics.CRenderer.ResolutionsT.push_front", NonConst, "void"),
        Method<const Mode&>("oxel.graphics.CRenderer.ResolutionsT.remove", NonConst, "void"),
        Method<>("oxel.graphics.CRenderer.ResolutionsT.reverse", NonConst, "void"),
        Method<unsigned, const Mode&>("oxel.graphics.CRenderer.ResolutionsT.resize", NonConst, "void"),
        Method<unsigned>("oxel.graphics.CRenderer.ResolutionsT.resize", NonConst, "void"),

        Class("oxel.graphics.CSurface"),
        Constant("oxel.graphics.CSurface.PF_R5G6B5", 0),
        Constant("oxel.graphics.CSurface.PF_A1R5G5B5", 1),
        Constant("oxel.graphics.CSurface.PF_A4R4G4B4", 2),
        Constant("oxel.graphics.CSurface.PF_A8R8G8B8", 3),
        Constant("oxel.graphics.CSurface.PF_X8R8G8B8", 4),
        Method<>("oxel.graphics.CSurface.IsValid", Const, "bool"),
        Method<>("oxel.graphics.CSurface.GetWidth", Const, "int"),
        Method<>("oxel.graphics.CSurface.GetHeight", Const, "int"),

        Class("oxel.graphics.CTexture"),
        Ctor<>("oxel.graphics.CTexture"),
        Method<>("oxel.graphics.CTexture.CreateBuffer", Const, "void"),
        Method<>("oxel.graphics.CTexture.LoadBuffer", Const, "void"),
        Method<>("oxel.graphics.CTexture.DropBuffer", Const, "void"),
        Method<int, int>("oxel.graphics.CTexture.Pixel", Const, "unsigned"),
        Method<unsigned>("oxel.graphics.CTexture.RectSurfaceIsBuffer", Const, "bool"),
        Method<>("oxel.graphics.CTexture.CommitBits", NonConst, "void"),
        Method<>("oxel.graphics.CTexture.GetRect", Const, "const IntRect&"),

        Class("oxel.graphics.CAnimatedTexture"),
        Ctor<>("oxel.graphics.CAnimatedTexture"),
        Method<float>("oxel.graphics.CAnimatedTexture.GetTexture", Const, "const CTexture*"),
        Method<unsigned>("oxel.graphics.CAnimatedTexture.GetFrameTime", Const, "float"),
        Method<>("oxel.graphics.CAnimatedTexture.GetWidth", Const, "int"),
        Method<>("oxel.graphics.CAnimatedTexture.GetHeight", Const, "int"),
        Method<>("oxel.graphics.CAnimatedTexture.IsAnimated", Const, "bool"),
        Property("oxel.graphics.CAnimatedTexture.AnimTime"),
        Method<>("oxel.graphics.CAnimatedTexture.EnumFrames", Const, "int"),

        Class("oxel.graphics.CParticleSystem"),
        Ctor<CTimer*>("oxel.graphics.CParticleSystem"),
        Ctor<const CParticleSystem&>("oxel.graphics.CParticleSystem"),
        Constant("oxel.graphics.CParticleSystem.IsStopEmit", 32768),
        Constant("oxel.graphics.CParticleSystem.IsContinuous", 2048),
        Method<const CSettingsGroup&>("oxel.graphics.CParticleSystem.Load", NonConst, "void"),
        Method<>("oxel.graphics.CParticleSystem.Reset", NonConst, "void"),
        Method<>("oxel.graphics.CParticleSystem.Update", NonConst, "void"),
        Method<CRenderer*>("oxel.graphics.CParticleSystem.Render", Const, "void"),
        Method<>("oxel.graphics.CParticleSystem.GetLifeParticlesCount", Const, "int"),
        Method<>("oxel.graphics.CParticleSystem.DropOldPos", NonConst, "void"),
        Method<>("oxel.graphics.CParticleSystem.IsDead", NonConst, "bool"),
        Method<>("oxel.graphics.CParticleSystem.GetFlags", Const, "int"),
        Method<int>("oxel.graphics.CParticleSystem.SetFlags", NonConst, "void"),
        Method<>("oxel.graphics.CParticleSystem.GetEmission", Const, "float"),
        Method<float>("oxel.graphics.CParticleSystem.SetEmission", NonConst, "void"),
        Method<>("oxel.graphics.CParticleSystem.GetEmiterSize", Const, "FloatVector"),
        Method<CTimer*>("oxel.graphics.CParticleSystem.SetTimer", NonConst, "void"),
        Method<const FV&>("oxel.graphics.CParticleSystem.SetEmiterSize", NonConst, "void"),
        Method<float, float>("oxel.graphics.CParticleSystem.SetLocation", NonConst, "void"),

        Class("oxel.graphics.CFlash"),
        Method<>("oxel.graphics.CFlash.Play", NonConst, "void"),
        Method<>("oxel.graphics.CFlash.Stop", NonConst, "void"),

        Class("oxel.graphics.CImage"),
        Constant("oxel.graphics.CImage.FlagBoxImage", 1),
        Constant("oxel.graphics.CImage.FlagIntDest", 2),
        Ctor<const wstring&>("oxel.graphics.CImage"),
        Ctor<const CAnimatedTexture*>("oxel.graphics.CImage"),
        Method<const CSettingsGroup&>("oxel.graphics.CImage.Load", NonConst, "bool"),
        Method<>("oxel.graphics.CImage.Init", NonConst, "void"),
        Method<const CAnimatedTexture*, bool>("oxel.graphics.CImage.SetTexture", NonConst, "void"),
        Method<const wstring&, bool>("oxel.graphics.CImage.SetTexture", NonConst, "void"),
        Method<>("oxel.graphics.CImage.GetTexture", Const, "const CAnimatedTexture*"),
        Method<>("oxel.graphics.CImage.GetTextureSize", Const, "IntVector"),
        Method<CRenderer*>("oxel.graphics.CImage.Draw", Const, "void"),
        Method<CRenderer*, const FR&>("oxel.graphics.CImage.Draw", Const, "void"),
        Method<CRenderer*, const FM&>("oxel.graphics.CImage.DrawTransformed", Const, "void"),
        Method<CRenderer*, const FR&, const FM&>("oxel.graphics.CImage.DrawTransformed", Const, "void"),
        Method<const FR&>("oxel.graphics.CImage.SetRect", NonConst, "void"),
        Method<>("oxel.graphics.CImage.GetRect", Const, "const FloatRect&"),
        Method<const IR&>("oxel.graphics.CImage.SetSourceRect", NonConst, "void"),
        Method<>("oxel.graphics.CImage.GetSourceRect", Const, "const IntRect&"),
        Method<const FM&>("oxel.graphics.CImage.SetTransformationMatrix", NonConst, "void"),
        Method<>("oxel.graphics.CImage.GetTransformationMatrix", Const, "const FloatMatrix&"),
        Method<float>("oxel.graphics.CImage.SetScale", NonConst, "void"),
        Method<>("oxel.graphics.CImage.GetScale", Const, "float"),
        Method<const Color&>("oxel.graphics.CImage.SetColor", NonConst, "void"),
        Method<>("oxel.graphics.CImage.GetColor", Const, "const Color&"),
        Method<int>("oxel.graphics.CImage.SetFlags", NonConst, "void"),
        Method<>("oxel.graphics.CImage.GetFlags", Const, "int"),
        Method<>("oxel.graphics.CImage.IsAnimated", Const, "bool"),
        Method<>("oxel.graphics.CImage.GetFrameCount", Const, "unsigned"),
        Method<bool>("oxel.graphics.CImage.PauseAnimation", NonConst, "void"),
        Method<float>("oxel.graphics.CImage.SetAnimationK", NonConst, "void"),
        Method<>("oxel.graphics.CImage.GetAnimationK", Const, "float"),
        Method<unsigned>("oxel.graphics.CImage.SetFrame", NonConst, "void"),
        Method<float>("oxel.graphics.CImage.SetTime", NonConst, "void"),
        Method<>("oxel.graphics.CImage.GetTime", Const, "float"),
    };
    // Adds nine rows for one kind of iterator: the class, its value, two steps and five operators.
    // Four calls therefore add 36 rows. The tag argument carries the holder type, so no iterator
    // has to be built to name it.
    auto iterator = [&](const std::string& _kind, auto _tag) {
        using H = typename decltype(_tag)::type;
        // With the kind "iterator", the suffix ".inc" gives
        // "oxel.graphics.CRenderer.ResolutionsT.iterator.inc".
        const std::string at = "oxel.graphics.CRenderer.ResolutionsT." + _kind;
        // A std::list leaves its strings where they are when it grows, so earlier c_str() pointers
        // stay valid; a vector could move them. Being static, it also outlives the returned rows.
        // Each tag type has its own list, and another call of GraphicsRows appends to it without
        // touching the older paths.
        static std::list<std::string> paths;   // the rows keep pointers to their paths
        auto path = [&](const std::string& _name) { return paths.emplace_back(at + _name).c_str(); };
        rows.push_back(Class(path("")));
        rows.push_back(Property(path(".value")));
        rows.push_back(Method<>(path(".inc"), NonConst, "void"));
        rows.push_back(Method<>(path(".dec"), NonConst, "void"));
        rows.push_back(Operator<const H&, const H&>(path(".__eq"), "bool"));
        rows.push_back(Operator<const H&, const H&>(path(".__lt"), "bool"));
        rows.push_back(Operator<const H&, const H&>(path(".__le"), "bool"));
        rows.push_back(Operator<const H&, int>(path(".__add"), "iterator"));
        rows.push_back(Operator<const H&, int>(path(".__sub"), "iterator"));
    };
    // std::common_type of a single plain class type has that same type as its "type" member, which
    // makes it a handy empty tag here.
    iterator("iterator", std::common_type<It>());
    iterator("const_iterator", std::common_type<CIt>());
    iterator("reverse_iterator", std::common_type<RIt>());
    iterator("const_reverse_iterator", std::common_type<CRIt>());
    return rows;
}

// The fixture for tests that need no renderer. Its Lua state keeps the messages of refused calls
// in Reports, so a test can tell a silent success from a call that was refused while the script
// ran on. Reports add up over the chunks of a test, hence the clear() calls in loops that count
// them.
class RegisterGraphicsTest : public testing::Test
{
protected:
    RegisterGraphicsTest()
    {
        setenv("OXEL_NO_MESSAGE_BOX", "1", 1);
        lua::RegisterFrameworkApi(m_Lua);
    }

    std::string Evaluate(const std::string& _chunk)
    {
        // A Lua local ends with its chunk, so "g" has to be declared anew in front of every chunk.
        // Values that a later chunk needs must be globals.
        return EvaluateResult(m_Lua, "local g = oxel.graphics " + _chunk);
    }

    // Makes the object the global of that name, as a pointer Lua does not own.
    template <class T>
    void SetGlobal(const char* _name, T* _object)
    {
        // The push leaves one value on the stack and lua_setglobal takes it off again, so the
        // stack stays balanced. The caller keeps the object and must keep it alive as long as
        // scripts are expected to use it.
        tether::impl::PushUnbound<T*>(m_Lua, m_Lua.GetLuaState(), static_cast<T*>(_object));
        lua_setglobal(m_Lua.GetLuaState(), _name);
    }

    CReportingLua m_Lua;
};

TEST_F(RegisterGraphicsTest, TheUnitHoldsEveryRowAndNothingElse)
{
    const std::vector<ApiRow> rows = GraphicsRows();
    // The mismatches come back as a list of texts and are joined below, so one run shows all that
    // were found instead of stopping at the first.
    const std::vector<std::string> failures = CheckApi(m_Lua, "oxel.graphics", rows.data(), rows.size());
    EXPECT_TRUE(failures.empty()) << JoinLines(failures);
}

TEST_F(RegisterGraphicsTest, SampleArgumentsReachTheirOwnForm)
{
    // Maps the Lua name of a parameter type to an expression that makes a value of it. A parameter
    // of a new class type in the rows may need an entry here too.
    const std::map<std::string, std::string> samples = {
        {"std.wstring", "std.wstring('ab')"},
        {"oxel.misc.FloatVector", "oxel.misc.FloatVector(1, 2)"},
        {"oxel.misc.FloatRect", "oxel.misc.FloatRect(0, 0, 1, 1)"},
        {"oxel.misc.IntRect", "oxel.misc.IntRect(0, 0, 1, 1)"},
        {"oxel.misc.FloatMatrix", "oxel.misc.MatrixIdentity()"},
        {"oxel.misc.Poly4", "oxel.misc.Poly4()"},
        {"oxel.graphics.Color", "oxel.graphics.Color()"},
        {"oxel.graphics.CRenderer.Resolution", "oxel.graphics.CRenderer.Resolution()"},
        {"oxel.graphics.CRenderer.ResolutionsT", "oxel.graphics.CRenderer.ResolutionsT()"},
        {"oxel.core.CSettings", "oxel.core.CSettings()"},
        {"oxel.core.CSettingsGroup", "oxel.core.CSettingsGroup(std.wstring('g'))"},
    };
    const std::vector<ApiRow> rows = GraphicsRows();
    const std::vector<std::string> failures = CheckPicks(m_Lua, rows.data(), rows.size(), samples);
    EXPECT_TRUE(failures.empty()) << JoinLines(failures);
}

TEST_F(RegisterGraphicsTest, ColoursConstructCompareAndClampAsScriptsExpect)
{
    struct Case { const char* Chunk; const char* Expected; };
    // Three numbers are red, green and blue with alpha 255; four start with alpha, and so does the
    // packed form: 0x80102030 is 128, 16, 32, 48. The default colour has 255 in all four channels,
    // 1020 in sum. Sums and differences clamp: 200 + 100 gives 255, and 100 - 150 gives 0, as does
    // alpha 255 - 255. Half of 255 is 127.5 and is cut to 127. A product of colours scales by 255,
    // so 128 * 255 / 255 stays 128. Not-a-number gives 0.
    const Case cases[] = {
        {"local c = g.Color(10, 20, 30) result = c.Alpha .. ' ' .. c.Red .. ' ' .. c.Green .. ' ' .. c.Blue",
         "255 10 20 30"},
        {"local c = g.Color(10, 20, 30, 40) result = c.Alpha .. ' ' .. c.Red .. ' ' .. c.Green .. ' ' .. c.Blue",
         "10 20 30 40"},
        {"local c = g.Color(0x80102030) result = c.Alpha .. ' ' .. c.Red .. ' ' .. c.Green .. ' ' .. c.Blue",
         "128 16 32 48"},
        {"local c = g.Color() result = c.Alpha + c.Red + c.Green + c.Blue", "1020"},
        {"local c = g.Color(200, 200, 200) + g.Color(100, 0, 0) result = c.Red .. ' ' .. c.Green .. ' ' .. c.Alpha",
         "255 200 255"},
        {"local c = g.Color(100, 0, 0) - g.Color(150, 0, 0) result = c.Red .. ' ' .. c.Alpha", "0 0"},
        {"local c = g.Color() * 0.5 result = c.Alpha .. ' ' .. c.Red .. ' ' .. c.Green .. ' ' .. c.Blue",
         "127 127 127 127"},
        {"local c = g.Color(255, 128, 0, 255) * g.Color(128, 255, 255, 0) result = c.Alpha .. ' ' .. c.Red .. ' ' .. "
         "c.Green .. ' ' .. c.Blue",
         "128 128 0 0"},
        // Factors far outside any channel's range, and channels a script pushed out of it, clamp.
        {"local c = g.Color() * 1e30 result = c.Red", "255"},
        {"local c = g.Color() * (0/0) result = c.Red", "0"},
        {"local a = g.Color() a.Red = 2147483647 local c = a + a result = c.Red .. ' ' .. a.Red", "255 2147483647"},
        {"local a = g.Color(1, 2, 3) local b = g.Color(a) b.Red = 7 result = a.Red .. ' ' .. b.Red", "1 7"},
        {"local a = g.Color() a.Red = 300 a.Blue = -4 a.Clamp() result = a.Red .. ' ' .. a.Blue", "255 0"},
        {"result = tostring(g.Color(1, 2, 3) == g.Color(255, 1, 2, 3)) .. tostring(g.Color(1, 2, 3) == "
         "g.Color(1, 2, 4))",
         "truefalse"},
        // Equality is that of the packed value: a channel's bits above 255 fall away there.
        {"local a = g.Color(1, 2, 3) a.Blue = 3 + 256 * 256 * 256 * 4 result = tostring(a == g.Color(1, 2, 3))",
         "true"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Chunk);
        EXPECT_EQ(c.Expected, Evaluate(c.Chunk));
    }
    // The text after << is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(m_Lua.Reports.empty()) << m_Lua.Reports.front();
}

TEST_F(RegisterGraphicsTest, TexturePixelsAndPiecesAsTheSmallFunctionsReadThem)
{
    // Four pixels wide and two high. It is declared before the texture made from its address, so
    // it is also destroyed after it.
    CSurface surface(4, 2, PF_A8R8G8B8, 0);
    CTexture texture(&surface);
    SetGlobal("texture", &texture);
    // The surface has no pixel buffer yet: a pixel reads 0, and piece 0 does not count as a
    // buffer.
    EXPECT_EQ("0 false false", Evaluate("result = texture.Pixel(1, 1) .. ' ' .. "
                                        "tostring(texture.RectSurfaceIsBuffer(0)) .. ' ' .. "
                                        "tostring(texture.RectSurfaceIsBuffer(1))"));
    surface.CreateBuffer();
    // Pixels lie row by row, so x = 3, y = 1 is element 1 * 4 + 3 = 7, the last of the eight.
    surface.GetBuffer()[1 * 4 + 3] = 0xFF102030u;
    // 0xFF102030 is 4279246896 in decimal. Pixel(4, 1) is one past the right edge and must give 0.
    // Piece 1 does not exist, and 4294967295, the largest 32-bit index, must be turned down just
    // like it.
    EXPECT_EQ("4279246896 0 0 true false false",
              Evaluate("result = texture.Pixel(3, 1) .. ' ' .. texture.Pixel(0, 0) .. ' ' .. texture.Pixel(4, 1) .. "
                       "' ' .. tostring(texture.RectSurfaceIsBuffer(0)) .. ' ' .. "
                       "tostring(texture.RectSurfaceIsBuffer(1)) .. ' ' .. "
                       "tostring(texture.RectSurfaceIsBuffer(4294967295))"));
    // A texture made without any surface has to answer as well, with 0 and false.
    EXPECT_EQ("0 false", Evaluate("local t = g.CTexture() result = t.Pixel(0, 0) .. ' ' .. "
                                  "tostring(t.RectSurfaceIsBuffer(0))"));
    EXPECT_TRUE(m_Lua.Reports.empty()) << m_Lua.Reports.front();
}

TEST_F(RegisterGraphicsTest, ImagesWithoutTextureOrTimerAnswerZero)
{
    // An image made from nil has no texture to ask, so its frame count and time are 0; an animated
    // texture without frames likewise counts 0.
    EXPECT_EQ("0 0 0", Evaluate("local i = g.CImage(nil) result = i.GetFrameCount() .. ' ' .. i.GetTime() .. ' ' .. "
                                "g.CAnimatedTexture().EnumFrames()"));
    // Shared, as every texture an image may hold.
    const auto frames = std::make_shared<CAnimatedTexture>();
    frames->m_Frames.resize(3);
    // The map plays frame 1 twice, so three stored frames make a sequence of four. EnumFrames
    // gives the 3 and the image's GetFrameCount gives the 4, which keeps the two counts apart.
    frames->m_FrameMap = {0, 1, 2, 1};
    // Lua gets the bare pointer; the shared pointer above keeps the texture alive until the test
    // ends.
    SetGlobal("frames", frames.get());
    EXPECT_EQ("3 4", Evaluate("result = frames.EnumFrames() .. ' ' .. g.CImage(frames).GetFrameCount()"));
    EXPECT_TRUE(m_Lua.Reports.empty()) << m_Lua.Reports.front();
}

// Writes a list as "640x480 800x600", in order, and an empty list as an empty text. The colour
// depth is left out, so a difference in Bpp32 alone does not show in tests that compare these
// texts.
std::string Describe(const Modes& _modes)
{
    std::string text;
    for (const Mode& mode : _modes)
        text += (text.empty() ? "" : " ") + std::to_string(mode.Width) + "x" + std::to_string(mode.Height);
    return text;
}

TEST_F(RegisterGraphicsTest, TheListOfDisplayModesIsAListWithItsOwnOperations)
{
    // Defines a local helper that makes a mode of the given size and leaves Bpp32 as the
    // constructor set it. It uses the "g" that Evaluate puts in front, and it has to be repeated
    // with each chunk because it is local.
    const char* const prologue =
        "local function mode(w, h) local m = g.CRenderer.Resolution() m.Width = w m.Height = h return m end ";
    // First and Second are the contents expected in the two C++ lists once the chunk has run.
    struct Case { const char* Chunk; const char* First; const char* Second; };
    // In the fourth case, three 1x1 and one 2x2 lose every 1x1, resize(2) appends a default 0x0,
    // and reversing gives "0x0 2x2". Removing first.front() passes an element of the list being
    // changed, and the other element must survive. Assigning and copying make new elements:
    // widening second's front leaves first at 3x3, and pushing to renderer_modes leaves first at
    // 5x5. Merging a list with itself changes nothing.
    const Case cases[] = {
        {"first.push_back(mode(800, 600)) first.push_front(mode(640, 480))", "640x480 800x600", ""},
        // Merging takes the other list's modes, both in order of width, height and depth.
        {"first.push_back(mode(1024, 768)) first.push_back(mode(640, 480)) second.push_back(mode(800, 600)) "
         "first.merge(second)", "640x480 800x600 1024x768", ""},
        {"first.push_back(mode(1, 1)) first.merge(first)", "1x1", ""},
        {"first.assign(3, mode(1, 1)) first.push_back(mode(2, 2)) first.remove(mode(1, 1)) first.resize(2) "
         "first.reverse()", "0x0 2x2", ""},
        {"first.push_back(mode(1, 1)) first.push_back(mode(2, 2)) first.remove(first.front())", "2x2", ""},
        {"first.resize(2, mode(3, 3)) first.pop_back() second.assign(2, first.back()) second.front().Width = 4",
         "3x3", "4x3 3x3"},
        {"first.push_back(mode(5, 5)) renderer_modes = g.CRenderer.ResolutionsT(first) "
         "renderer_modes.push_back(mode(6, 6)) second.assign(1, renderer_modes.back())", "5x5", "6x6"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Chunk);
        // Both lists are new for each case and the globals are set to them again, so no contents
        // carry over from the case before.
        Modes first;
        Modes second;
        SetGlobal("first", &first);
        SetGlobal("second", &second);
        // The last statement sets "done", so this text shows that the chunk ran to its end without
        // a Lua error.
        EXPECT_EQ("done", Evaluate(std::string(prologue) + c.Chunk + " result = 'done'"));
        EXPECT_EQ(c.First, Describe(first));
        EXPECT_EQ(c.Second, Describe(second));
    }
    EXPECT_TRUE(m_Lua.Reports.empty()) << m_Lua.Reports.front();
    // A list, not a vector: no indexing, no walk from the front.
    EXPECT_EQ("nil nil", Evaluate("local l = g.CRenderer.ResolutionsT() result = tostring(rawget(getmetatable(l) or {}, "
                                  "'at')) .. ' ' .. tostring(g.CRenderer.ResolutionsT.at)"));
}

TEST_F(RegisterGraphicsTest, EdgesOfAnEmptyListOfModesAreReportedAndGiveNothing)
{
    for (const char* chunk : {"result = g.CRenderer.ResolutionsT().front()", "result = g.CRenderer.ResolutionsT().back()",
                              "g.CRenderer.ResolutionsT().pop_back() result = 'x'",
                              "g.CRenderer.ResolutionsT().pop_front() result = 'x'"})
    {
        m_Lua.Reports.clear();
        const std::string result = Evaluate(chunk);
        // front() and back() give nil, while the two pops return and let the chunk go on to set
        // 'x'. In both forms a misuse is reported without stopping the script.
        EXPECT_TRUE(result == "<nil>" || result == "x") << chunk << ": " << result;
        // Exactly one report for each call: the misuse is neither silent nor reported twice.
        EXPECT_EQ(1u, m_Lua.Reports.size()) << chunk;
    }
}

// Counts of 2^30 modes and more are refused with a report and change nothing.
TEST_F(RegisterGraphicsTest, CountsOfModesOfTwoToTheThirtyAndMoreAreRefused)
{
    // Covers resize without a fill value, resize with one, and assign. 2^30 is 1073741824, the
    // smallest refused count, and 4294967295 is the largest that 32 unsigned bits hold.
    for (const char* call : {"l.resize(2^30)", "l.resize(4294967295, m)", "l.assign(2^30, m)"})
    {
        SCOPED_TRACE(call);
        m_Lua.Reports.clear();
        // One mode still: after popping it, the list has no back.
        EXPECT_EQ("<nil>", Evaluate(std::string("local m = g.CRenderer.Resolution() local l = g.CRenderer.ResolutionsT() "
                                                  "l.push_back(m) ") + call + " l.pop_back() result = l.back()"));
        // The first report is the refused count and the second comes from back() on the emptied
        // list. The pop between them reports nothing, which shows that the one mode was still
        // there. The assertion stops the test before front() could read an empty list.
        ASSERT_EQ(2u, m_Lua.Reports.size());
        EXPECT_NE(std::string::npos, m_Lua.Reports.front().find("elements are too many")) << m_Lua.Reports.front();
    }
}

// There is no Flash control here: a movie's Play and Stop do nothing and it has nothing to draw.
TEST_F(RegisterGraphicsTest, WithoutAFlashControlMoviesDoNothing)
{
    CFlash movie(L"", 64, 64, L"");
    // The state before any call is the measure for the check after Play and Stop, so the test does
    // not depend on what number it is.
    const int32_t state = movie.GetState();
    SetGlobal("movie", &movie);
    // The second Play comes after a Stop, so restarting is covered too.
    EXPECT_EQ("done", Evaluate("movie.Play() movie.Stop() movie.Play() result = 'done'"));
    EXPECT_EQ(state, movie.GetState());
    EXPECT_EQ(-1, movie.GetTotalFrames());
    EXPECT_EQ(nullptr, movie.GetTexture(true));
    EXPECT_TRUE(m_Lua.Reports.empty()) << m_Lua.Reports.front();
}

// Scripts get positions only from an insertion. One from before a change of the list, or one
// of another list, reads and writes nothing.
TEST_F(RegisterGraphicsTest, StaleOrForeignPositionsInTheListOfModesAreRefused)
{
    // The first list is emptied and refilled by each case. The second keeps its single 7x7
    // throughout, and the last line of the test checks that.
    Modes first;
    Modes second{Mode{7, 7, false}};
    SetGlobal("first", &first);
    SetGlobal("second", &second);
    lua_State* state = m_Lua.GetLuaState();
    // A position made by compiled code, reached through no record.
    const tether::impl::Results out{m_Lua, state, tether::impl::ResultKind::Borrowed, 0};
    // The rows offer scripts no begin() on the list, so the test hands them a position through a
    // global.
    tether::impl::PushUnbound<It>(m_Lua, state, It(out, &first, 0));
    lua_setglobal(state, "first_begin");
    // This one is made a single time: the second list is not changed by any case, so the position
    // stays current for all of them.
    tether::impl::PushUnbound<It>(m_Lua, state, It(out, &second, 0));
    lua_setglobal(state, "second_begin");
    const char* const prologue =
        "local function mode(w, h) local m = g.CRenderer.Resolution() m.Width = w m.Height = h return m end ";
    struct Case { const char* Chunk; const char* First; size_t Reports; };
    // In the first case the insertion gives 1x1 and its position turns it into 2x2. Appending 3x3
    // changes the list, so the write through "it" and the inserts at "it" and at first_begin are
    // refused: three reports and "2x2 3x3". In the fourth case the element grows from 1x1 to 2x5
    // between two neighbours. After the first pop a copy of it is appended, and after the second
    // pop 4x4 and the copy remain, while the element itself reads nil with one report.
    const Case cases[] = {
        // The insertion's own position works until the list changes again.
        {"local it = first.insert(first_begin, mode(1, 1)) it.value = mode(2, 2) first.push_back(mode(3, 3)) "
         "it.value = mode(4, 4) first.insert(it, mode(5, 5)) first.insert(first_begin, mode(6, 6))",
         "2x2 3x3", 3},
        {"first.insert(second_begin, mode(1, 1)) first.insert(second_begin, 2, mode(1, 1))", "", 2},
        // A range of another list is copied; a range over two lists is refused.
        {"first.assign(first_begin, second_begin) first.assign(second_begin, second_begin + 1)", "7x7", 1},
        // An edge element writes into the list while it is there, whatever comes at either end;
        // once it left, it reads nil.
        {"first.push_back(mode(1, 1)) local f = first.front() f.Width = 2 first.push_front(mode(3, 3)) "
         "first.push_back(mode(4, 4)) f.Height = 5 first.pop_front() first.push_back(mode(f.Width, f.Height)) "
         "first.pop_front() if f.Width ~= nil then first.push_back(mode(9, 9)) end",
         "4x4 2x5", 1},
        // Its elements replaced, the list's records go with them.
        {"first.push_back(mode(1, 1)) local f = first.back() first.assign(1, mode(6, 6)) "
         "if f.Width ~= nil then first.push_back(mode(9, 9)) end",
         "6x6", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Chunk);
        // Compiled code empties the list here, not a script, so a new first_begin is made below
        // for the case about to run.
        first.clear();
        m_Lua.Reports.clear();
        // Positions made before this case are current again only for a list that never changed.
        tether::impl::PushUnbound<It>(m_Lua, state, It(out, &first, 0));
        lua_setglobal(state, "first_begin");
        EXPECT_EQ("done", Evaluate(std::string(prologue) + c.Chunk + " result = 'done'"));
        EXPECT_EQ(c.First, Describe(first));
        // The count matters as much as the contents: a refused write that went unreported would
        // leave the same list behind.
        EXPECT_EQ(c.Reports, m_Lua.Reports.size()) << JoinLines(m_Lua.Reports);
    }
    // Refused inserts wrote nothing here, and assigning from this list's range copied its mode
    // without taking it out.
    EXPECT_EQ("7x7", Describe(second));
}

// A list of modes that is a part of a compiled object, which compiled code deletes: no finaliser
// tells the binding that the list went.
struct CModesOwner
{
    // Goes away with the owner, which is how a watcher learns that the list beside it is gone.
    misc::CLifeToken Life;
    Modes List;

    // Returns a reference to the member, so what a script does to the list it gets here is done to
    // the owner's own list.
    Modes& GetList() { return List; }
};
// Gives a weak handle on the owner's token, which shows the end of the owner without keeping it
// alive. The owner must still exist when this is called. The function stands in the owner's
// namespace, where argument-dependent lookup finds it.
std::weak_ptr<const void> TetherLiveness(const CModesOwner* _owner) { return _owner->Life.Watch(); }

// A list made at a freed list's address starts with no state: a record of the old list's
// element reads nil with its report, also where the new list's element took the old one's
// address, and the new list's elements work.
TEST_F(RegisterGraphicsTest, AListMadeAtAFreedListsAddressStartsWithNoState)
{
    auto* owner_class = new tether::impl::CustomClass<CModesOwner>("CModesOwner");
    // Scripts reach the list as owner.List(), a method call that returns a reference and not a
    // field that holds a copy.
    owner_class->Method("List", &CModesOwner::GetList);
    m_Lua.Insert(tether::Declare("test")->AddClass(owner_class));
    // Raw bytes aligned for the owner, in which two owners are built one after the other. The
    // compiler destroys no owner here, so each destructor has to be called by hand, and before the
    // next owner is made in the same place.
    alignas(CModesOwner) unsigned char storage[sizeof(CModesOwner)];
    // Each owner is made in the same storage, so its list takes its forerunner's address.
    auto make = [&](int _width) {
        auto* owner = new (storage) CModesOwner;
        owner->List.push_back(Mode{static_cast<uint32_t>(_width), 480, false});
        // Also points the global "owner" at the new object, so chunks that run after a second
        // make() do not use the old one.
        SetGlobal("owner", owner);
        return owner;
    };
    CModesOwner* owner = make(640);
    // "front" is a global on purpose: it has to outlast this chunk and the owner whose element it
    // names.
    EXPECT_EQ("640", Evaluate("front = owner.List().front() result = front.Width"));
    // Lua is not told of this. The record in "front" now names an element of a list that no longer
    // exists.
    owner->~CModesOwner();
    owner = make(800);
    // Pushing the list's own front passes a reference into the list that grows. The new back must
    // read 800, so the list at the reused address works in full.
    EXPECT_EQ("800", Evaluate("local list = owner.List() list.push_back(list.front()) result = list.back().Width"));
    // Has to come before the read of "front", which adds a report of its own.
    EXPECT_TRUE(m_Lua.Reports.empty()) << JoinLines(m_Lua.Reports);
    // Must not give 800, the width that the new list's element has, possibly at the very same
    // address.
    EXPECT_EQ("<nil>", Evaluate("result = front.Width"));
    // Comparing the whole joined text, not a part of it, also demands that this is the only
    // report.
    EXPECT_EQ("oxel.graphics.CRenderer.Resolution used after it was destroyed\n", JoinLines(m_Lua.Reports));
    // Nothing else would destroy the second owner, whose list holds allocated elements.
    owner->~CModesOwner();
}

// A list given read-only gives its ends read-only: writing through them is refused and changes
// nothing. The same list given writable writes through them.
TEST_F(RegisterGraphicsTest, AReadOnlyListOfModesGivesItsEndsReadOnly)
{
    struct Case { const char* Chunk; const char* Result; const char* List; size_t Reports; };
    // In the second case both writes are refused with a report each, and the reads that follow
    // still work and give the old 1 and 4, hence "1x4". In the last case the same writes through
    // the plain list turn 1x2 3x4 into 9x2 3x9 without a report. The other two read the type
    // names, which end in "const" for a read-only list.
    const Case cases[] = {
        {"local l = __const(list) result = __get_typeex(l.front()) .. ', ' .. __get_typeex(l.back())",
         "oxel.graphics.CRenderer.Resolution const, oxel.graphics.CRenderer.Resolution const", "1x2 3x4", 0},
        {"local l = __const(list) l.front().Width = 9 l.back().Height = 9 result = l.front().Width .. 'x' .. "
         "l.back().Height", "1x4", "1x2 3x4", 2},
        {"result = __get_typeex(list.front()) .. ', ' .. __get_typeex(list.back())",
         "oxel.graphics.CRenderer.Resolution, oxel.graphics.CRenderer.Resolution", "1x2 3x4", 0},
        {"list.front().Width = 9 list.back().Height = 9 result = 'done'", "done", "9x2 3x9", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Chunk);
        // A new list for each case, as the last case changes its contents.
        Modes list{Mode{1, 2, false}, Mode{3, 4, false}};
        SetGlobal("list", &list);
        m_Lua.Reports.clear();
        EXPECT_EQ(c.Result, Evaluate(c.Chunk));
        EXPECT_EQ(c.List, Describe(list));
        EXPECT_EQ(c.Reports, m_Lua.Reports.size()) << JoinLines(m_Lua.Reports);
        // The count alone would accept a refusal for another reason, so the text of each report is
        // checked as well.
        for (const std::string& report : m_Lua.Reports)
            EXPECT_NE(std::string::npos, report.find("of a const object")) << report;
        // Drops the script's records while the list still exists, since it ends with this pass of
        // the loop. The first collection runs finalisers and the second can free what they were
        // run on. The chunk sets no result, for which Evaluate gives "<nil>".
        EXPECT_EQ("<nil>", Evaluate("list = nil collectgarbage() collectgarbage()"));
    }
}

// A list that goes with its owner, which compiled code deletes: the records of its elements read
// nil with their report, also when the script kept nothing else of the list.
TEST_F(RegisterGraphicsTest, AnElementOfAListThatWentWithItsOwnerReadsNil)
{
    auto* owner_class = new tether::impl::CustomClass<CModesOwner>("CModesOwner");
    owner_class->Method("List", &CModesOwner::GetList);
    m_Lua.Insert(tether::Declare("test")->AddClass(owner_class));
    // Take keeps an element in the global "kept" while the owner lives; Use touches it after the
    // owner is gone.
    struct Case { const char* Take; const char* Use; const char* Result; };
    // The cases cover a read, a write, an element reached through a read-only list, and one whose
    // list the script kept too. The write does not raise an error: the chunk goes on to 'done',
    // and the refusal shows in the report alone.
    const Case cases[] = {
        {"kept = owner.List().front()", "result = kept.Width", "<nil>"},
        {"kept = owner.List().back()", "kept.Height = 5 result = 'done'", "done"},
        {"kept = __const(owner.List()).front()", "result = kept.Width", "<nil>"},
        {"list = owner.List() kept = list.back()", "result = kept.Bpp32", "<nil>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.Take);
        auto* owner = new CModesOwner;
        owner->List.push_back(Mode{640, 480, false});
        SetGlobal("owner", owner);
        m_Lua.Reports.clear();
        // Shows that the element was good before the owner went, so that the nil further down
        // comes from the deletion.
        EXPECT_EQ("640", Evaluate(std::string(c.Take) + " result = kept.Width"));
        // The owner, its token and its list go together here, with no call into Lua.
        delete owner;
        // Collects the record of the owner, and that of the list where the script did not keep it,
        // so the element must know of its list's end without their help.
        EXPECT_EQ("<nil>", Evaluate("owner = nil collectgarbage() collectgarbage()"));
        EXPECT_EQ(c.Result, Evaluate(c.Use));
        // One report, and the same text for reads and writes.
        EXPECT_EQ("oxel.graphics.CRenderer.Resolution used after it was destroyed\n", JoinLines(m_Lua.Reports));
        // Clears what this case kept, so the next one starts without old records. "list" is set by
        // the last case alone; clearing it in the others does no harm.
        EXPECT_EQ("<nil>", Evaluate("kept = nil list = nil collectgarbage() collectgarbage()"));
    }
}

// A script that cleared the registry's host entry (with the debug library) still ends the lists
// its records own: an element kept past its list reads nil with its report.
TEST_F(RegisterGraphicsTest, AnElementKeptPastItsListReadsNilAfterAScriptClearedTheHostEntry)
{
    // The list is made by the script and so belongs to Lua, and dropping "l" lets the collector
    // end it. Lua allows existing entries to be set to nil during a pairs loop, so the search may
    // clear the registry as it goes. The entry has to be gone before the collections, because the
    // list's finaliser must run without it. "kept" is a global and outlasts the chunk.
    EXPECT_EQ("640", Evaluate("local l = g.CRenderer.ResolutionsT() local m = g.CRenderer.Resolution() m.Width = 640"
                              " l.push_back(m) kept = l.front() local registry = debug.getregistry()"
                              " for key, value in pairs(registry) do"
                              "  if value == ___TETHER_HOST_PTR and type(key) == 'userdata' then registry[key] = nil end"
                              " end l = nil collectgarbage() collectgarbage() result = 640"));
    // Drops anything reported while the chunk ran, so that the comparison below sees the late read
    // alone.
    m_Lua.Reports.clear();
    EXPECT_EQ("<nil>", Evaluate("result = kept.Width"));
    EXPECT_EQ("oxel.graphics.CRenderer.Resolution used after it was destroyed\n", JoinLines(m_Lua.Reports));
}

// Adds a renderer whose device records calls instead of drawing, so tests can count what reached
// it. Scripts see the renderer as the global "renderer".
class RegisterGraphicsDrawingTest : public RegisterGraphicsTest
{
protected:
    void SetUp() override
    {
        // The device must be installed before the renderer is made and its window opened, so that
        // they work with the recording one. This stands in SetUp and not in a constructor because
        // ASSERT_TRUE returns from the function on failure, which a constructor does not allow.
        m_Device = new CRecordingDX();
        m_Device->Install();
        m_Renderer = std::make_unique<CRenderer>(nullptr);
        ASSERT_TRUE(m_Renderer->InitWindow(false, true, 1024, 768));
        m_Renderer->SetSourceResolution(1024, 768);
        // A bare pointer: the fixture owns the renderer, and scripts must not use the global after
        // TearDown.
        SetGlobal("renderer", m_Renderer.get());
    }
    void TearDown() override
    {
        // The renderer goes first, since it owns the device once made and takes it along. If g_DX
        // still names the device afterwards, no renderer took it and it is deleted here. Deleting
        // it before the reset would leave the renderer with a freed device.
        m_Renderer.reset();
        if (g_DX == m_Device)
            delete m_Device;
    }

    CRecordingDX* m_Device = nullptr;                   // owned by the renderer once made
    std::unique_ptr<CRenderer> m_Renderer;
};

// Every row that takes a renderer, font or texture, given nil: one report each, no drawing.
TEST_F(RegisterGraphicsDrawingTest, NilObjectsAreReportedAndNothingIsDrawn)
{
    // With a scene already open, a draw that got through would reach the device and not fail
    // merely for want of a scene.
    ASSERT_TRUE(m_Renderer->BeginScene());
    // Forgets the calls made by the set-up and by BeginScene, so the count at the end belongs to
    // the chunks and the scene's end.
    m_Device->ClearRecords();
    // Both RenderTexture overloads and all four drawing forms of CImage are here, since each has
    // its own arguments to check. Making an image or a particle system from nil is allowed and
    // reports nothing, so the one report expected comes from the nil renderer.
    const char* const chunks[] = {
        "g.RenderRect(nil, oxel.misc.FloatRect(0, 0, 5, 5), g.Color())",
        "renderer.RenderTexture(nil, 1, 2, g.Color())",
        "renderer.RenderTexture(nil, oxel.misc.FloatRect(0, 0, 5, 5), oxel.misc.IntRect(0, 0, 5, 5), g.Color())",
        "renderer.RenderTextureBox(nil, oxel.misc.FloatRect(0, 0, 5, 5), oxel.misc.IntRect(0, 0, 5, 5), g.Color())",
        "renderer.RenderString(nil, std.wstring('ab'), 1, 2, 0, 0, 0, g.Color(), g.Color())",
        "g.CImage(nil).Draw(nil)",
        "g.CImage(nil).Draw(nil, oxel.misc.FloatRect(0, 0, 5, 5))",
        "g.CImage(nil).DrawTransformed(nil, oxel.misc.MatrixIdentity())",
        "g.CImage(nil).DrawTransformed(nil, oxel.misc.FloatRect(0, 0, 5, 5), oxel.misc.MatrixIdentity())",
        "g.CParticleSystem(nil).Render(nil)",
    };
    for (const char* chunk : chunks)
    {
        m_Lua.Reports.clear();
        EXPECT_EQ("done", Evaluate(std::string(chunk) + " result = 'done'")) << chunk;
        // Fatal on purpose, as the next line reads the first report.
        ASSERT_EQ(1u, m_Lua.Reports.size()) << chunk;
        EXPECT_NE(std::string::npos, m_Lua.Reports[0].find("is nil; nothing done")) << m_Lua.Reports[0];
    }
    m_Renderer->EndScene();
    // Counted after EndScene, so drawing put off until the scene's end would be caught as well.
    EXPECT_EQ(0u, m_Device->CountCalls("DrawPrimitiveUP")) << "a refused call drew";
}

// Ending the frame's own scene would release the renderer's lock a second time.
TEST_F(RegisterGraphicsDrawingTest, ScriptsEndOnlyTheScenesTheyBegan)
{
    // This scene is begun by compiled code, as a frame's own would be, so a script may not end it.
    ASSERT_TRUE(m_Renderer->BeginScene());
    EXPECT_EQ("false", Evaluate("result = tostring(renderer.EndScene())"));
    ASSERT_EQ(1u, m_Lua.Reports.size());
    EXPECT_NE(std::string::npos, m_Lua.Reports[0].find("no scene that a script began")) << m_Lua.Reports[0];
    // True shows that the scene was still open: the refused call did not end it.
    EXPECT_TRUE(m_Renderer->EndScene());
    m_Lua.Reports.clear();
    // From here on the device's counts cover the script's own scene alone.
    m_Device->ClearRecords();
    // The first EndScene matches the script's BeginScene. After it no script scene is left, so the
    // second gives false and a report.
    EXPECT_EQ("true true false", Evaluate("result = tostring(renderer.BeginScene()) .. ' ' .. "
                                          "tostring(renderer.EndScene()) .. ' ' .. tostring(renderer.EndScene())"));
    EXPECT_EQ(1u, m_Device->CountCalls("BeginScene"));
    // One call, although the script asked twice: the refused one did not reach the device.
    EXPECT_EQ(1u, m_Device->CountCalls("EndScene"));
    EXPECT_EQ(1u, m_Lua.Reports.size());
}

TEST_F(RegisterGraphicsDrawingTest, TheDisplayModesReplaceTheListsContents)
{
    // Two modes that must be gone afterwards. If the call appended to the list, they would still
    // lead the text compared below.
    Modes modes{Mode{1, 1, false}, Mode{2, 2, false}};
    SetGlobal("modes", &modes);
    std::vector<Mode> expected;
    // Compiled code gets the modes in a vector, scripts in a list; the vector is the measure for
    // the script's result.
    m_Renderer->GetAvailableResolutions(expected);
    // With no modes at all, a script call that merely cleared the list would pass, so the test
    // needs at least one.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ("done", Evaluate("renderer.GetAvailableResolutions(modes) result = 'done'"));
    // Compares sizes and their order; the colour depth is not part of the text.
    EXPECT_EQ(Describe(Modes(expected.begin(), expected.end())), Describe(modes));
    EXPECT_TRUE(m_Lua.Reports.empty()) << m_Lua.Reports.front();
}

TEST_F(RegisterGraphicsDrawingTest, ScriptsDrawThroughTheRenderer)
{
    ASSERT_TRUE(m_Renderer->BeginScene());
    // Drops earlier records, so a DrawPrimitiveUP counted below comes from the two script calls or
    // the end of their scene.
    m_Device->ClearRecords();
    EXPECT_EQ("done", Evaluate("g.RenderRect(renderer, oxel.misc.FloatRect(0, 0, 5, 5), g.Color()) "
                               "renderer.RenderLine(oxel.misc.FloatVector(0, 0), oxel.misc.FloatVector(9, 9), "
                               "g.Color()) result = 'done'"));
    // Ends the scene before counting, so shapes that are held back until then are included.
    m_Renderer->EndScene();
    EXPECT_TRUE(m_Lua.Reports.empty()) << m_Lua.Reports.front();
    // The lower bound leaves open how many calls the two shapes take, as they might share one. It
    // also gives the zero count of the nil test its meaning: the same counter does rise for valid
    // objects.
    EXPECT_LT(0u, m_Device->CountCalls("DrawPrimitiveUP"));
}

}  // namespace
}  // namespace oxel::graphics
