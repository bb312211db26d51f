// The transformation widget of the animation tools, so far only as the widget factory makes it.
#pragma once

#include "framework/gui/Widget.h"

#include <string>

namespace oxel::gui {

class CTransformationWidget : public CWidget
{
public:
    static constexpr int32_t DefaultTransformFlags = 7;

    explicit CTransformationWidget(const std::wstring& _id)
        : CWidget(_id, 0, BroadcastOnMouseMove | BroadcastOnMouseUp)
    {
    }

    int32_t GetTransformFlags() const { return m_TransformFlags; }

private:
    int32_t m_TransformFlags = DefaultTransformFlags;   // which handles the tool shows
};

}  // namespace oxel::gui
