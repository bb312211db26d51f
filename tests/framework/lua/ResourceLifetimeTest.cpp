// Lifetimes of what the framework owns and scripts only reach: fonts and textures that widgets,
// images and the cursor draw with, Lua hosts that widgets and trees call, and the iterators
// over the framework's lists. Each row is a script, the value it leaves in "result" and the
// reports it must make (none but the listed ones); the sanitizer build checks that no row
// touches freed memory.
#include "framework/lua/RegisterFramework.h"

#include "framework/core/ResourceManager.h"
#include "framework/gui/Cursor.h"
#include "framework/lua/Lua.h"
#include "tests/framework/lua/LifetimeRows.h"
#include "tests/support/WidgetFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace oxel::lua {
namespace {

class COwnedLua : public test::CTextReportingLua
{
public:
    COwnedLua() : CTextReportingLua(L"ui") {}
};

const char* const Resources = R"(<Resources>
  <image id="glyphs" file="glyphs.png"/>
  <image id="glyph_strip" file="glyphs.png" cols="2"/>
  <image id="gui_cursors_pointer" file="glyphs.png"/>
  <image id="gui_cursors_acc_pointer_acc" file="glyphs.png"/>
  <font id="main" file="font.xml" image="glyphs"/>
</Resources>)";

const char* const Prelude = R"(
rm = oxel.core.g_Application.GetResourceManager()
gui = oxel.gui
anim = oxel.misc.anim
icon = oxel.graphics.CImage('')
kept = {}
function collect() collectgarbage() collectgarbage() end
)";

