// The game's GUI effects: windows that grow into place over a darkening shadow and shrink away
// in a widget of their parent, screen changes through black, widgets shown or hidden through a
// black fade, and widgets removed after a delay. Times are milliseconds of the process clock,
// which runs on while the game is paused.
#pragma once

#include "framework/gui/Effect.h"
#include "framework/gui/Widget.h"
#include "framework/misc/Color.h"
#include "framework/misc/LifeToken.h"
#include "framework/misc/Matrix.h"
#include "framework/misc/Vector.h"

#include <boost/intrusive_ptr.hpp>

#include <string>

namespace oxel::core { class CSettingsGroup; }
namespace oxel::gui { class CBaseWindow; }

namespace brim {

// Draws a closing window at its old place, so that effects on this widget animate it after its
// parent has let it go.
class CDrawWindowWidget : public oxel::gui::CWidget
{
public:
    // Takes the window's offset and size, moves the window to (0, 0) and joins the window's
    // parent window, when it has one.
    explicit CDrawWindowWidget(oxel::gui::CBaseWindow* _window);
    ~CDrawWindowWidget() override;

    void DoDraw(oxel::graphics::CRenderer* _renderer) const override;
    // The window it draws.
    void PushHeldBesideChildren(std::vector<const oxel::gui::CBaseWidget*>& _held) const override;

    oxel::gui::CBaseWindow* GetWindow() const { return m_Window.get(); }

private:
    boost::intrusive_ptr<oxel::gui::CBaseWindow> m_Window;
    CHoldsBesideChildren m_HoldsBeside{*this};
};

namespace effects::gui {

// The clock all these effects read: the time manager's, 0 without an application.
double GetEffectTime();
// The record "gui_effect" of that id anywhere below the settings group "Effects"; null when
// there is none.
const oxel::core::CSettingsGroup* FindGuiEffectSettings(const std::wstring& _id);

// Disables the main window's controls, fades the screen to black and then makes the window the
// main window, which comes out of black.
class CChangeMainWindowEffect : public oxel::gui::CEffect
{
public:
    CChangeMainWindowEffect(float _fade_time, float _show_time, float _delay,
                            const boost::intrusive_ptr<oxel::gui::CBaseWindow>& _window, bool _unload_surfaces);

    void InitWidget(oxel::gui::CBaseWidget& _widget) override;
    void UpdateWidget(oxel::gui::CBaseWidget& _widget) override;
    bool PostDraw(const oxel::gui::CBaseWidget& _widget, oxel::graphics::CRenderer* _renderer) override;

    const oxel::graphics::Color& GetColor() const { return m_Color; }

private:
    double m_StartTime;
    float m_FadeTime;
    float m_ShowTime;
    oxel::graphics::Color m_Color{0, 0, 0, 0};
    boost::intrusive_ptr<oxel::gui::CBaseWindow> m_Window;
    bool m_UnloadSurfaces;
    // Never marked dead: the old window may be shown again, and must not switch a second time.
    bool m_Switched = false;
};

// Covers the widget in black until its second update, then uncovers it over the time.
class CShowFromDarkEffect : public oxel::gui::CEffect
{
public:
    CShowFromDarkEffect(float _time, float _delay);

    void InitWidget(oxel::gui::CBaseWidget& _widget) override;
    void UpdateWidget(oxel::gui::CBaseWidget& _widget) override;
    bool PostDraw(const oxel::gui::CBaseWidget& _widget, oxel::graphics::CRenderer* _renderer) override;

    const oxel::graphics::Color& GetColor() const { return m_Color; }

private:
    double m_StartTime;
    float m_Time;
    oxel::graphics::Color m_Color{255, 0, 0, 0};
    uint32_t m_UpdateCount = 0;             // the start is fixed at the second update
};

// Two halves over a full-screen black quad: it darkens over the first time, the widgets swap
// their looks, and it lightens over the second time.
class CBlackFadeEffect : public oxel::gui::CEffect
{
public:
    void UpdateWidget(oxel::gui::CBaseWidget& _widget) override;
    bool PostDraw(const oxel::gui::CBaseWidget& _widget, oxel::graphics::CRenderer* _renderer) override;

    const oxel::graphics::Color& GetColor() const { return m_Color; }

protected:
    CBlackFadeEffect(float _second_time, float _first_time, float _delay, oxel::gui::CBaseWidget* _other);
    // At the middle: what the widget and the other widget become.
    virtual void OnMiddle(oxel::gui::CBaseWidget& _widget) = 0;
    // Null once it went. Watched, not counted: two fades naming each other's widgets, or one
    // naming a widget that holds its own, would keep them all alive past their last holder. The
    // other widget is only flagged at the middle; held by nothing else, it is never drawn.
    oxel::gui::CBaseWidget* Other() const { return m_OtherWidget.get(); }

