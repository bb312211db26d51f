// The branding shown before the game loads. For now it adds the image descriptions of its file
// and is finished at its first update; the splashes and logos are not shown yet.
#pragma once

#include "framework/gui/Widget.h"

#include <string>

namespace brim {

class CBranch : public oxel::gui::CWidget
{
public:
    // Reads the file (relative to the folder) and adds the descriptions of its first
    // "Resources"; the current folder is the same afterwards. An unreadable file adds nothing.
    CBranch(const std::wstring& _folder, const std::wstring& _file, const std::wstring& _group);

    bool IsFinished() const { return m_Finished; }

    void DoUpdate() override;

private:
    bool m_Finished = false;
};

}  // namespace brim