const test::LifetimeRow OwnedCases[] = {
    // Fonts, textures and surfaces: a removal takes the name at once, the object goes with its
    // last user.
    {"a label lays text out with its font after the font was removed",
     "local l = gui.CLabelWidget(rm.GetFont('main'), 'ab', 'l', 0, 0) rm.RemoveFont('main') collect()"
     " l.ResizeToFitText(true) result = tostring(rm.GetFont('main')) .. ' ' .. l.GetSize().X",
     "nil 15"},
    {"a script's record of a removed font that nothing uses reads nil",
     "local f = rm.GetFont('main') rm.RemoveFont('main') collect() result = tostring(f.GetStringWidth('ab'))",
     "nil", "oxel.graphics.CFont used after it was destroyed"},
    {"a script's record of a removed font that a label uses still reads it",
     "local f = rm.GetFont('main') kept.l = gui.CLabelWidget(f, 'ab', 'l', 0, 0) rm.RemoveFont('main') collect()"
     " result = f.GetStringWidth('ab')",
     "15"},
    {"a font keeps its texture after the texture was removed",
     "local l = gui.CLabelWidget(rm.GetFont('main'), 'ab', 'l', 0, 0) rm.RemoveFont('main')"
     " rm.RemoveTexture('glyphs') collect() l.ResizeToFitText(true)"
     " result = tostring(rm.GetTexture('glyphs')) .. ' ' .. l.GetSize().X",
     "nil 15"},
    {"an image widget keeps its texture after RemoveTexture",
     "local w = gui.CImageWidget('glyphs', 'w', 0, 0) rm.RemoveTexture(rm.GetTexture('glyphs')) collect()"
     " result = tostring(rm.GetTexture('glyphs')) .. ' ' .. w.GetImage().GetTextureSize().X",
     "nil 64"},
    {"an image keeps its surfaces after the surface and the texture were removed and unused ones collected",
     "local i = oxel.graphics.CImage('glyphs') rm.RemoveSurface(rm.GetSurface(surface_path))"
     " rm.RemoveTexture('glyphs') collect() CollectSurfaces() i.Draw(oxel.core.g_Application.GetRenderer())"
     " result = i.GetTextureSize().X .. ' ' .. tostring(rm.GetSurface(surface_path))",
     "64 nil"},
    {"the cursor keeps its pictures after RemoveTexture",
     "local c = gui.g_Cursor.Instance() c.EnableCustomCursors(true) c.SetCustomCursor(rm.GetTexture('glyphs'))"
     " rm.RemoveTexture('glyphs') rm.RemoveTexture('gui_cursors_acc_pointer_acc') collect()"
     " c.SetCursor(gui.CCursor.CursorPointer) UpdateCursor() c.EnableCustomCursors(false) UpdateCursor()"
     " result = tostring(rm.GetTexture('gui_cursors_acc_pointer_acc'))",
     "nil"},

    // Textures a script made are shared: each holder keeps its own share beside the record's. A
    // row makes the texture in a function of its own when its record must go: a register of the
    // row's own chunk would keep the record through the collection.
    {"an image keeps a texture the script made after the texture's record went",
     "local i = oxel.graphics.CImage(oxel.graphics.CAnimatedTexture()) collect()"
     " result = i.GetTextureSize().X .. ' ' .. i.GetTexture().GetWidth()",
     "0 0"},
    {"an image given a script's texture by SetTexture keeps it",
     "local i = oxel.graphics.CImage('') i.SetTexture(oxel.graphics.CAnimatedTexture(), false) collect()"
     " result = i.GetTexture().GetHeight()",
     "0"},
    {"a text object keeps a back image the script made",
     "local t = anim.CTextObject() t.SetBackImage(oxel.graphics.CAnimatedTexture()) collect()"
     " t.Draw(oxel.core.g_Application.GetRenderer()) result = t.GetBackImage().GetWidth()",
     "0"},
    {"the cursor keeps a custom picture the script made",
     "local c = gui.g_Cursor.Instance() c.EnableCustomCursors(true) local gone = setmetatable({}, {__mode = 'v'})"
     " local function give() local t = oxel.graphics.CAnimatedTexture() gone.t = t c.SetCustomCursor(t) end give()"
     " collect() local width = UpdateDrawnCursor() c.EnableCustomCursors(false) UpdateCursor()"
     " result = width .. ' ' .. tostring(gone.t)",
     "0 nil"},
    {"a frame kept across a copy into its texture that replaced the frames reads nil",
     "local t = HeldTexture() local frame = t.GetTexture(0) local before = frame.GetRect().Width"
     " CopyIntoHeldTexture('glyph_strip') collect()"
     " result = before .. ' ' .. tostring(frame.GetRect()) .. ' ' .. t.EnumFrames()",
     "64 nil 2", "oxel.graphics.CTexture used after it was destroyed"},
    {"a surface the script copied reads nil once the manager collected it unused",
     "local copy = rm.CreateSurfaceCopy(rm.GetSurface(surface_path)) local before = copy.GetWidth() CollectSurfaces()"
     " result = before .. ' ' .. tostring(copy.GetWidth())",
     "64 nil", "oxel.graphics.CSurface used after it was destroyed"},
    {"a script's texture record still reads the texture once an image took it",
     "local t = oxel.graphics.CAnimatedTexture() kept.i = oxel.graphics.CImage(t) collect() result = t.GetWidth()",
     "0"},

    // Lua hosts: a holder is told when its host goes; a host gives up only its own id.
    {"a Lua widget whose script-made host was collected calls no hook",
     "local h = oxel.lua.CLua('side', false) h.Run(std.string('T = {} function T.DoUpdate(w) return true end'))"
     " local w = gui.CLuaWidget('w', 0, 0) w.SetOverloadTable('T') w.SetLua('side') h = nil collect()"
     " w.Update() result = w.GetId().c_str()",
     "w"},
    {"a tree whose handler's host was collected handles its events without it",
     "local h = oxel.lua.CLua('side', false) h.Run(std.string('function Keep() return true end'))"
     " local t = gui.CTreeWidget() t.SetEventHandler(h, 'Keep') h = nil collect()"
     " local n = t.AddNode(icon, 'n', 0, 0) result = tostring(n.GetText())",
     "n"},
    {"a second host with an id in use is refused and the first keeps the id",
     "local h = oxel.lua.CLua('ui', false) h = nil collect() local again = oxel.lua.CLua.GetLua('ui')"
     " result = tostring(again ~= nil and again.GetId().c_str() == 'ui')",
     "true", "Lua host \"ui\" already exists; the new one is not registered"},
    {"a record of a host that was collected reads nil",
     "local h = oxel.lua.CLua('side', false) local g = oxel.lua.CLua.GetLua('side') h = nil collect()"
     " result = tostring(g.Run(std.string('x = 1'))) .. ' ' .. tostring(oxel.lua.CLua.GetLua('side'))",
     "nil nil", "oxel.lua.CLua used after it was destroyed"},

    // The binding finds its host in its own registry: a script that clears or replaces the
    // global changes nothing for the records.
    {"a list's element kept past its list, the host's global cleared, reads nil",
     "local host = ___TETHER_HOST_PTR ___TETHER_HOST_PTR = nil local l = oxel.graphics.CRenderer.ResolutionsT()"
     " local m = oxel.graphics.CRenderer.Resolution() m.Width = 640 l.push_back(m) local e = l.front()"
     " local before = e.Width l = nil collect() result = before .. ' ' .. tostring(e.Width) ___TETHER_HOST_PTR = host",
     "640 nil", "oxel.graphics.CRenderer.Resolution used after it was destroyed"},
    {"a list's element kept past its list, the host's global replaced, reads nil",
     "local host = ___TETHER_HOST_PTR ___TETHER_HOST_PTR = 7 local l = oxel.graphics.CRenderer.ResolutionsT()"
     " local m = oxel.graphics.CRenderer.Resolution() m.Width = 640 l.push_back(m) local e = l.front()"
     " local before = e.Width l = nil collect() result = before .. ' ' .. tostring(e.Width) ___TETHER_HOST_PTR = host",
     "640 nil", "oxel.graphics.CRenderer.Resolution used after it was destroyed"},

    // Iterators over the framework's lists: stale once their element left or their list went,
    // reported at the first use; at their end from then on.
    {"a widget iterator after RemoveAllWidgets",
     "local p = gui.CWidget('p', 0, 0) p.AddWidget(gui.CWidget('c', 0, 0)) local it = p.GetWidgets()"
     " p.RemoveAllWidgets() collect() local ended = it.IsEnd() local got = it.Get()"
     " result = tostring(ended) .. ' ' .. tostring(got)",
     "true nil", "IteratorT: error - the iterator's element left its list or the list was destroyed.\n"
                 "IteratorT: error - 'Get' at the end of the list."},
    {"a widget iterator after its widget was collected",
     "local p = gui.CWidget('p', 0, 0) p.AddWidget(gui.CWidget('c', 0, 0)) local it = p.GetWidgets()"
     " p = nil collect() it.Next() local got = it.Get() result = tostring(got)",
     "nil", "IteratorT: error - the iterator's element left its list or the list was destroyed.\n"
            "IteratorT: error - 'Get' at the end of the list."},
    {"a key state iterator after ClearKeyStates",
     "local o = anim.CTextObject() o.InsertKeyState(0, false, anim.CClipObjectState(), false)"
     " local it = o.GetKeyStates() o.ClearKeyStates() local got = it.Get() result = tostring(got)",
     "nil", "IteratorT: error - the iterator's element left its list or the list was destroyed."},
    {"a path's point and segment iterators after DeletePoint",
     "local path = anim.CPath() local v = oxel.misc.FloatVector path.AddAbsPoint(v(0, 0), v(0, 0), v(0, 0))"
     " local last = path.AddAbsPoint(v(9, 0), v(9, 0), v(9, 0)) local points = path.GetPoints()"
     " local segments = path.GetSegments() points.Next() path.DeletePoint(last) local got = points.Get()"
     " result = tostring(got) .. ' ' .. tostring(segments.IsEnd())",
     "nil true", "IteratorT: error - the iterator's element left its list or the list was destroyed.\n"
                 "IteratorT: error - the iterator's element left its list or the list was destroyed."},
};

