// The first main window: the branding; once it is done, the window's own content with a progress
// clip while the loading thread works; once loading has finished, the rest of the start-up and
// the scripts' "Run".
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
    bool IsFinished() const { return m_Finished; }
    oxel::gui::CClipWidget* GetProgressWidget() const { return m_Progress; }
    float GetProgressLength() const { return m_ProgressLength; }
    int32_t GetTotal() const { return m_Total; }

private:
    // Once the branding is done: the loading thread starts and the window's content shows, its
    // clips restarted.
    void StartLoadingOnce();
    void ShowProgress();

    CBranch* m_Branding;                        // also held as a child
    bool m_Started = false;
    bool m_WarmedUp = false;                    // the device has built the heat haze's programs
    bool m_Finished = false;
    bool m_HoldsInput = true;                   // the player's input waits until the branding is done
    oxel::gui::CClipWidget* m_Progress = nullptr;   // a child, or null
    float m_ProgressLength = 0.0f;              // milliseconds
    int32_t m_Total = 0;                        // descriptions the loading thread is to add
};

}  // namespace brim
