// Every conversion from float to integer a script reaches gives a defined value for every float:
// not-a-number gives 0, a value beyond the int range gives the range's nearer end, and each keeps
// its rounding (toward zero in the value types, half away from zero in a widget's local points).
#include "framework/lua/RegisterFramework.h"

#include "framework/core/ResourceManager.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/Renderer.h"
#include "tests/framework/lua/ApiTable.h"
#include "tests/framework/lua/ReportingLua.h"
#include "tests/support/WidgetFixture.h"

#include "binding/Tether.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <array>
#include <memory>
#include <regex>
#include <string>

namespace oxel::lua {
namespace {

// The floats of the table, as scripts write them; 1e300 is beyond float and reaches it as inf.
const std::array<const char*, 5> Values = {"1/0", "-1/0", "0/0", "1e300", "-1e300"};
using Results = std::array<const char*, 5>;
const Results Ends = {"2147483647", "-2147483648", "0", "2147483647", "-2147483648"};

class FloatToInteger : public test::CWidgetFixture
{
protected:
    void SetUp() override
    {
        CWidgetFixture::SetUp();
        if (HasFatalFailure())
            return;
        Lua = std::make_unique<test::CTextReportingLua>(L"ui");
        RegisterFrameworkApi(*Lua);
        ASSERT_TRUE(Lua->Run("m, g = oxel.misc, oxel.gui"));
    }

    void TearDown() override
    {
        Lua.reset();
        CWidgetFixture::TearDown();
    }

    // The chunk with every "@" replaced by the value, in brackets.
    std::string Evaluate(const std::string& _chunk, const char* _value)
    {
        const std::string value = std::string("(") + _value + ")";
        return test::EvaluateResult(*Lua, std::regex_replace(_chunk, std::regex("@"), value));
    }

    template <class T>
    void SetGlobal(const char* _name, T* _object)
    {
        tether::impl::PushUnbound<T*>(*Lua, Lua->GetLuaState(), static_cast<T*>(_object));
        lua_setglobal(Lua->GetLuaState(), _name);
    }

    std::unique_ptr<test::CTextReportingLua> Lua;
};

TEST_F(FloatToInteger, EveryScriptReachableConversionGivesTheRangesEndsAndZeroForNaN)
{
    struct Case
    {
        const char* Conversion;
        const char* Chunk;
        Results Expected;
    };
    const Case cases[] = {
        {"IntVector from a FloatVector", "result = m.IntVector(m.FloatVector(@, 0)).X", Ends},
        {"IntVector plus a FloatVector", "result = (m.IntVector(0, 0) + m.FloatVector(@, 0)).X", Ends},
        // The float truncated first, then subtracted with the int vectors' wrap-around.
        {"IntVector minus a FloatVector",
         "result = (m.IntVector(0, 0) - m.FloatVector(@, 0)).X",
         {"-2147483647", "-2147483648", "0", "-2147483647", "-2147483648"}},
        {"IntVector dot a FloatVector", "result = m.IntVector(1, 0).Dot(m.FloatVector(@, 0))", Ends},
        {"IntVector times a FloatMatrix", "result = (m.IntVector(1, 0) * m.MatrixScale(@, 1)).X", Ends},
        {"IntRect from a FloatRect", "result = m.IntRect(m.FloatRect(0, 0, 0, @)).Height", Ends},
        {"a widget's local point",
         "local w = g.CWidget('w', 0, 0) w.SetOffset(-@, 0) result = w.AdaptPos(m.IntVector(0, 0)).X", Ends},
        // A passing pointer is inside while 5 is below the width and height as ints.
        {"a button's size against a point",
         "local b = g.CButtonWidget(oxel.graphics.CImage(''), g.CLabelWidgetPtrT(g.CLabelWidget()), 'b', 0, 0) "
         "b.SetSize(@, @) b.OnMouseMove(m.IntVector(5, 5), 0, true) result = b.GetButtonStateInt()",
         {"1", "0", "0", "1", "0"}},
        // A box of no size or of a size past the int range draws nothing, and the drawing goes on.
        {"a texture box's tiles",
         "renderer.RenderTextureBox(texture, m.FloatRect(0, 0, @, 20), m.IntRect(0, 0, 9, 9), oxel.graphics.Color()) "
         "renderer.RenderTextureBox(texture, m.FloatRect(0, 0, 20, @), m.IntRect(0, 0, 9, 9), oxel.graphics.Color()) "
         "result = 'drawn'",
         {"drawn", "drawn", "drawn", "drawn", "drawn"}},
    };
    MakeImages({{"box", 9, 9}});
    graphics::CRenderer* renderer = Application->GetRenderer();
    SetGlobal("renderer", renderer);
    SetGlobal("texture", Manager->GetTexture(L"box")->GetTexture(0.0f));
    ASSERT_TRUE(renderer->BeginScene());
    for (const Case& c : cases)
        for (size_t v = 0; v < Values.size(); ++v)
        {
            SCOPED_TRACE(std::string(c.Conversion) + " of " + Values[v]);
            EXPECT_EQ(c.Expected[v], Evaluate(c.Chunk, Values[v]));
        }
    renderer->EndScene();
    EXPECT_TRUE(Lua->Reports.empty()) << Lua->Reports.front();
}

// The value types truncate toward zero; a widget's local point rounds half away from zero.
TEST_F(FloatToInteger, EachConversionKeepsItsRounding)
{
    struct Case
    {
        const char* Chunk;
        const char* Value;
        const char* Expected;
    };
    const Case cases[] = {
        {"result = m.IntVector(m.FloatVector(@, 0)).X", "2.5", "2"},
        {"result = m.IntVector(m.FloatVector(@, 0)).X", "-2.5", "-2"},
        {"result = m.IntRect(m.FloatRect(@, 0, 0, 0)).X", "-2147483647.5", "-2147483648"},
        {"local w = g.CWidget('w', 0, 0) w.SetOffset(-@, 0) result = w.AdaptPos(m.IntVector(0, 0)).X", "2.5", "3"},
        {"local w = g.CWidget('w', 0, 0) w.SetOffset(-@, 0) result = w.AdaptPos(m.IntVector(0, 0)).X", "-2.5", "-3"},
        {"local w = g.CWidget('w', 0, 0) w.SetOffset(-@, 0) result = w.AdaptPos(m.IntVector(0, 0)).X", "2.25", "2"},
        // The half is added in float: the float below one half, and 2^23 + 1, round up.
        {"local w = g.CWidget('w', 0, 0) w.SetOffset(-@, 0) result = w.AdaptPos(m.IntVector(0, 0)).X", "0.49999997",
         "1"},
        {"local w = g.CWidget('w', 0, 0) w.SetOffset(-@, 0) result = w.AdaptPos(m.IntVector(0, 0)).X", "8388609",
         "8388610"},
        // Exactly at the int range's ends; 2^31 - 1 is 2^31 as a float, and the float below 2^31 is kept.
        {"result = m.IntVector(m.FloatVector(@, 0)).X", "2^31", "2147483647"},
        {"result = m.IntVector(m.FloatVector(@, 0)).X", "2^31 - 1", "2147483647"},
        {"result = m.IntVector(m.FloatVector(@, 0)).X", "2147483520", "2147483520"},
        {"result = m.IntVector(m.FloatVector(@, 0)).X", "-2^31", "-2147483648"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.Chunk) + " of " + c.Value);
        EXPECT_EQ(c.Expected, Evaluate(c.Chunk, c.Value));
    }
}

}  // namespace
}  // namespace oxel::lua