test::CResourceApplication* g_Application = nullptr;   // the fixture's
test::CRecordingDX* g_Device = nullptr;                 // the fixture's

void CollectSurfaces()
{
    g_Application->GetResourceManager()->CollectUnusedResources();
}

// A texture that compiled code holds and hands to scripts for writing: a copy of "glyphs", whose
// frames a copy of another texture replaces.
std::shared_ptr<graphics::CAnimatedTexture> g_HeldTexture;

void CopyIntoHeldTexture(const std::string& _id)
{
    core::CResourceManager* manager = g_Application->GetResourceManager();
    manager->CreateTextureCopy(g_HeldTexture.get(), manager->GetTexture(std::wstring(_id.begin(), _id.end())));
}

graphics::CAnimatedTexture* HeldTexture()
{
    g_HeldTexture = std::make_shared<graphics::CAnimatedTexture>();
    CopyIntoHeldTexture("glyphs");
    return g_HeldTexture.get();
}
// The cursor shows its pictures once loading has finished.
void UpdateCursor()
{
    const uint32_t state = g_Application->GetLoadingState();
    g_Application->SetLoadingState(core::CApplication::LoadingFinished);
    gui::CCursor::Instance().Update();
    g_Application->SetLoadingState(state);
}
// On a device other than Direct3D 9 the cursor draws its picture itself, so Update takes the
// custom picture into the image it draws: the width of that image's texture, -1 without one.
int UpdateDrawnCursor()
{
    const int version = g_Device->Version;
    g_Device->Version = 7;
    UpdateCursor();
    g_Device->Version = version;
    const graphics::CImage* image = gui::CCursor::Instance().GetImage();
    return image != nullptr && image->GetTexture() != nullptr ? static_cast<int>(image->GetTexture()->GetWidth()) : -1;
}

