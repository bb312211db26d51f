// The text renderer that widgets measure with outside a scene. Main thread only.
#pragma once

namespace oxel::graphics {

class CTextRender;

// The application renderer's text renderer; without one (tests), the calling thread's own.
// Every call through it overwrites its layout context.
CTextRender& GetTextRender();

}  // namespace oxel::graphics