    int32_t m_Phase = 0;
    double m_StartTime;
    float m_FirstTime;
    float m_SecondTime;
    oxel::graphics::Color m_Color{0, 0, 0, 0};
    oxel::misc::CWatchedLink<oxel::gui::CBaseWidget> m_OtherWidget;    // may be null
};

// Hides the widget behind the fade and shows the other one; the widget is removed at the end.
class CHideEffect : public CBlackFadeEffect
{
public:
    CHideEffect(float _second_time, float _first_time, float _delay, oxel::gui::CBaseWidget* _other);

    void InitWidget(oxel::gui::CBaseWidget& _widget) override;

private:
    void OnMiddle(oxel::gui::CBaseWidget& _widget) override;
};

// Shows the widget behind the fade, invisible until the middle, and hides the other one.
class CShowEffect : public CBlackFadeEffect
{
public:
    CShowEffect(float _second_time, float _first_time, float _delay, oxel::gui::CBaseWidget* _other);

    void InitWidget(oxel::gui::CBaseWidget& _widget) override;

private:
    void OnMiddle(oxel::gui::CBaseWidget& _widget) override;
};

// Marks its widget dead once the delay has passed.
class CRemoveWidget : public oxel::gui::CEffect
{
public:
    explicit CRemoveWidget(float _delay);

    void InitWidget(oxel::gui::CBaseWidget& _widget) override;
    void UpdateWidget(oxel::gui::CBaseWidget& _widget) override;

private:
    double m_StartTime = 0.0;
    float m_Delay;
};

// Scales the widget about its centre from the record's begin scale to its end scale, disabled
// until the end.
class CWindowShowHideBaseEffect : public oxel::gui::CEffect
{
public:
    explicit CWindowShowHideBaseEffect(const std::wstring& _settings_id);

    void InitWidget(oxel::gui::CBaseWidget& _widget) override;
    void UpdateWidget(oxel::gui::CBaseWidget& _widget) override;

private:
    void Place(oxel::gui::CBaseWidget& _widget, const oxel::misc::Vector<float>& _scale) const;

    oxel::misc::Vector<float> m_BeginScale{1.0f, 1.0f};
    oxel::misc::Vector<float> m_EndScale{1.0f, 1.0f};
    oxel::misc::Matrix<float> m_StartRotation;
    double m_StartTime = 0.0;
    float m_Time = 0.0f;
    oxel::misc::Vector<float> m_StartSize;
    oxel::misc::Vector<float> m_StartOffset;
};

// A window that opens: the scale, its colour back from the record's begin colour and a shadow
// that darkens behind it.
class CWindowShowEffect : public CWindowShowHideBaseEffect
{
public:
    CWindowShowEffect();

    void InitWidget(oxel::gui::CBaseWidget& _widget) override;
};

// A window that closes: a draw widget in the parent window plays the scale, the colour and the
// shadow and is removed at the end.
class CWindowHideEffect : public CWindowShowHideBaseEffect
{
public:
    CWindowHideEffect();

    void InitWidget(oxel::gui::CBaseWidget& _widget) override;
    void UpdateWidget(oxel::gui::CBaseWidget& _widget) override;
};

// The steady shadow under a window: the whole virtual screen in the record's shadow colour.
class CWindowShadowEffect : public oxel::gui::CEffect
{
public:
    CWindowShadowEffect();

    bool PreDraw(const oxel::gui::CBaseWidget& _widget, oxel::graphics::CRenderer* _renderer) override;

private:
    oxel::graphics::Color m_ShadowColor{0, 0, 0, 0};
};

// A shadow that changes from one colour to another, and may leave a steady shadow at its end.
class CWindowChangeShadowEffect : public oxel::gui::CEffect
{
public:
    CWindowChangeShadowEffect(const oxel::graphics::Color& _from, const oxel::graphics::Color& _to, float _time,
                              float _delay, bool _add_shadow_at_end);

    void InitWidget(oxel::gui::CBaseWidget& _widget) override;
    void UpdateWidget(oxel::gui::CBaseWidget& _widget) override;
    bool PreDraw(const oxel::gui::CBaseWidget& _widget, oxel::graphics::CRenderer* _renderer) override;

private:
    oxel::graphics::Color m_FromColor;
    oxel::graphics::Color m_ToColor;
    double m_StartTime;
    float m_Time;
    bool m_AddShadowAtEnd;
};

}  // namespace effects::gui

}  // namespace brim
