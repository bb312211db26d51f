// Font lookup by id for widgets.
#include "framework/gui/FontLookup.h"

#include "framework/core/Application.h"
#include "framework/core/ResourceManager.h"

namespace oxel::gui {

graphics::CFont* FindFont(const std::wstring& _id)
{
    if (core::g_Application == nullptr || core::g_Application->GetResourceManager() == nullptr)
        return nullptr;
    return core::g_Application->GetResourceManager()->GetFont(_id);
}

}  // namespace oxel::gui
