// A widget for GUI tests that writes what happens to it into a shared log and answers input
// events as told.
#pragma once

#include "framework/gui/Widget.h"

#include <boost/intrusive_ptr.hpp>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace oxel::test {

// Each overridden event first writes a line to the log and then runs the CWidget behaviour, so a
// test can read the order in which several widgets sharing one log were reached. Mouse formats the
// point and hands over to Write, which adds the widget's name and the broadcast mark. Input events
// answer true when either Answer is set or CWidget's own handling says so. Moves and resizes are
// only counted, and the hidden and disabled notices are logged without calling the base.
class CRecordingWidget : public gui::CWidget
{
public:
    using Log = std::vector<std::string>;

    // Entries read "<name> <event> <x> <y>" for mouse events (local point), "<name> <event>"
    // otherwise, with " broadcast" after events of the broadcast pass.
    CRecordingWidget(const std::string& _name, std::shared_ptr<Log> _log, unsigned int _layer = LayerTop,
                     int _mask = 0)
        : CWidget(std::wstring(_name.begin(), _name.end()), _layer, _mask), Name(_name), Events(std::move(_log))
    {
    }
    ~CRecordingWidget() override
    {
        // Only this entry allows for a null log; the other writers use the pointer unchecked, so a
        // widget that gets events, draws or updates needs a log.
        if (Events)
            Events->push_back(Name + " destroyed");
    }

    // Places and sizes the widget.
    CRecordingWidget& At(float _x, float _y, float _width, float _height)
    {
        // Both calls go through the overrides below, so each use of At adds one to OffsetCalls and
        // to SizeCalls.
        SetOffset(_x, _y);
        SetSize(_width, _height);
        return *this;
    }

    bool OnMouseDown(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast) override
    {
        // Written before the base call, so whatever that call logs comes after this entry.
        Mouse("down", _point, _broadcast);
        // Runs even when Answer is true; testing Answer first would cut off the base handling.
        const bool passed = CWidget::OnMouseDown(_point, _button, _modifiers, _broadcast);
        return Answer || passed;
    }
    bool OnMouseUp(const misc::Vector<int>& _point, MouseButtons _button, int _modifiers, bool _broadcast) override
    {
        Mouse("up", _point, _broadcast);
        const bool passed = CWidget::OnMouseUp(_point, _button, _modifiers, _broadcast);
        return Answer || passed;
    }
    bool OnMouseMove(const misc::Vector<int>& _point, int _modifiers, bool _broadcast) override
    {
        Mouse("move", _point, _broadcast);
        const bool passed = CWidget::OnMouseMove(_point, _modifiers, _broadcast);
        return Answer || passed;
    }
    bool OnMouseWheel(const misc::Vector<int>& _point, int _steps, int _modifiers, bool _broadcast) override
    {
        // The log line holds only the point, so the steps and modifiers of the latest wheel event
        // are kept here.
        LastSteps = _steps;
        LastModifiers = _modifiers;
        Mouse("wheel", _point, _broadcast);
        const bool passed = CWidget::OnMouseWheel(_point, _steps, _modifiers, _broadcast);
        return Answer || passed;
    }
    bool OnKeyDown(int _key, int _modifiers, int _lparam, bool _broadcast) override
    {
        Write("key " + std::to_string(_key), _broadcast);
        const bool passed = CWidget::OnKeyDown(_key, _modifiers, _lparam, _broadcast);
        return Answer || passed;
    }
    bool OnChar(wchar_t _char, int _modifiers, int _lparam, bool _broadcast) override
    {
        // The character is written as its number, so 'a' reads "char 97".
        Write("char " + std::to_string(static_cast<int>(_char)), _broadcast);
        const bool passed = CWidget::OnChar(_char, _modifiers, _lparam, _broadcast);
        return Answer || passed;
    }
    void DoDraw(graphics::CRenderer* _renderer) const override
    {
        // The method is const, but the log is reached through a pointer and can still grow.
        Events->push_back(Name + " draw");
        CWidget::DoDraw(_renderer);
    }
    void DoUpdate() override
    {
        Events->push_back(Name + " update");
        CWidget::DoUpdate();
    }
    void SetOffset(float _x, float _y) override
    {
        ++OffsetCalls;
        CWidget::SetOffset(_x, _y);
    }
    void SetSize(float _width, float _height) override
    {
        ++SizeCalls;
        CWidget::SetSize(_width, _height);
    }
    void OnHiddenChanged(bool _hidden) override
    {
        // The flags are read during the notice, so the entry shows their state at that moment. A
        // bool prints as 1 or 0.
        Events->push_back(Name + " hidden " + std::to_string(_hidden) + " flags " + std::to_string(GetFlags()));
    }
    void OnDisabledChanged(bool _disabled) override
    {
        Events->push_back(Name + " disabled " + std::to_string(_disabled) + " flags " + std::to_string(GetFlags()));
    }

    std::string Name;
    // Shared ownership lets the log outlive the widgets, so their "destroyed" entries can still be
    // read.
    std::shared_ptr<Log> Events;
    bool Answer = false;                        // what the event operations return
    int OffsetCalls = 0;
    int SizeCalls = 0;
    int LastSteps = 0;
    int LastModifiers = 0;

private:
    void Mouse(const char* _event, const misc::Vector<int>& _point, bool _broadcast)
    {
        std::ostringstream text;
        text << _event << ' ' << _point.X << ' ' << _point.Y;
        Write(text.str(), _broadcast);
    }
    void Write(const std::string& _event, bool _broadcast)
    {
        // A widget "box" pressed at 3, 4 in the broadcast pass gives "box down 3 4 broadcast".
        Events->push_back(Name + " " + _event + (_broadcast ? " broadcast" : ""));
    }
};

using RecordingWidgetPtr = boost::intrusive_ptr<CRecordingWidget>;

// A recording widget held by a fresh pointer.
inline RecordingWidgetPtr MakeRecordingWidget(const std::string& _name, std::shared_ptr<CRecordingWidget::Log> _log,
                                              unsigned int _layer = gui::CWidget::LayerTop, int _mask = 0)
{
    // The returned pointer holds the first reference; when the last one goes, the widget dies and
    // logs its end.
    return RecordingWidgetPtr(new CRecordingWidget(_name, std::move(_log), _layer, _mask));
}

}  // namespace oxel::test
