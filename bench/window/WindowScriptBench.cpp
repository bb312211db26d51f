// One frame of a window that moves 200 images in DoUpdate and draws them in DoDraw: through a
// Lua handler table against a compiled window doing the same, on the recording device (which
// draws nothing, so the figure is the cost of the frame's own work). The scripted side comes in
// two forms: methods looked up at every call, and methods looked up once. Prints the interleaved
// ratios, each side's microseconds per frame and its allocations per frame: the program's heap
// (operator new) and Lua's heap (the state's allocator) apart.
#include "bench/support/AllocationCounter.h"
#include "bench/support/Interleaved.h"
#include "bench/support/LuaBlockCounter.h"
#include "framework/core/Settings.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/Renderer.h"
#include "framework/graphics/Surface.h"
#include "framework/graphics/Texture.h"
#include "framework/gui/Window.h"
#include "framework/lua/Lua.h"
#include "framework/lua/RegisterFramework.h"
#include "tests/support/RecordingDX.h"
#include "tests/support/RendererApplication.h"

#include <boost/intrusive_ptr.hpp>
#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace oxel;
using bench::Single;

constexpr int ImageCount = 200;
constexpr int ImageSize = 32;
constexpr float ScreenWidth = 1024.0f;
constexpr int MeasuredFrames = 200;


// The place of image i at a frame: rows of 25 moving right by one unit a frame, wrapping.
float StartX(int _index)
{
    return float((_index % 25) * 40);
}

float StartY(int _index)
{
    return float((_index / 25) * 40);
}

float NextX(float _x)
{
    return _x + 1.0f >= ScreenWidth ? 0.0f : _x + 1.0f;
}

// The compiled side: the same images, moved and drawn by the window's own overrides.
class CMovingWindow : public gui::CWindow
{
public:
    explicit CMovingWindow(graphics::CAnimatedTexture* _texture)
    {
        m_Images.reserve(ImageCount);
        for (int i = 0; i < ImageCount; ++i)
        {
            m_Images.emplace_back(_texture);
            m_Images.back().SetRect(misc::Rect<float>(StartX(i), StartY(i), float(ImageSize), float(ImageSize)));
        }
    }

    void DoUpdate() override
    {
        for (graphics::CImage& image : m_Images)
        {
            misc::Rect<float> rect = image.GetRect();
            rect.X = NextX(rect.X);
            image.SetRect(rect);
        }
        CWindow::DoUpdate();
    }

    void DoDraw(graphics::CRenderer* _renderer) const override
    {
        for (const graphics::CImage& image : m_Images)
            image.Draw(_renderer);
        CWindow::DoDraw(_renderer);
    }

private:
    std::vector<graphics::CImage> m_Images;
};

// The scripted side's handler tables: positions as Lua numbers, one rectangle per image reused.
// "handlers" looks each method up on its image at every call, as scripts usually write it;
// "bound" keeps the methods it looked up once (a method comes bound to its object).
const char* const Handlers = R"(
local g = oxel.graphics
local function MakeHandlers(keep_methods)
    local images, rects, xs, draws, moves = {}, {}, {}, {}, {}
    for i = 1, 200 do
        local image = g.CImage(bench_texture)
        local rect = oxel.misc.FloatRect(((i - 1) % 25) * 40, math.floor((i - 1) / 25) * 40, 32, 32)
        image.SetRect(rect)
        images[i], rects[i], xs[i] = image, rect, rect.X
        draws[i], moves[i] = image.Draw, image.SetRect
    end
    local handlers = {}
    if keep_methods then
        function handlers.DoUpdate(window)
            for i = 1, 200 do
                local x = xs[i] + 1
                if x >= 1024 then x = 0 end
                xs[i] = x
                local rect = rects[i]
                rect.X = x
                moves[i](rect)
            end
        end
        function handlers.DoDraw(window, renderer)
            for i = 1, 200 do
                draws[i](renderer)
            end
        end
    else
        function handlers.DoUpdate(window)
            for i = 1, 200 do
                local x = xs[i] + 1
                if x >= 1024 then x = 0 end
                xs[i] = x
                local rect = rects[i]
                rect.X = x
                images[i].SetRect(rect)
            end
        end
        function handlers.DoDraw(window, renderer)
            for i = 1, 200 do
                images[i].Draw(renderer)
            end
        end
    end
    return handlers
