// Settings trees made from XML text in a test: each text is written to a file of a temporary
// folder and loaded, as the program loads its XML files.
#pragma once

#include "framework/core/Settings.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace oxel::test {

class CXmlTree
{
public:
    // The root element of the text (without the declaration); the tree keeps it.
    const core::CSettingsGroup& Load(const std::string& _xml)
    {
        const auto path = m_Folder.Write("tree" + std::to_string(m_Files++) + ".xml",
                                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + _xml);
        EXPECT_TRUE(m_Settings.LoadXml(path.wstring()));
        return m_Settings.GetChildren().empty() ? core::CSettingsGroup::GetEmptyGroup()
                                                : *m_Settings.GetChildren().back();
    }

    const CTempDir& Folder() const { return m_Folder; }

private:
    CTempDir m_Folder;
    core::CSettings m_Settings;
    int m_Files = 0;
};

}  // namespace oxel::test
