// The fonts that widgets name in their XML, looked up by id in the application's resources.
#pragma once

#include <string>

namespace oxel::graphics { struct CFont; }

namespace oxel::gui {

// Null without an application or when no font has that id. Main thread only.
graphics::CFont* FindFont(const std::wstring& _id);

}  // namespace oxel::gui
