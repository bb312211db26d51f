// The loading window.
#include "game/shell/LoadWindow.h"

#include "framework/core/Application.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/Settings.h"
#include "framework/gui/ClipWidget.h"
#include "framework/gui/WidgetLoad.h"
#include "framework/misc/MathUtils.h"
#include "game/effects/ColorToOffsetShader.h"
#include "game/effects/EffectsSettings.h"
#include "game/levels/GameStruct.h"
#include "game/misc/ClipTimes.h"
#include "game/shell/App.h"
#include "game/shell/Branch.h"
#include "game/shell/GameBackground.h"
#include "game/shell/SystemMenu.h"
#include "game/shell/TrackManager.h"
#include "platform/win32/Automation.h"
#include "scene/Quest.h"

#include <algorithm>
#include <cmath>

namespace brim {

namespace {

const oxel::graphics::Color Transparent(0u);
const oxel::graphics::Color Opaque(0xFFFFFFFFu);

}  // namespace

CLoadWindow::CLoadWindow()
{
    const CApp* app = GetApp();
    boost::intrusive_ptr<CBranch> branding(
        new CBranch(app ? app->GetStartFolder() : L".", L"branch\\branch.xml", L"loading"));
    branding->SetLayer(static_cast<unsigned int>(-1));
    m_Branding = branding.get();
    AddWidget(branding);
    // Nothing answers the player while the splashes show; input given meanwhile is kept for
    // when something does.
    platform::SetInputHeld(true);
}

CLoadWindow::~CLoadWindow()
{
    // Covers a window destroyed before its branding ended; otherwise input would stay held with
    // nobody left to free it.
    if (m_HoldsInput)
        platform::SetInputHeld(false);
}

void CLoadWindow::Load(const oxel::core::CSettingsGroup& _element, const oxel::core::CSettingsGroup& _templates)
{
    const oxel::gui::CWidgetLoad load(*this, _element, _templates);
    CWindow::Load(_element, _templates);
    // Set after the base class has loaded, so that it has the last word on the colour. The window
    // stays transparent until StartLoadingOnce makes it opaque.
    SetColor(Transparent);
}

// Each update moves through the phases as far as it can: branding, warm-up, loading with its
// progress, then the final steps. The flags make each transition happen once, however many updates
// follow.
void CLoadWindow::DoUpdate()
{
    CWindow::DoUpdate();
    // A missing branding counts as finished. The warm-up test below relies on this: it asks
    // m_Branding only when branded is false, so the pointer is not null there.
    const bool branded = !m_Branding || m_Branding->IsFinished();
    if (m_HoldsInput && branded)
    {
        platform::SetInputHeld(false);
        m_HoldsInput = false;
    }
    // The device builds the colour-to-offset pass's programs while the branding holds still, so
    // its stall shows in no fade and in no frame of play.
    if (!m_WarmedUp && (branded || m_Branding->IsHeld()))
    {
        effects::g_ColorToOffsetShader.WarmUp();
        m_WarmedUp = true;
    }
    // Loading starts once the branding is done, and the window shows its progress meanwhile.
    if (!m_Started && branded)
        StartLoadingOnce();
    if (m_Progress)
        ShowProgress();
    if (!m_Finished && GetLoadingState() == oxel::core::CApplication::LoadingFinished)
    {
        // The steps run in one update, in this order. The script's run comes last, so that it
        // finds the settings, quest, tracks, menu and background already loaded.
        RunFinalStep(FinalStepEffectsSettings);
        RunFinalStep(FinalStepQuest);
        RunFinalStep(FinalStepGameStruct);
        RunFinalStep(FinalStepTrackOptions);
        RunFinalStep(FinalStepSystemMenu);
        RunFinalStep(FinalStepBackground);
        RunFinalStep(FinalStepRun);
        m_Finished = true;
    }
}

// Walks the settings tree depth first and hands the running count down. A font, sound or image
// counts as one and is not searched further: two images beside a subgroup with one sound give 3.
int32_t CLoadWindow::CountResources(const oxel::core::CSettingsGroup& _group, int32_t _count)
{
    for (const auto& child : _group.GetChildren())
    {
        const std::wstring& name = child->GetName();
        if (name == L"font" || name == L"sound" || name == L"image")
            ++_count;
        else
            _count = CountResources(*child, _count);
    }
    return _count;
}

uint32_t CLoadWindow::GetAddedCount() const
{
    const oxel::core::CApplication* app = oxel::core::g_Application;
    return app && app->GetResourceManager() ? app->GetResourceManager()->GetLoadedResourceCount() : 0;
}

void CLoadWindow::ResetAddedCount()
{
    const oxel::core::CApplication* app = oxel::core::g_Application;
    if (app && app->GetResourceManager())
        app->GetResourceManager()->ResetLoadedResourceCount();
}

// Without an application the state is idle, so the final steps do not run.
uint32_t CLoadWindow::GetLoadingState() const
{
    return oxel::core::g_Application ? oxel::core::g_Application->GetLoadingState()
                                     : oxel::core::CApplication::LoadingIdle;
}

void CLoadWindow::StartLoading()
{
    if (oxel::core::g_Application)
        oxel::core::g_Application->StartLoading();
}

void CLoadWindow::RunFinalStep(FinalSteps _step)
{
    switch (_step)
    {
    case FinalStepEffectsSettings:
        effects::LoadEffectsSettings();
        break;
    case FinalStepQuest:
        zorn::CQuest::Instance().Load();
        break;
    case FinalStepGameStruct:
        CGameStruct::Instance().Init();
        break;
    case FinalStepTrackOptions:
        CTrackManager::Instance().LoadOptions();
        break;
    case FinalStepSystemMenu:
        CSystemMenu::Instance().Load();
        break;
    case FinalStepBackground:
        CGameBackground::Instance().LoadSettings();
        break;
    case FinalStepRun:
        if (CApp* app = GetApp())
            app->CallLuaRun();
        break;
    }
}

void CLoadWindow::StartLoadingOnce()
{
    const int32_t counted =
        oxel::core::g_Application ? CountResources(oxel::core::g_Application->GetSettings(), 0) : 0;
    // The group loaded at start-up was added already and is not added again.
    m_Total = counted - static_cast<int32_t>(GetAddedCount());
    // Reset after the count was used above and before loading starts, so that progress runs from 0
    // and misses no new resource.
    ResetAddedCount();
    m_Started = true;
    StartLoading();
    SetColor(Opaque);
    for (auto children = GetWidgets(); !children.IsEnd(); children.Next())
    {
        auto* clip = dynamic_cast<oxel::gui::CClipWidget*>(children.Get().get());
        if (!clip)
            continue;
        // Rewound and restarted, so that the animations begin at the moment the window becomes
        // visible.
        clip->GetClip().SetTime(0);
        clip->GetClip().Stop();
        clip->GetClip().Play();
        if (clip->GetId() != L"loading_progress")
            continue;
        m_Progress = clip;
        // A clip without play-once objects has no length: it stays at its start.
        m_ProgressLength = std::max(misc::GetClipsMaxTime(clip->GetClip()), 0.0f);
        // The progress clip must not run by itself, because ShowProgress sets its time from the
        // number of loaded resources.
        clip->GetClip().Stop();
    }
}

void CLoadWindow::ShowProgress()
{
    // Nothing left to load shows the bar's end.
    double fraction = 1.0;
    // With 50 of 200 resources loaded and a length of 4000, the clip is set to time 1000. The cap
    // keeps it at its end if more is loaded than was counted, and a total of 0 or less never
    // reaches the division.
    if (m_Total > 0)
        fraction = std::min(1.0, static_cast<double>(GetAddedCount()) / m_Total);
    m_Progress->GetClip().SetTime(oxel::misc::TruncateToInteger<int32_t>(std::trunc(fraction * m_ProgressLength)));
}

}  // namespace brim
