// The framework window: loading from its template, background snapping, tooltip, dragging,
// sounds and effects, and the Lua handler table that may take over its events.
#include "framework/gui/WidgetLoad.h"
#include "framework/gui/Window.h"

#include "framework/core/Application.h"
#include "framework/core/Settings.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/Renderer.h"
#include "framework/gui/Effect.h"
#include "framework/gui/ImageWidget.h"
#include "framework/gui/LabelWidget.h"
#include "framework/gui/WidgetFactory.h"
#include "framework/gui/WidgetServices.h"
#include "framework/lua/Lua.h"
#include "framework/misc/MathUtils.h"
#include "framework/misc/StringConversions.h"
#include "framework/sound/AudioManager.h"

#include <algorithm>
#include <cmath>

namespace oxel::gui {

namespace {

// Builds a window from its settings and routes its events. Loading creates the background as a
// child and the tooltip's label and background as parts the window itself places and draws. Input
// goes to a Lua handler table when a host and a table name are both set, otherwise to the base
// window. Mouse down, move and up share the drag state, and a running drag takes moves before
// either route sees them. Showing a tooltip places only its label; the next update fits the
// background to it.
constexpr int AllAnchors = CWidget::AnchorLeft | CWidget::AnchorRight | CWidget::AnchorTop | CWidget::AnchorBottom;
constexpr float SoundDefault = -2.0f;           // keeps the sound type's own value
constexpr int32_t SoundDefaultInt = -2;

boost::intrusive_ptr<CImageWidget> MakeImageWidget(const std::wstring& _image_name)
{
    return boost::intrusive_ptr<CImageWidget>(new CImageWidget(_image_name, std::wstring(), 0, 0));
}

// Adds to the flags already set, so whatever the image came with stays in force.
void AddImageFlags(CImageWidget& _widget, uint32_t _flags)
{
    _widget.GetImage().SetFlags(_widget.GetImage().GetFlags() | _flags);
}

// Reads "left", "top", "right" and "bottom" of a group.
Insets<float> ReadInsets(const core::CSettingsGroup& _group)
{
    return Insets<float>(_group.GetFloatValue(L"left"), _group.GetFloatValue(L"top"), _group.GetFloatValue(L"right"),
                         _group.GetFloatValue(L"bottom"));
}

}  // namespace

// There is no background until Load makes one; until then the preferred size is (0, 0) and SetSize
// does not snap.
CWindow::CWindow()
    : CBaseWindow(std::wstring())
{
}

CWindow::CWindow(const graphics::CImage& _background, const std::wstring& _id)
    : CBaseWindow(_id)
{
    m_Background.reset(new CImageWidget(_background, std::wstring(), 0, 0));
    // The window takes the image's size before the image is anchored and added, so the two start
    // out equal.
    SetSize(m_Background->GetSize().X, m_Background->GetSize().Y);
    m_Background->SetAnchors(AllAnchors);
    AddImageFlags(*m_Background, graphics::CImage::FlagBoxImage | graphics::CImage::FlagIntDest);
    AddWidget(m_Background);
}

CWindow::~CWindow() = default;

// ---- Loading ----

void CWindow::Load(const core::CSettingsGroup& _element, const core::CSettingsGroup& _templates)
{
    // Must stand before the first read and live to the end of the function: the template below is
    // used through a plain reference, and this object is what holds its group.
    const CWidgetLoad load(*this, _element, _templates);
    const core::CSettingsGroup* found =
        CWidgetLoad::FindTemplate(_element, _templates, L"window_template");
    // An element without a template reads from the empty group, so none of the reads below needs a
    // null test.
    const core::CSettingsGroup& window_template = found != nullptr ? *found : core::CSettingsGroup::GetEmptyGroup();

    // Template keys come only from the template, element keys only from the element.
    window_template.ReadValue(L"open_sound", m_OpenSound);
    window_template.ReadValue(L"close_sound", m_CloseSound);
    window_template.ReadValue(L"show_effect", m_ShowEffect);
    window_template.ReadValue(L"hide_effect", m_HideEffect);
    // Has to be known before SetSize is called further down, since that call snaps with it.
    m_TileStep = misc::Vector<int>(window_template.GetIntValue(L"tile_step_x"),
                                   window_template.GetIntValue(L"tile_step_y"));
    m_Lua = _element.IsValue(L"lua") ? lua::GetLua(_element.GetValue(L"lua")) : nullptr;
    m_ActionScript = _element.GetStringValue(std::string("on_action_script"));
    SetOverloadTable(_element.GetStringValue(std::string("lua_overload_table")));
    SetInsets(ReadInsets(window_template.GetNamedChild(L"insets")));
    // Set before the read, so that a value left by SetCanDrag or an earlier Load does not carry
    // over.
    m_CanDrag = true;
    _element.ReadValue(L"moveable", m_CanDrag);

    // On a second Load the old background is still a child; without this it would stay in the
    // window beside the new one.
    if (m_Background)
        RemoveWidget(m_Background.get());
    m_Background = MakeImageWidget(window_template.GetValue(L"background"));

    // Dropped first, so that a reload from a template without "label_template" leaves no tooltip
    // at all; ShowToolTip then returns at once.
    m_ToolTipLabel.reset();
    m_ToolTipBackground.reset();
    if (!window_template.GetValue(L"label_template").empty())
    {
        // The label reads the template as its element, so the template's "label_template"
        // names the label's own template.
        m_ToolTipLabel.reset(new CLabelWidget());
        m_ToolTipLabel->Load(window_template, _templates);
        m_ToolTipLabel->SetJustifications(CLabelWidget::JustifyCenterH, CLabelWidget::JustifyTop);
        // Stays hidden until ShowToolTip clears the flags; DoDraw tests this flag for label and
        // background together.
        m_ToolTipLabel->SetFlags(FlagHidden);
        // The label was loaded from the window's own template, so insets it may have taken from
        // there are cleared.
        m_ToolTipLabel->SetInsets(Insets<float>());
        m_ToolTipLabel->SetDrawBorder(false);

        const std::wstring& background = window_template.GetValue(L"tool_tip_background");
        if (!background.empty())
        {
            m_ToolTipBackground = MakeImageWidget(background);
            AddImageFlags(*m_ToolTipBackground, graphics::CImage::FlagBoxImage);
            m_ToolTipLabel->SetDrawBorder(false);

            const Insets<float> insets = ReadInsets(window_template.GetNamedChild(L"tool_tip_background_insets"));
            using misc::TruncateToInteger;
            m_ToolTipInsets = Insets<int>(TruncateToInteger<int>(insets.Left), TruncateToInteger<int>(insets.Top),
                                          TruncateToInteger<int>(insets.Right), TruncateToInteger<int>(insets.Bottom));

            const std::wstring& justification = window_template.GetValue(L"label_justification");
            // The words are searched for anywhere in the value, and the first match in each chain
            // wins: left before right, top before bottom. "right bottom" gives JustifyRight and
            // JustifyBottom; an empty value centres both ways, replacing the top justification set
            // above.
            const auto has = [&justification](const wchar_t* _word) {
                return justification.find(_word) != std::wstring::npos;
            };
            const auto horizontal = has(L"left") ? CLabelWidget::JustifyLeft
                                    : has(L"right") ? CLabelWidget::JustifyRight : CLabelWidget::JustifyCenterH;
            const auto vertical = has(L"top") ? CLabelWidget::JustifyTop
                                  : has(L"bottom") ? CLabelWidget::JustifyBottom : CLabelWidget::JustifyCenterV;
            m_ToolTipLabel->SetJustifications(horizontal, vertical);

            const bool word_break = window_template.GetBoolValue(L"multi_string_flag");
            m_ToolTipLabel->SetWordBreak(word_break);
            // Only the width matters here: ShowToolTip fits the label to its text each time, after
            // setting it.
            if (word_break)
                m_ToolTipLabel->SetSize(window_template.GetFloatValue(L"label_width"), 0.0f);
        }
        // The string is tested first because a missing colour must leave the label's own colour
        // alone rather than overwrite it.
        if (!window_template.GetValue(L"tool_tip_color").empty())
            m_ToolTipLabel->SetColor(window_template.GetColorValue(L"tool_tip_color"));
        if (!window_template.GetValue(L"tool_tip_bkcolor").empty())
            m_ToolTipLabel->SetBackgroundColor(window_template.GetColorValue(L"tool_tip_bkcolor"));
    }

    // The background is already in its member, so this call can measure the texture and snap. The
    // result may be larger than the image, which is why the next line takes m_Size and not the
    // image's size.
    SetSize(m_Background->GetSize().X, m_Background->GetSize().Y);
    m_Background->SetSize(m_Size.X, m_Size.Y);
    m_Background->SetAnchors(AllAnchors);
    AddImageFlags(*m_Background, graphics::CImage::FlagBoxImage | graphics::CImage::FlagIntDest);
    AddWidget(m_Background);

    // Runs last, when the tile step is known and the background is already a child, so children
    // made here are added after it.
    CBaseWindow::Load(_element, _templates);
}

// ---- Size ----

void CWindow::SetSize(float _width, float _height)
{
    // The size asked for is stored first and stands as it is when there is no tile step or no
    // background.
    CBaseWindow::SetSize(_width, _height);
    if ((m_TileStep.X == 0 && m_TileStep.Y == 0) || !m_Background)
        return;
    const misc::Vector<int> texture = m_Background->GetImage().GetTextureSize();
    // The outer two thirds of the texture are the fixed border and the middle third repeats. The
    // division comes first and drops the remainder: a side of 100 gives 33 * 2 = 66.
    const misc::Vector<int> border(texture.X / 3 * 2, texture.Y / 3 * 2);
    // The call repeats itself once with the snapped size and then ends, because that size is
    // already whole steps. With a 96 texture the border is 64; at step 32 a width of 200 has 136
    // inside, becomes 5 * 32 + 64 = 224, and the second pass finds 160, an exact multiple.
    if (SnapToTiles(_width, _height, border, m_TileStep))
        SetSize(_width, _height);
}

misc::Vector<float> CWindow::GetPreferredSize() const
{
    // Taken from the texture and not from m_Size, so resizing or snapping the window does not
    // change the answer.
    if (!m_Background)
        return misc::Vector<float>(0.0f, 0.0f);
    const misc::Vector<int> size = m_Background->GetImage().GetTextureSize();
    return misc::Vector<float>(static_cast<float>(size.X), static_cast<float>(size.Y));
}

// ---- Script hooks ----

bool CWindow::IsHookActive() const
{
    // Tested afresh at each event, so a new table name takes effect with the next one. Callers
    // dereference m_Lua only after this returned true.
    return m_Lua != nullptr && !m_OverloadTable.empty();
}

// Unlike the input handlers, the base routing runs first in every case and Lua comes after it. A
// handler table wins over the action script; with neither named, nothing more happens.
void CWindow::OnChildAction(const std::wstring& _action, CWidget* _child)
{
    CBaseWindow::OnChildAction(_action, _child);
    if (m_Lua == nullptr)
        return;
    // Actions stop here: they go to Lua, not further up.
    if (!m_OverloadTable.empty())
        tether::CallLuaHook<void>(*m_Lua, m_OverloadTable, "OnChildAction", 3, this, _action, _child);
    else if (!m_ActionScript.empty())
        tether::CallLuaFunction<void>(*m_Lua, m_ActionScript, 3, this, _action, _child);
}

bool CWindow::OnChar(wchar_t _char, int _modifiers, int _lparam, bool _broadcast)
{
    if (!IsHookActive())
        return CBaseWindow::OnChar(_char, _modifiers, _lparam, _broadcast);
    // Lua receives a UTF-8 string and not a character code, so its length varies: "A" is one byte,
    // "é" is two.
    const std::string character = misc::ToUtf8(std::wstring(1, _char));
    return tether::CallLuaHook<bool>(*m_Lua, m_OverloadTable, "OnChar", 5, this, character, _modifiers, _lparam,
                                         _broadcast);
}

// An active table replaces the base routing altogether: that runs only if the script calls
// SuperOnKeyDown itself. The number after the function name in these hook calls counts the
// arguments that follow it and must be kept in step with them.
bool CWindow::OnKeyDown(int _key, int _modifiers, int _lparam, bool _broadcast)
{
    if (!IsHookActive())
        return CBaseWindow::OnKeyDown(_key, _modifiers, _lparam, _broadcast);
    return tether::CallLuaHook<bool>(*m_Lua, m_OverloadTable, "OnKeyDown", 5, this, _key, _modifiers, _lparam,
                                         _broadcast);
}

bool CWindow::OnKeyUp(int _key, int _modifiers, int _lparam, bool _broadcast)
{
    if (!IsHookActive())
        return CBaseWindow::OnKeyUp(_key, _modifiers, _lparam, _broadcast);
    return tether::CallLuaHook<bool>(*m_Lua, m_OverloadTable, "OnKeyUp", 5, this, _key, _modifiers, _lparam,
                                         _broadcast);
}

bool CWindow::OnMouseMove(const misc::Vector<int>& _point, int _modifiers, bool _broadcast)
{
    // Comes before the hook test, so during a drag neither the script nor the base window sees the
    // moves.
    if (m_Dragging)
    {
        // The step keeps the window on the virtual screen; a window larger than the screen
        // may move between its overhang and 0.
        misc::Vector<float> step(static_cast<float>(_point.X) - m_DragStart.X,
                                 static_cast<float>(_point.Y) - m_DragStart.Y);
        graphics::CRenderer* renderer = core::g_Application ? core::g_Application->GetRenderer() : nullptr;
        if (renderer != nullptr)
        {
            const misc::Vector<int> screen = renderer->GetSourceResolution();
            const misc::Vector<float> position = GetAbsPos(true);
            // Returns the part of the step that fits. On a screen 1024 wide a window of 300 has
            // room 724; at position 700 a step of 50 is cut to 24. Taking the smaller and larger
            // of 0 and the room keeps the bounds in order, which std::clamp requires when the room
            // is negative.
            auto limit = [](float _position, float _step, float _room) {
                const float low = std::min(0.0f, _room);
                const float high = std::max(0.0f, _room);
                return std::clamp(_position + _step, low, high) - _position;
            };
            step.X = limit(position.X, step.X, std::trunc(static_cast<float>(screen.X) - m_Size.X));
            step.Y = limit(position.Y, step.Y, std::trunc(static_cast<float>(screen.Y) - m_Size.Y));
        }
        // The press point is not updated, because points are relative to the window and the window
        // follows the mouse. A press at x 10 and a move to 25 shift it by 15; the same mouse
        // position then reads as 10 again, a step of 0.
        SetOffset(m_Offset.X + step.X, m_Offset.Y + step.Y);
        return true;
    }
    if (!IsHookActive())
        return CBaseWindow::OnMouseMove(_point, _modifiers, _broadcast);
    return tether::CallLuaHook<bool>(*m_Lua, m_OverloadTable, "OnMouseMove", 4, this, _point, _modifiers, _broadcast);
}

bool CWindow::OnMouseDown(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast)
{
    // The script or the base routing has first claim on the press, and a drag starts only when it
    // was not handled. A handler table can therefore block dragging by returning true.
    const bool handled =
        IsHookActive()
            ? tether::CallLuaHook<bool>(*m_Lua, m_OverloadTable, "OnMouseDown", 5, this, _point,
                                            static_cast<int>(_button), _modifiers, _broadcast)
            : CBaseWindow::OnMouseDown(_point, _button, _modifiers, _broadcast);
    if (handled)
        return true;
    // A broadcast press never starts a drag and leaves the drag state untouched.
    if (_broadcast)
        return false;
    // The left and top edges count as inside, the right and bottom ones do not. The button is not
    // looked at, so any of them can start a drag.
    m_Dragging = m_CanDrag && _point.X >= 0 && static_cast<float>(_point.X) < m_Size.X && _point.Y >= 0 &&
                 static_cast<float>(_point.Y) < m_Size.Y;
    m_DragStart = misc::Vector<float>(static_cast<float>(_point.X), static_cast<float>(_point.Y));
    return m_Dragging;
}

bool CWindow::OnMouseUp(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast)
{
    // Cleared before anything else and for every button, so a script that handles the release
    // cannot leave the window stuck to the mouse.
    m_Dragging = false;
    if (!IsHookActive())
        return CBaseWindow::OnMouseUp(_point, _button, _modifiers, _broadcast);
    return tether::CallLuaHook<bool>(*m_Lua, m_OverloadTable, "OnMouseUp", 5, this, _point, static_cast<int>(_button),
                                         _modifiers, _broadcast);
}

bool CWindow::OnDoubleClick(const misc::Vector<int>& _point, int _modifiers, bool _broadcast)
{
    if (!IsHookActive())
        return CBaseWindow::OnDoubleClick(_point, _modifiers, _broadcast);
    return tether::CallLuaHook<bool>(*m_Lua, m_OverloadTable, "OnDoubleClick", 4, this, _point, _modifiers, _broadcast);
}

// The script's answer is returned unchanged, as for the other input hooks; nothing is tried after
// it when it is false.
bool CWindow::OnMouseWheel(const misc::Vector<int>& _point, int _steps, int _modifiers, bool _broadcast)
{
    if (!IsHookActive())
        return CBaseWindow::OnMouseWheel(_point, _steps, _modifiers, _broadcast);
    return tether::CallLuaHook<bool>(*m_Lua, m_OverloadTable, "OnMouseWheel", 5, this, _point, _steps, _modifiers,
                                         _broadcast);
}

// The Super methods name the base class explicitly. Calling OnChar instead would lead back into
// the active hook, and a script using this from its handler would recurse without end.
bool CWindow::SuperOnChar(wchar_t _char, int _modifiers, int _lparam, bool _broadcast)
{
    return CBaseWindow::OnChar(_char, _modifiers, _lparam, _broadcast);
}

bool CWindow::SuperOnKeyDown(int _key, int _modifiers, int _lparam, bool _broadcast)
{
    return CBaseWindow::OnKeyDown(_key, _modifiers, _lparam, _broadcast);
}

bool CWindow::SuperOnKeyUp(int _key, int _modifiers, int _lparam, bool _broadcast)
{
    return CBaseWindow::OnKeyUp(_key, _modifiers, _lparam, _broadcast);
}

bool CWindow::SuperOnMouseMove(const misc::Vector<int>& _point, int _modifiers, bool _broadcast)
{
    return CBaseWindow::OnMouseMove(_point, _modifiers, _broadcast);
}

bool CWindow::SuperOnMouseDown(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast)
{
    return CBaseWindow::OnMouseDown(_point, _button, _modifiers, _broadcast);
}

bool CWindow::SuperOnMouseUp(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast)
{
    return CBaseWindow::OnMouseUp(_point, _button, _modifiers, _broadcast);
}

bool CWindow::SuperOnDoubleClick(const misc::Vector<int>& _point, int _modifiers, bool _broadcast)
{
    return CBaseWindow::OnDoubleClick(_point, _modifiers, _broadcast);
}

bool CWindow::SuperOnMouseWheel(const misc::Vector<int>& _point, int _steps, int _modifiers, bool _broadcast)
{
    return CBaseWindow::OnMouseWheel(_point, _steps, _modifiers, _broadcast);
}

// OnChildAction has already run this routing by the time it calls Lua, so a handler that calls it
// runs the routing again.
void CWindow::SuperOnChildAction(const std::wstring& _action, CWidget* _child)
{
    CBaseWindow::OnChildAction(_action, _child);
}

// ---- Drawing and updating ----

void CWindow::DoDraw(graphics::CRenderer* _renderer) const
{
    // The script draws first, so what the base window draws lands on top of it. It cannot replace
    // that drawing, since the base call follows regardless.
    if (IsHookActive())
        tether::CallLuaHook<void>(*m_Lua, m_OverloadTable, "DoDraw", 2, const_cast<CWindow*>(this), _renderer);
    CBaseWindow::DoDraw(_renderer);
    // Over the child window too.
    if (m_ToolTipLabel && !(m_ToolTipLabel->GetFlags() & FlagHidden))
    {
        // Neither part is a child, so the window has to draw them itself, the background first to
        // keep the text visible.
        if (m_ToolTipBackground)
            m_ToolTipBackground->Draw(_renderer);
        m_ToolTipLabel->Draw(_renderer);
    }
}

// Positive insets shrink the rectangle and negative ones enlarge it. A label at (100, 50) sized 80
// by 20 with all insets at -4 gives (96, 46) and 88 by 28.
misc::Rect<float> CWindow::ToolTipRect(const misc::Rect<float>& _label) const
{
    if (!m_ToolTipBackground)
        return _label;
    return misc::Rect<float>(_label.X + m_ToolTipInsets.Left, _label.Y + m_ToolTipInsets.Top,
                             _label.Width - m_ToolTipInsets.Left - m_ToolTipInsets.Right,
                             _label.Height - m_ToolTipInsets.Top - m_ToolTipInsets.Bottom);
}

void CWindow::DoUpdate()
{
    if (IsHookActive())
        tether::CallLuaHook<void>(*m_Lua, m_OverloadTable, "DoUpdate", 1, this);
    if (m_ToolTipBackground && m_ToolTipLabel)
    {
        // Negative insets make the background larger than the label.
        const misc::Poly<4> corners = m_ToolTipLabel->GetPoly();
        misc::Vector<float> low = corners.Points[0];
        misc::Vector<float> high = corners.Points[0];
        // The lowest and highest coordinates of all four corners give an upright box, which holds
        // even if the label's corners do not form an upright rectangle.
        for (const misc::Vector<float>& corner : corners.Points)
        {
            low = misc::Vector<float>(std::min(low.X, corner.X), std::min(low.Y, corner.Y));
            high = misc::Vector<float>(std::max(high.X, corner.X), std::max(high.Y, corner.Y));
        }
        const misc::Rect<float> box = ToolTipRect(misc::Rect<float>(low.X, low.Y, high.X - low.X, high.Y - low.Y));
        // Converted to whole numbers so that the background's position and size have no fractions.
        const misc::Rect<int> whole(box);
        m_ToolTipBackground->SetOffset(static_cast<float>(whole.X), static_cast<float>(whole.Y));
        m_ToolTipBackground->SetSize(static_cast<float>(whole.Width), static_cast<float>(whole.Height));
    }
    CBaseWindow::DoUpdate();
}

// ---- Child windows, opening and closing ----

void CWindow::AddChildWindow(const boost::intrusive_ptr<CBaseWindow>& _window)
{
    CBaseWindow::AddChildWindow(_window);
}

bool CWindow::RemoveChildWindow()
{
    return CBaseWindow::RemoveChildWindow();
}

// Without an application or an audio manager nothing happens, so a window can open and close where
// neither exists.
void CWindow::PlaySound(const std::wstring& _type) const
{
    sound::CAudioManager* audio = core::g_Application ? core::g_Application->GetAudioManager() : nullptr;
    if (audio != nullptr)
        audio->Play(_type, SoundDefault, SoundDefault, SoundDefaultInt, SoundDefaultInt, SoundDefault);
}

// Takes the name by reference because emptying it is what limits the effect to one use; the next
// call returns at the first test. A later Load may fill the name again.
void CWindow::StartEffect(std::wstring& _type)
{
    if (_type.empty())
        return;
    try
    {
        AddEffect(boost::intrusive_ptr<CEffect>(EffectFactory::Instance().CreateObject(_type)));
    }
    catch (const EffectFactoryError&)
    {
        // An effect type nobody registered is passed over.
    }
    // Reached after an unknown type as well, so a failed lookup is not repeated at each opening or
    // closing.
    _type.clear();
}

void CWindow::OnOpen()
{
    CBaseWindow::OnOpen();
    PlaySound(m_OpenSound);
    StartEffect(m_ShowEffect);
}

// A missing sound or effect is passed over quietly, so the result does not depend on either.
bool CWindow::OnClose()
{
    PlaySound(m_CloseSound);
    StartEffect(m_HideEffect);
    return true;
}

// ---- Tooltip ----

void CWindow::ShowToolTip(const misc::Vector<int>& _point, const std::wstring& _text)
{
    if (!m_ToolTipLabel)
        return;
    m_ToolTipLabel->SetText(_text);
    m_ToolTipLabel->SetFlags(0);
    // Must follow the new text and come before the size is used, or the centring below would work
    // with the previous text's width.
    m_ToolTipLabel->ResizeToFitText(true);
    const misc::Vector<float>& size = m_ToolTipLabel->GetSize();
    m_ToolTipLabel->SetOffset(static_cast<float>(_point.X) - size.X / 2.0f, static_cast<float>(_point.Y));

    // The edges are checked for the background's rectangle, the larger one when insets are
    // negative. In a window 400 wide, a label of 80 centred on 390 starts at 350; with insets of
    // -4 the background spans 346 to 434, so it moves to 312 and ends at 400.
    misc::Rect<float> rect = ToolTipRect(misc::Rect<float>(m_ToolTipLabel->GetOffset().X,
                                                           m_ToolTipLabel->GetOffset().Y, size.X, size.Y));
    if (rect.X < 0.0f)
        rect.X = 0.0f;
    else if (rect.X + rect.Width > m_Size.X)
        rect.X = m_Size.X - rect.Width;
    if (rect.Y < 0.0f)
        rect.Y = 0.0f;
    else if (rect.Y + rect.Height > m_Size.Y)
        rect.Y = m_Size.Y - rect.Height;
    if (m_ToolTipBackground)
    {
        // Turns the corrected background position back into the label's: 312 less -4 puts the
        // label at 316. Without a background the rectangle already is the label's.
        rect.X -= static_cast<float>(m_ToolTipInsets.Left);
        rect.Y -= static_cast<float>(m_ToolTipInsets.Top);
    }
    m_ToolTipLabel->SetOffset(rect.X, rect.Y);
}

void CWindow::HideToolTip()
{
    // Hiding the label is enough, since DoDraw skips the background along with it.
    if (m_ToolTipLabel)
        m_ToolTipLabel->SetFlags(FlagHidden);
}

}  // namespace oxel::gui
