// The first main window: the branding, with the loading thread working from the window's second
// update on; then the window's own content with a progress clip; then, once the branding is done
// and loading has finished, the rest of the start-up and the scripts' "Run".
#pragma once

#include "framework/gui/Window.h"

#include <cstdint>

namespace oxel::core {
class CSettingsGroup;
}
namespace oxel::gui {
class CClipWidget;
}

namespace brim {

class CBranch;

// Main thread only; the loading thread only counts the descriptions it adds.
class CLoadWindow : public oxel::gui::CWindow
{
public:
    // With the branding of "branch\branch.xml" in the start folder behind everything else.
    CLoadWindow();
    ~CLoadWindow() override;

    // Loads the window, whose own content stays invisible until the branding is done.
    void Load(const oxel::core::CSettingsGroup& _element, const oxel::core::CSettingsGroup& _templates) override;
    void DoUpdate() override;

    // The "font", "sound" and "image" descriptions below the group, each counted once without
    // looking into it, added to the count so far.
    static int32_t CountResources(const oxel::core::CSettingsGroup& _group, int32_t _count);

protected:
    // The steps once loading has finished, in their order.
    enum FinalSteps
    {
        FinalStepEffectsSettings,
        FinalStepQuest,
        FinalStepGameStruct,
        FinalStepTrackOptions,
        FinalStepSystemMenu,
        FinalStepBackground,
        FinalStepRun,
    };

    // What the window asks of the application; its own by default.
    virtual uint32_t GetAddedCount() const;
    virtual void ResetAddedCount();
    virtual uint32_t GetLoadingState() const;
    virtual void StartLoading();
    virtual void RunFinalStep(FinalSteps _step);

    bool IsStarted() const { return m_Started; }
    bool IsShown() const { return m_Shown; }
    bool IsFinished() const { return m_Finished; }
    oxel::gui::CClipWidget* GetProgressWidget() const { return m_Progress; }
    float GetProgressLength() const { return m_ProgressLength; }
    int32_t GetTotal() const { return m_Total; }

private:
    void StartLoadingOnce();
    // The window's content once the branding is done: visible, its clips restarted.
    void ShowContent();
    void ShowProgress();

    CBranch* m_Branding;                        // also held as a child
    bool m_Updated = false;                     // the window has had its first update
    bool m_Started = false;
    bool m_WarmedUp = false;                    // the device has built the heat haze's programs
    bool m_Shown = false;                       // the branding is done and the content visible
    bool m_Finished = false;
    oxel::gui::CClipWidget* m_Progress = nullptr;   // a child, or null
    float m_ProgressLength = 0.0f;              // milliseconds
    int32_t m_Total = 0;                        // descriptions the loading thread is to add
};

}  // namespace brim