end
handlers = MakeHandlers(false)
bound = MakeHandlers(true)
)";

class CStage
{
public:
    bool Open()
    {
        m_Device = new test::CRecordingDX();            // deleted with the renderer
        m_Device->Install();
        m_Application = std::make_unique<test::CRendererApplication>();
        m_Renderer = m_Application->GetRenderer();
        if (!m_Renderer->InitWindow(false, true, 1024, 768))
            return false;
        m_Renderer->SetSourceResolution(1024, 768);

        m_Surface = std::make_unique<graphics::CSurface>(ImageSize, ImageSize, graphics::PF_A8R8G8B8, 0);
        if (!m_Renderer->CreateSurface(m_Surface.get(), true))
            return false;
        m_Texture->m_Frames.resize(1);
        m_Texture->m_Frames[0].Texture = graphics::CTexture(m_Surface.get());
        m_Texture->m_FrameMap = {0};
        m_Texture->m_FrameWidth = ImageSize;
        m_Texture->m_FrameHeight = ImageSize;

        m_Lua = std::make_unique<lua::CLua>(L"window_bench", false);
        lua::RegisterFrameworkApi(*m_Lua);
        lua_State* state = m_Lua->GetLuaState();
        tether::impl::PushUnbound<graphics::CAnimatedTexture*>(*m_Lua, state, m_Texture.get());
        lua_setglobal(state, "bench_texture");
        if (!m_Lua->Run(std::string(Handlers)))
            return false;
        m_LuaBlocks.Install(state);

        m_Scripted = ScriptedWindow(L"handlers");
        m_Bound = ScriptedWindow(L"bound");
        m_Compiled.reset(new CMovingWindow(m_Texture.get()));
        m_Compiled->SetSize(1024.0f, 768.0f);
        return m_Scripted->GetLua() != nullptr && m_Bound->GetLua() != nullptr;
    }

    ~CStage()
    {
        m_Scripted.reset();
        m_Bound.reset();
        m_Compiled.reset();
        if (m_Lua)
            m_LuaBlocks.Uninstall(m_Lua->GetLuaState());
        m_Lua.reset();
        m_Surface.reset();
        m_Application.reset();
    }

    // One frame of a window: its update, then its drawing inside a scene. The device keeps no
    // records here: its own bookkeeping would be counted as the window's cost and allocations.
    void Frame(gui::CWindow& _window)
    {
        m_Device->Recording = false;
        _window.Update();
        m_Renderer->BeginScene();
        _window.Draw(m_Renderer);
        m_Renderer->EndScene();
    }

    gui::CWindow& Scripted() { return *m_Scripted; }
    gui::CWindow& Bound() { return *m_Bound; }
    gui::CWindow& Compiled() { return *m_Compiled; }
    const bench::CLuaBlockCounter& LuaBlocks() const { return m_LuaBlocks; }
    // Draw calls and vertices of one frame of the window (the device keeps them until cleared).
    size_t VerticesOfOneFrame(gui::CWindow& _window)
    {
        m_Device->Recording = true;
        _window.Update();
        m_Renderer->BeginScene();
        _window.Draw(m_Renderer);
        m_Renderer->EndScene();
        size_t vertices = 0;
        for (const auto& draw : m_Device->Draws)
            vertices += draw.Vertices.size();
        m_Device->ClearRecords();
        return vertices;
    }

private:
    // A window routed to the handler table of that name.
    boost::intrusive_ptr<gui::CWindow> ScriptedWindow(const wchar_t* _table)
    {
        core::CSettingsGroup templates(L"GUITemplates");
        core::CSettingsGroup element(L"window");
        element.AddValue(L"lua", L"window_bench");
        element.AddValue(L"lua_overload_table", _table);
        boost::intrusive_ptr<gui::CWindow> window(new gui::CWindow());
        window->Load(element, templates);
        window->SetSize(1024.0f, 768.0f);
        return window;
    }

