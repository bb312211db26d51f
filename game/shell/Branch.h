// The branding shown before the game loads: splash images that fade in and out one after the
// other, then rows of logos, some of which open a link; all named by "branch\branch.xml".
#pragma once

#include "framework/gui/Widget.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <list>
#include <map>
#include <string>

namespace oxel::core {
class CSettingsGroup;
}
namespace oxel::gui {
class CImageWidget;
}

namespace brim {

// Main thread only.
class CBranch : public oxel::gui::CWidget
{
public:
    struct SplashInfo
    {
        std::wstring Image;                     // image id
        int32_t Time = 1000;                    // ms the splash lasts
        int32_t ShowTime = 200;                 // ms of each fade
    };

    struct LogoInfo
    {
        std::wstring Image;
        int32_t X = -1;
        int32_t Y = -1;
        int32_t Layer = 0;
        std::wstring Url;                       // empty: the logo is no button
    };

    enum Aligns : int32_t
    {
        AlignTop = 0,
        AlignCenter = 1,
        AlignBottom = 2,
    };

    enum Directions : int32_t
    {
        DirectionRight = 0,
        DirectionLeft = 1,
    };

    struct LogosGroupInfo
    {
        int32_t X = -1;
        int32_t Y = -1;
        Aligns Align = AlignTop;
        int32_t Dx = -1;
        Directions Direction = DirectionRight;
    };

    // Reads the file (the folder joined with the file name, without changing the current folder),
    // adds the image descriptions of its first "Resources" and builds the branch group's splashes
    // and logos. An unreadable file gives no splash and no logo: finished at the first update.
    CBranch(const std::wstring& _folder, const std::wstring& _file, const std::wstring& _group);
    ~CBranch() override;

    bool IsFinished() const { return m_Finished; }
    // The current splash shows at full strength, between its fades: a late frame now shows
    // nothing of it.
    bool IsHeld() const { return m_Held; }

    void OnChildAction(const std::wstring& _action, oxel::gui::CWidget* _child) override;
    void DoDraw(oxel::graphics::CRenderer* _renderer) const override;
    void DoUpdate() override;
    // Covers the parent.
    void SetParent(oxel::gui::CBaseWidget* _parent) override;

    // Whether a logo's link may be opened: http or https, no blank or control character, at most
    // 2048 characters. Anything else could make the desktop run or open local things.
    static bool IsOpenableUrl(const std::wstring& _url);

private:
    boost::intrusive_ptr<oxel::gui::CWidget> CreateLogo(const oxel::core::CSettingsGroup& _element);
    void LoadLogosGroup(const oxel::core::CSettingsGroup& _element);
    void LoadSplash(const oxel::core::CSettingsGroup& _element);
    void ShowNextSplash();

    std::map<oxel::gui::CWidget*, std::wstring> m_Links;                // logo buttons, held as children
    std::list<boost::intrusive_ptr<oxel::gui::CWidget>> m_Logos;         // added when the splashes end
    std::list<SplashInfo> m_Splashes;                                    // the front one shows
    boost::intrusive_ptr<oxel::gui::CImageWidget> m_SplashWidget;
    float m_SplashStart = 0.0f;                                          // process clock, ms
    bool m_Finished = false;
    bool m_Held = false;
};

}  // namespace brim
