// The demo window that OXEL_DEMO=1 adds after the start-up: the first level's field and four
// panels of the framework's widgets, switched by F1 to F5, with particles over the panels.
#pragma once

#include "platform/win32/Types.h"

#include <boost/intrusive_ptr.hpp>

#include <memory>
#include <vector>

namespace oxel::core {
class CApplication;
}
namespace oxel::graphics {
class CRenderer;
}
namespace oxel::gui {
class CWindow;
}

namespace brim {

class CParticleDemo;
class CSampleGame;

// Main thread only.
class CDemo
{
public:
    CDemo();
    ~CDemo();
    CDemo(const CDemo&) = delete;
    CDemo& operator=(const CDemo&) = delete;

    // Makes the demo window the main window, showing the field of the first level. The GUI
    // files must be loaded, and the catalogue built.
    void Show(oxel::core::CApplication& _application);
    void Update();
    // The particles, drawn by the demo window under its panels, unless the field's is shown.
    void DrawParticles(oxel::graphics::CRenderer* _renderer) const;
    // A function key shows its panel: F1 the first, F5 the field.
    void OnKeyDown(oxel::core::CApplication& _application, WPARAM _key);
    // Lets the field, the panels and the particles go, before the time manager does.
    void Release();

private:
    bool IsFieldShown(const oxel::core::CApplication& _application) const;

    std::vector<boost::intrusive_ptr<oxel::gui::CWindow>> m_Panels;   // in function-key order
    std::unique_ptr<CParticleDemo> m_Particles;
    std::unique_ptr<CSampleGame> m_Game;
    const oxel::core::CApplication* m_Application = nullptr;          // set by Show
};

}  // namespace brim