class ResourceLifetime : public test::CWidgetFixture
{
protected:
    void SetUp() override
    {
        CWidgetFixture::SetUp();
        if (HasFatalFailure())
            return;
        WriteTwoGlyphFont();
        g_Application = Application.get();
        g_Device = Device;
        MakeManager();
        m_Resources = &LoadSettings(Resources);
        RestoreResources();
        Lua = std::make_unique<COwnedLua>();
        RegisterFrameworkApi(*Lua);
        Lua->Insert(tether::Declare("")
                        ->AddFunction(tether::Function("CollectSurfaces", &CollectSurfaces))
                        ->AddFunction(tether::Function("HeldTexture", &HeldTexture))
                        ->AddFunction(tether::Function("CopyIntoHeldTexture", &CopyIntoHeldTexture))
                        ->AddFunction(tether::Function("UpdateCursor", &UpdateCursor))
                        ->AddFunction(tether::Function("UpdateDrawnCursor", &UpdateDrawnCursor)));
        const std::wstring path = Full(L"glyphs.png");
        ASSERT_TRUE(Lua->Run("surface_path = [[" + std::string(path.begin(), path.end()) + "]]"));
    }

    void TearDown() override
    {
        Lua.reset();
        g_HeldTexture.reset();
        g_Application = nullptr;
        g_Device = nullptr;
        CWidgetFixture::TearDown();
    }

    // Each row starts with the texture and the font under their names, and the cursor without
    // a custom picture.
    void RestoreResources()
    {
        gui::CCursor& cursor = gui::CCursor::Instance();
        const int kind = cursor.GetCursor();
        cursor.SetCustomCursor(nullptr);
        cursor.SetCursor(kind);
        Manager->LoadResources(*m_Resources);
    }

    std::unique_ptr<COwnedLua> Lua;

private:
    const core::CSettingsGroup* m_Resources = nullptr;
};

TEST_F(ResourceLifetime, WhatTheFrameworkOwnsOutlivesItsUsersOrReadsNil)
{
    test::ExpectLifetimeRows(*Lua, OwnedCases, Prelude, [this] { RestoreResources(); });
}

}  // namespace
}  // namespace oxel::lua
