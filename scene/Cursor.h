// The hint of the scene object under the pointer, drawn beside the framework cursor over
// everything else.
#pragma once

#include "framework/graphics/ResourceHold.h"
#include "framework/misc/RefCountedObj.h"
#include "framework/misc/Vector.h"

#include <boost/intrusive_ptr.hpp>

#include <string>

namespace oxel::graphics {
class CRenderer;
struct CFont;
}

namespace zorn {

// Main thread only.
class CCursor : public oxel::misc::CRefCountedObj
{
public:
    // The one that the level's focus changes write to, made at the first call.
    static CCursor& Instance();

    CCursor() = default;

    // The resource manager's font of that id; no hint is drawn without one.
    void SetHintFont(const std::wstring& _font_id);
    // Numbered string references are resolved here, once; the flag is not used.
    void SetHintText(const std::wstring& _text, bool _flag);
    std::wstring GetHintText() const { return m_HintText; }
    void SetHintOffset(oxel::misc::Vector<float> _offset) { m_HintOffset = _offset; }
    oxel::misc::Vector<float> GetHintOffset() { return m_HintOffset; }
    void SetShowHints(bool _show) { m_ShowHints = _show; }
    bool GetShowHints() { return m_ShowHints; }
    void SetDisableHints(bool _disable) { m_DisableHints = _disable; }
    bool GetDisableHints() { return m_DisableHints; }
    void SetWorkAreaSize(const oxel::misc::Vector<float>& _size) { m_WorkAreaSize = _size; }
    void SetWorkAreaOffset(const oxel::misc::Vector<float>& _offset) { m_WorkAreaOffset = _offset; }

    // The hint beside the framework cursor, kept inside the work area's right edge only.
    void Draw(oxel::graphics::CRenderer* _renderer) const;

private:
    oxel::misc::Vector<float> m_WorkAreaSize{1024.0f, 768.0f};
    oxel::misc::Vector<float> m_WorkAreaOffset{0.0f, 0.0f};
    oxel::misc::Vector<float> m_HintOffset{10.0f, 10.0f};   // of the text's top-left corner from the pointer
    bool m_ShowHints = true;
    bool m_DisableHints = false;
    std::wstring m_HintText;
    oxel::graphics::CResourceHold<oxel::graphics::CFont> m_HintFont;
};

using CCursorPtr = boost::intrusive_ptr<CCursor>;

}  // namespace zorn
