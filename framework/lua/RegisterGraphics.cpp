// The graphics unit of the framework's script API.
#include "framework/lua/RegisterGraphics.h"

#include "binding/Tether.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Renderer.h"

namespace oxel::graphics {

namespace {

using tether::impl::CustomClass;

tether::impl::Declarator* DeclareGraphics()
{
    auto* renderer = new CustomClass<CRenderer>("CRenderer");
    renderer->Constant("BlendNormal", static_cast<int>(BlendNormal))
        ->Constant("BlendAdditive", static_cast<int>(BlendAdditive))
        ->Method("SetSourceResolution", &CRenderer::SetSourceResolution)
        ->Method("GetSourceResolution", &CRenderer::GetSourceResolution)
        ->Method("GetWidth", &CRenderer::GetWidth)
        ->Method("GetHeight", &CRenderer::GetHeight)
        ->Method("IsFullscreen", &CRenderer::IsFullscreen);
    auto* font = new CustomClass<CFont>("CFont");
    font->Property("PixHeight", &CFont::PixHeight)
        ->Property("SpaceWidth", &CFont::SpaceWidth)
        ->Property("LineSpacing", &CFont::LineSpacing)
        ->Method("GetStringWidth", &CFont::GetStringWidth);
    return tether::Declare("graphics")->AddClass(renderer)->AddClass(font);
}

}  // namespace

void RegisterLuaApi(tether::CHost& _host)
{
    _host.Insert(tether::Declare("oxel")->Merge(DeclareGraphics()));
}

}  // namespace oxel::graphics
