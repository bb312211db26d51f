// The script API of fonts, labels, tooltips and framework windows.
#include "framework/lua/RegisterFramework.h"

#include "binding/CallLuaFunction.h"
#include "framework/graphics/TextRender.h"
#include "framework/gui/LabelWidget.h"
#include "framework/gui/Window.h"
#include "framework/lua/Lua.h"
#include "tests/support/TestFont.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace oxel::lua {
namespace {

// Checks objects made in C++ from both sides: a Lua function named "probe" gets a pointer to the
// object, works on it and returns a text, and the test then reads the same object through its C++
// methods. This shows that a script's setter changed the compiled object itself.
class RegisterFrameworkText : public testing::Test
{
protected:
    RegisterFrameworkText() : m_Lua(L"", false)
    {
        setenv("OXEL_NO_MESSAGE_BOX", "1", 1);
        RegisterFrameworkApi(m_Lua);
    }

    // Runs the chunk, which defines "probe", and gives what "probe" returns for the object.
    template <class T>
    std::string Probe(const std::string& _chunk, T* _object)
    {
        // Running the chunk only defines "probe"; a failure is recorded here, but the call below
        // is still made.
        EXPECT_TRUE(m_Lua.Run(_chunk));
        return tether::CallLuaFunction<std::string>(m_Lua, "probe", 1, _object);
    }

    CLua m_Lua;
};

TEST_F(RegisterFrameworkText, FontsShowTheirMetricsAndMeasure)
{
    graphics::CFont font = test::MakeTestFont();
    EXPECT_EQ("20 5 10 20", Probe(R"(
        function probe(font)
            return font.PixHeight .. " " .. font.SpaceWidth .. " " .. font.LineSpacing .. " " ..
                   font.GetStringWidth("ab")
        end)", &font));
}

TEST_F(RegisterFrameworkText, LabelsTakeTextAndJustificationsFromScripts)
{
    // The smart pointer keeps the label alive after the script call, for the checks that follow.
    boost::intrusive_ptr<gui::CLabelWidget> label(new gui::CLabelWidget());
    EXPECT_EQ("hello", Probe(R"(
        function probe(label)
            label.SetText("hello")
            label.SetJustifications(oxel.gui.JustifyRight, oxel.gui.JustifyBottom)
            label.SetFontScale(0)
            return tostring(label.GetText())
        end)", label.get()));
    // The two separate script arguments come back as one value with both flags set.
    EXPECT_EQ(graphics::TextRight | graphics::TextBottom, label->GetJustification());
    // The script set a scale of 0, yet 0.1 is read back: the setter does not take zero as given.
    EXPECT_FLOAT_EQ(0.1f, label->GetFontScale());
}

TEST_F(RegisterFrameworkText, WindowsLetScriptsSwitchDraggingAndHideTheTooltip)
{
    boost::intrusive_ptr<gui::CWindow> window(new gui::CWindow());
    EXPECT_EQ("false", Probe(R"(
        function probe(window)
            window.SetCanDrag(false)
            window.HideToolTip()
            return tostring(window.IsCanDrag())
        end)", window.get()));
    EXPECT_FALSE(window->IsCanDrag());
    // A nil class makes the Lua assert raise an error, so Run returns false.
    EXPECT_TRUE(m_Lua.Run("assert(oxel.gui.CToolTipHelperWidget ~= nil and oxel.gui.CWindow ~= nil)"));
}

}  // namespace
}  // namespace oxel::lua
