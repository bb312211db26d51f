// The branding.
#include "game/shell/Branch.h"

#include "framework/core/Application.h"
#include "framework/core/LogClient.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/Settings.h"
#include "framework/core/TimeManager.h"
#include "framework/graphics/AnimatedTexture.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/Renderer.h"
#include "framework/gui/ButtonWidget.h"
#include "framework/gui/ImageWidget.h"
#include "framework/gui/LabelWidget.h"
#include "framework/misc/SystemUtilities.h"
#include "platform/win32/Shell.h"
#include "platform/win32/Window.h"

#include <algorithm>
#include <cmath>

namespace brim {

namespace {

// Counted in wchar_t units: an address of 2048 passes the length test in IsOpenableUrl, one of
// 2049 is refused.
constexpr size_t MaxUrlLength = 2048;
constexpr int32_t Opaque = 255;

// Milliseconds, the unit a splash's times are compared in. The start stamp and the later reading
// both come from here, so only their difference matters.
float ProcessTime()
{
    return static_cast<float>(oxel::core::CTimeSource::GetTimeMs());
}

}  // namespace

// The splash queue must be filled and the splash widget must exist before ShowNextSplash runs,
// which is why that call comes last.
CBranch::CBranch(const std::wstring& _folder, const std::wstring& _file, const std::wstring& _group)
    : CWidget(L"branch", 0, 0)
{
    // Joined rather than made current: the current folder is the whole process's, loading thread
    // included.
    oxel::core::CSettings file;
    file.LoadXml(oxel::misc::AppendPath(_folder, _file));
    // Resources load ahead of the branch element: logos are built from image names, and
    // LoadLogosGroup measures them as soon as they are built.
    const oxel::core::CSettingsGroup* resources = file.GetChildRef(L"Resources", true);
    if (resources && oxel::core::g_Application && oxel::core::g_Application->GetResourceManager())
        oxel::core::g_Application->GetResourceManager()->LoadResources(*resources);
    if (const oxel::core::CSettingsGroup* branch = file.GetChildByAttributeRef(L"Branch", L"id", _group, true))
    {
        for (const auto& child : branch->GetChildren())
        {
            const std::wstring& name = child->GetName();
            // Logos of a group become children at once, whereas a lone logo waits in m_Logos until
            // DoUpdate has run out of splashes. Elements with other names are ignored.
            if (name == L"LogosGroup")
                LoadLogosGroup(*child);
            else if (name == L"Logo")
                m_Logos.push_back(CreateLogo(*child));
            else if (name == L"Splash")
                LoadSplash(*child);
        }
    }
    m_SplashWidget.reset(new oxel::gui::CImageWidget(oxel::graphics::CImage(), L"", 0, 0));
    AddWidget(m_SplashWidget);
    ShowNextSplash();
}

CBranch::~CBranch() = default;

// Builds the widget without adding it; the caller decides when it joins. A logo without an address
// is a plain image, one with an address a button whose link OnChildAction finds by the widget's
// pointer.
boost::intrusive_ptr<oxel::gui::CWidget> CBranch::CreateLogo(const oxel::core::CSettingsGroup& _element)
{
    LogoInfo info;
    _element.ReadValue(L"image", info.Image);
    _element.ReadValue(L"x", info.X);
    _element.ReadValue(L"y", info.Y);
    _element.ReadValue(L"layer", info.Layer);
    _element.ReadValue(L"url", info.Url);
    boost::intrusive_ptr<oxel::gui::CWidget> logo;
    if (info.Url.empty())
    {
        logo.reset(new oxel::gui::CImageWidget(info.Image, L"", 0, 0));
    }
    else
    {
        logo.reset(new oxel::gui::CButtonWidget(oxel::graphics::CImage(info.Image), nullptr, L"", 0, 0));
        // The key is a bare pointer and does not keep the button alive; it serves only for
        // comparison.
        m_Links[logo.get()] = info.Url;
    }
    logo->SetLayer(static_cast<unsigned int>(info.Layer));
    // Final for a lone logo. LoadLogosGroup sets the offset again for a logo in a row, so there
    // only the layer read here lasts.
    logo->SetOffset(static_cast<float>(info.X), static_cast<float>(info.Y));
    return logo;
}

// Lays logos out in a row from x. With x 100, dx 10 and widths 50, 60 and 70, a rightward row
// starts its logos at 100, 160 and 220; a leftward one at 100, 30 and -40.
void CBranch::LoadLogosGroup(const oxel::core::CSettingsGroup& _element)
{
    LogosGroupInfo info;
    _element.ReadValue(L"x", info.X);
    _element.ReadValue(L"y", info.Y);
    _element.ReadValue(L"dx", info.Dx);
    const std::wstring& align = _element.GetValue(L"align");
    // Any other or absent value means top here, and right for the direction below.
    info.Align = align == L"center" ? AlignCenter : align == L"bottom" ? AlignBottom : AlignTop;
    info.Direction = _element.GetValue(L"direction") == L"left" ? DirectionLeft : DirectionRight;
    // Positions in floating point: a row's offsets and widths may add up past any integer.
    double run = 0.0;
    float row_height = -1.0f;
    bool first = true;
    for (const oxel::core::CSettingsGroup* element = _element.GetChildRef(L"Logo", true); element;
         element = element->GetNextSiblingRef())
    {
        // The sibling walk passes through elements of every name, so those that are not logos are
        // skipped here.
        if (element->GetName() != L"Logo")
            continue;
        boost::intrusive_ptr<oxel::gui::CWidget> logo = CreateLogo(*element);
        const double width = std::trunc(logo->GetSize().X);
        const float height = logo->GetSize().Y;
        if (first)
        {
            // The first logo sets the row's height and is not aligned.
            first = false;
            row_height = std::trunc(height);
            logo->SetOffset(static_cast<float>(info.X), static_cast<float>(info.Y));
            // In a leftward row the first logo lies wholly right of x, so its width takes no room
            // from the others.
            if (info.Direction == DirectionRight)
                run += width;
        }
        else
        {
            // The distance applies once, between the first logo and the rest.
            const float y = logo->GetOffset().Y;
            if (info.Direction == DirectionRight)
            {
                logo->SetOffset(static_cast<float>(info.X + run + info.Dx), y);
                run += width;
            }
            else
            {
                // The offset is a logo's left edge, so going left its own width has to be counted
                // before it is placed; going right it is counted after.
                run += width;
                logo->SetOffset(static_cast<float>(info.X - run - info.Dx), y);
            }
            const float top = static_cast<float>(info.Y);
            const float rows = row_height;
            // With y 20 and a row height of 40, a logo 30 high gets y 25 when centred and 30 at
            // the bottom. One taller than the row starts above y in both cases.
            const float aligned = info.Align == AlignCenter   ? top + (rows - height) / 2.0f
                                  : info.Align == AlignBottom ? top + rows - height
                                                              : top;
            logo->SetOffset(logo->GetOffset().X, aligned);
        }
        AddWidget(logo);
    }
}

void CBranch::LoadSplash(const oxel::core::CSettingsGroup& _element)
{
    SplashInfo info;
    _element.ReadValue(L"image", info.Image);
    _element.ReadValue(L"time", info.Time);
    _element.ReadValue(L"show_time", info.ShowTime);
    m_Splashes.push_back(info);
}

// Afterwards either the front splash has a texture and a fresh start time, or the queue is empty,
// which DoUpdate takes as the end. Splashes whose image has no texture are dropped on the way.
void CBranch::ShowNextSplash()
{
    while (!m_Splashes.empty())
    {
        m_SplashWidget->SetImage(oxel::graphics::CImage(m_Splashes.front().Image));
        // Starts with alpha 0; DoUpdate raises it from the next update on.
        m_SplashWidget->SetColor(oxel::graphics::Color(0, 255, 255, 255));
        const oxel::graphics::CAnimatedTexture* texture = m_SplashWidget->GetImage().GetTexture();
        if (!texture)
        {
            m_Splashes.pop_front();
            continue;
        }
        const float width = static_cast<float>(texture->GetWidth());
        const float height = static_cast<float>(texture->GetHeight());
        m_SplashWidget->SetSize(width, height);
        // Stands in for the source resolution when there is no application or renderer. A texture
        // 400 wide is then placed at (1024 - 400) / 2 = 312.
        oxel::misc::Vector<int> screen(1024, 768);
        if (const oxel::core::CApplication* app = oxel::core::g_Application)
            if (const oxel::graphics::CRenderer* renderer = app->GetRenderer())
                screen = renderer->GetSourceResolution();
        m_SplashWidget->SetOffset((static_cast<float>(screen.X) - width) / 2.0f,
                                  (static_cast<float>(screen.Y) - height) / 2.0f);
        // Stamped last, so the time spent setting up the image is not taken from the splash's own.
        m_SplashStart = ProcessTime();
        return;
    }
}

// Advances the front splash by one update. m_Held is cleared first, so each early return leaves it
// false; it is true only while a splash stands at full strength.
void CBranch::DoUpdate()
{
    CWidget::DoUpdate();
    m_Held = false;
    if (m_Finished)
        return;
    if (m_Splashes.empty())
    {
        // Reached one update after the last splash was removed, or on the first update if there
        // was none. m_Finished then keeps the logos from being added again.
        for (const auto& logo : m_Logos)
            AddWidget(logo);
        m_SplashWidget->SetColor(oxel::graphics::Color(0u));
        m_Finished = true;
        return;
    }
    const SplashInfo& splash = m_Splashes.front();
    const float elapsed = ProcessTime() - m_SplashStart;
    const float time = static_cast<float>(splash.Time);
    const float fade = static_cast<float>(splash.ShowTime);
    // A splash with a time of 0 ends at its first update, still at alpha 0.
    if (!(elapsed < time))
    {
        m_Splashes.pop_front();
        ShowNextSplash();
        return;
    }
    // Without a fade time the splash shows at full strength for its whole time.
    float alpha = static_cast<float>(Opaque);
    if (fade > 0.0f)
    {
        // With a time of 3000 and a fade of 500, alpha is 127 at 250 ms, 255 from 500 to 2500 ms,
        // and 127 again at 2750 ms.
        if (elapsed < fade)
            alpha = elapsed * Opaque / fade;
        else if (elapsed > time - fade)
            alpha = Opaque - (elapsed - (time - fade)) * Opaque / fade;
    }
    // Truncated, so 255 is reached only at true full strength, which m_Held relies on; the clamp
    // keeps the value within a colour channel's range.
    const int32_t whole = static_cast<int32_t>(std::clamp(std::trunc(alpha), 0.0f, static_cast<float>(Opaque)));
    m_SplashWidget->SetColor(oxel::graphics::Color(whole, 255, 255, 255));
    m_Held = whole == Opaque;
}

void CBranch::DoDraw(oxel::graphics::CRenderer* _renderer) const
{
    // Full strength even inside the loading window, which stays transparent meanwhile.
    if (!m_Finished && _renderer)
        _renderer->SetColor(oxel::graphics::Color(0xFFFFFFFFu));
    CWidget::DoDraw(_renderer);
}

void CBranch::SetParent(oxel::gui::CBaseWidget* _parent)
{
    CWidget::SetParent(_parent);
    // Without a parent there is nothing to fit to, and the last offset and size stay.
    if (!_parent)
        return;
    SetOffset(0.0f, 0.0f);
    SetSize(_parent->GetSize().X, _parent->GetSize().Y);
    // The loading window takes its size when it loads, after the branding has joined it: the
    // branding follows, or its linked logos would lie outside it and never be pressed.
    SetAnchors(AnchorLeft | AnchorRight | AnchorTop | AnchorBottom);
}

bool CBranch::IsOpenableUrl(const std::wstring& _url)
{
    if (_url.size() > MaxUrlLength)
        return false;
    const std::wstring http = L"http://";
    const std::wstring https = L"https://";
    const size_t scheme = _url.compare(0, http.size(), http) == 0     ? http.size()
                          : _url.compare(0, https.size(), https) == 0 ? https.size()
                                                                      : 0;
    if (scheme == 0 || _url.size() == scheme)
        return false;
    // Refuses control characters, spaces, the no-break space and the Unicode line and paragraph
    // separators anywhere in the address; other non-ASCII characters pass.
    return std::none_of(_url.begin(), _url.end(), [](wchar_t _char) {
        return _char <= L' ' || _char == 0x7F || (_char >= 0x80 && _char <= 0x9F) || _char == 0x2028 ||
               _char == 0x2029 || _char == 0xA0;
    });
}

void CBranch::OnChildAction(const std::wstring& _action, oxel::gui::CWidget* _child)
{
    if (_action != L"pressed")
        return;
    const auto link = m_Links.find(_child);
    if (link == m_Links.end())
        return;
    // Tested at the press and not at loading, so a logo with a refused link still shows as a
    // button, and pressing it only writes to the log.
    if (!IsOpenableUrl(link->second))
    {
        oxel::core::GetLog().LogString(oxel::core::CLogClient::Error,
                                       L"Branding: a logo's link is not an http or https address; not opened");
        return;
    }
    // The "open" verb takes files and programs as well as web addresses, so the scheme test has to
    // come before this call.
    ShellExecuteW(nullptr, L"open", link->second.c_str(), L"", L"", SW_SHOW);
}

}  // namespace brim
