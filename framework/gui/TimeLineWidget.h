// The time line of the animation tools, so far only as the widget factory makes it.
#pragma once

#include "framework/gui/Widget.h"

#include <string>

namespace oxel::gui {

class CTimeLineWidget : public CWidget
{
public:
    CTimeLineWidget(const std::wstring& _id, int32_t _length, int32_t _step, float _fps)
        : CWidget(_id, 0, 0), m_Length(_length), m_Step(_step), m_Fps(_fps)
    {
    }

private:
    int32_t m_Length;                           // frames
    int32_t m_Step;                             // frames between marks
    float m_Fps;
};

}  // namespace oxel::gui
