// The game's GUI effects and the draw widget of closing windows.
#include "game/effects/gui/WindowEffects.h"

#include "framework/core/Application.h"
#include "framework/core/ResourceManager.h"
#include "framework/core/Settings.h"
#include "framework/gui/BaseWindow.h"
#include "framework/gui/WidgetFactory.h"
#include "framework/graphics/Renderer.h"
#include "framework/misc/MathUtils.h"
#include "framework/misc/Poly.h"

#include <algorithm>
#include <utility>

namespace brim {

using oxel::graphics::Color;
using oxel::gui::CBaseWidget;
using oxel::gui::CBaseWindow;
using oxel::gui::CEffect;
using oxel::misc::Vector;

// ---- The draw widget of a closing window ----

CDrawWindowWidget::CDrawWindowWidget(CBaseWindow* _window)
    : CWidget(std::wstring(), 0, 0), m_Window(_window)
{
    // A null window leaves an empty widget of size zero that joins no parent.
    if (!m_Window)
        return;
    SetOffset(m_Window->GetOffset().X, m_Window->GetOffset().Y);
    SetSize(m_Window->GetSize().X, m_Window->GetSize().Y);
    // The offset must be copied before this line clears it. A window at (200, 150) passes that
    // place to this widget and then sits at its origin.
    m_Window->SetOffset(0.0f, 0.0f);
    // The reference count lives inside the object, so the parent's pointer and the one the creator
    // makes afterwards share it. The widget must therefore be made with new.
    if (CBaseWindow* parent = m_Window->GetParentWindow())
        parent->AddWidget(boost::intrusive_ptr<CWidget>(this));
}

CDrawWindowWidget::~CDrawWindowWidget()
{
    m_Window.reset();
}

void CDrawWindowWidget::DoDraw(oxel::graphics::CRenderer* _renderer) const
{
    CWidget::DoDraw(_renderer);
    if (m_Window)
        m_Window->Draw(_renderer);
}

void CDrawWindowWidget::PushHeldBesideChildren(std::vector<const CBaseWidget*>& _held) const
{
    _held.push_back(m_Window.get());
}

namespace effects::gui {

namespace {

// Colour and alpha conversions truncate toward zero.
int32_t Channel(float _value)
{
    return oxel::misc::TruncateToInteger<int32_t>(_value);
}

// The quad from (0, 0) to (1024, 768) in the widget's own drawing frame.
void FillFullScreen(oxel::graphics::CRenderer* _renderer, const Color& _color)
{
    if (!_renderer)
        return;
    _renderer->RenderFilledPoly4(oxel::misc::Poly4FromPoints(Vector<float>(0.0f, 0.0f), Vector<float>(1024.0f, 0.0f),
                                                              Vector<float>(1024.0f, 768.0f), Vector<float>(0.0f, 768.0f)),
                                 _color);
}

// The whole virtual screen, whatever transformation the widget is drawn with.
void FillVirtualScreen(oxel::graphics::CRenderer* _renderer, const Color& _color)
{
    if (!_renderer)
        return;
    oxel::graphics::CRenderStateGuard guard(_renderer);
    // Applying the inverse of the current matrix cancels it, so the corners below are plain
    // virtual screen coordinates. The guard comes first so that this change ends with the
    // function.
    _renderer->ApplyMatrix(oxel::misc::MatrixInvert(_renderer->GetMatrix()));
    const Vector<int> size = _renderer->GetSourceResolution();
    const float width = static_cast<float>(size.X), height = static_cast<float>(size.Y);
    _renderer->RenderFilledPoly4(oxel::misc::Poly4FromPoints(Vector<float>(0.0f, 0.0f), Vector<float>(width, 0.0f),
                                                              Vector<float>(width, height), Vector<float>(0.0f, height)),
                                 _color);
}

template <class T>
void Add(CBaseWidget& _widget, T* _effect)
{
    // The widget's counted pointer takes over the raw one. Callers here pass an object fresh from
    // new and neither keep nor delete it.
    _widget.AddEffect(boost::intrusive_ptr<CEffect>(_effect));
}

CEffect* CreateWindowShowEffect()
{
    return new CWindowShowEffect();
}

CEffect* CreateWindowHideEffect()
{
    return new CWindowHideEffect();
}

// In this file, beside the effects the script functions make, so that the linker keeps it.
struct WindowEffectsRegistrar
{
    WindowEffectsRegistrar()
    {
        oxel::gui::EffectFactory::Instance().Register(L"show_window_effect", &CreateWindowShowEffect);
        oxel::gui::EffectFactory::Instance().Register(L"hide_window_effect", &CreateWindowHideEffect);
    }
};
// Constructing this object registers both creators during static initialization. Only function
// pointers are handed over, because the effects look up their settings in their constructors and
// need the application by then.
const WindowEffectsRegistrar g_WindowEffectsRegistrar;

}  // namespace

double GetEffectTime()
{
    // Without an application the clock stands still at 0, so an effect whose delay and duration
    // add up to more than zero never reaches its end.
    return oxel::core::g_Application ? oxel::core::g_Application->GetTimeManager().GetTimeMs() : 0.0;
}

const oxel::core::CSettingsGroup* FindGuiEffectSettings(const std::wstring& _id)
{
    if (!oxel::core::g_Application)
        return nullptr;
    const oxel::core::CSettingsGroup* effects = oxel::core::g_Application->GetSettings().GetChildRef(L"Effects");
    return effects ? effects->GetChildByAttributeRef(L"gui_effect", L"id", _id, true) : nullptr;
}

// ---- Screen change ----

CChangeMainWindowEffect::CChangeMainWindowEffect(float _fade_time, float _show_time, float _delay,
                                                 const boost::intrusive_ptr<CBaseWindow>& _window,
                                                 bool _unload_surfaces)
    : m_StartTime(_delay), m_FadeTime(_fade_time), m_ShowTime(_show_time), m_Window(_window),
      m_UnloadSurfaces(_unload_surfaces)
{
}

void CChangeMainWindowEffect::InitWidget(CBaseWidget& _widget)
{
    // The flag goes on the children, not on the widget itself, and this effect does not take it
    // off again.
    for (auto children = _widget.GetWidgets(); !children.IsEnd(); children.Next())
        children.Get()->AddFlags(CBaseWidget::FlagDisabled);
    // Until here m_StartTime holds just the delay, and afterwards a time on the clock: a delay of
    // 500 at clock 12000 gives 12500. The other effects that do this addition follow the same
    // rule, so it must happen once per effect.
    m_StartTime += GetEffectTime();
}

void CChangeMainWindowEffect::UpdateWidget(CBaseWidget&)
{
    if (IsDead() || m_Switched)
        return;
    const double now = GetEffectTime();
    if (now >= m_StartTime + m_FadeTime)
    {
        // Set before the early return below, so a missing window or application also ends the
        // switching.
        m_Switched = true;
        // Once switched the window is the GUI's: held here it would outlive its time (the old
        // window lives on, and two screens changing back and forth would hold each other).
        const boost::intrusive_ptr<CBaseWindow> window = std::move(m_Window);
        if (!window || !oxel::core::g_Application)
            return;
        // Added before the window becomes the main one. The effect starts with an opaque black
        // quad, so the new window does not flash up uncovered.
        Add(*window, new CShowFromDarkEffect(m_ShowTime, 0.0f));
        oxel::core::g_Application->SetMainWindow(window);
        if (m_UnloadSurfaces)
            if (oxel::core::CResourceManager* resources = oxel::core::g_Application->GetResourceManager())
                resources->UnloadAllOnDemandSurfaces();
    }
    else if (m_FadeTime != 0.0f && now >= m_StartTime)
    {
        // With start 1000 and fade time 400, an update at 1100 gives 0.25 * 255 = 63.75, cut to
        // 63. A zero fade time takes the branch above as soon as the start is reached, so there is
        // no division by zero.
        m_Color.Alpha = Channel((now - m_StartTime) / m_FadeTime * 255.0f);
    }
}

bool CChangeMainWindowEffect::PostDraw(const CBaseWidget&, oxel::graphics::CRenderer* _renderer)
{
    // Nothing in this class marks the effect dead, so after the switch the quad is still drawn
    // with the last alpha the fade reached.
    if (!IsDead())
        FillFullScreen(_renderer, m_Color);
    return IsDead();
}

CShowFromDarkEffect::CShowFromDarkEffect(float _time, float _delay) : m_StartTime(_delay), m_Time(_time)
{
}

void CShowFromDarkEffect::InitWidget(CBaseWidget& _widget)
{
    // A hidden widget may be given this effect: it becomes visible at once, but behind the opaque
    // quad m_Color starts with.
    _widget.RemFlags(CBaseWidget::FlagHidden);
}

void CShowFromDarkEffect::UpdateWidget(CBaseWidget&)
{
    // The first update is only counted. Time spent between adding the effect and the second update
    // is thus not taken from the fade, which a slow first frame could otherwise use up.
    if (m_UpdateCount == 0)
    {
        m_UpdateCount = 1;
        return;
    }
    if (m_UpdateCount == 1)
    {
        // The delay counts from this second update. The call then goes on below, so a zero delay
        // starts the fade at once.
        m_StartTime += GetEffectTime();
        m_UpdateCount = 2;
    }
    if (IsDead())
        return;
    const double now = GetEffectTime();
    // With start 2000 and time 500, an update at 2125 gives (1 - 0.25) * 255 = 191.25, cut to 191,
    // and one at 2500 ends the effect. A zero time ends it as soon as the delay is over.
    if (now >= m_StartTime + m_Time)
        SetDead(true);
    else if (m_Time != 0.0f && now >= m_StartTime)
        m_Color.Alpha = Channel((1.0f - (now - m_StartTime) / m_Time) * 255.0f);
}

bool CShowFromDarkEffect::PostDraw(const CBaseWidget&, oxel::graphics::CRenderer* _renderer)
{
    if (!IsDead())
        FillFullScreen(_renderer, m_Color);
    return IsDead();
}

// ---- Show and hide through black ----

CBlackFadeEffect::CBlackFadeEffect(float _second_time, float _first_time, float _delay, CBaseWidget* _other)
    : m_StartTime(_delay), m_FirstTime(_first_time), m_SecondTime(_second_time), m_OtherWidget(_other)
{
}

void CBlackFadeEffect::UpdateWidget(CBaseWidget& _widget)
{
    if (IsDead())
        return;
    const double now = GetEffectTime();
    // With start 1000, first time 300 and second time 200, the quad darkens until 1300 and
    // lightens until 1500. The alpha is 127 at both 1150 and 1400.
    const double middle = m_StartTime + m_FirstTime;
    if (m_Phase == 0)
    {
        if (now >= middle)
        {
            // The phase moves on before OnMiddle, so the swap happens once. A late update that is
            // already past the end still comes through here first and ends the effect at the next
            // update, so the swap is not skipped. The alpha stays as it was for this update.
            m_Phase = 1;
            OnMiddle(_widget);
        }
        else if (m_FirstTime != 0.0f && now >= m_StartTime)
        {
            m_Color.Alpha = Channel((now - m_StartTime) / m_FirstTime * 255.0f);
        }
    }
    else if (now >= middle + m_SecondTime)
    {
        SetDead(true);
    }
    else if (m_SecondTime != 0.0f && now >= middle)
    {
        m_Color.Alpha = Channel((1.0f - (now - middle) / m_SecondTime) * 255.0f);
    }
}

bool CBlackFadeEffect::PostDraw(const CBaseWidget&, oxel::graphics::CRenderer* _renderer)
{
    if (IsDead() || !_renderer)
        return IsDead();
    // The widget itself may draw invisibly; the quad keeps its own colour.
    oxel::graphics::CRenderStateGuard guard(_renderer);
    _renderer->SetColor(Color(255, 255, 255, 255));
    FillFullScreen(_renderer, m_Color);
    return false;
}

CHideEffect::CHideEffect(float _second_time, float _first_time, float _delay, CBaseWidget* _other)
    : CBlackFadeEffect(_second_time, _first_time, _delay, _other)
{
}

void CHideEffect::InitWidget(CBaseWidget& _widget)
{
    // Must come before the next line, while m_StartTime is still the bare delay. A delay of 100
    // with halves of 300 and 200 removes the widget after 600. CRemoveWidget adds the clock
    // itself, so in the other order the clock would be counted twice.
    Add(_widget, new CRemoveWidget(m_StartTime + m_FirstTime + m_SecondTime));
    m_StartTime += GetEffectTime();
}

void CHideEffect::OnMiddle(CBaseWidget& _widget)
{
    // The widget turns transparent but stays in place, since its own PostDraw draws the quad of
    // the second half. The CRemoveWidget added in InitWidget takes it away at the end.
    _widget.SetColor(Color(0, 0, 0, 0));
    if (CBaseWidget* other = Other())
        other->RemFlags(CBaseWidget::FlagHidden);
}

CShowEffect::CShowEffect(float _second_time, float _first_time, float _delay, CBaseWidget* _other)
    : CBlackFadeEffect(_second_time, _first_time, _delay, _other)
{
}

void CShowEffect::InitWidget(CBaseWidget& _widget)
{
    _widget.SetColor(Color(0, 0, 0, 0));
    m_StartTime += GetEffectTime();
}

void CShowEffect::OnMiddle(CBaseWidget& _widget)
{
    // The widget ends in opaque white, whatever colour it had before InitWidget made it
    // transparent, as that colour is not stored.
    _widget.SetColor(Color(255, 255, 255, 255));
    if (CBaseWidget* other = Other())
        other->AddFlags(CBaseWidget::FlagHidden);
}

CRemoveWidget::CRemoveWidget(float _delay) : m_Delay(_delay)
{
}

void CRemoveWidget::InitWidget(CBaseWidget&)
{
    // Unlike the other effects, this one keeps the delay and the start apart, so another
    // InitWidget would simply restart the wait.
    m_StartTime = GetEffectTime();
}

void CRemoveWidget::UpdateWidget(CBaseWidget& _widget)
{
    // A zero delay passes this test at the first update.
    if (IsDead() || GetEffectTime() < m_StartTime + m_Delay)
        return;
    _widget.AddFlags(CBaseWidget::FlagDead);
    SetDead(true);
}

// ---- Windows that open and close ----

CWindowShowHideBaseEffect::CWindowShowHideBaseEffect(const std::wstring& _settings_id)
{
    // Without a record both scales stay 1 and the time 0, so the first update puts the widget at
    // its normal size, enables it and ends the effect.
    if (const oxel::core::CSettingsGroup* settings = FindGuiEffectSettings(_settings_id))
    {
        settings->ReadValue(L"begin_scale", m_BeginScale);
        settings->ReadValue(L"end_scale", m_EndScale);
        settings->ReadOptionalFloat(L"time", m_Time);
        // The value is read through a float because m_StartTime is a double. Here it is the shift
        // alone; InitWidget adds the clock.
        float shift = static_cast<float>(m_StartTime);
        settings->ReadOptionalFloat(L"shift_time", shift);
        m_StartTime = shift;
    }
}

void CWindowShowHideBaseEffect::InitWidget(CBaseWidget& _widget)
{
    // Place works from these stored values at each step instead of the widget's current ones, so
    // the scales do not pile up from one update to the next.
    m_StartRotation = _widget.GetRotation();
    m_StartSize = _widget.GetSize();
    m_StartOffset = _widget.GetOffset();
    m_StartTime += GetEffectTime();
    _widget.AddFlags(CBaseWidget::FlagDisabled);
}

void CWindowShowHideBaseEffect::Place(CBaseWidget& _widget, const Vector<float>& _scale) const
{
    // Points are row vectors: the scale acts after the stored rotation, about the centre.
    _widget.SetRotation(m_StartRotation * oxel::misc::MatrixScale(_scale.X, _scale.Y));
    // Half of the lost size is added on each axis to hold the centre. A width of 400 at scale 0.5
    // moves by 0.5 * 400 / 2 = 100, so the 200 that remain span 100 to 300 and the centre stays at
    // 200. A scale above 1 moves the offset the other way.
    _widget.SetOffset(m_StartOffset.X + (1.0f - _scale.X) * m_StartSize.X / 2.0f,
                      m_StartOffset.Y + (1.0f - _scale.Y) * m_StartSize.Y / 2.0f);
}

void CWindowShowHideBaseEffect::UpdateWidget(CBaseWidget& _widget)
{
    const double now = GetEffectTime();
    if (now >= m_StartTime + m_Time)
    {
        // Places the exact end scale, as the last step before it usually falls short of the end.
        Place(_widget, m_EndScale);
        _widget.RemFlags(CBaseWidget::FlagDisabled);
        SetDead(true);
    }
    else if (m_Time != 0.0f && now >= m_StartTime)
    {
        // From scale 0.5 to 1 over 200, an update 50 after the start has part 0.25 and scale
        // 0.625. Before the start neither branch runs and the widget keeps its look.
        const float part = (now - m_StartTime) / m_Time;
        Place(_widget, Vector<float>(m_BeginScale.X + (m_EndScale.X - m_BeginScale.X) * part,
                                     m_BeginScale.Y + (m_EndScale.Y - m_BeginScale.Y) * part));
    }
}

CWindowShowEffect::CWindowShowEffect() : CWindowShowHideBaseEffect(L"show_window_effect")
{
}

void CWindowShowEffect::InitWidget(CBaseWidget& _widget)
{
    CWindowShowHideBaseEffect::InitWidget(_widget);
    const oxel::core::CSettingsGroup* shadow = FindGuiEffectSettings(L"shadow_window_effect");
    const oxel::core::CSettingsGroup* show = FindGuiEffectSettings(L"show_window_effect");
    // If either record is missing, the window still opens with the base's scaling, but without
    // shadow or colour change.
    if (!shadow || !show)
        return;
    float time = 0.0f, shift = 0.0f;
    // Time and shift are read again because the base keeps its own private. Coming from the same
    // record, they make scale, shadow and colour run over the same span.
    show->ReadOptionalFloat(L"time", time);
    show->ReadOptionalFloat(L"shift_time", shift);
    Add(_widget, new CWindowChangeShadowEffect(shadow->GetColorValue(L"no_shadow_color"),
                                               shadow->GetColorValue(L"shadow_color"), time, shift, true));
    // The window's own colour must be read before the begin colour replaces it, as it is the
    // target of the colour change.
    const Color own = _widget.GetColor();
    _widget.SetColor(show->GetColorValue(L"begin_color"));
    Add(_widget, new oxel::gui::CColorChangeEffect(own, time, shift, nullptr));
}

CWindowHideEffect::CWindowHideEffect() : CWindowShowHideBaseEffect(L"hide_window_effect")
{
}

void CWindowHideEffect::InitWidget(CBaseWidget& _widget)
{
    CWindowShowHideBaseEffect::InitWidget(_widget);
    // A steady shadow left from opening has to end here, or it would lie under the window together
    // with the fading one on the draw widget.
    for (auto effects = _widget.GetEffects(); !effects.IsEnd(); effects.Next())
        if (dynamic_cast<CWindowShadowEffect*>(effects.Get().get()))
            effects.Get()->SetDead(true);
    // The window is still to be drawn through the draw widget, so a dead mark it may carry is
    // cleared.
    _widget.RemFlags(CBaseWidget::FlagDead);
    auto* window = dynamic_cast<CBaseWindow*>(&_widget);
    // Without a parent window the draw widget would have nothing to join, so nothing is played
    // beyond this effect's single update.
    if (!window || !window->GetParentWindow())
        return;
    // The constructor also adds the widget to the parent window, whose reference keeps it after
    // this local pointer goes.
    boost::intrusive_ptr<CDrawWindowWidget> draw(new CDrawWindowWidget(window));
    const oxel::core::CSettingsGroup* shadow = FindGuiEffectSettings(L"shadow_window_effect");
    const oxel::core::CSettingsGroup* hide = FindGuiEffectSettings(L"hide_window_effect");
    if (!shadow || !hide)
    {
        // Nothing else would ever take the draw widget away.
        Add(*draw, new CRemoveWidget(0.0f));
        return;
    }
    float time = 0.0f, shift = 0.0f;
    hide->ReadOptionalFloat(L"time", time);
    hide->ReadOptionalFloat(L"shift_time", shift);
    // The colours run the opposite way from CWindowShowEffect, and the last argument is false so
    // that no steady shadow is left behind.
    Add(*draw, new CWindowChangeShadowEffect(shadow->GetColorValue(L"shadow_color"),
                                             shadow->GetColorValue(L"no_shadow_color"), time, shift, false));
    // The plain base class is used because CWindowHideEffect ends itself after one update. It
    // stores the draw widget's offset and size, which are the window's old ones, so the window
    // shrinks about its own centre.
    Add(*draw, new CWindowShowHideBaseEffect(L"hide_window_effect"));
    // Shift and time together match the end of the other effects: a shift of 50 and a time of 200
    // remove the widget after 250.
    Add(*draw, new CRemoveWidget(time + shift));
    Add(*draw, new oxel::gui::CColorChangeEffect(hide->GetColorValue(L"end_color"), time, shift, nullptr));
}

void CWindowHideEffect::UpdateWidget(CBaseWidget& _widget)
{
    CWindowShowHideBaseEffect::UpdateWidget(_widget);
    // Ends after one update whatever the record's time is. The draw widget plays the animation,
    // and further scaling of the window itself would multiply with it.
    SetDead(true);
}

// ---- Shadows ----

CWindowShadowEffect::CWindowShadowEffect()
{
    // Without the record the colour keeps alpha 0 and the shadow is invisible.
    if (const oxel::core::CSettingsGroup* settings = FindGuiEffectSettings(L"shadow_window_effect"))
        m_ShadowColor = settings->GetColorValue(L"shadow_color");
}

bool CWindowShadowEffect::PreDraw(const CBaseWidget&, oxel::graphics::CRenderer* _renderer)
{
    if (!IsDead())
        FillVirtualScreen(_renderer, m_ShadowColor);
    return IsDead();
}

CWindowChangeShadowEffect::CWindowChangeShadowEffect(const Color& _from, const Color& _to, float _time, float _delay,
                                                     bool _add_shadow_at_end)
    : m_FromColor(_from), m_ToColor(_to), m_StartTime(_delay), m_Time(_time), m_AddShadowAtEnd(_add_shadow_at_end)
{
}

void CWindowChangeShadowEffect::InitWidget(CBaseWidget&)
{
    m_StartTime += GetEffectTime();
}

void CWindowChangeShadowEffect::UpdateWidget(CBaseWidget& _widget)
{
    if (IsDead() || GetEffectTime() < m_StartTime + m_Time)
        return;
    // The steady shadow reads its colour from the settings record, not from m_ToColor. The two
    // match when the caller passes the record's shadow_color as the target, as CWindowShowEffect
    // does.
    SetDead(true);
    if (m_AddShadowAtEnd)
        Add(_widget, new CWindowShadowEffect());
}

bool CWindowChangeShadowEffect::PreDraw(const CBaseWidget&, oxel::graphics::CRenderer* _renderer)
{
    if (IsDead())
        return true;
    const double now = GetEffectTime();
    // Nothing is drawn during the delay. A zero time draws nothing at all, which also keeps the
    // division below from dividing by zero.
    if (m_Time == 0.0f || now < m_StartTime)
        return false;
    // Clamped to the end, so a draw after the end time shows exactly the target.
    const float part = (std::min(now, m_StartTime + m_Time) - m_StartTime) / m_Time;
    // With start 1000 and time 200, a draw at 1050 blends with part 0.25 and one at 1300 with part
    // 1. The clamp keeps each channel within 0 to 255.
    const auto blend = [part](int32_t _from, int32_t _to) {
        return std::clamp(Channel(oxel::misc::StepBetween(_from, _to, part)), 0, 255);
    };
    // Color takes alpha first, then red, green and blue.
    FillVirtualScreen(_renderer, Color(blend(m_FromColor.Alpha, m_ToColor.Alpha), blend(m_FromColor.Red, m_ToColor.Red),
                                       blend(m_FromColor.Green, m_ToColor.Green),
                                       blend(m_FromColor.Blue, m_ToColor.Blue)));
    return false;
}

}  // namespace effects::gui

}  // namespace brim