    test::CRecordingDX* m_Device = nullptr;
    std::unique_ptr<test::CRendererApplication> m_Application;
    graphics::CRenderer* m_Renderer = nullptr;
    std::unique_ptr<graphics::CSurface> m_Surface;
    // Shared, as every texture an image holds.
    std::shared_ptr<graphics::CAnimatedTexture> m_Texture = std::make_shared<graphics::CAnimatedTexture>();
    std::unique_ptr<lua::CLua> m_Lua;
    bench::CLuaBlockCounter m_LuaBlocks;
    boost::intrusive_ptr<gui::CWindow> m_Scripted;
    boost::intrusive_ptr<gui::CWindow> m_Bound;
    boost::intrusive_ptr<CMovingWindow> m_Compiled;
};

}  // namespace

int main(int _argc, char** _argv)
{
    setenv("OXEL_NO_MESSAGE_BOX", "1", 0);
    CStage stage;
    if (!stage.Open())
    {
        std::printf("@figure\twindow: no stage\t-\t-\t-\n");
        return 1;
    }
    const size_t scripted_vertices = stage.VerticesOfOneFrame(stage.Scripted());
    const size_t bound_vertices = stage.VerticesOfOneFrame(stage.Bound());
    const size_t compiled_vertices = stage.VerticesOfOneFrame(stage.Compiled());
    std::printf("vertices per frame: scripted %zu, with kept methods %zu, compiled %zu\n", scripted_vertices,
                bound_vertices, compiled_vertices);
    if (scripted_vertices != compiled_vertices || bound_vertices != compiled_vertices || compiled_vertices == 0)
    {
        std::printf("@figure\twindow: the sides draw differently\t-\t-\t-\n");
        return 1;
    }

    const bench::Unit scripted = [&] { stage.Frame(stage.Scripted()); };
    const bench::Unit bound = [&] { stage.Frame(stage.Bound()); };
    const bench::Unit compiled = [&] { stage.Frame(stage.Compiled()); };
    // "--scripted N", "--bound N" or "--compiled N": only N frames of that side, for a profiler.
    const char* const side_names[] = {"--scripted", "--bound", "--compiled"};
    const bench::Unit* const profiled[] = {&scripted, &bound, &compiled};
    for (int side = 0; _argc == 3 && side < 3; ++side)
    {
        if (std::strcmp(_argv[1], side_names[side]) != 0)
            continue;
        for (int frame = std::atoi(_argv[2]); frame > 0; --frame)
            (*profiled[side])();
        return 0;
    }
    bench::PrintFigure(bench::CostRatio("window frame: Lua handler table / C++ window", "<=2", scripted, compiled));
    bench::PrintFigure(
        bench::CostRatio("window frame: Lua table, methods kept / C++ window", "<=2", bound, compiled));

    const bench::Unit* const sides[] = {&scripted, &bound, &compiled};
    const char* const names[] = {"Lua handler table", "Lua table, methods kept", "C++ window"};
    for (int side = 0; side < 3; ++side)
    {
        const std::string name = std::string("window frame: ") + names[side];
        const bench::Sample time = bench::TimeUnits(*sides[side], MeasuredFrames);
        bench::PrintFigure(Single(name + ", us", time.Wall * 1e6));
        bench::AllocationsPerCall(MeasuredFrames, *sides[side]);     // warm
        const uint64_t lua_before = stage.LuaBlocks().Made();
        const double allocations = bench::AllocationsPerCall(MeasuredFrames, *sides[side]);
        // Half of the calls above are the unmeasured warm-up.
        const double lua_blocks = double(stage.LuaBlocks().Made() - lua_before) / (2.0 * MeasuredFrames);
        bench::PrintFigure(Single(name + ", operator new per frame", allocations, "<=0"));
        bench::PrintFigure(Single(name + ", Lua blocks per frame", lua_blocks));
    }
    return 0;
}
